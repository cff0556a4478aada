// Pictures of graph elements drawn by the project on every output: a
// scene is drawn through a context on a bitmap, into an SVG file rendered
// by rsvg-convert, into an EMF, an EMF+ recording and a WMF played back by
// our own player. The bitmap is held against a reference PNG reviewed once
// by eye; the other outputs against the bitmap within a tolerance that
// allows antialiasing and glyph differences but not a moved or missing
// shape.
#pragma once

#include <cstdint>
#include <string>

#include "app/graphs/draw_context.h"
#include "platform/gdi.h"
#include "tests/common/memory_bitmap.h"

namespace graph_pictures {

using Scene = void (*)(DrawContext* context);

// A white 32-bit bitmap selected into a memory device context.
struct Canvas : qvtest::MemoryBitmap {
    Canvas(int32_t width, int32_t height);
};

// Draws the scene onto the canvas through a context of the output kind:
// directly for the bitmap, through a recording played back for the
// metafiles, through the SVG writer and rsvg-convert for SVG (false when
// any step fails). Files are kept under the test's folder as name.*.
bool Render(Scene scene, const uint8_t* styleTable, uint8_t kind, Canvas& canvas, const std::string& name);

// Pixel for pixel against the reference PNG (written instead, and the
// test skipped, with QV_WRITE_REFERENCE set); the number of differing
// pixels.
int32_t CompareWithReference(Canvas& canvas, const std::string& referenceName);

// Ink pixels (far from white) of either picture with no ink within the
// radius in the other, as a share of all ink pixels of both.
double InkMismatch(const Canvas& a, const Canvas& b, int32_t radius);

void Save(const Canvas& canvas, const std::string& path);

// Plays a committed EMF fixture (under the test data folder) onto the
// canvas; false when it cannot be read or played.
bool PlayFixture(const std::string& relativePath, Canvas& canvas);

} // namespace graph_pictures
