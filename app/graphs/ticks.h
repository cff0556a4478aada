// The numbers along an axis: the table of an axis' tick values, the text of
// each tick label (fixed decimals with optional thousands separators, or a
// power-of-ten label such as 2.5x10^3 written as rich text), drawing and
// measuring a label, an X label drawn at a slant, and the short tick marks
// category graphs draw outside the plot area.
//
// Every count and decimal count comes from a graph record, which may have
// been recalled from a document: a tick count outside 1..kMaximumTickCount
// builds no table, and decimals outside 0..15 are held within it, so no
// label is ever longer than kTickLabelLength characters.
//
// User-interface thread only: the labels go through the drawing context.
#pragma once

struct GraphViewState;

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "platform/gdi.h"

// An exponent of 2147483647 is none: the tick shows its value.
constexpr int32_t kNoTickExponent = 2147483647;

struct TickTableEntry {
    double value;
    int32_t exponent; // the power of ten a whole-decade tick shows, or none
};

// Axis kinds of the label routines: any other value (callers use -1) is a
// free value label that belongs to no axis.
constexpr int32_t kTickLabelXAxis = 0;
constexpr int32_t kTickLabelYAxis = 1;
constexpr int32_t kTickLabelFree = -1;

// The longest label text, and the buffer DrawTickLabel formats into.
constexpr uint32_t kTickLabelLength = 261;
constexpr uint32_t kTickLabelBuffer = 263;

// The text-colour element of X tick labels, which go through DrawRichLabel.
constexpr int32_t kXTickLabelElement = 247;

// Fills entries 1 ... count of the table (which holds count + 1 entries;
// entry 0 is spare): start + (i - 1) x step, rounded to decimals + 2
// places, or on a logarithmic axis 10 to that power rounded to decimals + 4
// places. Whole-number start and step on a logarithmic axis give each tick
// its exponent. False, with nothing written, for a count outside
// 1..kMaximumTickCount or no table.
bool BuildTickTable(TickTableEntry* table, bool logarithmic, double start, double step, int32_t count,
                    int32_t decimals);

// The value rounded to the decimals (negative decimals round to tens,
// hundreds ...); a value too large to scale stays as it is.
double RoundTickValue(double value, int32_t decimals);

// Whether a tick label takes the power-of-ten form: only when allowed; then
// always on a logarithmic axis, for values of magnitude at most 0.00001 or
// at least 100000, and on an axis whose start is tiny (2.2204460494e-16 ...
// 0.00001) or whose end is tiny or large. An axis start equal to the unset
// marker (a free label) decides by the value alone.
bool NeedsPowerOfTenLabel(bool allowed, bool logarithmic, double value, double axisStart, double axisEnd);

// Splits the value into a mantissa in [1, 10) and a power of ten, to the
// significant digits (0 means 15; 1..17 round half up at that digit). With
// keepExponent the mantissa is scaled to the exponent passed in instead.
// Zero writes "0" and a value that is no number "Infinite" into the text
// and answers false; otherwise true, the text untouched.
bool SplitMantissaExponent(double value, int32_t digits, double& mantissa, bool keepExponent, int32_t& exponent,
                           WideSpan text);

// Formats the label of a tick, draws it when asked and measures it: the
// width in device units (0 without a context). Axis kind as above; the
// exponent is that of the tick table, or kNoTickExponent to let the routine
// choose. The element code is the text colour (kXTickLabelElement sends the
// label through DrawRichLabel; 0 when only measuring). The text produced is
// copied into the buffer (at most kTickLabelLength characters).
int32_t FormatTickLabel(bool draw, int32_t axisKind, DrawContext* context, const GraphRecord& graph,
                        int32_t alignment, int32_t x, int32_t y, int32_t decimals, double value, int32_t code,
                        WideSpan text, int32_t exponent);
// FormatTickLabel into a buffer of its own, the exponent chosen.
int32_t DrawTickLabel(bool draw, int32_t axisKind, DrawContext* context, const GraphRecord& graph,
                      int32_t alignment, int32_t x, int32_t y, int32_t decimals, double value, int32_t code);

// Decimals of a number of that magnitude on a logarithmic axis: above
// 10000 -2, above 1000 -1, above 100 0, above 10 1, above 1 2, above 0.1 3,
// above 0.01 4, otherwise the default.
int32_t DecimalsForMagnitude(double magnitude, int32_t defaultDecimals);
// Decimals of a linear axis of that step: 1 - trunc(log10(0.9 x step)),
// plus 1 for a step below 1; 0 for a step that is no positive number. Held
// within -15..15.
int32_t DecimalsForStep(double step);
// A value of an axis as text: on a logarithmic axis 10 to its power with
// decimals from its magnitude, trailing zeros removed; on a linear one with
// decimals from the step. Negative decimals round to tens or hundreds and
// are shown as none.
void FormatAxisNumber(double value, bool logarithmic, bool thousandsSeparators, double step,
                      int32_t defaultDecimals, WideSpan text);

// Draws an X tick label or category label, plain or rich, at the graph's X
// label rotation (450 and 900 right-aligned at the slant, otherwise
// centred). On screen output the X tick-label band rectangle is set when
// one is given: plot left to right, from a line below the plot bottom to
// the X tick-label baseline.
void DrawRichLabel(DrawContext* context, const GraphRecord& graph, RECT* tickLabelBand, int32_t x, int32_t y,
                   WideView text);
// The same with the X tick-label band of the graph window's view as the
// rectangle (none without a view).
void DrawRichLabel(DrawContext* context, const GraphRecord& graph, GraphViewState* view, int32_t x, int32_t y,
                   WideView text);

// A tick mark below the plot at x, and left of the plot at y (right of it on
// a right-to-left interface); solid, width entry 242, colour code -13;
// outward from the plot, or from its edge when the frame is inset, moved
// out by the axis offset.
void DrawXAxisTick(DrawContext* context, const GraphRecord& graph, int32_t x);
void DrawYAxisTick(DrawContext* context, const GraphRecord& graph, int32_t y);
