// The XML reader: a window over the file, the pending text between
// delimiters and the stack of open elements.
#include "app/base/xml_reader.h"

#include <cstring>
#include <new>

#include "app/base/file_layer.h"
#include "app/base/module_exit.h"

// State that outlives one ParseXml call. CreateXmlReader zero-initialises it, so a new reader has
// an empty stack, no callback and text events off.
struct XmlReader {
    FileRecord* File;
    uint32_t UserValue;
    XmlNode* Open;
    XmlCallback Callback;
    std::string Message;
    bool TextEvents;
};

namespace {

constexpr char kInvalidHandle[] = "Invalid file handle.";
// Made by the module's initialiser, freed at exit.
std::string* g_invalidHandle = nullptr;

// The three sizes belong together: a read happens only with at most 511 characters left, and 511 +
// 511 = 1022 still fits the window. Raising one of the last two alone can break that bound.
constexpr uint32_t kWindowSize = 1023;
constexpr uint32_t kRefillBelow = 512;
constexpr uint32_t kReadSize = 511;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Folds ASCII letters only, so bytes from 0x80 up must match exactly.
char FoldAZ(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAZ(a[i]) != FoldAZ(b[i])) return false;
    }
    return true;
}

// What a "<" began.
enum class TagKind { Opening, Closing, Instruction, Comment };

// Trims the whitespace at both ends, then decodes the three entities, one
// level: "&amp;lt;" becomes "&lt;".
void FinishText(std::string& text)
{
    size_t first = 0;
    while (first < text.size() && IsSpace(text[first])) ++first;
    size_t last = text.size();
    while (last > first && IsSpace(text[last - 1])) --last;
    // Decoding works in place: an entity shrinks to one character, so out never passes i and no
    // unread character is overwritten. For "  a&lt;b " first is 2, last is 8, and the three
    // characters "a<b" remain.
    size_t out = 0;
    for (size_t i = first; i < last;) {
        if (text[i] == '&') {
            const std::string_view rest(text.data() + i, last - i);
            if (rest.starts_with("&lt;")) {
                text[out++] = '<';
                i += 4;
                continue;
            }
            if (rest.starts_with("&gt;")) {
                text[out++] = '>';
                i += 4;
                continue;
            }
            if (rest.starts_with("&amp;")) {
                text[out++] = '&';
                i += 5;
                continue;
            }
        }
        text[out++] = text[i++];
    }
    text.resize(out);
}

// Writes one to four bytes depending on the size of the code. The caller filters with
// IsXmlCharacter, so nothing above 0x10FFFF arrives. Example: 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsXmlCharacter(uint32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// State of one run. Run finds the delimiters, and OpenDelimiter and CloseDelimiter consume what
// pending_ has gathered before them. Window and pending text die with this object; the nodes
// belong to the reader, so those left after an early stop are freed by CloseXmlFile.
class Parser {
public:
    explicit Parser(XmlReader& reader) : reader_(reader) {}
    int32_t Run();

private:
    uint32_t Length() const { return end_ - start_; }
    // Do not keep this pointer across Refill, Need or DropLeadingSpace: a refill may shift the
    // characters to the front.
    const char* Window() const { return window_ + start_; }
    void Refill();
    // Refills until the window holds n characters or the file gives no
    // more, so that a look past a delimiter never depends on where a read
    // ended.
    void Need(uint32_t n)
    {
        while (Length() < n && !ended_) Refill();
    }
    // n must not exceed Length(); the arithmetic is unsigned, and start_ past end_ would give a
    // huge length.
    void Drop(uint32_t n) { start_ += n; }
    void MoveToPending(uint32_t n)
    {
        pending_.append(Window(), n);
        Drop(n);
    }
    void DropLeadingSpace();
    bool ReadCdata();
    int32_t Fail(int32_t status, std::string_view text)
    {
        reader_.Message.append(text);
        return status;
    }
    int32_t Unclosed();
    int32_t OpenDelimiter();
    int32_t CloseDelimiter();
    int32_t FillNode(std::string& content, XmlNode& node);
    int32_t ParseAttributes(std::string_view rest, XmlNode& node);
    // A missing callback counts as the answer true, which keeps the reading going.
    bool Report(uint32_t event, XmlNode* node)
    {
        return !reader_.Callback || reader_.Callback(reader_.UserValue, event, node);
    }
    void Push(XmlNode* node)
    {
        node->Enclosing = reader_.Open;
        reader_.Open = node;
    }
    // Needs a non-empty stack. The node is freed here, so a callback has to copy what it wants to
    // keep.
    void Pop()
    {
        XmlNode* node = reader_.Open;
        reader_.Open = node->Enclosing;
        delete node;
    }

    XmlReader& reader_;
    char window_[kWindowSize + 1];
    uint32_t start_ = 0;
    uint32_t end_ = 0;
    bool ended_ = false;
    // True while the next delimiter must be "<", false between a "<" and its ">". Run flips it
    // after each delimiter.
    bool expectOpen_ = true;
    bool cdata_ = false;
    // Set when a callback answered false.
    bool stopped_ = false;
    TagKind tag_ = TagKind::Opening;
    std::string pending_;
};

void Parser::Refill()
{
    if (Length() >= kRefillBelow || ended_) return;
    if (start_ > 0) {
        // The two ranges can overlap, hence memmove: with start_ 400 and end_ 900, 500 characters
        // move down by 400.
        memmove(window_, Window(), Length());
        end_ -= start_;
        start_ = 0;
    }
    uint8_t bytes[kReadSize];
    const uint32_t got = ReadFileBytes(reader_.File, bytes, kReadSize);
    // Judged by the bytes read, not by those kept, so a zero byte alone does not set ended_.
    if (got < kReadSize) ended_ = true;
    const void* zero = memchr(bytes, 0, got);
    const uint32_t usable = zero ? static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - bytes) : got;
    memcpy(window_ + end_, bytes, usable);
    end_ += usable;
}

void Parser::DropLeadingSpace()
{
    // Whitespace may run on past the window, so emptying it leads to another refill rather than to
    // a return.
    for (;;) {
        while (Length() > 0 && IsSpace(*Window())) Drop(1);
        if (Length() > 0 || ended_) return;
        Refill();
    }
}

// Inside CDATA: everything up to "]]>" is character data. False when the
// file ended first.
bool Parser::ReadCdata()
{
    while (cdata_) {
        const void* found = memchr(Window(), ']', Length());
        if (!found) {
            // Without a "]" the whole window is data; moving it out makes room for the next read.
            MoveToPending(Length());
            Refill();
            if (Length() == 0) return false;
            continue;
        }
        MoveToPending(static_cast<uint32_t>(static_cast<const char*>(found) - Window()));
        // The "]" may be the last character held, so the two behind it are fetched before they are
        // judged.
        Need(3);
        if (Length() >= 3 && Window()[1] == ']' && Window()[2] == '>') {
            Drop(3);
            cdata_ = false;
        } else {
            // A "]" of the data; the next one may begin the end ("]]]>").
            MoveToPending(1);
        }
        Refill();
        // The file may end right after "]]>", which is success; an end with cdata_ still set makes
        // Run report a cut file.
        if (Length() == 0) return !cdata_;
    }
    return true;
}

int32_t Parser::Unclosed()
{
    std::string text = "The following tags were not closed:";
    // Goes from the innermost element outward: with b open inside a, the list reads "b a".
    for (XmlNode* node = reader_.Open; node; node = node->Enclosing) {
        text += ' ';
        text += node->Name;
    }
    return Fail(kXmlUnclosed, text);
}

int32_t Parser::OpenDelimiter()
{
    if (!expectOpen_) return Fail(kXmlSecondOpen, "Found '<' but expected '>'.");
    // Eight is the length of "![CDATA[", the longest prefix tested below. The view taken next
    // stays valid because Drop only moves start_ and nothing refills before the tests are done.
    Need(8);
    const std::string_view next(Window(), Length());
    tag_ = TagKind::Opening;
    if (next.starts_with('/')) {
        tag_ = TagKind::Closing; // the "/" is taken off with the name
    } else if (next.starts_with('?')) {
        tag_ = TagKind::Instruction;
        Drop(1);
    } else if (next.starts_with('!')) {
        if (next.starts_with("![CDATA[")) {
            Drop(8);
            cdata_ = true;
            // The toggle after this delimiter makes it true again: CDATA
            // stands where character data may.
            expectOpen_ = false;
        } else if (next.starts_with("!--")) {
            Drop(3);
            tag_ = TagKind::Comment;
        } else {
            return Fail(kXmlBadDeclaration, "Found '<!' but expected '<!--'.");
        }
    }
    // The pending text stood before this "<", so it belongs to the element already open; the new
    // tag's node is pushed only at its ">".
    if (reader_.Open && reader_.TextEvents) {
        if (!pending_.empty()) {
            DecodeXmlText(pending_, reader_.Open->Data);
            const bool go = Report(kXmlText, reader_.Open);
            // Emptied after the event, so that the element's end event does not carry its last
            // piece of text.
            reader_.Open->Data.clear();
            if (!go) {
                // The "<" just read belongs to no tag now.
                pending_.clear();
                // The status stays kXmlOk; Run looks at stopped_ first and derives the result from
                // the stack.
                stopped_ = true;
                return kXmlOk;
            }
        }
    } else if (reader_.Open) {
        FinishText(pending_);
        reader_.Open->Data += pending_;
    }
    pending_.clear(); // text outside every element is dropped
    return kXmlOk;
}

// Counts the "=" signs first, then cuts out the pairs. For a="x=y" b=1 the count is 2, as the sign
// inside the quotes is skipped; the first value runs between the quotes at 2 and 6, and the second
// goes to the end.
int32_t Parser::ParseAttributes(std::string_view rest, XmlNode& node)
{
    size_t at = 0;
    while (at < rest.size() && IsSpace(rest[at])) ++at;
    rest.remove_prefix(at);
    uint32_t equals = 0;
    bool quoted = false;
    for (char c : rest) {
        if (c == '"') quoted = !quoted;
        if (c == '=' && !quoted) ++equals;
    }
    // An empty rest is no fault: "<a />" arrives as "a " once its slash is cut, leaving nothing
    // behind the space.
    if (equals == 0) return rest.empty() ? kXmlOk : Fail(kXmlExpectedEquals, "Expected =");
    // The array holds what the "=" signs outside quotes announce; a tag
    // that yields more (an unquoted value holding a quote) is refused
    // rather than stored past it.
    node.Attributes.reserve(equals);
    at = 0;
    for (;;) {
        while (at < rest.size() && IsSpace(rest[at])) ++at;
        if (at == rest.size()) break;
        const size_t sign = rest.find('=', at);
        if (sign == std::string_view::npos) return Fail(kXmlExpectedEquals, "Expected =");
        // Example: in a=x" b=1 the quote hides the second "=" from the count, so equals is 1 and
        // the second pair is refused here.
        if (node.Attributes.size() == equals) return Fail(kXmlExpectedEquals, "Expected =");
        XmlAttribute attribute;
        attribute.Name.assign(rest.substr(at, sign - at));
        at = sign + 1;
        while (at < rest.size() && IsSpace(rest[at])) ++at;
        if (at < rest.size() && rest[at] == '"') {
            const size_t close = rest.find('"', at + 1);
            if (close == std::string_view::npos) return Fail(kXmlOpenQuote, "Expected closing \"");
            attribute.Value.assign(rest.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            // A space is the only end of an unquoted value, as FillNode has already removed tabs
            // and line breaks.
            size_t stop = rest.find(' ', at);
            if (stop == std::string_view::npos) stop = rest.size();
            attribute.Value.assign(rest.substr(at, stop - at));
            at = stop;
        }
        node.Attributes.push_back(std::move(attribute));
        node.AttributeCount = static_cast<uint32_t>(node.Attributes.size());
    }
    return kXmlOk;
}

int32_t Parser::FillNode(std::string& content, XmlNode& node)
{
    std::erase_if(content, [](char c) { return c == '\n' || c == '\r' || c == '\t'; });
    // A comment is not split: its whole text becomes the name and it gets no attributes.
    const size_t space = tag_ == TagKind::Comment ? std::string::npos : content.find(' ');
    if (space == std::string::npos) {
        node.Name = std::move(content);
        return kXmlOk;
    }
    node.Name = content.substr(0, space);
    return ParseAttributes(std::string_view(content).substr(space + 1), node);
}

int32_t Parser::CloseDelimiter()
{
    if (expectOpen_) return Fail(kXmlStrayClose, "Found '>' but expected '<'.");
    std::string content = std::move(pending_);
    // A moved-from string has unspecified content, so it is emptied before the next text is
    // gathered.
    pending_.clear();
    // Entities are decoded before the tag is split, so "&gt;" in an attribute value reaches the
    // node as ">".
    FinishText(content);
    bool selfClosing = false;
    if (tag_ == TagKind::Instruction) {
        if (!content.ends_with('?')) return Fail(kXmlBadInstruction, "Found '>' but expected '?>'");
        content.pop_back();
        selfClosing = true;
    } else if (tag_ == TagKind::Comment) {
        // "a--" has three characters and leaves "a"; "--" alone, an empty comment, is refused.
        if (content.size() <= 2 || !content.ends_with("--")) {
            return Fail(kXmlBadComment, "Found '>' but expected '-->'");
        }
        content.resize(content.size() - 2);
        selfClosing = true;
    } else if (content.ends_with('/') && (tag_ == TagKind::Opening || content.size() > 1)) {
        // "</a/>" closes a; the "/" of "</>" is the closing tag's own.
        content.pop_back();
        selfClosing = true;
    }

    if (tag_ == TagKind::Closing) {
        const std::string name = content.empty() ? content : content.substr(1);
        if (!reader_.Open) {
            return Fail(kXmlCloseWithoutOpen, "Found </" + name + "> but no element is open.");
        }
        if (!SameNameIgnoringCase(name, reader_.Open->Name)) {
            return Fail(kXmlMismatchedClose, "Found </" + name + "> but expected </" + reader_.Open->Name + ">");
        }
        // Reported before Pop, so the callback still sees the node and its data. After a false
        // answer the node stays on the stack and is listed as unclosed.
        if (!Report(kXmlElementEnd, reader_.Open)) {
            stopped_ = true;
            return kXmlOk;
        }
        Pop();
        return kXmlOk;
    }

    // Pushed before it is filled, so that a fault leaves it on the stack
    // with the rest, all freed by CloseXmlFile.
    XmlNode* node = new XmlNode{};
    Push(node);
    const int32_t status = FillNode(content, *node);
    if (status != kXmlOk) return status;
    if (!selfClosing) {
        if (!Report(kXmlElementStart, node)) stopped_ = true;
        return kXmlOk;
    }
    // These kinds get this single event and no element end; the node is popped right after it and
    // so never encloses another.
    const uint32_t event = tag_ == TagKind::Comment       ? kXmlComment
                           : tag_ == TagKind::Instruction ? kXmlProcessingInstruction
                                                          : kXmlEmptyElement;
    if (!Report(event, node)) {
        stopped_ = true;
        return kXmlOk;
    }
    Pop();
    return kXmlOk;
}

// Each turn handles one delimiter or one window of plain text. After the loop the order of the
// tests decides the result: a callback's stop, a fault, a cut tag, open elements, trailing text.
// An empty file passes them all and gives kXmlOk.
int32_t Parser::Run()
{
    int32_t status = kXmlOk;
    while (status == kXmlOk && !stopped_) {
        Refill();
        if (Length() == 0) break;
        if (cdata_ && !ReadCdata()) break;
        if (Length() == 0) continue;
        const char* window = Window();
        const uint32_t length = Length();
        uint32_t delimiter = 0;
        while (delimiter < length && window[delimiter] != '<' && window[delimiter] != '>') ++delimiter;
        if (delimiter == length) {
            // Text longer than the window is gathered piece by piece until a delimiter turns up.
            MoveToPending(length);
            continue;
        }
        // Copied out because DropLeadingSpace may refill and shift the window.
        const char which = window[delimiter];
        MoveToPending(delimiter);
        Drop(1);
        // Spaces after a ">" are character data, which the text events
        // report as they stand.
        if (which == '<' || !reader_.TextEvents) DropLeadingSpace();
        status = which == '<' ? OpenDelimiter() : CloseDelimiter();
        expectOpen_ = !expectOpen_;
    }
    if (stopped_) return reader_.Open ? Unclosed() : kXmlOk;
    if (status != kXmlOk) return status;
    // A "<" whose ">" never came, or CDATA never ended: the file was cut.
    if (!expectOpen_ || cdata_) return Fail(kXmlEndsInsideTag, "The file ends inside a tag.");
    if (reader_.Open) return Unclosed();
    // Whitespace after the last tag is trimmed to nothing here and passes.
    FinishText(pending_);
    if (!pending_.empty()) return Fail(kXmlTrailing, "File contains trailing information.");
    return kXmlOk;
}

void FreeInvalidHandleText()
{
    delete g_invalidHandle;
    g_invalidHandle = nullptr;
}

} // namespace

// On null the file has not been taken over, so the caller must still close it, as OpenXmlFile
// does.
XmlReader* CreateXmlReader(FileRecord* file)
{
    XmlReader* reader = new (std::nothrow) XmlReader{};
    if (!reader) return nullptr;
    reader->File = file;
    return reader;
}

XmlReader* OpenXmlFile(WideView name)
{
    FileRecord* file = OpenDiskFile(name, 0, false);
    if (!file) return nullptr;
    XmlReader* reader = CreateXmlReader(file);
    if (!reader) CloseDiskFile(file);
    return reader;
}

// text must not view out, which is emptied first. Decoded characters go straight to out and are
// not read again.
void DecodeXmlText(std::string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const size_t semicolon = text.find(';', i);
        // At most 11 characters may stand between "&" and ";"; "&#x10FFFF;" needs 8. Anything
        // longer is plain text.
        if (semicolon == std::string_view::npos || semicolon - i > 12) {
            out += text[i++];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semicolon - i - 1);
        if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "amp") out += '&';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            uint32_t code = 0;
            // At least one digit must follow the prefix, so "&#x;" stays as text.
            bool digits = name.size() > (hex ? 2u : 1u);
            for (size_t k = hex ? 2 : 1; k < name.size() && digits; ++k) {
                const char c = name[k];
                uint32_t digit = 0;
                if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
                else if (hex && c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
                else if (hex && c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
                else digits = false;
                code = code * (hex ? 16 : 10) + digit;
                // Tested after each digit, so code is at most 0x10FFFF before the next
                // multiplication and cannot wrap. Example: "&#xE9;" gives 14, then 14 * 16 + 9 =
                // 233.
                if (code > 0x10FFFF) digits = false;
            }
            if (!digits) {
                out += text[i++];
                continue;
            }
            if (IsXmlCharacter(code)) AppendUtf8(out, code);
        } else {
            // Only the "&" is copied and the scan goes on behind it, so a reference further on is
            // still found: "&x&lt;" becomes "&x<".
            out += text[i++];
            continue;
        }
        i = semicolon + 1;
    }
}

bool SetXmlTextEvents(XmlReader* reader, bool on)
{
    if (!reader) return false;
    reader->TextEvents = on;
    return true;
}

bool SetXmlCallback(XmlReader* reader, uint32_t userValue, XmlCallback callback)
{
    if (!reader) return false;
    reader->UserValue = userValue;
    reader->Callback = callback;
    return true;
}

int32_t ParseXml(XmlReader* reader)
{
    if (!reader) return kXmlNoReader;
    try {
        // The parser reads ahead, and characters left in its window are lost when it goes.
        Parser parser(*reader);
        return parser.Run();
    } catch (const std::bad_alloc&) {
        // Appending may itself run out of memory; then only the text is missing, and the status is
        // still returned.
        try {
            reader->Message.append("Out of memory");
        } catch (const std::bad_alloc&) {
        }
        return kXmlOutOfMemory;
    }
}

const char* GetXmlError(XmlReader* reader)
{
    // The string exists only between InitXmlModule and the exit function; outside that time the
    // constant answers.
    if (!reader) return g_invalidHandle ? g_invalidHandle->c_str() : kInvalidHandle;
    return reader->Message.c_str();
}

FileRecord* GetXmlReaderFile(XmlReader* reader) { return reader ? reader->File : nullptr; }

void CloseXmlFile(XmlReader*& reader)
{
    if (!reader) return;
    CloseDiskFile(reader->File);
    while (XmlNode* node = reader->Open) {
        // Unlinked before the delete, because the pointer to the next node lies inside this one.
        reader->Open = node->Enclosing;
        delete node;
    }
    delete reader;
    reader = nullptr;
}

void InitXmlModule()
{
    // A repeated call must neither make a second string nor register the exit function again.
    if (g_invalidHandle) return;
    g_invalidHandle = new std::string(kInvalidHandle);
    RegisterModuleExit(FreeInvalidHandleText);
}
