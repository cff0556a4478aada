// Fonts and text: face mapping, metrics that hold on every machine with the
// installed fonts, measuring, DrawTextW layout and drawn text.
#include <gtest/gtest.h>

#include <vector>

#include "gdi_fixture.h"

using qvtest::Canvas;

namespace {

// A positive height asks for the cell height and a negative one for the em height, so 20 and -16
// are different requests. The escapement goes in twice, as the angle of the line and of each
// character, so the two stay equal. Each call makes a new font that the caller must delete; here
// every result goes into a Selected, which does that.
HFONT Font(const char16_t* face, int height, int weight = FW_NORMAL, int escapement = 0)
{
    return CreateFontW(height, 0, escapement, escapement, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

// Keeps a font selected for one scope and owns it. The constructor selects it and remembers the
// font it replaced; the destructor undoes both. The context must outlive the object, so tests
// declare the canvas first or call DeleteDC after the scope has closed.
struct Selected {
    HDC dc;
    HGDIOBJ old;
    HFONT font;
    Selected(HDC d, HFONT f) : dc(d), old(SelectObject(d, f)), font(f) {}
    ~Selected()
    {
        // The old font goes back first, because GDI does not delete a font that is still selected
        // into a context.
        SelectObject(dc, old);
        DeleteObject(font);
    }
};

} // namespace

TEST(Text, MetricsOfTheMappedFacesAreFixed)
{
    // Measured once with Liberation and DejaVu fonts of Debian 12 and kept:
    // a change here means text layout changes everywhere.
    struct Case {
        // One request and the metrics it must give. The extent is that of the 24-character sample
        // measured in the loop.
        const char16_t* face;
        int height, weight;
        // Ascent and descent add up to the height in each row, as in 12 + 3 = 15 for Arial at -13.
        LONG tmHeight, tmAscent, tmDescent, tmAve;
        LONG extentOfSample;
    };
    // The rows hold both signs of height: 20 gives a cell of exactly 20, while -16 gives a cell of
    // 19. In the monospaced rows the extent is the average width times the length, 8 * 24 = 192.
    // The bold MS Shell Dlg 2 row keeps the heights of the normal one and differs in its extent,
    // 163 against 144.
    const Case cases[] = {
        {u"Arial", -13, FW_NORMAL, 15, 12, 3, 6, 147},
        {u"Arial", -16, FW_BOLD, 19, 15, 4, 8, 186},
        {u"Arial", 20, FW_NORMAL, 20, 16, 4, 8, 205},
        {u"Times New Roman", -13, FW_NORMAL, 15, 12, 3, 5, 141},
        {u"Courier New", -13, FW_NORMAL, 15, 11, 4, 8, 192},
        {u"Consolas", -13, FW_NORMAL, 15, 11, 4, 8, 192},
        {u"MS Shell Dlg 2", -11, FW_NORMAL, 14, 11, 3, 6, 144},
        {u"MS Shell Dlg 2", -11, FW_BOLD, 14, 11, 3, 6, 163},
        {u"Tahoma", -12, FW_NORMAL, 15, 12, 3, 6, 162},
        {u"System", 16, FW_BOLD, 16, 12, 4, 8, 187},
    };
    Canvas canvas(10, 10);
    for (const Case& c : cases) {
        // Made inside the loop, so each font is deselected and deleted before the next row selects
        // its own.
        Selected font(canvas.dc, Font(c.face, c.height, c.weight));
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tm));
        SIZE size{};
        const char16_t sample[] = u"Quorvel 12,345.67 (n=89)";
        // 24 counts the characters of the sample without its terminating null; a changed sample
        // needs a new count and new extents in the table.
        ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, sample, 24, &size));
        EXPECT_EQ(tm.tmHeight, c.tmHeight) << c.height;
        EXPECT_EQ(tm.tmAscent, c.tmAscent);
        EXPECT_EQ(tm.tmDescent, c.tmDescent);
        EXPECT_EQ(tm.tmAveCharWidth, c.tmAve);
        EXPECT_EQ(size.cx, c.extentOfSample);
        // The height of a one-line extent is the cell height of the font and does not depend on
        // the characters.
        EXPECT_EQ(size.cy, tm.tmHeight);
    }
}

TEST(Text, MetricAliasesMeasureLikeTheirFamilies)
{
    Canvas canvas(10, 10);
    // Selects the face only while it measures, so each call starts from the context's original
    // font. The size is the same for all faces, which leaves the face as the only cause of a
    // different width.
    auto width = [&](const char16_t* face) {
        Selected font(canvas.dc, Font(face, -16));
        SIZE size{};
        GetTextExtentPoint32W(canvas.dc, u"Mean 12.5", 9, &size);
        return size.cx;
    };
    EXPECT_EQ(width(u"Arial"), width(u"Liberation Sans"));
    // Face names are matched without regard to case.
    EXPECT_EQ(width(u"ARIAL"), width(u"Liberation Sans"));
    EXPECT_EQ(width(u"Times New Roman"), width(u"Liberation Serif"));
    EXPECT_EQ(width(u"Courier New"), width(u"Liberation Mono"));
    EXPECT_EQ(width(u"MS Shell Dlg 2"), width(u"DejaVu Sans"));
    // Guards the equalities above: they would also hold if every name were mapped to one and the
    // same face.
    EXPECT_NE(width(u"Arial"), width(u"Courier New"));
    // A monospaced face: every character as wide as the next.
    Selected mono(canvas.dc, Font(u"Courier New", -13));
    // The range 'i' to 'k' includes both ends, so the call writes three widths. In a proportional
    // face 'i' would be narrower than 'k'.
    INT widths[3];
    ASSERT_TRUE(GetCharWidth32W(canvas.dc, 'i', 'k', widths));
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(widths[1], widths[2]);
    WCHAR face[32];
    // The count includes the terminating null: 11 characters and 1. The name answered is the one
    // asked for, not that of the family it is mapped to.
    EXPECT_EQ(GetTextFaceW(canvas.dc, 32, face), 12);
    EXPECT_EQ(std::u16string(face), u"Courier New");
}

TEST(Text, PositiveHeightsAreCellHeights)
{
    Canvas canvas(10, 10);
    for (int h : {12, 16, 20, 31}) {
        Selected font(canvas.dc, Font(u"Arial", h));
        TEXTMETRICW tm{};
        GetTextMetricsW(canvas.dc, &tm);
        EXPECT_EQ(tm.tmHeight, h) << h;
    }
    // A bigger em size gives a bigger font.
    LONG previous = 0;
    // Ordered from the smallest em to the largest, because each round compares its height with
    // that of the round before.
    for (int h : {-8, -10, -13, -20}) {
        Selected font(canvas.dc, Font(u"Arial", h));
        TEXTMETRICW tm{};
        GetTextMetricsW(canvas.dc, &tm);
        EXPECT_GT(tm.tmHeight, previous);
        // The cell holds the em and any internal leading, so it can't be smaller than the em: -13
        // gives 15 in the table of the first test.
        EXPECT_GE(tm.tmHeight, -h);
        previous = tm.tmHeight;
    }
}

TEST(Text, DrawTextLaysOutLines)
{
    Canvas canvas(200, 100);
    Selected font(canvas.dc, Font(u"Arial", -13));
    TEXTMETRICW tm{};
    GetTextMetricsW(canvas.dc, &tm);
    SIZE one{};
    GetTextExtentPoint32W(canvas.dc, u"Frequencies", 11, &one);
    // DT_CALCRECT draws nothing and writes the measured size back into the rectangle. The width of
    // 1000 is only room to start from; the call replaces it with the width of the text.
    RECT r{0, 0, 1000, 0};
    EXPECT_EQ(DrawTextW(canvas.dc, u"Frequencies", -1, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    EXPECT_EQ(r.right, one.cx);
    // Word breaking: three words in a box that holds one.
    r = RECT{0, 0, one.cx + 2, 0};
    // Two spare pixels let one word fit but not a second, so each of the three words takes a line
    // of its own, and the returned height is that of three lines.
    EXPECT_EQ(DrawTextW(canvas.dc, u"Frequencies Frequencies Frequencies", -1, &r, DT_CALCRECT | DT_WORDBREAK), 3 * tm.tmHeight);
    // Prefixes are removed from the measured text; "&&" stays one '&'.
    RECT a{0, 0, 1000, 0}, b{0, 0, 1000, 0};
    DrawTextW(canvas.dc, u"&Open", -1, &a, DT_CALCRECT | DT_SINGLELINE);
    DrawTextW(canvas.dc, u"Open", -1, &b, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(a.right, b.right);
    // The rectangle still holds the result of the earlier call. That does no harm, since a single
    // line sets the right edge from the text alone. Now the '&' is measured as a character, so the
    // width must grow.
    DrawTextW(canvas.dc, u"&Open", -1, &a, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_GT(a.right, b.right);
    // An end ellipsis keeps the text inside the box.
    canvas.Fill(RGB(255, 255, 255));
    RECT box{10, 10, 60, 30};
    // DT_NOCLIP matters here: with clipping on, text that was too long would be cut at the box,
    // and the test would pass without any shortening by the ellipsis.
    DrawTextW(canvas.dc, u"A very long variable label", -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    bool inside = false;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool ink = GetPixel(canvas.dc, x, y) != RGB(255, 255, 255);
            // The right edge of a RECT is exclusive, so column 60 is the first one outside the
            // box.
            if (ink && x >= 60) ADD_FAILURE() << "ink outside the box at " << x << "," << y;
            inside = inside || ink;
        }
    // Without this a call that drew nothing would pass as well.
    EXPECT_TRUE(inside);
}

TEST(Text, TextOutDrawsInTheTextColourWithItsBackground)
{
    Canvas canvas(80, 30);
    canvas.Fill(RGB(255, 255, 255));
    Selected font(canvas.dc, Font(u"Arial", -16, FW_BOLD));
    SetTextColor(canvas.dc, RGB(0, 0, 255));
    SetBkColor(canvas.dc, RGB(255, 255, 0));
    // In OPAQUE mode the text cell is filled with the background colour before the glyphs are
    // drawn, which is where the yellow pixels come from.
    SetBkMode(canvas.dc, OPAQUE);
    ASSERT_TRUE(TextOutW(canvas.dc, 2, 2, u"Hi", 2));
    SIZE size{};
    GetTextExtentPoint32W(canvas.dc, u"Hi", 2, &size);
    int blue = 0, yellow = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            const COLORREF c = GetPixel(canvas.dc, x, y);
            blue += c == RGB(0, 0, 255);
            yellow += c == RGB(255, 255, 0);
            // The cell starts at (2, 2) and is as large as the extent, so everything from 2 + cx
            // and 2 + cy on must still be white. Blended pixels at glyph edges are allowed inside
            // it.
            if (x >= 2 + size.cx || y >= 2 + size.cy) {
                EXPECT_EQ(c, RGB(255, 255, 255)) << x << "," << y;
            }
        }
    EXPECT_GT(blue, 20);
    EXPECT_GT(yellow, 20);
    // Right alignment ends the text at the reference point.
    canvas.Fill(RGB(255, 255, 255));
    SetBkMode(canvas.dc, TRANSPARENT);
    // With TA_RIGHT the x passed to TextOutW is the right edge of the text, so "Hi" lies to the
    // left of 40.
    SetTextAlign(canvas.dc, TA_RIGHT | TA_TOP);
    TextOutW(canvas.dc, 40, 2, u"Hi", 2);
    for (int y = 0; y < 30; ++y)
        for (int x = 41; x < 80; ++x) EXPECT_EQ(GetPixel(canvas.dc, x, y), RGB(255, 255, 255));
}

TEST(Text, SymbolFacesDrawTheirUnicodeGlyphs)
{
    Canvas a(30, 30), b(30, 30);
    a.Fill(RGB(255, 255, 255));
    b.Fill(RGB(255, 255, 255));
    {
        Selected font(a.dc, Font(u"Symbol", -16));
        // An ordinary Latin 'a'. Symbol shows a Greek alpha at that code, so this drawing must
        // match the real alpha drawn from DejaVu Sans below, at the same size and place.
        const WCHAR alpha = 'a';
        TextOutW(a.dc, 2, 2, &alpha, 1);
    }
    {
        Selected font(b.dc, Font(u"DejaVu Sans", -16));
        const WCHAR alpha = u'α';
        TextOutW(b.dc, 2, 2, &alpha, 1);
    }
    EXPECT_EQ(a.Snapshot(), b.Snapshot());
}

TEST(Text, EnumeratesInstalledAndMappedFamilies)
{
    HDC dc = CreateCompatibleDC(nullptr);
    std::vector<std::u16string> seen;
    // A lambda without captures converts to the plain function pointer the call needs, so the list
    // travels through the LPARAM. Returning 1 keeps the enumeration going.
    auto collect = [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM data) -> int {
        EXPECT_EQ(type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
        reinterpret_cast<std::vector<std::u16string>*>(data)->push_back(lf->lfFaceName);
        return 1;
    };
    EnumFontFamiliesExW(dc, nullptr, collect, reinterpret_cast<LPARAM>(&seen), 0);
    auto has = [&](const char16_t* name) { return std::find(seen.begin(), seen.end(), name) != seen.end(); };
    EXPECT_TRUE(has(u"Liberation Sans"));
    EXPECT_TRUE(has(u"DejaVu Sans"));
    // This call lists mapped names beside installed ones; EnumFontFamiliesW in the next test must
    // not.
    EXPECT_TRUE(has(u"Arial"));
    LOGFONTW filter{};
    std::u16string face = u"Courier New";
    // The filter was zeroed, so the 11 copied characters are followed by a null that ends the
    // name.
    std::copy(face.begin(), face.end(), filter.lfFaceName);
    seen.clear();
    EnumFontFamiliesExW(dc, &filter, collect, reinterpret_cast<LPARAM>(&seen), 0);
    ASSERT_EQ(seen.size(), 1u);
    DeleteDC(dc);
}

TEST(Text, EnumeratesEachInstalledFamilyOnceWithItsPitch)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // What one callback reports. The two pitch fields come from different structures whose
    // fixed-pitch bits have opposite senses, so they are kept apart.
    struct Seen {
        std::u16string face;
        BYTE pitch;
        BYTE metricsPitch;
        DWORD type;
    };
    std::vector<Seen> seen;
    auto collect = [](const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM data) -> int {
        reinterpret_cast<std::vector<Seen>*>(data)->push_back(
            {lf->lfFaceName, static_cast<BYTE>(lf->lfPitchAndFamily & 3), tm->tmPitchAndFamily, type});
        return 1;
    };
    // The result is what the last callback returned, here 1.
    EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, collect, reinterpret_cast<LPARAM>(&seen)), 1);
    // The pointer leads into the list, so it is good only until the list is cleared or grows.
    auto find = [&](const char16_t* name) -> const Seen* {
        for (const Seen& s : seen)
            if (s.face == name) return &s;
        return nullptr;
    };
    // The test fonts: Liberation and DejaVu, all of them outlines.
    const Seen* mono = find(u"DejaVu Sans Mono");
    const Seen* sans = find(u"Liberation Sans");
    ASSERT_NE(mono, nullptr);
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(mono->pitch, FIXED_PITCH);
    EXPECT_EQ(mono->metricsPitch & TMPF_FIXED_PITCH, 0) << "the bit is set for variable pitch";
    EXPECT_EQ(mono->type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
    EXPECT_EQ(sans->pitch, VARIABLE_PITCH);
    EXPECT_NE(sans->metricsPitch & TMPF_FIXED_PITCH, 0);
    EXPECT_EQ(find(u"Arial"), nullptr) << "a mapped face is not an installed family";
    // Compares neighbours only, so it finds a family that is reported twice in a row, once per
    // style for example.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i - 1].face, seen[i].face);
    // One family by name, in any case; a stop answer ends the walk.
    seen.clear();
    EnumFontFamiliesW(dc, u"liberation mono", collect, reinterpret_cast<LPARAM>(&seen));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].face, u"Liberation Mono");
    int calls = 0;
    auto stop = [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
        ++*reinterpret_cast<int*>(data);
        return 0;
    };
    EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, stop, reinterpret_cast<LPARAM>(&calls)), 0);
    EXPECT_EQ(calls, 1);
    // The stop callback returns 0, so an answer of 1 shows that it did not supply the result.
    EXPECT_EQ(EnumFontFamiliesW(dc, u"No Such Family", stop, reinterpret_cast<LPARAM>(&calls)), 1);
    // The data pointer is null here, so the callback must not run: it would count through that
    // pointer.
    EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, stop, 0), 0);
    DeleteDC(dc);
}

TEST(Text, ExtTextOutClipsFillsAndSpacesGlyphs)
{
    Canvas canvas(100, 30);
    canvas.Fill(RGB(255, 255, 255));
    Selected font(canvas.dc, Font(u"Arial", -16));
    SetBkColor(canvas.dc, RGB(0, 255, 0));
    // An opaque, clipped box: the background fills the box, no ink leaves it.
    const RECT box{10, 5, 30, 25};
    // Four wide letters starting at x 12 need far more than the 18 pixels left before the box ends
    // at 30, so only the clip can keep the ink inside.
    ASSERT_TRUE(ExtTextOutW(canvas.dc, 12, 6, ETO_OPAQUE | ETO_CLIPPED, &box, u"WWWW", 4, nullptr));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 5 && y < 25;
            if (!inside) {
                EXPECT_EQ(GetPixel(canvas.dc, x, y), RGB(255, 255, 255)) << x << "," << y;
            }
        }
    // The corner lies left of and above the text origin (12, 6), so its colour comes from the box
    // fill and not from the cell of a glyph.
    EXPECT_EQ(GetPixel(canvas.dc, 10, 5), RGB(0, 255, 0));
    // Glyph spacing puts each character where the caller says.
    canvas.Fill(RGB(255, 255, 255));
    SetBkMode(canvas.dc, TRANSPARENT);
    // Each entry is the advance from one character to the next, so the second 'l' starts at x 40
    // whatever its natural width.
    const INT spacing[2] = {40, 40};
    ASSERT_TRUE(ExtTextOutW(canvas.dc, 0, 5, 0, nullptr, u"ll", 2, spacing));
    // Tells whether any pixel in the columns from x0 up to but not including x1 has been drawn on.
    auto column = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < 30; ++y)
                if (GetPixel(canvas.dc, x, y) != RGB(255, 255, 255)) return true;
        return false;
    };
    EXPECT_TRUE(column(0, 10));
    EXPECT_FALSE(column(10, 40));
    EXPECT_TRUE(column(40, 50));
}

// Widths are kept once measured: the same text in the same font measures
// the same however often it is asked and whatever was measured between,
// while another weight or size of the face measures on its own.
TEST(Text, KeptWidthsFollowTheFontAndTheText)
{
    HDC dc = CreateCompatibleDC(nullptr);
    const std::u16string texts[] = {u"1048575", u"apple", u"a text far longer than its cell", u"apple "};
    // Takes the font over: Selected deletes it on return, so each call needs a fresh one from
    // Font.
    auto widths = [&](HFONT font) {
        Selected s(dc, font);
        std::vector<LONG> out;
        for (const std::u16string& t : texts) {
            SIZE size{};
            EXPECT_TRUE(GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size));
            out.push_back(size.cx);
        }
        return out;
    };
    const std::vector<LONG> first = widths(Font(u"Arial", -13));
    const std::vector<LONG> bold = widths(Font(u"Arial", -13, FW_BOLD));
    const std::vector<LONG> larger = widths(Font(u"Arial", -20));
    // This is a new font handle with the attributes of the first, asked after bold and larger text
    // was measured, so widths kept from those must not show up here.
    EXPECT_EQ(widths(Font(u"Arial", -13)), first);
    for (size_t i = 0; i < first.size(); ++i) {
        // The face's digits are as wide in bold (figures line up in tables).
        if (i == 0) EXPECT_EQ(bold[i], first[i]);
        else EXPECT_GT(bold[i], first[i]) << i;
        EXPECT_GT(larger[i], first[i]) << i;
    }
    EXPECT_GT(first[3], first[1]) << "a trailing blank counts";
    DeleteDC(dc);
}
