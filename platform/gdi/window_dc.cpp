// Device contexts of windows and of the screen, update regions, WM_PAINT
// and WM_ERASEBKGND, scrolling, window regions and window pictures.
#include "platform/gdi/window_dc.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/image_file.h"
#include "platform/gdi_files.h"
#include "platform/user.h"
#include "platform/user/menu_tracking.h"
#include "platform/user/position.h"
#include "platform/user/scrollbar.h"
#include "platform/user/window_store.h"

using namespace qvplatform;
using namespace qvplatform::gdi;

namespace {

// The painting state kept for one window between calls. The surface and the shape are measured
// from the window's corner, the update region from the client area's corner, so the two kinds must
// not be combined without shifting one by the client offset.
struct WindowPaint {
    // Owns the bytes that pixels.bits points into. Whoever replaces the storage must set that
    // pointer again.
    std::vector<uint8_t> storage;
    PixelBuffer pixels;         // the whole window
    Region update;              // client coordinates
    // Set while a WM_ERASEBKGND is still owed for the update region; it is dropped once that
    // region becomes empty.
    bool erase = false;
    std::optional<Region> shape; // SetWindowRgn, window coordinates
    // SetLayeredWindowAttributes: which of colour key and opacity are set.
    DWORD layeredFlags = 0;
    // The key and the opacity are stored whichever flags were given, so a reader must look at
    // layeredFlags before using either.
    COLORREF colourKey = 0;
    BYTE opacity = 255;
};

std::unordered_map<HWND, WindowPaint>& Paints()
{
    static auto* paints = new std::unordered_map<HWND, WindowPaint>;
    return *paints;
}

// Where a window and its client area lie at the moment of asking. It is a snapshot: after a move
// or a resize it has to be read again.
struct Geometry {
    SIZE window{0, 0};
    RECT client{0, 0, 0, 0}; // the client area in window coordinates
    RECT screen{0, 0, 0, 0}; // the window on the screen
};

// Reads the rectangles through the public calls and turns the client corners into window
// coordinates. False means that the window has no rectangles to give, and g is then left as it
// was.
bool GeometryOf(HWND window, Geometry& g)
{
    RECT wr, cr;
    if (!GetWindowRect(window, &wr) || !GetClientRect(window, &cr)) return false;
    // Both corners, as a mirrored window maps its client origin to the right.
    POINT corners[2] = {{0, 0}, {cr.right, cr.bottom}};
    ClientToScreen(window, &corners[0]);
    ClientToScreen(window, &corners[1]);
    g.screen = wr;
    g.window = {std::max<LONG>(0, wr.right - wr.left), std::max<LONG>(0, wr.bottom - wr.top)};
    // With a mirrored window the first corner comes back as the right one, so the smaller and
    // larger values are picked. Window left 100 with corners at 308 and 108 gives a client area
    // from 8 to 208.
    g.client = {std::min(corners[0].x, corners[1].x) - wr.left, std::min(corners[0].y, corners[1].y) - wr.top,
                std::max(corners[0].x, corners[1].x) - wr.left, std::max(corners[0].y, corners[1].y) - wr.top};
    return true;
}

// The paint record of a window, its surface sized to the window. A new or
// resized surface makes the whole client area invalid.
WindowPaint* PaintOf(HWND window)
{
    Geometry g;
    if (!IsWindow(window) || !GeometryOf(window, g)) return nullptr;
    WindowPaint& p = Paints()[window];
    // The usual way out: the size still matches, so pixels, update region and erase flag are left
    // alone.
    if (p.pixels.bits && p.pixels.width == g.window.cx && p.pixels.height == g.window.cy) return &p;
    const int w = std::max<LONG>(1, g.window.cx), h = std::max<LONG>(1, g.window.cy);
    // Surfaces larger than the largest screen the program expects are cut.
    const int cw = std::min(w, 16384), ch = std::min(h, 16384);
    PixelBuffer fresh;
    fresh.width = cw;
    fresh.height = ch;
    fresh.bitsPerPixel = 32;
    fresh.stride = static_cast<int>(DibStride(cw, 32));
    std::vector<uint8_t> storage(fresh.ByteSize(), 0xFF);
    // The new buffer needs its bits before Set can carry the old pixels over.
    fresh.bits = storage.data();
    if (p.pixels.bits) {
        // What was drawn stays where it was until the window repaints.
        for (int y = 0; y < std::min(ch, p.pixels.height); ++y)
            for (int x = 0; x < std::min(cw, p.pixels.width); ++x) fresh.Set(x, y, p.pixels.Get(x, y));
    }
    p.storage = std::move(storage);
    p.pixels = fresh;
    // The pointer is taken again from the vector that now owns the bytes; the local one has been
    // moved from.
    p.pixels.bits = p.storage.data();
    // The whole client area replaces whatever was pending. The region starts at 0, 0 because it is
    // in client coordinates, not at the client area's place in the window.
    p.update = Region::FromRect(0, 0, g.client.right - g.client.left, g.client.bottom - g.client.top);
    p.erase = true;
    return &p;
}

// Shared by EnumWindows and EnumChildWindows. The data must be the address of a vector of HWND,
// and TRUE keeps the enumeration going.
BOOL CALLBACK CollectWindow(HWND window, LPARAM data)
{
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

// Drops the records of windows that are gone. Records are made only for
// live windows, so there is nothing to drop while no window has been
// destroyed since the last look.
void DropRecordsOfDestroyedWindows()
{
    static uint64_t lookedAt = 0;
    const uint64_t retired = RetiredWindowCount();
    if (retired == lookedAt) return;
    lookedAt = retired;
    for (auto it = Paints().begin(); it != Paints().end();) {
        if (!IsWindow(it->first)) it = Paints().erase(it);
        else ++it;
    }
}

// Every window that exists, parents before their children; records of
// windows that are gone are dropped.
std::vector<HWND> AllWindowsInOrder()
{
    std::vector<HWND> tops, all;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) {
        all.push_back(top);
        EnumChildWindows(top, CollectWindow, reinterpret_cast<LPARAM>(&all));
    }
    DropRecordsOfDestroyedWindows();
    return all;
}

// Makes a context on the window's single surface, for the whole window or for its client area. The
// area, if given, is in the coordinates of that context and narrows what can be drawn; null leaves
// the full extent. The caller gives the context back with ReleaseDC.
HDC MakeWindowDc(HWND window, bool whole, const Region* area)
{
    WindowPaint* p = PaintOf(window);
    Geometry g;
    if (!p || !GeometryOf(window, g)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, static_cast<HDC>(nullptr));
    auto dc = std::make_unique<DcObject>();
    dc->kind = DcKind::Window;
    dc->window = window;
    if (whole) {
        dc->surfaceOrigin = {0, 0};
        dc->deviceSize = g.window;
    } else {
        // Client contexts draw on the same surface as whole-window ones, only shifted. With a
        // client area at 8, 31 in the window, the context's point 0, 0 is the surface's pixel 8,
        // 31.
        dc->surfaceOrigin = {g.client.left, g.client.top};
        dc->deviceSize = {g.client.right - g.client.left, g.client.bottom - g.client.top};
    }
    // The extent is always part of the visible region, so drawing in a client context cannot spill
    // onto the frame that shares its surface.
    Region visible = Region::FromRect(0, 0, dc->deviceSize.cx, dc->deviceSize.cy);
    if (area) visible = Combine(visible, *area, RGN_AND);
    dc->visible = visible;
    if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) dc->state.layout = LAYOUT_RTL;
    return AddDc(std::move(dc));
}

// Adds to the update region, with null meaning the whole client area. Nothing is painted here: the
// region waits for NextWindowToPaint or PaintPending to find it.
void Invalidate(HWND window, const Region* area, bool erase)
{
    WindowPaint* p = PaintOf(window);
    if (!p) return;
    Geometry g;
    GeometryOf(window, g);
    const Region client = Region::FromRect(0, 0, g.client.right - g.client.left, g.client.bottom - g.client.top);
    const Region add = area ? Combine(*area, client, RGN_AND) : client;
    // An area wholly outside the client area changes nothing, not even the erase flag.
    if (add.Empty()) return;
    p->update = Combine(p->update, add, RGN_OR);
    // A request to erase sticks: a later invalidation without one does not cancel it, as the
    // earlier part still needs its background.
    p->erase = p->erase || erase;
}

// Takes an area out of the update region, or empties it when the area is null.
void Validate(HWND window, const Region* area)
{
    WindowPaint* p = PaintOf(window);
    if (!p) return;
    if (area) p->update = Combine(p->update, *area, RGN_DIFF);
    else p->update = Region();
    // With nothing left to paint, an old erase request must not carry over to the next
    // invalidation, which may ask for none.
    if (p->update.Empty()) p->erase = false;
}

// Accepts corners in either order, so a rectangle from 50 to 10 covers 10 to 50. A null rectangle
// stands for the client area.
Region RegionOfRect(const RECT* rect, HWND window)
{
    if (rect) return Region::FromRect(std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                                      std::max(rect->left, rect->right), std::max(rect->top, rect->bottom));
    RECT cr{};
    GetClientRect(window, &cr);
    return Region::FromRect(0, 0, cr.right, cr.bottom);
}

// Sends WM_PAINT straight to the procedure instead of waiting for the message loop. A hidden
// window keeps its update region until it is shown, and a window that is already gone is passed
// over because PaintOf returns null.
void PaintPending(HWND window)
{
    WindowPaint* p = PaintOf(window);
    if (p && !p->update.Empty() && IsWindowVisible(window)) SendMessageW(window, WM_PAINT, 0, 0);
}

std::vector<HWND> ChildrenBackToFront(HWND window)
{
    std::vector<HWND> children;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT goes downwards, so the list is reversed to
    // let later children be drawn over earlier ones.
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    std::reverse(children.begin(), children.end());
    return children;
}

// The window's text in its caption, up to `end`, cut with an ellipsis where
// it does not fit.
void DrawCaptionText(HWND window, HDC dc, const RECT& caption, LONG end)
{
    WCHAR text[256] = {};
    const int n = GetWindowTextW(window, text, 256);
    // Four units are kept free at either side, and the text ends sooner where the buttons begin.
    RECT box{caption.left + 4, caption.top, std::min(end, caption.right - 4), caption.bottom};
    // Leaves before the font is made, so there is nothing to free on this path.
    if (n <= 0 || box.right <= box.left) return;
    // A negative height asks for a character height instead of a cell height. A caption 24 high
    // gives -24 * 2 / 3 = -16.
    HFONT font = CreateFontW(-(caption.bottom - caption.top) * 2 / 3, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                             0, 0, u"Segoe UI");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    DrawTextW(dc, text, n, &box, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The font has to be out of the context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
}

// The caption's buttons, where the hit test finds them. They are drawn
// unmirrored, so that a mirrored window's buttons, at its left, are lit
// and shaped as everywhere else.
void DrawCaptionButtons(HWND window, HDC dc, const Geometry& g, const qvplatform::CaptionButton* buttons, int count)
{
    const bool mirrored = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
    // A window context of a mirrored window starts with the right-to-left layout, so it is
    // switched off here and put back after the loop.
    const DWORD layout = SetLayout(dc, 0);
    for (int i = 0; i < count; ++i) {
        RECT r = buttons[i].rect;
        // With the layout off, the rectangles are reflected by hand. In a window 200 wide, a
        // button from 170 to 190 is drawn from 10 to 30.
        if (mirrored) r = RECT{g.window.cx - r.right, r.top, g.window.cx - r.left, r.bottom};
        UINT kind = DFCS_CAPTIONCLOSE;
        if (buttons[i].hit == HTMINBUTTON) kind = DFCS_CAPTIONMIN;
        else if (buttons[i].hit == HTMAXBUTTON) kind = IsZoomed(window) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX;
        DrawFrameControl(dc, &r, DFC_CAPTION, kind | (buttons[i].enabled ? 0u : static_cast<UINT>(DFCS_INACTIVE)));
    }
    if (layout != GDI_ERROR) SetLayout(dc, layout);
}

// The frame and caption of a window with a non-client area, drawn into its
// surface in the system colours, so that a picture shows them.
void DrawNonClient(HWND window, const Geometry& g)
{
    // A client area that covers the whole window leaves no frame to draw.
    if (g.client.left <= 0 && g.client.top <= 0 && g.client.right >= g.window.cx && g.client.bottom >= g.window.cy) return;
    // The window less its client area. As the context's visible region it lets the fills below
    // take the full rectangle and still leave the client's pixels alone.
    const Region frame = Combine(Region::FromRect(0, 0, g.window.cx, g.window.cy),
                                 Region::FromRect(g.client.left, g.client.top, g.client.right, g.client.bottom), RGN_DIFF);
    HDC dc = MakeWindowDc(window, true, &frame);
    if (!dc) return;
    const RECT all{0, 0, g.window.cx, g.window.cy};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
    // The caption lies above the client area (and the menu bar), unless the
    // window measured its client area to cover it.
    const RECT caption = qvplatform::CaptionRectOf(window);
    if (caption.right > caption.left && caption.bottom <= g.client.top) {
        FillRect(dc, &caption, GetSysColorBrush(COLOR_ACTIVECAPTION));
        qvplatform::CaptionButton buttons[3];
        const int count = qvplatform::CaptionButtonsOf(window, buttons);
        // The text stops two units before the last button in the list, which relies on the list
        // running from the outer edge inwards. Without buttons it stops short of the caption's own
        // edge.
        DrawCaptionText(window, dc, caption, count ? buttons[count - 1].rect.left - 2 : caption.right - 4);
        DrawCaptionButtons(window, dc, g, buttons, count);
    }
    qvplatform::PaintMenuBar(window, dc);
    qvplatform::DrawWindowScrollBars(window, dc);
    ReleaseDC(window, dc);
}

// The region reflected about the vertical line through width / 2.
Region MirroredRegion(const Region& region, int width)
{
    // Each span is turned round and added on its own, while the rows stay as they are. At width
    // 100 a span from 10 to 30 becomes 70 to 90.
    Region mirrored;
    for (const Band& band : region.Bands())
        for (const Span& s : band.spans)
            mirrored = Combine(mirrored, Region::FromRect(width - s.right, band.top, width - s.left, band.bottom), RGN_OR);
    return mirrored;
}

// Copies a window's surface, then its visible children over it, into the
// picture at `at`, inside `clip` (picture coordinates).
void Compose(HWND window, PixelBuffer& out, POINT at, const Region& clip)
{
    WindowPaint* p = PaintOf(window);
    Geometry g;
    if (!p || !GeometryOf(window, g)) return;
    // The frame is drawn anew into the window's own surface before the copy, so caption, menu bar
    // and scroll bars show their present state.
    DrawNonClient(window, g);
    // Cut to the surface's extent at its place in the picture. The row copy below does no bounds
    // checks and depends on this, and equally on the caller's clip lying inside the picture.
    Region area = Combine(clip, Region::FromRect(at.x, at.y, at.x + p->pixels.width, at.y + p->pixels.height), RGN_AND);
    if (p->shape) {
        Region shape = *p->shape;
        // A mirrored window's region is given in its mirrored coordinates.
        if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) shape = MirroredRegion(shape, g.window.cx);
        // The shape is in window coordinates and has to be moved to the window's place before it
        // can meet the clip. This works on a copy, so the stored shape does not wander.
        shape.Offset(at.x, at.y);
        area = Combine(area, shape, RGN_AND);
    }
    const bool bothWords = out.bitsPerPixel == 32 && p->pixels.bitsPerPixel == 32;
    for (const Band& band : area.Bands())
        for (int y = band.top; y < band.bottom; ++y)
            for (const Span& s : band.spans) {
                if (bothWords) {
                    // The usual case, a row at a time: the picture is
                    // composed again at every refresh of the display.
                    const uint8_t* from = p->pixels.Row(y - at.y) + 4 * (s.left - at.x);
                    uint8_t* to = out.Row(y) + 4 * s.left;
                    for (int x = s.left; x < s.right; ++x, from += 4, to += 4) {
                        uint32_t raw;
                        std::memcpy(&raw, from, 4);
                        // The top byte is set whatever the drawing left there, so each copied
                        // pixel counts as opaque. MakeLayeredTransparent relies on this to tell
                        // window pixels from the zeroes outside the region.
                        raw |= 0xFF000000u;
                        std::memcpy(to, &raw, 4);
                    }
                    continue;
                }
                for (int x = s.left; x < s.right; ++x) out.Set(x, y, p->pixels.Get(x - at.x, y - at.y) | 0xFF000000u);
            }
    // Children are held to the client area and, through the area, to the window's shape and to
    // every ancestor's limits.
    Region inner = Combine(area, Region::FromRect(at.x + g.client.left, at.y + g.client.top, at.x + g.client.right, at.y + g.client.bottom), RGN_AND);
    for (HWND child : ChildrenBackToFront(window)) {
        if (!IsWindowVisible(child)) continue;
        Geometry cg;
        if (!GeometryOf(child, cg)) continue;
        // The child's place comes from the difference of the two screen positions, which holds for
        // mirrored parents too. A parent at screen 100 and a child at 130 put the child 30 to the
        // right of the parent.
        Compose(child, out, POINT{at.x + cg.screen.left - g.screen.left, at.y + cg.screen.top - g.screen.top}, inner);
    }
    // The menus open for the window lie over it.
    for (HWND menu : qvplatform::OpenMenuWindows(window)) {
        Geometry mg;
        if (!IsWindowVisible(menu) || !GeometryOf(menu, mg)) continue;
        PaintPending(menu);
        // Menus get the caller's clip instead of the inner one, so that they can reach beyond the
        // client area and the window itself.
        Compose(menu, out, POINT{at.x + mg.screen.left - g.screen.left, at.y + mg.screen.top - g.screen.top}, clip);
    }
}

// Whether the window's surface already has the window's size, which
// PaintOf then leaves as it is; the size is read from the window's record,
// without the walk up its parents that its place on the screen takes
// (a long computation polls for messages, and so asks this of every
// window, many times a second).
bool SurfaceFitsWindow(HWND window, const PixelBuffer& pixels)
{
    const Window* w = PeekWindowRecord(window);
    // No answer can be given without a record or a surface, and the desktop is not judged here.
    // False only sends the caller on to PaintOf.
    if (!w || w == Desktop() || !pixels.bits) return false;
    return pixels.width == std::max<LONG>(0, w->rect.right - w->rect.left) &&
           pixels.height == std::max<LONG>(0, w->rect.bottom - w->rect.top);
}

// Whether the window needs painting, making its surface when it has none
// or its size changed.
bool NeedsPaint(HWND w, HWND filter)
{
    if (filter && w != filter && !IsChild(filter, w)) return false;
    const auto known = Paints().find(w);
    if (known != Paints().end() && known->second.update.Empty() && SurfaceFitsWindow(w, known->second.pixels))
        return false;
    const WindowPaint* p = PaintOf(w);
    return p && !p->update.Empty();
}

// The first window of the shown window's tree, itself first and then its
// children front first, that needs painting. A hidden window hides its
// whole tree, so the walk leaves it out with everything under it; dead
// windows are left out with theirs, as the window lists leave them out.
// Nothing on the way sends a message, so the tree holds still under it.
bool NextInShownTree(const Window* shown, HWND filter, HWND* window)
{
    if (NeedsPaint(shown->handle, filter)) {
        *window = shown->handle;
        return true;
    }
    for (size_t i = 0; i < shown->children.size(); ++i) {
        const Window* child = shown->children[i];
        if (child->dead || !(child->style & WS_VISIBLE)) continue;
        if (NextInShownTree(child, filter, window)) return true;
    }
    return false;
}

} // namespace

// A long computation polls for messages many times a second, and each poll
// asks this of every window: the walk goes through the window records in
// the order of AllWindowsInOrder, the shown ones only, without building
// the lists.
bool qvplatform::gdi::NextWindowToPaint(HWND filter, HWND* window)
{
    DropRecordsOfDestroyedWindows();
    const Window* desktop = Desktop();
    for (size_t i = 0; i < desktop->children.size(); ++i) {
        const Window* top = desktop->children[i];
        if (top->dead || top->messageOnly || !IsWindowVisible(top->handle)) continue;
        if (NextInShownTree(top, filter, window)) return true;
    }
    return false;
}

LRESULT qvplatform::gdi::DefaultPaintMessage(HWND window, UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The pair draws nothing of its own, but BeginPaint empties the update region and sends
        // the erase message. Without it NextWindowToPaint would report the window without end.
        if (BeginPaint(window, &ps)) EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
        // Zero says that nothing was erased, which BeginPaint passes on to the program as fErase.
        if (!brush) return 0;
        RECT rc;
        GetClientRect(window, &rc);
        return FillRect(reinterpret_cast<HDC>(wParam), &rc, brush) ? 1 : 0;
    }
    default: return 0;
    }
}

// Looks up only: it neither creates nor resizes a surface, and returns null for a window without a
// record. The buffer belongs to the record, and its bits change when PaintOf resizes the surface.
PixelBuffer* qvplatform::gdi::WindowPixels(HWND window)
{
    auto it = Paints().find(window);
    if (it == Paints().end() || !IsWindow(window)) return nullptr;
    return &it->second.pixels;
}

HDC WINAPI GetDC(HWND window)
{
    if (!window) {
        // The screen: drawing outside every window lands on its own buffer.
        auto dc = std::make_unique<DcObject>();
        dc->kind = DcKind::Screen;
        return AddDc(std::move(dc));
    }
    return MakeWindowDc(window, false, nullptr);
}

HDC WINAPI GetWindowDC(HWND window)
{
    if (!window) return GetDC(nullptr);
    return MakeWindowDc(window, true, nullptr);
}

// The window argument plays no part; the context's kind decides. Contexts of other kinds, such as
// memory ones, are refused and stay alive.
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

// Hands the pending region over to a client context. With nothing pending, the context's visible
// area and rcPaint are empty, so the drawing has no effect.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    if (!paint) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HDC>(nullptr));
    *paint = PAINTSTRUCT{};
    WindowPaint* p = PaintOf(window);
    if (!p) return FailWith(ERROR_INVALID_WINDOW_HANDLE, static_cast<HDC>(nullptr));
    // The update region becomes the context's visible area and is
    // validated; erasing happens now, through the window's own procedure.
    const Region area = p->update;
    const bool erase = p->erase;
    // Emptied before the erase message is sent, so anything the procedure invalidates while
    // erasing stays pending for a later WM_PAINT instead of being wiped.
    p->update = Region();
    p->erase = false;
    HDC dc = MakeWindowDc(window, false, &area);
    if (!dc) return nullptr;
    paint->hdc = dc;
    paint->rcPaint = area.Box();
    // The message is sent only if an erase was asked for. The field turns TRUE when the procedure
    // answers 0, which leaves the background to the program.
    paint->fErase = erase ? (SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0) : FALSE;
    return dc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (!paint) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    ReleaseDC(nullptr, paint->hdc);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    if (!window) {
        // A null window stands for every window, each with its whole client area; the rectangle is
        // then not looked at.
        for (HWND w : AllWindowsInOrder()) Invalidate(w, nullptr, erase != 0);
        return TRUE;
    }
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    const Region area = RegionOfRect(rect, window);
    Invalidate(window, &area, erase != 0);
    return TRUE;
}

BOOL WINAPI InvalidateRgn(HWND window, HRGN region, BOOL erase)
{
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // A null region means the whole client area, as a null rectangle does.
    if (!region) return InvalidateRect(window, nullptr, erase);
    RegionObject* r = FindRegion(region);
    if (!r) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    Invalidate(window, &r->region, erase != 0);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect)
{
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (!rect) Validate(window, nullptr);
    else {
        const Region area = RegionOfRect(rect, window);
        Validate(window, &area);
    }
    return TRUE;
}

BOOL WINAPI ValidateRgn(HWND window, HRGN region)
{
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (!region) return ValidateRect(window, nullptr);
    RegionObject* r = FindRegion(region);
    if (!r) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    Validate(window, &r->region);
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND window)
{
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    PaintPending(window);
    return TRUE;
}

// Marks the window, and with RDW_ALLCHILDREN all its descendants, and then paints if asked. A null
// window means the desktop window.
BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags)
{
    if (!window) window = GetDesktopWindow();
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    std::vector<HWND> targets{window};
    if (flags & RDW_ALLCHILDREN) EnumChildWindows(window, CollectWindow, reinterpret_cast<LPARAM>(&targets));
    Region area;
    const bool whole = !rect && !region;
    // A valid region wins over the rectangle; the rectangle, or the whole client area, is used
    // otherwise.
    if (RegionObject* r = FindRegion(region)) area = r->region;
    else area = RegionOfRect(rect, window);
    for (HWND w : targets) {
        // Children take the whole of their client area.
        const bool own = w == window;
        if (flags & RDW_INVALIDATE) Invalidate(w, own && !whole ? &area : nullptr, (flags & RDW_ERASE) != 0);
        if (flags & RDW_VALIDATE) Validate(w, own && !whole ? &area : nullptr);
        // Comes after the invalidation, so RDW_NOERASE also cancels an erase asked for in this
        // same call.
        if (flags & RDW_NOERASE)
            if (WindowPaint* p = PaintOf(w)) p->erase = false;
    }
    // Painting waits until all targets are marked, since a window's procedure may itself change
    // others. Targets destroyed in the meantime are passed over by PaintPending.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        for (HWND w : targets) PaintPending(w);
    return TRUE;
}

// Reports the box of the pending region and, on request, has the background erased. The region
// itself stays pending, so a WM_PAINT still follows.
BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase)
{
    WindowPaint* p = PaintOf(window);
    if (!p) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (rect) *rect = p->update.Box();
    if (erase && p->erase && !p->update.Empty()) {
        HDC dc = MakeWindowDc(window, false, &p->update);
        // If the procedure answers 0 the flag stays set, and BeginPaint will send the message
        // again.
        p->erase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
        ReleaseDC(window, dc);
    }
    return !p->update.Empty();
}

int WINAPI GetUpdateRgn(HWND window, HRGN region, BOOL erase)
{
    WindowPaint* p = PaintOf(window);
    RegionObject* r = FindRegion(region);
    if (!p || !r) return FailWith(ERROR_INVALID_HANDLE, ERROR);
    RECT ignored;
    // Called for its erasing alone. The region is copied afterwards, so it includes whatever the
    // procedure invalidated meanwhile.
    GetUpdateRect(window, &ignored, erase);
    r->region = p->update;
    return r->region.Kind();
}

// Scrolls the pixels with ScrollDC, then brings the update region, the caller's outputs and, if
// asked, the child windows into line with the move.
int WINAPI ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                          LPRECT updateRect, UINT flags)
{
    WindowPaint* p = PaintOf(window);
    if (!p) return FailWith(ERROR_INVALID_WINDOW_HANDLE, ERROR);
    HDC dc = GetDC(window);
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    RECT box{};
    ScrollDC(dc, dx, dy, scroll, clip, uncovered, &box);
    ReleaseDC(window, dc);
    // What was invalid moves with the pixels.
    const Region area = RegionOfRect(scroll, window);
    Region moved = Combine(p->update, area, RGN_AND);
    moved.Offset(dx, dy);
    Region limit = clip ? Combine(area, RegionOfRect(clip, window), RGN_AND) : area;
    // Parts outside the scrolled area stay, and parts inside move along. Without a clip, rows 20
    // to 30 pending in an area of 100 rows become 10 to 20 at dy = -10, and what moves out of the
    // area is cut off.
    p->update = Combine(Combine(p->update, area, RGN_DIFF), Combine(moved, limit, RGN_AND), RGN_OR);
    // A copy, as the temporary region object is deleted before the return.
    const Region exposed = FindRegion(uncovered)->region;
    if (flags & SW_INVALIDATE) Invalidate(window, &exposed, (flags & SW_ERASE) != 0);
    if (update)
        if (RegionObject* r = FindRegion(update)) r->region = exposed;
    if (updateRect) *updateRect = exposed.Box();
    if (flags & SW_SCROLLCHILDREN) {
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT r;
            GetWindowRect(child, &r);
            // Screen coordinates become the parent's client coordinates, which SetWindowPos
            // expects for a child.
            MapWindowPoints(nullptr, window, reinterpret_cast<LPPOINT>(&r), 2);
            // The stacking order is kept, so the walk by GW_HWNDNEXT goes on to the right sibling
            // after the move.
            SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    DeleteObject(uncovered);
    return exposed.Kind();
}

// Stores a copy of the region as the window's shape; a null region removes the shape. The shape
// takes effect when Compose builds a picture and does not limit drawing on the surface.
int WINAPI SetWindowRgn(HWND window, HRGN region, BOOL redraw)
{
    WindowPaint* p = PaintOf(window);
    if (!p) return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    if (region) {
        RegionObject* r = FindRegion(region);
        // On failure the old shape stays and the handle is still the caller's. Only success takes
        // the handle over.
        if (!r) return FailWith(ERROR_INVALID_HANDLE, 0);
        p->shape = r->region;
        // The window owns the region from now on.
        DeleteObject(region);
    } else {
        p->shape.reset();
    }
    if (redraw) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    return 1;
}

BOOL WINAPI SetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags)
{
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (!(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    WindowPaint* p = PaintOf(window);
    if (!p) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    p->layeredFlags = flags & (LWA_COLORKEY | LWA_ALPHA);
    // Only the three colour bytes are kept, as the key is later compared with 24-bit pixel values.
    p->colourKey = key & 0xFFFFFF;
    p->opacity = alpha;
    InvalidateRect(window, nullptr, FALSE);
    return TRUE;
}

BOOL WINAPI GetLayeredWindowAttributes(HWND window, COLORREF* key, BYTE* alpha, DWORD* flags)
{
    if (!IsWindow(window) || !(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    WindowPaint* p = PaintOf(window);
    if (!p) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // Each output may be null if the caller does not want it.
    if (key) *key = p->colourKey;
    if (alpha) *alpha = p->opacity;
    if (flags) *flags = p->layeredFlags;
    return TRUE;
}

// A layered window's picture shows what lies outside its region, and its
// colour-key pixels, as transparent; its opacity scales every pixel.
static void MakeLayeredTransparent(const WindowPaint& p, PixelBuffer& picture)
{
    // A COLORREF has red in its lowest byte, the picture has blue there, so the ends change
    // places: 0x0000FF becomes 0xFF0000.
    const uint32_t key = (GetRValue(p.colourKey) << 16) | (GetGValue(p.colourKey) << 8) | GetBValue(p.colourKey);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            uint32_t v = picture.Get(x, y);
            // Alpha goes to zero together with the colour, so the pixel vanishes in a blend. The
            // test comes before the scaling, which would change the colour that is compared.
            if ((p.layeredFlags & LWA_COLORKEY) && (v & 0xFFFFFF) == key) v = 0;
            if ((p.layeredFlags & LWA_ALPHA) && p.opacity < 255) {
                uint32_t scaled = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    scaled |= ((((v >> shift) & 0xFF) * p.opacity + 127) / 255) << shift;
                v = scaled;
            }
            picture.Set(x, y, v);
        }
}

int WINAPI GetWindowRgn(HWND window, HRGN region)
{
    WindowPaint* p = PaintOf(window);
    RegionObject* r = FindRegion(region);
    if (!p || !r) return FailWith(ERROR_INVALID_HANDLE, ERROR);
    // No shape also gives ERROR, but without passing through FailWith, as this is an answer and
    // not a failure.
    if (!p->shape) return ERROR;
    r->region = *p->shape;
    return r->region.Kind();
}

// Builds the picture of one window with its children and open menus. The picture points into the
// caller's storage, which must outlive it and keep its size. The window's own pending painting is
// not done here; QvSaveWindowPicture sees to that first.
bool qvplatform::gdi::ComposeWindowPicture(HWND window, std::vector<uint8_t>& storage, PixelBuffer& picture)
{
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
    Geometry g;
    if (!GeometryOf(window, g) || g.window.cx <= 0 || g.window.cy <= 0) return FailWith(ERROR_INVALID_PARAMETER, false);
    picture = PixelBuffer{};
    picture.width = std::min<LONG>(g.window.cx, 16384);
    picture.height = std::min<LONG>(g.window.cy, 16384);
    picture.bitsPerPixel = 32;
    picture.stride = static_cast<int>(DibStride(picture.width, 32));
    const bool layered = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    // Under a layered window nothing is drawn: its picture starts transparent.
    storage.assign(picture.ByteSize(), layered ? 0x00 : 0xFF);
    picture.bits = storage.data();
    Compose(window, picture, POINT{0, 0}, Region::FromRect(0, 0, picture.width, picture.height));
    if (layered)
        if (WindowPaint* p = PaintOf(window)) MakeLayeredTransparent(*p, picture);
    return true;
}

bool qvplatform::gdi::ComposeScreenPicture(std::vector<uint8_t>& storage, PixelBuffer& picture)
{
    // What lies outside every window, then the visible top-level windows
    // from the back to the front at their places on the screen.
    const PixelBuffer* screen = ScreenSurface();
    if (!screen || screen->width <= 0 || screen->height <= 0) return FailWith(ERROR_INVALID_PARAMETER, false);
    // Takes the screen buffer's size and format only. The bits are pointed at a copy below, so
    // that composing windows does not draw into the live buffer.
    picture = *screen;
    storage.assign(screen->bits, screen->bits + screen->ByteSize());
    picture.bits = storage.data();
    const Region whole = Region::FromRect(0, 0, picture.width, picture.height);
    std::vector<HWND> tops;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&tops));
    // EnumWindows starts at the front, while composing has to start at the back.
    std::reverse(tops.begin(), tops.end());
    for (HWND top : tops) {
        Geometry g;
        if (!IsWindowVisible(top) || !GeometryOf(top, g) || g.window.cx <= 0 || g.window.cy <= 0) continue;
        if (!(GetWindowLongW(top, GWL_EXSTYLE) & WS_EX_LAYERED)) {
            // The position may be negative or beyond the edge for a window partly off the screen;
            // the clip region keeps the copy inside the picture.
            Compose(top, picture, POINT{g.screen.left, g.screen.top}, whole);
            continue;
        }
        // A layered window lies over what is behind it by its own
        // (premultiplied) alpha.
        std::vector<uint8_t> ownStorage;
        PixelBuffer own;
        if (!ComposeWindowPicture(top, ownStorage, own)) continue;
        for (int y = 0; y < own.height; ++y) {
            const int sy = y + g.screen.top;
            // The blend has no clip region, so rows and columns off the screen are skipped one by
            // one.
            if (sy < 0 || sy >= picture.height) continue;
            for (int x = 0; x < own.width; ++x) {
                const int sx = x + g.screen.left;
                if (sx < 0 || sx >= picture.width) continue;
                const uint32_t over = own.Get(x, y);
                const uint32_t alpha = over >> 24;
                if (alpha == 0) continue;
                const uint32_t under = picture.Get(sx, sy);
                uint32_t mixed = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t o = (over >> shift) & 0xFF, u = (under >> shift) & 0xFF;
                    // The upper colour already carries its alpha and is added as it is; only the
                    // lower one is weighted. A value of 100 at alpha 128 over 255 gives 100 + 127
                    // = 227. The limit of 255 keeps a sum from running into the next channel.
                    mixed |= std::min<uint32_t>(255, o + (u * (255 - alpha) + 127) / 255) << shift;
                }
                picture.Set(sx, sy, mixed);
            }
        }
    }
    return true;
}

BOOL QvSaveWindowPicture(HWND window, LPCWSTR path)
{
    if (!IsWindow(window) || !path) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // Whatever waits to be painted is painted first, children included.
    std::vector<HWND> all{window};
    EnumChildWindows(window, CollectWindow, reinterpret_cast<LPARAM>(&all));
    // A paint procedure may destroy a window further down the list; PaintPending then does nothing
    // for it.
    for (HWND w : all) PaintPending(w);
    std::vector<uint8_t> storage;
    PixelBuffer picture;
    if (!ComposeWindowPicture(window, storage, picture)) return FALSE;
    const bool layered = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    if (!EncodePng(picture, layered, ToLinuxPath(WideView(path)))) return FailWith(ERROR_CANNOT_MAKE, FALSE);
    return TRUE;
}

BOOL WINAPI ScrollDC(HDC handle, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect)
{
    // Moves pixels of the context by (dx, dy) inside the scroll rectangle
    // (and the clip rectangle); what is left uncovered is the update area.
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    Target target;
    if (!GetTarget(*dc, target) || !target.pixels) return FALSE;
    RECT area = scroll ? *scroll : RECT{0, 0, target.width, target.height};
    // The region that may change: the scroll rectangle cut to what the context can draw, and then
    // to the clip.
    Region limit = Combine(Region::FromRect(area.left, area.top, area.right, area.bottom), DrawableRegion(*dc, target), RGN_AND);
    if (clip) limit = Combine(limit, Region::FromRect(clip->left, clip->top, clip->right, clip->bottom), RGN_AND);
    // The clip does not limit the source, so pixels may be moved in from outside the clip
    // rectangle as long as they lie in the scroll rectangle.
    Region source = Region::FromRect(area.left, area.top, area.right, area.bottom);
    source = Combine(source, DrawableRegion(*dc, target), RGN_AND);
    Region moved = source;
    moved.Offset(dx, dy);
    // Only places whose source pixel was drawable are written. Where the source was hidden, the
    // place falls into the update area instead.
    const Region dest = Combine(moved, limit, RGN_AND);
    PixelBuffer& px = *target.pixels;
    // A copy of the source keeps overlapping moves right.
    const RECT box = source.Box();
    std::vector<uint32_t> copy;
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    const int bytes = px.bitsPerPixel / 8;
    if (bw > 0 && bh > 0 && bytes >= 1 && px.bitsPerPixel % 8 == 0) {
        // Whole bytes per pixel: rows are copied, not pixels, so that a
        // scroll of a full-screen view stays far below a frame's time.
        std::vector<uint8_t> rows(static_cast<size_t>(bw) * bh * bytes);
        const size_t rowBytes = static_cast<size_t>(bw) * bytes;
        for (int y = 0; y < bh; ++y)
            std::memcpy(rows.data() + y * rowBytes,
                        px.Row(box.top + y + target.origin.y) + static_cast<size_t>(box.left + target.origin.x) * bytes,
                        rowBytes);
        for (const Band& band : dest.Bands())
            for (int y = band.top; y < band.bottom; ++y) {
                // Goes back from a destination row to its source row. With dy = -10 and a box
                // starting at 0, row 0 is filled from row 10.
                const int sy = y - dy - box.top;
                if (sy < 0 || sy >= bh) continue;
                for (const Span& s : band.spans) {
                    const int left = std::max(s.left, box.left + dx);
                    const int right = std::min(s.right, box.left + dx + bw);
                    if (left >= right) continue;
                    std::memcpy(px.Row(y + target.origin.y) + static_cast<size_t>(left + target.origin.x) * bytes,
                                rows.data() + sy * rowBytes + static_cast<size_t>(left - dx - box.left) * bytes,
                                static_cast<size_t>(right - left) * bytes);
                }
            }
    } else if (bw > 0 && bh > 0) {
        // Other depths do not start each pixel on a byte of its own, so they go through Get and
        // Set pixel by pixel.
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
    // What could be drawn but received no moved pixel. Scrolling 100 rows by dy = -10 fills rows 0
    // to 90 and leaves 90 to 100 uncovered.
    const Region uncovered = Combine(limit, dest, RGN_DIFF);
    if (update)
        if (RegionObject* r = FindRegion(update)) r->region = uncovered;
    if (updateRect) *updateRect = uncovered.Box();
    return TRUE;
}
