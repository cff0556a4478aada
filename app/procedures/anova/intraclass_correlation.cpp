/*
 * Computes intraclass correlation coefficients, with 95% intervals, from a subjects by
 * measurements table, and hands the procedure framework a descriptor that ties the steps together.
 * The dialog or a script fills the name slots of a parameter record. The compute step packs the
 * used slots, reads the complete rows into work vectors, splits the variation into sums of squares
 * and turns the mean squares into coefficients. The report step reads only that record, so it
 * depends on the compute step having set the form, the counts and the computed flag first.
 */
#include "app/procedures/anova/intraclass_correlation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/framework/analysis_types.h"
#include "app/framework/multi_variables_dialog.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/probability/probability.h"
#include "app/procedures/common/complete_cases.h"
#include "app/procedures/common/factor_groups.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"

namespace {

using P = IntraclassCorrelationParams;

constexpr int32_t kIccDecimals = 4;
// Each bound leaves 2.5% in one tail, so a lower and an upper bound together enclose a 95%
// interval.
constexpr double kUpperTail = 0.025;
constexpr int32_t kFirstColumnWidth = 130;

// The index j counts the used measurements, not the name slots: with slots 0 and 2 filled, j = 1
// gives the name in slot 2.
WideView NameOf(const P& p, int32_t j) { return WideView(p.names[p.measurements[j].slot]); }

// --- reading ---------------------------------------------------------------

void TakeUsedSlots(P& p)
{
    // Packs the used slots to the front in slot order, so later loops run over 0..k-1 without
    // gaps. Assigning a fresh entry also zeroes the sum that the reading step adds to, which keeps
    // a second run from starting on old totals.
    p.k = 0;
    for (int32_t slot = 0; slot < kIntraclassVariableSlots; ++slot) {
        if (!IsFactorTextUsed(WideView(p.names[slot]))) continue;
        p.measurements[p.k] = IntraclassVariableEntry{};
        p.measurements[p.k].slot = slot;
        ++p.k;
    }
}

// The subjects into work vectors 1..k and their means into vector 29: a
// subject is a row that meets the filter with a number in every
// measurement. False on Esc.
bool ReadData(P& p)
{
    TakeUsedSlots(p);
    WideView names[kIntraclassVariableSlots];
    // The names go in packed order, so x[j] in the row callback belongs to measurements[j] and to
    // work vector j + 1.
    for (int32_t j = 0; j < p.k; ++j) names[j] = NameOf(p, j);
    auto e = std::make_unique<CaseExpressions>();
    CompileCaseExpressions(WideView(p.filter), names, p.k, *e);
    double* vectors[kIntraclassVariableSlots] = {};
    for (int32_t j = 0; j < p.k; ++j) vectors[j] = GetWorkVector(j + 1);
    double* rowMeans = GetWorkVector(kIntraclassRowMeanVector);
    int32_t selectedRows = 0;
    return ReadCompleteCases(*e, selectedRows, [&](const double* x) {
        // Cases are numbered from 1: the count is raised before the row is stored, and element 0
        // of the vectors stays unused. The caller must have set n to 0 before the read.
        const int32_t s = ++p.n;
        double rowSum = 0.0;
        for (int32_t j = 0; j < p.k; ++j) {
            vectors[j][s] = x[j];
            rowSum += x[j];
            p.measurements[j].sum += x[j];
        }
        rowMeans[s] = p.k > 0 ? rowSum / p.k : 0.0;
    });
}

// The second pass: the total, and the deviations from the column and row
// means that give the subjects' and the measurements' sums of squares.
bool SumSquares(P& p)
{
    // The vectors still hold what the reading step left there, so no other work on vectors 1..k or
    // the row mean vector may come between the two passes.
    const double* vectors[kIntraclassVariableSlots] = {};
    for (int32_t j = 0; j < p.k; ++j) vectors[j] = GetWorkVector(j + 1);
    const double* rowMeans = GetWorkVector(kIntraclassRowMeanVector);
    double total = 0.0, a = 0.0, b = 0.0;
    // The column means and the grand mean must be set before this pass; the row means were stored
    // while reading.
    for (int32_t s = 1; s <= p.n; ++s) {
        if (PollThrottleStep()) return false;
        for (int32_t j = 0; j < p.k; ++j) {
            const double x = vectors[j][s];
            total += (x - p.grandMean) * (x - p.grandMean);
            a += (x - p.measurements[j].mean) * (x - p.measurements[j].mean);
            b += (x - rowMeans[s]) * (x - rowMeans[s]);
        }
    }
    p.ssTotal = total;
    // a is the variation left within the columns and b that left within the rows, so each effect
    // is the total minus what remains. For rows (1, 2) and (3, 6) the grand mean is 3, total = 14,
    // a = 10 and b = 5, which gives subjects 9, measurements 4 and residual 14 - 9 - 4 = 1.
    p.ssSubjects = total - b;
    p.ssMeasurements = total - a;
    p.ssResidual = total - p.ssSubjects - p.ssMeasurements;
    return true;
}

// The F value with an upper tail of 0.025; kMissingReal when it cannot be
// found.
double Critical(double df1, double df2)
{
    double f = 0.0;
    // The degrees of freedom are doubles because the agreement form passes a fractional value from
    // the Satterthwaite approximation.
    return FCriticalValue(df1, df2, kUpperTail, f) ? f : kMissingReal;
}

bool Found(double x) { return x != kMissingReal; }

// One-way and consistency: the F ratio of MSR to the error mean square.
void RatioBounds(IntraclassCoefficients& c, double msr, double error, double errorDf, int32_t n, int32_t k)
{
    // With no error variation the F ratio has no value, so all four bounds keep the missing value
    // set by the caller.
    if (error == 0.0) return;
    const double f0 = msr / error;
    const double lowCritical = Critical(n - 1.0, errorDf);
    if (!Found(lowCritical)) return;
    // The observed ratio is divided by one critical value for the lower limit and multiplied by
    // the other, with the degrees of freedom swapped, for the upper limit.
    const double fl = f0 / lowCritical;
    // Turns a limit of the F ratio into a limit of the single-measure coefficient: with k = 3 a
    // limit of 4 gives 3 / 6 = 0.5. The average-measure limit for the same 4 is 1 - 1/4 = 0.75.
    c.singleLow = (fl - 1.0) / (fl + k - 1.0);
    const double highCritical = Critical(errorDf, n - 1.0);
    // A failure here leaves the single lower bound filled in, while the upper bound and both
    // average bounds stay missing.
    if (!Found(highCritical)) return;
    const double fu = f0 * highCritical;
    c.singleHigh = (fu - 1.0) / (fu + k - 1.0);
    c.averageLow = 1.0 - 1.0 / fl;
    c.averageHigh = 1.0 - 1.0 / fu;
}

// The approximate degrees of freedom of a x MSC + b x MSE.
double SatterthwaiteDf(double a, double b, double msc, double mse, int32_t n, int32_t k)
{
    // The square of the combined mean square over the sum of each squared part divided by its own
    // degrees of freedom. With n = 10, k = 3 and parts 3 and 4 this is 49 / (9/2 + 16/18), about
    // 9.1.
    const double numerator = CheckedPower(a * msc + b * mse, 2.0);
    return numerator / (CheckedPower(a * msc, 2.0) / (k - 1.0) +
                        CheckedPower(b * mse, 2.0) / ((n - 1.0) * (k - 1.0)));
}

} // namespace

// Form 1 is one-way, form 2 two-way consistency, and any other value is handled as two-way
// absolute agreement. The caller must pass n and k of at least 2 and a nonzero msr, since forms 1
// and 2 divide by msr for the average coefficient.
IntraclassCoefficients IntraclassCoefficientsOf(int32_t form, int32_t n, int32_t k, double msr, double msc,
                                                double mse, double msw)
{
    IntraclassCoefficients c{};
    // Missing is the starting state, so a bound whose critical value cannot be found needs no
    // further handling.
    c.singleLow = c.singleHigh = c.averageLow = c.averageHigh = kMissingReal;
    const double nd = n, kd = k;
    if (form == 1 || form == 2) {
        // The first two forms share their formulas and differ only in the error term. With n = k =
        // 2, msr = 9, mse = 1 and msw = 2.5, one-way gives single 6.5 / 11.5 = 0.565 and
        // consistency 8 / 10 = 0.8.
        const double error = form == 1 ? msw : mse;
        const double errorDf = form == 1 ? nd * (kd - 1.0) : (nd - 1.0) * (kd - 1.0);
        c.single = (msr - error) / (msr + (kd - 1.0) * error);
        c.average = (msr - error) / msr;
        RatioBounds(c, msr, error, errorDf, n, k);
        return c;
    }
    // Agreement also counts systematic differences between the measurements as disagreement,
    // through the msc - mse term. With msr = 9, msc = 4, mse = 1 and n = k = 2 the single
    // coefficient is 8 / (9 + 1 + 3) = 0.615, against 0.8 for consistency.
    const double r1 = (msr - mse) / (msr + (kd - 1.0) * mse + kd * (msc - mse) / nd);
    const double rk = (msr - mse) / (msr + (msc - mse) / nd);
    c.single = r1;
    c.average = rk;
    const double spread = kd * nd - kd - nd;
    // The weights a and b divide by 1 - r1, so a coefficient of exactly 1 gets no interval.
    if (r1 != 1.0) {
        const double a = kd * r1 / (nd * (1.0 - r1));
        const double b = 1.0 + kd * r1 * (nd - 1.0) / (nd * (1.0 - r1));
        const double v = SatterthwaiteDf(a, b, msc, mse, n, k);
        const double low = Critical(nd - 1.0, v);
        if (Found(low)) c.singleLow = nd * (msr - low * mse) / (low * (kd * msc + spread * mse) + nd * msr);
        const double high = Critical(v, nd - 1.0);
        if (Found(high)) c.singleHigh = nd * (high * msr - mse) / (kd * msc + spread * mse + nd * high * msr);
    }
    // The average coefficient needs its own weights and its own approximate degrees of freedom;
    // the v of the single coefficient does not carry over.
    if (rk != 1.0) {
        const double a = rk / (nd * (1.0 - rk));
        const double b = 1.0 + rk * (nd - 1.0) / (nd * (1.0 - rk));
        const double v = SatterthwaiteDf(a, b, msc, mse, n, k);
        const double low = Critical(nd - 1.0, v);
        if (Found(low)) c.averageLow = nd * (msr - low * mse) / (low * (msc - mse) + nd * msr);
        const double high = Critical(v, nd - 1.0);
        if (Found(high)) c.averageHigh = nd * (high * msr - mse) / (msc - mse + nd * high * msr);
    }
    return c;
}

namespace {

// --- the report ------------------------------------------------------------

void BeginLabelRow(uint32_t id, const char* start = "<tr><th scope='row' class='thll'>")
{
    // Leaves the value cell open: the caller writes the content and then closes the cell and the
    // row.
    WriteHtml(start);
    WriteUiLabel(kNormalText, id);
    WriteHtml("</th><td class='l'>");
}

void WriteHeadTable(const P& p)
{
    BeginReportTable(p.width);
    BeginLabelRow(IDS_ICC_SUBJECTS, "<tr><th scope='row' class='thll' width=130>");
    WriteUiText(p.n);
    WriteHtml("</td></tr>");
    BeginLabelRow(IDS_ICC_MEASUREMENTS_COUNT);
    WriteUiText(p.k);
    WriteHtml("</td></tr>");
    BeginLabelRow(IDS_ICC_MODEL);
    const bool oneWay = p.model == kIntraclassOneWayModel;
    WriteUiLabel(kResultText, oneWay ? IDS_ICC_ONE_WAY : IDS_ICC_TWO_WAY);
    WriteHtml("<br>");
    WriteUiLabel(kNormalText, oneWay ? IDS_ICC_ONE_WAY_NOTE : IDS_ICC_TWO_WAY_NOTE);
    WriteHtml("<br>");
    WriteHtml("</td></tr>");
    BeginLabelRow(IDS_ICC_TYPE);
    // The type setting has no effect in the one-way model, so agreement is shown there even when
    // the record says consistency. This matches the choice of form in the compute step.
    WriteUiLabel(kResultText, !oneWay && p.type == kIntraclassConsistency ? IDS_ICC_CONSISTENCY : IDS_ICC_AGREEMENT);
    WriteHtml("</td></tr>");
    BeginLabelRow(IDS_ICC_MEASUREMENTS);
    for (int32_t j = 0; j < p.k; ++j) {
        if (j > 0) WriteHtml("<br>");
        WriteReportText(kResultText, NameOf(p, j));
    }
    WriteHtml("</td></tr>");
    if (IsFactorTextUsed(WideView(p.filter))) {
        BeginLabelRow(IDS_LABEL_FILTER);
        WriteReportText(kResultText, WideView(p.filter));
        NameString label;
        GetVariableOrFilterLabel(kFiltersList, false, WideView(p.filter), label);
        if (label.view().length() > 0) {
            WriteHtml("<br>");
            WriteReportText(kResultText, label.view());
        }
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

void WriteWarning(const P& p, uint32_t id)
{
    BeginReportTable(p.width);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, id);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteCoefficientRow(uint32_t id, const char* mark, double value, double low, double high)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, id);
    // The mark is written as raw HTML, here the superscript letter that refers to the notes under
    // the table.
    WriteHtml(mark);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(value, kIccDecimals);
    WriteHtml("</td><td class='r'>");
    WriteConfidenceInterval(false, low, high, kIccDecimals);
    WriteHtml("</td></tr>");
}

void WriteFooter(P& p, bool link)
{
    BeginReportFooter(p.width);
    // Cleared first, so a report without a link does not keep the context of an earlier run.
    p.linkContext[0] = 0;
    if (link) {
        WideView list[kIntraclassVariableSlots];
        for (int32_t v = 0; v < kIntraclassVariableSlots; ++v) list[v] = WideView(p.names[v]);
        // The link is written only when its context could be registered. The list covers every
        // slot, the empty ones included, in slot order.
        if (RegisterReportLinkContext(p.linkContext, WideView(), WideView(), list, WideView(p.filter), WideView(),
                                      WideView(), 64, -1, -1, 1, false, false)) {
            WriteHtml("<p><a href='cmd:MULTVARPLOT'>");
            WriteUiStringHtml(IDS_ICC_MULTIPLE_VARIABLES_LINK);
            WriteHtml("</a></p>");
        }
    }
    EndReportFooter(-1);
}

// --- the descriptor --------------------------------------------------------

// The script's variable list: entry i (COVARIATEi) into slot i, the
// unassigned entries leaving their slots empty.
void PrepareRecord(P& p, ProcedureRoad road, int32_t)
{
    if (road == ProcedureRoad::Script) CopyScriptVariableList(p.names, kIntraclassVariableSlots);
}

// The dialog shows the one-way model as 1 and the two-way model as 2,
// consistency as 1 and absolute agreement as 2; the record and the
// remembered settings keep the one-way model and consistency as 1 and the
// others as 0.
bool AskDialog(P& p, bool)
{
    WideSpan list[kIntraclassVariableSlots];
    for (int32_t slot = 0; slot < kIntraclassVariableSlots; ++slot) list[slot] = WideSpan(p.names[slot]);
    MultiVariablesEntries entries;
    entries.LastName = -1;
    entries.List = list;
    // An index, not a count: the last slot of the list.
    entries.LastListed = kIntraclassVariableSlots - 1;
    entries.Filter = WideSpan(p.filter);
    entries.Options[0] = p.model == kIntraclassOneWayModel ? 1 : 2;
    entries.Options[1] = p.type == kIntraclassConsistency ? 1 : 2;
    if (!RunMultiVariablesDialog(kIntraclassCorrelationDialogKind, entries)) return false;
    // The codes are translated back by hand: the dialog's 1 and 2 must not reach the record, where
    // the second choice is 0.
    p.model = entries.Options[0] == 1 ? kIntraclassOneWayModel : 0;
    p.type = entries.Options[1] == 2 ? 0 : kIntraclassConsistency;
    return true;
}

void ComposeName(const P& p, WideSpan name)
{
    NameString joined;
    bool first = true;
    for (int32_t slot = 0; slot < kIntraclassVariableSlots; ++slot) {
        const WideView variable(p.names[slot]);
        // Empty slots are passed over, so the separator depends on whether a label was already
        // written and not on the slot number.
        if (!IsFactorTextUsed(variable)) continue;
        NameString label;
        GetVariableOrFilterLabel(kVariablesList, true, variable, label);
        if (!first) AppendString(joined, u", ");
        AppendString(joined, label);
        first = false;
    }
    NameString criterion;
    if (IsFactorTextUsed(WideView(p.filter)))
        GetVariableOrFilterLabel(kFiltersList, true, WideView(p.filter), criterion);
    ComposeCriterionTitle(name, joined, criterion);
}

namespace B = IntraclassCorrelationBlob;
using S = ScriptSetting;

// Expands to the four fixed rows plus one row per name slot, each name at its own fixed distance
// in the block. A new fixed row must also raise the 4 in the array size. Changing an offset or the
// slot order would make items saved earlier load wrongly.
template <size_t... I>
constexpr std::array<ProcedureOptionRow, 4 + sizeof...(I)> MakeOptions(std::index_sequence<I...>)
{
    return {{
        Option<&P::filter>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&P::model>().Stored(B::Model).Remembered(S::IccModel),
        Option<&P::type>().Stored(B::Type).Remembered(S::IccType),
        StoredConstant(BlockField::Byte, B::ListMark, 1),
        OptionAt<&P::names, I>().Stored(B::FirstVariable + B::VariableStride * static_cast<uint32_t>(I))...,
    }};
}
// The descriptor keeps a pointer to these rows, so they need static storage and cannot be a
// temporary.
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kIntraclassVariableSlots>());

} // namespace

// Connects the record to the shared procedure code: the options table says what is stored and
// remembered, and the callbacks supply the steps particular to this analysis. The run, re-run,
// dialog and save functions below all go through it.
constexpr ProcedureSpec kIntraclassCorrelationSpec =
    ProcedureSpecOf<IntraclassCorrelationParams>()
        .Type(kIntraclassCorrelationType)
        .Dialog(ProcedureDialog::Own, kIntraclassCorrelationDialogKind)
        .Report(kIntraclassCorrelationReportId, IDS_TITLE_INTRACLASS_CORRELATION, kIntraclassCorrelationHelpId)
        .Width<&IntraclassCorrelationParams::width>()
        .LinkContext<&IntraclassCorrelationParams::linkContext>()
        .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
        .Prepares<PrepareRecord>()
        .Asks<AskDialog>()
        .Computes<ComputeIntraclassCorrelation>()
        .Writes<WriteIntraclassCorrelationReport>()
        .Names<ComposeName>()
        .Releases<FreeIntraclassCorrelationRecords>();

bool AskIntraclassCorrelationVariables(IntraclassCorrelationParams& p)
{
    return AskProcedureSettings(kIntraclassCorrelationSpec, &p, false);
}

void MakeIntraclassCorrelationAnalysis(const IntraclassCorrelationParams& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kIntraclassCorrelationSpec, &p);
}

void PackIntraclassCorrelationAnalysis(WideSpan title, uint8_t* block, const IntraclassCorrelationParams& p)
{
    StoreProcedureSettings(kIntraclassCorrelationSpec, title, block, kParameterAreaSize, &p);
}

// Returns false only when the user stops or memory runs out. Data that give no coefficient return
// true with computed still false, so that a report with a warning can be written.
bool ComputeIntraclassCorrelation(IntraclassCorrelationParams& p)
{
    p.width = ReportValueForLanguage(kIntraclassCorrelationWidth, WideView(u"de:570"));
    BeginLongOperation(-1, true);
    p.n = 0;
    p.computed = false;
    p.ssTotal = p.ssSubjects = p.ssMeasurements = p.ssResidual = p.grandSum = 0.0;
    // The type matters only in the two-way model: 1 is one-way, 2 consistency and 3 absolute
    // agreement.
    p.form = p.model == kIntraclassOneWayModel ? 1 : (p.type == kIntraclassConsistency ? 2 : 3);
    try {
        if (!ReadData(p)) return false;
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    // The cast comes before the product, so the multiplication is done in floating point and
    // cannot overflow a 32-bit integer.
    p.totalCount = static_cast<double>(p.n) * p.k;
    // Fewer than two subjects or measurements would make n - 1 or k - 1 zero in the mean squares
    // below.
    if (p.n < 2 || p.k < 2) return true;
    for (int32_t j = 0; j < p.k; ++j) {
        p.grandSum += p.measurements[j].sum;
        p.measurements[j].mean = p.measurements[j].sum / p.n;
    }
    p.grandMean = p.grandSum / p.totalCount;
    if (!SumSquares(p)) return false;
    const double n = p.n, k = p.k;
    p.msr = p.ssSubjects / (n - 1.0);
    p.msc = p.ssMeasurements / (k - 1.0);
    p.mse = p.ssResidual / ((n - 1.0) * (k - 1.0));
    // The one-way error pools measurements and residual. The divisor equals n(k - 1): with n = 10
    // and k = 3 it is 3 + 18 - 1 = 20.
    p.msw = (p.ssMeasurements + p.ssResidual) / (k + (n - 1.0) * (k - 1.0) - 1.0);
    // Equal subject means leave nothing to compare, and the average coefficient would divide by
    // zero.
    if (p.msr == 0.0) return true;
    p.icc = IntraclassCoefficientsOf(p.form, p.n, p.k, p.msr, p.msc, p.mse, p.msw);
    p.computed = true;
    return true;
}

// Takes the form, coefficients and width instead of the whole record, so it can be used without
// one. The form selects only the wording of note a: 2 is consistency, anything else agreement.
void WriteIntraclassCorrelationTable(int32_t form, const IntraclassCoefficients& c, int32_t width)
{
    BeginHeading(2);
    WriteUiStringHtml(IDS_ICC_HEADING);
    EndHeading();
    BeginReportTable(width);
    WriteHtml("<tr><th class='thtl'>&nbsp;</th><th class='thtr' style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_ICC_COEFFICIENT);
    WriteHtml("<sup> a</sup></th><th class='thtr' style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_ICC_INTERVAL);
    WriteHtml("</th></tr>");
    WriteCoefficientRow(IDS_ICC_SINGLE, "<sup> b</sup>", c.single, c.singleLow, c.singleHigh);
    WriteCoefficientRow(IDS_ICC_AVERAGE, "<sup> c</sup>", c.average, c.averageLow, c.averageHigh);
    EndReportTable();
    WriteHtml("<p style='margin-left: 8px; margin-top: 3px; '><sup>a</sup> ");
    WriteUiLabel(kNormalText, form == 2 ? IDS_ICC_NOTE_CONSISTENCY : IDS_ICC_NOTE_AGREEMENT);
    WriteHtml("<br><sup> b</sup> ");
    WriteUiLabel(kNormalText, IDS_ICC_NOTE_SINGLE);
    WriteHtml("<br><sup> c</sup> ");
    WriteUiLabel(kNormalText, IDS_ICC_NOTE_AVERAGE);
    WriteHtml("</p>");
}

void WriteIntraclassCorrelationReport(IntraclassCorrelationParams& p)
{
    WriteHeadTable(p);
    // A script can pass a single measurement: no coefficient divides by
    // k - 1 = 0.
    if (p.k < 2) {
        WriteWarning(p, IDS_ICC_TOO_FEW_MEASUREMENTS);
        WriteFooter(p, false);
        return;
    }
    if (p.n < 2) {
        WriteWarning(p, IDS_RM_TOO_FEW_SUBJECTS);
        WriteFooter(p, false);
        return;
    }
    // With at least two subjects and two measurements, this is reached when the mean square
    // between subjects was exactly 0.
    if (!p.computed) {
        WriteWarning(p, IDS_TWOSAMPLE_TOO_FEW_VALUES);
        WriteFooter(p, false);
        return;
    }
    WriteIntraclassCorrelationTable(p.form, p.icc, p.width);
    WriteFooter(p, true);
}

// Nothing to release: the compiled case expressions, the one heap object created here, are freed
// when the read ends.
void FreeIntraclassCorrelationRecords(IntraclassCorrelationParams&) {}

void RunIntraclassCorrelation(bool fromScript) { RunProcedure(kIntraclassCorrelationSpec, fromScript); }

HWND RerunIntraclassCorrelation(SavedAnalysis*& item, bool editFirst)
{
    return RerunProcedure(kIntraclassCorrelationSpec, item, editFirst);
}

void RegisterIntraclassCorrelation()
{
    RegisterRecallProc(kIntraclassCorrelationType, RerunIntraclassCorrelation);
}

bool LastIntraclassCorrelationDialogConfirmed() { return LastProcedureDialogConfirmed(kIntraclassCorrelationSpec); }
