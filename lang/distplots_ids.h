// The ids of the distribution plots and method comparison: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// The histogram.
#define IDS_HISTOGRAM_TITLE 257
#define IDS_HISTOGRAM_RELATIVE_AXIS 259
#define IDS_HISTOGRAM_COUNT_AXIS 260
#define IDS_HISTOGRAM_CLASS 21074
#define IDS_HISTOGRAM_START_ABOVE_MINIMUM 2936
#define IDS_HISTOGRAM_END_BELOW_MAXIMUM 2937
#define IDS_HISTOGRAM_CLASS_COUNT 2938
#define IDD_HISTOGRAM_CLASSES 3029
#define IDC_HISTOGRAM_VARIABLE 7025
#define IDC_HISTOGRAM_MEAN 7026
#define IDC_HISTOGRAM_SD 7027
#define IDC_HISTOGRAM_MINIMUM 7028
#define IDC_HISTOGRAM_MAXIMUM 7029
#define IDC_HISTOGRAM_START 7030
#define IDC_HISTOGRAM_END 7031
#define IDC_HISTOGRAM_CLASSES 7032

// The box-and-whisker plot. Its title is the text the reports' link to it
// shows (descriptive_ids.h), one string for both.
#define IDS_BOX_AND_WHISKER_TITLE 256

// The normal plot.
#define IDS_NORMAL_PLOT_TITLE 632
#define IDS_NORMAL_PLOT_SCORE_AXIS 631
#define IDS_NORMAL_PLOT_STANDARDISED_AXIS 648
#define IDS_NORMAL_PLOT_VALUE_AXIS 20424
