// The objects behind the flat calls' opaque pointers.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/gdiplus.h"
#include "platform/gdiplus/backend.h"
#include "platform/gdiplus/session.h"

namespace Gdiplus {

struct GpGraphics {
    std::unique_ptr<qvplatform::gdiplus::GraphicsBackend> backend;
    qvplatform::gdiplus::DrawState state;
    std::vector<std::pair<GraphicsState, qvplatform::gdiplus::DrawState>> saved;
    GraphicsState nextState = 1;
    bool lent = false;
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

} // namespace qvplatform::gdiplus
