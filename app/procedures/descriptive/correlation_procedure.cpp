/*
 * Runs a correlation of two variables from settings to finished report. The descriptor ties the
 * option table, the compute step, the report writer and the name composer together, and the thin
 * entry points at the end hand it to the shared procedure functions. The compute step reads the
 * pairs into two work vectors, replaces them by logarithms where asked, and leaves r, t and the
 * limits in the parameters. The report writer works from those parameters alone and derives P
 * again from t, so the compute step must have succeeded first.
 */
#include "app/procedures/descriptive/correlation_procedure.h"

#include <cmath>
#include <cstdlib>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/procedures/common/correlation.h"
#include "app/probability/probability.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"

namespace {

constexpr int32_t kXVector = 1;
constexpr int32_t kYVector = 2;
constexpr int32_t kDigits = 4;
constexpr double kSignificance = 0.05;

// Tells a stop by the user apart from a variable without spread, since ComputePearsonCorrelation
// returns false for both.
bool Cancelled() { return LongOperation.CancelRequested; }

// Leaves the row and its value cell open; the caller writes the value and then closes both the td
// and the tr.
void WriteLabelCell(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

// Replaces elements 1..n of the vector by their base-10 logarithms; false
// after the invalid-value page naming the variable and the worksheet row
// of the first value the logarithm cannot take, or on a cancel.
bool TakeLogarithms(int32_t vector, int32_t n, WideView name)
{
    double* v = GetWorkVector(vector);
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        // An error left over from earlier arithmetic would otherwise be blamed on this row.
        ClearMathError();
        const double value = v[i];
        // The logarithm overwrites the data in place, so after a failure part way the vector holds
        // a mix of logarithms and raw values and must not be used.
        v[i] = CheckedLog10(value);
        if (!IsMathOk() || !(value > 0.0)) {
            // The error state is cleared again so that it does not outlive the page that reports
            // it.
            ClearMathError();
            WriteInvalidRowReportFor(1, kCorrelationReportId, IDS_VARS_TITLE_CORRELATION, name, WideView(),
                                     WorkRowNumbers[i]);
            return false;
        }
    }
    return true;
}

// Y is passed before X, each with its own log flag; swapping one pair of arguments without the
// other would mark the wrong variable as logarithmic.
void ComposeCorrelationName(const CorrelationParams& p, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(p.variableY), p.logY != 0, WideView(p.variableX), p.logX != 0,
                             WideView(), WideView(p.filter));
}

using P = CorrelationParams;
namespace B = CorrelationBlob;
// Each row binds one field to its dialog slot, blob offset and script field. The numbering differs
// between them: Y is the first name in the dialog but the second variable in a script, and it is
// stored after X. Changing a stored offset would make settings saved earlier read back wrongly.
constexpr ProcedureOptionRow kOptions[] = {
    // The dialog asks for Y first, as every dialog of its family does.
    Option<&P::variableY>().Dialog(DialogSlot::Name1).Stored(B::VariableY).Script(ScriptField::Variable2),
    Option<&P::variableX>().Dialog(DialogSlot::Name2).Stored(B::VariableX).Script(ScriptField::Variable1),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::logY>().Dialog(DialogSlot::Flag1).Stored(B::LogY).Script(ScriptField::LogY),
    Option<&P::logX>().Dialog(DialogSlot::Flag2).Stored(B::LogX).Script(ScriptField::LogX),
};

} // namespace

constexpr ProcedureSpec kCorrelationSpec = ProcedureSpecOf<CorrelationParams>()
                                               .Type(kCorrelationType)
                                               .Dialog(ProcedureDialog::Variables, kCorrelationDialogKind)
                                               .Report(kCorrelationReportId, IDS_VARS_TITLE_CORRELATION,
                                                       kCorrelationHelpId)
                                               .Width(kCorrelationWidth)
                                               .LinkContext<&CorrelationParams::linkContextPath>()
                                               .Options(kOptions)
                                               .Computes<ComputeCorrelation>()
                                               .Writes<WriteCorrelationReport>()
                                               .Names<ComposeCorrelationName>();

bool AskCorrelationVariables(CorrelationParams& p) { return AskProcedureSettings(kCorrelationSpec, &p, false); }

bool ComputeCorrelation(CorrelationParams& p)
{
    BeginLongOperation(-1, true);
    // Fills elements 1..n of both vectors and sets p.n, on which all the later steps rely.
    if (!ReadVariablePairByGroups(WideView(p.variableX), WideView(p.variableY), WideView(), WideView(p.filter),
                                  WideView(), WideView(), kNoGroupLimit, kXVector, kYVector, 0, p.n, p.nSelected))
        return false;
    if (p.n < 3) {
        // Only the first two rows are filled; the rest stay zeroed.
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.variableY), IDS_LABEL_VARIABLE_Y};
        rows[1] = {WideView(p.variableX), IDS_LABEL_VARIABLE_X};
        WriteNoDataReport(kCorrelationReportId, IDS_VARS_TITLE_CORRELATION, p.n, false, 0, rows,
                          ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    // Set before the logarithms and the correlation, so the limits read as missing unless an
    // interval is really computed.
    p.rLow = kMissingReal;
    p.rHigh = kMissingReal;
    // The logarithms must come after the read and before the correlation, which then describes the
    // transformed values. X is checked first, so if both variables hold an unusable value, the
    // page names X.
    if (p.logX && !TakeLogarithms(kXVector, p.n, WideView(p.variableX))) return false;
    if (p.logY && !TakeLogarithms(kYVector, p.n, WideView(p.variableY))) return false;
    // Needed only as an output argument. It is not kept, because the report works P out again from
    // p.t.
    double probability = kMissingReal;
    if (ComputePearsonCorrelation(kXVector, kYVector, p.n, p.r, probability, p.rLow, p.rHigh)) {
        // At |r| = 1 the denominator would be 0, so t is left alone, and the report shows no P for
        // that case. Otherwise r = 0.5 with n = 27 gives t = 0.5 * 5 / 0.866 = 2.89.
        if (std::fabs(p.r) != 1.0)
            p.t = p.r * CheckedSqrt(static_cast<double>(p.n - 2)) / CheckedSqrt(1.0 - p.r * p.r);
    } else {
        if (Cancelled()) return false;
        // No spread in a variable: there is no r to report, not an r of 0.
        p.r = kMissingReal;
    }
    // Also catches a cancel that came after the last poll, so no report follows a stopped run.
    return !Cancelled();
}

void WriteCorrelationReport(CorrelationParams& p)
{
    BeginReportTable(kCorrelationWidth);
    WriteVariableRows(120, IDS_LABEL_VARIABLE_Y, WideView(p.variableY), p.logY != 0, IDS_LABEL_VARIABLE_X,
                      WideView(p.variableX), p.logX != 0, IDS_LABEL_FILTER, WideView(p.filter));
    EndReportTable();

    BeginReportTable(kCorrelationWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=180>");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='r'>");
    WriteUiText(p.n);
    WriteHtml("</td></tr>");
    // Without an r the report ends here, after n and the warning, and offers no scatter diagram
    // link.
    if (p.n < 3 || p.r == kMissingReal) {
        if (p.n >= 3) {
            WriteHtml("<tr><td colspan=2 class='l'>");
            WriteUiLabel(kWarningText, IDS_CORRELATION_NO_SPREAD);
            WriteHtml("</td></tr>");
        }
        EndReportTable();
        BeginReportFooter(kCorrelationWidth);
        EndReportFooter(-1);
        return;
    }
    WriteLabelCell(IDS_CORRELATION_R);
    WriteNumberNowrap(p.r, kDigits);
    WriteHtml("</td></tr>");
    // A perfect r has neither a P row nor an interval row; the table then ends with r itself.
    if (std::fabs(p.r) < 1.0) {
        double probability = kMissingReal;
        TTwoSidedProbability(p.n - 2, p.t, probability);
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
        WriteHtml("</th>");
        WriteNumberCell(kSignificance, false, false, probability, kDigits, false, 0);
        WriteHtml("</tr>");
        // With n = 3 and r = 0.9, P is still shown, on 1 degree of freedom, but the interval is
        // not, because its standard error divides by sqrt(n - 3).
        if (p.n > 3 && p.rLow != kMissingReal) {
            WriteLabelCell(IDS_CORRELATION_CI_R);
            WriteConfidenceInterval(false, p.rLow, p.rHigh, kDigits);
            WriteHtml("</td></tr>");
        }
    }
    EndReportTable();

    BeginReportFooter(kCorrelationWidth);
    // The link is written only if its context could be registered. The context carries both
    // variables, the filter and the log flags, so the diagram can be drawn from the same
    // selection.
    if (RegisterReportLinkContext(p.linkContextPath, WideView(p.variableX), WideView(p.variableY), nullptr,
                                  WideView(p.filter), WideView(), WideView(), 0, 0, 0, -1, p.logX != 0,
                                  p.logY != 0)) {
        WriteHtml("<p><a href='cmd:SCATTERPLOT'>");
        WriteUiStringHtml(IDS_VARS_TITLE_SCATTER);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

void StoreCorrelationSettings(WideSpan name, uint8_t* blob, const CorrelationParams& p)
{
    StoreProcedureSettings(kCorrelationSpec, name, blob, kParameterAreaSize, &p);
}

void NewCorrelationAnalysis(const CorrelationParams& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kCorrelationSpec, &p);
}

void RunCorrelation(bool fromScript) { RunProcedure(kCorrelationSpec, fromScript); }

HWND RerunCorrelation(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kCorrelationSpec, item, withDialog);
}

// Ties the type number to the re-run handler; the number must match the one given in the
// descriptor.
void RegisterCorrelation() { RegisterRecallProc(kCorrelationType, RerunCorrelation); }

bool LastCorrelationDialogConfirmed() { return LastProcedureDialogConfirmed(kCorrelationSpec); }
