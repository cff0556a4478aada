/*
 * Checks the browser's inner parts without opening a window: reading HTML into title, text, links
 * and fragments, building the clipboard's HTML block, choosing the route of a navigation, and
 * turning paths into URLs and back. The larger checks are tables whose rows are named by
 * SCOPED_TRACE when one fails. The route checks need real files in two places: the temp folder,
 * whose pages count as the program's own, and the config folder, whose foreign page does not. The
 * LinkRule fixture writes them before its test runs.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/browser/html_clipboard.h"
#include "platform/browser/html_document.h"
#include "platform/browser/navigation_policy.h"
#include "platform/files.h"

namespace {

using qvplatform::HtmlDocument;
using qvplatform::NavigationRoute;

// Serves failure messages only; the comparison is made on the full UTF-16 text. Each unit from 128
// up turns into '?', so a character stored as a surrogate pair shows as two.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

struct TextCase {
    const char* html;
    const char16_t* title;
    const char16_t* text;
};

TEST(HtmlDocument, ReadsTitleAndTextOfPagesAndOfDamagedFragments)
{
    // The rows fix the layout of the text: runs of white space shrink to one space, so "One\n
    // two" reads "One two", while blocks, table rows and <br> start a new line and cells are
    // parted by a tab. Script and style content is left out, and no line break trails the last
    // block.
    const TextCase cases[] = {
        {"<html><head><title> A  report </title></head><body><p>One\n  two</p><p>three</p></body></html>",
         u"A report", u"One two\nthree"},
        {"<h1>Heading</h1><table><tr><th>n</th><th>Mean</th></tr><tr><td>12</td><td>4.5</td></tr></table>", u"",
         u"Heading\nn\tMean\n12\t4.5"},
        {"Line<br>break<br/>twice", u"", u"Line\nbreak\ntwice"},
        {"<p>caf&eacute; &#233; &#8364; &lt;b&gt;</p>", u"", u"caf\u00E9 \u00E9 \u20AC <b>"},
        {"<script>var x = '<p>no</p>';</script><style>p{}</style><p>yes</p>", u"", u"yes"},
        {"<p>unclosed <b>bold <i>both</p><div>after", u"", u"unclosed bold both\nafter"},
        {"</td></tr></table><p>stray closers", u"", u"stray closers"},
        {"", u"", u""},
        {"<title>Only a title", u"Only a title", u""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.html);
        const auto document = HtmlDocument::Parse(c.html);
        EXPECT_EQ(document->title(), c.title);
        EXPECT_EQ(document->text(), c.text) << Narrow(document->text());
    }
}

TEST(HtmlDocument, FindsLinksIdsStyleSheetsPicturesAndTheMarker)
{
    // The marker comment stands after </head> and before <body>, outside both elements, so the
    // parser has to keep what it finds between them.
    const auto document = HtmlDocument::Parse(
        "<!DOCTYPE html>\r\n<html><head><meta charset='utf-8'><link id='MyStyles' rel='stylesheet' href='a.css'>"
        "<title>T</title>\r\n</head>\r\n<!--Quorvel--><body><p id='p1'>x <a href='cmd:PRINT' id='l1'> Print  now </a>"
        "<a href='b.html' target='_blank'><b>New</b> window</a></p><img src='c.png'><img src='c.png'></body></html>");
    ASSERT_EQ(document->links().size(), 2u);
    EXPECT_EQ(document->links()[0].href, "cmd:PRINT");
    EXPECT_EQ(document->links()[0].id, "l1");
    EXPECT_EQ(document->links()[0].text, u"Print now");
    EXPECT_EQ(document->links()[1].target, "_blank");
    // Link text is gathered across nested elements: the bold "New" and the plain " window" join
    // into one string.
    EXPECT_EQ(document->links()[1].text, u"New window");
    EXPECT_TRUE(document->HasId("p1"));
    EXPECT_TRUE(document->HasId("MyStyles"));
    EXPECT_FALSE(document->HasId("p2"));
    EXPECT_EQ(document->styleSheets(), std::vector<std::string>{"a.css"});
    EXPECT_EQ(document->pictures(), std::vector<std::string>{"c.png"}) << "each once";
    EXPECT_TRUE(document->HasHeadComment("Quorvel"));
    EXPECT_FALSE(HtmlDocument::Parse("<html><body><!--Quorvel--><p>x</p></body></html>")->HasHeadComment("Quorvel"))
        << "a comment in the body is no marker";
}

TEST(HtmlDocument, FragmentsAreAsciiMarkupWithTheirText)
{
    const auto document = HtmlDocument::Parse(
        "<html><head><meta charset='utf-8'></head><body><table id='t'><tr><td>caf\xC3\xA9</td><td>\xF0\x9F\x98\x80</td>"
        "</tr></table><p>tail</p></body></html>");
    std::u16string text;
    std::string markup;
    ASSERT_TRUE(document->Fragment("t", text, markup));
    // The markup is written anew from the parsed page, with double quotes and a line break around
    // cells. Characters outside ASCII become one decimal reference per code point: bytes C3 A9 are
    // U+00E9, so 233, and F0 9F 98 80 are U+1F600, so 128512, not two surrogates.
    EXPECT_EQ(markup, "<table id=\"t\"><tr>\n<td>caf&#233;</td>\n<td>&#128512;</td>\n</tr></table>");
    EXPECT_EQ(text, u"caf\u00E9\t\U0001F600");
    // An empty id asks for the whole body, which is why the paragraph after the table now appears.
    ASSERT_TRUE(document->Fragment("", text, markup));
    EXPECT_NE(markup.find("<p>tail</p>"), std::string::npos);
    EXPECT_FALSE(document->Fragment("none", text, markup));
}

TEST(HtmlDocument, DeepNestingIsReadAsFarAsTheParserGoes)
{
    std::string html = "start";
    // This makes 200 nested elements, and the text at the bottom must still be read. A hundred
    // nested blocks with nothing between them give one line break, not a hundred.
    for (int i = 0; i < 100; ++i) html += "<div><span>";
    html += "deep";
    EXPECT_EQ(HtmlDocument::Parse(html)->text(), u"start\ndeep");
    // Past the parser's depth limit the rest is dropped, never a crash.
    for (int i = 0; i < 20000; ++i) html += "<div><span>";
    // Only the first five characters are compared, because how much of the rest survives depends
    // on the parser's depth limit.
    EXPECT_EQ(HtmlDocument::Parse(html)->text().substr(0, 5), u"start");
}

TEST(HtmlClipboard, OffsetsPointAtThePageAndTheFragment)
{
    // The line feed in the URL would end the SourceURL line early and let the rest pass for
    // another header line, so it must come out as %0A. The space is harmless there and stays.
    const std::string text = qvplatform::BuildHtmlClipboardText("<td>1</td>", "Quorvel", "file:///t/a b\n.html");
    const auto number = [&](const char* key) {
        const size_t at = text.find(key);
        // Ten characters are read and stol stops at the first one that is no digit. A missing key
        // gives -1, which as size_t lies past the end, so substr throws rather than comparing the
        // wrong text.
        return at == std::string::npos ? -1L : std::stol(text.substr(at + strlen(key), 10));
    };
    EXPECT_EQ(text.substr(static_cast<size_t>(number("StartHTML:")), 12), "<html><head>");
    EXPECT_EQ(text.substr(static_cast<size_t>(number("StartFragment:")), 10), "<td>1</td>");
    EXPECT_EQ(number("EndFragment:") - number("StartFragment:"), 10);
    // Offsets count bytes from the start of the whole block, header included, so the end of the
    // HTML equals the size of the text.
    EXPECT_EQ(number("EndHTML:"), static_cast<long>(text.size()));
    EXPECT_NE(text.find("SourceURL:file:///t/a b%0A.html\r\n"), std::string::npos) << "the header stays one line";
    EXPECT_LT(text.find("<!--Quorvel-->"), static_cast<size_t>(number("StartFragment:")));
}

class LinkRule : public testing::Test {
protected:
    void SetUp() override
    {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        std::string folder;
        // Keeps the low byte of each unit, which is right for ASCII paths only. The temp path ends
        // in a separator, so "rule/" is added without one.
        for (const WCHAR* p = temp; *p; ++p) folder += static_cast<char>(*p);
        own_ = "file://" + qvtest::WriteFile(folder + "rule/own.html", "<p>own</p>");
        foreign_ = "file://" + qvtest::WriteFile(qvtest::ConfigFolder() + "/rule/foreign.html", "<p>x</p>");
        // A link out of the own folder by a dot-dot part.
        sneaky_ = "file://" + folder + "rule/../../rule/foreign.html";
        local_ = "file://" + qvtest::WriteFile(qvtest::ConfigFolder() + "/home/.local/share/quorvel/temp/r.html", "x");
    }
    // sneaky_ begins with the own folder's path, so a plain prefix test would accept it. Resolved,
    // it leaves that folder: with a temp folder of /tmp/q/, /tmp/q/rule/../../rule/foreign.html is
    // /tmp/rule/foreign.html.
    std::string own_, foreign_, sneaky_, local_;
};

// One question to the link rule with its expected route; an empty `from` means that no page was
// showing.
struct RouteCase {
    const char* name;
    std::string url;
    std::string from;
    bool user;
    bool fromLink;
    bool mainFrame;
    NavigationRoute route;
};

TEST_F(LinkRule, CommandsOnlyFromTheUserOnOwnPages)
{
    // The first row meets every condition for a command: a user's click, on a link, in the main
    // frame, of an own page, with the scheme in lower case. The dropped command rows take one of
    // these away, or two for the program's own call. The foreign page shows that the asker counts
    // as well: a link to it is dropped, but the program may view it.
    const RouteCase cases[] = {
        {"click on own page", "cmd:PRINT", own_, true, true, true, NavigationRoute::Command},
        {"click in the local fallback folder", "cmd:PRINT", local_, true, true, true, NavigationRoute::Command},
        {"script by itself", "cmd:PRINT", own_, false, true, true, NavigationRoute::Drop},
        {"in a frame", "cmd:PRINT", own_, true, true, false, NavigationRoute::Drop},
        {"foreign page", "cmd:PRINT", foreign_, true, true, true, NavigationRoute::Drop},
        {"program's own Navigate2", "cmd:PRINT", own_, false, false, true, NavigationRoute::Drop},
        {"another case", "CMD:PRINT", own_, true, true, true, NavigationRoute::Drop},
        {"two letters shared", "cmx:PRINT", own_, true, true, true, NavigationRoute::Drop},
        {"anchor", own_ + "#t1", own_, true, true, true, NavigationRoute::Anchor},
        {"own page", own_, foreign_, true, true, true, NavigationRoute::View},
        {"foreign page from a link", foreign_, own_, true, true, true, NavigationRoute::Drop},
        {"foreign page by dot-dot", sneaky_, own_, true, true, true, NavigationRoute::Drop},
        {"foreign page by the program", foreign_, "", false, false, true, NavigationRoute::View},
        {"https", "https://example.org/", own_, true, true, true, NavigationRoute::Shell},
        {"mailto", "mailto:a@example.org", own_, true, true, true, NavigationRoute::Shell},
        {"http by a script alone", "http://example.org/", own_, false, true, true, NavigationRoute::Drop},
        {"javascript", "javascript:alert(1)", own_, true, true, true, NavigationRoute::Drop},
        {"ftp", "ftp://example.org/", own_, true, true, true, NavigationRoute::Drop},
        {"another host's file", "file://server/share/a.html", own_, true, true, true, NavigationRoute::Drop},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        qvplatform::NavigationAsk ask;
        ask.url = c.url;
        ask.fromPage = c.from;
        ask.userAction = c.user;
        ask.fromLink = c.fromLink;
        ask.mainFrame = c.mainFrame;
        EXPECT_EQ(qvplatform::RouteNavigation(ask), c.route);
    }
}

TEST(LinkRuleUrls, PathsBecomeFileUrlsAndBack)
{
    // The drive letter goes and backslashes turn round. '#' has to become %23, or it would start a
    // fragment and the name would end at "a b".
    EXPECT_EQ(qvplatform::PageUrlFor("C:\\Temp\\a b#1.html"), "file:///Temp/a%20b%231.html");
    EXPECT_EQ(qvplatform::PageUrlFor("/tmp/x.html"), "file:///tmp/x.html");
    EXPECT_EQ(qvplatform::PageUrlFor("https://example.org/"), "https://example.org/");
    EXPECT_EQ(qvplatform::PageUrlFor("relative.html"), "");
    // The fragment must be cut before the escapes are decoded; the other way round, the decoded
    // %23 would cut the name short.
    EXPECT_EQ(qvplatform::FilePathOfUrl("file:///tmp/a%20b%231.html#frag"), "/tmp/a b#1.html");
    EXPECT_EQ(qvplatform::FilePathOfUrl("file://localhost/tmp/x"), "/tmp/x");
    EXPECT_EQ(qvplatform::FilePathOfUrl("file:///tmp/a%00b"), "") << "no NUL smuggled into a path";
    EXPECT_EQ(qvplatform::FilePathOfUrl("https://example.org/x"), "");
    // The base loses its file name, then ".." removes "r", which leaves /t/b.html.
    EXPECT_EQ(qvplatform::ResolveUrl("file:///t/r/a.html", "../b.html"), "file:///t/b.html");
    EXPECT_EQ(qvplatform::UrlScheme("C:\\x"), "");
    // The scheme is returned in lower case, yet the CMD:PRINT row above is dropped, so the command
    // rule cannot rest on this answer alone.
    EXPECT_EQ(qvplatform::UrlScheme("HTTPS://x"), "https");
}

} // namespace
