#include "app/procedures/comparisons/partial_correlation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/string_compare.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/multi_variables_dialog.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/short_reports.h"
#include "app/probability/probability.h"
#include "app/procedures/common/factor_groups.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/comparisons_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"

namespace {

using R = PartialCorrelationRecord;
using S = PartialCorrelationStatistics;

constexpr int32_t kXVector = 29;
constexpr int32_t kDigits = 4;
constexpr double kSignificance = 0.05;
// A pivot below this share of its column's centred sum of squares is taken
// as none: the column is (almost) a combination of those before it.
constexpr double kPivotTolerance = 1e-9;
constexpr int32_t kNoLogarithmReason = 1;

bool Cancelled() { return LongOperation.CancelRequested; }

// --- reading ---------------------------------------------------------------

// Y, then the controls in their order without gaps, each added to the
// variables history with X and the filter; the count of model variables (0
// without Y).
int32_t TakeModelList(R& r)
{
    for (auto& slot : r.model) slot[0] = 0;
    AddVariableOrFilter(kVariablesList, WideView(r.variableX));
    int32_t m = 0;
    if (IsFactorTextUsed(WideView(r.variableY))) {
        CopyString(WideSpan(r.model[m++]), WideView(r.variableY));
        for (const auto& control : r.controls) {
            if (!IsFactorTextUsed(WideView(control))) continue;
            CopyString(WideSpan(r.model[m++]), WideView(control));
        }
    }
    for (int32_t i = 0; i < m; ++i) AddVariableOrFilter(kVariablesList, WideView(r.model[i]));
    AddVariableOrFilter(kFiltersList, WideView(r.filter));
    return m;
}

// log10 of a value that a run takes on the logarithmic scale; false when the
// value has none.
bool TakeLogarithm(double& x)
{
    // An error some earlier work left must not stop this run.
    ClearMathError();
    x = CheckedLog10(x);
    const bool ok = IsMathOk();
    ClearMathError();
    return ok;
}

enum class ReadEnd { kDone, kStopped, kInvalidRow };

ReadEnd ReadCases(R& r, FactorExpression& x, FactorExpression& filter, std::vector<std::unique_ptr<FactorExpression>>& model)
{
    const int32_t m = r.modelVariableCount;
    WCHAR text[kNameCapacity] = {};
    std::array<double, kPartialCorrelationModelSlots> values{};
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        filter.rows.Read(first, count);
        x.rows.Read(first, count);
        for (auto& e : model) e->rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return ReadEnd::kStopped;
            if (!filter.rows.Condition(i)) continue;
            const int32_t row = first + static_cast<int32_t>(i);
            double xValue = 0.0;
            bool complete = x.rows.Number(i, xValue, WideSpan(text, kNameCapacity));
            if (complete && r.logX && !TakeLogarithm(xValue)) {
                WriteInvalidRowReportFor(kNoLogarithmReason, kPartialCorrelationReportId, IDS_PARTIAL_CORRELATION_TITLE,
                                         WideView(r.variableX), WideView(), row);
                return ReadEnd::kInvalidRow;
            }
            for (int32_t j = 0; j < m && complete; ++j) {
                complete = model[static_cast<size_t>(j)]->rows.Number(i, values[static_cast<size_t>(j)],
                                                                       WideSpan(text, kNameCapacity));
                if (complete && j == 0 && r.logY && !TakeLogarithm(values[0])) {
                    WriteInvalidRowReportFor(kNoLogarithmReason, kPartialCorrelationYInvalidReportId,
                                             IDS_PARTIAL_CORRELATION_TITLE, WideView(r.variableY), WideView(), row);
                    return ReadEnd::kInvalidRow;
                }
            }
            if (!complete) continue;
            const int32_t k = ++r.caseCount;
            SetWorkValue(kXVector, k, xValue);
            for (int32_t j = 0; j < m; ++j) SetWorkValue(j + 1, k, values[static_cast<size_t>(j)]);
        }
    }
    return ReadEnd::kDone;
}

void WriteTooFewCasesPage(const R& r)
{
    WriteNoDataModelReport(kPartialCorrelationReportId, IDS_PARTIAL_CORRELATION_TITLE, r.caseCount, false,
                           ShortReportRow{WideView(r.variableX), IDS_LABEL_VARIABLE_X}, r.model,
                           r.modelVariableCount - 1, IDS_PARTIAL_CORRELATION_CONTROLS,
                           ShortReportRow{WideView(r.variableY), IDS_LABEL_VARIABLE_Y}, ShortReportRow{},
                           ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
}

// --- the regressions ---------------------------------------------------------

// The centred cross-products of X (index 0) and the model variables
// (1..m) over the n cases: means first, then the sums of products of the
// deviations, so that data far from 0 keep their digits.
struct CrossProducts {
    int32_t size = 0;
    std::vector<double> sums; // (m + 1) x (m + 1), row by row
    double At(int32_t i, int32_t j) const { return sums[static_cast<size_t>(i * size + j)]; }
};

bool CentredCrossProducts(int32_t m, int32_t n, CrossProducts& c)
{
    c.size = m + 1;
    c.sums.assign(static_cast<size_t>(c.size * c.size), 0.0);
    std::vector<const double*> columns(static_cast<size_t>(c.size));
    columns[0] = GetWorkVector(kXVector);
    for (int32_t i = 1; i <= m; ++i) columns[static_cast<size_t>(i)] = GetWorkVector(i);
    std::vector<double> means(static_cast<size_t>(c.size), 0.0);
    for (int32_t i = 0; i < c.size; ++i) {
        const double* v = columns[static_cast<size_t>(i)];
        double sum = 0.0;
        for (int32_t k = 1; k <= n; ++k) {
            if (PollThrottleStep()) return false;
            sum += v[k];
        }
        means[static_cast<size_t>(i)] = sum / n;
    }
    std::vector<double> d(static_cast<size_t>(c.size));
    for (int32_t k = 1; k <= n; ++k) {
        if (PollThrottleStep()) return false;
        for (int32_t i = 0; i < c.size; ++i)
            d[static_cast<size_t>(i)] = columns[static_cast<size_t>(i)][k] - means[static_cast<size_t>(i)];
        for (int32_t i = 0; i < c.size; ++i) {
            const double di = d[static_cast<size_t>(i)];
            double* row = &c.sums[static_cast<size_t>(i * c.size)];
            for (int32_t j = i; j < c.size; ++j) row[j] += di * d[static_cast<size_t>(j)];
        }
    }
    for (int32_t i = 0; i < c.size; ++i)
        for (int32_t j = 0; j < i; ++j) c.sums[static_cast<size_t>(i * c.size + j)] = c.At(j, i);
    return true;
}

// The regression of the variable `target` on the variables `on` (indices of
// the cross-products), through the centred system: its coefficients and
// the residual sum of squares; false when the system is singular.
bool Regress(const CrossProducts& c, int32_t target, const std::vector<int32_t>& on, std::vector<double>& b,
             double& residual)
{
    const int32_t k = static_cast<int32_t>(on.size());
    std::vector<double> a(static_cast<size_t>(k * k)), rhs(static_cast<size_t>(k)), scale(static_cast<size_t>(k));
    for (int32_t i = 0; i < k; ++i) {
        const int32_t vi = on[static_cast<size_t>(i)];
        rhs[static_cast<size_t>(i)] = c.At(vi, target);
        scale[static_cast<size_t>(i)] = c.At(vi, vi);
        for (int32_t j = 0; j < k; ++j) a[static_cast<size_t>(i * k + j)] = c.At(vi, on[static_cast<size_t>(j)]);
    }
    b.assign(static_cast<size_t>(k), 0.0);
    if (!SolvePartialCorrelationSystem(a.data(), rhs.data(), k, scale.data(), b.data())) return false;
    residual = c.At(target, target);
    for (int32_t i = 0; i < k; ++i) residual -= b[static_cast<size_t>(i)] * c.At(on[static_cast<size_t>(i)], target);
    // What rounding leaves of a perfect fit is no variance.
    residual = std::max(residual, 0.0);
    return true;
}

// The sign of x, 0 for 0.
double SignOf(double x) { return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0; }

// --- the descriptor --------------------------------------------------------

// A block written by a first run of the earlier form holds Y in slot 1 and
// the controls after it; the controls move up one slot.
void ReadStoredList(R& r, SavedAnalysis&)
{
    if (r.controls[0][0] == 0 || !StringsEqual(WideView(r.controls[0]), WideView(r.variableY))) return;
    for (int32_t k = 0; k + 1 < kPartialCorrelationControls; ++k)
        CopyString(WideSpan(r.controls[k]), WideView(r.controls[k + 1]));
    r.controls[kPartialCorrelationControls - 1][0] = 0;
}

// The script's control list: COVARIATE1..24 (the 25th entry is never set).
void PrepareRecord(R& r, ProcedureRoad road, int32_t)
{
    if (road != ProcedureRoad::Script) return;
    const ScriptArguments* arguments = CurrentScriptArguments();
    if (arguments == nullptr) return;
    for (int32_t slot = 0; slot < kPartialCorrelationControls; ++slot) {
        const ScriptText* text = arguments->VariableList[slot];
        if (text == nullptr) break;
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(text->length, kScriptTextLength));
        CopyString(WideSpan(r.controls[slot]), WideView(text->characters, length));
    }
}

bool AskDialog(R& r, bool)
{
    MultiVariablesEntries entries;
    WideSpan list[kPartialCorrelationControls];
    for (int32_t slot = 0; slot < kPartialCorrelationControls; ++slot) list[slot] = WideSpan(r.controls[slot]);
    entries.Main = WideSpan(r.variableY);
    entries.Names[0] = WideSpan(r.variableX);
    entries.LastName = 0;
    entries.List = list;
    entries.LastListed = kPartialCorrelationControls - 1;
    entries.Filter = WideSpan(r.filter);
    entries.Flags[0] = r.logY;
    entries.Flags[1] = r.logX;
    if (!RunMultiVariablesDialog(kPartialCorrelationDialogKind, entries)) return false;
    r.logY = entries.Flags[0] ? 1 : 0;
    r.logX = entries.Flags[1] ? 1 : 0;
    return true;
}

void ComposeName(const R& r, WideSpan name)
{
    WCHAR title[kNameCapacity] = {};
    ComposeVariablePairTitle(WideSpan(title), WideView(r.variableX), r.logX != 0, WideView(r.variableY), r.logY != 0,
                             WideView(), WideView(r.filter));
    CopyString(name, WideView(title));
}

namespace B = PartialCorrelationBlob;

template <size_t... I>
constexpr std::array<ProcedureOptionRow, 6 + sizeof...(I)> MakeOptions(std::index_sequence<I...>)
{
    return {{
        Option<&R::variableY>().Stored(B::VariableY).Script(ScriptField::Variable2),
        Option<&R::variableX>().Stored(B::VariableX).Script(ScriptField::Variable1),
        Option<&R::filter>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&R::logY>().Stored(B::LogY).Script(ScriptField::LogY),
        Option<&R::logX>().Stored(B::LogX).Script(ScriptField::LogX),
        StoredConstant(BlockField::Byte, B::ListMark, 1),
        OptionAt<&R::controls, I>().Stored(B::FirstControl + B::ControlStride * static_cast<uint32_t>(I))...,
    }};
}
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kPartialCorrelationControls>());

void WriteResultsTable(const R& r)
{
    BeginReportTable(kPartialCorrelationWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=180>");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='r'>");
    WriteUiText(r.caseCount);
    WriteHtml("</td></tr>");
    const S& s = r.statistics;
    if (r.caseCount >= 3 && s.r != kMissingReal) {
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteUiLabel(kNormalText, IDS_CORRELATION_R);
        WriteHtml("</th><td class='r'>");
        WriteNumberNowrap(s.r, kDigits);
        WriteHtml("</td></tr>");
        if (std::fabs(s.r) < 1.0) {
            WriteHtml("<tr><th scope='row' class='thll'>");
            WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
            WriteHtml("</th>");
            WriteNumberCell(kSignificance, false, false, s.p, kDigits, false, 0);
            WriteHtml("</tr>");
        }
    }
    EndReportTable();
}

} // namespace

constexpr ProcedureSpec kPartialCorrelationSpec =
    ProcedureSpecOf<PartialCorrelationRecord>()
        .Type(kPartialCorrelationType)
        .Dialog(ProcedureDialog::Own, kPartialCorrelationDialogKind)
        .Report(kPartialCorrelationReportId, IDS_PARTIAL_CORRELATION_TITLE, kPartialCorrelationHelpId)
        .Width(kPartialCorrelationWidth)
        .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
        .Prepares<PrepareRecord>()
        .AfterLoad<ReadStoredList>()
        .Asks<AskDialog>()
        .Computes<ComputePartialCorrelation>()
        .Writes<WritePartialCorrelationReport>()
        .Names<ComposeName>();

bool SolvePartialCorrelationSystem(double* a, double* b, int32_t k, const double* scale, double* solution)
{
    std::vector<int32_t> column(static_cast<size_t>(k));
    for (int32_t j = 0; j < k; ++j) column[static_cast<size_t>(j)] = j;
    for (int32_t j = 0; j < k; ++j) {
        int32_t best = j;
        for (int32_t i = j + 1; i < k; ++i)
            if (std::fabs(a[i * k + j]) > std::fabs(a[best * k + j])) best = i;
        if (best != j) {
            for (int32_t c = 0; c < k; ++c) std::swap(a[j * k + c], a[best * k + c]);
            std::swap(b[j], b[best]);
        }
        // Rows move, columns stay: the pivot of column j is measured
        // against that column's own sum of squares.
        if (!(std::fabs(a[j * k + j]) > kPivotTolerance * scale[j])) return false;
        for (int32_t i = j + 1; i < k; ++i) {
            const double f = a[i * k + j] / a[j * k + j];
            if (f == 0.0) continue;
            for (int32_t c = j; c < k; ++c) a[i * k + c] -= f * a[j * k + c];
            b[i] -= f * b[j];
        }
    }
    for (int32_t j = k - 1; j >= 0; --j) {
        double x = b[j];
        for (int32_t c = j + 1; c < k; ++c) x -= a[j * k + c] * solution[c];
        solution[j] = x / a[j * k + j];
    }
    return true;
}

bool ComputePartialCorrelationStatistics(int32_t m, int32_t n, S& s)
{
    s.firstSolved = s.secondSolved = 1;
    s.r = s.t = s.p = kMissingReal;
    s.standardError = 0.0;
    s.df = n - m - 1;
    CrossProducts c;
    if (!CentredCrossProducts(m, n, c)) return false;
    std::vector<int32_t> all(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) all[static_cast<size_t>(i)] = i + 1;
    std::vector<double> b;
    double sse = 0.0;
    if (!Regress(c, 0, all, b, sse)) {
        s.firstSolved = 0;
        return true;
    }
    s.coefficient = b[0];
    if (!(c.At(0, 0) > 0.0)) return true;
    const double syy = c.At(1, 1);
    double tolerance = 1.0;
    if (m > 1) {
        std::vector<int32_t> controls(all.begin() + 1, all.end());
        std::vector<double> by;
        double ssey = 0.0;
        if (!Regress(c, 1, controls, by, ssey)) {
            s.secondSolved = 0;
            return true;
        }
        tolerance = syy > 0.0 ? ssey / syy : 0.0;
    }
    const double variance = sse / s.df;
    if (syy > 0.0 && tolerance > 0.0) s.standardError = std::sqrt(variance / syy / tolerance);
    if (s.standardError == 0.0) {
        s.p = s.coefficient == 0.0 ? 1.0 : 0.0;
        // X an exact combination of Y and the controls: the partial
        // correlation is 1 in size, in the direction of Y's coefficient.
        if (sse == 0.0 && syy > 0.0 && tolerance > 0.0 && s.coefficient != 0.0) s.r = SignOf(s.coefficient);
        return true;
    }
    s.t = s.coefficient / s.standardError;
    TTwoSidedProbability(s.df, s.t, s.p);
    s.r = s.t / std::sqrt(s.t * s.t + s.df);
    return true;
}

bool ComputePartialCorrelation(R& r)
{
    BeginLongOperation(-1, true);
    r.caseCount = 0;
    r.statistics = S{};
    r.statistics.firstSolved = r.statistics.secondSolved = 1;
    r.statistics.r = r.statistics.p = r.statistics.t = kMissingReal;
    r.modelVariableCount = TakeModelList(r);
    if (r.modelVariableCount == 0) return !Cancelled();
    auto x = std::make_unique<FactorExpression>();
    auto filter = std::make_unique<FactorExpression>();
    std::vector<std::unique_ptr<FactorExpression>> model;
    // A text that does not compile reads no case.
    bool compiled = CompileFactorExpression(WideView(r.variableX), *x);
    for (int32_t i = 0; i < r.modelVariableCount; ++i) {
        model.push_back(std::make_unique<FactorExpression>());
        compiled = CompileFactorExpression(WideView(r.model[i]), *model.back()) && compiled;
    }
    compiled = CompileFactorExpression(WideView(r.filter), *filter) && compiled;
    if (compiled) {
        const ReadEnd end = ReadCases(r, *x, *filter, model);
        if (end != ReadEnd::kDone) return false;
    }
    if (r.caseCount - r.modelVariableCount - 1 <= 0) {
        WriteTooFewCasesPage(r);
        return false;
    }
    if (!ComputePartialCorrelationStatistics(r.modelVariableCount, r.caseCount, r.statistics)) return false;
    return !Cancelled();
}

void WritePartialCorrelationReport(R& r)
{
    BeginReportTable(kPartialCorrelationWidth);
    WriteVariableRows(-1, IDS_LABEL_VARIABLE_X, WideView(r.variableX), r.logX != 0, IDS_LABEL_VARIABLE_Y,
                      WideView(r.variableY), r.logY != 0, IDS_LABEL_FILTER, WideView(r.filter));
    EndReportTable();

    BeginReportTable(kPartialCorrelationWidth);
    WriteHtml("<tr><th scope='row' class='thtl'>");
    WriteUiLabel(kNormalText, IDS_PARTIAL_CORRELATION_CONTROLS);
    WriteHtml("</th></tr>");
    for (int32_t i = 1; i < r.modelVariableCount; ++i) {
        WriteHtml("<tr><td class='l'>");
        WriteReportText(kResultText, WideView(r.model[i]));
        WriteHtml("</td></tr>");
    }
    EndReportTable();

    WriteResultsTable(r);
    BeginReportFooter(kPartialCorrelationWidth);
    EndReportFooter(-1);
}

bool AskPartialCorrelationVariables(R& r) { return AskProcedureSettings(kPartialCorrelationSpec, &r, false); }

void CreatePartialCorrelationItem(const R& r, SavedAnalysis*& item) { item = NewProcedureItem(kPartialCorrelationSpec, &r); }

void StorePartialCorrelationParameters(WideSpan name, uint8_t* block, const R& r)
{
    StoreProcedureSettings(kPartialCorrelationSpec, name, block, kParameterAreaSize, &r);
}

void RunPartialCorrelation(bool fromScript) { RunProcedure(kPartialCorrelationSpec, fromScript); }

HWND RerunPartialCorrelation(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kPartialCorrelationSpec, item, withDialog);
}

void RegisterPartialCorrelation() { RegisterRecallProc(kPartialCorrelationType, RerunPartialCorrelation); }

bool LastPartialCorrelationDialogConfirmed() { return LastProcedureDialogConfirmed(kPartialCorrelationSpec); }
