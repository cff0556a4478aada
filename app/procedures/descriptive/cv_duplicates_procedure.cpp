/*
 * Estimates the coefficient of variation from pairs of duplicate measurements by one of three
 * methods, and writes the report. The compute step reads the pairs into two work vectors, gathers
 * the sums for the chosen method in a single pass, and turns them into a percentage, with 95%
 * limits for methods 1 and 2. Results that do not apply stay at the missing value, and the report
 * writer uses that to decide what to show. The descriptor connects these steps with the dialog,
 * the stored settings and the item name, and the entry points at the end only pass it on.
 */
#include "app/procedures/descriptive/cv_duplicates_procedure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/probability/probability.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"

namespace {

constexpr int32_t kFirstVector = 1;
constexpr int32_t kSecondVector = 2;
constexpr int32_t kDigits = 4;

using Params = CoefficientOfVariationFromDuplicatesParams;

bool Cancelled() { return LongOperation.CancelRequested; }

// Opens a row and its value cell and leaves both open, so each use must be followed by the value
// and the closing td and tr.
void WriteLabel(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

// Takes the element index i, not a worksheet row; WorkRowNumbers turns it into the row shown to
// the user. Both variables are named because the fault may lie in either value or in their sum.
void InvalidRow(const Params& p, int32_t kind, int32_t i)
{
    WriteInvalidRowReportFor(kind, kCvDuplicatesReportId, IDS_TITLE_CV_DUPLICATES, WideView(p.firstVariable),
                             WideView(p.secondVariable), WorkRowNumbers[i]);
}

// The three methods are 0 to 2; a larger stored or remembered value runs
// as the last.
void ClampMethod(Params& p) { p.method = std::clamp(p.method, 0, 2); }
// Gives the clamp the two-argument form used for the step before the dialog; the flag makes no
// difference to it.
void ClampMethodShown(Params& p, bool) { ClampMethod(p); }

void ComposeCvDuplicatesName(const Params& p, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(p.firstVariable), false, WideView(p.secondVariable), false, WideView(),
                             WideView(p.filter));
}

namespace B = CvDuplicatesBlob;
// The method is the one option that is remembered between runs rather than given a script field
// here; the names and the filter have script fields instead.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&Params::firstVariable>().Dialog(DialogSlot::Name1).Stored(B::FirstVariable).Script(ScriptField::Variable1),
    Option<&Params::secondVariable>().Dialog(DialogSlot::Name2).Stored(B::SecondVariable).Script(ScriptField::Variable2),
    Option<&Params::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&Params::method>().Dialog(DialogSlot::Choice).Stored(B::Method).Remembered(ScriptSetting::CvDuplicatesMethod),
};

} // namespace

// The method is clamped on both sides of the dialog, so the dialog is not handed a choice beyond
// the three and none is taken from it.
constexpr ProcedureSpec kCvDuplicatesSpec = ProcedureSpecOf<Params>()
                                                .Type(kCvDuplicatesType)
                                                .Dialog(ProcedureDialog::Variables, kCvDuplicatesDialogKind)
                                                .Report(kCvDuplicatesReportId, IDS_TITLE_CV_DUPLICATES,
                                                        kCvDuplicatesHelpId)
                                                .Width(kCvDuplicatesWidth)
                                                .Options(kOptions)
                                                .BeforeDialog<ClampMethodShown>()
                                                .AfterDialog<ClampMethod>()
                                                .Computes<ComputeCoefficientOfVariationFromDuplicates>()
                                                .Writes<WriteCoefficientOfVariationFromDuplicatesReport>()
                                                .Names<ComposeCvDuplicatesName>();

// Returns a pointer to the setting itself, not a copy, so a write through it changes the
// remembered method. The setting is one byte.
uint8_t* GetCvDuplicatesMethodSetting() { return ScriptSettingField<uint8_t>(ScriptSetting::CvDuplicatesMethod); }

bool AskCoefficientOfVariationFromDuplicatesVariables(Params& p)
{
    return AskProcedureSettings(kCvDuplicatesSpec, &p, false);
}

bool ComputeCoefficientOfVariationFromDuplicates(Params& p)
{
    BeginLongOperation(-1, true);
    // Fills elements 1..n of both vectors, one pair per index, and sets p.n.
    if (!ReadVariablePairByGroups(WideView(p.firstVariable), WideView(p.secondVariable), WideView(),
                                  WideView(p.filter), WideView(), WideView(), kNoGroupLimit, kFirstVector,
                                  kSecondVector, 0, p.n, p.nSelected))
        return false;
    if (p.n < 3) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.firstVariable), IDS_CV_DUPLICATES_FIRST};
        rows[1] = {WideView(p.secondVariable), IDS_CV_DUPLICATES_SECOND};
        WriteNoDataReport(kCvDuplicatesReportId, IDS_TITLE_CV_DUPLICATES, p.n, false, 0, rows,
                          ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    // Repeated here so that the branches below see 0, 1 or 2 however the parameters were filled; a
    // stored 7 runs as method 2.
    p.method = std::clamp(p.method, 0, 2);
    // Method 0 never sets the limits or the standard error, so they must start as missing for the
    // report to leave out the interval.
    p.cv = p.cvLow = p.cvHigh = p.standardError = kMissingReal;
    const double* a = GetWorkVector(kFirstVector);
    const double* b = GetWorkVector(kSecondVector);
    const int32_t n = p.n;
    double sum = 0.0, squaredDifferences = 0.0, logSquares = 0.0, ratios = 0.0, ratioSquares = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const double x1 = a[i], x2 = b[i];
        const double d = x1 - x2, s = x1 + x2;
        // Adds both values of the pair, which is why the mean later divides by 2n and not by n.
        sum += s;
        squaredDifferences += CheckedSquare(d);
        // What counts as an invalid pair depends on the method. Method 1 needs both values above 0
        // for the logarithm, method 2 only a sum other than 0 for the division, and method 0 takes
        // any pair. The first invalid pair ends the run with its own page.
        if (p.method == 1) {
            if (!(x1 > 0.0) || !(x2 > 0.0)) {
                InvalidRow(p, 1, i);
                return false;
            }
            logSquares += CheckedSquare(CheckedLn(x1) - CheckedLn(x2));
        } else if (p.method == 2) {
            if (s == 0.0) {
                InvalidRow(p, 21, i);
                return false;
            }
            // This is the squared CV of one pair: its variance, d * d / 2, over its squared mean.
            // For 10 and 12, d is -2 and the mean 11, so the ratio is 0.0331 / 2 = 0.0165.
            const double ratio = CheckedSquare(d / (s / 2.0)) / 2.0;
            ratios += ratio;
            ratioSquares += CheckedSquare(ratio);
        }
    }
    const double twoN = 2.0 * n;
    p.mean = sum / twoN;
    // The variance of one pair is d * d / 2, and this is the root of its average over n pairs. If
    // every pair were 10 and 12, it would be sqrt(4 / 2) = 1.414, and method 0 would give 100 *
    // 1.414 / 11 = 12.86%.
    p.sdWithin = CheckedSqrt(squaredDifferences / twoN);
    if (p.method == 1) {
        // The within-pair standard deviation on the log scale. For pairs of 10 and 12 it is
        // sqrt(0.03324 / 2) = 0.1289, which becomes 100 * (exp(0.1289) - 1) = 13.76%.
        const double sLn = CheckedSqrt(logSquares / twoN);
        p.standardError = sLn / CheckedSqrt(twoN);
        const double t = TCriticalValue95(n - 1);
        p.cv = 100.0 * (CheckedExp(sLn) - 1.0);
        // The limits are formed on the log scale and only then turned into percentages, so they do
        // not lie evenly around the CV.
        p.cvLow = 100.0 * (CheckedExp(sLn - t * p.standardError) - 1.0);
        p.cvHigh = 100.0 * (CheckedExp(sLn + t * p.standardError) - 1.0);
    } else if (p.method == 2) {
        // The squared CVs are averaged before the root is taken, so this is a root mean square and
        // not the mean of the single CVs.
        const double m = ratios / n;
        p.cv = 100.0 * CheckedSqrt(m);
        // The standard error belongs to the mean of the squared CVs, not to the CV in percent.
        // Ratios of 0.01, 0.02 and 0.03 have a standard deviation of 0.01, so it is 0.01 / sqrt(3)
        // = 0.00577.
        p.standardError = CheckedSqrt((ratioSquares - ratios * ratios / n) / (n - 1)) / CheckedSqrt(n);
        const double t = TCriticalValue95(n - 1);
        // With few pairs the lower limit of the mean can fall below 0, where there is no root. For
        // the ratios 0.01, 0.02 and 0.03 and t = 4.303, it is 0.02 - 0.0248, so the limit shown is
        // 0.
        p.cvLow = 100.0 * CheckedSqrt(std::max(0.0, m - t * p.standardError));
        p.cvHigh = 100.0 * CheckedSqrt(m + t * p.standardError);
    } else if (p.mean != 0.0) {
        // A mean of exactly 0 leaves the CV missing, and the report then prints a dash.
        p.cv = 100.0 * p.sdWithin / p.mean;
    }
    return !Cancelled();
}

void WriteCoefficientOfVariationFromDuplicatesReport(Params& p)
{
    BeginReportTable(kCvDuplicatesWidth);
    WriteVariableRows(120, IDS_CV_DUPLICATES_FIRST, WideView(p.firstVariable), false, IDS_CV_DUPLICATES_SECOND,
                      WideView(p.secondVariable), false, IDS_LABEL_FILTER, WideView(p.filter));
    EndReportTable();

    BeginReportTable(kCvDuplicatesWidth);
    WriteLabel(IDS_LABEL_SAMPLE_SIZE);
    WriteUiText(p.n);
    WriteHtml("</td></tr>");
    if (p.n < 3) {
        EndReportTable();
        BeginReportFooter(kCvDuplicatesWidth);
        EndReportFooter(-1);
        return;
    }
    WriteLabel(IDS_CV_DUPLICATES_MEAN);
    WriteNumberNowrap(p.mean, kDigits);
    WriteHtml("</td></tr>");
    // The within-pair deviation is computed for all three methods but shown only for method 0,
    // whose CV is derived from it.
    if (p.method == 0) {
        WriteLabel(IDS_CV_DUPLICATES_SD_WITHIN);
        WriteNumberNowrap(p.sdWithin, kDigits);
        WriteHtml("</td></tr>");
    }
    // Written out rather than through WriteLabel because the heading carries the mark of the
    // footnote below the table.
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_CV_DUPLICATES_CV);
    WriteHtml(" <sup>a</sup></th><td class='r' style='vertical-align:bottom'>");
    // The coefficient is a percentage and says so.
    if (p.cv == kMissingReal)
        WriteHtml("-");
    else
        WriteOptionalNumberNowrap(p.cv, kDigits, false);
    WriteHtml("</td></tr>");
    // Drops the whole row, label included, when a limit is missing, as it is for method 0.
    if (p.cv != kMissingReal && p.cvLow != kMissingReal && p.cvHigh != kMissingReal) {
        WriteLabel(IDS_SUMMARY_CI_95);
        WriteConfidenceInterval(false, p.cvLow, p.cvHigh, kDigits);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    WriteHtml("<p class='small'><sup>a</sup> ");
    // The footnote tells the reader which of the three methods produced the CV, so a new method
    // needs its own text here.
    WriteUiStringHtml(p.method == 0   ? IDS_CV_DUPLICATES_NOTE_SD
                      : p.method == 1 ? IDS_CV_DUPLICATES_NOTE_LOG
                                      : IDS_CV_DUPLICATES_NOTE_RMS);
    WriteHtml("</p>");
    BeginReportFooter(kCvDuplicatesWidth);
    EndReportFooter(-1);
}

void StoreCoefficientOfVariationFromDuplicatesSettings(WideSpan name, uint8_t* blob, const Params& p)
{
    StoreProcedureSettings(kCvDuplicatesSpec, name, blob, kParameterAreaSize, &p);
}

void NewCoefficientOfVariationFromDuplicatesAnalysis(const Params& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kCvDuplicatesSpec, &p);
}

void RunCoefficientOfVariationFromDuplicates(bool fromScript) { RunProcedure(kCvDuplicatesSpec, fromScript); }

HWND RerunCoefficientOfVariationFromDuplicates(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kCvDuplicatesSpec, item, withDialog);
}

void RegisterCoefficientOfVariationFromDuplicates()
{
    // The handler is filed under the same type number that the descriptor carries, so that saved
    // items of this type find it.
    RegisterRecallProc(kCvDuplicatesType, RerunCoefficientOfVariationFromDuplicates);
}

bool LastCvDuplicatesDialogConfirmed() { return LastProcedureDialogConfirmed(kCvDuplicatesSpec); }
