/*
 * Carries graph objects between their in-memory records and two outside forms: a tagged record
 * stream in the document's storage, and a block of fixed-size records on the clipboard. The stream
 * side works on the stored list: writing walks it from head to tail, and reading builds one object
 * at a time from the records between a start and an end tag, then links it at the tail, so the
 * order survives. The clipboard side works on the live list and one window's selection. Its
 * coordinates pass through device pixels to plot fractions on copy and back to the target graph's
 * axes on paste.
 */
#include "app/graphs/graph_objects_stream.h"

#include <cstring>
#include <map>
#include <utility>

#include "app/base/code_page.h"
#include "app/base/fonts.h"
#include "app/base/messages.h"
#include "app/base/storage_stream.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_objects.h"
#include "platform/clipboard.h"
#include "platform/memory.h"
#include "platform/user.h"
#include "support/dialog_helpers.h"

namespace {

// The numbers are the file format, so an existing one must keep its value and meaning.
// kTagAnsiText, kTagAnsiFont and kTagArrows are only read; WriteObject stores the same facts under
// kTagText, kTagFont and the two separate arrow tags.
enum StreamTag : uint16_t {
    kTagVersion = 1,
    kTagObjectStart = 1000,
    kTagCoordinateVersion = 1010,
    kTagAnalysisId = 1100,
    kTagItemKind = 1110,
    kTagId = 1120,
    kTagKind = 1130,
    kTagX1 = 1200,
    kTagY1 = 1205,
    kTagX2 = 1210,
    kTagY2 = 1215,
    kTagAnsiText = 1300,
    kTagText = 1301,
    kTagTextColour = 1400,
    kTagOutlineColour = 1410,
    kTagLineWidth = 1415,
    kTagFillColour = 1420,
    kTagFillPattern = 1425,
    kTagSizeCode = 1430,
    kTagRotation = 1440,
    kTagAlignment = 1450,
    kTagLineStyle = 1460,
    kTagArrows = 1470,
    kTagStartArrow = 1472,
    kTagEndArrow = 1474,
    kTagFitToText = 1480,
    kTagAnsiFont = 1490,
    kTagFont = 1491,
    kTagNew = 1500,
    kTagBehindGraph = 1520,
    kTagObjectEnd = 8900,
    kTagEnd = 9000,
};

constexpr uint32_t kStreamVersion = 1;
// Two bytes for each text unit, 1,024 in all. It also sizes the reader's scratch buffer, so no
// fixed-length field may be longer than this.
constexpr uint32_t kTextFieldBytes = 2 * kGraphObjectTextCapacity;
constexpr uint32_t kAnsiTextFieldBytes = kGraphObjectTextCapacity;
// All graphs of a document together: a file can name far more analyses
// than any document holds, each with a graph's worth of objects.
constexpr uint32_t kMaximumStoredObjects = 100000;

// --- writing ------------------------------------------------------------------------
class RecordWriter {
public:
    explicit RecordWriter(StorageStream* stream) : stream_(stream) {}
    // A record is a 4-byte header, length first and then tag, both 16-bit little-endian, followed
    // by the data. Tag 1000 with 4 data bytes starts 04 00 E8 03. The length must fit in 16 bits;
    // the longest here is a full text of 1,024 bytes. A short write only clears ok_ and writing
    // goes on, so the caller must ask ok() at the end.
    void Bytes(uint16_t tag, const void* data, uint32_t n)
    {
        uint8_t header[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(tag),
                             static_cast<uint8_t>(tag >> 8)};
        if (WriteStreamBytes(stream_, header, 4) != 4) ok_ = false;
        if (n > 0 && WriteStreamBytes(stream_, data, n) != n) ok_ = false;
    }
    void U32(uint16_t tag, uint32_t v)
    {
        uint8_t b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
        Bytes(tag, b, 4);
    }
    void I32(uint16_t tag, int32_t v) { U32(tag, static_cast<uint32_t>(v)); }
    void U16(uint16_t tag, uint16_t v)
    {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Bytes(tag, b, 2);
    }
    void U8(uint16_t tag, uint8_t v) { Bytes(tag, &v, 1); }
    void F64(uint16_t tag, double v)
    {
        uint64_t bits = 0;
        // The bit pattern is stored, not a converted number, so a double comes back exactly as it
        // was.
        std::memcpy(&bits, &v, 8);
        uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
        Bytes(tag, b, 8);
    }
    bool ok() const { return ok_; }

private:
    StorageStream* stream_;
    bool ok_ = true;
};

// The start record must come first and the end record last: the reader creates the object at the
// one and files it at the other. Links, owner, selection and the device rectangles are left out,
// as they mean something only while a window shows the object.
void WriteObject(RecordWriter& out, const GraphObject& o)
{
    out.U32(kTagObjectStart, 0);
    out.I32(kTagCoordinateVersion, o.coordinateVersion);
    out.U32(kTagAnalysisId, o.analysisId);
    out.U16(kTagItemKind, o.itemKind);
    uint8_t guid[16];
    WriteGuidBytes(o.id, guid);
    out.Bytes(kTagId, guid, 16);
    out.U32(kTagKind, o.kind);
    out.F64(kTagX1, o.x1);
    out.F64(kTagY1, o.y1);
    out.F64(kTagX2, o.x2);
    out.F64(kTagY2, o.y2);
    const WideView text = GraphObjectText(o);
    // An empty text writes no record; the reader starts from a zeroed object, so it comes back
    // empty. A text of all 512 units is written without a terminator, since the record's length
    // gives its end.
    if (const uint32_t n = text.length(); n > 0) {
        uint8_t bytes[kTextFieldBytes];
        for (uint32_t i = 0; i < n; ++i) {
            bytes[2 * i] = static_cast<uint8_t>(o.text[i]);
            bytes[2 * i + 1] = static_cast<uint8_t>(o.text[i] >> 8);
        }
        out.Bytes(kTagText, bytes, 2 * n);
    }
    out.I32(kTagTextColour, o.textColour);
    out.I32(kTagOutlineColour, o.outlineColour);
    out.I32(kTagLineWidth, o.lineWidth);
    out.I32(kTagFillColour, o.fillColour);
    out.I32(kTagFillPattern, o.fillPattern);
    out.I32(kTagSizeCode, o.sizeCode);
    out.I32(kTagRotation, o.rotation);
    out.I32(kTagAlignment, o.alignment);
    out.I32(kTagLineStyle, o.lineStyle);
    out.I32(kTagStartArrow, o.startArrow);
    out.I32(kTagEndArrow, o.endArrow);
    out.U8(kTagFitToText, o.fitToText);
    uint8_t font[kLogFontBytes];
    WriteLogFontBytes(o.font, font);
    out.Bytes(kTagFont, font, kLogFontBytes);
    out.U8(kTagNew, o.isNew);
    out.U8(kTagBehindGraph, o.behindGraph);
    out.U32(kTagObjectEnd, 0);
}

// --- reading ------------------------------------------------------------------------
uint32_t U32Of(const uint8_t* b) { return b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24); }

class GraphObjectsReader : public StreamRecordReader {
public:
    // Objects already in the stored list count towards the limits, and the walk finds the last
    // one, so that new objects can be linked behind it without walking the list again.
    explicit GraphObjectsReader(StorageStream* stream) : StreamRecordReader(stream)
    {
        for (GraphObject* o = StoredGraphObjects(); o; o = o->next) {
            ++counts_[{o->analysisId, o->itemKind}];
            ++total_;
            tail_ = o;
        }
    }
    // Frees an object whose end record never came, because the data stopped or the end tag arrived
    // in the middle of it.
    ~GraphObjectsReader() { FreeGraphObject(current_); }

    void Read()
    {
        // Stops at the end tag or when no further header can be read. Each branch has to consume
        // the record's data, even when it has no use for it, or the next header would be read from
        // the wrong place.
        while (ReadRecordHeader() && tag_ != kTagEnd) {
            switch (tag_) {
            case kTagObjectStart:
                SkipRecordBytes(length_);
                // An object without its end record is not one to keep.
                FreeGraphObject(current_);
                if (!Start()) return;
                break;
            case kTagObjectEnd:
                SkipRecordBytes(length_);
                Finish();
                break;
            default:
                // Records outside an object, such as the version record at the front, are passed
                // over by their length.
                if (current_) Field(*current_);
                else SkipRecordBytes(length_);
                break;
            }
        }
    }

private:
    bool Start()
    {
        current_ = NewGraphObject();
        if (!current_) {
            // What was read so far stays; the user hears why the rest is not
            // there.
            ShowOutOfMemoryError(nullptr);
            return false;
        }
        // These fields get usable values in case the stream has no record for them; the others
        // stay zero. A missing coordinate version therefore reads as 0, which is below 2 and has
        // the y values converted at the next drawing.
        current_->font = GetDefaultGraphFont();
        current_->sizeCode = GetGraphRecordDefaults().textSize;
        current_->fitToText = 1;
        current_->alignment = kObjectAlignCentre;
        return true;
    }

    void Finish()
    {
        if (!current_) return;
        // The limit can be checked only here, because the analysis id and item kind arrive as
        // fields after the start record. A new pair starts at 0, and the reference lets the
        // increment below update the map itself.
        uint32_t& count = counts_[{current_->analysisId, current_->itemKind}];
        // Only this object is dropped and reading goes on: the 10,001st object of one analysis is
        // freed, while those of another analysis can still be added until the total is reached.
        if (count >= kMaximumObjectsPerGraph || total_ >= kMaximumStoredObjects) {
            FreeGraphObject(current_);
            return;
        }
        ++count;
        ++total_;
        current_->next = nullptr;
        // Linking straight to the tail relies on nothing else changing the stored list while the
        // reader exists. The append function is needed only for the first object of an empty list.
        if (tail_) tail_->next = current_;
        else AppendStoredGraphObject(current_);
        tail_ = current_;
        // The list owns the object now; clearing the pointer keeps the destructor and the next
        // start record from freeing it.
        current_ = nullptr;
    }

    // The record's data when its length is exactly n; false (the record
    // skipped) otherwise.
    bool Exactly(uint32_t n, uint8_t* bytes)
    {
        if (length_ != n) {
            SkipRecordBytes(length_);
            return false;
        }
        // A short read also gives false, so the field keeps the value it had.
        return ReadRecordBytes(bytes, n) == n;
    }

    void Field(GraphObject& o)
    {
        // One buffer serves every field. Exactly does not compare n with its size; the two text
        // readers check their own lengths before filling it.
        uint8_t b[kTextFieldBytes];
        const auto i32 = [&](int32_t& field) {
            if (Exactly(4, b)) field = static_cast<int32_t>(U32Of(b));
        };
        // Any non-zero byte becomes 1, so the flags hold only 0 or 1.
        const auto u8 = [&](uint8_t& field) {
            if (Exactly(1, b)) field = b[0] != 0;
        };
        const auto f64 = [&](double& field) {
            if (!Exactly(8, b)) return;
            uint64_t bits = 0;
            // Goes from the highest byte down, so b[7] ends up in the top eight bits, which
            // mirrors RecordWriter::F64.
            for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
            std::memcpy(&field, &bits, 8);
        };
        switch (tag_) {
        case kTagCoordinateVersion: i32(o.coordinateVersion); break;
        case kTagAnalysisId:
            if (Exactly(4, b)) o.analysisId = U32Of(b);
            break;
        case kTagItemKind:
            if (Exactly(2, b)) o.itemKind = static_cast<uint16_t>(b[0] | (b[1] << 8));
            break;
        case kTagId:
            if (Exactly(16, b)) ReadGuidBytes(b, o.id);
            break;
        case kTagKind:
            // Only the lowest of the four bytes is used, and it is held within 0..5: a stored 9
            // becomes 5.
            if (Exactly(4, b)) o.kind = b[0] > kLastGraphObjectKind ? kLastGraphObjectKind : b[0];
            break;
        case kTagX1: f64(o.x1); break;
        case kTagY1: f64(o.y1); break;
        case kTagX2: f64(o.x2); break;
        case kTagY2: f64(o.y2); break;
        case kTagText: ReadText(o, b); break;
        case kTagAnsiText: ReadAnsiText(o, b); break;
        case kTagTextColour: i32(o.textColour); break;
        case kTagOutlineColour: i32(o.outlineColour); break;
        case kTagLineWidth: i32(o.lineWidth); break;
        case kTagFillColour: i32(o.fillColour); break;
        case kTagFillPattern: i32(o.fillPattern); break;
        case kTagSizeCode: i32(o.sizeCode); break;
        case kTagRotation: i32(o.rotation); break;
        case kTagAlignment: i32(o.alignment); break;
        case kTagLineStyle: i32(o.lineStyle); break;
        // The combined form: 1 is an arrow at the start, 2 at the end, 3 at both. Any other value
        // leaves both fields as they are.
        case kTagArrows:
            if (Exactly(4, b)) {
                const uint32_t arrows = U32Of(b);
                if (arrows == 1 || arrows == 3) o.startArrow = 1;
                if (arrows == 2 || arrows == 3) o.endArrow = 1;
            }
            break;
        case kTagStartArrow: i32(o.startArrow); break;
        case kTagEndArrow: i32(o.endArrow); break;
        case kTagFitToText: u8(o.fitToText); break;
        // The ANSI font is widened to a StoredFont and turned into bytes again, so that both font
        // tags end in ReadLogFontBytes.
        case kTagAnsiFont:
            if (Exactly(kAnsiStoredFontSize, b)) {
                uint8_t old[kAnsiStoredFontSize];
                std::memcpy(old, b, kAnsiStoredFontSize);
                AnsiStoredFont ansi;
                ReadAnsiStoredFont(old, ansi);
                StoredFont font;
                AnsiStoredFontToStoredFont(ansi, font);
                uint8_t bytes[kStoredFontSize];
                WriteStoredFont(font, bytes);
                ReadLogFontBytes(bytes, o.font);
            }
            break;
        case kTagFont:
            if (Exactly(kLogFontBytes, b)) ReadLogFontBytes(b, o.font);
            break;
        case kTagNew: u8(o.isNew); break;
        case kTagBehindGraph: u8(o.behindGraph); break;
        // An unknown tag inside an object is skipped by its length and the object is kept.
        default: SkipRecordBytes(length_); break;
        }
    }

    // A text longer than the field is skipped whole, not cut. An odd last byte is ignored: 5 bytes
    // give 2 units. The field is cleared first, so a shorter text ends in zeros, while 512 units
    // fill it without a terminator.
    void ReadText(GraphObject& o, uint8_t* b)
    {
        if (length_ > kTextFieldBytes) {
            SkipRecordBytes(length_);
            return;
        }
        const uint32_t got = ReadRecordBytes(b, length_);
        const uint32_t units = got / 2;
        std::memset(o.text, 0, sizeof(o.text));
        for (uint32_t i = 0; i < units; ++i) o.text[i] = static_cast<WCHAR>(b[2 * i] | (b[2 * i + 1] << 8));
    }

    // One byte for each character, so the limit is 512 bytes here. The span over the text field
    // bounds what the conversion may write.
    void ReadAnsiText(GraphObject& o, uint8_t* b)
    {
        if (length_ > kAnsiTextFieldBytes) {
            SkipRecordBytes(length_);
            return;
        }
        const uint32_t got = ReadRecordBytes(b, length_);
        std::memset(o.text, 0, sizeof(o.text));
        AnsiToWide(AnsiView(reinterpret_cast<const char*>(b), got), WideSpan(o.text));
    }

    // The object between its start and end records, owned by the reader; null outside of one.
    GraphObject* current_ = nullptr;
    GraphObject* tail_ = nullptr;
    // Objects in the stored list for each pair of analysis id and item kind.
    std::map<std::pair<uint32_t, uint16_t>, uint32_t> counts_;
    uint32_t total_ = 0;
};

HWND FrameWindow()
{
    const GraphWindowServices& s = GetGraphWindowServices();
    return s.FrameWindow ? s.FrameWindow() : nullptr;
}

} // namespace

// Writes only the stored list, so live objects must have been put there beforehand. An empty list
// still gives a stream with its version and end records.
bool WriteGraphObjectsStream(IStorage* storage)
{
    StorageStream* stream = CreateStorageStream(storage, kGraphObjectsStreamName, true);
    if (!stream) return false;
    RecordWriter out(stream);
    out.U32(kTagVersion, kStreamVersion);
    for (const GraphObject* o = StoredGraphObjects(); o; o = o->next) WriteObject(out, *o);
    out.U32(kTagEnd, 0);
    const bool ok = out.ok();
    // The close stands first in the condition so that it runs even after a failed write; the other
    // way round, a failure would leave the stream open.
    return CloseStorageStream(stream) && ok;
}

// A storage without this stream counts as a success with nothing to add. When the result is false,
// the objects completed before the failure stay in the stored list.
bool ReadGraphObjectsStream(IStorage* storage, bool)
{
    StorageStream* stream = OpenStorageStream(storage, kGraphObjectsStreamName, true);
    if (!stream) return true;
    {
        GraphObjectsReader reader(stream);
        reader.Read();
    }
    // Has to be asked before the stream is closed.
    const bool whole = !StorageStreamFailed(stream);
    CloseStorageStream(stream);
    return whole;
}

// The block is filled before the clipboard is opened, so with nothing selected or no memory left
// the clipboard keeps its old contents. True only when the clipboard has taken the block.
bool CopyGraphObjects(HWND window, const GraphRecord& graph, const GraphViewState& view)
{
    uint32_t count = 0;
    for (const GraphObject* o = LiveGraphObjects(); o; o = o->next)
        if (o->owner == window && o->selected) ++count;
    if (count == 0) return false;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(count) * kGraphObjectRecordBytes);
    if (!block) return false;
    auto* data = static_cast<uint8_t*>(GlobalLock(block));
    if (!data) {
        GlobalFree(block);
        return false;
    }
    const RECT& p = view.plot;
    uint32_t written = 0;
    for (const GraphObject* o = LiveGraphObjects(); o; o = o->next) {
        if (o->owner != window || !o->selected) continue;
        // Works on a copy, so neither the version upgrade nor the fractions reach the live object.
        // The upgrade must come first, because the conversion below expects y values in the
        // current convention.
        GraphObject copy = *o;
        UpgradeObjectCoordinates(graph, copy);
        // Plot fractions, whatever the axes: the objects land at the same
        // places of any graph they are pasted into.
        int32_t x = 0, y = 0;
        // The pixel is the middle step. With a plot from 100 to 500 and a linear x axis from 0 to
        // 10, x = 2.5 becomes pixel 200 and then the fraction 0.25. Positions are thereby rounded
        // to whole pixels.
        GraphToDevice(graph, p.left, p.right, p.bottom, p.top, copy.x1, copy.y1, x, y);
        DeviceToFraction(p.left, p.right, p.bottom, p.top, x, y, copy.x1, copy.y1);
        GraphToDevice(graph, p.left, p.right, p.bottom, p.top, copy.x2, copy.y2, x, y);
        DeviceToFraction(p.left, p.right, p.bottom, p.top, x, y, copy.x2, copy.y2);
        ++written;
        // In the block the selected flag marks the last record: three objects carry 0, 0, 1. The
        // paste needs this mark because GlobalSize may report more bytes than were asked for.
        copy.selected = written == count ? 1 : 0;
        uint8_t bytes[kGraphObjectRecordBytes];
        WriteGraphObjectRecord(copy, GraphObjectBytes::Clipboard, 0, bytes);
        std::memcpy(data + size_t(written - 1) * kGraphObjectRecordBytes, bytes, kGraphObjectRecordBytes);
    }
    GlobalUnlock(block);
    if (!OpenClipboard(FrameWindow())) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    // Once the call succeeds the system owns the block, and it must not be freed here; after a
    // failure it is still ours.
    const bool taken = SetClipboardData(GraphObjectsClipboardFormat(), block) != nullptr;
    if (!taken) GlobalFree(block);
    CloseClipboard();
    return taken;
}

// Adds the block's records to the window as new live objects and gives their number. The old
// selection is cleared first, even when there is no block, so afterwards exactly the pasted
// objects are selected.
uint32_t PasteGraphObjectRecords(HWND window, const GraphRecord& graph, const GraphViewState& view,
                                 const uint8_t* block, size_t size)
{
    SetGraphObjectsSelected(window, nullptr, false);
    if (!block) return 0;
    // The block's size, not anything written in it, says how many records
    // there can be.
    const size_t records = size / kGraphObjectRecordBytes;
    const uint32_t present = CountWindowGraphObjects(window);
    // The comparison keeps the unsigned subtraction from wrapping. With 9,998 objects present
    // there is room for 2, and further records are ignored.
    const uint32_t room = present < kMaximumObjectsPerGraph ? kMaximumObjectsPerGraph - present : 0;
    const RECT& p = view.plot;
    uint32_t added = 0;
    bool behind = false;
    for (size_t i = 0; i < records && added < room; ++i) {
        GraphObject record{};
        // The result needs no check: false is given only for a wrong size, and the size passed is
        // exactly one record's.
        ReadGraphObjectRecord(block + i * kGraphObjectRecordBytes, kGraphObjectRecordBytes, GraphObjectBytes::Clipboard,
                              record);
        // Taken before the flag is overwritten with 1 below.
        const bool last = record.selected != 0;
        GraphObject* object = NewGraphObject();
        if (!object) {
            // Objects pasted before this point stay in the window.
            ShowOutOfMemoryError(window);
            break;
        }
        *object = record;
        // A new id for each paste, since lookups and undo find an object by its id and the source
        // object may still be live.
        CoCreateGuid(&object->id);
        object->owner = window;
        object->analysisId = 0;
        object->next = nullptr;
        object->previous = nullptr;
        // The rectangles are pixels from the source's last drawing and say nothing about this
        // window.
        object->deviceRect = RECT{};
        object->bounds = RECT{};
        object->textBox = RECT{};
        // The copier wrote plot fractions in the current convention.
        object->coordinateVersion = kCurrentCoordinateVersion;
        int32_t x = 0, y = 0;
        // The reverse of the copy, from the fractions in record to the target's axes. In a plot
        // from 0 to 200 with a linear axis from 0 to 40, the fraction 0.25 becomes pixel 50 and
        // then 10.
        FractionToDevice(p.left, p.right, p.bottom, p.top, record.x1, record.y1, x, y);
        DeviceToGraph(graph, p.left, p.right, p.bottom, p.top, x, y, object->x1, object->y1);
        FractionToDevice(p.left, p.right, p.bottom, p.top, record.x2, record.y2, x, y);
        DeviceToGraph(graph, p.left, p.right, p.bottom, p.top, x, y, object->x2, object->y2);
        object->selected = 1;
        behind = behind || object->behindGraph;
        AppendLiveGraphObject(object);
        ++added;
        if (last) break;
    }
    // Objects behind the graph need the window's cached picture discarded; one message after the
    // loop serves them all.
    if (behind) SendMessageW(window, kDiscardCacheMessage, 1, 0);
    return added;
}

// True means that a block in our format was found and locked, even if no record was added from it.
bool PasteGraphObjects(HWND window, const GraphRecord& graph, const GraphViewState& view)
{
    const UINT format = GraphObjectsClipboardFormat();
    if (format == 0 || !OpenClipboard(FrameWindow())) return false;
    // The handle stays the clipboard's: it is unlocked but not freed, and its data may be used
    // only until CloseClipboard, so the records are copied out before that.
    HANDLE block = GetClipboardData(format);
    const uint8_t* data = block ? static_cast<const uint8_t*>(GlobalLock(block)) : nullptr;
    if (!data) {
        CloseClipboard();
        return false;
    }
    PasteGraphObjectRecords(window, graph, view, data, GlobalSize(block));
    GlobalUnlock(block);
    CloseClipboard();
    ForceRedraw(window);
    return true;
}
