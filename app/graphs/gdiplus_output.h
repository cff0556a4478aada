// The GDI+ back-end of graph drawing: anti-aliased lines, polylines,
// polygons, circles, ellipses, rectangles, Bezier curves, a gradient fill
// and text on a caller's graphics (pixel page unit, integer device
// pixels), the recording of EMF+ metafiles, and the writing of a bitmap to
// an image file through the encoders found by MIME type.
//
// Colours are platform colours (red in the low byte); -1 means no colour
// where an operation says so. Pens and brushes live for one call. The
// smoothing mode belongs to the caller's graphics: lines leave it at none,
// circles and ellipses leave it anti-aliased.
#pragma once

#include <cstdint>

#include "app/graphs/gdiplus_session.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "support/gdiplus_helpers.h"

constexpr COLORREF kNoColour = 0xFFFFFFFFu;
// The corner of a rectangle nobody has set.
constexpr int32_t kUnsetCorner = 2147483647;

// Module start-up: GDI+ is shut down at exit.
void InitGdiplusOutput();

Gdiplus::ARGB ColorRefToArgb(COLORREF colour);

void DrawLineGdiplus(Gdiplus::GpGraphics* graphics, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                     int32_t dashStyle, COLORREF colour);
// Closed (a polygon) when the first and last points are equal.
void DrawPolylineGdiplus(Gdiplus::GpGraphics* graphics, const POINT* points, int32_t count, int32_t width,
                         int32_t dashStyle, COLORREF colour);
void FillPolygonGdiplus(Gdiplus::GpGraphics* graphics, const POINT* points, int32_t count, COLORREF colour);
void DrawBeziersGdiplus(Gdiplus::GpGraphics* graphics, const POINT* points, int32_t count, int32_t width,
                        int32_t dashStyle, COLORREF colour);
// Filled at the radius when the fill colour is not -1, else outlined at
// radius + width.
void DrawCircleGdiplus(Gdiplus::GpGraphics* graphics, int32_t cx, int32_t cy, int32_t radius, int32_t width,
                       int32_t dashStyle, COLORREF penColour, COLORREF fillColour);
void DrawEllipseGdiplus(Gdiplus::GpGraphics* graphics, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                        int32_t dashStyle, COLORREF penColour, COLORREF fillColour);
// Nothing when x1 or x2 is the unset corner.
void DrawRectangleGdiplus(Gdiplus::GpGraphics* graphics, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                          int32_t dashStyle, COLORREF penColour, COLORREF fillColour);
// (x1, y1)..(x2, y2) inclusive, colour 1 at the top to colour 2 at the
// bottom.
void FillGradientRectGdiplus(Gdiplus::GpGraphics* graphics, COLORREF colour1, COLORREF colour2, int32_t x1, int32_t y1,
                             int32_t x2, int32_t y2);
// The device context's font; alignment 1 near, 3 far, else centred; the
// angle in degrees.
void DrawTextGdiplus(HDC dc, Gdiplus::GpGraphics* graphics, const WCHAR* text, int32_t x, int32_t y, int32_t alignment,
                     float angle, COLORREF colour);
int32_t MeasureTextGdiplus(HDC dc, Gdiplus::GpGraphics* graphics, float angle, const WCHAR* text, int32_t& width,
                           int32_t& height);

// Records an EMF+ dual metafile framed (0, 0, width, height) in pixels, into
// the file or in memory for an empty name; false, with nothing made, when
// recording cannot start.
bool BeginGdiplusMetafile(HDC reference, int32_t width, int32_t height, const WCHAR* fileName, void*& metafile,
                          Gdiplus::GpGraphics*& graphics);
// Disposes of the metafile, which completes and closes a file recording;
// the graphics it gave are deleted by the caller before.
void EndGdiplusMetafile(void*& metafile);
// The picture of an in-memory recording, for the clipboard: handed over
// once, to the caller; null on failure.
HENHMETAFILE GetGdiplusMetafileHandle(void*& metafile);

// Image-file codes: 0 JPEG, 1 GIF, 2 BMP, 3 TIFF, 4 TIFF uncompressed,
// 5 PNG.
constexpr int32_t kImageFileCodes = 6;
// The resolution written into image files, in dots per inch.
void SetImageResolution(int32_t dotsPerInch);
int32_t GetImageResolution();
// Writes the bitmap to the file. True when the whole file was written; on
// any failure false, and no file of that name is left behind (a file that
// stood there before is kept).
bool SaveBitmapAsImageFile(int32_t code, HBITMAP bitmap, const WCHAR* fileName);
// A logical palette of the 256 system palette entries; null when none.
HPALETTE CreateSystemPalette();
