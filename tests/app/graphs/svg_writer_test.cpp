// The SVG writer: each element line as the writer forms it, the states in
// which nothing is written, and files that outside readers accept whatever
// the labels hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/graphs/gdiplus_output.h"
#include "app/graphs/svg_writer.h"
#include "common/command_output.h"
#include "common/test_folder.h"
#include "platform/gdi.h"

namespace {

// Turns each byte into one UTF-16 unit without decoding UTF-8, which is right for ASCII paths
// only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Single quotes keep blanks and dollar signs literal for the shell. A single quote inside the path
// would end the word early, so paths passed here must not hold one.
std::string ShellWord(const std::string& s) { return "'" + s + "'"; }

class SvgWriter : public testing::Test {
protected:
    // The writer's open file and its suspension outlive the fixture object. A test that stops at a
    // failed ASSERT can leave either behind, so both are cleared here before the next test starts.
    void TearDown() override
    {
        if (IsSvgFileOpen()) EndSvgFile();
        SuspendSvgOutput(false);
    }
    std::string Path(const char* name) const { return qvtest::ConfigFolder() + "/" + name; }
    bool Begin(const std::string& path, int32_t width = 200, int32_t height = 100)
    {
        const std::u16string name = Wide(path);
        return BeginSvgFile(WideView(name.data(), static_cast<uint32_t>(name.size())), width, height);
    }
    // The lines between the start and end tags of a file written by the
    // drawing step.
    template <typename Draw>
    std::string Body(Draw draw)
    {
        // Every call writes the same file name, so a test may call this repeatedly and still read
        // only the picture just drawn. The expected viewBox below repeats the default size of
        // Begin, and the two must change together. The ASSERT macros cannot be used in a function
        // that returns a string, hence EXPECT throughout.
        const std::string path = Path("body.svg");
        EXPECT_TRUE(Begin(path));
        draw();
        EXPECT_TRUE(EndSvgFile());
        const std::string file = qvtest::ReadFile(path);
        const std::string head = std::string("<svg xmlns=\"") + kSvgNamespace + "\" viewBox=\"0 0 200 100\">\r\n";
        EXPECT_EQ(file.substr(0, head.size()), head);
        const std::string tail = "</svg>\r\n";
        EXPECT_GE(file.size(), head.size() + tail.size());
        EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
        return file.substr(head.size(), file.size() - head.size() - tail.size());
    }
};

WideView View(const std::u16string& s) { return WideView(s.data(), static_cast<uint32_t>(s.size())); }

TEST_F(SvgWriter, ColoursAreSixUpperCaseDigitsRedFirst)
{
    struct Case {
        COLORREF colour;
        const char* text;
    };
    // RGB puts red in the low byte, so RGB(1, 2, 255) is the number 0x00FF0201. Printing that
    // number as hex would give the channels backwards; the expected "#0102FF" shows that they are
    // taken one by one, red first.
    const Case cases[] = {
        {RGB(1, 2, 255), "#0102FF"},
        {RGB(0xAB, 0xCD, 0xEF), "#ABCDEF"},
        {0xFF000000u | RGB(0, 0, 0), "#000000"},  // the top byte is ignored
        {kNoColour, "#FFFFFF"},
    };
    for (const Case& c : cases) {
        char text[kSvgColourCapacity];
        FormatSvgColor(c.colour, AnsiSpan(text, kSvgColourCapacity));
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(SvgWriter, ElementLines)
{
    const POINT three[] = {{1, 2}, {3, 4}, {5, 6}};
    struct Case {
        const char* what;
        // A plain function pointer accepts only lambdas without captures. Such a lambda can still
        // use a variable of static storage, which is why the points are reached through a static
        // pointer.
        void (*draw)();
        const char* line;
    };
    static const POINT* points = three;
    // Corners (50,40) and (10,20) give x 10, y 20, width 40 and height 20. A box from 0 to 5
    // halves to 2 in whole numbers, for centre and radius alike. Text sizes come out at ten
    // twelfths: 24 becomes 20px, 12 becomes 10px. Rotation comes in tenths of a degree
    // counterclockwise while SVG turns clockwise, so 900 becomes 360 - 90 = 270. At 90 degrees x
    // moves from 100 to 95, and the centre of rotation moves with it. Alignments 1, 2 and 3 give
    // start, middle and end; the 7 gives middle.
    const Case cases[] = {
        {"line", [] { WriteSvgLine(1, 2, 30, -4, 2, 3, RGB(255, 0, 0)); },
         "<line x1='1' y1='2' x2='30' y2='-4' style='stroke-width:3; stroke:#FF0000;' />"},
        {"polyline, points with a trailing blank", [] { WriteSvgPolyline(points, 3, 0, 2, RGB(0, 0, 255)); },
         "<polyline points='1,2 3,4 5,6 ' style='fill:none; stroke-width:2; stroke:#0000FF;' />"},
        {"polygon", [] { WriteSvgPolygon(points, 3, 5, RGB(0, 128, 0)); },
         "<polyline points='1,2 3,4 5,6 ' style='fill:#008000; stroke-width:0; stroke:#008000;' />"},
        {"rectangle corners ordered", [] { WriteSvgRectangle(50, 40, 10, 20, 1, kNoColour, RGB(0, 0, 0)); },
         "<rect x='10' y='20' width='40' height='20' style='stroke-width:1; stroke:#000000; fill:none; ' />"},
        {"filled rectangle, no stroke colour",
         [] { WriteSvgRectangle(0, 0, 200, 100, 0, RGB(255, 255, 255), kNoColour); },
         "<rect x='0' y='0' width='200' height='100' style='stroke-width:0; stroke:#FFFFFF; fill:#FFFFFF;' />"},
        {"circle", [] { WriteSvgCircle(7, 8, 3, 1, RGB(1, 2, 3), RGB(4, 5, 6)); },
         "<ellipse cx='7' cy='8' rx='3' ry='3' style='stroke-width:1; stroke:#040506; fill:#010203;' />"},
        {"ellipse in an odd box", [] { WriteSvgEllipse(5, 5, 0, 0, 1, kNoColour, RGB(0, 0, 0)); },
         "<ellipse cx='2' cy='2' rx='2' ry='2' style='stroke-width:1; stroke:#000000; fill:none; ' />"},
        {"text unrotated: two blanks before fill",
         [] { WriteSvgText(10, 20, WideView(u"Mean"), WideView(u"Arial"), 24, 1, 0, RGB(0, 0, 0)); },
         "<text x='10' y='20'  fill='#000000' text-anchor='start' style='font-size:20px;font-family:Arial;'>Mean"
         "</text>"},
        {"text at 90 degrees",
         [] { WriteSvgText(100, 200, WideView(u"Y"), WideView(u"Arial"), 24, 2, 900, RGB(0, 0, 0)); },
         "<text x='95' y='200'  transform='rotate(270,95,200)'  fill='#000000' text-anchor='middle' "
         "style='font-size:20px;font-family:Arial;'>Y</text>"},
        {"text at 45 degrees: turned about the point itself",
         [] { WriteSvgText(100, 200, WideView(u"Y"), WideView(u"Arial"), 24, 3, 450, RGB(0, 0, 0)); },
         "<text x='100' y='200'  transform='rotate(315,100,200)'  fill='#000000' text-anchor='end' "
         "style='font-size:20px;font-family:Arial;'>Y</text>"},
        {"text at 30 degrees: no position correction",
         [] { WriteSvgText(100, 200, WideView(u"Y"), WideView(u"Arial"), 12, 7, 300, RGB(0, 0, 0)); },
         "<text x='100' y='200'  transform='rotate(330,100,200)'  fill='#000000' text-anchor='middle' "
         "style='font-size:10px;font-family:Arial;'>Y</text>"},
    };
    for (const Case& c : cases) {
        // Each case gets a file of its own, so equality also shows that the call wrote one line
        // and nothing after it.
        EXPECT_EQ(Body(c.draw), std::string(c.line) + "\r\n") << c.what;
    }
}

TEST_F(SvgWriter, NothingIsWrittenWhileClosedOrSuspended)
{
    // Closed: no file, no error, and the close says nothing was open.
    WriteSvgLine(0, 0, 1, 1, 0, 1, 0);
    EXPECT_FALSE(IsSvgFileOpen());
    EXPECT_FALSE(EndSvgFile());

    const std::string body = Body([] {
        // SuspendSvgOutput returns the state it replaces. The first call finds false, the second
        // finds true and keeps that in outer. Restoring outer therefore leaves output suspended
        // and the text stays hidden; only the call with false lets the last line through.
        EXPECT_FALSE(SuspendSvgOutput(true));
        // A nested suspension restores what it found.
        const bool outer = SuspendSvgOutput(true);
        WriteSvgCircle(1, 1, 1, 1, kNoColour, 0);
        EXPECT_TRUE(SuspendSvgOutput(outer));
        WriteSvgText(1, 1, WideView(u"hidden"), WideView(u"Arial"), 12, 1, 0, 0);
        EXPECT_TRUE(SuspendSvgOutput(false));
        WriteSvgLine(0, 0, 1, 1, 0, 1, 0);
    });
    EXPECT_EQ(body, "<line x1='0' y1='0' x2='1' y2='1' style='stroke-width:1; stroke:#000000;' />\r\n");

    // A new file starts unsuspended.
    SuspendSvgOutput(true);
    EXPECT_EQ(Body([] { WriteSvgLine(0, 0, 1, 1, 0, 1, 0); }).substr(0, 5), "<line");
}

TEST_F(SvgWriter, EmptyPointListsWriteNothing)
{
    const POINT one[] = {{1, 1}};
    // A null array with a count of 3, a count of 0 and a negative count must each be refused. Body
    // still checks the start and end tags, so the empty result stands for a complete picture
    // without elements.
    EXPECT_EQ(Body([&] {
                  WriteSvgPolyline(nullptr, 3, 0, 1, 0);
                  WriteSvgPolyline(one, 0, 0, 1, 0);
                  WriteSvgPolygon(one, -2, 0, 0);
              }),
              "");
}

TEST_F(SvgWriter, AFileThatCannotBeCreatedLeavesTheWriterClosed)
{
    // The parent folder does not exist, so the file cannot be created. Drawing afterwards must do
    // nothing, as a caller may carry on with its drawing calls after a failed start.
    EXPECT_FALSE(Begin(Path("no such folder/picture.svg")));
    EXPECT_FALSE(IsSvgFileOpen());
    WriteSvgLine(0, 0, 1, 1, 0, 1, 0);
    EXPECT_FALSE(EndSvgFile());
}

TEST_F(SvgWriter, ANewFileAbandonsTheOneStillOpen)
{
    const std::string first = Path("first.svg");
    // The old contents reveal whether the target is touched before the picture is finished:
    // opening it for writing at the start would already have lost them.
    qvtest::WriteFile(first, "kept");
    ASSERT_TRUE(Begin(first));
    WriteSvgLine(0, 0, 1, 1, 0, 1, 0);
    ASSERT_TRUE(Begin(Path("second.svg")));
    // One close answers two starts. The second start has already dropped the first picture, so
    // this ends second.svg alone.
    ASSERT_TRUE(EndSvgFile());
    // The unfinished picture never replaced the file that stood there.
    EXPECT_EQ(qvtest::ReadFile(first), "kept");
    EXPECT_EQ(qvtest::ReadFile(Path("second.svg")).substr(0, 4), "<svg");
}

TEST_F(SvgWriter, TextIsEscapedAndInvalidCharactersDropped)
{
    // A hex escape swallows every hex digit after it, so the letters that follow are g to j. The
    // control character, U+FFFE and the two unpaired surrogates vanish and leave "ghij", while the
    // proper pair at the end survives as four UTF-8 bytes. The face name stands in an attribute
    // held in single quotes, where a bare apostrophe would end the value.
    const std::u16string label = u"a<b & c>d 'e' \"f\"\x01g\xFFFEh\xD800i\xDC00j\U0001F600";
    const std::u16string face = u"O'Neil \"Sans\" & <Co>";
    const std::string body = Body([&] { WriteSvgText(5, 6, View(label), View(face), 12, 1, 0, 0); });
    EXPECT_EQ(body,
              "<text x='5' y='6'  fill='#000000' text-anchor='start' style='font-size:10px;font-family:O&apos;Neil "
              "&quot;Sans&quot; &amp; &lt;Co&gt;;'>a&lt;b &amp; c&gt;d &apos;e&apos; &quot;f&quot;ghij"
              "\xF0\x9F\x98\x80</text>\r\n");
}

TEST_F(SvgWriter, LongTextIsCutOutsideAnEscape)
{
    // Ampersands escape to 5 characters and quotes to 6: wherever the cut
    // at 1,023 characters falls, it keeps whole escapes only.
    for (const std::u16string& label :
         {std::u16string(341, u'&'), u"'" + std::u16string(340, u'&'), u"\"\"\"" + std::u16string(340, u'<')}) {
        // Whole escapes that fit in 1,023 characters come to 204 * 5 = 1,020 for the first label,
        // 6 + 203 * 5 = 1,021 for the second and 3 * 6 + 251 * 4 = 1,022 for the third, so each
        // label meets the limit at a different place within an escape.
        const std::string body = Body([&] { WriteSvgText(0, 0, View(label), WideView(u"Arial"), 12, 1, 0, 0); });
        const size_t open = body.find("'>") + 2;
        const size_t close = body.find("</text>");
        ASSERT_NE(close, std::string::npos);
        const std::string content = body.substr(open, close - open);
        EXPECT_LE(content.size(), 1023u);
        EXPECT_GE(content.size(), 1017u);
        EXPECT_EQ(content.back(), ';');
        // The labels consist of escaped characters alone, so every ampersand must begin a complete
        // escape; one cut short would match none of the four.
        for (size_t at = content.find('&'); at != std::string::npos; at = content.find('&', at + 1)) {
            const std::string escape = content.substr(at, content.find(';', at) - at + 1);
            EXPECT_TRUE(escape == "&amp;" || escape == "&lt;" || escape == "&apos;" || escape == "&quot;") << escape;
        }
    }
}

// Labels holding each character XML gives a meaning, and characters XML
// cannot hold, make a file that xmllint and rsvg-convert both accept.
TEST_F(SvgWriter, FilesWithAwkwardLabelsAreReadByOtherPrograms)
{
    const std::string path = Path("labels.svg");
    ASSERT_TRUE(Begin(path, 120, 80));
    WriteSvgRectangle(0, 0, 120, 80, 0, RGB(255, 255, 255), kNoColour);
    // The last label is an unpaired surrogate and leaves an empty element, which has no text node.
    // That is why the reader's list goes from "bell" straight to the rotated label.
    const std::u16string labels[] = {u"a & b", u"x < y", u"y > x", u"it's", u"say \"hi\"", u"bell\x07", u"\xD83D"};
    int32_t y = 12;
    for (const std::u16string& label : labels) {
        // The label also serves as the face name, so the same characters are tried inside the
        // style attribute.
        WriteSvgText(4, y, View(label), View(label), 12, 1, 0, RGB(0, 0, 0));
        y += 10;
    }
    WriteSvgText(60, 40, View(labels[0]), WideView(u"Arial"), 12, 2, 900, RGB(0, 0, 0));
    ASSERT_TRUE(EndSvgFile());
    // With --noout xmllint prints complaints only, so empty output means well-formed XML. The
    // query after it uses local-name() because a bare element name in XPath does not match
    // elements in the SVG namespace. Its output escapes the ampersand and angle brackets again but
    // gives quotes back bare.
    EXPECT_EQ(qvtest::CommandOutput("xmllint --noout " + ShellWord(path) + " 2>&1"), "");
    // The texts as an XML reader gives them back, in document order.
    EXPECT_EQ(qvtest::CommandOutput("xmllint --xpath '//*[local-name()=\"text\"]/text()' " + ShellWord(path) +
                                    " 2>&1"),
              "a &amp; b\nx &lt; y\ny &gt; x\nit's\nsay \"hi\"\nbell\na &amp; b\n");
    const std::string png = Path("labels.png");
    EXPECT_EQ(qvtest::CommandOutput("rsvg-convert -o " + ShellWord(png) + " " + ShellWord(path) + " 2>&1"), "");
    // Silence alone would not show that a picture came out, so the size of the PNG is checked as
    // well.
    EXPECT_GT(qvtest::ReadFile(png).size(), 100u);
}

TEST_F(SvgWriter, LongPolylinesAreWrittenWhole)
{
    std::vector<POINT> points(20000);
    for (size_t i = 0; i < points.size(); ++i) points[i] = {static_cast<LONG>(i), static_cast<LONG>(i % 7)};
    const std::string body =
        Body([&] { WriteSvgPolyline(points.data(), static_cast<int32_t>(points.size()), 0, 1, 0); });
    // 19,998 and 19,999 leave 6 and 0 over 7.
    EXPECT_NE(body.find(" 19997,5 19998,6 19999,0 ' style"), std::string::npos);
    // The first line break found is the one that ends the body, so the whole list stands in a
    // single element line.
    EXPECT_EQ(body.find("\r\n"), body.size() - 2);
}

} // namespace
