/*
 * Estimates the agreement of two measurement methods with repeated measurements per subject: a
 * mean difference or ratio, its 95% limits and their intervals, plus the points and axis ranges of
 * the plot. An option table and two descriptors hand the settings, compute, naming and release
 * hooks to shared procedure and graph code. The compute step picks one of two estimators, for
 * paired rows or for methods read separately; both split the variance into components and then
 * call the same estimate, range and interval helpers in a fixed order. Ratios are handled as
 * logarithms until the interval helper converts them back.
 */
#include "app/procedures/anova/bland_altman_multiple.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/script_settings.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/probability/probability.h"
#include "app/procedures/anova/bland_altman_multiple_graph.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"

namespace {

using P = BlandAltmanMultipleMeasurementsParams;
namespace B = BlandAltmanMultipleBlock;

// Work-vector numbers: the readers fill the first two with the values of A and B, and the paired
// estimator writes its x values and differences into the other two.
constexpr int32_t kAVector = 1;
constexpr int32_t kBVector = 2;
constexpr int32_t kMeanVector = 3;
constexpr int32_t kDifferenceVector = 4;
// 1.96 squared, as the published interval writes it.
constexpr double kZSquared = 3.8416;
// Must stay the square root of kZSquared, so that the limits and their intervals rest on the same
// normal point.
constexpr double kZ = 1.96;

// The cast is unchecked: the record must be this procedure's own parameter record.
P& Of(void* record) { return *static_cast<P*>(record); }

bool IsRatios(const P& p) { return p.differenceKind == kBlandAltmanRatios; }

void SettleDifferenceKind(P& p)
{
    // Folds an unknown kind into plain differences, so later code need only ask whether the kind
    // is ratios.
    if (p.differenceKind != kBlandAltmanRatios) p.differenceKind = kBlandAltmanDifferences;
}

// --- settings ---

void StartRecord(P& p, ProcedureRoad, int32_t)
{
    p.popupRow = -1;
    // kMissingReal stands for "not set" and keeps the compute step from widening the Y range for
    // it.
    p.maximumDifference = kMissingReal;
}

// A stored 0.0 is an older item's "not set".
void CheckStoredSettings(P& p, SavedAnalysis&)
{
    SettleDifferenceKind(p);
    if (p.maximumDifference == 0.0) p.maximumDifference = kMissingReal;
}

void BeforeDialog(P& p, bool) { SettleDifferenceKind(p); }

void ComposeName(const P& p, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(p.methodA), false, WideView(p.methodB), false, WideView(p.subject),
                             WideView(p.filter));
}

bool ComputeStep(P& p) { return ComputeBlandAltmanMultipleMeasurements(p); }

void ReleaseArrays(P& p)
{
    // These arrays come from calloc in NewArray, hence free. Setting the pointers to null
    // afterwards lets a second call pass, since free accepts null.
    std::free(p.rows);
    std::free(p.points);
    std::free(p.subjectIndex);
    std::free(p.subjects);
    p.rows = nullptr;
    p.points = nullptr;
    p.subjectIndex = nullptr;
    p.subjects = nullptr;
    p.popup = nullptr;
}

using S = ScriptSetting;

// Each row binds one field to its dialog slot and its place in the stored block. The variable
// names, the filter and the maximum difference have no remembered script setting; the other
// choices do.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::methodA>().Dialog(DialogSlot::Name1).Stored(B::MethodA),
    Option<&P::methodB>().Dialog(DialogSlot::Name2).Stored(B::MethodB),
    Option<&P::subject>().Dialog(DialogSlot::Name3).Stored(B::Subject),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter),
    Option<&P::differenceKind>()
        .Dialog(DialogSlot::Choice)
        .Stored(B::DifferenceKind)
        .Remembered(S::BlandAltmanMultipleDifference),
    Option<&P::meanAxisKind>().Dialog(DialogSlot::Option1).Stored(B::MeanAxisKind).Remembered(S::BlandAltmanXAxis),
    Option<&P::maximumDifference>().Dialog(DialogSlot::Value1).Stored(B::MaximumDifference),
    Option<&P::lineOfEquality>()
        .Dialog(DialogSlot::Flag1)
        .Stored(B::LineOfEquality)
        .Remembered(S::BlandAltmanLineOfEquality),
    Option<&P::meanInterval>()
        .Dialog(DialogSlot::Flag2)
        .Stored(B::MeanInterval)
        .Remembered(S::BlandAltmanMeanInterval),
    Option<&P::limitIntervals>()
        .Dialog(DialogSlot::Flag5)
        .Stored(B::LimitIntervals)
        .Remembered(S::BlandAltmanLimitIntervals),
    Option<&P::estimationMethod>()
        .Dialog(DialogSlot::Flag6)
        .Stored(B::EstimationMethod)
        .Remembered(S::BlandAltmanMultipleMethod),
};

// --- the failure pages ---

// The page for too few data: n and the names, with the message when
// there is one (-1: none).
void WriteTooFewDataPage(const P& p, int32_t n, int32_t message)
{
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(p.methodA), IDS_LABEL_METHOD_A};
    rows[1] = {WideView(p.methodB), IDS_LABEL_METHOD_B};
    rows[2] = {WideView(p.subject), IDS_BA_MULTIPLE_SUBJECT};
    WriteNoDataReport(kBlandAltmanMultipleReportId, IDS_TITLE_BA_MULTIPLE, n, false,
                      message > 0 ? static_cast<uint32_t>(message) : 0, rows,
                      ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
}

// The category table gave up: more subjects than it holds. The subject
// numbers the estimation would read do not exist, so the run ends here.
bool SubjectsOverflowed(const P& p, int32_t read)
{
    // An empty category table after at least one value was read is the sign of overflow. With
    // nothing read an empty table is normal, and the caller's check for too few data deals with
    // it.
    if (read < 1 || CountCategories() > 0) return false;
    WriteMessageReport(kBlandAltmanMultipleReportId, IDS_TITLE_BA_MULTIPLE, 0, WideView(p.subject),
                       kBlandAltmanMaximumSubjects);
    return true;
}

// A value a ratio cannot be taken of (0 or below: its logarithm does not
// exist); row -1 names none.
bool RefuseRatioValue(int32_t kind, const WCHAR* variable, int32_t row)
{
    WriteInvalidRowReportFor(kind, kBlandAltmanMultipleReportId, IDS_TITLE_BA_MULTIPLE, WideView(variable), WideView(),
                             row);
    // Returns false so that an estimator can end with "return RefuseRatioValue(...)"; it must free
    // its local arrays first.
    return false;
}

template <typename T>
T* NewArray(int64_t count)
{
    // The zero fill matters: counts and sums are added to without being set first. Callers ask for
    // one element more than they need because indexes run from 1, and the 64-bit count keeps that
    // + 1 from overflowing.
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

// --- the shared steps of both methods ---

// Mean, SD and the limits from the (log) mean difference and the total
// variance.
void TakeEstimates(P& p, double mean, double variance)
{
    p.meanDifference = mean;
    p.sd = CheckedSqrt(variance);
    // A mean of 2 with SD 5 gives limits of -7.8 and 11.8. For ratios these are still logarithms
    // here.
    p.lowerLimit = mean - kZ * p.sd;
    p.upperLimit = mean + kZ * p.sd;
}

// The Y range holds the limits with some room (on the ratio scale for
// ratios).
void ExtendRangeByLimits(P& p)
{
    // Must run before TakeIntervals, which turns the mean into a ratio while sd stays logarithmic.
    // The test uses 2.1 SD but the new end lies at 2.2 SD: with mean 0 and SD 10, a minimum above
    // -21 becomes -22, clear of the limit at -19.6.
    double low = p.meanDifference - 2.1 * p.sd, high = p.meanDifference + 2.1 * p.sd;
    double lowSet = p.meanDifference - 2.2 * p.sd, highSet = p.meanDifference + 2.2 * p.sd;
    if (IsRatios(p)) {
        low = CheckedExp(low);
        high = CheckedExp(high);
        lowSet = CheckedExp(lowSet);
        highSet = CheckedExp(highSet);
    }
    // The negated comparison also replaces a minimum that is NaN.
    if (!(p.yMinimum <= low)) p.yMinimum = lowSet;
    if (p.yMaximum < high) p.yMaximum = highSet;
}

void TakeIntervals(P& p)
{
    // The intervals are computed before the conversion below because they add and subtract
    // distances, which for ratios is right only on the log scale.
    const BlandAltmanLimitIntervals ci = ComputeMoverLimitIntervals(
        p.components, p.componentDf, p.componentCount, p.m, p.sd, p.lowerLimit, p.upperLimit);
    p.lowerLimitLow = ci.lowerLow;
    p.lowerLimitHigh = ci.lowerHigh;
    p.upperLimitLow = ci.upperLow;
    p.upperLimitHigh = ci.upperHigh;
    // From here on the mean, the limits and their intervals are ratios, a log difference of 0
    // becoming 1. sd and the components remain logarithmic, so the limits can no longer be rebuilt
    // from the record as mean ± 1.96 SD.
    if (IsRatios(p)) {
        for (double* value : {&p.meanDifference, &p.lowerLimit, &p.upperLimit, &p.lowerLimitLow, &p.lowerLimitHigh,
                              &p.upperLimitLow, &p.upperLimitHigh})
            *value = CheckedExp(*value);
    }
    if (p.limitIntervals && p.sd != 0) {
        if (!(p.yMinimum <= p.lowerLimitLow)) p.yMinimum = p.lowerLimitLow;
        if (p.yMaximum < p.upperLimitHigh) p.yMaximum = p.upperLimitHigh;
    }
}

void AddPoint(P& p, int32_t i, double x, double y)
{
    // i counts from 1. The limits are already in the Y range when points arrive, so a point can
    // only widen it; the X range comes from the points alone.
    p.points[i] = BlandAltmanPoint{x, y};
    if (x < p.xMinimum) p.xMinimum = x;
    if (!(x <= p.xMaximum)) p.xMaximum = x;
    if (y < p.yMinimum) p.yMinimum = y;
    if (!(y <= p.yMaximum)) p.yMaximum = y;
}

double PlottedMean(int32_t kind, double a, double b)
{
    // For 4 and 9 the geometric mean is 6 and the arithmetic mean 6.5. Any kind not named here
    // falls back to the arithmetic mean.
    switch (kind) {
    case kBlandAltmanAxisA: return a;
    case kBlandAltmanAxisB: return b;
    case kBlandAltmanGeometricMean: return CheckedSqrt(a * b);
    default: return (a + b) / 2.0;
    }
}

// Per-subject sums of the varying method: count, sum and sum of squares.
struct SubjectSums {
    double sum;
    // Holds squared deviations from the subject's own mean, not squares of the raw differences, so
    // it can be filled only in a second pass, when sum and count are final.
    double squares;
    int32_t count;
};

bool OutOfMemory()
{
    ShowOutOfMemoryError(nullptr);
    return false;
}

} // namespace

// --- the descriptor ---

constexpr ProcedureSpec kBlandAltmanMultipleSpec =
    ProcedureSpecOf<BlandAltmanMultipleMeasurementsParams>()
        .Type(kBlandAltmanMultipleType)
        .Dialog(ProcedureDialog::Variables, kBlandAltmanMultipleDialogKind)
        .Report(kBlandAltmanMultipleReportId, IDS_TITLE_BA_MULTIPLE, kBlandAltmanMultipleHelpId)
        .Block(kGraphBlobSize)
        .Options(kOptions)
        .Prepares<StartRecord>()
        .BeforeDialog<BeforeDialog>()
        .AfterLoad<CheckStoredSettings>()
        .Computes<ComputeStep>()
        .Names<ComposeName>()
        .Releases<ReleaseArrays>();

namespace {

void RestoreScales(void* record, GraphRecord& graph)
{
    P& p = Of(record);
    // Local copies are passed, so the computed ranges in the record stay as they are whatever the
    // call does with its arguments.
    double low = p.xMinimum, high = p.xMaximum;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, graph);
    low = p.yMinimum;
    high = p.yMaximum;
    RestoreAxisScales(kAxisArgumentY, false, false, -1, low, high, graph);
}

} // namespace

// A lambda called on the spot lets the fields be assigned by name while the descriptor remains a
// compile-time constant.
constexpr GraphProcedureSpec kBlandAltmanMultipleGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kBlandAltmanMultipleSpec;
    g.graphType = kBlandAltmanMultipleGraphType;
    g.helpId = kBlandAltmanMultipleHelpId;
    g.titleId = IDS_TITLE_BA_MULTIPLE;
    g.paint = DrawBlandAltmanMultipleMeasurements;
    g.freeRecords = FreeBlandAltmanMultipleMeasurementsRecords;
    g.clickGraph = ShowBlandAltmanMultipleMeasurementsPopup;
    g.writeGraphInfo = WriteBlandAltmanMultipleMeasurementsGraphInfo;
    g.resetScales = InInterfaceLanguage<SetBlandAltmanMultipleMeasurementsTitles>;
    g.restoreScales = RestoreScales;
    return g;
}();

void RunBlandAltmanMultipleMeasurements() { RunGraphProcedure(kBlandAltmanMultipleGraph, false, nullptr); }

// Has the shape the procedure registry calls; both arguments are ignored, so a start from there is
// the same as a plain run.
void RunBlandAltmanMultipleMeasurementsEntry(bool, int32_t) { RunBlandAltmanMultipleMeasurements(); }

HWND RerunBlandAltmanMultipleMeasurements(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kBlandAltmanMultipleGraph, item, withDialog);
}

void RegisterBlandAltmanMultipleMeasurements()
{
    RegisterRecallProc(kBlandAltmanMultipleType, RerunBlandAltmanMultipleMeasurements);
}

bool AskBlandAltmanMultipleMeasurementsVariables(BlandAltmanMultipleMeasurementsParams& p)
{
    return AskProcedureSettings(kBlandAltmanMultipleSpec, &p, false);
}

// Runs the chosen estimator and then adjusts the axis ranges, in an order that matters: the line
// of equality may already open up a flat range, and only a range that is still flat gets an
// artificial width. False means that the estimator stopped and the results are incomplete.
bool ComputeBlandAltmanMultipleMeasurements(BlandAltmanMultipleMeasurementsParams& p)
{
    BeginLongOperation(-1, true);
    SettleDifferenceKind(p);
    // The minima start at kMissingReal and the maxima at its negative, so the first value compared
    // replaces both. This relies on kMissingReal lying above any data value.
    p.xMinimum = p.yMinimum = kMissingReal;
    p.xMaximum = p.yMaximum = -kMissingReal;
    const bool estimated =
        p.estimationMethod == 0 ? EstimateAgreementVaryingTrueValue(p) : EstimateAgreementConstantTrueValue(p);
    if (!estimated) return false;
    // The line of equality lies at 1 for ratios, at 0 for differences:
    // the range keeps it in sight.
    if (p.lineOfEquality) {
        const double reference = IsRatios(p) ? 1.0 : 0.0;
        if (!(p.yMinimum <= reference)) p.yMinimum = reference;
        if (p.yMaximum < reference) p.yMaximum = reference;
    }
    if (p.yMinimum == p.yMaximum) {
        // Every difference the same: half and one and a half times the
        // mean, the lower first also when the mean is negative.
        if (p.meanDifference != 0) {
            const double a = 0.5 * p.meanDifference, b = 1.5 * p.meanDifference;
            // A mean of -4 gives a = -2 and b = -6, so the range becomes -6 to -2.
            p.yMinimum = std::fmin(a, b);
            p.yMaximum = std::fmax(a, b);
        } else {
            // Half and one and a half times zero would leave the range flat, hence a fixed width.
            p.yMinimum = -1;
            p.yMaximum = 1;
        }
    }
    const double l = p.maximumDifference;
    if (l != kMissingReal && l != 0) {
        // The allowed difference is mirrored around equality: 2 gives -2 to 2 for differences, but
        // 0.5 to 2 for ratios.
        const double low = IsRatios(p) ? 1.0 / l : -l;
        if (!(p.yMinimum <= low)) p.yMinimum = low;
        if (p.yMaximum < l) p.yMaximum = l;
    }
    // The largest x is kept before the axis grows by a seventh of its width: data from 10 to 80
    // leave 80 here and an axis maximum of 90.
    p.dataXMaximum = p.xMaximum;
    p.xMaximum = p.xMaximum + (p.xMaximum - p.xMinimum) / 7.0;
    FixAxisRange(p.xMinimum, p.xMaximum);
    FixAxisRange(p.yMinimum, p.yMaximum);
    return true;
}

// Takes each row as a pair measured together, giving one difference per row. The first pass forms
// differences and subject sums, the second the squared deviations within subjects. The overall
// mean is the plain mean of the subject means, so a subject with many rows weighs no more than one
// with few.
bool EstimateAgreementVaryingTrueValue(BlandAltmanMultipleMeasurementsParams& p)
{
    int32_t passed = 0;
    if (!ReadVariablePairByGroups(WideView(p.methodA), WideView(p.methodB), WideView(), WideView(p.filter), WideView(),
                                  WideView(p.subject), kNoGroupLimit, kAVector, kBVector, 0, p.n, passed))
        return false;
    const int32_t n = p.n;
    if (n <= 2) {
        WriteTooFewDataPage(p, n, -1);
        return false;
    }
    if (SubjectsOverflowed(p, n)) return false;
    p.m = CountCategories();
    // With m = n no subject has a second row, and the within-subject variance would be divided by
    // n - m = 0.
    if (p.m < 2 || p.m >= n) {
        WriteTooFewDataPage(p, n, p.m < 2 ? IDS_BA_MULTIPLE_TWO_SUBJECTS : IDS_BA_MULTIPLE_REPEATED);
        return false;
    }
    const int32_t m = p.m;
    p.subjectIndex = NewArray<int32_t>(static_cast<int64_t>(n) + 1);
    SubjectSums* sums = NewArray<SubjectSums>(static_cast<int64_t>(m) + 1);
    p.points = NewArray<BlandAltmanPoint>(static_cast<int64_t>(n) + 1);
    if (!p.subjectIndex || !sums || !p.points) {
        std::free(sums);
        return OutOfMemory();
    }
    CopyGroupIndexesMapped(n, p.subjectIndex, n + 1);
    p.dataStamp = TakeDataStamp();

    const double* a = GetWorkVector(kAVector);
    const double* b = GetWorkVector(kBVector);
    double* plotted = GetWorkVector(kMeanVector);
    double* d = GetWorkVector(kDifferenceVector);
    const bool ratios = IsRatios(p);
    // sums is the one array here that does not hang on the record, so ReleaseArrays cannot reach
    // it and each early exit has to free it.
    auto stop = [&] {
        std::free(sums);
        return false;
    };
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return stop();
        const double x1 = a[i], x2 = b[i];
        plotted[i] = PlottedMean(p.meanAxisKind, x1, x2);
        if (ratios) {
            // A value of 0 or below has no logarithm.
            if (!(x1 > 0)) {
                std::free(sums);
                return RefuseRatioValue(1, p.methodA, WorkRowNumbers[i]);
            }
            if (!(x2 > 0)) {
                std::free(sums);
                return RefuseRatioValue(2, p.methodB, WorkRowNumbers[i]);
            }
            // The difference of logarithms is the log of the ratio: 20 against 10 gives ln 2,
            // about 0.693, which is plotted as 2.
            d[i] = CheckedLn(x1) - CheckedLn(x2);
        } else {
            d[i] = x1 - x2;
        }
        SubjectSums& s = sums[p.subjectIndex[i]];
        ++s.count;
        s.sum += d[i];
    }
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return stop();
        SubjectSums& s = sums[p.subjectIndex[i]];
        s.squares += CheckedSquare(d[i] - s.sum / s.count);
    }
    double meanOfMeans = 0, reciprocals = 0, within = 0;
    for (int32_t k = 1; k <= m; ++k) {
        meanOfMeans += sums[k].sum / sums[k].count;
        reciprocals += 1.0 / sums[k].count;
        within += sums[k].squares; // (n_k - 1) s_k^2
    }
    meanOfMeans /= m;
    double between = 0;
    for (int32_t k = 1; k <= m; ++k) between += CheckedSquare(meanOfMeans - sums[k].sum / sums[k].count);
    between /= (m - 1);
    std::free(sums);
    const double withinVariance = within / (n - m);
    // The variance of the subject means already contains the within-subject variance divided by
    // each subject's count. Only the remaining share is added, to reach the variance of a single
    // difference. Subjects with 2 and 4 pairs give 2 / 0.75 = 2.667, and so a share of 1 - 0.375 =
    // 0.625.
    const double harmonic = m / reciprocals;
    const double w = (1.0 - 1.0 / harmonic) * withinVariance;
    // The between-subject component must come first, because ComputeMoverLimitIntervals takes the
    // variance of the mean from element 0. componentDf runs parallel to components.
    p.components[0] = between;
    p.componentDf[0] = m - 1;
    p.components[1] = w;
    p.componentDf[1] = n - m;
    p.componentCount = 2;
    TakeEstimates(p, meanOfMeans, between + w);
    ExtendRangeByLimits(p);
    TakeIntervals(p);

    p.pointCount = n;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        // The Y range is on the ratio scale by now, so the log differences are converted before
        // they are compared with it.
        AddPoint(p, i, plotted[i], ratios ? CheckedExp(d[i]) : d[i]);
    }
    // Without row numbers the pop-up finds no rows; the graph is drawn.
    p.rows = NewArray<int32_t>(static_cast<int64_t>(n) + 1);
    // Point i and rows[i] belong to the same observation, both counted from 1.
    if (p.rows) std::memcpy(p.rows + 1, WorkRowNumbers + 1, static_cast<size_t>(n) * sizeof(int32_t));
    return true;
}

// Treats the values of A and B as separate samples within each subject, so their counts may differ
// and no row pairs them. Variances are found per method and subject, and each subject contributes
// one difference of means and one plotted point.
bool EstimateAgreementConstantTrueValue(BlandAltmanMultipleMeasurementsParams& p)
{
    int32_t passed = 0, firstNonPositive = -1;
    if (!ReadVariableByGroups(WideView(p.methodA), WideView(p.filter), WideView(p.subject), kNoGroupLimit, kAVector,
                              p.nA, firstNonPositive, passed, true))
        return false;
    if (SubjectsOverflowed(p, p.nA)) return false;
    // A's first-appearance numbers: B's read may add subjects and sort the
    // table again, so both are mapped to sorted positions after it.
    uint8_t* groupsOfA = NewArray<uint8_t>(static_cast<int64_t>(p.nA) + 1);
    if (!groupsOfA) return OutOfMemory();
    std::memcpy(groupsOfA + 1, WorkGroupBytes + 1, static_cast<size_t>(p.nA));
    if (!ReadVariableByGroups(WideView(p.methodB), WideView(p.filter), WideView(p.subject), kNoGroupLimit, kBVector,
                              p.nB, firstNonPositive, passed, false)) {
        // groupsOfA is local until its numbers are mapped below, so every return before that frees
        // it.
        std::free(groupsOfA);
        return false;
    }
    const int32_t nA = p.nA, nB = p.nB;
    p.n = nA + nB;
    if (nA <= 2 || nB <= 2) {
        std::free(groupsOfA);
        WriteTooFewDataPage(p, p.n, -1);
        return false;
    }
    if (SubjectsOverflowed(p, nB)) {
        std::free(groupsOfA);
        return false;
    }
    p.m = CountCategories();
    if (p.m < 2) {
        std::free(groupsOfA);
        WriteTooFewDataPage(p, p.n, IDS_BA_MULTIPLE_TWO_SUBJECTS);
        return false;
    }
    const int32_t m = p.m;
    p.subjectIndex = NewArray<int32_t>(static_cast<int64_t>(p.n) + 1);
    p.subjects = NewArray<BlandAltmanSubjectStatistics>(static_cast<int64_t>(m) + 1);
    if (!p.subjectIndex || !p.subjects) {
        std::free(groupsOfA);
        return OutOfMemory();
    }
    // The low seven bits of the byte are the subject's first-appearance number, and CategoryOrder
    // turns it into the sorted position that indexes p.subjects.
    for (int32_t i = 1; i <= nA; ++i) p.subjectIndex[i] = CategoryOrder[groupsOfA[i] & 0x7F];
    std::free(groupsOfA);
    // A occupies entries 1 to nA and B the entries nA + 1 to nA + nB; the shifted pointer keeps
    // B's own numbering from 1.
    CopyGroupIndexesMapped(nB, p.subjectIndex + nA, nB + 1);
    p.dataStamp = TakeDataStamp();

    const bool ratios = IsRatios(p);
    struct Method {
        const double* values;
        int32_t first; // index of its first observation in subjectIndex
        int32_t count;
        // A member pointer selects the a or b half of a subject's record, so the same loops serve
        // both methods.
        BlandAltmanMethodStatistics BlandAltmanSubjectStatistics::*of;
        const WCHAR* name;
    };
    const Method methods[2] = {
        {GetWorkVector(kAVector), 1, nA, &BlandAltmanSubjectStatistics::a, p.methodA},
        {GetWorkVector(kBVector), nA + 1, nB, &BlandAltmanSubjectStatistics::b, p.methodB},
    };
    for (const Method& method : methods) {
        for (int32_t i = 1; i <= method.count; ++i) {
            BlandAltmanMethodStatistics& s = p.subjects[p.subjectIndex[method.first + i - 1]].*method.of;
            double x = method.values[i];
            ++s.count;
            // Summed before the logarithm is taken: the x axis uses means of the raw values, while
            // the differences use means of the logs.
            s.rawSum += x;
            if (ratios) {
                if (!(x > 0)) return RefuseRatioValue(2, method.name, -1);
                x = CheckedLn(x);
            }
            s.sum += x;
        }
    }
    for (int32_t k = 1; k <= m; ++k) {
        for (BlandAltmanMethodStatistics* s : {&p.subjects[k].a, &p.subjects[k].b}) {
            // A single value has no variance, as the divisor count - 1 would be 0. A subject
            // measured by only one method has count 0 for the other and ends the run here too.
            if (s->count <= 1) {
                WriteTooFewDataPage(p, p.n, IDS_BA_MULTIPLE_REPEATED);
                return false;
            }
            s->mean = s->sum / s->count;
            s->rawMean = s->rawSum / s->count;
            // sum is reused for the squared deviations in the next loop, so it is cleared once the
            // mean has been taken.
            s->sum = 0;
        }
    }
    for (const Method& method : methods) {
        for (int32_t i = 1; i <= method.count; ++i) {
            BlandAltmanMethodStatistics& s = p.subjects[p.subjectIndex[method.first + i - 1]].*method.of;
            const double x = ratios ? CheckedLn(method.values[i]) : method.values[i];
            s.sum += CheckedSquare(x - s.mean);
        }
    }
    double mean = 0, reciprocalsA = 0, reciprocalsB = 0, withinA = 0, withinB = 0;
    for (int32_t k = 1; k <= m; ++k) {
        BlandAltmanSubjectStatistics& s = p.subjects[k];
        s.a.variance = s.a.sum / (s.a.count - 1);
        s.b.variance = s.b.sum / (s.b.count - 1);
        mean += s.a.mean - s.b.mean;
        reciprocalsA += 1.0 / s.a.count;
        reciprocalsB += 1.0 / s.b.count;
        withinA += (s.a.count - 1) * s.a.variance;
        withinB += (s.b.count - 1) * s.b.variance;
    }
    mean /= m;
    double between = 0;
    for (int32_t k = 1; k <= m; ++k) between += CheckedSquare(p.subjects[k].a.mean - p.subjects[k].b.mean - mean);
    between /= (m - 1);
    // A's share of the within-subject variance that its subject means do not yet contain. Counts
    // of 2 and 4 give 1 - 0.75 / 2 = 0.625. The divisor is positive, since each subject has at
    // least two values per method.
    const double wA = (1.0 - reciprocalsA / m) * withinA / (nA - m);
    const double wB = (1.0 - reciprocalsB / m) * withinB / (nB - m);
    p.components[0] = between;
    p.componentDf[0] = m - 1;
    p.components[1] = wA;
    p.componentDf[1] = nA - m;
    p.components[2] = wB;
    p.componentDf[2] = nB - m;
    p.componentCount = 3;
    TakeEstimates(p, mean, between + wA + wB);
    ExtendRangeByLimits(p);
    // Comes after the range step, which still needs the log-scale mean, and before the points,
    // which are added on the final scale.
    TakeIntervals(p);

    p.points = NewArray<BlandAltmanPoint>(static_cast<int64_t>(m) + 1);
    if (!p.points) return OutOfMemory();
    p.pointCount = m;
    for (int32_t k = 1; k <= m; ++k) {
        const BlandAltmanSubjectStatistics& s = p.subjects[k];
        const double dk = s.a.mean - s.b.mean;
        // For ratios exp(dk) is the ratio of the subject's geometric means: A values 2 and 8
        // against B values 1 and 4 give 4 / 2 = 2.
        AddPoint(p, k, PlottedMean(p.meanAxisKind, s.a.rawMean, s.b.rawMean), ratios ? CheckedExp(dk) : dk);
    }
    return true;
}

// Finds an interval for the total variance from the separate chi-squared intervals of its
// components, then combines it with the uncertainty of the mean to place an interval around each
// limit. The limits must be passed on the additive scale, as logarithms for ratios.
BlandAltmanLimitIntervals ComputeMoverLimitIntervals(const double* components, const int32_t* df, int32_t count,
                                                     int32_t m, double sd, double lower, double upper)
{
    double total = 0, below = 0, above = 0;
    for (int32_t j = 0; j < count; ++j) {
        bool ok = false;
        // The probabilities are upper tails, so 0.025 gives the larger point. For df = 10 the
        // points are about 20.48 and 3.25, and the component may lie 51% lower or 208% higher,
        // which makes the interval lopsided.
        const double upperPoint = ChiSquaredQuantile(df[j], 0.025, ok);
        const double lowerPoint = ChiSquaredQuantile(df[j], 0.975, ok);
        total += components[j];
        below += CheckedSquare((1.0 - df[j] / upperPoint) * components[j]);
        above += CheckedSquare((df[j] / lowerPoint - 1.0) * components[j]);
    }
    const double low = total - CheckedSqrt(below);
    const double high = total + CheckedSqrt(above);
    // The mean's own share: its variance is the between-subject component over the number of
    // subjects, scaled by the squared normal factor.
    const double e = kZSquared * components[0] / m;
    const double a = CheckedSqrt(kZSquared * CheckedSquare(CheckedSqrt(high) - sd) + e);
    // The lower bound of the variance can fall to zero or below when the components are uncertain;
    // its root then counts as 0.
    const double b = CheckedSqrt(kZSquared * CheckedSquare(sd - (low > 0 ? CheckedSqrt(low) : 0.0)) + e);
    // A larger SD pushes both limits outwards, so the outer ends use a, from the upper variance
    // bound, and the inner ends b, from the lower one.
    return BlandAltmanLimitIntervals{lower - a, lower + b, upper - b, upper + a};
}

HWND CreateBlandAltmanMultipleMeasurementsWindow(BlandAltmanMultipleMeasurementsParams*& params, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kBlandAltmanMultipleGraph, params, graph);
}

void PackBlandAltmanMultipleMeasurementsAnalysis(WideSpan name, uint8_t* block,
                                                 const BlandAltmanMultipleMeasurementsParams& p)
{
    // The descriptor's options decide which fields are stored. The block must have room for
    // kParameterAreaSize bytes.
    StoreProcedureSettings(kBlandAltmanMultipleSpec, name, block, kParameterAreaSize, &p);
}

void FreeBlandAltmanMultipleMeasurementsRecords(void* record)
{
    FreeGraphProcedureRecord(kBlandAltmanMultipleGraph, record);
}
