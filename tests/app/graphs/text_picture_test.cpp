// Text at four rotations and three alignments, drawn by the project on a
// bitmap (held against a reference reviewed by eye), into SVG rendered by
// rsvg-convert, and into EMF, EMF+ and WMF played back by our own player:
// each output puts the same texts in the same places.
#include <gtest/gtest.h>

#include <string>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/text_drawing.h"
#include "common/command_output.h"
#include "common/test_folder.h"
#include "element_pictures.h"
#include "platform/gdiplus.h"
#include "tests/app/graphs/drawing_fixture.h"

namespace {

using graph_pictures::Canvas;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 200;

void TextScene(DrawContext* context)
{
    struct Label {
        int32_t rotation, alignment, x, y;
        const char16_t* text;
    };
    static const Label labels[] = {
        {0, 1, 10, 30, u"Left 0"},      {0, 2, 160, 30, u"Centre & <0>"}, {0, 3, 310, 30, u"Right 0"},
        {450, 1, 30, 190, u"Left 45"},  {450, 3, 140, 120, u"Right 45"},  {900, 1, 180, 190, u"Up 90"},
        {900, 2, 210, 120, u"Mid 90"},  {900, 3, 240, 60, u"Down 90"},    {1350, 1, 290, 190, u"At 135"},
    };
    SetDrawFont(context, u"DejaVu Sans", 2000, 0);
    for (const Label& label : labels) {
        if (label.rotation != context->rotation) SetTextRotation(context, label.rotation);
        DrawTextAt(context, label.alignment, label.x, label.y,
                   WideView(label.text, static_cast<uint32_t>(std::u16string_view(label.text).size())), 16);
    }
}

class TextPicture : public GraphDrawingTest {
protected:
};

TEST_F(TextPicture, BitmapMatchesTheReference)
{
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(TextScene, table_, kOutputBitmap, canvas, "text"));
    EXPECT_EQ(graph_pictures::CompareWithReference(canvas, "text_picture.png"), 0);
}

TEST_F(TextPicture, EveryOutputPutsTheTextsInTheSamePlaces)
{
    Canvas bitmap(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(TextScene, table_, kOutputBitmap, bitmap, "text"));
    struct Case {
        uint8_t kind;
        const char* name;
    };
    for (const Case c : {Case{kOutputSvg, "text-svg"}, Case{kOutputEmf, "text-emf"}, Case{kOutputEmfPlus, "text-emfplus"},
                         Case{kOutputWmf, "text-wmf"}}) {
        Canvas other(kWidth, kHeight);
        ASSERT_TRUE(graph_pictures::Render(TextScene, table_, c.kind, other, c.name)) << c.name;
        const double mismatch = graph_pictures::InkMismatch(bitmap, other, 3);
        graph_pictures::Save(other, qvtest::ConfigFolder() + "/" + c.name + ".png");
        // Other rasterisers shape the glyphs a little differently; a label
        // out of place or missing leaves far more ink unmatched.
        EXPECT_LT(mismatch, 0.08) << c.name;
    }
    // Outside readers take the files: the SVG validates, and wmf2svg
    // converts the WMF. Its own SVG is not held to parse here: it writes
    // the "&" and "<" of the labels unescaped.
    const std::string base = qvtest::ConfigFolder() + "/text";
    EXPECT_EQ(qvtest::CommandOutput("xmllint --noout '" + base + "-svg.svg' 2>&1"), "");
    EXPECT_EQ(qvtest::CommandOutput("wmf2svg -o '" + base + "-wmf.wmf.svg' '" + base + "-wmf.wmf' 2>&1"), "");
    const std::string converted = qvtest::ReadFile(base + "-wmf.wmf.svg");
    EXPECT_NE(converted.find("<svg"), std::string::npos);
    EXPECT_NE(converted.find("</svg>"), std::string::npos);
}

// The EMF and EMF+ files LibreOffice was shown once: peers/text.emf and
// peers/text_emfplus.emf, which "soffice --headless --convert-to png" drew
// as peers/*.libreoffice.png (reviewed beside our bitmap). They still play
// back to what we draw now.
TEST_F(TextPicture, TheFilesShownToLibreOfficeAreStillOurPicture)
{
    Canvas bitmap(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(TextScene, table_, kOutputBitmap, bitmap, "text"));
    for (const char* file : {"peers/text.emf", "peers/text_emfplus.emf"}) {
        Canvas played(kWidth, kHeight);
        ASSERT_TRUE(graph_pictures::PlayFixture(file, played)) << file;
        EXPECT_LT(graph_pictures::InkMismatch(bitmap, played, 3), 0.08) << file;
    }
}

} // namespace
