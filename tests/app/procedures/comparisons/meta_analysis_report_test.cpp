// The width of a meta-analysis page by kind and report language: the
// continuous kind is wider in Japanese, the correlation kind in Polish.
#include "app/framework/report_text.h"
#include "app/procedures/comparisons/meta_analysis_record.h"
#include "app/procedures/comparisons/meta_analysis_report.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The report language the services answer for.
std::u16string g_language;

// GetValueForLanguage's rule for the one language: "code:value" items.
int32_t ValueFor(int32_t defaultValue, WideView list)
{
    std::u16string text(list.data(), list.capacity());
    text = text.substr(0, text.find(u'\0'));
    const std::u16string key = g_language + u":";
    const size_t at = text.find(key);
    if (g_language.empty() || at == std::u16string::npos) return defaultValue;
    return std::stoi(std::string(text.begin() + static_cast<long>(at + key.size()), text.end()));
}

TEST(MetaAnalysisReportWidth, FollowsTheKindAndTheReportLanguage)
{
    ReportTextServices services{};
    services.ValueForReportLanguage = ValueFor;
    SetReportTextServices(services);
    struct Case
    {
        const char16_t* language;
        int32_t kind;
        int32_t width;
    };
    const Case cases[] = {
        {u"", kMetaOddsRatio, 750},          {u"", kMetaRelativeRisk, 780},
        {u"", kMetaRiskDifference, 780},     {u"", kMetaContinuousMeasure, 780},
        {u"ja", kMetaContinuousMeasure, 790}, {u"pl", kMetaContinuousMeasure, 780},
        {u"", kMetaCorrelation, 750},        {u"pl", kMetaCorrelation, 760},
        {u"ja", kMetaCorrelation, 750},      {u"ja", kMetaOddsRatio, 750},
        {u"", 77, 750},
    };
    for (const Case& c : cases) {
        g_language = c.language;
        EXPECT_EQ(MetaAnalysisReportWidth(c.kind), c.width)
            << std::string(g_language.begin(), g_language.end()) << " kind " << c.kind;
    }
    g_language.clear();
    SetReportTextServices(ReportTextServices{});
}

} // namespace
