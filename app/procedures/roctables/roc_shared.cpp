#include "app/procedures/roctables/roc_shared.h"

#include <algorithm>

#include "app/base/number_format.h"
#include "app/framework/report_text.h"
#include "app/probability/incomplete_gamma.h"
#include "app/statsupport/roc_curve.h"

void RocAreaInterval(int32_t method, double area, double standardError, int32_t n, double& lower, double& upper)
{
    if (method == 0) {
        BinomialExactConfidenceInterval(95.0, static_cast<double>(n), area, lower, upper);
        if (upper < area) upper = 1.0;
        return;
    }
    lower = std::max(0.0, area - 1.96 * standardError);
    upper = std::min(1.0, area + 1.96 * standardError);
}

void WriteRocCriterionText(double criterion, double lowestValue, WideView direction)
{
    if (criterion == kMissingReal) {
        WriteReportText(kResultText, WideView(u"-"));
        return;
    }
    const bool turned = direction.at(0) == u'<' && direction.at(1) == u'=';
    double value = criterion;
    const char16_t* sign = turned ? u"&le;" : u">";
    if (criterion == kBelowAllCriterion) {
        value = lowestValue;
        sign = turned ? u"&lt;" : u"&ge;";
    }
    WriteReportText(kResultText, WideView(sign));
    WCHAR text[kNameCapacity] = {};
    FormatReal(2, value, kAutomaticDecimals, WideSpan(text, kNameCapacity));
    TrimTrailingZeros(WideSpan(text, kNameCapacity));
    WriteReportText(kResultText, WideView(text));
}
