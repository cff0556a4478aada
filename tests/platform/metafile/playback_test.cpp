// Playing a picture back: what a recording context stored draws on a bitmap
// as drawing the same figure directly would, and damaged or foreign records
// are skipped without reaching outside the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "../gdi/gdi_fixture.h"
#include "platform/metafile.h"

using qvtest::Canvas;

namespace {

// A small graph: filled bars, a thick line, a circle, hatching, text.
void Figure(HDC dc)
{
    const RECT background{0, 0, 180, 8};
    FillRect(dc, &background, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 150, 0));
    HPEN thick = CreatePen(PS_SOLID, 5, RGB(200, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, blue);
    Rectangle(dc, 10, 60, 40, 110);
    Rectangle(dc, 50, 30, 80, 110);
    SelectObject(dc, hatch);
    Rectangle(dc, 90, 50, 120, 110);
    HGDIOBJ oldPen = SelectObject(dc, thick);
    MoveToEx(dc, 10, 20, nullptr);
    LineTo(dc, 150, 100);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, 130, 10, 170, 50);
    SelectObject(dc, oldPen);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, 20, 112, u"Bars", 4);
    SelectObject(dc, oldBrush);
    DeleteObject(blue);
    DeleteObject(hatch);
    DeleteObject(thick);
}

HENHMETAFILE Record(void (*draw)(HDC), int width, int height)
{
    HDC reference = CreateCompatibleDC(nullptr);
    // The frame of exactly width by height reference pixels.
    const RECT frame{0, 0, MulDiv(width, GetDeviceCaps(reference, HORZSIZE) * 100, GetDeviceCaps(reference, HORZRES)) - 1,
                     MulDiv(height, GetDeviceCaps(reference, VERTSIZE) * 100, GetDeviceCaps(reference, VERTRES)) - 1};
    HDC dc = CreateEnhMetaFileW(reference, nullptr, &frame, nullptr);
    DeleteDC(reference);
    draw(dc);
    return CloseEnhMetaFile(dc);
}

int Differences(const Canvas& a, const Canvas& b)
{
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += GetPixel(a.dc, x, y) != GetPixel(b.dc, x, y);
    return n;
}

TEST(EnhancedPlayback, RecordedFigureDrawsAsTheFigureItself)
{
    constexpr int w = 180, h = 130;
    Canvas direct(w, h), played(w, h);
    direct.Fill(RGB(255, 255, 255));
    played.Fill(RGB(255, 255, 255));
    Figure(direct.dc);
    HENHMETAFILE emf = Record(Figure, w, h);
    ASSERT_NE(emf, nullptr);
    const RECT all{0, 0, w, h};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &all));
    // The frame rounds through 0.01 mm, so an edge pixel may differ; the
    // shapes and their colours stay.
    EXPECT_LT(Differences(direct, played), w * h / 200);
    for (POINT p : {POINT{25, 85}, POINT{65, 40}, POINT{30, 27}, POINT{150, 12}, POINT{5, 5}, POINT{100, 7}, POINT{100, 8}})
        EXPECT_EQ(GetPixel(played.dc, p.x, p.y), GetPixel(direct.dc, p.x, p.y)) << p.x << "," << p.y;
    // The context is left as it was.
    EXPECT_EQ(GetMapMode(played.dc), MM_TEXT);
    EXPECT_EQ(GetCurrentObject(played.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    DeleteEnhMetaFile(emf);
}

TEST(EnhancedPlayback, FrameStretchesOntoTheRectangle)
{
    auto bar = [](HDC dc) {
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, 0, 0, 51, 51); // without a pen the fill stops one short: 50 by 50
    };
    HENHMETAFILE emf = Record(bar, 100, 100);
    Canvas c(200, 100);
    c.Fill(RGB(255, 255, 255));
    const RECT target{100, 0, 200, 50}; // the same width, half the height, moved right
    ASSERT_TRUE(PlayEnhMetaFile(c.dc, emf, &target));
    EXPECT_EQ(GetPixel(c.dc, 99, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 101, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 148, 23), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 152, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 120, 27), RGB(255, 255, 255));
    DeleteEnhMetaFile(emf);
}

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A picture written by hand as another program would: a header, then the
// given records, then the end.
std::vector<uint8_t> Picture(const std::vector<std::vector<uint32_t>>& records)
{
    std::vector<uint8_t> b;
    const uint32_t fields[] = {EMR_HEADER, 88, 0, 0, 99, 99, 0, 0, 2645, 2645, 0x464D4520, 0x10000, 0, 0, 3,
                               0,          0,  0, 1024, 768, 270, 203};
    for (uint32_t f : fields) Put32(b, f);
    uint32_t count = 2;
    for (const auto& r : records) {
        for (uint32_t f : r) Put32(b, f);
        ++count;
    }
    for (uint32_t f : {uint32_t{EMR_EOF}, 20u, 0u, 16u, 20u}) Put32(b, f);
    const uint32_t total = static_cast<uint32_t>(b.size());
    for (int i = 0; i < 4; ++i) b[48 + i] = static_cast<uint8_t>(total >> (8 * i)), b[52 + i] = static_cast<uint8_t>(count >> (8 * i));
    return b;
}

TEST(EnhancedPlayback, ForeignRecordsPlayAndUnknownOnesAreSkipped)
{
    // A brush, a 16-bit polygon, an unknown record, a path of a Bézier filled,
    // and 8-bit text; the picture's own device is 1024 by 768 pixels of 270 by 203 mm.
    const std::vector<std::vector<uint32_t>> records = {
        {EMR_CREATEBRUSHINDIRECT, 24, 1, BS_SOLID, RGB(255, 0, 0), 0},
        {EMR_SELECTOBJECT, 12, 1},
        {EMR_SELECTOBJECT, 12, 0x80000000u | NULL_PEN},
        {EMR_POLYGON16, 44, 0, 0, 0, 0, 4, 0x00000000u | (0 << 16), 0x00000000u | 40u, (40u << 16) | 40u, (40u << 16)},
        {0x7777, 16, 1, 2},
        {EMR_BEGINPATH, 8},
        {EMR_MOVETOEX, 16, 50, 0},
        {EMR_POLYBEZIERTO16, 40, 0, 0, 0, 0, 3, (0u << 16) | 90u, (40u << 16) | 90u, (40u << 16) | 50u},
        {EMR_CLOSEFIGURE, 8},
        {EMR_ENDPATH, 8},
        {EMR_FILLPATH, 24, 0, 0, 0, 0},
    };
    const std::vector<uint8_t> bytes = Picture(records);
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    Canvas c(100, 100);
    c.Fill(RGB(255, 255, 255));
    const RECT all{0, 0, 100, 100};
    ASSERT_TRUE(PlayEnhMetaFile(c.dc, emf, &all));
    EXPECT_EQ(GetPixel(c.dc, 20, 20), RGB(255, 0, 0)) << "the 16-bit polygon";
    EXPECT_EQ(GetPixel(c.dc, 70, 20), RGB(255, 0, 0)) << "the filled Bézier path";
    EXPECT_EQ(GetPixel(c.dc, 60, 60), RGB(255, 255, 255));
    DeleteEnhMetaFile(emf);
}

// Bit blocks with and without bitmaps, a clip path and an extended pen, as
// other programs write them.
TEST(EnhancedPlayback, ForeignBitBlocksClipPathsAndPens)
{
    const uint32_t identity[6] = {0x3F800000u, 0, 0, 0x3F800000u, 0, 0}; // 1, 0, 0, 1, 0, 0 as floats
    std::vector<uint32_t> stretch = {EMR_STRETCHBLT, 164, 0, 0, 0, 0, 10, 10, 20, 20, SRCCOPY, 0, 0};
    stretch.insert(stretch.end(), identity, identity + 6);
    // Background, usage, the bitmap's place, the source size; then a 2 by 2
    // bottom-up bitmap: red below, blue above.
    for (uint32_t f : {0u, 0u, 108u, 40u, 148u, 16u, 2u, 2u, 40u, 2u, 2u, 1u | (32u << 16), 0u, 16u, 0u, 0u, 0u, 0u, 0x00FF0000u,
                       0x00FF0000u, 0x000000FFu, 0x000000FFu})
        stretch.push_back(f);
    std::vector<uint32_t> pattern = {EMR_BITBLT, 100, 0, 0, 0, 0, 40, 10, 10, 10, PATCOPY, 0, 0};
    pattern.insert(pattern.end(), identity, identity + 6);
    for (int i = 0; i < 6; ++i) pattern.push_back(0); // no bitmap
    const std::vector<std::vector<uint32_t>> records = {
        stretch,
        {EMR_CREATEBRUSHINDIRECT, 24, 1, BS_SOLID, RGB(0, 160, 0), 0},
        {EMR_SELECTOBJECT, 12, 1},
        pattern,
        // A geometric pen: style, width, brush style, colour, hatch, no dashes.
        {EMR_EXTCREATEPEN, 52, 2, 0, 0, 0, 0, PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 6, BS_SOLID, RGB(0, 0, 255), 0, 0},
        {EMR_SELECTOBJECT, 12, 2},
        {EMR_MOVETOEX, 16, 10, 50},
        {EMR_LINETO, 16, 40, 50},
        {EMR_SELECTOBJECT, 12, 0x80000000u | NULL_PEN},
        {EMR_BEGINPATH, 8},
        {EMR_MOVETOEX, 16, 60, 60},
        {EMR_LINETO, 16, 90, 60},
        {EMR_LINETO, 16, 90, 90},
        {EMR_LINETO, 16, 60, 90},
        {EMR_CLOSEFIGURE, 8},
        {EMR_ENDPATH, 8},
        {EMR_SELECTCLIPPATH, 12, RGN_COPY},
        {EMR_RECTANGLE, 24, 50, 50, 100, 100},
    };
    const std::vector<uint8_t> bytes = Picture(records);
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    Canvas c(100, 100);
    c.Fill(RGB(255, 255, 255));
    const RECT all{0, 0, 100, 100};
    ASSERT_TRUE(PlayEnhMetaFile(c.dc, emf, &all));
    EXPECT_EQ(GetPixel(c.dc, 20, 13), RGB(0, 0, 255)) << "the stretched bitmap's top row";
    EXPECT_EQ(GetPixel(c.dc, 20, 26), RGB(255, 0, 0)) << "its bottom row";
    EXPECT_EQ(GetPixel(c.dc, 45, 15), RGB(0, 160, 0)) << "a block of the brush";
    EXPECT_EQ(GetPixel(c.dc, 25, 50), RGB(0, 0, 255)) << "the extended pen in its own colour";
    EXPECT_EQ(GetPixel(c.dc, 75, 75), RGB(0, 160, 0)) << "inside the clip path";
    EXPECT_EQ(GetPixel(c.dc, 55, 55), RGB(255, 255, 255)) << "outside the clip path";
    DeleteEnhMetaFile(emf);
}

// Records whose counts or offsets reach past their own size draw nothing.
TEST(EnhancedPlayback, RecordsClaimingMoreThanTheyHoldAreSkipped)
{
    const std::vector<std::vector<uint32_t>> records = {
        {EMR_CREATEBRUSHINDIRECT, 24, 1, BS_SOLID, RGB(255, 0, 0), 0},
        {EMR_SELECTOBJECT, 12, 1},
        {EMR_SELECTOBJECT, 12, 7},       // beyond the table
        {EMR_POLYGON, 36, 0, 0, 0, 0, 1000000, 1, 2}, // a million points in two words
        {EMR_POLYPOLYGON16, 40, 0, 0, 0, 0, 0x40000000, 4, 1, 2},
        {EMR_EXTTEXTOUTW, 76, 0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0},
        {EMR_STRETCHDIBITS, 80, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 80, 40, 120, 0xFFFFFFF, 0, SRCCOPY, 10, 10},
        {EMR_RESTOREDC, 12, static_cast<uint32_t>(-5)}, // more than the picture saved
        {EMR_RECTANGLE, 24, 10, 10, 30, 30},
    };
    const std::vector<uint8_t> bytes = Picture(records);
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    Canvas c(100, 100);
    c.Fill(RGB(255, 255, 255));
    const RECT all{0, 0, 100, 100};
    EXPECT_TRUE(PlayEnhMetaFile(c.dc, emf, &all));
    EXPECT_EQ(GetPixel(c.dc, 20, 20), RGB(255, 0, 0)) << "what follows the damage still plays";
    EXPECT_EQ(GetPixel(c.dc, 60, 60), RGB(255, 255, 255));
    EXPECT_EQ(SaveDC(c.dc), 1) << "no level of the context was left saved";
    RestoreDC(c.dc, 1);
    DeleteEnhMetaFile(emf);
    EXPECT_FALSE(PlayEnhMetaFile(c.dc, emf, &all));
}

} // namespace

namespace {

// Blocks of pixels are stored with their bits and stretch on playback.
TEST(EnhancedPlayback, BitBlocksKeepTheirPixels)
{
    Canvas source(4, 2);
    source.Fill(RGB(0, 0, 255));
    SetPixel(source.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(source.dc, 3, 1, RGB(0, 255, 0));
    auto draw = [](HDC dc, HDC from) {
        StretchBlt(dc, 10, 10, 40, 20, from, 0, 0, 4, 2, SRCCOPY);
    };
    HDC reference = CreateCompatibleDC(nullptr);
    HDC dc = CreateEnhMetaFileW(reference, nullptr, nullptr, nullptr);
    DeleteDC(reference);
    draw(dc, source.dc);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof h, &h);
    EXPECT_EQ((std::vector<LONG>{h.rclBounds.left, h.rclBounds.top, h.rclBounds.right, h.rclBounds.bottom}),
              (std::vector<LONG>{10, 10, 49, 29}));
    Canvas played(60, 40), direct(60, 40);
    played.Fill(RGB(255, 255, 255));
    direct.Fill(RGB(255, 255, 255));
    draw(direct.dc, source.dc);
    const RECT bounds{10, 10, 50, 30};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &bounds));
    for (POINT p : {POINT{12, 12}, POINT{47, 27}, POINT{30, 15}, POINT{5, 5}})
        EXPECT_EQ(GetPixel(played.dc, p.x, p.y), GetPixel(direct.dc, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_EQ(GetPixel(played.dc, 12, 12), RGB(255, 0, 0));
    DeleteEnhMetaFile(emf);
}

} // namespace
