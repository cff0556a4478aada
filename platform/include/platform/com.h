// COM basics: the unknown interface, GUIDs and their texts, task memory and
// the per-thread initialisation calls; automation (BSTR, VARIANT, IDispatch),
// class objects, connection points, and the embedded web-browser object with
// the container interfaces it calls back and the MHTML message objects.
#pragma once

#include "platform/core.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

// What a download tells its caller (URLDownloadToFileW, platform/net.h).
// Only OnProgress's answer counts: a failure stops the download. The other
// methods are called for the caller's information; their answers are not
// used, so a caller may answer E_NOTIMPL.
struct IBinding;
struct tagBINDINFO;
struct tagFORMATETC;
struct tagSTGMEDIUM;

#define BINDSTATUS_FINDINGRESOURCE 1
#define BINDSTATUS_CONNECTING 2
#define BINDSTATUS_REDIRECTING 3
#define BINDSTATUS_BEGINDOWNLOADDATA 4
#define BINDSTATUS_DOWNLOADINGDATA 5
#define BINDSTATUS_ENDDOWNLOADDATA 6
#define BINDSTATUS_SENDINGREQUEST 11

struct IBindStatusCallback : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD reserved, IBinding* binding) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPriority(LONG* priority) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLowResource(DWORD reserved) = 0;
    // progress and progressMax in bytes (progressMax 0 while the length is
    // not known); statusText the URL.
    virtual HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode,
                                                 LPCWSTR statusText) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR error) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, tagBINDINFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD flags, DWORD size, tagFORMATETC* format,
                                                      tagSTGMEDIUM* medium) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID iid, IUnknown* object) = 0;

protected:
    ~IBindStatusCallback() = default;
};

QV_EXTERN_C_BEGIN

QVPLATFORM_API extern const IID IID_IUnknown;
QVPLATFORM_API extern const IID IID_IBindStatusCallback;

QVPLATFORM_API HRESULT WINAPI CoInitialize(LPVOID reserved);
QVPLATFORM_API HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD flags);
QVPLATFORM_API void WINAPI CoUninitialize(void);
// OLE's initialisation: COM's in the single-threaded apartment, with the
// same counts; OleUninitialize undoes one.
QVPLATFORM_API HRESULT WINAPI OleInitialize(LPVOID reserved);
QVPLATFORM_API void WINAPI OleUninitialize(void);

// A random (version 4) GUID.
QVPLATFORM_API HRESULT WINAPI CoCreateGuid(GUID* guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case; answers the units
// written with the terminator, 0 when the buffer is too small (39 needed).
QVPLATFORM_API int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
// Reads that form (either case); CO_E_CLASSSTRING for any other text.
QVPLATFORM_API HRESULT WINAPI CLSIDFromString(LPCOLESTR text, CLSID* clsid);
QVPLATFORM_API HRESULT WINAPI IIDFromString(LPCOLESTR text, IID* iid);

QVPLATFORM_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes);
QVPLATFORM_API LPVOID WINAPI CoTaskMemRealloc(LPVOID block, SIZE_T bytes);
QVPLATFORM_API void WINAPI CoTaskMemFree(LPVOID block);

QV_EXTERN_C_END

// ---------------------------------------------------------------------------
// Automation: counted strings, variants and the dispatch interface.

// A BSTR points at its first unit; the 32-bit byte length stands just before
// it and a terminator just after the text.
typedef OLECHAR* BSTR;
typedef short VARIANT_BOOL;
typedef LONG DISPID;
typedef LONG SCODE;
typedef double DATE;
typedef WORD VARTYPE;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

#define VT_EMPTY 0
#define VT_NULL 1
#define VT_I2 2
#define VT_I4 3
#define VT_R4 4
#define VT_R8 5
#define VT_DATE 7
#define VT_BSTR 8
#define VT_DISPATCH 9
#define VT_ERROR 10
#define VT_BOOL 11
#define VT_VARIANT 12
#define VT_UNKNOWN 13
#define VT_I1 16
#define VT_UI1 17
#define VT_UI2 18
#define VT_UI4 19
#define VT_I8 20
#define VT_UI8 21
#define VT_INT 22
#define VT_UINT 23
#define VT_ARRAY 0x2000
#define VT_BYREF 0x4000
#define VT_TYPEMASK 0x0FFF

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4

#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003L)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006L)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000EL)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200L)
#define CONNECT_E_ADVISELIMIT ((HRESULT)0x80040201L)
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202L)
#define OLE_E_NOTRUNNING ((HRESULT)0x80040005L)

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_ALL 0x17

struct IDispatch;
struct ITypeInfo;

typedef struct tagVARIANT VARIANT;
typedef VARIANT VARIANTARG;
struct tagVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        void* byref;
        INT intVal;
        UINT uintVal;
        ULONG ulVal;
        struct {
            void* pvRecord;
            IUnknown* pRecInfo;
        } record;
    };
};

#define V_VT(v) ((v)->vt)
#define V_BSTR(v) ((v)->bstrVal)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_VARIANTREF(v) ((v)->pvarVal)
#define V_BOOLREF(v) ((v)->pboolVal)
#define V_DISPATCHREF(v) ((v)->ppdispVal)

// The arguments of IDispatch::Invoke, the last argument first.
typedef struct tagDISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(struct tagEXCEPINFO*);
    SCODE scode;
} EXCEPINFO;

struct IDispatch : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                                    DISPID* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID locale, WORD flags,
                                             DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                             UINT* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

// ---------------------------------------------------------------------------
// Connection points: how an object calls its event sinks.

struct IConnectionPointContainer;
struct IEnumConnections;
struct IEnumConnectionPoints;

struct IConnectionPoint : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// ---------------------------------------------------------------------------
// OLE embedding: the object, its in-place window and the container's side.

struct IStorage;
struct IDataObject;
struct IDropTarget;
struct IMoniker;
struct IOleContainer;
struct IOleCommandTarget;
struct IOleInPlaceActiveObject;
struct tagMSG;

typedef HANDLE HOLEMENU;

#define OLEIVERB_PRIMARY 0
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_OPEN (-2)
#define OLEIVERB_HIDE (-3)
#define OLEIVERB_UIACTIVATE (-4)
#define OLEIVERB_INPLACEACTIVATE (-5)

#define OLERENDER_NONE 0
#define OLERENDER_DRAW 1
#define OLERENDER_FORMAT 2

#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define OLECLOSE_PROMPTSAVE 2

typedef struct tagOleMenuGroupWidths {
    LONG width[6];
} OLEMENUGROUPWIDTHS;

struct OLEINPLACEFRAMEINFO {
    UINT cb;
    BOOL fMDIApp;
    HWND hwndFrame;
    HACCEL haccel;
    UINT cAccelEntries;
};

struct IOleClientSite : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SaveObject() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowObject() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() = 0;

protected:
    ~IOleClientSite() = default;
};

struct IOleWindow : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) = 0;
    virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) = 0;

protected:
    ~IOleWindow() = default;
};

struct IOleInPlaceUIWindow : IOleWindow {
    virtual HRESULT STDMETHODCALLTYPE GetBorder(RECT* border) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestBorderSpace(const RECT* widths) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderSpace(const RECT* widths) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) = 0;

protected:
    ~IOleInPlaceUIWindow() = default;
};

struct IOleInPlaceFrame : IOleInPlaceUIWindow {
    virtual HRESULT STDMETHODCALLTYPE InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMenu(HMENU shared, HOLEMENU descriptor, HWND activeObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU shared) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(tagMSG* message, WORD id) = 0;

protected:
    ~IOleInPlaceFrame() = default;
};

struct IOleInPlaceSite : IOleWindow {
    virtual HRESULT STDMETHODCALLTYPE CanInPlaceActivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnInPlaceActivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnUIActivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                       RECT* position, RECT* clip,
                                                       OLEINPLACEFRAMEINFO* frameInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardUndoState() = 0;
    virtual HRESULT STDMETHODCALLTYPE DeactivateAndUndo() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* position) = 0;

protected:
    ~IOleInPlaceSite() = default;
};

struct IOleControlSite : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnControlInfoChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL lock) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) = 0;
    virtual HRESULT STDMETHODCALLTYPE TransformCoords(POINT* himetric, POINT* container, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(tagMSG* message, DWORD modifiers) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnFocus(BOOL gotFocus) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowPropertyFrame() = 0;

protected:
    ~IOleControlSite() = default;
};

// What the container answers about the page's frame, borders and menus.
typedef struct _DOCHOSTUIINFO {
    ULONG cbSize;
    DWORD dwFlags;
    DWORD dwDoubleClick;
    OLECHAR* pchHostCss;
    OLECHAR* pchHostNS;
} DOCHOSTUIINFO;

// The kind of menu ShowContextMenu is asked for.
#define CONTEXT_MENU_DEFAULT 0
#define CONTEXT_MENU_IMAGE 1
#define CONTEXT_MENU_CONTROL 2
#define CONTEXT_MENU_TABLE 3
#define CONTEXT_MENU_TEXTSELECT 4
#define CONTEXT_MENU_ANCHOR 5

struct IDocHostUIHandler : IUnknown {
    // S_OK: the container showed (or chose not to show) its own menu; the
    // page shows none.
    virtual HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD id, POINT* screenPoint, IUnknown* commandTarget,
                                                      IDispatch* element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowUI(DWORD id, IOleInPlaceActiveObject* active,
                                             IOleCommandTarget* commandTarget, IOleInPlaceFrame* frame,
                                             IOleInPlaceUIWindow* document) = 0;
    virtual HRESULT STDMETHODCALLTYPE HideUI() = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateUI() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeBorder(const RECT* border, IOleInPlaceUIWindow* window,
                                                   BOOL frameWindow) = 0;
    virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(tagMSG* message, const GUID* group, DWORD id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD reserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget* dropTarget, IDropTarget** replacement) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) = 0;
    virtual HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD translate, LPWSTR url, LPWSTR* translated) = 0;
    virtual HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject* data, IDataObject** filtered) = 0;

protected:
    ~IDocHostUIHandler() = default;
};

struct IOleObject : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) = 0;
    // Shows the object in `parent` at `position`, asking `site` (or the
    // client site) for its in-place window context.
    virtual HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, tagMSG* message, IOleClientSite* site, LONG index,
                                             HWND parent, const RECT* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZE* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZE* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) = 0;

protected:
    ~IOleObject() = default;
};

struct IOleInPlaceObject : IOleWindow {
    virtual HRESULT STDMETHODCALLTYPE InPlaceDeactivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE UIDeactivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetObjectRects(const RECT* position, const RECT* clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReactivateAndUndo() = 0;

protected:
    ~IOleInPlaceObject() = default;
};

// ---------------------------------------------------------------------------
// The web-browser object.

typedef LONG_PTR SHANDLE_PTR;

typedef enum OLECMDID : int {
    OLECMDID_OPEN = 1,
    OLECMDID_NEW = 2,
    OLECMDID_SAVE = 3,
    OLECMDID_SAVEAS = 4,
    OLECMDID_SAVECOPYAS = 5,
    OLECMDID_PRINT = 6,
    OLECMDID_PRINTPREVIEW = 7,
    OLECMDID_PAGESETUP = 8,
    OLECMDID_SPELL = 9,
    OLECMDID_PROPERTIES = 10,
    OLECMDID_CUT = 11,
    OLECMDID_COPY = 12,
    OLECMDID_PASTE = 13,
    OLECMDID_PASTESPECIAL = 14,
    OLECMDID_UNDO = 15,
    OLECMDID_REDO = 16,
    OLECMDID_SELECTALL = 17,
    OLECMDID_CLEARSELECTION = 18,
    OLECMDID_ZOOM = 19,
    OLECMDID_GETZOOMRANGE = 20,
    OLECMDID_FIND = 32,
    OLECMDID_DELETE = 33
} OLECMDID;

typedef enum OLECMDF : int {
    OLECMDF_SUPPORTED = 0x1,
    OLECMDF_ENABLED = 0x2,
    OLECMDF_LATCHED = 0x4,
    OLECMDF_NINCHED = 0x8
} OLECMDF;

typedef enum OLECMDEXECOPT : int {
    OLECMDEXECOPT_DODEFAULT = 0,
    OLECMDEXECOPT_PROMPTUSER = 1,
    OLECMDEXECOPT_DONTPROMPTUSER = 2,
    OLECMDEXECOPT_SHOWHELP = 3
} OLECMDEXECOPT;

#define OLECMDERR_E_NOTSUPPORTED ((HRESULT)0x80040100L)
#define OLECMDERR_E_DISABLED ((HRESULT)0x80040101L)
#define OLECMDERR_E_CANCELED ((HRESULT)0x80040103L)

// The input of the print command that makes it wait until the page has
// been handed to the printer.
#define PRINT_WAITFORCOMPLETION 2

// Refresh2 levels.
#define REFRESH_NORMAL 0
#define REFRESH_IFEXPIRED 1
#define REFRESH_COMPLETELY 3

typedef enum tagREADYSTATE : int {
    READYSTATE_UNINITIALIZED = 0,
    READYSTATE_LOADING = 1,
    READYSTATE_LOADED = 2,
    READYSTATE_INTERACTIVE = 3,
    READYSTATE_COMPLETE = 4
} READYSTATE;

struct IWebBrowser2 : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoHome() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoSearch() = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                                               VARIANT* headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
    // level: VT_I2 or VT_I4 holding a REFRESH_ level; REFRESH_COMPLETELY also
    // reads the page's style sheets again.
    virtual HRESULT STDMETHODCALLTYPE Refresh2(VARIANT* level) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Left(LONG* left) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Left(LONG left) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Top(LONG* top) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Top(LONG top) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Width(LONG* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Width(LONG width) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Height(LONG* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Height(LONG height) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* url) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* busy) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* window) = 0;
    // url: VT_BSTR (or a reference to one); the other arguments may be null
    // or VT_EMPTY.
    virtual HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrame,
                                                VARIANT* postData, VARIANT* headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryStatusWB(OLECMDID command, OLECMDF* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecWB(OLECMDID command, OLECMDEXECOPT option, VARIANT* in,
                                             VARIANT* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* state) = 0;

protected:
    ~IWebBrowser2() = default;
};

// The events the browser raises on its DWebBrowserEvents2 sinks through
// IDispatch::Invoke, arguments last first:
//   BeforeNavigate2 (browser, URL by reference, flags, target frame, post
//     data, headers, cancel as VT_BOOL by reference): raised before a
//     navigation; the sink may cancel it.
//   NewWindow2 (browser by reference, cancel by reference).
//   NavigateComplete2 (browser, URL by reference).
//   DocumentComplete (browser, URL by reference).
#define DISPID_BEFORENAVIGATE2 250
#define DISPID_NEWWINDOW2 251
#define DISPID_NAVIGATECOMPLETE2 252
#define DISPID_DOCUMENTCOMPLETE 259

// The window class of the page inside the browser object.
#define QV_BROWSER_PAGE_CLASS u"Internet Explorer_Server"

// ---------------------------------------------------------------------------
// Messages in MHTML form: a message makes one file of a page with its style
// sheets and pictures, and hands it over as a stream.

struct IConfiguration : IDispatch {
protected:
    ~IConfiguration() = default;
};

// The stream of a message body.
#define adSaveCreateNotExist 1
#define adSaveCreateOverWrite 2

struct _Stream : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Size(LONG* size) = 0;
    // Writes the stream to `path`; adSaveCreateOverWrite replaces an
    // existing file, which stays as it was when the write fails.
    virtual HRESULT STDMETHODCALLTYPE SaveToFile(BSTR path, LONG options) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;

protected:
    ~_Stream() = default;
};

typedef LONG CdoMHTMLFlags;
#define cdoSuppressNone 0

struct IMessage : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Configuration(IConfiguration** configuration) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Configuration(IConfiguration* configuration) = 0;
    virtual HRESULT STDMETHODCALLTYPE putref_Configuration(IConfiguration* configuration) = 0;
    // Builds the body from the page at `url` (file URLs only) and what it
    // links: its style sheets and pictures.
    virtual HRESULT STDMETHODCALLTYPE CreateMHTMLBody(BSTR url, CdoMHTMLFlags flags, BSTR userName,
                                                      BSTR password) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStream(_Stream** stream) = 0;

protected:
    ~IMessage() = default;
};

QV_EXTERN_C_BEGIN

QVPLATFORM_API extern const IID IID_IDispatch;
QVPLATFORM_API extern const IID IID_IConnectionPointContainer;
QVPLATFORM_API extern const IID IID_IConnectionPoint;
QVPLATFORM_API extern const IID IID_IOleObject;
QVPLATFORM_API extern const IID IID_IOleWindow;
QVPLATFORM_API extern const IID IID_IOleInPlaceObject;
QVPLATFORM_API extern const IID IID_IOleClientSite;
QVPLATFORM_API extern const IID IID_IOleInPlaceSite;
QVPLATFORM_API extern const IID IID_IOleInPlaceFrame;
QVPLATFORM_API extern const IID IID_IOleInPlaceUIWindow;
QVPLATFORM_API extern const IID IID_IOleControlSite;
QVPLATFORM_API extern const IID IID_IDocHostUIHandler;
QVPLATFORM_API extern const IID IID_IWebBrowser2;
QVPLATFORM_API extern const IID DIID_DWebBrowserEvents2;
QVPLATFORM_API extern const CLSID CLSID_WebBrowser;
QVPLATFORM_API extern const CLSID CLSID_Message;
QVPLATFORM_API extern const CLSID CLSID_Configuration;
QVPLATFORM_API extern const IID IID_IMessage;
QVPLATFORM_API extern const IID IID_IConfiguration;
QVPLATFORM_API extern const IID IID__Stream;
QVPLATFORM_API extern const GUID GUID_NULL;

// Null for a null text; the length is the text's up to its terminator.
QVPLATFORM_API BSTR WINAPI SysAllocString(const OLECHAR* text);
QVPLATFORM_API BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length);
QVPLATFORM_API void WINAPI SysFreeString(BSTR text);
QVPLATFORM_API UINT WINAPI SysStringLen(BSTR text);

QVPLATFORM_API void WINAPI VariantInit(VARIANTARG* value);
// Frees what the variant owns (a BSTR, a reference to an object; nothing for
// a by-reference variant) and leaves it VT_EMPTY.
QVPLATFORM_API HRESULT WINAPI VariantClear(VARIANTARG* value);

// The objects the layer makes by class id: the MHTML message and its
// configuration, and the shell link (shell.h). Other class ids answer REGDB_E_CLASSNOTREG.
QVPLATFORM_API HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                               void** object);

// Makes an embedded object of the class (the web browser only) in the
// storage, with `site` as its client site. render is OLERENDER_DRAW or
// OLERENDER_NONE; format must be null.
QVPLATFORM_API HRESULT WINAPI OleCreate(REFCLSID clsid, REFIID iid, DWORD render, void* format,
                                        IOleClientSite* site, IStorage* storage, void** object);

QV_EXTERN_C_END

#ifdef __cplusplus
inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
}
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }
#endif
