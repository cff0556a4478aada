// Device contexts of windows and of the screen, and the window calls of
// painting. Window contexts draw on the surface the window layer gives;
// without the window layer these calls fail as for an unknown window.
#include "platform/gdi/window_dc.h"

#include "platform/core/last_error.h"
#include "platform/gdi/dc.h"
#include "platform/gdi_files.h"

using namespace qvplatform;
using namespace qvplatform::gdi;

namespace {

WindowHooks& Hooks()
{
    static WindowHooks hooks;
    return hooks;
}

HDC WindowContext(HWND window, bool whole)
{
    if (!window) {
        // The screen: drawing outside every window lands on its own buffer.
        auto dc = std::make_unique<DcObject>();
        dc->kind = DcKind::Screen;
        return AddDc(std::move(dc));
    }
    WindowSurface surface;
    if (!Hooks().surface || !Hooks().surface(window, whole, &surface))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, static_cast<HDC>(nullptr));
    auto dc = std::make_unique<DcObject>();
    dc->kind = DcKind::Window;
    dc->window = window;
    dc->surface = surface.pixels;
    dc->surfaceOrigin = surface.origin;
    dc->visible = surface.visible;
    return AddDc(std::move(dc));
}

template <typename T>
T NoWindowLayer(T value)
{
    return FailWith(ERROR_INVALID_WINDOW_HANDLE, value);
}

} // namespace

void qvplatform::gdi::SetWindowHooks(const WindowHooks& hooks) { Hooks() = hooks; }

HDC WINAPI GetDC(HWND window) { return WindowContext(window, false); }
HDC WINAPI GetWindowDC(HWND window) { return WindowContext(window, true); }

int WINAPI ReleaseDC(HWND, HDC handle)
{
    DcObject* dc = FindDc(handle);
    if (!dc || (dc->kind != DcKind::Window && dc->kind != DcKind::Screen)) return 0;
    RemoveDc(handle);
    return 1;
}

HWND WINAPI WindowFromDC(HDC handle)
{
    DcObject* dc = FindDc(handle);
    return dc ? dc->window : nullptr;
}

// Painting and invalidation belong to windows; they wait for the window
// layer's update regions and fail as for an unknown window until then.
HDC WINAPI BeginPaint(HWND, LPPAINTSTRUCT paint)
{
    if (paint) *paint = PAINTSTRUCT{};
    return NoWindowLayer(static_cast<HDC>(nullptr));
}
BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT*) { return NoWindowLayer(FALSE); }
BOOL WINAPI InvalidateRect(HWND, const RECT*, BOOL) { return NoWindowLayer(FALSE); }
BOOL WINAPI InvalidateRgn(HWND, HRGN, BOOL) { return NoWindowLayer(FALSE); }
BOOL WINAPI ValidateRect(HWND, const RECT*) { return NoWindowLayer(FALSE); }
BOOL WINAPI ValidateRgn(HWND, HRGN) { return NoWindowLayer(FALSE); }
BOOL WINAPI UpdateWindow(HWND) { return NoWindowLayer(FALSE); }
BOOL WINAPI RedrawWindow(HWND, const RECT*, HRGN, UINT) { return NoWindowLayer(FALSE); }
BOOL WINAPI GetUpdateRect(HWND, LPRECT rect, BOOL)
{
    if (rect) *rect = RECT{0, 0, 0, 0};
    return NoWindowLayer(FALSE);
}
int WINAPI GetUpdateRgn(HWND, HRGN, BOOL) { return NoWindowLayer(ERROR); }
int WINAPI ScrollWindowEx(HWND, int, int, const RECT*, const RECT*, HRGN, LPRECT, UINT) { return NoWindowLayer(ERROR); }
int WINAPI SetWindowRgn(HWND, HRGN, BOOL) { return NoWindowLayer(0); }
int WINAPI GetWindowRgn(HWND, HRGN) { return NoWindowLayer(ERROR); }
BOOL QvSaveWindowPicture(HWND, LPCWSTR) { return NoWindowLayer(FALSE); }

BOOL WINAPI ScrollDC(HDC handle, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect)
{
    // Moves pixels of the context by (dx, dy) inside the scroll rectangle
    // (and the clip rectangle); what is left uncovered is the update area.
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    Target target;
    if (!GetTarget(*dc, target) || !target.pixels) return FALSE;
    RECT area = scroll ? *scroll : RECT{0, 0, target.width, target.height};
    Region limit = Combine(Region::FromRect(area.left, area.top, area.right, area.bottom), DrawableRegion(*dc, target), RGN_AND);
    if (clip) limit = Combine(limit, Region::FromRect(clip->left, clip->top, clip->right, clip->bottom), RGN_AND);
    Region source = Region::FromRect(area.left, area.top, area.right, area.bottom);
    source = Combine(source, DrawableRegion(*dc, target), RGN_AND);
    Region moved = source;
    moved.Offset(dx, dy);
    const Region dest = Combine(moved, limit, RGN_AND);
    PixelBuffer& px = *target.pixels;
    // A copy of the source keeps overlapping moves right.
    const RECT box = source.Box();
    std::vector<uint32_t> copy;
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    if (bw > 0 && bh > 0) {
        copy.resize(static_cast<size_t>(bw) * bh);
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) copy[static_cast<size_t>(y) * bw + x] = px.Get(box.left + x + target.origin.x, box.top + y + target.origin.y);
        for (const Band& band : dest.Bands())
            for (int y = band.top; y < band.bottom; ++y)
                for (const Span& s : band.spans)
                    for (int x = s.left; x < s.right; ++x) {
                        const int sx = x - dx - box.left, sy = y - dy - box.top;
                        if (sx < 0 || sy < 0 || sx >= bw || sy >= bh) continue;
                        px.Set(x + target.origin.x, y + target.origin.y, copy[static_cast<size_t>(sy) * bw + sx]);
                    }
    }
    const Region uncovered = Combine(limit, dest, RGN_DIFF);
    if (update)
        if (RegionObject* r = FindRegion(update)) r->region = uncovered;
    if (updateRect) *updateRect = uncovered.Box();
    return TRUE;
}
