// The positive and the negative predictive value of a diagnostic test
// against the prevalence of the condition, from the test's sensitivity and
// specificity (percent) by Bayes' rule, with their 95% logit intervals when
// the numbers of cases with and without the condition they rest on are
// given. It reads no worksheet data: the curves are sampled while the
// graph is painted, one sample every two device units across the
// prevalence axis (the last one step short of its end). A value or limit
// that is undefined (0/0 at prevalence 0 with a specificity of 100%, at
// 100% with a sensitivity of 100%) adds no point: the curve joins its
// neighbours.
//
// Its own dialog keeps its values in the procedure options; Repeat last
// command and F7 take them from there.
#pragma once

#include <cstdint>

#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kPredictiveValuesPlotType = 576;
constexpr int32_t kPredictiveValuesPlotGraphType = 1899;
constexpr int32_t kPredictiveValuesPlotHelpId = 832;
constexpr int32_t kPredictiveValuesPlotDialogSlot = 26;
// A size that was not given.
constexpr int32_t kPredictiveValuesNoSize = 2147483647;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace PredictiveValuesPlotBlock {
constexpr uint32_t Sensitivity = 32976; // f64 each
constexpr uint32_t Specificity = 32984;
constexpr uint32_t Reserved = 32992; // 4 x f64
constexpr uint32_t PlotKind = 33052; // i32 each
constexpr uint32_t PositiveSize = 33056;
constexpr uint32_t NegativeSize = 33060;
constexpr uint32_t ShowIntervals = 33092; // u8 each
constexpr uint32_t ReservedFlag = 33093;
} // namespace PredictiveValuesPlotBlock

struct PredictiveValuesPlotParams {
    double xMinimum; // the prevalence axis' data range, 0 and 100
    double xMaximum;
    double yMinimum; // the predictive values', 0 and 100
    double yMaximum;
    double sensitivity; // percent, 0 < x <= 100; kMissingReal: not given
    double specificity;
    double reserved[4]; // 1, 1, 0, 0: stored and read back, not used
    int32_t nPositive;  // cases with the condition; kPredictiveValuesNoSize: not given
    int32_t nNegative;
    int32_t plotKind; // always 1, the predictive values
    uint8_t reservedFlag;
    uint8_t showIntervals;
};

extern const ProcedureSpec kPredictiveValuesPlotSpec;
extern const GraphProcedureSpec kPredictiveValuesPlotGraph;

void RunPredictiveValuesPlot();
void RunPredictiveValuesPlotEntry(bool fromScript, int32_t variant);
HWND RerunPredictiveValuesPlot(SavedAnalysis*& item, bool withDialog);
void RegisterPredictiveValuesPlot();

bool AskPredictiveValuesPlotOptions(PredictiveValuesPlotParams& params);
INT_PTR CALLBACK PredictiveValuesPlotDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The Y range; the curves are computed while painting.
bool ComputePredictiveValuesPlot(PredictiveValuesPlotParams& params);
void StorePredictiveValuesPlotSettings(WideSpan name, uint8_t* block, const PredictiveValuesPlotParams& params);
void NewPredictiveValuesPlotAnalysis(const PredictiveValuesPlotParams& params, SavedAnalysis*& item);
HWND CreatePredictiveValuesPlotWindow(PredictiveValuesPlotParams*& params, GraphRecord*& graph);
void FreePredictiveValuesPlotRecords(void* params);

// The window's callbacks.
void ResetPredictiveValuesPlotAxes(void* params, GraphRecord* graph);
void SetPredictiveValuesYAxis(GraphRecord& graph);
void DrawPredictiveValuesPlot(DrawContext* context, void* params, GraphRecord* graph, GraphViewState* view);
HWND WritePredictiveValuesPlotGraphInfo(HWND window, void* params);
