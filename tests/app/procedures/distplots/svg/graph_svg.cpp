/*
 * Renders a graph window into an SVG file, parses that file with libxml2 and flattens the element
 * tree into a list of shapes that tests can filter. The file has to be closed by EndSvgFile before
 * it is parsed. Failures are recorded with ADD_FAILURE, so the running test goes on with an empty
 * list. The filters return copies in the order of their input, so they can be chained.
 */
#include "graph_svg.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>

#include "app/base/bounded_strings.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/svg_writer.h"
#include "platform/gdi.h"

namespace distplots_svg {

namespace {

// A null pointer becomes an empty string, since building a std::string from null is undefined.
std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : std::string(); }

// Walks siblings in the loop and children by recursion, adding a parent before its children, which
// keeps document order. A shape inside a group does not take over the group's attributes.
void Collect(xmlNode* node, std::vector<SvgShape>& shapes)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        SvgShape shape;
        shape.name = Text(node->name);
        for (xmlAttr* a = node->properties; a; a = a->next) {
            // libxml2 allocates this string for the caller, so it is copied and then freed.
            xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
            shape.attributes[Text(a->name)] = Text(value);
            xmlFree(value);
        }
        if (shape.name == "text") {
            xmlChar* content = xmlNodeGetContent(node);
            shape.text = Text(content);
            xmlFree(content);
        }
        if (shape.name != "svg" && shape.name != "g") shapes.push_back(shape);
        Collect(node->children, shapes);
    }
}

} // namespace

double SvgShape::Number(const std::string& attribute) const
{
    const auto it = attributes.find(attribute);
    // atof reads a leading number and ignores the rest, so "12.5px" gives 12.5.
    return it == attributes.end() ? 0.0 : std::atof(it->second.c_str());
}

const std::string& SvgShape::Attribute(const std::string& attribute) const
{
    // Static, so the returned reference outlives the call.
    static const std::string none;
    const auto it = attributes.find(attribute);
    return it == attributes.end() ? none : it->second;
}

std::vector<SvgShape> RenderGraphSvg(HWND window, int32_t width, int32_t height, const std::string& path)
{
    std::vector<SvgShape> shapes;
    GraphWindowState* state = window && IsWindow(window) ? GetGraphWindowState(window) : nullptr;
    if (!state) {
        ADD_FAILURE() << "no graph window";
        return shapes;
    }
    // Widens char by char without decoding, so the path has to be ASCII.
    const std::u16string file(path.begin(), path.end());
    if (!BeginSvgFile(WideView(file.data(), static_cast<uint32_t>(file.size())), width, height)) {
        ADD_FAILURE() << "no SVG file " << path;
        return shapes;
    }
    // The SVG context measures its texts on a bitmap of the picture's size.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a 1x1 monochrome bitmap.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    int32_t hit = 0;
    RenderGraph(WholeGraphRequest(window, dc, kOutputSvg, width, height), state, hit);
    // GDI cannot delete a bitmap while it is selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    if (!EndSvgFile()) {
        ADD_FAILURE() << "the SVG file was not finished";
        return shapes;
    }
    xmlDoc* document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (!document) {
        ADD_FAILURE() << "libxml2 cannot read " << path;
        return shapes;
    }
    xmlNode* root = xmlDocGetRootElement(document);
    if (!root || Text(root->name) != "svg") ADD_FAILURE() << "no svg root in " << path;
    else Collect(root->children, shapes);
    xmlFreeDoc(document);
    return shapes;
}

std::vector<SvgShape> Named(const std::vector<SvgShape>& shapes, const std::string& name)
{
    std::vector<SvgShape> named;
    for (const SvgShape& s : shapes)
        if (s.name == name) named.push_back(s);
    return named;
}

// Compares text exactly, so "1" does not match "1.0". An empty value also matches shapes without
// the attribute.
std::vector<SvgShape> With(const std::vector<SvgShape>& shapes, const std::string& attribute,
                           const std::string& value)
{
    std::vector<SvgShape> with;
    for (const SvgShape& s : shapes)
        if (s.Attribute(attribute) == value) with.push_back(s);
    return with;
}

} // namespace distplots_svg
