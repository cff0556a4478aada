// Rich labels with every formatting word the reader draws (bold, italic,
// underline, fonts from the font table, superscript and subscript, Symbol
// letters, character words, bytes of a code page, right-to-left text and a
// rotated label), drawn by the project on a bitmap (held against a
// reference reviewed by eye), into SVG (validated by xmllint, rendered by
// rsvg-convert) and into EMF+ played back by our own player: every output
// puts the same runs in the same places.
#include <gtest/gtest.h>

#include <string>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/rich_text.h"
#include "common/command_output.h"
#include "common/test_folder.h"
#include "element_pictures.h"
#include "platform/gdiplus.h"
#include "tests/app/graphs/drawing_fixture.h"

namespace {

using graph_pictures::Canvas;

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 320;
constexpr int32_t kSizeCode = 2400;

void RichScene(DrawContext* context)
{
    struct Label {
        int32_t rotation, alignment, x, y;
        const char16_t* text;
    };
    static const Label labels[] = {
        {0, 1, 10, 40,
         u"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fcharset0 DejaVu Sans;}{\\f1\\froman\\fcharset0 DejaVu Serif;}"
         u"{\\f2\\ftech\\fcharset2 Symbol;}}{\\*\\generator Riched20;}\\f0 Plain {\\b bold} {\\i italic} "
         u"{\\ul underlined}\\ulnone\\par {\\f1 Serif} {\\f2 abcDS \\'b1\\'b3}\\bullet\\u8730?}"},
        {0, 2, 240, 130, u"{\\rtf1 x{\\up6 2} + y{\\dn6 ij} \\emdash  \\ldblquote q\\rdblquote  {\\b\\i b}{\\b0 n}}"},
        {0, 3, 470, 180, u"{\\rtf1 \\u1513?\\u1500?\\u1493?\\u1501? {\\b \\u1506?\\u1493?\\u1500?\\u1501?} 42}"},
        {0, 1, 10, 230, u"{\\rtf1{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0\\'cf\\'f0\\'e8\\'ec\\'e5\\'f0 \\'e1}"},
        {0, 2, 240, 280, u"Plain label\rsecond line"},
        {900, 2, 460, 110, u"{\\rtf1 Up {\\b bold}{\\up6 2}}"},
    };
    for (const Label& label : labels) {
        SetTextRotation(context, label.rotation);
        RecreateDrawFont(context, kSizeCode, label.rotation);
        DrawLabelText(context, label.alignment, kSizeCode, label.x, label.y,
                      WideView(label.text, static_cast<uint32_t>(std::u16string_view(label.text).size())), 16);
    }
    SetTextRotation(context, 0);
}

class RichTextPicture : public GraphDrawingTest {
protected:
};

TEST_F(RichTextPicture, BitmapMatchesTheReference)
{
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(RichScene, table_, kOutputBitmap, canvas, "rich-text"));
    EXPECT_EQ(graph_pictures::CompareWithReference(canvas, "rich_text_picture.png"), 0);
}

TEST_F(RichTextPicture, SvgAndEmfPlusPutTheRunsInTheSamePlaces)
{
    Canvas bitmap(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(RichScene, table_, kOutputBitmap, bitmap, "rich-text"));
    struct Case {
        uint8_t kind;
        const char* name;
    };
    for (const Case c : {Case{kOutputSvg, "rich-text-svg"}, Case{kOutputEmfPlus, "rich-text-emfplus"}}) {
        Canvas other(kWidth, kHeight);
        ASSERT_TRUE(graph_pictures::Render(RichScene, table_, c.kind, other, c.name)) << c.name;
        graph_pictures::Save(other, qvtest::ConfigFolder() + "/" + c.name + ".png");
        // Other rasterisers shape the glyphs a little differently; a run
        // out of place or missing leaves far more ink unmatched.
        EXPECT_LT(graph_pictures::InkMismatch(bitmap, other, 3), 0.08) << c.name;
    }
    const std::string svg = qvtest::ConfigFolder() + "/rich-text-svg.svg";
    EXPECT_EQ(qvtest::CommandOutput("xmllint --noout '" + svg + "' 2>&1"), "");
    // One text element for each run drawn.
    const std::string written = qvtest::ReadFile(svg);
    size_t texts = 0;
    for (size_t at = written.find("<text"); at != std::string::npos; at = written.find("<text", at + 1)) ++texts;
    EXPECT_GE(texts, 20u);
}

} // namespace
