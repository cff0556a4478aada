// What a graphics object hands on for each drawing call: the shape in world
// coordinates, the pen or brush, and the state it is drawn under. Drawing on
// pixels is one backend; recording a metafile is another, given the same
// calls in the same order, so that a recorded picture replays what was drawn.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdiplus.h"

namespace qvplatform::gdiplus {

enum class PathOp : uint8_t { Move, Line, Curve, Close };

// A path as moves, lines, cubic curves (three points each) and closes.
struct PathData {
    Gdiplus::FillMode fillMode = Gdiplus::FillModeAlternate;
    std::vector<PathOp> ops;
    std::vector<Gdiplus::PointF> points; // one per Move or Line, three per Curve
    bool figureOpen = false;

    void MoveTo(Gdiplus::PointF p);
    void LineTo(Gdiplus::PointF p); // starts a figure when none is open
    void CurveTo(Gdiplus::PointF c1, Gdiplus::PointF c2, Gdiplus::PointF end);
    void Close();
    void AddEllipse(double x, double y, double w, double h);
    void AddPolygon(const Gdiplus::PointF* p, size_t count);
};

struct PenData {
    Gdiplus::ARGB colour = 0xFF000000u;
    double width = 1.0;
    Gdiplus::Unit unit = Gdiplus::UnitWorld;
    Gdiplus::DashStyle dash = Gdiplus::DashStyleSolid;
    Gdiplus::LineJoin join = Gdiplus::LineJoinMiter;
};

struct BrushData {
    enum class Kind { Solid, LinearGradient } kind = Kind::Solid;
    Gdiplus::ARGB colour = 0xFF000000u; // solid, and the first colour of a gradient
    Gdiplus::ARGB colour2 = 0xFF000000u;
    Gdiplus::RectF rect;
    Gdiplus::LinearGradientMode mode = Gdiplus::LinearGradientModeHorizontal;
    Gdiplus::WrapMode wrap = Gdiplus::WrapModeTile;
};

// A string laid out at a point or in a rectangle, in the font a device
// context had selected. `size` is the string's extent by the GDI's metrics.
struct TextData {
    std::u16string text;
    LOGFONTW font{};
    Gdiplus::RectF layout;
    Gdiplus::StringAlignment align = Gdiplus::StringAlignmentNear;
    Gdiplus::StringAlignment lineAlign = Gdiplus::StringAlignmentNear;
    bool rightToLeft = false;
    double width = 0, height = 0, ascent = 0;
    BrushData brush;
};

// The state a call is drawn under. `world` maps world to page coordinates,
// `page` page to device pixels of the context; `clip` polygons are device
// coordinates, all of which a pixel must lie in.
struct DrawState {
    cairo_matrix_t world;
    double pageScale = 1.0;
    Gdiplus::Unit unit = Gdiplus::UnitDisplay;
    Gdiplus::SmoothingMode smoothing = Gdiplus::SmoothingModeNone;
    std::vector<std::vector<Gdiplus::PointF>> clip;
};

class GraphicsBackend {
public:
    virtual ~GraphicsBackend() = default;
    virtual Gdiplus::Status Fill(const DrawState& state, const PathData& path, const BrushData& brush) = 0;
    virtual Gdiplus::Status Stroke(const DrawState& state, const PathData& path, const PenData& pen) = 0;
    virtual Gdiplus::Status Text(const DrawState& state, const TextData& text) = 0;
    // The device context is lent to GDI calls and given back: what was drawn
    // before must be on the context first, what follows after.
    virtual Gdiplus::Status LendDc(HDC& dc) = 0;
    virtual Gdiplus::Status ReturnDc(HDC dc) = 0;
    // State changes (smoothing, transforms, clip, save and restore) as they
    // happen, for backends that write them down; drawing backends read the
    // state passed with each call instead.
    virtual void StateChanged(const DrawState&) {}
};

// Draws with cairo on the pixels (or printer page) of a device context.
std::unique_ptr<GraphicsBackend> MakeDcBackend(HDC dc);

// Draws with cairo on a bitmap's pixels; the bitmap outlives the backend.
std::unique_ptr<GraphicsBackend> MakeImageBackend(Gdiplus::GpImage* image);
// Recording a metafile: MakeMetafileBackend in platform/gdiplus/metafile.h.

// The face the GDI picks for a font and the em size in pixels it draws it at.
bool ResolveFace(const LOGFONTW& font, std::string& face, double& em);

} // namespace qvplatform::gdiplus
