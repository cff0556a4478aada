// The picture of a graph window read back from SVG, for the tests of the
// distribution plots: the window's whole graph rendered as its paint draws
// it into an SVG file through the graph framework's SVG output, and the file
// parsed with libxml2 into its drawing elements in drawing order, each with
// its attributes. Tests find bars, boxes and markers among them by element
// name and by the style they gave the graph record.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

namespace distplots_svg {

struct SvgShape {
    std::string name; // "line", "rect", "ellipse", "polyline", "polygon", "text", ...
    std::map<std::string, std::string> attributes;
    std::string text; // the content of a text element
    // The attribute as a number; 0 when it is missing or no number.
    double Number(const std::string& attribute) const;
    bool Has(const std::string& attribute) const { return attributes.count(attribute) != 0; }
    const std::string& Attribute(const std::string& attribute) const;
};

// Renders the graph of the window, width x height device pixels, into the
// SVG file at path and reads it back; empty, with a failure of the running
// test, when it could not be written or parsed.
std::vector<SvgShape> RenderGraphSvg(HWND window, int32_t width, int32_t height, const std::string& path);
// The shapes of one element name, in drawing order.
std::vector<SvgShape> Named(const std::vector<SvgShape>& shapes, const std::string& name);
// The shapes whose attribute has the value.
std::vector<SvgShape> With(const std::vector<SvgShape>& shapes, const std::string& attribute,
                           const std::string& value);

} // namespace distplots_svg
