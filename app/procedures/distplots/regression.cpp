/*
 * Fits one of five simple regression models to pairs of x and y, for all cases together and for
 * each subgroup, then writes the report or prepares the scatter plot and its residual plot.
 * ComputeRegression reads the cases into shared work vectors and sorts, checks, groups and
 * transforms them there, in place, so the order of the steps matters. The fits land in r.fits,
 * element 0 for all cases and the subgroups from 1, on the scale of the model, that is in
 * logarithms where it takes them. Report, bands and axis ranges read them from there.
 * kRegressionSpec connects these functions to the general procedure code, and
 * FreeRegressionRecords releases what a run allocated.
 */
#include "app/procedures/distplots/regression.h"
#include "app/procedures/distplots/regression_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/procedures/common/anova_table.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/normality_table.h"
#include "app/procedures/common/simple_regression.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/statgraphs_ids.h"
#include "lang/worksheet_ids.h"

namespace {

// Vectors 1 to 4 belong to the fit of all cases and 5 to 9 to the subgroup being fitted. Because
// they are separate, the residuals of the whole fit survive the subgroup fits and can still be
// tested and saved afterwards.
constexpr int32_t kXVector = 1;
constexpr int32_t kYVector = 2;
constexpr int32_t kResidualVector = 3;
constexpr int32_t kPredictedVector = 4;
constexpr int32_t kGroupXVector = 5;
constexpr int32_t kGroupYVector = 6;
constexpr int32_t kGroupWeightVector = 7;
constexpr int32_t kGroupResidualVector = 8;
constexpr int32_t kGroupPredictedVector = 9;
// Weights read from a variable share this vector with the automatic ones. They do not collide,
// since ComputeRegression reads no weights when the automatic ones are chosen.
constexpr int32_t kWeightVector = kAutoWeightVector;
constexpr int32_t kDigits = 4;
constexpr double kSignificance = 0.05;
// Below this a standard error is taken as none: a perfect fit has no t.
constexpr double kSmallestStandardError = 1e-13;
constexpr int32_t kWidth = 540;
constexpr int32_t kEquationCapacity = 264;
// The unusable-value pages' reasons: no logarithm, not above 0.
constexpr int32_t kNoLogarithmReason = 1;
constexpr int32_t kNotPositiveReason = 8;

using R = RegressionRecord;

bool Cancelled() { return LongOperation.CancelRequested; }

bool IsParabola(const R& r) { return r.model == kRegressionParabola; }

// The memory is zeroed and must be released with free, not delete. Callers add the spare elements
// themselves, as the arrays are used from element 1.
template <typename T>
T* NewArray(int64_t count)
{
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

// --- the descriptor --------------------------------------------------------

} // namespace

void ComposeRegressionName(const RegressionRecord& r, WideSpan name)
{
    // Derived from the model rather than from r.logX and r.logY, which ComputeRegression sets only
    // after the cases have been read.
    const bool logX = r.model == kRegressionLogX || r.model == kRegressionLogXLogY;
    const bool logY = r.model == kRegressionLogY || r.model == kRegressionLogXLogY;
    WCHAR title[kNameCapacity] = {};
    ComposeVariablePairTitle(WideSpan(title), WideView(r.variableY), logY, WideView(r.variableX), logX, WideView(),
                             WideView(r.filter));
    CopyString(name, WideView(title));
    if (r.weights[0] != 0) AppendUiString(name, IDS_REGRESSION_WEIGHTED_SUFFIX);
}

namespace {

// The remembered model is the one a run starts from; the dialog does not
// write its choice back.
void PrepareRecord(R& r, ProcedureRoad, int32_t)
{
    r.mode = 1;
    r.dialogKind = kRegressionDialogKind;
    r.model = static_cast<int32_t>(ReadScriptSetting(ScriptSetting::RegressionModel));
}


void ReleaseArrays(R& r) { FreeRegressionRecords(r); }

bool ComputeReport(R& r) { return ComputeRegression(r, nullptr, false); }

using B = RegressionRecord;
namespace K = RegressionBlock;
// The dialog shows includeConstant while the saved analysis keeps its opposite, throughOrigin, so
// each has just one of the two slots; the hooks before and after the dialog convert between them.
// The dialog asks for Y first, whereas in a script X is the first variable.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&B::variableY>().Dialog(DialogSlot::Name1).Stored(K::VariableY).Script(ScriptField::Variable2),
    Option<&B::variableX>().Dialog(DialogSlot::Name2).Stored(K::VariableX).Script(ScriptField::Variable1),
    Option<&B::weights>().Dialog(DialogSlot::Name3).Stored(K::Weights).Script(ScriptField::Weights),
    Option<&B::filter>().Dialog(DialogSlot::Name9).Stored(K::Filter).Script(ScriptField::Filter1),
    Option<&B::subgroups>().Dialog(DialogSlot::Name11).Stored(K::Subgroups),
    Option<&B::model>().Dialog(DialogSlot::Choice).Stored(K::Model),
    Option<&B::normalityTest>()
        .Dialog(DialogSlot::Option2)
        .Stored(K::NormalityTest)
        .Remembered(ScriptSetting::NormalityTest),
    Option<&B::includeConstant>().Dialog(DialogSlot::Flag4),
    Option<&B::throughOrigin>().Stored(K::ThroughOrigin),
    Option<&B::confidenceBand>().Stored(K::ConfidenceBand),
    Option<&B::predictionBand>().Stored(K::PredictionBand),
};

} // namespace

// The two hooks around the dialog must stay paired: without the first the constant's check box
// would not reflect the stored setting, and without the second the choice would not reach
// throughOrigin, which the fit reads.
constexpr ProcedureSpec kRegressionSpec = ProcedureSpecOf<RegressionRecord>()
                                              .Type(kRegressionType)
                                              .Dialog(ProcedureDialog::Variables, kRegressionDialogKind)
                                              .Report(kRegressionReportId, IDS_VARS_TITLE_REGRESSION,
                                                      kRegressionHelpId)
                                              .Width<&RegressionRecord::reportWidth>()
                                              .LinkContext<&RegressionRecord::linkContext>()
                                              .ValuesFile<&RegressionRecord::valuesFile>()
                                              .Options(kOptions)
                                              .Prepares<PrepareRecord>()
                                              .BeforeDialog<ShowRegressionIncludeConstant>()
                                              .AfterDialog<TakeRegressionIncludeConstant>()
                                              .Computes<ComputeReport>()
                                              .Writes<WriteRegressionReport>()
                                              .Names<ComposeRegressionName>()
                                              .Releases<ReleaseArrays>();

namespace {

// --- the computation -------------------------------------------------------

void WriteTooFewCasesPage(const R& r)
{
    // The entries left zeroed are unused rows. The page goes out under the id and title of the
    // report or of the plot, depending on the record's mode.
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(r.variableY), IDS_LABEL_VARIABLE_Y};
    rows[1] = {WideView(r.variableX), IDS_LABEL_VARIABLE_X};
    rows[2] = {WideView(r.weights), IDS_LABEL_WEIGHTS};
    WriteNoDataReport(RegressionReportIdOf(r), RegressionTitleOf(r), r.n, false, 0, rows,
                      ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
}

// The cases ordered by x, then y, carrying y, the weights, the row numbers
// and the group bytes. An index sort and one pass over each array: the
// heap sort of the work vectors, which exchanges every array at each step,
// took most of a run on a million cases. False on a stop or after the
// out-of-memory message.
bool SortCasesByXThenY(int32_t n)
{
    double* x = GetWorkVector(kXVector);
    double* y = GetWorkVector(kYVector);
    double* w = GetWorkVector(kWeightVector);
    try {
        std::vector<int32_t> order(static_cast<size_t>(n));
        // Case numbers start at 1, like the elements of the work vectors. For x = 3, 1, 2 the
        // sorted order is 2, 3, 1, and reading x through it gives 1, 2, 3.
        for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i + 1;
        // The stable sort keeps cases with equal x and y in the order they were read.
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return x[a] < x[b] || (x[a] == x[b] && y[a] < y[b]); });
        if (PollThrottleStep()) return false;
        std::vector<double> values(static_cast<size_t>(n));
        for (double* v : {x, y, w}) {
            for (int32_t i = 0; i < n; ++i) values[static_cast<size_t>(i)] = v[order[static_cast<size_t>(i)]];
            std::copy(values.begin(), values.end(), v + 1);
            // A stop at this point leaves some arrays reordered and others not, so a false result
            // has to end the run, as it does in ComputeRegression.
            if (PollThrottleStep()) return false;
        }
        std::vector<int32_t> rows(static_cast<size_t>(n));
        std::vector<uint8_t> groups(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            // Row numbers and group bytes move with the values; otherwise messages would name the
            // wrong rows and cases would land in the wrong subgroup.
            rows[static_cast<size_t>(i)] = WorkRowNumbers[order[static_cast<size_t>(i)]];
            groups[static_cast<size_t>(i)] = WorkGroupBytes[order[static_cast<size_t>(i)]];
        }
        std::copy(rows.begin(), rows.end(), WorkRowNumbers + 1);
        std::copy(groups.begin(), groups.end(), WorkGroupBytes + 1);
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    return !PollThrottleStep();
}

// Every case whose weight is 0 or below, all listed on one page; false
// when there is any (or on a stop).
bool CheckWeights(const R& r)
{
    const double* w = GetWorkVector(kWeightVector);
    std::vector<int32_t> rows = {0}; // the page reads rows 1..count
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        // Written as a negation so that a NaN weight is listed as well.
        if (!(w[i] > 0.0)) rows.push_back(WorkRowNumbers[i]);
    }
    if (rows.size() == 1) return true;
    // A weight of 0 carries no case either: the message asks for values
    // above 0.
    WriteInvalidRowReport(kNotPositiveReason, RegressionReportIdOf(r), RegressionTitleOf(r), WideView(r.weights),
                          WideView(), rows.data(), static_cast<int32_t>(rows.size() - 1));
    return false;
}

// The subgroups' names and each case's subgroup; false after the limit
// page or the out-of-memory message.
bool TakeSubgroups(R& r)
{
    r.hasSubgroups = r.subgroups[0] != 0 ? 1 : 0;
    r.categories = r.hasSubgroups ? CountCategories() : 0;
    // The count is put back to 0 on this exit because no names or group numbers have been
    // allocated for it.
    if (r.categories > kRegressionMaximumSubgroups) {
        WriteMessageReport(RegressionReportIdOf(r), RegressionTitleOf(r), IDS_REGRESSION_SUBGROUPS_LIMIT,
                           WideView(r.subgroups), kRegressionMaximumSubgroups);
        r.categories = 0;
        return false;
    }
    // A subgroup expression that yields no category is treated as if none had been given, and the
    // run goes on with all cases.
    if (r.categories == 0) {
        r.hasSubgroups = 0;
        return true;
    }
    // Element 0 holds the label of the subgroup variable and the categories follow from 1.
    // MakeResidualRecord copies this array with the same size, so the two must change together.
    r.categoryNames = new (std::nothrow) NameString[static_cast<size_t>(r.categories) + 2];
    r.groupNumbers = NewArray<uint8_t>(static_cast<int64_t>(r.n) + 2);
    if (!r.categoryNames || !r.groupNumbers) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    CopyCategoryNames(r.categoryNames, r.categories + 1);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.subgroups), r.categoryNames[0]);
    CopyGroupBytesMapped(r.n, r.groupNumbers, r.n + 1);
    return true;
}

// Base-10 logarithms where the model takes them (x before y in each case)
// and the ranges; false after the page naming the first value that has no
// logarithm, or on a stop.
bool TransformCases(R& r)
{
    double* x = GetWorkVector(kXVector);
    double* y = GetWorkVector(kYVector);
    // Both ranges start inside out, so the first case sets all four ends.
    r.xMinimum = r.yMinimum = std::numeric_limits<double>::max();
    r.xMaximum = r.yMaximum = -std::numeric_limits<double>::max();
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        // The logarithm replaces the value in its work vector, so this may run just once per
        // reading. It does not disturb the earlier sort by x, because the logarithm is increasing.
        const struct {
            bool on;
            double* value;
            const WCHAR* name;
        } axes[2] = {{r.logX != 0, &x[i], r.variableX}, {r.logY != 0, &y[i], r.variableY}};
        for (const auto& axis : axes) {
            if (!axis.on) continue;
            ClearMathError();
            const double value = *axis.value;
            *axis.value = CheckedLog10(value);
            // The math error state and the sign are both tested, so 0, a negative value and NaN
            // all lead to the page. The record is marked as not drawable and the error state
            // cleared before leaving.
            if (!IsMathOk() || !(value > 0.0)) {
                ClearMathError();
                r.drawable = 0;
                WriteInvalidRowReportFor(kNoLogarithmReason, RegressionReportIdOf(r), RegressionTitleOf(r), WideView(axis.name),
                                         WideView(), WorkRowNumbers[i]);
                return false;
            }
        }
        r.xMinimum = std::fmin(r.xMinimum, x[i]);
        r.xMaximum = std::fmax(r.xMaximum, x[i]);
        r.yMinimum = std::fmin(r.yMinimum, y[i]);
        r.yMaximum = std::fmax(r.yMaximum, y[i]);
    }
    return true;
}

// The cases of subgroup g into vectors 5, 6 and 7 (case order); their count.
int32_t CopyGroup(const R& r, int32_t g, bool withWeights)
{
    const double* x = GetWorkVector(kXVector);
    const double* y = GetWorkVector(kYVector);
    const double* w = GetWorkVector(kWeightVector);
    double* gx = GetWorkVector(kGroupXVector);
    double* gy = GetWorkVector(kGroupYVector);
    double* gw = GetWorkVector(kGroupWeightVector);
    int32_t m = 0;
    for (int32_t i = 1; i <= r.n; ++i) {
        // The cases of the group are packed into elements 1 to m and keep their order, so a
        // subgroup is sorted by x without a sort of its own. Vectors from an earlier group are
        // overwritten from the start, and m tells how far they are valid.
        if (r.groupNumbers[i] != g) continue;
        ++m;
        gx[m] = x[i];
        gy[m] = y[i];
        if (withWeights) gw[m] = w[i];
    }
    return m;
}

// Serves both the weights read from a variable and the automatic ones, hence the vector number as
// a parameter.
double SumOfWeights(int32_t vector, int32_t n)
{
    const double* w = GetWorkVector(vector);
    double sum = 0.0;
    for (int32_t i = 1; i <= n; ++i) sum += w[i];
    return sum;
}

// The residual degrees of freedom of the model over m cases.
int32_t ResidualDf(const R& r, int32_t m)
{
    // A parabola with a constant has three parameters and leaves 7 of 10 cases; a line through the
    // origin has one and leaves 9. The result can be 0 or negative for a tiny subgroup, which the
    // callers have to expect.
    const int32_t parameters = (IsParabola(r) ? 2 : 1) + (r.throughOrigin ? 0 : 1);
    return m - parameters;
}

// The parabola's band needs the whole covariance of its three coefficients:
// the inverse of the weighted cross-products of (1, u, u^2), centred on the
// mean x so that x around 2000 loses no digits. Left off when the matrix is
// singular.
void TakeParabolaBand(RegressionFit& f, int32_t m, int32_t xVector, int32_t weightVector)
{
    const double* x = GetWorkVector(xVector);
    const double* w = weightVector > 0 ? GetWorkVector(weightVector) : nullptr;
    // The centre is the plain mean even when there are weights. Any centre gives the same band
    // apart from rounding, as long as the evaluation uses the same one, which is why it is kept in
    // the fit.
    double centre = 0.0;
    for (int32_t i = 1; i <= m; ++i) centre += x[i];
    centre /= m;
    double s[5] = {}; // sums of w u^k, k = 0..4
    for (int32_t i = 1; i <= m; ++i) {
        // Each turn multiplies the term by u once more: u = 2 with weight 1 adds 1, 2, 4, 8 and 16
        // to the five sums.
        const double u = x[i] - centre, weight = w ? w[i] : 1.0;
        double term = weight;
        for (double& sum : s) {
            sum += term;
            term *= u;
        }
    }
    // [[s0 s1 s2] [s1 s2 s3] [s2 s3 s4]] by its adjugate.
    const double c00 = s[2] * s[4] - s[3] * s[3], c01 = s[2] * s[3] - s[1] * s[4], c02 = s[1] * s[3] - s[2] * s[2];
    const double c11 = s[0] * s[4] - s[2] * s[2], c12 = s[1] * s[2] - s[0] * s[3], c22 = s[0] * s[2] - s[1] * s[1];
    const double determinant = s[0] * c00 + s[1] * c01 + s[2] * c02;
    // The negated test also catches NaN. On this return curvedBand stays 0, and the evaluation
    // falls back on the formula for a straight line.
    if (!(std::fabs(determinant) > 0.0) || !std::isfinite(determinant)) return;
    // The upper triangle of the symmetric inverse, row by row. EvaluateRegressionCurve picks its
    // terms by these positions, so the order must be the same in both places.
    const double inverse[6] = {c00, c01, c02, c11, c12, c22};
    for (int32_t k = 0; k < 6; ++k) f.bandInverse[k] = inverse[k] / determinant;
    f.bandCentre = centre;
    f.curvedBand = 1;
}

// Fits group g; false on a stop.
bool FitGroup(R& r, int32_t g)
{
    RegressionFit& f = r.fits[g];
    // Starting from an empty fit clears the coefficients and the curved band of any earlier run.
    f = RegressionFit{};
    f.ok = 1;
    // Weights from a variable are passed to the fit as a vector. The automatic ones are requested
    // by a flag instead, and the vector number is then 0.
    const bool variableWeights = r.weighted && !r.automaticWeights;
    int32_t m = r.n, x = kXVector, y = kYVector, w = variableWeights ? kWeightVector : 0;
    int32_t residuals = kResidualVector, predicted = kPredictedVector;
    if (g >= 1) {
        m = CopyGroup(r, g, variableWeights);
        x = kGroupXVector;
        y = kGroupYVector;
        w = variableWeights ? kGroupWeightVector : 0;
        residuals = kGroupResidualVector;
        predicted = kGroupPredictedVector;
    }
    f.n = m;
    int32_t df = 0;
    bool ok = false;
    // A false return here means a stop. A fit that cannot be made comes back through ok and still
    // leaves a usable record, so the report can say so for this group and carry on with the next.
    if (!FitSimpleRegression(r.throughOrigin != 0, r.model, m, x, y, r.automaticWeights != 0, w, residuals,
                             predicted, df, ok, f.meanX, f.meanY, f.sxx, f.syy, f.seSlope, f.seIntercept,
                             f.rSquared, f.slope, f.intercept, f.quadratic, f.residualSd, f.ssResidual,
                             f.ssRegression))
        return false;
    f.ok = ok ? 1 : 0;
    f.df = ResidualDf(r, m);
    // The automatic weights are left in vector 26 by the fit itself.
    f.sumWeights = r.automaticWeights ? SumOfWeights(kAutoWeightVector, m) : w > 0 ? SumOfWeights(w, m) : m;
    // Without residual degrees of freedom there is no critical t. The missing value then switches
    // off the bands and the confidence limits of the coefficients.
    f.t = f.df >= 1 ? TCriticalValue95(f.df) : kMissingReal;
    // The three-term covariance applies to the parabola with a constant. Automatic weights have to
    // be named here, since w is 0 for them.
    if (f.ok && IsParabola(r) && !r.throughOrigin && m > 0)
        TakeParabolaBand(f, m, x, r.automaticWeights ? kAutoWeightVector : w);
    return true;
}

} // namespace

void ShowRegressionIncludeConstant(RegressionRecord& r, bool) { r.includeConstant = r.throughOrigin ? 0 : 1; }

void TakeRegressionIncludeConstant(RegressionRecord& r)
{
    r.throughOrigin = r.includeConstant ? 0 : 1;
    // The band formula contains the uncertainty of the intercept, which a model through the origin
    // does not have, so both bands are switched off with the constant.
    if (r.throughOrigin) {
        r.confidenceBand = 0;
        r.predictionBand = 0;
    }
}

bool AskRegressionVariables(RegressionRecord& r) { return AskProcedureSettings(kRegressionSpec, &r, false); }

namespace {

// A constant Y gives a y range around its mean, so that the axis has room.
void WidenConstantY(R& r)
{
    if (r.yMinimum != r.yMaximum) return;
    // Needs the fit of all cases, hence the call after the fits. A mean of 10 gives 5 to 15; a
    // mean of -10 gives the products -5 and -15, which the minimum and maximum put in order.
    const double mean = r.fits[0].meanY;
    if (mean == 0.0) {
        r.yMinimum = -1.0;
        r.yMaximum = 1.0;
    } else {
        r.yMinimum = std::fmin(0.5 * mean, 1.5 * mean);
        r.yMaximum = std::fmax(0.5 * mean, 1.5 * mean);
    }
}

// The cases of vectors 1 and the given one as points; the rows. False on
// a stop or when memory ran out (after its message).
bool KeepPoints(R& r, int32_t yVector)
{
    r.points = NewArray<RegressionPoint>(static_cast<int64_t>(r.n) + 1);
    r.rows = NewArray<int32_t>(static_cast<int64_t>(r.n) + 1);
    // If one of the two allocations fails, the other stays in the record and is released by
    // FreeRegressionRecords.
    if (!r.points || !r.rows) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    const double* x = GetWorkVector(kXVector);
    const double* y = GetWorkVector(yVector);
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        r.points[i] = RegressionPoint{x[i], y[i]};
    }
    // Element 0 is copied along, so that rows and points keep the numbering of the cases from 1.
    std::memcpy(r.rows, WorkRowNumbers, (static_cast<size_t>(r.n) + 1) * sizeof(int32_t));
    return true;
}

// Widens the y-axis range to the asked band of each line drawn, at both
// ends of the x range.
void WidenToBands(R& r)
{
    if (!r.confidenceBand && !r.predictionBand) return;
    // The prediction band encloses the confidence band at each x, since it adds 1 to the same
    // variance, so with both asked for the wider one is enough.
    const int32_t band = r.predictionBand ? kRegressionPredictionBand : kRegressionConfidenceBand;
    for (int32_t g = 0; g <= r.categories; ++g) {
        const RegressionFit& f = r.fits[g];
        if (!(r.subgroupLines > 0 || g == 0)) continue;
        // A fit without residual spread has no band to make room for, and a missing deviation or
        // an Sxx of 0 gives none that could be computed.
        if (f.residualSd == 0.0 || f.residualSd == kMissingReal || f.sxx == 0.0) continue;
        // For a straight line the upper bound is convex in x and the lower one concave, so their
        // extremes lie at the ends of the range and no point in between has to be tried.
        for (const double x : {r.xMinimum, r.xMaximum}) {
            for (const int32_t b : {band, -band}) {
                const double y = EvaluateRegressionCurve(r, g, x, b);
                if (y == kMissingReal || !std::isfinite(y)) continue;
                if (y < r.yAxisMinimum) r.yAxisMinimum = y;
                else if (y > r.yAxisMaximum) r.yAxisMaximum = y;
            }
        }
    }
}

// The residual plot's record: a copy of the plot's with arrays of its own.
bool MakeResidualRecord(const R& r, R& s)
{
    s = r;
    s.mode = kResidualPlotMode;
    // The assignment above copied the pointers of the plot's record. They are cleared before
    // anything can fail, because otherwise releasing both records would free the same arrays
    // twice.
    s.fits = nullptr;
    s.categoryNames = nullptr;
    s.groupNumbers = nullptr;
    s.points = nullptr;
    s.rows = nullptr;
    s.popup = nullptr;
    s.popupRow = -1;
    // Starting from 0 rather than from the first residual keeps the zero line inside the axis.
    s.yMinimum = s.yMaximum = 0.0;
    const double* e = GetWorkVector(kResidualVector);
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        s.yMinimum = std::fmin(s.yMinimum, e[i]);
        s.yMaximum = std::fmax(s.yMaximum, e[i]);
    }
    FixAxisRange(s.xMinimum, s.xMaximum);
    FixAxisRange(s.yMinimum, s.yMaximum);
    s.yAxisMinimum = s.yMinimum;
    s.yAxisMaximum = s.yMaximum;
    if (!KeepPoints(s, kResidualVector)) return false;
    // The same number of elements as ComputeRegression and TakeSubgroups allocate, because the
    // copies below read the source arrays up to their end.
    const size_t groups = static_cast<size_t>(r.categories) + 2;
    s.fits = NewArray<RegressionFit>(static_cast<int64_t>(groups));
    if (!s.fits) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    std::memcpy(s.fits, r.fits, groups * sizeof(RegressionFit));
    if (r.categories > 0 && r.categoryNames && r.groupNumbers) {
        s.categoryNames = new (std::nothrow) NameString[groups];
        s.groupNumbers = NewArray<uint8_t>(static_cast<int64_t>(r.n) + 2);
        if (!s.categoryNames || !s.groupNumbers) {
            ShowOutOfMemoryError(nullptr);
            return false;
        }
        for (size_t k = 0; k < groups; ++k) s.categoryNames[k] = r.categoryNames[k];
        std::memcpy(s.groupNumbers, r.groupNumbers, static_cast<size_t>(r.n) + 2);
    }
    return true;
}

// What a plot adds to the fits: its ranges, points and the residual plot.
bool ComputePlotPart(R& r, R* second, bool residualPlot)
{
    // The residual plot shows the fit of all cases, so it needs that fit to have succeeded.
    r.residualPlot = residualPlot && r.fits[0].ok && r.subgroupLines != 1 ? 1 : 0;
    FixAxisRange(r.xMinimum, r.xMaximum);
    FixAxisRange(r.yMinimum, r.yMaximum);
    // The axis starts as the rounded data range and is then widened by the bands. WidenToBands
    // evaluates them at the x ends, so the x range has to be fixed before it is called.
    r.yAxisMinimum = r.yMinimum;
    r.yAxisMaximum = r.yMaximum;
    WidenToBands(r);
    if (!KeepPoints(r, kYVector)) return false;
    if (r.residualPlot && second && !MakeResidualRecord(r, *second)) {
        // A half-built second record is released here; the arrays of the first stay with the
        // caller.
        FreeRegressionRecords(*second);
        return false;
    }
    return !Cancelled();
}

} // namespace

// The page id follows the mode, so the error pages of a plot run are filed under the plot and not
// under the regression report.
int32_t RegressionReportIdOf(const RegressionRecord& r)
{
    return r.mode == kRegressionReportMode ? kRegressionReportId : kRegressionPlotReportId;
}

uint32_t RegressionTitleOf(const RegressionRecord& r)
{
    return r.mode == kRegressionReportMode ? IDS_VARS_TITLE_REGRESSION : IDS_VARS_TITLE_SCATTER;
}

bool ComputeRegression(RegressionRecord& r) { return ComputeRegression(r, nullptr, false); }

bool ComputeRegression(RegressionRecord& r, RegressionRecord* second, bool residualPlot)
{
    BeginLongOperation(-1, true);
    r.reportWidth = ReportValueForLanguage(kWidth, WideView(u"ru:600;pl:600"));
    r.automaticWeights = WideView(r.weights).view() == WideView(kAutoWeightEntry).view() ? 1 : 0;
    r.weighted = r.weights[0] != 0 ? 1 : 0;
    // With automatic weights the text is a keyword and not an expression, so nothing is passed to
    // the reader; the fit makes those weights itself.
    const WideView weightExpression = r.automaticWeights ? WideView() : WideView(r.weights);
    if (!ReadVariablePairByGroups(WideView(r.variableX), WideView(r.variableY), weightExpression, WideView(r.filter),
                                  WideView(), WideView(r.subgroups), kNoGroupLimit, kXVector, kYVector,
                                  weightExpression.length() > 0 ? kWeightVector : 0, r.n, r.rowsPassing))
        return false;
    r.dataStamp = TakeDataStamp();
    r.logX = r.model == kRegressionLogX || r.model == kRegressionLogXLogY ? 1 : 0;
    r.logY = r.model == kRegressionLogY || r.model == kRegressionLogXLogY ? 1 : 0;
    r.drawable = r.n > 2 ? 1 : 0;
    // Two cases lie on a line exactly and leave no residual degrees of freedom, so at least three
    // are required.
    if (r.n <= 2) {
        WriteTooFewCasesPage(r);
        return false;
    }
    // The sort precedes the subgroups because it moves the group bytes, which TakeSubgroups then
    // copies case by case. From here on a false return may leave arrays in the record for its
    // owner to release.
    if (!SortCasesByXThenY(r.n)) return false;
    if (r.weighted && !r.automaticWeights && !CheckWeights(r)) return false;
    if (!TakeSubgroups(r)) return false;
    // Element 0 is the fit of all cases, so the loop below also runs when there are no subgroups.
    r.fits = NewArray<RegressionFit>(static_cast<int64_t>(r.categories) + 2);
    if (!r.fits) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    if (!TransformCases(r)) return false;
    for (int32_t g = 0; g <= r.categories; ++g)
        if (!FitGroup(r, g)) return false;
    // Emptied first, so that the name is filled only when the values of this run have been saved.
    // The report offers its save links by looking at this text.
    r.valuesFile[0] = 0;
    if (r.mode == kRegressionReportMode && r.fits[0].ok)
        SaveLinkValuesFile(r.valuesFile, IDS_VARS_TITLE_REGRESSION, WideView(u"REGR"), r.n, WorkRowNumbers,
                           kResidualVector, kPredictedVector, true, true, r.fits[0].residualSd);
    WidenConstantY(r);
    if (r.mode != kRegressionReportMode) return ComputePlotPart(r, second, residualPlot);
    return !Cancelled();
}

double EvaluateRegressionCurve(const RegressionRecord& r, int32_t group, double x, int32_t band)
{
    const RegressionFit& f = r.fits[group];
    // Both x and the result are on the scale of the model: for a logarithmic axis the caller
    // passes and receives base-10 logarithms.
    const double y = f.intercept + f.slope * x + f.quadratic * x * x;
    if (band == 0) return y;
    if (f.t == kMissingReal || f.residualSd == kMissingReal || !(f.sxx > 0.0) || !(f.sumWeights > 0.0))
        return kMissingReal;
    // 1/sum(w) rather than 1/n: with weights the means and Sxx are
    // weighted, and only then is the band at x = 0 the intercept's interval.
    const double dx = x - f.meanX;
    // With weights summing to 10, Sxx 40 and x 2 away from the mean, v is 0.1 + 0.1 = 0.2. At 8
    // degrees of freedom, where t is 2.306, and a residual deviation of 1 the half-width is 1.03;
    // for the prediction band v becomes 1.2 and the half-width 2.53.
    double v = 1.0 / f.sumWeights + dx * dx / f.sxx;
    if (f.curvedBand) {
        // z' M^-1 z with z = (1, u, u^2).
        const double u = x - f.bandCentre, u2 = u * u;
        const double* a = f.bandInverse;
        // The quadratic form written out by powers of u. Each off-diagonal element counts twice,
        // and u squared collects both the middle diagonal element and the corner one.
        v = a[0] + 2.0 * a[1] * u + (2.0 * a[2] + a[3]) * u2 + 2.0 * a[4] * u * u2 + a[5] * u2 * u2;
    }
    // A new observation adds its own scatter to that of the curve. The size of the band number
    // selects this case, its sign the upper or the lower bound.
    if (band > 1 || band < -1) v += 1.0;
    const double h = f.t * f.residualSd * std::sqrt(v);
    return band > 0 ? y + h : y - h;
}

// --- the report ------------------------------------------------------------

namespace {

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

// Still states the number of cases, so the reader can see how small the group was, before the
// message that no line could be fitted.
void WriteNotFittedGroup(const RegressionFit& f, int32_t width)
{
    BeginReportTable(width);
    WriteHtml("<tr><th scope='row' class='thll' width=120>");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='l'>");
    WriteUiText(f.n);
    WriteHtml("</td></tr>");
    EndReportTable();
    BeginReportTable(width);
    WriteHtml("<tr><td colspan=2>");
    WriteUiLabel(kWarningText, IDS_REGRESSION_NO_FIT);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteFittedGroup(const RegressionRecord& r, int32_t g)
{
    const RegressionFit& f = r.fits[g];
    BeginReportTable(r.reportWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=240>");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='r'>");
    WriteUiText(f.n);
    WriteHtml("</td></tr>");
    // The usual R-squared measures the fit against the mean of y, a comparison that does not hold
    // for a model without a constant.
    if (!r.throughOrigin) {
        WriteHtml("<tr><th scope='row' class='thll' style='vertical-align:bottom'>");
        WriteUiStringHtml(IDS_LABEL_R_SQUARED);
        WriteHtml("</th><td class='r' style='vertical-align:bottom'>");
        WriteNumberNowrap(f.rSquared, kDigits);
        WriteHtml("</td></tr>");
    }
    WriteStatisticRow(IDS_REGRESSION_RESIDUAL_SD, f.residualSd);
    EndReportTable();
    WriteRegressionEquation(r, g, true);
}

// The opening text has to start a paragraph, as the closing tag is written here; the two callers
// need different margins.
void WriteSaveLinks(const char* opening)
{
    WriteHtml(opening);
    WriteHtml("<a href='cmd:SAVEPREDICTED'>");
    WriteUiStringHtml(IDS_REGRESSION_SAVE_PREDICTED);
    WriteHtml("</a> - <a href='cmd:SAVERESIDUALS'>");
    WriteUiStringHtml(IDS_TTEST_SAVE_RESIDUALS);
    WriteHtml("</a></p>");
}

void WriteResidualNormality(const RegressionRecord& r)
{
    // Tests the residuals of all cases, which must still be in the work vector when the report is
    // written. Those of the subgroups are overwritten from one group to the next and are not
    // tested.
    WriteNormalityTestTable(kRegressionReportId, r.normalityTest, kResidualVector, r.n, r.reportWidth);
}

void FormatCoefficient(double x, WideSpan text)
{
    if (x == kMissingReal) {
        CopyString(text, WideView());
        return;
    }
    FormatSignificant(x, kDigits, text);
}

// The equation of the group's fit in the model's format.
void ComposeEquation(const RegressionRecord& r, const RegressionFit& f, WideSpan equation)
{
    // Both tables are indexed by the model number less 1, and each format takes three texts. The
    // third is filled for the parabola and empty for the rest; the first is empty in a model
    // through the origin.
    static const char16_t* const kWithIntercept[] = {
        u"y = %s + %s x + %s x<sup>2</sup>", u"y = %s + %s x%s", u"y = %s + %s log(x)%s",
        u"log(y) = %s + %s x%s", u"log(y) = %s + %s log(x)%s"};
    static const char16_t* const kThroughOrigin[] = {
        u"y = %s%s x + %s x<sup>2</sup>", u"y = %s%s x%s", u"y = %s%s log(x)%s", u"log(y) = %s%s x%s",
        u"log(y) = %s%s log(x)%s"};
    const int32_t model = r.model >= 1 && r.model <= 5 ? r.model : kRegressionLine;
    const char16_t* format = (r.throughOrigin ? kThroughOrigin : kWithIntercept)[model - 1];
    WCHAR a[kNameCapacity] = {}, b[kNameCapacity] = {}, c[kNameCapacity] = {};
    if (!r.throughOrigin) FormatCoefficient(f.intercept, WideSpan(a));
    FormatCoefficient(f.slope, WideSpan(b));
    if (IsParabola(r)) FormatCoefficient(f.quadratic, WideSpan(c));
    FormatWithFourTexts(equation, WideView(format), WideView(a), WideView(b), WideView(c), WideView());
}

} // namespace

void WriteCoefficientRow(uint32_t labelId, int32_t df, double coefficient, double standardError, double lower,
                         double upper)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(coefficient, kDigits);
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(standardError, kDigits);
    WriteHtml("</td>");
    // A standard error of practically 0 would make t meaningless, so the interval, t and p cells
    // are written blank and the row keeps its six columns.
    if (standardError != kMissingReal && std::fabs(standardError) > kSmallestStandardError && df >= 1) {
        const double t = coefficient / standardError;
        WriteHtml("<td class='r'>");
        WriteConfidenceInterval(false, lower, upper, kDigits);
        WriteHtml("</td><td class='r'>");
        // A very large t is cut to one decimal to keep the column narrow. A coefficient of 0.5
        // with the error 0.1 gives t = 5, printed with the usual digits.
        WriteNumberNowrap(t, t > 9999.0 ? 1 : kDigits);
        WriteHtml("</td>");
        double p = kMissingReal;
        TTwoSidedProbability(df, t, p);
        WriteNumberCell(kSignificance, false, false, p, kDigits, false, 0);
    } else {
        WriteHtml("<td class='r'>&nbsp;</td><td class='r'>&nbsp;</td><td class='r'>&nbsp;</td>");
    }
    WriteHtml("</tr>");
}

void WriteRegressionEquation(const RegressionRecord& r, int32_t group, bool withAnova)
{
    const RegressionFit& f = r.fits[group];
    WriteHeading(IDS_REGRESSION_EQUATION_HEADING);
    BeginReportTable(r.reportWidth);
    WCHAR equation[kEquationCapacity] = {};
    ComposeEquation(r, f, WideSpan(equation));
    WriteHtml("<tr><td class=bordered colspan=6>");
    WriteHtml(WideView(equation));
    WriteHtml("</td></tr>");
    // For the parabola the equation stands alone: the fit keeps no standard errors for its three
    // coefficients that a row could show.
    if (!IsParabola(r)) {
        ResetReportTagStack();
        WriteHtml("<tr><th scope='col' class='thtl'>");
        WriteUiStringHtml(IDS_REGRESSION_PARAMETER);
        for (const uint32_t id :
             {IDS_REGRESSION_COEFFICIENT, IDS_LABEL_STD_ERROR, IDS_LABEL_CI_COEFFICIENT, IDS_LABEL_T, IDS_LABEL_P}) {
            WriteHtml("</th><th scope='col' class='thtr'>");
            WriteUiStringHtml(id);
        }
        WriteHtml("</th></tr>");
        // At x = 0 the curve equals the intercept, so the two bounds of the confidence band there
        // are its 95 % limits. In a model with log x that point is x = 1 on the measurement scale.
        if (!r.throughOrigin)
            WriteCoefficientRow(IDS_SCATTER_INTERCEPT, f.df, f.intercept, f.seIntercept,
                                EvaluateRegressionCurve(r, group, 0.0, -kRegressionConfidenceBand),
                                EvaluateRegressionCurve(r, group, 0.0, kRegressionConfidenceBand));
        // The bounds are passed as missing when either factor is, since arithmetic on the missing
        // value would give a number that looks real.
        const bool limits = f.t != kMissingReal && f.seSlope != kMissingReal;
        WriteCoefficientRow(IDS_SCATTER_SLOPE, f.df, f.slope, f.seSlope,
                            limits ? f.slope - f.t * f.seSlope : kMissingReal,
                            limits ? f.slope + f.t * f.seSlope : kMissingReal);
    }
    EndReportTable();
    if (withAnova) {
        // The parabola spends two degrees of freedom on x and its square, the other models one on
        // the slope.
        const int32_t modelDf = IsParabola(r) ? 2 : 1;
        WriteAnalysisOfVarianceTable(kRegressionReportId, kAnovaNoTotals, r.reportWidth, f.ssRegression, f.ssResidual,
                                     modelDf, ResidualDf(r, f.n), 0.0);
    }
}

void WriteComparisonRow(uint32_t labelId, double value, int32_t digits)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td>");
    WriteNumberNowrap(value, digits);
    WriteHtml("</td></tr>");
}

namespace {

void WriteComparisonHeader(uint32_t id)
{
    WriteHtml("<tr><th colspan=2 class='thll'><em>");
    WriteUiStringHtml(id);
    WriteHtml("</em></th></tr>");
}

double TwoSidedP(int32_t df, double t)
{
    double p = kMissingReal;
    // A standard error of 0 makes t infinite or, with no difference either, NaN. In both cases p
    // stays missing.
    if (std::isfinite(t)) TTwoSidedProbability(df, t, p);
    return p;
}

void WritePRow(double p)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_P);
    WriteHtml("</th>");
    WriteNumberCell(kSignificance, false, false, p, kDigits, false, 0);
    WriteHtml("</tr>");
}

} // namespace

void WriteRegressionLineComparison(const RegressionFit& first, const RegressionFit& second)
{
    WriteHeading(IDS_REGRESSION_COMPARISON_HEADING);
    const int32_t total = first.n + second.n;
    // Two subgroups of two cases leave no error variance, and a line that
    // could not be fitted has no slope to compare.
    if (!first.ok || !second.ok || total - 4 < 1) {
        BeginReportTable(-1);
        WriteHtml("<tr><td>");
        WriteUiLabel(kWarningText, IDS_REGRESSION_NO_FIT);
        WriteHtml("</td></tr>");
        EndReportTable();
        return;
    }
    // The variance of y with the larger sum of squares goes into the numerator. The guard below
    // keeps a constant y in the other subgroup from becoming a divisor.
    const bool firstLarger = first.syy >= second.syy;
    const RegressionFit& j = firstLarger ? first : second;
    const RegressionFit& k = firstLarger ? second : first;
    double pVariance = kMissingReal;
    if (j.n > 1 && k.n > 1 && k.syy > 0.0) {
        const double f = (j.syy / (j.n - 1)) / (k.syy / (k.n - 1));
        if (!FProbabilityRealDf(true, j.n - 1, k.n - 1, f, pVariance)) pVariance = kMissingReal;
    }
    // A significant difference adds a warning above the table; the comparison is carried out all
    // the same.
    if (pVariance != kMissingReal && pVariance < kSignificance) {
        WCHAR pText[kNameCapacity] = {}, format[kNameCapacity] = {}, text[kNameCapacity] = {};
        FormatPValue(false, false, pVariance, kDigits, WideSpan(pText));
        LoadUiString(IDS_REGRESSION_VARIANCES_DIFFER, WideSpan(format));
        FormatWithText(WideSpan(text), WideView(format), WideView(pText));
        WriteHtml("<p class='indent' style='margin-bottom:8px'>");
        WriteReportText(kWarningText, WideView(text));
        WriteHtml("</p>");
    }
    BeginReportTable(0);
    WriteComparisonHeader(IDS_REGRESSION_SLOPES_HEADING);
    // Two separate lines take four parameters, so 12 and 10 cases leave 18 degrees of freedom.
    const int32_t df = total - 4;
    const double pooled = (first.ssResidual + second.ssResidual) / df;
    const double difference = first.slope - second.slope;
    // With residual sums 8 and 10 over 18 degrees of freedom the pooled variance is 1, and an Sxx
    // of 50 in each group gives the error 0.2. The slopes 1.5 and 1.0 then differ with t = 2.5.
    const double seDifference = std::sqrt(pooled * (1.0 / first.sxx + 1.0 / second.sxx));
    const double tDifference = difference / seDifference;
    WriteComparisonRow(IDS_REGRESSION_DIFFERENCE, difference, kDigits);
    WriteComparisonRow(IDS_FREQ_STANDARD_ERROR, seDifference, kDigits);
    WriteComparisonRow(IDS_LABEL_T, tDifference, kDigits);
    WriteComparisonRow(IDS_LABEL_DF_RESIDUAL, df, 0);
    WritePRow(TwoSidedP(df, tDifference));

    WriteComparisonHeader(IDS_REGRESSION_COMMON_SLOPE_HEADING);
    const double sxx = first.sxx + second.sxx;
    // Each slope counts in proportion to the spread of x in its group: 1.5 with Sxx 50 and 1.0
    // with Sxx 150 give 225 / 200 = 1.125.
    const double common = (first.slope * first.sxx + second.slope * second.sxx) / sxx;
    WriteComparisonRow(IDS_SCATTER_SLOPE, common, kDigits);
    WriteComparisonRow(IDS_FREQ_STANDARD_ERROR, std::sqrt(pooled / sxx), kDigits);

    WriteComparisonHeader(IDS_REGRESSION_INTERCEPTS_HEADING);
    // Two parallel lines have two intercepts and one slope, so one degree of freedom more is left
    // than in the comparison of slopes.
    const int32_t dfCommon = total - 3;
    // Slope times Sxx gives back the cross-product of x and y, which the fits do not keep for this
    // purpose. The next line uses it for the residual variance around the two parallel lines.
    const double sxy = first.slope * first.sxx + second.slope * second.sxx;
    const double varianceCommon = (first.syy + second.syy - sxy * sxy / sxx) / dfCommon;
    // The distance between the lines once both have the common slope, and so the same at each x.
    // Its error grows with the distance between the two mean x values.
    const double d = (first.meanY - common * first.meanX) - (second.meanY - common * second.meanX);
    const double dx = first.meanX - second.meanX;
    const double seD = std::sqrt(varianceCommon * (1.0 / first.n + 1.0 / second.n + dx * dx / sxx));
    const double tD = d / seD;
    WriteComparisonRow(IDS_REGRESSION_INTERCEPT_DIFFERENCE, d, kDigits);
    WriteComparisonRow(IDS_FREQ_STANDARD_ERROR, seD, kDigits);
    WriteComparisonRow(IDS_LABEL_T, tD, kDigits);
    WriteComparisonRow(IDS_LABEL_DF_RESIDUAL, dfCommon, 0);
    WritePRow(TwoSidedP(dfCommon, tD));
    EndReportTable();
}

void WriteRegressionReport(RegressionRecord& r)
{
    r.reportWidth = ReportValueForLanguage(kWidth, WideView(u"ru:600;pl:600"));
    BeginReportTable(r.reportWidth);
    // With weights the variables and the filter are split over two calls, as one call has room for
    // two variables and a filter.
    if (r.weighted) {
        WriteVariableRows(120, IDS_LABEL_VARIABLE_Y, WideView(r.variableY), r.logY != 0, IDS_LABEL_VARIABLE_X,
                          WideView(r.variableX), r.logX != 0, 0, WideView());
        WriteVariableRows(120, IDS_LABEL_WEIGHTS, WideView(r.weights), false, 0, WideView(), false, IDS_LABEL_FILTER,
                          WideView(r.filter));
    } else {
        WriteVariableRows(120, IDS_LABEL_VARIABLE_Y, WideView(r.variableY), r.logY != 0, IDS_LABEL_VARIABLE_X,
                          WideView(r.variableX), r.logX != 0, IDS_LABEL_FILTER, WideView(r.filter));
    }
    EndReportTable();
    WriteHeading(r.weighted ? IDS_REGRESSION_WEIGHTED_HEADING : IDS_REGRESSION_UNWEIGHTED_HEADING);
    const bool savable = r.valuesFile[0] != 0;
    for (int32_t g = 0; g <= r.categories; ++g) {
        if (g == 0 && r.hasSubgroups) WriteHeading(IDS_SUMMARY_ALL_VALUES_HEADING);
        if (g >= 1) {
            BeginHeading(2);
            WriteUiStringHtml(IDS_SUMMARY_SUBGROUP_HEADING);
            WriteHtml("&nbsp;");
            WriteReportText(kResultText, WideView(r.subgroups));
            WriteReportText(kResultText, WideView(u" = "));
            WriteReportText(kResultText, WideView(r.categoryNames[g]));
            EndHeading();
        }
        if (!r.fits[g].ok) {
            WriteNotFittedGroup(r.fits[g], r.reportWidth);
            continue;
        }
        WriteFittedGroup(r, g);
        // With subgroups the normality test and the save links stand right after the whole fit
        // they refer to, before the first subgroup begins. Without subgroups they are written
        // after the loop and in the footer.
        if (g == 0 && r.hasSubgroups && savable) {
            WriteResidualNormality(r);
            WriteSaveLinks("<p style='margin-top:6px;'>&nbsp;&nbsp;");
        }
    }
    // The comparison works with unweighted counts and sums of squares and with one slope and one
    // intercept per line, so weights, a line through the origin and the parabola are excluded.
    if (r.categories == 2 && !r.weighted && !r.throughOrigin && !IsParabola(r))
        WriteRegressionLineComparison(r.fits[1], r.fits[2]);
    if (!r.hasSubgroups && r.fits[0].ok) WriteResidualNormality(r);
    BeginReportFooter(r.reportWidth);
    if (!r.hasSubgroups && r.fits[0].ok && savable) WriteSaveLinks("<p>");
    // The plot link is offered only when its context could be registered, because the link has to
    // find the variables, the filter and the model again.
    if (RegisterReportLinkContext(r.linkContext, WideView(r.variableX), WideView(r.variableY), nullptr,
                                  WideView(r.filter), WideView(), WideView(r.subgroups), r.model, -1, -1, -1, false,
                                  false)) {
        WriteHtml("<p><a href='cmd:SCATTERPLOT2'>");
        WriteUiStringHtml(IDS_REGRESSION_PLOT_LINK);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

void StoreRegressionParameters(WideSpan name, uint8_t* block, const RegressionRecord& r)
{
    StoreProcedureSettings(kRegressionSpec, name, block, kParameterAreaSize, &r);
}

void NewRegressionItem(const RegressionRecord& r, SavedAnalysis*& item) { item = NewProcedureItem(kRegressionSpec, &r); }

void FreeRegressionRecords(RegressionRecord& r)
{
    // The category names come from new and the other arrays from calloc, so each needs its own
    // release. Clearing the pointers lets the function be called again on the same record.
    std::free(r.fits);
    delete[] r.categoryNames;
    std::free(r.groupNumbers);
    std::free(r.points);
    std::free(r.rows);
    r.fits = nullptr;
    r.categoryNames = nullptr;
    r.groupNumbers = nullptr;
    r.points = nullptr;
    r.rows = nullptr;
    // The window closes its pop-up itself.
    r.popup = nullptr;
}

void RunRegression(bool fromScript) { RunProcedure(kRegressionSpec, fromScript); }

HWND RerunRegression(SavedAnalysis*& item, bool withDialog) { return RerunProcedure(kRegressionSpec, item, withDialog); }

void RegisterRegression()
{
    // Both saved types are registered here, so that a stored regression and a stored scatter plot
    // each find the function that runs them again.
    RegisterRecallProc(kRegressionType, RerunRegression);
    RegisterRecallProc(kRegressionPlotType, RerunRegressionPlot);
}

bool LastRegressionDialogConfirmed() { return LastProcedureDialogConfirmed(kRegressionSpec); }
