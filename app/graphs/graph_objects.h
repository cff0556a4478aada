// Graph objects: the annotations a user adds to a graph (text boxes, lines
// and arrows, ellipses, rectangles, brackets with a text, range bars). The
// objects of every open graph window are kept in one live list, each with
// the window that shows it; the objects of saved analyses are kept in one
// stored list, each filed under its analysis's unique id and item kind,
// which goes into the document file (graph_objects_stream). Drawing, hit
// testing and mouse editing are graph_object_drawing's.
//
// A GraphObject is a 1,304-byte record whose layout is a format: the
// clipboard and the undo snapshots carry it. In memory it is the struct
// below, whose offsets are those of the format (checked at compile time);
// between memory and bytes it goes only through WriteGraphObjectRecord and
// ReadGraphObjectRecord, field by field, little-endian. The record's link
// and owner fields mean something only in memory: on the clipboard they are
// zero.
//
// Points are graph coordinates, one axis at a time: on an axis with a scale
// kind they are axis units between the axis start and end (logarithms on a
// logarithmic axis); on an axis without one they are fractions of the plot
// rectangle, x from its left edge, y from its bottom edge.
//
// Order: the live list is drawing order within each layer (behind the graph
// and in front of it): the first object is drawn first, the last lies on
// top. Hit tests walk from the last to the first.
//
// Every record is taken with ALLOCATE and returned with DEALLOCATE; a list
// owns its records. User-interface thread only; the lists are unguarded
// module state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_undo.h"
#include "platform/com.h"
#include "platform/gdi.h"
#include "platform/types.h"

enum GraphObjectKind : uint8_t {
    kObjectTextBox = 0,
    kObjectLine = 1,
    kObjectEllipse = 2,
    kObjectRectangle = 3,
    kObjectBracket = 4,
    kObjectRangeBar = 5,
};
constexpr uint8_t kLastGraphObjectKind = kObjectRangeBar;

constexpr uint32_t kGraphObjectTextCapacity = 512;
// The coordinate convention of this program; an object of a smaller
// version has its y values converted when it is next drawn.
constexpr int32_t kCurrentCoordinateVersion = 2;
// Text alignment: 1 left, 2 centre, 3 right; anything else is taken as 2.
constexpr int32_t kObjectAlignLeft = 1;
constexpr int32_t kObjectAlignCentre = 2;
constexpr int32_t kObjectAlignRight = 3;
// The item kind that matches every item kind of an analysis.
constexpr uint16_t kEveryItemKind = 32767;
// The most objects one graph keeps: a document or a clipboard block that
// holds more gives only the first this many.
constexpr uint32_t kMaximumObjectsPerGraph = 10000;

struct GraphObject {
    double x1;
    double y1;
    double x2;
    double y2;
    GraphObject* next;
    // Rebuilt before every hit test; meaningless otherwise.
    GraphObject* previous;
    HWND owner;
    uint32_t analysisId;
    int32_t coordinateVersion;
    // Device pixels of the last screen drawing or layout; for lines the
    // two points (x1, y1, x2, y2).
    RECT deviceRect;
    // What the object paints: the area to invalidate.
    RECT bounds;
    RECT textBox;
    GUID id;
    // Plain or rich label text; a text of all 512 units has no terminator.
    WCHAR text[kGraphObjectTextCapacity];
    int32_t alignment;
    // Tenths of a degree; for brackets and range bars only zero or not.
    int32_t rotation;
    int32_t textColour;
    // Colour index + 1 (0 none) for boxes, ellipses, rectangles and
    // brackets; the colour index itself for lines and range bars.
    int32_t outlineColour;
    int32_t fillColour; // colour index + 1, 0 none
    int32_t fillPattern;
    int32_t lineWidth;
    int32_t lineStyle;
    int32_t startArrow;
    int32_t endArrow;
    int32_t margin;
    // 0: the graph's text size code.
    int32_t sizeCode;
    LOGFONTW font;
    uint16_t itemKind;
    uint8_t kind;
    uint8_t fitToText;
    uint8_t selected;
    uint8_t behindGraph;
    uint8_t isNew;
    uint8_t reserved[5];
};
static_assert(sizeof(GraphObject) == kGraphObjectRecordBytes, "a graph object is a 1,304-byte record");
static_assert(offsetof(GraphObject, next) == 32 && offsetof(GraphObject, owner) == 48);
static_assert(offsetof(GraphObject, analysisId) == 56 && offsetof(GraphObject, deviceRect) == 64);
static_assert(offsetof(GraphObject, id) == 112 && offsetof(GraphObject, text) == 128);
static_assert(offsetof(GraphObject, alignment) == 1152 && offsetof(GraphObject, sizeCode) == 1196);
static_assert(offsetof(GraphObject, font) == 1200 && offsetof(GraphObject, itemKind) == 1292);
static_assert(offsetof(GraphObject, kind) == 1294 && offsetof(GraphObject, selected) == 1296);
static_assert(offsetof(GraphObject, isNew) == 1298);

// --- The record as bytes -----------------------------------------------------
// Byte offsets of the fields the clipboard and the undo snapshots name.
constexpr uint32_t kObjectNextOffset = 32;
constexpr uint32_t kObjectPreviousOffset = 40;
constexpr uint32_t kObjectOwnerOffset = 48;
constexpr uint32_t kObjectSelectedOffset = 1296;

// What the bytes are for. The clipboard never carries links or the owner;
// an undo snapshot (a scratch file of this process only) keeps the owner,
// and in the previous-link field the object's place among its window's
// objects (1 the first), or 0 when undo leaves the object where it is.
enum class GraphObjectBytes : uint8_t { Clipboard, Undo };

void WriteGraphObjectRecord(const GraphObject& object, GraphObjectBytes use, uint32_t place,
                            uint8_t (&bytes)[kGraphObjectRecordBytes]);
// The record from bytes that may come from anywhere: every field is copied
// one by one; the text ends at its first zero or at the field's end (the
// rest cleared), the face name is terminated, the kind held within 0..5,
// the flag bytes made 0 or 1, the reserved bytes cleared and the links
// cleared. The owner is taken only from undo bytes (and only when it is a
// graph window), the place only from undo bytes. False when size is not
// that of a record (nothing written).
bool ReadGraphObjectRecord(const uint8_t* bytes, uint32_t size, GraphObjectBytes use, GraphObject& object,
                           uint32_t* place = nullptr);

// A LOGFONTW as its 92 stored bytes and back (the face always terminated
// when read).
void WriteLogFontBytes(const LOGFONTW& font, uint8_t* bytes);
void ReadLogFontBytes(const uint8_t* bytes, LOGFONTW& font);
void WriteGuidBytes(const GUID& id, uint8_t* bytes);
void ReadGuidBytes(const uint8_t* bytes, GUID& id);
bool SameGuid(const GUID& a, const GUID& b);

// The label text as a bounded view of its field.
inline WideView GraphObjectText(const GraphObject& object) { return WideView(object.text); }

// --- Coordinates ---------------------------------------------------------------
// Graph coordinates to device pixels in the plot rectangle (left, right,
// bottom, top), each result trunc(value + 0.5) held within the device
// coordinate range. An axis whose start equals its end is widened as the
// axis scale widens equal bounds, so no range divides by zero.
void GraphToDevice(const GraphRecord& graph, int32_t left, int32_t right, int32_t bottom, int32_t top, double x,
                   double y, int32_t& deviceX, int32_t& deviceY);
// The inverse, as doubles. A plot rectangle of no width or no height is
// taken as one pixel wide or high.
void DeviceToGraph(const GraphRecord& graph, int32_t left, int32_t right, int32_t bottom, int32_t top,
                   int32_t deviceX, int32_t deviceY, double& x, double& y);
// A device distance as a graph distance; y negated, device y growing
// downward.
double DeviceDeltaToGraphX(const GraphRecord& graph, int32_t left, int32_t right, int32_t dx);
double DeviceDeltaToGraphY(const GraphRecord& graph, int32_t bottom, int32_t top, int32_t dy);
// The same conversions with both axes taken as having no scale kind: plot
// fractions, whatever the graph's axes (the clipboard's coordinates).
void FractionToDevice(int32_t left, int32_t right, int32_t bottom, int32_t top, double x, double y,
                      int32_t& deviceX, int32_t& deviceY);
void DeviceToFraction(int32_t left, int32_t right, int32_t bottom, int32_t top, int32_t deviceX, int32_t deviceY,
                      double& x, double& y);
// An object of coordinate version below 2 gets its y values converted
// (negated without a Y scale kind, 2 x Y start - y with one) and version 2.
void UpgradeObjectCoordinates(const GraphRecord& graph, GraphObject& object);

// --- The lists ---------------------------------------------------------------------
GraphObject* LiveGraphObjects();
GraphObject* StoredGraphObjects();
// Appends at the end of the list; the list takes the record over.
void AppendLiveGraphObject(GraphObject* object);
void AppendStoredGraphObject(GraphObject* object);
// A zeroed record from ALLOCATE; none when no memory was left.
GraphObject* NewGraphObject();
// For tests: after the next `successes` records, NewGraphObject fails as
// when no memory is left (a negative count switches the fault off).
void FailGraphObjectAllocationsAfter(int32_t successes);
// DEALLOCATE of the record; the pointer is cleared.
void FreeGraphObject(GraphObject*& object);
// The number of live objects of the window.
uint32_t CountWindowGraphObjects(HWND window);

// --- Operations ------------------------------------------------------------------
// Module start: both lists empty (whatever they held is freed); registers
// the clipboard format "Quorvel Graph Objects" and keeps its id, and files
// the reader and writer of the document's "GraphObjects1" stream.
void RegisterGraphObjectsClipboardFormat();
// The registered id, 0 until registered.
UINT GraphObjectsClipboardFormat();
constexpr char16_t kGraphObjectsClipboardFormatName[] = u"Quorvel Graph Objects";

// True when the live list holds an object of the window (a selected one
// when asked).
bool GraphWindowHasObjects(HWND window, bool selectedOnly = false);
// Gives every object of the window but the excepted one the flag; each
// object whose flag changes has its handles invalidated.
void SetGraphObjectsSelected(HWND window, const GraphObject* except, bool selected);
GraphObject* FindGraphObject(HWND window, const GUID& id);
// The live object with the id in any window, or none.
GraphObject* FindLiveGraphObject(const GUID& id);
// Removes and frees every live object of the window (when it is destroyed).
void FreeWindowGraphObjects(HWND window);
// Frees the whole stored list (when the document is cleared).
void FreeStoredGraphObjects();
// Removes and frees the stored objects of the analysis with the item kind;
// kEveryItemKind matches every item kind.
void DeleteStoredGraphObjects(uint32_t analysisId, uint16_t itemKind);
// DeleteStoredGraphObjects, then a copy of every live object of the window
// with the id and item kind and no owner at the head of the stored list
// (the stored order is the reverse of the live order). A failed allocation
// ends the copying there; the copies made so far stay.
void StoreWindowGraphObjects(HWND window, uint32_t analysisId, uint16_t itemKind);
// A copy of every stored object of the id and item kind, owned by the
// window, at the head of the live list in stored order (which gives back
// the live order that was stored); true when any was restored.
bool RestoreWindowGraphObjects(HWND window, uint32_t analysisId, uint16_t itemKind);
// A copy of every stored object of the old id, whatever its item kind,
// under the new id at the head of the stored list.
void CopyStoredGraphObjects(uint32_t oldId, uint32_t newId);
// Unlinks the window's object with the id, pushes it as an object snapshot
// (kind 2, with its place) and frees it; false, with nothing changed, when
// the window has no such object. An object behind the graph first has the
// window discard its cached picture.
bool DeleteGraphObject(HWND window, GraphUndoStack* undo, const GUID& id);
// DeleteGraphObject for every selected object of the window, each old
// bounds rectangle invalidated; then the window is updated. True when any
// was deleted.
bool DeleteSelectedGraphObjects(HWND window, GraphUndoStack* undo);
// Undo of an object snapshot: the live object with the same id takes the
// record's contents (keeping its link; moved back to the record's place
// when it names one); without one, the record goes in at its place, or at
// the head of the live list. The list takes the record over.
void RestoreGraphObject(GraphObject* record, uint32_t place);
// Moves the first selected object of the window to the front (appended,
// in front of the graph) or to the back (at the head; behind the graph
// when it already was first or the object now after it lies behind). An
// object snapshot with its old place is pushed first, so Undo puts it back.
void ChangeGraphObjectOrder(HWND window, bool toBack);
// The undo stack's handler of popped object snapshots: kind 2 restores the
// record (RestoreGraphObject), kind 3 removes the object it created. True
// when it was applied.
bool ApplyGraphObjectUndo(uint32_t kind, const uint8_t* record);

// The creation defaults with the kind asked: a fresh id, coordinate
// version 2, the window as owner, rotation 0, alignment 2, text colour from
// style entry 9, outline from entry 20 + 1, fill from entry 21 + 1, line
// width code 2, the graph's font at weight 400 without italic and
// underline, the graph's text size code, selected and new. A text box also
// gets the default text and fits it.
void SetGraphObjectDefaults(GraphObject& object, HWND window, const GraphRecord& graph, uint8_t kind);
// The text a new text box shows.
extern const char16_t kDefaultTextBoxText[];
