// Simple regression of a dependent variable Y on an independent variable X
// in five model forms: the parabola y = a + b x + c x^2, the straight line
// y = a + b x, and the straight lines after base-10 logarithms of x, of y
// or of both; with or without the intercept, unweighted, weighted by a
// variable or weighted automatically by 1/SD^2, with one more fit for each
// value of an optional subgroup variable (at most 24). The report gives
// each fit's equation, coefficients with their 95% intervals, t and P, the
// analysis of variance, the normality of the residuals, the comparison of
// two subgroups' lines, and links that save the predicted values and the
// residuals.
//
// Every mean, sum, coefficient and band is in the model's transformed scale.
//
// Work vectors: 1 X, 2 Y, 26 the weights (the automatic weights too), 3 and
// 4 the all-data residuals and predicted values, 5, 6 and 7 one subgroup's
// X, Y and weights, 8 and 9 its residuals and predicted values.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kRegressionType = 240;
constexpr int32_t kRegressionDialogKind = 5;
constexpr int32_t kRegressionReportId = 1150;
constexpr int32_t kRegressionHelpId = 167;
// The plot's pages' report code.
constexpr int32_t kRegressionPlotReportId = 60;
constexpr int32_t kRegressionMaximumSubgroups = 24;

// The model codes (the dialog's equation buttons in this order); 0 is none.
constexpr int32_t kRegressionParabola = 1;
constexpr int32_t kRegressionLine = 2;
constexpr int32_t kRegressionLogX = 3;
constexpr int32_t kRegressionLogY = 4;
constexpr int32_t kRegressionLogXLogY = 5;

// The band codes of EvaluateRegressionCurve: the sign picks the upper or
// the lower limit.
constexpr int32_t kRegressionNoBand = 0;
constexpr int32_t kRegressionConfidenceBand = 1;
constexpr int32_t kRegressionPredictionBand = 2;

// Offsets of the 33,112-byte block (zero elsewhere).
namespace RegressionBlock {
constexpr uint32_t VariableX = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t VariableY = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Subgroups = 1584;
constexpr uint32_t Weights = 2112;
constexpr uint32_t Model = 33048;         // i32
constexpr uint32_t NormalityTest = 33052; // i32
constexpr uint32_t ConfidenceBand = 33092; // u8 each
constexpr uint32_t PredictionBand = 33093;
constexpr uint32_t ThroughOrigin = 33095;
} // namespace RegressionBlock

// One group's fit (all data, or one subgroup).
struct RegressionFit {
    double meanX;
    double meanY;
    double sxx; // sum of w (x - mean x)^2
    double syy;
    double seSlope;
    double seIntercept;
    double t; // 97.5th percentile of Student's t with the residual df
    double rSquared;
    double slope;
    double intercept;
    double quadratic; // 0 but for the parabola
    double residualSd;
    double ssResidual;
    double ssRegression;
    double sumWeights; // n unweighted
    int32_t n;
    int32_t df; // residual degrees of freedom
    uint8_t ok; // x and y vary
    // The parabola's bands: the inverse of the weighted cross-products of
    // (1, u, u^2), u = x - bandCentre (upper triangle by rows), when it
    // could be had.
    uint8_t curvedBand;
    double bandCentre;
    double bandInverse[6];
};

// One plotted case in the model's scale: (x, y) in the regression plot,
// (x, residual) in the residual plot.
struct RegressionPoint {
    double x;
    double y;
};

// The plots' modes.
constexpr int32_t kRegressionReportMode = 1;
constexpr int32_t kRegressionPlotMode = 2;
constexpr int32_t kResidualPlotMode = 4;

struct RegressionRecord {
    // Elements 0..categories: 0 all data, g the g-th subgroup.
    RegressionFit* fits;
    double xMinimum, yMinimum, xMaximum, yMaximum;
    int32_t model;
    int32_t mode; // 1 the report
    int32_t n;
    int32_t rowsPassing;
    int32_t dialogKind;
    int32_t reportWidth;
    int32_t normalityTest;
    WCHAR variableX[kNameCapacity];
    WCHAR variableY[kNameCapacity];
    WCHAR weights[kNameCapacity]; // a variable, empty or the automatic-weights entry
    WCHAR filter[kNameCapacity];
    WCHAR subgroups[kNameCapacity];
    WCHAR valuesFile[kPathCapacity + 1];
    WCHAR linkContext[kPathCapacity + 1];
    int32_t categories;
    // Elements 0..categories: 0 the subgroup variable's label.
    NameString* categoryNames;
    // Elements 1..n: each case's subgroup 1..categories.
    uint8_t* groupNumbers;
    uint8_t hasSubgroups;
    uint8_t confidenceBand;
    uint8_t predictionBand;
    uint8_t logX;
    uint8_t logY;
    uint8_t drawable;
    uint8_t throughOrigin;
    uint8_t includeConstant; // the dialog's check box, the inverse of throughOrigin
    uint8_t weighted;
    uint8_t automaticWeights;
    // The plots: the y range widened to hold the bands, the cases in case
    // order with their worksheet rows (elements 1..n; rows from 0), the
    // pop-up and the row it showed (-1 at first), the stamp of the read.
    double yAxisMinimum, yAxisMaximum;
    RegressionPoint* points;
    int32_t* rows;
    HWND popup;
    int32_t popupRow;
    uint64_t dataStamp;
    // 0 the all-data line, 1 the subgroup lines, 2 both.
    int32_t subgroupLines;
    uint8_t residualPlot;
    uint8_t lineOfEquality;
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kRegressionSpec;

// Run entry: menu command (dialog first) or script line.
void RunRegression(bool fromScript);
// Re-run of a saved item of type 240: the results window, or none.
HWND RerunRegression(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 240.
void RegisterRegression();

// The dialog's include-constant check box is the inverse of through the
// origin; through the origin no band is asked.
void ShowRegressionIncludeConstant(RegressionRecord& r, bool ofItem);
void TakeRegressionIncludeConstant(RegressionRecord& r);
// The dialog step: false when the user cancelled.
bool AskRegressionVariables(RegressionRecord& r);
// Reads, transforms and fits; false when a page of its own was written
// (too few cases, a weight of 0 or below, a value without logarithm, too
// many subgroups), or the read failed or the user stopped.
bool ComputeRegression(RegressionRecord& r);
// The same for a plot (mode 2): with the residual plot asked, and the
// all-data fit ok and not only subgroup lines shown, the second record
// becomes the residual plot's (mode 4, its own arrays) and the record's
// residualPlot stays set; else it is cleared. The y-axis range holds the
// asked bands of the lines drawn.
bool ComputeRegression(RegressionRecord& r, RegressionRecord* second, bool residualPlot);
// The report code and title of the record's pages (report or plot).
int32_t RegressionReportIdOf(const RegressionRecord& r);
uint32_t RegressionTitleOf(const RegressionRecord& r);
// The fitted curve of group g at x (transformed scale), or its 95%
// confidence (band +-1) or prediction (+-2) limit.
double EvaluateRegressionCurve(const RegressionRecord& r, int32_t group, double x, int32_t band);

// The body of the report, between BeginReport and EndReport.
void WriteRegressionReport(RegressionRecord& r);
// The equation section of one group, with the analysis of variance when
// asked.
void WriteRegressionEquation(const RegressionRecord& r, int32_t group, bool withAnova);
// One row of the coefficient table.
void WriteCoefficientRow(uint32_t labelId, int32_t df, double coefficient, double standardError, double lower,
                         double upper);
// The comparison of the lines of two subgroups; the notice of no fit when
// either fit is not ok or fewer than 5 cases leave no error variance.
void WriteRegressionLineComparison(const RegressionFit& first, const RegressionFit& second);
// One labelled value row of the comparison.
void WriteComparisonRow(uint32_t labelId, double value, int32_t digits);

// The block and the item's name.
void StoreRegressionParameters(WideSpan name, uint8_t* block, const RegressionRecord& r);
// The saved item of the result; null when memory ran out.
void NewRegressionItem(const RegressionRecord& r, SavedAnalysis*& item);
// The name of the item of either type: Y and X labels with the log flags
// and the filter, " (weighted)" when weighted.
void ComposeRegressionName(const RegressionRecord& r, WideSpan name);
// Releases the arrays the record holds (not the record itself).
void FreeRegressionRecords(RegressionRecord& r);

// Whether the last run from the menu confirmed its dialog.
bool LastRegressionDialogConfirmed();
