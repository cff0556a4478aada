/*
 * Plots the positive and the negative predictive value, in percent, against prevalence for one
 * sensitivity and specificity, with lower and upper limits on request. The record holds only the
 * settings and axis ranges; the curve points are calculated anew at each paint from the record and
 * the current prevalence axis. A run and a re-run both go through one graph specification, whose
 * callbacks prepare the record, ask the dialog, settle the values, set the axes and paint. The
 * dialog reaches its record through a file-wide pointer that is set only while the dialog runs.
 * Accepted answers are also written to the procedure options, from which a recalled run or F7
 * takes them back.
 */
#include "app/procedures/distplots/predictive_values_plot.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/enhanced_edit.h"
#include "app/base/icon_buttons.h"
#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/procedure_options.h"
#include "app/document/variable_dialog_services.h"
#include "app/framework/analysis_types.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/procedure_dialog_services.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/shared_routines.h"
#include "app/graphs/xy_frame.h"
#include "app/probability/fisher_exact.h"
#include "app/procedures/common/graph_procedure.h"
#include "lang/base_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

using P = PredictiveValuesPlotParams;
namespace B = PredictiveValuesPlotBlock;

constexpr int32_t kDialogStatus = 1;
constexpr int32_t kHelpIconImage = 25;
constexpr int32_t kPlotKindPredictiveValues = 1;
// The remembered dialog values in the procedure options: the stored flag,
// the interval flag, the plot kind, sensitivity and specificity, the two
// sizes.
constexpr uint16_t kRememberedFlag = 4780;
constexpr uint16_t kRememberedIntervals = 4790;
constexpr uint16_t kRememberedPlotKind = 4800;
constexpr uint16_t kRememberedSensitivity = 4810;
constexpr uint16_t kRememberedSpecificity = 4820;
constexpr uint16_t kRememberedPositiveSize = 4831;
constexpr uint16_t kRememberedNegativeSize = 4832;
// Sizes below this are refused.
constexpr int32_t kSmallestSize = 3;
// Curve s (0 PPV, 1 NPV) in style 900 + s, colour 700 + s; the values'
// width 193, the limits' 194.
constexpr int32_t kSeriesPenKind = 3;
constexpr int32_t kCurveStyleBase = 900;
constexpr int32_t kCurveColourBase = 700;
constexpr int32_t kValueWidth = 193;
constexpr int32_t kLimitWidth = 194;

// The cast is unchecked, so the pointer must be to this procedure's own record; the paint and axis
// callbacks receive it as void*.
P& Of(void* record) { return *static_cast<P*>(record); }

// A percentage outside 0 < x <= 100 (or no number) is not given.
double Percentage(double x) { return x > 0 && x <= 100 ? x : kMissingReal; }

// Shared by the check after loading and the compute step, and harmless to repeat: a missing
// percentage stays missing. A stored 0, 100.5 or NaN becomes missing, while 100 is kept. The
// prevalence range is set here because it is not among the stored options.
void SettleValues(P& p)
{
    p.sensitivity = Percentage(p.sensitivity);
    p.specificity = Percentage(p.specificity);
    p.plotKind = kPlotKindPredictiveValues;
    p.xMinimum = 0;
    p.xMaximum = 100;
}

// RememberValues sets this flag together with the values, so nothing is taken from the options
// before a dialog has been accepted once.
bool HasRememberedValues() { return GetOptionByte(ProcedureOptions, kRememberedFlag) != 0; }

// Percentages are filtered on the way in, but the sizes are taken as they stand; AcceptDialog
// checks them when the user presses OK.
void TakeRememberedValues(P& p)
{
    p.showIntervals = GetOptionByte(ProcedureOptions, kRememberedIntervals) != 0 ? 1 : 0;
    p.plotKind = GetOptionInt(ProcedureOptions, kRememberedPlotKind);
    p.sensitivity = Percentage(GetOptionReal(ProcedureOptions, kRememberedSensitivity));
    p.specificity = Percentage(GetOptionReal(ProcedureOptions, kRememberedSpecificity));
    p.nPositive = GetOptionInt(ProcedureOptions, kRememberedPositiveSize);
    p.nNegative = GetOptionInt(ProcedureOptions, kRememberedNegativeSize);
    // Replaces the kind just read, so another number in the options does not reach the record.
    p.plotKind = kPlotKindPredictiveValues;
}

// AcceptDialog calls this after its last check, so the options receive only values that passed. A
// size not given is stored as kPredictiveValuesNoSize and comes back as an empty field.
void RememberValues(const P& p)
{
    SetOptionByte(ProcedureOptions, kRememberedFlag, 1);
    SetOptionByte(ProcedureOptions, kRememberedIntervals, p.showIntervals);
    SetOptionInt(ProcedureOptions, kRememberedPlotKind, p.plotKind);
    SetOptionReal(ProcedureOptions, kRememberedSensitivity, p.sensitivity);
    SetOptionReal(ProcedureOptions, kRememberedSpecificity, p.specificity);
    SetOptionInt(ProcedureOptions, kRememberedPositiveSize, p.nPositive);
    SetOptionInt(ProcedureOptions, kRememberedNegativeSize, p.nNegative);
}

// The "not given" marks are set first, so that without a recall the dialog opens with empty fields
// instead of zeros. A re-run skips the remembered values even while a recall is pending, as they
// would otherwise replace the starting record of an item that has its own settings.
void StartRecord(P& p, ProcedureRoad road, int32_t)
{
    p.sensitivity = kMissingReal;
    p.specificity = kMissingReal;
    p.nPositive = kPredictiveValuesNoSize;
    p.nNegative = kPredictiveValuesNoSize;
    p.reserved[0] = 1.0;
    p.reserved[1] = 1.0;
    p.plotKind = kPlotKindPredictiveValues;
    p.xMaximum = 100;
    if (road != ProcedureRoad::Rerun && RecallingRecentCommand() && HasRememberedValues()) TakeRememberedValues(p);
}

// A block from elsewhere: a first or second reserved real of 0 reads as 1,
// a percentage outside its range as not given.
void CheckStoredSettings(P& p, SavedAnalysis&)
{
    if (p.reserved[0] == 0) p.reserved[0] = 1.0;
    if (p.reserved[1] == 0) p.reserved[1] = 1.0;
    // Brought to 0 or 1, the two values the dialog writes; a stored 5 becomes 1.
    p.showIntervals = p.showIntervals != 0 ? 1 : 0;
    SettleValues(p);
}

// The record is not used: the name is one fixed text, whatever the percentages.
void ComposeName(const P&, WideSpan name) { LoadUiString(IDS_PV_PLOT_ITEM_NAME, name); }

bool ComputeStep(P& p) { return ComputePredictiveValuesPlot(p); }

bool AskStep(P& p, bool) { return AskPredictiveValuesPlotOptions(p); }

// Ties each stored field to its place in the saved block. The offsets are the saved format, so
// moving one would make existing items read wrongly. The four reserved reals lie 8 bytes apart,
// the size of a double. The axis ranges are left out on purpose of this table and are set again by
// SettleValues and the compute step.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::sensitivity>().Stored(B::Sensitivity),
    Option<&P::specificity>().Stored(B::Specificity),
    OptionAt<&P::reserved, 0>().Stored(B::Reserved),
    OptionAt<&P::reserved, 1>().Stored(B::Reserved + 8),
    OptionAt<&P::reserved, 2>().Stored(B::Reserved + 16),
    OptionAt<&P::reserved, 3>().Stored(B::Reserved + 24),
    Option<&P::plotKind>().Stored(B::PlotKind),
    Option<&P::nPositive>().Stored(B::PositiveSize),
    Option<&P::nNegative>().Stored(B::NegativeSize),
    Option<&P::showIntervals>().Stored(B::ShowIntervals),
    Option<&P::reservedFlag>().Stored(B::ReservedFlag),
};

// --- the dialog ---

P* g_dialogRecord = nullptr;

bool Checked(HWND dialog, int32_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The sizes serve only the limits. A disabled field keeps its text, so ticking the box again
// brings the old size back, and AcceptDialog reads it in either state.
void EnableSizes(HWND dialog)
{
    const bool on = Checked(dialog, IDC_PV_PLOT_INTERVALS);
    EnableWindow(GetDlgItem(dialog, IDC_PV_PLOT_POSITIVE_SIZE), on ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_PV_PLOT_NEGATIVE_SIZE), on ? TRUE : FALSE);
}

// A missing value is a marker number and would otherwise appear in the field as a figure.
void ShowReal(HWND dialog, int32_t id, double value)
{
    if (value == kMissingReal) SetDlgItemTextW(dialog, id, u"");
    else SetDialogItemReal(dialog, id, value, kAutomaticDecimals);
}

// Counterpart of ReadSize: kPredictiveValuesNoSize shows as an empty field, and an empty field
// reads as kPredictiveValuesNoSize.
void ShowSize(HWND dialog, int32_t id, int32_t value)
{
    if (value == kPredictiveValuesNoSize) SetDlgItemTextW(dialog, id, u"");
    else SetDialogItemInt(dialog, id, value);
}

void ShowRecord(HWND dialog, const P& p)
{
    ShowReal(dialog, IDC_PV_PLOT_SENSITIVITY, p.sensitivity);
    ShowReal(dialog, IDC_PV_PLOT_SPECIFICITY, p.specificity);
    ShowSize(dialog, IDC_PV_PLOT_POSITIVE_SIZE, p.nPositive);
    ShowSize(dialog, IDC_PV_PLOT_NEGATIVE_SIZE, p.nNegative);
    CheckDlgButton(dialog, IDC_PV_PLOT_INTERVALS, p.showIntervals ? BST_CHECKED : BST_UNCHECKED);
    // Has to follow the line that sets the box, because it reads the box's state; setting the box
    // from code sends no click that would do it.
    EnableSizes(dialog);
}

void InitDialog(HWND dialog)
{
    InitHoverButton(dialog, kHelpIconImage, IDC_DIALOG_HELP, 2);
    for (int32_t id : {IDC_PV_PLOT_SENSITIVITY, IDC_PV_PLOT_SPECIFICITY, IDC_PV_PLOT_POSITIVE_SIZE,
                       IDC_PV_PLOT_NEGATIVE_SIZE})
        EnhanceDialogEdit(dialog, id);
    // The record is present here, since the dialog procedure returns before this message when the
    // pointer is null.
    ShowRecord(dialog, *g_dialogRecord);
}

// A size field: empty or not a number is not given.
int32_t ReadSize(HWND dialog, int32_t id)
{
    int32_t value = 0;
    // Text that is not a number counts as an empty field from here on: it passes while intervals
    // are off and leads to the "size needed" alert while they are on.
    return GetDialogItemInt(dialog, id, value) ? value : kPredictiveValuesNoSize;
}

// 0 when the field holds an acceptable percentage, else the alert.
uint32_t CheckPercentage(HWND dialog, int32_t id, double& value, uint32_t notANumber, uint32_t outside)
{
    if (!GetDialogItemReal(dialog, id, value)) return notANumber;
    // Written as a negation so that NaN, which fails both comparisons, is refused too. 0 and 100.5
    // are refused and 100 passes: the same range as in Percentage, so an accepted value is not
    // dropped later by SettleValues.
    if (!(value > 0 && value <= 100)) return outside;
    return 0;
}

// The constant false lets AcceptDialog show the alert and refuse in one statement.
bool Refuse(HWND dialog, int32_t id, uint32_t stringId)
{
    AlertProcedureField(dialog, id, stringId);
    return false;
}

// The checks in their order; each failure keeps the dialog open with its
// balloon on the field.
bool AcceptDialog(HWND dialog)
{
    P& p = *g_dialogRecord;
    // The answers stay in local variables until the last check has passed, so a refused OK leaves
    // the record untouched.
    double sensitivity = 0, specificity = 0;
    const int32_t positive = ReadSize(dialog, IDC_PV_PLOT_POSITIVE_SIZE);
    const int32_t negative = ReadSize(dialog, IDC_PV_PLOT_NEGATIVE_SIZE);
    const bool intervals = Checked(dialog, IDC_PV_PLOT_INTERVALS);
    if (uint32_t alert = CheckPercentage(dialog, IDC_PV_PLOT_SENSITIVITY, sensitivity, IDS_ERROR_241, IDS_ERROR_244))
        return Refuse(dialog, IDC_PV_PLOT_SENSITIVITY, alert);
    // An empty size passes here and is judged further down, where it matters only with intervals
    // on. A given size of 2 is refused and 3 passes.
    if (positive != kPredictiveValuesNoSize && positive < kSmallestSize)
        return Refuse(dialog, IDC_PV_PLOT_POSITIVE_SIZE, IDS_ERROR_248);
    if (uint32_t alert = CheckPercentage(dialog, IDC_PV_PLOT_SPECIFICITY, specificity, IDS_ERROR_242, IDS_ERROR_245))
        return Refuse(dialog, IDC_PV_PLOT_SPECIFICITY, alert);
    if (negative != kPredictiveValuesNoSize && negative < kSmallestSize)
        return Refuse(dialog, IDC_PV_PLOT_NEGATIVE_SIZE, IDS_ERROR_248);
    if (intervals && positive == kPredictiveValuesNoSize)
        return Refuse(dialog, IDC_PV_PLOT_POSITIVE_SIZE, IDS_PV_PLOT_NEED_SIZE);
    if (intervals && negative == kPredictiveValuesNoSize)
        return Refuse(dialog, IDC_PV_PLOT_NEGATIVE_SIZE, IDS_PV_PLOT_NEED_SIZE);
    p.sensitivity = sensitivity;
    p.specificity = specificity;
    p.plotKind = kPlotKindPredictiveValues;
    p.showIntervals = intervals ? 1 : 0;
    p.nPositive = positive;
    p.nNegative = negative;
    // Comes after the assignments because it copies from the record, not from the fields.
    RememberValues(p);
    return true;
}

void HandleCommand(HWND dialog, int32_t command)
{
    switch (command) {
    case IDOK:
        // The 1 is what AskPredictiveValuesPlotOptions takes as acceptance; when a check fails the
        // dialog simply stays open.
        if (AcceptDialog(dialog)) EndDialog(dialog, 1);
        return;
    case IDCANCEL: EndDialog(dialog, 0); return;
    case IDC_PV_PLOT_INTERVALS: EnableSizes(dialog); return;
    case IDC_DIALOG_HELP: {
        const VariableDialogServices& help = GetVariableDialogServices();
        // The help service is a function pointer that may be unset; the button then does nothing.
        if (help.ShowHelpTopic) help.ShowHelpTopic(kPredictiveValuesPlotHelpId);
        return;
    }
    default: return;
    }
}

// --- the paint ---

struct PlotFrame {
    // The plot rectangle is in device units, the axis starts and end are in percent, and the
    // scales are device units per percent.
    RECT plot;
    double xFirst, xLast, yFirst, xScale, yScale;
};

PlotFrame FrameOf(const DrawContext* context, const GraphRecord& g)
{
    return PlotFrame{RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom},
                     GetRecordDouble(g, kXStartOffset),
                     GetRecordDouble(g, kXEndOffset),
                     GetRecordDouble(g, kYStartOffset),
                     context->xScale,
                     context->yScale};
}

// One curve's points; count grows as points are added.
struct Curve {
    // The paint allocates and frees the points. No capacity is kept here, so the allocation must
    // leave room for each Add; a curve with null points takes none.
    POINT* points = nullptr;
    int32_t count = 0;
};

// The value is a proportion, 0 to 1, while the axis is in percent, and device y grows downwards.
// With the axis starting at 0 and a scale of 3 units per percent, 0.9 becomes 90 and lies about
// 270 units above the bottom edge. A missing or non-finite value adds no point, so the line runs
// straight on to the next one.
void Add(Curve& c, const PlotFrame& f, int32_t px, double value)
{
    if (!c.points || value == kMissingReal || !std::isfinite(value)) return;
    const double y = 100.0 * value;
    c.points[c.count++] = POINT{px, ClampDeviceUnits(static_cast<int64_t>(f.plot.bottom) -
                                                     DeviceUnits((y - f.yFirst) * f.yScale + 0.5))};
}

// Shared by the windows of this plot and filled again at each paint. Entry 0 is kept empty; the
// positive and negative names are entries 1 and 2.
InfoBoxLabel g_legend[3];

} // namespace

// Calculates no curve, as that is left to the paint; it settles the values and sets the ranges
// that the axis callbacks compare with. It has no failing case.
bool ComputePredictiveValuesPlot(PredictiveValuesPlotParams& p)
{
    BeginLongOperation(-1, true);
    SettleValues(p);
    p.yMinimum = 0;
    p.yMaximum = 100;
    return true;
}

// The numbers belong together: 0 to 100 in steps of 10 gives 100 / 10 + 1 = 11 ticks, so a change
// to one needs the others changed too.
void SetPredictiveValuesYAxis(GraphRecord& g)
{
    SetRecordInt32(g, kYScaleKindOffset, kScaleLinear);
    SetRecordDouble(g, kYDataMinimumOffset, 0);
    SetRecordDouble(g, kYDataMaximumOffset, 100);
    SetRecordDouble(g, kYStepOffset, 10);
    SetRecordDouble(g, kYStartOffset, 0);
    SetRecordDouble(g, kYEndOffset, 100);
    SetRecordInt32(g, kYDecimalsOffset, 0);
    SetRecordInt32(g, kYTickCountOffset, 11);
    SetRecordInt32(g, kYMinorTickCodeOffset, 1);
}

void ResetPredictiveValuesPlotAxes(void* record, GraphRecord* graph)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    WCHAR title[kLabelTextCapacity] = {};
    // The span is one character shorter than the buffer, which leaves the last one zero and the
    // title terminated.
    LoadUiString(IDS_PV_PLOT_PREVALENCE_AXIS, WideSpan(title, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
    // Cleared so that no end of the first title is left behind a shorter second one.
    std::memset(title, 0, sizeof title);
    LoadUiString(IDS_PV_PLOT_VALUE_AXIS, WideSpan(title, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
    SetPredictiveValuesYAxis(g);
    // The two names under the plot: at its side they would take half of a
    // small window's width from the prevalence axis.
    InitLegendSpec(g, WideView(), kInfoBoxBottom, 0);
    p.xMinimum = 0;
    p.xMaximum = 100;
    // Copies, so the record's range stays 0 to 100 whatever the scaling does with its arguments.
    double low = p.xMinimum, high = p.xMaximum;
    ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, low, high, g);
}

namespace {

// A re-run without edit keeps the stored axes while they span the data.
void RestorePredictiveValuesPlotAxes(void* record, GraphRecord& g)
{
    P& p = Of(record);
    // The two axes are judged separately. A stored prevalence axis of 0 to 50 is replaced, because
    // 100 lies beyond its end; one of -10 to 110 spans the data and is kept.
    if (p.xMinimum < GetRecordDouble(g, kXStartOffset) || p.xMaximum > GetRecordDouble(g, kXEndOffset)) {
        double low = p.xMinimum, high = p.xMaximum;
        ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, low, high, g);
    }
    if (p.yMinimum < GetRecordDouble(g, kYStartOffset) || p.yMaximum > GetRecordDouble(g, kYEndOffset))
        SetPredictiveValuesYAxis(g);
}

} // namespace

void DrawPredictiveValuesPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    p.plotKind = kPlotKindPredictiveValues;
    g_legend[0][0] = 0;
    LoadUiString(IDS_PV_PLOT_POSITIVE_LEGEND, WideSpan(g_legend[1]));
    LoadUiString(IDS_PV_PLOT_NEGATIVE_LEGEND, WideSpan(g_legend[2]));
    const FrameLayoutArguments layout{0, 0, 0, kInfoBoxLine, 2, g_legend, 0};
    PaintGraphFrame(kPredictiveValuesPlotGraphType, context, g, view, {true, true, false}, {true, true, false},
                    layout);
    const PlotFrame f = FrameOf(context, g);
    // One point for every two units of drawing width: a width of 600 gives 300 points.
    const int32_t m = context->drawingWidth / 2;
    // Leaves before anything is allocated, so there is nothing to free; the information box is
    // still drawn.
    if (m < 1) {
        DrawGraphInfoBox(context, g, view);
        return;
    }
    const bool limits = p.showIntervals != 0;
    // PPV, NPV, then the lower and upper limits of each.
    Curve curves[6];
    bool allocated = true;
    for (int32_t k = 0; k < 6; ++k) {
        if (k >= 2 && !limits) break;
        curves[k].points = static_cast<POINT*>(std::malloc((static_cast<size_t>(m) + 1) * sizeof(POINT)));
        // All or nothing: if one allocation fails, no curve is drawn, but the frame and the
        // information box still appear.
        allocated = allocated && curves[k].points;
    }
    // Loaded settings can ask for intervals without having both sizes. The calculation then gets
    // kUnknownCaseCount for both groups, and Add drops limits that come back missing.
    const bool intervals = limits && p.nPositive != kPredictiveValuesNoSize && p.nNegative != kPredictiveValuesNoSize;
    if (allocated) {
        // The missing mark is passed on undivided; a hundredth of it would no longer equal
        // kMissingReal and would be taken for a real sensitivity.
        const double sensitivity = p.sensitivity == kMissingReal ? kMissingReal : p.sensitivity / 100;
        const double specificity = p.specificity == kMissingReal ? kMissingReal : p.specificity / 100;
        const int32_t nPositive = intervals ? p.nPositive : kUnknownCaseCount;
        const int32_t nNegative = intervals ? p.nNegative : kUnknownCaseCount;
        for (int32_t i = 0; i < m; ++i) {
            // Steps across the visible axis, not the full range, so a narrower axis gets a finer
            // curve. With 0 to 100 and 300 points the last x is 100 * 299 / 300 = 99.67; the end
            // of the axis itself is not calculated.
            const double x = f.xFirst + (f.xLast - f.xFirst) * i / m;
            const int32_t px = ClampDeviceUnits(static_cast<int64_t>(f.plot.left) +
                                                DeviceUnits((x - f.xFirst) * f.xScale + 0.5));
            const double prevalence = x / 100;
            double value = 0, low = 0, high = 0;
            ComputePositivePredictiveValue(prevalence, sensitivity, specificity, nPositive, nNegative, value, low,
                                           high);
            if (value != kMissingReal) {
                Add(curves[0], f, px, value);
                if (limits) {
                    Add(curves[2], f, px, low);
                    Add(curves[3], f, px, high);
                }
            }
            ComputeNegativePredictiveValue(prevalence, sensitivity, specificity, nPositive, nNegative, value, low,
                                           high);
            if (value != kMissingReal) {
                Add(curves[1], f, px, value);
                if (limits) {
                    Add(curves[4], f, px, low);
                    Add(curves[5], f, px, high);
                }
            }
        }
        for (int32_t s = 0; s < 2; ++s) {
            SetSeriesPen(context, kSeriesPenKind, kCurveStyleBase + s, kValueWidth);
            DrawPolyline(context, curves[s].points, curves[s].count, kCurveColourBase + s);
        }
        if (limits) {
            for (int32_t s = 0; s < 2; ++s) {
                SetSeriesPen(context, kSeriesPenKind, kCurveStyleBase + s, kLimitWidth);
                // For s = 1 the indices are 4 and 5, the negative predictive value's limits.
                // Limits share their curve's style and colour numbers and differ only in the
                // width.
                DrawPolyline(context, curves[2 + 2 * s].points, curves[2 + 2 * s].count, kCurveColourBase + s);
                DrawPolyline(context, curves[3 + 2 * s].points, curves[3 + 2 * s].count, kCurveColourBase + s);
            }
        }
    }
    // Also right after a failed allocation or without limits, since unused entries are still null
    // and free accepts null.
    for (Curve& c : curves) std::free(c.points);
    DrawGraphInfoBox(context, g, view);
}

// This plot opens no information window, so the callback has none to return.
HWND WritePredictiveValuesPlotGraphInfo(HWND, void*) { return nullptr; }

// Describes the record's side only: storage, dialog and steps. Painting and axes belong to
// kPredictiveValuesPlotGraph, which points back to this specification.
constexpr ProcedureSpec kPredictiveValuesPlotSpec =
    ProcedureSpecOf<PredictiveValuesPlotParams>()
        .Type(kPredictiveValuesPlotType)
        .Dialog(ProcedureDialog::Own, 0)
        .Report(0, IDS_PV_PLOT_TITLE, kPredictiveValuesPlotHelpId)
        .Block(kGraphBlobSize)
        .Options(kOptions)
        .Prepares<StartRecord>()
        .AfterLoad<CheckStoredSettings>()
        .Asks<AskStep>()
        .Computes<ComputeStep>()
        .Names<ComposeName>();

constexpr GraphProcedureSpec kPredictiveValuesPlotGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kPredictiveValuesPlotSpec;
    g.graphType = kPredictiveValuesPlotGraphType;
    g.helpId = kPredictiveValuesPlotHelpId;
    g.titleId = IDS_PV_PLOT_TITLE;
    g.paint = DrawPredictiveValuesPlot;
    g.freeRecords = FreePredictiveValuesPlotRecords;
    g.writeGraphInfo = WritePredictiveValuesPlotGraphInfo;
    // Wrapped because the reset loads the axis titles as text; the restore below only sets numbers
    // and needs no language.
    g.resetScales = InInterfaceLanguage<ResetPredictiveValuesPlotAxes>;
    g.restoreScales = RestorePredictiveValuesPlotAxes;
    return g;
}();

bool AskPredictiveValuesPlotOptions(PredictiveValuesPlotParams& p)
{
    const VariableDialogServices& help = GetVariableDialogServices();
    if (help.SetCurrentHelpId) help.SetCurrentHelpId(kPredictiveValuesPlotHelpId);
    HWND parent = nullptr;
    if (const DialogShellServices& shell = GetDialogShellServices(); shell.MainWindow) parent = shell.MainWindow();
    // Must be set before RunDialog, as WM_INITDIALOG already reads the record, and is cleared
    // afterwards so that the pointer does not outlive the call. One pointer serves one dialog at a
    // time.
    g_dialogRecord = &p;
    const int32_t answer =
        RunDialog(parent, PredictiveValuesPlotDialogProc, IDD_PREDICTIVE_VALUES_PLOT, kDialogStatus, 0);
    g_dialogRecord = nullptr;
    // Done before the answer is tested, so a cancelled dialog also ends the recall and the next
    // run does not take it up.
    ClearRecallingRecentCommand();
    if (answer != 1) return false;
    SetProcedureDialogAccepted();
    return true;
}

INT_PTR CALLBACK PredictiveValuesPlotDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    // Common messages are routed first, even without a record; the null test below guards only
    // this dialog's own handling.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kPredictiveValuesPlotDialogSlot, result))
        return result;
    if (!g_dialogRecord) return FALSE;
    switch (message) {
    case WM_INITDIALOG: InitDialog(dialog); return TRUE;
    case kDialogF7Message:
        // F7 overwrites what has been typed and puts the remembered values into the record at
        // once, whereas typed values wait for OK. Without remembered values the key changes
        // nothing.
        if (HasRememberedValues()) {
            TakeRememberedValues(*g_dialogRecord);
            ShowRecord(dialog, *g_dialogRecord);
        }
        return TRUE;
    case WM_COMMAND: HandleCommand(dialog, LOWORD(wParam)); return TRUE;
    default: return FALSE;
    }
}

void RunPredictiveValuesPlot() { RunGraphProcedure(kPredictiveValuesPlotGraph, false, nullptr); }

// Both arguments are ignored: a script call and a menu call run alike, and there is one variant.
void RunPredictiveValuesPlotEntry(bool, int32_t) { RunPredictiveValuesPlot(); }

HWND RerunPredictiveValuesPlot(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kPredictiveValuesPlotGraph, item, withDialog);
}

// Links the saved item type to its re-run function, so it has to be called before such an item is
// re-run through the registry.
void RegisterPredictiveValuesPlot() { RegisterRecallProc(kPredictiveValuesPlotType, RerunPredictiveValuesPlot); }

// No block size is passed in; the store step is told kParameterAreaSize, so the caller's block
// must have at least that many bytes.
void StorePredictiveValuesPlotSettings(WideSpan name, uint8_t* block, const PredictiveValuesPlotParams& p)
{
    StoreProcedureSettings(kPredictiveValuesPlotSpec, name, block, kParameterAreaSize, &p);
}

void NewPredictiveValuesPlotAnalysis(const PredictiveValuesPlotParams& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kPredictiveValuesPlotSpec, &p);
}

HWND CreatePredictiveValuesPlotWindow(PredictiveValuesPlotParams*& params, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kPredictiveValuesPlotGraph, params, graph);
}

void FreePredictiveValuesPlotRecords(void* record) { FreeGraphProcedureRecord(kPredictiveValuesPlotGraph, record); }
