// The drawing context: scaling and font sizes on every target, the one
// saturating conversion, font metrics, rotation and the group comments.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/gdiplus_output.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/metafile.h"
#include "tests/app/graphs/drawing_fixture.h"

namespace {

// Adds a memory device context of its own to the base fixture. It is created after the base is set
// up and deleted before the base is taken down.
class GraphDrawing : public GraphDrawingTest {
protected:
    void SetUp() override
    {
        GraphDrawingTest::SetUp();
        dc_ = CreateCompatibleDC(nullptr);
    }
    void TearDown() override
    {
        DeleteDC(dc_);
        GraphDrawingTest::TearDown();
    }
    // Creates a context on the shared device context and then overwrites its output kind. One DC
    // can thus stand for a printer, a metafile or SVG, because the sizes are worked out from the
    // kind and the given extent. The caller frees the result, which may be null.
    DrawContext* Make(int32_t width, int32_t height, uint8_t kind = kOutputScreen)
    {
        DrawContext* context = nullptr;
        CreateDrawContext(nullptr, context, dc_, table_, width, height);
        if (context != nullptr) context->outputKind = kind;
        return context;
    }
    HDC dc_ = nullptr;
};

// Worked by hand from the scaling rules: scale = (w + h) x 0.9 / 1040,
// device size trunc(scale x s + 0.9) (at least 1), marker trunc(scale x s)
// (at least 2), font height -max(6, trunc(100 (w + h) / code / 2.5 +
// 0.99)), and back trunc(100 (w + h) / ((|h| - 0.99) x 2.5)).
TEST_F(GraphDrawing, ScaleAndFontSizesOnEveryTarget)
{
    struct Case {
        uint8_t kind;
        int32_t width, height;
        double scale;
        int32_t width1, width3, marker20, height1000, codeBack;
    };
    // The first row traced: (600 + 400) x 0.9 / 1040 = 0.865; width 3 gives 2.596 + 0.9 = 3.496,
    // so 3; marker 20 gives 17.3, so 17; code 1000 gives 40 + 0.99, so -40. The row of 1040 x 0
    // has the same results as 520 x 520, because only the sum of width and height counts.
    const Case cases[] = {
        {kOutputScreen, 600, 400, 0.86538461538461542, 1, 3, 17, -40, 1025},
        {kOutputBitmap, 520, 520, 0.9, 1, 3, 18, -42, 1014},
        {kOutputPrinter, 4800, 3600, 7.2692307692307692, 8, 22, 145, -336, 1002}, // 8 x 6 inches at 600 dpi
        {kOutputEmf, 1040, 0, 0.9, 1, 3, 18, -42, 1014},
        {kOutputEmfPlus, 800, 600, 1.2115384615384615, 2, 4, 24, -56, 1017},
        {kOutputSvg, 1200, 900, 1.8173076923076923, 2, 6, 36, -84, 1011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
        DrawContext* context = Make(c.width, c.height, c.kind);
        ASSERT_NE(context, nullptr);
        EXPECT_DOUBLE_EQ(GetDrawScale(context), c.scale);
        EXPECT_EQ(ScaleToDevice(context, 1.0), c.width1);
        EXPECT_EQ(ScaleToDevice(context, 3.0), c.width3);
        // 0 x scale + 0.9 truncates to 0 and is raised to 1, so a line of no width is still drawn.
        EXPECT_EQ(ScaleToDevice(context, 0.0), 1);
        EXPECT_EQ(GetDeviceLineWidth(context), c.width1); // line width 1.0 at creation
        EXPECT_EQ(ScaleMarkerSize(context, 20), c.marker20);
        EXPECT_EQ(ScaleMarkerSize(context, 0), 2);
        EXPECT_EQ(SizeCodeToFontHeight(context, nullptr, 1000), c.height1000);
        // The way back is not exact, because the height was truncated: -40 gives 100000 / (39.01 x
        // 2.5) = 1025.4, hence 1025 and not 1000.
        EXPECT_EQ(FontHeightToSizeCode(context, nullptr, c.height1000), c.codeBack);
        EXPECT_EQ(IsExportOutput(context), c.kind == kOutputWmf || c.kind == kOutputEmf || c.kind == kOutputEmfPlus);
        FreeDrawContext(context);
        // The function takes the pointer by reference and clears it, so a second free of the same
        // variable finds null.
        EXPECT_EQ(context, nullptr);
    }
}

TEST_F(GraphDrawing, ContextStartsAsDocumented)
{
    // Must be set before Make, since the context takes its first pen and text colours from the
    // table when it is created.
    table_[21] = 17; // element 21 in palette blue
    DrawContext* context = Make(300, 200);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->outputKind, kOutputScreen);
    EXPECT_EQ(context->colourFlag, 1);
    EXPECT_EQ(context->lineWidth, 1.0);
    EXPECT_EQ(context->penColour, RGB(0, 0, 255));
    EXPECT_EQ(context->textColour, RGB(0, 0, 255));
    EXPECT_EQ(std::memcmp(context->styleTable, table_, kElementStyleTableSize), 0);
    EXPECT_NE(context->graphics, nullptr);
    EXPECT_GE(context->fontDescription.lfWeight, 100);
    EXPECT_LE(context->fontDescription.lfWeight, 900);
    FreeDrawContext(context);
    // Freeing a context that was never created is allowed and leaves the pointer null.
    DrawContext* none = nullptr;
    FreeDrawContext(none);
    EXPECT_EQ(none, nullptr);
}

// Far-off data must land far off the surface, never wrap onto it.
TEST(DeviceUnits, SaturatesInsteadOfWrapping)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Fractions are cut towards zero on both sides, so -12.9 gives -12. NaN gives 0. 4294967296 is
    // 2 to the power 32, which would come out as 0 if only the low 32 bits were kept.
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {0.0, 0},         {12.9, 12},      {-12.9, -12},    {1e300, kDeviceCoordinateLimit},
        {-1e300, -kDeviceCoordinateLimit}, {inf, kDeviceCoordinateLimit}, {-inf, -kDeviceCoordinateLimit},
        {nan, 0},         {4294967296.0, kDeviceCoordinateLimit},
    };
    for (const auto& c : cases) EXPECT_EQ(DeviceUnits(c.value), c.expected) << c.value;
    // Two saturated coordinates still differ within 32 bits.
    EXPECT_GT(static_cast<int64_t>(kDeviceCoordinateLimit) * 2, 0);
    // The widest distance, from -limit to +limit, is twice the limit; if it passed INT_MAX,
    // subtracting two saturated coordinates would overflow.
    EXPECT_LE(static_cast<int64_t>(kDeviceCoordinateLimit) * 2, INT_MAX);
}

TEST_F(GraphDrawing, HugeSizesStayFinite)
{
    DrawContext* context = Make(600, 400);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(ScaleToDevice(context, 1e300), kDeviceCoordinateLimit);
    // NaN is converted to 0 and then raised to the smallest width, 1. The huge negative size below
    // ends at 1 by the same lower bound.
    EXPECT_EQ(ScaleToDevice(context, std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(ScaleToDevice(context, -1e300), 1);
    FreeDrawContext(context);
}

// No size code divides by zero or makes a font of no height.
TEST_F(GraphDrawing, EverySizeCodeGivesADrawableFont)
{
    DrawContext* context = Make(600, 400);
    ASSERT_NE(context, nullptr);
    // On a sum of 1000, code 1 gives 100000 / 1 / 2.5 + 0.99, so 40000; codes below 1 get the
    // same. Code 1000000 gives 0.04 + 0.99, which truncates to 1 and is raised to 6.
    const struct {
        int32_t code;
        int32_t height;
    } cases[] = {
        {0, -40000},   // taken as 1, the largest font
        {-3, -40000},
        {INT_MIN, -40000},
        {1000, -40},
        {INT_MAX, -6}, // never below 6 units
        {1000000, -6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(SizeCodeToFontHeight(context, nullptr, c.code), c.height);
        // The height alone does not prove that a font can be made from it, so the font is created
        // and measured at the extremes too.
        SetDrawFont(context, u"DejaVu Sans", c.code, 0);
        EXPECT_NE(context->font, nullptr);
        EXPECT_GE(GetTextLineHeight(context), 1);
        EXPECT_GE(GetAverageCharWidth(context), 1);
    }
    // Heights under one unit give a size code within range, not a division
    // by zero or a negative code.
    for (int32_t height : {0, 1, -1, INT_MIN}) {
        const int32_t code = FontHeightToSizeCode(context, nullptr, height);
        EXPECT_GE(code, 1) << height;
        // Heights are negative, so at most -6 means a font at least 6 units high.
        EXPECT_LE(SizeCodeToFontHeight(context, nullptr, code), -6) << height;
    }
    FreeDrawContext(context);
}

TEST_F(GraphDrawing, FontMetricsByTarget)
{
    // A 1,000-unit sum and code 1333 give a character height of 30.
    DrawContext* wmf = Make(600, 400, kOutputWmf);
    // 100 x 1000 / 1333 / 2.5 + 0.99 = 30.998, which truncates to 30. The WMF metrics are checked
    // as fixed numbers, whereas the screen's are only bounded and then compared with those of SVG.
    SetDrawFont(wmf, u"DejaVu Sans", 1333, 0);
    EXPECT_EQ(wmf->fontDescription.lfHeight, -30);
    EXPECT_EQ(GetTextLineHeight(wmf), 40);
    EXPECT_EQ(GetAverageCharWidth(wmf), 15);
    EXPECT_EQ(GetTextAscent(wmf), 32);
    FreeDrawContext(wmf);

    DrawContext* screen = Make(600, 400, kOutputScreen);
    DrawContext* svg = Make(600, 400, kOutputSvg);
    SetDrawFont(screen, u"DejaVu Sans", 1333, 0);
    SetDrawFont(svg, u"DejaVu Sans", 1333, 0);
    EXPECT_GT(GetTextLineHeight(screen), 30);
    // SVG line height and character width are the screen's plus a fifth, in whole numbers: 36 x 12
    // / 10 gives 43. The product comes before the division, or the factor would truncate to 1. The
    // ascent is not enlarged.
    EXPECT_EQ(GetTextLineHeight(svg), GetTextLineHeight(screen) * 12 / 10);
    EXPECT_EQ(GetAverageCharWidth(svg), GetAverageCharWidth(screen) * 12 / 10);
    EXPECT_EQ(GetTextAscent(svg), GetTextAscent(screen));
    // Selecting a font made the graphics again on the device context.
    EXPECT_NE(screen->graphics, nullptr);
    FreeDrawContext(screen);
    FreeDrawContext(svg);
}

TEST_F(GraphDrawing, TextRotationKeepsItsSign)
{
    DrawContext* context = Make(600, 400, kOutputEmf);
    SetDrawFont(context, u"DejaVu Sans", 1000, 0);
    // Angles are in tenths of a degree and reduced by the remainder of 3600, which keeps the sign:
    // 4500 becomes 900, and -900 stays -900 instead of turning into 2700.
    const struct {
        int32_t tenths, rotation;
    } cases[] = {{3600, 0}, {4500, 900}, {-900, -900}, {-3600, 0}, {3599, 3599}};
    for (const auto& c : cases) {
        SetTextRotation(context, c.tenths);
        EXPECT_EQ(context->rotation, c.rotation) << c.tenths;
        // EMF text is rotated by the font itself.
        EXPECT_EQ(context->fontDescription.lfEscapement, c.rotation) << c.tenths;
    }
    FreeDrawContext(context);
}

// The group comments of a metafile's records, in order: 2 begin, 3 end.
std::vector<uint32_t> GroupComments(HENHMETAFILE emf, std::vector<std::vector<int32_t>>* boxes = nullptr)
{
    // The first call, with no buffer, returns the size needed; the second fills the buffer.
    std::vector<uint8_t> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
    // Puts a number together from its bytes, lowest first as metafiles store it, so the position
    // need not be aligned. The top byte is made unsigned before the shift so that it cannot run
    // into the sign bit.
    auto le32 = [&bytes](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    std::vector<uint32_t> kinds;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const uint32_t type = le32(at), size = le32(at + 4);
        // A record cannot be shorter than its own type and size fields. Stopping here keeps a size
        // of 0 from looping forever and a too large one from reading past the end.
        if (size < 8 || at + size > bytes.size()) break;
        // Record type, size, data size, then the comment itself.
        if (type == EMR_GDICOMMENT && size >= 20 && le32(at + 12) == kGdiCommentIdentifier) {
            kinds.push_back(le32(at + 16));
            // A begin comment has 28 bytes of data after the 12-byte record head: identifier,
            // kind, four box edges and a description count. The edges therefore start at byte 20
            // of the record.
            if (boxes && le32(at + 16) == 2 && size >= 12 + 28)
                boxes->push_back({static_cast<int32_t>(le32(at + 20)), static_cast<int32_t>(le32(at + 24)),
                                  static_cast<int32_t>(le32(at + 28)), static_cast<int32_t>(le32(at + 32))});
        }
        at += size;
    }
    return kinds;
}

TEST_F(GraphDrawing, GroupCommentsComeInPairsOnMetafilesOnly)
{
    for (uint8_t kind : {kOutputScreen, kOutputWmf, kOutputEmf, kOutputBitmap}) {
        SCOPED_TRACE(int(kind));
        // With no file name the metafile is recorded in memory. Each kind gets a fresh recorder,
        // so only outputKind differs between the passes.
        HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(recorder, nullptr);
        DrawContext* context = nullptr;
        CreateDrawContext(nullptr, context, recorder, table_, 200, 100);
        context->outputKind = kind;
        // Two groups in a row show that a begin is closed by its own end before the next one
        // starts; nested groups would give 2, 2, 3, 3.
        for (int i = 0; i < 2; ++i) {
            BeginGdiGroup(context, 10, 20, 30, 40);
            Rectangle(recorder, 10, 20, 30, 40);
            EndGdiGroup(context);
        }
        // The context goes first, since CloseEnhMetaFile ends the recording device context it
        // draws on.
        FreeDrawContext(context);
        HENHMETAFILE emf = CloseEnhMetaFile(recorder);
        ASSERT_NE(emf, nullptr);
        std::vector<std::vector<int32_t>> boxes;
        const std::vector<uint32_t> kinds = GroupComments(emf, &boxes);
        if (kind == kOutputEmf) {
            EXPECT_EQ(kinds, (std::vector<uint32_t>{2, 3, 2, 3}));
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[0], (std::vector<int32_t>{10, 20, 30, 40}));
        } else {
            EXPECT_TRUE(kinds.empty());
        }
        DeleteEnhMetaFile(emf);
    }
}

TEST_F(GraphDrawing, EmfPlusGroupsAreWidenedAndHeldToTheDrawing)
{
    HDC screen = GetDC(nullptr);
    void* metafile = nullptr;
    Gdiplus::GpGraphics* graphics = nullptr;
    ASSERT_TRUE(BeginGdiplusMetafile(screen, 200, 100, u"", metafile, graphics));
    DrawContext* context = Make(200, 100, kOutputEmfPlus);
    // Make gave the context a graphics object on the memory DC. It is deleted before being
    // replaced by the metafile's, or it would leak; from here on the group and the rectangle go
    // into the metafile.
    GdipDeleteGraphics(context->graphics);
    context->graphics = graphics;
    // The scale is 300 x 0.9 / 1040 = 0.2596, and 10 x 0.2596 + 0.9 = 3.496 truncates to 3.
    context->lineWidth = 10.0; // 3 device units on a 200 x 100 drawing
    BeginGdiGroup(context, 10, 20, 199, 99);
    DrawRectangleGdiplus(graphics, 10, 20, 190, 90, 1, 0, RGB(0, 0, 0), kNoColour);
    EndGdiGroup(context);
    FreeDrawContext(context);
    // The handle is fetched after the context is freed and before the GDI+ metafile is ended. It
    // is then a metafile of its own, read below and deleted separately.
    HENHMETAFILE emf = GetGdiplusMetafileHandle(metafile);
    EndGdiplusMetafile(metafile);
    ASSERT_NE(emf, nullptr);
    std::vector<std::vector<int32_t>> boxes;
    EXPECT_EQ(GroupComments(emf, &boxes), (std::vector<uint32_t>{2, 3}));
    ASSERT_EQ(boxes.size(), 1u);
    // The box grows by the line width of 3 on each side: 10 - 3 = 7 and 20 - 3 = 17. 199 + 3 and
    // 99 + 3 would pass the drawing's edge and are held to 200 and 100.
    EXPECT_EQ(boxes[0], (std::vector<int32_t>{7, 17, 200, 100}));
    DeleteEnhMetaFile(emf);
    ReleaseDC(nullptr, screen);
}

} // namespace
