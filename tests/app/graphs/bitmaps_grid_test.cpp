// The data window's colour-swap mode through the bitmaps' own colour
// exchange: the current-cell frame and the selection undo themselves to
// the pixel, and the selection shows in the selection colour.
#include <vector>

#include "app/graphs/bitmaps.h"
#include "app/worksheet/colour_swap.h"
#include "app/worksheet/grid_marks.h"
#include "app/worksheet/grid_paint.h"
#include "tests/app/worksheet/window_parts_fixture.h"

namespace worksheet_test {
namespace {

class GridColourSwap : public WindowPartsTest {
protected:
    void SetUp() override
    {
        WindowPartsTest::SetUp();
        SetSwapColorsInRect(SwapColorsInRect);
    }
    void TearDown() override
    {
        SetSwapColorsInRect(nullptr);
        WindowPartsTest::TearDown();
    }
    static std::vector<COLORREF> Pixels(HWND pane)
    {
        RECT rc{};
        GetClientRect(pane, &rc);
        HDC dc = GetDC(pane);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x) pixels.push_back(GetPixel(dc, x, y));
        ReleaseDC(pane, dc);
        return pixels;
    }
};

TEST_F(GridColourSwap, TheFrameAndTheSelectionSwapAndComeBackToThePixel)
{
    SetCellText(0, 1, WideSpan(std::u16string(u"12.5").data(), 5));
    ASSERT_NE(Open(), nullptr);
    UpdateWindow(DataWin.dataWindow);
    ASSERT_TRUE(DataWin.colourSwapMode);
    const HWND pane = DataWin.leftPane;
    const std::vector<COLORREF> start = Pixels(pane);

    ToggleCurrentCellFrame(pane, nullptr, true);
    EXPECT_NE(Pixels(pane), start) << "the frame shows";
    ToggleCurrentCellFrame(pane, nullptr, true);
    EXPECT_EQ(Pixels(pane), start) << "the frame toggled twice";

    // Where the window colour was the selection colour stands, not the
    // inverted colour.
    const int32_t x = GridColumnLeft(pane, 1) + 6;
    const int32_t y = GridBandTop(3) + 4;
    InvertSelection(1, 3, 2, 4);
    HDC dc = GetDC(pane);
    EXPECT_EQ(GetPixel(dc, x, y), GetSelectionColour());
    ReleaseDC(pane, dc);
    EXPECT_TRUE(DataWin.colourSwapMode) << "the swap was done, so the mode stays";
    InvertSelection(1, 3, 2, 4);
    EXPECT_EQ(Pixels(pane), start) << "the selection toggled twice";
}

} // namespace
} // namespace worksheet_test
