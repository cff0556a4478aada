#include "app/procedures/common/normality_table.h"

#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/mean_intervals.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"

namespace {

const int32_t* g_reportsLanguage = nullptr;
int32_t g_englishCode = 0;

bool EnglishReports() { return g_reportsLanguage == nullptr || *g_reportsLanguage == g_englishCode; }

} // namespace

void SetNormalityReportsLanguageSource(const int32_t* language, int32_t englishCode)
{
    g_reportsLanguage = language;
    g_englishCode = englishCode;
}

bool TestVectorNormality(NormalityTestKind kind, int32_t vector, int32_t n, double& p, WideSpan text1,
                         WideSpan text2)
{
    p = kMissingReal;
    text1.terminate(0);
    text2.terminate(0);
    if (kind < 1 || kind > 5 || n < 1) return false;
    constexpr int32_t v = kNormalityScratchVector;
    CopyWorkVector(vector, v, n);
    if (!SortWorkVectorValuesOnly(v, n)) return false;
    double mean = 0, variance = 0, sd = 0, se = 0, minimum = 0, maximum = 0;
    const double* values = GetWorkVector(v);
    if (!ComputeArrayMeanAndSd(values, n, mean, variance, sd, se, minimum, maximum)) return false;
    if (sd == kMissingReal) sd = 0.0;
    switch (kind) {
    case kNormalityChiSquared:
        return TestNormalityChiSquared(v, n, mean, sd, minimum, maximum, p, text1, text2);
    case kNormalityKolmogorovSmirnov:
        return TestNormalityKolmogorovSmirnov(v, true, n, mean, sd, p, text1, text2);
    case kNormalityDAgostinoPearson: {
        SummaryStatisticsRecord record{};
        if (!ComputeSummaryStatistics(false, false, v, n, record)) return false;
        if (!record.skewnessTestDone || !record.kurtosisTestDone || record.sd == kMissingReal) {
            p = kMissingReal;
            return false;
        }
        return TestNormalityDAgostinoPearson(n, record.sd, record.skewnessZ, record.kurtosisZ, p, text1, text2);
    }
    case kNormalityShapiroWilk: return TestNormalityShapiroWilk(v, true, n, sd, p, text1, text2);
    case kNormalityShapiroFrancia: return TestNormalityShapiroFrancia(v, true, n, sd, p, text1, text2);
    default: return false;
    }
}

void WriteNormalityTestRow(int32_t reportId, bool plain, NormalityTestKind kind, double p, WideView text1,
                           WideView text2)
{
    if (kind == kNoNormalityTest) return;
    WriteHtml(plain ? "<tr><td>" : "<tr><th scope='row' class='thll'>");
    if (kind >= 1 && kind <= 5) {
        WriteUiLabel(kNormalText, static_cast<uint32_t>(IDS_NORMALITY_TITLE_CHI_SQUARED - 1 + kind));
        if (kind == kNormalityKolmogorovSmirnov) WriteHtml("<sup>a</sup>");
    }
    if (reportId == kPairedTTestReportId && EnglishReports()) {
        WriteReportText(kNormalText, WideView(u" for"));
        WriteHtml("<br>");
        WriteReportText(kNormalText, WideView(u"Normal distribution of differences"));
    } else {
        WriteHtml("<br>");
        WriteUiLabel(kNormalText, IDS_SUMMARY_NORMALITY);
    }
    WriteHtml(plain ? "</td>" : "</th>");
    WriteRightCell(kSignificanceLevel, p);
    WriteReportText(kResultText, text1);
    if (text2.length() > 0) {
        WriteHtml("<br>");
        WriteReportText(kResultText, text2);
    }
    WriteHtml("</td></tr>");
}

void WriteNormalityTestTable(int32_t reportId, NormalityTestKind kind, int32_t vector, int32_t n, int32_t width)
{
    if (kind == kNoNormalityTest) return;
    WCHAR text1[kNameCapacity] = {}, text2[kNameCapacity] = {};
    double p = kMissingReal;
    if (!TestVectorNormality(kind, vector, n, p, text1, text2)) return;
    BeginHeading(2);
    WriteUiStringHtml(IDS_NORMALITY_OF_RESIDUALS);
    EndHeading();
    BeginReportTable(width);
    WriteNormalityTestRow(reportId, false, kind, p, WideView(text1), WideView(text2));
    EndReportTable();
    if (kind == kNormalityKolmogorovSmirnov) {
        WriteHtml("<p class='small'>&nbsp;<sup>a</sup> ");
        WriteUiStringHtml(IDS_LILLIEFORS_NOTE);
        WriteHtml("</p>");
    }
}

void ComposeNormalityResultText(NormalityTestKind kind, WideView text1, WideView text2, WideSpan out)
{
    out.terminate(0);
    if (kind < 1 || kind > 5) return;
    LoadUiString(static_cast<uint32_t>(IDS_NORMALITY_TITLE_CHI_SQUARED - 1 + kind), out);
    AppendString(out, WideView(u"\r\n"));
    AppendString(out, text1);
    if (text2.length() > 0) {
        AppendString(out, WideView(u"\r\n"));
        AppendString(out, text2);
    }
}

void ComposeNormalityLegend(NormalityTestKind kind, WideView text1, WideView text2, WideSpan out)
{
    ComposeNormalityResultText(kind, text1, text2, out);
}
