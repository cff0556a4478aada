/*
 * Turns pairs of radius and angle into the points of a round plot and ties this to the shared
 * graph procedure machinery. Menu, script and re-run entries all go through kPolarPlotGraph, which
 * points to kPolarPlotSpec for the settings, the computation and the release of memory.
 * ComputePolarPlot reads the cases into two work vectors, sorts them if the points are to be
 * connected, and stores the positions and worksheet rows in the record. Cases count from 1
 * throughout, so element 0 of each array is unused.
 */
#include "app/procedures/anova/polar_plot.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/procedure_spec.h"
#include "app/framework/recall_registry.h"
#include "app/framework/script_settings.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/procedures/anova/polar_plot_graph.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"

namespace {

using R = PolarPlotParams;
namespace B = PolarPlotBlock;

constexpr int32_t kRadiusVector = 1;
constexpr int32_t kAngleVector = 2;
constexpr double kPi = std::numbers::pi;

R& Of(void* record) { return *static_cast<R*>(record); }

// Cases are numbered from 1, so -1 matches none of them.
void StartRecord(R& r, ProcedureRoad, int32_t) { r.popupRow = -1; }

// A saved block can hold any integer as the direction, so it is brought into range as soon as the
// item is loaded.
void CheckStoredSettings(R& r, SavedAnalysis&) { r.zeroDirection = UsableZeroDirection(r.zeroDirection); }

void BeforeDialog(R& r, bool) { r.zeroDirection = UsableZeroDirection(r.zeroDirection); }

void ComposePolarName(const R& r, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(r.radius), false, WideView(r.angle), false, WideView(), WideView(r.filter));
}

bool ComputeStep(R& r) { return ComputePolarPlot(r); }

void ReleaseArrays(R& r)
{
    // Both arrays come from calloc and so go back through free, which accepts the null left by a
    // failed allocation. Clearing the pointers makes a second release harmless. The pop-up pointer
    // is only forgotten here, not freed.
    std::free(r.rows);
    std::free(r.points);
    r.rows = nullptr;
    r.points = nullptr;
    r.popup = nullptr;
}

// The dialog asks for the radius first: its first name slot is the one it
// checks as the radius.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::radius>().Dialog(DialogSlot::Name1).Stored(B::Radius).Script(ScriptField::Variable1),
    Option<&R::angle>().Dialog(DialogSlot::Name2).Stored(B::Angle).Script(ScriptField::Variable2),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&R::angleUnit>().Dialog(DialogSlot::Option1).Stored(B::AngleUnit).Remembered(ScriptSetting::PolarAngleUnit),
    Option<&R::zeroDirection>()
        .Dialog(DialogSlot::Choice)
        .Stored(B::ZeroDirection)
        .Remembered(ScriptSetting::PolarOrientation),
    Option<&R::counterclockwise>()
        .Dialog(DialogSlot::Flag1)
        .Stored(B::Counterclockwise)
        .Remembered(ScriptSetting::PolarCounterClockwise),
    Option<&R::connectPoints>()
        .Dialog(DialogSlot::Flag2)
        .Stored(B::ConnectPoints)
        .Remembered(ScriptSetting::PolarConnectPoints),
};

bool ReadCases(R& r)
{
    // The vector numbers given here are the ones ComputePolarPlot reads back, so the two must
    // agree.
    if (!ReadVariablePairByGroups(WideView(r.radius), WideView(r.angle), WideView(), WideView(r.filter), WideView(),
                                  WideView(), kNoGroupLimit, kRadiusVector, kAngleVector, 0, r.n, r.rowsAccepted))
        return false;
    // A successful read can still yield no usable case. The short report then takes the place of
    // the plot, and false ends the computation.
    if (r.n < 1) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(r.radius), IDS_POLAR_RADIUS};
        rows[1] = {WideView(r.angle), IDS_POLAR_ANGLE};
        WriteNoDataReport(kPolarPlotReportId, IDS_POLAR_PLOT_TITLE, r.n, false, 0, rows,
                          ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    return true;
}

template <typename T>
T* NewArray(int64_t count)
{
    // The memory starts as zero bytes and no constructor runs, so T must be a plain type. The
    // result is null on failure, and the owner must release it with free.
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

} // namespace

constexpr ProcedureSpec kPolarPlotSpec = ProcedureSpecOf<PolarPlotParams>()
                                             .Type(kPolarPlotType)
                                             .Dialog(ProcedureDialog::Variables, kPolarPlotDialogKind)
                                             .Report(kPolarPlotReportId, IDS_POLAR_PLOT_TITLE, kPolarPlotHelpId)
                                             .Block(kGraphBlobSize)
                                             .Options(kOptions)
                                             .Prepares<StartRecord>()
                                             .BeforeDialog<BeforeDialog>()
                                             .AfterLoad<CheckStoredSettings>()
                                             .Computes<ComputeStep>()
                                             .Names<ComposePolarName>()
                                             .Releases<ReleaseArrays>();

namespace {

// The plot is round: one scale, over -R .. R, for both directions.
void RestorePolarScales(void* record, GraphRecord& graph)
{
    R& r = Of(record);
    // Local copies are handed on, so the range held in the record stays as computed.
    double low = r.xMinimum, high = r.xMaximum;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, graph);
}

} // namespace

// Filled field by field at compile time; fields not named here keep their defaults.
constexpr GraphProcedureSpec kPolarPlotGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kPolarPlotSpec;
    g.graphType = kPolarPlotGraphType;
    g.helpId = kPolarPlotHelpId;
    g.titleId = IDS_POLAR_PLOT_TITLE;
    g.paint = DrawPolarPlot;
    g.freeRecords = FreePolarPlotRecords;
    g.clickGraph = ShowPolarPlotPopup;
    g.writeGraphInfo = WritePolarPlotGraphInfo;
    g.resetScales = InInterfaceLanguage<SetPolarPlotTitles>;
    g.restoreScales = RestorePolarScales;
    return g;
}();

void RunPolarPlot(bool fromScript) { RunGraphProcedure(kPolarPlotGraph, fromScript, nullptr); }

void RunPolarPlotEntry(bool fromScript, int32_t) { RunPolarPlot(fromScript); }

HWND RerunPolarPlot(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kPolarPlotGraph, item, withDialog);
}

// Files the handler by analysis type, which is how a saved item of this type finds its way back to
// RerunPolarPlot.
void RegisterPolarPlot() { RegisterRecallProc(kPolarPlotType, RerunPolarPlot); }

bool AskPolarPlotVariables(PolarPlotParams& r) { return AskProcedureSettings(kPolarPlotSpec, &r, false); }

int32_t UsableZeroDirection(int32_t direction)
{
    // Any code outside the range from top to left falls back to right. The test relies on the
    // direction codes being consecutive, with top the lowest and left the highest.
    return direction >= kPolarZeroTop && direction <= kPolarZeroLeft ? direction : kPolarZeroRight;
}

double ZeroDirectionOffset(int32_t direction)
{
    // The offsets are radians counterclockwise from the positive x axis: a quarter turn for top, a
    // half for left, three quarters for bottom.
    switch (UsableZeroDirection(direction)) {
    case kPolarZeroTop: return kPi / 2;
    case kPolarZeroBottom: return 3 * kPi / 2;
    case kPolarZeroLeft: return kPi;
    default: return 0.0;
    }
}

PolarPoint PolarPosition(const PolarPlotParams& r, double radius, double angle)
{
    double theta = angle;
    // A full circle is 360 in degrees and 100 in hundredths, so 90 and 25 both become pi / 2. Any
    // other unit is taken as radians already.
    if (r.angleUnit == kPolarDegrees)
        theta = theta * kPi / 180;
    else if (r.angleUnit == kPolarHundredths)
        theta = theta * kPi / 50;
    // The direction is reversed before the offset is added; the other way round, a zero at the top
    // would land at the bottom. With zero at the top and clockwise angles, 90 degrees becomes -pi
    // / 2 + pi / 2 = 0, which points right.
    if (!r.counterclockwise) theta = -theta;
    theta += ZeroDirectionOffset(r.zeroDirection);
    return PolarPoint{std::cos(theta) * radius, std::sin(theta) * radius};
}

bool ComputePolarPlot(PolarPlotParams& r)
{
    BeginLongOperation(-1, true);
    if (!ReadCases(r)) return false;
    r.dataStamp = TakeDataStamp();
    r.points = NewArray<PolarPoint>(static_cast<int64_t>(r.n) + 1);
    if (!r.points) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    // The points are stored in vector order, so the sort has to come before the loop that forms
    // them. Unconnected points keep the order in which they were read.
    if (r.connectPoints && !SortWorkVectorPair(kRadiusVector, kAngleVector, r.n, false)) return false;
    // Without row numbers the pop-up finds no rows; the plot is drawn.
    r.rows = NewArray<int32_t>(static_cast<int64_t>(r.n) + 1);
    if (r.rows) std::memcpy(r.rows + 1, WorkRowNumbers + 1, static_cast<size_t>(r.n) * sizeof(int32_t));
    const double* radius = GetWorkVector(kRadiusVector);
    const double* angle = GetWorkVector(kAngleVector);
    double outer = 0.0;
    for (int32_t i = 1; i <= r.n; ++i) {
        // On a stop the arrays already made stay in the record, where ReleaseArrays finds them.
        if (PollThrottleStep()) return false;
        const PolarPoint p = PolarPosition(r, radius[i], angle[i]);
        // Tracks the largest coordinate in either direction, not the largest radius: points (3,
        // -4) and (1, 2) give 4, and both axes then run from -4 to 4. The equal, symmetric ranges
        // keep the origin in the centre.
        outer = std::fmax(outer, std::fmax(std::fabs(p.x), std::fabs(p.y)));
        r.points[i] = p;
    }
    r.xMinimum = -outer;
    r.xMaximum = outer;
    r.yMinimum = -outer;
    r.yMaximum = outer;
    return true;
}

void PackPolarPlotAnalysis(WideSpan name, uint8_t* block, const PolarPlotParams& r)
{
    // Uses the same option table as the dialog and the script, so a new setting has to be added
    // there to be saved.
    StoreProcedureSettings(kPolarPlotSpec, name, block, kParameterAreaSize, &r);
}

HWND CreatePolarPlotWindow(PolarPlotParams*& record, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kPolarPlotGraph, record, graph);
}

void FreePolarPlotRecords(void* record) { FreeGraphProcedureRecord(kPolarPlotGraph, record); }
