// Enhanced and Windows metafiles: device contexts that record each drawing
// call as a stored record instead of drawing it, and the finished pictures
// behind handles. Stored records are little-endian, in the published layout.
#pragma once

#include "platform/gdi.h"

typedef struct tagSIZEL {
    LONG cx;
    LONG cy;
} SIZEL;

typedef struct tagRECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECTL;

// The first record of every enhanced metafile, as GetEnhMetaFileHeader gives it.
typedef struct tagENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    RECTL rclBounds; // device units, inclusive
    RECTL rclFrame;  // 0.01 mm, inclusive
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZEL szlDevice;
    SIZEL szlMillimeters;
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
    SIZEL szlMicrometers;
} ENHMETAHEADER, *LPENHMETAHEADER;

#define ENHMETA_SIGNATURE 0x464D4520
#define ENHMETA_STOCK_OBJECT 0x80000000

#define EMR_HEADER 1
#define EMR_POLYBEZIER 2
#define EMR_POLYGON 3
#define EMR_POLYLINE 4
#define EMR_POLYBEZIERTO 5
#define EMR_POLYLINETO 6
#define EMR_POLYPOLYLINE 7
#define EMR_POLYPOLYGON 8
#define EMR_SETWINDOWEXTEX 9
#define EMR_SETWINDOWORGEX 10
#define EMR_SETVIEWPORTEXTEX 11
#define EMR_SETVIEWPORTORGEX 12
#define EMR_SETBRUSHORGEX 13
#define EMR_EOF 14
#define EMR_SETPIXELV 15
#define EMR_SETMAPMODE 17
#define EMR_SETBKMODE 18
#define EMR_SETPOLYFILLMODE 19
#define EMR_SETROP2 20
#define EMR_SETSTRETCHBLTMODE 21
#define EMR_SETTEXTALIGN 22
#define EMR_SETTEXTCOLOR 24
#define EMR_SETBKCOLOR 25
#define EMR_OFFSETCLIPRGN 26
#define EMR_MOVETOEX 27
#define EMR_EXCLUDECLIPRECT 29
#define EMR_INTERSECTCLIPRECT 30
#define EMR_SAVEDC 33
#define EMR_RESTOREDC 34
#define EMR_SELECTOBJECT 37
#define EMR_CREATEPEN 38
#define EMR_CREATEBRUSHINDIRECT 39
#define EMR_DELETEOBJECT 40
#define EMR_ELLIPSE 42
#define EMR_RECTANGLE 43
#define EMR_ROUNDRECT 44
#define EMR_ARC 45
#define EMR_CHORD 46
#define EMR_PIE 47
#define EMR_LINETO 54
#define EMR_BEGINPATH 59
#define EMR_ENDPATH 60
#define EMR_CLOSEFIGURE 61
#define EMR_FILLPATH 62
#define EMR_STROKEANDFILLPATH 63
#define EMR_STROKEPATH 64
#define EMR_SELECTCLIPPATH 67
#define EMR_GDICOMMENT 70
#define EMR_EXTSELECTCLIPRGN 75
#define EMR_BITBLT 76
#define EMR_STRETCHBLT 77
#define EMR_SETDIBITSTODEVICE 80
#define EMR_STRETCHDIBITS 81
#define EMR_EXTCREATEFONTINDIRECTW 82
#define EMR_EXTTEXTOUTA 83
#define EMR_EXTTEXTOUTW 84
#define EMR_POLYBEZIER16 85
#define EMR_POLYGON16 86
#define EMR_POLYLINE16 87
#define EMR_POLYBEZIERTO16 88
#define EMR_POLYLINETO16 89
#define EMR_POLYPOLYLINE16 90
#define EMR_POLYPOLYGON16 91
#define EMR_CREATEMONOBRUSH 93
#define EMR_CREATEDIBPATTERNBRUSHPT 94
#define EMR_EXTCREATEPEN 95
#define EMR_SETICMMODE 98
#define EMR_SETLAYOUT 115

#define GDICOMMENT_IDENTIFIER 0x43494447
#define GDICOMMENT_BEGINGROUP 0x00000002
#define GDICOMMENT_ENDGROUP 0x00000003

QV_EXTERN_C_BEGIN

// The frame is in 0.01 mm (null: the bounds of what is drawn); the
// description is two strings, each ended by a null, the pair by another.
// Without a file name the picture is kept in memory.
QVPLATFORM_API HDC WINAPI CreateEnhMetaFileW(HDC reference, LPCWSTR file, const RECT* frame,
                                             LPCWSTR description);
QVPLATFORM_API HENHMETAFILE WINAPI CloseEnhMetaFile(HDC dc);
QVPLATFORM_API BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE metafile);
QVPLATFORM_API HENHMETAFILE WINAPI CopyEnhMetaFileW(HENHMETAFILE metafile, LPCWSTR file);
QVPLATFORM_API UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data);
QVPLATFORM_API HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT size, const BYTE* data);
QVPLATFORM_API HENHMETAFILE WINAPI GetEnhMetaFileW(LPCWSTR file);
QVPLATFORM_API UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size,
                                                LPENHMETAHEADER header);
QVPLATFORM_API BOOL WINAPI GdiComment(HDC dc, UINT size, const BYTE* data);
// Draws the picture so that its frame fills the rectangle (logical units).
QVPLATFORM_API BOOL WINAPI PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);

// Windows metafiles: 16-bit records of the same calls. Without a file name
// the picture is kept in memory. The placeable header some files start with
// is not part of the picture; playing and reading skip it.
#define WMF_PLACEABLE_KEY 0x9AC6CDD7u

QVPLATFORM_API HDC WINAPI CreateMetaFileW(LPCWSTR file);
QVPLATFORM_API HMETAFILE WINAPI CloseMetaFile(HDC dc);
QVPLATFORM_API BOOL WINAPI DeleteMetaFile(HMETAFILE metafile);
QVPLATFORM_API HMETAFILE WINAPI CopyMetaFileW(HMETAFILE metafile, LPCWSTR file);
QVPLATFORM_API UINT WINAPI GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data);
QVPLATFORM_API HMETAFILE WINAPI SetMetaFileBitsEx(UINT size, const BYTE* data);
QVPLATFORM_API HMETAFILE WINAPI GetMetaFileW(LPCWSTR file);
// Plays the records in the context's own mapping, as they were recorded.
QVPLATFORM_API BOOL WINAPI PlayMetaFile(HDC dc, HMETAFILE metafile);

QV_EXTERN_C_END
