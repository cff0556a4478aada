// Bitmap files and pictures of windows: the layer's own calls for saving
// what a bitmap or a window shows, and for reading bitmap files back.
#pragma once

#include "platform/gdi.h"

#define QV_IMAGE_BMP 0
#define QV_IMAGE_PNG 1       // opaque: alpha is not kept
#define QV_IMAGE_PNG_ALPHA 2 // the alpha of 32-bit pixels (premultiplied) kept

QV_EXTERN_C_BEGIN

// Writes the bitmap as a BMP file (its own depth; 16-bit pixels as 24) or a
// PNG file. FALSE with the last error set when it cannot be written.
QVPLATFORM_API BOOL QvSaveBitmapFile(HBITMAP bitmap, LPCWSTR path, int format);
// Reads a BMP or PNG file (told apart by content) into a DIB section.
QVPLATFORM_API HBITMAP QvLoadBitmapFile(LPCWSTR path);

// Renders a window and its visible children into a 32-bit picture and
// saves it as PNG, without any display.
QVPLATFORM_API BOOL QvSaveWindowPicture(HWND window, LPCWSTR path);

QV_EXTERN_C_END
