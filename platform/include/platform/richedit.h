// The rich-edit control's streaming messages and its OLE callback
// interface, as the program drives them.
#pragma once

#include "platform/storage.h"
#include "platform/user.h"

#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)
#define SF_TEXT 0x0001
#define SF_RTF 0x0002
#define SF_RTFNOOBJS 0x0003
#define SF_TEXTIZED 0x0004
#define SF_UNICODE 0x0010
#define SFF_SELECTION 0x8000
#define EM_SETOLECALLBACK (WM_USER + 70)

// The control calls the callback with the cookie and a buffer: on stream-out
// it gives `bytes` bytes to take, on stream-in it asks for up to `bytes`
// bytes. The callback sets *done to the count it took or gave; a nonzero
// answer is an error that ends the stream and is kept in dwError.
typedef DWORD(CALLBACK* EDITSTREAMCALLBACK)(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done);
typedef struct _editstream {
    DWORD_PTR dwCookie;
    DWORD dwError;
    EDITSTREAMCALLBACK pfnCallback;
} EDITSTREAM;

typedef struct _charrange {
    LONG cpMin;
    LONG cpMax;
} CHARRANGE;

typedef WORD CLIPFORMAT;
struct IOleObject;
struct IDataObject;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct OLEINPLACEFRAMEINFO;

// What a rich-edit control asks of its container for embedded objects.
struct IRichEditOleCallback : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetNewStorage(IStorage** storage) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInPlaceContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                        OLEINPLACEFRAMEINFO* frameInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL show) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryInsertObject(CLSID* clsid, IStorage* storage, LONG position) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteObject(IOleObject* object) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryAcceptData(IDataObject* data, CLIPFORMAT* format, DWORD operation,
                                                      BOOL really, HGLOBAL metafile) = 0;
    virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE* range, DWORD operation, IDataObject** data) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL drag, DWORD keyState, DWORD* effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContextMenu(WORD selectionType, IOleObject* object, CHARRANGE* range,
                                                     HMENU* menu) = 0;

protected:
    ~IRichEditOleCallback() = default;
};

// {00020403-0000-0000-C000-000000000046}
inline constexpr IID IID_IRichEditOleCallback = {0x00020403, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
