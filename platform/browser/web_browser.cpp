// The web-browser object over the headless document model.
#include "platform/browser/web_browser.h"

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/browser/html_clipboard.h"
#include "platform/browser/html_document.h"
#include "platform/browser/navigation_policy.h"
#include "platform/browser/page_print.h"
#include "platform/browser/page_view.h"
#include "platform/browser_testing.h"
#include "platform/clipboard.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

// Implements a web-browser control that hosts a page inside a client site and raises its
// navigation events. Navigations from the owner, from page links and from the engine's view go
// into one queue, and a message posted to the page window takes them up one at a time, so that
// events and loading happen outside the call that asked. With a view, its commit, failure and
// finish are noted and handled the same way; without one, the parsed document model alone
// completes the load. The object must be activated in a parent window before it accepts a
// navigation, and closing it ends that for good.
QV_EXTERN_C const IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
QV_EXTERN_C const IID DIID_DWebBrowserEvents2 = {0x34A715A0, 0x6587, 0x11D0,
                                                 {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
QV_EXTERN_C const IID IID_IDocHostUIHandler = {0xBD3F23C0, 0xD43E, 0x11CF,
                                               {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};
QV_EXTERN_C const CLSID CLSID_WebBrowser = {0x8856F961, 0x340A, 0x11D0,
                                            {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};

namespace qvplatform {

namespace {

// The page window's own messages: take up the next queued navigation; take
// up what the display host's view noted.
constexpr UINT kRunNavigation = WM_USER + 0x101;
constexpr UINT kRunViewNotes = WM_USER + 0x102;

// One switch for the whole process: while it is set, every load stops short in Load and its
// browser stays in the loading state.
std::atomic<bool> g_holdLoads{false};

// Our own pages carry this comment in their head.
constexpr std::string_view kOwnMarker = "Quorvel";

// The address goes into the markup as text, so it is escaped first; a URL holding < or & would
// otherwise change the page's structure.
std::string ErrorPage(const std::string& url)
{
    return "<!DOCTYPE html>\r\n<html><head><meta charset='utf-8'><title>Page not found</title></head><body>"
           "<h1>This page cannot be shown</h1><p>The page could not be read:</p><p id='qv-error-url'>" +
           EscapeHtml(url) + "</p></body></html>";
}

// Fills bytes only on success; on an empty path, an open failure or a read error the caller's
// string is left as it was. An empty file counts as read.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return false;
    bytes = out.str();
    return true;
}

// One step of the browser's history of outcomes: kind is a QV_BROWSE_ value, which
// QvBrowserLogEntry hands out together with the address.
struct LogEntry {
    int kind;
    std::u16string url;
};

// A navigation waiting in the queue. The flags decide its path in RunNext: a refresh skips routing
// and events, and only a link can count as asking for a new window.
struct Pending {
    std::string url;
    std::string target; // a link's target frame
    bool userAction = false;
    bool fromLink = false;
    // From 0 up it selects an existing history entry, and Arrive then moves there without adding
    // one; -1 means an ordinary navigation.
    int historyIndex = -1; // a history step: the entry to show
    bool refresh = false;
    // An open question from the view. Whoever takes the entry out of the queue has to answer it
    // through Decide; it is null for navigations the view did not start.
    void* decision = nullptr; // the view's, when the view asked
};

// Something the view reported from inside its own dispatch, kept until the page window's message
// brings RunViewNotes to it.
struct ViewNote {
    enum Kind { Committed, Failed, Finished } kind;
    std::string url;
};

class WebBrowser;

// Ties a page window to its browser without holding a reference. DestroyPage clears the pointer
// before the window goes, so later messages find no browser.
struct PageState {
    WebBrowser* browser = nullptr;
};

ControlState<PageState> g_pages;

// One event's arguments, laid out as the sinks read them: the last first,
// URLs and the cancel flag by reference.
class EventArguments {
public:
    // Copies the variant shallowly: strings and referenced variables stay the caller's and must
    // outlive the event.
    void Add(VARIANT value) { values_.push_back(value); }
    // The result points into ordered_, so this object must stay alive and unchanged while the
    // parameters are in use. Values added as A, B, C come out as C, B, A, which puts the first
    // argument at the highest index.
    DISPPARAMS Parameters()
    {
        ordered_.assign(values_.rbegin(), values_.rend());
        return DISPPARAMS{ordered_.data(), nullptr, static_cast<UINT>(ordered_.size()), 0};
    }

private:
    std::vector<VARIANT> values_;
    std::vector<VARIANT> ordered_;
};

// Wraps a variable so that a sink can read or change it in place; the target must outlive the
// event.
VARIANT Ref(VARIANT* target)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_VARIANT | VT_BYREF;
    v.pvarVal = target;
    return v;
}

// Allocates a new string, which the caller frees with VariantClear once the event is over.
VARIANT BstrOf(const std::string& utf8)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    const std::u16string wide = FromUtf8(utf8);
    v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return v;
}

// A BSTR text out of a variant given to Navigate2: the string, or one it
// refers to. False for anything else.
bool UrlOfVariant(const VARIANT* v, std::u16string& url)
{
    if (!v) return false;
    // Follows a reference to another variant by recursion. The comparison with v stops a variant
    // that refers directly to itself from recursing without end.
    if (v->vt == (VT_VARIANT | VT_BYREF)) return v->pvarVal && v->pvarVal != v && UrlOfVariant(v->pvarVal, url);
    if (v->vt == (VT_BSTR | VT_BYREF)) {
        if (!v->pbstrVal || !*v->pbstrVal) return false;
        // The length comes from the BSTR itself, so characters after an embedded null are kept.
        url.assign(*v->pbstrVal, SysStringLen(*v->pbstrVal));
        return true;
    }
    if (v->vt != VT_BSTR || !v->bstrVal) return false;
    url.assign(v->bstrVal, SysStringLen(v->bstrVal));
    return true;
}

// Tells an omitted optional argument from a given one. Automation callers pass VT_ERROR for a
// parameter they leave out, so that counts as empty, as does a reference to an empty variant.
bool IsEmptyArgument(const VARIANT* v)
{
    return !v || v->vt == VT_EMPTY || v->vt == VT_ERROR ||
           (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal && v->pvarVal->vt == VT_EMPTY);
}

// Decides by the target's name alone, whatever its case: "_SELF" becomes "_self" and stays here,
// while "_blank" or a frame name such as "news" asks for a new window. An empty target stays here.
bool OpensNewWindow(const std::string& target)
{
    if (target.empty()) return false;
    std::string t;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // UTF-8 bytes above 127 give where char is signed.
    for (char c : target) t += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return t != "_self" && t != "_top" && t != "_parent";
}

LRESULT CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterPageClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = PageProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = QV_BROWSER_PAGE_CLASS;
    RegisterSystemClass(wc, 0);
}

// Runs during static initialisation only to hand over the class provider; the value itself is
// never read.
[[maybe_unused]] const bool g_registered = AddSystemClassProvider(&RegisterPageClass);

// One reference-counted object serves as OLE object, browser, event source and the view's sink.
// The page window belongs to it but may come and go during its life, so methods test page_ and
// view_ before using them.
class WebBrowser final : public IOleObject,
                         public IOleInPlaceObject,
                         public IWebBrowser2,
                         public IConnectionPointContainer,
                         public IConnectionPoint,
                         public PageViewSink {
public:
    // Takes the site through the same path as a later change, so its optional interfaces are
    // looked up here too.
    explicit WebBrowser(IOleClientSite* site) { SetClientSite(site); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        // IUnknown always resolves to the IOleObject base. COM compares IUnknown pointers to tell
        // whether two interfaces are the same object, so this choice must stay fixed.
        if (iid == IID_IUnknown || iid == IID_IOleObject) *object = static_cast<IOleObject*>(this);
        else if (iid == IID_IOleInPlaceObject || iid == IID_IOleWindow) *object = static_cast<IOleInPlaceObject*>(this);
        else if (iid == IID_IWebBrowser2 || iid == IID_IDispatch) *object = static_cast<IWebBrowser2*>(this);
        else if (iid == IID_IConnectionPointContainer) *object = static_cast<IConnectionPointContainer*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the object, and references_ with it, is gone after
        // the delete.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override
    {
        // The new site is referenced before the old one is released, so passing the current site
        // again cannot drop its last reference in between.
        if (site) site->AddRef();
        ReleaseSites();
        site_ = site;
        if (site_) {
            void* found = nullptr;
            // The reference that QueryInterface returns is kept here and given back in
            // ReleaseSites. A site without this interface leaves inPlace_ null, and activation
            // then depends on the parent passed in.
            if (site_->QueryInterface(IID_IOleInPlaceSite, &found) == S_OK) inPlace_ = static_cast<IOleInPlaceSite*>(found);
            found = nullptr;
            if (site_->QueryInterface(IID_IDocHostUIHandler, &found) == S_OK) uiHandler_ = static_cast<IDocHostUIHandler*>(found);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override
    {
        if (!site) return E_POINTER;
        *site = site_;
        if (site_) site_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override
    {
        // Set before anything is torn down, so that calls coming back in meanwhile are refused by
        // Queue and DoVerb, and an event loop already running stops at its next check.
        closed_ = true;
        ClearQueue();
        DestroyPage();
        // Must come before ReleaseSites, which clears inPlace_.
        if (inPlace_) inPlace_->OnInPlaceDeactivate();
        ReleaseSites();
        return S_OK;
    }
    // All the showing verbs lead to the same activation; hiding only changes visibility and keeps
    // the window and its page.
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, tagMSG*, IOleClientSite* site, LONG, HWND parent,
                                     const RECT* position) override
    {
        if (closed_) return OLE_E_NOTRUNNING;
        if (verb == OLEIVERB_HIDE) return put_Visible(VARIANT_FALSE);
        if (verb != OLEIVERB_SHOW && verb != OLEIVERB_PRIMARY && verb != OLEIVERB_INPLACEACTIVATE &&
            verb != OLEIVERB_UIACTIVATE && verb != OLEIVERB_OPEN) {
            return E_NOTIMPL;
        }
        // A site given with the verb replaces the stored one before activation, because Activate
        // asks the stored site for the parent and the rectangle.
        if (site && site != site_) SetClientSite(site);
        return Activate(parent, position);
    }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override
    {
        if (!clsid) return E_POINTER;
        *clsid = CLSID_WebBrowser;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZE* size) override
    {
        if (!size) return E_POINTER;
        *size = SIZE{width_, height_};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override
    {
        if (!status) return E_POINTER;
        *status = 0;
        return S_OK;
    }

    // IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        if (!window) return E_POINTER;
        *window = page_;
        return page_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override
    {
        // Only the page window and its view go. The object is not closed, so a later DoVerb can
        // create a new window; the address and history are kept.
        DestroyPage();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(const RECT* position, const RECT*) override
    {
        if (!position) return E_POINTER;
        // Edges become a position and a size: left 10 and right 110 give left_ 10 and width_ 100.
        // The values are kept even without a window, though Activate overwrites them with its own
        // rectangle.
        left_ = position->left;
        top_ = position->top;
        width_ = position->right - position->left;
        height_ = position->bottom - position->top;
        Place();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // IDispatch of the browser: its members are reached through the
    // interface's methods, not by name.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (!info) return E_POINTER;
        *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids) return E_POINTER;
        // Every id is marked unknown (-1) before the error is returned, so a caller that reads the
        // array does not find leftovers.
        for (UINT i = 0; i < count; ++i) ids[i] = -1;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                                     UINT*) override
    {
        if (!parameters) return E_INVALIDARG;
        if (parameters->cArgs > 0 && !parameters->rgvarg) return E_INVALIDARG;
        return DISP_E_MEMBERNOTFOUND;
    }

    // IWebBrowser2
    HRESULT STDMETHODCALLTYPE GoBack() override { return HistoryStep(-1); }
    HRESULT STDMETHODCALLTYPE GoForward() override { return HistoryStep(+1); }
    HRESULT STDMETHODCALLTYPE GoHome() override
    {
        // No home page in the wide world: home is the first page shown.
        if (history_.empty()) return E_FAIL;
        // Steps back by the current index: at entry 2 the step is -2 and lands on entry 0. When
        // entry 0 is already showing the step is 0, which HistoryStep refuses.
        return HistoryStep(-historyAt_);
    }
    HRESULT STDMETHODCALLTYPE GoSearch() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT* postData,
                                       VARIANT* headers) override
    {
        if (!url) return E_INVALIDARG;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        // The variant only borrows the caller's string, so it must not be cleared here; Navigate2
        // copies the text before it returns.
        v.bstrVal = url;
        return Navigate2(&v, flags, target, postData, headers);
    }
    HRESULT STDMETHODCALLTYPE Refresh() override
    {
        VARIANT level;
        VariantInit(&level);
        level.vt = VT_I4;
        level.lVal = REFRESH_NORMAL;
        return Refresh2(&level);
    }
    HRESULT STDMETHODCALLTYPE Refresh2(VARIANT* level) override
    {
        // Only the variant's type is checked; the level's value is not used.
        if (level && level->vt != VT_I2 && level->vt != VT_I4 && level->vt != VT_EMPTY) return E_INVALIDARG;
        // With no page shown yet there is nothing to read again, and that counts as success.
        if (url_.empty()) return S_OK;
        // Every level reads the page and its style sheets again: the model
        // keeps no cache to be fresh or stale.
        Pending pending;
        pending.url = url_;
        pending.refresh = true;
        return Queue(std::move(pending));
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        // The queue is emptied first so that the view gets its refusals before it is told to stop.
        ClearQueue();
        if (view_) view_->Stop();
        // Falls back to the state that fits the last page that arrived: complete if there is an
        // address, uninitialised if no page was ever shown.
        if (ready_ == READYSTATE_LOADING) ready_ = url_.empty() ? READYSTATE_UNINITIALIZED : READYSTATE_COMPLETE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Left(LONG* value) override { return Get(value, left_); }
    HRESULT STDMETHODCALLTYPE put_Left(LONG value) override { return Put(left_, value); }
    HRESULT STDMETHODCALLTYPE get_Top(LONG* value) override { return Get(value, top_); }
    HRESULT STDMETHODCALLTYPE put_Top(LONG value) override { return Put(top_, value); }
    HRESULT STDMETHODCALLTYPE get_Width(LONG* value) override { return Get(value, width_); }
    // Negative sizes become 0 before they reach the window.
    HRESULT STDMETHODCALLTYPE put_Width(LONG value) override { return Put(width_, value < 0 ? 0 : value); }
    HRESULT STDMETHODCALLTYPE get_Height(LONG* value) override { return Get(value, height_); }
    HRESULT STDMETHODCALLTYPE put_Height(LONG value) override { return Put(height_, value < 0 ? 0 : value); }
    HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* name) override
    {
        if (!name) return E_POINTER;
        const std::u16string title = document_ ? document_->title() : std::u16string();
        *name = SysAllocStringLen(title.data(), static_cast<UINT>(title.size()));
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* url) override
    {
        if (!url) return E_POINTER;
        const std::u16string wide = FromUtf8(url_);
        *url = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        return *url ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* busy) override
    {
        // A navigation still waiting in the queue counts as busy, although ready_ changes only
        // once loading starts.
        if (!busy) return E_POINTER;
        *busy = ready_ == READYSTATE_LOADING || !queue_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* visible) override
    {
        if (!visible) return E_POINTER;
        *visible = visible_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL visible) override
    {
        visible_ = visible != VARIANT_FALSE;
        if (page_) ShowWindow(page_, visible_ ? SW_SHOWNA : SW_HIDE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* window) override
    {
        if (!window) return E_POINTER;
        *window = reinterpret_cast<SHANDLE_PTR>(page_);
        return page_ ? S_OK : E_FAIL;
    }
    // Returns as soon as the navigation is queued. S_OK therefore says nothing about whether a
    // sink cancels it or the page can be read; the events tell that later.
    HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT*, VARIANT* target, VARIANT*, VARIANT*) override
    {
        if (!url) return E_POINTER;
        std::u16string text;
        if (!UrlOfVariant(url, text)) return E_INVALIDARG;
        Pending pending;
        pending.url = PageUrlFor(ToUtf8(text));
        // Text that PageUrlFor gives no page URL for is passed on as written, and RouteNavigation
        // decides what becomes of it.
        if (pending.url.empty()) pending.url = ToUtf8(text);
        std::u16string targetText;
        if (!IsEmptyArgument(target) && UrlOfVariant(target, targetText)) pending.target = ToUtf8(targetText);
        return Queue(std::move(pending));
    }
    // Answers by command only, without looking at the page or the selection. Copy is reported as
    // enabled even with nothing selected, and then succeeds without touching the clipboard.
    HRESULT STDMETHODCALLTYPE QueryStatusWB(OLECMDID command, OLECMDF* status) override
    {
        if (!status) return E_POINTER;
        switch (command) {
        case OLECMDID_PRINT:
        case OLECMDID_COPY:
        case OLECMDID_SELECTALL: *status = static_cast<OLECMDF>(OLECMDF_SUPPORTED | OLECMDF_ENABLED); return S_OK;
        case OLECMDID_CUT:
        case OLECMDID_PASTE:
        case OLECMDID_UNDO:
        case OLECMDID_DELETE: *status = OLECMDF_SUPPORTED; return S_OK; // a page is read-only
        default: *status = static_cast<OLECMDF>(0); return OLECMDERR_E_NOTSUPPORTED;
        }
    }
    HRESULT STDMETHODCALLTYPE ExecWB(OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT*) override
    {
        if (option < OLECMDEXECOPT_DODEFAULT || option > OLECMDEXECOPT_SHOWHELP) return E_INVALIDARG;
        switch (command) {
        case OLECMDID_COPY: return Copy();
        case OLECMDID_SELECTALL:
            // Only marks the choice in the model; Copy and later Select calls work from it, and
            // the next load clears it.
            selection_ = Selection::All;
            selectedId_.clear();
            return S_OK;
        case OLECMDID_CUT:
        case OLECMDID_PASTE:
        case OLECMDID_UNDO:
        case OLECMDID_DELETE: return OLECMDERR_E_DISABLED;
        case OLECMDID_PRINT:
            // The input may ask to wait for the hand-over to the printer; the
            // page's job is handed over before the call returns anyway.
            if (in && in->vt != VT_EMPTY && in->vt != VT_I2 && in->vt != VT_I4) return E_INVALIDARG;
            // Logged before the document check, so an attempt to print with no page loaded leaves
            // an entry as well.
            Log(QV_BROWSE_PRINT, url_);
            if (!document_) return OLECMDERR_E_DISABLED;
            // The top-level window above the page is passed along, and only
            // OLECMDEXECOPT_PROMPTUSER sets the prompt argument.
            return PrintDocumentPages(page_ ? GetAncestor(page_, GA_ROOT) : nullptr, *document_, url_,
                                      option == OLECMDEXECOPT_PROMPTUSER, PdfMaker());
        default: return OLECMDERR_E_NOTSUPPORTED;
        }
    }
    HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* state) override
    {
        if (!state) return E_POINTER;
        *state = ready_;
        return S_OK;
    }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override
    {
        if (points) *points = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (iid != DIID_DWebBrowserEvents2) return CONNECT_E_NOCONNECTION;
        *point = static_cast<IConnectionPoint*>(this);
        // The connection point is this same object, so handing it out adds to the browser's own
        // count.
        AddRef();
        return S_OK;
    }

    // IConnectionPoint
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override
    {
        if (!iid) return E_POINTER;
        *iid = DIID_DWebBrowserEvents2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        if (!container) return E_POINTER;
        *container = static_cast<IConnectionPointContainer*>(this);
        AddRef();
        return S_OK;
    }
    // Sinks are called through IDispatch, so one that does not offer it is turned down. The
    // reference from QueryInterface stays with the list until Unadvise or the destructor releases
    // it.
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (!sink || !cookie) return E_POINTER;
        *cookie = 0;
        void* dispatch = nullptr;
        if (sink->QueryInterface(IID_IDispatch, &dispatch) != S_OK || !dispatch) {
            return CONNECT_E_CANNOTCONNECT;
        }
        // Counting up before use makes the first cookie 1, so it differs from the 0 that a failed
        // call leaves behind.
        sinks_.push_back(Sink{++lastCookie_, static_cast<IDispatch*>(dispatch)});
        *cookie = lastCookie_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override
    {
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
            if (it->cookie == cookie) {
                IDispatch* sink = it->sink;
                // Taken off the list before the release, because Release can run the sink's own
                // code, which may call back into this object.
                sinks_.erase(it);
                sink->Release();
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override
    {
        if (connections) *connections = nullptr;
        return E_NOTIMPL;
    }

    // The page window's side.
    void RunNext();
    void Paint();
    void ContextMenu(POINT screen);
    bool FollowLink(int by, std::u16string_view key, bool userAction);
    // An empty id clears the selection. An id the page does not have returns false and leaves the
    // earlier selection in place.
    bool Select(std::u16string_view id)
    {
        if (id.empty()) {
            selection_ = Selection::None;
            selectedId_.clear();
            return true;
        }
        if (!document_ || !document_->HasId(ToUtf8(id))) return false;
        selection_ = Selection::Element;
        selectedId_ = ToUtf8(id);
        return true;
    }
    const std::vector<LogEntry>& log() const { return log_; }
    const HtmlDocument* document() const { return document_.get(); }
    // Runs when the window is destroyed from outside, for instance along with its parent.
    // DestroyPage detaches the browser beforehand, so that path does not come through here. The
    // queue is cleared while the view still exists to receive the refusals.
    void PageGone()
    {
        ClearQueue();
        delete view_;
        view_ = nullptr;
        page_ = nullptr;
    }
    void RunViewNotes();
    bool HasView() const { return view_ != nullptr; }
    // False means there is no view to take the key, and the window procedure then gives it the
    // default handling.
    bool Key(UINT virtualKey, bool down)
    {
        if (!view_) return false;
        view_->Key(virtualKey, down);
        return true;
    }

    // PageViewSink: noted inside the engine's dispatch, taken up from the
    // message loop.
    void ViewAsked(const std::string& url, bool userAction, bool mainFrame, bool newWindow, void* decision) override
    {
        Pending pending;
        pending.url = url;
        pending.userAction = userAction;
        pending.fromLink = true;
        // A new window is expressed as a link target, so RunNext treats it the same way as a link
        // in the page that names "_blank".
        pending.target = newWindow ? "_blank" : "";
        pending.decision = decision;
        // Navigations in inner frames are refused outright. If queueing fails, because the object
        // is closed or has no window, the view is answered at once so that its question does not
        // stay open.
        if (!mainFrame || Queue(std::move(pending)) != S_OK) {
            if (view_) view_->Decide(decision, false);
        }
    }
    void ViewCommitted(const std::string& url) override { Note(ViewNote::Committed, url); }
    void ViewFailed(const std::string& url) override { Note(ViewNote::Failed, url); }
    void ViewFinished(const std::string& url) override { Note(ViewNote::Finished, url); }

private:
    // selectedId_ has meaning only with Element. With None, Copy turns to the user's own selection
    // if there is a view.
    enum class Selection { None, All, Element };
    struct Sink {
        DWORD cookie;
        IDispatch* sink;
    };

    // Private, so the object cannot be placed on the stack or deleted directly; it ends through
    // Release.
    ~WebBrowser()
    {
        DestroyPage();
        for (Sink& sink : sinks_) sink.sink->Release();
        ReleaseSites();
    }

    void ReleaseSites()
    {
        if (uiHandler_) uiHandler_->Release();
        if (inPlace_) inPlace_->Release();
        if (site_) site_->Release();
        uiHandler_ = nullptr;
        inPlace_ = nullptr;
        site_ = nullptr;
    }

    HRESULT Get(LONG* out, LONG value)
    {
        if (!out) return E_POINTER;
        *out = value;
        return S_OK;
    }
    // Stores one edge or size and moves the window right away; without a window the value simply
    // waits in the field.
    HRESULT Put(LONG& field, LONG value)
    {
        field = value;
        Place();
        return S_OK;
    }
    void Place()
    {
        if (page_) MoveWindow(page_, left_, top_, width_, height_, TRUE);
    }

    HRESULT Activate(HWND parent, const RECT* position);
    // The engine's PDF of the page, in the private temporary folder; none
    // without an engine.
    PagePdfMaker PdfMaker()
    {
        if (!view_) return nullptr;
        // The function captures the bare view pointer, so it may only be called while this view
        // exists.
        PageView* view = view_;
        return [view](double width, double height, const PageSetup& setup) {
            char path[] = "/qvpage-XXXXXX.pdf";
            std::string name = UserTempFolder() + path;
            // The 4 is the length of ".pdf", which tells mkstemps where the six X characters end.
            // It replaces them in place and creates the file, so the name is already taken when
            // the engine writes to it.
            const int fd = mkstemps(name.data(), 4);
            if (fd < 0) return std::string();
            // The engine writes by name, so the descriptor is not needed. On failure the file is
            // removed and an empty name returned; on success it stays for the caller.
            close(fd);
            if (!view->PrintToPdf(name, width, height, setup.marginLeft, setup.marginTop, setup.marginRight,
                                  setup.marginBottom, setup.background)) {
                unlink(name.c_str());
                return std::string();
            }
            return name;
        };
    }
    void Note(ViewNote::Kind kind, const std::string& url)
    {
        notes_.push_back(ViewNote{kind, url});
        // Each note posts a message, but RunViewNotes empties the whole list at once, so the later
        // messages may find nothing to do.
        if (page_) PostMessageW(page_, kRunViewNotes, 0, 0);
    }
    // Queued navigations that a view asked for are refused to it.
    void ClearQueue()
    {
        for (Pending& pending : queue_) {
            if (pending.decision && view_) view_->Decide(pending.decision, false);
        }
        queue_.clear();
    }
    void Decide(const Pending& pending, bool go)
    {
        if (pending.decision && view_) view_->Decide(pending.decision, go);
    }
    // Order matters: the queue's refusals need the view, the view is deleted while its window
    // still exists, and the browser is detached before DestroyWindow so that WM_NCDESTROY does not
    // run PageGone on it.
    void DestroyPage()
    {
        if (!page_) return;
        ClearQueue();
        delete view_;
        view_ = nullptr;
        HWND page = page_;
        page_ = nullptr;
        if (PageState* state = g_pages.Find(page)) state->browser = nullptr;
        DestroyWindow(page);
    }

    // The work is driven by a message to the page window, so without a window nothing could ever
    // take it up and the call fails instead. Each entry posts one message, and RunNext takes one
    // entry for each.
    HRESULT Queue(Pending pending)
    {
        if (closed_) return OLE_E_NOTRUNNING;
        if (!page_) return E_FAIL;
        queue_.push_back(std::move(pending));
        PostMessageW(page_, kRunNavigation, 0, 0);
        return S_OK;
    }
    HRESULT HistoryStep(int step)
    {
        // With three entries and historyAt_ 2, a step of -1 queues entry 1, while +1 gives 3 and
        // is refused. historyAt_ itself moves only in Arrive, so a cancelled step leaves the
        // position unchanged.
        const int at = historyAt_ + step;
        if (step == 0 || at < 0 || at >= static_cast<int>(history_.size())) return E_FAIL;
        Pending pending;
        pending.url = history_[static_cast<size_t>(at)];
        pending.historyIndex = at;
        return Queue(std::move(pending));
    }

    void Log(int kind, const std::string& url) { log_.push_back(LogEntry{kind, FromUtf8(url)}); }
    void Fire(DISPID id, EventArguments& arguments);
    bool RaiseBeforeNavigate(const Pending& pending);
    bool RaiseNewWindow();
    void Load(const Pending& pending);
    void Completed(const Pending& pending, bool failed);
    // The browser takes the page as its address and steps its history.
    void Arrive(const Pending& pending);
    // The browser as the first argument of its events.
    VARIANT Self();
    // Raises an event whose arguments are the browser and its address.
    void FireAtAddress(DISPID id);
    HRESULT Copy();

    // Starts at 1 for the creator, which CreateWebBrowser gives back after its QueryInterface.
    std::atomic<ULONG> references_{1};
    IOleClientSite* site_ = nullptr;
    IOleInPlaceSite* inPlace_ = nullptr;
    IDocHostUIHandler* uiHandler_ = nullptr;
    std::vector<Sink> sinks_;
    DWORD lastCookie_ = 0;
    HWND page_ = nullptr;
    // Owned by the browser and deleted in DestroyPage or PageGone. Null when no view maker is set,
    // and the parsed document then stands in for the engine.
    PageView* view_ = nullptr;
    std::vector<ViewNote> notes_;
    Pending awaiting_; // what the view is loading
    // True from the start of a load in the view until it commits. It separates the awaited commit
    // from further ones and holds back a finish that comes too early.
    bool awaitingView_ = false;
    // Set by Close and never reset, so a closed object cannot be activated again.
    bool closed_ = false;
    bool visible_ = true;
    LONG left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    READYSTATE ready_ = READYSTATE_UNINITIALIZED;
    std::vector<Pending> queue_;
    // Changes only in Arrive. While the next page is loading it still names the page shown before,
    // which RunNext uses as the origin of a navigation.
    std::string url_;
    // The parsed copy of the page, kept even when a view shows it, because links, titles,
    // printing, selection by id and page text are read from here.
    std::unique_ptr<HtmlDocument> document_;
    std::vector<std::string> history_;
    // Index of the shown entry in history_, or -1 before the first page arrives.
    int historyAt_ = -1;
    Selection selection_ = Selection::None;
    std::string selectedId_;
    std::vector<LogEntry> log_;
};

// Creates the page window on the first call and moves the existing one to the given parent on
// later calls. A position passed in wins over the rectangle the site reports, and a missing parent
// is asked from the site.
HRESULT WebBrowser::Activate(HWND parent, const RECT* position)
{
    RECT place{0, 0, 0, 0};
    if (position) place = *position;
    if (inPlace_) {
        if (inPlace_->CanInPlaceActivate() != S_OK) return E_FAIL;
        inPlace_->OnInPlaceActivate();
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* document = nullptr;
        RECT clip{};
        OLEINPLACEFRAMEINFO info{};
        info.cb = sizeof info;
        RECT asked{};
        if (inPlace_->GetWindowContext(&frame, &document, &asked, &clip, &info) == S_OK && !position) place = asked;
        // GetWindowContext hands out references to both objects. They are not used here, so they
        // are returned at once.
        if (frame) frame->Release();
        if (document) document->Release();
        if (!parent) inPlace_->GetWindow(&parent);
    }
    if (!parent || !IsWindow(parent)) return E_INVALIDARG;
    left_ = place.left;
    top_ = place.top;
    width_ = place.right - place.left;
    height_ = place.bottom - place.top;
    if (!page_) {
        page_ = CreateWindowExW(0, QV_BROWSER_PAGE_CLASS, u"", WS_CHILD | WS_CLIPSIBLINGS | (visible_ ? WS_VISIBLE : 0),
                                left_, top_, width_, height_, parent, nullptr, nullptr, nullptr);
        if (!page_) return E_FAIL;
        // Attached only after the window exists, so messages sent during its creation find no
        // browser and get default handling.
        g_pages.Of(page_).browser = this;
        // Comes after the window is tied to this browser, so notes the view makes while it is
        // being set up can already be delivered.
        view_ = MakePageView(page_, this);
    } else {
        SetParent(page_, parent);
        Place();
    }
    if (inPlace_) inPlace_->OnUIActivate();
    if (site_) site_->ShowObject();
    return S_OK;
}

void WebBrowser::Fire(DISPID id, EventArguments& arguments)
{
    DISPPARAMS parameters = arguments.Parameters();
    // A sink may unadvise others, or the owner may close us, while it runs.
    std::vector<Sink> sinks = sinks_;
    for (Sink& sink : sinks) sink.sink->AddRef();
    for (Sink& sink : sinks) {
        sink.sink->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
    }
    for (Sink& sink : sinks) sink.sink->Release();
}

// True when the navigation may go on.
bool WebBrowser::RaiseBeforeNavigate(const Pending& pending)
{
    VARIANT url = BstrOf(pending.url);
    VARIANT flags;
    VariantInit(&flags);
    flags.vt = VT_I4;
    VARIANT target = BstrOf(pending.target);
    VARIANT postData;
    VariantInit(&postData);
    VARIANT headers = BstrOf("");
    VARIANT_BOOL cancel = VARIANT_FALSE;

    EventArguments arguments;
    arguments.Add(Self());
    arguments.Add(Ref(&url));
    arguments.Add(Ref(&flags));
    arguments.Add(Ref(&target));
    arguments.Add(Ref(&postData));
    arguments.Add(Ref(&headers));
    VARIANT cancelRef;
    VariantInit(&cancelRef);
    cancelRef.vt = VT_BOOL | VT_BYREF;
    cancelRef.pboolVal = &cancel;
    arguments.Add(cancelRef);
    Fire(DISPID_BEFORENAVIGATE2, arguments);
    // Only the strings made here are freed. The browser's own variant carries no reference of its
    // own, so clearing it would release one too many.
    VariantClear(&url);
    VariantClear(&target);
    VariantClear(&headers);
    return cancel == VARIANT_FALSE;
}

bool WebBrowser::RaiseNewWindow()
{
    IDispatch* opened = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EventArguments arguments;
    VARIANT openedRef;
    VariantInit(&openedRef);
    openedRef.vt = VT_DISPATCH | VT_BYREF;
    openedRef.ppdispVal = &opened;
    arguments.Add(openedRef);
    VARIANT cancelRef;
    VariantInit(&cancelRef);
    cancelRef.vt = VT_BOOL | VT_BYREF;
    cancelRef.pboolVal = &cancel;
    arguments.Add(cancelRef);
    Fire(DISPID_NEWWINDOW2, arguments);
    // Whatever the sink answers, this browser opens no window of its own; a
    // browser object a sink handed back is not ours to keep.
    if (opened) opened->Release();
    return cancel == VARIANT_FALSE;
}

void WebBrowser::RunNext()
{
    // The queue can be empty although a message came, because ClearQueue drops entries but not the
    // messages already posted for them.
    if (queue_.empty() || closed_) return;
    Pending pending = std::move(queue_.front());
    // Removed before any event is raised, since a sink may queue or stop navigations from inside
    // it.
    queue_.erase(queue_.begin());
    AddRef(); // the owner may close and release us inside an event
    if (pending.refresh) {
        // A refresh asks no one: it raises no event before it loads and is not routed.
        Load(pending);
    } else if (pending.fromLink && OpensNewWindow(pending.target)) {
        Log(QV_BROWSE_NO_WINDOW, pending.url);
        // The view is told no before the event, since the link will not open in this page whatever
        // the sink answers.
        Decide(pending, false);
        RaiseNewWindow();
    } else {
        NavigationAsk ask;
        ask.url = pending.url;
        ask.fromPage = url_;
        ask.userAction = pending.userAction;
        ask.fromLink = pending.fromLink;
        const NavigationRoute route = RouteNavigation(ask);
        // For every route but View the outcome is already known, so the view is answered before
        // any event. Only an anchor is allowed, and the view then makes that jump itself. For View
        // the answer waits for the sinks.
        if (route != NavigationRoute::View) Decide(pending, route == NavigationRoute::Anchor);
        switch (route) {
        case NavigationRoute::Drop: Log(QV_BROWSE_DROPPED, pending.url); break;
        case NavigationRoute::Anchor: Log(QV_BROWSE_ANCHOR, pending.url); break;
        case NavigationRoute::Command:
            // A command is the owner's: it is never loaded, whatever the
            // sink answers.
            RaiseBeforeNavigate(pending);
            Log(QV_BROWSE_CANCELLED, pending.url);
            break;
        case NavigationRoute::Shell:
            if (!RaiseBeforeNavigate(pending)) {
                Log(QV_BROWSE_CANCELLED, pending.url);
            } else if (!closed_) {
                Log(QV_BROWSE_SHELL, pending.url);
                const std::u16string wide = FromUtf8(pending.url);
                ShellExecuteW(page_ ? GetParent(page_) : nullptr, u"open", wide.c_str(), nullptr, nullptr,
                              SW_SHOWNORMAL);
            }
            break;
        case NavigationRoute::View:
            if (!RaiseBeforeNavigate(pending)) {
                Log(QV_BROWSE_CANCELLED, pending.url);
                Decide(pending, false);
            } else if (!closed_) {
                Load(pending);
            } else {
                Decide(pending, false);
            }
            break;
        }
    }
    Release();
}

void WebBrowser::Load(const Pending& pending)
{
    // A held load raises no further events and leaves the state at loading, so get_Busy stays true
    // until Stop or a later load. The view's question is refused so that it does not wait.
    if (g_holdLoads.load()) {
        Log(QV_BROWSE_HELD, pending.url);
        ready_ = READYSTATE_LOADING;
        Decide(pending, false);
        return;
    }
    std::string bytes;
    bool failed = false;
    // about:blank has no file, so it goes on with empty bytes instead of being taken for a read
    // failure.
    if (pending.url != "about:blank" && !ReadWholeFile(FilePathOfUrl(pending.url), bytes)) {
        bytes = ErrorPage(pending.url);
        failed = true;
    }
    // Parsed before the view shows anything, so the model already describes the new page while
    // url_ still holds the old address.
    document_ = HtmlDocument::Parse(bytes);
    selection_ = Selection::None;
    selectedId_.clear();
    if (view_) {
        // The view shows the page; the events come when it has committed.
        ready_ = READYSTATE_LOADING;
        awaiting_ = pending;
        // The decision is answered just below, exactly once; the kept copy must not carry it any
        // further.
        awaiting_.decision = nullptr;
        awaitingView_ = true;
        if (failed) {
            Decide(pending, false);
            view_->ShowMarkup(bytes, pending.url);
        } else if (pending.decision) {
            // The view started this navigation and is waiting, so letting it go on is the load.
            // Calling Load as well would start the page a second time.
            view_->Decide(pending.decision, true);
        } else if (pending.refresh) {
            view_->Reload();
        } else {
            view_->Load(pending.url);
        }
        // With a view the outcome is logged here, without one in Completed, so that one load
        // leaves one entry.
        Log(failed ? QV_BROWSE_ERROR_PAGE : QV_BROWSE_LOADED, pending.url);
        return;
    }
    Completed(pending, failed);
}

// Finishes a load in one go when there is no view: address, state, then both events. With a view
// the same steps are spread over RunViewNotes.
void WebBrowser::Completed(const Pending& pending, bool failed)
{
    Arrive(pending);
    ready_ = READYSTATE_COMPLETE;
    if (!view_) Log(failed ? QV_BROWSE_ERROR_PAGE : QV_BROWSE_LOADED, url_);
    if (page_) InvalidateRect(page_, nullptr, TRUE);
    if (!pending.refresh) FireAtAddress(DISPID_NAVIGATECOMPLETE2);
    // The first event may have led the owner to close the browser; the second is then not raised.
    // The object itself lives on through the reference RunNext holds.
    if (closed_) return;
    FireAtAddress(DISPID_DOCUMENTCOMPLETE);
}

void WebBrowser::Arrive(const Pending& pending)
{
    url_ = pending.url;
    if (pending.historyIndex >= 0) {
        historyAt_ = pending.historyIndex;
    } else if (!pending.refresh) {
        // A new page cuts off everything ahead of the current entry. With A, B, C and historyAt_
        // 0, going to D keeps one entry and gives A, D with historyAt_ 1. For the first page, -1 +
        // 1 keeps none.
        history_.resize(static_cast<size_t>(historyAt_ + 1));
        history_.push_back(url_);
        historyAt_ = static_cast<int>(history_.size()) - 1;
    }
}

// Lends the pointer without adding a reference, so the result must not be cleared; a sink that
// keeps it has to add its own.
VARIANT WebBrowser::Self()
{
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_DISPATCH;
    self.pdispVal = static_cast<IWebBrowser2*>(this);
    return self;
}

void WebBrowser::FireAtAddress(DISPID id)
{
    // A separate copy of the address, so the sink's argument stays valid even if the event leads
    // to a change of url_.
    VARIANT url = BstrOf(url_);
    EventArguments arguments;
    arguments.Add(Self());
    arguments.Add(Ref(&url));
    Fire(id, arguments);
    VariantClear(&url);
}

void WebBrowser::RunViewNotes()
{
    // Holds the object while events run, since a sink may release the last outside reference; the
    // matching Release is the last statement.
    AddRef();
    while (!notes_.empty() && !closed_) {
        // Copied and removed before it is handled, because an event can lead back in here or add
        // further notes.
        const ViewNote note = notes_.front();
        notes_.erase(notes_.begin());
        switch (note.kind) {
        case ViewNote::Committed:
            // Only the first commit after a load counts as arrival; others leave address and
            // history alone.
            if (awaitingView_) {
                awaitingView_ = false;
                // The events of the page the view took: a refresh raises
                // only the last, as the model does.
                Arrive(awaiting_);
                if (!awaiting_.refresh) FireAtAddress(DISPID_NAVIGATECOMPLETE2);
            }
            break;
        case ViewNote::Failed:
            // A page the engine could not show, or whose process ended: the
            // error page, which completes as any page does.
            if (view_) {
                // Waits again, so that the error page's own commit passes through Arrive and its
                // finish raises the completion event.
                awaitingView_ = true;
                awaiting_.url = note.url;
                document_ = HtmlDocument::Parse(ErrorPage(note.url));
                Log(QV_BROWSE_ERROR_PAGE, note.url);
                view_->ShowMarkup(ErrorPage(note.url), note.url);
            }
            break;
        case ViewNote::Finished:
            // A finish that comes while a commit is still awaited belongs to an earlier page and
            // is passed over. The address must have arrived before completion is reported.
            if (!awaitingView_) {
                ready_ = READYSTATE_COMPLETE;
                FireAtAddress(DISPID_DOCUMENTCOMPLETE);
            }
            break;
        }
    }
    Release();
}

// Takes the content from the view when the model has no selection, otherwise from the model, and
// puts it on the clipboard both as plain text and as HTML. Nothing selected is a success that
// leaves the clipboard as it was.
HRESULT WebBrowser::Copy()
{
    std::u16string text;
    std::string markup;
    if (view_ && selection_ == Selection::None) {
        // The user's selection in the view.
        markup = view_->SelectionMarkup();
        if (markup.empty()) return S_OK;
        text = HtmlDocument::Parse(markup)->text();
    } else {
        if (!document_ || selection_ == Selection::None) return S_OK; // nothing selected, nothing copied
        // An empty id asks for the whole page, which is how Selection::All is passed on.
        if (!document_->Fragment(selection_ == Selection::All ? std::string() : selectedId_, text, markup)) {
            return S_OK;
        }
    }
    std::u16string lines;
    // Clipboard text uses CR LF line ends, so "a\nb" grows from 3 to 4 units. The block must
    // therefore be sized from lines and not from text.
    for (char16_t c : text) {
        if (c == u'\n') lines += u"\r\n";
        else lines += c;
    }
    const std::string html = BuildHtmlClipboardText(
        markup, document_->HasHeadComment(kOwnMarker) ? kOwnMarker : std::string_view(), url_);

    // One extra unit holds the terminating null: 5 characters need 6 units, 12 bytes. Both blocks
    // are allocated before the clipboard is opened, so running out of memory leaves its old
    // content alone.
    HGLOBAL textBlock = GlobalAlloc(GMEM_MOVEABLE, (lines.size() + 1) * sizeof(char16_t));
    HGLOBAL htmlBlock = GlobalAlloc(GMEM_MOVEABLE, html.size() + 1);
    if (!textBlock || !htmlBlock) {
        if (textBlock) GlobalFree(textBlock);
        if (htmlBlock) GlobalFree(htmlBlock);
        return E_OUTOFMEMORY;
    }
    auto* units = static_cast<char16_t*>(GlobalLock(textBlock));
    std::copy(lines.begin(), lines.end(), units);
    units[lines.size()] = 0;
    GlobalUnlock(textBlock);
    auto* bytes = static_cast<char*>(GlobalLock(htmlBlock));
    std::copy(html.begin(), html.end(), bytes);
    bytes[html.size()] = 0;
    GlobalUnlock(htmlBlock);

    // Until SetClipboardData takes them the blocks belong to this method and must be freed on this
    // path. After it succeeds the system owns them, so they are not freed below.
    if (!OpenClipboard(page_)) {
        GlobalFree(textBlock);
        GlobalFree(htmlBlock);
        return E_FAIL;
    }
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, textBlock);
    SetClipboardData(RegisterClipboardFormatW(u"HTML Format"), htmlBlock);
    CloseClipboard();
    return S_OK;
}

void WebBrowser::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(page_, &paint);
    RECT client;
    GetClientRect(page_, &client);
    // Covers the whole client area, which is why WM_ERASEBKGND can report the background as
    // already erased.
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    if (view_ && view_->Picture(pixels, width, height) && width > 0 && height > 0) {
        // The engine's own picture of the page.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height tells GDI that the rows run from the top down; with a positive one the
        // picture would appear upside down.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Source and target sizes are equal, so the picture is drawn unscaled from the top left
        // corner, over the frame where they meet.
        StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        EndPaint(page_, &paint);
        return;
    }
    // Without an engine's picture yet (no engine, or the page still loading)
    // the page is blank: its title and its file's address are nothing a
    // reader is meant to see.
    EndPaint(page_, &paint);
}

void WebBrowser::ContextMenu(POINT screen)
{
    // The page never shows a menu of its own; the container decides.
    if (!uiHandler_) return;
    // The handler may close the browser while its menu is up, which clears uiHandler_. Both
    // objects are therefore held, and the call goes through the local pointer.
    AddRef();
    IDocHostUIHandler* handler = uiHandler_;
    handler->AddRef();
    handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &screen, nullptr, nullptr);
    handler->Release();
    Release();
}

// Queues the first link that matches, just as a click on it would. True means it was queued, not
// that a page was loaded.
bool WebBrowser::FollowLink(int by, std::u16string_view key, bool userAction)
{
    if (!document_) return false;
    const std::string utf8 = ToUtf8(key);
    for (const HtmlLink& link : document_->links()) {
        // An href is compared as it stands in the document, before it is resolved against the
        // page's address. Links without an id are never matched by id, so an empty key cannot pick
        // one.
        const bool match = (by == QV_LINK_BY_HREF && link.href == utf8) || (by == QV_LINK_BY_TEXT && link.text == key) ||
                           (by == QV_LINK_BY_ID && !link.id.empty() && link.id == utf8);
        if (!match) continue;
        Pending pending;
        pending.url = ResolveUrl(url_, link.href);
        pending.target = link.target;
        pending.userAction = userAction;
        pending.fromLink = true;
        return Queue(std::move(pending)) == S_OK;
    }
    return false;
}

// Null for a window without page state and for one whose browser has already let go of it; callers
// have to handle both.
WebBrowser* BrowserOf(HWND page)
{
    PageState* state = g_pages.Find(page);
    return state ? state->browser : nullptr;
}

LRESULT CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kRunNavigation:
        if (WebBrowser* browser = BrowserOf(page)) browser->RunNext();
        return 0;
    case kRunViewNotes:
        if (WebBrowser* browser = BrowserOf(page)) browser->RunViewNotes();
        return 0;
    case WM_PAINT:
        if (WebBrowser* browser = BrowserOf(page)) {
            browser->Paint();
            return 0;
        }
        return DefWindowProcW(page, message, wParam, lParam);
    // Claims the background as erased, so no separate erase comes before the full repaint in
    // Paint.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
        // A click the desktop's view took comes here after it: the windows
        // the page lies in come forward as for a click the layer delivers
        // (a results window behind another document window, say).
        SendMessageW(page, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(GetAncestor(page, GA_ROOT)),
                     MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
        SetFocus(page);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (WebBrowser* browser = BrowserOf(page)) {
            // Handled only if a view took the key; otherwise it falls through to the default
            // handling.
            if (browser->Key(static_cast<UINT>(wParam), message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) return 0;
        }
        return DefWindowProcW(page, message, wParam, lParam);
    case WM_CHAR:
        // The engine makes the characters of the keys it is given itself.
        if (BrowserOf(page) && BrowserOf(page)->HasView()) return 0;
        return DefWindowProcW(page, message, wParam, lParam);
    case WM_RBUTTONUP: {
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // This message carries client coordinates, while WM_CONTEXTMENU below already has screen
        // ones. Returning 0 without the default handling also keeps a second menu request from
        // being made out of the same click.
        ClientToScreen(page, &point);
        if (WebBrowser* browser = BrowserOf(page)) browser->ContextMenu(point);
        return 0;
    }
    case WM_CONTEXTMENU: {
        if (WebBrowser* browser = BrowserOf(page)) browser->ContextMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_NCDESTROY:
        // The browser must let go before its state is forgotten, because BrowserOf finds it
        // through that state.
        if (WebBrowser* browser = BrowserOf(page)) browser->PageGone();
        g_pages.Forget(page);
        return DefWindowProcW(page, message, wParam, lParam);
    default: return DefWindowProcW(page, message, wParam, lParam);
    }
}

} // namespace

namespace {
// Creates the engine's view for a page window. While it is null, browsers run on the document
// model alone.
PageViewMaker g_viewMaker = nullptr;
} // namespace

// Takes effect for page windows created from now on; existing ones keep the view they have, or
// none.
void SetPageViewMaker(PageViewMaker maker) { g_viewMaker = maker; }

PageView* MakePageView(HWND page, PageViewSink* sink) { return g_viewMaker ? g_viewMaker(page, sink) : nullptr; }

HRESULT CreateWebBrowser(IOleClientSite* site, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    auto* browser = new (std::nothrow) WebBrowser(site);
    if (!browser) return E_OUTOFMEMORY;
    // On success the caller's interface holds the second reference and the Release below drops the
    // creator's. If the interface is not offered, that Release deletes the object and the caller's
    // pointer stays null.
    const HRESULT hr = browser->QueryInterface(iid, object);
    browser->Release();
    return hr;
}

} // namespace qvplatform

// Returns true once the link is queued; the navigation itself runs when the page window's messages
// are next handled.
QV_EXTERN_C BOOL QvBrowserFollowLink(HWND page, int by, LPCWSTR key, BOOL userAction)
{
    qvplatform::WebBrowser* browser = qvplatform::BrowserOf(page);
    if (!browser || !key) return FALSE;
    return browser->FollowLink(by, qvplatform::WideView(key), userAction != FALSE) ? TRUE : FALSE;
}

QV_EXTERN_C BOOL QvBrowserRightClick(HWND page, int x, int y)
{
    if (!qvplatform::BrowserOf(page)) return FALSE;
    // Sent rather than posted, so the container's menu handler has been called by the time this
    // returns.
    SendMessageW(page, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    SendMessageW(page, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    return TRUE;
}

QV_EXTERN_C BOOL QvBrowserSelect(HWND page, LPCWSTR id)
{
    qvplatform::WebBrowser* browser = qvplatform::BrowserOf(page);
    if (!browser) return FALSE;
    // A null id is turned into an empty one, which clears the selection.
    return browser->Select(id ? qvplatform::WideView(id) : std::u16string_view()) ? TRUE : FALSE;
}

QV_EXTERN_C void QvBrowserHoldLoads(BOOL hold)
{
    // Affects loads that start from now on. Turning it off does not take up again those that were
    // held; they have to be asked for anew.
    qvplatform::g_holdLoads = hold != FALSE;
}

QV_EXTERN_C int QvBrowserLogEntry(HWND page, UINT index, LPWSTR url, int size)
{
    qvplatform::WebBrowser* browser = qvplatform::BrowserOf(page);
    // An index past the end gives 0, so a caller can read entries upwards from 0 until that comes
    // back.
    if (!browser || index >= browser->log().size()) return 0;
    const qvplatform::LogEntry& entry = browser->log()[index];
    if (url && size > 0) qvplatform::CopyToBuffer(entry.url, url, static_cast<size_t>(size));
    return entry.kind;
}

QV_EXTERN_C int QvBrowserPageText(HWND page, LPWSTR buffer, int size)
{
    qvplatform::WebBrowser* browser = qvplatform::BrowserOf(page);
    if (!browser || !browser->document() || !buffer || size <= 0) return 0;
    const std::u16string& text = browser->document()->text();
    // One unit is kept for the terminating null: with size 10 and a text of 25 units, 9 are copied
    // and 9 is returned.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}
