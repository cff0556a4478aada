// GDI+ helpers of the graphs: text drawn and measured with a device
// context's font (also rotated and right to left), image files as bitmaps,
// image codecs by MIME type, and the recording of EMF+ metafiles.
#pragma once

#include "platform/gdiplus.h"
#include "support/exports.h"

// A graphics object and the status of the last call made through it.
struct MyGdiGraphics {
    Gdiplus::GpGraphics* graphics;
    Gdiplus::Status status;
};

QV_EXTERN_C_BEGIN

// Metafile recording. The metafile is an opaque GDI+ object, recorded with
// EMF+ records and their plain GDI fallback, framed (0, 0, width, height)
// in pixels of the reference context. The wrapper is GDI+ memory: the
// caller deletes its graphics (GdipDeleteGraphics) and frees it (GdipFree).
// A metafile takes one graphics object, the one the start hands out.
// Starts recording into the file, or in memory for an empty (null) name;
// 1 with the metafile and the wrapper, 0 (and no file made) on failure.
QVSUPPORT_API INT MyGDICreateMetafileFileEx(HDC reference, INT width, INT height, LPCWSTR fileName, void** metafile,
                                            MyGdiGraphics** graphics);
// A wrapper recording into a metafile that has no graphics object yet; 1.
QVSUPPORT_API INT MyGDIGraphicsFromMetafile(void* metafile, MyGdiGraphics** graphics);
// Completes the picture and hands its handle over to the caller, once; the
// metafile object then only waits to be deleted. Null on failure.
QVSUPPORT_API HENHMETAFILE MyGDIGetHENHMETAFILEEx(void** metafile);
// Disposes of the metafile and clears the variable; 1, or 0 when there is
// none. A file recording is stored when it ends: its graphics deleted, or
// at the latest here.
QVSUPPORT_API INT MyGDIDeleteMetafileEx(void** metafile);

// Draws the text with the context's font at (x, y), aligned near (1), far
// (3) or centred (else), rotated by the angle in degrees, in a solid
// colour; 1 when drawn.
QVSUPPORT_API INT MyGDIDrawTextExW(HDC dc, MyGdiGraphics* graphics, LPCWSTR text, BOOL rightToLeft, float x, float y,
                                   INT alignment, float angle, COLORREF colour);
QVSUPPORT_API INT MyGDIDrawTextExA(HDC dc, MyGdiGraphics* graphics, LPCSTR text, BOOL rightToLeft, float x, float y,
                                   INT alignment, float angle, COLORREF colour);
// The text's size with the context's font in whole pixels; the width.
QVSUPPORT_API INT MyGDIMeasureStringExW(HDC dc, MyGdiGraphics* graphics, float angle, LPCWSTR text, INT* width,
                                        INT* height);
QVSUPPORT_API INT MyGDIMeasureStringExA(HDC dc, MyGdiGraphics* graphics, float angle, LPCSTR text, INT* width,
                                        INT* height);
// The image file as a GDI bitmap on white; 1 when loaded.
QVSUPPORT_API INT MyGDILoadBitmap(LPCWSTR fileName, HBITMAP* bitmap);
// The index of the first encoder (decoder) whose MIME type equals the text
// exactly, its class id copied out; -1 when none.
QVSUPPORT_API INT GetEncoderClsid(LPCWSTR mimeType, CLSID* clsid);
QVSUPPORT_API INT GetDecoderClsid(LPCWSTR mimeType, CLSID* clsid);

QV_EXTERN_C_END
