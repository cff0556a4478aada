// Building paths: figures of lines and cubic curves.
#include "platform/gdiplus/backend.h"

namespace qvplatform::gdiplus {

using Gdiplus::PointF;
using Gdiplus::REAL;

// Ops and points run in step: a Move or Line takes one point, a Curve three, a Close none, so
// readers walk both lists together.
void PathData::MoveTo(PointF p)
{
    ops.push_back(PathOp::Move);
    points.push_back(p);
    figureOpen = true;
}

void PathData::LineTo(PointF p)
{
    // With no figure open, as after Close, the point only starts one: the first of a run of calls
    // adds a Move, not a Line.
    if (!figureOpen) {
        MoveTo(p);
        return;
    }
    ops.push_back(PathOp::Line);
    points.push_back(p);
}

void PathData::CurveTo(PointF c1, PointF c2, PointF end)
{
    // The curve then starts on its own first control point.
    if (!figureOpen) MoveTo(c1);
    ops.push_back(PathOp::Curve);
    points.push_back(c1);
    points.push_back(c2);
    points.push_back(end);
}

void PathData::Close()
{
    // A second Close in a row adds nothing.
    if (!figureOpen) return;
    ops.push_back(PathOp::Close);
    figureOpen = false;
}

void PathData::AddPolygon(const PointF* p, size_t count)
{
    if (count == 0) return;
    // An earlier figure left open gets no Close op. One point gives just Move and Close.
    figureOpen = false;
    MoveTo(p[0]);
    for (size_t i = 1; i < count; ++i) LineTo(p[i]);
    Close();
}

void PathData::AddEllipse(double x, double y, double w, double h)
{
    // Four quarter curves from the rightmost point, clockwise on the screen;
    // the control distance is the usual 4/3 (sqrt 2 - 1) of the radius.
    const double k = 0.5522847498307936;
    // For x = 10, w = 20: rx = 10, cx = 20, and the outline starts at 30.
    const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    auto P = [](double px, double py) { return PointF(static_cast<REAL>(px), static_cast<REAL>(py)); };
    figureOpen = false;
    MoveTo(P(cx + rx, cy));
    CurveTo(P(cx + rx, cy + k * ry), P(cx + k * rx, cy + ry), P(cx, cy + ry));
    CurveTo(P(cx - k * rx, cy + ry), P(cx - rx, cy + k * ry), P(cx - rx, cy));
    CurveTo(P(cx - rx, cy - k * ry), P(cx - k * rx, cy - ry), P(cx, cy - ry));
    // Ends exactly on the starting point, so Close adds no edge of any length.
    CurveTo(P(cx + k * rx, cy - ry), P(cx + rx, cy - k * ry), P(cx + rx, cy));
    Close();
}

} // namespace qvplatform::gdiplus
