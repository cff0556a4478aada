// The objects the layer makes by class id: the embedded web browser through
// OleCreate, the MHTML message objects and shell links through
// CoCreateInstance.
#include "platform/browser/mhtml_message.h"
#include "platform/browser/web_browser.h"
#include "platform/shell/shell_link.h"
#include "platform/storage.h"

QV_EXTERN_C HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD /*context*/, REFIID iid,
                                            void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (clsid == CLSID_Message) return qvplatform::CreateMessageObject(iid, object);
    if (clsid == CLSID_Configuration) return qvplatform::CreateConfigurationObject(iid, object);
    if (clsid == CLSID_ShellLink) return qvplatform::CreateShellLink(iid, object);
    return REGDB_E_CLASSNOTREG;
}

QV_EXTERN_C HRESULT WINAPI OleCreate(REFCLSID clsid, REFIID iid, DWORD render, void* format, IOleClientSite* site,
                                     IStorage* storage, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_WebBrowser) return REGDB_E_CLASSNOTREG;
    if (!storage) return E_INVALIDARG;
    if ((render != OLERENDER_DRAW && render != OLERENDER_NONE) || format) return E_INVALIDARG;
    // The object's storage records what it holds, as embedded objects do.
    const HRESULT written = WriteClassStg(storage, clsid);
    if (FAILED(written)) return written;
    return qvplatform::CreateWebBrowser(site, iid, object);
}
