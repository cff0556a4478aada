#include "platform/richedit/rtf_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/text.h"

namespace qvplatform::richedit {

namespace {

// Groups deeper than this keep the state of the deepest one kept; only
// their count is held, so a flood of braces costs no memory.
constexpr int kDeepestKept = 256;
// Letters of a control word beyond this are read and dropped.
constexpr size_t kLongestWord = 32;
// Numbers are clamped into this range; RTF numbers are 16- or 32-bit.
constexpr long long kLargestNumber = 0x7FFFFFFF;
// Font and colour tables beyond these sizes are not kept.
constexpr size_t kMostFonts = 4096;
constexpr size_t kMostColours = 4096;
constexpr LONG kFarthestTwips = 1 << 24;

enum class Destination {
    Text,      // shown text
    Skip,      // read and dropped
    FontTable,
    FontName,  // a font entry of the table
    ColourTable,
    Bullet,    // \*\pn: the bullet of the paragraph
};

struct Font {
    std::u16string face;
    BYTE charset = 0;
    BYTE pitchAndFamily = 0;
};

struct GroupState {
    Destination destination = Destination::Text;
    CharFormat format;
    int font = -1;       // the RTF number of the font, -1 before any \f
    int skipAfterU = 1;  // \uc
    int fontEntry = -1;  // in the font table: the entry being read
};

bool SameLetters(std::string_view a, const char* b, size_t n)
{
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// The words compared are literals: their length is known when compiled.
template <size_t N>
bool SameLetters(std::string_view a, const char (&b)[N])
{
    return SameLetters(a, b, N - 1);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Characters of symbol words.
const std::map<std::string_view, char16_t>& Symbols()
{
    static const auto* symbols = new std::map<std::string_view, char16_t>{
        {"emdash", 0x2014},   {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
        {"rquote", 0x2019},   {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"tab", u'\t'},
        {"line", kLineBreak}, {"emspace", 0x2003},   {"enspace", 0x2002},   {"qmspace", 0x2005},
        {"zwj", 0x200D},      {"zwnj", 0x200C},      {"ltrmark", 0x200E},   {"rtlmark", 0x200F},
    };
    return *symbols;
}

// Destinations that hold no shown text.
bool IsHiddenDestination(std::string_view word)
{
    static constexpr std::string_view kHidden[] = {"stylesheet", "info", "header", "footer", "headerl", "headerr",
                                          "footerl", "footerr", "headerf", "footerf", "footnote", "pntext",
                                          "listtable", "listoverridetable", "revtbl", "rsidtbl", "xmlnstbl",
                                          "fldinst", "themedata", "colorschememapping", "latentstyles",
                                          "datastore", "generator", "pgdsctbl", "mmathPr", "listtext"};
    for (std::string_view hidden : kHidden) {
        if (SameLetters(word, hidden.data(), hidden.size())) return true;
    }
    return false;
}

class Reader {
public:
    Reader(std::string_view bytes, FormatTable* shared) : in_(bytes), shared_(shared)
    {
        if (shared_) std::swap(out_.table, *shared_);
    }
    ~Reader()
    {
        if (shared_) std::swap(out_.table, *shared_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    RichText Read();

private:
    GroupState& State() { return stack_.back(); }
    void Open();
    void Close();
    void Word(std::string_view word, bool hasNumber, long long number);
    void Symbol(char c);
    void TextByte(char c, bool escaped = false);
    void Unit(char16_t unit);
    void FlushBytes();
    void EndParagraph(bool always = false);
    void Embed(size_t groupStart);
    size_t GroupEnd(size_t from) const;
    UINT CodePage();
    void SetFont(int number);
    CharFormat PlainFormat();
    void ReadWord();

    std::string_view in_;
    FormatTable* shared_; // the caller's table, held in out_ while reading
    size_t at_ = 0;
    std::vector<GroupState> stack_;
    std::vector<size_t> groupStarts_; // where each kept group's "{" stands
    int extraDepth_ = 0;              // groups beyond kDeepestKept
    bool afterStar_ = false;          // "\*" was the last thing read
    bool groupFresh_ = false;         // nothing but "\*" read since "{"
    int skipping_ = 0;                // fallback characters of \u still to skip

    std::map<int, Font> fonts_;
    int defaultFont_ = 0;
    UINT ansiCodePage_ = 1252;
    std::vector<COLORREF> colours_;
    bool colourAuto_ = false; // the entry being read has no colour words
    COLORREF colourBeingRead_ = 0;
    ParaFormat para_;
    std::string pendingBytes_;
    UINT pendingCodePage_ = 1252;

    RichText out_;
    int paragraphStart_ = 0;
    // The set of the last character read, kept while the format stays.
    struct Remembered {
        CharFormat format;
        uint32_t set = 0xFFFFFFFF;
    };
    std::array<Remembered, 4> remembered_;
    size_t nextRemembered_ = 0;
    ParaFormat lastPara_;
    uint32_t lastParaIndex_ = 0xFFFFFFFF;
    uint32_t lastSet_ = 0xFFFFFFFF;
    uint32_t CurrentSet();
};

// Only control words and the end of a group change the format, and each
// of them forgets the set; characters between them share one.
uint32_t Reader::CurrentSet()
{
    if (lastSet_ != 0xFFFFFFFF) return lastSet_;
    // A text switches among a few formats (a word in bold, then plain
    // again): the last few are found without a look-up.
    for (const Remembered& r : remembered_) {
        if (r.set != 0xFFFFFFFF && State().format == r.format) return lastSet_ = r.set;
    }
    Remembered& slot = remembered_[nextRemembered_++ % remembered_.size()];
    slot.format = State().format;
    slot.set = out_.table.Intern(Attributes{out_.table.Intern(slot.format), 0, 0});
    lastSet_ = slot.set;
    return lastSet_;
}

CharFormat Reader::PlainFormat()
{
    CharFormat format;
    format.height = 240; // RTF's default of 12 points
    auto found = fonts_.find(defaultFont_);
    if (found != fonts_.end()) {
        if (!found->second.face.empty()) format.face = found->second.face.substr(0, LF_FACESIZE - 1);
        format.charset = found->second.charset;
        format.pitchAndFamily = found->second.pitchAndFamily;
    }
    return format;
}

void Reader::SetFont(int number)
{
    GroupState& s = State();
    s.font = number;
    auto found = fonts_.find(number);
    if (found == fonts_.end()) return;
    if (!found->second.face.empty()) s.format.face = found->second.face.substr(0, LF_FACESIZE - 1);
    s.format.charset = found->second.charset;
    s.format.pitchAndFamily = found->second.pitchAndFamily;
}

UINT Reader::CodePage()
{
    return CodePageOfCharset(State().format.charset, ansiCodePage_);
}

void Reader::Open()
{
    afterStar_ = false;
    skipping_ = 0;
    if (stack_.size() >= static_cast<size_t>(kDeepestKept)) {
        ++extraDepth_;
        return;
    }
    FlushBytes();
    GroupState copy = State();
    if (copy.destination == Destination::FontTable) {
        copy.destination = Destination::FontName;
        copy.fontEntry = -1;
    }
    stack_.push_back(copy);
    groupStarts_.push_back(at_ - 1);
    groupFresh_ = true;
}

void Reader::Close()
{
    lastSet_ = 0xFFFFFFFF;
    afterStar_ = false;
    groupFresh_ = false;
    skipping_ = 0;
    if (extraDepth_ > 0) {
        --extraDepth_;
        return;
    }
    FlushBytes();
    if (stack_.size() <= 1) {
        at_ = in_.size(); // the outermost group closed: the text ends here
        return;
    }
    stack_.pop_back();
    groupStarts_.pop_back();
}

void Reader::FlushBytes()
{
    if (pendingBytes_.empty()) return;
    const std::string bytes = std::move(pendingBytes_);
    pendingBytes_.clear();
    const int units = MultiByteToWideChar(pendingCodePage_, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (units <= 0) {
        for (size_t i = 0; i < bytes.size(); ++i) Unit(0xFFFD);
        return;
    }
    std::u16string text(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(pendingCodePage_, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), units);
    for (char16_t unit : text) Unit(unit);
}

void Reader::TextByte(char c, bool escaped)
{
    if (skipping_ > 0) {
        --skipping_;
        return;
    }
    const Destination d = State().destination;
    if (d == Destination::FontName) {
        if (c == ';') {
            State().fontEntry = -1;
            return;
        }
        auto found = fonts_.find(State().fontEntry);
        if (found != fonts_.end() && found->second.face.size() < 256) {
            // Face names are 8-bit text of the font's own code page.
            const char16_t unit = static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'?';
            found->second.face.push_back(unit);
        }
        return;
    }
    if (d == Destination::ColourTable) {
        if (c == ';') {
            if (colours_.size() < kMostColours) colours_.push_back(colourAuto_ ? 0xFFFFFFFF : colourBeingRead_);
            colourAuto_ = true;
            colourBeingRead_ = 0;
        }
        return;
    }
    if (d != Destination::Text) return;
    // An escaped byte may be the trail byte of a double-byte character; a
    // plain ASCII character never is.
    if (static_cast<unsigned char>(c) < 0x80 && !escaped) {
        FlushBytes();
        Unit(static_cast<char16_t>(static_cast<unsigned char>(c)));
        return;
    }
    const UINT codePage = CodePage();
    if (!pendingBytes_.empty() && codePage != pendingCodePage_) FlushBytes();
    pendingCodePage_ = codePage;
    pendingBytes_.push_back(c);
}

void Reader::Unit(char16_t unit)
{
    if (State().destination != Destination::Text) return;
    if (unit == u'\r' || unit == u'\n') {
        EndParagraph();
        return;
    }
    if (unit < 0x20 && unit != u'\t' && unit != kLineBreak) return;
    out_.text.push_back(unit);
    out_.attributes.push_back(CurrentSet());
}

void Reader::EndParagraph(bool always)
{
    FlushBytes();
    if (!always && State().destination != Destination::Text) return;
    // The CR takes the character format in force where the paragraph ends.
    out_.text.push_back(u'\r');
    out_.attributes.push_back(CurrentSet());
    if (lastParaIndex_ == 0xFFFFFFFF || !(para_ == lastPara_)) {
        lastPara_ = para_;
        lastParaIndex_ = out_.table.Intern(para_);
    }
    const uint32_t paragraph = lastParaIndex_;
    uint32_t from = 0xFFFFFFFF, to = 0;
    for (size_t i = static_cast<size_t>(paragraphStart_); i < out_.attributes.size(); ++i) {
        if (out_.attributes[i] != from) {
            from = out_.attributes[i];
            Attributes set = out_.table.Set(from);
            set.paraFormat = paragraph;
            to = out_.table.Intern(set);
        }
        out_.attributes[i] = to;
    }
    paragraphStart_ = out_.Length();
}

// Where the group starting at `from` (its "{") ends: after its "}", or the
// end of the data. Escaped braces and \bin data do not count.
size_t Reader::GroupEnd(size_t from) const
{
    int depth = 0;
    size_t i = from;
    while (i < in_.size()) {
        const char c = in_[i];
        if (c == '\\') {
            if (i + 1 < in_.size() && !IsLetter(in_[i + 1])) {
                i += 2;
                continue;
            }
            size_t j = i + 1;
            while (j < in_.size() && IsLetter(in_[j]) && j - i <= kLongestWord) ++j;
            const bool bin = SameLetters(in_.substr(i + 1, j - i - 1), "bin");
            long long n = 0;
            while (j < in_.size() && IsDigit(in_[j])) {
                n = std::min(kLargestNumber, n * 10 + (in_[j] - '0'));
                ++j;
            }
            if (j < in_.size() && in_[j] == ' ') ++j;
            if (bin) j += std::min<size_t>(static_cast<size_t>(n), in_.size() - std::min(j, in_.size()));
            i = j;
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}' && --depth == 0) return i + 1;
        ++i;
    }
    return in_.size();
}

// A \pict or \object group becomes one object character holding the group
// as it stands; the reader goes on after it.
void Reader::Embed(size_t groupStart)
{
    const size_t end = GroupEnd(groupStart);
    std::string bytes(in_.substr(groupStart, end - groupStart));
    // A group cut off by the end of the text is closed here, so that the
    // text written back stays balanced.
    int open = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\\') {
            ++i;
            continue;
        }
        if (bytes[i] == '{') ++open;
        if (bytes[i] == '}') --open;
    }
    if (open > 0 && end == in_.size()) bytes.append(static_cast<size_t>(open), '}');
    stack_.pop_back();
    groupStarts_.pop_back();
    at_ = end;
    if (State().destination != Destination::Text) return;
    FlushBytes();
    const uint32_t object = out_.table.AddObject(std::move(bytes));
    const uint32_t set = out_.table.Intern(Attributes{out_.table.Intern(State().format), 0, object});
    out_.text.push_back(kObjectCharacter);
    out_.attributes.push_back(set);
}

void Reader::Symbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}': TextByte(c); return;
    case '~': FlushBytes(); if (skipping_ > 0) --skipping_; else Unit(0x00A0); return;
    case '-': FlushBytes(); if (skipping_ > 0) --skipping_; else Unit(0x00AD); return;
    case '_': FlushBytes(); if (skipping_ > 0) --skipping_; else Unit(0x2011); return;
    case '*': afterStar_ = true; return;
    case '\r':
    case '\n': FlushBytes(); EndParagraph(); return; // "\" before a line end is \par
    case '\'': {
        if (at_ + 2 > in_.size()) {
            at_ = in_.size();
            return;
        }
        const int high = HexValue(in_[at_]), low = HexValue(in_[at_ + 1]);
        if (high < 0 || low < 0) return; // bad hex: the escape is dropped
        at_ += 2;
        TextByte(static_cast<char>(high * 16 + low), true);
        return;
    }
    default: return;
    }
}

void Reader::ReadWord()
{
    const size_t start = at_;
    while (at_ < in_.size() && IsLetter(in_[at_])) ++at_;
    std::string_view word = in_.substr(start, std::min(at_ - start, kLongestWord));
    bool hasNumber = false;
    bool negative = false;
    long long number = 0;
    if (at_ < in_.size() && in_[at_] == '-' && at_ + 1 < in_.size() && IsDigit(in_[at_ + 1])) {
        negative = true;
        ++at_;
    }
    while (at_ < in_.size() && IsDigit(in_[at_])) {
        hasNumber = true;
        number = std::min(kLargestNumber, number * 10 + (in_[at_] - '0'));
        ++at_;
    }
    if (negative) number = -number;
    if (at_ < in_.size() && in_[at_] == ' ') ++at_;
    Word(word, hasNumber, number);
}

void Reader::Word(std::string_view word, bool hasNumber, long long number)
{
    lastSet_ = 0xFFFFFFFF;
    const bool star = afterStar_;
    const bool fresh = groupFresh_;
    afterStar_ = false;
    groupFresh_ = false;
    const int n = static_cast<int>(number);
    GroupState& s = State();
    CharFormat& f = s.format;
    auto flag = [&](DWORD bit) {
        if (hasNumber && number == 0) f.effects &= ~bit;
        else f.effects |= bit;
    };

    // Destinations first: they decide what the group's content is.
    if (fresh && extraDepth_ == 0 && stack_.size() > 1) {
        if (SameLetters(word, "pict") || SameLetters(word, "object")) {
            Embed(groupStarts_.back());
            return;
        }
        if (SameLetters(word, "fonttbl")) { s.destination = Destination::FontTable; return; }
        if (SameLetters(word, "colortbl")) {
            s.destination = Destination::ColourTable;
            colourAuto_ = true;
            return;
        }
        if (star && SameLetters(word, "pn")) { s.destination = Destination::Bullet; return; }
        if (SameLetters(word, "fldrslt")) return; // a field shows its result
        if (star || IsHiddenDestination(word)) { s.destination = Destination::Skip; return; }
    }
    if (s.destination == Destination::Skip) return;
    if (s.destination == Destination::Bullet) {
        if (SameLetters(word, "pnlvlblt")) para_.numbering = PFN_BULLET;
        return;
    }
    if (s.destination == Destination::FontTable || s.destination == Destination::FontName) {
        if (SameLetters(word, "f") && hasNumber) {
            if (fonts_.size() < kMostFonts || fonts_.count(n)) {
                s.destination = Destination::FontName;
                s.fontEntry = n;
                fonts_[n] = Font{};
            }
        } else if (SameLetters(word, "fcharset")) {
            auto found = fonts_.find(s.fontEntry);
            if (found != fonts_.end()) found->second.charset = static_cast<BYTE>(std::clamp(n, 0, 255));
        } else if (SameLetters(word, "froman") || SameLetters(word, "fswiss") || SameLetters(word, "fmodern") ||
                   SameLetters(word, "fscript") || SameLetters(word, "fdecor") || SameLetters(word, "fnil")) {
            auto found = fonts_.find(s.fontEntry);
            if (found != fonts_.end()) {
                const BYTE family = SameLetters(word, "froman")    ? 0x10
                                    : SameLetters(word, "fswiss")  ? 0x20
                                    : SameLetters(word, "fmodern") ? 0x30
                                    : SameLetters(word, "fscript") ? 0x40
                                    : SameLetters(word, "fdecor")  ? 0x50
                                                                   : 0;
                found->second.pitchAndFamily = family;
            }
        }
        return;
    }
    if (s.destination == Destination::ColourTable) {
        const BYTE v = static_cast<BYTE>(std::clamp(n, 0, 255));
        if (SameLetters(word, "red")) { colourBeingRead_ = (colourBeingRead_ & 0xFFFF00) | v; colourAuto_ = false; }
        if (SameLetters(word, "green")) { colourBeingRead_ = (colourBeingRead_ & 0xFF00FF) | (v << 8); colourAuto_ = false; }
        if (SameLetters(word, "blue")) { colourBeingRead_ = (colourBeingRead_ & 0x00FFFF) | (v << 16); colourAuto_ = false; }
        return;
    }

    // Header words.
    if (SameLetters(word, "ansicpg")) {
        if (hasNumber && IsValidCodePage(static_cast<UINT>(n))) ansiCodePage_ = static_cast<UINT>(n);
        return;
    }
    if (SameLetters(word, "deff")) {
        defaultFont_ = n;
        return;
    }
    if (SameLetters(word, "bin")) {
        // Binary data outside a picture is not text; it is stepped over.
        const size_t count = hasNumber && number > 0 ? static_cast<size_t>(number) : 0;
        at_ += std::min(count, in_.size() - at_);
        return;
    }

    // A control word counts as one fallback character of \u.
    if (skipping_ > 0) {
        --skipping_;
        return;
    }

    // Characters.
    if (SameLetters(word, "par")) { EndParagraph(); return; }
    if (SameLetters(word, "u") && hasNumber) {
        FlushBytes();
        // \u takes a signed 16-bit number: -1 is U+FFFF.
        int unit = std::clamp(n, -32768, 65535);
        if (unit < 0) unit += 65536;
        Unit(static_cast<char16_t>(unit));
        skipping_ = s.skipAfterU;
        return;
    }
    if (SameLetters(word, "uc")) { s.skipAfterU = std::clamp(n, 0, 16); return; }
    auto symbol = Symbols().find(word);
    if (symbol != Symbols().end()) {
        FlushBytes();
        Unit(symbol->second);
        return;
    }

    FlushBytes();
    // Paragraph words. Indents and tab stops beyond 2^24 twips (some 300
    // metres) are no page's: they are held there, so that sums stay in range.
    const LONG twips = std::clamp<LONG>(n, -kFarthestTwips, kFarthestTwips);
    if (SameLetters(word, "pard")) { para_ = ParaFormat{}; return; }
    if (SameLetters(word, "ql")) { para_.alignment = PFA_LEFT; return; }
    if (SameLetters(word, "qc")) { para_.alignment = PFA_CENTER; return; }
    if (SameLetters(word, "qr")) { para_.alignment = PFA_RIGHT; return; }
    if (SameLetters(word, "qj")) { para_.alignment = PFA_JUSTIFY; return; }
    if (SameLetters(word, "li") || SameLetters(word, "fi")) {
        // RTF gives the left indent of the paragraph and the first line's
        // indent from it; the control keeps the first line's and the
        // others' from the first.
        const LONG left = para_.startIndent + para_.offset;
        const LONG first = para_.startIndent - left;
        const LONG newLeft = SameLetters(word, "li") ? twips : left;
        const LONG newFirst = SameLetters(word, "fi") ? twips : first;
        para_.startIndent = newLeft + newFirst;
        para_.offset = -newFirst;
        return;
    }
    if (SameLetters(word, "ri")) { para_.rightIndent = twips; return; }
    if (SameLetters(word, "tx")) {
        if (para_.tabs.size() < MAX_TAB_STOPS) para_.tabs.push_back(std::max<LONG>(0, twips));
        return;
    }
    if (SameLetters(word, "rtlpar")) { para_.rightToLeft = true; return; }
    if (SameLetters(word, "ltrpar")) { para_.rightToLeft = false; return; }

    // Character words.
    if (SameLetters(word, "plain")) {
        f = PlainFormat();
        s.font = defaultFont_;
        return;
    }
    if (SameLetters(word, "f")) { SetFont(n); return; }
    if (SameLetters(word, "fs")) { f.height = std::clamp(hasNumber ? n : 24, 1, 3276) * 10; return; }
    if (SameLetters(word, "b")) { flag(CFE_BOLD); return; }
    if (SameLetters(word, "i")) { flag(CFE_ITALIC); return; }
    if (SameLetters(word, "ul")) { flag(CFE_UNDERLINE); return; }
    if (SameLetters(word, "ulnone")) { f.effects &= ~CFE_UNDERLINE; return; }
    if (SameLetters(word, "strike")) { flag(CFE_STRIKEOUT); return; }
    if (SameLetters(word, "v")) { flag(CFE_HIDDEN); return; }
    if (SameLetters(word, "protect")) { flag(CFE_PROTECTED); return; }
    if (SameLetters(word, "up")) { f.offset = std::clamp(hasNumber ? n : 6, -3276, 3276) * 10; return; }
    if (SameLetters(word, "dn")) { f.offset = -std::clamp(hasNumber ? n : 6, -3276, 3276) * 10; return; }
    if (SameLetters(word, "super")) { f.effects = (f.effects & ~CFE_SUBSCRIPT) | CFE_SUPERSCRIPT; return; }
    if (SameLetters(word, "sub")) { f.effects = (f.effects & ~CFE_SUPERSCRIPT) | CFE_SUBSCRIPT; return; }
    if (SameLetters(word, "nosupersub")) { f.effects &= ~(CFE_SUBSCRIPT | CFE_SUPERSCRIPT); return; }
    if (SameLetters(word, "cf") || SameLetters(word, "highlight") || SameLetters(word, "cb")) {
        const bool fore = SameLetters(word, "cf");
        const DWORD autoBit = fore ? CFE_AUTOCOLOR : CFE_AUTOBACKCOLOR;
        const COLORREF colour =
            n > 0 && static_cast<size_t>(n) < colours_.size() ? colours_[static_cast<size_t>(n)] : 0xFFFFFFFF;
        if (colour == 0xFFFFFFFF) {
            f.effects |= autoBit;
        } else {
            f.effects &= ~autoBit;
            (fore ? f.colour : f.backColour) = colour;
        }
        return;
    }
}

RichText Reader::Read()
{
    out_.text.reserve(in_.size());
    out_.attributes.reserve(in_.size());
    stack_.push_back(GroupState{});
    stack_.back().format = PlainFormat();
    groupStarts_.push_back(0);
    // The outermost "{" opens the root group.
    size_t begin = in_.find('{');
    at_ = begin == std::string_view::npos ? in_.size() : begin + 1;
    while (at_ < in_.size()) {
        const char c = in_[at_++];
        switch (c) {
        case '{': Open(); break;
        case '}': Close(); break;
        case '\\':
            if (at_ >= in_.size()) break;
            if (IsLetter(in_[at_])) {
                ReadWord();
            } else {
                const char next = in_[at_++];
                groupFresh_ = groupFresh_ && next == '*';
                Symbol(next);
            }
            break;
        case '\r':
        case '\n': break; // line ends of the file are not text
        default:
            afterStar_ = false;
            groupFresh_ = false;
            if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80 && skipping_ == 0 &&
                State().destination == Destination::Text) {
                // A run of plain ASCII text goes in at once, in one format.
                FlushBytes();
                size_t end = at_;
                while (end < in_.size()) {
                    const auto b = static_cast<unsigned char>(in_[end]);
                    if (b < 0x20 || b >= 0x80 || b == '\\' || b == '{' || b == '}') break;
                    ++end;
                }
                const uint32_t set = CurrentSet();
                out_.text.append(in_.begin() + static_cast<std::ptrdiff_t>(at_ - 1),
                                 in_.begin() + static_cast<std::ptrdiff_t>(end));
                out_.attributes.resize(out_.text.size(), set);
                at_ = end;
                break;
            }
            TextByte(c);
            break;
        }
    }
    FlushBytes();
    // The last paragraph end closes the end mark; text after it (none in
    // well-formed RTF) becomes a paragraph of its own.
    if (paragraphStart_ < out_.Length()) EndParagraph(true);
    if (!out_.text.empty() && out_.text.back() == u'\r') {
        out_.endMark = out_.attributes.back();
        out_.text.pop_back();
        out_.attributes.pop_back();
    } else {
        out_.endMark = out_.table.Intern(Attributes{out_.table.Intern(State().format), out_.table.Intern(para_), 0});
    }
    if (shared_) {
        std::swap(out_.table, *shared_);
        shared_ = nullptr;
    }
    return std::move(out_);
}

} // namespace

bool IsRtf(std::string_view bytes)
{
    return bytes.size() >= 5 && bytes[0] == '{' && bytes[1] == '\\' && SameLetters(bytes.substr(2, 3), "rtf");
}

RichText ReadRtf(std::string_view bytes)
{
    Reader reader(bytes, nullptr);
    return reader.Read();
}

RichText ReadRtf(std::string_view bytes, FormatTable& table)
{
    Reader reader(bytes, &table);
    return reader.Read();
}

UINT CodePageOfCharset(BYTE charset, UINT ansiCodePage)
{
    switch (charset) {
    case 77: return 10000;   // Macintosh
    case 128: return 932;    // Shift JIS
    case 129: return 949;    // Hangul
    case 130: return 1361;   // Johab
    case 134: return 936;    // GB 2312
    case 136: return 950;    // Big5
    case 161: return 1253;   // Greek
    case 162: return 1254;   // Turkish
    case 163: return 1258;   // Vietnamese
    case 177: return 1255;   // Hebrew
    case 178: return 1256;   // Arabic
    case 186: return 1257;   // Baltic
    case 204: return 1251;   // Cyrillic
    case 222: return 874;    // Thai
    case 238: return 1250;   // Central European
    case 255: return 437;    // OEM
    default: return ansiCodePage;
    }
}

} // namespace qvplatform::richedit
