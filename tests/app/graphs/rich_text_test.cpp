// Graph labels: which texts are rich, their plain form and line count as
// the reader gives them (control words whole, character words and \uN
// drawn once, destinations skipped), the bounds hostile text meets, the
// line layout of a drawn rich label, the order of its runs right to left,
// and ink boxes against the ink search of the label drawn on a bitmap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/graphs/bitmaps.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/rich_text.h"
#include "app/graphs/text_drawing.h"
#include "element_pictures.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "tests/app/graphs/drawing_fixture.h"

namespace {

using graph_pictures::Canvas;

constexpr int32_t kTextCode = 16;

WideView View(const std::u16string& text) { return WideView(text.data(), static_cast<uint32_t>(text.size())); }

std::u16string Plain(const std::u16string& text, uint32_t capacity = 1024)
{
    std::vector<WCHAR> out(capacity, 0);
    const int32_t n = RichTextToPlainText(View(text), WideSpan(out.data(), capacity));
    std::u16string result(out.data());
    EXPECT_EQ(n, static_cast<int32_t>(result.size()));
    return result;
}

// What the rich-edit control saves for "Mean" in bold, a paragraph break
// and "SD": its header, font table, generator group and revision marks.
const std::u16string kSavedByControl =
    u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}"
    u"{\\f1\\fnil\\fcharset2 Symbol;}}\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    u"\\pard\\sa200\\sl276\\slmult1\\insrsid5\\b\\f0\\fs22\\lang9 Mean\\b0\\par\r\n"
    u"\\pararsid7 SD\\par\r\n}\r\n";

TEST(RichTextKind, StartsWithTheRtfHeaderInAnyCase)
{
    struct Case {
        const char16_t* text;
        bool rich;
    };
    const Case cases[] = {
        {u"{\\rtf1 x}", true}, {u"{\\RtF", true},  {u"{\\rtf", true},      {u"{\\rt", false},
        {u" {\\rtf1}", false}, {u"{rtf1}", false}, {u"\\{\\rtf1}", false}, {u"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsRichText(View(c.text)), c.rich) << std::string(c.text, c.text + 5);
}

// Each row worked by hand from the reader's rules: the characters of the
// text, a CR for each paragraph break but the last at the end.
TEST(RichTextPlainForm, TableOfTexts)
{
    struct Case {
        const char16_t* rtf;
        const char16_t* plain;
    };
    const Case cases[] = {
        {u"plain\rtext", u"plain\rtext"},
        {u"{\\rtf1 A\\par B\\par}", u"A\rB"},
        {u"{\\rtf1 A\\par\\par B}", u"A\r\rB"},
        // Whole words: \bullet is no \b, \insrsid no \i, \pararsid no \par.
        {u"{\\rtf1 \\bullet  x}", u"\u2022 x"},
        {u"{\\rtf1 a\\insrsid3 b\\pararsid4 c}", u"abc"},
        {u"{\\rtf1 \\emdash\\endash\\lquote x\\rquote\\ldblquote y\\rdblquote}", u"\u2014\u2013\u2018x\u2019\u201Cy\u201D"},
        // \uN drawn once: its fallback (one character by default, \ucN
        // for others) is skipped, whether a letter, a \'hh or a word.
        {u"{\\rtf1 \\u945?b}", u"\u03B1b"},
        {u"{\\rtf1\\uc2 \\u945\\'3f\\'3fb}", u"\u03B1b"},
        {u"{\\rtf1\\uc0 \\u945 b}", u"\u03B1b"},
        {u"{\\rtf1 \\u-3913?}", u"\uF0B7"},
        {u"{\\rtf1 \\u55357?\\u56832?}", u"\U0001F600"},
        {u"{\\rtf1 \\u55357?x}", u"\uFFFDx"},
        // Bytes in the font's code page, double-byte pairs included.
        {u"{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset128 MS Mincho;}}\\f0 caf\\'e9 \\f1\\'93\\'fa}",
         u"caf\u00E9 \u65E5"},
        {u"{\\rtf1{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0\\'c0}", u"\u0410"},
        {u"{\\rtf1{\\fonttbl{\\f3\\fcharset2 Symbol;}}{\\f3 a\\'b1}b}", u"\u03B1\u00B1b"},
        {u"{\\rtf1 \\'zz\\'4}", u""},
        // Destinations leave no trace.
        {u"{\\rtf1{\\*\\unknown {x}y}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{Normal;}}z}", u"z"},
        {u"{\\rtf1{\\info{\\title T}}{\\pict\\bin3 }}}} q}", u" q"},
        {u"{\\rtf1 \\{a\\}\\\\}", u"{a}\\"},
        {u"{\\rtf1 a\\tab b\\~c}", u"a b\u00A0c"},
        {u"{\\rtf1 \\fs24 x\\b y\\b0 z\\i0\\ul0\\ulnone}", u"xyz"},
        // Damaged text: a stray "}", a text ending inside a group, huge
        // numbers, \bin past the end.
        {u"{\\rtf1 a}}b", u"ab"},
        {u"{\\rtf1 {{{a", u"a"},
        {u"{\\rtf1 \\u99999999999999999?x\\b99999999999999 y}", u"\uFFFFxy"},
        {u"{\\rtf1 a\\bin999999 bcdef", u"a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Plain(c.rtf), c.plain) << std::string(c.rtf, c.rtf + std::u16string_view(c.rtf).size());
    EXPECT_EQ(Plain(kSavedByControl), u"Mean\rSD");
}

TEST(RichTextPlainForm, CutAtTheDestinationsCapacity)
{
    EXPECT_EQ(Plain(u"{\\rtf1 abcdef}", 4), u"abc");
    EXPECT_EQ(Plain(u"abcdef", 4), u"abc");
}

TEST(RichTextLines, CountOfTableOfTexts)
{
    struct Case {
        const char16_t* text;
        int32_t lines;
    };
    const Case cases[] = {
        {u"", 0},
        {u"one", 1},
        {u"one\rtwo", 2},
        {u"one\rtwo\r", 3},
        {u"{\\rtf1 }", 0},
        {u"{\\rtf1 A}", 1},
        {u"{\\rtf1 A\\par B}", 2},
        {u"{\\rtf1 A\\par B\\par}", 2},
        {u"{\\rtf1 A\\pararsid1 B}", 1},
        {u"{\\rtf1 A\\line B}", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(CountLabelTextLines(View(c.text)), c.lines);
    EXPECT_EQ(CountLabelTextLines(View(kSavedByControl)), 2);
}

TEST(RichTextBounds, HostileTextIsReadWithinTheBounds)
{
    // 300 paragraphs: the lines stop at 256, the rest dropped.
    std::u16string many = u"{\\rtf1 ";
    for (int i = 0; i < 300; ++i) many += u"x\\par ";
    many += u"}";
    EXPECT_EQ(CountLabelTextLines(View(many)), 256);
    // Nesting far past 64 groups still gives its text.
    std::u16string deep = u"{\\rtf1 " + std::u16string(5000, u'{') + u"\\b deep" + std::u16string(5000, u'}') + u"}";
    EXPECT_EQ(Plain(deep), u"deep");
    // A control word of 10,000 letters and a parameter of 10,000 digits.
    std::u16string word = u"{\\rtf1 \\" + std::u16string(10000, u'q') + u" a\\u" + std::u16string(10000, u'9') + u" b}";
    EXPECT_EQ(Plain(word), u"a\uFFFF");
}

TEST(RichTextHelpers, SeparatedFieldsLineBreaksAndCodePages)
{
    struct Field {
        const char16_t* text;
        int32_t index;
        const char16_t* field;
    };
    const Field fields[] = {
        {u"a;b,c", 0, u"a"}, {u"a;b,c", 1, u"b"}, {u"a;b,c", 2, u"c"}, {u"a;b,c", 3, u""},
        {u";;x", 2, u"x"},   {u"abc", 0, u"abc"}, {u"", 0, u""},
    };
    for (const Field& f : fields) {
        WCHAR out[8] = {u'?'};
        GetSeparatedField(WideSpan(out), View(f.text), WideView(u";,"), f.index);
        EXPECT_EQ(std::u16string(out), f.field);
    }
    WCHAR small[3];
    GetSeparatedField(WideSpan(small), WideView(u"abcdef"), WideView(u";"), 0);
    EXPECT_EQ(std::u16string(small), u"ab");

    WCHAR text[] = u"a\r\nb\rc\n";
    RemoveLineBreaks(WideSpan(text));
    EXPECT_EQ(std::u16string(text), u"abc");

    EXPECT_EQ(CharsetToCodePage(0), 1252u);
    EXPECT_EQ(CharsetToCodePage(128), 932u);
    EXPECT_EQ(CharsetToCodePage(177), 1255u);
    EXPECT_EQ(CharsetToCodePage(238), 1250u);
    EXPECT_EQ(CharsetToCodePage(255), 850u);
    EXPECT_EQ(CharsetToCodePage(3), 0u);
    EXPECT_EQ(CharsetToCodePage(-1), 0u);
}

TEST(RichTextAppend, PlainAndRichTexts)
{
    WCHAR plain[16] = u"first";
    EXPECT_TRUE(AppendLabelText(WideSpan(plain), false, WideView(u"second")));
    EXPECT_EQ(std::u16string(plain), u"first\rsecond");
    // Cut at the capacity.
    EXPECT_TRUE(AppendLabelText(WideSpan(plain), true, WideView(u"third")));
    // A text that fills its array has no terminator.
    EXPECT_EQ(std::u16string(plain, 16), u"first\rsecond\rthi");

    WCHAR empty[8] = u"";
    EXPECT_TRUE(AppendLabelText(WideSpan(empty), true, WideView(u"new")));
    EXPECT_EQ(std::u16string(empty), u"new");
    EXPECT_TRUE(AppendLabelText(WideSpan(empty), true, WideView(u"")));
    EXPECT_EQ(std::u16string(empty), u"new");

    WCHAR rich[2048] = u"{\\rtf1 {\\b Mean}}";
    ASSERT_TRUE(AppendLabelText(WideSpan(rich), true, WideView(u"SD")));
    EXPECT_TRUE(IsRichText(WideView(rich)));
    EXPECT_EQ(Plain(rich), u"Mean\rSD");

    // A result that does not fit leaves the destination as it was.
    WCHAR tight[24] = u"{\\rtf1 {\\b Mean}}";
    EXPECT_FALSE(AppendLabelText(WideSpan(tight), true, WideView(u"SD")));
    EXPECT_EQ(std::u16string(tight), u"{\\rtf1 {\\b Mean}}");
}

// What the platform's rich-edit control saves for a text, read back by
// our reader: the same characters the control itself shows, each
// paragraph break a CR, whatever the control escapes (\'hh, \uN with its
// fallback, the character words).
TEST(RichTextAppend, TextSavedByTheControlReadsAsTheControlShowsIt)
{
    const char16_t* texts[] = {
        u"Mean \u2022 SD",
        u"caf\u00E9 \u2014 \u201Cquoted\u201D",
        u"\u03B1 = 0.05\r\u05E9\u05DC\u05D5\u05DD",
        u"{braces} \\ back\tslash",
    };
    for (const char16_t* written : texts) {
        const std::u16string text(written);
        // Bold on its first word, so the control has formatting to save.
        WCHAR rich[2048] = u"{\\rtf1 {\\b x}}";
        ASSERT_TRUE(AppendLabelText(WideSpan(rich), false, View(text)));
        ASSERT_TRUE(IsRichText(WideView(rich)));
        std::u16string expected = u"x" + text;
        for (char16_t& c : expected)
            if (c == u'\t') c = u' '; // a tab is drawn as a space
        EXPECT_EQ(Plain(rich), expected);
    }
}

// --- Drawing -------------------------------------------------------------

// The box of the ink of a canvas, found by the graphs' own ink search
// that every picture export uses.
bool ScanCanvas(const Canvas& canvas, RECT& box)
{
    RECT found{};
    if (!FindInkBoundsOnWhite(canvas.dc, canvas.bitmap, canvas.width, canvas.height, found)) return false;
    box = found;
    return true;
}

class RichTextDrawing : public GraphDrawingTest {
protected:
    static constexpr int32_t kWidth = 600;
    static constexpr int32_t kHeight = 400;
    // 25-pixel text on a 600 x 400 drawing.
    static constexpr int32_t kSizeCode = 1600;

    void SetUp() override
    {
        GraphDrawingTest::SetUp();
        canvas_ = std::make_unique<Canvas>(kWidth, kHeight);
        CreateDrawContext(nullptr, context_, canvas_->dc, table_, kWidth, kHeight);
        ASSERT_NE(context_, nullptr);
        context_->outputKind = kOutputBitmap;
        RecreateDrawFont(context_, kSizeCode, 0);
    }
    void TearDown() override
    {
        FreeDrawContext(context_);
        canvas_.reset();
        GraphDrawingTest::TearDown();
    }
    // The ink box of the label drawn on a fresh canvas.
    RECT DrawnBox(int32_t alignment, const std::u16string& text, int32_t x, int32_t y)
    {
        FreeDrawContext(context_);
        canvas_ = std::make_unique<Canvas>(kWidth, kHeight);
        CreateDrawContext(nullptr, context_, canvas_->dc, table_, kWidth, kHeight);
        context_->outputKind = kOutputBitmap;
        context_->rotation = rotation_;
        RecreateDrawFont(context_, kSizeCode, rotation_);
        DrawLabelText(context_, alignment, kSizeCode, x, y, View(text), kTextCode);
        FreeDrawContext(context_); // the graphics let go of the bits
        CreateDrawContext(nullptr, context_, canvas_->dc, table_, kWidth, kHeight);
        context_->outputKind = kOutputBitmap;
        context_->rotation = rotation_;
        RecreateDrawFont(context_, kSizeCode, rotation_);
        RECT box{x, y, x, y};
        ScanCanvas(*canvas_, box);
        return box;
    }
    int32_t rotation_ = 0;
    std::unique_ptr<Canvas> canvas_;
    DrawContext* context_ = nullptr;
};

TEST_F(RichTextDrawing, TwoParagraphsInTheDialogFaceTakeTheGraphFace)
{
    const std::u16string text =
        u"{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset0 MS Shell Dlg 2;}}\\f0 A\\par B\\par}";
    int32_t w = 0, h = 0;
    EXPECT_EQ(RenderRichText(true, context_, 1, kSizeCode, 0, 0, View(text), kTextCode, w, h), 3);
    EXPECT_EQ(h, 3 * GetTextLineHeight(context_));
    int32_t wa = 0, ha = 0, wb = 0, hb = 0;
    MeasureTextRun(true, context_, WideView(u"A"), 0, kSizeCode, wa, ha);
    MeasureTextRun(true, context_, WideView(u"B"), 0, kSizeCode, wb, hb);
    EXPECT_EQ(w, std::max(wa, wb));
    // Drawn: A on the first line, B one line height below.
    const RECT both = DrawnBox(1, text, 100, 100);
    const RECT first = DrawnBox(1, u"{\\rtf1 A}", 100, 100);
    EXPECT_EQ(both.top, first.top);
    EXPECT_GE(both.bottom - first.bottom, GetTextLineHeight(context_) - 3);
}

TEST_F(RichTextDrawing, AlignmentMovesEachLineByItsWidth)
{
    const std::u16string text = u"{\\rtf1 Wide line\\par x}";
    int32_t w = 0, h = 0;
    RenderRichText(true, context_, 1, kSizeCode, 0, 0, View(text), kTextCode, w, h);
    const RECT left = DrawnBox(1, text, 300, 100);
    const RECT centre = DrawnBox(2, text, 300, 100);
    const RECT right = DrawnBox(3, text, 300, 100);
    EXPECT_NEAR(left.left - centre.left, w / 2, 1);
    EXPECT_NEAR(left.left - right.left, w, 1);
}

TEST_F(RichTextDrawing, SuperscriptStandsHigherAndSmaller)
{
    // The digit alone, at base size and shifted: its bottom is its baseline.
    const RECT base = DrawnBox(1, u"{\\rtf1 2}", 100, 100);
    const RECT raised = DrawnBox(1, u"{\\rtf1 {\\up6 2}}", 100, 100);
    const RECT lowered = DrawnBox(1, u"{\\rtf1 {\\dn6 2}}", 100, 100);
    const int32_t lh = GetTextLineHeight(context_);
    EXPECT_NEAR(base.bottom - raised.bottom, 3 * lh / 8, 1);
    EXPECT_NEAR(lowered.bottom - base.bottom, lh / 4, 1);
    // Three quarters of the height.
    EXPECT_NEAR(double(raised.bottom - raised.top - 3), 0.75 * (base.bottom - base.top - 3), 2.0);
    // The group's end brings the baseline and the size back.
    const RECT after = DrawnBox(1, u"{\\rtf1 {\\up6 2}x}", 100, 100);
    EXPECT_EQ(after.bottom, DrawnBox(1, u"{\\rtf1 2x}", 100, 100).bottom);
}

TEST_F(RichTextDrawing, WholeWordsKeepTheirFormatting)
{
    // \fs with its number changes nothing: sizes come from the size code.
    EXPECT_EQ(DrawnBox(1, u"{\\rtf1 Mean}", 100, 100).right, DrawnBox(1, u"{\\rtf1\\fs48 Mean}", 100, 100).right);
    // \bullet is a bullet, not bold.
    const RECT normal = DrawnBox(1, u"{\\rtf1 \\u8226?Mean}", 100, 100);
    EXPECT_EQ(DrawnBox(1, u"{\\rtf1 \\bullet Mean}", 100, 100).right, normal.right);
    // \b makes it wider, \b0 ends it.
    EXPECT_GT(DrawnBox(1, u"{\\rtf1 \\b Mean}", 100, 100).right, DrawnBox(1, u"{\\rtf1 Mean}", 100, 100).right);
    EXPECT_EQ(DrawnBox(1, u"{\\rtf1 \\b\\b0 \\u8226?Mean}", 100, 100).right, normal.right);
}

// A long left-to-right prefix (the header and the generator group of a
// saved label) before Hebrew letters: the label still reads right to
// left, so its second run (raised) stands to the left of its first.
TEST_F(RichTextDrawing, RightToLeftIsDecidedFromTheWholeLabel)
{
    const std::u16string header = u"{\\rtf1\\ansi{\\*\\generator " + std::u16string(700, u'x') + u";}";
    const std::u16string hebrew = header + u"\\u1488?\\u1489?\\u1490?{\\up6 \\u1491?\\u1492?}}";
    const std::u16string latin = header + u"abc{\\up6 de}}";
    ASSERT_GT(header.size(), 512u);
    for (const auto& [text, raisedLeft] : {std::pair(latin, false), std::pair(hebrew, true)}) {
        const RECT all = DrawnBox(1, text, 200, 200);
        // The top rows of the label hold the raised run's ink alone.
        int64_t sum = 0, n = 0;
        for (int32_t y = all.top + 1; y <= all.top + 3; ++y)
            for (int32_t x = all.left; x < all.right; ++x)
                if ((GetPixel(canvas_->dc, x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    sum += x;
                    ++n;
                }
        ASSERT_GT(n, 0);
        const double middle = (all.left + all.right) / 2.0;
        if (raisedLeft)
            EXPECT_LT(double(sum) / double(n), middle);
        else
            EXPECT_GT(double(sum) / double(n), middle);
    }
}

TEST_F(RichTextDrawing, InkBoxesAreThoseOfTheLabelDrawn)
{
    struct Case {
        int32_t rotation, alignment, x, y;
        const char16_t* text;
    };
    const Case cases[] = {
        {0, 1, 50, 100, u"Plain label"},
        {0, 2, 300, 150, u"Two\rlines"},
        {0, 3, 500, 100, u"{\\rtf1 {\\b Mean} \\u177? {\\i SD}{\\up6 2}\\par second}"},
        {900, 2, 300, 300, u"{\\rtf1 Up {\\b bold}}"},
        {0, 1, 50, 300, u"{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\f1 abg} x}"},
    };
    for (const Case& c : cases) {
        rotation_ = c.rotation;
        const RECT drawn = DrawnBox(c.alignment, c.text, c.x, c.y);
        RECT ink{};
        GetLabelInkBox(context_, c.alignment, kSizeCode, View(c.text), c.x, c.y, ink);
        EXPECT_EQ(ink.left, drawn.left) << std::string(c.text, c.text + 8);
        EXPECT_EQ(ink.top, drawn.top);
        EXPECT_EQ(ink.right, drawn.right);
        EXPECT_EQ(ink.bottom, drawn.bottom);
        EXPECT_LT(ink.left, ink.right);
    }
    rotation_ = 0;
    // Nothing painted: the point itself.
    for (const char16_t* text : {u"", u"   ", u"{\\rtf1    }", u"{\\rtf1 {\\*\\x hidden}}"}) {
        RECT ink{};
        GetLabelInkBox(context_, 1, kSizeCode, View(text), 70, 80, ink);
        EXPECT_EQ(ink.left, 70);
        EXPECT_EQ(ink.right, 70);
        EXPECT_EQ(ink.top, 80);
        EXPECT_EQ(ink.bottom, 80);
    }
}

TEST_F(RichTextDrawing, EmptyAndUndrawnLabelsMeasureNothing)
{
    int32_t w = 9, h = 9;
    EXPECT_EQ(MeasureLabelText(context_, kSizeCode, WideView(u""), w, h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(RenderRichText(false, context_, 1, kSizeCode, 10, 10, WideView(u"{\\rtf1 {\\*\\g x}}"), kTextCode, w, h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // A plain label of two lines: the wider line, two line heights.
    int32_t w1 = 0, h1 = 0;
    MeasureLabelText(context_, kSizeCode, WideView(u"longer line"), w1, h1);
    EXPECT_EQ(MeasureLabelText(context_, kSizeCode, WideView(u"short\rlonger line"), w, h), w1);
    EXPECT_EQ(h, 2 * GetTextLineHeight(context_));
}

TEST_F(RichTextDrawing, HostileLabelsDrawWithinTheBounds)
{
    std::u16string text = u"{\\rtf1 ";
    for (int i = 0; i < 300; ++i) text += u"x\\par ";
    text += std::u16string(2000, u'{') + std::u16string(1000, u'y') + u"\\bin99999999 ";
    int32_t w = 0, h = 0;
    EXPECT_EQ(RenderRichText(true, context_, 1, kSizeCode, 0, 0, View(text), kTextCode, w, h), 256);
    EXPECT_EQ(h, 256 * GetTextLineHeight(context_));
    EXPECT_EQ(RenderRichText(false, context_, 2, kSizeCode, 300, 20, View(text), kTextCode, w, h), 256);
}

} // namespace
