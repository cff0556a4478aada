// What the tests of the frames and plot elements share: GDI+ started, the
// default colour scheme, a graph record set up as a procedure sets one up
// (DejaVu Sans, a text size, both axes chosen by the nice scale), a
// drawing context on a bitmap, and the elements a scene wrote into SVG,
// read back as numbers (the SVG writer puts one element on each line).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "element_pictures.h"

namespace frame_fixtures {

// The record the scenes draw (function-pointer scenes cannot capture).
extern GraphRecord g_graph;

// A record with the test font and size and the default style table, both
// axes from the nice scale of the bounds.
void PrepareGraph(GraphRecord& graph, const uint8_t* styleTable, double xMin, double xMax, double yMin, double yMax);

class FrameTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The record's own style table.
    uint8_t* table() { return GraphStyleTable(g_graph); }
    ULONG_PTR token_ = 0;
    // The default colour scheme the record starts from.
    uint8_t scheme_[kElementStyleTableSize] = {};
};

// A context of the output kind on the canvas's device context, in the
// record's font at its text size, as the graph window makes it.
DrawContext* MakeContext(graph_pictures::Canvas& canvas, uint8_t kind = kOutputBitmap);

// The elements of an SVG file, one per line.
struct SvgElement {
    std::string kind; // "line", "polyline", "rect", "ellipse", "text"
    std::vector<int32_t> numbers; // x1 y1 x2 y2 / points / x y w h / cx cy rx ry / x y
    std::string stroke;
    std::string fill;
    std::string text;
};
// Draws the scene into name.svg (under the test's folder) and reads it back;
// the file is checked by xmllint too.
std::vector<SvgElement> DrawSvg(graph_pictures::Scene scene, int32_t width, int32_t height, const std::string& name);
std::vector<SvgElement> Only(const std::vector<SvgElement>& all, const std::string& kind);
// The texts of the text elements, in drawing order.
std::vector<std::string> Texts(const std::vector<SvgElement>& all);

} // namespace frame_fixtures
