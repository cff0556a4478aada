// The display host on GTK 3: every shown top-level window of the layer is a
// GTK window whose pixels are the layer's own picture of it (frame, menu bar
// and children included), placed where the layer says; GTK's mouse, wheel,
// keyboard and window events become the layer's input, and the layer's
// waits pump GLib's main context.
//
// GTK calls back from inside its main loop; those handlers only note what
// happened. The notes are turned into the layer's input after the loop
// iteration returns, so the program's window procedures never run inside a
// GLib dispatch and may start nested loops of their own.
#include "platform/host/gtk_host.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <poll.h>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/gdi/window_dc.h"
#include "platform/host/gtk_web_view.h"
#include "platform/host/host_driver.h"
#include "platform/user/file_dialog.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/position.h"
#include "platform/user/size_move.h"
#include "platform/user/system_values.h"
#include "platform/user/window_store.h"

using qvplatform::FromUtf8;
using qvplatform::ToUtf8;
using qvplatform::WString;

namespace {

// A top-level window of the layer as GTK shows it.
struct Shown {
    HWND window = nullptr;
    GtkWidget* gtk = nullptr;  // the GtkWindow
    GtkWidget* overlay = nullptr; // holds the area and the pages' web views
    GtkWidget* area = nullptr;    // its drawing area
    cairo_surface_t* surface = nullptr;
    std::vector<uint8_t> pixels; // the picture last shown
    int width = 0;
    int height = 0;
    bool popup = false;
    bool iconified = false;
};

std::map<HWND, Shown*> g_shown;

// What GTK reported, waiting to be fed to the layer.
enum class Note { Motion, Leave, Button, Wheel, Key, Focus, Configure, Close, State, Wake };
struct Event {
    explicit Event(Note k) : kind(k) {}
    Note kind;
    HWND window = nullptr;
    int x = 0, y = 0;  // screen pixels
    int button = 0;    // QV_MOUSE_...; the wheel's delta
    bool down = false; // press; for Focus: in; for Wheel: horizontal
    UINT vk = 0;
    bool filtered = false; // the input method took the key
    std::u16string text;   // what the input method made of it
    GdkWindowState state{};
    guint modifiers = 0; // for Key: the display's modifier mask before the key
    bool hasModifiers = false;
};
std::deque<Event> g_events;

bool g_started = false;
bool g_lost = false;       // the display connection broke
int g_fromDisplay = 0;     // the layer is told of a change that GTK reported
GtkIMContext* g_im = nullptr;
std::u16string g_committed; // text the input method committed during a key press
bool g_inKeyPress = false;
uint64_t g_lastRefresh = 0;
uint64_t g_lastPoll = 0;
HWND g_grabbed = nullptr;   // the window whose capture holds the pointer
HCURSOR g_cursor = nullptr;
// The display's position of the primary monitor's top-left corner, which
// is (0, 0) in the layer's screen coordinates, as in the system's: a
// monitor left of or above the primary has negative coordinates there.
int g_originX = 0, g_originY = 0;

constexpr DWORD kDeliberateWait = 0; // a poll: nothing may block

Shown* ShownOf(HWND window)
{
    auto it = g_shown.find(window);
    return it == g_shown.end() ? nullptr : it->second;
}

HWND WindowOfWidget(GtkWidget* widget)
{
    for (auto& [hwnd, shown] : g_shown)
        if (shown->gtk == widget || shown->area == widget) return hwnd;
    return nullptr;
}

WString ClassName(HWND window)
{
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    return WString(name);
}

// Menus, drop-down lists and tooltips are popups that the window manager
// leaves alone; everything else is a normal window or a dialog.
bool IsPopupKind(HWND window)
{
    const WString cls = ClassName(window);
    if (cls == u"#32768" || cls == u"ComboLBox" || cls == u"tooltips_class32") return true;
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const LONG ex = GetWindowLongW(window, GWL_EXSTYLE);
    return (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION &&
           (ex & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST));
}

GdkWindowTypeHint HintOf(HWND window)
{
    const WString cls = ClassName(window);
    if (cls == u"#32768") return GDK_WINDOW_TYPE_HINT_POPUP_MENU;
    if (cls == u"ComboLBox") return GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU;
    if (cls == u"tooltips_class32") return GDK_WINDOW_TYPE_HINT_TOOLTIP;
    if (GetWindow(window, GW_OWNER)) return GDK_WINDOW_TYPE_HINT_DIALOG;
    return GDK_WINDOW_TYPE_HINT_NORMAL;
}

// --- GTK's side: the handlers only take notes -----------------------------

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer)
{
    HWND hwnd = WindowOfWidget(widget);
    Shown* s = ShownOf(hwnd);
    if (!s || !s->surface) return TRUE;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, s->surface, 0, 0);
    cairo_paint(cr);
    return TRUE;
}

gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer)
{
    Event e(Note::Motion);
    e.window = WindowOfWidget(widget);
    e.x = static_cast<int>(event->x_root) - g_originX;
    e.y = static_cast<int>(event->y_root) - g_originY;
    g_events.push_back(e);
    return TRUE;
}

// The pointer went from a window of the program to the desktop or another
// program's window (not into a part of the same window, nor a grab's
// crossing).
gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event, gpointer)
{
    if (event->detail == GDK_NOTIFY_INFERIOR || event->mode != GDK_CROSSING_NORMAL) return FALSE;
    Event e(Note::Leave);
    e.window = WindowOfWidget(widget);
    g_events.push_back(e);
    return FALSE;
}

gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer)
{
    // Double clicks are the layer's to find, from the presses themselves.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
    int button = -1;
    switch (event->button) {
    case 1: button = QV_MOUSE_LEFT; break;
    case 2: button = QV_MOUSE_MIDDLE; break;
    case 3: button = QV_MOUSE_RIGHT; break;
    default: return TRUE;
    }
    Event e(Note::Button);
    e.window = WindowOfWidget(widget);
    e.x = static_cast<int>(event->x_root) - g_originX;
    e.y = static_cast<int>(event->y_root) - g_originY;
    e.button = button;
    e.down = event->type == GDK_BUTTON_PRESS;
    g_events.push_back(e);
    return TRUE;
}

gboolean OnScroll(GtkWidget* widget, GdkEventScroll* event, gpointer)
{
    Event e(Note::Wheel);
    e.window = WindowOfWidget(widget);
    e.x = static_cast<int>(event->x_root) - g_originX;
    e.y = static_cast<int>(event->y_root) - g_originY;
    switch (event->direction) {
    case GDK_SCROLL_UP: e.button = WHEEL_DELTA; break;
    case GDK_SCROLL_DOWN: e.button = -WHEEL_DELTA; break;
    case GDK_SCROLL_LEFT: e.button = -WHEEL_DELTA; e.down = true; break;
    case GDK_SCROLL_RIGHT: e.button = WHEEL_DELTA; e.down = true; break;
    case GDK_SCROLL_SMOOTH: {
        double dx = 0, dy = 0;
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
        if (dy != 0) {
            e.button = static_cast<int>(-dy * WHEEL_DELTA);
        } else {
            e.button = static_cast<int>(dx * WHEEL_DELTA);
            e.down = true;
        }
        if (e.button == 0) return TRUE;
        break;
    }
    default: return TRUE;
    }
    g_events.push_back(e);
    return TRUE;
}

void OnCommit(GtkIMContext*, const gchar* text, gpointer)
{
    const WString wide = FromUtf8(text ? text : "");
    if (g_inKeyPress) {
        g_committed += wide;
    } else {
        // An input method that commits on its own (after a composition).
        Event e(Note::Key);
        e.filtered = true;
        e.down = true;
        e.text = wide;
        g_events.push_back(e);
    }
}

gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer)
{
    Event e(Note::Key);
    e.window = WindowOfWidget(widget);
    e.down = event->type == GDK_KEY_PRESS;
    e.vk = qvplatform::VirtualKeyOfEvent(event->hardware_keycode, event->keyval, event->group);
    e.modifiers = event->state;
    e.hasModifiers = true;
    if (e.down && g_im) {
        g_committed.clear();
        g_inKeyPress = true;
        e.filtered = gtk_im_context_filter_keypress(g_im, event);
        g_inKeyPress = false;
        e.text = g_committed;
    } else if (g_im) {
        gtk_im_context_filter_keypress(g_im, event);
    }
    g_events.push_back(e);
    return TRUE;
}

gboolean OnFocus(GtkWidget* widget, GdkEventFocus* event, gpointer)
{
    Event e(Note::Focus);
    e.window = WindowOfWidget(widget);
    e.down = event->in != 0;
    if (g_im) {
        if (e.down) {
            gtk_im_context_set_client_window(g_im, gtk_widget_get_window(widget));
            gtk_im_context_focus_in(g_im);
        } else {
            gtk_im_context_focus_out(g_im);
        }
    }
    g_events.push_back(e);
    return FALSE;
}

gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer)
{
    Event e(Note::Configure);
    e.window = WindowOfWidget(widget);
    e.x = event->width;
    e.y = event->height;
    g_events.push_back(e);
    return FALSE;
}

gboolean OnDelete(GtkWidget* widget, GdkEvent*, gpointer)
{
    Event e(Note::Close);
    e.window = WindowOfWidget(widget);
    g_events.push_back(e);
    return TRUE; // the window stays: the program decides
}

gboolean OnState(GtkWidget* widget, GdkEventWindowState* event, gpointer)
{
    Event e(Note::State);
    e.window = WindowOfWidget(widget);
    e.state = event->new_window_state;
    g_events.push_back(e);
    return FALSE;
}

// --- The layer's side ----------------------------------------------------

void UpdateSurface(Shown& s, const qvplatform::gdi::PixelBuffer& picture)
{
    const size_t rowBytes = static_cast<size_t>(picture.width) * 4;
    bool same = s.surface && s.width == picture.width && s.height == picture.height;
    if (same) {
        for (int y = 0; y < picture.height && same; ++y)
            same = std::memcmp(s.pixels.data() + y * rowBytes, picture.Row(y), rowBytes) == 0;
        if (same) return;
    }
    if (!s.surface || s.width != picture.width || s.height != picture.height) {
        if (s.surface) cairo_surface_destroy(s.surface);
        s.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
        s.width = picture.width;
        s.height = picture.height;
        s.pixels.assign(rowBytes * picture.height, 0);
    }
    cairo_surface_flush(s.surface);
    uint8_t* data = cairo_image_surface_get_data(s.surface);
    const int stride = cairo_image_surface_get_stride(s.surface);
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(s.pixels.data() + y * rowBytes, picture.Row(y), rowBytes);
        std::memcpy(data + static_cast<size_t>(y) * stride, picture.Row(y), rowBytes);
    }
    cairo_surface_mark_dirty(s.surface);
    gtk_widget_queue_draw(s.area);
}

// Shows what the layer has painted since the last look.
void Refresh()
{
    for (auto& [hwnd, s] : g_shown) {
        if (!IsWindowVisible(hwnd) || s->iconified) continue;
        std::vector<uint8_t> storage;
        qvplatform::gdi::PixelBuffer picture;
        if (qvplatform::gdi::ComposeWindowPicture(hwnd, storage, picture)) UpdateSurface(*s, picture);
        qvplatform::PlaceWebViews(hwnd, GTK_OVERLAY(s->overlay));
    }
}

void Place(Shown& s)
{
    RECT r{};
    if (!GetWindowRect(s.window, &r)) return;
    const int w = std::max<int>(1, r.right - r.left), h = std::max<int>(1, r.bottom - r.top);
    gtk_widget_set_size_request(s.area, w, h);
    gtk_window_resize(GTK_WINDOW(s.gtk), w, h);
    gtk_window_move(GTK_WINDOW(s.gtk), r.left + g_originX, r.top + g_originY);
}

Shown* MakeShown(HWND window)
{
    auto* s = new Shown;
    s->window = window;
    s->popup = IsPopupKind(window);
    s->gtk = gtk_window_new(s->popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    GtkWindow* gw = GTK_WINDOW(s->gtk);
    // The layer paints the frame and caption, so the picture is the window.
    gtk_window_set_decorated(gw, FALSE);
    gtk_window_set_type_hint(gw, HintOf(window));
    gtk_window_set_gravity(gw, GDK_GRAVITY_NORTH_WEST);
    if (HWND owner = GetWindow(window, GW_OWNER))
        if (Shown* o = ShownOf(owner)) gtk_window_set_transient_for(gw, GTK_WINDOW(o->gtk));
    WCHAR title[512] = {};
    GetWindowTextW(window, title, 512);
    gtk_window_set_title(gw, ToUtf8(qvplatform::WideView(title)).c_str());
    if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE) gtk_window_set_accept_focus(gw, FALSE);
    s->area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(s->area, TRUE);
    s->overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(s->overlay), s->area);
    gtk_container_add(GTK_CONTAINER(s->gtk), s->overlay);
    gtk_widget_add_events(s->gtk, GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                      GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(s->area, "draw", G_CALLBACK(OnDraw), nullptr);
    g_signal_connect(s->gtk, "motion-notify-event", G_CALLBACK(OnMotion), nullptr);
    g_signal_connect(s->gtk, "leave-notify-event", G_CALLBACK(OnLeave), nullptr);
    g_signal_connect(s->gtk, "button-press-event", G_CALLBACK(OnButton), nullptr);
    g_signal_connect(s->gtk, "button-release-event", G_CALLBACK(OnButton), nullptr);
    g_signal_connect(s->gtk, "scroll-event", G_CALLBACK(OnScroll), nullptr);
    g_signal_connect(s->gtk, "key-press-event", G_CALLBACK(OnKey), nullptr);
    g_signal_connect(s->gtk, "key-release-event", G_CALLBACK(OnKey), nullptr);
    g_signal_connect(s->gtk, "focus-in-event", G_CALLBACK(OnFocus), nullptr);
    g_signal_connect(s->gtk, "focus-out-event", G_CALLBACK(OnFocus), nullptr);
    g_signal_connect(s->gtk, "configure-event", G_CALLBACK(OnConfigure), nullptr);
    g_signal_connect(s->gtk, "delete-event", G_CALLBACK(OnDelete), nullptr);
    g_signal_connect(s->gtk, "window-state-event", G_CALLBACK(OnState), nullptr);
    g_shown[window] = s;
    Place(*s);
    return s;
}

void Forget(HWND window)
{
    Shown* s = ShownOf(window);
    if (!s) return;
    g_shown.erase(window);
    if (g_grabbed == window) g_grabbed = nullptr;
    if (!g_lost) {
        qvplatform::DetachWebViews(GTK_OVERLAY(s->overlay));
        gtk_widget_destroy(s->gtk);
    }
    if (s->surface) cairo_surface_destroy(s->surface);
    delete s;
}

// Topmost windows (a splash screen, tooltips) stay over the others: the
// display stacks a newly shown or activated window over everything, so they
// are raised again after it.
void RaiseTopmostWindows()
{
    for (const auto& [handle, shown] : g_shown) {
        if (!(GetWindowLongW(handle, GWL_EXSTYLE) & WS_EX_TOPMOST) || !IsWindowVisible(handle)) continue;
        if (GdkWindow* gdk = gtk_widget_get_window(shown->gtk)) gdk_window_raise(gdk);
    }
}

void GtkWindowChanged(HWND window, UINT what)
{
    if (what == QV_HOST_WINDOW_DESTROYED) {
        Forget(window);
        return;
    }
    if (g_lost) return;
    switch (what) {
    case QV_HOST_WINDOW_SHOWN: {
        Shown* s = ShownOf(window);
        if (!s) s = MakeShown(window);
        Place(*s);
        std::vector<uint8_t> storage;
        qvplatform::gdi::PixelBuffer picture;
        if (qvplatform::gdi::ComposeWindowPicture(window, storage, picture)) UpdateSurface(*s, picture);
        gtk_widget_show_all(s->gtk);
        if (IsIconic(window)) {
            gtk_window_iconify(GTK_WINDOW(s->gtk));
            s->iconified = true;
        }
        RaiseTopmostWindows();
        break;
    }
    case QV_HOST_WINDOW_HIDDEN:
        if (Shown* s = ShownOf(window)) gtk_widget_hide(s->gtk);
        break;
    case QV_HOST_WINDOW_MOVED:
        if (g_fromDisplay) break;
        if (Shown* s = ShownOf(window)) {
            if (IsIconic(window)) {
                if (!s->iconified) gtk_window_iconify(GTK_WINDOW(s->gtk));
                s->iconified = true;
                break;
            }
            if (s->iconified) gtk_window_deiconify(GTK_WINDOW(s->gtk));
            s->iconified = false;
            Place(*s);
        }
        break;
    case QV_HOST_WINDOW_TEXT:
        if (Shown* s = ShownOf(window)) {
            WCHAR title[512] = {};
            GetWindowTextW(window, title, 512);
            gtk_window_set_title(GTK_WINDOW(s->gtk), ToUtf8(qvplatform::WideView(title)).c_str());
        }
        break;
    case QV_HOST_WINDOW_ACTIVATED:
        if (g_fromDisplay) break;
        if (Shown* s = ShownOf(window)) {
            if (GdkWindow* gdk = gtk_widget_get_window(s->gtk)) {
                gdk_window_raise(gdk);
                if (!s->popup) gdk_window_focus(gdk, gtk_get_current_event_time());
            }
            RaiseTopmostWindows();
        }
        break;
    case QV_HOST_WINDOW_DESTROYED: Forget(window); break;
    default: break;
    }
}

// The 32-bit pixels of a bitmap, top row first; empty when it has none.
std::vector<uint32_t> BitmapPixels(HBITMAP bitmap, int& width, int& height)
{
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
    width = bm.bmWidth;
    height = bm.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (rows != height) pixels.clear();
    return pixels;
}

// A picture cursor of the program's own as a cursor of the desktop: its
// colours where its mask is clear (or its own alpha, when it has one);
// null when it has no picture.
GdkCursor* PictureCursor(GdkDisplay* display, HCURSOR cursor)
{
    ICONINFO info{};
    if (!GetIconInfo(cursor, &info)) return nullptr;
    int cw = 0, ch = 0, mw = 0, mh = 0;
    const std::vector<uint32_t> colour = BitmapPixels(info.hbmColor, cw, ch);
    const std::vector<uint32_t> mask = BitmapPixels(info.hbmMask, mw, mh);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    // A cursor without colours keeps both halves in its mask: the AND mask
    // on top, the XOR picture below it.
    const bool monochrome = colour.empty();
    const int width = monochrome ? mw : cw, height = monochrome ? mh / 2 : ch;
    if (width <= 0 || height <= 0 || mask.size() < static_cast<size_t>(width) * height) return nullptr;
    const bool ownAlpha =
        !monochrome && std::any_of(colour.begin(), colour.end(), [](uint32_t p) { return (p >> 24) != 0; });
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (!picture) return nullptr;
    guchar* out = gdk_pixbuf_get_pixels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            const bool clear = (mask[at] & 0xFFFFFF) == 0;
            const uint32_t c = monochrome ? (mask[at + static_cast<size_t>(width) * height] & 0xFFFFFF) : colour[at];
            guchar* p = out + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
            p[0] = static_cast<guchar>(c >> 16);
            p[1] = static_cast<guchar>(c >> 8);
            p[2] = static_cast<guchar>(c);
            // Where the mask is set the screen shows through (or, for set
            // colour bits, is inverted, which the desktop cannot show).
            p[3] = ownAlpha ? static_cast<guchar>(colour[at] >> 24) : clear ? 255 : 0;
        }
    }
    GdkCursor* shape = gdk_cursor_new_from_pixbuf(display, picture, static_cast<gint>(info.xHotspot),
                                                  static_cast<gint>(info.yHotspot));
    g_object_unref(picture);
    return shape;
}

const char* CursorName(HCURSOR cursor)
{
    struct Named {
        LPCWSTR id;
        const char* name;
    };
    static const Named kNames[] = {
        {IDC_ARROW, "default"},       {IDC_IBEAM, "text"},           {IDC_WAIT, "wait"},
        {IDC_CROSS, "crosshair"},     {IDC_UPARROW, "default"},      {IDC_SIZE, "move"},
        {IDC_SIZENWSE, "nwse-resize"}, {IDC_SIZENESW, "nesw-resize"}, {IDC_SIZEWE, "ew-resize"},
        {IDC_SIZENS, "ns-resize"},    {IDC_SIZEALL, "move"},         {IDC_NO, "not-allowed"},
        {IDC_HAND, "pointer"},        {IDC_APPSTARTING, "progress"}, {IDC_HELP, "help"},
    };
    for (const Named& n : kNames)
        if (LoadCursorW(nullptr, n.id) == cursor) return n.name;
    return nullptr;
}

void GtkCursorChanged(HCURSOR cursor)
{
    g_cursor = cursor;
    if (g_lost) return;
    GdkDisplay* display = gdk_display_get_default();
    GdkCursor* shape = nullptr;
    if (!cursor) {
        shape = gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
    } else if (const char* name = CursorName(cursor)) {
        shape = gdk_cursor_new_from_name(display, name);
    } else {
        // The program's own cursors show their own pictures (the arrow when
        // they have none).
        shape = PictureCursor(display, cursor);
        if (!shape) shape = gdk_cursor_new_from_name(display, "default");
    }
    for (auto& [hwnd, s] : g_shown)
        if (GdkWindow* gdk = gtk_widget_get_window(s->gtk)) gdk_window_set_cursor(gdk, shape);
    if (shape) g_object_unref(shape);
}

// The pointer follows the layer's capture outside the captured window too.
void FollowCapture()
{
    HWND capture = GetCapture();
    HWND root = capture ? GetAncestor(capture, GA_ROOT) : nullptr;
    if (root == g_grabbed) return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (g_grabbed) gdk_seat_ungrab(seat);
    g_grabbed = nullptr;
    if (Shown* s = ShownOf(root)) {
        if (GdkWindow* gdk = gtk_widget_get_window(s->gtk)) {
            if (gdk_seat_grab(seat, gdk, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr, nullptr, nullptr,
                              nullptr) == GDK_GRAB_SUCCESS) {
                g_grabbed = root;
            }
        }
    }
}

// The character the key makes on the layer's keyboard with the keys now
// down, as TranslateMessage will make it.
WCHAR LayerCharacter(UINT vk)
{
    BYTE saved[256];
    std::memcpy(saved, qvplatform::KeyStates(), sizeof saved);
    qvplatform::TakeKeyStates(qvplatform::AsyncKeyStates());
    const WCHAR c = qvplatform::CharacterOfKey(vk);
    qvplatform::TakeKeyStates(saved);
    return c;
}

bool EdgeOfHit(LRESULT hit, GdkWindowEdge& edge)
{
    switch (hit) {
    case HTLEFT: edge = GDK_WINDOW_EDGE_WEST; return true;
    case HTRIGHT: edge = GDK_WINDOW_EDGE_EAST; return true;
    case HTTOP: edge = GDK_WINDOW_EDGE_NORTH; return true;
    case HTTOPLEFT: edge = GDK_WINDOW_EDGE_NORTH_WEST; return true;
    case HTTOPRIGHT: edge = GDK_WINDOW_EDGE_NORTH_EAST; return true;
    case HTBOTTOM: edge = GDK_WINDOW_EDGE_SOUTH; return true;
    case HTBOTTOMLEFT: edge = GDK_WINDOW_EDGE_SOUTH_WEST; return true;
    case HTBOTTOMRIGHT: edge = GDK_WINDOW_EDGE_SOUTH_EAST; return true;
    default: return false;
    }
}

// A modifier let go while a desktop dialog or another program had the
// keyboard never reached the layer, which would go on holding it down (Alt
// then no longer opens the menus). Every key event brings the display's own
// state of the modifiers: one the layer holds that the display does not is
// let go first.
void ReleaseStaleModifiers(const Event& e)
{
    struct Modifier {
        guint mask;
        UINT generic, left, right;
    };
    static const Modifier kModifiers[] = {
        {GDK_SHIFT_MASK, VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
        {GDK_CONTROL_MASK, VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
        {GDK_MOD1_MASK, VK_MENU, VK_LMENU, VK_RMENU},
    };
    if (!e.hasModifiers) return;
    for (const Modifier& m : kModifiers) {
        if (e.modifiers & m.mask) continue;
        // AltGr comes as the level-three shift, and the layer may hold it
        // as Ctrl and Alt together.
        if ((e.modifiers & GDK_MOD5_MASK) && m.mask != GDK_SHIFT_MASK) continue;
        if (e.vk == m.generic || e.vk == m.left || e.vk == m.right) continue;
        for (UINT key : {m.left, m.right, m.generic}) {
            if (GetKeyState(static_cast<int>(key)) & 0x8000) qvplatform::InjectKey(key, false);
        }
    }
}

void FeedKey(const Event& e)
{
    ReleaseStaleModifiers(e);
    if (!e.down) {
        if (e.vk) qvplatform::InjectKey(e.vk, false);
        return;
    }
    if (!e.filtered) {
        if (e.vk) qvplatform::InjectKey(e.vk, true);
        return;
    }
    if (e.text.empty()) return; // a dead key or a composition under way
    // A key that makes on the layer's keyboard the very character the input
    // method made is a plain key stroke; anything else comes as characters.
    if (e.vk && e.text.size() == 1 && LayerCharacter(e.vk) == e.text[0]) {
        qvplatform::InjectKey(e.vk, true);
        return;
    }
    for (char16_t c : e.text) qvplatform::InjectCharacter(c);
}

void Feed(const Event& e)
{
    switch (e.kind) {
    case Note::Motion: qvplatform::InjectMouseMove(e.x, e.y); break;
    case Note::Leave: qvplatform::InjectMouseLeft(); break;
    case Note::Button: {
        const POINT at = qvplatform::CursorPosition();
        if (at.x != e.x || at.y != e.y) qvplatform::InjectMouseMove(e.x, e.y);
        if (e.down && e.button == QV_MOUSE_LEFT && !GetCapture()) {
            // The window manager moves and sizes windows by their frame.
            HWND top = e.window;
            const LRESULT hit = top ? SendMessageW(top, WM_NCHITTEST, 0, MAKELPARAM(e.x, e.y)) : HTNOWHERE;
            Shown* s = ShownOf(top);
            if (s && !s->popup && hit == HTCAPTION) {
                gtk_window_begin_move_drag(GTK_WINDOW(s->gtk), 1, e.x + g_originX, e.y + g_originY,
                                           gtk_get_current_event_time());
                break;
            }
            // An edge of a top-level window is the desktop's to drag; the
            // sizes it gives come back as configure events and run the
            // sizing loop there.
            GdkWindowEdge edge{};
            if (s && !s->popup && !IsZoomed(top) && EdgeOfHit(hit, edge)) {
                gtk_window_begin_resize_drag(GTK_WINDOW(s->gtk), edge, 1, e.x + g_originX, e.y + g_originY,
                                             gtk_get_current_event_time());
                break;
            }
        }
        qvplatform::InjectMouseButton(e.button, e.down);
        if (!e.down && e.button == QV_MOUSE_LEFT && e.window && !GetCapture()) {
            // The caption's buttons act when released over them: those of
            // the window under the pointer, which may be a document window
            // inside the frame. A greyed button does nothing.
            HWND under = WindowFromPoint(POINT{e.x, e.y});
            if (!under || GetAncestor(under, GA_ROOT) != e.window) under = e.window;
            const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(e.x, e.y));
            if (const UINT command = qvplatform::CaptionButtonCommand(under, hit))
                PostMessageW(under, WM_SYSCOMMAND, command, MAKELPARAM(e.x, e.y));
        }
        break;
    }
    case Note::Wheel:
        qvplatform::InjectMouseMove(e.x, e.y);
        qvplatform::InjectMouseWheel(e.button, e.down);
        break;
    case Note::Key: FeedKey(e); break;
    case Note::Focus:
        if (e.down && e.window && IsWindow(e.window) && GetActiveWindow() != GetAncestor(e.window, GA_ROOT)) {
            Shown* s = ShownOf(e.window);
            if (s && !s->popup && IsWindowEnabled(e.window)) {
                ++g_fromDisplay;
                qvplatform::ActivateWindow(qvplatform::PeekWindowRecord(e.window), WA_ACTIVE, false);
                --g_fromDisplay;
            }
        }
        break;
    case Note::Configure: {
        Shown* s = ShownOf(e.window);
        if (!s || s->iconified || !IsWindow(e.window)) break;
        gint x = 0, y = 0;
        if (GdkWindow* gdk = gtk_widget_get_window(s->gtk)) gdk_window_get_origin(gdk, &x, &y);
        x -= g_originX;
        y -= g_originY;
        RECT r{};
        GetWindowRect(e.window, &r);
        if (r.left == x && r.top == y && r.right - r.left == e.x && r.bottom - r.top == e.y) break;
        // The window manager moved or sized it (the user did). A new size
        // goes through the sizing loop, and when the window rewrote the
        // rectangle there, the shown window follows what it kept.
        const bool sized = r.right - r.left != e.x || r.bottom - r.top != e.y;
        // While the layer's own loop sizes the window (its size box), the
        // sizes coming back are the ones it asked for, perhaps behind it.
        if (sized && qvplatform::SizeDragActive()) break;
        ++g_fromDisplay;
        if (sized) {
            const RECT kept = qvplatform::SizeFromDisplay(e.window, RECT{x, y, x + e.x, y + e.y});
            --g_fromDisplay;
            if (IsWindow(e.window) && (kept.left != x || kept.top != y || kept.right - kept.left != e.x ||
                                       kept.bottom - kept.top != e.y)) {
                if (Shown* still = ShownOf(e.window)) Place(*still);
            }
            break;
        }
        SetWindowPos(e.window, nullptr, x, y, e.x, e.y, SWP_NOZORDER | SWP_NOACTIVATE);
        --g_fromDisplay;
        break;
    }
    case Note::Close:
        // Posted, never sent, and the window stays: the program may ask
        // whether to save, and a long operation's filter sees the request.
        if (e.window && IsWindow(e.window)) PostMessageW(e.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case Note::Wake: break;
    case Note::State: {
        Shown* s = ShownOf(e.window);
        if (!s || !IsWindow(e.window)) break;
        const bool iconified = (e.state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        const bool maximized = (e.state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        if (iconified && !IsIconic(e.window)) {
            s->iconified = true;
            PostMessageW(e.window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        } else if (!iconified && IsIconic(e.window)) {
            s->iconified = false;
            PostMessageW(e.window, WM_SYSCOMMAND, SC_RESTORE, 0);
        } else if (maximized && !IsZoomed(e.window)) {
            PostMessageW(e.window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        }
        break;
    }
    }
}

// The display is gone: the windows can no longer be shown. The program is
// told that the session ends (so that it keeps a recovery copy of its work)
// and its loop ends; the layer carries on headless until then.
void DisplayLost()
{
    qvplatform::SetGtkClipboardBridge(false);
    qvplatform::SetFileChooser(nullptr);
    g_events.clear();
    std::vector<HWND> tops = qvplatform::TopLevelHandles();
    for (HWND w : tops)
        if (IsWindow(w)) SendMessageW(w, WM_QUERYENDSESSION, 0, ENDSESSION_CRITICAL);
    for (HWND w : tops)
        if (IsWindow(w)) SendMessageW(w, WM_ENDSESSION, TRUE, ENDSESSION_CRITICAL);
    PostQuitMessage(1);
}

void FeedAll()
{
    while (!g_events.empty() && !g_lost) {
        Event e = g_events.front();
        g_events.pop_front();
        Feed(e);
    }
}

gboolean OnWake(gpointer flag)
{
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
}

gboolean OnDescriptor(gint, GIOCondition, gpointer flag)
{
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
}

void HeadlessPoll(const int* descriptors, int count, DWORD timeoutMs)
{
    pollfd fds[8];
    const int n = std::min(count, 8);
    for (int i = 0; i < n; ++i) fds[i] = pollfd{descriptors[i], POLLIN, 0};
    poll(fds, static_cast<nfds_t>(n), timeoutMs == INFINITE ? -1 : static_cast<int>(timeoutMs));
}

void Lost()
{
    if (!g_lost) return;
    static bool told = false;
    if (told) return;
    told = true;
    DisplayLost();
}

void GtkWait(const int* descriptors, int count, DWORD timeoutMs)
{
    if (g_lost) {
        Lost();
        HeadlessPoll(descriptors, count, timeoutMs);
        return;
    }
    FollowCapture();
    const uint64_t now = qvplatform::ClockMilliseconds();
    if (timeoutMs != kDeliberateWait || now - g_lastRefresh >= 30) {
        Refresh();
        g_lastRefresh = now;
    }
    if (timeoutMs == kDeliberateWait) {
        // A look, as PeekMessageW takes one: what is there, nothing more,
        // and not more often than a loop that polls needs.
        if (now - g_lastPoll < 5 && now >= g_lastPoll) return;
        g_lastPoll = now;
        for (int i = 0; i < 64 && !g_lost && g_main_context_iteration(nullptr, FALSE); ++i) {}
        FeedAll();
        Lost();
        return;
    }
    bool woken = false;
    guint timer = 0;
    std::vector<guint> watches;
    if (timeoutMs != INFINITE) timer = g_timeout_add(timeoutMs, OnWake, &woken);
    for (int i = 0; i < count; ++i)
        watches.push_back(g_unix_fd_add(descriptors[i], G_IO_IN, OnDescriptor, &woken));
    // A callback run by the iteration (a web view's note) may post to the
    // layer's queue: that ends the wait as well.
    const uint64_t serial = qvplatform::QueueSerial();
    while (!woken && g_events.empty() && !g_lost && qvplatform::QueueSerial() == serial) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (timer && !woken) g_source_remove(timer);
    for (guint w : watches) {
        if (GSource* source = g_main_context_find_source_by_id(nullptr, w)) g_source_destroy(source);
    }
    FeedAll();
    Lost();
}

void GtkBell()
{
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_beep(display);
}

const QvHostDriver kGtk = {"gtk", GtkWindowChanged, GtkCursorChanged, GtkWait, GtkBell};

int OnIoError(Display*)
{
    g_lost = true;
    return 0;
}

void OnIoErrorExit(Display*, void*)
{
    // Returning keeps the process alive; the loop ends it with its work kept.
    g_lost = true;
}

// The screen as the display has it: the primary monitor (the first when
// none is marked) as the screen, the extent of all monitors as the virtual
// screen, both relative to the primary's corner, its resolution and the
// primary monitor's work area.
struct DisplayScreen {
    int originX = 0, originY = 0; // the primary's corner on the display
    int width = 0, height = 0;
    RECT extent{};
    int monitors = 0;
    UINT dpi = 96;
    RECT work{};
};

DisplayScreen DisplaysScreen()
{
    DisplayScreen out;
    GdkDisplay* display = gdk_display_get_default();
    GdkScreen* screen = gdk_display_get_default_screen(display);
    const double resolution = gdk_screen_get_resolution(screen);
    out.dpi = resolution > 0 ? static_cast<UINT>(resolution + 0.5) : 96;
    const int monitors = gdk_display_get_n_monitors(display);
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    std::vector<RECT> rects;
    size_t primaryIndex = 0;
    for (int i = 0; i < monitors; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (monitor == primary) primaryIndex = static_cast<size_t>(i);
        GdkRectangle g;
        gdk_monitor_get_geometry(monitor, &g);
        rects.push_back(RECT{g.x, g.y, g.x + g.width, g.y + g.height});
    }
    const qvplatform::MonitorLayout layout = qvplatform::LayoutOfMonitors(rects, primaryIndex);
    if (layout.width <= 0) return out;
    out.originX = layout.origin.x;
    out.originY = layout.origin.y;
    out.width = layout.width;
    out.height = layout.height;
    out.extent = layout.extent;
    out.monitors = layout.monitors;
    // The work area of the monitor that became the primary screen.
    GdkRectangle work;
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, static_cast<int>(layout.primary)), &work);
    const int x = work.x - layout.origin.x, y = work.y - layout.origin.y;
    if (work.width > 0 && work.height > 0) out.work = RECT{x, y, x + work.width, y + work.height};
    return out;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT VirtualScreenNow()
{
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

void TakeScreen()
{
    const DisplayScreen s = DisplaysScreen();
    if (s.width <= 0 || s.height <= 0) return;
    g_originX = s.originX;
    g_originY = s.originY;
    qvplatform::SetScreen(s.width, s.height, s.dpi);
    qvplatform::SetVirtualScreen(s.extent, s.monitors);
    if (s.work.right > s.work.left) qvplatform::SetWorkArea(s.work);
}

// The desktop's monitors changed: the layer's screen follows, and the
// top-level windows hear of it as from the system.
void OnMonitorsChanged()
{
    if (g_lost) return;
    const DisplayScreen s = DisplaysScreen();
    if (s.width <= 0 || s.height <= 0) return;
    HDC screen = GetDC(nullptr);
    const UINT dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const bool resized =
        s.width != GetSystemMetrics(SM_CXSCREEN) || s.height != GetSystemMetrics(SM_CYSCREEN) || s.dpi != dpi;
    const bool extended = s.monitors != GetSystemMetrics(SM_CMONITORS) || !SameRect(s.extent, VirtualScreenNow());
    g_originX = s.originX;
    g_originY = s.originY;
    if (resized) {
        // One notice for both: the windows read the monitors when they
        // handle it.
        QvHostSetScreen(s.width, s.height, s.dpi);
        qvplatform::SetVirtualScreen(s.extent, s.monitors);
    } else if (extended) {
        QvHostSetVirtualScreen(&s.extent, s.monitors);
    }
    if (s.work.right > s.work.left && (resized || !SameRect(s.work, work))) QvHostSetWorkArea(&s.work);
    qvplatform::GtkHostWake();
}

void OnScreenSignal(GdkScreen*, gpointer) { OnMonitorsChanged(); }
void OnMonitorSignal(GdkDisplay*, GdkMonitor*, gpointer) { OnMonitorsChanged(); }

} // namespace

namespace qvplatform {

bool GtkHostRunning() { return g_started && !g_lost; }

void GtkHostWake() { g_events.push_back(Event(Note::Wake)); }

void* GtkWindowOf(HWND window)
{
    Shown* s = ShownOf(window ? GetAncestor(window, GA_ROOT) : nullptr);
    return s ? s->gtk : nullptr;
}

bool GtkHostFlush()
{
    if (!GtkHostRunning()) return false;
    QvHostRunPending();
    Refresh();
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {}
    gdk_display_sync(gdk_display_get_default());
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {}
    FeedAll();
    return !g_lost;
}

UINT VirtualKeyOfEvent(unsigned hardwareKeycode, unsigned keyval, int group)
{
    // The key as it is without modifiers decides, so Shift+1 is still '1'.
    guint base = keyval;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    if (keymap) {
        guint plain = 0;
        if (gdk_keymap_translate_keyboard_state(keymap, hardwareKeycode, GdkModifierType(0), group, &plain, nullptr,
                                                nullptr, nullptr))
            base = plain;
    }
    if (base >= GDK_KEY_a && base <= GDK_KEY_z) return static_cast<UINT>('A' + (base - GDK_KEY_a));
    if (base >= GDK_KEY_A && base <= GDK_KEY_Z) return static_cast<UINT>(base);
    if (base >= GDK_KEY_0 && base <= GDK_KEY_9) return static_cast<UINT>(base);
    if (base >= GDK_KEY_F1 && base <= GDK_KEY_F24) return VK_F1 + (base - GDK_KEY_F1);
    if (base >= GDK_KEY_KP_0 && base <= GDK_KEY_KP_9) return VK_NUMPAD0 + (base - GDK_KEY_KP_0);
    struct Pair {
        guint keyval;
        UINT vk;
    };
    static const Pair kKeys[] = {
        {GDK_KEY_Return, VK_RETURN},      {GDK_KEY_KP_Enter, VK_RETURN},   {GDK_KEY_Tab, VK_TAB},
        {GDK_KEY_ISO_Left_Tab, VK_TAB},   {GDK_KEY_Escape, VK_ESCAPE},     {GDK_KEY_BackSpace, VK_BACK},
        {GDK_KEY_Delete, VK_DELETE},      {GDK_KEY_KP_Delete, VK_DELETE},  {GDK_KEY_Insert, VK_INSERT},
        {GDK_KEY_KP_Insert, VK_INSERT},   {GDK_KEY_Home, VK_HOME},         {GDK_KEY_KP_Home, VK_HOME},
        {GDK_KEY_End, VK_END},            {GDK_KEY_KP_End, VK_END},        {GDK_KEY_Page_Up, VK_PRIOR},
        {GDK_KEY_KP_Page_Up, VK_PRIOR},   {GDK_KEY_Page_Down, VK_NEXT},    {GDK_KEY_KP_Page_Down, VK_NEXT},
        {GDK_KEY_Left, VK_LEFT},          {GDK_KEY_KP_Left, VK_LEFT},      {GDK_KEY_Right, VK_RIGHT},
        {GDK_KEY_KP_Right, VK_RIGHT},     {GDK_KEY_Up, VK_UP},             {GDK_KEY_KP_Up, VK_UP},
        {GDK_KEY_Down, VK_DOWN},          {GDK_KEY_KP_Down, VK_DOWN},      {GDK_KEY_space, VK_SPACE},
        {GDK_KEY_Shift_L, VK_LSHIFT},     {GDK_KEY_Shift_R, VK_RSHIFT},    {GDK_KEY_Control_L, VK_LCONTROL},
        {GDK_KEY_Control_R, VK_RCONTROL}, {GDK_KEY_Alt_L, VK_LMENU},       {GDK_KEY_Alt_R, VK_RMENU},
        {GDK_KEY_Meta_L, VK_LMENU},       {GDK_KEY_ISO_Level3_Shift, VK_RMENU}, {GDK_KEY_Super_L, VK_LWIN},
        {GDK_KEY_Super_R, VK_RWIN},       {GDK_KEY_Menu, VK_APPS},         {GDK_KEY_Caps_Lock, VK_CAPITAL},
        {GDK_KEY_Num_Lock, VK_NUMLOCK},   {GDK_KEY_Scroll_Lock, VK_SCROLL}, {GDK_KEY_Pause, VK_PAUSE},
        {GDK_KEY_Print, VK_SNAPSHOT},     {GDK_KEY_KP_Add, VK_ADD},        {GDK_KEY_KP_Subtract, VK_SUBTRACT},
        {GDK_KEY_KP_Multiply, VK_MULTIPLY}, {GDK_KEY_KP_Divide, VK_DIVIDE}, {GDK_KEY_KP_Decimal, VK_DECIMAL},
        {GDK_KEY_semicolon, VK_OEM_1},    {GDK_KEY_equal, VK_OEM_PLUS},    {GDK_KEY_comma, VK_OEM_COMMA},
        {GDK_KEY_minus, VK_OEM_MINUS},    {GDK_KEY_period, VK_OEM_PERIOD}, {GDK_KEY_slash, VK_OEM_2},
        {GDK_KEY_grave, VK_OEM_3},        {GDK_KEY_bracketleft, VK_OEM_4}, {GDK_KEY_backslash, VK_OEM_5},
        {GDK_KEY_bracketright, VK_OEM_6}, {GDK_KEY_apostrophe, VK_OEM_7},
    };
    for (const Pair& p : kKeys)
        if (p.keyval == base) return p.vk;
    // A key of another layout: its place on the US keyboard (evdev key
    // codes are the set-1 scan codes plus 8).
    if (hardwareKeycode > 8) {
        const UINT scan = hardwareKeycode - 8;
        for (UINT vk = 1; vk < 256; ++vk) {
            if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) continue;
            if (ScanCodeOfKey(vk) == scan) return vk;
        }
    }
    return 0;
}

} // namespace qvplatform

QV_EXTERN_C BOOL QvStartDisplayHost(void)
{
    if (g_started) return !g_lost;
    // The program places its windows itself, which only X11 allows.
    setenv("GDK_BACKEND", "x11", 1);
    if (!gtk_init_check(nullptr, nullptr)) return FALSE;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return FALSE;
    Display* x = gdk_x11_display_get_xdisplay(display);
    XSetIOErrorHandler(OnIoError);
    XSetIOErrorExitHandler(x, OnIoErrorExit, nullptr);
    TakeScreen();
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkScreen* screen = gdk_display_get_default_screen(display);
        g_signal_connect(screen, "size-changed", G_CALLBACK(OnScreenSignal), nullptr);
        g_signal_connect(screen, "monitors-changed", G_CALLBACK(OnScreenSignal), nullptr);
        g_signal_connect(display, "monitor-added", G_CALLBACK(OnMonitorSignal), nullptr);
        g_signal_connect(display, "monitor-removed", G_CALLBACK(OnMonitorSignal), nullptr);
    }
    g_im = gtk_im_multicontext_new();
    g_signal_connect(g_im, "commit", G_CALLBACK(OnCommit), nullptr);
    qvplatform::SetGtkClipboardBridge(true);
    qvplatform::InstallGtkDialogs();
    qvplatform::InstallWebViews();
    g_started = true;
    QvInstallHost(&kGtk);
    // Windows shown before the host came are shown now.
    for (HWND w : qvplatform::TopLevelHandles())
        if (IsWindowVisible(w)) GtkWindowChanged(w, QV_HOST_WINDOW_SHOWN);
    return TRUE;
}

QV_EXTERN_C BOOL QvHostFlush(void)
{
    return qvplatform::GtkHostFlush() ? TRUE : FALSE;
}

QV_EXTERN_C BOOL QvChooseProgramHost(void)
{
    const char* headless = std::getenv("QV_HEADLESS");
    if (headless && *headless) return TRUE;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x && *x) && !(wayland && *wayland)) return FALSE;
    return QvStartDisplayHost();
}
