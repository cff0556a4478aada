/*
 * Hosts a web-browser object in a plain owner window and records what reaches that window and the
 * event sink. Create builds the object, shows it, connects the sink and navigates; the events come
 * back through Invoke, which forwards URLs to the owner with SendMessageW, and OwnerProc stores
 * them in g_messages. That list belongs to the process and the constructor clears it, so two hosts
 * alive at once would mix their messages. Destroy may run more than once, even from inside an
 * event.
 */
#include "browser_host.h"

#include <cstring>

namespace qvtest {

namespace {

// Kept outside the class because the window procedure is a free function that is given no pointer
// to a host.
std::vector<OwnerMessage> g_messages;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kCommandLink:
    case kNavigationNotice:
        // lParam is the address of a buffer on the sender's stack, valid only until SendMessageW
        // returns. The text is therefore copied into the string here, and the stored lParam must
        // not be dereferenced later.
        g_messages.push_back(OwnerMessage{message, reinterpret_cast<const char16_t*>(lParam), lParam});
        return 0;
    case WM_CONTEXTMENU: g_messages.push_back(OwnerMessage{message, u"", lParam}); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

const char16_t* OwnerClass()
{
    // The static initializer registers the class on the first call; registering the same name
    // again would fail.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = u"QvBrowserTestOwner";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return u"QvBrowserTestOwner";
}

} // namespace

BrowserHost::BrowserHost()
{
    g_messages.clear();
    owner_ = CreateWindowExW(0, OwnerClass(), u"owner", WS_OVERLAPPEDWINDOW, 40, 30, 500, 400, nullptr, nullptr,
                             nullptr, nullptr);
}

BrowserHost::~BrowserHost()
{
    // The object holds this host as its client site and sits inside the owner window, so it is
    // closed while both still exist.
    Destroy();
    if (owner_) DestroyWindow(owner_);
    // The hold takes no page or host, so one left on by a test that stopped early would stall the
    // next test's loads.
    QvBrowserHoldLoads(FALSE);
}

std::vector<OwnerMessage>& BrowserHost::messages() { return g_messages; }

HRESULT BrowserHost::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    // Several bases derive from IUnknown, so one fixed cast picks the pointer: COM wants the same
    // IUnknown address on each query. No reference is counted, as AddRef and Release are constants
    // here.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) *object = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) *object = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IDocHostUIHandler) *object = static_cast<IDocHostUIHandler*>(this);
    else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) *object = static_cast<IDispatch*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT BrowserHost::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                      RECT* clip, OLEINPLACEFRAMEINFO* info)
{
    *frame = nullptr;
    *document = nullptr;
    GetClientRect(owner_, position);
    *clip = *position;
    info->fMDIApp = FALSE;
    info->hwndFrame = owner_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

HRESULT BrowserHost::ShowContextMenu(DWORD, POINT* point, IUnknown*, IDispatch*)
{
    // SendMessageW returns after OwnerProc has stored the point, so a test can look without
    // pumping. S_OK tells the browser that the host has dealt with the menu.
    SendMessageW(owner_, WM_CONTEXTMENU, 0, MAKELPARAM(point->x, point->y));
    return S_OK;
}

HRESULT BrowserHost::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*, UINT*)
{
    if (!parameters) return E_INVALIDARG;
    events.push_back(id);
    switch (id) {
    case DISPID_BEFORENAVIGATE2: {
        char16_t url[260] = {};
        // Dispatch arguments arrive last first. BeforeNavigate2 has seven, so index 5 is the
        // second, the URL, and index 0 is the last, the cancel flag.
        const VARIANT* text = parameters->rgvarg[5].pvarVal;
        if (text && text->vt == VT_BSTR && text->bstrVal) {
            // Stopping at 259 leaves the last element of the zeroed buffer as terminator; a longer
            // URL is cut.
            for (int i = 0; i < 259 && text->bstrVal[i]; ++i) url[i] = text->bstrVal[i];
        }
        const bool command = std::u16string_view(url).substr(0, 4) == u"cmd:";
        SendMessageW(owner_, command ? kCommandLink : kNavigationNotice, 0, reinterpret_cast<LPARAM>(url));
        *parameters->rgvarg[0].pboolVal = command ? VARIANT_TRUE : VARIANT_FALSE;
        // The cancel flag is written before the close, while the caller's argument is still
        // certain to be there.
        if (command && destroyOnCommand) Destroy();
        return S_OK;
    }
    case DISPID_NEWWINDOW2: *parameters->rgvarg[0].pboolVal = VARIANT_TRUE; return S_OK;
    case DISPID_NAVIGATECOMPLETE2: navigationComplete = true; return S_OK;
    default: return S_OK;
    }
}

bool BrowserHost::Create(const std::u16string& url, bool hidden)
{
    // With no name given, a temporary file is made, which goes away when Destroy releases the
    // storage.
    if (StgCreateDocfile(nullptr, STGM_DELETEONRELEASE | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                         &storage_) != S_OK) {
        return false;
    }
    void* made = nullptr;
    // When a later step fails, the pointers gained so far stay in the members, and Destroy
    // releases them.
    if (OleCreate(CLSID_WebBrowser, IID_IOleObject, OLERENDER_DRAW, nullptr, this, storage_, &made) != S_OK) {
        return false;
    }
    object_ = static_cast<IOleObject*>(made);
    object_->SetHostNames(u"Quorvel", u"View");
    RECT client;
    GetClientRect(owner_, &client);
    if (object_->DoVerb(OLEIVERB_SHOW, nullptr, this, -1, owner_, &client) != S_OK) return false;
    if (object_->QueryInterface(IID_IWebBrowser2, &made) != S_OK) return false;
    browser_ = static_cast<IWebBrowser2*>(made);
    if (object_->QueryInterface(IID_IConnectionPointContainer, &made) != S_OK) return false;
    container_ = static_cast<IConnectionPointContainer*>(made);
    if (container_->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_) != S_OK) return false;
    if (point_->Advise(static_cast<IDispatch*>(this), &cookie_) != S_OK) return false;
    browser_->put_Left(0);
    browser_->put_Top(0);
    // A hidden view is a window of no size, not an invisible one, so its page can still load and
    // be found.
    browser_->put_Width(hidden ? 0 : client.right);
    browser_->put_Height(hidden ? 0 : client.bottom);
    return Navigate(url);
}

bool BrowserHost::Navigate(const std::u16string& url)
{
    // Cleared before the call, since Invoke may set it as early as inside Navigate2.
    navigationComplete = false;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(url.c_str());
    const HRESULT hr = browser_->Navigate2(&v, nullptr, nullptr, nullptr, nullptr);
    VariantClear(&v);
    Pump();
    return hr == S_OK && navigationComplete;
}

void BrowserHost::Pump()
{
    MSG message;
    // Stops at an empty queue without waiting, and after 100 messages, so windows that keep
    // posting cannot hang a test.
    for (int round = 0; round < 100 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++round) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Each pointer is nulled after its release, so the destructor's call after an earlier close does
// nothing.
void BrowserHost::Destroy()
{
    if (browser_) {
        browser_->put_Width(0);
        browser_->put_Height(0);
        browser_->put_Visible(VARIANT_FALSE);
    }
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->Release();
        object_ = nullptr;
    }
    if (point_) {
        point_->Unadvise(cookie_);
        point_->Release();
        point_ = nullptr;
    }
    if (container_) container_->Release();
    container_ = nullptr;
    if (browser_) browser_->Release();
    browser_ = nullptr;
    if (storage_) storage_->Release();
    storage_ = nullptr;
}

// Searched afresh on each call, so it turns null once the page window is gone.
HWND BrowserHost::page() const { return FindWindowExW(owner_, nullptr, QV_BROWSER_PAGE_CLASS, nullptr); }

std::u16string BrowserHost::Location() const
{
    BSTR url = nullptr;
    if (!browser_ || browser_->get_LocationURL(&url) != S_OK) return u"<none>";
    std::u16string text(url, SysStringLen(url));
    SysFreeString(url);
    return text;
}

std::vector<int> BrowserHost::Log() const
{
    std::vector<int> kinds;
    // A kind of 0 marks the end of the log, so no count is needed beforehand.
    for (UINT i = 0;; ++i) {
        const int kind = QvBrowserLogEntry(page(), i, nullptr, 0);
        if (kind == 0) break;
        kinds.push_back(kind);
    }
    return kinds;
}

} // namespace qvtest
