// The routines several graphs share: the equation text of a fit, the
// emptiest corner for the info box, the info box's set-up, distinct series
// markers in rounds of 24, and the selection frame drawn and erased.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/graphs/graph_record.h"
#include "app/graphs/shared_routines.h"
#include "common/english_bundle.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "tests/common/memory_bitmap.h"

namespace {

// Checks the helpers that graphs share by calling them directly and comparing the text, record
// bytes or style entries they leave. The fixture loads the English strings, makes them the source
// of user interface text, and supplies a zeroed graph record. The marker tests work in that
// record's style table, where entries 500 to 599 hold one marker for each of 100 series. The
// selection frame test stands apart: it starts GDI+ itself and reads pixels from a memory bitmap.
class SharedRoutinesTest : public testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // The address of the member is handed over, not the handle, so the source has to be reset
        // before the fixture goes away.
        SetUiStringLibrarySource(&english_);
        record_ = std::make_unique<GraphRecord>();
        std::memset(record_->bytes, 0, sizeof record_->bytes);
    }
    void TearDown() override
    {
        // The string source is cleared before its library is freed, so that no lookup can reach an
        // unloaded module.
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
    }
    std::u16string Equation(int32_t kind, double b, double a, double c, uint32_t capacity = 200)
    {
        // The buffer starts full of '#', so text that was not properly ended would show up in the
        // comparison.
        std::vector<WCHAR> text(capacity, u'#');
        FormatRegressionEquation(kind, b, a, c, WideSpan(text.data(), capacity));
        return std::u16string(text.data(), WideView(text.data(), capacity).length());
    }
    HMODULE english_ = nullptr;
    std::unique_ptr<GraphRecord> record_;
};

TEST_F(SharedRoutinesTest, EquationNamesTheModelAndItsCoefficients)
{
    // Numbers as the report writer gives 3 significant digits.
    EXPECT_EQ(Equation(2, 0.5, 1.25, 0), u"y = 1.250 + 0.500 x");
    // Kind 3 takes the logarithm of x, kind 4 that of y, and kind 5 both. The slope b is passed
    // before the intercept a, though the text shows them the other way round.
    EXPECT_EQ(Equation(3, 2, -1, 0), u"y = -1.000 + 2.000 log(x)");
    EXPECT_EQ(Equation(4, 2, 1, 0), u"log(y) = 1.000 + 2.000 x");
    EXPECT_EQ(Equation(5, 2, 1, 0), u"log(y) = 1.000 + 2.000 log(x)");
    EXPECT_EQ(Equation(1, 2, 1, 3), u"y = 1.000 + 2.000 x + 3.000 x\u00B2");
    // The quadratic term belongs to kind 1 alone.
    EXPECT_EQ(Equation(0, 2, 1, 3), u"y = 1.000 + 2.000 x");
}

TEST_F(SharedRoutinesTest, EquationIsCutAtTheCapacity)
{
    // The capacity includes the terminator: 8 leaves room for the 7 characters of "y = 1.0", and 1
    // for no text at all.
    EXPECT_EQ(Equation(1, 2, 1, 3, 8), u"y = 1.0");
    EXPECT_EQ(Equation(1, 2, 1, 3, 1), u"");
}

TEST_F(SharedRoutinesTest, LegendGoesToTheEmptiestCorner)
{
    // Corners are 1 upper left, 2 upper right, 3 lower left and 4 lower right. Equal counts are
    // settled in the order 2, 3, 1, 4. In the last case the counts for corners 1 to 4 are 1, 2, 2
    // and 2, so corner 1 wins although it comes third in that order.
    struct Case {
        const char* name;
        std::vector<LegendPoint> points;
        int32_t corner;
    };
    const Case cases[] = {
        {"no points: upper right", {}, 2},
        {"all upper right: lower left first", {{9, 9}, {8, 8}}, 3},
        {"upper right and lower left taken", {{9, 9}, {1, 1}}, 1},
        {"only lower right free", {{9, 9}, {1, 1}, {1, 9}}, 4},
        {"ties go to upper right", {{9, 9}, {1, 1}, {1, 9}, {9, 1}}, 2},
        // On the centre lines a point counts right and upper.
        {"centre counts upper right", {{5, 5}}, 3},
        {"fewest wins", {{9, 9}, {9, 8}, {1, 1}, {1, 2}, {1, 9}, {9, 1}, {9, 2}}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PickLegendCorner(static_cast<int32_t>(c.points.size()), 0, 10, 0, 10, c.points.data()), c.corner)
            << c.name;
    }
    // Without a point array the count of 5 is ignored and the answer is the same as for no points.
    EXPECT_EQ(PickLegendCorner(5, 0, 10, 0, 10, nullptr), 2);
}

TEST_F(SharedRoutinesTest, InitLegendSpecSetsUpAFreeBox)
{
    GraphRecord& r = *record_;
    // Old text and a non-zero fraction are planted first, so that the checks below show them being
    // cleared and not merely never set.
    std::memset(r.bytes + kLegendFreeTextOffset, 0x41, 2 * kLegendFreeTextCapacity);
    SetRecordDouble(r, kLegendXFractionOffset, 0.5);
    InitLegendSpec(r, u"y = 1 + 2 x", 4, 3);
    WCHAR text[401] = {};
    GetRecordText(r, kLegendFreeTextOffset, kLegendFreeTextCapacity, text);
    EXPECT_EQ(std::u16string(text), u"y = 1 + 2 x");
    // The text has 11 characters of 2 bytes, so from byte 22 on the whole field must be zero, with
    // nothing left of the 0x41 filling.
    for (uint32_t i = 2 * 11; i < 2 * kLegendFreeTextCapacity; ++i) ASSERT_EQ(r.bytes[kLegendFreeTextOffset + i], 0);
    EXPECT_EQ(GetRecordByte(r, kLegendPresentOffset), 1);
    EXPECT_EQ(GetRecordByte(r, kLegendTextModeOffset), 1);
    EXPECT_EQ(GetRecordByte(r, kLegendInitialisedOffset), 1);
    EXPECT_EQ(GetRecordDouble(r, kLegendXFractionOffset), 0.0);
    EXPECT_EQ(GetRecordByte(r, kLegendPlacementOffset), 4);
    EXPECT_EQ(GetRecordByte(r, kLegendAnchorOffset), 3);

    // The same record is used again, so the text mode must go back from 1 to 0 when the text is
    // empty.
    InitLegendSpec(r, u"", 4, 2);
    EXPECT_EQ(GetRecordByte(r, kLegendTextModeOffset), 0);
}

TEST_F(SharedRoutinesTest, NextUnusedSeriesStyleStartsANewRoundWhenAllAreUsed)
{
    // Bit n stands for marker n. With 0, 1 and 3 taken the lowest free one is 2, and the mask is
    // unchanged: marking the result as used is left to the caller.
    uint32_t used = 0b1011;
    EXPECT_EQ(NextUnusedSeriesStyle(used), 2);
    EXPECT_EQ(used, 0b1011u);
    // With bits 0 to 23 all set, the mask is cleared and the count starts again at 0.
    used = (1u << 24) - 1;
    EXPECT_EQ(NextUnusedSeriesStyle(used), 0);
    EXPECT_EQ(used, 0u);
    used = (1u << 23) - 1;
    EXPECT_EQ(NextUnusedSeriesStyle(used), 23);
}

TEST_F(SharedRoutinesTest, SeriesMarkersBecomeDistinctInRoundsOf24)
{
    uint8_t* table = GraphStyleTable(*record_);
    MakeSeriesStylesDistinct(*record_);
    // The zeroed table makes every series a repeat, so the markers run 0 to 23 and start over:
    // series 24 gets 0 and series 99 gets 3.
    for (uint32_t series = 0; series < 100; ++series) ASSERT_EQ(table[500 + series], series % 24) << series;

    // Unique values stay where they are; a repeat takes the lowest free one.
    std::memset(table + 500, 0, 100);
    table[500] = 5;
    table[501] = 5;
    table[502] = 0;
    table[503] = 5;
    MakeSeriesStylesDistinct(*record_);
    // Series are settled in order. The first 5 stays, the second becomes 0, the 0 after it is then
    // itself a repeat and becomes 1, and the last two take 2 and 3.
    EXPECT_EQ(std::vector<uint8_t>(table + 500, table + 505), (std::vector<uint8_t>{5, 0, 1, 2, 3}));
}

TEST_F(SharedRoutinesTest, ValuesOutsideTheRoundsAndOutlineColoursAreLeftAlone)
{
    uint8_t* table = GraphStyleTable(*record_);
    for (uint32_t series = 0; series < 100; ++series) {
        table[500 + series] = static_cast<uint8_t>(24 + series % 3 * 100); // 24, 124, 224
        table[600 + series] = 7;
    }
    // The only pair within 0..23: the first keeps 1, the second takes 0, since values of 24 and
    // above do not count as used.
    table[510] = 1;
    table[511] = 1;
    MakeSeriesStylesDistinct(*record_);
    for (uint32_t series = 0; series < 100; ++series) {
        if (series == 10 || series == 11) continue;
        ASSERT_EQ(table[500 + series], 24 + series % 3 * 100) << series;
        ASSERT_EQ(table[600 + series], 7) << series;
    }
    EXPECT_EQ(table[510], 1);
    EXPECT_EQ(table[511], 0);
}

TEST(SelectionFrame, GreyFrameWithCornerHandlesThroughGdiplus)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    auto canvas = std::make_unique<qvtest::MemoryBitmap>(80, 60);
    canvas->Fill(RGB(255, 255, 255));
    HDC dc = canvas->dc;
    Gdiplus::GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(dc, &graphics), Gdiplus::Ok);
    GdipSetPageUnit(graphics, Gdiplus::UnitPixel);
    // Given corner to corner the wrong way round.
    DrawSelectionFrame(nullptr, graphics, RECT{60, 50, 10, 10});
    // The graphics object is deleted before GetPixel reads the bitmap, because GDI+ may hold
    // drawing back until then; it must also be gone before GDI+ is shut down.
    GdipDeleteGraphics(graphics);

    const COLORREF grey = RGB(128, 128, 128);
    EXPECT_EQ(GetPixel(dc, 35, 10), grey);  // top edge
    EXPECT_EQ(GetPixel(dc, 60, 30), grey);  // right edge
    // The handles reach beyond the frame: this pixel is 2 left of the corner at (10, 10), and the
    // next one 2 right of the corner at (60, 50).
    EXPECT_EQ(GetPixel(dc, 8, 9), grey);    // left side of the top-left handle
    EXPECT_EQ(GetPixel(dc, 62, 51), grey);  // right side of the bottom-right handle
    EXPECT_EQ(GetPixel(dc, 35, 30), RGB(255, 255, 255)); // not filled
    EXPECT_EQ(GetPixel(dc, 5, 30), RGB(255, 255, 255));
    canvas.reset();
    GdiplusShutdown(token);
}

} // namespace
