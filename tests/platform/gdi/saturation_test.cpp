// Coordinates near the ends of the 32-bit range, as damaged pictures hand
// them on: every sum of an edge and an inset, a pen's width or a text's
// advances sticks at the end of the range, so shapes far off draw nothing
// and shapes reaching in from far off draw only their visible part. (The
// sanitizer build turns any wrap into a failure.)
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "gdi_fixture.h"

using qvtest::Canvas;

namespace {

struct Case {
    const char* what;
    std::function<void(HDC)> draw;
    bool inks; // whether the visible 40 by 40 pixels change
};

TEST(Saturation, FarCoordinatesDrawOnlyWhatIsVisible)
{
    const std::vector<Case> cases = {
        {"a rectangle at the far end, with a wide pen", [](HDC dc) { Rectangle(dc, INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX); }, false},
        {"a rectangle reaching in from both ends", [](HDC dc) { Rectangle(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX); }, true},
        {"a line from the far corner", [](HDC dc) {
             MoveToEx(dc, INT_MIN, INT_MIN, nullptr);
             LineTo(dc, 20, 20);
         }, true},
        {"an ellipse of the whole range", [](HDC dc) { Ellipse(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX); }, true},
        {"a round rectangle with huge corners", [](HDC dc) { RoundRect(dc, -5, -5, 45, 45, INT_MAX, INT_MAX); }, true},
        {"text placed at the far end", [](HDC dc) { TextOutW(dc, INT_MAX - 2, INT_MAX - 2, u"far", 3); }, false},
        {"text with advances that overflow", [](HDC dc) {
             const INT advances[3] = {INT_MAX, INT_MAX, INT_MAX};
             ExtTextOutW(dc, 2, 2, 0, nullptr, u"abc", 3, advances);
         }, true},
        {"a frame around the range", [](HDC dc) {
             const RECT r{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
             FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         }, false},
        {"a clip moved past the end", [](HDC dc) {
             IntersectClipRect(dc, 0, 0, 40, 40);
             OffsetClipRgn(dc, INT_MAX, INT_MAX);
             Rectangle(dc, 0, 0, 40, 40);
         }, false},
    };
    for (const Case& c : cases) {
        Canvas canvas(40, 40);
        canvas.Fill(RGB(255, 255, 255));
        const std::string before = canvas.Snapshot();
        const int saved = SaveDC(canvas.dc);
        const LOGBRUSH ink{BS_SOLID, RGB(0, 0, 0), 0};
        HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1000000, &ink, 0, nullptr);
        SelectObject(canvas.dc, wide);
        SelectObject(canvas.dc, GetStockObject(GRAY_BRUSH));
        c.draw(canvas.dc);
        RestoreDC(canvas.dc, saved);
        DeleteObject(wide);
        EXPECT_EQ(canvas.Snapshot() != before, c.inks) << c.what;
    }
}

} // namespace
