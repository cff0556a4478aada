// The control chart: one variable's values in row order (case 1 .. n on
// the X axis) with a centre line and limit lines, and a marker of its own
// for every case that breaks one of the chosen control rules. Three chart
// types give the centre and the limits:
//   1. the mean and SD of the first N cases (the baseline; all cases for N
//      below 2), with lines at 1, 2 and 3 SD;
//   2. a mean and SD the user gives;
//   3. limits the user gives: upper control, upper warning, reference
//      (the centre), lower warning and lower control; either pair of
//      limits may be left out.
// The rules (the multirule scheme of laboratory quality control): the
// 1:2S gate (a case within 2 SD, or within the warning limits, is in
// control), then 1:3S, 2:2S, 4:1S and n:X, the first that fires naming
// the case's rule. A rule whose level is not given is not applied.
//
// Work vector 1 and the work vectors' row numbers while reading.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kControlChartType = 680;
constexpr int32_t kControlChartGraph = 230;
constexpr int32_t kControlChartHelpId = 203;
constexpr int32_t kControlChartReportId = 230;
constexpr int32_t kControlChartMaximumCases = 1048576;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112). The rule bytes are in the block's own order: 1:3S, 2:2S, 4:1S,
// n:X, then 1:2S.
namespace ControlChartBlock {
constexpr uint32_t Variable = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t LabelVariable = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t LimitMean = 32976; // f64 each
constexpr uint32_t LimitSd = 32984;
constexpr uint32_t Limits = 32992; // five f64: UCL, UWL, reference, LWL, LCL
constexpr uint32_t ChartType = 33048; // u32 each
constexpr uint32_t Baseline = 33052;
constexpr uint32_t RunLength = 33056;
constexpr uint32_t ApplyRules = 33092; // u8 each
constexpr uint32_t Rule13S = 33093;
constexpr uint32_t Rule22S = 33094;
constexpr uint32_t Rule41S = 33095;
constexpr uint32_t RuleNX = 33096;
constexpr uint32_t Rule12S = 33097;
} // namespace ControlChartBlock

// The given limits in their field order.
enum ControlLimit : int32_t {
    kUpperControlLimit = 0,
    kUpperWarningLimit = 1,
    kReferenceValue = 2,
    kLowerWarningLimit = 3,
    kLowerControlLimit = 4,
};

// One case label: its text (length characters and a terminating zero).
struct ControlChartLabel {
    WCHAR* text;
    uint32_t length;
    ControlChartLabel* next;
};

struct ControlChartRecord {
    double xMinimum;
    double yMinimum;
    double xMaximum;
    double yMaximum;
    double limits[5];   // kMissingReal for a limit not given
    double limitMean;   // the lines of types 1 and 2
    double limitSd;
    double mean;        // of all plotted values
    double sd;
    WCHAR variable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR labelVariable[kNameCapacity];
    int32_t n;
    int32_t baseline;     // N asked for
    int32_t baselineUsed; // min(N, n)
    int32_t longestLabel; // characters plus one
    HWND popup;
    uint64_t dataStamp;
    int32_t popupRow; // -1 at the start, 0 for none
    int32_t* rows;    // 0..n: the worksheet row of each case
    double* values;   // 1..n
    ControlChartLabel* labels;
    int32_t chartType; // 1..3
    int32_t runLength; // n of the n:X rule
    uint8_t grid;
    uint8_t dataPresent;
    uint8_t emptyChart;
    uint8_t applyRules;
    uint8_t rule12S;
    uint8_t rule13S;
    uint8_t rule22S;
    uint8_t rule41S;
    uint8_t ruleNX;
};

extern const ProcedureSpec kControlChartSpec;
extern const GraphProcedureSpec kControlChartGraphSpec;

void RunControlChart(bool fromScript);
HWND RerunControlChart(SavedAnalysis*& item, bool withDialog);
void RegisterControlChart();
// The registry's form of the entry.
void RunControlChartEntry(bool fromScript, int32_t variant);

bool AskControlChartVariables(ControlChartRecord& record);
// The values of the variable in row order, their rows and labels; false
// when the variable is empty or the user stopped.
bool ReadControlChartData(ControlChartRecord& record);
// Reads and computes the centre, the limits and the ranges; false when
// nothing is to be shown (a page of its own, a No, memory, a stop).
bool ComputeControlChart(ControlChartRecord& record);
void ApplyControlChartDefaults(void* record, GraphRecord* graph);
HWND CreateControlChartWindow(ControlChartRecord*& record, GraphRecord*& graph);
void MakeControlChartItem(const ControlChartRecord& record, SavedAnalysis*& item);
void StoreControlChartSettings(WideSpan name, uint8_t* block, const ControlChartRecord& record);
void FreeControlChartRecords(void* record);

// The centre and the six levels the rules and the lines use; a level that
// is not given is kMissingReal.
struct ControlLevels {
    double centre;
    double plus[4];  // index 1, 2, 3: c + kS (the warning and control limits of type 3)
    double minus[4];
};
ControlLevels ControlChartLevels(const ControlChartRecord& record);
// Whether case j (1..n) is out of control; with a text the label of the
// rule that fired (the text emptied first).
bool CheckControlRules(const ControlChartRecord& record, int32_t j, bool wantText, WideSpan text);

// One line of the paint in drawing order: its level, pen, colour element
// and whether its value is written beside it.
struct ControlLine {
    double value;
    int32_t penStyle;
    int32_t penWidth;
    int32_t colour;
    bool withValue;
};
// The lines of the record in drawing order; their count (at most 7).
int32_t ControlChartLines(const ControlChartRecord& record, ControlLine (&lines)[7]);

// The window's callbacks and the inner steps of the paint.
void DrawControlChart(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
void DrawControlLine(DrawContext* context, const GraphRecord& graph, double value, int32_t colour, bool withValue);
// The markers: symbol 1300 in colour 1200 for a case out of control, else
// 500 in 600.
void DrawControlChartPoints(DrawContext* context, const ControlChartRecord& record, const GraphRecord& graph);
bool ShowControlChartPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                           int32_t y);
HWND WriteControlChartInfo(HWND window, void* record);
// The device point of case j on the axes of the graph.
POINT ControlChartDevicePoint(const GraphRecord& graph, const RECT& plot, double xScale, double yScale, int32_t j,
                              double value);
