/*
 * Turns a range of rich text into an RTF document. One pass over the range collects its fonts and
 * colours, which go out as numbered tables; a second writes the text paragraph by paragraph and
 * cites those numbers. The writer remembers the formats it last stated and puts out control words
 * only for what differs, so each word depends on what was written before it. Characters go out as
 * ASCII, as code page 1252 bytes or as Unicode escapes, depending on the character and its font's
 * character set.
 */
#include "platform/richedit/rtf_writer.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace qvplatform::richedit {

namespace {

// The bytes of code page 1252 for the characters it holds, 0 for the rest.
const std::array<unsigned char, 0x10000>& Page1252()
{
    // Built on first use and kept until the process ends. ASCII characters have 0 here too, so a
    // caller deals with them before it looks here.
    static const auto* page = [] {
        auto* bytes = new std::array<unsigned char, 0x10000>{};
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char byte = static_cast<char>(b);
            char16_t unit = 0;
            if (MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, &byte, 1, reinterpret_cast<LPWSTR>(&unit), 1) == 1 &&
                unit >= 0x80) {
                (*bytes)[unit] = static_cast<unsigned char>(b);
            }
        }
        return bytes;
    }();
    return *page;
}

class Writer {
public:
    Writer(const RichText& text, int from, int to) : text_(text), from_(from), to_(to) {}
    std::string Write();

private:
    void Tables();
    void Paragraph(const ParaFormat& format);
    void Characters(const CharFormat& format);
    void Character(char16_t c, uint32_t set);
    void Word(const char* word, long long number);
    void Word(const char* word);
    void Hex(unsigned char byte);
    int FontOf(const CharFormat& format) const;
    int ColourOf(COLORREF colour) const;

    const RichText& text_;
    int from_;
    int to_;
    std::string out_;
    bool delimit_ = false; // a control word was written last: text needs a space first
    // Face and character set together make a font: one face with two sets takes two entries.
    std::vector<std::pair<std::u16string, BYTE>> fonts_;
    std::vector<COLORREF> colours_;
    // The character format the output has stated so far; while first_ is set, these are defaults
    // that no word has stated.
    CharFormat current_;
    bool first_ = true;
    // Points at the format last given to Paragraph, not at a copy, so that format must still exist
    // at the next call.
    const ParaFormat* paragraph_ = nullptr;
};

void Writer::Word(const char* word)
{
    out_ += '\\';
    out_ += word;
    delimit_ = true;
}

void Writer::Word(const char* word, long long number)
{
    Word(word);
    // The digits belong to the word, so a space is still due after them: a "5" straight after
    // \fs24 would read as \fs245.
    out_ += std::to_string(number);
}

void Writer::Hex(unsigned char byte)
{
    static const char kDigits[] = "0123456789abcdef";
    out_ += "\\'";
    out_ += kDigits[byte >> 4];
    out_ += kDigits[byte & 15];
    // The escape has a fixed length of two digits, so text can follow without a space.
    delimit_ = false;
}

int Writer::FontOf(const CharFormat& format) const
{
    auto found = std::find(fonts_.begin(), fonts_.end(), std::make_pair(format.face, format.charset));
    return static_cast<int>(found - fonts_.begin());
}

int Writer::ColourOf(COLORREF colour) const
{
    // Counts from 1, because entry 0 of the written table is the empty one that means automatic:
    // the second colour noted is \cf2.
    return static_cast<int>(std::find(colours_.begin(), colours_.end(), colour) - colours_.begin()) + 1;
}

void Writer::Tables()
{
    auto note = [&](const CharFormat& f) {
        const auto font = std::make_pair(f.face, f.charset);
        if (std::find(fonts_.begin(), fonts_.end(), font) == fonts_.end()) fonts_.push_back(font);
        if (!(f.effects & CFE_AUTOCOLOR) && std::find(colours_.begin(), colours_.end(), f.colour) == colours_.end()) {
            colours_.push_back(f.colour);
        }
        if (!(f.effects & CFE_AUTOBACKCOLOR) &&
            std::find(colours_.begin(), colours_.end(), f.backColour) == colours_.end()) {
            colours_.push_back(f.backColour);
        }
    };
    // Characters of one set share one format, so noting each set once keeps the linear searches in
    // note from running for every character.
    std::vector<bool> seen;
    for (int i = from_; i < to_; ++i) {
        const uint32_t set = text_.attributes[static_cast<size_t>(i)];
        if (set >= seen.size()) seen.resize(set + 1, false);
        if (seen[set]) continue;
        seen[set] = true;
        note(text_.table.Char(set));
    }
    // An empty range has noted nothing, yet \deff0 and the first \f need an entry to refer to.
    if (fonts_.empty()) note(text_.table.Char(text_.At(to_)));

    out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i) {
        out_ += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + std::to_string(fonts_[i].second) + ' ';
        for (char16_t c : fonts_[i].first) {
            // Face names are ASCII in practice; anything else is escaped.
            if (c >= 0x20 && c < 0x7F && c != u'\\' && c != u'{' && c != u'}' && c != u';') {
                out_ += static_cast<char>(c);
            } else if (Page1252()[c]) {
                Hex(Page1252()[c]);
            } else {
                // A semicolon would end the entry early. Like a brace or a backslash it is ASCII,
                // has no byte in the table and ends up here.
                out_ += '?';
            }
        }
        out_ += ";}";
    }
    out_ += "}\r\n";
    if (!colours_.empty()) {
        out_ += "{\\colortbl ;";
        for (COLORREF c : colours_) {
            // A COLORREF holds red in its lowest byte: 0x00FF8000 gives \red0\green128\blue255.
            out_ += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
                    std::to_string((c >> 16) & 0xFF) + ';';
        }
        out_ += "}\r\n";
    }
    out_ += "{\\*\\generator Quorvel rich edit;}\\viewkind4\\uc1";
    delimit_ = true;
}

void Writer::Paragraph(const ParaFormat& format)
{
    if (paragraph_ && *paragraph_ == format) return;
    paragraph_ = &format;
    // \pard puts the paragraph back to its defaults, so only departures from them follow; left
    // alignment needs no word.
    Word("pard");
    if (format.rightToLeft) Word("rtlpar");
    switch (format.alignment) {
    case PFA_CENTER: Word("qc"); break;
    case PFA_RIGHT: Word("qr"); break;
    case PFA_JUSTIFY: Word("qj"); break;
    default: break;
    }
    // RTF counts the first line from the left indent, the control counts the other lines from the
    // first. A startIndent of 360 with an offset of 360 gives \fi-360\li720.
    const LONG left = format.startIndent + format.offset;
    if (-format.offset != 0) Word("fi", -format.offset);
    if (left != 0) Word("li", left);
    if (format.rightIndent != 0) Word("ri", format.rightIndent);
    for (LONG tab : format.tabs) Word("tx", tab);
}

void Writer::Characters(const CharFormat& f)
{
    const CharFormat& was = current_;
    if (first_ || f.face != was.face || f.charset != was.charset) Word("f", FontOf(f));
    // Heights are in twips and \fs takes half points: 240 becomes \fs24, which is 12 points.
    if (first_ || f.height != was.height) Word("fs", f.height / 10);
    auto effect = [&](DWORD bit, const char* on, const char* off) {
        const bool now = (f.effects & bit) != 0;
        if (now != ((was.effects & bit) != 0) || (first_ && now)) Word(now ? on : off);
    };
    effect(CFE_BOLD, "b", "b0");
    effect(CFE_ITALIC, "i", "i0");
    effect(CFE_UNDERLINE, "ul", "ulnone");
    effect(CFE_STRIKEOUT, "strike", "strike0");
    effect(CFE_HIDDEN, "v", "v0");
    effect(CFE_PROTECTED, "protect", "protect0");
    const DWORD scripts = CFE_SUBSCRIPT | CFE_SUPERSCRIPT;
    if ((f.effects & scripts) != (was.effects & scripts) || (first_ && (f.effects & scripts))) {
        // The two script bits share one word, as \super and \sub replace each other; with both
        // set, \super wins.
        Word(f.effects & CFE_SUPERSCRIPT ? "super" : f.effects & CFE_SUBSCRIPT ? "sub" : "nosupersub");
    }
    // One value stands for automatic, so a leftover colour under the automatic flag does not count
    // as a change.
    const COLORREF colour = f.effects & CFE_AUTOCOLOR ? 0xFFFFFFFF : f.colour;
    const COLORREF wasColour = was.effects & CFE_AUTOCOLOR ? 0xFFFFFFFF : was.colour;
    if (colour != wasColour && !(first_ && colour == 0xFFFFFFFF)) {
        Word("cf", colour == 0xFFFFFFFF ? 0 : ColourOf(colour));
    }
    const COLORREF back = f.effects & CFE_AUTOBACKCOLOR ? 0xFFFFFFFF : f.backColour;
    const COLORREF wasBack = was.effects & CFE_AUTOBACKCOLOR ? 0xFFFFFFFF : was.backColour;
    if (back != wasBack && !(first_ && back == 0xFFFFFFFF)) {
        Word("highlight", back == 0xFFFFFFFF ? 0 : ColourOf(back));
    }
    if (f.offset != was.offset) {
        if (f.offset < 0) Word("dn", -f.offset / 10);
        else Word("up", f.offset / 10);
    }
    // Must come last: `was` refers to current_, and the comparisons above need the old values.
    current_ = f;
    first_ = false;
}

void Writer::Character(char16_t c, uint32_t set)
{
    if (c == kObjectCharacter) {
        // The group goes out as it was kept. Without an object in its set, the character is
        // written like others below.
        if (const std::string* object = text_.table.Object(set)) {
            out_ += *object;
            delimit_ = false;
            return;
        }
    }
    switch (c) {
    case u'\\': out_ += "\\\\"; delimit_ = false; return;
    case u'{': out_ += "\\{"; delimit_ = false; return;
    case u'}': out_ += "\\}"; delimit_ = false; return;
    case u'\t': Word("tab"); return;
    case kLineBreak: Word("line"); return;
    default: break;
    }
    if (c < 0x20) return;
    if (c < 0x80) {
        if (delimit_) out_ += ' ';
        out_ += static_cast<char>(c);
        delimit_ = false;
        return;
    }
    const BYTE charset = text_.table.Char(set).charset;
    if ((charset == 0 || charset == 1) && Page1252()[c]) {
        Hex(Page1252()[c]);
        return;
    }
    Word("u", c > 0x7FFF ? static_cast<long long>(c) - 0x10000 : static_cast<long long>(c));
    out_ += '?';
    delimit_ = false;
}

std::string Writer::Write()
{
    // Comes first, since Characters looks up its numbers in the tables gathered here.
    Tables();
    out_.reserve(out_.size() + static_cast<size_t>(to_ - from_) * 2 + 64);
    int i = from_;
    for (;;) {
        const int end = std::min(text_.ParagraphEnd(i), to_);
        // The paragraph format is taken from the paragraph's own end, even where that lies beyond
        // to_.
        Paragraph(text_.table.Para(text_.At(text_.ParagraphEnd(i))));
        // An empty paragraph still states its character format.
        if (i == end && first_) Characters(text_.table.Char(text_.At(i)));
        for (; i < end; ++i) {
            const uint32_t set = text_.attributes[static_cast<size_t>(i)];
            const CharFormat& format = text_.table.Char(set);
            if (first_ || !(format == current_)) Characters(format);
            Character(text_.text[static_cast<size_t>(i)], set);
        }
        // The paragraph end keeps a format of its own (an empty
        // paragraph's height comes from it).
        const CharFormat& mark = text_.table.Char(text_.At(i));
        if (!(mark == current_)) Characters(mark);
        out_ += "\\par\r\n";
        // The line end closes \par and is not text itself.
        delimit_ = false;
        if (i >= to_) break;
        ++i; // past the CR
        // A range that stops just after a CR inside the text ends here. If that CR is the last
        // character of the whole text, an empty paragraph follows it and takes one more round:
        // "ab" and a CR give two \par.
        if (i >= to_ && i != text_.Length()) break;
    }
    out_ += "}\r\n";
    return std::move(out_);
}

} // namespace

std::string WriteRtf(const RichText& text, int from, int to)
{
    // A `to` before `from` is raised to it: 7 and 3 in a text of 10 become the empty range at 7,
    // which still gives a document with one \par.
    from = std::clamp(from, 0, text.Length());
    to = std::clamp(to, from, text.Length());
    Writer writer(text, from, to);
    return writer.Write();
}

} // namespace qvplatform::richedit
