// The headless browser's document: a page parsed by libxml2's HTML parser,
// tolerant of report fragments and of damaged markup, with what the browser
// needs of it: the title, the text as a reader sees it, the elements by id,
// the links, the style sheets and pictures the page draws on, and the marker
// comment the program's own pages carry in their head.
//
// Parsing never fails: whatever the bytes, the result is a document (an
// empty one for empty input). Markup the parser cannot make sense of is
// dropped, never trusted; counts and lengths come from the parsed tree only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvplatform {

struct HtmlLink {
    std::string href;   // as written, UTF-8
    std::string target; // the target attribute, empty when none
    std::string id;
    std::u16string text; // the link's text, spaces collapsed
};

class HtmlDocument {
public:
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    static std::unique_ptr<HtmlDocument> Parse(std::string_view bytes);

    const std::u16string& title() const { return title_; }
    // The body's text: runs of white space become one space, block elements
    // and line breaks end lines, table cells are separated by tabs.
    const std::u16string& text() const { return text_; }
    const std::vector<HtmlLink>& links() const { return links_; }
    // The hrefs of the style sheets the page links and the sources of its
    // pictures, in page order, each once.
    const std::vector<std::string>& styleSheets() const { return styleSheets_; }
    const std::vector<std::string>& pictures() const { return pictures_; }
    // Whether the head holds the comment `marker` (e.g. "Quorvel" for
    // <!--Quorvel-->) before the body.
    bool HasHeadComment(std::string_view marker) const;
    bool HasId(std::string_view id) const { return ids_.count(std::string(id)) != 0; }

    // The text and the markup of the element with the id, or of the body's
    // content for an empty id. Markup is ASCII: every character beyond it is
    // a numeric character reference, so byte and character positions in it
    // agree. False when there is no such element.
    bool Fragment(std::string_view id, std::u16string& text, std::string& markup) const;

private:
    HtmlDocument() = default;
    void Collect();

    struct Tree;
    std::unique_ptr<Tree> tree_;
    std::u16string title_;
    std::u16string text_;
    std::vector<HtmlLink> links_;
    std::vector<std::string> styleSheets_;
    std::vector<std::string> pictures_;
    std::map<std::string, const void*> ids_; // to the element (an xmlNode)
};

// `text` with & < > " ' written as character references, for putting a
// text the page does not control (a URL) into markup.
std::string EscapeHtml(std::string_view text);

} // namespace qvplatform
