// Raster pictures of windows and the bitmap operations beside them.
//
// SaveWindowImage makes an off-screen bitmap of a window, either copied from
// the screen (the layer's composite of its own windows, with a 5-pixel
// margin of whatever lies around the window) or drawn by a paint procedure,
// and writes it as an image file or puts it on the clipboard.
// CaptureWindowToFile saves a screen picture of any window as BMP or PNG
// after asking for a name. The rest work on device contexts and bitmaps of
// 24 or 32 bits per pixel, whose pixels are blue, green, red (and a fourth
// byte) and whose scan line k is row k counted from the bottom: saving and
// restoring a rectangle, exchanging two colours inside one, and finding the
// box around the pixels that are not background.
//
// The colour exchange and the ink search read one scan line at a time into
// a buffer of one row, never the whole bitmap. User-interface thread only.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/gdi.h"
#include "platform/types.h"
#include "lang/graphs_ids.h"

// Kinds of SaveWindowImage.
enum WindowImageKind : int32_t {
    kWindowImageBmp = 0,
    kWindowImageGif = 1,
    kWindowImageTiffAtResolution = 2, // 24-bit TIFF, resolution fields rewritten afterwards
    kWindowImageTiff = 3,             // 24-bit TIFF
    kWindowImageTiffUncompressed = 4, // 24-bit TIFF, no compression
    kWindowImagePng = 5,
    kWindowImageJpeg = 6, // quality 100
};
constexpr int32_t kWindowImageKinds = 7;
// The margin of surroundings that a screen copy takes on every side.
constexpr int32_t kScreenCopyMargin = 5;

// Draws the picture into the memory device context (a bitmap compatible
// with the window's device context, width x height as the caller asked;
// the procedure is told width + 1). False when it drew nothing.
using WindowImagePainter = bool (*)(HWND window, HDC memoryDc, int32_t width, int32_t height, bool colour);

// Writes a picture of the window as an image file of the kind, or, for an
// empty or null file name, puts it on the clipboard (opened for the frame
// window, not emptied first, so the bitmap joins what a caller placed there
// just before). Without a paint procedure the picture is the screen under
// the window's outer rectangle grown by the margin on every side (width and
// height are then taken from the window); with one it is what the procedure
// draws at width x height. True when the whole file was written, or the
// bitmap is on the clipboard. False on any failure, and then no file of the
// name is left (one that stood there before is kept unless the kind's
// resolution rewrite failed on the new one), nothing is put on the
// clipboard, and when the bitmap itself could not be made the user is told
// (IDS_PICTURE_NOT_CREATED).
bool SaveWindowImage(int32_t kind, HWND window, WindowImagePainter paint, const WCHAR* fileName, int32_t width,
                     int32_t height, bool colour);

// What the capture takes from the frame above the graph framework. While
// it is empty no picture is saved: without a Save dialog CaptureWindowToFile
// answers false.
struct WindowCaptureServices {
    // The frame window: owner of the Save dialog and of the clipboard.
    HWND (*FrameWindow)() = nullptr;
    // Shows interface string id in the status bar; 0 the idle text.
    void (*SetStatusText)(uint32_t id) = nullptr;
    // The Save dialog of window pictures (filter 1 BMP, 2 PNG), starting in
    // the folder the options keep: true with the chosen full path in
    // fileName and the filter the user ended with in filterIndex.
    bool (*ChooseWindowPictureFile)(HWND owner, WideSpan fileName, uint32_t& filterIndex) = nullptr;
    // The remembered image filter index, shared with the graph window's
    // save-as command.
    uint32_t* ImageFilterIndex = nullptr;
};
void SetWindowCaptureServices(const WindowCaptureServices& services);
bool IsWindowCaptureServicesFilled();

// Saves a screen picture of the window: the window is brought to the top
// and painted, copied into two work files of the scratch-file service (a
// bitmap and a PNG), the Save dialog is shown and the file of the chosen
// kind is copied to the chosen name. Both work files go in every case.
// True when a picture was saved; false for no window, a cancelled dialog,
// services not set, or a failure (the user is told of a failed copy).
bool CaptureWindowToFile(HWND window);

// The paint procedure of graph export: renders the graph of the window
// being exported as a bitmap output at (0, 0). The graph window fills the
// renderer when it is built; until then nothing is drawn and false is
// answered, so that no export looks done.
using GraphBitmapRenderer = bool (*)(HWND window, HDC memoryDc, int32_t width, int32_t height, bool colour);
void SetGraphBitmapRenderer(GraphBitmapRenderer renderer);
bool PaintGraphBitmap(HWND window, HDC memoryDc, int32_t width, int32_t height, bool colour);

// The 40-byte header of the bitmap: width, height (positive: bottom-up),
// 1 plane, planes x bits per pixel, no compression, an image size of
// ((width + 7) / 8) x height x bits per pixel bytes (always enough for the
// rows), no important colours. False for a bitmap that is not 24 or 32 bits
// per pixel (the header is then unspecified) and for no bitmap.
bool GetBitmapInfoHeader(HBITMAP bitmap, BITMAPINFOHEADER& header);

// A new bitmap compatible with the device context holding a copy of the
// rectangle; null when the memory device context, the bitmap or the copy
// fails.
HBITMAP SaveScreenRect(HDC dc, const RECT& rect);
// Copies the saved bitmap back to the rectangle's top-left corner and
// deletes the bitmap; true when the copy succeeded.
bool RestoreScreenRect(HDC dc, HBITMAP saved, const RECT& rect);

// Inside the rectangle every pixel of exactly colour a becomes b and every
// pixel of exactly b becomes a (red, green and blue all equal). False, with
// nothing changed, when the device is not 24 or 32 bits per pixel or the
// memory bitmap or the row buffer cannot be had.
bool SwapColorsInRect(HDC dc, const RECT& rect, COLORREF a, COLORREF b);

// The box around the pixels of the bitmap that differ from the background,
// with margins: for ink whose first and last columns are x0 and x1 and
// whose top and bottom rows (from the top) are y0 and y1 the box is
// (x0 - 1, y0 - 1, x1 + 2, y1 + 3). The outermost rows and columns are not
// examined. False when every examined pixel is background, or the bitmap or
// the header is not 24 or 32 bits per pixel, or width and height are not
// the bitmap's.
bool FindInkBounds(HDC dc, HBITMAP bitmap, const BITMAPINFOHEADER& header, int32_t width, int32_t height,
                   COLORREF background, RECT& bounds);
// FindInkBounds with the bitmap's own header and white as background.
bool FindInkBoundsOnWhite(HDC dc, HBITMAP bitmap, int32_t width, int32_t height, RECT& bounds);
