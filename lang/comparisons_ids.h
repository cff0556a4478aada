// The ids of the meta-analysis, comparison tables and nonlinear regression: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// Partial correlation.
#define IDS_PARTIAL_CORRELATION_TITLE 20374
#define IDS_PARTIAL_CORRELATION_CONTROLS 20375
