/*
 * Embeds the system's web browser control in an owner window, drives it through IWebBrowser2 and
 * prints its pages under a temporary page setup. Creation builds the control through OLE, connects
 * the event sink, starts the first navigation and handles messages until that completes or a time
 * limit passes. Browser events then reach the owner as window messages. Site, frame and sink live
 * inside the host and share its one reference count, so tearing down releases the browser at once
 * but the memory only with the last reference. Printing changes the user's registry settings and
 * restores them, if need be at the next InitWebhostModule.
 */
#include "support/web_host.h"

#include <cstdio>
#include <new>

#include "platform/ole_site.h"
#include "platform/registry.h"
#include "platform/richedit.h"
#include "platform/storage.h"
#include "platform/text.h"
#include "platform/user.h"
#include "support/debug_output.h"
#include "support/registry_access.h"
#include "support/rich_edit_stream.h"
#include "support/strings.h"

namespace {

constexpr DWORD kCreationWaitMs = 30000;
// One unit more than the longest link, for the terminator.
constexpr int kLinkBufferUnits = kWebHostLinkUnits + 1;

constexpr const char16_t* kPageSetupKey = u"Software\\Microsoft\\internet explorer\\pagesetup";
constexpr const char16_t* kCommonKey = u"Software\\Quorvel Software\\Common";

// The seven values of the browser's page setup, with the units each is
// read into.
struct PageSetupValue {
    const char16_t* name;
    // Must not exceed the 260 units of SavedValue::text, the buffer it is read into.
    int units;
};
constexpr PageSetupValue kPageSetupValues[] = {
    {u"header", 260},       {u"footer", 260},        {u"margin_left", 64},     {u"margin_top", 64},
    {u"margin_right", 64},  {u"margin_bottom", 64},  {u"Print_Background", 64},
};
// The table takes its size from its entries but the loops run to this count, so the two must
// change together.
constexpr int kPageSetupCount = 7;

// Kept across calls of InitWebhostModule, which makes a new one only when this window is gone.
HWND g_richEdit = nullptr;

} // namespace

// The container side of one browser. Its parts answer for the host, whose
// references they count: the browser may hold a part past
// DestroyEmbeddedWebControl (it releases an event sink only after the
// event's call has returned, and the owner may destroy the host inside
// that call), so the host's memory goes when the last part is released.
namespace {

// One object behind four interfaces: client site, in-place site, UI handler and control site.
// Calls not overridden here are answered by the two default bases.
class HostSite final : public qvplatform::OleSiteDefaults,
                       public qvplatform::DocHostUIHandlerDefaults,
                       public IOleControlSite {
public:
    explicit HostSite(WebControlHost* host) : host_(host) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info) override;
    HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* position) override;

    // IDocHostUIHandler
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT* point, IUnknown*, IDispatch*) override;

    // IOleControlSite (its accelerator call beside the UI handler's)
    using qvplatform::DocHostUIHandlerDefaults::TranslateAccelerator;
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) override
    {
        // A COM out pointer is cleared on failure too, so the caller does not release a stray
        // value.
        if (control) *control = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TransformCoords(POINT*, POINT*, DWORD) override { return E_NOTIMPL; }
    // S_FALSE says the key was not handled here, so the browser goes on with it.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(tagMSG*, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }

private:
    // Not counted: the site is a member of the host and cannot outlive it. The same holds for the
    // frame and the sink.
    WebControlHost* host_;
};

// A frame with nothing to share: requests for border space and merged menus are refused, while
// menu, status text and modeless notices are accepted without effect.
class HostFrame final : public IOleInPlaceFrame {
public:
    explicit HostFrame(WebControlHost* host) : host_(host) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBorder(RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(const RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(const RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(tagMSG*, WORD) override { return S_FALSE; }

private:
    WebControlHost* host_;
};

// The sink of the browser's DWebBrowserEvents2.
class HostEvents final : public IDispatch {
public:
    explicit HostEvents(WebControlHost* host) : host_(host) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info) *info = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*,
                                     EXCEPINFO*, UINT*) override;

private:
    void BeforeNavigate(DISPPARAMS* parameters);
    WebControlHost* host_;
};

} // namespace

struct WebControlHost {
    // The parts receive the host while it is still being built, so their constructors may only
    // store the pointer.
    explicit WebControlHost() : site(this), frame(this), events(this) {}

    IStorage* storage = nullptr;
    HostSite site;
    HostFrame frame;
    HostEvents events;
    // This and the other interface pointers each hold one reference, released in TearDown, and are
    // null until obtained.
    IOleObject* object = nullptr;
    IWebBrowser2* browser = nullptr;
    // Names the event connection made by Advise; Unadvise needs it to end that connection.
    DWORD cookie = 0;
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    HWND owner = nullptr;
    // Set by the event sink and polled by WaitForFirstPage; it is not reset for later navigations.
    BOOL navigationComplete = FALSE;
    // The creation's reference and those the browser holds on the parts.
    ULONG references = 1;
};

namespace {

// A plain increment, not an interlocked one: the host and its parts must stay on one thread.
ULONG AddHostReference(WebControlHost* host) { return ++host->references; }

ULONG ReleaseHost(WebControlHost* host)
{
    // The count is copied first because the host may be gone by the return. A part's Release can
    // thus free the part itself.
    const ULONG left = --host->references;
    if (left == 0) delete host;
    return left;
}

// ---------------------------------------------------------------------------
// The site.

HRESULT HostSite::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    // Each interface needs its own cast, since every base has its own table of methods. IUnknown
    // always gives the IOleClientSite pointer, as COM compares objects by that identity.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleInPlaceSite)) {
        *object = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(iid, IID_IDocHostUIHandler)) {
        *object = static_cast<IDocHostUIHandler*>(this);
    } else if (IsEqualIID(iid, IID_IOleControlSite)) {
        *object = static_cast<IOleControlSite*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}
ULONG HostSite::AddRef() { return AddHostReference(host_); }
ULONG HostSite::Release() { return ReleaseHost(host_); }

HRESULT HostSite::GetWindow(HWND* window)
{
    if (!window) return E_POINTER;
    *window = host_->owner;
    return S_OK;
}

HRESULT HostSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                   RECT* clip, OLEINPLACEFRAMEINFO* info)
{
    if (!frame || !document || !position || !clip || !info) return E_POINTER;
    *frame = &host_->frame;
    // The caller receives this pointer as its own reference and releases it.
    host_->frame.AddRef();
    *document = nullptr;
    // The browser gets the owner's whole client area, both as position and as clip: for a client
    // of 640 by 480 each is (0, 0, 640, 480). The null document tells it that frame and document
    // window are the same.
    GetClientRect(host_->owner, position);
    *clip = *position;
    info->fMDIApp = FALSE;
    info->hwndFrame = host_->owner;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

// Grants the browser the rectangle it asks for by handing it straight back as position and clip.
HRESULT HostSite::OnPosRectChange(const RECT* position)
{
    if (!position) return E_POINTER;
    // The object is null while OleCreate is still running and again after TearDown has let go of
    // it.
    if (!host_->object) return E_UNEXPECTED;
    void* found = nullptr;
    if (host_->object->QueryInterface(IID_IOleInPlaceObject, &found) != S_OK || !found) return E_NOINTERFACE;
    auto* inPlace = static_cast<IOleInPlaceObject*>(found);
    inPlace->SetObjectRects(position, position);
    inPlace->Release();
    return S_OK;
}

// Turns the browser's menu request into WM_CONTEXTMENU for the owner; S_OK then keeps the
// browser's own menu from appearing. The screen point is packed into lParam, so (100, 50) becomes
// 0x00320064. The host is not touched after the send, as the owner may have destroyed it.
HRESULT HostSite::ShowContextMenu(DWORD, POINT* point, IUnknown*, IDispatch*)
{
    const POINT at = point ? *point : POINT{0, 0};
    SendMessageW(host_->owner, WM_CONTEXTMENU, 0, MAKELPARAM(at.x, at.y));
    return S_OK;
}

// ---------------------------------------------------------------------------
// The frame.

HRESULT HostFrame::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IOleInPlaceFrame)) return E_NOINTERFACE;
    *object = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    return S_OK;
}
// A reference on the frame keeps the whole host alive, site and sink included.
ULONG HostFrame::AddRef() { return AddHostReference(host_); }
ULONG HostFrame::Release() { return ReleaseHost(host_); }

HRESULT HostFrame::GetWindow(HWND* window)
{
    if (!window) return E_POINTER;
    *window = host_->owner;
    return S_OK;
}

// ---------------------------------------------------------------------------
// The event sink.

HRESULT HostEvents::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}
ULONG HostEvents::AddRef() { return AddHostReference(host_); }
ULONG HostEvents::Release() { return ReleaseHost(host_); }

// The variant an event argument holds, through one reference.
VARIANT* Referred(VARIANT* argument)
{
    // Such an argument only points to the variant with the value. That pointer may be null, so the
    // caller tests the result.
    if (argument && argument->vt == (VT_VARIANT | VT_BYREF)) return argument->pvarVal;
    return argument;
}

// The browser control hands on a command link only as "cmd:" in these
// very letters; any other spelling it drops.
bool BeginsWithCommandScheme(const WCHAR* url, UINT length)
{
    // The length is tested first, so a shorter text is not read past its end. A bare "cmd:"
    // passes, "CMD:" does not.
    return length >= 4 && url[0] == u'c' && url[1] == u'm' && url[2] == u'd' && url[3] == u':';
}

// Decides whether a navigation goes ahead and tells the owner. A command link is cancelled and
// sent as kWebHostCommandLink; any other address loads on and is sent as kWebHostNavigationNotice.
void HostEvents::BeforeNavigate(DISPPARAMS* parameters)
{
    // Arguments last first: the URL is the second, the cancel flag the last.
    if (parameters->cArgs < 7) return;
    // With seven arguments, rgvarg[0] is the cancel flag, rgvarg[6] the first argument and
    // rgvarg[5] the URL.
    VARIANT* cancelArgument = &parameters->rgvarg[0];
    // Without a flag to write to, the navigation could not be stopped, so nothing is done and the
    // owner is not told.
    if (cancelArgument->vt != (VT_BOOL | VT_BYREF) || !cancelArgument->pboolVal) return;
    VARIANT_BOOL* cancel = cancelArgument->pboolVal;
    const VARIANT* text = Referred(&parameters->rgvarg[parameters->cArgs - 2]);
    // An event without a string URL still leads to a notice, with empty text.
    const WCHAR* url = u"";
    UINT length = 0;
    if (text && text->vt == VT_BSTR && text->bstrVal) {
        url = text->bstrVal;
        length = SysStringLen(text->bstrVal);
    }
    WCHAR copy[kLinkBufferUnits] = {};
    // A plain address that is too long is cut in the owner's copy only; the browser still loads
    // the whole one. The zeroed buffer supplies the terminator.
    const UINT copied = length < static_cast<UINT>(kWebHostLinkUnits) ? length : kWebHostLinkUnits;
    for (UINT i = 0; i < copied; ++i) copy[i] = url[i];

    const bool command = BeginsWithCommandScheme(url, length);
    if (command && length > static_cast<UINT>(kWebHostLinkUnits)) {
        // Cut, the link would name another command: it is not sent at all.
        *cancel = VARIANT_TRUE;
        return;
    }
    // The flag is set before the owner hears of it: the owner may destroy
    // the host inside its handler, after which nothing of it is touched.
    *cancel = command ? VARIANT_TRUE : VARIANT_FALSE;
    // The text lives on this stack frame, so the owner must copy what it wants to keep beyond the
    // message.
    SendMessageW(host_->owner, command ? kWebHostCommandLink : kWebHostNavigationNotice, 0,
                 reinterpret_cast<LPARAM>(copy));
}

HRESULT HostEvents::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*, UINT*)
{
    if (!parameters) return E_INVALIDARG;
    if (parameters->cArgs > 0 && !parameters->rgvarg) return E_INVALIDARG;
    switch (member) {
    case DISPID_BEFORENAVIGATE2: BeforeNavigate(parameters); return S_OK;
    // The cancel flag is the last argument of this event, hence the first in the array.
    case DISPID_NEWWINDOW2:
        // The browser never opens a window of its own.
        if (parameters->cArgs >= 1 && parameters->rgvarg[0].vt == (VT_BOOL | VT_BYREF) &&
            parameters->rgvarg[0].pboolVal) {
            *parameters->rgvarg[0].pboolVal = VARIANT_TRUE;
        }
        return S_OK;
    // Ends the wait in WaitForFirstPage.
    case DISPID_NAVIGATECOMPLETE2: host_->navigationComplete = TRUE; return S_OK;
    default: return S_OK;
    }
}

// ---------------------------------------------------------------------------
// Creating and destroying.

HRESULT Navigate(IWebBrowser2* browser, LPCWSTR url)
{
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_BSTR;
    target.bstrVal = SysAllocString(url);
    if (!target.bstrVal) return E_OUTOFMEMORY;
    // Returns once the navigation has been accepted, not when the page is there. The string
    // remains ours and is freed by VariantClear.
    const HRESULT hr = browser->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
    VariantClear(&target);
    return hr;
}

// Closes and lets go of everything the host holds, then drops the
// creation's reference.
void TearDown(WebControlHost* host)
{
    // The browser is shrunk and hidden while it is still in place, before Close. Every member is
    // tested, so a host that was only partly created can be torn down as well.
    if (host->browser) {
        host->browser->put_Left(0);
        host->browser->put_Top(0);
        host->browser->put_Width(0);
        host->browser->put_Height(0);
        host->browser->put_Visible(VARIANT_FALSE);
    }
    if (host->object) {
        host->object->Close(OLECLOSE_NOSAVE);
        host->object->Release();
        // Cleared so that a late OnPosRectChange from the browser finds no object and answers
        // E_UNEXPECTED.
        host->object = nullptr;
    }
    if (host->storage) {
        // The storage was made with STGM_DELETEONRELEASE, so its temporary file disappears with
        // this reference.
        host->storage->Release();
        host->storage = nullptr;
    }
    if (host->container) {
        if (host->point) {
            // Ends the event connection while the point and its cookie are still at hand; the
            // browser may yet hold the sink if one of its events is running.
            host->point->Unadvise(host->cookie);
            host->point->Release();
            host->point = nullptr;
        }
        host->container->Release();
        host->container = nullptr;
    }
    if (host->browser) {
        host->browser->Release();
        host->browser = nullptr;
    }
    // The host may be freed here, so callers must not use the pointer again. The owner's handle
    // stays set for parts the browser still holds.
    ReleaseHost(host);
}

bool IsCloseRequest(const MSG& message)
{
    // Windows uses the low four bits of a system command itself, so they are masked off: 0xF063
    // counts as SC_CLOSE, 0xF060.
    return message.message == WM_CLOSE || (message.message == WM_SYSCOMMAND && (message.wParam & 0xFFF0) == SC_CLOSE);
}

// Handles messages until the first navigation completed, the time is up
// or the owner is gone. Commands, system commands and keys would act on a
// window whose browser is not there yet: they are dropped. A close request
// is held for afterwards, and so is a quit request, which a dispatch would
// lose. False when the owner was destroyed.
bool WaitForFirstPage(WebControlHost* host)
{
    MSG held[32];
    int heldCount = 0;
    bool quit = false;
    int quitCode = 0;
    const ULONGLONG start = GetTickCount64();
    while (!host->navigationComplete && IsWindow(host->owner)) {
        const ULONGLONG waited = GetTickCount64() - start;
        // Running out of time is no failure: the host is kept and its page may still arrive later.
        if (waited >= kCreationWaitMs) break;
        MSG message;
        // Takes messages for every window of this thread, so the commands and keys dropped below
        // are not only the owner's.
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Sleeps only once the queue is empty, and only for the time left: after 12000 ms, for
            // at most 18000 more. The loop then checks its conditions afresh.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(kCreationWaitMs - waited), QS_ALLINPUT);
            continue;
        }
        if (message.message == WM_QUIT) {
            quit = true;
            quitCode = static_cast<int>(message.wParam);
        } else if (IsCloseRequest(message)) {
            // The same request twice is one request.
            bool again = false;
            for (int i = 0; i < heldCount; ++i) {
                // lParam is left out of the comparison, so two close commands made at different
                // mouse positions count as one.
                again = again || (held[i].hwnd == message.hwnd && held[i].message == message.message &&
                                  held[i].wParam == message.wParam);
            }
            if (!again && heldCount < 32) held[heldCount++] = message;
        } else if (message.message != WM_COMMAND && message.message != WM_SYSCOMMAND &&
                   message.message != WM_KEYDOWN) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    for (int i = 0; i < heldCount; ++i) {
        // Posted only after the wait, when the owner can act on them; a window destroyed meanwhile
        // gets none.
        if (IsWindow(held[i].hwnd)) PostMessageW(held[i].hwnd, held[i].message, held[i].wParam, held[i].lParam);
    }
    // Restored after the close requests; the system hands out WM_QUIT only when no posted messages
    // remain.
    if (quit) PostQuitMessage(quitCode);
    return IsWindow(host->owner) != FALSE;
}

// ---------------------------------------------------------------------------
// The page setup around a print.

// One value of the current registry key: whether it is there, and its text.
struct SavedValue {
    // Tells a missing value from an empty one: on restoring, the first is deleted and the second
    // written.
    bool present = false;
    WCHAR text[260] = {};
};

// Reads from the key that the latest InitRegistry call selected, so the caller has to select it
// first.
void ReadPageSetupValues(SavedValue (&values)[kPageSetupCount])
{
    for (int i = 0; i < kPageSetupCount; ++i) {
        values[i].present =
            ReadRegString(kPageSetupValues[i].name, values[i].text, kPageSetupValues[i].units) != 0;
    }
}

void DeleteValue(const char16_t* path, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    // The result is ignored, as a value that is already absent is the state wanted.
    RegDeleteValueW(key, name);
    RegCloseKey(key);
}

// Writes the values into the current key at `path`: those that were there
// as they were, and those that were not are removed, so the key ends up
// as the user had it.
void WritePageSetupValues(const char16_t* path, const SavedValue (&values)[kPageSetupCount])
{
    // Writing goes to the key InitRegistry selected, while deleting opens `path` itself. Both must
    // therefore name the same key.
    for (int i = 0; i < kPageSetupCount; ++i) {
        if (values[i].present) WriteRegString(kPageSetupValues[i].name, values[i].text);
        else DeleteValue(path, kPageSetupValues[i].name);
    }
}

void WriteMargin(const char16_t* name, double inches)
{
    char text[64];
    // Always five decimals: 0.75 is stored as "0.75000". The digits are plain ASCII, so widening
    // each char is enough.
    std::snprintf(text, sizeof text, "%.5f", inches);
    WCHAR wide[64] = {};
    for (int i = 0; text[i] && i < 63; ++i) wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    WriteRegString(name, wide);
}

// Puts back the user's page setup from the copy under the common key, when
// a print did not get to do it.
void RecoverInterruptedPrint()
{
    // Without the common key no print has left a mark, and there is nothing to undo.
    if (!InitRegistry(HKEY_CURRENT_USER, kCommonKey, 0)) return;
    INT failed = 0;
    ReadRegInt(u"printfail", &failed);
    // Once only: the mark goes before anything else is done.
    InitRegistry(HKEY_CURRENT_USER, kCommonKey, 1);
    WriteRegInt(u"printfail", 0);
    if (failed != 1) return;
    INT deleteTree = 0;
    ReadRegInt(u"deltree", &deleteTree);
    // Set when the user had no page setup key before the print: the key then holds only the
    // program's values and is removed whole.
    if (deleteTree == 1) {
        RemoveRegDir(HKEY_CURRENT_USER, kPageSetupKey);
        return;
    }
    SavedValue saved[kPageSetupCount];
    // Has to come before the next InitRegistry, which moves the current key away from the saved
    // copy.
    ReadPageSetupValues(saved);
    if (!InitRegistry(HKEY_CURRENT_USER, kPageSetupKey, 1)) return;
    WritePageSetupValues(kPageSetupKey, saved);
}

BOOL CALLBACK FindPageWindow(HWND window, LPARAM lParam)
{
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    // StrEqual gives 0 for different names, and TRUE lets the enumeration go on. It stops at the
    // first match, so the caller's handle stays null when there is none.
    if (StrEqual(name, QV_BROWSER_PAGE_CLASS) == 0) return TRUE;
    *reinterpret_cast<HWND*>(lParam) = window;
    return FALSE;
}

} // namespace

// OLE must be initialised on the calling thread. Messages are handled during the call, so the
// owner's code can run before it returns. The caller gets null on failure, otherwise a host to
// pass to DestroyEmbeddedWebControl.
QV_EXTERN_C WebControlHost* CreateEmbeddedWebControlW(HWND owner, LPCWSTR url, BYTE hidden)
{
    if (!url || !IsWindow(owner)) return nullptr;
    DBRecStep("WH1");
    auto* host = new (std::nothrow) WebControlHost;
    if (!host) return nullptr;
    host->owner = owner;
    DBRecStep("WH2");
    // With a null name the system makes a temporary file; the object needs a storage of its own to
    // be created in.
    if (StgCreateDocfile(nullptr, STGM_DELETEONRELEASE | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                         &host->storage) != S_OK) {
        host->storage = nullptr;
    }
    DBRecStep("WH3");
    void* made = nullptr;
    // OleCreate is not tried without a storage.
    if (!host->storage ||
        OleCreate(CLSID_WebBrowser, IID_IOleObject, OLERENDER_DRAW, nullptr, &host->site, host->storage, &made) !=
            S_OK ||
        !made) {
        TearDown(host);
        return nullptr;
    }
    // Takes over the reference OleCreate returned, so no AddRef is due.
    host->object = static_cast<IOleObject*>(made);
    DBRecStep("WH4");
    host->object->SetHostNames(u"Quorvel", u"View");
    DBRecStep("WH5");
    RECT client{};
    GetClientRect(owner, &client);
    // Activates the browser in place; for this it asks the site for its window and rectangles.
    host->object->DoVerb(OLEIVERB_SHOW, nullptr, &host->site, -1, owner, &client);
    DBRecStep("WH6");
    made = nullptr;
    if (host->object->QueryInterface(IID_IWebBrowser2, &made) == S_OK) host->browser = static_cast<IWebBrowser2*>(made);
    made = nullptr;
    if (host->object->QueryInterface(IID_IConnectionPointContainer, &made) == S_OK) {
        host->container = static_cast<IConnectionPointContainer*>(made);
    }
    if (host->browser && host->container &&
        host->container->FindConnectionPoint(DIID_DWebBrowserEvents2, &host->point) == S_OK && host->point) {
        // Connected before the navigation starts, so that its first events are not missed. Should
        // this fail, nothing sets navigationComplete and creation waits out its full time.
        host->point->Advise(static_cast<IDispatch*>(&host->events), &host->cookie);
    }
    if (!host->browser) {
        // Without its automation interface the object shows nothing.
        TearDown(host);
        return nullptr;
    }
    DBRecStep("WH7");
    host->browser->put_Left(0);
    host->browser->put_Top(0);
    // The client rectangle starts at 0, so right and bottom are its width and height. A hidden
    // browser gets no size but still loads the page.
    host->browser->put_Width(hidden ? 0 : client.right);
    host->browser->put_Height(hidden ? 0 : client.bottom);
    DBRecStep("WH8");
    Navigate(host->browser, url);
    DBRecStep("WH9");
    const bool ownerAlive = WaitForFirstPage(host);
    DBRecStep("WH10");
    if (!ownerAlive) {
        // The caller never sees this host, so it has to be let go of here.
        TearDown(host);
        return nullptr;
    }
    DBRecStep("WH11");
    DBRecStep("WH12");
    return host;
}

QV_EXTERN_C WebControlHost* CreateEmbeddedWebControlA(HWND owner, LPCSTR url, BYTE hidden)
{
    if (!url) return nullptr;
    WCHAR wide[260] = {};
    // Takes at most 259 units and the terminator. A longer address makes the conversion fail and
    // gives null; it is not cut.
    if (MultiByteToWideChar(CP_ACP, 0, url, -1, wide, 260) == 0) return nullptr;
    return CreateEmbeddedWebControlW(owner, wide, hidden);
}

// Returns 1 once the address was passed on, whether or not the navigation succeeds.
QV_EXTERN_C INT EmbeddedWebControlNavigate2(WebControlHost* host, LPCWSTR url)
{
    if (!host || !url || !host->browser) return 0;
    Navigate(host->browser, url);
    return 1;
}

// Also gives a browser created hidden its first real size.
QV_EXTERN_C INT ResizeEmbeddedWebControl(WebControlHost* host, INT left, INT top, INT width, INT height)
{
    if (!host || !host->browser) return 0;
    host->browser->put_Left(left);
    host->browser->put_Top(top);
    host->browser->put_Width(width);
    host->browser->put_Height(height);
    return 1;
}

QV_EXTERN_C INT DoEmbeddedWebControlAction(WebControlHost* host, INT action)
{
    if (!host || !host->browser) return 0;
    IWebBrowser2* browser = host->browser;
    switch (action) {
    case kWebActionBack: browser->GoBack(); break;
    case kWebActionForward: browser->GoForward(); break;
    case kWebActionHome: browser->GoHome(); break;
    case kWebActionSearch: browser->GoSearch(); break;
    case kWebActionRefresh: {
        VARIANT level;
        VariantInit(&level);
        level.vt = VT_I2;
        // Reloads from the server instead of the cache.
        level.iVal = REFRESH_COMPLETELY;
        browser->Refresh2(&level);
        break;
    }
    case kWebActionStop: browser->Stop(); break;
    case kWebActionFocusPage: {
        HWND page = nullptr;
        // Searches nested children too, as the page's window lies inside the browser's own
        // windows. Before a page exists none is found and the focus stays where it is.
        EnumChildWindows(host->owner, FindPageWindow, reinterpret_cast<LPARAM>(&page));
        if (page) SetFocus(page);
        break;
    }
    default: break;
    }
    // Says only that there was a browser; an unknown action and a failed call give 1 as well.
    return 1;
}

QV_EXTERN_C HRESULT DoEmbeddedWebControlCommand(WebControlHost* host, INT command)
{
    if (!host || !host->browser) return E_POINTER;
    return host->browser->ExecWB(static_cast<OLECMDID>(command), OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr);
}

QV_EXTERN_C INT QueryEmbeddedWebControlCommandStatus(WebControlHost* host, INT command)
{
    // The status is a set of bits, such as 3 for supported and enabled, and 0 is a valid one. The
    // failure value is therefore negative.
    if (!host || !host->browser) return -2;
    OLECMDF status = static_cast<OLECMDF>(0);
    if (FAILED(host->browser->QueryStatusWB(static_cast<OLECMDID>(command), &status))) return -2;
    return static_cast<INT>(status);
}

// The browser takes header, footer and margins from the user's registry, so the program's values
// are put there for the length of the print. The return value tells nothing of how the print went.
QV_EXTERN_C INT PrintEmbeddedWebControl(WebControlHost* host, INT showDialog, LPCWSTR header, LPCWSTR footer,
                                        double marginLeft, double marginTop, double marginRight,
                                        double marginBottom)
{
    if (!host || !host->browser) return 0;
    // 1. The user's own page setup, value by value.
    SavedValue saved[kPageSetupCount];
    const bool haveCopy = InitRegistry(HKEY_CURRENT_USER, kPageSetupKey, 0) != 0;
    if (haveCopy) ReadPageSetupValues(saved);
    // 2. The copy that lets the next start undo an interrupted print.
    InitRegistry(HKEY_CURRENT_USER, kCommonKey, 1);
    WriteRegInt(u"printfail", 1);
    if (haveCopy) {
        WriteRegInt(u"deltree", 0);
        // Also deletes values under the common key that the user's setup lacks, so the copy keeps
        // nothing from an earlier print.
        WritePageSetupValues(kCommonKey, saved);
    } else {
        WriteRegInt(u"deltree", 1);
    }
    // 3. The program's header, footer and margins.
    InitRegistry(HKEY_CURRENT_USER, kPageSetupKey, 1);
    // Null prints no header; the value is written empty so that the user's own one does not
    // appear.
    WriteRegString(u"header", header ? header : u"");
    WriteRegString(u"footer", footer ? footer : u"");
    WriteMargin(u"margin_left", marginLeft);
    WriteMargin(u"margin_top", marginTop);
    WriteMargin(u"margin_right", marginRight);
    WriteMargin(u"margin_bottom", marginBottom);
    WriteRegString(u"Print_Background", u"yes");
    // 4. The print, which returns once the page was handed to the printer.
    VARIANT wait;
    VariantInit(&wait);
    wait.vt = VT_I2;
    // The call must last until the page was handed over, or the restoring below would change the
    // settings while the browser still needs them.
    wait.iVal = PRINT_WAITFORCOMPLETION;
    host->browser->ExecWB(OLECMDID_PRINT, showDialog ? OLECMDEXECOPT_PROMPTUSER : OLECMDEXECOPT_DONTPROMPTUSER, &wait,
                          nullptr);
    // 5. The user's page setup back, whatever the print did.
    if (haveCopy) {
        InitRegistry(HKEY_CURRENT_USER, kPageSetupKey, 1);
        WritePageSetupValues(kPageSetupKey, saved);
    } else {
        // The key did not exist before this print, so it goes as a whole, just as recovery does
        // when deltree is 1.
        RemoveRegDir(HKEY_CURRENT_USER, kPageSetupKey);
    }
    // 6. Nothing left to undo.
    InitRegistry(HKEY_CURRENT_USER, kCommonKey, 1);
    // Cleared last: if the program ends before this point, RecoverInterruptedPrint still finds the
    // mark.
    WriteRegInt(u"printfail", 0);
    WriteRegInt(u"deltree", 0);
    return 1;
}

// May be called from the owner's handler of a browser event; the host's memory then lasts until
// the browser releases the sink.
QV_EXTERN_C INT DestroyEmbeddedWebControl(WebControlHost* host)
{
    if (!host) return 0;
    TearDown(host);
    return 1;
}

QV_EXTERN_C INT InitWebhostModule(HINSTANCE instance, HWND parent, LPVOID)
{
    // The window is a child of an earlier caller's parent and goes with it, so a stored handle is
    // checked before it is kept.
    if (!g_richEdit || !IsWindow(g_richEdit)) {
        g_richEdit = CreateWindowExW(0, RICHEDIT_CLASSW, u"", WS_CHILD, 0, 0, 0, 0, parent, nullptr, instance,
                                     nullptr);
        if (g_richEdit) {
            SendMessageW(g_richEdit, EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(GetRichEditCallback()));
        }
    }
    // Has to run before the first print: PrintEmbeddedWebControl would otherwise save the values
    // of the interrupted print as the user's own.
    RecoverInterruptedPrint();
    return 1;
}
