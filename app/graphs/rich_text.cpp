/*
 * Draws, measures and converts chart label texts, which are either plain text with CR line ends or
 * RTF. RTF passes through a reader that hands out one token at a time and keeps the formatting in
 * a group stack; the renderer pulls those tokens twice, first to learn each line's width and then
 * to draw with the alignment applied. While a run is drawn its width comes from the ink it leaves
 * on an off-screen bitmap, and whole labels can be boxed the same way, so drawing and off-screen
 * measuring call each other. Font, rotation and output kind travel in the shared DrawContext,
 * whose font description is changed during a pass and put back at its end. The remaining helpers
 * reduce RTF to plain text, pick fields, and join two labels through a hidden rich edit control.
 */
#include "app/graphs/rich_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/gdiplus_output.h"
#include "app/graphs/svg_writer.h"
#include "app/graphs/text_drawing.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/richedit.h"
#include "platform/text.h"
#include "platform/user.h"

namespace {

// The reader's bounds (see the header).
constexpr int32_t kGroupCapacity = 64;
// Sizes the renderer's table of line widths. The conversion to plain text stops at the same
// number, so both drop the same surplus lines.
constexpr int32_t kLineCapacity = 256;
// A longer stretch of equally formatted text is not cut: the renderer flushes it in pieces of this
// size.
constexpr int32_t kRunCapacity = 256;
// Font numbers 0 to 32 have entries of their own; any other number falls back to entry 0, both in
// the font table and in the text.
constexpr int32_t kFontCount = 33;
constexpr int32_t kFaceCapacity = 32;
constexpr int32_t kWordLetters = 32;
constexpr int32_t kParameterDigits = 10;
// Characters past this on one plain line are dropped, by the drawing and the measuring alike, so
// the two agree.
constexpr int32_t kPlainLineCapacity = 263;
// Lines are counted within this many characters of plain text; breaks after them are not seen.
constexpr int32_t kCountCapacity = 1024;

constexpr char16_t kReplacement = 0xFFFD;

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Gives -1 for anything but a hexadecimal digit, including the 0 read past the end, and callers
// test for a negative result.
int32_t HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Letters of the scripts written right to left.
bool IsRightToLeftLetter(char16_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE);
}

// Only in these code pages can a byte be the first half of a character, so only for them does
// EmitByte hold a byte back.
bool IsDoubleByteCodePage(uint32_t codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

// The symbol character set puts Greek letters and mathematical signs on
// the Latin positions; our fonts hold them at their own code points.
char16_t SymbolToUnicode(uint32_t byte)
{
    // Indexed by distance from the letter A: byte 0x47 (G) is index 6 and gives 0x0393, capital
    // gamma. The order is therefore fixed by the Latin letters, not by the Greek alphabet.
    static const char16_t kUpper[26] = {0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399,
                                        0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1,
                                        0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396};
    static const char16_t kLower[26] = {0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9,
                                        0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1,
                                        0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6};
    if (byte >= 0x41 && byte <= 0x5A) return kUpper[byte - 0x41];
    if (byte >= 0x61 && byte <= 0x7A) return kLower[byte - 0x61];
    // Only the positions that differ are listed; digits, ordinary punctuation and the rest pass
    // through with their own value.
    switch (byte) {
    case 0x22: return 0x2200;
    case 0x24: return 0x2203;
    case 0x27: return 0x220B;
    case 0x2A: return 0x2217;
    case 0x2D: return 0x2212;
    case 0x40: return 0x2245;
    case 0x5E: return 0x22A5;
    case 0x7E: return 0x223C;
    case 0xA1: return 0x03D2;
    case 0xA2: return 0x2032;
    case 0xA3: return 0x2264;
    case 0xA5: return 0x221E;
    case 0xB0: return 0x00B0;
    case 0xB1: return 0x00B1;
    case 0xB2: return 0x2033;
    case 0xB3: return 0x2265;
    case 0xB4: return 0x00D7;
    case 0xB5: return 0x221D;
    case 0xB6: return 0x2202;
    case 0xB7: return 0x2022;
    case 0xB8: return 0x00F7;
    case 0xB9: return 0x2260;
    case 0xBA: return 0x2261;
    case 0xBB: return 0x2248;
    case 0xBC: return 0x2026;
    case 0xD1: return 0x2207;
    case 0xD5: return 0x220F;
    case 0xD6: return 0x221A;
    case 0xD7: return 0x22C5;
    case 0xE5: return 0x2211;
    case 0xF2: return 0x222B;
    default: return static_cast<char16_t>(byte);
    }
}

// --- The RTF reader ------------------------------------------------------

struct FontEntry {
    char16_t face[kFaceCapacity + 1];
    int32_t charset;
};

// The formatting a group carries.
struct GroupFormat {
    int32_t weight;
    bool italic;
    bool underline;
    int32_t font;
    int32_t fallback; // \uc: characters after \uN that stand in for it
};

// Format and Plain carry no details: the reader has already changed the current group, and the
// consumer reads the result from Format(). Plain also asks the consumer to return to the base size
// and the baseline.
enum class TokenKind { End, Character, Open, Close, LineBreak, Format, Shift, Plain };

// One step of the text. The value only has meaning for the kinds named below, the character only
// for Character.
struct Token {
    TokenKind kind = TokenKind::End;
    char16_t character = 0;
    // Open: the depth before the group (-1 past the bound); Close: the
    // depth after it (-1 for a group past the bound); Shift: the amount,
    // negative for down.
    int32_t value = 0;
};

// The words that stand for one character.
struct CharacterWord {
    const char* word;
    char16_t character;
};
// Looked up after the font table and the skipped destinations have been dealt with. A tab becomes
// a single space, as the renderer knows no tab stops.
constexpr CharacterWord kCharacterWords[] = {
    {"bullet", 0x2022},   {"emdash", 0x2014},    {"endash", 0x2013},    {"emspace", 0x2003}, {"enspace", 0x2002},
    {"qmspace", 0x2005},  {"lquote", 0x2018},    {"rquote", 0x2019},    {"ldblquote", 0x201C},
    {"rdblquote", 0x201D}, {"tab", 0x0020},      {"zwj", 0x200D},       {"zwnj", 0x200C},    {"ltrmark", 0x200E},
    {"rtlmark", 0x200F},
};

// Destinations whose text is never part of the label.
constexpr const char* kSkippedDestinations[] = {
    "colortbl", "stylesheet", "info",    "pict",     "object",   "fldinst",  "themedata", "colorschememapping",
    "latentstyles", "datastore", "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "header",
    "footer",   "headerl",  "headerr",   "footerl",  "footerr",  "footnote", "pntext",    "pntxta",
    "pntxtb",   "filetbl",  "revtbl",    "userprops", "nonshppict", "comment", "annotation", "bkmkstart",
    "bkmkend",  "atnid",    "atnauthor", "private",
};

// A text's control words, characters and groups, one token at a time.
// Formatting lives in the reader's group stack; characters come out
// decoded as UTF-16 (surrogates only in pairs).
class RtfReader {
public:
    RtfReader(WideView text, const LOGFONTW& font) : text_(text), length_(text.length())
    {
        // A zeroed entry means charset 0 and an empty face, which the renderer replaces by the
        // graph's own face. The zeros also keep each face terminated while Emit appends to it.
        std::memset(fonts_, 0, sizeof(fonts_));
        // Text before any control word takes the weight, slant and underline of the given font.
        // The other groups need no initial value, because OpenGroup copies the parent into a level
        // before it is used. The fallback count starts at 1, the RTF default.
        groups_[0] = GroupFormat{font.lfWeight, font.lfItalic != 0, font.lfUnderline != 0, 0, 1};
    }

    // Returns End once the text is used up. Format() then describes the state just after the
    // returned token, so it must be read before the next call.
    Token Next();
    const GroupFormat& Format() const { return groups_[depth_]; }
    const FontEntry& Font(int32_t number) const { return fonts_[number]; }
    bool RightToLeft() const { return rightToLeft_; }

private:
    // 0 at and past the end: nothing behind the terminator is read.
    char16_t At(uint32_t i) const { return i < length_ ? text_.at(i) : char16_t(0); }
    // This and the other methods taking a token return true when the token is complete and must go
    // to the caller, false when the reading simply goes on.
    bool Emit(char16_t c, Token& token);
    bool EmitByte(uint32_t byte, Token& token);
    void OpenGroup(Token& token);
    bool CloseGroup(Token& token);
    void SkipGroupRest();
    bool ControlWord(Token& token);
    void ReadWord(char (&word)[kWordLetters + 1], bool& hasParameter, int32_t& parameter);
    bool Dispatch(const char* word, bool hasParameter, int32_t parameter, Token& token);
    void SkipFallback();
    uint32_t CurrentCodePage() const;

    WideView text_;
    uint32_t length_;
    // The next unread character. It never passes length_ by the skipping steps, which are held to
    // the rest of the text; the subtraction length_ - position_ relies on that.
    uint32_t position_ = 0;
    GroupFormat groups_[kGroupCapacity];
    // Index of the current group in groups_, at most kGroupCapacity - 1.
    int32_t depth_ = 0;
    // Number of open groups beyond the bound. They have no level of their own and share the format
    // of the deepest one kept.
    int32_t overflow_ = 0;
    // True only between a "{" and the first thing after it. Destination words count as such only
    // there.
    bool groupStart_ = false;
    // The depth of the font table group, -1 outside it.
    int32_t fontTableDepth_ = -1;
    // The font table entry that names and charsets are being written to, chosen by the last \f in
    // the table.
    int32_t tableFont_ = 0;
    bool faceDone_ = false;
    FontEntry fonts_[kFontCount];
    // The first byte of a double-byte character waiting for its second, -1 when there is none.
    int32_t leadByte_ = -1;
    // A high surrogate waiting for its low half, 0 when there is none.
    char16_t highSurrogate_ = 0;
    // A character already decoded that the next call of Next hands out before reading on; 0 when
    // there is none.
    char16_t queued_ = 0;
    bool rightToLeft_ = false;
};

// A charset without a fixed code page uses the system's ANSI page, and a page that is not
// installed falls back to 1252. The value 42 is kept without that check, as EmitByte decodes it by
// table and not through Windows.
uint32_t RtfReader::CurrentCodePage() const
{
    uint32_t codePage = CharsetToCodePage(fonts_[Format().font].charset);
    if (codePage == 0) codePage = GetACP();
    if (codePage != 42 && !IsValidCodePage(codePage)) codePage = 1252;
    return codePage;
}

// Every character goes out here, so surrogates leave only in pairs and a
// lone one becomes the replacement character.
bool RtfReader::Emit(char16_t c, Token& token)
{
    if (fontTableDepth_ >= 0) {
        // Inside the font table the characters spell the face names.
        FontEntry& entry = fonts_[tableFont_];
        if (c == u';') {
            faceDone_ = true;
        } else if (!faceDone_) {
            // The entry stores no length, so the end of the name is searched each time. Leading
            // spaces and characters beyond the capacity are dropped.
            uint32_t n = 0;
            while (n < kFaceCapacity && entry.face[n] != 0) ++n;
            if (n < kFaceCapacity && !(n == 0 && c == u' ')) entry.face[n] = c;
        }
        return false;
    }
    token.kind = TokenKind::Character;
    // A high surrogate was held back by an earlier call. With its low half both go out, the second
    // through the queue. Otherwise the replacement character goes out in its place and the new
    // character follows, or waits in turn if it is a high surrogate itself.
    if (highSurrogate_ != 0) {
        const char16_t high = highSurrogate_;
        highSurrogate_ = 0;
        if (IsLowSurrogate(c)) {
            token.character = high;
            queued_ = c;
            return true;
        }
        token.character = kReplacement;
        if (IsHighSurrogate(c)) {
            highSurrogate_ = c;
        } else {
            queued_ = IsLowSurrogate(c) ? kReplacement : c;
        }
        return true;
    }
    // Nothing goes out yet: whether this half is valid depends on the next character.
    if (IsHighSurrogate(c)) {
        highSurrogate_ = c;
        return false;
    }
    if (IsLowSurrogate(c)) c = kReplacement;
    if (IsRightToLeftLetter(c)) rightToLeft_ = true;
    token.character = c;
    return true;
}

// Decodes a byte in the code page of the current font. In a double-byte page a byte from 0x81 up
// is first tried alone: if it converts, it is a complete character, such as half-width katakana in
// page 932; if not, it is kept as the lead byte and joined with the byte of the next call.
bool RtfReader::EmitByte(uint32_t byte, Token& token)
{
    const uint32_t codePage = CurrentCodePage();
    if (codePage == 42) return Emit(SymbolToUnicode(byte), token);
    char bytes[2];
    int count = 0;
    if (leadByte_ >= 0) {
        bytes[0] = static_cast<char>(leadByte_);
        bytes[1] = static_cast<char>(byte);
        count = 2;
        leadByte_ = -1;
    } else {
        bytes[0] = static_cast<char>(byte);
        count = 1;
        if (IsDoubleByteCodePage(codePage) && byte >= 0x81) {
            WCHAR probe[2];
            if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, 1, probe, 2) == 0) {
                // A lead byte: its character comes with the next byte.
                leadByte_ = static_cast<int32_t>(byte);
                return false;
            }
        }
    }
    WCHAR decoded[2] = {0, 0};
    const int n = MultiByteToWideChar(codePage, 0, bytes, count, decoded, 2);
    if (n <= 0) return Emit(kReplacement, token);
    if (n == 2) {
        // A pair: the low half follows through the queue.
        if (Emit(decoded[0], token)) {
            queued_ = decoded[1];
            return true;
        }
        return Emit(decoded[1], token);
    }
    return Emit(decoded[0], token);
}

// The new level starts as a copy of its parent, so changes inside the group vanish when it closes.
// The value reported is the parent's depth, which CloseGroup reports again for the same group; the
// renderer uses it as an index to pair the two.
void RtfReader::OpenGroup(Token& token)
{
    token.kind = TokenKind::Open;
    if (overflow_ > 0 || depth_ + 1 >= kGroupCapacity) {
        ++overflow_;
        token.value = -1;
        return;
    }
    token.value = depth_;
    groups_[depth_ + 1] = groups_[depth_];
    ++depth_;
}

bool RtfReader::CloseGroup(Token& token)
{
    token.kind = TokenKind::Close;
    // Groups beyond the bound are the innermost ones, so they close first and leave the stack
    // untouched.
    if (overflow_ > 0) {
        --overflow_;
        token.value = -1;
        return true;
    }
    if (depth_ == 0) return false; // a "}" without its "{"
    // Compared before the depth falls, so that only the end of the font table's own group ends the
    // table, not the end of a group for one font in it.
    if (fontTableDepth_ == depth_) fontTableDepth_ = -1;
    --depth_;
    token.value = depth_;
    return true;
}

// Skips to the "}" that closes the group just opened (left at it), past
// escaped braces and \bin data.
void RtfReader::SkipGroupRest()
{
    // Starts at 1 for the group whose "{" has been read already, so the matching "}" brings it to
    // 0.
    int32_t count = 1;
    while (position_ < length_) {
        const char16_t c = At(position_);
        if (c == u'\\') {
            ++position_;
            if (IsLetter(At(position_))) {
                char word[kWordLetters + 1];
                bool hasParameter = false;
                int32_t parameter = 0;
                ReadWord(word, hasParameter, parameter);
                // The bytes after \bin are raw and may contain braces, which must not be counted.
                // The length is cut to the rest of the text.
                if (std::strcmp(word, "bin") == 0 && hasParameter && parameter > 0)
                    position_ += std::min<uint32_t>(static_cast<uint32_t>(parameter), length_ - position_);
            } else if (position_ < length_) {
                ++position_;
            }
            continue;
        }
        if (c == u'{') ++count;
        if (c == u'}' && --count == 0) return;
        ++position_;
    }
}

// Letters (the first 32 kept), then an optional signed parameter (10
// digits read, held within 32 bits), then one delimiting space.
void RtfReader::ReadWord(char (&word)[kWordLetters + 1], bool& hasParameter, int32_t& parameter)
{
    int32_t n = 0;
    bool tooLong = false;
    while (position_ < length_ && IsLetter(At(position_))) {
        if (n < kWordLetters)
            word[n++] = static_cast<char>(At(position_));
        else
            tooLong = true;
        ++position_;
    }
    word[n] = 0;
    // An empty word matches nothing in Dispatch, while a cut one could be taken for a known word.
    if (tooLong) word[0] = 0; // no known word is that long
    hasParameter = false;
    parameter = 0;
    bool negative = false;
    // A minus belongs to the word only when a digit follows; otherwise it stays unread and is
    // drawn as a hyphen.
    if (At(position_) == u'-' && position_ < length_ && IsDigit(At(position_ + 1))) {
        negative = true;
        ++position_;
    }
    int64_t value = 0;
    int32_t digits = 0;
    while (position_ < length_ && IsDigit(At(position_))) {
        // Further digits are read but not added, which keeps the sum within 64 bits. Eleven nines
        // give 9999999999, held to 2147483647 below.
        if (digits < kParameterDigits) value = value * 10 + (At(position_) - u'0');
        ++digits;
        ++position_;
    }
    if (digits > 0) {
        hasParameter = true;
        if (negative) value = -value;
        parameter = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
    // The delimiting space is part of the word. A second space is left and counts as text.
    if (position_ < length_ && At(position_) == u' ') ++position_;
}

// The characters standing in for a \uN: each plain character, \'hh or
// control word counts one; a brace ends them.
void RtfReader::SkipFallback()
{
    int32_t remaining = Format().fallback;
    while (remaining > 0 && position_ < length_) {
        const char16_t c = At(position_);
        if (c == u'{' || c == u'}') return;
        // Raw line ends are no text in RTF, so they are passed without being counted.
        if (c == u'\r' || c == u'\n') {
            ++position_;
            continue;
        }
        if (c == u'\\') {
            ++position_;
            const char16_t d = At(position_);
            if (d == u'\'') {
                // The quote and its two hexadecimal digits count as one character.
                position_ = std::min(length_, position_ + 3);
            } else if (IsLetter(d)) {
                char word[kWordLetters + 1];
                bool hasParameter = false;
                int32_t parameter = 0;
                ReadWord(word, hasParameter, parameter);
                if (std::strcmp(word, "bin") == 0 && hasParameter && parameter > 0)
                    position_ += std::min<uint32_t>(static_cast<uint32_t>(parameter), length_ - position_);
            } else if (position_ < length_) {
                ++position_;
            }
        } else {
            ++position_;
        }
        --remaining;
    }
}

// The order of the tests matters. Words in the font table come first, since \f chooses the entry
// to fill there and the font to draw with elsewhere. Then come destinations, whose whole group is
// skipped, then characters, then formatting. A word that is not known has no effect.
bool RtfReader::Dispatch(const char* word, bool hasParameter, int32_t parameter, Token& token)
{
    const auto is = [word](const char* name) { return std::strcmp(word, name) == 0; };
    // The word ends the start of the group whatever it is, so the flag is cleared at once and its
    // old value kept for the tests below.
    const bool atGroupStart = groupStart_;
    groupStart_ = false;
    GroupFormat& format = groups_[depth_];

    if (is("fonttbl")) {
        if (atGroupStart && fontTableDepth_ < 0) fontTableDepth_ = depth_;
        return false;
    }
    if (fontTableDepth_ >= 0) {
        if (is("f")) {
            tableFont_ = hasParameter && parameter >= 0 && parameter < kFontCount ? parameter : 0;
            faceDone_ = false;
        } else if (is("fcharset")) {
            fonts_[tableFont_].charset = hasParameter ? parameter : 0;
        }
        return false;
    }
    if (atGroupStart) {
        for (const char* destination : kSkippedDestinations) {
            if (!is(destination)) continue;
            SkipGroupRest();
            if (position_ < length_) ++position_; // the closing "}"
            // The Open token of this group has already gone out, so its Close must go out too to
            // keep the two paired.
            return CloseGroup(token);
        }
    }
    if (is("par") || is("line")) {
        token.kind = TokenKind::LineBreak;
        return true;
    }
    if (is("u")) {
        if (!hasParameter) return false;
        int32_t unit = std::clamp(parameter, -32768, 65535);
        if (unit < 0) unit += 65536;
        SkipFallback();
        return Emit(static_cast<char16_t>(unit), token);
    }
    if (is("uc")) {
        format.fallback = hasParameter ? std::clamp(parameter, 0, 16) : 1;
        return false;
    }
    for (const CharacterWord& character : kCharacterWords)
        if (is(character.word)) return Emit(character.character, token);
    if (is("rtlpar")) {
        rightToLeft_ = true;
        return false;
    }

    token.kind = TokenKind::Format;
    // A switch word without a number turns the attribute on, and so does any number but 0: \b and
    // \b1 start bold, \b0 ends it.
    const bool on = !hasParameter || parameter != 0;
    if (is("b")) {
        format.weight = on ? FW_BOLD : FW_NORMAL;
        return true;
    }
    if (is("i")) {
        format.italic = on;
        return true;
    }
    if (is("ul") || is("uld") || is("uldb") || is("ulw") || is("ulth")) {
        format.underline = on;
        return true;
    }
    if (is("ulnone")) {
        format.underline = false;
        return true;
    }
    if (is("f")) {
        format.font = hasParameter && parameter >= 0 && parameter < kFontCount ? parameter : 0;
        return true;
    }
    if (is("plain")) {
        format.weight = FW_NORMAL;
        format.italic = false;
        format.underline = false;
        token.kind = TokenKind::Plain;
        return true;
    }
    token.kind = TokenKind::Shift;
    if (is("up") || is("super")) {
        token.value = hasParameter ? std::max(0, parameter) : 6;
        return true;
    }
    if (is("dn") || is("sub")) {
        token.value = -(hasParameter ? std::max(0, parameter) : 6);
        return true;
    }
    if (is("nosupersub")) {
        token.value = 0;
        return true;
    }
    if (is("bin") && hasParameter && parameter > 0)
        position_ += std::min<uint32_t>(static_cast<uint32_t>(parameter), length_ - position_);
    // The kind set above has no effect here: with false the caller reads on, and whatever
    // completes the token sets the kind again.
    return false;
}

// After a backslash.
bool RtfReader::ControlWord(Token& token)
{
    const char16_t d = At(position_);
    if (position_ >= length_) return false;
    if (!IsLetter(d)) {
        ++position_;
        groupStart_ = false;
        switch (d) {
        case u'\\':
        case u'{':
        case u'}':
            return Emit(d, token);
        case u'~':
            return Emit(0x00A0, token);
        case u'_':
            return Emit(0x2011, token);
        case u'\r':
        case u'\n':
            // A backslash before a line end means the same as \par. Within the font table it must
            // not reach the renderer.
            token.kind = TokenKind::LineBreak;
            return fontTableDepth_ < 0;
        case u'\'': {
            const int32_t high = HexValue(At(position_));
            const int32_t low = HexValue(At(position_ + 1));
            // Both digits are passed even when they are no valid hexadecimal number, in which case
            // nothing is drawn for them.
            position_ = std::min(length_, position_ + 2);
            if (high < 0 || low < 0) return false;
            return EmitByte(static_cast<uint32_t>(high * 16 + low), token);
        }
        default:
            return false; // \-, \*, \| and the rest draw nothing
        }
    }
    char word[kWordLetters + 1];
    bool hasParameter = false;
    int32_t parameter = 0;
    ReadWord(word, hasParameter, parameter);
    return Dispatch(word, hasParameter, parameter, token);
}

Token RtfReader::Next()
{
    Token token;
    if (queued_ != 0) {
        // The second half of a pair, already matched.
        token.kind = TokenKind::Character;
        token.character = queued_;
        queued_ = 0;
        return token;
    }
    while (position_ < length_) {
        const char16_t c = At(position_);
        if (c == u'{') {
            ++position_;
            // A group opened with \* is an optional destination. It is skipped before OpenGroup,
            // so neither an Open nor a Close token appears for it.
            if (At(position_) == u'\\' && At(position_ + 1) == u'*') {
                SkipGroupRest();
                if (position_ < length_) ++position_;
                continue;
            }
            OpenGroup(token);
            groupStart_ = true;
            return token;
        }
        if (c == u'}') {
            ++position_;
            groupStart_ = false;
            // A "}" without an open group gives no token, and the text goes on.
            if (CloseGroup(token)) return token;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            ++position_;
            continue;
        }
        if (c == u'\\') {
            ++position_;
            if (ControlWord(token)) return token;
            continue;
        }
        ++position_;
        groupStart_ = false;
        if (leadByte_ >= 0 && c < 0x80) {
            // The trail byte of a double-byte character written as itself.
            if (EmitByte(c, token)) return token;
            continue;
        }
        // A lead byte not followed by a possible trail byte is given up, so it cannot join with a
        // later, unrelated character.
        leadByte_ = -1;
        // With a symbol font, characters written as themselves need the same mapping as \'hh
        // bytes. Font names are exempt, since they are spelled in ordinary letters.
        const char16_t mapped =
            c < 0x100 && fontTableDepth_ < 0 && CharsetToCodePage(fonts_[Format().font].charset) == 42
                ? SymbolToUnicode(c)
                : c;
        if (Emit(mapped, token)) return token;
    }
    // The text ended after half a pair. The field is cleared first, so the next call returns End.
    if (highSurrogate_ != 0) {
        highSurrogate_ = 0;
        token.kind = TokenKind::Character;
        token.character = kReplacement;
        return token;
    }
    token.kind = TokenKind::End;
    return token;
}

// --- The renderer ----------------------------------------------------------

bool ContainsShellDialogFace(const char16_t* face)
{
    // Found anywhere in the name and without regard to case, so "MS Shell Dlg 2" matches too.
    static const char16_t kShell[] = u"ms shell dlg";
    const size_t n = std::char_traits<char16_t>::length(kShell);
    for (size_t i = 0; face[i] != 0; ++i) {
        size_t k = 0;
        while (k < n && face[i + k] != 0) {
            char16_t c = face[i + k];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != kShell[k]) break;
            ++k;
        }
        if (k == n) return true;
    }
    return false;
}

// The pen position when a group opened. Only the coordinate across the line is used when it
// closes, to return to the baseline held before.
struct GroupPoint {
    int32_t x, y;
};

// Lays out one RTF label. Upright text runs to the right with lines going down; with any rotation
// the text runs up the drawing, so y falls along the line, and further lines stand to the right.
// Both passes walk the same tokens and must break lines at the same places, because the second
// reads the widths the first stored by line index.
class LabelRenderer {
public:
    LabelRenderer(bool measureOnly, DrawContext* context, int32_t alignment, int32_t sizeCode, int32_t x, int32_t y,
                  WideView text, int32_t code)
        : measureOnly_(measureOnly), context_(context), alignment_(alignment), baseCode_(sizeCode), callerX_(x),
          callerY_(y), text_(text), code_(code), rotation_(context->rotation), rotated_(context->rotation != 0)
    {
        // Kept apart because SelectFont overwrites the face name in the context's description.
        std::memcpy(ownFace_, context->fontDescription.lfFaceName, sizeof(ownFace_));
        ownFace_[LF_FACESIZE - 1] = 0;
    }

    int32_t Render(int32_t& width, int32_t& height);

private:
    void Pass(bool first);
    void SelectFont(const RtfReader& reader);
    void StartLine();
    void EndLine(bool last);
    void FlushRun();
    void Shift(int32_t amount, const RtfReader& reader);

    bool measureOnly_;
    DrawContext* context_;
    int32_t alignment_, baseCode_, callerX_, callerY_;
    WideView text_;
    int32_t code_;
    int32_t rotation_;
    bool rotated_;
    char16_t ownFace_[LF_FACESIZE];
    const char16_t* face_ = nullptr;

    bool first_ = true;
    bool rightToLeft_ = false;
    // x_ and y_ are the pen; x0_ and y0_ are the start of the current line on its baseline.
    int32_t x_ = 0, y_ = 0, x0_ = 0, y0_ = 0;
    int32_t lineIndex_ = 0;
    // Characters flushed in this pass. If it is still 0 after the passes, the label has no size
    // and no lines.
    int32_t drawn_ = 0;
    int32_t sizeCode_ = 0;
    // The largest shift up or down on the current line, added to the distance to the next one.
    int32_t baselineShift_ = 0;
    int32_t baseLineHeight_ = 1;
    // Whether a BeginGdiGroup is still open, so that EndLine closes it only when StartLine opened
    // one.
    bool lineGroup_ = false;
    // Filled by the first pass; the second aligns the lines and mirrors right-to-left runs with
    // it.
    int32_t lineWidths_[kLineCapacity] = {};
    GroupPoint points_[kGroupCapacity] = {};
    char16_t run_[kRunCapacity + 1] = {};
    int32_t runLength_ = 0;
    int32_t breaks_ = 0;
};

void LabelRenderer::SelectFont(const RtfReader& reader)
{
    const GroupFormat& format = reader.Format();
    context_->fontDescription.lfWeight = format.weight;
    context_->fontDescription.lfItalic = format.italic ? 1 : 0;
    context_->fontDescription.lfUnderline = format.underline ? 1 : 0;
    const char16_t* face = reader.Font(format.font).face;
    // A label without its own face, or with the dialogs' face, takes the
    // graph's.
    if (face[0] == 0 || ContainsShellDialogFace(face)) face = ownFace_;
    face_ = face;
    // The description names the run's face too: the SVG text and the
    // off-screen measuring take it from there.
    std::memset(context_->fontDescription.lfFaceName, 0, sizeof(context_->fontDescription.lfFaceName));
    // A face from the font table may be a character longer than the description holds, so it is
    // cut; the cleared field keeps it terminated.
    for (int i = 0; i < LF_FACESIZE - 1 && face[i] != 0; ++i) context_->fontDescription.lfFaceName[i] = face[i];
    SetDrawFont(context_, face, sizeCode_, rotation_);
}

void LabelRenderer::StartLine()
{
    x_ = x0_;
    y_ = y0_;
    // The first pass does not know the widths yet, and a measurement draws nothing, so neither
    // needs an aligned start or an output group.
    if (first_ || measureOnly_) return;
    const int32_t w = lineWidths_[lineIndex_];
    const int32_t shift = alignment_ == kTextAlignCentre ? w / 2 : alignment_ == kTextAlignRight ? w : 0;
    if (rotated_)
        y0_ += shift;
    else
        x0_ -= shift;
    x_ = x0_;
    y_ = y0_;
    const int32_t lh = baseLineHeight_;
    if (rotated_)
        BeginGdiGroup(context_, x0_, y0_, x0_ + lh, y0_ + w);
    else
        BeginGdiGroup(context_, x0_, y0_, x0_ + w, y0_ - lh);
    lineGroup_ = true;
}

void LabelRenderer::EndLine(bool last)
{
    // The pending run must be flushed first, as the width below is read from the pen.
    FlushRun();
    if (first_) lineWidths_[lineIndex_] = rotated_ ? y0_ - y_ : x_ - x0_;
    if (lineGroup_) {
        EndGdiGroup(context_);
        lineGroup_ = false;
    }
    if (last) return;
    ++lineIndex_;
    // The start along the line goes back to the caller's coordinate, undoing the alignment of the
    // line just ended. Across it the step includes the line's shift: with a line height of 16 and
    // a superscript raised by 6, the next line stands 22 further.
    if (rotated_) {
        y0_ = callerY_;
        x0_ += baseLineHeight_ + baselineShift_;
    } else {
        x0_ = callerX_;
        y0_ += baseLineHeight_ + baselineShift_;
    }
    baselineShift_ = 0;
    StartLine();
}

// Outputs the collected characters with the font and position in force, so it must be called
// before either changes. It then moves the pen by the run's width.
void LabelRenderer::FlushRun()
{
    if (runLength_ == 0) return;
    drawn_ += runLength_;
    run_[runLength_] = 0;
    const WideView run(run_, static_cast<uint32_t>(runLength_));
    int32_t w = 0;
    int32_t h = 0;
    const bool drawing = !first_ && !measureOnly_;
    // The first pass takes text extents, whereas the drawing pass steps by the run's ink except on
    // a printer, so the pen may end a little off the stored line width.
    MeasureTextRun(!drawing, context_, run, rotation_, sizeCode_, w, h);
    if (drawing) {
        int32_t px = x_;
        int32_t py = y_;
        // Mirrors the run within its line. With the line at 100, 80 wide, the pen at 110 and a run
        // of 20, x is 200 + 80 - 110 - 20 = 150: the run ends at 170, as far from the right end as
        // the pen is from the left.
        if (rightToLeft_) {
            // The runs stand from the right end of the line leftwards.
            const int32_t lineWidth = lineWidths_[lineIndex_];
            if (rotated_)
                py = DeviceUnits(2.0 * y0_ - lineWidth - y_ + w);
            else
                px = DeviceUnits(2.0 * x0_ + lineWidth - x_ - w);
        }
        // Left alignment, whatever the label's own, because StartLine has already moved the start
        // of the line.
        DrawTextAt(context_, kTextAlignLeft, px, py, run, code_);
    }
    if (rotated_)
        y_ = DeviceUnits(static_cast<double>(y_) - w);
    else
        x_ = DeviceUnits(static_cast<double>(x_) + w);
    runLength_ = 0;
}

// Handles superscript, subscript and the return from them. The text so far is flushed first, and
// the heights are read while the old font is still selected.
void LabelRenderer::Shift(int32_t amount, const RtfReader& reader)
{
    FlushRun();
    const int32_t lh = GetTextLineHeight(context_);
    const int32_t cw = GetAverageCharWidth(context_);
    int32_t moved = 0;
    if (!rotated_) {
        // A small gap keeps the shifted text from touching its neighbour: with an average
        // character width of 12 it is 4 units.
        x_ += cw / 6 + 2;
        // Each shift starts from the line's baseline, so successive ones do not add up, and an
        // amount of 0 simply returns to it. With a line height of 16, text goes up 6 or down 4.
        y_ = y0_;
        if (amount > 0) {
            moved = 3 * lh / 8;
            y_ -= moved;
        } else if (amount < 0) {
            moved = lh / 4;
            y_ += moved;
        }
    } else {
        y_ -= cw / 6;
        x_ = x0_;
        if (amount > 0) {
            moved = 3 * lh / 8;
            x_ -= moved;
            y_ -= cw / 6;
        } else if (amount < 0) {
            moved = lh / 4;
            x_ += moved;
        }
    }
    baselineShift_ = std::max(baselineShift_, moved);
    // Taken from the base code and not the current one, so nested shifts do not compound: a base
    // of 30 gives 40 at any depth. The 64-bit product cannot overflow.
    sizeCode_ = amount != 0 ? static_cast<int32_t>(int64_t(baseCode_) * 4 / 3) : baseCode_;
    SelectFont(reader);
}

void LabelRenderer::Pass(bool first)
{
    first_ = first;
    lineIndex_ = 0;
    drawn_ = 0;
    breaks_ = 0;
    sizeCode_ = baseCode_;
    baselineShift_ = 0;
    runLength_ = 0;
    // Restored at the end of the pass. The second pass thus begins with the same description, from
    // which the reader takes its first format.
    const LOGFONTW saved = context_->fontDescription;
    RtfReader reader(text_, context_->fontDescription);
    face_ = ownFace_;
    SetDrawFont(context_, ownFace_, baseCode_, rotation_);
    // Measured with the base font before any formatting, so the lines stand equally far apart
    // whatever fonts they use.
    baseLineHeight_ = GetTextLineHeight(context_);
    x0_ = callerX_;
    y0_ = callerY_;
    StartLine();
    for (Token token = reader.Next(); token.kind != TokenKind::End; token = reader.Next()) {
        switch (token.kind) {
        case TokenKind::Character:
            if (runLength_ == kRunCapacity) FlushRun();
            run_[runLength_++] = token.character;
            break;
        case TokenKind::Open:
            // The pending run needs no flush here: it moves the pen only along the line, and that
            // coordinate is not used again at the group's end.
            if (token.value >= 0) points_[token.value] = {x_, y_};
            break;
        case TokenKind::Close:
            FlushRun();
            if (token.value < 0) break;
            sizeCode_ = baseCode_;
            SelectFont(reader);
            // The group's end ends a superscript or subscript in it.
            if (rotated_)
                x_ = points_[token.value].x;
            else
                y_ = points_[token.value].y;
            break;
        case TokenKind::LineBreak:
            // Leaves the loop as well as the switch. The last line is still finished below, which
            // closes its output group.
            if (lineIndex_ + 1 >= kLineCapacity) goto done; // the rest is dropped
            ++breaks_;
            EndLine(false);
            break;
        case TokenKind::Format:
            FlushRun();
            SelectFont(reader);
            break;
        case TokenKind::Plain:
            FlushRun();
            sizeCode_ = baseCode_;
            if (rotated_)
                x_ = x0_;
            else
                y_ = y0_;
            SelectFont(reader);
            break;
        case TokenKind::Shift:
            Shift(token.value, reader);
            break;
        case TokenKind::End:
            break;
        }
    }
done:
    EndLine(true);
    // The direction is known only when the whole text has been read, so the first pass finds it
    // and the second applies it.
    if (first) rightToLeft_ = reader.RightToLeft();
    context_->fontDescription = saved;
    SetDrawFont(context_, ownFace_, baseCode_, rotation_);
}

int32_t LabelRenderer::Render(int32_t& width, int32_t& height)
{
    Pass(true);
    // This pass runs for a measurement too, where StartLine and FlushRun draw nothing. The stored
    // line widths stay those of the first pass.
    Pass(false);
    if (drawn_ == 0) {
        width = 0;
        height = 0;
        return 0;
    }
    // A \par at the very end counts as well, so the empty line after it adds to the height.
    const int32_t lines = breaks_ + 1;
    int32_t widest = 0;
    for (int32_t i = 0; i < lines && i < kLineCapacity; ++i) widest = std::max(widest, lineWidths_[i]);
    width = widest;
    height = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t(GetTextLineHeight(context_)) * lines));
    return lines;
}

// --- The off-screen ink box -----------------------------------------------

// The box of the pixels of a 32-bit top-down bitmap that are not white,
// the outermost rows and columns left out, with the margins of the header.
bool ScanInkOnWhite(const uint32_t* bits, int32_t width, int32_t height, RECT& box)
{
    // Impossible limits, so that the first inked row sets all four; right stays -1 when there is
    // no ink.
    int32_t left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
    for (int32_t row = 1; row < height - 1; ++row) {
        const uint32_t* line = bits + size_t(row) * size_t(width);
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t column = 1; column < width - 1; ++column) {
            // The top byte is masked off, because drawing may change it without changing the
            // colour.
            if ((line[column] & 0xFFFFFFu) != 0xFFFFFFu) {
                first = column;
                break;
            }
        }
        if (first < 0) continue;
        // Runs back to the first inked column at most, so it always finds one.
        for (int32_t column = width - 2; column >= first; --column) {
            if ((line[column] & 0xFFFFFFu) != 0xFFFFFFu) {
                last = column;
                break;
            }
        }
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, row);
        bottom = row;
    }
    if (right < 0) return false;
    // Ink in columns 10 to 19 gives left 9 and right 21. MeasureTextRun takes 2 off the width and
    // 3 off the height to get back to the inked pixels, so these margins must change together with
    // it.
    box = RECT{left - 1, top - 1, right + 2, bottom + 3};
    return true;
}

// The largest off-screen bitmap made: a drawing beyond it is not measured.
constexpr int64_t kOffscreenPixelLimit = int64_t(1) << 26;

// Makes the off-screen context draw as the source would. The metrics are copied after SetDrawFont,
// so the source's values stand whatever that call sets.
void CopyDrawingState(const DrawContext* source, DrawContext* target)
{
    std::memcpy(target->styleTable, source->styleTable, kElementStyleTableSize);
    target->fontDescription = source->fontDescription;
    target->fontSizeCode = source->fontSizeCode;
    target->rotation = source->rotation;
    target->lastTextAlignment = source->lastTextAlignment;
    target->startArrow = source->startArrow;
    target->endArrow = source->endArrow;
    target->textShadowFlag = source->textShadowFlag;
    // Font sizes follow the drawing, which a bitmap smaller than it (the
    // one a run is measured on) must not change.
    target->drawingWidth = source->drawingWidth;
    target->drawingHeight = source->drawingHeight;
    // An SVG drawing is measured as the bitmap it stands for: the SVG
    // writer is suspended meanwhile and would paint nothing.
    target->outputKind = source->outputKind == kOutputSvg ? uint8_t(kOutputBitmap) : source->outputKind;
    // The font the source has selected, its face included.
    LOGFONTW selected{};
    WCHAR face[LF_FACESIZE];
    std::memcpy(face, source->fontDescription.lfFaceName, sizeof(face));
    // Used only when the full description comes back; otherwise the face named in the source's
    // description stays.
    if (source->font != nullptr && GetObjectW(source->font, sizeof(selected), &selected) == sizeof(selected))
        std::memcpy(face, selected.lfFaceName, sizeof(face));
    face[LF_FACESIZE - 1] = 0;
    SetDrawFont(target, face, source->fontSizeCode, source->rotation);
    target->lineHeight = source->lineHeight;
    target->averageCharWidth = source->averageCharWidth;
    target->ascent = source->ascent;
}

// Takes the pointers to the run and its face, the rotation and the size code from slots 0 to 3, as
// MeasureTextRun packs them. The strings belong to that caller and must live until the drawing
// returns.
void DrawRunOffscreen(DrawContext* context, const intptr_t (&values)[8], int32_t code)
{
    const auto* run = reinterpret_cast<const char16_t*>(values[0]);
    const auto* face = reinterpret_cast<const char16_t*>(values[1]);
    const auto rotation = static_cast<int32_t>(values[2]);
    const auto sizeCode = static_cast<int32_t>(values[3]);
    SetDrawFont(context, face, sizeCode, rotation);
    const int32_t alignment = rotation == 0 ? 1 : 3;
    context->lastTextAlignment = alignment;
    // The rotation is in tenths of a degree here, so 900 becomes 90.
    DrawTextGdiplus(context->dc, context->graphics, run, 0, 0, alignment, static_cast<float>(rotation / 10),
                    GetElementColour(context, code));
}

// Unpacks what GetLabelInkBox stored. Slots 4 and 5 serve both as the position and, with 6 and 7,
// as the box given when there is no ink.
void DrawLabelOffscreen(DrawContext* context, const intptr_t (&values)[8], int32_t code)
{
    const auto* text = reinterpret_cast<const char16_t*>(values[0]);
    const auto capacity = static_cast<uint32_t>(values[1]);
    DrawLabelText(context, static_cast<int32_t>(values[2]), static_cast<int32_t>(values[3]),
                  static_cast<int32_t>(values[4]), static_cast<int32_t>(values[5]), WideView(text, capacity), code);
}

} // namespace

// --- Public operations -------------------------------------------------------

bool IsRichText(WideView text)
{
    // The length is tested first because five characters are read. The case of the letters does
    // not matter here, although the reader itself matches its words exactly.
    if (text.length() < 5) return false;
    if (text.at(0) != u'{' || text.at(1) != u'\\') return false;
    const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    return upper(text.at(2)) == u'R' && upper(text.at(3)) == u'T' && upper(text.at(4)) == u'F';
}

// The size code is used only by the rich path; plain text is drawn with the font already selected
// in the context.
void DrawLabelText(DrawContext* context, int32_t alignment, int32_t sizeCode, int32_t x, int32_t y, WideView text,
                   int32_t code)
{
    if (context == nullptr || text.length() == 0) return;
    if (IsRichText(text)) {
        int32_t w = 0;
        int32_t h = 0;
        RenderRichText(false, context, alignment, sizeCode, x, y, text, code, w, h);
        return;
    }
    DrawPlainTextLines(context, alignment, x, y, text, code);
}

// Lines end at a CR, and LF is dropped, so CR LF works as one break. A CR at the very end draws no
// further line.
void DrawPlainTextLines(DrawContext* context, int32_t alignment, int32_t x, int32_t y, WideView text, int32_t code)
{
    if (context == nullptr) return;
    const uint32_t length = text.length();
    char16_t line[kPlainLineCapacity + 1];
    uint32_t position = 0;
    int32_t index = 0;
    while (position < length) {
        int32_t n = 0;
        while (position < length && text.at(position) != u'\r') {
            const char16_t c = text.at(position++);
            if (c != u'\n' && n < kPlainLineCapacity) line[n++] = c;
        }
        const bool more = position < length;
        ++position; // the CR
        line[n] = 0;
        // Computed in 64 bits and placed through DeviceUnits, so a long text cannot wrap back into
        // the drawing. Rotated lines step to the right instead of down.
        const int64_t step = int64_t(GetTextLineHeight(context)) * index;
        const int32_t lx = context->rotation != 0 ? DeviceUnits(double(x) + double(step)) : x;
        const int32_t ly = context->rotation != 0 ? y : DeviceUnits(double(y) + double(step));
        DrawTextAt(context, alignment, lx, ly, WideView(line, static_cast<uint32_t>(n)), code);
        ++index;
        if (!more) break;
    }
}

int32_t RenderRichText(bool measureOnly, DrawContext* context, int32_t alignment, int32_t sizeCode, int32_t x,
                       int32_t y, WideView text, int32_t code, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    if (context == nullptr || !IsRichText(text)) return 0;
    LabelRenderer renderer(measureOnly, context, alignment, sizeCode, x, y, text, code);
    return renderer.Render(width, height);
}

// Returns the width as well as setting it. Alignment, position and colour code do not matter for
// rich text here, since nothing is drawn.
int32_t MeasureLabelText(DrawContext* context, int32_t sizeCode, WideView text, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    if (context == nullptr || text.length() == 0) return 0;
    if (IsRichText(text)) {
        RenderRichText(true, context, 0, sizeCode, 0, 0, text, 0, width, height);
        return width;
    }
    const uint32_t length = text.length();
    char16_t line[kPlainLineCapacity + 1];
    uint32_t position = 0;
    int32_t lines = 0;
    int32_t widest = 0;
    int32_t lineHeight = 0;
    // With <= a CR at the end opens one more, empty line: "a" followed by a CR counts as two
    // lines, and plain "a" as one.
    while (position <= length) {
        int32_t n = 0;
        while (position < length && text.at(position) != u'\r') {
            const char16_t c = text.at(position++);
            if (c != u'\n' && n < kPlainLineCapacity) line[n++] = c;
        }
        ++position;
        ++lines;
        int32_t w = 0;
        int32_t h = 0;
        MeasureText(context, WideView(line, static_cast<uint32_t>(n)), w, h);
        widest = std::max(widest, w);
        lineHeight = std::max(lineHeight, h);
    }
    width = widest;
    // One line keeps the height of its text; more stand a line height apart.
    height = lines == 1 ? lineHeight
                        : static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t(GetTextLineHeight(context)) * lines));
    return width;
}

// Two ways to measure: the GDI text extent for measurements and printers, and otherwise the ink of
// the run drawn off screen, to which its outer spaces are added. The second renders a bitmap for
// each run, so it is far slower.
void MeasureTextRun(bool measureOnly, DrawContext* context, WideView run, int32_t rotation, int32_t sizeCode,
                    int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    const uint32_t length = run.length();
    if (context == nullptr || length == 0) return;
    // A terminated copy, because the off-screen drawing gets only a pointer without a length.
    std::u16string copy(run.view());
    SIZE extent{};
    const bool extentKnown =
        context->dc != nullptr && GetTextExtentPoint32W(context->dc, copy.c_str(), static_cast<int>(length), &extent);
    if (measureOnly || context->outputKind == kOutputPrinter) {
        if (extentKnown) {
            width = extent.cx;
            height = extent.cy;
        } else {
            MeasureText(context, run, width, height);
        }
        return;
    }
    // Spaces leave no ink, so those at either end are counted here and added as widths at the end.
    uint32_t leading = 0;
    while (leading < length && copy[leading] == u' ') ++leading;
    if (leading == length) {
        // Spaces only: as wide as they are, as the extent gives.
        if (extentKnown) {
            width = extent.cx;
            height = extent.cy;
        }
        return;
    }
    // Needs no bound: a run of spaces alone has returned above, so another character stops the
    // loop.
    uint32_t trailing = 0;
    while (copy[length - 1 - trailing] == u' ') ++trailing;

    // The run's own face: the one SetDrawFont last selected.
    WCHAR face[LF_FACESIZE] = {};
    LOGFONTW selected{};
    if (context->font != nullptr && GetObjectW(context->font, sizeof(selected), &selected) == sizeof(selected))
        std::memcpy(face, selected.lfFaceName, sizeof(face));
    else
        std::memcpy(face, context->fontDescription.lfFaceName, sizeof(face));
    face[LF_FACESIZE - 1] = 0;

    // A bitmap just large enough for the run at any turn: its ink is all
    // that is read, so the box is the one a drawing-sized bitmap gives.
    const int32_t span = std::max<int32_t>(extent.cx, int32_t(length) * GetAverageCharWidth(context) * 2) +
                         2 * std::max<int32_t>(extent.cy, GetTextLineHeight(context)) + 16;
    // Slots 4 to 7 are zero, so a run without ink comes back as an empty box at the origin, which
    // the test below recognises.
    const intptr_t values[8] = {reinterpret_cast<intptr_t>(copy.c_str()), reinterpret_cast<intptr_t>(face), rotation,
                                sizeCode, 0, 0, 0, 0};
    RECT box{};
    DrawOffscreenInkBox(context, span, span, DrawRunOffscreen, values, box);
    int32_t w = box.right - box.left - 2;
    int32_t h = box.bottom - box.top - 3;
    if (box.right == box.left) {
        w = 0;
        h = 0;
    }
    // A run turned by 90 degrees is as long as its box is high: a box 12 wide and 80 high means
    // width 80 and height 12.
    if (rotation == 900) std::swap(w, h);
    int32_t spaceWidth = 0;
    int32_t spaceHeight = 0;
    MeasureTextGdiplus(context->dc, context->graphics, static_cast<float>(rotation / 10), u" ", spaceWidth, spaceHeight);
    // Two spaces before and one after a word with 15 pixels of ink, at 4 a space, give 27.
    width = std::max(0, w) + static_cast<int32_t>(leading + trailing) * spaceWidth;
    height = std::max(0, h);
}

// Fields are numbered from 0 and each separator ends one, so neighbouring separators enclose an
// empty field: in "a;b;;d" field 2 is empty and field 3 is "d". An index past the last field gives
// an empty result, and a long field is cut to the destination.
void GetSeparatedField(WideSpan destination, WideView text, WideView separators, int32_t index)
{
    destination.terminate(0);
    if (destination.capacity() == 0 || index < 0) return;
    const uint32_t length = text.length();
    const std::u16string_view set = separators.view();
    int32_t field = 0;
    uint32_t position = 0;
    while (field < index && position < length) {
        if (set.find(text.at(position)) != std::u16string_view::npos) ++field;
        ++position;
    }
    if (field < index) return;
    uint32_t n = 0;
    while (position < length && set.find(text.at(position)) == std::u16string_view::npos) {
        if (n + 1 >= destination.capacity()) break;
        destination.put(n++, text.at(position++));
    }
    destination.terminate(n);
}

// Counts what the reader sees, so control words do not matter and a label without visible
// characters has 0 lines.
int32_t CountLabelTextLines(WideView text)
{
    if (text.length() == 0) return 0;
    char16_t plain[kCountCapacity + 1] = {};
    const int32_t length = RichTextToPlainText(text, WideSpan(plain, kCountCapacity + 1));
    if (length == 0) return 0;
    int32_t lines = 1;
    for (int32_t i = 0; i < length; ++i)
        if (plain[i] == u'\r') ++lines;
    return lines;
}

int32_t RichTextToPlainText(WideView text, WideSpan destination)
{
    if (destination.capacity() == 0) return 0;
    if (!IsRichText(text)) {
        CopyStringTerminated(destination, text);
        return static_cast<int32_t>(destination.length());
    }
    LOGFONTW font{};
    font.lfWeight = FW_NORMAL;
    // The font only fills the reader's first format, which is not used here, as only characters
    // and line breaks are taken.
    RtfReader reader(text, font);
    // The last paragraph break of the text ends it and gives no CR.
    const uint32_t room = destination.capacity() - 1;
    uint32_t n = 0;
    // Breaks are held back until a character follows, because only then is it known that they are
    // not the last. "a\par\par" gives "a" and one CR: the loop at the end writes all the held
    // breaks but one.
    int32_t pendingBreaks = 0;
    int32_t lines = 1;
    for (Token token = reader.Next(); token.kind != TokenKind::End && n < room; token = reader.Next()) {
        if (token.kind == TokenKind::LineBreak) {
            if (lines == kLineCapacity) break; // the rest is dropped
            ++pendingBreaks;
            ++lines;
            continue;
        }
        if (token.kind != TokenKind::Character) continue;
        for (; pendingBreaks > 0 && n < room; --pendingBreaks) destination.put(n++, u'\r');
        if (n < room) destination.put(n++, token.character);
    }
    for (; pendingBreaks > 1 && n < room; --pendingBreaks) destination.put(n++, u'\r');
    destination.terminate(n);
    return static_cast<int32_t>(n);
}

// Works in place: the write index never passes the read index, so no character is overwritten
// before it is read.
void RemoveLineBreaks(WideSpan text)
{
    const uint32_t length = text.length();
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const WCHAR c = text.at(i);
        if (c != u'\r' && c != u'\n') text.put(n++, c);
    }
    text.terminate(n);
}

namespace {

struct StreamedBytes {
    std::string bytes;
    bool failed = false;
};

// Exceptions must not pass through the control's code, so a failed allocation is recorded and a
// nonzero result stops the stream.
DWORD CALLBACK CollectStreamedBytes(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done)
{
    auto* out = reinterpret_cast<StreamedBytes*>(cookie);
    try {
        out->bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(std::max<LONG>(0, bytes)));
    } catch (...) {
        out->failed = true;
        return 1;
    }
    if (done != nullptr) *done = bytes;
    return 0;
}

void PutTextInSelection(HWND control, WideView text, bool replaceAll)
{
    std::u16string copy(text.view());
    // 1200 is the code page number of UTF-16, matching the copied text. ST_DEFAULT replaces the
    // whole content, ST_SELECTION only the selection.
    SETTEXTEX set{static_cast<DWORD>(replaceAll ? ST_DEFAULT : ST_SELECTION), 1200};
    SendMessageW(control, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set), reinterpret_cast<LPARAM>(copy.c_str()));
}

void SelectEnd(HWND control)
{
    // Positions beyond the text are held to its end by the control, leaving an empty selection
    // there for the next insertion.
    CHARRANGE end{2147483647, 2147483647};
    SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
}

} // namespace

// Two plain texts are joined with a CR whatever newLine says. As soon as one is RTF, a rich edit
// control merges them and the result is RTF. On false the destination is as it was, because it is
// written only after all checks.
bool AppendLabelText(WideSpan destination, bool newLine, WideView text)
{
    if (text.length() == 0) return true;
    if (destination.length() == 0) {
        CopyString(destination, text);
        return true;
    }
    if (!IsRichText(destination) && !IsRichText(text)) {
        AppendString(destination, WideView(u"\r"));
        AppendString(destination, text);
        return true;
    }
    // Created without a parent and without the visible style, it serves only as an RTF merger. The
    // creation fails if the library that registers the class is not loaded.
    HWND control = CreateWindowExW(0, MSFTEDIT_CLASS, nullptr, ES_MULTILINE | ES_WANTRETURN, 1, 1, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr);
    if (control == nullptr) return false;
    PutTextInSelection(control, destination, true);
    SelectEnd(control);
    if (newLine) SendMessageW(control, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"\r"));
    SelectEnd(control);
    PutTextInSelection(control, text, false);
    StreamedBytes out;
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&out), 0, CollectStreamedBytes};
    SendMessageW(control, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    // Destroyed before the results are examined, so that no return below leaves the window behind.
    DestroyWindow(control);
    if (out.failed || out.bytes.empty() || stream.dwError != 0) return false;
    // RTF is 8-bit text: anything beyond ASCII is in the ANSI code page.
    const int units = MultiByteToWideChar(CP_ACP, 0, out.bytes.data(), static_cast<int>(out.bytes.size()), nullptr, 0);
    // A result as long as the capacity is refused too, since the terminator needs a place.
    if (units <= 0 || static_cast<uint32_t>(units) >= destination.capacity()) return false;
    MultiByteToWideChar(CP_ACP, 0, out.bytes.data(), static_cast<int>(out.bytes.size()), destination.data(), units);
    destination.terminate(static_cast<uint32_t>(units));
    return true;
}

// Without a visible character the box is empty at the given point. The bitmap has the size of the
// drawing, so the box is in the drawing's own coordinates.
void GetLabelInkBox(DrawContext* context, int32_t alignment, int32_t sizeCode, WideView text, int32_t x, int32_t y,
                    RECT& box)
{
    box = RECT{x, y, x, y};
    if (context == nullptr || text.length() == 0 || CountLabelTextLines(text) < 1) return;
    const intptr_t values[8] = {reinterpret_cast<intptr_t>(text.data()), static_cast<intptr_t>(text.capacity()),
                                alignment, sizeCode, x, y, x, y};
    DrawOffscreenInkBox(context, context->drawingWidth, context->drawingHeight, DrawLabelOffscreen, values, box);
}

void DrawOffscreenInkBox(const DrawContext* source, int32_t width, int32_t height, OffscreenDrawProc procedure,
                         const intptr_t (&values)[8], RECT& box)
{
    // Slots 4 to 7 must hold two corner points: their midpoint is the empty box returned when
    // nothing can be drawn or no ink is found.
    box.left = box.right = static_cast<LONG>((values[4] + values[6]) / 2);
    box.top = box.bottom = static_cast<LONG>((values[5] + values[7]) / 2);
    // Below 3 pixels there is no inner row or column to scan.
    if (procedure == nullptr || width < 3 || height < 3 || int64_t(width) * height > kOffscreenPixelLimit) return;
    // The previous state is kept and given back on each way out. Calls nest, since drawing a rich
    // label off screen measures its runs off screen too, and the inner call must not resume the
    // SVG output early.
    const bool suspended = SuspendSvgOutput(true);
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        SuspendSvgOutput(suspended);
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, the order ScanInkOnWhite reads.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr) DeleteObject(bitmap);
        DeleteDC(dc);
        SuspendSvgOutput(suspended);
        return;
    }
    HGDIOBJ previous = SelectObject(dc, bitmap);
    // All bytes 0xFF make the bitmap white, the colour the scan takes as empty.
    std::memset(bits, 0xFF, size_t(width) * size_t(height) * 4);
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, dc, source != nullptr ? source->styleTable : DefaultStyleTables[ContrastMode != 0],
                      width, height);
    if (context != nullptr) {
        context->outputKind = kOutputBitmap;
        if (source != nullptr) CopyDrawingState(source, context);
        procedure(context, values, kOffscreenInkCode);
        FreeDrawContext(context); // the graphics are done with the bits
        RECT found{};
        if (ScanInkOnWhite(static_cast<const uint32_t*>(bits), width, height, found)) box = found;
    }
    // A bitmap cannot be deleted while it is selected, so the old one goes back into the DC first.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    SuspendSvgOutput(suspended);
}

// Gives 0 for the default charset and for unknown ones, which callers take as the system's ANSI
// page, and 42 for the symbol charset.
uint32_t CharsetToCodePage(int32_t charset)
{
    switch (charset) {
    case 0: return 1252;
    case 1: return 0;
    case 2: return 42;
    case 77: return 10000;
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 10002;
    case 82: return 1252;
    case 83: return 10005;
    case 84: return 10004;
    case 85: return 10006;
    case 86: return 10081;
    case 87: return 10021;
    case 88: return 10029;
    case 89: return 10007;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 179:
    case 180:
    case 181: return 1252;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}
