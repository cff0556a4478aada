// RTF read the same by another word processor. LibreOffice converted the
// RTF fixtures written here once (soffice --headless --convert-to odt); the
// content.xml of each result is held beside them, and the tests read it
// with xmllint to check that the text and formats are those we meant to
// write. LibreOffice also wrote one RTF fixture, which must read here with
// its text and formats. LibreOffice itself is not needed to run the tests.
//
// With QV_WRITE_REFERENCE set, the RTF fixtures are written anew (and must
// then be converted again by hand).
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "common/command_output.h"
#include "common/test_folder.h"
#include "platform/richedit.h"
#include "platform/testing.h"
#include "platform/text.h"

namespace {

using qvtest::CommandOutput;

std::string Data(const char* name)
{
    return std::string(QV_TEST_DATA_DIR) + "/" + name;
}

// Any element or attribute by its local name, so that the queries need no
// namespace table.
std::string E(const std::string& name)
{
    return "*[local-name()='" + name + "']";
}
std::string A(const std::string& name)
{
    return "@*[local-name()='" + name + "']";
}

std::string XPath(const std::string& file, const std::string& expression)
{
    std::string value = CommandOutput("xmllint --xpath \"string(" + expression + ")\" '" + file + "' 2>/dev/null");
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

// A property of the automatic text style of the span holding `text`.
std::string SpanProperty(const std::string& file, const std::string& text, const std::string& property)
{
    const std::string style = XPath(file, "//" + E("span") + "[.='" + text + "']/" + A("style-name"));
    if (style.empty()) return "<no span>";
    return XPath(file, "//" + E("automatic-styles") + "/" + E("style") + "[" + A("name") + "='" + style + "']/" +
                           E("text-properties") + "/" + A(property));
}

// A property of the paragraph whose text starts with `start`.
std::string ParagraphProperty(const std::string& file, const std::string& start, const std::string& property)
{
    const std::string style =
        XPath(file, "//" + E("p") + "[starts-with(normalize-space(.),'" + start + "')]/" + A("style-name"));
    return XPath(file, "//" + E("automatic-styles") + "/" + E("style") + "[" + A("name") + "='" + style + "']/" +
                           E("paragraph-properties") + "/" + A(property));
}

class PeerRtf : public testing::Test {
protected:
    void SetUp() override
    {
        edit = CreateWindowExW(0, MSFTEDIT_CLASS, u"", ES_MULTILINE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(edit, nullptr);
    }
    void TearDown() override { DestroyWindow(edit); }

    void Put(const char16_t* text, DWORD mask = 0, DWORD effects = 0, LONG height = 240, COLORREF colour = 0,
             LONG offset = 0)
    {
        CHARRANGE end{2147483647, 2147483647};
        SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
        CHARRANGE at{};
        SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&at));
        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
        CHARRANGE added{at.cpMin, 2147483647};
        SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&added));
        CHARFORMAT2W f{};
        f.cbSize = sizeof f;
        f.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_COLOR | CFM_OFFSET |
                   CFM_FACE | mask;
        f.dwEffects = effects | (colour ? 0 : CFE_AUTOCOLOR);
        f.yHeight = height;
        f.crTextColor = colour;
        f.yOffset = offset;
        std::copy_n(u"Liberation Sans", 16, f.szFaceName);
        SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    }

    // Aligns the paragraph that holds a position.
    void Align(LONG position, WORD alignment)
    {
        CHARRANGE at{position, position};
        SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
        PARAFORMAT2 p{};
        p.cbSize = sizeof p;
        p.dwMask = PFM_ALIGNMENT;
        p.wAlignment = alignment;
        SendMessageW(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
    }

    static DWORD CALLBACK Collect(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done)
    {
        reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<char*>(buffer), static_cast<size_t>(bytes));
        *done = bytes;
        return 0;
    }

    std::string Rtf()
    {
        std::string out;
        EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&out), 0, Collect};
        SendMessageW(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
        return out;
    }

    // The fixture must be what the writer makes today, or the conversion
    // held beside it no longer speaks for the writer.
    void ExpectFixture(const char* name)
    {
        const std::string written = Rtf();
        if (const char* write = std::getenv("QV_WRITE_REFERENCE"); write && *write) {
            qvtest::WriteFile(Data(name), written);
            GTEST_SKIP() << "fixture written: convert it with soffice again";
        }
        EXPECT_EQ(written, qvtest::ReadFile(Data(name)));
    }

    HWND edit = nullptr;
};

// Latin text with every run format, and aligned paragraphs.
TEST_F(PeerRtf, LatinFormatsAsLibreOfficeReadThem)
{
    Put(u"Heading\r", CFM_BOLD, CFE_BOLD, 320);
    Align(0, PFA_CENTER);
    Put(u"plain ");
    Put(u"bold", 0, CFE_BOLD);
    Put(u" ");
    Put(u"italic", 0, CFE_ITALIC);
    Put(u" ");
    Put(u"under", 0, CFE_UNDERLINE);
    Put(u" ");
    Put(u"struck", 0, CFE_STRIKEOUT);
    Put(u" ");
    Put(u"red", 0, 0, 240, RGB(255, 0, 0));
    Put(u" ");
    Put(u"big", 0, 0, 400);
    Put(u" x");
    Put(u"up", 0, 0, 240, 0, 100);
    Put(u" H");
    Put(u"down", 0, 0, 240, 0, -60);
    Put(u" caf\u00e9\r");
    Put(u"right side");
    Align(2147483647, PFA_RIGHT);
    ExpectFixture("peer_latin.rtf");

    const std::string xml = Data("peer_latin.content.xml");
    EXPECT_EQ(XPath(xml, "count(//" + E("p") + ")"), "3");
    EXPECT_EQ(XPath(xml, "normalize-space((//" + E("p") + ")[2])"), "plain bold italic under struck red big xup Hdown café");
    EXPECT_EQ(ParagraphProperty(xml, "Heading", "text-align"), "center");
    EXPECT_EQ(ParagraphProperty(xml, "right side", "text-align"), "end");
    struct Case {
        const char* text;
        const char* property;
        const char* value;
    } cases[] = {
        {"Heading", "font-weight", "bold"},
        {"Heading", "font-size", "16pt"},
        {"bold", "font-weight", "bold"},
        {"italic", "font-style", "italic"},
        {"under", "text-underline-style", "solid"},
        {"struck", "text-line-through-style", "solid"},
        {"red", "color", "#ff0000"},
        {"big", "font-size", "20pt"},
        // Raised 5 points and lowered 3 from a 12-point line, in percent.
        {"up", "text-position", "42% 100%"},
        {"down", "text-position", "-25% 100%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpanProperty(xml, c.text, c.property), c.value) << c.text << " " << c.property;
    }
}

// Greek and CJK, each character one escape.
TEST_F(PeerRtf, GreekAndCjkAsLibreOfficeReadThem)
{
    Put(u"\u03b1\u03b2\u03b3 \u03b4\u03ad\u03bb\u03c4\u03b1\r");
    Put(u"\u65e5\u672c\u8a9e", 0, CFE_BOLD);
    ExpectFixture("peer_scripts.rtf");
    const std::string xml = Data("peer_scripts.content.xml");
    EXPECT_EQ(XPath(xml, "normalize-space((//" + E("p") + ")[1])"), "αβγ δέλτα");
    EXPECT_EQ(XPath(xml, "normalize-space((//" + E("p") + ")[2])"), "日本語");
    EXPECT_EQ(SpanProperty(xml, "日本語", "font-weight-asian"), "bold");
}

// RTF that LibreOffice wrote (its conversion of peer_latin.odt) reads here
// with the same text and formats.
TEST_F(PeerRtf, LibreOfficeRtfReadsWithItsFormats)
{
    const std::string rtf = qvtest::ReadFile(Data("peer_latin_by_libreoffice.rtf"));
    ASSERT_FALSE(rtf.empty());
    SETTEXTEX how{0, CP_ACP};
    SendMessageW(edit, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(rtf.c_str()));
    char16_t text[256] = {};
    SendMessageW(edit, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    const std::u16string expected =
        u"Heading\rplain bold italic under struck red big xup Hdown caf\u00e9\rright side";
    EXPECT_EQ(std::u16string(text), expected);
    struct Case {
        const char16_t* word;
        DWORD effects;
        LONG height;
        COLORREF colour; // 0: automatic
        LONG offset;
    } cases[] = {
        {u"Heading", CFE_BOLD, 320, 0, 0},    {u"plain", 0, 240, 0, 0},      {u"bold", CFE_BOLD, 240, 0, 0},
        {u"italic", CFE_ITALIC, 240, 0, 0},   {u"under", CFE_UNDERLINE, 240, 0, 0},
        {u"struck", CFE_STRIKEOUT, 240, 0, 0}, {u"red", 0, 240, RGB(255, 0, 0), 0}, {u"big", 0, 400, 0, 0},
        {u"up", 0, 240, 0, 100},              {u"down", 0, 240, 0, -60},
    };
    const std::u16string all(text);
    for (const Case& c : cases) {
        const size_t at = all.find(c.word);
        ASSERT_NE(at, std::u16string::npos);
        CHARRANGE r{static_cast<LONG>(at), static_cast<LONG>(at + std::u16string(c.word).size())};
        SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        CHARFORMAT2W f{};
        f.cbSize = sizeof f;
        SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        const std::string word(c.word, c.word + std::u16string(c.word).size());
        EXPECT_EQ(f.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT), c.effects) << word;
        EXPECT_EQ(f.yHeight, c.height) << word;
        if (c.colour) {
            EXPECT_EQ(f.crTextColor, c.colour) << word;
        }
        EXPECT_EQ(f.yOffset, c.offset) << word;
    }
    PARAFORMAT2 p{};
    p.cbSize = sizeof p;
    CHARRANGE start{0, 0};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
    SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
    EXPECT_EQ(p.wAlignment, PFA_CENTER);
}

} // namespace
