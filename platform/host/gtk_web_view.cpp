// WebKit views behind the web-browser control's pages on the GTK host.
//
// A view runs the page's own scripts, but a page may not read other files
// (no file access across file URLs), opens no windows, starts no downloads
// and shows no menu of its own; WebKit's web-process sandbox stays as it
// comes. Every navigation the page asks for is kept undecided and handed to
// the browser object, which decides from the message loop.
#include "platform/host/gtk_web_view.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/browser/page_place.h"
#include "platform/browser/page_view.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace qvplatform {

namespace {

// Shows web pages inside the layer's windows by laying WebKitGTK widgets over them, and copies
// their pictures for the layer to paint. PlaceWebViews() walks the list of living views and fits
// each one over the shown part of its page window. Navigations travel from WebKit's policy signal
// to the sink and come back through Decide(), while load results go to the sink as they happen.
// Snapshots arrive asynchronously, replace the stored picture and invalidate the page window,
// which can then fetch them with Picture(). Selection and printing instead wait, running the main
// context until WebKit answers or a deadline passes.
class WebKitView;
// Holds plain pointers that own nothing: the constructor adds a view and the destructor takes it
// out, so an entry stays valid as long as it is listed.
std::vector<WebKitView*> g_views;

// The GDK key of a virtual key, for the keys a page reads; 0 for others.
guint KeyvalOf(UINT vk, bool shift)
{
    // Virtual keys of letters are their capital ASCII codes, so the offset picks the letter: 'C'
    // without Shift gives GDK_KEY_a + 2, which is GDK_KEY_c.
    if (vk >= 'A' && vk <= 'Z') return (shift ? GDK_KEY_A : GDK_KEY_a) + (vk - 'A');
    if (vk >= '0' && vk <= '9') return GDK_KEY_0 + (vk - '0');
    if (vk >= VK_F1 && vk <= VK_F12) return GDK_KEY_F1 + (vk - VK_F1);
    switch (vk) {
    case VK_RETURN: return GDK_KEY_Return;
    // GDK has a separate key value for a backward Tab, so Shift changes the key itself here and
    // not just the modifier state.
    case VK_TAB: return shift ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab;
    case VK_ESCAPE: return GDK_KEY_Escape;
    case VK_BACK: return GDK_KEY_BackSpace;
    case VK_DELETE: return GDK_KEY_Delete;
    case VK_SPACE: return GDK_KEY_space;
    case VK_HOME: return GDK_KEY_Home;
    case VK_END: return GDK_KEY_End;
    case VK_PRIOR: return GDK_KEY_Page_Up;
    case VK_NEXT: return GDK_KEY_Page_Down;
    case VK_LEFT: return GDK_KEY_Left;
    case VK_RIGHT: return GDK_KEY_Right;
    case VK_UP: return GDK_KEY_Up;
    case VK_DOWN: return GDK_KEY_Down;
    // Key() takes 0 as a key not meant for the page and drops it.
    default: return 0;
    }
}

// The selection as ASCII markup: every other character as a reference.
const char kSelectionScript[] =
    "(function(){var s=window.getSelection();if(!s||s.rangeCount==0||s.isCollapsed)return '';"
    "var d=document.createElement('div');for(var i=0;i<s.rangeCount;i++)d.appendChild(s.getRangeAt(i).cloneContents());"
    "return d.innerHTML.replace(/[\\u0080-\\u{10FFFF}]/gu,function(c){return '&#'+c.codePointAt(0)+';';});})()";

// Two widgets make up a view: view_ is the whole page and clip_ the window onto it. The object
// holds its own reference to both, so they outlive a change or loss of their parent container.
class WebKitView final : public PageView {
public:
    // The sink is kept as a bare pointer and called without a check, so it must be valid for as
    // long as signals can reach this object.
    WebKitView(HWND page, PageViewSink* sink) : page_(page), sink_(sink)
    {
        WebKitSettings* settings = webkit_settings_new();
        g_object_set(settings, "enable-javascript", TRUE, "allow-file-access-from-file-urls", FALSE,
                     "allow-universal-access-from-file-urls", FALSE, "javascript-can-open-windows-automatically", FALSE,
                     "enable-developer-extras", FALSE, nullptr);
        view_ = GTK_WIDGET(webkit_web_view_new_with_settings(settings));
        // The web view holds its own reference to the settings by now; PrintToPdf() later reaches
        // them through the view.
        g_object_unref(settings);
        // New widgets start with a floating reference, which the first container would take over.
        // Sinking it makes the reference ours, to be given back in the destructor.
        g_object_ref_sink(view_);
        // The view sits in a box that clips it to what its page shows of
        // itself inside its parents.
        clip_ = gtk_layout_new(nullptr, nullptr);
        g_object_ref_sink(clip_);
        // Start alignment keeps the overlay from stretching or centring the box, so the margins
        // set in PlaceWebViews() act as its x and y position.
        gtk_widget_set_halign(clip_, GTK_ALIGN_START);
        gtk_widget_set_valign(clip_, GTK_ALIGN_START);
        gtk_layout_put(GTK_LAYOUT(clip_), view_, 0, 0);
        // The handlers get this object as bare data, so the destructor has to disconnect them
        // before the object goes.
        g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecide), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
        g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
        g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnTerminated), this);
        g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
        g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);
        g_signal_connect(view_, "button-press-event", G_CALLBACK(OnButtonPress), this);
        g_views.push_back(this);
        cancel_ = g_cancellable_new();
        // Scripts change a page without a load: the picture is taken again
        // now and then while the view is on the screen.
        timer_ = g_timeout_add(700, OnSnapshotTick, this);
    }

    // Cuts off whatever could still call back into the object first (list, timer, snapshot,
    // signals), and only then settles the open decisions and takes the widgets apart.
    ~WebKitView() override
    {
        g_views.erase(std::remove(g_views.begin(), g_views.end(), this), g_views.end());
        g_source_remove(timer_);
        // A snapshot still under way ends with a cancelled error, by which OnSnapshot() knows that
        // its data pointer must not be used.
        g_cancellable_cancel(cancel_);
        g_object_unref(cancel_);
        g_signal_handlers_disconnect_by_data(view_, this);
        // Decisions the browser never answered are refused, and the reference taken for each in
        // OnDecide() is given back.
        for (WebKitPolicyDecision* decision : decisions_) {
            webkit_policy_decision_ignore(decision);
            g_object_unref(decision);
        }
        // Our own reference keeps clip_ alive through the removal, so it can still be destroyed
        // and released below.
        if (GtkWidget* parent = gtk_widget_get_parent(clip_)) gtk_container_remove(GTK_CONTAINER(parent), clip_);
        gtk_widget_destroy(clip_);
        g_object_unref(clip_);
        g_object_unref(view_);
    }

    void Load(const std::string& url) override
    {
        // Noted before the load starts, so that OnDecide() recognises the navigation as the
        // browser's own and lets it through without asking. A later call replaces an address not
        // yet matched.
        expected_ = url;
        webkit_web_view_load_uri(WebView(), url.c_str());
    }
    void ShowMarkup(const std::string& markup, const std::string& url) override
    {
        // The markup is loaded under the given address, and that load passes OnDecide() too, so it
        // is announced the same way as in Load().
        expected_ = url;
        webkit_web_view_load_alternate_html(WebView(), markup.c_str(), url.c_str(), nullptr);
    }
    void Reload() override
    {
        // Lets the next navigation of type reload through OnDecide() once; reloads after that go
        // to the sink like other navigations.
        reloading_ = true;
        webkit_web_view_reload_bypass_cache(WebView());
    }
    void Stop() override { webkit_web_view_stop_loading(WebView()); }
    // Answers a navigation handed out through ViewAsked(). The pointer is looked up before it is
    // used, so a second answer, or one for an unknown decision, does nothing.
    void Decide(void* decision, bool go) override
    {
        auto* d = static_cast<WebKitPolicyDecision*>(decision);
        if (!decisions_.erase(d)) return;
        if (go) webkit_policy_decision_use(d);
        else webkit_policy_decision_ignore(d);
        // Gives back the reference OnDecide() took; erasing the entry above makes sure this
        // happens once.
        g_object_unref(d);
    }
    // Turns WebKit's asynchronous answer into a return value by running the main context until it
    // comes, for about three seconds at most. The result is empty for no selection, a script error
    // or a timeout. Other GTK handlers can run before this returns.
    std::string SelectionMarkup() override
    {
        struct Wait {
            bool done = false;
            std::string markup;
        } wait;
        webkit_web_view_evaluate_javascript(
            WebView(), kSelectionScript, -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* w = static_cast<Wait*>(data);
                // Gives null when the script failed; the markup then stays empty, but the wait
                // still ends.
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                if (value) {
                    if (jsc_value_is_string(value)) {
                        char* text = jsc_value_to_string(value);
                        w->markup = text ? text : "";
                        g_free(text);
                    }
                    g_object_unref(value);
                }
                w->done = true;
            },
            &wait);
        // The answer comes from the web process; the handlers that run
        // meanwhile only take notes.
        const gint64 until = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
        while (!wait.done && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
        return wait.done ? wait.markup : std::string();
    }

    // Prints without a dialog through GTK's file printer and waits up to a minute for the end.
    // Paper size and margins are in inches, so US Letter is 8.5 by 11.
    bool PrintToPdf(const std::string& path, double paperWidth, double paperHeight, double marginLeft,
                    double marginTop, double marginRight, double marginBottom, bool background) override
    {
        // The setting belongs to the view and outlasts this call, so it is set anew for each
        // print.
        webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(WebView()), background);
        WebKitPrintOperation* operation = webkit_print_operation_new(WebView());
        GtkPrintSettings* settings = gtk_print_settings_new();
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        // The conversion needs an absolute path and gives null for a relative one.
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        GtkPageSetup* page = gtk_page_setup_new();
        GtkPaperSize* paper = gtk_paper_size_new_custom("quorvel", "Printer paper", paperWidth, paperHeight, GTK_UNIT_INCH);
        gtk_page_setup_set_paper_size(page, paper);
        gtk_page_setup_set_left_margin(page, marginLeft, GTK_UNIT_INCH);
        gtk_page_setup_set_top_margin(page, marginTop, GTK_UNIT_INCH);
        gtk_page_setup_set_right_margin(page, marginRight, GTK_UNIT_INCH);
        gtk_page_setup_set_bottom_margin(page, marginBottom, GTK_UNIT_INCH);
        webkit_print_operation_set_print_settings(operation, settings);
        webkit_print_operation_set_page_setup(operation, page);
        struct Wait {
            bool done = false;
            bool ok = false;
        } wait;
        // WebKit sends "finished" after "failed" as well. The done flag keeps that second signal
        // from turning a failure into a success.
        g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
                             auto* w = static_cast<Wait*>(data);
                             if (!w->done) w->ok = true;
                             w->done = true;
                         }),
                         &wait);
        g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer data) {
                             auto* w = static_cast<Wait*>(data);
                             w->done = true;
                             w->ok = false;
                         }),
                         &wait);
        webkit_print_operation_print(operation);
        // The web process draws the pages; the handlers that run meanwhile
        // only take notes.
        const gint64 until = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
        while (!wait.done && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
        // After a timeout the operation may live on past this call, while `wait` is on this stack
        // frame, so the handlers must go before the return.
        g_signal_handlers_disconnect_by_data(operation, &wait);
        gtk_paper_size_free(paper);
        g_object_unref(page);
        g_object_unref(settings);
        g_object_unref(operation);
        // Success takes both the signal and a file at the path; a timeout leaves done false and
        // counts as failure.
        return wait.done && wait.ok && g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
    }

    // Builds a GDK key event from a virtual key and gives it straight to the web view. Modifiers
    // are read from the layer's key state at this moment, where a negative value means held down.
    void Key(UINT virtualKey, bool down) override
    {
        const guint keyval = KeyvalOf(virtualKey, GetKeyState(VK_SHIFT) < 0);
        GdkWindow* window = gtk_widget_get_window(view_);
        // A view that is not yet realized has no GDK window, and its keys are dropped along with
        // those KeyvalOf() does not know.
        if (!keyval || !window) return;
        // WebKit passes keys on to the page only while its widget has the focus.
        if (!gtk_widget_has_focus(view_)) gtk_widget_grab_focus(view_);
        GdkEvent* event = gdk_event_new(down ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
        // gdk_event_free() releases the event's window, so the event needs a reference of its own.
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        guint state = 0;
        if (GetKeyState(VK_SHIFT) < 0) state |= GDK_SHIFT_MASK;
        if (GetKeyState(VK_CONTROL) < 0) state |= GDK_CONTROL_MASK;
        if (GetKeyState(VK_MENU) < 0) state |= GDK_MOD1_MASK;
        event->key.state = state;
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        GdkDisplay* display = gdk_window_get_display(window);
        // Finds a physical key that yields this key value in the current keymap and takes the
        // first match. With no match, keycode and group stay zero and the key value alone
        // describes the key.
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
            event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
            event->key.group = static_cast<guint8>(keys[0].group);
        }
        g_free(keys);
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        // From the page window's procedure, outside GLib's dispatch.
        gtk_widget_event(view_, event);
        gdk_event_free(event);
    }

    // Copies the last snapshot, one 0x00RRGGBB value per pixel in rows from the top. False until a
    // first snapshot has arrived, and the outputs are then left untouched.
    bool Picture(std::vector<uint32_t>& pixels, int& width, int& height) override
    {
        if (picture_.empty()) return false;
        pixels = picture_;
        width = pictureWidth_;
        height = pictureHeight_;
        return true;
    }

    HWND page() const { return page_; }
    GtkWidget* widget() const { return clip_; }
    GtkWidget* view() const { return view_; }
    // Where PlaceWebViews() last put the clip box, relative to the top-level window. The -1 values
    // match no wanted place, so the next call positions the widget anew; all zeros stand for
    // hidden.
    RECT placed{-1, -1, -1, -1};
    // The whole page relative to the clip box; left and top turn negative when the page's left or
    // upper part is cut off.
    RECT pagePlaced{-1, -1, -1, -1};

private:
    WebKitWebView* WebView() const { return WEBKIT_WEB_VIEW(view_); }

    // Answers responses and the browser's own loads at once, and hands the rest to the sink.
    // Returning TRUE tells WebKit that the decision is taken care of, even when its answer comes
    // later.
    static gboolean OnDecide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                             gpointer data)
    {
        auto* self = static_cast<WebKitView*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            // Whatever the view cannot show would be a download: none.
            if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string url = uri ? uri : "";
        const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        if (!newWindow) {
            // The loads the browser itself started.
            if (!self->expected_.empty() && url == self->expected_) {
                self->expected_.clear();
                webkit_policy_decision_use(decision);
                return TRUE;
            }
            if (self->reloading_ && webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_RELOAD) {
                self->reloading_ = false;
                webkit_policy_decision_use(decision);
                return TRUE;
            }
        }
        const char* frame = webkit_navigation_action_get_frame_name(action);
        const bool mainFrame = newWindow || !frame || !*frame;
        // WebKit would drop the decision after this handler, so a reference keeps it until
        // Decide() or the destructor. It is entered before the sink is called, so that the sink
        // may answer from within ViewAsked().
        g_object_ref(decision);
        self->decisions_.insert(decision);
        self->sink_->ViewAsked(url, webkit_navigation_action_is_user_gesture(action) != FALSE, mainFrame, newWindow,
                               decision);
        return TRUE;
    }

    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
    {
        auto* self = static_cast<WebKitView*>(data);
        const char* uri = webkit_web_view_get_uri(view);
        if (event == WEBKIT_LOAD_COMMITTED) self->sink_->ViewCommitted(uri ? uri : "");
        else if (event == WEBKIT_LOAD_FINISHED) {
            self->sink_->ViewFinished(uri ? uri : "");
            // Takes a picture right after the load, without waiting for the next timer tick.
            self->TakePicture();
        }
    }

    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
    {
        // Loads the browser refused or stopped are no failures of the page.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
            return TRUE;
        }
        static_cast<WebKitView*>(data)->sink_->ViewFailed(uri ? uri : "");
        // TRUE keeps WebKit from showing its own error page in the view.
        return TRUE;
    }

    static void OnTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data)
    {
        const char* uri = webkit_web_view_get_uri(view);
        // A lost web process is reported the same way as a failed load, with the address the view
        // had last.
        static_cast<WebKitView*>(data)->sink_->ViewFailed(uri ? uri : "");
    }

    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent* event, WebKitHitTestResult*,
                                  gpointer data)
    {
        auto* self = static_cast<WebKitView*>(data);
        // The -1 values stay when WebKit passes no event, which leads to the branch without a
        // position.
        double x = -1, y = -1;
        if (event) gdk_event_get_coords(event, &x, &y);
        // The right click reaches the page window from the loop; the
        // container shows its menu there.
        if (x >= 0 && y >= 0) {
            // The position is packed with x in the low word and y in the high word: (10, 20)
            // becomes 0x0014000A.
            PostMessageW(self->page_, WM_RBUTTONUP, 0, MAKELPARAM(static_cast<int>(x), static_cast<int>(y)));
        } else {
            // By Windows convention, -1, -1 means a menu asked for without the mouse, so the
            // receiver picks the place.
            PostMessageW(self->page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(self->page_), MAKELPARAM(-1, -1));
        }
        return TRUE;
    }

    // Without a widget to put it in, WebKit opens no new window.
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

    // A click in the page gives the page window the layer's focus, so that
    // the keys that follow come to it through the message loop.
    static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data)
    {
        auto* self = static_cast<WebKitView*>(data);
        // Posted, not sent, so the page window handles it from the message loop and not inside
        // this GTK handler. The position is fixed at 0, 0 and does not tell where the click was.
        if (event->button == 1) PostMessageW(self->page_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
        // FALSE lets the click go on to WebKit, so links and text selection still work.
        return FALSE;
    }

    void TakePicture()
    {
        // A snapshot the web process never answered does not hold up the next.
        const gint64 now = g_get_monotonic_time();
        // One request runs at a time, but only blocks others for two seconds: with one left
        // unanswered at 0 s, the ticks at 0.7 and 1.4 s are skipped and the one at 2.1 s asks
        // again. An unmapped view is not asked, so its last picture stays.
        if ((snapshotting_ && now - requestedAt_ < 2 * G_USEC_PER_SEC) || !gtk_widget_get_mapped(view_)) return;
        snapshotting_ = true;
        requestedAt_ = now;
        webkit_web_view_get_snapshot(WebView(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancel_,
                                     OnSnapshot, this);
    }

    static gboolean OnSnapshotTick(gpointer data)
    {
        static_cast<WebKitView*>(data)->TakePicture();
        return G_SOURCE_CONTINUE;
    }

    static void OnSnapshot(GObject* source, GAsyncResult* result, gpointer data)
    {
        GError* error = nullptr;
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // Must come before any use of `data`: the destructor cancels the request, and the callback
        // can run after the object is gone.
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            g_error_free(error); // the view is gone: `data` with it
            return;
        }
        if (error) g_error_free(error);
        auto* self = static_cast<WebKitView*>(data);
        self->snapshotting_ = false;
        // Any other failure keeps the old picture; the flag is already cleared, so the next tick
        // tries again.
        if (!surface) return;
        const int width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        // Cairo draws straight into the vector, so the surface must be destroyed before the vector
        // is read or moved. RGB24 takes four bytes per pixel, which makes width * 4 a valid row
        // length.
        cairo_surface_t* copy = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                    CAIRO_FORMAT_RGB24, width, height, width * 4);
        cairo_t* cr = cairo_create(copy);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(copy);
        cairo_surface_destroy(surface);
        // Cairo leaves the top byte of RGB24 undefined. Clearing it (0xFF102030 becomes
        // 0x00102030) keeps equal pictures equal in the comparison below.
        for (uint32_t& pixel : pixels) pixel &= 0x00FFFFFF;
        // Only a changed picture causes a repaint, so a still page costs none. Equal pixel counts
        // and equal widths imply equal heights, so the height needs no test of its own.
        if (pixels != self->picture_ || width != self->pictureWidth_) {
            self->picture_ = std::move(pixels);
            self->pictureWidth_ = width;
            self->pictureHeight_ = height;
            InvalidateRect(self->page_, nullptr, FALSE);
        }
    }

    HWND page_;
    // Not owned: it is never deleted here.
    PageViewSink* sink_;
    GtkWidget* view_ = nullptr;
    GtkWidget* clip_ = nullptr;
    std::string expected_;
    bool reloading_ = false;
    // Navigations waiting for an answer, with one reference held for each entry.
    std::set<WebKitPolicyDecision*> decisions_;
    GCancellable* cancel_ = nullptr;
    guint timer_ = 0;
    bool snapshotting_ = false;
    gint64 requestedAt_ = 0;
    std::vector<uint32_t> picture_;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
};

PageView* MakeWebKitView(HWND page, PageViewSink* sink) { return new WebKitView(page, sink); }

} // namespace

void InstallWebViews() { SetPageViewMaker(&MakeWebKitView); }

namespace {

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// Brings the views of one top-level window in line with the layer's windows. It can be called
// often, since a view whose two rectangles are unchanged is left alone.
void PlaceWebViews(HWND top, GtkOverlay* overlay)
{
    RECT topRect{};
    if (!GetWindowRect(top, &topRect)) return;
    for (WebKitView* view : g_views) {
        HWND page = view->page();
        if (GetAncestor(page, GA_ROOT) != top) continue;
        GtkWidget* widget = view->widget();
        // The page's window may have come under another top-level window, so the box moves to this
        // overlay. Resetting `placed` forces a fresh layout there.
        if (gtk_widget_get_parent(widget) != GTK_WIDGET(overlay)) {
            if (GtkWidget* parent = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(parent), widget);
            gtk_overlay_add_overlay(overlay, widget);
            view->placed = RECT{-1, -1, -1, -1};
        }
        RECT r{};
        GetWindowRect(page, &r);
        RECT visible{};
        // The desktop's view lies over the whole top-level window, above what
        // the layer draws. While a window covers part of the page, the view
        // steps aside and the page shows the engine's last picture, which the
        // layer draws under the windows over it; a click brings the page's
        // window forward and the view back.
        const bool shown = ShownPartOfPage(page, visible);
        // With the top-level window at (100, 100), a page at (150, 180)-(550, 480) and its part
        // from y = 200 down showing, `want` is {50, 100, 450, 380}: a box of 400 by 280.
        const RECT want = shown ? RECT{visible.left - topRect.left, visible.top - topRect.top,
                                       visible.right - topRect.left, visible.bottom - topRect.top}
                                : RECT{0, 0, 0, 0};
        // In the same example this is {0, -20, 400, 280}: the view keeps its full size of 400 by
        // 300 and sits 20 pixels up, so the box cuts off its top rows.
        const RECT pageWant{r.left - visible.left, r.top - visible.top, r.right - visible.left, r.bottom - visible.top};
        if (SameRect(want, view->placed) && SameRect(pageWant, view->pagePlaced)) continue;
        view->placed = want;
        view->pagePlaced = pageWant;
        // The rectangles are stored before this, so a view that stays covered is not hidden again
        // on each call. Hiding also unmaps it, which stops new snapshots.
        if (!shown) {
            gtk_widget_hide(widget);
            continue;
        }
        gtk_widget_set_margin_start(widget, want.left);
        gtk_widget_set_margin_top(widget, want.top);
        gtk_widget_set_size_request(widget, want.right - want.left, want.bottom - want.top);
        gtk_layout_move(GTK_LAYOUT(widget), view->view(), pageWant.left, pageWant.top);
        gtk_widget_set_size_request(view->view(), pageWant.right - pageWant.left, pageWant.bottom - pageWant.top);
        gtk_widget_show_all(widget);
    }
}

// Takes the boxes out of an overlay without ending the views, which hold their own references.
// With `placed` reset, the next PlaceWebViews() puts them into whichever overlay it is given.
void DetachWebViews(GtkOverlay* overlay)
{
    for (WebKitView* view : g_views) {
        if (gtk_widget_get_parent(view->widget()) == GTK_WIDGET(overlay)) {
            gtk_container_remove(GTK_CONTAINER(overlay), view->widget());
            view->placed = RECT{-1, -1, -1, -1};
        }
    }
}

} // namespace qvplatform
