// Graph text: what is never drawn or hit, the hit box about the point, the
// allowance for trailing blanks, and the SVG text element a context of
// output kind SVG writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/svg_writer.h"
#include "app/graphs/text_drawing.h"
#include "common/test_folder.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/metafile.h"
#include "tests/app/graphs/drawing_fixture.h"

namespace {

constexpr int32_t kTextCode = 16;

class GraphText : public GraphDrawingTest {
protected:
    void SetUp() override
    {
        GraphDrawingTest::SetUp();
        dc_ = CreateCompatibleDC(nullptr);
        CreateDrawContext(nullptr, context_, dc_, table_, 600, 400);
        ASSERT_NE(context_, nullptr);
        context_->outputKind = kOutputBitmap;
        SetDrawFont(context_, u"DejaVu Sans", 1600, 0);
    }
    void TearDown() override
    {
        FreeDrawContext(context_);
        DeleteDC(dc_);
        GraphDrawingTest::TearDown();
    }
    // Whether a text drawn in hit-test mode is hit at the point.
    bool Hits(int32_t alignment, int32_t x, int32_t y, const char16_t* text, int32_t hx, int32_t hy,
              int32_t code = kTextCode)
    {
        context_->hitTestFlag = 1;
        context_->hitX = hx;
        context_->hitY = hy;
        context_->hitElement = -1;
        DrawTextAt(context_, alignment, x, y, WideView(text, static_cast<uint32_t>(std::u16string_view(text).size())),
                   code);
        context_->hitTestFlag = 0;
        return context_->hitElement == code;
    }
    HDC dc_ = nullptr;
    DrawContext* context_ = nullptr;
};

TEST_F(GraphText, EmptyTextMeasuresNothingAndIsNeverHit)
{
    int32_t width = -7, height = -7;
    EXPECT_EQ(MeasureText(context_, WideView(u""), width, height), 0);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -7);
    EXPECT_FALSE(Hits(1, 100, 50, u"", 100, 50));
}

TEST_F(GraphText, TextInTheBackgroundColourIsNeitherDrawnNorHit)
{
    context_->styleTable[kTextCode] = context_->styleTable[21];
    ASSERT_FALSE(ElementDiffersFromBackground(context_, kTextCode));
    EXPECT_FALSE(Hits(1, 100, 50, u"Mean", 102, 45));
}

// The box of an unrotated text by alignment, from its measured extent: the
// edges hit, one unit beyond does not.
TEST_F(GraphText, HitBoxOfUnrotatedTextFollowsTheAlignment)
{
    int32_t w = 0, h = 0;
    MeasureText(context_, WideView(u"Median"), w, h);
    ASSERT_GT(w, 10);
    ASSERT_GT(h, 5);
    struct Case {
        int32_t alignment;
        int32_t left;  // of the box, for a text at x = 100
    };
    const Case cases[] = {{1, 100}, {3, 100 - w}, {2, 100 - w / 2 - 1}, {-1, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        EXPECT_TRUE(Hits(c.alignment, 100, 50, u"Median", c.left, 50 - h));
        EXPECT_TRUE(Hits(c.alignment, 100, 50, u"Median", c.left + w, 50));
        EXPECT_FALSE(Hits(c.alignment, 100, 50, u"Median", c.left + w + 1, 50));
        EXPECT_FALSE(Hits(c.alignment, 100, 50, u"Median", c.left - 1, 50));
        EXPECT_FALSE(Hits(c.alignment, 100, 50, u"Median", c.left, 51));
    }
}

TEST_F(GraphText, TextTurnedUpIsHitAlongItsHeight)
{
    int32_t w = 0, h = 0;
    MeasureText(context_, WideView(u"Weight"), w, h);
    SetTextRotation(context_, 900);
    EXPECT_TRUE(Hits(1, 100, 200, u"Weight", 100 - h, 200 - w));
    EXPECT_FALSE(Hits(1, 100, 200, u"Weight", 100, 201));
    // Right-aligned at 90 degrees the text hangs below the point.
    EXPECT_TRUE(Hits(3, 100, 200, u"Weight", 100 - h, 200 + w));
    EXPECT_FALSE(Hits(3, 100, 200, u"Weight", 101, 200));
}

TEST_F(GraphText, TrailingBlanksAddAnAllowanceToTheResultOnly)
{
    int32_t w2 = 0, h2 = 0, w = 0, h = 0;
    const int32_t bare = MeasureText(context_, WideView(u"ab"), w2, h2);
    const int32_t padded = MeasureText(context_, WideView(u"ab  "), w, h);
    EXPECT_EQ(bare, w2);
    EXPECT_EQ(w, w2);
    EXPECT_EQ(h, h2);
    EXPECT_EQ(padded, w2 + GetAverageCharWidth(context_) * 4 / 3);
}

TEST_F(GraphText, SvgOutputWritesOneTextElement)
{
    const std::string path = qvtest::ConfigFolder() + "/text.svg";
    const std::u16string name(path.begin(), path.end());
    ASSERT_TRUE(BeginSvgFile(WideView(name.data(), static_cast<uint32_t>(name.size())), 600, 400));
    context_->outputKind = kOutputSvg;
    SetDrawFont(context_, u"DejaVu Sans", 1600, 0);
    int32_t w = 0, h = 0;
    MeasureText(context_, WideView(u"A&B"), w, h);
    DrawTextAt(context_, 2, 300, 100, WideView(u"A&B"), kTextCode);
    // Text in the background colour leaves no element.
    DrawTextAt(context_, 2, 300, 100, WideView(u"hidden"), 21);
    ASSERT_TRUE(EndSvgFile());
    const std::string file = qvtest::ReadFile(path);
    const std::string y = std::to_string(100 - h / 4);
    const std::string size = std::to_string(GetTextLineHeight(context_) * 10 / 12);
    EXPECT_NE(file.find("<text x='300' y='" + y + "'  fill='#"), std::string::npos) << file;
    EXPECT_NE(file.find("text-anchor='middle' style='font-size:" + size + "px;font-family:"), std::string::npos)
        << file;
    EXPECT_NE(file.find(">A&amp;B</text>"), std::string::npos) << file;
    EXPECT_EQ(file.find("hidden"), std::string::npos);
}

// The reference points of the text records of an EMF drawn by the
// scene, in drawing order.
template <typename Scene>
std::vector<POINT> EmfTextPoints(const uint8_t* table, Scene scene)
{
    std::vector<POINT> points;
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, recorder, table, 600, 400);
    if (context == nullptr) return points;
    context->outputKind = kOutputEmf;
    SetDrawFont(context, u"DejaVu Sans", 1600, 0);
    scene(context);
    FreeDrawContext(context);
    HENHMETAFILE emf = CloseEnhMetaFile(recorder);
    std::vector<uint8_t> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
    DeleteEnhMetaFile(emf);
    for (size_t at = 0; at + 8 <= bytes.size();) {
        uint32_t type = 0, size = 0;
        std::memcpy(&type, &bytes[at], 4);
        std::memcpy(&size, &bytes[at + 4], 4);
        if (size < 8) break;
        // EMR_EXTTEXTOUTW: the reference point follows the bounds, the
        // graphics mode and the two scales.
        if (type == 84 && at + 44 <= bytes.size()) {
            POINT p{};
            std::memcpy(&p.x, &bytes[at + 36], 4);
            std::memcpy(&p.y, &bytes[at + 40], 4);
            points.push_back(p);
        }
        at += size;
    }
    return points;
}

// Metafile text stands bottom-left at a point moved by the alignment:
// right-aligned text ends 2 units left of x, and every unrotated text
// sits 2 units above y.
TEST_F(GraphText, MetafileTextIsPlacedByItsAlignment)
{
    int32_t w = 0, h = 0;
    int32_t measuredWidth = 0;
    const std::vector<POINT> points = EmfTextPoints(table_, [&](DrawContext* context) {
        MeasureText(context, WideView(u"Total"), w, h);
        measuredWidth = w;
        DrawTextAt(context, 1, 100, 50, WideView(u"Total"), kTextCode);
        DrawTextAt(context, 2, 100, 50, WideView(u"Total"), kTextCode);
        DrawTextAt(context, 3, 100, 50, WideView(u"Total"), kTextCode);
    });
    ASSERT_EQ(points.size(), 3u);
    ASSERT_GT(measuredWidth, 0);
    EXPECT_EQ(points[0].x, 100);
    EXPECT_EQ(points[1].x, 100 - measuredWidth / 2);
    EXPECT_EQ(points[2].x, 100 - measuredWidth - 2);
    for (const POINT& p : points) EXPECT_EQ(p.y, 48);
}

TEST_F(GraphText, ShadowedTextIsDrawnTwiceTheGreyCopyBelowRight)
{
    const std::vector<POINT> points = EmfTextPoints(table_, [](DrawContext* context) {
        context->textShadowFlag = 1;
        DrawTextAt(context, 1, 100, 50, WideView(u"Total"), kTextCode);
    });
    ASSERT_EQ(points.size(), 2u);
    EXPECT_GT(points[0].x, 100);
    EXPECT_EQ(points[0].x - points[1].x, points[0].y - points[1].y);
    EXPECT_EQ(points[1].x, 100);
}

} // namespace
