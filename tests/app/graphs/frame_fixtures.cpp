/*
 * Prepares the shared graph record, GDI+ and drawing contexts for graph tests, and turns the SVG
 * that a scene writes back into element records. SetUp fills g_graph, MakeContext takes font, text
 * size and style table from it, and DrawSvg runs a scene through such a context. The SVG file is
 * begun before the context exists, ended after the context is freed, and only then read. Reading
 * goes line by line and knows an element by how its line starts.
 */
#include "frame_fixtures.h"

#include <cstdlib>
#include <regex>
#include <sstream>

#include "app/base/number_format.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/svg_writer.h"
#include "common/command_output.h"
#include "common/test_folder.h"
#include "platform/gdiplus.h"

namespace frame_fixtures {

GraphRecord g_graph{};

// Starts from an empty record, so nothing of an earlier picture survives. Callers therefore set
// titles, style bits and reference values after this call, not before.
void PrepareGraph(GraphRecord& graph, const uint8_t* styleTable, double xMin, double xMax, double yMin, double yMax)
{
    graph = GraphRecord{};
    LOGFONTW font{};
    const std::u16string face = u"DejaVu Sans";
    // Only the 11 characters of the name are copied; the terminating null comes from the zeroed
    // LOGFONTW, so a name must stay shorter than the 32 units of lfFaceName.
    for (size_t i = 0; i < face.size(); ++i) font.lfFaceName[i] = face[i];
    font.lfWeight = 400;
    SetRecordFont(graph, kGraphFontOffset, font);
    SetRecordInt32(graph, kTextSizeOffset, 2200);
    for (uint32_t i = 0; i < kElementStyleTableSize; ++i) GraphStyleTable(graph)[i] = styleTable[i];
    // Writes the missing-value marker over the zeros left by clearing. The doubles lie 8 bytes
    // apart, so slot 3 is 24 bytes past the X offset.
    for (uint32_t slot = 0; slot < 2 * kReferenceValueSlots; ++slot)
        SetRecordDouble(graph, kXReferenceValuesOffset + 8 * slot, kGraphMissingValue);
    ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, xMin, xMax, graph);
    ChooseNiceAxisScale(0, kAxisArgumentY, false, false, -1, yMin, yMax, graph);
}

// A failed GDI+ start returns from here at once; googletest then skips the test body but still
// runs TearDown.
void FrameTest::SetUp()
{
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    ResetGraphFormattingDefaults();
    // scheme_ has to be filled before PrepareGraph copies it into the record below.
    GetGraphColorScheme(1, scheme_);
    NumberFormat = {u'.', 0, u','};
    SetAxisRightToLeftSource(nullptr);
    PrepareGraph(g_graph, scheme_, 0, 10, 0, 100);
}

void FrameTest::TearDown()
{
    // A test may have installed its own direction source; clearing it keeps the next test left to
    // right.
    SetAxisRightToLeftSource(nullptr);
    GdiplusShutdown(token_);
}

// Needs g_graph prepared first. The caller frees the result with FreeDrawContext and keeps the
// canvas alive until then, because the context draws on the canvas's device context. Returns null
// when no context could be created.
DrawContext* MakeContext(graph_pictures::Canvas& canvas, uint8_t kind)
{
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, canvas.dc, GraphStyleTable(g_graph), canvas.width, canvas.height);
    if (context == nullptr) return nullptr;
    context->outputKind = kind;
    context->colourFlag = 1;
    GetRecordFont(g_graph, kGraphFontOffset, context->fontDescription);
    // The font description goes in first, since this call is handed just the context and the text
    // size.
    RecreateDrawFont(context, GetRecordInt32(g_graph, kTextSizeOffset), 0);
    return context;
}

namespace {

// Takes the value between single quotes: x1='12' gives "12" for the name x1. A missing attribute
// gives an empty string, which std::atoi in DrawSvg turns into 0.
std::string Attribute(const std::string& line, const std::string& name)
{
    const std::regex pattern(name + "='([^']*)'");
    std::smatch match;
    return std::regex_search(line, match, pattern) ? match[1].str() : std::string();
}

// Reads up to the next semicolon or quote: from "stroke-width:2;stroke:red;fill:none" the name
// stroke gives "red", because the colon must follow the name directly.
std::string StyleValue(const std::string& line, const std::string& name)
{
    const std::regex pattern(name + ":([^;']*)");
    std::smatch match;
    return std::regex_search(line, match, pattern) ? match[1].str() : std::string();
}

// Separators do not matter: "10,20 30,-5" gives 10, 20, 30, -5. Coordinates must be whole numbers,
// as 1.5 would come back as 1 and 5.
std::vector<int32_t> Numbers(const std::string& text)
{
    std::vector<int32_t> numbers;
    const std::regex number("-?[0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::atoi(it->str().c_str()));
    return numbers;
}

// The scene drawn, with a context of its own on a measuring device context.
graph_pictures::Scene g_scene = nullptr;

} // namespace

// Problems are reported as non-fatal failures with an empty list returned, since googletest's
// fatal assertions need a void function.
std::vector<SvgElement> DrawSvg(graph_pictures::Scene scene, int32_t width, int32_t height, const std::string& name)
{
    std::vector<SvgElement> elements;
    const std::string path = qvtest::ConfigFolder() + "/" + name + ".svg";
    const std::u16string file(path.begin(), path.end());
    if (!BeginSvgFile(WideView(file.data(), static_cast<uint32_t>(file.size())), width, height)) {
        ADD_FAILURE() << "no SVG file " << path;
        return elements;
    }
    graph_pictures::Canvas measuring(width, height);
    DrawContext* context = MakeContext(measuring, kOutputSvg);
    if (context == nullptr) {
        ADD_FAILURE() << "no context";
        return elements;
    }
    g_scene = scene;
    g_scene(context);
    FreeDrawContext(context);
    EXPECT_TRUE(EndSvgFile());
    // xmllint prints nothing for well-formed XML, and 2>&1 brings its error messages into the
    // compared text.
    EXPECT_EQ(qvtest::CommandOutput("xmllint --noout '" + path + "' 2>&1"), "");
    std::istringstream in(qvtest::ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        SvgElement e;
        if (line.rfind("<line", 0) == 0) {
            e.kind = "line";
            for (const char* a : {"x1", "y1", "x2", "y2"}) e.numbers.push_back(std::atoi(Attribute(line, a).c_str()));
        } else if (line.rfind("<polyline", 0) == 0) {
            e.kind = "polyline";
            e.numbers = Numbers(Attribute(line, "points"));
        } else if (line.rfind("<rect", 0) == 0) {
            e.kind = "rect";
            for (const char* a : {"x", "y", "width", "height"}) e.numbers.push_back(std::atoi(Attribute(line, a).c_str()));
        } else if (line.rfind("<ellipse", 0) == 0) {
            e.kind = "ellipse";
            for (const char* a : {"cx", "cy", "rx", "ry"}) e.numbers.push_back(std::atoi(Attribute(line, a).c_str()));
        } else if (line.rfind("<text", 0) == 0) {
            e.kind = "text";
            for (const char* a : {"x", "y"}) e.numbers.push_back(std::atoi(Attribute(line, a).c_str()));
            const size_t open = line.find('>');
            const size_t close = line.rfind("</text>");
            // Keeps what stands between the first '>' and the closing tag, with any XML escapes
            // left as written: "&amp;" is not turned back into "&".
            if (open != std::string::npos && close != std::string::npos && close > open)
                e.text = line.substr(open + 1, close - open - 1);
            e.fill = Attribute(line, "fill");
        } else {
            continue;
        }
        // Text took its fill from the attribute above; shapes look in the style first and fall
        // back to the attribute.
        if (e.kind != "text") {
            e.stroke = StyleValue(line, "stroke");
            e.fill = StyleValue(line, "fill");
            if (e.fill.empty()) e.fill = Attribute(line, "fill");
        }
        elements.push_back(e);
    }
    return elements;
}

std::vector<SvgElement> Only(const std::vector<SvgElement>& all, const std::string& kind)
{
    std::vector<SvgElement> some;
    for (const SvgElement& e : all)
        if (e.kind == kind) some.push_back(e);
    return some;
}

std::vector<std::string> Texts(const std::vector<SvgElement>& all)
{
    std::vector<std::string> texts;
    for (const SvgElement& e : all)
        if (e.kind == "text") texts.push_back(e.text);
    return texts;
}

} // namespace frame_fixtures
