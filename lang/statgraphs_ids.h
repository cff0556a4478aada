// The ids of the statistical graphs: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// The scatter diagram.
#define IDS_SCATTER_CORRELATION_R 657
#define IDS_SCATTER_INTERCEPT 278
#define IDS_SCATTER_SLOPE 279
#define IDS_SCATTER_SUBGROUPS_LIMIT 20219
#define IDS_SCATTER_SEGMENT_X 21423
#define IDS_SCATTER_SEGMENT_FROM 21424
#define IDS_SCATTER_SEGMENT_TO 21425
#define IDS_SCATTER_ISOTONIC_TABLE 21426

// The multiple line graph.
#define IDS_MLINE_TITLE 2950
#define IDS_MLINE_CATEGORY 2951
#define IDS_MLINE_WINDOW_TITLE 2952
// The labels of the no-data pages of the statistical graphs.
#define IDS_MLINE_VARIABLES 2631
#define IDS_MLINE_FILTER 2633

// The function plot.
#define IDS_FPLOT_TITLE 20438
#define IDS_FPLOT_FORMULA 20427
