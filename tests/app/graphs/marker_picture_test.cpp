// Every marker symbol at three sizes, drawn by the project on a bitmap
// (held against a reference reviewed by eye), into SVG rendered by
// rsvg-convert, and into EMF, EMF+ and WMF played back by our own player:
// each output draws the same shapes in the same places.
#include <gtest/gtest.h>

#include <string>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/markers.h"
#include "common/command_output.h"
#include "common/test_folder.h"
#include "element_pictures.h"
#include "platform/gdiplus.h"
#include "tests/app/graphs/drawing_fixture.h"

namespace {

using graph_pictures::Canvas;

constexpr int32_t kWidth = 560;
constexpr int32_t kHeight = 100;

// Row by size factor, column by symbol; the first series' colours (outline
// 600, fill 400).
void MarkerScene(DrawContext* context)
{
    context->styleTable[kMarkerSizeEntry] = 30;
    const double factors[] = {0.6, 1.0, 1.6};
    for (int32_t row = 0; row < 3; ++row) {
        for (int32_t symbol = 0; symbol < kMarkerSymbolCount; ++symbol) {
            const POINT at{12 + symbol * 22, 16 + row * 32};
            DrawMarkersScaled(context, &at, 1, symbol, 600, factors[row], false);
        }
    }
}

class MarkerPicture : public GraphDrawingTest {
protected:
};

TEST_F(MarkerPicture, BitmapMatchesTheReference)
{
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(MarkerScene, table_, kOutputBitmap, canvas, "markers"));
    EXPECT_EQ(graph_pictures::CompareWithReference(canvas, "marker_picture.png"), 0);
}

TEST_F(MarkerPicture, EveryOutputDrawsTheSameShapes)
{
    Canvas bitmap(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(MarkerScene, table_, kOutputBitmap, bitmap, "markers"));
    struct Case {
        uint8_t kind;
        const char* name;
    };
    for (const Case c : {Case{kOutputSvg, "markers-svg"}, Case{kOutputEmf, "markers-emf"},
                         Case{kOutputEmfPlus, "markers-emfplus"}, Case{kOutputWmf, "markers-wmf"}}) {
        Canvas other(kWidth, kHeight);
        ASSERT_TRUE(graph_pictures::Render(MarkerScene, table_, c.kind, other, c.name)) << c.name;
        // Antialiased and aliased edges differ by a pixel; a shape moved,
        // missing or of another size leaves far more ink unmatched.
        EXPECT_LT(graph_pictures::InkMismatch(bitmap, other, 2), 0.08) << c.name;
    }
    // Outside readers take the files: the SVG validates, and the WMF
    // converts to SVG that parses.
    const std::string base = qvtest::ConfigFolder() + "/markers";
    EXPECT_EQ(qvtest::CommandOutput("xmllint --noout '" + base + "-svg.svg' 2>&1"), "");
    EXPECT_EQ(qvtest::CommandOutput("wmf2svg -o '" + base + "-wmf.wmf.svg' '" + base + "-wmf.wmf' 2>&1"), "");
    EXPECT_EQ(qvtest::CommandOutput("xmllint --noout '" + base + "-wmf.wmf.svg' 2>&1"), "");
}

// The EMF and EMF+ files LibreOffice was shown once: peers/markers.emf and
// peers/markers_emfplus.emf, which "soffice --headless --convert-to png" drew
// as peers/*.libreoffice.png (reviewed beside our bitmap). They still play
// back to what we draw now.
TEST_F(MarkerPicture, TheFilesShownToLibreOfficeAreStillOurPicture)
{
    Canvas bitmap(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(MarkerScene, table_, kOutputBitmap, bitmap, "markers"));
    for (const char* file : {"peers/markers.emf", "peers/markers_emfplus.emf"}) {
        Canvas played(kWidth, kHeight);
        ASSERT_TRUE(graph_pictures::PlayFixture(file, played)) << file;
        EXPECT_LT(graph_pictures::InkMismatch(bitmap, played, 3), 0.08) << file;
    }
}

} // namespace
