// Drawing: device contexts, pens, brushes, fonts and text, bitmaps and
// DIBs, regions and clipping, raster operations, and printing. Record
// layouts are those stored files and the program's code rely on.
#pragma once

#include "platform/core.h"
#include "platform/types.h"

// Colour channel of a gradient vertex: 16 bits, with the familiar 8-bit value in the high byte, so
// 0x80 becomes 0x8000 and 0xFF becomes 0xFF00.
typedef USHORT COLOR16;
typedef int* LPINT;
typedef HANDLE* LPHANDLE;
typedef void* PVOID;

// ---- Records ----------------------------------------------------------

typedef struct tagPOINTL {
    LONG x;
    LONG y;
} POINTL;

// The pen width is the x of lopnWidth, in logical units; its y is not used.
typedef struct tagLOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;

// What lbHatch holds depends on lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for
// BS_PATTERN, and nothing of use for BS_SOLID or BS_NULL. It is pointer-sized because it may carry
// a handle.
typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;

// Record of variable length: elpStyleEntry is declared with one element, but elpNumEntries tells
// how many dash and gap lengths follow. Ask GetObjectW for the size first instead of relying on
// sizeof.
typedef struct tagEXTLOGPEN {
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    ULONG_PTR elpHatch;
    DWORD elpNumEntries;
    DWORD elpStyleEntry[1];
} EXTLOGPEN;

#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64
// 92 bytes; stored as it stands in options and data files.
typedef struct tagLOGFONTW {
    // The sign selects the measure: a negative height is the character height without internal
    // leading, a positive one the cell height, and 0 asks for a default. For a point size use
    // -MulDiv(points, LOGPIXELSY, 72): 9 points at 96 dpi give -12.
    LONG lfHeight;
    LONG lfWidth;
    // Tenths of a degree, counterclockwise, so 900 is text running upwards.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // 32 characters with the terminating zero, so a name has at most 31. The record's 92 bytes are
    // 5 * 4 + 8 * 1 + 32 * 2, which holds only while WCHAR is two bytes; a four-byte WCHAR would
    // break the stored files.
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *LPLOGFONTW;

// The sizes and fonts of window frames, captions, menus and messages, as
// SystemParametersInfoW(SPI_GETNONCLIENTMETRICS) answers them; cbSize is
// the whole record, or the record without iPaddedBorderWidth.
typedef struct tagNONCLIENTMETRICSW {
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LOGFONTW lfMenuFont;
    LOGFONTW lfStatusFont;
    LOGFONTW lfMessageFont;
    // Must stay the last field, because the shorter form of the record is this one cut off here.
    // With 92-byte fonts the two accepted sizes are 504 and 500 bytes.
    int iPaddedBorderWidth;
} NONCLIENTMETRICSW, *LPNONCLIENTMETRICSW;

// The LOGFONTW comes first, so a pointer to this record and a pointer to its elfLogFont are the
// same address. That is what lets an enumeration callback that is handed a LOGFONTW pointer reach
// the full name and style behind it.
typedef struct tagENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
    WCHAR elfScript[LF_FACESIZE];
} ENUMLOGFONTEXW;

typedef struct tagTEXTMETRICW {
    // The cell height is tmAscent + tmDescent. tmInternalLeading is part of it, while
    // tmExternalLeading is extra space to add between lines.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW, NEWTEXTMETRICW;

// Here NEWTEXTMETRICW is merely another name for TEXTMETRICW, so ntmTm carries the tm fields alone
// and ntmFontSig follows directly after them.
typedef struct tagNEWTEXTMETRICEXW {
    NEWTEXTMETRICW ntmTm;
    DWORD ntmFontSig[6];
} NEWTEXTMETRICEXW;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes from one row to the next, padding included. Rows of a DIB are padded to 4 bytes:
    // ((width * bits + 31) / 32) * 4, so 10 pixels of 24 bits take 32 bytes and not 30. Step
    // through rows with this value, not with width times pixel size.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *LPBITMAP;

// Blue comes first in memory, the reverse of COLORREF, which keeps red in its lowest byte. Copying
// one onto the other without swapping exchanges red and blue.
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
    // Size of this header, 40 bytes, not of the colour table or pixels behind it. It has to be set
    // before the record is handed to a call, as it identifies the header's layout.
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: bottom-up rows; negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // May be 0 for BI_RGB images; the size then follows from the padded row length times the
    // absolute value of biHeight.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // 0 stands for the full table of the bit depth, so an 8-bit image with 0 here has 256 colours.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // First entry of a table whose true length depends on biBitCount, biClrUsed and biCompression.
    // Allocate for the whole table: an 8-bit image with all its colours needs 40 + 256 * 4 = 1064
    // bytes, far more than sizeof(BITMAPINFO).
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION;

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// Passed by value to AlphaBlend. SourceConstantAlpha applies to the whole source, and 255 leaves
// it unchanged. With AC_SRC_ALPHA each pixel's own alpha counts too, and its colours must already
// be multiplied by it: red 200 at alpha 128 is stored as 100.
typedef struct _BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
} BLENDFUNCTION;
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

typedef struct _TRIVERTEX {
    LONG x;
    LONG y;
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
} TRIVERTEX;
// Two indices into the vertex array given to GradientFill, not coordinates, so several rectangles
// can share vertices.
typedef struct _GRADIENT_RECT {
    ULONG UpperLeft;
    ULONG LowerRight;
} GRADIENT_RECT;
typedef struct _GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
} GRADIENT_TRIANGLE;
#define GRADIENT_FILL_RECT_H 0x00
#define GRADIENT_FILL_RECT_V 0x01
#define GRADIENT_FILL_TRIANGLE 0x02

// Filled by BeginPaint and handed back unchanged to EndPaint. A window procedure reads hdc, fErase
// and rcPaint; the remaining fields belong to the system.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

// Maps x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy. The identity is eM11 =
// eM22 = 1 with the rest 0.
typedef struct tagXFORM {
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
    FLOAT eDx;
    FLOAT eDy;
} XFORM;

// ---- Objects ----------------------------------------------------------

#define OBJ_PEN 1
// These values are the answers of GetObjectType, and some of them select the object kind in
// GetCurrentObject. 0 is not among them, as it reports failure.
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// Indices for GetStockObject. The objects behind them are shared and need no DeleteObject. The
// numbering skips 9.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// The colour of this brush, and of DC_PEN, comes from the device context it is selected into:
// SetDCBrushColor and SetDCPenColor change it without making a new object.
#define DC_BRUSH 18
#define DC_PEN 19

// Cannot be mistaken for an RGB colour, because those keep the top byte 0.
#define CLR_INVALID 0xFFFFFFFF
#define HGDI_ERROR ((HGDIOBJ)(LONG_PTR)-1)

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// A pen style is four fields in one number, each taken out with its mask. Flat caps, mitred joins
// and dashes on a geometric pen give 0x00012201, which splits into 0x00010000, 0x2000, 0x0200 and
// 1. Round caps, round joins and the cosmetic type are 0, so compare the masked value instead of
// testing a bit.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Styles for lbStyle. The button styles in dialog.h share the BS_ prefix and reuse the same
// numbers, so mixing the two families up compiles without complaint.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Font weights, character sets, precisions, qualities, pitch and family.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
// As this is 0, a LOGFONTW that was merely zeroed asks for the ANSI set and not for
// DEFAULT_CHARSET, which is 1.
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
// lfPitchAndFamily holds the pitch in its low two bits and the family in its high four:
// FIXED_PITCH | FF_MODERN is 0x31. Mask with 0xF0 before comparing a family.
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TRUETYPE_FONTTYPE 0x0004

QV_EXTERN_C_BEGIN

QVPLATFORM_API HGDIOBJ WINAPI GetStockObject(int index);
// Answers the object that was selected before, which the caller keeps and selects again before
// deleting its own. For a region the answer is a region code such as SIMPLEREGION instead of a
// handle, and HGDI_ERROR reports failure there.
QVPLATFORM_API HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
// Deselect a pen, brush, font or bitmap from its device context before deleting it. Whoever
// created an object deletes it; stock objects and the brushes of GetSysColorBrush are left alone.
QVPLATFORM_API BOOL WINAPI DeleteObject(HGDIOBJ object);
// With a null buffer it answers the size needed, which matters for records of variable length such
// as EXTLOGPEN. The layout written depends on the kind of object: a bitmap fills a BITMAP, or a
// DIBSECTION when it is a DIB section and the buffer is large enough.
QVPLATFORM_API int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
QVPLATFORM_API DWORD WINAPI GetObjectType(HGDIOBJ object);
QVPLATFORM_API HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type);

// Width 0 means one device pixel whatever the mapping mode. A dashed or dotted style applies to
// such thin pens; wider patterned lines need ExtCreatePen.
QVPLATFORM_API HPEN WINAPI CreatePen(int style, int width, COLORREF colour);
QVPLATFORM_API HPEN WINAPI CreatePenIndirect(const LOGPEN* pen);
// styleCount and styleEntries belong to PS_USERSTYLE and are 0 and null for the other styles. A
// cosmetic pen takes width 1 and a solid brush; a geometric one measures its width in logical
// units.
QVPLATFORM_API HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush,
                                        DWORD styleCount, const DWORD* styleEntries);
QVPLATFORM_API HBRUSH WINAPI CreateSolidBrush(COLORREF colour);
QVPLATFORM_API HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF colour);
QVPLATFORM_API HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap);
QVPLATFORM_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);
QVPLATFORM_API HBRUSH WINAPI GetSysColorBrush(int index);
// How many GDI objects the process holds (GR_GDIOBJECTS): pens, brushes,
// fonts, bitmaps, regions, palettes and device contexts made and not yet
// deleted, the stock objects and the system-colour brushes not counted. The
// process handle is not looked at: there is only this one.
#define GR_GDIOBJECTS 0
QVPLATFORM_API DWORD WINAPI GetGuiResources(HANDLE process, DWORD flags);
QVPLATFORM_API COLORREF WINAPI SetDCBrushColor(HDC dc, COLORREF colour);
QVPLATFORM_API COLORREF WINAPI SetDCPenColor(HDC dc, COLORREF colour);
// Shifts where the pattern of hatched and bitmap brushes starts, in device units. Areas painted in
// separate steps join without a seam only if they use the same origin.
QVPLATFORM_API BOOL WINAPI SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);

QVPLATFORM_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font);
QVPLATFORM_API HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation,
                                        int weight, DWORD italic, DWORD underline,
                                        DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                        DWORD clipPrecision, DWORD quality,
                                        DWORD pitchAndFamily, LPCWSTR face);
// Return non-zero to go on and 0 to stop. The last value returned becomes the answer of the
// enumeration, so a callback can pass a result out that way. The records pointed to are valid
// during the call, so copy what is to be kept.
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* font, const TEXTMETRICW* metrics,
                                     DWORD fontType, LPARAM data);
// Of the filter, lfCharSet and lfFaceName narrow the search: an empty face name asks for all
// families, DEFAULT_CHARSET for all character sets.
QVPLATFORM_API int WINAPI EnumFontFamiliesExW(HDC dc, LPLOGFONTW filter, FONTENUMPROCW proc,
                                              LPARAM data, DWORD flags);
// The installed families, each once (names compared without regard to
// case), in alphabetical order: only the families fontconfig has, none of
// the face names the layer maps to them. A scalable family comes with
// TRUETYPE_FONTTYPE, a monospaced one with FIXED_PITCH in lfPitchAndFamily
// (and without TMPF_FIXED_PITCH, which marks variable pitch). With a family
// name, only that family. The answer is the last answer of proc, 1 when it
// was never called.
QVPLATFORM_API int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data);

// ---- Device contexts --------------------------------------------------

#define DRIVERVERSION 0
#define TECHNOLOGY 2
// Millimetres, while HORZRES and VERTRES count pixels.
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
// Pixels per logical inch. Use this, not HORZRES divided by HORZSIZE, to turn point sizes into
// pixels.
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
// For printers: the whole sheet in device units, while HORZRES is its printable width. Device
// coordinate 0 lies at the printable corner, so subtract PHYSICALOFFSETX from a distance measured
// from the paper's edge.
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define BLTALIGNMENT 119
#define SHADEBLENDCAPS 120
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
// Bits of the RASTERCAPS answer, whereas the DT_ values above are whole answers to TECHNOLOGY.
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000
#define SB_CONST_ALPHA 0x00000001
#define SB_PIXEL_ALPHA 0x00000002

// In MM_TEXT one unit is one pixel and y grows downwards. The fixed metric, inch and twip modes
// have y growing upwards, so positions below the origin are negative there. MM_ISOTROPIC and
// MM_ANISOTROPIC take their scale from the extents the caller sets.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

#define LAYOUT_RTL 0x00000001
#define LAYOUT_BITMAPORIENTATIONPRESERVED 0x00000008
// Failure answer of calls that return DWORD or UINT, such as SetLayout and SetTextAlign. Where
// long has 64 bits this constant is 4294967295, so it compares equal to an unsigned 32-bit answer
// but not to an int holding -1.
#define GDI_ERROR 0xFFFFFFFFL

// Each code less 1 is a truth table of four bits, indexed by 2 * pen + screen. R2_XORPEN is 7, so
// 6 or binary 0110: set where exactly one of the two is set. R2_COPYPEN gives 1100, the pen alone.
// Drawing twice with R2_XORPEN restores the screen.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

#define TRANSPARENT 1
#define OPAQUE 2

// Modes for SetStretchBltMode that decide what happens to rows and columns lost in shrinking: the
// first two combine them with AND and OR, COLORONCOLOR drops them, HALFTONE averages them. After
// choosing HALFTONE set the brush origin again.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
// Fill modes for SetPolyFillMode and CreatePolygonRgn, unrelated to the stretch modes that share
// their numbers. Where outlines overlap, ALTERNATE leaves areas crossed an even number of times
// empty, while WINDING fills those with a non-zero winding count.
#define ALTERNATE 1
#define WINDING 2

// A new memory context holds a bitmap of one monochrome pixel, so select a real bitmap before
// drawing. End it with DeleteDC after selecting the old bitmap back.
QVPLATFORM_API HDC WINAPI CreateCompatibleDC(HDC dc);
QVPLATFORM_API HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output,
                                    const struct _devicemodeW* settings);
QVPLATFORM_API HDC WINAPI CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output,
                                    const struct _devicemodeW* settings);
QVPLATFORM_API BOOL WINAPI DeleteDC(HDC dc);
// Pushes the context's state, selected objects and clipping included, and answers its level, or 0
// on failure.
QVPLATFORM_API int WINAPI SaveDC(HDC dc);
// A positive number names a level from SaveDC, a negative one counts back, so -1 is the latest.
// States saved after the restored one are discarded with it.
QVPLATFORM_API BOOL WINAPI RestoreDC(HDC dc, int saved);
QVPLATFORM_API int WINAPI GetDeviceCaps(HDC dc, int index);
// Multiplies in 64 bits before dividing and rounds to the nearest: MulDiv(11, 96, 72) is 15, from
// 14.67, where plain int division gives 14. A zero denominator or a result that does not fit gives
// -1.
QVPLATFORM_API int WINAPI MulDiv(int number, int numerator, int denominator);

QVPLATFORM_API int WINAPI SetMapMode(HDC dc, int mode);
QVPLATFORM_API int WINAPI GetMapMode(HDC dc);
QVPLATFORM_API BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
QVPLATFORM_API BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT origin);
QVPLATFORM_API BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
QVPLATFORM_API BOOL WINAPI GetWindowOrgEx(HDC dc, LPPOINT origin);
QVPLATFORM_API BOOL WINAPI OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
QVPLATFORM_API BOOL WINAPI OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
QVPLATFORM_API BOOL WINAPI SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous);
QVPLATFORM_API BOOL WINAPI GetViewportExtEx(HDC dc, LPSIZE extent);
// Extents take effect in MM_ISOTROPIC and MM_ANISOTROPIC alone, so set the mapping mode first. In
// MM_ISOTROPIC set the window extent before the viewport extent, which is then adjusted to keep
// both axes at one scale.
QVPLATFORM_API BOOL WINAPI SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous);
QVPLATFORM_API BOOL WINAPI GetWindowExtEx(HDC dc, LPSIZE extent);
// Converts the points in place, as the inverse of LPtoDP, which computes (x - window origin) *
// viewport extent / window extent + viewport origin. With extents 1000 and 500 and a viewport
// origin of 10, logical 200 becomes device 110.
QVPLATFORM_API BOOL WINAPI DPtoLP(HDC dc, LPPOINT points, int count);
QVPLATFORM_API BOOL WINAPI LPtoDP(HDC dc, LPPOINT points, int count);
QVPLATFORM_API DWORD WINAPI SetLayout(HDC dc, DWORD layout);
QVPLATFORM_API DWORD WINAPI GetLayout(HDC dc);

QVPLATFORM_API int WINAPI SetROP2(HDC dc, int mode);
QVPLATFORM_API int WINAPI GetROP2(HDC dc);
QVPLATFORM_API int WINAPI SetBkMode(HDC dc, int mode);
QVPLATFORM_API int WINAPI GetBkMode(HDC dc);
// Used behind text and in the gaps of dashed lines when the mode is OPAQUE. It also counts in
// blits between monochrome and colour bitmaps, where it decides which pixels become 1 or which
// colour they take.
QVPLATFORM_API COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour);
QVPLATFORM_API COLORREF WINAPI GetBkColor(HDC dc);
QVPLATFORM_API COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour);
QVPLATFORM_API COLORREF WINAPI GetTextColor(HDC dc);
QVPLATFORM_API int WINAPI SetStretchBltMode(HDC dc, int mode);
QVPLATFORM_API int WINAPI SetPolyFillMode(HDC dc, int mode);
QVPLATFORM_API BOOL WINAPI GetCurrentPositionEx(HDC dc, LPPOINT position);

// ---- Regions and clipping ---------------------------------------------

#define ERROR 0
// Codes answered by the region and clipping calls that return int. An empty region is 1, not 0, so
// a non-zero answer means success and does not say that anything is left to draw.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// The first source less the second, so here the order of the two regions matters.
#define RGN_DIFF 4
#define RGN_COPY 5

// The right and bottom edges lie outside: (0, 0, 10, 10) covers the pixels 0 to 9 both ways. The
// caller owns the region and deletes it.
QVPLATFORM_API HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
QVPLATFORM_API HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
QVPLATFORM_API HRGN WINAPI CreateRoundRectRgn(int left, int top, int right, int bottom,
                                              int widthEllipse, int heightEllipse);
QVPLATFORM_API HRGN WINAPI CreateEllipticRgn(int left, int top, int right, int bottom);
QVPLATFORM_API HRGN WINAPI CreatePolygonRgn(const POINT* points, int count, int fillMode);
// The destination has to be an existing region; its old contents are replaced. It may be one of
// the sources. RGN_COPY uses a and ignores b.
QVPLATFORM_API int WINAPI CombineRgn(HRGN destination, HRGN a, HRGN b, int mode);
QVPLATFORM_API BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom);
QVPLATFORM_API int WINAPI OffsetRgn(HRGN region, int dx, int dy);
QVPLATFORM_API int WINAPI GetRgnBox(HRGN region, LPRECT box);
QVPLATFORM_API BOOL WINAPI PtInRegion(HRGN region, int x, int y);
QVPLATFORM_API BOOL WINAPI RectInRegion(HRGN region, const RECT* rect);
QVPLATFORM_API BOOL WINAPI EqualRgn(HRGN a, HRGN b);
QVPLATFORM_API BOOL WINAPI FillRgn(HDC dc, HRGN region, HBRUSH brush);
QVPLATFORM_API BOOL WINAPI FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
QVPLATFORM_API BOOL WINAPI InvertRgn(HDC dc, HRGN region);
// The region as a header and its rectangles (bands top to bottom, spans
// left to right). With no buffer, or one too small, the size needed is
// returned and nothing written; 0 on a bad handle.
#define RDH_RECTANGLES 1
// 32 bytes, with dwSize holding that size. nCount is the number of rectangles and nRgnSize the
// bytes they take.
typedef struct _RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;
typedef struct _RGNDATA {
    RGNDATAHEADER rdh;
    // The RECTs start here, at offset 32. Two rectangles need 32 + 2 * 16 = 64 bytes.
    // sizeof(RGNDATA) counts this element and its padding as well, so do not compute from it.
    char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;
QVPLATFORM_API DWORD WINAPI GetRegionData(HRGN region, DWORD count, LPRGNDATA data);
QVPLATFORM_API BOOL WINAPI PaintRgn(HDC dc, HRGN region);
// Uses a copy, so the caller still owns the region and may delete it at once. The region is in
// device units, unlike the rectangles of IntersectClipRect. A null region removes the clipping.
QVPLATFORM_API int WINAPI SelectClipRgn(HDC dc, HRGN region);
QVPLATFORM_API int WINAPI ExtSelectClipRgn(HDC dc, HRGN region, int mode);
QVPLATFORM_API int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
QVPLATFORM_API int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
QVPLATFORM_API int WINAPI OffsetClipRgn(HDC dc, int dx, int dy);
QVPLATFORM_API int WINAPI GetClipBox(HDC dc, LPRECT box);
// The region must exist beforehand and is overwritten. Answers 1 when there is a clipping region,
// 0 when there is none and -1 on failure, so the region codes do not apply here.
QVPLATFORM_API int WINAPI GetClipRgn(HDC dc, HRGN region);
QVPLATFORM_API BOOL WINAPI PtVisible(HDC dc, int x, int y);
QVPLATFORM_API BOOL WINAPI RectVisible(HDC dc, const RECT* rect);

// ---- Lines, shapes and fills ------------------------------------------

#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
// An edge is two nested lines, outer and inner, each raised or sunken. EDGE_ETCHED is a sunken
// outer with a raised inner line, 0x0002 | 0x0004 = 0x0006, which reads as a groove.
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Makes DrawEdge shrink the caller's rectangle to the area inside the edge; this is why its
// rectangle is not const.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
// The low state values mean something different for each DFC_ type: 0x0001 is minimize for a
// caption, a check mark for a menu and the down arrow for a scroll bar. The flags from
// DFCS_INACTIVE on combine with any of them.
#define DFCS_CAPTIONCLOSE 0x0000
#define DFCS_CAPTIONMIN 0x0001
#define DFCS_CAPTIONMAX 0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_MENUARROW 0x0000
#define DFCS_MENUCHECK 0x0001
#define DFCS_MENUBULLET 0x0002
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_SCROLLSIZEGRIP 0x0008
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_TRANSPARENT 0x0800
#define DFCS_HOT 0x1000
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000

QVPLATFORM_API BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
// Draws from the current position up to, but not including, the end point, and then makes that
// point the current position. A chain of calls thus draws no joint twice, which matters with
// R2_XORPEN.
QVPLATFORM_API BOOL WINAPI LineTo(HDC dc, int x, int y);
QVPLATFORM_API BOOL WINAPI Polyline(HDC dc, const POINT* points, int count);
QVPLATFORM_API BOOL WINAPI PolylineTo(HDC dc, const POINT* points, DWORD count);
// Walks the line from (xStart, yStart) up to, not including, (xEnd, yEnd)
// one pixel at a time (the pixels a one-pixel pen would set) and calls proc
// for each with data.
typedef void(CALLBACK* LINEDDAPROC)(int x, int y, LPARAM data);
// From (0, 0) to (3, 0) proc is called for x = 0, 1 and 2.
QVPLATFORM_API BOOL WINAPI LineDDA(int xStart, int yStart, int xEnd, int yEnd, LINEDDAPROC proc,
                                   LPARAM data);
QVPLATFORM_API BOOL WINAPI PolyPolyline(HDC dc, const POINT* points, const DWORD* counts,
                                        DWORD polylines);
QVPLATFORM_API BOOL WINAPI Polygon(HDC dc, const POINT* points, int count);
// points holds the polygons one after another and counts the number of points of each. All of them
// are filled together, so with ALTERNATE an inner polygon cuts a hole. Each one is closed without
// repeating its first point.
QVPLATFORM_API BOOL WINAPI PolyPolygon(HDC dc, const POINT* points, const INT* counts,
                                       int polygons);
// Outlines with the current pen and fills with the current brush; select NULL_BRUSH or NULL_PEN to
// leave one out. FillRect needs neither, as it takes its brush directly.
QVPLATFORM_API BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
QVPLATFORM_API BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom,
                                     int width, int height);
QVPLATFORM_API BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
// The two points need not lie on the ellipse: the lines from its centre through them mark where
// the curve begins and ends. Equal points give the whole ellipse.
QVPLATFORM_API BOOL WINAPI Arc(HDC dc, int left, int top, int right, int bottom, int xStart,
                               int yStart, int xEnd, int yEnd);
QVPLATFORM_API BOOL WINAPI Pie(HDC dc, int left, int top, int right, int bottom, int xStart,
                               int yStart, int xEnd, int yEnd);
QVPLATFORM_API BOOL WINAPI Chord(HDC dc, int left, int top, int right, int bottom, int xStart,
                                 int yStart, int xEnd, int yEnd);
QVPLATFORM_API int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
QVPLATFORM_API int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
QVPLATFORM_API BOOL WINAPI InvertRect(HDC dc, const RECT* rect);
QVPLATFORM_API BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
// Drawn by XOR, so a second call with the same rectangle erases it. Calls must therefore come in
// pairs.
QVPLATFORM_API BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect);
QVPLATFORM_API BOOL WINAPI DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state);
QVPLATFORM_API COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF colour);
QVPLATFORM_API BOOL WINAPI SetPixelV(HDC dc, int x, int y, COLORREF colour);
QVPLATFORM_API COLORREF WINAPI GetPixel(HDC dc, int x, int y);
QVPLATFORM_API COLORREF WINAPI GetNearestColor(HDC dc, COLORREF colour);

// ---- Text -------------------------------------------------------------

#define TA_NOUPDATECP 0
// Text calls start at the current position, ignore their x and y, and move the position along the
// text.
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the bit of TA_RIGHT, just as TA_BASELINE contains that of TA_BOTTOM. Compare (align &
// TA_CENTER) with the wanted value; testing for TA_RIGHT alone would also match centred text.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_IGNORELANGUAGE 0x1000
#define ETO_PDY 0x2000

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Like DT_BOTTOM, works together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
// Takes the tab width from bits 8 to 15 of the format, the place of the flags from DT_NOCLIP to
// DT_END_ELLIPSIS, so those cannot be combined with it.
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures without drawing and writes the size into the rectangle. For wrapped text the given
// width is kept as the limit and the height grows.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
// Writes the shortened text back into the caller's buffer although the parameter is declared
// const. The buffer must be writable, with room for four more characters.
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

QVPLATFORM_API UINT WINAPI SetTextAlign(HDC dc, UINT align);
QVPLATFORM_API UINT WINAPI GetTextAlign(HDC dc);
QVPLATFORM_API int WINAPI SetTextCharacterExtra(HDC dc, int extra);
QVPLATFORM_API BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
// spacing gives the advance from each character cell to the next, or pairs of x and y with
// ETO_PDY; null uses the font's widths. ETO_OPAQUE with an empty text is a quick way to fill the
// rectangle with the background colour.
QVPLATFORM_API BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect,
                                       LPCWSTR text, UINT length, const INT* spacing);
// A length of -1 means the text ends with a zero. Answers the height of the text, 0 on failure.
QVPLATFORM_API int WINAPI DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format);
QVPLATFORM_API BOOL WINAPI GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics);
QVPLATFORM_API BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE size);
// fit receives how many characters fit into maxExtent, and extents the running width after each
// character. size covers the whole text, whatever the limit. Either pointer may be null.
QVPLATFORM_API BOOL WINAPI GetTextExtentExPointW(HDC dc, LPCWSTR text, int length, int maxExtent,
                                                 LPINT fit, LPINT extents, LPSIZE size);
// Both ends are included, so widths needs last - first + 1 entries: 26 for 'A' to 'Z'.
QVPLATFORM_API BOOL WINAPI GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths);
QVPLATFORM_API int WINAPI GetTextFaceW(HDC dc, int size, LPWSTR face);

// ---- Bitmaps and raster operations ------------------------------------

#define SRCCOPY 0x00CC0020
// Bits 16 to 23 hold the operation as a truth table. Write pattern as 0xF0, source as 0xCC and
// destination as 0xAA and apply the operation: source OR destination is 0xEE, as here, and source
// AND destination is 0x88, as in SRCAND.
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
// This and CAPTUREBLT are flags to OR onto an operation, lying above its truth table.
#define NOMIRRORBITMAP 0x80000000
#define CAPTUREBLT 0x40000000

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_CREATEDIBSECTION 0x00002000
#define LR_DEFAULTSIZE 0x00000040
#define LR_LOADTRANSPARENT 0x00000020
#define LR_SHARED 0x00008000

// The rows in bits are padded to 2 bytes, not 4 as in a DIB: 10 monochrome pixels take 2 bytes a
// row.
QVPLATFORM_API HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                                           const void* bits);
// Takes the colour format of the context given. Pass the window's or screen's context: a fresh
// memory context still holds its monochrome bitmap and would yield a monochrome one.
QVPLATFORM_API HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
// Hands back a pointer to the pixels through bits. With no section given the memory belongs to the
// bitmap and goes away with DeleteObject, so do not free it or use it afterwards.
QVPLATFORM_API HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage,
                                               void** bits, HANDLE section, DWORD offset);
QVPLATFORM_API HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init,
                                             const void* bits, const BITMAPINFO* info,
                                             UINT usage);
#define CBM_INIT 0x04L
// With null bits it fills in the header, which tells how large a buffer to allocate for a second
// call. biSize must be set beforehand, and info needs room for the colour table. The bitmap should
// not be selected into a context during the call.
QVPLATFORM_API int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits,
                                    LPBITMAPINFO info, UINT usage);
QVPLATFORM_API int WINAPI SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines,
                                    const void* bits, const BITMAPINFO* info, UINT usage);
QVPLATFORM_API int WINAPI StretchDIBits(HDC dc, int xDest, int yDest, int destWidth,
                                        int destHeight, int xSrc, int ySrc, int srcWidth,
                                        int srcHeight, const void* bits, const BITMAPINFO* info,
                                        UINT usage, DWORD rop);
QVPLATFORM_API int WINAPI SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width,
                                            DWORD height, int xSrc, int ySrc, UINT startScan,
                                            UINT lines, const void* bits, const BITMAPINFO* info,
                                            UINT usage);
QVPLATFORM_API LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
QVPLATFORM_API BOOL WINAPI GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size);
QVPLATFORM_API HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width,
                                        int height, UINT flags);

// src may be null when the operation uses no source, as with PATCOPY or BLACKNESS.
QVPLATFORM_API BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src,
                                  int xSrc, int ySrc, DWORD rop);
// Width or height of opposite signs in source and destination mirror the image along that axis.
QVPLATFORM_API BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC src,
                                      int xSrc, int ySrc, int srcWidth, int srcHeight, DWORD rop);
QVPLATFORM_API BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// The mask is monochrome: where it is 1 the foreground operation applies, where it is 0 the
// background one. rop carries both, the background's truth table in its top byte.
QVPLATFORM_API BOOL WINAPI MaskBlt(HDC dest, int x, int y, int width, int height, HDC src,
                                   int xSrc, int ySrc, HBITMAP mask, int xMask, int yMask,
                                   DWORD rop);
QVPLATFORM_API BOOL WINAPI AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src,
                                      int xSrc, int ySrc, int srcWidth, int srcHeight,
                                      BLENDFUNCTION blend);
QVPLATFORM_API BOOL WINAPI TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src,
                                          int xSrc, int ySrc, int srcWidth, int srcHeight,
                                          UINT transparent);
// mesh is an array of GRADIENT_RECT or GRADIENT_TRIANGLE as mode says, and meshCount counts those
// records, not vertices.
QVPLATFORM_API BOOL WINAPI GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount,
                                        PVOID mesh, ULONG meshCount, ULONG mode);

// ---- Printing ---------------------------------------------------------

#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0401
// Bits of dmFields, which tell which members of the record are in force. Setting a member without
// its bit leaves it without effect.
#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_SCALE 0x00000010L
#define DM_COPIES 0x00000100L
#define DM_DEFAULTSOURCE 0x00000200L
#define DM_PRINTQUALITY 0x00000400L
#define DM_COLOR 0x00000800L
#define DM_DUPLEX 0x00001000L
#define DM_YRESOLUTION 0x00002000L
#define DM_COLLATE 0x00008000L
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
// Mode flags for DocumentPropertiesW, not bits of dmFields, though they share prefix and numbers:
// DM_COPY and DM_PAPERSIZE are both 2.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_IN_BUFFER DM_MODIFY

// 220 bytes. The printer form of the record: the display fields that share
// the union with dmOrientation..dmPrintQuality are not used here.
typedef struct _devicemodeW {
    WCHAR dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    // Bytes of driver data that follow the record. A copy has to take dmSize + dmDriverExtra
    // bytes; copying sizeof(DEVMODEW) would lose them.
    WORD dmDriverExtra;
    DWORD dmFields;
    SHORT dmOrientation;
    SHORT dmPaperSize;
    // A4 is 2970 long and 2100 wide.
    SHORT dmPaperLength; // tenths of a millimetre
    SHORT dmPaperWidth;
    SHORT dmScale;
    SHORT dmCopies;
    SHORT dmDefaultSource;
    SHORT dmPrintQuality;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    WCHAR dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmNup;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
} DEVMODEW, *LPDEVMODEW, *PDEVMODEW;

// The strings follow in the same block. The four words take the room of four characters, so the
// first string can start at offset 4 at the earliest.
typedef struct tagDEVNAMES {
    WORD wDriverOffset; // offsets in characters from the start of the block
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

typedef struct _DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
} DOCINFOW, *LPDOCINFOW;

#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)

// Return TRUE to go on printing and FALSE to cancel the job. Set it with SetAbortProc before
// StartDocW.
typedef BOOL(CALLBACK* ABORTPROC)(HDC dc, int error);

// Opens a job. The order is StartDocW, then StartPage and EndPage around each page, then EndDoc;
// AbortDoc takes the place of EndDoc to drop the job. Answers above 0 mean success, so test for <=
// 0 and not just for SP_ERROR.
QVPLATFORM_API int WINAPI StartDocW(HDC dc, const DOCINFOW* info);
QVPLATFORM_API int WINAPI StartPage(HDC dc);
QVPLATFORM_API int WINAPI EndPage(HDC dc);
QVPLATFORM_API int WINAPI EndDoc(HDC dc);
QVPLATFORM_API int WINAPI AbortDoc(HDC dc);
QVPLATFORM_API int WINAPI SetAbortProc(HDC dc, ABORTPROC proc);

// Printers. The names of the print queues come from CUPS; one printer that
// writes PDF files is always there.
typedef struct _PRINTER_INFO_4W {
    LPWSTR pPrinterName;
    LPWSTR pServerName;
    DWORD Attributes;
} PRINTER_INFO_4W;
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
typedef struct _PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    LPDEVMODEW pDevMode;
    DWORD DesiredAccess;
} PRINTER_DEFAULTSW;
// size counts characters with the terminating zero. When the buffer is null or too small the call
// fails and size receives the number needed.
QVPLATFORM_API BOOL WINAPI GetDefaultPrinterW(LPWSTR buffer, LPDWORD size);
// Call once with size 0 to learn the bytes needed, then again with such a buffer. The records
// stand at its start and their string pointers point into the same buffer, so it has to live as
// long as they are used.
QVPLATFORM_API BOOL WINAPI EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer,
                                         DWORD size, LPDWORD needed, LPDWORD returned);
QVPLATFORM_API BOOL WINAPI OpenPrinterW(LPWSTR name, LPHANDLE printer,
                                        PRINTER_DEFAULTSW* defaults);
QVPLATFORM_API BOOL WINAPI ClosePrinter(HANDLE printer);
// Mode 0 answers the bytes needed for the whole DEVMODEW, driver data included; allocate that
// before asking with DM_OUT_BUFFER. DM_IN_BUFFER merges the settings of in, and a negative answer
// is an error.
QVPLATFORM_API LONG WINAPI DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR name,
                                               PDEVMODEW out, PDEVMODEW in, DWORD mode);

// ---- Windows ----------------------------------------------------------

QVPLATFORM_API HDC WINAPI GetDC(HWND window);
QVPLATFORM_API HDC WINAPI GetWindowDC(HWND window);
// Gives back a context from GetDC or GetWindowDC; DeleteDC is for those made by
// CreateCompatibleDC, CreateDCW or CreateICW.
QVPLATFORM_API int WINAPI ReleaseDC(HWND window, HDC dc);
// For use while handling WM_PAINT: clips to the update region and marks it as painted. Without
// this call, or ValidateRect, the window stays invalid and WM_PAINT keeps coming. Each call needs
// its EndPaint.
QVPLATFORM_API HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
QVPLATFORM_API BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
QVPLATFORM_API HWND WINAPI WindowFromDC(HDC dc);

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004
#define SW_SMOOTHSCROLL 0x0010

// Adds to the update region and does not paint; painting follows with a later WM_PAINT, or at once
// through UpdateWindow. A null rectangle means the whole client area.
QVPLATFORM_API BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
QVPLATFORM_API BOOL WINAPI InvalidateRgn(HWND window, HRGN region, BOOL erase);
QVPLATFORM_API BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
QVPLATFORM_API BOOL WINAPI ValidateRgn(HWND window, HRGN region);
QVPLATFORM_API BOOL WINAPI UpdateWindow(HWND window);
QVPLATFORM_API BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
QVPLATFORM_API BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
QVPLATFORM_API int WINAPI GetUpdateRgn(HWND window, HRGN region, BOOL erase);
// Moves the pixels and reports the uncovered area through update and updateRect. That area is
// invalidated for repainting only with SW_INVALIDATE.
QVPLATFORM_API int WINAPI ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll,
                                         const RECT* clip, HRGN update, LPRECT updateRect,
                                         UINT flags);
QVPLATFORM_API BOOL WINAPI ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip,
                                    HRGN update, LPRECT updateRect);
// On success the window takes over the region: the caller must not use or delete the handle any
// more. The coordinates are relative to the window's corner, not its client area. A null region
// restores the full rectangle.
QVPLATFORM_API int WINAPI SetWindowRgn(HWND window, HRGN region, BOOL redraw);
QVPLATFORM_API int WINAPI GetWindowRgn(HWND window, HRGN region);

// Layered windows (WS_EX_LAYERED): pixels of the colour key are transparent,
// and the whole window is drawn with the given opacity.
#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002
// flags tells which of key and alpha count. Alpha runs from 0, invisible, to 255, opaque, so 128
// is about half.
QVPLATFORM_API BOOL WINAPI SetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags);
QVPLATFORM_API BOOL WINAPI GetLayeredWindowAttributes(HWND window, COLORREF* key, BYTE* alpha, DWORD* flags);

QV_EXTERN_C_END
