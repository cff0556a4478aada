// Device contexts: what a context draws on, its clipping, and the mapping
// of logical to device coordinates.
#pragma once

#include "platform/gdi/objects.h"

namespace qvplatform::gdi {

// What drawing through a context reaches: pixels (bitmaps, windows, the
// screen) or a cairo page (printers). Device coordinates are those of the
// context; pixels[x + origin.x, y + origin.y] is device (x, y).
struct Target {
    PixelBuffer* pixels = nullptr;
    cairo_t* page = nullptr;
    POINT origin{0, 0};
    int width = 0; // device extent
    int height = 0;
};

// False (with the last error set) when the context has nothing to draw on:
// an information context, or a printer outside a page.
bool GetTarget(DcObject& dc, Target& target);
// Where drawing may touch, in device coordinates.
Region DrawableRegion(DcObject& dc, const Target& target);
// The extent of the device (for mirroring and caps).
SIZE DeviceSize(DcObject& dc);

// Logical to device. Results saturate to the 32-bit range, so that extreme
// values never wrap across the surface.
int SaturateToInt(double value);
double LogicalToDeviceX(const DcObject& dc, double x);
double LogicalToDeviceY(const DcObject& dc, double y);
// A point that names a pixel (SetPixel, line ends) and a point that names an
// edge between pixels (shape corners); they mirror differently.
POINT PixelToDevice(DcObject& dc, int x, int y);
POINT EdgeToDevice(DcObject& dc, int x, int y);
RECT RectToDevice(DcObject& dc, int left, int top, int right, int bottom);
// Scale of logical lengths (pen widths, font heights) to device lengths.
double LogicalToDeviceLength(const DcObject& dc, double length);

// The screen the host shows.
struct ScreenMetrics {
    int width = 0;
    int height = 0;
    int dpi = 96;
};
ScreenMetrics Screen();
PixelBuffer* ScreenSurface();

// Printer contexts: caps and life of their job (print.cpp).
int PrinterDeviceCaps(DcObject& dc, int index);
cairo_t* PrinterPage(DcObject& dc);
SIZE PrinterPageSize(DcObject& dc);

} // namespace qvplatform::gdi
