// The headless document over libxml2's HTML parser.
#include "platform/browser/html_document.h"

#include <cstring>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>
#include <mutex>

#include "platform/core/text.h"

namespace qvplatform {

// Owns the libxml2 document and frees it with all its nodes. The element pointers in ids_ lead
// into this tree, so they hold just as long as it does. Defined here, it keeps libxml2's types out
// of the header.
struct HtmlDocument::Tree {
    htmlDocPtr doc = nullptr;
    ~Tree()
    {
        if (doc) xmlFreeDoc(doc);
    }
};

namespace {

bool Named(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && node->name && strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Joins the content of the attribute's child nodes. A missing attribute and an empty one both give
// an empty string; where the difference matters, HasAttribute tells them apart.
std::string Attribute(const xmlNode* node, const char* name)
{
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        if (!attribute->name || strcasecmp(reinterpret_cast<const char*>(attribute->name), name) != 0) continue;
        std::string value;
        for (const xmlNode* child = attribute->children; child; child = child->next) {
            if (child->content) value += reinterpret_cast<const char*>(child->content);
        }
        return value;
    }
    return {};
}

bool HasAttribute(const xmlNode* node, const char* name)
{
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        if (attribute->name && strcasecmp(reinterpret_cast<const char*>(attribute->name), name) == 0) return true;
    }
    return false;
}

// Elements whose content a reader never sees as text.
bool IsHiddenContent(const xmlNode* node)
{
    static const char* const kNames[] = {"script", "style", "head", "title", "noscript", "template"};
    for (const char* name : kNames) {
        if (Named(node, name)) return true;
    }
    return false;
}

bool IsBlock(const xmlNode* node)
{
    static const char* const kNames[] = {"p",  "div",   "h1", "h2",      "h3",       "h4",     "h5",  "h6",
                                         "tr", "table", "li", "ul",      "ol",       "pre",    "hr",  "blockquote",
                                         "dl", "dt",    "dd", "section", "article",  "header", "footer", "form",
                                         "caption", "address"};
    if (node->type != XML_ELEMENT_NODE || !node->name) return false;
    for (const char* name : kNames) {
        if (strcmp(reinterpret_cast<const char*>(node->name), name) == 0) return true;
    }
    return false;
}

bool IsCell(const xmlNode* node) { return Named(node, "td") || Named(node, "th"); }

// What an element is to the walk, worked out once per element name.
constexpr unsigned kHiddenContent = 1;
// The values are single bits because an element can be several things at once: a title is both
// hidden content and a title, 1 + 32 = 33.
constexpr unsigned kBlock = 2;
constexpr unsigned kCell = 4;
constexpr unsigned kLineBreak = 8;
constexpr unsigned kAnchor = 16;
constexpr unsigned kTitle = 32;
constexpr unsigned kLinkElement = 64;
constexpr unsigned kPicture = 128;

// Remembers the kind per name, so the string comparisons run once for each distinct element name.
// The last name is held apart as well, which spares the map lookup for runs of equal elements.
class ElementKinds {
public:
    unsigned Of(const xmlNode* node)
    {
        const std::string_view name = node->name ? reinterpret_cast<const char*>(node->name) : "";
        if (name == lastName_) return lastKind_;
        auto found = kinds_.find(name);
        unsigned kind;
        if (found != kinds_.end()) {
            kind = found->second;
        } else {
            kind = (IsHiddenContent(node) ? kHiddenContent : 0U) | (IsBlock(node) ? kBlock : 0U) |
                   (IsCell(node) ? kCell : 0U) | (Named(node, "br") ? kLineBreak : 0U) |
                   (Named(node, "a") || Named(node, "area") ? kAnchor : 0U) | (Named(node, "title") ? kTitle : 0U) |
                   (Named(node, "link") ? kLinkElement : 0U) | (Named(node, "img") ? kPicture : 0U);
            kinds_.emplace(std::string(name), kind);
        }
        lastName_.assign(name);
        lastKind_ = kind;
        return kind;
    }

private:
    std::map<std::string, unsigned, std::less<>> kinds_;
    std::string lastName_ = "\x01";
    unsigned lastKind_ = 0;
};

// Gathers the text of a subtree as a reader sees it, in UTF-8.
class TextCollector {
public:
    // White space is not written at once but remembered in space_, and put out as one space just
    // before the next word. The flag lasts across calls, so "one " followed by " two" gives "one
    // two".
    void Text(const char* content)
    {
        const char* c = content;
        while (*c) {
            if (IsSpace(*c)) {
                space_ = true;
                ++c;
                continue;
            }
            const char* run = c;
            while (*c && !IsSpace(*c)) ++c;
            if (space_ && !out_.empty() && !AtBreak()) out_ += ' ';
            space_ = false;
            out_.append(run, static_cast<size_t>(c - run));
        }
    }
    // Adds a newline whatever stands before it, so two br elements in a row leave an empty line;
    // EnsureLine adds one only where a line is still open.
    void LineBreak()
    {
        TrimSpace();
        out_ += '\n';
    }
    void EnsureLine()
    {
        TrimSpace();
        if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    }
    // The tab goes before a cell, not after it, and the first cell of a row gets none because the
    // row has just started a new line. Cells "a", "" and "b" give "a\t\tb".
    void CellBreak()
    {
        TrimSpace();
        if (!out_.empty() && out_.back() != '\n') out_ += '\t';
    }
    size_t size() const { return out_.size(); }
    const std::string& text() const { return out_; }
    std::string Finished()
    {
        TrimSpace();
        while (!out_.empty() && out_.back() == '\n') out_.pop_back();
        return out_;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
    bool AtBreak() const { return out_.back() == '\n' || out_.back() == '\t'; }
    void TrimSpace() { space_ = false; }

    std::string out_;
    bool space_ = false;
};

// One visit of the subtree under `top` in document order, without recursion
// (a page may nest deeper than a stack should go). `enter` answers whether
// to go into the node's children; `leave` runs after them.
template <typename Enter, typename Leave>
void Walk(xmlNode* top, Enter&& enter, Leave&& leave)
{
    if (!top) return;
    xmlNode* node = top;
    while (node) {
        if (enter(node) && node->children) {
            node = node->children;
            continue;
        }
        // Reached also for a node that has no children or that `enter` declined, so each visited
        // node gets one `enter` and one `leave`. Callers that count depth depend on that pairing.
        leave(node);
        while (node != top && !node->next) {
            node = node->parent;
            leave(node);
        }
        if (node == top) break;
        node = node->next;
    }
}

void CollectText(xmlNode* top, TextCollector& collector)
{
    Walk(
        top,
        [&](xmlNode* node) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                if (node->content) collector.Text(reinterpret_cast<const char*>(node->content));
                return false;
            }
            if (node->type != XML_ELEMENT_NODE) return false;
            // A hidden element is skipped below `top` but not as `top` itself; otherwise the
            // title's own text, which Collect gathers this way, would come out empty.
            if (node != top && IsHiddenContent(node)) return false;
            if (Named(node, "br")) collector.LineBreak();
            else if (IsBlock(node)) collector.EnsureLine();
            else if (IsCell(node)) collector.CellBreak();
            return true;
        },
        [&](xmlNode* node) {
            if (IsBlock(node)) collector.EnsureLine();
        });
}

xmlNode* FindBody(htmlDocPtr doc)
{
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!root) return nullptr;
    for (xmlNode* child = root->children; child; child = child->next) {
        if (Named(child, "body")) return child;
    }
    return Named(root, "body") ? root : nullptr;
}

void AppendUnique(std::vector<std::string>& list, std::string value)
{
    if (value.empty()) return;
    for (const std::string& held : list) {
        if (held == value) return;
    }
    list.push_back(std::move(value));
}

// UTF-8 markup to ASCII: characters beyond ASCII become &#N; references.
std::string AsciiMarkup(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte gives the length and the first bits. E2 82 AC is three bytes long: 2, then
        // 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, written as &#8364;.
        int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        uint32_t value = length == 4 ? c & 0x07U : length == 3 ? c & 0x0FU : c & 0x1FU;
        // A continuation byte without a lead, or a sequence cut off by the end, becomes U+FFFD.
        // Stepping on by one byte lets the next byte be judged on its own.
        if (length == 1 || i + static_cast<size_t>(length) > utf8.size()) {
            out += "&#65533;";
            ++i;
            continue;
        }
        for (int k = 1; k < length; ++k) value = value << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3FU);
        out += "&#" + std::to_string(value) + ";";
        i += static_cast<size_t>(length);
    }
    return out;
}

std::string DumpNode(htmlDocPtr doc, xmlNode* node)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) return {};
    htmlNodeDump(buffer, doc, node);
    std::string bytes(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return bytes;
}

} // namespace

// Defined here, where Tree is complete; the unique_ptr could not delete it from the header.
HtmlDocument::~HtmlDocument() = default;

std::unique_ptr<HtmlDocument> HtmlDocument::Parse(std::string_view bytes)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    std::unique_ptr<HtmlDocument> document(new HtmlDocument);
    document->tree_ = std::make_unique<Tree>();
    // Empty input leaves doc null. Collect then returns at once, and the title, text and lists
    // stay empty.
    if (!bytes.empty()) {
        // libxml2 takes the size as an int, so longer input is cut at 2147483647 bytes instead of
        // turning negative.
        const int size = bytes.size() > 0x7FFFFFFFU ? 0x7FFFFFFF : static_cast<int>(bytes.size());
        document->tree_->doc =
            htmlReadMemory(bytes.data(), size, nullptr, nullptr,
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                               HTML_PARSE_COMPACT);
    }
    document->Collect();
    return document;
}

void HtmlDocument::Collect()
{
    htmlDocPtr doc = tree_->doc;
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!root) return;
    xmlNode* body = FindBody(doc);

    // One pass over the page: the title, the ids, the style sheets and
    // pictures anywhere in it, and the text and links of the body. A link's
    // text is the stretch of the body's text gathered while inside it.
    ElementKinds kinds;
    TextCollector collector;
    bool haveTitle = false;
    // The body sets this to 1 and each element inside adds one; the leave step takes one off
    // again, so it is back at 0 when the body closes. Without a body it stays 0, and no text or
    // links are gathered.
    int inBody = 0; // depth inside the body element, 0 outside
    int hidden = 0; // depth inside content nobody reads (scripts, styles)
    struct Open {
        xmlNode* node;
        // An offset and an index, not pointers, because both the collected text and links_ may
        // move in memory as they grow.
        size_t start;
        size_t index;
    };
    std::vector<Open> openLinks;
    Walk(
        root,
        [&](xmlNode* node) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                if (inBody > 0 && hidden == 0 && node->content) collector.Text(reinterpret_cast<const char*>(node->content));
                return false;
            }
            if (node->type != XML_ELEMENT_NODE) return false;
            const unsigned kind = kinds.Of(node);
            if (node->properties) {
                for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                    if (attribute->name && strcasecmp(reinterpret_cast<const char*>(attribute->name), "id") == 0) {
                        // emplace does not replace an entry, so with a duplicated id the first
                        // element in page order wins.
                        ids_.emplace(Attribute(node, "id"), node);
                        break;
                    }
                }
            }
            // The first title counts, even when it is empty. A title is not entered and does not
            // touch the depth counters, so the leave step must skip it too.
            if (kind & kTitle) {
                if (!haveTitle) {
                    TextCollector title;
                    CollectText(node, title);
                    title_ = FromUtf8(title.Finished());
                    haveTitle = true;
                }
                return false;
            }
            if (kind & kLinkElement) {
                std::string rel = Attribute(node, "rel");
                // Lower-cased and searched as a substring, so "Alternate StyleSheet" counts as a
                // style sheet as well.
                for (char& c : rel) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
                if (rel.find("stylesheet") != std::string::npos) AppendUnique(styleSheets_, Attribute(node, "href"));
            } else if (kind & kPicture) {
                AppendUnique(pictures_, Attribute(node, "src"));
            }
            if (node == body) inBody = 1;
            else if (inBody > 0) ++inBody;
            // Raised before the test below, so a script or style element itself adds nothing to
            // the text. Its children are still walked, which is how ids and pictures inside a
            // noscript are found.
            if (kind & kHiddenContent) ++hidden;
            if (inBody == 0 || hidden > 0) return true;
            if (kind & kLineBreak) collector.LineBreak();
            else if (kind & kBlock) collector.EnsureLine();
            else if (kind & kCell) collector.CellBreak();
            // Comes after the line and cell breaks, so those stay out of the link's stretch of
            // text. An anchor without href is no link, while an empty href still makes one.
            if ((kind & kAnchor) && HasAttribute(node, "href")) {
                links_.push_back(HtmlLink{Attribute(node, "href"), Attribute(node, "target"), Attribute(node, "id"), {}});
                openLinks.push_back(Open{node, collector.size(), links_.size() - 1});
            }
            return true;
        },
        [&](xmlNode* node) {
            if (node->type != XML_ELEMENT_NODE) return;
            const unsigned kind = kinds.Of(node);
            if (kind & kTitle) return; // never entered
            // Both states are read before the counters drop, so an element closes under the same
            // conditions under which it was opened. That keeps block ends and openLinks in step
            // with the enter step.
            const bool counted = inBody > 0;
            const bool reading = counted && hidden == 0;
            if (kind & kHiddenContent) --hidden;
            if (counted) --inBody;
            if (!reading) return;
            if (kind & kBlock) collector.EnsureLine();
            if (!openLinks.empty() && openLinks.back().node == node) {
                // A space pending before the link is written together with the link's first word.
                // With "see " before a link reading "this", start is 3 and the stretch is " this",
                // so blanks are cut from both ends.
                std::string piece = collector.text().substr(openLinks.back().start);
                while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\n' || piece.back() == '\t')) {
                    piece.pop_back();
                }
                size_t first = 0;
                while (first < piece.size() && (piece[first] == ' ' || piece[first] == '\n' || piece[first] == '\t')) {
                    ++first;
                }
                links_[openLinks.back().index].text = FromUtf8(piece.substr(first));
                openLinks.pop_back();
            }
        });
    text_ = FromUtf8(collector.Finished());
}

// Looks at comments before the root element, directly under it ahead of the body, and directly in
// the head. The whole content must equal the marker, so a comment with spaces around the word does
// not match.
bool HtmlDocument::HasHeadComment(std::string_view marker) const
{
    htmlDocPtr doc = tree_->doc;
    if (!doc) return false;
    const auto matches = [&](const xmlNode* node) {
        return node->type == XML_COMMENT_NODE && node->content &&
               std::string_view(reinterpret_cast<const char*>(node->content)) == marker;
    };
    for (const xmlNode* top = doc->children; top; top = top->next) {
        if (matches(top)) return true;
        if (top->type != XML_ELEMENT_NODE) continue;
        for (const xmlNode* child = top->children; child; child = child->next) {
            if (Named(child, "body")) return false;
            if (matches(child)) return true;
            if (Named(child, "head")) {
                for (const xmlNode* inner = child->children; inner; inner = inner->next) {
                    if (matches(inner)) return true;
                }
            }
        }
        return false;
    }
    return false;
}

// Both results are cleared first, so a false return leaves them empty. The text and the markup
// come from the same node but by separate routes: CollectText for reading, DumpNode for markup.
bool HtmlDocument::Fragment(std::string_view id, std::u16string& text, std::string& markup) const
{
    text.clear();
    markup.clear();
    htmlDocPtr doc = tree_->doc;
    xmlNode* node = nullptr;
    if (id.empty()) {
        node = FindBody(doc);
    } else {
        auto found = ids_.find(std::string(id));
        if (found != ids_.end()) node = static_cast<xmlNode*>(const_cast<void*>(found->second));
    }
    if (!node) return false;
    TextCollector collector;
    CollectText(node, collector);
    text = FromUtf8(collector.Finished());
    std::string utf8;
    if (id.empty()) {
        // For the whole body, its children are dumped one after another, so the body tags
        // themselves stay out of the markup.
        for (xmlNode* child = node->children; child; child = child->next) utf8 += DumpNode(doc, child);
    } else {
        utf8 = DumpNode(doc, node);
    }
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r')) utf8.pop_back();
    markup = AsciiMarkup(utf8);
    return true;
}

std::string EscapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the ampersands it writes are not escaped again. Calling it on
    // text that is already escaped does escape twice: &amp; becomes &amp;amp;.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace qvplatform
