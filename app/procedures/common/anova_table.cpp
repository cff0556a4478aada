#include "app/procedures/common/anova_table.h"

#include <algorithm>
#include <cmath>

#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"

namespace {

constexpr int32_t kDefaultDigits = 4;

// A sum of squares the F-ratio can be formed from.
bool Usable(double ss) { return std::isfinite(ss) && ss != kMissingReal && ss >= 0.0; }

double MagnitudeLog(double x)
{
    if (!std::isfinite(x) || x == kMissingReal) return 0.0;
    return CheckedLog10(std::fabs(x));
}

void WriteSourceRow(uint32_t labelId, int32_t df, double ss, int32_t digits, bool first)
{
    WriteHtml(first ? "<tr><th scope='row' class='thll'>" : "</tr><tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
    WriteUiText(df);
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(ss, digits);
    WriteHtml("</td><td class='r'>");
    if (df > 0 && ss != kMissingReal) WriteNumberNowrap(ss / df, digits);
    else WriteHtml("&nbsp;");
}

void WriteTotalRow(uint32_t labelId, int64_t df, double ss, int32_t digits)
{
    WriteHtml("</tr><tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
    WriteUiText(static_cast<int32_t>(std::clamp<int64_t>(df, -2147483647, 2147483646)));
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(ss, digits);
    WriteHtml("</td><td class='r'>&nbsp;</td>");
}

} // namespace

int32_t AnovaDigits(double a, double b)
{
    const double larger = std::max(MagnitudeLog(a), MagnitudeLog(b));
    const int32_t whole = static_cast<int32_t>(std::trunc(std::min(larger, 1000.0)));
    if (whole < 5) return kDefaultDigits;
    return std::max(0, 10 - whole);
}

void WriteAnalysisOfVarianceTable(int32_t, int32_t totalsKind, int32_t tableWidth, double modelSs, double residualSs,
                                  int32_t modelDf, int32_t residualDf, double extraSs)
{
    const int32_t digits = AnovaDigits(modelSs, residualSs);
    BeginHeading(2);
    WriteUiStringHtml(IDS_ANOVA_HEADING);
    AddTableRowCount(-15);
    EndHeading();

    BeginReportTable(tableWidth);
    WriteHtml("<tr><th scope='row' class='thtl' width=130>");
    WriteUiLabel(kNormalText, IDS_ANOVA_SOURCE);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LABEL_DF);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_ANOVA_SUM_OF_SQUARES);
    AddTableRowCount(-10);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_ANOVA_MEAN_SQUARE);
    WriteHtml("</th></tr>");
    WriteSourceRow(IDS_ANOVA_REGRESSION, modelDf, modelSs, digits, true);
    WriteSourceRow(IDS_ANOVA_RESIDUAL, residualDf, residualSs, digits, false);
    WriteHtml("</td>");
    if (totalsKind == kAnovaTotalAndUncorrected || totalsKind == kAnovaTotalAndCorrected) {
        const bool uncorrected = totalsKind == kAnovaTotalAndUncorrected;
        const int64_t df = int64_t{modelDf} + residualDf;
        const double total =
            modelSs == kMissingReal || residualSs == kMissingReal ? kMissingReal : modelSs + residualSs;
        WriteTotalRow(uncorrected ? IDS_ANOVA_TOTAL : IDS_ANOVA_REGRESSION_AND_RESIDUAL, df, total, digits);
        WriteTotalRow(uncorrected ? IDS_ANOVA_UNCORRECTED_TOTAL : IDS_ANOVA_CORRECTED_TOTAL,
                      uncorrected ? df + 1 : df - 1, extraSs, digits);
    }
    WriteHtml("</tr>");
    EndReportTable();

    // Sums of squares that are no numbers (an overflow, a failed fit) or
    // negative give no F-ratio at all: one formed from them would pass for a
    // result.
    if (!Usable(modelSs) || !Usable(residualSs)) return;
    BeginReportTable(tableWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_ANOVA_F_RATIO);
    WriteHtml("</th><td class='r'>");
    const double modelMs = modelDf > 0 ? modelSs / modelDf : 0.0;
    const double residualMs = residualDf > 0 ? residualSs / residualDf : 0.0;
    if (residualSs == 0.0 || modelMs == 0.0 || residualMs == 0.0) {
        WriteUiLabel(kResultText, IDS_ANOVA_NOT_COMPUTED);
        WriteHtml("</tr>");
    } else {
        const double f = modelMs / residualMs;
        WriteNumberNowrap(f, digits);
        WriteHtml("</td></tr>");
        WriteHtml("<tr><th scope='row' class='thll' align='left'>");
        WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
        AddTableRowCount(-15);
        WriteHtml("</th>");
        double p = 0.0;
        if (!FProbability(false, modelDf, residualDf, f, p)) p = 0.0;
        WriteNumberCell(kSignificanceLevel, true, false, p, 4, false, 1);
        WriteHtml("</tr>");
    }
    EndReportTable();
}

void WriteStatisticRow(uint32_t stringId, double value)
{
    const int32_t digits = AnovaDigits(value, 0.0);
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, stringId);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(value, digits);
    WriteHtml("</td></tr>");
}
