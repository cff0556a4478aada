#include "app/base/dialog_placement.h"

#include "platform/user.h"

WCHAR DialogClassName[kNameCapacity] = {};

namespace {

// Keeps a window of the size inside the virtual screen: an edge past the
// screen's width or height moves it back, then it goes no further left or
// up than the screen's origin.
void FitOnScreen(int32_t& x, int32_t& y, int32_t width, int32_t height)
{
    const int32_t left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int32_t top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int32_t screenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (x + width > screenWidth) x = screenWidth - width;
    if (y + height > screenHeight) y = screenHeight - height;
    if (x < left) x = left;
    if (y < top) y = top;
}

} // namespace

void CentreInWindow(HWND window, int32_t width, int32_t height, int32_t& x, int32_t& y)
{
    int32_t areaWidth = 0;
    int32_t areaHeight = 0;
    RECT client{};
    const bool inWindow = window && GetClientRect(window, &client);
    if (inWindow) {
        areaWidth = client.right - client.left;
        areaHeight = client.bottom - client.top;
    } else {
        areaWidth = GetSystemMetrics(SM_CXSCREEN);
        areaHeight = GetSystemMetrics(SM_CYSCREEN);
    }
    POINT corner{areaWidth / 2 - width / 2, areaHeight / 2 - height / 2 - 80};
    if (inWindow) ClientToScreen(window, &corner);
    x = corner.x;
    y = corner.y;
    FitOnScreen(x, y, width, height);
}
