// Device contexts: creation, saved states, caps, mapping modes, layout,
// drawing modes and clipping.
#include "platform/gdi/dc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "platform/core/last_error.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/print.h"
#include "platform/gdi/window_dc.h"
#include "platform/metafile.h"
#include "platform/user.h"
#include "platform/user/system_values.h"

namespace qvplatform::gdi {

// Holds the coordinate, mode and clip state of device contexts and turns a context into something
// that can be drawn on. The WINAPI functions look up the handle, check their arguments and then
// read or change the DcObject's state; many setters also pass the call to a metafile recorder if
// the handle has one. Logical points are scaled by the window and viewport extents and then
// mirrored for right-to-left layout. The clip is kept in device pixels, so logical rectangles are
// converted before they are combined with it. GetTarget finds the pixels or printer page behind a
// context, and DrawableRegion gives the part of it that may be touched.
ScreenMetrics Screen()
{
    // The screen the window layer's host shows.
    ScreenMetrics metrics;
    metrics.width = GetSystemMetrics(SM_CXSCREEN);
    metrics.height = GetSystemMetrics(SM_CYSCREEN);
    metrics.dpi = static_cast<int>(ScreenDpi());
    // The resolution is used as a divisor for the physical screen size in GetDeviceCaps, so it
    // must stay above zero.
    if (metrics.dpi <= 0) metrics.dpi = 96;
    return metrics;
}

// Screen contexts all share this one buffer. Its size is fixed by the first call, so a later
// change of screen size does not alter it, and call_once keeps two threads from building it
// together.
PixelBuffer* ScreenSurface()
{
    // The screen outside any window: a real buffer, made when first drawn on.
    static std::vector<uint8_t> storage;
    static PixelBuffer screen;
    static std::once_flag once;
    std::call_once(once, [] {
        screen.width = Screen().width;
        screen.height = Screen().height;
        screen.bitsPerPixel = 32;
        screen.stride = static_cast<int>(DibStride(screen.width, 32));
        // The storage is sized once and not touched again, which keeps the bits pointer valid for
        // the life of the program.
        storage.assign(screen.ByteSize(), 0);
        screen.bits = storage.data();
    });
    return &screen;
}

// Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3, and clamps what an int cannot
// hold. NaN is tested first because it fails both range comparisons and would reach lround.
int SaturateToInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(std::lround(value));
}

// Subtracts the window origin, scales by viewport over window extent, then adds the viewport
// origin. With extents of 254 and 96 and both origins at zero, x = 508 gives 192. The result is
// neither rounded nor mirrored; PixelToDevice and EdgeToDevice do that. The window extent must not
// be zero, which the extent setters ensure by refusing zero.
double LogicalToDeviceX(const DcObject& dc, double x)
{
    const DcState& s = dc.state;
    return (x - s.windowOrg.x) * s.viewportExt.cx / static_cast<double>(s.windowExt.cx) + s.viewportOrg.x;
}

// Same as for x, but the metric and English modes have a negative viewport extent here, so a
// larger logical y gives a smaller device y.
double LogicalToDeviceY(const DcObject& dc, double y)
{
    const DcState& s = dc.state;
    return (y - s.windowOrg.y) * s.viewportExt.cy / static_cast<double>(s.windowExt.cy) + s.viewportOrg.y;
}

// Uses the horizontal scale alone and ignores the origins, since a length has no position. The
// absolute value keeps it positive when an extent is negative.
double LogicalToDeviceLength(const DcObject& dc, double length)
{
    const DcState& s = dc.state;
    return std::abs(length * s.viewportExt.cx / static_cast<double>(s.windowExt.cx));
}

// The size in device pixels that mirroring and clipping measure against. A memory context takes it
// from the bitmap selected at the moment, so selecting another bitmap changes it; with no bitmap
// found it counts as one pixel.
SIZE DeviceSize(DcObject& dc)
{
    switch (dc.kind) {
    case DcKind::Memory:
        if (BitmapObject* b = FindBitmap(dc.state.bitmap)) return {b->pixels.width, b->pixels.height};
        return {1, 1};
    case DcKind::Printer:
    case DcKind::Information: return PrinterPageSize(dc);
    case DcKind::Screen: return {Screen().width, Screen().height};
    case DcKind::Window:
    case DcKind::Metafile: return dc.deviceSize;
    }
    return {0, 0};
}

namespace {

bool Mirrored(const DcObject& dc) { return (dc.state.layout & LAYOUT_RTL) != 0; }

} // namespace

// Maps a point that names a pixel. In a mirrored context 100 wide, pixel 0 becomes pixel 99, hence
// the extra one subtracted. Rectangle edges need EdgeToDevice instead.
POINT PixelToDevice(DcObject& dc, int x, int y)
{
    POINT p{SaturateToInt(LogicalToDeviceX(dc, x)), SaturateToInt(LogicalToDeviceY(dc, y))};
    if (Mirrored(dc)) p.x = SaturateToInt(DeviceSize(dc).cx - 1.0 - p.x);
    return p;
}

// Maps a boundary between pixels. In a mirrored context 100 wide, edge 0 becomes edge 100, so a
// rectangle from 0 to 10 covers 90 to 100 and keeps its width.
POINT EdgeToDevice(DcObject& dc, int x, int y)
{
    POINT p{SaturateToInt(LogicalToDeviceX(dc, x)), SaturateToInt(LogicalToDeviceY(dc, y))};
    if (Mirrored(dc)) p.x = SaturateToInt(static_cast<double>(DeviceSize(dc).cx) - p.x);
    return p;
}

// Mirroring or a negative extent can swap the corners, so they are sorted again to keep left <=
// right and top <= bottom.
RECT RectToDevice(DcObject& dc, int left, int top, int right, int bottom)
{
    const POINT a = EdgeToDevice(dc, left, top);
    const POINT b = EdgeToDevice(dc, right, bottom);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Resets the target first, so nothing from an earlier use survives. On success either the pixels
// or the page is set, along with the size; on failure the last error says why. Information and
// metafile contexts have no surface and fail.
bool GetTarget(DcObject& dc, Target& target, bool forText)
{
    target = Target{};
    switch (dc.kind) {
    case DcKind::Memory: {
        BitmapObject* bitmap = FindBitmap(dc.state.bitmap);
        if (!bitmap) return FailWith(ERROR_INVALID_HANDLE, false);
        target.pixels = &bitmap->pixels;
        target.width = bitmap->pixels.width;
        target.height = bitmap->pixels.height;
        return true;
    }
    case DcKind::Screen:
        target.pixels = ScreenSurface();
        target.width = target.pixels->width;
        target.height = target.pixels->height;
        return true;
    case DcKind::Window: {
        target.pixels = WindowPixels(dc.window);
        if (!target.pixels) return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
        // The buffer belongs to the window and may be larger than the context. The origin is where
        // the context's (0, 0) lies in that buffer, while the width and height are those of the
        // context.
        target.origin = dc.surfaceOrigin;
        const SIZE size = DeviceSize(dc);
        target.width = size.cx;
        target.height = size.cy;
        return true;
    }
    case DcKind::Printer: {
        target.page = forText ? PrinterPageForText(dc, target.pendingText) : PrinterPage(dc);
        if (!target.page) return FailWith(ERROR_INVALID_PARAMETER, false);
        const SIZE size = PrinterPageSize(dc);
        target.width = size.cx;
        target.height = size.cy;
        return true;
    }
    case DcKind::Information:
    case DcKind::Metafile: return FailWith(ERROR_INVALID_HANDLE, false);
    }
    return false;
}

namespace {

// The whole surface cut down to the visible region, without the clip. The clipping functions start
// from this and add the clip themselves.
Region DeviceBounds(DcObject& dc)
{
    const SIZE size = DeviceSize(dc);
    Region bounds = Region::FromRect(0, 0, size.cx, size.cy);
    if (dc.visible) bounds = Combine(bounds, *dc.visible, RGN_AND);
    return bounds;
}

} // namespace

// The area that drawing may touch, in the context's own device coordinates: the target's size, cut
// by the pixel buffer, the visible region and the clip in turn. A printer page has no pixel
// buffer, so that step is skipped for it.
Region DrawableRegion(DcObject& dc, const Target& target)
{
    Region bounds = Region::FromRect(0, 0, target.width, target.height);
    if (target.pixels) {
        // Never past the pixels themselves, whatever the context believes.
        const PixelBuffer& p = *target.pixels;
        // Moves the buffer's rectangle into context coordinates. With the origin at (10, 20) in a
        // buffer of 200 by 100, it spans -10 to 190 across and -20 to 80 down.
        bounds = Combine(bounds, Region::FromRect(-target.origin.x, -target.origin.y, p.width - target.origin.x,
                                                  p.height - target.origin.y), RGN_AND);
    }
    if (dc.visible) bounds = Combine(bounds, *dc.visible, RGN_AND);
    if (dc.state.clip) bounds = Combine(bounds, *dc.state.clip, RGN_AND);
    return bounds;
}

} // namespace qvplatform::gdi

using namespace qvplatform;
using namespace qvplatform::gdi;

namespace {

// Sets the invalid handle error and hands back the caller's own failure value, which differs
// between functions: null, zero, CLR_INVALID, GDI_ERROR or -1.
template <typename T>
T Invalid(T value)
{
    return FailWith(ERROR_INVALID_HANDLE, value);
}

// A metafile context stores the call as well as keeping its state.
void Record(HDC handle, DWORD type, std::initializer_list<int32_t> fields)
{
    // A handle without a recorder gives null here, so callers can record without checking the kind
    // of context.
    if (MetafileRecorder* recorder = RecorderOf(handle)) RecordFields(*recorder, type, fields);
}

// Shrinks the viewport extent of the axis with the larger scale and leaves the window extent
// alone. With a window of 100 by 100 and a viewport of 200 by 50 the scales are 2 and 0.5, so the
// viewport becomes 50 by 50. Signs are kept, so the direction of an axis does not change. Neither
// window extent may be zero on entry.
void FixIsotropic(DcState& s)
{
    if (s.mapMode != MM_ISOTROPIC) return;
    // Both axes take the smaller of the two scales.
    const double sx = std::abs(s.viewportExt.cx / static_cast<double>(s.windowExt.cx));
    const double sy = std::abs(s.viewportExt.cy / static_cast<double>(s.windowExt.cy));
    if (sx < sy) {
        const double cy = sx * std::abs(static_cast<double>(s.windowExt.cy));
        s.viewportExt.cy = (s.viewportExt.cy < 0 ? -1 : 1) * SaturateToInt(cy);
    } else if (sy < sx) {
        const double cx = sy * std::abs(static_cast<double>(s.windowExt.cx));
        s.viewportExt.cx = (s.viewportExt.cx < 0 ? -1 : 1) * SaturateToInt(cx);
    }
    // Rounding can bring a small extent down to zero, and DPtoLP divides by the viewport extents.
    if (s.viewportExt.cx == 0) s.viewportExt.cx = 1;
    if (s.viewportExt.cy == 0) s.viewportExt.cy = 1;
}

} // namespace

// The other context is only checked for validity, and null is accepted. Nothing is copied from it;
// the new context starts with the default state.
HDC WINAPI CreateCompatibleDC(HDC other)
{
    if (other && !FindDc(other)) return Invalid(static_cast<HDC>(nullptr));
    auto dc = std::make_unique<DcObject>();
    dc->kind = DcKind::Memory;
    return AddDc(std::move(dc));
}

HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* settings)
{
    return CreatePrinterDc(driver, device, output, settings, false);
}

HDC WINAPI CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* settings)
{
    return CreatePrinterDc(driver, device, output, settings, true);
}

BOOL WINAPI DeleteDC(HDC handle)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(FALSE);
    // A context that came from GetDC belongs to its window.
    if (dc->kind == DcKind::Window) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    RemoveDc(handle);
    return TRUE;
}

// Pushes a copy of the state and returns the new depth, so the first save returns 1. That number
// can be given to RestoreDC as an absolute level.
int WINAPI SaveDC(HDC handle)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(0);
    dc->saved.push_back(dc->state);
    // The copy refers to the same selected objects as the current state, so it takes its own hold
    // on them. RestoreDC releases the states it throws away to balance this.
    HoldState(dc->saved.back());
    Record(handle, EMR_SAVEDC, {});
    return static_cast<int>(dc->saved.size());
}

// A positive number is an absolute level and a negative one counts back from the newest save. With
// three saves, -1 means level 3 and -3 means level 1. Zero or a level beyond the stack fails and
// changes nothing. Saves above the chosen level are dropped, and the chosen one is used up too.
BOOL WINAPI RestoreDC(HDC handle, int saved)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(FALSE);
    const int depth = static_cast<int>(dc->saved.size());
    const int level = saved < 0 ? depth + 1 + saved : saved;
    if (level < 1 || level > depth) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // The record holds the level in relative form whichever form the caller used: level 2 of 3 is
    // stored as -2.
    Record(handle, EMR_RESTOREDC, {level - depth - 1});
    while (static_cast<int>(dc->saved.size()) > level) {
        ReleaseState(dc->saved.back());
        dc->saved.pop_back();
    }
    // The restored state's objects were held since SaveDC; the current
    // ones are let go. A bitmap selected since then goes back to its state.
    BitmapObject* current = FindBitmap(dc->state.bitmap);
    // The bitmap had to be looked up before this point, because the next line overwrites the state
    // that names it.
    ReleaseState(dc->state);
    dc->state = std::move(dc->saved.back());
    dc->saved.pop_back();
    // The link is cleared only when no selection is left, since a saved state may still hold the
    // same bitmap. The restored bitmap is then tied to this handle again; stock bitmaps are left
    // out of this.
    if (current && current->selections == 0) current->selectedInto = nullptr;
    if (BitmapObject* restored = FindBitmap(dc->state.bitmap); restored && !restored->stock)
        restored->selectedInto = handle;
    return TRUE;
}

// Printer and information contexts answer for their own device. The other kinds report the screen,
// so HORZRES on a window or memory context is the screen's width and not that of the window or
// bitmap.
int WINAPI GetDeviceCaps(HDC handle, int index)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(0);
    if (dc->kind == DcKind::Printer || dc->kind == DcKind::Information)
        return PrinterDeviceCaps(*dc, index);
    const ScreenMetrics screen = Screen();
    // Only a memory context holding a bitmap that is not a stock one reports another depth.
    int bits = 32;
    if (dc->kind == DcKind::Memory)
        if (BitmapObject* b = FindBitmap(dc->state.bitmap); b && !b->stock) bits = b->pixels.bitsPerPixel;
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres are pixels times 25.4 over the resolution, with both sides multiplied by ten to
    // stay in integers: 1920 pixels at 96 dpi give 508.
    case HORZSIZE: return MulDiv(screen.width, 254, screen.dpi * 10);
    case VERTSIZE: return MulDiv(screen.height, 254, screen.dpi * 10);
    case HORZRES:
    case DESKTOPHORZRES: return screen.width;
    case VERTRES:
    case DESKTOPVERTRES: return screen.height;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    // Up to 8 bits the count is a power of two, such as 256 for 8 bits; deeper formats report -1.
    case NUMCOLORS: return bits > 8 ? -1 : 1 << bits;
    case CURVECAPS: return 0xFF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return 0x7E07;
    case CLIPCAPS: return 1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB | 0x10 | 0x1000;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return screen.dpi;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case BLTALIGNMENT: return 0;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default: return 0;
    }
}

// The product of two ints fits in 64 bits, so the work is done on unsigned magnitudes and the sign
// is put back at the end. For 7 * 1 / 2 the sum is (7 + 1) / 2 = 4, and -7 gives -4. The -1 that
// reports failure can also be a real quotient, so callers cannot tell the two apart.
int WINAPI MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0) return -1;
    // Rounds half away from zero; -1 when the result does not fit.
    const int64_t product = static_cast<int64_t>(number) * numerator;
    const int64_t d = denominator;
    const bool negative = (product < 0) != (d < 0);
    const uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
    const uint64_t q = d < 0 ? static_cast<uint64_t>(-d) : static_cast<uint64_t>(d);
    const uint64_t result = (p + q / 2) / q;
    // A negative result may be one larger in magnitude, because INT_MIN has no positive
    // counterpart.
    if (result > static_cast<uint64_t>(INT_MAX) + (negative ? 1 : 0)) return -1;
    return negative ? static_cast<int>(-static_cast<int64_t>(result)) : static_cast<int>(result);
}

// Sets the mode and, for the fixed modes, the extents that go with it. The origins are left as
// they are. Returns the previous mode, or 0 on failure, which is not a valid mode.
int WINAPI SetMapMode(HDC handle, int mode)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(0);
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return FailWith(ERROR_INVALID_PARAMETER, 0);
    DcState& s = dc->state;
    const int previous = s.mapMode;
    s.mapMode = mode;
    Record(handle, EMR_SETMAPMODE, {mode});
    // The resolution comes from the context's own caps, so on a printer the fixed modes follow the
    // printer's resolution and not the screen's.
    const int dpiX = GetDeviceCaps(handle, LOGPIXELSX);
    const int dpiY = GetDeviceCaps(handle, LOGPIXELSY);
    int unitsPerInch = 0;
    switch (mode) {
    case MM_TEXT:
        s.windowExt = {1, 1};
        s.viewportExt = {1, 1};
        return previous;
    case MM_LOMETRIC: unitsPerInch = 254; break;
    case MM_HIMETRIC: unitsPerInch = 2540; break;
    case MM_LOENGLISH: unitsPerInch = 100; break;
    case MM_HIENGLISH: unitsPerInch = 1000; break;
    case MM_TWIPS: unitsPerInch = 1440; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // Keep the current scale until the caller sets extents.
        if (previous == MM_TEXT || previous == MM_ISOTROPIC || previous == MM_ANISOTROPIC) return previous;
        return previous;
    }
    // The metric and English modes: y grows upwards.
    s.windowExt = {unitsPerInch, unitsPerInch};
    // One inch of logical units maps to one inch of pixels. In MM_LOMETRIC at 96 dpi, 254 units
    // span 96 pixels, and y = 254 lands 96 pixels above the origin because of the minus sign.
    s.viewportExt = {dpiX, -dpiY};
    return previous;
}

int WINAPI GetMapMode(HDC handle)
{
    DcObject* dc = FindDc(handle);
    return dc ? dc->state.mapMode : Invalid(0);
}

BOOL WINAPI SetViewportOrgEx(HDC handle, int x, int y, LPPOINT previous)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(FALSE);
    // The old origin is optional and is copied out before it is overwritten.
    if (previous) *previous = dc->state.viewportOrg;
    dc->state.viewportOrg = {x, y};
    Record(handle, EMR_SETVIEWPORTORGEX, {x, y});
    return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC handle, LPPOINT origin)
{
    DcObject* dc = FindDc(handle);
    if (!dc || !origin) return Invalid(FALSE);
    *origin = dc->state.viewportOrg;
    return TRUE;
}

BOOL WINAPI SetWindowOrgEx(HDC handle, int x, int y, LPPOINT previous)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(FALSE);
    if (previous) *previous = dc->state.windowOrg;
    dc->state.windowOrg = {x, y};
    Record(handle, EMR_SETWINDOWORGEX, {x, y});
    return TRUE;
}

BOOL WINAPI GetWindowOrgEx(HDC handle, LPPOINT origin)
{
    DcObject* dc = FindDc(handle);
    if (!dc || !origin) return Invalid(FALSE);
    *origin = dc->state.windowOrg;
    return TRUE;
}

// Adds in double and clamps, so a sum past the int range stops at INT_MAX or INT_MIN and does not
// overflow. The metafile gets the resulting origin, not the offset, under the same record type as
// SetViewportOrgEx.
BOOL WINAPI OffsetViewportOrgEx(HDC handle, int dx, int dy, LPPOINT previous)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(FALSE);
    if (previous) *previous = dc->state.viewportOrg;
    dc->state.viewportOrg.x = SaturateToInt(static_cast<double>(dc->state.viewportOrg.x) + dx);
    dc->state.viewportOrg.y = SaturateToInt(static_cast<double>(dc->state.viewportOrg.y) + dy);
    Record(handle, EMR_SETVIEWPORTORGEX, {dc->state.viewportOrg.x, dc->state.viewportOrg.y});
    return TRUE;
}

// Works like OffsetViewportOrgEx, but the offset is in logical units and moves the window origin.
BOOL WINAPI OffsetWindowOrgEx(HDC handle, int dx, int dy, LPPOINT previous)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(FALSE);
    if (previous) *previous = dc->state.windowOrg;
    dc->state.windowOrg.x = SaturateToInt(static_cast<double>(dc->state.windowOrg.x) + dx);
    dc->state.windowOrg.y = SaturateToInt(static_cast<double>(dc->state.windowOrg.y) + dy);
    Record(handle, EMR_SETWINDOWORGEX, {dc->state.windowOrg.x, dc->state.windowOrg.y});
    return TRUE;
}

// In a fixed mode the call succeeds and still reports the old extent, but the state does not
// change. In the scalable modes zero is refused, because later conversions divide by the extents.
BOOL WINAPI SetViewportExtEx(HDC handle, int x, int y, LPSIZE previous)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(FALSE);
    if (previous) *previous = dc->state.viewportExt;
    // Only the two scalable modes take extents; the others ignore them. A
    // Windows metafile stores them still: its readers size the picture by them.
    if (dc->state.mapMode != MM_ISOTROPIC && dc->state.mapMode != MM_ANISOTROPIC) {
        if (x != 0 && y != 0 && RecordsWindowsFormat(handle)) Record(handle, EMR_SETVIEWPORTEXTEX, {x, y});
        return TRUE;
    }
    if (x == 0 || y == 0) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Records the caller's own numbers before FixIsotropic can change them.
    Record(handle, EMR_SETVIEWPORTEXTEX, {x, y});
    dc->state.viewportExt = {x, y};
    FixIsotropic(dc->state);
    return TRUE;
}

BOOL WINAPI GetViewportExtEx(HDC handle, LPSIZE extent)
{
    DcObject* dc = FindDc(handle);
    if (!dc || !extent) return Invalid(FALSE);
    *extent = dc->state.viewportExt;
    return TRUE;
}

// In isotropic mode the viewport is what gets adjusted, even though the window extent is being
// set, and the adjustment stays. Order therefore matters: starting from extents of 1 by 1, a
// window of 200 by 100 followed by a viewport of 200 by 100 keeps both, while the reverse order
// ends with a viewport of 100 by 50.
BOOL WINAPI SetWindowExtEx(HDC handle, int x, int y, LPSIZE previous)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(FALSE);
    if (previous) *previous = dc->state.windowExt;
    // Only the two scalable modes take extents; the others ignore them. A
    // Windows metafile stores them still: its readers size the picture by them.
    if (dc->state.mapMode != MM_ISOTROPIC && dc->state.mapMode != MM_ANISOTROPIC) {
        if (x != 0 && y != 0 && RecordsWindowsFormat(handle)) Record(handle, EMR_SETWINDOWEXTEX, {x, y});
        return TRUE;
    }
    if (x == 0 || y == 0) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    Record(handle, EMR_SETWINDOWEXTEX, {x, y});
    dc->state.windowExt = {x, y};
    FixIsotropic(dc->state);
    return TRUE;
}

BOOL WINAPI GetWindowExtEx(HDC handle, LPSIZE extent)
{
    DcObject* dc = FindDc(handle);
    if (!dc || !extent) return Invalid(FALSE);
    *extent = dc->state.windowExt;
    return TRUE;
}

// Converts in place and treats each point as a pixel, so mirroring uses the width less one. A
// count of zero succeeds even with a null array.
BOOL WINAPI LPtoDP(HDC handle, LPPOINT points, int count)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(FALSE);
    if (count < 0 || (count > 0 && !points)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    for (int i = 0; i < count; ++i) points[i] = PixelToDevice(*dc, points[i].x, points[i].y);
    return TRUE;
}

// Undoes PixelToDevice in reverse order: the mirroring came last there, so it is taken off first
// here, and then the scale and the origins are inverted. Rounding to whole units means a round
// trip need not give back the same point when the scale is not 1.
BOOL WINAPI DPtoLP(HDC handle, LPPOINT points, int count)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(FALSE);
    if (count < 0 || (count > 0 && !points)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const DcState& s = dc->state;
    for (int i = 0; i < count; ++i) {
        double x = points[i].x;
        // In a context 100 wide, device pixel 99 becomes 0 before scaling.
        if (s.layout & LAYOUT_RTL) x = DeviceSize(*dc).cx - 1.0 - x;
        const double lx = (x - s.viewportOrg.x) * s.windowExt.cx / static_cast<double>(s.viewportExt.cx) + s.windowOrg.x;
        const double ly = (points[i].y - static_cast<double>(s.viewportOrg.y)) * s.windowExt.cy /
                              static_cast<double>(s.viewportExt.cy) + s.windowOrg.y;
        points[i] = {SaturateToInt(lx), SaturateToInt(ly)};
    }
    return TRUE;
}

// Accepts only the two known flags and returns the old layout, or GDI_ERROR on failure. An
// existing clip is not converted, as it is already in device pixels; only later conversions see
// the new layout.
DWORD WINAPI SetLayout(HDC handle, DWORD layout)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(static_cast<DWORD>(GDI_ERROR));
    if (layout & ~static_cast<DWORD>(LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED))
        return FailWith(ERROR_INVALID_PARAMETER, static_cast<DWORD>(GDI_ERROR));
    const DWORD previous = dc->state.layout;
    dc->state.layout = layout;
    return previous;
}

DWORD WINAPI GetLayout(HDC handle)
{
    DcObject* dc = FindDc(handle);
    return dc ? dc->state.layout : Invalid(static_cast<DWORD>(GDI_ERROR));
}

// Produces a setter and getter pair for one state field. The check expression is pasted into the
// setter and so refers to its parameter by the name value. Both functions return zero for a bad
// handle, which for the text alignment is also a real setting.
#define QV_DC_SETTER(Name, Getter, field, Type, check, record)                                             \
    Type WINAPI Name(HDC handle, Type value)                                                       \
    {                                                                                              \
        DcObject* dc = FindDc(handle);                                                             \
        if (!dc) return Invalid(static_cast<Type>(0));                                             \
        if (!(check)) return FailWith(ERROR_INVALID_PARAMETER, static_cast<Type>(0));              \
        const Type previous = static_cast<Type>(dc->state.field);                                  \
        dc->state.field = value;                                                                   \
        Record(handle, record, {static_cast<int32_t>(value)});                                     \
        return previous;                                                                           \
    }                                                                                              \
    Type WINAPI Getter(HDC handle)                                                                 \
    {                                                                                              \
        DcObject* dc = FindDc(handle);                                                             \
        return dc ? static_cast<Type>(dc->state.field) : Invalid(static_cast<Type>(0));           \
    }

QV_DC_SETTER(SetROP2, GetROP2, rop2, int, value >= R2_BLACK && value <= R2_WHITE, EMR_SETROP2)
QV_DC_SETTER(SetBkMode, GetBkMode, bkMode, int, value == TRANSPARENT || value == OPAQUE, EMR_SETBKMODE)
QV_DC_SETTER(SetTextAlign, GetTextAlign, textAlign, UINT, true, EMR_SETTEXTALIGN)

COLORREF WINAPI SetBkColor(HDC handle, COLORREF colour)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(CLR_INVALID);
    const COLORREF previous = dc->state.bkColour;
    // Dropping the top byte means a colour stored here can never equal CLR_INVALID when it is
    // returned later. The metafile receives the same masked value.
    dc->state.bkColour = colour & 0x00FFFFFF;
    Record(handle, EMR_SETBKCOLOR, {static_cast<int32_t>(dc->state.bkColour)});
    return previous;
}

COLORREF WINAPI GetBkColor(HDC handle)
{
    DcObject* dc = FindDc(handle);
    return dc ? dc->state.bkColour : Invalid(CLR_INVALID);
}

COLORREF WINAPI SetTextColor(HDC handle, COLORREF colour)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(CLR_INVALID);
    const COLORREF previous = dc->state.textColour;
    // Masked for the same reason as in SetBkColor.
    dc->state.textColour = colour & 0x00FFFFFF;
    Record(handle, EMR_SETTEXTCOLOR, {static_cast<int32_t>(dc->state.textColour)});
    return previous;
}

COLORREF WINAPI GetTextColor(HDC handle)
{
    DcObject* dc = FindDc(handle);
    return dc ? dc->state.textColour : Invalid(CLR_INVALID);
}

int WINAPI SetStretchBltMode(HDC handle, int mode)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(0);
    if (mode < BLACKONWHITE || mode > HALFTONE) return FailWith(ERROR_INVALID_PARAMETER, 0);
    const int previous = dc->state.stretchMode;
    dc->state.stretchMode = mode;
    Record(handle, EMR_SETSTRETCHBLTMODE, {mode});
    return previous;
}

int WINAPI SetPolyFillMode(HDC handle, int mode)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(0);
    if (mode != ALTERNATE && mode != WINDING) return FailWith(ERROR_INVALID_PARAMETER, 0);
    const int previous = dc->state.polyFillMode;
    dc->state.polyFillMode = mode;
    Record(handle, EMR_SETPOLYFILLMODE, {mode});
    return previous;
}

int WINAPI SetTextCharacterExtra(HDC handle, int extra)
{
    DcObject* dc = FindDc(handle);
    // Zero is an ordinary spacing, so failure needs a value outside normal use.
    if (!dc) return Invalid(static_cast<int>(0x80000000));
    const int previous = dc->state.charExtra;
    dc->state.charExtra = extra;
    return previous;
}

BOOL WINAPI GetCurrentPositionEx(HDC handle, LPPOINT position)
{
    DcObject* dc = FindDc(handle);
    if (!dc || !position) return Invalid(FALSE);
    *position = dc->state.position;
    return TRUE;
}

// ---- Clipping -----------------------------------------------------------

namespace {

// No clip means that nothing is cut away, so combining starts from the whole device bounds. The
// result is stored as a real clip, which does not grow if the surface later does.
Region CurrentClip(DcObject& dc)
{
    if (dc.state.clip) return *dc.state.clip;
    return DeviceBounds(dc);
}

// Reports the kind of the area that is really left, not of the clip alone: a clip lying wholly
// outside the surface counts as empty.
int ClipResult(DcObject& dc)
{
    Region all = DeviceBounds(dc);
    if (dc.state.clip) all = Combine(all, *dc.state.clip, RGN_AND);
    return all.Kind();
}

} // namespace

// The region is taken in device pixels, unlike the logical rectangles of IntersectClipRect and
// ExcludeClipRect. A null region is accepted only with RGN_COPY and removes the clip. The region's
// contents are copied into the state, so the caller's handle is not kept.
int WINAPI ExtSelectClipRgn(HDC handle, HRGN region, int mode)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(ERROR);
    if (!region) {
        if (mode != RGN_COPY) return FailWith(ERROR_INVALID_PARAMETER, ERROR);
        dc->state.clip.reset();
        return ClipResult(*dc);
    }
    RegionObject* r = FindRegion(region);
    if (!r) return Invalid(ERROR);
    if (mode < RGN_AND || mode > RGN_COPY) return FailWith(ERROR_INVALID_PARAMETER, ERROR);
    Region given = r->region;
    if (dc->state.layout & LAYOUT_RTL) {
        // A mirrored context mirrors its clip region as well.
        const int width = DeviceSize(*dc).cx;
        std::vector<std::vector<Span>> rows;
        Region mirrored;
        // Regions are sets of rectangles, so each one is flipped by its edges and the results are
        // joined. In a width of 100, a rectangle from 10 to 30 becomes 70 to 90.
        for (const RECT& rc : given.Rects())
            mirrored = Combine(mirrored, Region::FromRect(width - rc.right, rc.top, width - rc.left, rc.bottom), RGN_OR);
        given = mirrored;
    }
    // RGN_COPY replaces the clip without looking at the old one; the other modes combine with it,
    // or with the device bounds if there is none.
    dc->state.clip = mode == RGN_COPY ? given : Combine(CurrentClip(*dc), given, mode);
    return ClipResult(*dc);
}

int WINAPI SelectClipRgn(HDC handle, HRGN region) { return ExtSelectClipRgn(handle, region, RGN_COPY); }

// Converts the logical rectangle to device pixels before cutting, but records the logical values,
// so that playback can apply the mapping in force at that time. The clip can only shrink here.
int WINAPI IntersectClipRect(HDC handle, int left, int top, int right, int bottom)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(ERROR);
    const RECT r = RectToDevice(*dc, left, top, right, bottom);
    dc->state.clip = Combine(CurrentClip(*dc), Region::FromRect(r.left, r.top, r.right, r.bottom), RGN_AND);
    Record(handle, EMR_INTERSECTCLIPRECT, {left, top, right, bottom});
    return ClipResult(*dc);
}

// With no clip set, the rectangle is cut out of the device bounds, so a context has an explicit
// clip after this call.
int WINAPI ExcludeClipRect(HDC handle, int left, int top, int right, int bottom)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(ERROR);
    const RECT r = RectToDevice(*dc, left, top, right, bottom);
    dc->state.clip = Combine(CurrentClip(*dc), Region::FromRect(r.left, r.top, r.right, r.bottom), RGN_DIFF);
    Record(handle, EMR_EXCLUDECLIPRECT, {left, top, right, bottom});
    return ClipResult(*dc);
}

// The offset is logical, so it is scaled by the extents, but no origin is added because it is a
// distance. With extents of 254 and 96, an offset of 254 moves the clip by 96 pixels. With no clip
// there is nothing to move, though the call is still recorded.
int WINAPI OffsetClipRgn(HDC handle, int dx, int dy)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(ERROR);
    if (dc->state.clip) {
        const double sx = dc->state.viewportExt.cx / static_cast<double>(dc->state.windowExt.cx);
        const double sy = dc->state.viewportExt.cy / static_cast<double>(dc->state.windowExt.cy);
        dc->state.clip->Offset(SaturateToInt(dx * sx), SaturateToInt(dy * sy));
    }
    Record(handle, EMR_OFFSETCLIPRGN, {dx, dy});
    return ClipResult(*dc);
}

// Finds the bounding box of the visible surface and clip in device pixels, converts it to logical
// units and sorts its corners, since a negative extent would turn it upside down. The return value
// is the kind of the region, not of the box.
int WINAPI GetClipBox(HDC handle, LPRECT box)
{
    DcObject* dc = FindDc(handle);
    if (!dc || !box) return Invalid(ERROR);
    Region all = DeviceBounds(*dc);
    if (dc->state.clip) all = Combine(all, *dc->state.clip, RGN_AND);
    const RECT device = all.Box();
    POINT corners[2] = {{device.left, device.top}, {device.right, device.bottom}};
    if (dc->state.layout & LAYOUT_RTL) {
        const int width = DeviceSize(*dc).cx;
        // The right edge gives the new left one, so the corners stay in order: 70 to 90 in a width
        // of 100 becomes 10 to 30.
        corners[0].x = width - device.right;
        corners[1].x = width - device.left;
    }
    const DWORD layout = dc->state.layout;
    // DPtoLP mirrors pixels, not edges, and these corners are already mirrored. With the flag left
    // on it would flip them a second time, so the layout is cleared for this one call and then put
    // back.
    dc->state.layout = 0;
    DPtoLP(handle, corners, 2);
    dc->state.layout = layout;
    *box = RECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    return all.Kind();
}

// Returns 1 and copies the clip into the caller's region, or 0 with that region untouched when no
// clip is set. The device bounds are not applied.
int WINAPI GetClipRgn(HDC handle, HRGN region)
{
    DcObject* dc = FindDc(handle);
    RegionObject* r = FindRegion(region);
    if (!dc || !r) return Invalid(-1);
    if (!dc->state.clip) return 0;
    r->region = *dc->state.clip;
    return 1;
}

BOOL WINAPI PtVisible(HDC handle, int x, int y)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return Invalid(-1);
    Region all = DeviceBounds(*dc);
    if (dc->state.clip) all = Combine(all, *dc->state.clip, RGN_AND);
    // A point names one pixel, so it takes the pixel mapping, while RectVisible below maps edges.
    const POINT p = PixelToDevice(*dc, x, y);
    return all.Contains(p.x, p.y);
}

// True if any part of the rectangle overlaps the visible area, even when the rest is clipped away.
BOOL WINAPI RectVisible(HDC handle, const RECT* rect)
{
    DcObject* dc = FindDc(handle);
    if (!dc || !rect) return Invalid(FALSE);
    Region all = DeviceBounds(*dc);
    if (dc->state.clip) all = Combine(all, *dc->state.clip, RGN_AND);
    return all.Intersects(RectToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom));
}
