// The help window: the web-browser control in place below a row of
// buttons, with the window as the control's container and event sink.
#include "platform/help/help_window.h"

#include <algorithm>

#include "platform/browser/navigation_policy.h"
#include "platform/browser/web_browser.h"
#include "platform/com.h"
#include "platform/core/text.h"
#include "platform/dialog.h"
#include "platform/help.h"
#include "platform/ole_site.h"
#include "platform/user.h"

namespace qvplatform::help {

namespace {

constexpr const char16_t* kClassName = u"QvHelpWindow";
// The buttons start 4 pixels down and are 32 - 8 = 24 high, which leaves 4 pixels below them
// before the browser begins.
constexpr int kButtonRow = 32;
constexpr int kButtonWidth = 80;

// The id becomes the button's control id and comes back in the low word of WM_COMMAND, where
// Command switches on it.
struct ButtonInfo {
    int id;
    const char16_t* text;
};
constexpr ButtonInfo kButtons[] = {
    {QV_HELP_BACK, u"Back"}, {QV_HELP_FORWARD, u"Forward"}, {QV_HELP_HOME, u"Home"}, {QV_HELP_PRINT, u"Print"}};

// The container of the help window's browser. Its life is the window's:
// the browser's references to it count nothing.
class HelpContainer final : public qvplatform::OleSiteDefaults, public IDispatch {
public:
    explicit HelpContainer(HWND window) : window_(window) {}

    // Builds the browser in steps: the object, its activation in the window, the browser
    // interface, then the event connection. A failure returns at once and keeps what was already
    // obtained; Destroy tests each pointer, so it can clean up after any step.
    bool Create()
    {
        void* made = nullptr;
        if (CreateWebBrowser(static_cast<IOleClientSite*>(this), IID_IOleObject, &made) != S_OK) return false;
        object_ = static_cast<IOleObject*>(made);
        RECT area = BrowserArea();
        if (object_->DoVerb(OLEIVERB_SHOW, nullptr, this, -1, window_, &area) != S_OK) return false;
        if (object_->QueryInterface(IID_IWebBrowser2, &made) != S_OK) return false;
        browser_ = static_cast<IWebBrowser2*>(made);
        if (object_->QueryInterface(IID_IConnectionPointContainer, &made) != S_OK) return false;
        auto* points = static_cast<IConnectionPointContainer*>(made);
        // The point is kept for as long as the events are wanted, since Unadvise needs it along
        // with the cookie; the container interface is only needed for this search.
        const HRESULT found = points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_);
        points->Release();
        if (found != S_OK || point_->Advise(static_cast<IDispatch*>(this), &cookie_) != S_OK) return false;
        Place();
        return true;
    }

    // Disconnects the events first, so that none arrives while the rest is taken down, and closes
    // the object before giving up its last reference here. The cleared pointers turn a second
    // call, and any later Navigate, Place or Command, into no-ops.
    void Destroy()
    {
        if (point_) {
            point_->Unadvise(cookie_);
            point_->Release();
            point_ = nullptr;
        }
        if (browser_) {
            browser_->Release();
            browser_ = nullptr;
        }
        if (object_) {
            object_->Close(OLECLOSE_NOSAVE);
            object_->Release();
            object_ = nullptr;
        }
    }

    void Navigate(const std::string& url)
    {
        if (!browser_) return;
        const WString wide = FromUtf8(url);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(wide.c_str());
        browser_->Navigate2(&v, nullptr, nullptr, nullptr, nullptr);
        // Frees the string allocated above; an input argument stays the caller's under COM's
        // rules.
        VariantClear(&v);
    }

    // Called once after creation and again on each WM_SIZE. A client area of 760 by 500 puts the
    // browser at 0, 32 with a size of 760 by 468.
    void Place()
    {
        if (!browser_) return;
        const RECT area = BrowserArea();
        browser_->put_Left(area.left);
        browser_->put_Top(area.top);
        browser_->put_Width(area.right - area.left);
        browser_->put_Height(area.bottom - area.top);
    }

    void Command(int id)
    {
        if (!browser_) return;
        switch (id) {
        case QV_HELP_BACK: browser_->GoBack(); break;
        case QV_HELP_FORWARD: browser_->GoForward(); break;
        // Goes to the page given to ShowHelpPage, not to the start page set in the browser.
        case QV_HELP_HOME: Navigate(home); break;
        case QV_HELP_PRINT: browser_->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER, nullptr, nullptr); break;
        default: break;
        }
    }

    // UTF-8, like the argument of Navigate, and replaced at each ShowHelpPage.
    std::string home;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        // Several bases carry their own IUnknown, so the cast names one of them. COM identifies an
        // object by this pointer, so it must be the same at every request.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
            *object = static_cast<IOleClientSite*>(this);
        } else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) {
            *object = static_cast<IOleInPlaceSite*>(this);
        } else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
            *object = static_cast<IDispatch*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // The count is fixed and Release never deletes. The WM_DESTROY handler does that, after
    // Destroy has let go of the browser.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        if (!window) return E_POINTER;
        *window = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info) override
    {
        // There is no separate frame or document window to offer; the help window itself is named
        // as the frame in the info below.
        if (frame) *frame = nullptr;
        if (document) *document = nullptr;
        const RECT area = BrowserArea();
        if (position) *position = area;
        if (clip) *clip = area;
        if (info) {
            info->fMDIApp = FALSE;
            info->hwndFrame = window_;
            info->haccel = nullptr;
            info->cAccelEntries = 0;
        }
        return S_OK;
    }

    // IDispatch: the browser's events.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                                     UINT*) override
    {
        if (!parameters) return E_INVALIDARG;
        switch (id) {
        case DISPID_BEFORENAVIGATE2: BeforeNavigate(*parameters); return S_OK;
        case DISPID_NEWWINDOW2:
            // Event arguments are stored last first, so index 0 is the event's final parameter,
            // Cancel. Setting it stops the new window.
            if (parameters->cArgs >= 1 && parameters->rgvarg[0].pboolVal) {
                *parameters->rgvarg[0].pboolVal = VARIANT_TRUE;
            }
            return S_OK;
        default: return S_OK;
        }
    }

private:
    RECT BrowserArea() const
    {
        RECT client{};
        GetClientRect(window_, &client);
        // In a window lower than the button row the top stops at the bottom edge: a client height
        // of 20 gives top 20 and height 0, never a negative height.
        client.top = std::min<LONG>(kButtonRow, client.bottom);
        return client;
    }

    // Help pages and web links go ahead (the browser's link rule sends web
    // links to the desktop); the help window has no commands to take and
    // opens nothing else.
    void BeforeNavigate(DISPPARAMS& parameters)
    {
        // The event has seven parameters, stored in reverse: Cancel, the last, is at index 0 and
        // the URL, the second, at index 5. With fewer arguments nothing is read and Cancel is left
        // alone.
        if (parameters.cArgs < 7) return;
        VARIANT_BOOL* cancel = parameters.rgvarg[0].pboolVal;
        const VARIANT* text = parameters.rgvarg[5].pvarVal;
        std::string url;
        if (text && text->vt == VT_BSTR && text->bstrVal) url = ToUtf8(WideView(text->bstrVal));
        const std::string scheme = UrlScheme(url);
        const bool allowed = scheme == "http" || scheme == "https" || scheme == "mailto" || IsHelpPage(url);
        if (cancel) *cancel = allowed ? VARIANT_FALSE : VARIANT_TRUE;
    }

    HWND window_;
    IOleObject* object_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

// There is at most one help window. The window procedure acts only for the window held here, so
// messages sent during CreateWindowExW, before this is set, do nothing.
HWND g_window = nullptr;
HelpContainer* g_container = nullptr;

LRESULT CALLBACK HelpWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (g_container && window == g_window) g_container->Place();
        return 0;
    case WM_COMMAND:
        if (g_container && window == g_window) g_container->Command(LOWORD(wParam));
        return 0;
    case WM_DESTROY:
        if (window == g_window) {
            // WM_DESTROY comes while the child windows still exist, so the browser closes inside a
            // live window. The container is deleted only afterwards because closing may still call
            // back into it.
            if (g_container) g_container->Destroy();
            delete g_container;
            g_container = nullptr;
            g_window = nullptr;
        }
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterHelpClass()
{
    // Registration runs once per process, and its result is kept: after a failure later calls
    // return false without trying again.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = HelpWindowProc;
        wc.lpszClassName = kClassName;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // A class background may be a system colour index plus one in place of a brush handle.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        return RegisterClassW(&wc) != 0;
    }();
    return registered;
}

HWND MakeHelpWindow()
{
    if (!RegisterHelpClass()) return nullptr;
    // The window is created hidden and shown by ShowHelpPage. Clipping the children keeps its
    // background from being painted over the browser and the buttons.
    HWND window = CreateWindowExW(0, kClassName, u"Help", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 60, 40, 760, 560,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!window) return nullptr;
    int x = 4;
    for (const ButtonInfo& button : kButtons) {
        CreateWindowExW(0, u"Button", button.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 4, kButtonWidth,
                        kButtonRow - 8, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.id)), nullptr,
                        nullptr);
        // The left edges come out at 4, 88, 172 and 256.
        x += kButtonWidth + 4;
    }
    // Both globals are set before Create, so that messages arriving during activation find the
    // container, and a failure is cleaned up by the same WM_DESTROY path as a normal close.
    g_window = window;
    g_container = new HelpContainer(window);
    if (!g_container->Create()) {
        // The handler deletes the container and clears both globals, so the next ShowHelpPage
        // starts afresh.
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

} // namespace

HWND ShowHelpPage(const std::string& url, const std::string& home)
{
    // An open window is reused: it gets the new home and page and comes to the front.
    if (!g_window && !MakeHelpWindow()) return nullptr;
    g_container->home = home;
    g_container->Navigate(url);
    ShowWindow(g_window, SW_SHOWNORMAL);
    SetForegroundWindow(g_window);
    return g_window;
}

void CloseHelpWindow()
{
    // The handle is cleared while the window is destroyed, so calling this again, or with no
    // window open, does nothing.
    if (g_window) DestroyWindow(g_window);
}

} // namespace qvplatform::help
