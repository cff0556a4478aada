#include "app/procedures/descriptive/concordance_correlation_procedure.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"

namespace {

constexpr int32_t kXVector = 1;
constexpr int32_t kYVector = 2;
constexpr int32_t kDigits = 4;
// The two-sided 95% normal point of the interval, to the digits the
// procedure has always used.
constexpr double kNormalPoint = 1.959964;

bool Cancelled() { return LongOperation.CancelRequested; }

void WriteLabel(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

// Base-10 logarithms of elements 1..n; every value the logarithm cannot
// take is kept as 0 and its worksheet row listed, and one invalid-value
// page names them all. False after that page or on a cancel.
bool TakeLogarithms(int32_t vector, int32_t n, WideView name)
{
    double* v = GetWorkVector(vector);
    std::vector<int32_t> rows(1, 0);
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        ClearMathError();
        const double value = v[i];
        v[i] = CheckedLog10(value);
        if (!IsMathOk() || !(value > 0.0)) {
            ClearMathError();
            v[i] = 0.0;
            rows.push_back(WorkRowNumbers[i]);
        }
    }
    if (rows.size() == 1) return true;
    WriteInvalidRowReport(1, kConcordanceReportId, IDS_VARS_TITLE_CONCORDANCE, name, WideView(), rows.data(),
                          static_cast<int32_t>(rows.size() - 1));
    return false;
}

void ComposeConcordanceName(const ConcordanceCorrelationParams& p, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(p.variableY), p.logY != 0, WideView(p.variableX), p.logX != 0,
                             WideView(), WideView(p.filter));
}

using P = ConcordanceCorrelationParams;
namespace B = ConcordanceBlob;
constexpr ProcedureOptionRow kOptions[] = {
    // The dialog asks for Y first, as every dialog of its family does.
    Option<&P::variableY>().Dialog(DialogSlot::Name1).Stored(B::VariableY).Script(ScriptField::Variable2),
    Option<&P::variableX>().Dialog(DialogSlot::Name2).Stored(B::VariableX).Script(ScriptField::Variable1),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::logY>().Dialog(DialogSlot::Flag1).Stored(B::LogY).Script(ScriptField::LogY),
    Option<&P::logX>().Dialog(DialogSlot::Flag2).Stored(B::LogX).Script(ScriptField::LogX),
};

} // namespace

constexpr ProcedureSpec kConcordanceCorrelationSpec =
    ProcedureSpecOf<ConcordanceCorrelationParams>()
        .Type(kConcordanceCorrelationType)
        .Dialog(ProcedureDialog::Variables, kConcordanceDialogKind)
        .Report(kConcordanceReportId, IDS_VARS_TITLE_CONCORDANCE, kConcordanceHelpId)
        .Width<&ConcordanceCorrelationParams::reportWidth>()
        .LinkContext<&ConcordanceCorrelationParams::linkContextPath>()
        .Options(kOptions)
        .Computes<ComputeConcordanceCorrelation>()
        .Writes<WriteConcordanceCorrelationReport>()
        .Names<ComposeConcordanceName>();

bool AskConcordanceCorrelationVariables(ConcordanceCorrelationParams& p)
{
    return AskProcedureSettings(kConcordanceCorrelationSpec, &p, false);
}

bool ComputeConcordanceCorrelation(ConcordanceCorrelationParams& p)
{
    BeginLongOperation(-1, true);
    if (!ReadVariablePairByGroups(WideView(p.variableX), WideView(p.variableY), WideView(), WideView(p.filter),
                                  WideView(), WideView(), kNoGroupLimit, kXVector, kYVector, 0, p.n, p.nSelected))
        return false;
    if (p.n < 3) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.variableY), IDS_LABEL_VARIABLE_Y};
        rows[1] = {WideView(p.variableX), IDS_LABEL_VARIABLE_X};
        WriteNoDataReport(kConcordanceReportId, IDS_VARS_TITLE_CONCORDANCE, p.n, false, 0, rows,
                          ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    p.rhoC = p.rhoCLow = p.rhoCHigh = p.seZ = p.biasCorrection = kMissingReal;
    if (p.logX && !TakeLogarithms(kXVector, p.n, WideView(p.variableX))) return false;
    if (p.logY && !TakeLogarithms(kYVector, p.n, WideView(p.variableY))) return false;
    const double* x = GetWorkVector(kXVector);
    const double* y = GetWorkVector(kYVector);
    const int32_t n = p.n;
    long double sumX = 0.0L, sumY = 0.0L;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        sumX += x[i];
        sumY += y[i];
    }
    const long double mx = sumX / n, my = sumY / n;
    long double sxx = 0.0L, syy = 0.0L, sxy = 0.0L;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const long double dx = x[i] - mx, dy = y[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    if (!(sxx > 0.0L) || !(syy > 0.0L) || !std::isfinite(static_cast<double>(sxx)) ||
        !std::isfinite(static_cast<double>(syy)))
        return !Cancelled();
    const double r = static_cast<double>(sxy / sqrtl(sxx * syy));
    p.r = r;
    const double sx2 = static_cast<double>(sxx / n), sy2 = static_cast<double>(syy / n);
    const double sxyn = static_cast<double>(sxy / n);
    const double d = static_cast<double>(mx - my);
    const double rhoC = 2.0 * sxyn / (d * d + sx2 + sy2);
    p.rhoC = rhoC;
    // With r = 0 neither C_b nor the variance of z exists.
    if (r == 0.0) return !Cancelled();
    p.biasCorrection = rhoC / r;
    // Perfect concordance (or discordance) has no z.
    const double a = 1.0 - rhoC * rhoC;
    if (!(a > 0.0)) return !Cancelled();
    const double u = d / std::sqrt(std::sqrt(sx2 * sy2));
    const double u2 = u * u;
    const double rho2 = rhoC * rhoC;
    const double variance = ((1.0 - r * r) * rho2 / (a * r * r) + 2.0 * rho2 * rhoC * (1.0 - rhoC) * u2 / (r * a * a) -
                             rho2 * rho2 * u2 * u2 / (2.0 * r * r * a * a)) /
                            (n - 2);
    if (!(variance > 0.0) || !std::isfinite(variance)) return !Cancelled();
    const double z = 0.5 * CheckedLn((1.0 + rhoC) / (1.0 - rhoC));
    p.seZ = CheckedSqrt(variance);
    const double h = kNormalPoint * p.seZ;
    const double ea = CheckedExp(2.0 * (z - h));
    const double eb = CheckedExp(2.0 * (z + h));
    p.rhoCLow = (ea - 1.0) / (ea + 1.0);
    p.rhoCHigh = (eb - 1.0) / (eb + 1.0);
    return !Cancelled();
}

void WriteConcordanceCorrelationReport(ConcordanceCorrelationParams& p)
{
    p.reportWidth = ReportValueForLanguage(440, WideView(u"ru:480"));
    BeginReportTable(p.reportWidth);
    WriteVariableRows(120, IDS_LABEL_VARIABLE_Y, WideView(p.variableY), p.logY != 0, IDS_LABEL_VARIABLE_X,
                      WideView(p.variableX), p.logX != 0, IDS_LABEL_FILTER, WideView(p.filter));
    EndReportTable();

    BeginReportTable(p.reportWidth);
    WriteLabel(IDS_LABEL_SAMPLE_SIZE);
    WriteUiText(p.n);
    WriteHtml("</td></tr>");
    if (p.n < 3 || p.rhoC == kMissingReal) {
        EndReportTable();
        return;
    }
    WriteLabel(IDS_VARS_TITLE_CONCORDANCE);
    WriteNumberNowrap(p.rhoC, kDigits);
    WriteHtml("</td></tr>");
    if (p.rhoCLow != kMissingReal) {
        WriteLabel(IDS_SUMMARY_CI_95);
        WriteConfidenceInterval(false, p.rhoCLow, p.rhoCHigh, kDigits);
        WriteHtml("</td></tr>");
    }
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiStringHtml(IDS_CONCORDANCE_R_LABEL);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(p.r, kDigits);
    WriteHtml("</td></tr><tr><th scope='row' class='thll' style='vertical-align:bottom'>");
    WriteUiStringHtml(IDS_CONCORDANCE_CB_LABEL);
    WriteHtml("</th><td class='r' style='vertical-align:bottom'>");
    if (p.biasCorrection == kMissingReal)
        WriteHtml("&nbsp;");
    else
        WriteNumberNowrap(p.biasCorrection, kDigits);
    WriteHtml("</td></tr>");
    EndReportTable();

    BeginReportFooter(p.reportWidth);
    // The second number asks the scatter diagram for the line of equality.
    if (RegisterReportLinkContext(p.linkContextPath, WideView(p.variableX), WideView(p.variableY), nullptr,
                                  WideView(p.filter), WideView(), WideView(), 0, 1, 0, -1, p.logX != 0,
                                  p.logY != 0)) {
        WriteHtml("<p><a href='cmd:SCATTERPLOT'>");
        WriteUiStringHtml(IDS_VARS_TITLE_SCATTER);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

void StoreConcordanceCorrelationSettings(WideSpan name, uint8_t* blob, const ConcordanceCorrelationParams& p)
{
    StoreProcedureSettings(kConcordanceCorrelationSpec, name, blob, kParameterAreaSize, &p);
}

void NewConcordanceCorrelationAnalysis(const ConcordanceCorrelationParams& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kConcordanceCorrelationSpec, &p);
}

void RunConcordanceCorrelation(bool fromScript) { RunProcedure(kConcordanceCorrelationSpec, fromScript); }

HWND RerunConcordanceCorrelation(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kConcordanceCorrelationSpec, item, withDialog);
}

void RegisterConcordanceCorrelation()
{
    RegisterRecallProc(kConcordanceCorrelationType, RerunConcordanceCorrelation);
}

bool LastConcordanceDialogConfirmed() { return LastProcedureDialogConfirmed(kConcordanceCorrelationSpec); }
