// Reading dialog templates.
#include "platform/user/dialog_template.h"

#include <cstring>

namespace qvplatform {

namespace {

// Reads dialog templates, plain or extended, from raw bytes into a DialogTemplate, and writes
// items in the extended layout. ParseDialogTemplate runs ReadHeader once and then ReadItem for
// each item the header counts, all on one Reader whose position only moves forward. A read that
// would pass the end of the data fails, and that ends the parse with false. DialogTemplateWriter
// goes the other way, appending values low byte first to bytes_.
constexpr WORD kExtendedSignature = 0xFFFF;
// A template names at most this many controls; more is a damaged one.
constexpr size_t kMaxItems = 4096;

class Reader {
public:
    Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}

    bool Word(WORD& v) { return Raw(&v, sizeof v); }
    bool Dword(DWORD& v) { return Raw(&v, sizeof v); }
    bool Short(short& v) { return Raw(&v, sizeof v); }
    bool Byte(BYTE& v) { return Raw(&v, sizeof v); }

    bool String(std::u16string& out)
    {
        out.clear();
        for (;;) {
            WORD c = 0;
            if (!Word(c)) return false;
            if (c == 0) return true;
            out.push_back(static_cast<char16_t>(c));
        }
    }

    // The first word decides the form: 0 means absent, 0xFFFF means an ordinal follows, and
    // anything else is already the first character of a name. The words 0xFFFF, 0x0080 give
    // ordinal 0x0080.
    bool NameOrOrd(NameOrOrdinal& out)
    {
        WORD first = 0;
        if (!Word(first)) return false;
        out = NameOrOrdinal{};
        if (first == 0) return true;
        out.present = true;
        if (first == 0xFFFF) return Word(out.ordinal);
        out.name.push_back(static_cast<char16_t>(first));
        std::u16string rest;
        if (!String(rest)) return false;
        out.name += rest;
        return true;
    }

    bool AlignDword()
    {
        // Rounds up from the start of the data, not from a memory address: 18 becomes 20, and 20
        // stays.
        const size_t aligned = (pos_ + 3) & ~size_t{3};
        if (aligned > size_) return false;
        pos_ = aligned;
        return true;
    }

    bool Bytes(std::vector<BYTE>& out, size_t n)
    {
        if (n > size_ - pos_) return false;
        out.assign(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return true;
    }

private:
    bool Raw(void* v, size_t n)
    {
        // pos_ never passes size_, so the subtraction cannot wrap, whereas pos_ + n could for a
        // huge n.
        if (n > size_ - pos_) return false;
        std::memcpy(v, data_ + pos_, n);
        pos_ += n;
        return true;
    }

    const BYTE* data_;
    size_t size_;
    size_t pos_ = 0;
};

bool ReadHeader(Reader& r, DialogTemplate& t, WORD& count)
{
    WORD version = 0, signature = 0;
    if (!r.Word(version) || !r.Word(signature)) return false;
    // Both words are read before the layout is known. In a plain template they are the halves of
    // the style: 0x00C0 and 0x80C8 make 0x80C800C0.
    t.extended = version == 1 && signature == kExtendedSignature;
    if (t.extended) {
        if (!r.Dword(t.helpId) || !r.Dword(t.exStyle) || !r.Dword(t.style)) return false;
    } else {
        // The plain layout starts with the style itself.
        t.style = static_cast<DWORD>(version) | (static_cast<DWORD>(signature) << 16);
        if (!r.Dword(t.exStyle)) return false;
    }
    if (!r.Word(count) || !r.Short(t.x) || !r.Short(t.y) || !r.Short(t.cx) || !r.Short(t.cy))
        return false;
    if (!r.NameOrOrd(t.menu) || !r.NameOrOrd(t.className) || !r.String(t.caption)) return false;
    t.hasFont = (t.style & DS_SETFONT) != 0;
    // Font fields are in the data only with DS_SETFONT; reading them regardless would swallow the
    // first item.
    if (!t.hasFont) return true;
    if (!r.Word(t.pointSize)) return false;
    if (t.extended && (!r.Word(t.weight) || !r.Byte(t.italic) || !r.Byte(t.charSet)))
        return false;
    return r.String(t.typeface);
}

bool ReadItem(Reader& r, bool extended, DialogItemTemplate& item)
{
    if (!r.AlignDword()) return false;
    // The two layouts store style and extended style in opposite order, and the plain one has no
    // help id.
    if (extended) {
        if (!r.Dword(item.helpId) || !r.Dword(item.exStyle) || !r.Dword(item.style)) return false;
    } else if (!r.Dword(item.style) || !r.Dword(item.exStyle)) {
        return false;
    }
    if (!r.Short(item.x) || !r.Short(item.y) || !r.Short(item.cx) || !r.Short(item.cy))
        return false;
    if (extended) {
        if (!r.Dword(item.id)) return false;
    } else {
        // A plain item has a 16-bit id, an extended one 32 bits.
        WORD id = 0;
        if (!r.Word(id)) return false;
        item.id = id;
    }
    if (!r.NameOrOrd(item.className) || !r.NameOrOrd(item.text)) return false;
    if (!item.className.present) return false;
    WORD extra = 0;
    // The byte count of the creation data that follows; zero leaves it empty.
    if (!r.Word(extra)) return false;
    return r.Bytes(item.creationData, extra);
}

} // namespace

bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate& out)
{
    if (!data) return false;
    Reader r(static_cast<const BYTE*>(data), size);
    DialogTemplate t;
    WORD count = 0;
    // The count is checked before the resize, which bounds the memory a damaged header can ask
    // for.
    if (!ReadHeader(r, t, count) || count > kMaxItems) return false;
    t.items.resize(count);
    for (DialogItemTemplate& item : t.items) {
        if (!ReadItem(r, t.extended, item)) return false;
    }
    // Parsing fills a local template, so the caller's one changes only on success.
    out = std::move(t);
    return true;
}

// Gives null for an ordinal outside the six predefined control classes.
LPCWSTR ClassNameOfOrdinal(WORD ordinal)
{
    switch (ordinal) {
    case 0x0080: return u"Button";
    case 0x0081: return u"Edit";
    case 0x0082: return u"Static";
    case 0x0083: return u"ListBox";
    case 0x0084: return u"ScrollBar";
    case 0x0085: return u"ComboBox";
    default: return nullptr;
    }
}


void DialogTemplateWriter::Word(WORD v)
{
    bytes_.push_back(static_cast<BYTE>(v));
    bytes_.push_back(static_cast<BYTE>(v >> 8));
}

// The low word goes first: 0x12345678 is stored as 78 56 34 12.
void DialogTemplateWriter::Dword(DWORD v)
{
    Word(static_cast<WORD>(v));
    Word(static_cast<WORD>(v >> 16));
}

void DialogTemplateWriter::Text(std::u16string_view text)
{
    for (char16_t c : text) Word(c);
    Word(0);
}

void DialogTemplateWriter::Align()
{
    while (bytes_.size() % 4) bytes_.push_back(0);
}

// Writes the fields in the order ReadItem expects for an extended item. The rectangle holds edges
// while the template holds sizes, so left 7 and right 57 give a width of 50.
void DialogTemplateWriter::Item(DWORD style, DWORD exStyle, RECT r, DWORD id, WORD classOrdinal,
                                std::u16string_view text)
{
    Align();
    Dword(0);  // help id
    Dword(exStyle);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Word(static_cast<WORD>(r.left));
    Word(static_cast<WORD>(r.top));
    Word(static_cast<WORD>(r.right - r.left));
    Word(static_cast<WORD>(r.bottom - r.top));
    Dword(id);
    Word(0xFFFF);
    Word(classOrdinal);
    Text(text);
    Word(0);  // no creation data
}

} // namespace qvplatform
