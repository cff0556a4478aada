// The function plot: the curves y = f(x) of up to six formulas in X over
// the range the user gives, with a given Y range or one chosen from the
// formulas' values. No worksheet data is read. Every paint samples each
// curve ten times per pixel column and breaks it where the formula has no
// value (the edges of the domain located by bisection to about 1e-13),
// where it jumps across the plot, and where the value half a step back
// shows a pole or a step.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/fit_lines.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kFunctionPlotType = 730;
constexpr int32_t kFunctionPlotDialogKind = 48;
constexpr int32_t kFunctionPlotHelpId = 802;
constexpr int32_t kFunctionPlotFormulas = 6;
// Samples of each formula for the automatic Y range: x from, then 500
// steps.
constexpr int32_t kFunctionPlotRangeSamples = 501;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace FunctionPlotBlock {
constexpr uint32_t FirstFormula = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t FormulaStride = 528;
constexpr uint32_t XFrom = 33000; // f64 each
constexpr uint32_t XTo = 33008;
constexpr uint32_t YFrom = 33016;
constexpr uint32_t YTo = 33024;
constexpr uint32_t EnteredYFrom = 33032;
constexpr uint32_t EnteredYTo = 33040;
constexpr uint32_t AutomaticY = 33092; // u8
} // namespace FunctionPlotBlock

struct FunctionPlotRecord {
    WCHAR formulas[kFunctionPlotFormulas][kNameCapacity]; // an empty slot is skipped
    double xFrom;
    double xTo;
    double yFrom; // the range in force
    double yTo;
    double enteredYFrom; // as the dialog shows them; kMissingReal: none given
    double enteredYTo;
    int32_t count; // non-empty slots
    uint8_t automaticY;
};

extern const ProcedureSpec kFunctionPlotSpec;
extern const GraphProcedureSpec kFunctionPlotGraph;

void RunFunctionPlot(bool fromScript);
HWND RerunFunctionPlot(SavedAnalysis*& item, bool withDialog);
void RegisterFunctionPlot();
void RunFunctionPlotEntry(bool fromScript, int32_t variant);

bool AskFunctionPlotVariables(FunctionPlotRecord& record);
// The seven example formulas in the history list of the formula fields,
// when that list is missing or empty.
void SeedFunctionPlotHistory();
void ApplyFunctionPlotDefaults(void* record, GraphRecord* graph);
// The automatic Y range into y from and y to: the formulas' values at x
// from and 500 steps on, cut back toward the origin when wider than 20;
// 0..1 without any value, -2..2 after Esc.
void ComputeFunctionPlotYRange(FunctionPlotRecord& record);
void MakeFunctionPlotItem(const FunctionPlotRecord& record, SavedAnalysis*& item);
void StoreFunctionPlotSettings(WideSpan name, uint8_t* block, const FunctionPlotRecord& record);
void FreeFunctionPlotRecords(void* record);

// The window's callbacks.
void DrawFunctionPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
bool ShowFunctionPlotPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y);
HWND WriteFunctionPlotGraphInfo(HWND window, void* record);

// The edge of the formula's domain between a sample x with a value and the
// one dx before it (FindDomainStart) or after it (FindDomainEnd) without:
// x moves to the last point found with a value, y takes that value; false
// when x stays.
bool FindDomainStart(const FormulaCode& code, uint16_t length, double dx, double& x, double& y);
bool FindDomainEnd(const FormulaCode& code, uint16_t length, double dx, double& x, double& y);
// Whether the value half a step back lies strictly between the two sample
// values narrowed by 1/80 of their distance at each end (no pole, no step).
bool IsMidValueBetween(double middle, double a, double b);

// Tests: each piece of curve as it is drawn, with its pen style and colour
// codes (none: nothing recorded).
using FunctionPlotPieceHook = void (*)(int32_t styleCode, int32_t colourCode, const POINT* points, int32_t count);
void SetFunctionPlotPieceHook(FunctionPlotPieceHook hook);
