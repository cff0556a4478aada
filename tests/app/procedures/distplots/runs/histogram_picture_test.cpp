// The histogram's bars read back from its picture in SVG (a 1,200 x 900
// rendering): each bar at its device rectangle, a gap of 3/640 of the
// drawing's width on either side inside its class, the bars of discrete
// data centred on their values, every bar standing on zero, and a count too
// small for a pixel still 2 pixels tall.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/framework/script_settings.h"
#include "app/procedures/distplots/histogram.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "common/test_folder.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;
using distplots_svg::SvgShape;

constexpr int32_t kWidth = 1200, kHeight = 900;
// MulDiv(3, 1200, 640), rounded.
constexpr int32_t kGap = 6;

struct Bar {
    int32_t left, top, right, bottom;
};

std::vector<Bar> BarsOf(const std::vector<SvgShape>& shapes)
{
    std::vector<Bar> bars;
    for (const SvgShape& s : distplots_svg::Named(shapes, "rect")) {
        const int32_t x = static_cast<int32_t>(s.Number("x")), y = static_cast<int32_t>(s.Number("y"));
        const int32_t w = static_cast<int32_t>(s.Number("width")), h = static_cast<int32_t>(s.Number("height"));
        if (w < kWidth) bars.push_back({x, y, x + w, y + h});
    }
    return bars;
}

// The x of each X tick label, in drawing order (centred numbers; the Y
// labels end at their tick).
std::vector<int32_t> XTicksOf(const std::vector<SvgShape>& shapes)
{
    std::vector<int32_t> ticks;
    for (const SvgShape& s : distplots_svg::Named(shapes, "text")) {
        char* end = nullptr;
        std::strtod(s.text.c_str(), &end);
        if (s.text.empty() || !end || *end != 0 || s.Attribute("text-anchor") != "middle" || s.Has("transform"))
            continue;
        ticks.push_back(static_cast<int32_t>(s.Number("x")));
    }
    return ticks;
}

class HistogramPictures : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::HistogramNormalCurve, 0);
        WriteScriptSetting(ScriptSetting::HistogramRelative, 0);
    }
    std::vector<SvgShape> Picture(const std::vector<double>& values)
    {
        EXPECT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", values)}));
        RunIntoCapture(u"HISTOGRAM", {{u"VARIABLE", u"X"}});
        const CapturedGraph* graph = capture.LastGraph();
        if (!graph) {
            ADD_FAILURE() << "no histogram";
            return {};
        }
        return distplots_svg::RenderGraphSvg(graph->window, kWidth, kHeight,
                                             qvtest::ConfigFolder() + "/histogram.svg");
    }
};

// 1..5, the 2 twice: one class per value, each bar centred on its value.
TEST_F(HistogramPictures, DiscreteValuesHaveCentredBars)
{
    const std::vector<SvgShape> shapes = Picture({1, 2, 2, 3, 4, 5});
    const std::vector<Bar> bars = BarsOf(shapes);
    const std::vector<int32_t> ticks = XTicksOf(shapes);
    ASSERT_EQ(bars.size(), 5u);
    ASSERT_GE(ticks.size(), 5u);
    for (size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR((bars[i].left + bars[i].right) / 2.0, ticks[i], 1);
        EXPECT_EQ(bars[i].bottom, bars[0].bottom);
        if (i > 0) EXPECT_NEAR(bars[i].left - bars[i - 1].right, 2 * kGap, 1);
    }
    // The count of 2 stands twice as high as a count of 1.
    EXPECT_NEAR(bars[1].bottom - bars[1].top, 2 * (bars[0].bottom - bars[0].top), 1);
}

// 1, a thousand 3s and 5 twice: classes of width 2 whose bars fill them but
// for the gaps; the small counts are 2 pixels tall.
TEST_F(HistogramPictures, ClassBarsKeepTheirGapsAndTheSmallestHeight)
{
    std::vector<double> values(1000, 3.0);
    values.insert(values.end(), {1, 5, 5});
    const std::vector<SvgShape> shapes = Picture(values);
    const std::vector<Bar> bars = BarsOf(shapes);
    const std::vector<int32_t> ticks = XTicksOf(shapes);
    ASSERT_EQ(bars.size(), 3u);
    ASSERT_EQ(ticks.size(), 4u);
    for (size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(bars[i].left, ticks[i] + kGap, 1);
        EXPECT_NEAR(bars[i].right, ticks[i + 1] - kGap, 1);
        EXPECT_EQ(bars[i].bottom, bars[0].bottom);
    }
    EXPECT_EQ(bars[0].bottom - bars[0].top, 2);
    EXPECT_EQ(bars[2].bottom - bars[2].top, 2);
    EXPECT_GT(bars[1].bottom - bars[1].top, 100);
}

} // namespace
