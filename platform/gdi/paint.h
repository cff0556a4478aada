// The one way pixels change: every drawing call reduces its shape to an
// area of device pixels (a region, or a coverage mask for text) and paints
// it here with the context's raster operation, inside the drawable region.
// Printer pages take the same areas as cairo paths.
#pragma once

#include <functional>

#include "platform/gdi/dc.h"

namespace qvplatform::gdi {

// The colour a brush gives device pixel (x, y); false where a hatched brush
// leaves the pixel alone (transparent background).
bool BrushColourAt(const DcObject& dc, const BrushObject& brush, int x, int y, COLORREF& colour);
bool IsNullBrush(const BrushObject* brush);
COLORREF PenColour(const DcObject& dc, const PenObject& pen);
COLORREF SolidBrushColour(const DcObject& dc, const BrushObject& brush);
// The brush as the source of a page's drawing: its colour, or a pattern
// brush's tile repeated from the brush origin.
void SetPageBrushSource(cairo_t* cr, const DcObject& dc, const BrushObject& brush);

// Paints `area` (device coordinates) with the brush under the binary
// raster operation `rop2`.
void FillArea(DcObject& dc, Target& target, const Region& area, const BrushObject& brush, int rop2);
void PaintArea(DcObject& dc, Target& target, const Region& area, COLORREF colour, int rop2);
// A ternary raster operation with the brush as pattern (PatBlt).
void PatternArea(DcObject& dc, Target& target, const Region& area, const BrushObject* brush, unsigned rop3);

// Outlines with the selected pen. Points are device coordinates of pixels;
// the last point of an open line is not drawn.
void StrokeLines(DcObject& dc, Target& target, const std::vector<POINT>& points, bool closed);
// Polylines, each as StrokeLines would draw it (closed or not); on a page
// all of them are one stroke.
void StrokePolylines(DcObject& dc, Target& target, const std::vector<std::vector<POINT>>& lines, bool closed);
// Shapes cairo describes (ellipses, arcs); `path` builds the path in device
// coordinates of pixel edges.
using PathBuilder = std::function<void(cairo_t*)>;
void StrokeShape(DcObject& dc, Target& target, const PathBuilder& path);
Region FillShapeRegion(const PathBuilder& path, const RECT& limit, int fillMode);

// Whether the box (device coordinates) lies inside one rectangle of the
// region. A page's drawing there needs no clip: a clip costs the page's
// content a clip path and a new group for every drawing call.
bool InsideOneRect(const Region& region, double left, double top, double right, double bottom);

// Text and other coverage: an A8 mask whose pixel (0, 0) lies at device
// (x, y), blended in `colour`.
void BlendMask(DcObject& dc, Target& target, cairo_surface_t* mask, int x, int y, COLORREF colour);

} // namespace qvplatform::gdi
