/*
 * Keeps the graph objects in two linked lists, the live ones drawn in windows and the stored ones
 * filed by analysis id and item kind. Storing and restoring copy objects between the lists, so
 * neither list shares memory with the other. Edits go through a fixed-size byte record: an object
 * is written to a snapshot with its place in its window before it is changed or removed, and
 * applying that snapshot later puts it back at that place. The coordinate functions turn axis
 * values or plot fractions into device pixels and back. List order matters throughout, because it
 * is the drawing order.
 */
#include "app/graphs/graph_objects.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "app/document/document_streams.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/graph_objects_stream.h"
#include "app/graphs/graph_window.h"
#include "platform/clipboard.h"
#include "platform/user.h"
#include "support/memory.h"

const char16_t kDefaultTextBoxText[] =
    u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2067{\\fonttbl{\\f0\\fnil\\fcharset0 MS Shell Dlg 2;}}"
    u"\\viewkind4\\uc1\\pard\\qc\\f0\\fs17 Double-click\\par\r"
    u"to edit\\par";
static_assert(sizeof(kDefaultTextBoxText) / sizeof(char16_t) == 147, "the default text is 146 characters");

namespace {

// The live objects of all windows share this one list, so a walk has to filter by owner. Each
// linked object is owned by the list and freed when it is taken out for good.
GraphObject* g_live = nullptr;
GraphObject* g_stored = nullptr;
UINT g_clipboardFormat = 0;
// Negative means no limit. Zero makes every further allocation in NewGraphObject fail, and a
// positive count is used up one by one.
int32_t g_allocationsLeft = -1;

// --- little-endian fields --------------------------------------------------------
void PutU16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutI32(uint8_t* at, int32_t v) { PutU32(at, static_cast<uint32_t>(v)); }
void PutU64(uint8_t* at, uint64_t v)
{
    for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The bit pattern is copied, not the value converted, so any double comes back from GetF64 exactly
// as it was, infinities and NaNs included.
void PutF64(uint8_t* at, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    PutU64(at, bits);
}
uint16_t GetU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
uint32_t GetU32(const uint8_t* at)
{
    // The bytes are widened to unsigned before shifting; a high byte of 128 or more shifted by 24
    // as an int would run into the sign bit.
    return at[0] | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}
int32_t GetI32(const uint8_t* at) { return static_cast<int32_t>(GetU32(at)); }
uint64_t GetU64(const uint8_t* at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}
double GetF64(const uint8_t* at)
{
    const uint64_t bits = GetU64(at);
    double v = 0;
    std::memcpy(&v, &bits, 8);
    return v;
}
void PutRect(uint8_t* at, const RECT& r)
{
    PutI32(at, r.left);
    PutI32(at + 4, r.top);
    PutI32(at + 8, r.right);
    PutI32(at + 12, r.bottom);
}
RECT GetRect(const uint8_t* at) { return RECT{GetI32(at), GetI32(at + 4), GetI32(at + 8), GetI32(at + 12)}; }

// --- the axes ---------------------------------------------------------------------
struct AxisMap {
    bool scaled;
    double start;
    double end;
};

AxisMap MapOf(const GraphRecord& graph, GraphAxis axis)
{
    const GraphAxisOffsets& o = AxisOffsetsOf(axis);
    AxisMap map{GetRecordInt32(graph, o.scaleKind) != kScaleNotSet, GetRecordDouble(graph, o.start),
                GetRecordDouble(graph, o.end)};
    // An axis of one value has no range to divide by: it is opened as the
    // axis scale opens equal bounds. A mirrored axis (start above end)
    // keeps its direction.
    if (map.scaled && map.start == map.end) FixAxisRange(map.start, map.end);
    return map;
}

// A plot side of no extent is taken as one pixel.
double Extent(int32_t from, int32_t to)
{
    const double e = static_cast<double>(to) - from;
    return e == 0 ? 1.0 : e;
}

// Device positions in both directions go through this one step, so X and Y round alike.
int32_t Rounded(double v) { return DeviceUnits(v + 0.5); }

int32_t ToDeviceX(const AxisMap& map, int32_t left, int32_t right, double x)
{
    const double width = static_cast<double>(right) - left;
    if (!map.scaled) return Rounded(left + width * x);
    // The inner quotient is axis units per pixel. With left 100, right 300, an axis from 0 to 10
    // and x = 2.5 it is 0.05, so the offset is 50 and the result 150. A plot of no width makes the
    // quotient infinite and the offset 0, which puts the point on the left edge.
    return Rounded(left + (x - map.start) / ((map.end - map.start) / width));
}

int32_t ToDeviceY(const AxisMap& map, int32_t bottom, int32_t top, double y)
{
    const double height = static_cast<double>(bottom) - top;
    if (!map.scaled) return Rounded(bottom - height * y);
    // Device y grows downwards, hence start minus y. With bottom 400, top 200, an axis from 0 to
    // 10 and y = 2.5, the offset is -50 and the result 350.
    return Rounded(bottom + (map.start - y) / ((map.end - map.start) / height));
}

double FromDeviceX(const AxisMap& map, int32_t left, int32_t right, int32_t deviceX)
{
    const double offset = static_cast<double>(deviceX) - left;
    if (!map.scaled) return offset / Extent(left, right);
    // Inverse of ToDeviceX up to the rounding to whole pixels: pixel 150 between 100 and 300 on an
    // axis from 0 to 10 gives 50 * 10 / 200 = 2.5. Here the extent is a divisor of the result, so
    // a plot of no width has to count as one pixel.
    return map.start + offset * (map.end - map.start) / Extent(left, right);
}

double FromDeviceY(const AxisMap& map, int32_t bottom, int32_t top, int32_t deviceY)
{
    const double offset = static_cast<double>(bottom) - deviceY;
    if (!map.scaled) return offset / Extent(top, bottom);
    return map.start + offset * (map.end - map.start) / Extent(top, bottom);
}

// --- the lists ----------------------------------------------------------------------
void Append(GraphObject*& head, GraphObject* object)
{
    object->next = nullptr;
    // Walking the links instead of the objects lets an empty list take the same path as a full
    // one. The object must not be in a list already, since its next pointer is overwritten.
    GraphObject** link = &head;
    while (*link) link = &(*link)->next;
    *link = object;
}

void PushFront(GraphObject*& head, GraphObject* object)
{
    object->next = head;
    head = object;
}

// Takes the object out of the list; false when the list does not hold it.
bool Unlink(GraphObject*& head, const GraphObject* object)
{
    for (GraphObject** link = &head; *link; link = &(*link)->next) {
        // Only the link is changed: the object is not freed and keeps its old next pointer, so the
        // caller must free it or link it in again.
        if (*link != object) continue;
        *link = object->next;
        return true;
    }
    return false;
}

void FreeList(GraphObject*& head)
{
    while (head) {
        // The successor is read first, because the node's memory is gone after the free.
        GraphObject* next = head->next;
        FreeGraphObject(head);
        head = next;
    }
}

// The object's place among the live objects of its window, from 1.
uint32_t PlaceOf(const GraphObject* object)
{
    uint32_t place = 0;
    for (const GraphObject* o = g_live; o; o = o->next) {
        if (o->owner != object->owner) continue;
        ++place;
        if (o == object) return place;
    }
    // Places count from 1, so 0 can stand for an object that is not in the live list.
    return 0;
}

// Links the object in before the place-th object of its window (from 1);
// at the end of the list when the window has fewer.
void InsertAtPlace(GraphObject* object, uint32_t place)
{
    uint32_t seen = 0;
    for (GraphObject** link = &g_live; *link; link = &(*link)->next) {
        if ((*link)->owner != object->owner) continue;
        // Only objects of the same window are counted. In a list a1, b1, a2 with an object of
        // window a going to place 2, b1 is skipped and the object lands directly before a2. A
        // place of 0 never matches and ends in the append below.
        if (++seen == place) {
            object->next = *link;
            *link = object;
            return;
        }
    }
    Append(g_live, object);
}

// Copies all values, the id included, but clears the links, so the copy belongs to no list until
// the caller links it in. Returns null when no object can be allocated.
GraphObject* Copy(const GraphObject& from)
{
    GraphObject* copy = NewGraphObject();
    if (!copy) return nullptr;
    *copy = from;
    copy->next = nullptr;
    copy->previous = nullptr;
    return copy;
}

// SendMessage returns only after the window has handled the message, so the cached picture is
// dealt with before the caller goes on to change the list.
void DiscardCachedPicture(HWND window) { SendMessageW(window, kDiscardCacheMessage, 1, 0); }

// Must run while the object still holds its old values, and the place must be taken while it is
// still linked. Without an undo stack the edit simply goes unrecorded.
void PushSnapshot(GraphUndoStack* undo, const GraphObject& object, uint32_t kind, uint32_t place)
{
    if (!undo) return;
    uint8_t bytes[kGraphObjectRecordBytes];
    WriteGraphObjectRecord(object, GraphObjectBytes::Undo, place, bytes);
    PushGraphUndo(undo, kind, bytes, nullptr);
}

// Reads the bounds from the object itself, so it has to be called before the object is freed.
void InvalidateBounds(HWND window, const GraphObject& object)
{
    RECT r = object.bounds;
    InvalidateRect(window, &r, TRUE);
}

} // namespace

// --- bytes ------------------------------------------------------------------------
void WriteLogFontBytes(const LOGFONTW& font, uint8_t* bytes)
{
    PutI32(bytes, font.lfHeight);
    PutI32(bytes + 4, font.lfWidth);
    PutI32(bytes + 8, font.lfEscapement);
    PutI32(bytes + 12, font.lfOrientation);
    PutI32(bytes + 16, font.lfWeight);
    bytes[20] = font.lfItalic;
    bytes[21] = font.lfUnderline;
    bytes[22] = font.lfStrikeOut;
    bytes[23] = font.lfCharSet;
    bytes[24] = font.lfOutPrecision;
    bytes[25] = font.lfClipPrecision;
    bytes[26] = font.lfQuality;
    bytes[27] = font.lfPitchAndFamily;
    // The face name takes two bytes per character from byte 28, so the whole font fills 28 + 2 *
    // 32 = 92 bytes.
    for (uint32_t i = 0; i < LF_FACESIZE; ++i) PutU16(bytes + 28 + 2 * i, font.lfFaceName[i]);
}

void ReadLogFontBytes(const uint8_t* bytes, LOGFONTW& font)
{
    font = LOGFONTW{};
    font.lfHeight = GetI32(bytes);
    font.lfWidth = GetI32(bytes + 4);
    font.lfEscapement = GetI32(bytes + 8);
    font.lfOrientation = GetI32(bytes + 12);
    font.lfWeight = GetI32(bytes + 16);
    font.lfItalic = bytes[20];
    font.lfUnderline = bytes[21];
    font.lfStrikeOut = bytes[22];
    font.lfCharSet = bytes[23];
    font.lfOutPrecision = bytes[24];
    font.lfClipPrecision = bytes[25];
    font.lfQuality = bytes[26];
    font.lfPitchAndFamily = bytes[27];
    // Once a zero character is met the rest of the name is cleared, so leftovers behind the
    // terminator are not carried over. The last character is always set to zero, which ends even a
    // name that fills the field.
    bool ended = false;
    for (uint32_t i = 0; i < LF_FACESIZE - 1; ++i) {
        const WCHAR c = ended ? 0 : GetU16(bytes + 28 + 2 * i);
        if (c == 0) ended = true;
        font.lfFaceName[i] = c;
    }
    font.lfFaceName[LF_FACESIZE - 1] = 0;
}

void WriteGuidBytes(const GUID& id, uint8_t* bytes)
{
    PutU32(bytes, id.Data1);
    PutU16(bytes + 4, id.Data2);
    PutU16(bytes + 6, id.Data3);
    // Data4 is a byte array and has no byte order, so it is copied as it stands, unlike the three
    // numeric fields before it.
    std::memcpy(bytes + 8, id.Data4, 8);
}

void ReadGuidBytes(const uint8_t* bytes, GUID& id)
{
    id.Data1 = GetU32(bytes);
    id.Data2 = GetU16(bytes + 4);
    id.Data3 = GetU16(bytes + 6);
    std::memcpy(id.Data4, bytes + 8, 8);
}

bool SameGuid(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, 8) == 0;
}

void WriteGraphObjectRecord(const GraphObject& o, GraphObjectBytes use, uint32_t place,
                            uint8_t (&bytes)[kGraphObjectRecordBytes])
{
    // Clearing first gives the bytes no field is written to, such as the next link and the unused
    // tail, a fixed value in every record.
    std::memset(bytes, 0, kGraphObjectRecordBytes);
    PutF64(bytes, o.x1);
    PutF64(bytes + 8, o.y1);
    PutF64(bytes + 16, o.x2);
    PutF64(bytes + 24, o.y2);
    // No address of this process goes onto the clipboard: the links stay
    // zero there, and so does the owner.
    if (use == GraphObjectBytes::Undo) {
        // The slot of the previous link carries the object's place in its window, which a snapshot
        // needs and an address could not express once the list has changed.
        PutU64(bytes + kObjectPreviousOffset, place);
        PutU64(bytes + kObjectOwnerOffset, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(o.owner)));
    }
    PutU32(bytes + 56, o.analysisId);
    PutI32(bytes + 60, o.coordinateVersion);
    PutRect(bytes + 64, o.deviceRect);
    PutRect(bytes + 80, o.bounds);
    PutRect(bytes + 96, o.textBox);
    WriteGuidBytes(o.id, bytes + 112);
    for (uint32_t i = 0; i < kGraphObjectTextCapacity; ++i) PutU16(bytes + 128 + 2 * i, o.text[i]);
    // The order here is the record's layout and must match the array in ReadGraphObjectRecord
    // entry for entry. Twelve values of 4 bytes run from 1152 to 1200, where the font begins; its
    // 92 bytes end at 1292, the item kind.
    const int32_t ints[] = {o.alignment,  o.rotation,  o.textColour, o.outlineColour, o.fillColour, o.fillPattern,
                            o.lineWidth,  o.lineStyle, o.startArrow, o.endArrow,      o.margin,     o.sizeCode};
    for (uint32_t i = 0; i < std::size(ints); ++i) PutI32(bytes + 1152 + 4 * i, ints[i]);
    WriteLogFontBytes(o.font, bytes + 1200);
    PutU16(bytes + 1292, o.itemKind);
    bytes[1294] = o.kind;
    bytes[1295] = o.fitToText;
    bytes[1296] = o.selected;
    bytes[1297] = o.behindGraph;
    bytes[1298] = o.isNew;
}

bool ReadGraphObjectRecord(const uint8_t* bytes, uint32_t size, GraphObjectBytes use, GraphObject& o,
                           uint32_t* place)
{
    // A null pointer or a size other than the exact record size is refused before anything is
    // written, so the object and the place keep their values.
    if (!bytes || size != kGraphObjectRecordBytes) return false;
    o = GraphObject{};
    o.x1 = GetF64(bytes);
    o.y1 = GetF64(bytes + 8);
    o.x2 = GetF64(bytes + 16);
    o.y2 = GetF64(bytes + 24);
    if (use == GraphObjectBytes::Undo) {
        const uint64_t where = GetU64(bytes + kObjectPreviousOffset);
        // A place above the limit cannot come from a valid list and becomes 0, which
        // RestoreGraphObject takes as the front of the list.
        if (place) *place = where <= kMaximumObjectsPerGraph ? static_cast<uint32_t>(where) : 0;
        auto* owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(GetU64(bytes + kObjectOwnerOffset)));
        // A window that is gone is not one to give the object back to.
        o.owner = IsGraphWindow(owner) ? owner : nullptr;
    } else if (place) {
        *place = 0;
    }
    o.analysisId = GetU32(bytes + 56);
    o.coordinateVersion = GetI32(bytes + 60);
    o.deviceRect = GetRect(bytes + 64);
    o.bounds = GetRect(bytes + 80);
    o.textBox = GetRect(bytes + 96);
    ReadGuidBytes(bytes + 112, o.id);
    // As with the font name, everything after the first zero character is read as zero.
    bool ended = false;
    for (uint32_t i = 0; i < kGraphObjectTextCapacity; ++i) {
        const WCHAR c = ended ? 0 : GetU16(bytes + 128 + 2 * i);
        if (c == 0) ended = true;
        o.text[i] = c;
    }
    int32_t* const ints[] = {&o.alignment, &o.rotation,  &o.textColour, &o.outlineColour, &o.fillColour, &o.fillPattern,
                             &o.lineWidth, &o.lineStyle, &o.startArrow, &o.endArrow,      &o.margin,     &o.sizeCode};
    for (uint32_t i = 0; i < std::size(ints); ++i) *ints[i] = GetI32(bytes + 1152 + 4 * i);
    ReadLogFontBytes(bytes + 1200, o.font);
    o.itemKind = GetU16(bytes + 1292);
    // A kind beyond the last known one is lowered to it, so later code does not meet an unknown
    // kind.
    o.kind = bytes[1294] > kLastGraphObjectKind ? kLastGraphObjectKind : bytes[1294];
    // The flags are reduced to 0 or 1. SetGraphObjectsSelected compares the selected flag with
    // exactly these values, and a 2 would look like a change to 1.
    o.fitToText = bytes[1295] != 0;
    o.selected = bytes[1296] != 0;
    o.behindGraph = bytes[1297] != 0;
    o.isNew = bytes[1298] != 0;
    return true;
}

// --- coordinates ------------------------------------------------------------------
void GraphToDevice(const GraphRecord& graph, int32_t left, int32_t right, int32_t bottom, int32_t top, double x,
                   double y, int32_t& deviceX, int32_t& deviceY)
{
    deviceX = ToDeviceX(MapOf(graph, GraphAxis::X), left, right, x);
    deviceY = ToDeviceY(MapOf(graph, GraphAxis::Y), bottom, top, y);
}

void DeviceToGraph(const GraphRecord& graph, int32_t left, int32_t right, int32_t bottom, int32_t top,
                   int32_t deviceX, int32_t deviceY, double& x, double& y)
{
    x = FromDeviceX(MapOf(graph, GraphAxis::X), left, right, deviceX);
    y = FromDeviceY(MapOf(graph, GraphAxis::Y), bottom, top, deviceY);
}

// Converts a distance, not a position, so the axis start plays no part and nothing is rounded. A
// move of 20 pixels in a plot 200 wide is 0.1 without a scale, and 1 on an axis from 0 to 10.
double DeviceDeltaToGraphX(const GraphRecord& graph, int32_t left, int32_t right, int32_t dx)
{
    const AxisMap map = MapOf(graph, GraphAxis::X);
    if (!map.scaled) return dx / Extent(left, right);
    return dx * (map.end - map.start) / Extent(left, right);
}

double DeviceDeltaToGraphY(const GraphRecord& graph, int32_t bottom, int32_t top, int32_t dy)
{
    const AxisMap map = MapOf(graph, GraphAxis::Y);
    // The sign is turned because device y grows downwards: dragging up by 20 pixels (dy = -20) in
    // a plot 200 high gives +0.1.
    if (!map.scaled) return -(dy / Extent(top, bottom));
    return -(dy * (map.end - map.start) / Extent(top, bottom));
}

void FractionToDevice(int32_t left, int32_t right, int32_t bottom, int32_t top, double x, double y,
                      int32_t& deviceX, int32_t& deviceY)
{
    // An unscaled map makes the shared conversions treat the coordinates as plot fractions,
    // whatever scale the graph's axes have.
    const AxisMap none{false, 0, 0};
    deviceX = ToDeviceX(none, left, right, x);
    deviceY = ToDeviceY(none, bottom, top, y);
}

void DeviceToFraction(int32_t left, int32_t right, int32_t bottom, int32_t top, int32_t deviceX, int32_t deviceY,
                      double& x, double& y)
{
    const AxisMap none{false, 0, 0};
    x = FromDeviceX(none, left, right, deviceX);
    y = FromDeviceY(none, bottom, top, deviceY);
}

// Mirrors the y values of an older object about the start of the Y axis; x stays as it is. The
// version is raised at the end, so a second call does nothing, which matters because mirroring
// twice would restore the old values.
void UpgradeObjectCoordinates(const GraphRecord& graph, GraphObject& object)
{
    if (object.coordinateVersion >= kCurrentCoordinateVersion) return;
    if (GetRecordInt32(graph, kYScaleKindOffset) == kScaleNotSet) {
        object.y1 = -object.y1;
        object.y2 = -object.y2;
    } else {
        const double start = GetRecordDouble(graph, kYStartOffset);
        // With the axis starting at 10, a y of 4, which is 6 below the start, becomes 2 * 10 - 4 =
        // 16, which is 6 above it. Without a scale the mirror line is 0, hence the plain change of
        // sign.
        object.y1 = 2 * start - object.y1;
        object.y2 = 2 * start - object.y2;
    }
    object.coordinateVersion = kCurrentCoordinateVersion;
}

// --- the lists ----------------------------------------------------------------------
GraphObject* LiveGraphObjects() { return g_live; }
GraphObject* StoredGraphObjects() { return g_stored; }
void AppendLiveGraphObject(GraphObject* object)
{
    if (object) Append(g_live, object);
}
void AppendStoredGraphObject(GraphObject* object)
{
    if (object) Append(g_stored, object);
}

// With 2, the next two calls of NewGraphObject may succeed and the third returns null, as do those
// after it until a new count is set. A negative count lifts the limit.
void FailGraphObjectAllocationsAfter(int32_t successes) { g_allocationsLeft = successes; }

GraphObject* NewGraphObject()
{
    if (g_allocationsLeft == 0) return nullptr;
    if (g_allocationsLeft > 0) --g_allocationsLeft;
    GraphObject* object = nullptr;
    // The object takes as many bytes as its record, so GraphObject must not grow beyond that size.
    // The block is then cleared, so a new object starts with null links, no owner and an empty
    // text.
    if (!Allocate(object, static_cast<int32_t>(kGraphObjectRecordBytes))) return nullptr;
    std::memset(static_cast<void*>(object), 0, kGraphObjectRecordBytes);
    return object;
}

void FreeGraphObject(GraphObject*& object) { Deallocate(object); }

uint32_t CountWindowGraphObjects(HWND window)
{
    uint32_t n = 0;
    for (const GraphObject* o = g_live; o; o = o->next)
        if (o->owner == window) ++n;
    return n;
}

// --- operations -----------------------------------------------------------------
void RegisterGraphObjectsClipboardFormat()
{
    // Both lists are emptied, so pointers to objects obtained before this call are no longer valid
    // after it.
    FreeList(g_live);
    FreeList(g_stored);
    g_clipboardFormat = RegisterClipboardFormatW(kGraphObjectsClipboardFormatName);
    SetDocumentStreamHandlers(DocumentStream::GraphObjects, {WriteGraphObjectsStream, ReadGraphObjectsStream, nullptr});
}

UINT GraphObjectsClipboardFormat() { return g_clipboardFormat; }

bool GraphWindowHasObjects(HWND window, bool selectedOnly)
{
    for (const GraphObject* o = g_live; o; o = o->next)
        if (o->owner == window && (!selectedOnly || o->selected)) return true;
    return false;
}

void SetGraphObjectsSelected(HWND window, const GraphObject* except, bool selected)
{
    const uint8_t flag = selected ? 1 : 0;
    for (GraphObject* o = g_live; o; o = o->next) {
        // Objects that already have the wanted state are passed over, so only handles that appear
        // or disappear are repainted. A null exception spares no object.
        if (o->owner != window || o == except || o->selected == flag) continue;
        o->selected = flag;
        InvalidateObjectHandles(window, *o);
    }
}

GraphObject* FindGraphObject(HWND window, const GUID& id)
{
    for (GraphObject* o = g_live; o; o = o->next)
        if (o->owner == window && SameGuid(o->id, id)) return o;
    return nullptr;
}

// Searches all windows, where FindGraphObject requires the owner to match as well. The returned
// object still belongs to the live list.
GraphObject* FindLiveGraphObject(const GUID& id)
{
    for (GraphObject* o = g_live; o; o = o->next)
        if (SameGuid(o->id, id)) return o;
    return nullptr;
}

void FreeWindowGraphObjects(HWND window)
{
    for (GraphObject** link = &g_live; *link;) {
        GraphObject* o = *link;
        if (o->owner != window) {
            // The link moves on only past an object that stays. After a removal it already points
            // at the successor, so advancing then would skip one.
            link = &o->next;
            continue;
        }
        *link = o->next;
        FreeGraphObject(o);
    }
}

void FreeStoredGraphObjects() { FreeList(g_stored); }

void DeleteStoredGraphObjects(uint32_t analysisId, uint16_t itemKind)
{
    for (GraphObject** link = &g_stored; *link;) {
        GraphObject* o = *link;
        // The analysis id must match in any case; kEveryItemKind lifts only the test of the item
        // kind.
        if (o->analysisId != analysisId || (itemKind != kEveryItemKind && o->itemKind != itemKind)) {
            link = &o->next;
            continue;
        }
        *link = o->next;
        FreeGraphObject(o);
    }
}

void StoreWindowGraphObjects(HWND window, uint32_t analysisId, uint16_t itemKind)
{
    // The earlier set under the same key goes first, so storing replaces it instead of adding to
    // it. A window without objects thus leaves nothing stored under the key.
    DeleteStoredGraphObjects(analysisId, itemKind);
    for (const GraphObject* o = g_live; o; o = o->next) {
        if (o->owner != window) continue;
        GraphObject* copy = Copy(*o);
        if (!copy) return;
        copy->owner = nullptr;
        copy->analysisId = analysisId;
        copy->itemKind = itemKind;
        // The document keeps no selection: an object stored here comes back
        // as it would from the file.
        copy->selected = 0;
        // Pushing to the front reverses the order, and RestoreWindowGraphObjects reverses it
        // again. Live A, B, C is stored as C, B, A and comes back as A, B, C, so the drawing order
        // survives.
        PushFront(g_stored, copy);
    }
}

// Adds copies to the live list and leaves the stored ones in place, so the same set can be
// restored again. Objects the window already has are not removed. The result is true as soon as
// one object was restored, even if a later copy fails.
bool RestoreWindowGraphObjects(HWND window, uint32_t analysisId, uint16_t itemKind)
{
    bool restored = false;
    for (const GraphObject* o = g_stored; o; o = o->next) {
        if (o->analysisId != analysisId || o->itemKind != itemKind) continue;
        GraphObject* copy = Copy(*o);
        if (!copy) break;
        copy->owner = window;
        copy->analysisId = 0;
        PushFront(g_live, copy);
        restored = true;
    }
    return restored;
}

void CopyStoredGraphObjects(uint32_t oldId, uint32_t newId)
{
    // The copies go in front of the head the walk started from, so the walk
    // never meets them.
    for (const GraphObject* o = g_stored; o; o = o->next) {
        // The item kind is not compared, so objects of every kind under the old id are copied,
        // each keeping its kind.
        if (o->analysisId != oldId) continue;
        GraphObject* copy = Copy(*o);
        if (!copy) return;
        copy->analysisId = newId;
        PushFront(g_stored, copy);
    }
}

bool DeleteGraphObject(HWND window, GraphUndoStack* undo, const GUID& id)
{
    GraphObject* object = FindGraphObject(window, id);
    if (!object) return false;
    if (object->behindGraph) DiscardCachedPicture(window);
    // The place has to be found before unlinking, since PlaceOf gives 0 for an object outside the
    // list, and the snapshot has to be written before the object is freed.
    const uint32_t place = PlaceOf(object);
    Unlink(g_live, object);
    PushSnapshot(undo, *object, kUndoObjectChanged, place);
    FreeGraphObject(object);
    return true;
}

bool DeleteSelectedGraphObjects(HWND window, GraphUndoStack* undo)
{
    bool deleted = false;
    for (GraphObject* o = g_live; o;) {
        if (o->owner != window || !o->selected) {
            o = o->next;
            continue;
        }
        InvalidateBounds(window, *o);
        // The id is copied out because DeleteGraphObject takes a reference and frees the object
        // that holds it.
        const GUID id = o->id;
        // The call stands before the "or": the other way round, the first success would keep the
        // later objects from being deleted.
        deleted = DeleteGraphObject(window, undo, id) || deleted;
        // The current object is gone, so the walk starts over at the head. Each snapshot records
        // the place at its own moment: with three selected objects it is 1 each time, and applying
        // the snapshots in reverse order rebuilds the original sequence.
        o = g_live;
    }
    UpdateWindow(window);
    return deleted;
}

// Takes over the record: it is either linked into the live list or, when an object with its id is
// still there, copied into that one and freed. The caller must not use the pointer afterwards.
void RestoreGraphObject(GraphObject* record, uint32_t place)
{
    if (!record) return;
    record->next = nullptr;
    record->previous = nullptr;
    GraphObject* live = FindLiveGraphObject(record->id);
    if (!live) {
        if (place > 0) InsertAtPlace(record, place);
        else PushFront(g_live, record);
        return;
    }
    // The live object is overwritten in place, so pointers to it stay valid. Its own next link is
    // saved around the assignment, as the record's null link would cut off the rest of the list.
    GraphObject* const next = live->next;
    *live = *record;
    live->next = next;
    FreeGraphObject(record);
    if (place > 0 && PlaceOf(live) != place) {
        // The object is taken out before it is inserted, so that it is not counted itself. Going
        // from place 1 to 3 among three objects, only two are left to count, and it is appended at
        // the end.
        Unlink(g_live, live);
        InsertAtPlace(live, place);
    }
}

void ChangeGraphObjectOrder(HWND window, bool toBack)
{
    GraphObject* object = nullptr;
    // Only the first selected object in list order is moved, even when several are selected.
    for (GraphObject* o = g_live; o && !object; o = o->next)
        if (o->owner == window && o->selected) object = o;
    if (!object) return;
    GraphWindowState* state = GetGraphWindowState(window);
    const uint32_t place = PlaceOf(object);
    PushSnapshot(state ? state->undo : nullptr, *object, kUndoObjectChanged, place);
    const uint8_t wasBehind = object->behindGraph;
    Unlink(g_live, object);
    if (!toBack) {
        // The end of the list is drawn last, so the object comes to lie above the others of its
        // layer.
        Append(g_live, object);
        object->behindGraph = 0;
    } else {
        // Found after the object was unlinked, so this is the lowest of the window's remaining
        // objects. For A, B, C in front of the graph, sending C back gives C, A, B and leaves it
        // in front; sending it back again finds place 1 and puts it behind the graph.
        const GraphObject* following = nullptr;
        for (const GraphObject* o = g_live; o && !following; o = o->next)
            if (o->owner == window) following = o;
        PushFront(g_live, object);
        // The first move to the back puts it below the others of its layer,
        // a second one behind the graph.
        if (place == 1 || (following && following->behindGraph)) object->behindGraph = 1;
    }
    // The picture is dropped both when the object changes layer and when it only moves within the
    // layer behind the graph.
    if (object->behindGraph != wasBehind || object->behindGraph) DiscardCachedPicture(window);
    InvalidateBounds(window, *object);
    UpdateWindow(window);
}

// The bytes must hold a whole record, as no size is passed in. Nothing is changed and the result
// is false when the owner is no longer a graph window, the kind is neither of the two, or the
// created object is not found.
bool ApplyGraphObjectUndo(uint32_t kind, const uint8_t* bytes)
{
    GraphObject record{};
    uint32_t place = 0;
    if (!ReadGraphObjectRecord(bytes, kGraphObjectRecordBytes, GraphObjectBytes::Undo, record, &place)) return false;
    if (!record.owner) return false;
    // Undoing a creation removes the object, so only the owner and the id of the snapshot are used
    // here.
    if (kind == kUndoObjectCreated) {
        GraphObject* created = FindGraphObject(record.owner, record.id);
        if (!created) return false;
        if (created->behindGraph) DiscardCachedPicture(record.owner);
        InvalidateBounds(record.owner, *created);
        Unlink(g_live, created);
        FreeGraphObject(created);
        return true;
    }
    if (kind != kUndoObjectChanged) return false;
    // The list frees its objects one by one, so the record on the stack has to become an allocated
    // copy before it is linked in. The same path serves a deletion, where the object is inserted
    // again, and a change, where the live one is overwritten.
    GraphObject* copy = Copy(record);
    if (!copy) return false;
    if (copy->behindGraph) DiscardCachedPicture(copy->owner);
    RestoreGraphObject(copy, place);
    return true;
}

// Fills in identity, style and text, but not the coordinates, rectangles or list links; those are
// left to the caller.
void SetGraphObjectDefaults(GraphObject& o, HWND window, const GraphRecord& graph, uint8_t kind)
{
    CoCreateGuid(&o.id);
    o.coordinateVersion = kCurrentCoordinateVersion;
    o.owner = window;
    o.analysisId = 0;
    o.kind = kind > kLastGraphObjectKind ? kLastGraphObjectKind : kind;
    o.rotation = 0;
    o.alignment = kObjectAlignCentre;
    const uint8_t* table = GraphStyleTable(graph);
    o.textColour = table[9];
    // The outline and fill colours are kept one above their table entries, so an entry of 5 is
    // stored as 6 and the smallest value set here is 1. The text colour is taken over unchanged.
    o.outlineColour = table[20] + 1;
    o.fillColour = table[21] + 1;
    o.lineWidth = 2;
    o.lineStyle = 0;
    o.startArrow = 0;
    o.endArrow = 0;
    o.margin = 0;
    GetRecordFont(graph, kGraphFontOffset, o.font);
    // The graph's face is kept, but weight, italic and underline are reset, so a bold graph font
    // does not make new objects bold.
    o.font.lfWeight = 400;
    o.font.lfItalic = 0;
    o.font.lfUnderline = 0;
    o.sizeCode = GetRecordInt32(graph, kTextSizeOffset);
    o.selected = 1;
    o.isNew = 1;
    std::memset(o.text, 0, sizeof(o.text));
    o.fitToText = 0;
    o.behindGraph = 0;
    if (o.kind == kObjectTextBox) {
        // The terminator is left out of the copy; the clearing of the text above supplies it.
        std::memcpy(o.text, kDefaultTextBoxText, sizeof(kDefaultTextBoxText) - sizeof(char16_t));
        o.fitToText = 1;
    }
}
