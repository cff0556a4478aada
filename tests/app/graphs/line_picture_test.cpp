// Pictures of lines, line ends, shapes and the fill patterns, drawn by the
// project on a bitmap (held against references reviewed by eye), into SVG
// rendered by rsvg-convert, and into EMF, EMF+ and WMF played back by our
// own player: every output draws the same shapes in the same places.
//
// data/line_picture_libreoffice.png records, for review, the EMF (left)
// and the EMF+ recording (right) of the lines picture as LibreOffice Draw
// shows them: the hatched ellipse and square come out solid in the EMF
// (LibreOffice fills our pattern brushes in one colour) and empty in the EMF+
// file (hatches are GDI records there, which an EMF+ reader skips).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/base/sorting.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/line_ends.h"
#include "app/graphs/lines.h"
#include "app/graphs/shapes.h"
#include "common/command_output.h"
#include "common/test_folder.h"
#include "element_pictures.h"
#include "platform/gdi_files.h"
#include "platform/gdiplus.h"
#include "platform/resources.h"
#include "tests/app/graphs/drawing_fixture.h"

namespace {

using graph_pictures::Canvas;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

// Pen styles 0..4 at widths 1 and 3, each arrow style at both ends, a
// polyline with heads, clipped lines, circles, rectangles and styled
// shapes.
void LineScene(DrawContext* context)
{
    for (int32_t style = 0; style < 5; ++style) {
        SetPen(context, style, 1.0);
        DrawLine(context, 10, 12 + 10 * style, 150, 12 + 10 * style, 11);
        SetPen(context, style, 3.0);
        DrawLine(context, 170, 12 + 10 * style, 310, 12 + 10 * style, 700 + style);
    }
    SetPen(context, 0, 1.0);
    for (int32_t style = 1; style <= 7; ++style) {
        SetArrowStyles(context, style, style);
        DrawLine(context, 20, 60 + 14 * style, 140, 60 + 14 * style, 701);
        DrawLine(context, 160 + 14 * style, 70, 160 + 14 * style, 170, 702);
    }
    SetArrowStyles(context, kArrowSolidTriangle, kArrowHollowDiamond);
    POINT path[] = {{40, 230}, {80, 180}, {120, 220}, {150, 190}};
    DrawPolyline(context, path, 4, 703);
    SetArrowStyles(context, 0, 0);
    context->clipLeft = 270;
    context->clipRight = 310;
    context->clipTop = 70;
    context->clipBottom = 130;
    DrawRectangle(context, 270, 70, 310, 130, -1, 11);
    DrawClippedLine(context, 250, 60, 330, 150, 704);
    POINT zig[] = {{250, 100}, {280, 80}, {300, 120}, {330, 90}};
    DrawClippedPolyline(context, zig, 4, 705);
    DrawCircle(context, 290, 160, 12, 11, 806);
    DrawRectangle(context, 260, 180, 300, 200, 807, 11);
    DrawStyledShape(context, true, 230, 205, 280, 235, 0, 11, 1040, 808, 4);
    DrawStyledShape(context, false, 285, 205, 315, 235, 0, 11, 1041, 809, 2);
}

// The 36 patterns as bars of categories 0..35 in six colours.
void PatternScene(DrawContext* context)
{
    for (int32_t k = 0; k < kPatternCount; ++k) {
        const int32_t x = 10 + (k % 9) * 34, y = 10 + (k / 9) * 56;
        DrawPatternRectangle(context, x, y, x + 28, y + 48, k);
    }
}

class LinePicture : public GraphDrawingTest {
protected:
    void SetUp() override
    {
        GraphDrawingTest::SetUp();
        for (int32_t k = 0; k < kPatternCount; ++k) {
            table_[1000 + k] = static_cast<uint8_t>(k);
            table_[800 + k] = static_cast<uint8_t>(1 + k % 6);
        }
        table_[1040] = 7;
        table_[1041] = 13;
        const std::string shared = std::string(QV_BIN_DIR) + "/qvshared64.dll";
        saved_ = SharedResourceLibrary;
        SharedResourceLibrary = LoadLibraryW(std::u16string(shared.begin(), shared.end()).c_str());
        ASSERT_NE(SharedResourceLibrary, nullptr);
    }
    void TearDown() override
    {
        if (SharedResourceLibrary != nullptr) FreeLibrary(SharedResourceLibrary);
        SharedResourceLibrary = saved_;
        GraphDrawingTest::TearDown();
    }
    // Each output against the bitmap.
    void CompareOutputs(graph_pictures::Scene scene, const std::string& name, Canvas& bitmap, bool svg,
                        const POINT* probe = nullptr)
    {
        struct Case {
            uint8_t kind;
            const char* suffix;
        };
        for (const Case c : {Case{kOutputSvg, "-svg"}, Case{kOutputEmf, "-emf"}, Case{kOutputEmfPlus, "-emfplus"},
                             Case{kOutputWmf, "-wmf"}}) {
            if (c.kind == kOutputSvg && !svg) continue;
            const std::string picture = name + c.suffix;
            Canvas other(kWidth, kHeight);
            ASSERT_TRUE(graph_pictures::Render(scene, table_, c.kind, other, picture)) << picture;
            const double mismatch = graph_pictures::InkMismatch(bitmap, other, 2);
            graph_pictures::Save(other, qvtest::ConfigFolder() + "/" + picture + ".png");
            // Antialiasing and the metafiles' one-unit broken pens move
            // edges by a pixel; a shape out of place leaves far more ink
            // unmatched.
            EXPECT_LT(mismatch, 0.05) << picture;
            // A pixel that must come out in exactly the bitmap's colour.
            if (probe != nullptr) {
                EXPECT_EQ(GetPixel(other.dc, probe->x, probe->y), GetPixel(bitmap.dc, probe->x, probe->y)) << picture;
            }
        }
    }
    HMODULE saved_ = nullptr;
};

TEST_F(LinePicture, LinesBitmapMatchesTheReference)
{
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(LineScene, table_, kOutputBitmap, canvas, "lines"));
    EXPECT_EQ(graph_pictures::CompareWithReference(canvas, "line_picture.png"), 0);
}

TEST_F(LinePicture, PatternsBitmapMatchesTheReference)
{
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(PatternScene, table_, kOutputBitmap, canvas, "patterns"));
    EXPECT_EQ(graph_pictures::CompareWithReference(canvas, "pattern_picture.png"), 0);
}

TEST_F(LinePicture, EveryOutputDrawsTheSameLines)
{
    Canvas bitmap(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(LineScene, table_, kOutputBitmap, bitmap, "lines"));
    CompareOutputs(LineScene, "lines", bitmap, true);
    // Outside readers take the files: the SVG validates, and the WMF
    // converts to SVG that parses.
    const std::string base = qvtest::ConfigFolder() + "/lines";
    EXPECT_EQ(qvtest::CommandOutput("xmllint --noout '" + base + "-svg.svg' 2>&1"), "");
    EXPECT_EQ(qvtest::CommandOutput("wmf2svg -o '" + base + "-wmf.wmf.svg' '" + base + "-wmf.wmf' 2>&1"), "");
    EXPECT_EQ(qvtest::CommandOutput("xmllint --noout '" + base + "-wmf.wmf.svg' 2>&1"), "");
}

// SVG bars carry no hatch (they show the paper colour), so the patterns
// are compared on the metafiles.
TEST_F(LinePicture, MetafilesDrawTheSamePatterns)
{
    Canvas bitmap(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(PatternScene, table_, kOutputBitmap, bitmap, "patterns"));
    // On a hatch line of bar 3, which must be in the bar's colour, not
    // in the black of the bare hatch bitmap.
    const POINT hatchLine{126, 12};
    ASSERT_NE(GetPixel(bitmap.dc, hatchLine.x, hatchLine.y), RGB(0, 0, 0));
    CompareOutputs(PatternScene, "patterns", bitmap, false, &hatchLine);
}

// The printer path: the scene printed to the PDF printer at 300 dots per
// inch and rasterised again by pdftoppm at the same resolution puts every
// shape where the bitmap has it.
TEST_F(LinePicture, PrintedToPdfTheLinesStandWhereTheBitmapHasThem)
{
    Canvas bitmap(kWidth, kHeight);
    ASSERT_TRUE(graph_pictures::Render(LineScene, table_, kOutputBitmap, bitmap, "lines"));
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_PAPERSIZE;
    mode.dmPaperSize = DMPAPER_A4;
    HDC printer = CreateDCW(u"WINSPOOL", u"PDF File", nullptr, &mode);
    ASSERT_NE(printer, nullptr);
    ASSERT_EQ(GetDeviceCaps(printer, LOGPIXELSX), 300);
    const std::string base = qvtest::ConfigFolder() + "/lines-printed";
    const std::u16string output(base.begin(), base.end());
    const std::u16string file = output + u".pdf";
    DOCINFOW doc{sizeof(DOCINFOW), u"Lines", file.c_str(), nullptr, 0};
    ASSERT_GT(StartDocW(printer, &doc), 0);
    ASSERT_GT(StartPage(printer), 0);
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, printer, table_, kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    context->outputKind = kOutputPrinter;
    LineScene(context);
    FreeDrawContext(context);
    ASSERT_GT(EndPage(printer), 0);
    ASSERT_GT(EndDoc(printer), 0);
    const int offsetX = GetDeviceCaps(printer, PHYSICALOFFSETX), offsetY = GetDeviceCaps(printer, PHYSICALOFFSETY);
    DeleteDC(printer);
    const std::string crop = " -x " + std::to_string(offsetX) + " -y " + std::to_string(offsetY) + " -W " +
                             std::to_string(kWidth) + " -H " + std::to_string(kHeight);
    EXPECT_EQ(qvtest::CommandOutput("pdftoppm -r 300 -png -singlefile" + crop + " '" + base + ".pdf' '" + base +
                                    "' 2>&1"),
              "");
    HBITMAP printed = QvLoadBitmapFile(std::u16string(output + u".png").c_str());
    ASSERT_NE(printed, nullptr);
    Canvas page(kWidth, kHeight);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(source, printed);
    BitBlt(page.dc, 0, 0, kWidth, kHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(printed);
    if (const char* folder = std::getenv("QV_PICTURE_DIR"); folder && *folder)
        graph_pictures::Save(page, std::string(folder) + "/lines-printed.png");
    EXPECT_LT(graph_pictures::InkMismatch(bitmap, page, 2), 0.05);
}

} // namespace
