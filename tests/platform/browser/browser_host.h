// A container of the web-browser object for tests, written the way the
// program's web host is: the object made in a temporary docfile, shown in
// place in an owner window, its events taken by a dispatch sink that sends
// "cmd:" links to the owner as WM_APP + 1 (and cancels them) and every other
// navigation as WM_APP + 81, and the context menu as WM_CONTEXTMENU.
#pragma once

#include <string>
#include <vector>

#include "platform/browser_testing.h"
#include "platform/com.h"
#include "platform/ole_site.h"
#include "platform/storage.h"
#include "platform/user.h"

namespace qvtest {

constexpr UINT kCommandLink = WM_APP + 1;
constexpr UINT kNavigationNotice = WM_APP + 81;

struct OwnerMessage {
    UINT message;
    std::u16string url; // for the link messages
    LPARAM lParam;
};

class BrowserHost : public qvplatform::OleSiteDefaults, public qvplatform::DocHostUIHandlerDefaults, public IDispatch {
public:
    BrowserHost();
    ~BrowserHost();

    // Creates the object and navigates to `url`, pumping messages until the
    // navigation completed or `rounds` passes of the queue found nothing.
    bool Create(const std::u16string& url, bool hidden = false);
    void Destroy();
    // Dispatches what is queued until the queue is empty.
    void Pump();
    bool Navigate(const std::u16string& url);

    HWND owner() const { return owner_; }
    HWND page() const;
    IWebBrowser2* browser() const { return browser_; }
    std::u16string Location() const;
    std::vector<OwnerMessage>& messages();
    std::vector<DISPID> events;
    bool navigationComplete = false;
    // The owner closes the view inside its command-link handler.
    bool destroyOnCommand = false;
    // The kinds QvBrowserLogEntry answers, in order.
    std::vector<int> Log() const;

    // IUnknown (one object for all the container's interfaces; its life is
    // the test's).
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        *window = owner_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info) override;

    // IDocHostUIHandler
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT* point, IUnknown*, IDispatch*) override;

    // IDispatch: the event sink.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info) *info = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

private:
    HWND owner_ = nullptr;
    IStorage* storage_ = nullptr;
    IOleObject* object_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    IConnectionPointContainer* container_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

} // namespace qvtest
