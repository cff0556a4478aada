// Raster operations on exact pixels: the binary and ternary operation
// tables against their definitions, and inversions that undo themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi_fixture.h"

using qvtest::Canvas;

namespace {

// Four colours whose bits cover every pen/destination combination.
constexpr COLORREF kColours[4] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x12, 0x34, 0x56), RGB(0xF0, 0x0F, 0xA5)};

// A COLORREF keeps red in its low byte, while a 32-bit pixel keeps blue there, so the channels are
// swapped end for end: RGB(0x12, 0x34, 0x56) is 0x563412 as a COLORREF and 0x123456 here.
uint32_t Raw(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Each binary operation as its definition writes it; D is the destination,
// P the pen, on 24 bits of colour.
uint32_t Definition(int rop, uint32_t p, uint32_t d)
{
    // Complementing a 24-bit colour also sets the eight bits above it. The mask clears them again,
    // so the result can equal what PixelAt returns; cases without a complement need no mask.
    const uint32_t m = 0xFFFFFF;
    switch (rop) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(p | d) & m;
    case R2_MASKNOTPEN: return ~p & d & m;
    case R2_NOTCOPYPEN: return ~p & m;
    case R2_MASKPENNOT: return p & ~d & m;
    case R2_NOT: return ~d & m;
    case R2_XORPEN: return (p ^ d) & m;
    case R2_NOTMASKPEN: return ~(p & d) & m;
    case R2_MASKPEN: return p & d;
    case R2_NOTXORPEN: return ~(p ^ d) & m;
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return (~p | d) & m;
    case R2_COPYPEN: return p;
    case R2_MERGEPENNOT: return (p | ~d) & m;
    case R2_MERGEPEN: return p | d;
    case R2_WHITE: return m;
    }
    // Reached only for a code outside the sixteen above, which the loop in the test does not
    // produce.
    return 0;
}

// Reads the bitmap memory as one 32-bit word per pixel, top row first and with no gap between
// rows, so it fits 32-bit canvases and not the 4, 16 or 24-bit ones made further down. The top
// byte is no part of the colour and is masked off before comparing.
uint32_t PixelAt(const Canvas& c, int x, int y) { return static_cast<const uint32_t*>(c.bits)[y * c.width + x] & 0xFFFFFF; }

} // namespace

TEST(RasterOperations, BinaryTableMatchesDefinitionOnFourColours)
{
    // The sixteen codes are consecutive integers from R2_BLACK to R2_WHITE, so counting through
    // them leaves none out.
    for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
        Canvas canvas(4, 4);
        // Row y holds destination colour y; column x draws with pen colour x.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) SetPixel(canvas.dc, x, y, kColours[y]);
        SetROP2(canvas.dc, rop);
        for (int x = 0; x < 4; ++x) {
            HPEN pen = CreatePen(PS_SOLID, 1, kColours[x]);
            HGDIOBJ old = SelectObject(canvas.dc, pen);
            MoveToEx(canvas.dc, x, 0, nullptr);
            // LineTo leaves out its end point, so ending at 4 covers rows 0 to 3 and touches each
            // pixel of the column once.
            LineTo(canvas.dc, x, 4);
            // A pen must be out of the context before it can be deleted, so the old one goes back
            // first.
            SelectObject(canvas.dc, old);
            DeleteObject(pen);
        }
        // With R2_XORPEN, for example, pen 2 over destination 3 must give 0x123456 ^ 0xF00FA5 =
        // 0xE23BF3.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(PixelAt(canvas, x, y), Definition(rop, Raw(kColours[x]), Raw(kColours[y])))
                    << "rop " << rop << " pen " << x << " destination " << y;
    }
}

TEST(RasterOperations, TernaryTableMatchesDefinition)
{
    // Pairs an operation code with its formula on 24-bit colours: p is the brush, s the source and
    // d the destination. The lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        DWORD rop;
        uint32_t (*f)(uint32_t p, uint32_t s, uint32_t d);
    };
    // Formulas that complement mask the result to 24 bits, as Definition does. MERGEPAINT with
    // source 0x123456 over black, for example, gives 0xEDCBA9.
    const Case cases[] = {
        {SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
        {SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
        {SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
        {SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
        {SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d & 0xFFFFFF; }},
        {NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s & 0xFFFFFF; }},
        {MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
        {MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return (~s | d) & 0xFFFFFF; }},
        {PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
        {PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
        {DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d & 0xFFFFFF; }},
        {BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
        {WHITENESS, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFu; }},
    };
    for (const Case& c : cases) {
        Canvas source(4, 4), dest(4, 4);
        // The source varies by column and the destination by row, so the sixteen pixels hold each
        // pairing of the four colours in a single copy.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                SetPixel(source.dc, x, y, kColours[x]);
                SetPixel(dest.dc, x, y, kColours[y]);
            }
        // The brush stays the same for all pixels. Its colour has both set and clear bits, and
        // with black and white in source and destination that yields all eight combinations of p,
        // s and d bits.
        HBRUSH brush = CreateSolidBrush(kColours[2]);
        HGDIOBJ old = SelectObject(dest.dc, brush);
        ASSERT_TRUE(BitBlt(dest.dc, 0, 0, 4, 4, source.dc, 0, 0, c.rop));
        // For MERGECOPY the column with source colour 3 must read 0x123456 & 0xF00FA5 = 0x100404,
        // whatever the row.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(PixelAt(dest, x, y), c.f(Raw(kColours[2]), Raw(kColours[x]), Raw(kColours[y])))
                    << std::hex << "rop " << c.rop << " at " << x << "," << y;
        SelectObject(dest.dc, old);
        DeleteObject(brush);
    }
}

TEST(RasterOperations, InversionsTwiceGiveBackEveryPixel)
{
    Canvas canvas(40, 30);
    // Gives neighbouring pixels different colours, so a shifted or partial undo shows. Red reaches
    // 234 and green 232, while x * y can reach 1131 and is cut to a byte.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) SetPixel(canvas.dc, x, y, RGB(x * 6, y * 8, (x * y) & 0xFF));
    const std::string before = canvas.Snapshot();
    const RECT rect{3, 4, 31, 22};
    HRGN region = CreateEllipticRgn(5, 5, 35, 25);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0x33, 0x99, 0xCC));
    HPEN thick = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
    // The draw functions capture nothing, so the shared rectangle, region, brush and pen come in
    // as arguments and each step uses those it needs.
    struct Step {
        const char* name;
        void (*draw)(HDC, const RECT&, HRGN, HBRUSH, HPEN);
    };
    const Step steps[] = {
        {"InvertRect", [](HDC dc, const RECT& r, HRGN, HBRUSH, HPEN) { InvertRect(dc, &r); }},
        {"InvertRgn", [](HDC dc, const RECT&, HRGN g, HBRUSH, HPEN) { InvertRgn(dc, g); }},
        {"DrawFocusRect", [](HDC dc, const RECT& r, HRGN, HBRUSH, HPEN) { DrawFocusRect(dc, &r); }},
        {"PatBlt DSTINVERT", [](HDC dc, const RECT& r, HRGN, HBRUSH, HPEN) { PatBlt(dc, r.left, r.top, 20, 9, DSTINVERT); }},
        {"PatBlt PATINVERT", [](HDC dc, const RECT& r, HRGN, HBRUSH b, HPEN) {
             // PATINVERT combines the destination with the selected brush, and d ^ p ^ p is d
             // again as long as both calls lay the hatch at the same place. Putting the old brush
             // back leaves the context as the next step expects it.
             HGDIOBJ old = SelectObject(dc, b);
             PatBlt(dc, r.left, r.top, 25, 15, PATINVERT);
             SelectObject(dc, old);
         }},
        {"R2_NOT frame", [](HDC dc, const RECT& r, HRGN, HBRUSH, HPEN p) {
             HGDIOBJ oldPen = SelectObject(dc, p);
             // Without a brush the interior is not painted, so the inversion touches the frame
             // alone.
             HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
             // The old mode is kept and put back, since later steps draw in the same context.
             const int old = SetROP2(dc, R2_NOT);
             Rectangle(dc, r.left, r.top, r.right, r.bottom);
             SetROP2(dc, old);
             SelectObject(dc, oldBrush);
             SelectObject(dc, oldPen);
         }},
        {"R2_XORPEN lines", [](HDC dc, const RECT& r, HRGN, HBRUSH, HPEN p) {
             HGDIOBJ oldPen = SelectObject(dc, p);
             const int old = SetROP2(dc, R2_XORPEN);
             MoveToEx(dc, r.left, r.top, nullptr);
             LineTo(dc, r.right, r.bottom);
             // Continues from where the previous LineTo ended, the bottom right corner. A pixel
             // both lines touch is XORed twice per call and so still comes out unchanged after two
             // calls.
             LineTo(dc, r.right, r.top);
             SetROP2(dc, old);
             SelectObject(dc, oldPen);
         }},
        {"R2_NOTXORPEN dotted", [](HDC dc, const RECT& r, HRGN, HBRUSH, HPEN) {
             LOGBRUSH lb{BS_SOLID, RGB(200, 10, 10), 0};
             // The pen draws every other pixel. Both calls start from the same point and so hit
             // the same ones, and there ~(p ^ ~(p ^ d)) is d.
             HPEN dotted = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
             HGDIOBJ oldPen = SelectObject(dc, dotted);
             const int old = SetROP2(dc, R2_NOTXORPEN);
             MoveToEx(dc, r.left, r.bottom, nullptr);
             LineTo(dc, r.right, r.bottom);
             SetROP2(dc, old);
             SelectObject(dc, oldPen);
             // This pen belongs to the step and is made anew on each call, unlike the shared
             // objects deleted at the end of the test.
             DeleteObject(dotted);
         }},
    };
    for (const Step& s : steps) {
        s.draw(canvas.dc, rect, region, hatch, thick);
        // Without this check a call that draws nothing would pass the comparison below.
        EXPECT_NE(canvas.Snapshot(), before) << s.name << " changed nothing";
        s.draw(canvas.dc, rect, region, hatch, thick);
        // Being back at the first image also gives the next step the same starting point.
        EXPECT_EQ(canvas.Snapshot(), before) << s.name << " twice";
    }
    // A source XORed in twice is gone again.
    Canvas source(40, 30);
    source.Fill(RGB(0x5A, 0xA5, 0x3C));
    // The 30 by 20 block lies wholly inside both bitmaps, so no pixel of it lacks a source.
    BitBlt(canvas.dc, 2, 2, 30, 20, source.dc, 0, 0, SRCINVERT);
    EXPECT_NE(canvas.Snapshot(), before);
    BitBlt(canvas.dc, 2, 2, 30, 20, source.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(canvas.Snapshot(), before);
    // Each step has put the old objects back, so none of these three is still selected.
    DeleteObject(region);
    DeleteObject(hatch);
    DeleteObject(thick);
}

TEST(RasterOperations, IndexedBitmapsInvertTheirIndices)
{
    // An RGBQUAD lists blue, green, red, so these entries are black, red, green and blue.
    const RGBQUAD palette[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    Canvas canvas(8, 2, 4, palette, 4);
    // Green is entry 2 of the palette, an exact match, so it reads back unchanged.
    SetPixel(canvas.dc, 0, 0, RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0, 255, 0));
    const std::string before = canvas.Snapshot();
    const RECT r{0, 0, 8, 2};
    // Flipping the four bits of index 2 gives 13, beyond the four colours given, so a colour in
    // between may mean nothing. Flipping them again gives 2, which is why the comparison waits for
    // the second call.
    InvertRect(canvas.dc, &r);
    InvertRect(canvas.dc, &r);
    EXPECT_EQ(canvas.Snapshot(), before);
}

TEST(RasterOperations, MonochromeSourceTakesTextAndBackgroundColours)
{
    // Created without initial bits, so both pixels are set explicitly below before they are
    // copied.
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, nullptr);
    HDC monoDc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(monoDc, mono);
    SetPixel(monoDc, 0, 0, RGB(0, 0, 0));
    SetPixel(monoDc, 1, 0, RGB(255, 255, 255));
    Canvas dest(2, 1);
    // The colours are those of the destination context: source bits of 0 become its text colour
    // and bits of 1 its background colour.
    SetTextColor(dest.dc, RGB(10, 20, 30));
    SetBkColor(dest.dc, RGB(200, 210, 220));
    BitBlt(dest.dc, 0, 0, 2, 1, monoDc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dest.dc, 1, 0), RGB(200, 210, 220));
    // The bitmap has to leave its context before it is deleted.
    SelectObject(monoDc, old);
    DeleteObject(mono);
    DeleteDC(monoDc);
}

TEST(RasterOperations, AlphaBlendUsesPremultipliedPixels)
{
    Canvas icon(2, 1), dest(2, 1);
    // Pixels are written straight into memory because a COLORREF, as SetPixel takes it, carries no
    // alpha.
    auto* px = static_cast<uint32_t*>(icon.bits);
    px[0] = 0x80400000; // half-covered red at premultiplied 0x40
    px[1] = 0x00000000; // fully transparent
    dest.Fill(RGB(0, 0, 200));
    // The constant alpha of 255 changes nothing, so the alpha in each pixel alone decides the mix.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dest.dc, 0, 0, 2, 1, icon.dc, 0, 0, 2, 1, blend));
    // 0x40 + 0 * (1 - 128/255) = 0x40 red; 200 * 127/255 = 100 (rounded) blue.
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(0x40, 0, 100));
    // With alpha 0 and premultiplied colour 0 the source adds nothing and the destination stays
    // whole.
    EXPECT_EQ(GetPixel(dest.dc, 1, 0), RGB(0, 0, 200));
    // A source rectangle outside the source is refused.
    EXPECT_FALSE(AlphaBlend(dest.dc, 0, 0, 2, 1, icon.dc, 1, 0, 2, 1, blend));
}

TEST(RasterOperations, TransparentBltSkipsTheKeyColour)
{
    Canvas source(2, 1), dest(2, 1);
    SetPixel(source.dc, 0, 0, RGB(255, 0, 255));
    SetPixel(source.dc, 1, 0, RGB(1, 2, 3));
    dest.Fill(RGB(9, 9, 9));
    ASSERT_TRUE(TransparentBlt(dest.dc, 0, 0, 2, 1, source.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
    // The first source pixel equals the key, so the fill colour shows through; the second differs
    // and is copied.
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(9, 9, 9));
    EXPECT_EQ(GetPixel(dest.dc, 1, 0), RGB(1, 2, 3));
}

TEST(RasterOperations, StretchAndMirror)
{
    Canvas source(2, 1), dest(4, 1);
    SetPixel(source.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(source.dc, 1, 0, RGB(0, 0, 255));
    ASSERT_TRUE(StretchBlt(dest.dc, 0, 0, 4, 1, source.dc, 0, 0, 2, 1, SRCCOPY));
    // Each source pixel becomes two wide, so the change from red to blue falls between columns 1
    // and 2.
    EXPECT_EQ(GetPixel(dest.dc, 1, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dest.dc, 2, 0), RGB(0, 0, 255));
    // A negative width mirrors.
    ASSERT_TRUE(StretchBlt(dest.dc, 3, 0, -4, 1, source.dc, 0, 0, 2, 1, SRCCOPY));
    // Starting at 3 with width -4 covers columns 3 down to 0: source pixel 0 lands on 3 and 2,
    // pixel 1 on 1 and 0.
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dest.dc, 3, 0), RGB(255, 0, 0));
    // A mirrored context mirrors bitmaps unless told not to.
    Canvas wide(2, 1);
    SetLayout(wide.dc, LAYOUT_RTL);
    BitBlt(wide.dc, 0, 0, 2, 1, source.dc, 0, 0, SRCCOPY);
    // Back to left-to-right before reading, or GetPixel would count x from the right edge as well
    // and hide the mirroring.
    SetLayout(wide.dc, 0);
    EXPECT_EQ(GetPixel(wide.dc, 0, 0), RGB(0, 0, 255));
    SetLayout(wide.dc, LAYOUT_RTL);
    BitBlt(wide.dc, 0, 0, 2, 1, source.dc, 0, 0, SRCCOPY | NOMIRRORBITMAP);
    SetLayout(wide.dc, 0);
    EXPECT_EQ(GetPixel(wide.dc, 0, 0), RGB(255, 0, 0));
}

TEST(RasterOperations, PatternAndHatchBrushesFollowTheBrushOrigin)
{
    // A monochrome 2x2 checker: 0 bits take the text colour, 1 bits the
    // background colour of the context.
    const BYTE rows[4] = {0x40, 0, 0x80, 0}; // .X / X. in rows padded to 16 bits
    // The highest bit is the leftmost pixel, so 0x40 starts with 0, 1 and 0x80 with 1, 0.
    HBITMAP pattern = CreateBitmap(2, 2, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(pattern);
    DeleteObject(pattern); // the brush keeps its own copy
    Canvas canvas(4, 2);
    SetTextColor(canvas.dc, RGB(255, 0, 0));
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    const RECT all{0, 0, 4, 2};
    ASSERT_TRUE(FillRect(canvas.dc, &all, brush));
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 1, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 0, 1), RGB(0, 0, 255));
    // Column 2 is where the two-pixel pattern starts over.
    EXPECT_EQ(GetPixel(canvas.dc, 2, 0), RGB(255, 0, 0));
    // Moving the origin right by one puts pattern column 1 under pixel 0, which turns from text to
    // background colour. It must be set before the fill that is to use it.
    SetBrushOrgEx(canvas.dc, 1, 0, nullptr);
    FillRect(canvas.dc, &all, brush);
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0, 0, 255));
    DeleteObject(brush);
    // A horizontal hatch on a transparent background leaves other rows alone.
    Canvas hatch(8, 8);
    hatch.Fill(RGB(255, 255, 255));
    HBRUSH lines = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 0));
    SetBkMode(hatch.dc, TRANSPARENT);
    const RECT square{0, 0, 8, 8};
    FillRect(hatch.dc, &square, lines);
    int black = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) black += GetPixel(hatch.dc, x, y) == RGB(0, 0, 0);
    // The hatch repeats every eight rows, so the square holds exactly one line of eight pixels;
    // which row it falls on is left open.
    EXPECT_EQ(black, 8);
    DeleteObject(lines);
}

TEST(RasterOperations, CosmeticStylesAsTheGridDrawsThem)
{
    struct Case {
        int style;
        const char* pixels; // the first 12 pixels of a line, X drawn
    };
    // A dot is three pixels on and three off, so twelve pixels show two full periods, and the
    // alternate style shows six.
    const Case cases[] = {{PS_SOLID, "XXXXXXXXXXXX"}, {PS_ALTERNATE, "X.X.X.X.X.X."}, {PS_DOT, "XXX...XXX..."}};
    for (const Case& c : cases) {
        Canvas canvas(12, 1);
        canvas.Fill(RGB(255, 255, 255));
        LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
        // PS_ALTERNATE exists only for cosmetic pens from ExtCreatePen; CreatePen handles the
        // other two styles.
        HPEN pen = c.style == PS_ALTERNATE ? ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr)
                                           : CreatePen(c.style, 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(canvas.dc, pen);
        // In opaque mode the gaps of a styled CreatePen line are painted in the background colour;
        // here they are left alone.
        SetBkMode(canvas.dc, TRANSPARENT);
        MoveToEx(canvas.dc, 0, 0, nullptr);
        // The end point is not drawn, so the line covers pixels 0 to 11.
        LineTo(canvas.dc, 12, 0);
        std::string got;
        for (int x = 0; x < 12; ++x) got += GetPixel(canvas.dc, x, 0) == RGB(0, 0, 0) ? 'X' : '.';
        EXPECT_EQ(got, c.pixels) << c.style;
        SelectObject(canvas.dc, old);
        DeleteObject(pen);
    }
}

TEST(RasterOperations, OverlappingCopiesWithinOneBitmap)
{
    Canvas canvas(1, 6);
    // Six distinct reds from 0 to 200, so each row shows where it came from.
    for (int y = 0; y < 6; ++y) SetPixel(canvas.dc, 0, y, RGB(y * 40, 0, 0));
    // Moving rows 0..4 down by one must not smear the first row downwards.
    ASSERT_TRUE(BitBlt(canvas.dc, 0, 1, 1, 5, canvas.dc, 0, 0, SRCCOPY));
    // Row 5 must end as 160, the old row 4. Copying from the top down in place would spread row 0
    // and leave all five at 0.
    for (int y = 1; y < 6; ++y) EXPECT_EQ(GetPixel(canvas.dc, 0, y), RGB((y - 1) * 40, 0, 0)) << y;
}

// Copies at their own size in 32, 24 and 16 bits, with the destination
// clipped and the source rectangle partly outside the source:
// each pixel is the source's pixel it lies over, and a pixel with no source
// or outside the clip keeps what it had.
TEST(RasterOperations, PlainCopiesTakeEachPixelFromTheSourcePixelUnderIt)
{
    // The position xd, yd and the clip are in destination pixels, xs, ys in source pixels; w and h
    // serve both, since nothing is stretched.
    struct Case {
        const char* name;
        int bpp;
        int xd, yd, w, h, xs, ys;
        RECT clip;
    };
    // In the third case xs is -3, so destination columns 4 to 6 have no source and column 7 takes
    // source column 0. From source row 5 only four rows remain, for destination rows 4 to 7.
    const Case cases[] = {
        {"whole", 32, 0, 0, 13, 9, 0, 0, {0, 0, 40, 40}},
        {"offsets", 32, 5, 3, 10, 7, 2, 1, {0, 0, 40, 40}},
        {"source partly outside", 32, 4, 4, 12, 12, -3, 5, {0, 0, 40, 40}},
        {"clipped", 32, 1, 1, 20, 15, 0, 0, {3, 2, 9, 11}},
        {"24 bits", 24, 2, 6, 11, 5, 1, 2, {0, 0, 40, 40}},
        {"16 bits", 16, 7, 2, 9, 9, 4, -2, {8, 0, 13, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas source(13, 9, c.bpp);
        Canvas dest(24, 20, c.bpp);
        // Bitmap rows are padded to whole 32-bit words: 13 pixels of 24 bits use 39 bytes and take
        // 40.
        const size_t sourceStride = ((13 * c.bpp + 31) / 32) * 4;
        const size_t destStride = ((24 * c.bpp + 31) / 32) * 4;
        auto* from = static_cast<uint8_t*>(source.bits);
        auto* to = static_cast<uint8_t*>(dest.bits);
        // Seven is odd, so the byte values repeat only after 256 bytes and a copy from a wrong
        // offset shows up.
        for (size_t i = 0; i < sourceStride * 9; ++i) from[i] = static_cast<uint8_t>(i * 7 + 3);
        for (size_t i = 0; i < destStride * 20; ++i) to[i] = static_cast<uint8_t>(200 - i % 97);
        // Starts as the destination before the copy, so pixels skipped in the loop below are
        // expected to keep their old bytes.
        std::vector<uint8_t> expected(to, to + destStride * 20);
        const int bytes = c.bpp / 8;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool inside = x >= c.xd && x < c.xd + c.w && y >= c.yd && y < c.yd + c.h && x >= c.clip.left &&
                                    x < c.clip.right && y >= c.clip.top && y < c.clip.bottom;
                // The same offset from both corners: with xd 5 and xs 2, destination column 6 lies
                // over source column 3.
                const int sx = c.xs + x - c.xd, sy = c.ys + y - c.yd;
                if (!inside || sx < 0 || sy < 0 || sx >= 13 || sy >= 9) continue;
                std::memcpy(&expected[y * destStride + x * bytes], &from[sy * sourceStride + sx * bytes], bytes);
                // A 16-bit pixel holds 15 bits of colour; the top one stays clear.
                if (c.bpp == 16) expected[y * destStride + x * bytes + 1] &= 0x7F;
            }
        HRGN clip = CreateRectRgn(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        SelectClipRgn(dest.dc, clip);
        // SelectClipRgn works on a copy of the region, so the handle can go at once.
        DeleteObject(clip);
        ASSERT_TRUE(BitBlt(dest.dc, c.xd, c.yd, c.w, c.h, source.dc, c.xs, c.ys, SRCCOPY));
        // Compares bytes instead of colours, so stray writes in the unused byte of a 32-bit pixel
        // or the top bit of a 16-bit one are caught too.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24 * bytes; ++x)
                ASSERT_EQ(to[y * destStride + x], expected[y * destStride + x]) << "row " << y << " byte " << x;
    }
}
