// The pop-up text window over the test graph: its lines and its size, its
// place at the point or to the left of it, a right-to-left interface, the
// notices to the graph window, a creation that fails, and the box drawn
// into exported pictures at the place it has over the graph. The window
// on screen and an exported picture with the box drawn in are held
// against references reviewed once by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/base/fonts.h"
#include "app/graphs/graph_export.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/popup_text.h"
#include "common/test_folder.h"
#include "common/window_picture.h"
#include "element_pictures.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/user.h"
#include "tests/app/graphs/graph_output_fixture.h"
#include "tests/app/graphs/scatter_test_graph.h"

namespace {

using namespace graph_output;
using graph_pictures::Canvas;

bool g_rightToLeft = false;

class PopupText : public GraphOutput {
protected:
    void SetUp() override
    {
        GraphOutput::SetUp();
        g_rightToLeft = false;
        GraphWindowServices windows = GetGraphWindowServices();
        windows.RightToLeftUi = [] { return g_rightToLeft; };
        SetGraphWindowServices(windows);
        liveBefore_ = PopupTextRecordCount();
    }
    void TearDown() override
    {
        DestroyWindow(frame_);
        EXPECT_EQ(PopupTextRecordCount(), liveBefore_) << "every record went with its window";
        GraphOutput::TearDown();
    }
    static RECT Placed(HWND popup)
    {
        RECT r{};
        GetWindowRect(popup, &r);
        MapWindowPoints(nullptr, GetParent(popup), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // The outer width of a box for the text, measured as the window does.
    static int32_t TextExtent(HWND window, const std::u16string& text)
    {
        HDC dc = GetDC(window);
        LOGFONTW font{};
        BuildLogFont(kPopupFontPoints, 0, font);
        HFONT made = CreateFontIndirectW(&font);
        HGDIOBJ old = SelectObject(dc, made);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        DeleteObject(made);
        ReleaseDC(window, dc);
        return size.cx;
    }
    int32_t liveBefore_ = 0;
};

// A text's lines as the box shows them.
TEST(PopupLines, AreTheTextsCarriageReturnLinesCutToTheirLength)
{
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> lines;
    } const cases[] = {
        {u"A\r\nB", {u"A", u"B"}},
        {u"", {}},
        {u"Case 12\r", {u"Case 12"}},
        {u"\r\rx", {u"", u"", u"x"}},
        {u"\n\nx", {u"\nx"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitPopupText(WideView(std::u16string_view(c.text))), c.lines) << std::string(c.text, c.text + 2);
    // Any length: each line is cut to 263 characters, and ten thousand
    // lines are ten thousand lines.
    std::u16string text(100000, u'x');
    for (int i = 0; i < 9999; ++i) text += u"\ry";
    const std::vector<std::u16string> lines = SplitPopupText(WideView(std::u16string_view(text)));
    ASSERT_EQ(lines.size(), 10000u);
    EXPECT_EQ(lines.front(), std::u16string(kPopupLineLength, u'x'));
    EXPECT_EQ(lines.back(), u"y");
}

// The box is sized to its lines; at a point where it would run past the
// parent's right edge it ends at the point instead of starting there.
TEST_F(PopupText, TheBoxStartsAtThePointOrEndsThereNearTheRightEdge)
{
    HWND graph = OpenGraph(540, 400);
    RECT client{};
    GetClientRect(graph, &client);
    const int32_t border = GetSystemMetrics(SM_CXBORDER);
    const std::u16string text = u"Case 12\r\nX: 4.25";
    const int32_t widest = std::max(TextExtent(graph, u"Case 12"), TextExtent(graph, u"X: 4.25"));
    const int32_t width = widest + TextExtent(graph, u"  ") + 2 * border + 2;
    HWND popup = CreatePopupTextWindow(graph, 40, 30, WideView(std::u16string_view(text)));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(GetWindowLongW(popup, GWL_STYLE) & WS_VISIBLE);
    RECT r = Placed(popup);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, width);
    const PopupTextRecord* record = GetPopupTextRecord(popup);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->length, static_cast<int32_t>(text.size()) + 1);
    EXPECT_EQ(record->lines, (std::vector<std::u16string>{u"Case 12", u"X: 4.25"}));
    DestroyPopupTextWindow(popup);
    // Near the right edge: it ends at the point.
    const int32_t x = client.right - width / 2;
    popup = CreatePopupTextWindow(graph, x, 30, WideView(std::u16string_view(text)));
    r = Placed(popup);
    EXPECT_EQ(r.left, x - width);
    EXPECT_EQ(r.right, x);
    EXPECT_EQ(GetPopupTextRecord(popup)->x, x) << "the record keeps the point asked for";
    // New text: the box is measured again and goes back to the point.
    SetPopupText(popup, WideView(u"1"));
    r = Placed(popup);
    EXPECT_EQ(r.left, x);
    EXPECT_EQ(r.right - r.left, TextExtent(graph, u"1") + TextExtent(graph, u"  ") + 2 * border + 2);
    DestroyPopupTextWindow(popup);
    // An empty text is a box of borders only.
    popup = CreatePopupTextWindow(graph, 10, 10, WideView(u""));
    r = Placed(popup);
    EXPECT_EQ(r.bottom - r.top, 2 * GetSystemMetrics(SM_CYBORDER) + 2);
    DestroyPopupTextWindow(popup);
    DestroyPopupTextWindow(popup);
    EXPECT_EQ(popup, nullptr) << "a second destroy is harmless";
}

// In a right-to-left interface the point is counted from the right edge.
TEST_F(PopupText, ARightToLeftInterfaceMirrorsThePoint)
{
    HWND graph = OpenGraph(620, 400);
    RECT client{};
    GetClientRect(graph, &client);
    g_rightToLeft = true;
    HWND popup = CreatePopupTextWindow(graph, 100, 20, WideView(u"A"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetPopupTextRecord(popup)->x, client.right - 100);
    DestroyPopupTextWindow(popup);
}

// The graph window hears of the box when it comes and when it goes.
TEST_F(PopupText, TheGraphWindowKnowsItsBox)
{
    HWND graph = OpenGraph();
    GraphWindowState* state = GetGraphWindowState(graph);
    HWND popup = CreatePopupTextWindow(graph, 20, 20, WideView(u"Case 3"));
    EXPECT_EQ(state->popupTextWindow, popup);
    DestroyPopupTextWindow(popup);
    EXPECT_EQ(state->popupTextWindow, nullptr);
    // A box destroyed with its parent frees its record too (TearDown).
    CreatePopupTextWindow(graph, 20, 20, WideView(u"Case 4"));
}

// A creation that the system refuses leaves no record behind.
HHOOK g_hook = nullptr;
LRESULT CALLBACK RefusePopups(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        if (create && create->lpcs && create->lpcs->lpszClass &&
            std::u16string_view(create->lpcs->lpszClass) == kPopupTextClassName)
            return 1;
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST_F(PopupText, ARefusedCreationLeavesNoRecord)
{
    HWND graph = OpenGraph();
    g_hook = SetWindowsHookExW(WH_CBT, RefusePopups, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    const int32_t before = PopupTextRecordCount();
    EXPECT_EQ(CreatePopupTextWindow(graph, 20, 20, WideView(u"Case 3")), nullptr);
    UnhookWindowsHookEx(g_hook);
    EXPECT_EQ(PopupTextRecordCount(), before);
    EXPECT_EQ(GetGraphWindowState(graph)->popupTextWindow, nullptr);
}

// The window on screen, with its box, as reviewed.
TEST_F(PopupText, TheBoxOverTheGraphLooksAsReviewed)
{
    ShowWindow(frame_, SW_SHOW);
    HWND graph = OpenGraph();
    HWND popup = CreatePopupTextWindow(graph, 200, 90, WideView(u"Case 12\rX: 4.25\rY: 6.50"));
    ASSERT_NE(popup, nullptr);
    UpdateWindow(graph);
    qvtest::ExpectWindowMatchesReference(graph, std::string(QV_TEST_DATA_DIR) + "/popup_window_picture.png");
}

// --- The box in exported pictures --------------------------------------------

// An export of the graph with its box: the box at the place it has over
// the plot, in proportion to the picture's plot, in one and a half times
// the graph's font; as reviewed.
TEST_F(PopupText, AnExportedPictureHoldsTheBoxAtItsPlace)
{
    HWND graph = OpenGraph();
    HWND popup = CreatePopupTextWindow(graph, 200, 90, WideView(u"Case 12\rX: 4.25\rY: 6.50"));
    ASSERT_NE(popup, nullptr);
    const std::string folder = Folder("popup");
    Export.fileName = Wide(folder + "/with_box.png");
    Export.chosenIndex = kGraphFilePng;
    Export.width = 840;
    Export.height = 630;
    ASSERT_TRUE(SaveGraphAs(graph, GetGraphWindowState(graph)));
    Canvas picture(840, 630);
    HBITMAP loaded = QvLoadBitmapFile(Wide(folder + "/with_box.png").c_str());
    ASSERT_NE(loaded, nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, loaded);
    BitBlt(picture.dc, 0, 0, 840, 630, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(loaded);
    EXPECT_EQ(graph_pictures::CompareWithReference(picture, "popup_export_picture.png"), 0);
    // The box stands where the pop-up's client area stands over the plot:
    // its corner, the first pixel the box changes, lies at the same place
    // in the picture's plot as on the screen's plot.
    DestroyPopupTextWindow(popup);
    Export.fileName = Wide(folder + "/without_box.png");
    ASSERT_TRUE(SaveGraphAs(graph, GetGraphWindowState(graph)));
    Canvas without(840, 630);
    loaded = QvLoadBitmapFile(Wide(folder + "/without_box.png").c_str());
    ASSERT_NE(loaded, nullptr);
    source = CreateCompatibleDC(nullptr);
    old = SelectObject(source, loaded);
    BitBlt(without.dc, 0, 0, 840, 630, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(loaded);
    POINT corner{840, 630};
    for (int32_t y = 0; y < 630; ++y)
        for (int32_t x = 0; x < 840; ++x)
            if (GetPixel(picture.dc, x, y) != GetPixel(without.dc, x, y)) {
                corner.x = std::min<LONG>(corner.x, x);
                corner.y = std::min<LONG>(corner.y, y);
            }
    const RECT screen = LastScatterPlot(kOutputScreen);
    const RECT plot = LastScatterPlot(kOutputBitmap);
    const int32_t inX = 200 + GetSystemMetrics(SM_CXBORDER), inY = 90 + GetSystemMetrics(SM_CYBORDER);
    const double fx = double(inX - screen.left) / (screen.right - screen.left);
    const double fy = double(inY - screen.top) / (screen.bottom - screen.top);
    EXPECT_NEAR(corner.x, plot.left + fx * (plot.right - plot.left), 2.0);
    EXPECT_NEAR(corner.y, plot.top + fy * (plot.bottom - plot.top), 2.0);
}

} // namespace
