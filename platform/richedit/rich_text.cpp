/*
 * Stores a rich text as a string and a parallel array holding one attribute-set index per
 * character. FormatTable keeps each distinct format and set once and hands out indexes; a set
 * joins a character format, a paragraph format and an optional embedded object. Edits go through
 * Take and Put, whose pieces carry indexes that mean something only with their own table, so
 * content from another text passes through Import first. Paragraphs are found by searching for CR,
 * which is why the helpers at the end turn other line ends into it.
 */
#include "platform/richedit/rich_text.h"

#include <algorithm>

namespace qvplatform::richedit {

// The inner calls store the default formats first, so set 0 exists from the start and stands for
// the default formats without an object.
FormatTable::FormatTable()
{
    Intern(Attributes{Intern(CharFormat{}), Intern(ParaFormat{}), 0});
}

// emplace leaves an equal format in place and returns its old index; only a new one is appended.
// Equal indexes thus mean equal formats, and layout can find runs by comparing numbers.
uint32_t FormatTable::Intern(const CharFormat& format)
{
    auto [it, added] = charIndex_.emplace(format, static_cast<uint32_t>(chars_.size()));
    if (added) chars_.push_back(format);
    return it->second;
}

uint32_t FormatTable::Intern(const ParaFormat& format)
{
    auto [it, added] = paraIndex_.emplace(format, static_cast<uint32_t>(paras_.size()));
    if (added) paras_.push_back(format);
    return it->second;
}

uint32_t FormatTable::Intern(const Attributes& attributes)
{
    auto [it, added] = setIndex_.emplace(attributes, static_cast<uint32_t>(sets_.size()));
    if (added) sets_.push_back(attributes);
    return it->second;
}

// Returns the count after adding, so numbers start at 1 and 0 is left to mean no object; Object
// subtracts the 1 again.
uint32_t FormatTable::AddObject(std::string rtf)
{
    objects_.push_back(std::move(rtf));
    return static_cast<uint32_t>(objects_.size());
}

const std::string* FormatTable::Object(uint32_t attributes) const
{
    const uint32_t object = sets_[attributes].object;
    return object == 0 ? nullptr : &objects_[object - 1];
}

uint32_t FormatTable::WithChar(uint32_t attributes, const CharFormat& format)
{
    // Works on a copy, since other characters may share the old set and must keep their look.
    Attributes set = sets_[attributes];
    set.charFormat = Intern(format);
    return Intern(set);
}

uint32_t FormatTable::WithPara(uint32_t attributes, const ParaFormat& format)
{
    Attributes set = sets_[attributes];
    set.paraFormat = Intern(format);
    return Intern(set);
}

uint32_t FormatTable::WithoutObject(uint32_t attributes)
{
    Attributes set = sets_[attributes];
    set.object = 0;
    return Intern(set);
}

uint32_t FormatTable::Import(const FormatTable& other, uint32_t attributes)
{
    // Within one table the index already holds, and going on would store a second copy of any
    // object.
    if (&other == this) return attributes;
    const Attributes& theirs = other.sets_[attributes];
    Attributes ours;
    ours.charFormat = Intern(other.chars_[theirs.charFormat]);
    ours.paraFormat = Intern(other.paras_[theirs.paraFormat]);
    ours.object = theirs.object == 0 ? 0 : AddObject(other.objects_[theirs.object - 1]);
    return Intern(ours);
}

uint32_t RichText::At(int position) const
{
    if (position < 0 || position >= Length()) return endMark;
    return attributes[static_cast<size_t>(position)];
}

Piece RichText::Take(int from, int to) const
{
    from = std::clamp(from, 0, Length());
    to = std::clamp(to, from, Length());
    return Piece{text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)),
                 std::vector<uint32_t>(attributes.begin() + from, attributes.begin() + to)};
}

// Replaces [from, to) with the piece, whose indexes must already belong to this table and whose
// two arrays must be equally long.
void RichText::Put(int from, int to, const Piece& piece)
{
    from = std::clamp(from, 0, Length());
    to = std::clamp(to, from, Length());
    if (static_cast<int>(piece.text.size()) == to - from) {
        // A format change (or a replacement of the same length) is written
        // over the old characters; the tail does not move.
        std::copy(piece.text.begin(), piece.text.end(), text.begin() + from);
        std::copy(piece.attributes.begin(), piece.attributes.end(), attributes.begin() + from);
        return;
    }
    // Both arrays get their room first: when memory runs out, it runs out
    // before either changed, and they never disagree in length.
    const size_t size = text.size() - static_cast<size_t>(to - from) + piece.text.size();
    if (size > text.capacity()) text.reserve(std::max(size, text.capacity() * 2));
    if (size > attributes.capacity()) attributes.reserve(std::max(size, attributes.capacity() * 2));
    text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), piece.text);
    attributes.erase(attributes.begin() + from, attributes.begin() + to);
    attributes.insert(attributes.begin() + from, piece.attributes.begin(), piece.attributes.end());
}

void RichText::Put(int from, int to, Piece&& piece)
{
    // Replacing the entire text, or filling an empty one, takes over the piece's buffers without
    // copying.
    if (from <= 0 && to >= Length()) {
        text = std::move(piece.text);
        attributes = std::move(piece.attributes);
        return;
    }
    // The cast picks the copying overload; without it this call could choose itself again.
    Put(from, to, static_cast<const Piece&>(piece));
}

void RichText::Put(int from, int to, const RichText& other)
{
    RichText copy;
    copy.table = other.table;
    copy.text = other.text;
    copy.attributes = other.attributes;
    Put(from, to, Import(std::move(copy)));
}

// Turns the other text into a piece for this table, which grows while this text stays as it is;
// Put then inserts the result. `seen` maps old indexes to new ones, so attributes 3, 3, 5 without
// objects need two table imports, not three.
Piece RichText::Import(RichText&& other)
{
    Piece piece{std::move(other.text), std::move(other.attributes)};
    constexpr uint32_t kNotYet = 0xFFFFFFFF;
    std::vector<uint32_t> seen(other.table.SetCount(), kNotYet);
    for (uint32_t& set : piece.attributes) {
        // An embedded item is imported once for each character that stands
        // for it; every other set once for all.
        if (other.table.Set(set).object != 0) {
            set = table.Import(other.table, set);
            continue;
        }
        if (seen[set] == kNotYet) seen[set] = table.Import(other.table, set);
        set = seen[set];
    }
    return piece;
}

int RichText::ParagraphStart(int position) const
{
    position = std::clamp(position, 0, Length());
    if (position == 0) return 0;
    // The search starts one before position, so a position on a CR belongs to the paragraph that
    // CR closes: in "a\rb", 1 gives 0 and 2 gives 2. Position 0 has returned already, as the
    // subtraction would wrap.
    const size_t found = text.rfind(u'\r', static_cast<size_t>(position - 1));
    return found == std::u16string::npos ? 0 : static_cast<int>(found) + 1;
}

int RichText::ParagraphEnd(int position) const
{
    position = std::clamp(position, 0, Length());
    const size_t found = text.find(u'\r', static_cast<size_t>(position));
    return found == std::u16string::npos ? Length() : static_cast<int>(found);
}

int RichText::ObjectCount() const
{
    return static_cast<int>(std::count(text.begin(), text.end(), kObjectCharacter));
}

void MakeParagraphEnds(std::u16string& text)
{
    // CR LF becomes one CR, so the text only ever shortens: each character
    // is written at or before where it was read.
    size_t to = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\n') {
            text[to++] = u'\r';
        } else if (c == u'\r') {
            text[to++] = u'\r';
            // Skips the LF of a pair, so it does not count as a second paragraph end: "a\r\nb\nc"
            // becomes "a\rb\rc".
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            text[to++] = c;
        }
    }
    text.resize(to);
}

// Follows the same rules as MakeParagraphEnds but leaves its input alone; a change to one belongs
// in both.
std::u16string WithParagraphEnds(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\n') {
            out.push_back(u'\r');
        } else if (c == u'\r') {
            out.push_back(u'\r');
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace qvplatform::richedit
