/*
 * Correlates two numeric variables by rank and reports the coefficients with their P values and
 * intervals. The descriptor near the middle ties it together: it hands the option table, the hooks
 * and the compute, write and naming functions to the shared procedure code, and the public entry
 * points mostly forward to that code with it. One parameter record carries everything from the
 * settings through the computation to the report, while the data pass through two work vectors.
 * The report relies on the flags and missing values that the computation leaves in the record, so
 * it must follow a computation that returned true.
 */
#include "app/procedures/descriptive/rank_correlation_procedure.h"

#include <cmath>
#include <cstdlib>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/procedures/common/correlation.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"

namespace {

constexpr int32_t kXVector = 1;
constexpr int32_t kYVector = 2;
constexpr int32_t kDigits = 3;
constexpr int32_t kPDigits = 4;
constexpr double kSignificance = 0.05;

// Asked after each coefficient, because a false result from a computation can mean either a
// cancelled run or a coefficient that could not be had.
bool Cancelled() { return LongOperation.CancelRequested; }

bool KnownChoice(int32_t c) { return c == kRankSpearman || c == kRankKendall || c == kRankBoth; }

// Leaves the value cell open: the caller writes the value and then closes both the cell and the
// row.
void WriteLabel(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void WriteWarningRow(uint32_t labelId, uint32_t warningId)
{
    WriteLabel(labelId);
    WriteUiLabel(kWarningText, warningId);
    WriteHtml("</td></tr>");
}

// Doesn't go through WriteLabel, which would open a value cell: WriteNumberCell supplies the cell
// here, so only the heading is closed before it.
void WritePRow(double p)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
    WriteHtml("</th>");
    WriteNumberCell(kSignificance, false, false, p, kPDigits, false, 0);
    WriteHtml("</tr>");
}

// The dialog shows a choice it does not know as Spearman's.
void ShowKnownChoice(RankCorrelationParams& p, bool)
{
    if (!KnownChoice(p.coefficients)) p.coefficients = kRankSpearman;
}

// A block of version 0 or 1 was saved before the bootstrap settings.
void ReadOlderBlock(RankCorrelationParams& p, SavedAnalysis& item)
{
    // The version field is the constant row at the end of kOptions. A block with version 1 gets
    // 500 replications and seed 978 whatever its bytes at those offsets hold; a block with version
    // 2 keeps its own.
    if (ReadBlobInt32(item.blob, item.blobSize, RankCorrelationBlob::Version) > 1) return;
    p.bootstrapReplications = kDefaultRankReplications;
    p.randomSeed = kDefaultRankSeed;
}

void ComposeRankCorrelationName(const RankCorrelationParams& p, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(p.variableY), false, WideView(p.variableX), false, WideView(),
                             WideView(p.filter));
}

using P = RankCorrelationParams;
namespace B = RankCorrelationBlob;
using S = ScriptSetting;
// Each row ties one field of the record to its dialog slot, its offset in the saved block and its
// script argument or remembered setting. The script's first variable is X although the dialog
// shows X second, so the slot numbers and script numbers cross on purpose. Changing an offset
// would make blocks already saved read back wrongly.
constexpr ProcedureOptionRow kOptions[] = {
    // The dialog asks for Y first, as every dialog of its family does.
    Option<&P::variableY>().Dialog(DialogSlot::Name1).Stored(B::VariableY).Script(ScriptField::Variable2),
    Option<&P::variableX>().Dialog(DialogSlot::Name2).Stored(B::VariableX).Script(ScriptField::Variable1),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::coefficients>().Dialog(DialogSlot::Choice).Stored(B::Coefficients).Remembered(S::RankCoefficients),
    Option<&P::bootstrapReplications>()
        .Dialog(DialogSlot::BootstrapReplications)
        .Stored(B::Replications)
        .Remembered(S::RankBootstrapLoops),
    Option<&P::randomSeed>().Dialog(DialogSlot::BootstrapSeed).Stored(B::Seed).Remembered(S::RankBootstrapSeed),
    StoredConstant(BlockField::Int32, B::Version, kRankBlobVersion),
};

} // namespace

// The extern declaration in the header gives this object external linkage; a constexpr object at
// namespace scope would otherwise be private to this source file.
constexpr ProcedureSpec kRankCorrelationSpec =
    ProcedureSpecOf<RankCorrelationParams>()
        .Type(kRankCorrelationType)
        .Dialog(ProcedureDialog::Variables, kRankCorrelationDialogKind)
        .Report(kRankCorrelationReportId, IDS_ADVANCED_TITLE_RANK_CORRELATION, kRankCorrelationHelpId)
        .Width<&RankCorrelationParams::reportWidth>()
        .LinkContext<&RankCorrelationParams::linkContextPath>()
        .Options(kOptions)
        .BeforeDialog<ShowKnownChoice>()
        .AfterLoad<ReadOlderBlock>()
        .Computes<ComputeRankCorrelation>()
        .Writes<WriteRankCorrelationReport>()
        .Names<ComposeRankCorrelationName>();

RankCorrelationSettings GetRankCorrelationSettings()
{
    // Only the replications field is looked up. The seed is reached as bootstrap[1], so the two
    // option fields must stay next to each other in that order.
    return {ScriptSettingField<uint16_t>(ScriptSetting::RankCoefficients),
            ScriptSettingField<uint32_t>(ScriptSetting::RankBootstrapLoops)};
}

bool AskRankCorrelationVariables(RankCorrelationParams& p)
{
    return AskProcedureSettings(kRankCorrelationSpec, &p, false);
}

bool ComputeRankCorrelation(RankCorrelationParams& p)
{
    BeginLongOperation(-1, true);
    // ShowKnownChoice is hooked to the dialog only, so the choice is checked again here for a run
    // that shows none. A stored 7, for example, runs as Spearman's.
    if (!KnownChoice(p.coefficients)) p.coefficients = kRankSpearman;
    if (!ReadVariablePairByGroups(WideView(p.variableX), WideView(p.variableY), WideView(), WideView(p.filter),
                                  WideView(), WideView(), kNoGroupLimit, kXVector, kYVector, 0, p.n, p.nSelected))
        return false;
    // With fewer than three pairs a short no-data page takes the place of the report, and false
    // tells the caller that there is no result to write.
    if (p.n < 3) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.variableY), IDS_LABEL_VARIABLE_Y};
        rows[1] = {WideView(p.variableX), IDS_LABEL_VARIABLE_X};
        WriteNoDataReport(kRankCorrelationReportId, IDS_ADVANCED_TITLE_RANK_CORRELATION, p.n, false, 0, rows,
                          ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    // Preset so that an interval or tau that is not computed reads as missing. rho is not preset,
    // so the report looks at the coefficient choice before it touches rho.
    p.rhoLow = p.rhoHigh = kMissingReal;
    p.tau = p.tauP = p.tauLow = p.tauHigh = kMissingReal;
    if (p.coefficients != kRankKendall) {
        if (!ComputeSpearmanCorrelation(kXVector, kYVector, p.n, p.rho, p.rhoP, p.rhoLow, p.rhoHigh)) {
            if (Cancelled()) return false;
            // Ranks without spread: rho does not exist (it is not 0).
            p.rho = kMissingReal;
            p.noSpread = 1;
        }
        if (Cancelled()) return false;
    }
    if (p.coefficients != kRankSpearman) {
        double z = 0.0;
        p.kendallOk = ComputeKendallTauBootstrap(p.bootstrapReplications, p.randomSeed, kXVector, kYVector, p.n,
                                                 p.tau, z, p.tauP, p.tauLow, p.tauHigh)
                          ? 1
                          : 0;
        if (Cancelled()) return false;
        // Skipped when Spearman's step has already found no spread. Otherwise each vector is
        // compared with its first element, counting from 1: 2, 2, 5 has spread at i = 3, while 4,
        // 4, 4 has none. Ranks serve as well as values, since equal values share a rank. The
        // result picks the warning shown for tau.
        if (!p.kendallOk && !p.noSpread) {
            // Tell a missing spread from a failed bootstrap.
            const double* x = GetWorkVector(kXVector);
            const double* y = GetWorkVector(kYVector);
            bool spreadX = false, spreadY = false;
            for (int32_t i = 2; i <= p.n; ++i) {
                spreadX = spreadX || x[i] != x[1];
                spreadY = spreadY || y[i] != y[1];
            }
            p.noSpread = !spreadX || !spreadY ? 1 : 0;
        }
    }
    return true;
}

void WriteRankCorrelationReport(RankCorrelationParams& p)
{
    // Kept in the record because the descriptor takes the report width from this field.
    p.reportWidth = ReportValueForLanguage(480, WideView(u"es:510"));
    BeginReportTable(p.reportWidth);
    WriteVariableRows(120, IDS_LABEL_VARIABLE_Y, WideView(p.variableY), false, IDS_LABEL_VARIABLE_X,
                      WideView(p.variableX), false, IDS_LABEL_FILTER, WideView(p.filter));
    EndReportTable();

    BeginReportTable(p.reportWidth);
    WriteLabel(IDS_LABEL_SAMPLE_SIZE);
    WriteUiText(p.n);
    WriteHtml("</td></tr>");
    if (p.coefficients != kRankKendall) {
        if (p.rho == kMissingReal) {
            WriteWarningRow(IDS_RANK_RHO, IDS_RANK_RHO_NO_SPREAD);
        } else {
            WriteLabel(IDS_RANK_RHO);
            WriteNumberNowrap(p.rho, kDigits);
            WriteHtml("</td></tr>");
            WritePRow(p.rhoP);
            // At a rho of exactly 1 or -1 the Fisher transform is infinite, so no interval is
            // printed.
            if (std::fabs(p.rho) < 1.0 && p.rhoLow != kMissingReal) {
                WriteLabel(IDS_RANK_CI_RHO);
                WriteConfidenceInterval(false, p.rhoLow, p.rhoHigh, kDigits);
                WriteHtml("</td></tr>");
            }
        }
    }
    bool footnote = false;
    if (p.coefficients != kRankSpearman) {
        if (!p.kendallOk) {
            WriteWarningRow(IDS_RANK_TAU, p.noSpread ? IDS_RANK_TAU_NO_SPREAD : IDS_RANK_TAU_BOOTSTRAP_FAILED);
        } else {
            WriteLabel(IDS_RANK_TAU);
            WriteNumberNowrap(p.tau, kDigits);
            WriteHtml("</td></tr>");
            WritePRow(p.tauP);
            // Three pairs still give tau and its P but no interval row, and so no footnote either.
            if (p.n > 3 && std::fabs(p.tau) < 1.0 && p.tauLow != kMissingReal) {
                WriteHtml("<tr><th scope='row' class='thll'>");
                WriteUiLabel(kNormalText, IDS_RANK_CI_TAU);
                WriteHtml("<sup>a</sup></th><td class='r'>");
                WriteConfidenceInterval(false, p.tauLow, p.tauHigh, kDigits);
                WriteHtml("</td></tr>");
                footnote = true;
            }
        }
    }
    EndReportTable();
    // Waits until the table is closed. The flag is set only together with the marked interval row,
    // so the note never appears without its mark; it gives the replications and seed behind the
    // interval.
    if (footnote) WriteFootnoteParagraph(u'a', true, p.bootstrapReplications, p.randomSeed);

    BeginReportFooter(p.reportWidth);
    // The scatter diagram link is offered only when its context could be registered; the footer is
    // closed in both cases.
    if (RegisterReportLinkContext(p.linkContextPath, WideView(p.variableX), WideView(p.variableY), nullptr,
                                  WideView(p.filter), WideView(), WideView(), 0, 0, 0, -1, false, false)) {
        WriteHtml("<p><a href='cmd:SCATTERPLOT'>");
        WriteUiStringHtml(IDS_VARS_TITLE_SCATTER);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

void StoreRankCorrelationSettings(WideSpan name, uint8_t* blob, const RankCorrelationParams& p)
{
    // The blob must have room for kParameterAreaSize bytes. The last field stored from kOptions is
    // the version, a 4-byte value at 33084, which ends at 33088.
    StoreProcedureSettings(kRankCorrelationSpec, name, blob, kParameterAreaSize, &p);
}

void NewRankCorrelationAnalysis(const RankCorrelationParams& p, SavedAnalysis*& item)
{
    // Overwrites the pointer without releasing what it held, so the caller must not pass in an
    // item it still has to free.
    item = NewProcedureItem(kRankCorrelationSpec, &p);
}

void RunRankCorrelation(bool fromScript) { RunProcedure(kRankCorrelationSpec, fromScript); }

HWND RerunRankCorrelation(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kRankCorrelationSpec, item, withDialog);
}

void RegisterRankCorrelation() { RegisterRecallProc(kRankCorrelationType, RerunRankCorrelation); }

bool LastRankCorrelationDialogConfirmed() { return LastProcedureDialogConfirmed(kRankCorrelationSpec); }
