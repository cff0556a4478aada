// Device contexts: what a context draws on, its clipping, and the mapping
// of logical to device coordinates.
#pragma once

#include "platform/gdi/objects.h"

namespace qvplatform::gdi {

// Lines of text a printer page has been given and not drawn yet. A page of
// cells is thousands of short lines, and cairo gives every show its own
// recorded command, state, clip test and PDF text object; lines in one
// font and colour that need no clip are gathered and go out as one show,
// the same glyphs at the same places. Whatever else draws on the page
// draws them first (GetTarget), so the order of the drawing holds.
struct PendingPageText {
    cairo_scaled_font_t* font = nullptr; // referenced while lines are held
    COLORREF colour = 0;
    std::string utf8;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
};
// Draws the held lines on the page and lets them go (text.cpp).
void DrawPendingPageText(cairo_t* page, PendingPageText& pending);
// Lets the held lines go undrawn: the page is thrown away.
void DropPendingPageText(PendingPageText& pending);

// What drawing through a context reaches: pixels (bitmaps, windows, the
// screen) or a cairo page (printers). Device coordinates are those of the
// context; pixels[x + origin.x, y + origin.y] is device (x, y).
struct Target {
    PixelBuffer* pixels = nullptr;
    cairo_t* page = nullptr;
    // A printer page's held lines, when the target was got for text: the
    // text may join them; anything else drawn must draw them first.
    PendingPageText* pendingText = nullptr;
    POINT origin{0, 0};
    int width = 0; // device extent
    int height = 0;
};

// False (with the last error set) when the context has nothing to draw on:
// an information context, or a printer outside a page. A printer page's
// held lines are drawn first, unless the target is got for text, which
// may add to them.
bool GetTarget(DcObject& dc, Target& target, bool forText = false);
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
// The page with its held lines drawn; or, for text, as it stands, with
// its held lines.
cairo_t* PrinterPage(DcObject& dc);
cairo_t* PrinterPageForText(DcObject& dc, PendingPageText*& pending);
SIZE PrinterPageSize(DcObject& dc);

} // namespace qvplatform::gdi
