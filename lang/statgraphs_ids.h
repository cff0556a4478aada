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

// The multiple comparison graph.
#define IDS_MULTIPLE_COMPARISON_TITLE 2653
#define IDS_MULTIPLE_COMPARISON_VARIABLE 2631
#define IDS_MULTIPLE_COMPARISON_FILTER 2633
