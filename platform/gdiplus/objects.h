// The objects behind the flat calls' opaque pointers.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/gdiplus.h"
#include "platform/gdiplus/backend.h"
#include "platform/gdiplus/session.h"

namespace qvplatform::gdiplus {
class MetafileRecording;
}

namespace Gdiplus {

struct GpGraphics {
    std::unique_ptr<qvplatform::gdiplus::GraphicsBackend> backend;
    qvplatform::gdiplus::DrawState state;
    std::vector<std::pair<GraphicsState, qvplatform::gdiplus::DrawState>> saved;
    GraphicsState nextState = 1;
    bool lent = false;
    // The path of the shape a call draws (an ellipse, a polygon), kept so
    // that its storage serves call after call.
    qvplatform::gdiplus::PathData shape;
};
// A bitmap: 0xAARRGGBB pixels, top row first. While a graphics object draws
// on it, `canvas` (premultiplied, cairo's layout) holds the newer pixels;
// readers of `pixels` bring them back first (SyncPixels). A metafile has
// no pixels: `metafile` is its recording.
struct GpImage {
    int width = 0;
    int height = 0;
    std::vector<ARGB> pixels;
    REAL dpiX = 96.0f;
    REAL dpiY = 96.0f;
    cairo_surface_t* canvas = nullptr;
    bool canvasNewer = false;
    std::shared_ptr<qvplatform::gdiplus::MetafileRecording> metafile;
    GpImage() = default;
    GpImage(const GpImage&) = delete;
    GpImage& operator=(const GpImage&) = delete;
    ~GpImage();
};
struct GpPen {
    qvplatform::gdiplus::PenData data;
};
struct GpBrush {
    qvplatform::gdiplus::BrushData data;
};
struct GpPath {
    qvplatform::gdiplus::PathData data;
};

} // namespace Gdiplus

namespace Gdiplus {

struct GpFont {
    LOGFONTW logFont{};
};
struct GpStringFormat {
    INT flags = 0;
    StringAlignment align = StringAlignmentNear;
    StringAlignment lineAlign = StringAlignmentNear;
};

} // namespace Gdiplus

namespace qvplatform::gdiplus {

// The checks every call on a graphics object makes first.
inline Gdiplus::Status Usable(Gdiplus::GpGraphics* g)
{
    if (!qvplatform::gdiplus::SessionOpen()) return Gdiplus::GdiplusNotInitialized;
    if (!g) return Gdiplus::InvalidParameter;
    if (g->lent) return Gdiplus::ObjectBusy;
    return Gdiplus::Ok;
}

// The canvas a graphics object draws a bitmap on, made on first use.
cairo_surface_t* CanvasOf(Gdiplus::GpImage& image);
// Brings a canvas's pixels back into the bitmap's own.
void SyncPixels(Gdiplus::GpImage& image);

} // namespace qvplatform::gdiplus
