// Windows metafiles: a recording context stores the same records as an
// enhanced one; closing it turns them into the 16-bit records of the older
// format. Objects there live in a table whose lowest free slot each creation
// takes and whose slots deletions free; the writer creates an object when it
// is first selected and deletes it once it can no longer be selected again,
// so the table stays as small as the drawing needs. Playback reads the
// records of this writer and of other programs, checking every count and
// offset against the record's own size.
#include "platform/gdi/windows_metafile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/gdi/metafile_playback.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/objects.h"
#include "platform/metafile.h"

namespace qvplatform::gdi {

namespace {

// Record functions: the low byte names the call, the high byte the usual
// number of parameter words.
enum : uint16_t {
    kEof = 0x0000,
    kSaveDc = 0x001E,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetRop2 = 0x0104,
    kSetPolyFillMode = 0x0106,
    kSetStretchBltMode = 0x0107,
    kSetTextCharExtra = 0x0108,
    kRestoreDc = 0x0127,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kCreatePalette = 0x00F7,
    kCreatePatternBrush = 0x01F9,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kSetViewportOrg = 0x020D,
    kSetViewportExt = 0x020E,
    kOffsetWindowOrg = 0x020F,
    kOffsetViewportOrg = 0x0211,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kOffsetClipRgn = 0x0220,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kScaleWindowExt = 0x0410,
    kScaleViewportExt = 0x0412,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kEscape = 0x0626,
    kCreateRegion = 0x06FF,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kDibBitBlt = 0x0940,
    kExtTextOut = 0x0A32,
    kDibStretchBlt = 0x0B41,
    kSetDibToDev = 0x0D33,
    kStretchDib = 0x0F43,
};

// Goes in as the first parameter word of the escape record that Comment writes, ahead of the byte
// count.
constexpr uint16_t kEscapeComment = 0x000F;
// The header takes 9 words, so the first record starts at byte 18 of the picture.
constexpr uint32_t kHeaderWords = 9;
// A placeable header puts its box at bytes 6 to 13 and its units per inch at byte 14; the ordinary
// header follows at byte 22.
constexpr size_t kPlaceableSize = 22;
constexpr size_t kMaxBytes = 0x7FFFFFF0u;

// Assembled byte by byte, so the address needs no alignment and the host's byte order plays no
// part. The top byte is cast first because shifting it as an int could reach the sign bit.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t GetS16(const uint8_t* p) { return static_cast<int16_t>(Get16(p)); }

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and
// throw the point to the other side of the drawing.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, SHRT_MIN, SHRT_MAX)); }

// Text of these records is 8-bit in the Western code page; characters it
// lacks become question marks.
constexpr char16_t kHighWestern[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Codes outside 0x80 to 0x9F stand for themselves; the rest are searched in the table, so U+2019
// at index 18 becomes 0x92. A character stored as two surrogates gives two question marks, as each
// half is looked up alone.
uint8_t ToWestern(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<uint8_t>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighWestern[i] == c) return static_cast<uint8_t>(0x80 + i);
    return '?';
}

// The inverse of ToWestern for each byte: 0x92 looks up index 18 and gives U+2019 again.
char16_t FromWestern(uint8_t b) { return b >= 0x80 && b < 0xA0 ? kHighWestern[b - 0x80] : static_cast<char16_t>(b); }

// ---- Writing --------------------------------------------------------------

class Writer {
public:
    // Starts a record with a size of zero that Finish fills in. Only one record can be open at a
    // time, since at_ holds a single start.
    void Begin(uint16_t function)
    {
        at_ = out.size();
        Put32(0);
        Put16(function);
    }
    // Clamps as a signed value, so a word that may exceed 0x7FFF, such as a byte count or flags,
    // has to go through PutU16 instead.
    void Put16(int64_t v)
    {
        const auto u = static_cast<uint16_t>(Clamp16(v));
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    void PutU16(uint16_t u)
    {
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    void Put32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void PutBytes(const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }
    void Finish()
    {
        // Records are measured in words, so an odd tail gets a zero byte. Testing the whole buffer
        // is enough because each record starts at an even offset.
        if (out.size() % 2) out.push_back(0);
        // The count includes the record's own size and function words. A comment of 5 bytes takes
        // 6 + 2 + 2 + 5 = 15 bytes, is padded to 16 and is stored as 8 words.
        const uint32_t words = static_cast<uint32_t>((out.size() - at_) / 2);
        for (int i = 0; i < 4; ++i) out[at_ + static_cast<size_t>(i)] = static_cast<uint8_t>(words >> (8 * i));
        maxRecord = std::max(maxRecord, words);
    }
    // A record of 16-bit parameters, given in stored order.
    void Record(uint16_t function, std::initializer_list<int64_t> params)
    {
        // An empty parameter list is allowed and gives a bare record of three words, as saving the
        // context does.
        Begin(function);
        for (int64_t p : params) Put16(p);
        Finish();
    }

    std::vector<uint8_t> out;
    // Starts at the size of the smallest record, three words; Finish raises it, and Convert copies
    // it into the header.
    uint32_t maxRecord = 3;

private:
    size_t at_ = 0;
};

// An enhanced record of this layer's recorder, read by byte offset.
struct Source {
    // Points at the start of the whole record, so offsets include the 8 bytes of type and size.
    // This differs from Rec below, whose pointer is already past them.
    const uint8_t* p;
    uint32_t size;
    uint32_t type() const { return Get32(p); }
    // A field beyond the end of the record reads as zero, so a short record yields zeros rather
    // than bytes of the next one.
    int32_t I(uint32_t at) const { return at + 4 <= size ? static_cast<int32_t>(Get32(p + at)) : 0; }
    uint32_t U(uint32_t at) const { return at + 4 <= size ? Get32(p + at) : 0; }
    // Subtracts only after `at` is known to lie inside, so a large offset and length cannot wrap
    // round and pass.
    bool Has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
};

// A 32-bit bottom-up DIB (header at `info`, rows at `bits`) as a 24-bit one,
// which every reader of this format takes.
void PutDib24(Writer& w, const uint8_t* info, const uint8_t* bits)
{
    // Nothing is checked here: the caller must have made sure of 32-bit depth, a positive width
    // and enough bytes for width * rows * 4.
    const int32_t width = static_cast<int32_t>(Get32(info + 4)), height = static_cast<int32_t>(Get32(info + 8));
    const uint32_t rows = static_cast<uint32_t>(std::abs(height));
    // Rows of 24-bit pixels are rounded up to four bytes: a width of 5 needs 15 bytes and is
    // stored as 16. The 32-bit source rows need no such padding.
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    w.Put32(40);
    w.Put32(static_cast<uint32_t>(width));
    // The sign of the height goes along unchanged. Rows are copied in stored order, so dropping
    // the sign would turn a top-down picture upside down.
    w.Put32(static_cast<uint32_t>(height));
    w.PutU16(1);
    w.PutU16(24);
    w.Put32(BI_RGB);
    w.Put32(stride * rows);
    for (int i = 0; i < 4; ++i) w.Put32(0);
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* row = bits + static_cast<size_t>(y) * static_cast<uint32_t>(width) * 4;
        // Both depths store blue, green and red in this order; the fourth byte of each source
        // pixel is left out.
        for (int32_t x = 0; x < width; ++x) w.PutBytes(row + x * 4, 3);
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < stride; ++pad) w.out.push_back(0);
    }
}

// Creation records are kept until the object is first selected.
struct Pending {
    std::vector<uint8_t> record; // parameters only
    uint16_t function = 0;
};

// Turns one list of enhanced records into a complete picture and is good for one run, because
// Convert moves the result out. Creations wait in created_, Select gives them slots, and
// DeleteUnused takes the slots back using the last selections found beforehand.
class Converter {
public:
    // Keeps a reference, so the records must outlive the converter.
    explicit Converter(const std::vector<uint8_t>& records) : records_(records) {}
    std::vector<uint8_t> Convert();

private:
    void One(const Source& r, size_t position);
    void Select(uint32_t index, size_t position);
    bool StockCreation(uint32_t index, Pending& pending) const;
    void Poly(const Source& r, bool closed);
    void PolyPoly(const Source& r, bool closed);
    void Text(const Source& r);
    void Dib(const Source& r);
    void Comment(const Source& r);
    void DeleteUnused(size_t position);

    const std::vector<uint8_t>& records_;
    Writer w_;
    std::map<uint32_t, Pending> created_;    // by enhanced table index
    // Filled by Convert before any record is written. The positions are record indices, not byte
    // offsets, and are compared with the `position` handed through One and Select.
    std::map<uint32_t, size_t> lastSelect_;  // position of each object's last selection
    std::map<uint32_t, uint16_t> slots_;     // objects in the table now
    // Tells which earlier selection a new one replaces: selecting a pen leaves the current brush
    // and font alone.
    std::map<uint32_t, DWORD> kinds_;        // OBJ_PEN, OBJ_BRUSH, OBJ_FONT
    std::map<DWORD, uint32_t> selected_;     // by kind
    // Holds the same slots as the values of slots_, kept as a set so that the lowest free one is
    // quick to find.
    std::set<uint16_t> used_;
    // One more than the highest slot ever taken, not the number in use at the end; the header
    // needs it to size the table.
    uint16_t tableSize_ = 0;
    // Open save levels at this point of the records; while it is above zero, DeleteUnused keeps
    // everything.
    int depth_ = 0;
    // Followed through moves, lines and poly-line-to records, because the last of these must be
    // written out with its starting point.
    POINT position_{0, 0};
};

// The older format has no stock handles, so a stock object is written as an ordinary creation with
// the same look. Returns false for a kind other than pen, brush or font, and Select then writes
// nothing.
bool Converter::StockCreation(uint32_t index, Pending& pending) const
{
    // The top bit only marks the index as a stock one: 0x80000007 becomes 7, the black pen.
    HGDIOBJ object = GetStockObject(static_cast<int>(index & 0x7FFFFFFF));
    Writer w;
    if (PenObject* pen = FindPen(object)) {
        w.Put16(pen->Style());
        // The width is stored as a point whose y is unused, which puts the colour at word 3, where
        // playback looks for it.
        w.Put16(pen->width), w.Put16(0);
        // A pen that takes its colour from the context has none of its own to store, so it is
        // written in black, the default; the matching brush below is written in white.
        w.Put32(pen->dcPen ? RGB(0, 0, 0) : pen->colour);
        pending.function = kCreatePenIndirect;
    } else if (BrushObject* brush = FindBrush(object)) {
        w.Put16(brush->style == BS_NULL ? BS_NULL : BS_SOLID);
        w.Put32(brush->dcBrush ? RGB(255, 255, 255) : brush->colour);
        w.Put16(0);
        pending.function = kCreateBrushIndirect;
    } else if (FontObject* font = FindFont(object)) {
        const LOGFONTW& f = font->logFont;
        for (LONG v : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight}) w.Put16(v);
        for (BYTE b : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,
                       f.lfPitchAndFamily})
            w.out.push_back(b);
        // The face name takes 32 bytes whatever its length, so the record has 10 + 8 + 32 = 50
        // bytes of parameters. The last byte stays zero to end the name.
        for (int i = 0; i < 32; ++i) w.out.push_back(i < LF_FACESIZE - 1 ? ToWestern(f.lfFaceName[i]) : 0);
        w.out.back() = 0;
        pending.function = kCreateFontIndirect;
    } else {
        return false;
    }
    pending.record = std::move(w.out);
    return true;
}

void Converter::DeleteUnused(size_t position)
{
    // Inside a saved level a restore may select an object again.
    if (depth_ > 0) return;
    // An object goes once another of its kind is selected and no later record selects it. With pen
    // A last selected at record 5 and pen B selected at record 9, A is deleted at 9; had A come
    // back at 12, it would keep its slot.
    for (auto it = slots_.begin(); it != slots_.end();) {
        const uint32_t index = it->first;
        const bool current = selected_[kinds_[index]] == index;
        if (!current && lastSelect_[index] <= position) {
            w_.Record(kDeleteObject, {it->second});
            used_.erase(it->second);
            // Erasing hands back the next entry, so the loop advances here and must not step
            // again.
            it = slots_.erase(it);
        } else {
            ++it;
        }
    }
}

// Writes the creation if the index holds no slot yet, then the selection. If no creation is known,
// both are left out and the object selected before stays in effect.
void Converter::Select(uint32_t index, size_t position)
{
    if (!slots_.count(index)) {
        Pending stock;
        const Pending* creation = nullptr;
        if (index & ENHMETA_STOCK_OBJECT) {
            if (!StockCreation(index, stock)) return;
            creation = &stock;
        } else if (auto it = created_.find(index); it != created_.end()) {
            creation = &it->second;
        } else {
            return;
        }
        // The record does not name its slot: a reader puts the object in the lowest free one, so
        // the same search must be made here. With 0, 1 and 3 in use the object gets 2.
        uint16_t slot = 0;
        while (used_.count(slot)) ++slot;
        used_.insert(slot);
        tableSize_ = std::max<uint16_t>(tableSize_, static_cast<uint16_t>(slot + 1));
        slots_[index] = slot;
        // Whatever is neither pen nor font is a brush, which covers the pattern brushes too.
        kinds_[index] = creation->function == kCreatePenIndirect     ? OBJ_PEN
                        : creation->function == kCreateFontIndirect ? OBJ_FONT
                                                                    : OBJ_BRUSH;
        w_.Begin(creation->function);
        w_.PutBytes(creation->record.data(), creation->record.size());
        w_.Finish();
    }
    // The selection comes before the clean-up, so the object it replaces is out of the context by
    // the time its deletion is played.
    w_.Record(kSelectObject, {slots_[index]});
    // Has to be set before DeleteUnused runs, which would otherwise still take the replaced object
    // for the current one.
    selected_[kinds_[index]] = index;
    DeleteUnused(position);
}

void Converter::Poly(const Source& r, bool closed)
{
    const uint32_t count = r.U(24);
    // Points follow the count at byte 28, 8 bytes each. The product is taken in 64 bits, since a
    // large count would wrap in 32 and pass the check.
    if (count == 0 || !r.Has(28, count * 8ull)) return;
    const bool to = r.type() == EMR_POLYLINETO;
    std::vector<POINT> pts;
    if (to) pts.push_back(position_);
    for (uint32_t i = 0; i < count; ++i) pts.push_back({r.I(28 + i * 8), r.I(32 + i * 8)});
    // The format has no poly-line-to: a polyline from the current position,
    // then a move to its end.
    w_.Begin(closed ? kPolygon : kPolyline);
    // The count is a signed word for many readers, so it stops at 32767; the loop below stops at
    // the same number, and points beyond it are dropped.
    w_.Put16(static_cast<int64_t>(std::min<size_t>(pts.size(), SHRT_MAX)));
    for (size_t i = 0; i < pts.size() && i < SHRT_MAX; ++i) w_.Put16(pts[i].x), w_.Put16(pts[i].y);
    w_.Finish();
    if (to) {
        // Taken from the full list, so the position is the true end even when the written polyline
        // was cut short.
        position_ = pts.back();
        w_.Record(kMoveTo, {position_.y, position_.x});
    }
}

// Closed shapes become one poly-polygon record. Open ones are written as a separate polyline each,
// as the format has no record for several at once.
void Converter::PolyPoly(const Source& r, bool closed)
{
    const uint32_t shapes = r.U(24), total = r.U(28);
    if (shapes == 0 || !r.Has(32, shapes * 4ull + total * 8ull)) return;
    // The points follow the table of counts: with 3 shapes they start at 32 + 12 = 44.
    const uint32_t pointsAt = 32 + shapes * 4;
    if (closed) {
        // A set too large for the 16-bit counts is dropped whole.
        if (shapes > SHRT_MAX || total > SHRT_MAX) return;
        w_.Begin(kPolyPolygon);
        w_.Put16(shapes);
        for (uint32_t i = 0; i < shapes; ++i) w_.Put16(r.U(32 + i * 4));
        for (uint32_t i = 0; i < total; ++i) w_.Put16(r.I(pointsAt + i * 8)), w_.Put16(r.I(pointsAt + i * 8 + 4));
        w_.Finish();
        return;
    }
    uint32_t from = 0;
    for (uint32_t i = 0; i < shapes; ++i) {
        const uint32_t n = r.U(32 + i * 4);
        // `from` never passes `total`, so the subtraction cannot wrap. A count asking for more
        // points than are left ends the conversion of this record, and the lines already written
        // stay.
        if (n > total - from) return;
        w_.Begin(kPolyline);
        w_.Put16(std::min<uint32_t>(n, SHRT_MAX));
        for (uint32_t k = from; k < from + n && k - from < SHRT_MAX; ++k)
            w_.Put16(r.I(pointsAt + k * 8)), w_.Put16(r.I(pointsAt + k * 8 + 4));
        w_.Finish();
        from += n;
    }
}

void Converter::Text(const Source& r)
{
    const int32_t x = r.I(36), y = r.I(40);
    // The offsets of the string and of the widths count from the start of the record, like those
    // given to Has.
    const uint32_t count = std::min<uint32_t>(r.U(44), SHRT_MAX), offString = r.U(48), options = r.U(52), offDx = r.U(72);
    if (!r.Has(offString, count * 2ull)) return;
    w_.Begin(kExtTextOut);
    w_.Put16(y), w_.Put16(x), w_.Put16(count);
    // Only these two flags are carried over, and they also decide whether the rectangle is
    // present. Playback uses the same test to find where the string begins.
    const uint16_t kept = static_cast<uint16_t>(options & (ETO_OPAQUE | ETO_CLIPPED));
    w_.PutU16(kept);
    if (kept) {
        for (uint32_t at : {56u, 60u, 64u, 68u}) w_.Put16(r.I(at));
    }
    for (uint32_t i = 0; i < count; ++i) w_.out.push_back(ToWestern(static_cast<char16_t>(Get16(r.p + offString + i * 2))));
    // The padding byte is not part of the count; it brings the widths that follow onto a word
    // boundary.
    if (count % 2) w_.out.push_back(0);
    // The widths are optional and no flag announces them. A reader tells from the bytes left after
    // the string whether they are there.
    if (offDx && r.Has(offDx, count * 4ull))
        for (uint32_t i = 0; i < count; ++i) w_.Put16(r.I(offDx + i * 4));
    w_.Finish();
}

// Writes a stretched picture with its rows turned to 24 bits. A record that is not 32-bit, has no
// area or has too few bytes is skipped whole.
void Converter::Dib(const Source& r)
{
    // This layer stores 32-bit rows with a 40-byte header.
    const uint32_t offBmi = r.U(48), cbBmi = r.U(52), offBits = r.U(56), cbBits = r.U(60);
    if (cbBmi < 40 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return;
    const uint8_t* info = r.p + offBmi;
    const int32_t width = static_cast<int32_t>(Get32(info + 4)), height = static_cast<int32_t>(Get32(info + 8));
    // A 100 by 50 picture needs 100 * 50 * 4 = 20000 bytes here. The height is widened before its
    // absolute value is taken, because the smallest 32-bit number has no positive counterpart in
    // 32 bits.
    if (Get16(info + 14) != 32 || width <= 0 || height == 0 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(std::abs(static_cast<int64_t>(height))) * 4 > cbBits)
        return;
    w_.Begin(kStretchDib);
    // The raster operation takes two words and so goes through Put32, which does not clamp.
    w_.Put32(r.U(68));
    w_.PutU16(DIB_RGB_COLORS);
    w_.Put16(r.I(44)), w_.Put16(r.I(40)), w_.Put16(r.I(36)), w_.Put16(r.I(32)); // source height, width, y, x
    w_.Put16(r.I(76)), w_.Put16(r.I(72)), w_.Put16(r.I(28)), w_.Put16(r.I(24)); // destination height, width, y, x
    PutDib24(w_, info, r.p + offBits);
    w_.Finish();
}

void Converter::Comment(const Source& r)
{
    const uint32_t bytes = r.U(8);
    // The length is stored in one word, so a comment above 65535 bytes is left out rather than
    // cut, which could leave its contents unreadable.
    if (bytes > 0xFFFF || !r.Has(12, bytes)) return;
    w_.Begin(kEscape);
    w_.PutU16(kEscapeComment);
    // This is the true length; for an odd one Finish adds a byte that the count leaves out.
    w_.PutU16(static_cast<uint16_t>(bytes));
    w_.PutBytes(r.p + 12, bytes);
    w_.Finish();
}

// Writes the counterpart of one enhanced record, or nothing when the older format gets none here.
// Parameters go out in the reverse of the call's order, so y comes before x and bottom before
// left.
void Converter::One(const Source& r, size_t position)
{
    switch (r.type()) {
    // A colour is a 32-bit value and would be clamped as a single word, so these two records are
    // built by hand instead of through Record.
    case EMR_SETTEXTCOLOR: w_.Begin(kSetTextColor), w_.Put32(r.U(8)), w_.Finish(); break;
    case EMR_SETBKCOLOR: w_.Begin(kSetBkColor), w_.Put32(r.U(8)), w_.Finish(); break;
    // The mode is the first word; the zero after it, here and in the records below, is one that
    // Player does not read.
    case EMR_SETBKMODE: w_.Record(kSetBkMode, {r.I(8), 0}); break;
    case EMR_SETTEXTALIGN: w_.Record(kSetTextAlign, {r.I(8), 0}); break;
    case EMR_SETROP2: w_.Record(kSetRop2, {r.I(8), 0}); break;
    case EMR_SETPOLYFILLMODE: w_.Record(kSetPolyFillMode, {r.I(8), 0}); break;
    case EMR_SETSTRETCHBLTMODE: w_.Record(kSetStretchBltMode, {r.I(8), 0}); break;
    case EMR_SETMAPMODE: w_.Record(kSetMapMode, {r.I(8)}); break;
    case EMR_SETWINDOWORGEX: w_.Record(kSetWindowOrg, {r.I(12), r.I(8)}); break;
    case EMR_SETWINDOWEXTEX: w_.Record(kSetWindowExt, {r.I(12), r.I(8)}); break;
    case EMR_SETVIEWPORTORGEX: w_.Record(kSetViewportOrg, {r.I(12), r.I(8)}); break;
    case EMR_SETVIEWPORTEXTEX: w_.Record(kSetViewportExt, {r.I(12), r.I(8)}); break;
    case EMR_SAVEDC:
        ++depth_;
        w_.Record(kSaveDc, {});
        break;
    case EMR_RESTOREDC:
        // The value is relative: -2 at depth 3 leaves 1. Stopping at zero keeps a surplus restore
        // from making the depth negative, which would hold off later levels from counting as
        // saved.
        depth_ = std::max(0, depth_ + r.I(8));
        w_.Record(kRestoreDc, {r.I(8)});
        break;
    // The rectangle lies at bytes 8 to 20 as left, top, right, bottom and is written from its end.
    case EMR_INTERSECTCLIPRECT: w_.Record(kIntersectClipRect, {r.I(20), r.I(16), r.I(12), r.I(8)}); break;
    case EMR_EXCLUDECLIPRECT: w_.Record(kExcludeClipRect, {r.I(20), r.I(16), r.I(12), r.I(8)}); break;
    case EMR_OFFSETCLIPRGN: w_.Record(kOffsetClipRgn, {r.I(12), r.I(8)}); break;
    case EMR_MOVETOEX:
        position_ = {r.I(8), r.I(12)};
        w_.Record(kMoveTo, {position_.y, position_.x});
        break;
    case EMR_LINETO:
        position_ = {r.I(8), r.I(12)};
        w_.Record(kLineTo, {position_.y, position_.x});
        break;
    case EMR_RECTANGLE: w_.Record(kRectangle, {r.I(20), r.I(16), r.I(12), r.I(8)}); break;
    case EMR_ELLIPSE: w_.Record(kEllipse, {r.I(20), r.I(16), r.I(12), r.I(8)}); break;
    case EMR_ROUNDRECT: w_.Record(kRoundRect, {r.I(28), r.I(24), r.I(20), r.I(16), r.I(12), r.I(8)}); break;
    case EMR_ARC:
    case EMR_PIE:
    case EMR_CHORD:
        // Written from last to first: the end point, the start point, then the box.
        w_.Record(r.type() == EMR_ARC ? kArc : r.type() == EMR_PIE ? kPie : kChord,
                  {r.I(36), r.I(32), r.I(28), r.I(24), r.I(20), r.I(16), r.I(12), r.I(8)});
        break;
    case EMR_POLYGON: Poly(r, true); break;
    case EMR_POLYLINE:
    case EMR_POLYLINETO: Poly(r, false); break;
    case EMR_POLYPOLYGON: PolyPoly(r, true); break;
    case EMR_POLYPOLYLINE: PolyPoly(r, false); break;
    case EMR_CREATEPEN: {
        Writer w;
        w.Put16(r.I(12) & 0xFFFF);
        w.Put16(r.I(16)), w.Put16(0);
        w.Put32(r.U(24));
        // Creating writes nothing yet, so an object that is never selected takes neither a record
        // nor a slot.
        created_[r.U(8)] = {std::move(w.out), kCreatePenIndirect};
        break;
    }
    case EMR_EXTCREATEPEN: {
        // No extended pens here: the style keeps its caps and joins, a
        // pattern of its own becomes dashes.
        Writer w;
        uint32_t style = r.U(28);
        if ((style & PS_STYLE_MASK) == PS_USERSTYLE) style = (style & ~PS_STYLE_MASK) | PS_DASH;
        // Only the low half fits, so the bit that marks a geometric pen is lost; playback adds it
        // again for wide pens. A style of 0x10207 has its own pattern turned to dashes, giving
        // 0x10201, and is stored as 0x0201.
        w.PutU16(static_cast<uint16_t>(style & 0xFFFF));
        w.Put16(r.I(32)), w.Put16(0);
        w.Put32(r.U(40));
        created_[r.U(8)] = {std::move(w.out), kCreatePenIndirect};
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        Writer w;
        w.Put16(r.I(12));
        w.Put32(r.U(16));
        w.Put16(r.I(20));
        created_[r.U(8)] = {std::move(w.out), kCreateBrushIndirect};
        break;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT: {
        const uint32_t offBmi = r.U(16), cbBmi = r.U(20), offBits = r.U(24), cbBits = r.U(28);
        if (cbBmi < 40 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) break;
        const uint8_t* info = r.p + offBmi;
        const int32_t width = static_cast<int32_t>(Get32(info + 4)), height = static_cast<int32_t>(Get32(info + 8));
        // Unlike in Dib, a negative height is refused here, so a top-down pattern gets no creation
        // and selecting it has no effect.
        if (Get16(info + 14) != 32 || width <= 0 || height <= 0 || static_cast<uint64_t>(width) * height * 4 > cbBits) break;
        Writer w;
        // Two words stand before the DIB, the style and the colour use; playback skips these four
        // bytes.
        w.PutU16(BS_DIBPATTERNPT);
        w.PutU16(DIB_RGB_COLORS);
        PutDib24(w, info, r.p + offBits);
        created_[r.U(8)] = {std::move(w.out), kDibCreatePatternBrush};
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        // The 92 bytes are five 32-bit numbers, eight single bytes and 32 characters of two bytes:
        // 20 + 8 + 64.
        if (!r.Has(12, 92)) break;
        Writer w;
        for (uint32_t at = 12; at < 32; at += 4) w.Put16(r.I(at));
        w.PutBytes(r.p + 32, 8);
        // Each character shrinks to one byte, and the last of the 32 is forced to zero.
        for (int i = 0; i < 32; ++i) w.out.push_back(i < 31 ? ToWestern(static_cast<char16_t>(Get16(r.p + 40 + i * 2))) : 0);
        created_[r.U(8)] = {std::move(w.out), kCreateFontIndirect};
        break;
    }
    case EMR_SELECTOBJECT: Select(r.U(8), position); break;
    case EMR_EXTTEXTOUTW: Text(r); break;
    case EMR_STRETCHDIBITS: Dib(r); break;
    case EMR_GDICOMMENT: Comment(r); break;
    default: break;
    }
}

// Makes two passes, because whether an object may be deleted depends on selections further on. The
// header comes last, since its sizes and table length are known only when all records are out.
std::vector<uint8_t> Converter::Convert()
{
    // First where each object is selected for the last time.
    std::vector<Source> all;
    for (size_t at = 0; at + 8 <= records_.size();) {
        const Source r{records_.data() + at, Get32(records_.data() + at + 4)};
        // A size below 8 would keep the loop in place or misread the next record. Reading ends
        // there, and the records before it are still converted.
        if (r.size < 8 || r.size > records_.size() - at) break;
        all.push_back(r);
        at += r.size;
    }
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].type() == EMR_SELECTOBJECT) lastSelect_[all[i].U(8)] = i;
    // Room for the header, filled in at the end.
    w_.out.assign(kHeaderWords * 2, 0);
    for (size_t i = 0; i < all.size(); ++i) One(all[i], i);
    // Whatever still has a slot goes now, including the objects selected last and those held back
    // by an open save level.
    for (const auto& [index, slot] : slots_) w_.Record(kDeleteObject, {slot});
    w_.Begin(kEof);
    w_.Finish();
    std::vector<uint8_t>& out = w_.out;
    // Counts the header and the end record too, in words; it must be taken after the last Finish.
    const uint32_t words = static_cast<uint32_t>(out.size() / 2);
    auto set16 = [&](size_t at, uint16_t v) { out[at] = static_cast<uint8_t>(v), out[at + 1] = static_cast<uint8_t>(v >> 8); };
    set16(0, 1);               // kept in memory or a file alike
    set16(2, kHeaderWords);
    set16(4, 0x0300);
    // A 32-bit number as two words, low one first: 70000 is stored as 4464 and 1.
    set16(6, static_cast<uint16_t>(words)), set16(8, static_cast<uint16_t>(words >> 16));
    set16(10, tableSize_);
    set16(12, static_cast<uint16_t>(w_.maxRecord)), set16(14, static_cast<uint16_t>(w_.maxRecord >> 16));
    set16(16, 0);
    // The bytes are moved out, which leaves the converter empty.
    return std::move(out);
}

// ---- Pictures behind handles ----------------------------------------------

struct MetaFileObject : GdiObject {
    MetaFileObject() : GdiObject(OBJ_METAFILE) {}
    std::vector<uint8_t> bytes; // header first, no placeable header
};

// Gives null for a handle that is no picture of this kind; the calls below turn that into an
// invalid-handle error.
MetaFileObject* FindMetaFile(HMETAFILE handle)
{
    return Find<MetaFileObject>(reinterpret_cast<HGDIOBJ>(handle), OBJ_METAFILE);
}

HMETAFILE AddMetaFile(std::vector<uint8_t> bytes)
{
    auto object = std::make_unique<MetaFileObject>();
    object->bytes = std::move(bytes);
    return reinterpret_cast<HMETAFILE>(AddObject(std::move(object)));
}

// Links a recording context to the file it will be written to. An entry lives from CreateMetaFileW
// to CloseMetaFile, and a context recording to memory has none.
std::map<HDC, std::string>& RecordingPaths()
{
    static std::map<HDC, std::string> paths;
    return paths;
}

// Where the records start and how many bytes they take: past a placeable
// header, up to the size the header gives. False when it is no picture.
bool Locate(const uint8_t* bytes, size_t size, size_t& start, size_t& length)
{
    start = 0;
    if (!bytes) return false;
    if (size >= kPlaceableSize && Get32(bytes) == WMF_PLACEABLE_KEY) start = kPlaceableSize;
    // `start` is moved only when the size covers the placeable header, so the subtraction cannot
    // wrap. At least the 18 bytes of the header must remain.
    if (size - start < kHeaderWords * 2) return false;
    const uint8_t* h = bytes + start;
    const uint16_t type = Get16(h), headerWords = Get16(h + 2), version = Get16(h + 4);
    if ((type != 1 && type != 2) || headerWords != kHeaderWords || (version != 0x0300 && version != 0x0100)) return false;
    const uint64_t words = Get32(h + 6);
    // Some writers leave the size short or zero; the bytes given then hold.
    length = words * 2 >= kHeaderWords * 2 && words * 2 <= size - start ? static_cast<size_t>(words * 2) : size - start;
    return true;
}

// A picture's bytes are taken only up to its end record, each record
// checked to lie inside them.
bool CheckMetaFile(const uint8_t* bytes, size_t size, size_t& start, size_t& length)
{
    if (!Locate(bytes, size, start, length)) return false;
    const uint8_t* p = bytes + start;
    size_t at = kHeaderWords * 2;
    while (at + 6 <= length) {
        const uint64_t words = Get32(p + at);
        // One record that is too short or runs past the end refuses the whole picture. Play is
        // more lenient and keeps what came before.
        if (words < 3 || words * 2 > length - at) return false;
        const uint16_t function = Get16(p + at + 4);
        at += static_cast<size_t>(words * 2);
        if (function == kEof) {
            // Bytes behind the end record are cut off and do not reach the stored picture.
            length = at;
            return true;
        }
    }
    // No end record: the records that fit are the picture.
    length = at;
    return true;
}

// ---- Playing ----------------------------------------------------------------

struct Rec {
    const uint8_t* p; // the record's parameters
    // Excludes the six bytes of size and function: a record of 4 words has 2 bytes of parameters.
    uint32_t size;    // bytes of parameters
    uint16_t function;
    // Indexed in words, not bytes, so S(3) reads bytes 6 and 7. A word beyond the record reads as
    // zero.
    int16_t S(uint32_t word) const { return word * 2 + 2 <= size ? GetS16(p + word * 2) : 0; }
    uint16_t U(uint32_t word) const { return word * 2 + 2 <= size ? Get16(p + word * 2) : 0; }
    uint32_t U32(uint32_t word) const { return word * 2 + 4 <= size ? Get32(p + word * 2) : 0; }
    bool Has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
};

// Plays the records of one picture into a context. Play sets up the mapping and the table,
// Dispatch carries out each record, and Keep and Forget follow the object table just as the writer
// numbered it.
class Player {
public:
    // With a rectangle the picture is fitted into it and its own mapping mode and viewport are
    // ignored; without one its records set the mapping themselves. The bytes are not copied and
    // must outlive the player.
    Player(HDC dc, const uint8_t* bytes, size_t length, const RECT* device) : dc_(dc), bytes_(bytes), length_(length)
    {
        if (device) {
            framed_ = true;
            device_ = *device;
        }
    }
    bool Play(const uint8_t* placeable);

private:
    void Dispatch(const Rec& r);
    void Keep(HGDIOBJ object);
    void Forget(uint16_t slot);
    void Points(const Rec& r, bool closed);
    void PolyPolygonRecord(const Rec& r);
    void Text(const Rec& r, bool extended);
    void Bits(const Rec& r);

    HDC dc_;
    const uint8_t* bytes_;
    size_t length_;
    bool framed_ = false;
    RECT device_{0, 0, 0, 0};
    // The table: a slot holds an object, or a placeholder for those this
    // layer cannot make (palettes, regions), so later indices stay in place.
    std::vector<HGDIOBJ> table_;
    // Kept apart from table_, because a null there may be a free slot or a placeholder that is
    // taken.
    std::vector<bool> taken_;
    // Levels the picture itself has open, without the one Play saves around everything.
    int saved_ = 0;
};

// Puts an object in the lowest free slot, the rule by which the format numbers objects. A null is
// kept as well: a creation that failed still uses up its number, or the indices after it would
// shift.
void Player::Keep(HGDIOBJ object)
{
    for (size_t i = 0; i < taken_.size(); ++i) {
        if (!taken_[i]) {
            taken_[i] = true;
            table_[i] = object;
            return;
        }
    }
    // Some writers count the table short; it grows up to what an index holds.
    if (taken_.size() < 0xFFFF) {
        taken_.push_back(true);
        table_.push_back(object);
        return;
    }
    // With no slot left the object would have no owner, so it is deleted at once.
    if (object) DeleteObject(object);
}

void Player::Forget(uint16_t slot)
{
    // A slot that is free or outside the table is ignored, so deleting twice does nothing.
    if (slot >= taken_.size() || !taken_[slot]) return;
    if (table_[slot]) FreePlayedObject(dc_, table_[slot]);
    table_[slot] = nullptr;
    taken_[slot] = false;
}

void Player::Points(const Rec& r, bool closed)
{
    const uint16_t count = r.U(0);
    if (count < 2 || !r.Has(2, count * 4ull)) return;
    std::vector<POINT> pts(count);
    // Word 0 is the count, so point 0 lies in words 1 and 2 and point 1 in words 3 and 4.
    for (uint16_t i = 0; i < count; ++i) pts[i] = {r.S(1 + i * 2u), r.S(2 + i * 2u)};
    if (closed) Polygon(dc_, pts.data(), count);
    else Polyline(dc_, pts.data(), count);
}

void Player::PolyPolygonRecord(const Rec& r)
{
    const uint16_t shapes = r.U(0);
    if (shapes == 0 || !r.Has(2, shapes * 2ull)) return;
    std::vector<INT> counts(shapes);
    uint64_t total = 0;
    for (uint16_t i = 0; i < shapes; ++i) {
        counts[i] = r.U(1 + i);
        // One shape of fewer than two points drops the whole record.
        if (counts[i] < 2) return;
        total += static_cast<uint64_t>(counts[i]);
    }
    const uint64_t at = 2 + shapes * 2ull;
    // Checked before the points are allocated, so the memory asked for is bounded by the record's
    // own size.
    if (!r.Has(at, total * 4)) return;
    std::vector<POINT> pts(static_cast<size_t>(total));
    for (size_t i = 0; i < pts.size(); ++i) pts[i] = {GetS16(r.p + at + i * 4), GetS16(r.p + at + i * 4 + 2)};
    PolyPolygon(dc_, pts.data(), counts.data(), shapes);
}

// The two records order their fields differently: the extended one has position, count and flags
// ahead of the string, the plain one has the count first and the position after the string.
void Player::Text(const Rec& r, bool extended)
{
    int x = 0, y = 0;
    uint16_t count = 0, options = 0;
    uint64_t at = 0;
    RECT box{0, 0, 0, 0};
    if (extended) {
        y = r.S(0), x = r.S(1), count = r.U(2), options = r.U(3);
        at = 8;
        if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
            box = {r.S(4), r.S(5), r.S(6), r.S(7)};
            at = 16;
        }
    } else {
        count = r.U(0);
        at = 2;
    }
    if (!r.Has(at, count)) return;
    std::u16string text(count, u'\0');
    for (uint16_t i = 0; i < count; ++i) text[i] = FromWestern(r.p[at + i]);
    // Steps over the padding byte of an odd string: 5 characters take 6 bytes.
    at += count + (count % 2);
    if (!extended) {
        if (!r.Has(at, 4)) return;
        y = GetS16(r.p + at), x = GetS16(r.p + at + 2);
        TextOutW(dc_, x, y, text.data(), count);
        return;
    }
    std::vector<INT> dx;
    // Widths are used only if the record holds one for each character; otherwise null is passed
    // and the font's own widths apply.
    if (r.Has(at, count * 2ull) && count > 0) {
        dx.resize(count);
        for (uint16_t i = 0; i < count; ++i) dx[i] = GetS16(r.p + at + i * 2);
    }
    // An empty or reversed rectangle is passed as null, while the flags stay as they are.
    const bool hasBox = (options & (ETO_OPAQUE | ETO_CLIPPED)) && box.right > box.left && box.bottom > box.top;
    ExtTextOutW(dc_, x, y, options & (ETO_OPAQUE | ETO_CLIPPED), hasBox ? &box : nullptr, text.data(), count,
                dx.empty() ? nullptr : dx.data());
}

// The bit-block records: a DIB stretched onto a destination, or without
// bits a pattern block of the brush.
void Player::Bits(const Rec& r)
{
    const uint32_t rop = r.U32(0);
    // Without bits the record has its usual number of words.
    const bool withBits = r.size > static_cast<uint32_t>((r.function >> 8) * 2u);
    int xd = 0, yd = 0, wd = 0, hd = 0, xs = 0, ys = 0, ws = 0, hs = 0;
    uint64_t dibAt = 0;
    switch (r.function) {
    case kStretchDib:
        hs = r.S(3), ws = r.S(4), ys = r.S(5), xs = r.S(6), hd = r.S(7), wd = r.S(8), yd = r.S(9), xd = r.S(10);
        dibAt = 22;
        break;
    case kDibStretchBlt:
        if (!withBits) {
            // The destination closes every form of the record.
            const uint32_t last = r.size / 2;
            if (last < 4) return;
            PatBlt(dc_, r.S(last - 1), r.S(last - 2), r.S(last - 3), r.S(last - 4), rop);
            return;
        }
        hs = r.S(2), ws = r.S(3), ys = r.S(4), xs = r.S(5), hd = r.S(6), wd = r.S(7), yd = r.S(8), xd = r.S(9);
        dibAt = 20;
        break;
    case kDibBitBlt:
        if (!withBits) {
            const uint32_t last = r.size / 2;
            if (last < 4) return;
            PatBlt(dc_, r.S(last - 1), r.S(last - 2), r.S(last - 3), r.S(last - 4), rop);
            return;
        }
        // One size serves for source and destination, so this record copies without scaling.
        ys = r.S(2), xs = r.S(3), hd = hs = r.S(4), wd = ws = r.S(5), yd = r.S(6), xd = r.S(7);
        dibAt = 16;
        break;
    case kSetDibToDev: {
        // Colour use, scan count, start scan, source y, x, height, width,
        // destination y, x, then the bits.
        ys = r.S(3), xs = r.S(4), hd = hs = r.S(5), wd = ws = r.S(6), yd = r.S(7), xd = r.S(8);
        dibAt = 18;
        Dib dib;
        if (r.U(0) != DIB_RGB_COLORS || !r.Has(dibAt, 40) || !ReadDib(r.p + dibAt, r.size - dibAt, nullptr, 0, dib)) return;
        // Negative sizes are raised to zero first, as the cast would turn them into huge unsigned
        // ones.
        SetDIBitsToDevice(dc_, xd, yd, static_cast<DWORD>(std::max(0, wd)), static_cast<DWORD>(std::max(0, hd)), xs, ys,
                          r.U(2), r.U(1), dib.bits, dib.Info(), DIB_RGB_COLORS);
        return;
    }
    default: return;
    }
    // Only this one of the remaining records has a word for colour use; indices into a palette are
    // not drawn.
    if (r.function == kStretchDib && r.U(2) != DIB_RGB_COLORS) return;
    Dib dib;
    if (!r.Has(dibAt, 40) || !ReadDib(r.p + dibAt, r.size - dibAt, nullptr, 0, dib)) return;
    StretchDIBits(dc_, xd, yd, wd, hd, xs, ys, ws, hs, dib.bits, dib.Info(),
                  DIB_RGB_COLORS, rop);
}

// Carries out one record. The words are in the reverse of the call's order, so the highest index
// is usually the first argument after the context.
void Player::Dispatch(const Rec& r)
{
    switch (r.function) {
    case kSetBkColor: SetBkColor(dc_, r.U32(0)); break;
    case kSetTextColor: SetTextColor(dc_, r.U32(0)); break;
    case kSetBkMode: SetBkMode(dc_, r.U(0)); break;
    case kSetRop2: SetROP2(dc_, r.U(0)); break;
    case kSetPolyFillMode: SetPolyFillMode(dc_, r.U(0)); break;
    case kSetStretchBltMode: SetStretchBltMode(dc_, r.U(0)); break;
    case kSetTextAlign: SetTextAlign(dc_, r.U(0)); break;
    case kSetTextCharExtra: SetTextCharacterExtra(dc_, r.S(0)); break;
    case kSetMapMode:
        // In a framed picture Play has already mapped the window onto the rectangle, and a mode of
        // the picture's own would undo that. The viewport records below are skipped for the same
        // reason, while window records still apply.
        if (!framed_) SetMapMode(dc_, r.S(0));
        break;
    case kSetWindowOrg: SetWindowOrgEx(dc_, r.S(1), r.S(0), nullptr); break;
    case kSetWindowExt:
        // An extent of zero cannot be mapped, so the one before stays.
        if (r.S(0) && r.S(1)) SetWindowExtEx(dc_, r.S(1), r.S(0), nullptr);
        break;
    case kOffsetWindowOrg: OffsetWindowOrgEx(dc_, r.S(1), r.S(0), nullptr); break;
    case kScaleWindowExt: {
        // Denominator y, numerator y, denominator x, numerator x.
        SIZE ext{};
        GetWindowExtEx(dc_, &ext);
        // A zero denominator leaves the extent alone. Otherwise 1000 with numerator 1 and
        // denominator 2 becomes 500.
        if (r.S(0) == 0 || r.S(2) == 0) break;
        const int cx = MulDiv(ext.cx, r.S(3), r.S(2)), cy = MulDiv(ext.cy, r.S(1), r.S(0));
        if (cx && cy) SetWindowExtEx(dc_, cx, cy, nullptr);
        break;
    }
    case kSetViewportOrg:
        if (!framed_) SetViewportOrgEx(dc_, r.S(1), r.S(0), nullptr);
        break;
    case kSetViewportExt:
        if (!framed_ && r.S(0) && r.S(1)) SetViewportExtEx(dc_, r.S(1), r.S(0), nullptr);
        break;
    case kOffsetViewportOrg:
        if (!framed_) OffsetViewportOrgEx(dc_, r.S(1), r.S(0), nullptr);
        break;
    case kSaveDc:
        // Counts only levels that were really saved, and adds no more past 10000, so a picture
        // made of saves cannot pile them up without end.
        if (saved_ < 10000 && SaveDC(dc_)) ++saved_;
        break;
    case kRestoreDc: {
        // Only levels the picture saved itself.
        const int relative = r.S(0);
        // With one level open, -2 is ignored: it would also undo the state Play saved, and the
        // final restore would miss its level. Absolute levels, which are positive, are ignored
        // too.
        if (relative >= 0 || -relative > saved_) break;
        if (RestoreDC(dc_, relative)) saved_ += relative;
        break;
    }
    case kIntersectClipRect: IntersectClipRect(dc_, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case kExcludeClipRect: ExcludeClipRect(dc_, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case kOffsetClipRgn: OffsetClipRgn(dc_, r.S(1), r.S(0)); break;
    case kMoveTo: MoveToEx(dc_, r.S(1), r.S(0), nullptr); break;
    case kLineTo: LineTo(dc_, r.S(1), r.S(0)); break;
    case kRectangle: Rectangle(dc_, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case kEllipse: Ellipse(dc_, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case kRoundRect: RoundRect(dc_, r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case kArc: Arc(dc_, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case kPie: Pie(dc_, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case kChord: Chord(dc_, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0)); break;
    // The colour takes the first two words, so y and x follow at 2 and 3.
    case kSetPixel: SetPixelV(dc_, r.S(3), r.S(2), r.U32(0)); break;
    case kPatBlt: PatBlt(dc_, r.S(5), r.S(4), r.S(3), r.S(2), r.U32(0)); break;
    case kPolygon: Points(r, true); break;
    case kPolyline: Points(r, false); break;
    case kPolyPolygon: PolyPolygonRecord(r); break;
    case kTextOut: Text(r, false); break;
    case kExtTextOut: Text(r, true); break;
    case kStretchDib:
    case kDibStretchBlt:
    case kDibBitBlt:
    case kSetDibToDev: Bits(r); break;
    case kSelectObject:
        // A placeholder cannot be selected, so the object before it stays in use.
        if (r.U(0) < table_.size() && table_[r.U(0)]) SelectObject(dc_, table_[r.U(0)]);
        break;
    case kDeleteObject: Forget(r.U(0)); break;
    case kCreatePenIndirect: {
        // Word 2 is the unused y of the width, which is why the colour starts at word 3.
        const LOGPEN pen{static_cast<UINT>(r.U(0)), {r.S(1), 0}, r.U32(3)};
        // Wide pens keep their dashes, caps and joins as the extended pens
        // of the layer draw them.
        const UINT kind = pen.lopnStyle & PS_STYLE_MASK;
        HPEN made = nullptr;
        // CreatePen draws wide dashed pens solid and has no caps or joins. A style of 0x0201 with
        // width 3 therefore becomes a geometric dashed pen with flat caps, while one of width 1
        // takes the plain way below.
        if (pen.lopnWidth.x > 1 && ((kind >= PS_DASH && kind <= PS_DASHDOTDOT) || (pen.lopnStyle & ~PS_STYLE_MASK))) {
            const LOGBRUSH brush{BS_SOLID, pen.lopnColor, 0};
            made = ExtCreatePen(PS_GEOMETRIC | pen.lopnStyle, static_cast<DWORD>(pen.lopnWidth.x), &brush, 0, nullptr);
        }
        // Also the fallback when the extended pen could not be made; only the line style is passed
        // on, without caps and joins.
        if (!made) made = CreatePen(static_cast<int>(kind), pen.lopnWidth.x, pen.lopnColor);
        Keep(made);
        break;
    }
    case kCreateBrushIndirect: {
        const uint16_t style = r.U(0);
        const COLORREF colour = r.U32(1);
        // Styles other than hatched and null become a solid brush of the stored colour.
        Keep(style == BS_HATCHED ? CreateHatchBrush(r.S(3), colour)
             : style == BS_NULL  ? GetStockObject(NULL_BRUSH)
                                 : CreateSolidBrush(colour));
        break;
    }
    case kDibCreatePatternBrush:
        Keep(r.size > 4 ? PatternBrushOf(r.p + 4, r.size - 4, nullptr, 0) : nullptr);
        break;
    case kCreateFontIndirect: {
        // The numbers and flags take 18 bytes and must be there. The face name may be shorter than
        // 32 bytes, or missing.
        if (!r.Has(0, 18)) {
            Keep(nullptr);
            break;
        }
        LOGFONTW f{};
        f.lfHeight = r.S(0), f.lfWidth = r.S(1), f.lfEscapement = r.S(2), f.lfOrientation = r.S(3), f.lfWeight = r.S(4);
        const uint8_t* b = r.p + 10;
        f.lfItalic = b[0], f.lfUnderline = b[1], f.lfStrikeOut = b[2], f.lfCharSet = b[3];
        f.lfOutPrecision = b[4], f.lfClipPrecision = b[5], f.lfQuality = b[6], f.lfPitchAndFamily = b[7];
        // Ends at a zero, at the end of the record or after 31 characters. The structure was
        // cleared first, so the name is terminated in each case.
        for (uint32_t i = 0; i + 1 < LF_FACESIZE && 18 + i < r.size && r.p[18 + i]; ++i) f.lfFaceName[i] = FromWestern(r.p[18 + i]);
        Keep(CreateFontIndirectW(&f));
        break;
    }
    case kCreatePalette:
    case kCreatePatternBrush:
    case kCreateRegion: Keep(nullptr); break;
    default: break; // escapes, palettes and calls this layer has no use for
    }
}

bool Player::Play(const uint8_t* placeable)
{
    const uint16_t objects = Get16(bytes_ + 10);
    table_.assign(objects, nullptr);
    taken_.assign(objects, false);
    // Everything the picture changes in the context is undone by restoring this level at the end.
    const int base = SaveDC(dc_);
    if (framed_) {
        // The picture's window onto the rectangle: from the placeable
        // header's box, until the records set a window of their own.
        SetMapMode(dc_, MM_ANISOTROPIC);
        // Without a placeable header the window gets the size of the rectangle, so one unit is one
        // pixel until the records say otherwise.
        int left = 0, top = 0, width = device_.right - device_.left, height = device_.bottom - device_.top;
        if (placeable) {
            left = GetS16(placeable + 6), top = GetS16(placeable + 8);
            width = GetS16(placeable + 10) - left, height = GetS16(placeable + 12) - top;
        }
        SetWindowOrgEx(dc_, left, top, nullptr);
        SetViewportOrgEx(dc_, device_.left, device_.top, nullptr);
        if (width && height) SetWindowExtEx(dc_, width, height, nullptr);
        const int vx = device_.right - device_.left, vy = device_.bottom - device_.top;
        if (vx && vy) SetViewportExtEx(dc_, vx, vy, nullptr);
    }
    size_t at = kHeaderWords * 2;
    while (at + 6 <= length_) {
        const uint64_t words = Get32(bytes_ + at);
        // A damaged record ends the picture here; what was drawn before it stays.
        if (words < 3 || words * 2 > length_ - at) break;
        const Rec rec{bytes_ + at + 6, static_cast<uint32_t>(words * 2 - 6), Get16(bytes_ + at + 4)};
        if (rec.function == kEof) break;
        Dispatch(rec);
        at += static_cast<size_t>(words * 2);
    }
    // Must come before the objects are freed, because it takes them out of the context and selects
    // the caller's own again.
    RestoreDC(dc_, base);
    for (size_t i = 0; i < taken_.size(); ++i) Forget(static_cast<uint16_t>(i));
    return true;
}

} // namespace

bool PlayWindowsRecords(HDC dc, const uint8_t* bytes, size_t size, const RECT* device)
{
    size_t start = 0, length = 0;
    if (!Locate(bytes, size, start, length)) return FailWith(ERROR_INVALID_DATA, false);
    // The start is zero unless a placeable header was found, so the player gets a box only when
    // there is one.
    return Player(dc, bytes + start, length, device).Play(start ? bytes : nullptr);
}

// Works out a size without playing: from the placeable box and its units per inch, or else from
// the first window extent in the records. False when neither gives an area.
bool WindowsPictureSize(const uint8_t* bytes, size_t size, SIZE& pixels)
{
    size_t start = 0, length = 0;
    if (!Locate(bytes, size, start, length)) return false;
    if (start) {
        const int inch = Get16(bytes + 14);
        const int w = GetS16(bytes + 10) - GetS16(bytes + 6), h = GetS16(bytes + 12) - GetS16(bytes + 8);
        if (inch <= 0 || w == 0 || h == 0) return false;
        // Taken at 96 pixels to the inch: a box 2880 units wide at 1440 per inch is 192 pixels.
        // Absolute values allow for boxes whose axes run backwards.
        pixels = {MulDiv(std::abs(w), 96, inch), MulDiv(std::abs(h), 96, inch)};
        return pixels.cx > 0 && pixels.cy > 0;
    }
    const uint8_t* p = bytes + start;
    for (size_t at = kHeaderWords * 2; at + 6 <= length;) {
        const uint64_t words = Get32(p + at);
        if (words < 3 || words * 2 > length - at) break;
        // Five words are the three of every record plus y and x, which lie at bytes 6 and 8. One
        // unit is taken as one pixel.
        if (Get16(p + at + 4) == kSetWindowExt && words >= 5) {
            pixels = {std::abs(GetS16(p + at + 8)), std::abs(GetS16(p + at + 6))};
            return pixels.cx > 0 && pixels.cy > 0;
        }
        at += static_cast<size_t>(words * 2);
    }
    return false;
}

} // namespace qvplatform::gdi

using namespace qvplatform;
using namespace qvplatform::gdi;

HDC WINAPI CreateMetaFileW(LPCWSTR file)
{
    // A null name records to memory, but an empty one is an error.
    if (file && !*file) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HDC>(nullptr));
    HDC dc = CreateWindowsRecordingDc();
    // The path is only remembered here; the file is written when the recording is closed.
    if (dc && file) RecordingPaths()[dc] = ToLinuxPath(file);
    return dc;
}

HMETAFILE WINAPI CloseMetaFile(HDC dc)
{
    std::string path;
    if (auto it = RecordingPaths().find(dc); it != RecordingPaths().end()) {
        path = std::move(it->second);
        // Removed before anything can fail, so a later context with the same handle value does not
        // inherit this path.
        RecordingPaths().erase(it);
    }
    std::vector<uint8_t> records;
    if (!CloseWindowsRecordingDc(dc, records)) return nullptr;
    std::vector<uint8_t> bytes = Converter(records).Convert();
    if (bytes.size() > kMaxBytes) return FailWith(ERROR_NOT_ENOUGH_MEMORY, static_cast<HMETAFILE>(nullptr));
    // Written before the handle is made, so a failed write returns null and leaves no picture
    // behind.
    if (!path.empty() && !WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return FailWith(ErrorFromErrno(errno), static_cast<HMETAFILE>(nullptr));
    return AddMetaFile(std::move(bytes));
}

BOOL WINAPI DeleteMetaFile(HMETAFILE metafile)
{
    // Checks the kind first, because DeleteObject alone would also take the handle of a pen or a
    // brush.
    if (!FindMetaFile(metafile)) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    return DeleteObject(reinterpret_cast<HGDIOBJ>(metafile));
}

HMETAFILE WINAPI CopyMetaFileW(HMETAFILE metafile, LPCWSTR file)
{
    MetaFileObject* source = FindMetaFile(metafile);
    if (!source) return FailWith(ERROR_INVALID_HANDLE, static_cast<HMETAFILE>(nullptr));
    // A failed write makes no copy. With a null name the result is a copy in memory alone.
    if (file && !WritePictureFile(file, source->bytes)) return nullptr;
    return AddMetaFile(source->bytes);
}

UINT WINAPI GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data)
{
    MetaFileObject* source = FindMetaFile(metafile);
    if (!source) return FailWith(ERROR_INVALID_HANDLE, 0u);
    return CopyPictureBytes(source->bytes, size, data);
}

HMETAFILE WINAPI SetMetaFileBitsEx(UINT size, const BYTE* data)
{
    size_t start = 0, length = 0;
    if (!CheckMetaFile(data, size, start, length)) return FailWith(ERROR_INVALID_DATA, static_cast<HMETAFILE>(nullptr));
    // Copies the caller's bytes without a placeable header and without anything behind the end
    // record, so the stored picture begins with its ordinary header.
    return AddMetaFile(std::vector<uint8_t>(data + start, data + start + length));
}

HMETAFILE WINAPI GetMetaFileW(LPCWSTR file)
{
    std::vector<uint8_t> bytes;
    if (!ReadPictureFile(file, bytes)) return nullptr;
    // A file goes through the same checks and trimming as bytes given directly.
    return SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
}

BOOL WINAPI PlayMetaFile(HDC dc, HMETAFILE metafile)
{
    MetaFileObject* source = FindMetaFile(metafile);
    if (!source || !FindDc(dc)) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // Without a rectangle the picture's own mapping records apply, on top of the mapping the
    // context has now.
    return PlayWindowsRecords(dc, source->bytes.data(), source->bytes.size(), nullptr) ? TRUE : FALSE;
}
