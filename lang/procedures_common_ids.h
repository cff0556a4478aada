// The ids of what the procedure families share: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// Pieces of the chi-squared statistic text "(Chi-squared = 1.234 DF = 2)".
#define IDS_OPEN_PARENTHESIS 48
#define IDS_CLOSE_PARENTHESIS 49
#define IDS_SPACED_EQUALS 52
#define IDS_INTERVAL_TO 345
#define IDS_NORMALITY_TOO_FEW_CLASSES 339
#define IDS_NORMALITY_CHI_SQUARED_IS 340
#define IDS_NORMALITY_ALL_EQUAL 610
#define IDS_NORMALITY_TOO_FEW_VALUES 611
#define IDS_NORMALITY_NOT_PERFORMED 612

// The conclusions: one "%s" for the P text.
#define IDS_NORMALITY_ACCEPT 613
#define IDS_NORMALITY_REJECT 614
#define IDS_NORMALITY_TOO_MANY_VALUES 20423

// The footnote of the Kolmogorov-Smirnov test's title.
#define IDS_LILLIEFORS_NOTE 20590
#define IDS_SUMMARY_NORMALITY 347
#define IDS_LARGE_SAMPLE_APPROXIMATION 469
#define IDS_RANK_SUM_TIES_CORRECTED 20241
#define IDS_RANK_SUM_EXACT 20243
#define IDS_NORMALITY_OF_RESIDUALS 268
#define IDS_ANOVA_HEADING 461
#define IDS_ANOVA_REGRESSION 463
#define IDS_ANOVA_RESIDUAL 464
#define IDS_ANOVA_F_RATIO 465
#define IDS_ANOVA_NOT_COMPUTED 466
#define IDS_ANOVA_SOURCE 20503
#define IDS_ANOVA_SUM_OF_SQUARES 20504
#define IDS_ANOVA_MEAN_SQUARE 20505
#define IDS_ANOVA_TOTAL 20519
#define IDS_ANOVA_REGRESSION_AND_RESIDUAL 20597
#define IDS_ANOVA_CORRECTED_TOTAL 20598
#define IDS_ANOVA_UNCORRECTED_TOTAL 20599
