// The rich-edit control: its class names, messages, notifications and
// records, and its OLE callback interface, as the program drives them.
//
// Positions are character positions in the control's text, whose paragraphs
// end in one CR each; 2147483647 (or -1 where a range ends) stands for the
// end of the text. Sizes and offsets of character formats are in twips
// (1/1440 inch), paragraph indents and tab stops too.
#pragma once

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/storage.h"
#include "platform/user.h"

// The classes: 50W and 20W take UTF-16 text, 20A takes 8-bit text in the
// ANSI code page through the text messages.
#define MSFTEDIT_CLASS u"RICHEDIT50W"
#define RICHEDIT_CLASSW u"RichEdit20W"
#define RICHEDIT_CLASSA "RichEdit20A"

// Styles of the rich-edit classes beyond those of the edit control.
#define ES_SAVESEL 0x00008000L
#define ES_SUNKEN 0x00004000L
#define ES_DISABLENOSCROLL 0x00002000L
#define ES_SELECTIONBAR 0x01000000L
#define ES_NOOLEDRAGDROP 0x00000008L

// Messages.
#define EM_CANPASTE (WM_USER + 50)
#define EM_DISPLAYBAND (WM_USER + 51)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_FINDTEXT (WM_USER + 56)
#define EM_FORMATRANGE (WM_USER + 57)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETOLEINTERFACE (WM_USER + 60)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_PASTESPECIAL (WM_USER + 64)
#define EM_REQUESTRESIZE (WM_USER + 65)
#define EM_SELECTIONTYPE (WM_USER + 66)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETOLECALLBACK (WM_USER + 70)
#define EM_SETPARAFORMAT (WM_USER + 71)
#define EM_SETTARGETDEVICE (WM_USER + 72)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)
#define EM_GETTEXTRANGE (WM_USER + 75)
#define EM_FINDWORDBREAK (WM_USER + 76)
#define EM_SETOPTIONS (WM_USER + 77)
#define EM_GETOPTIONS (WM_USER + 78)
#define EM_FINDTEXTEX (WM_USER + 79)
#define EM_SETUNDOLIMIT (WM_USER + 82)
#define EM_REDO (WM_USER + 84)
#define EM_CANREDO (WM_USER + 85)
#define EM_GETTEXTEX (WM_USER + 94)
#define EM_GETTEXTLENGTHEX (WM_USER + 95)
#define EM_SETTEXTEX (WM_USER + 97)
#define EM_FINDTEXTW (WM_USER + 123)
#define EM_FINDTEXTEXW (WM_USER + 124)
#define EM_GETZOOM (WM_USER + 224)
#define EM_SETZOOM (WM_USER + 225)

// Stream formats and flags.
#define SF_TEXT 0x0001
#define SF_RTF 0x0002
#define SF_RTFNOOBJS 0x0003
#define SF_TEXTIZED 0x0004
#define SF_UNICODE 0x0010
#define SFF_SELECTION 0x8000

// Notifications: EN_SELCHANGE comes by WM_NOTIFY, the others by WM_COMMAND.
#define EN_MSGFILTER 0x0700
#define EN_REQUESTRESIZE 0x0701
#define EN_SELCHANGE 0x0702
#define EN_PROTECTED 0x0704
// The event mask: a masked notification is sent only with its bit.
// EN_SETFOCUS, EN_KILLFOCUS, EN_MAXTEXT and EN_ERRSPACE are always sent.
#define ENM_NONE 0x00000000
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002
#define ENM_SCROLL 0x00000004
#define ENM_KEYEVENTS 0x00010000
#define ENM_MOUSEEVENTS 0x00020000
#define ENM_REQUESTRESIZE 0x00040000
#define ENM_SELCHANGE 0x00080000
#define ENM_PROTECTED 0x00200000

// Selection types of EN_SELCHANGE and EM_SELECTIONTYPE.
#define SEL_EMPTY 0x0000
#define SEL_TEXT 0x0001
#define SEL_OBJECT 0x0002
#define SEL_MULTICHAR 0x0004
#define SEL_MULTIOBJECT 0x0008

// Character formats: the mask bits say which members are meant (or, in an
// answer, which are the same over the whole selection); the effect bits
// hold the on/off properties.
#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_STRIKEOUT 0x00000008
#define CFM_PROTECTED 0x00000010
#define CFM_LINK 0x00000020
#define CFM_HIDDEN 0x00000100
#define CFM_SUBSCRIPT 0x00030000
#define CFM_SUPERSCRIPT CFM_SUBSCRIPT
#define CFM_WEIGHT 0x00400000
#define CFM_LCID 0x02000000
#define CFM_BACKCOLOR 0x04000000
#define CFM_CHARSET 0x08000000
#define CFM_OFFSET 0x10000000
#define CFM_FACE 0x20000000
#define CFM_COLOR 0x40000000
#define CFM_SIZE 0x80000000
#define CFE_BOLD 0x00000001
#define CFE_ITALIC 0x00000002
#define CFE_UNDERLINE 0x00000004
#define CFE_STRIKEOUT 0x00000008
#define CFE_PROTECTED 0x00000010
#define CFE_LINK 0x00000020
#define CFE_HIDDEN 0x00000100
#define CFE_SUBSCRIPT 0x00010000
#define CFE_SUPERSCRIPT 0x00020000
#define CFE_AUTOBACKCOLOR CFM_BACKCOLOR
#define CFE_AUTOCOLOR CFM_COLOR
// Where EM_SETCHARFORMAT applies a format (SCF_DEFAULT: the default format).
#define SCF_DEFAULT 0x0000
#define SCF_SELECTION 0x0001
#define SCF_WORD 0x0002
#define SCF_ALL 0x0004

typedef struct _charformatw {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    WCHAR szFaceName[LF_FACESIZE];
} CHARFORMATW;

typedef struct _charformat2w {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    WCHAR szFaceName[LF_FACESIZE];
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    LCID lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bUnderlineColor;
} CHARFORMAT2W;

// Paragraph formats.
#define MAX_TAB_STOPS 32
#define PFM_STARTINDENT 0x00000001
#define PFM_RIGHTINDENT 0x00000002
#define PFM_OFFSET 0x00000004
#define PFM_ALIGNMENT 0x00000008
#define PFM_TABSTOPS 0x00000010
#define PFM_NUMBERING 0x00000020
#define PFM_RTLPARA 0x00010000
#define PFM_OFFSETINDENT 0x80000000
#define PFE_RTLPARA (PFM_RTLPARA >> 16)
#define PFN_BULLET 1
#define PFA_LEFT 1
#define PFA_RIGHT 2
#define PFA_CENTER 3
#define PFA_JUSTIFY 4

typedef struct _paraformat {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
} PARAFORMAT;

typedef struct _paraformat2 {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
    LONG dySpaceBefore;
    LONG dySpaceAfter;
    LONG dyLineSpacing;
    SHORT sStyle;
    BYTE bLineSpacingRule;
    BYTE bOutlineLevel;
    WORD wShadingWeight;
    WORD wShadingStyle;
    WORD wNumberingStart;
    WORD wNumberingStyle;
    WORD wNumberingTab;
    WORD wBorderSpace;
    WORD wBorderWidth;
    WORD wBorders;
} PARAFORMAT2;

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

typedef struct _textrangew {
    CHARRANGE chrg;
    LPWSTR lpstrText; // room for the range and a terminating zero
} TEXTRANGEW;

// EM_FINDTEXTEXW: chrgText receives the match, (-1, -1) when there is none.
// The direction and match flags are those of the find dialog.
#ifndef FR_DOWN
#define FR_DOWN 0x00000001
#define FR_WHOLEWORD 0x00000002
#define FR_MATCHCASE 0x00000004
#endif
typedef struct _findtextexw {
    CHARRANGE chrg;
    LPCWSTR lpstrText;
    CHARRANGE chrgText;
} FINDTEXTEXW;

// EM_GETTEXTEX, EM_GETTEXTLENGTHEX and EM_SETTEXTEX. Code page 1200 is
// UTF-16; any other is 8-bit text in that code page (CP_ACP: the ANSI one).
#define GT_DEFAULT 0
#define GT_USECRLF 1
#define GT_SELECTION 2
typedef struct _gettextex {
    DWORD cb;       // room in bytes, the terminating zero included
    DWORD flags;
    UINT codepage;
    LPCSTR lpDefaultChar;
    LPBOOL lpUsedDefChar;
} GETTEXTEX;
#define GTL_DEFAULT 0
#define GTL_USECRLF 1
#define GTL_PRECISE 2
#define GTL_NUMCHARS 8
#define GTL_NUMBYTES 16
typedef struct _gettextlengthex {
    DWORD flags;
    UINT codepage;
} GETTEXTLENGTHEX;
// A text that starts "{\rtf" is read as RTF.
#define ST_DEFAULT 0
#define ST_KEEPUNDO 1
#define ST_SELECTION 2
typedef struct _settextex {
    DWORD flags;
    UINT codepage;
} SETTEXTEX;

// EM_FORMATRANGE lays out chrg on rcPage of hdcTarget's page into rc
// (twips) and, with wParam nonzero, draws it on hdc. A null record releases
// the layout kept for printing.
typedef struct _formatrange {
    HDC hdc;
    HDC hdcTarget;
    RECT rc;
    RECT rcPage;
    CHARRANGE chrg;
} FORMATRANGE;

typedef struct _selchange {
    NMHDR nmhdr;
    CHARRANGE chrg;
    WORD seltyp;
} SELCHANGE;

typedef struct _repastespecial {
    DWORD dwAspect;
    DWORD_PTR dwParam;
} REPASTESPECIAL;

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

// What EM_GETOLEINTERFACE gives: a count of the embedded items. Nothing
// embedded is ever activated, loaded or run, so the other services of the
// interface are refused.
struct IRichEditOle : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClientSite(IUnknown** site) = 0;
    virtual LONG STDMETHODCALLTYPE GetObjectCount() = 0;
    virtual LONG STDMETHODCALLTYPE GetLinkCount() = 0;

protected:
    ~IRichEditOle() = default;
};

// {00020403-0000-0000-C000-000000000046}
inline constexpr IID IID_IRichEditOleCallback = {0x00020403, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00020D00-0000-0000-C000-000000000046}
inline constexpr IID IID_IRichEditOle = {0x00020D00, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
