// Enhanced metafiles: recording contexts and the finished pictures. Records
// are written field by field, little-endian, so the bytes are the same on
// every machine and never depend on how a compiler lays out a struct.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/metafile_playback.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/saturate.h"
#include "platform/metafile.h"

namespace qvplatform::gdi {

namespace {

// Records drawing calls as enhanced metafile records and turns them into finished pictures held
// behind handles. A recording context owns a MetafileRecorder; the Record functions append to its
// record list between Begin and Finish and grow the bounds of what was drawn. CloseEnhMetaFile
// takes the recorder from its context, and Close puts a header in front and an end record behind,
// since sizes, counts and bounds are known only then. A recorder marked for the Windows format
// hands over its bare records instead. Pictures supplied as bytes or files pass CheckEnhMetaFile
// before they get a handle, and the header query and playback rely on that.
constexpr uint32_t kHeaderSize = 108; // with both header extensions
// Limit for the record list, a comment's data and a picture file read from disk. Point, character
// and pixel counts are held to an eighth of it, so their size in bytes can be worked out in 32
// bits without wrapping.
constexpr uint32_t kMaxBytes = 0x7FFFFFF0u;

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Overwrites four bytes that must already be in the buffer; it does not grow it. Finish uses it to
// fill the size slot that Begin left as zero.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
// The top byte is made unsigned before the shift, because a value of 0x80 or more would otherwise
// be shifted into the sign bit of an int.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Writes the text without a terminator and pads the whole buffer to a multiple of four. The
// padding matches a text's own length only when the buffer was aligned before the call, as it is
// after the fixed header and at the string offset in RecordText.
void PutText(std::vector<uint8_t>& out, const char16_t* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) Put16(out, static_cast<uint16_t>(text[i]));
    while (out.size() % 4) out.push_back(0);
}

struct EnhMetaFileObject : GdiObject {
    EnhMetaFileObject() : GdiObject(OBJ_ENHMETAFILE) {}
    std::vector<uint8_t> bytes; // the whole file, header first
};

// Returns a borrowed pointer into the object table, or null when the handle is not an enhanced
// metafile. The callers turn null into ERROR_INVALID_HANDLE.
EnhMetaFileObject* FindEnhMetaFile(HENHMETAFILE handle)
{
    return Find<EnhMetaFileObject>(reinterpret_cast<HGDIOBJ>(handle), OBJ_ENHMETAFILE);
}

// Takes the bytes as they are, without checking them. They must come from Close, from an existing
// picture or through CheckEnhMetaFile, since GetEnhMetaFileHeader reads the header from them with
// no size test.
HENHMETAFILE AddEnhMetaFile(std::vector<uint8_t> bytes)
{
    auto object = std::make_unique<EnhMetaFileObject>();
    object->bytes = std::move(bytes);
    return reinterpret_cast<HENHMETAFILE>(AddObject(std::move(object)));
}

// The stock objects are selected by their index, not created.
int StockIndex(HGDIOBJ object)
{
    for (int i = WHITE_BRUSH; i <= DC_PEN; ++i)
        if (GetStockObject(i) == object) return i;
    // -1 rather than 0 means "not stock", because 0 is the index of WHITE_BRUSH.
    return -1;
}

} // namespace

// Collects one recording until its context is closed. The context and the closing function share
// ownership, so the recorder can outlive the context long enough to be turned into bytes.
class MetafileRecorder {
public:
    std::vector<uint8_t> records; // every record after the header
    uint32_t count = 0;
    // Keyed by handle, so selecting an object a second time reuses its index and writes no second
    // creation record.
    std::map<HGDIOBJ, uint32_t> objects; // table index of each object created
    // Grows by one with each object RecordSelect adds. It is therefore also the number of table
    // slots including slot 0, and Close writes it as the header's handle count.
    uint32_t nextIndex = 1;             // index 0 is the metafile itself
    bool empty = true;
    // Means nothing while empty is true. Close takes 1 off the right and bottom edges when it
    // writes them to the header.
    RECT bounds{0, 0, 0, 0}; // device units, inclusive
    std::string path;        // empty: kept in memory
    bool frameGiven = false;
    RECT frame{0, 0, 0, 0};
    std::u16string description;
    SIZE device{0, 0};
    SIZE millimetres{0, 0};
    // Once set it stays set. Recording calls still return normally, and the error appears when the
    // context is closed, where no picture or record list is handed out.
    bool failed = false; // beyond what one file can hold
    bool windows = false; // records for a Windows metafile, converted when closed

    // Starts a record; Finish fills in its size.
    size_t Begin(DWORD type)
    {
        // An offset and not a pointer, because the vector may move its storage while the fields
        // are appended. Each Begin must be matched by one Finish before the next record starts, or
        // the size slot would stay zero or cover two records.
        const size_t at = records.size();
        Put32(records, type);
        Put32(records, 0);
        return at;
    }
    // Pads the record to a multiple of four, then writes the padded size into the slot four bytes
    // after the type. A comment of 5 bytes has 8 + 4 + 5 = 17 bytes and is stored as 20, so the
    // next record starts aligned.
    void Finish(size_t at)
    {
        while (records.size() % 4) records.push_back(0);
        Set32(records, at + 4, static_cast<uint32_t>(records.size() - at));
        if (records.size() > kMaxBytes) failed = true;
        ++count;
    }
    // Grows the bounds to cover r. An inverted box is dropped, and the first box replaces the
    // initial zeros; merging with them would pull the device origin into each picture's bounds.
    void Include(const RECT& r)
    {
        if (r.right < r.left || r.bottom < r.top) return;
        if (empty) {
            bounds = r;
            empty = false;
            return;
        }
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    // A shape's device box, widened by half the pen.
    void IncludeLogical(DcObject& dc, const RECT& box)
    {
        RECT r = RectToDevice(dc, box.left, box.top, box.right, box.bottom);
        int half = 0;
        // A null pen draws no outline, so it adds no margin whatever its width. The saturating
        // sums below keep shapes near the ends of the int range from wrapping to the other side.
        if (PenObject* pen = FindPen(dc.state.pen); pen && pen->Style() != PS_NULL)
            half = SaturateToInt(LogicalToDeviceLength(dc, pen->width) / 2);
        Include({SubSat(r.left, half), SubSat(r.top, half), AddSat(r.right, half), AddSat(r.bottom, half)});
    }
    static void PutRect(std::vector<uint8_t>& out, const RECT& r)
    {
        Put32(out, static_cast<uint32_t>(r.left));
        Put32(out, static_cast<uint32_t>(r.top));
        Put32(out, static_cast<uint32_t>(r.right));
        Put32(out, static_cast<uint32_t>(r.bottom));
    }
    void CreateRecord(HGDIOBJ object, uint32_t index);
    std::vector<uint8_t> Close() const;
};

// Returns null for an unknown handle and for a context of another kind, so a caller can use it to
// ask whether a call has to be recorded. The pointer belongs to the context and is gone after
// RemoveDc, unless the shared pointer was copied first.
MetafileRecorder* RecorderOf(HDC handle)
{
    DcObject* dc = FindDc(handle);
    return dc && dc->kind == DcKind::Metafile ? dc->recorder.get() : nullptr;
}

// Writes a record made up of 32-bit fields and leaves the bounds alone. A caller that draws must
// include its own box, as RecordLineTo does.
void RecordFields(MetafileRecorder& r, DWORD type, std::initializer_list<int32_t> fields)
{
    const size_t at = r.Begin(type);
    for (int32_t f : fields) Put32(r.records, static_cast<uint32_t>(f));
    r.Finish(at);
}

// Writes a shape given by a box, with further fields such as corner sizes after it. The record
// keeps the corners in the caller's order; they are sorted only for the bounds, because Include
// would drop a reversed box.
void RecordBox(MetafileRecorder& r, DcObject& dc, DWORD type, const RECT& box, std::initializer_list<int32_t> more)
{
    const size_t at = r.Begin(type);
    MetafileRecorder::PutRect(r.records, box);
    for (int32_t f : more) Put32(r.records, static_cast<uint32_t>(f));
    r.Finish(at);
    r.IncludeLogical(dc, {std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
                          std::max(box.top, box.bottom)});
}

void RecordLineTo(MetafileRecorder& r, DcObject& dc, POINT from, POINT to)
{
    RecordFields(r, EMR_LINETO, {to.x, to.y});
    r.IncludeLogical(dc, {std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y)});
}

// Writes a run of points, or several shapes when the type is a poly-poly one. The counts array is
// read in both cases, so a single shape passes one count and shapes = 1; points must hold the sum
// of the counts.
void RecordPoly(MetafileRecorder& r, DcObject& dc, DWORD type, const POINT* points, const DWORD* counts, DWORD shapes)
{
    // Summed in 64 bits so that large counts cannot wrap past the limit below. Nothing to draw
    // leaves no record and also keeps points[0] from being read.
    uint64_t total = 0;
    for (DWORD i = 0; i < shapes; ++i) total += counts[i];
    if (total == 0) return;
    if (total > kMaxBytes / 8) {
        r.failed = true;
        return;
    }
    RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (uint64_t i = 1; i < total; ++i) {
        box.left = std::min(box.left, points[i].x);
        box.top = std::min(box.top, points[i].y);
        box.right = std::max(box.right, points[i].x);
        box.bottom = std::max(box.bottom, points[i].y);
    }
    // The record's bounds are logical, inclusive.
    const size_t at = r.Begin(type);
    MetafileRecorder::PutRect(r.records, box);
    // These two types carry the number of shapes before the total and the count of each shape
    // after it. For shapes of 3 and 4 points the fields are 2, 7, 3, 4 and then seven points.
    const bool several = type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYGON;
    if (several) Put32(r.records, shapes);
    Put32(r.records, static_cast<uint32_t>(total));
    if (several)
        for (DWORD i = 0; i < shapes; ++i) Put32(r.records, counts[i]);
    for (uint64_t i = 0; i < total; ++i) {
        Put32(r.records, static_cast<uint32_t>(points[i].x));
        Put32(r.records, static_cast<uint32_t>(points[i].y));
    }
    r.Finish(at);
    // This type draws on from the current position, which is not among the points. The record's
    // own box is already written without it, but the picture's bounds need the first segment too.
    // The position must still be the old one when this function runs.
    if (type == EMR_POLYLINETO) {
        const POINT from = dc.state.position;
        box.left = std::min(box.left, from.x), box.top = std::min(box.top, from.y);
        box.right = std::max(box.right, from.x), box.bottom = std::max(box.bottom, from.y);
    }
    r.IncludeLogical(dc, box);
}

// Writes the record that creates a pen, brush or font under the given table index. Other objects
// write nothing, so RecordSelect filters them out before it gives away an index.
void MetafileRecorder::CreateRecord(HGDIOBJ object, uint32_t index)
{
    if (PenObject* pen = FindPen(object)) {
        if (!pen->extended) {
            const size_t at = Begin(EMR_CREATEPEN);
            Put32(records, index);
            Put32(records, pen->style);
            // The width is stored as a point whose x holds the width; the y that follows is
            // written as zero.
            Put32(records, static_cast<uint32_t>(pen->width));
            Put32(records, 0);
            Put32(records, pen->colour);
            Finish(at);
            return;
        }
        const size_t at = Begin(EMR_EXTCREATEPEN);
        Put32(records, index);
        for (int i = 0; i < 4; ++i) Put32(records, 0); // no brush bitmap
        Put32(records, pen->style);
        Put32(records, static_cast<uint32_t>(pen->width));
        Put32(records, BS_SOLID);
        Put32(records, pen->colour);
        Put32(records, 0);
        // The number of dash entries comes first, so a pen without its own dashes ends with a zero
        // here and no entries.
        Put32(records, static_cast<uint32_t>(pen->userStyle.size()));
        for (DWORD entry : pen->userStyle) Put32(records, entry);
        Finish(at);
        return;
    }
    if (BrushObject* brush = FindBrush(object)) {
        if (brush->style == BS_PATTERN && brush->pattern) {
            // The pattern as a 32-bit bottom-up device-independent bitmap.
            const PixelBuffer& p = *brush->pattern;
            const size_t at = Begin(EMR_CREATEDIBPATTERNBRUSHPT);
            Put32(records, index);
            Put32(records, DIB_RGB_COLORS);
            // Offsets count from the start of the record: 8 bytes of type and size, index, usage
            // and four offset or size fields make 32. The 40-byte bitmap header follows, so the
            // pixels start at 32 + 40 = 72.
            Put32(records, 32);     // offBmi
            Put32(records, 40);     // cbBmi
            Put32(records, 72);     // offBits
            Put32(records, static_cast<uint32_t>(p.width * p.height * 4));
            Put32(records, 40);
            Put32(records, static_cast<uint32_t>(p.width));
            Put32(records, static_cast<uint32_t>(p.height));
            Put16(records, 1);
            Put16(records, 32);
            Put32(records, BI_RGB);
            Put32(records, static_cast<uint32_t>(p.width * p.height * 4));
            for (int i = 0; i < 4; ++i) Put32(records, 0);
            for (int y = p.height - 1; y >= 0; --y)
                for (int x = 0; x < p.width; ++x) {
                    const COLORREF c = p.ColourOf(p.Get(x, y));
                    // A COLORREF holds red in its lowest byte, while a 32-bit bitmap pixel holds
                    // blue there, so the two are swapped. Pure red goes from 0x000000FF to
                    // 0x00FF0000.
                    Put32(records, (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
                }
            Finish(at);
            return;
        }
        const size_t at = Begin(EMR_CREATEBRUSHINDIRECT);
        Put32(records, index);
        // A style other than hatched or null is written as solid in the brush's colour. That
        // includes a pattern brush that has no pattern pixels.
        Put32(records, brush->style == BS_HATCHED ? BS_HATCHED : brush->style == BS_NULL ? BS_NULL : BS_SOLID);
        Put32(records, brush->colour);
        Put32(records, brush->style == BS_HATCHED ? static_cast<uint32_t>(brush->hatch) : 0);
        Finish(at);
        return;
    }
    if (FontObject* font = FindFont(object)) {
        const LOGFONTW& f = font->logFont;
        const size_t at = Begin(EMR_EXTCREATEFONTINDIRECTW);
        Put32(records, index);
        for (LONG v : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight})
            Put32(records, static_cast<uint32_t>(v));
        for (BYTE b : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                       f.lfQuality, f.lfPitchAndFamily})
            records.push_back(b);
        for (int i = 0; i < LF_FACESIZE; ++i) Put16(records, static_cast<uint16_t>(f.lfFaceName[i]));
        Finish(at);
    }
}

// Writes the selection of an object, creating it in the picture's table first if this recording
// has not met it. The first two new objects get indexes 1 and 2, and nextIndex is then 3.
void RecordSelect(MetafileRecorder& r, HGDIOBJ object)
{
    uint32_t index = 0;
    if (const int stock = StockIndex(object); stock >= 0) {
        // The high bit tells a reader that the rest is a stock index and not a table index.
        // BLACK_PEN, stock object 7, is written as 0x80000007, and no creation record is needed.
        index = ENHMETA_STOCK_OBJECT | static_cast<uint32_t>(stock);
    } else if (auto it = r.objects.find(object); it != r.objects.end()) {
        index = it->second;
    } else {
        if (!FindPen(object) && !FindBrush(object) && !FindFont(object)) return; // bitmaps and regions are not table objects
        index = r.nextIndex++;
        r.objects.emplace(object, index);
        // The creation record has to come before the selection below, because a reader plays the
        // records in order and must find the index filled.
        r.CreateRecord(object, index);
    }
    RecordFields(r, EMR_SELECTOBJECT, {static_cast<int32_t>(index)});
}

// Writes a text with its position, options, optional rectangle and one advance per character.
// Given spacing is stored unchanged; otherwise the advances are measured with the font of the
// context behind handle, which should be the same context as dc.
void RecordText(MetafileRecorder& r, DcObject& dc, HDC handle, int x, int y, UINT options, const RECT* rect,
                const char16_t* text, UINT length, const INT* spacing)
{
    if (length > kMaxBytes / 8) {
        r.failed = true;
        return;
    }
    // Every character's advance is stored so that a reader draws the text
    // in the width it had here.
    std::vector<INT> advances(length, 0);
    SIZE extent{0, 0};
    if (spacing) {
        std::copy(spacing, spacing + length, advances.begin());
        for (INT a : advances) extent.cx = AddSat(extent.cx, a);
        TEXTMETRICW tm{};
        if (GetTextMetricsW(handle, &tm)) extent.cy = tm.tmHeight;
    } else if (length > 0) {
        std::vector<INT> ends(length, 0);
        INT fit = 0;
        if (GetTextExtentExPointW(handle, text, static_cast<int>(length), INT_MAX, &fit, ends.data(), &extent))
            for (UINT i = 0; i < length; ++i) advances[i] = ends[i] - (i ? ends[i - 1] : 0);
    }
    // Without a rectangle an inverted box is stored, which reads as empty under inclusive edges.
    const RECT box = rect ? *rect : RECT{0, 0, -1, -1};
    const size_t at = r.Begin(EMR_EXTTEXTOUTW);
    const RECT bounds{x, y, AddSat(x, extent.cx), AddSat(y, extent.cy)};
    MetafileRecorder::PutRect(r.records, bounds);
    Put32(r.records, 1); // GM_COMPATIBLE
    Put32(r.records, 0); // exScale, eyScale: unused in that mode
    Put32(r.records, 0);
    Put32(r.records, static_cast<uint32_t>(x));
    Put32(r.records, static_cast<uint32_t>(y));
    Put32(r.records, length);
    // The fields before the text take 76 bytes. The advances follow the text after its padding: 5
    // characters take 10 bytes, padded to 12, so they start at 88. Adding a field above the text
    // means changing this number.
    const uint32_t offString = 76;
    const uint32_t offDx = offString + ((length * 2 + 3) & ~3u);
    Put32(r.records, offString);
    Put32(r.records, options);
    MetafileRecorder::PutRect(r.records, box);
    Put32(r.records, offDx);
    PutText(r.records, text, length);
    for (INT a : advances) Put32(r.records, static_cast<uint32_t>(a));
    r.Finish(at);
    // Text without extent does not grow the bounds. An opaque rectangle is painted even where
    // there is no text, so it is added separately.
    if (extent.cx > 0 || extent.cy > 0) r.IncludeLogical(dc, bounds);
    if (rect && (options & ETO_OPAQUE)) r.IncludeLogical(dc, *rect);
}

// Writes a stretched block of pixels. The right and bottom members of dest hold the width and
// height of the destination, not its far edges. The source block may reach past the buffer; if no
// part of it lies inside, nothing is recorded.
void RecordDib(MetafileRecorder& r, DcObject& dc, const RECT& dest, const PixelBuffer& p, int left, int top, int width,
               int height, DWORD rop)
{
    // Only the pixels inside the buffer are stored, always as 32-bit rows
    // from the bottom up, which every reader takes.
    const int l = std::max(0, left), t = std::max(0, top);
    const int rgt = std::min(p.width, AddSat(left, std::max(0, width))), btm = std::min(p.height, AddSat(top, std::max(0, height)));
    if (rgt <= l || btm <= t) return;
    const uint32_t w = static_cast<uint32_t>(rgt - l), h = static_cast<uint32_t>(btm - t);
    // Multiplied in 64 bits, since two 32-bit sides could wrap. Below this limit w * h * 4 fits
    // the 32-bit size fields.
    if (static_cast<uint64_t>(w) * h > kMaxBytes / 8) {
        r.failed = true;
        return;
    }
    const size_t at = r.Begin(EMR_STRETCHDIBITS);
    MetafileRecorder::PutRect(r.records, {dest.left, dest.top, AddSat(dest.left, dest.right - 1LL), AddSat(dest.top, dest.bottom - 1LL)});
    // Destination units per source pixel, taken from the block as asked for and not from the
    // clipped part. With left = -2, width 10 and a destination 20 wide the scale is 2: the stored
    // pixels start at column 0, so the destination moves right by 4 and the 8 remaining columns
    // cover 16.
    const double sx = dest.right / static_cast<double>(std::max(1, width)), sy = dest.bottom / static_cast<double>(std::max(1, height));
    Put32(r.records, static_cast<uint32_t>(SaturateToInt(dest.left + std::round((l - left) * sx))));
    Put32(r.records, static_cast<uint32_t>(SaturateToInt(dest.top + std::round((t - top) * sy))));
    Put32(r.records, 0); // the stored pixels start at the block's corner
    Put32(r.records, 0);
    Put32(r.records, w);
    Put32(r.records, h);
    // The record's fields take 80 bytes and the bitmap header 40, which puts the pixels at 120.
    Put32(r.records, 80); // offBmiSrc
    Put32(r.records, 40); // cbBmiSrc
    Put32(r.records, 120); // offBitsSrc
    Put32(r.records, w * h * 4);
    Put32(r.records, DIB_RGB_COLORS);
    Put32(r.records, rop);
    // The destination keeps the share of the box the stored pixels cover.
    Put32(r.records, static_cast<uint32_t>(SaturateToInt(std::round(w * sx))));
    Put32(r.records, static_cast<uint32_t>(SaturateToInt(std::round(h * sy))));
    Put32(r.records, 40);
    Put32(r.records, w);
    Put32(r.records, h);
    Put16(r.records, 1);
    Put16(r.records, 32);
    Put32(r.records, BI_RGB);
    Put32(r.records, w * h * 4);
    for (int i = 0; i < 4; ++i) Put32(r.records, 0);
    for (int y = btm - 1; y >= t; --y)
        for (int x = l; x < rgt; ++x) {
            const COLORREF c = p.ColourOf(p.Get(x, y));
            Put32(r.records, (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
        }
    r.Finish(at);
    r.IncludeLogical(dc, {dest.left, dest.top, AddSat(dest.left, dest.right), AddSat(dest.top, dest.bottom)});
}

// Builds the finished file in the order header, description, records, end record. It changes
// nothing in the recorder and does not look at failed, so the caller has to test that first.
std::vector<uint8_t> MetafileRecorder::Close() const
{
    std::vector<uint8_t> out;
    RECT b = empty ? RECT{0, 0, -1, -1} : RECT{bounds.left, bounds.top, SubSat(bounds.right, 1), SubSat(bounds.bottom, 1)};
    RECT f = frame;
    if (!frameGiven) {
        // The frame of what was drawn, from the reference's pixels to 0.01 mm.
        auto toX = [&](int v) { return MulDiv(v, millimetres.cx * 100, std::max<LONG>(device.cx, 1)); };
        auto toY = [&](int v) { return MulDiv(v, millimetres.cy * 100, std::max<LONG>(device.cy, 1)); };
        f = empty ? RECT{0, 0, -1, -1} : RECT{toX(bounds.left), toY(bounds.top), SubSat(toX(bounds.right), 1), SubSat(toY(bounds.bottom), 1)};
    }
    // Two bytes per character, rounded up to four, to match the padding PutText adds. The header
    // size and the total below are written before the text, so the two roundings must agree.
    const uint32_t descriptionBytes = static_cast<uint32_t>((description.size() * 2 + 3) & ~size_t{3});
    const uint32_t headerSize = kHeaderSize + descriptionBytes;
    constexpr uint32_t eofSize = 20;
    Put32(out, EMR_HEADER);
    Put32(out, headerSize);
    PutRect(out, b);
    PutRect(out, f);
    Put32(out, ENHMETA_SIGNATURE);
    Put32(out, 0x00010000);
    Put32(out, static_cast<uint32_t>(headerSize + records.size() + eofSize));
    // The two extra records are the header and the end record, which do not go through Finish.
    Put32(out, count + 2);
    // The field has 16 bits, so a larger table is written as 65535 instead of wrapping to a small
    // number.
    Put16(out, static_cast<uint16_t>(std::min<uint32_t>(nextIndex, 0xFFFF)));
    Put16(out, 0);
    Put32(out, static_cast<uint32_t>(description.size()));
    Put32(out, description.empty() ? 0 : kHeaderSize);
    Put32(out, 0); // no palette
    Put32(out, static_cast<uint32_t>(device.cx));
    Put32(out, static_cast<uint32_t>(device.cy));
    Put32(out, static_cast<uint32_t>(millimetres.cx));
    Put32(out, static_cast<uint32_t>(millimetres.cy));
    Put32(out, 0); // no pixel format
    Put32(out, 0);
    Put32(out, 0); // not OpenGL
    Put32(out, static_cast<uint32_t>(millimetres.cx * 1000));
    Put32(out, static_cast<uint32_t>(millimetres.cy * 1000));
    PutText(out, description.data(), description.size());
    out.insert(out.end(), records.begin(), records.end());
    Put32(out, EMR_EOF);
    Put32(out, eofSize);
    Put32(out, 0);  // nPalEntries
    Put32(out, 16); // offPalEntries
    // The end record repeats its size as its last field, so that it can be found from the end of
    // the file.
    Put32(out, eofSize);
    return out;
}

// A picture's bytes are taken only when its records fit inside them; later
// readers may then walk the records without checking the sizes again.
bool CheckEnhMetaFile(const uint8_t* data, size_t size, size_t& length)
{
    // 88 bytes is the header without its extensions, the smallest accepted. The test comes first
    // because the signature and total are read at fixed offsets inside it.
    if (!data || size < 88) return false;
    if (Get32(data) != EMR_HEADER || Get32(data + 40) != ENHMETA_SIGNATURE) return false;
    const uint32_t headerSize = Get32(data + 4);
    const uint32_t total = Get32(data + 48);
    if (headerSize < 88 || headerSize % 4 || total > size || total < headerSize || total % 4) return false;
    // The walk starts with the header itself as the first record, so its size is tested like the
    // others.
    size_t at = 0;
    while (at < total) {
        if (total - at < 8) return false;
        const uint32_t type = Get32(data + at);
        const uint32_t recordSize = Get32(data + at + 4);
        // A size under 8 could not hold type and size, and a zero would keep the loop in place.
        // Comparing with total - at, rather than adding to at, avoids a sum that could wrap.
        if (recordSize < 8 || recordSize % 4 || recordSize > total - at) return false;
        at += recordSize;
        if (type == EMR_EOF) break;
    }
    // The length ends with the end record if there is one, so bytes after it are not kept by
    // SetEnhMetaFileBits.
    length = at;
    return true;
}

} // namespace qvplatform::gdi

using namespace qvplatform;
using namespace qvplatform::gdi;

namespace qvplatform::gdi {

namespace {

// Makes a recorder with the pixel and millimetre size of the reference, or of a temporary screen
// context when there is none. The sizes are copied, so the reference is not needed later. It
// returns null without setting an error, which the callers do.
std::shared_ptr<MetafileRecorder> NewRecorder(HDC reference)
{
    HDC screen = reference ? nullptr : CreateCompatibleDC(nullptr);
    HDC ref = reference ? reference : screen;
    auto recorder = std::make_shared<MetafileRecorder>();
    recorder->device = {GetDeviceCaps(ref, HORZRES), GetDeviceCaps(ref, VERTRES)};
    recorder->millimetres = {GetDeviceCaps(ref, HORZSIZE), GetDeviceCaps(ref, VERTSIZE)};
    if (screen) DeleteDC(screen);
    // Close scales by these sizes, and a zero or negative one would give a meaningless frame.
    if (recorder->device.cx <= 0 || recorder->device.cy <= 0 || recorder->millimetres.cx <= 0 || recorder->millimetres.cy <= 0)
        return nullptr;
    return recorder;
}

HDC AddRecordingDc(std::shared_ptr<MetafileRecorder> recorder)
{
    auto dc = std::make_unique<DcObject>();
    dc->kind = DcKind::Metafile;
    dc->deviceSize = recorder->device;
    // Read before the recorder is moved away, as the local pointer is empty afterwards.
    const bool windows = recorder->windows;
    dc->recorder = std::move(recorder);
    HDC handle = AddDc(std::move(dc));
    if (windows) FindDc(handle)->type = OBJ_METADC;
    return handle;
}

} // namespace

HDC CreateWindowsRecordingDc()
{
    std::shared_ptr<MetafileRecorder> recorder = NewRecorder(nullptr);
    if (!recorder) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HDC>(nullptr));
    recorder->windows = true;
    return AddRecordingDc(std::move(recorder));
}

bool RecordsWindowsFormat(HDC dc)
{
    MetafileRecorder* recorder = RecorderOf(dc);
    return recorder && recorder->windows;
}

// Ends the context and moves its records out without header or end record. The context is gone
// even when the recording failed; records is then left untouched.
bool CloseWindowsRecordingDc(HDC dc, std::vector<uint8_t>& records)
{
    if (!RecordsWindowsFormat(dc)) return FailWith(ERROR_INVALID_HANDLE, false);
    // This copy keeps the recorder alive, since RemoveDc drops the context's own share.
    std::shared_ptr<MetafileRecorder> owned = FindDc(dc)->recorder;
    RemoveDc(dc);
    if (owned->failed) return FailWith(ERROR_NOT_ENOUGH_MEMORY, false);
    records = std::move(owned->records);
    return true;
}


// Reads a whole file into bytes without looking at its contents. An empty file succeeds with no
// bytes and is left for the caller's check to refuse. After a read error bytes may hold part of
// the data.
bool ReadPictureFile(LPCWSTR file, std::vector<uint8_t>& bytes)
{
    if (!file || !*file) return FailWith(ERROR_INVALID_PARAMETER, false);
    std::ifstream in(ToLinuxPath(file), std::ios::binary);
    if (!in) return FailWith(ERROR_FILE_NOT_FOUND, false);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > static_cast<std::streamoff>(kMaxBytes)) return FailWith(ERROR_INVALID_DATA, false);
    in.seekg(0);
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (!in) return FailWith(ERROR_READ_FAULT, false);
    return true;
}

// The name must not be null; CopyEnhMetaFileW tests that before calling.
bool WritePictureFile(LPCWSTR file, const std::vector<uint8_t>& bytes)
{
    if (!*file) return FailWith(ERROR_INVALID_PARAMETER, false);
    if (!WriteFileAtomically(ToLinuxPath(file), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return FailWith(ErrorFromErrno(errno), false);
    return true;
}

// Null data asks for the size needed. Otherwise the whole picture is copied and its size returned;
// a larger buffer is fine, and 0 means failure.
UINT CopyPictureBytes(const std::vector<uint8_t>& bytes, UINT size, void* data)
{
    const UINT total = static_cast<UINT>(bytes.size());
    if (!data) return total;
    // A cut-off copy would look like a picture and not be one.
    if (size < total) return FailWith(ERROR_INSUFFICIENT_BUFFER, 0u);
    std::memcpy(data, bytes.data(), total);
    return total;
}

} // namespace qvplatform::gdi

// Starts a recording and returns its context. The file name is only noted here; the file is
// written when the recording is closed. A null name keeps the picture in memory, while an empty
// one is an error.
HDC WINAPI CreateEnhMetaFileW(HDC reference, LPCWSTR file, const RECT* frame, LPCWSTR description)
{
    if (reference && !FindDc(reference)) return FailWith(ERROR_INVALID_HANDLE, static_cast<HDC>(nullptr));
    std::shared_ptr<MetafileRecorder> recorder = NewRecorder(reference);
    if (!recorder) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HDC>(nullptr));
    if (file) {
        if (!*file) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HDC>(nullptr));
        recorder->path = ToLinuxPath(file);
    }
    if (frame) {
        recorder->frameGiven = true;
        recorder->frame = *frame;
    }
    if (description) {
        // Two strings, each with its null, and a final null.
        size_t n = 0;
        while (description[n] || description[n + 1]) ++n;
        recorder->description.assign(description, n + 2);
    }
    return AddRecordingDc(std::move(recorder));
}

// Ends the recording and returns the picture. The context is removed before anything can fail, so
// after an error past the handle check the recording is lost and the handle must not be used
// again.
HENHMETAFILE WINAPI CloseEnhMetaFile(HDC handle)
{
    MetafileRecorder* recorder = RecorderOf(handle);
    if (!recorder || recorder->windows) return FailWith(ERROR_INVALID_HANDLE, static_cast<HENHMETAFILE>(nullptr));
    std::shared_ptr<MetafileRecorder> owned = FindDc(handle)->recorder;
    RemoveDc(handle);
    if (owned->failed) return FailWith(ERROR_NOT_ENOUGH_MEMORY, static_cast<HENHMETAFILE>(nullptr));
    std::vector<uint8_t> bytes = owned->Close();
    // The file is written before the object is made, so a failed write leaves no handle behind.
    if (!owned->path.empty() &&
        !WriteFileAtomically(owned->path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return FailWith(ErrorFromErrno(errno), static_cast<HENHMETAFILE>(nullptr));
    return AddEnhMetaFile(std::move(bytes));
}

BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE metafile)
{
    if (!FindEnhMetaFile(metafile)) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    return DeleteObject(reinterpret_cast<HGDIOBJ>(metafile));
}

// The new handle has its own copy of the bytes, so either picture can be deleted without harm to
// the other. If a file is named and cannot be written, no copy is made.
HENHMETAFILE WINAPI CopyEnhMetaFileW(HENHMETAFILE metafile, LPCWSTR file)
{
    EnhMetaFileObject* source = FindEnhMetaFile(metafile);
    if (!source) return FailWith(ERROR_INVALID_HANDLE, static_cast<HENHMETAFILE>(nullptr));
    if (file && !WritePictureFile(file, source->bytes)) return nullptr;
    return AddEnhMetaFile(source->bytes);
}

UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data)
{
    EnhMetaFileObject* source = FindEnhMetaFile(metafile);
    if (!source) return FailWith(ERROR_INVALID_HANDLE, 0u);
    return CopyPictureBytes(source->bytes, size, data);
}

// Copies the checked part of data, so the caller keeps its buffer and may free it afterwards.
HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT size, const BYTE* data)
{
    size_t length = 0;
    if (!CheckEnhMetaFile(data, size, length)) return FailWith(ERROR_INVALID_DATA, static_cast<HENHMETAFILE>(nullptr));
    return AddEnhMetaFile(std::vector<uint8_t>(data, data + length));
}

HENHMETAFILE WINAPI GetEnhMetaFileW(LPCWSTR file)
{
    std::vector<uint8_t> bytes;
    if (!ReadPictureFile(file, bytes)) return nullptr;
    return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}

// Returns the header's size when header is null, otherwise fills it and returns the bytes written.
// The fields are decoded one at a time from their stored offsets, which keeps the result
// independent of the machine's byte order.
UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, LPENHMETAHEADER header)
{
    EnhMetaFileObject* source = FindEnhMetaFile(metafile);
    if (!source) return FailWith(ERROR_INVALID_HANDLE, 0u);
    const uint8_t* p = source->bytes.data();
    // The stored header size includes the description, so it is cut to the struct. An older
    // 88-byte header gives 88, and a caller with a buffer of that size is served.
    const UINT stored = std::min<UINT>(Get32(p + 4), sizeof(ENHMETAHEADER));
    if (!header) return stored;
    if (size < stored) return FailWith(ERROR_INSUFFICIENT_BUFFER, 0u);
    // Fields past the stored header (older files) read as zero.
    uint8_t raw[kHeaderSize] = {};
    std::memcpy(raw, p, std::min<size_t>(Get32(p + 4), kHeaderSize));
    ENHMETAHEADER h{};
    auto l = [&](size_t at) { return static_cast<LONG>(Get32(raw + at)); };
    h.iType = Get32(raw);
    h.nSize = Get32(raw + 4);
    h.rclBounds = {l(8), l(12), l(16), l(20)};
    h.rclFrame = {l(24), l(28), l(32), l(36)};
    h.dSignature = Get32(raw + 40);
    h.nVersion = Get32(raw + 44);
    h.nBytes = Get32(raw + 48);
    h.nRecords = Get32(raw + 52);
    h.nHandles = Get16(raw + 56);
    h.sReserved = Get16(raw + 58);
    h.nDescription = Get32(raw + 60);
    h.offDescription = Get32(raw + 64);
    h.nPalEntries = Get32(raw + 68);
    h.szlDevice = {l(72), l(76)};
    h.szlMillimeters = {l(80), l(84)};
    h.cbPixelFormat = Get32(raw + 88);
    h.offPixelFormat = Get32(raw + 92);
    h.bOpenGL = Get32(raw + 96);
    h.szlMicrometers = {l(100), l(104)};
    // Only the first stored bytes of the full struct are copied, because the caller's buffer may
    // be no larger than that.
    std::memcpy(header, &h, stored);
    return stored;
}

// Adds the caller's bytes to the recording as they are. The stored size is the unpadded one, so a
// reader can tell the data from the padding. The bounds do not change, as a comment draws nothing.
BOOL WINAPI GdiComment(HDC handle, UINT size, const BYTE* data)
{
    if (size > 0 && !data) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (!FindDc(handle)) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    MetafileRecorder* recorder = RecorderOf(handle);
    // Other contexts have nowhere to keep a comment and ignore it.
    if (!recorder) return TRUE;
    if (size > kMaxBytes) return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    const size_t at = recorder->Begin(EMR_GDICOMMENT);
    Put32(recorder->records, size);
    recorder->records.insert(recorder->records.end(), data, data + size);
    recorder->Finish(at);
    return TRUE;
}

// Plays the picture into rect, given in the context's logical units and turned into device units
// first. The corners are passed on in the order they map to, so a mirrored rectangle stays
// mirrored.
BOOL WINAPI PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect)
{
    EnhMetaFileObject* source = FindEnhMetaFile(metafile);
    if (!source || !FindDc(dc)) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (!rect) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    LPtoDP(dc, corners, 2);
    const RECT device{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return PlayEnhancedRecords(dc, source->bytes.data(), source->bytes.size(), device) ? TRUE : FALSE;
}
