// The content of a rich-edit control: UTF-16 text whose paragraphs end in
// one CR, a character format and a paragraph format for every character,
// and the embedded items kept as the RTF bytes they were read from.
//
// Every character carries an index into the text's table of attribute sets
// (character format, paragraph format, embedded item). A paragraph's format
// is the one its characters carry, its CR included; the paragraph after the
// last CR is closed by the end mark, which has an attribute set of its own
// (the format typed at the end of the text and the last paragraph's format).
// Tables only grow, so an index stays valid for the life of the text: undo
// records keep indices, not formats.
//
// The text is one array with a parallel array of indices: an edit moves the
// tail of both, which stays well under a millisecond for a megabyte (see
// bench/platform/richedit_bench.cpp), and a format change touches only the
// characters it covers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/richedit.h"

namespace qvplatform::richedit {

// The character that stands for an embedded item in the text.
constexpr char16_t kObjectCharacter = 0xFFFC;
// The end of a line inside a paragraph (RTF \line).
constexpr char16_t kLineBreak = 0x000B;

// The properties of CHARFORMAT2W that the control keeps. `effects` holds
// CFE_ bits (CFE_AUTOCOLOR and CFE_AUTOBACKCOLOR included).
struct CharFormat {
    DWORD effects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
    LONG height = 200; // twips
    LONG offset = 0;   // twips, positive raises
    COLORREF colour = 0;
    COLORREF backColour = 0xFFFFFF;
    BYTE charset = 0;
    BYTE pitchAndFamily = 0;
    std::u16string face = u"Arial";
    WORD weight = 0; // 0: from the bold effect
    LCID lcid = 0;

    auto Key() const
    {
        return std::tie(effects, height, offset, colour, backColour, charset, pitchAndFamily, face, weight, lcid);
    }
    bool operator==(const CharFormat& other) const { return Key() == other.Key(); }
    bool operator<(const CharFormat& other) const { return Key() < other.Key(); }
};

struct ParaFormat {
    WORD alignment = PFA_LEFT;
    WORD numbering = 0; // PFN_BULLET or 0
    bool rightToLeft = false;
    LONG startIndent = 0; // the first line, from the left edge
    LONG rightIndent = 0;
    LONG offset = 0;      // the other lines, from the first
    std::vector<LONG> tabs;

    auto Key() const { return std::tie(alignment, numbering, rightToLeft, startIndent, rightIndent, offset, tabs); }
    bool operator==(const ParaFormat& other) const { return Key() == other.Key(); }
    bool operator<(const ParaFormat& other) const { return Key() < other.Key(); }
};

// One attribute set: indices into the format tables; object 0 is none,
// otherwise the item's index + 1.
struct Attributes {
    uint32_t charFormat = 0;
    uint32_t paraFormat = 0;
    uint32_t object = 0;

    auto Key() const { return std::tie(charFormat, paraFormat, object); }
    bool operator<(const Attributes& other) const { return Key() < other.Key(); }
};

class FormatTable {
public:
    FormatTable();

    uint32_t Intern(const CharFormat& format);
    uint32_t Intern(const ParaFormat& format);
    uint32_t Intern(const Attributes& attributes);
    // Each embedded item is its own entry, even when the bytes repeat.
    uint32_t AddObject(std::string rtf);

    size_t SetCount() const { return sets_.size(); }
    const CharFormat& Char(uint32_t attributes) const { return chars_[sets_[attributes].charFormat]; }
    const ParaFormat& Para(uint32_t attributes) const { return paras_[sets_[attributes].paraFormat]; }
    const Attributes& Set(uint32_t attributes) const { return sets_[attributes]; }
    // The RTF bytes of the item a character stands for, or null.
    const std::string* Object(uint32_t attributes) const;

    // The set with its character format or paragraph format replaced.
    uint32_t WithChar(uint32_t attributes, const CharFormat& format);
    uint32_t WithPara(uint32_t attributes, const ParaFormat& format);
    uint32_t WithoutObject(uint32_t attributes);
    // The same set in this table, from a set of another table.
    uint32_t Import(const FormatTable& other, uint32_t attributes);

private:
    std::vector<CharFormat> chars_;
    std::vector<ParaFormat> paras_;
    std::vector<std::string> objects_;
    std::vector<Attributes> sets_;
    std::map<CharFormat, uint32_t> charIndex_;
    std::map<ParaFormat, uint32_t> paraIndex_;
    std::map<Attributes, uint32_t> setIndex_;
};

// A piece of content without its own table: what an undo record keeps.
struct Piece {
    std::u16string text;
    std::vector<uint32_t> attributes;
};

class RichText {
public:
    FormatTable table;
    std::u16string text;
    std::vector<uint32_t> attributes; // one per character of text
    uint32_t endMark = 0;             // the attribute set of the end mark

    int Length() const { return static_cast<int>(text.size()); }
    // The attribute set at a position; the end mark at the end.
    uint32_t At(int position) const;

    Piece Take(int from, int to) const;
    // Puts a piece of this text's table in place of [from, to).
    void Put(int from, int to, const Piece& piece);
    // The same, taking the piece's arrays when it replaces the whole text.
    void Put(int from, int to, Piece&& piece);
    // Puts another text in place of [from, to), its formats brought into
    // this table; the other's end mark is left out.
    void Put(int from, int to, const RichText& other);
    // Another text's characters as a piece of this table (the other's text
    // is moved out).
    Piece Import(RichText&& other);

    // The paragraph around a position: [start, end) with end at its CR
    // (or the end of the text).
    int ParagraphStart(int position) const;
    int ParagraphEnd(int position) const;

    int ObjectCount() const;
};

// A plain text with every CR, LF and CR LF made one CR.
std::u16string WithParagraphEnds(std::u16string_view text);
// The same in place: a long text is not copied for it.
void MakeParagraphEnds(std::u16string& text);

} // namespace qvplatform::richedit
