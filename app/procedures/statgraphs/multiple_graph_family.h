// What the comparison and variables graphs share: the element-style mask,
// the centre statistic and the error-bar kind they remember, the figures
// of one category (one group, variable or cluster cell) from its values
// sorted ascending, the category layout along the horizontal axis with its
// labels, the drawing of one category's column and the data-point pop-up.
// The members keep their own records, readers and layouts and hand their
// departures to these routines as parameters.
//
// Every limit that does not exist (no error bar, a failed interval, no
// notch, no fence) holds kMissingReal. With the logarithmic flag the
// values are already base-10 logarithms.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "platform/types.h"

struct GraphViewState;

// Bit n of the mask is style number n; any combination may be on.
enum MultipleGraphStyle : uint16_t {
    StyleNone = 1,
    StyleBoxWhisker = 2,
    StyleNotchedBox = 4, // in a parameter record always with StyleBoxWhisker and the notch flag
    StyleBar = 8,        // also makes the vertical scale include 0
    StyleLine = 16,
    StyleCentreMarker = 32,
    StyleDataPoints = 64,
    StyleCaseLines = 128, // the variables graphs only
    StyleLevelLine = 256, // the comparison graphs draw it only without StyleBar
};

// 1 the mean; any other value the median.
enum CentreStatistic : int32_t {
    CentreMean = 1,
    CentreMedian = 2,
};

// The spread around the centre; 0 or a value not listed: no error bar.
// Mean: 1 95% CI, 2 1 SD, 3 2 SD, 4 3 SD, 5 1 SE, 6 range, 7 none.
// Median: 1 95% CI, 2 P25-P75, 3 P10-P90, 4 P5-P95, 5 P1-P99, 6 range,
// 7 P2.5-P97.5.
enum ErrorBarKind : int32_t {
    ErrorBarNone = 0,
    ErrorBarConfidence = 1,
    ErrorBarSpread1 = 2,
    ErrorBarSpread2 = 3,
    ErrorBarSpread3 = 4,
    ErrorBarSpread4 = 5,
    ErrorBarRange = 6,
    ErrorBarSpread5 = 7,
};

struct GroupStatistics {
    double mean;
    double sd;
    double se;
    double q1;
    double median;
    double q3;
    double centre;
    double errorLow;
    double errorHigh;
    double minimum;
    double maximum;
    double notchLow;
    double notchHigh;
    double lowerWhisker;
    double upperWhisker;
    double lowerFence; // Q1 - 3 IQR
    double upperFence; // Q3 + 3 IQR
    int32_t lowerWhiskerPosition; // 1-based within the category's sorted values
    int32_t upperWhiskerPosition;
    int32_t n;
    int32_t start; // offset of the category's values in the member's arrays
};

// What a member's figures depend on besides the values.
struct CategoryStatisticsOptions {
    uint16_t style;
    int32_t centre;
    int32_t errorBars;
    bool notched;
};

// The style bits that ask for a centre value (and so for error bars).
bool ShowsCentreValue(uint16_t style);
// Whether the member keeps the sorted values and their rows (boxes, data
// points; extra: the members' own bits that need them too).
bool KeepsCategoryValues(uint16_t style, uint16_t extra = 0);

// The saved analysis's name of the variables graphs: the labels of the
// named slots of variables[0..count - 1] joined by ", " (at most 256
// characters), the filter's criterion and, for log scales, the log suffix.
void ComposeVariablesGraphName(const WCHAR (*variables)[kNameCapacity], int32_t count, WideView filter,
                               bool logarithmic, WideSpan name);

// Every entry, the script road included: a mask holding StyleNotchedBox
// turns the notch flag on and adds StyleBoxWhisker, as the dialog does.
uint16_t NormaliseGraphStyle(uint16_t style, uint8_t& notched);
// The mask the dialog shows: the notched box as its own choice, without
// the plain box.
uint16_t StyleForDialog(uint16_t style);

// The value range before the categories: the extremes of all values when
// the member keeps values (keepsValues), else empty.
void StartDisplayRange(bool keepsValues, double dataMinimum, double dataMaximum, double& low, double& high);

// A value read for a logarithmic axis: its base-10 logarithm in its place,
// true; false where it has none (it is not above 0), after the invalid-row
// page for the variable and the row. The maths error state is clear after
// either.
bool TakeLogarithmOfReadValue(double& x, int32_t reportId, uint32_t titleStringId, WideView variable, int32_t row);

// The figures of n > 0 values in work vector v (1..n, ascending); the
// display range grows to take in what is drawn. False when the user
// stopped. Known: the vector's mean, sd, se and ends, already worked out
// by ComputeVectorsMeanAndSd (its steps taken there), or none.
struct VectorMeanAndSd;
bool ComputeCategoryStatistics(int32_t v, int32_t n, const CategoryStatisticsOptions& options, GroupStatistics& s,
                               double& displayLow, double& displayHigh, const VectorMeanAndSd* known = nullptr);

// --- layout -------------------------------------------------------------------
struct CategorySlot {
    int32_t x;     // the category's centre
    int32_t width; // the slot width handed to the painters
};
// Category k (1-based) of count between the plot's left and right edges:
// slot s = (right - left) / (count + 1), x = left + trunc(k s).
CategorySlot CategoryPosition(int32_t left, int32_t right, int32_t count, int32_t k);

// The labels under the category ticks: a tick at each position, each label
// centred under it; a label whose left edge would not lie right of the
// previous drawn label's right edge is left out, except in export output
// and with vertical labels. label(k, out) fills the text of category k.
using CategoryLabelSource = void (*)(const void* owner, int32_t k, WideSpan out);
void DrawCategoryLabels(DrawContext* context, const GraphRecord& graph, int32_t count, const void* owner,
                        CategoryLabelSource label);
// Whether the labels are drawn turned up (the graph's X label rotation).
bool HasVerticalCategoryLabels(const GraphRecord& graph);
// Whether a label of that many characters at x would be drawn after the
// previous drawn label ended at previousRight (updated when drawn).
bool FitsAfterPreviousLabel(int32_t x, int32_t length, int32_t averageCharWidth, int32_t& previousRight);

// --- drawing one category -------------------------------------------------------
// What a member hands to the column painter besides the figures.
constexpr int32_t kPointsLikeBox = INT32_MIN;
struct CategoryDrawing {
    uint16_t style;
    int32_t errorBars;
    bool notched;
    bool levelLineWithBar; // the variables graph draws the level line under a bar too
    const double* values;  // the member's value array (start + 1 .. start + n), or none
    int32_t series;        // -1 for the default element colours
    // The data points' series when they differ from the box's (the
    // variables graph: default boxes, each variable's points its own).
    int32_t pointSeries = kPointsLikeBox;
};
// State carried from one category to the next (the joining line).
struct CategoryDrawState {
    bool hasPrevious = false;
    int32_t previousX = 0;
    int32_t previousY = 0;
};
// Device y of a value on the vertical scale.
int32_t CategoryValueY(const DrawContext* context, const GraphRecord& graph, double value);
// One column: the grid line, the bar or the level line, the box, the
// points, the joining line and the error bar, in that order.
void DrawCategoryColumn(DrawContext* context, const GraphRecord& graph, const CategorySlot& slot,
                        const GroupStatistics& s, const CategoryDrawing& d, CategoryDrawState& state);
// After all columns: the centre markers on top.
void DrawCentreMarker(DrawContext* context, const GraphRecord& graph, const CategorySlot& slot,
                      const GroupStatistics& s, const CategoryDrawing& d);

// The pop-up for the data point under the mouse in one column: true on a
// hit (rowOut and popupOut set).
bool ShowCategoryPointPopup(HWND window, const GraphRecord& graph, const GraphViewState& view,
                            const CategorySlot& slot, const GroupStatistics& s, const CategoryDrawing& d,
                            const int32_t* rows, int32_t mouseX, int32_t mouseY, int32_t& rowOut, HWND& popupOut);
