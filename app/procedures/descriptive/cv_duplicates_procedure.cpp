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
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/short_reports.h"
#include "app/framework/variables_dialog.h"
#include "app/procedures/descriptive/probability.h"
#include "app/procedures/descriptive/procedure_items.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/resource_ids.h"

namespace {

constexpr int32_t kFirstVector = 1;
constexpr int32_t kSecondVector = 2;
constexpr int32_t kDigits = 4;

uint8_t g_ownMethod = 1;
uint8_t* g_method = &g_ownMethod;
bool g_dialogConfirmed = false;

using Params = CoefficientOfVariationFromDuplicatesParams;

Params* NewParams() { return NewProcedureParams<Params>(); }

void FreeParams(Params*& params) { FreeProcedureParams(params); }

bool Cancelled() { return LongOperation.CancelRequested; }

void WriteLabel(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

HWND ShowReport(Params& p, SavedAnalysis* item)
{
    if (!BeginReport(kCvDuplicatesReportId, kCvDuplicatesHelpId, IDS_TITLE_CV_DUPLICATES, item)) return nullptr;
    WriteCoefficientOfVariationFromDuplicatesReport(p);
    ReportFiles files{};
    return EndReport(kCvDuplicatesWidth, files);
}

void InvalidRow(const Params& p, int32_t kind, int32_t i)
{
    WriteInvalidRowReportFor(kind, kCvDuplicatesReportId, IDS_TITLE_CV_DUPLICATES, WideView(p.firstVariable),
                             WideView(p.secondVariable), WorkRowNumbers[i]);
}

} // namespace

void SetCvDuplicatesMethodSetting(uint8_t* method) { g_method = method ? method : &g_ownMethod; }
uint8_t* GetCvDuplicatesMethodSetting() { return g_method; }

bool AskCoefficientOfVariationFromDuplicatesVariables(Params& p)
{
    VariablesDialogEntries entries{};
    entries.Names[0] = WideSpan(p.firstVariable);
    entries.Names[1] = WideSpan(p.secondVariable);
    entries.Names[8] = WideSpan(p.filter);
    entries.Choice = std::clamp(p.method, 0, 2);
    if (!RunVariablesDialog(kCvDuplicatesDialogKind, entries)) return false;
    p.method = std::clamp(entries.Choice, 0, 2);
    *g_method = static_cast<uint8_t>(p.method);
    return true;
}

bool ComputeCoefficientOfVariationFromDuplicates(Params& p)
{
    BeginLongOperation(-1, true);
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
    p.method = std::clamp(p.method, 0, 2);
    p.cv = p.cvLow = p.cvHigh = p.standardError = kMissingReal;
    const double* a = GetWorkVector(kFirstVector);
    const double* b = GetWorkVector(kSecondVector);
    const int32_t n = p.n;
    double sum = 0.0, squaredDifferences = 0.0, logSquares = 0.0, ratios = 0.0, ratioSquares = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const double x1 = a[i], x2 = b[i];
        const double d = x1 - x2, s = x1 + x2;
        sum += s;
        squaredDifferences += CheckedSquare(d);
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
            const double ratio = CheckedSquare(d / (s / 2.0)) / 2.0;
            ratios += ratio;
            ratioSquares += CheckedSquare(ratio);
        }
    }
    const double twoN = 2.0 * n;
    p.mean = sum / twoN;
    p.sdWithin = CheckedSqrt(squaredDifferences / twoN);
    if (p.method == 1) {
        const double sLn = CheckedSqrt(logSquares / twoN);
        p.standardError = sLn / CheckedSqrt(twoN);
        const double t = TCriticalValue95(n - 1);
        p.cv = 100.0 * (CheckedExp(sLn) - 1.0);
        p.cvLow = 100.0 * (CheckedExp(sLn - t * p.standardError) - 1.0);
        p.cvHigh = 100.0 * (CheckedExp(sLn + t * p.standardError) - 1.0);
    } else if (p.method == 2) {
        const double m = ratios / n;
        p.cv = 100.0 * CheckedSqrt(m);
        p.standardError = CheckedSqrt((ratioSquares - ratios * ratios / n) / (n - 1)) / CheckedSqrt(n);
        const double t = TCriticalValue95(n - 1);
        p.cvLow = 100.0 * CheckedSqrt(std::max(0.0, m - t * p.standardError));
        p.cvHigh = 100.0 * CheckedSqrt(m + t * p.standardError);
    } else if (p.mean != 0.0) {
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
    if (p.method == 0) {
        WriteLabel(IDS_CV_DUPLICATES_SD_WITHIN);
        WriteNumberNowrap(p.sdWithin, kDigits);
        WriteHtml("</td></tr>");
    }
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_CV_DUPLICATES_CV);
    WriteHtml(" <sup>a</sup></th><td class='r' style='vertical-align:bottom'>");
    if (p.cv == kMissingReal)
        WriteHtml("-");
    else
        WriteNumberNowrap(p.cv, kDigits);
    WriteHtml("</td></tr>");
    if (p.cv != kMissingReal && p.cvLow != kMissingReal && p.cvHigh != kMissingReal) {
        WriteLabel(IDS_SUMMARY_CI_95);
        WriteConfidenceInterval(false, p.cvLow, p.cvHigh, kDigits);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    WriteHtml("<p class='small'><sup>a</sup> ");
    WriteUiStringHtml(p.method == 0   ? IDS_CV_DUPLICATES_NOTE_SD
                      : p.method == 1 ? IDS_CV_DUPLICATES_NOTE_LOG
                                      : IDS_CV_DUPLICATES_NOTE_RMS);
    WriteHtml("</p>");
    BeginReportFooter(kCvDuplicatesWidth);
    EndReportFooter(-1);
}

void StoreCoefficientOfVariationFromDuplicatesSettings(WideSpan name, uint8_t* blob, const Params& p)
{
    const uint32_t size = kParameterAreaSize;
    WriteBlobName(blob, size, CvDuplicatesBlob::FirstVariable, WideView(p.firstVariable));
    WriteBlobName(blob, size, CvDuplicatesBlob::SecondVariable, WideView(p.secondVariable));
    WriteBlobName(blob, size, CvDuplicatesBlob::Filter, WideView(p.filter));
    WriteBlobInt32(blob, size, CvDuplicatesBlob::Method, p.method);
    ComposeVariablePairTitle(name, WideView(p.firstVariable), false, WideView(p.secondVariable), false, WideView(),
                             WideView(p.filter));
}

void NewCoefficientOfVariationFromDuplicatesAnalysis(const Params& p, SavedAnalysis*& item)
{
    item = NewProcedureAnalysis(kCvDuplicatesType, kParameterAreaSize);
    if (!item) return;
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    StoreCoefficientOfVariationFromDuplicatesSettings(name, item->blob, p);
    SetProcedureAnalysisName(*item, WideView(name));
}

void RunCoefficientOfVariationFromDuplicates(bool fromScript)
{
    g_dialogConfirmed = false;
    Params* p = NewParams();
    if (!p) return;
    p->method = *g_method;
    if (fromScript) {
        if (const ScriptArguments* arguments = CurrentScriptArguments()) {
            CopyScriptText(p->firstVariable, arguments->Variable1);
            CopyScriptText(p->secondVariable, arguments->Variable2);
            CopyScriptText(p->filter, arguments->Filter1);
        }
    } else {
        if (!AskCoefficientOfVariationFromDuplicatesVariables(*p)) {
            FreeParams(p);
            SetCursorKind(0);
            return;
        }
        g_dialogConfirmed = true;
    }
    if (ComputeCoefficientOfVariationFromDuplicates(*p)) {
        SavedAnalysis* item = nullptr;
        NewCoefficientOfVariationFromDuplicatesAnalysis(*p, item);
        ShowReport(*p, item);
    }
    FreeParams(p);
    SetCursorKind(0);
}

HWND RerunCoefficientOfVariationFromDuplicates(SavedAnalysis*& item, bool withDialog)
{
    g_dialogConfirmed = false;
    if (!item || !item->blob) return nullptr;
    Params* p = NewParams();
    if (!p) return nullptr;
    ReadBlobName(item->blob, item->blobSize, CvDuplicatesBlob::FirstVariable, p->firstVariable);
    ReadBlobName(item->blob, item->blobSize, CvDuplicatesBlob::SecondVariable, p->secondVariable);
    ReadBlobName(item->blob, item->blobSize, CvDuplicatesBlob::Filter, p->filter);
    p->method = ReadBlobInt32(item->blob, item->blobSize, CvDuplicatesBlob::Method);
    if (withDialog && !AskCoefficientOfVariationFromDuplicatesVariables(*p)) {
        FreeParams(p);
        return nullptr;
    }
    g_dialogConfirmed = withDialog;
    HWND window = nullptr;
    if (ComputeCoefficientOfVariationFromDuplicates(*p)) {
        if (withDialog && item->blobSize >= kParameterAreaSize) {
            WCHAR name[kSavedAnalysisNameCapacity] = {};
            StoreCoefficientOfVariationFromDuplicatesSettings(name, item->blob, *p);
            SetProcedureAnalysisName(*item, WideView(name));
        }
        SavedAnalysis* handed = item;
        item = nullptr;
        window = ShowReport(*p, handed);
    }
    FreeParams(p);
    SetCursorKind(0);
    return window;
}

void RegisterCoefficientOfVariationFromDuplicates()
{
    RegisterRecallProc(kCvDuplicatesType, RerunCoefficientOfVariationFromDuplicates);
}

bool LastCvDuplicatesDialogConfirmed() { return g_dialogConfirmed; }
