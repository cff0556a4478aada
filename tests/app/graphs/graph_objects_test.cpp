// The graph objects' record, coordinates and lists: the record's bytes as
// the clipboard and the undo file carry them (and as hostile bytes are
// read back), graph coordinates on axes with and without a scale, the
// stored list behind saved analyses, the z-order, and undo of creating,
// moving, deleting and reordering objects through the graph window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/graphs/graph_commands.h"
#include "tests/app/graphs/graph_object_fixture.h"

namespace graph_objects_test {
namespace {

// Puts the value together byte by byte, so the result does not depend on the byte order of the
// machine. The top byte is made unsigned before the shift, because 0xA1 shifted by 24 does not fit
// a signed int.
uint32_t LittleU32(const uint8_t* b) { return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24); }

// Fills only the axis fields that the conversions need. A scale kind of 0 with zero bounds stands
// for an axis without a scale, where coordinates are fractions of the plot; on a logarithmic axis
// the bounds are exponents, so 0 and 3 mean 1 to 1000.
GraphRecord AxisGraph(int32_t xKind, double xStart, double xEnd, int32_t yKind, double yStart, double yEnd)
{
    GraphRecord graph{};
    SetRecordInt32(graph, kXScaleKindOffset, xKind);
    SetRecordDouble(graph, kXStartOffset, xStart);
    SetRecordDouble(graph, kXEndOffset, xEnd);
    SetRecordInt32(graph, kYScaleKindOffset, yKind);
    SetRecordDouble(graph, kYStartOffset, yStart);
    SetRecordDouble(graph, kYEndOffset, yEnd);
    return graph;
}

// Plot rectangle: left 100, right 300, bottom 400, top 200. The device
// values are the conversion's formulas worked by hand.
TEST(GraphObjectCoordinates, GraphToDeviceOnEachKindOfAxis)
{
    struct Case {
        const char* name;
        GraphRecord graph;
        double x, y;
        int32_t deviceX, deviceY;
    };
    // The pixel is the start edge plus the fraction of the axis times the size, Y counting up from
    // the bottom. Axis units: 7.5 of 10 gives 100 + 0.75 x 200 = 250. Logarithmic: 400 - 200 / 3
    // is rounded to 333. Mirrored: (2 - 10) / (0 - 10) = 0.8 gives 100 + 160 = 260. Zero range:
    // 4.5 is the start of 4.5 .. 5.5 and gives 100.
    const Case cases[] = {
        // Fractions: a y of 0.25 lies a quarter of the height above the bottom.
        {"fractions", AxisGraph(0, 0, 0, 0, 0, 0), 0.5, 0.25, 200, 350},
        {"axis units", AxisGraph(kScaleLinear, 0, 10, kScaleLinear, -5, 5), 7.5, 0, 250, 300},
        // log10 of 10 on an axis from 10^0 to 10^3: a third of the height.
        {"logarithmic", AxisGraph(kScaleLinear, 0, 10, kScaleLogarithmic, 0, 3), 0, 1, 100, 333},
        // A right-to-left X axis is stored from its end to its start.
        {"mirrored", AxisGraph(kScaleLinear, 10, 0, 0, 0, 0), 2, 1, 260, 200},
        // One value on an axis is opened to 0.9 v .. 1.1 v (0 .. 1 for 0),
        // as the axis scale opens equal bounds: nothing divides by zero.
        {"zero range", AxisGraph(kScaleLinear, 5, 5, kScaleLinear, 0, 0), 4.5, 0.5, 100, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t dx = 0, dy = 0;
        GraphToDevice(c.graph, 100, 300, 400, 200, c.x, c.y, dx, dy);
        EXPECT_EQ(dx, c.deviceX);
        EXPECT_EQ(dy, c.deviceY);
        // And back, within the pixel the rounding took.
        double x = 0, y = 0;
        // The graph values need not equal those of the case, only lead to the same pixel. In the
        // logarithmic case 333 lies 67 pixels above the bottom, which gives 67 / 200 x 3 = 1.005
        // instead of 1, and 1.005 gives 333 again.
        DeviceToGraph(c.graph, 100, 300, 400, 200, dx, dy, x, y);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
        int32_t again = 0, againY = 0;
        GraphToDevice(c.graph, 100, 300, 400, 200, x, y, again, againY);
        EXPECT_EQ(again, dx);
        EXPECT_EQ(againY, dy);
    }
}

TEST(GraphObjectCoordinates, DistancesFollowTheAxesAndYGrowsUpward)
{
    const GraphRecord plain = AxisGraph(0, 0, 0, 0, 0, 0);
    const GraphRecord scaled = AxisGraph(kScaleLinear, 0, 10, kScaleLinear, 0, 50);
    // Twenty pixels are a tenth of the 200 pixel plot: 0.1 without a scale, 1 on an axis of 10 and
    // 5 on one of 50. Device Y grows downward, so a positive distance is negative on the graph.
    EXPECT_DOUBLE_EQ(DeviceDeltaToGraphX(plain, 100, 300, 20), 0.1);
    EXPECT_DOUBLE_EQ(DeviceDeltaToGraphY(plain, 400, 200, 20), -0.1);
    EXPECT_DOUBLE_EQ(DeviceDeltaToGraphX(scaled, 100, 300, 20), 1.0);
    EXPECT_DOUBLE_EQ(DeviceDeltaToGraphY(scaled, 400, 200, -20), 5.0);
    // A plot of no size is taken as one pixel: the values stay numbers.
    double x = 0, y = 0;
    // Left equals right and bottom equals top here, so the size to divide by would be 0.
    DeviceToGraph(scaled, 100, 100, 200, 200, 130, 150, x, y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    // Far-off values saturate instead of wrapping.
    int32_t dx = 0, dy = 0;
    // Minus infinity in Y lies endlessly far below the plot, which is a large positive device
    // value, so both coordinates end at the same upper limit.
    GraphToDevice(plain, 100, 300, 400, 200, 1e300, -std::numeric_limits<double>::infinity(), dx, dy);
    EXPECT_EQ(dx, kDeviceCoordinateLimit);
    EXPECT_EQ(dy, kDeviceCoordinateLimit);
}

TEST(GraphObjectCoordinates, AnObjectOfTheOlderConventionIsConvertedOnce)
{
    GraphObject o{};
    o.coordinateVersion = 1;
    o.y1 = -0.25;
    o.y2 = -0.75;
    // Both conversions in this test are 2 x start - y. Without a scale the start is 0 and only the
    // sign changes; on the axis that starts at 2, a y of 3 becomes 4 - 3 = 1.
    UpgradeObjectCoordinates(AxisGraph(0, 0, 0, 0, 0, 0), o);
    EXPECT_DOUBLE_EQ(o.y1, 0.25);
    EXPECT_DOUBLE_EQ(o.y2, 0.75);
    EXPECT_EQ(o.coordinateVersion, 2);
    // The conversion undoes itself when applied twice, so the version number is what keeps this
    // second call from turning 0.25 back into -0.25.
    UpgradeObjectCoordinates(AxisGraph(0, 0, 0, 0, 0, 0), o);
    EXPECT_DOUBLE_EQ(o.y1, 0.25) << "a converted object stays";
    GraphObject scaled{};
    scaled.coordinateVersion = 0;
    scaled.y1 = 3;
    UpgradeObjectCoordinates(AxisGraph(0, 0, 0, kScaleLinear, 2, 12), scaled);
    EXPECT_DOUBLE_EQ(scaled.y1, 1.0) << "2 x start - y";
}

GraphObject Sample()
{
    GraphObject o{};
    o.x1 = 0.125;
    o.y1 = -3.5;
    o.x2 = 1e10;
    o.y2 = 2;
    // The links and the owner only have to be other than zero, so that the test can tell they were
    // not written. They must never be followed: the address is that of a local object.
    o.next = &o;
    o.previous = &o;
    o.owner = reinterpret_cast<HWND>(uintptr_t{0x1234567890});
    // Four different bytes, so a wrong byte order would show. The id below is chosen in the same
    // way.
    o.analysisId = 0xA1B2C3D4u;
    o.coordinateVersion = 2;
    o.deviceRect = RECT{1, 2, 3, 4};
    o.id = GUID{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    const std::u16string text = u"Box \u00e9";
    // Five units are copied; the terminator is there because the whole object started as zeros.
    std::memcpy(o.text, text.data(), text.size() * 2);
    o.alignment = 3;
    o.rotation = 900;
    o.sizeCode = 2400;
    o.font.lfHeight = -13;
    o.font.lfWeight = 700;
    o.font.lfItalic = 1;
    o.font.lfUnderline = 1;
    std::memcpy(o.font.lfFaceName, u"Arial", 12);
    o.itemKind = 2;
    o.kind = kObjectBracket;
    o.fitToText = 1;
    o.selected = 1;
    o.behindGraph = 1;
    o.isNew = 1;
    return o;
}

TEST(GraphObjectRecord, ClipboardBytesLieAtTheFormatsOffsetsWithoutAddresses)
{
    const GraphObject o = Sample();
    uint8_t b[kGraphObjectRecordBytes];
    WriteGraphObjectRecord(o, GraphObjectBytes::Clipboard, 7, b);
    double x1 = 0;
    std::memcpy(&x1, b, 8);
    EXPECT_EQ(x1, 0.125);
    // The four coordinates take the first 32 bytes. The next 24 are the places of next, previous
    // and owner at eight bytes each, and they stay zero because an address means nothing to
    // another process.
    for (uint32_t i = 32; i < 56; ++i) ASSERT_EQ(b[i], 0) << "link or owner byte " << i;
    EXPECT_EQ(LittleU32(b + 56), 0xA1B2C3D4u);
    EXPECT_EQ(LittleU32(b + 112), 0x01020304u);
    EXPECT_EQ(b[128], 'B');
    // The fifth character begins at 128 + 2 x 4 = 136, low byte first.
    EXPECT_EQ(b[128 + 2 * 4] | (b[129 + 2 * 4] << 8), 0xE9);
    EXPECT_EQ(LittleU32(b + 1152), 3u);
    EXPECT_EQ(LittleU32(b + 1156), 900u);
    EXPECT_EQ(LittleU32(b + 1196), 2400u);
    // The font begins at 1200 and is laid out as a LOGFONTW: the weight 16 bytes in, italic 20,
    // underline 21 and the face name 28, which is why the name is expected at 1228.
    EXPECT_EQ(LittleU32(b + 1216), 700u) << "weight";
    EXPECT_EQ(b[1220], 1) << "italic";
    EXPECT_EQ(b[1221], 1) << "underline";
    EXPECT_EQ(b[1228], 'A') << "face";
    EXPECT_EQ(b[1292], 2);
    EXPECT_EQ(b[1294], kObjectBracket);
    EXPECT_EQ(b[1295], 1);
    EXPECT_EQ(b[1296], 1);
    EXPECT_EQ(b[1297], 1);
    EXPECT_EQ(b[1298], 1);
    for (uint32_t i = 1299; i < kGraphObjectRecordBytes; ++i) EXPECT_EQ(b[i], 0);

    GraphObject back{};
    ASSERT_TRUE(ReadGraphObjectRecord(b, kGraphObjectRecordBytes, GraphObjectBytes::Clipboard, back));
    GraphObject expected = o;
    // Only the links and the owner are lost on this way. The selection is carried, unlike in the
    // document's stream.
    expected.next = expected.previous = nullptr;
    expected.owner = nullptr;
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof(GraphObject)), 0) << "everything else comes back";
}

TEST(GraphObjectRecord, HostileBytesGiveARecordTheProgramCanUse)
{
    struct Case {
        const char* name;
        // Each case changes one part of a record of zeros through spoil, and check looks at the
        // object read from it. Reading must succeed in all of them: a bad value is brought into
        // range and does not cause the record to be refused.
        void (*spoil)(uint8_t* b);
        void (*check)(const GraphObject& o);
    };
    const Case cases[] = {
        {"a kind past the last", [](uint8_t* b) { b[1294] = 200; },
         [](const GraphObject& o) { EXPECT_EQ(o.kind, kLastGraphObjectKind); }},
        {"a text that fills its field", [](uint8_t* b) { std::memset(b + 128, 'x', 1024); },
         [](const GraphObject& o) { EXPECT_EQ(GraphObjectText(o).length(), kGraphObjectTextCapacity); }},
        {"units after the text's end",
         [](uint8_t* b) {
             std::memset(b + 128, 'y', 1024);
             // Bytes 6 and 7 are the fourth unit, so the text ends after three. What stood behind
             // it must be cleared and not just hidden by the terminator.
             b[128 + 6] = b[128 + 7] = 0;
         },
         [](const GraphObject& o) {
             EXPECT_EQ(GraphObjectText(o).length(), 3u);
             for (uint32_t i = 3; i < kGraphObjectTextCapacity; ++i) ASSERT_EQ(o.text[i], 0);
         }},
        {"a face without its end", [](uint8_t* b) { std::memset(b + 1228, 'F', 64); },
         [](const GraphObject& o) {
             // The 64 bytes fill all 32 units of the name. Only the last one gives way to the
             // terminator; unit 30 keeps what the bytes held.
             EXPECT_EQ(o.font.lfFaceName[LF_FACESIZE - 1], 0);
             EXPECT_EQ(o.font.lfFaceName[30], u'F' | (u'F' << 8));
         }},
        {"flags other than 0 and 1", [](uint8_t* b) { std::memset(b + 1295, 0xEE, 4); },
         [](const GraphObject& o) {
             // Any value other than 0 is read as 1, so code that compares a flag with 1 can rely
             // on it.
             EXPECT_EQ(o.fitToText, 1);
             EXPECT_EQ(o.selected, 1);
             EXPECT_EQ(o.behindGraph, 1);
             EXPECT_EQ(o.isNew, 1);
         }},
        {"links and an owner", [](uint8_t* b) { std::memset(b + 32, 0xAB, 24); },
         [](const GraphObject& o) {
             EXPECT_EQ(o.next, nullptr);
             EXPECT_EQ(o.previous, nullptr);
             EXPECT_EQ(o.owner, nullptr);
         }},
        {"the reserved bytes", [](uint8_t* b) { std::memset(b + 1299, 0x55, 5); },
         [](const GraphObject& o) {
             for (uint8_t r : o.reserved) EXPECT_EQ(r, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t b[kGraphObjectRecordBytes] = {};
        c.spoil(b);
        GraphObject o{};
        ASSERT_TRUE(ReadGraphObjectRecord(b, kGraphObjectRecordBytes, GraphObjectBytes::Clipboard, o));
        c.check(o);
    }
    // One byte longer than a record, so that the call with the greater length still names bytes
    // that exist. The length must match exactly: one too few and one too many are both refused.
    uint8_t b[kGraphObjectRecordBytes + 1] = {};
    GraphObject o{};
    EXPECT_FALSE(ReadGraphObjectRecord(b, kGraphObjectRecordBytes - 1, GraphObjectBytes::Clipboard, o));
    EXPECT_FALSE(ReadGraphObjectRecord(b, kGraphObjectRecordBytes + 1, GraphObjectBytes::Clipboard, o));
}

using GraphObjectLists = GraphObjectWindows;

// Puts an object straight into the live list without passing an undo stack. The x1 serves as a
// label by which the tests recognise an object and its place in the list.
GraphObject* Make(HWND window, uint8_t kind, double x)
{
    GraphObject* o = NewGraphObject();
    // An EXPECT, since the ASSERT macros can only be used in functions that return nothing.
    EXPECT_NE(o, nullptr);
    o->owner = window;
    o->kind = kind;
    o->x1 = x;
    CoCreateGuid(&o->id);
    AppendLiveGraphObject(o);
    return o;
}

std::vector<double> StoredUnder(uint32_t id, uint16_t kind)
{
    std::vector<double> xs;
    for (const GraphObject* o = StoredGraphObjects(); o; o = o->next)
        if (o->analysisId == id && o->itemKind == kind) xs.push_back(o->x1);
    return xs;
}

std::vector<double> LiveOf(HWND window)
{
    std::vector<double> xs;
    for (const GraphObject* o = LiveGraphObjects(); o; o = o->next)
        if (o->owner == window) xs.push_back(o->x1);
    return xs;
}

TEST_F(GraphObjectLists, StoringAndRestoringKeepsTheDrawingOrderAndOneSetPerGraph)
{
    HWND window = Open();
    Make(window, kObjectTextBox, 1)->selected = 1;
    Make(window, kObjectLine, 2);
    Make(window, kObjectEllipse, 3);
    StoreWindowGraphObjects(window, 40, 1);
    // Storing again under the same id and item kind replaces the set made by the first call.
    // Without that, six objects would be found here.
    StoreWindowGraphObjects(window, 40, 1);
    EXPECT_EQ(StoredUnder(40, 1), (std::vector<double>{3, 2, 1})) << "one set, the reverse of the live order";
    for (const GraphObject* o = StoredGraphObjects(); o; o = o->next) {
        EXPECT_EQ(o->owner, nullptr);
        EXPECT_EQ(o->selected, 0) << "no selection is kept";
    }
    HWND other = Open();
    ASSERT_TRUE(RestoreWindowGraphObjects(other, 40, 1));
    // Storing turns the order round and restoring turns it round again, so 1, 2, 3 becomes 3, 2, 1
    // in the stored list and 1, 2, 3 in the window. A change to one of the two needs the same
    // change to the other.
    EXPECT_EQ(LiveOf(other), (std::vector<double>{1, 2, 3}));
    EXPECT_FALSE(RestoreWindowGraphObjects(other, 40, 2)) << "another item kind has none";
}

TEST_F(GraphObjectLists, DeletingAndDuplicatingAnAnalysisTakeEveryItemKind)
{
    HWND window = Open();
    Make(window, kObjectRectangle, 1);
    StoreWindowGraphObjects(window, 7, 1);
    StoreWindowGraphObjects(window, 7, 2);
    StoreWindowGraphObjects(window, 8, 1);
    // Copies the sets of both item kinds from 7 to 9. The copies are separate objects, so the
    // deletions that follow take those of one id and leave the other's alone.
    CopyStoredGraphObjects(7, 9);
    EXPECT_EQ(StoredUnder(9, 1).size(), 1u);
    EXPECT_EQ(StoredUnder(9, 2).size(), 1u);
    DeleteStoredGraphObjects(7, 2);
    EXPECT_EQ(StoredUnder(7, 1).size(), 1u) << "one item kind only";
    EXPECT_TRUE(StoredUnder(7, 2).empty());
    DeleteStoredGraphObjects(9, kEveryItemKind);
    EXPECT_TRUE(StoredUnder(9, 1).empty());
    EXPECT_TRUE(StoredUnder(9, 2).empty());
    EXPECT_EQ(StoredUnder(8, 1).size(), 1u) << "other analyses keep theirs";
    FreeStoredGraphObjects();
    EXPECT_EQ(StoredGraphObjects(), nullptr);
}

TEST_F(GraphObjectLists, AFailedAllocationWhileStoringKeepsTheCopiesMadeSoFar)
{
    HWND window = Open();
    for (double x : {1.0, 2.0, 3.0}) Make(window, kObjectRectangle, x);
    // Set after the window's three objects exist, so it limits only the copying. Objects 1 and 2
    // are copied and the third fails, which leaves 2, 1 in the stored list's reversed order.
    FailGraphObjectAllocationsAfter(2);
    StoreWindowGraphObjects(window, 5, 1);
    EXPECT_EQ(StoredUnder(5, 1), (std::vector<double>{2, 1}));
    EXPECT_EQ(LiveOf(window).size(), 3u) << "the window keeps all of its own";
}

TEST_F(GraphObjectLists, MovingToTheBackTwicePutsAnObjectBehindTheGraphAndToTheFrontBringsItOut)
{
    HWND window = Open();
    GraphObject* a = Make(window, kObjectRectangle, 1);
    GraphObject* b = Make(window, kObjectRectangle, 2);
    Make(window, kObjectRectangle, 3);
    b->selected = 1;
    // The live list runs from the back to the front, so moving to the back puts an object first.
    // The first call changes only the place and the second, finding it there already, changes the
    // layer.
    ChangeGraphObjectOrder(window, true);
    EXPECT_EQ(LiveOf(window), (std::vector<double>{2, 1, 3}));
    EXPECT_EQ(b->behindGraph, 0) << "first below the others of its layer";
    ChangeGraphObjectOrder(window, true);
    EXPECT_EQ(LiveOf(window), (std::vector<double>{2, 1, 3}));
    EXPECT_EQ(b->behindGraph, 1) << "then behind the graph";
    // An object now after one behind the graph goes behind it at once.
    b->selected = 0;
    a->selected = 1;
    // Object 2 is behind the graph and stands first. Placing 1 before it while leaving it in front
    // of the graph would make the list order contradict the layers, so one call changes both.
    ChangeGraphObjectOrder(window, true);
    EXPECT_EQ(LiveOf(window), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(a->behindGraph, 1);
    // Object 1 goes to the end of the list and leaves the layer behind the graph in one call; 2
    // stays behind it.
    ChangeGraphObjectOrder(window, false);
    EXPECT_EQ(LiveOf(window), (std::vector<double>{2, 3, 1}));
    EXPECT_EQ(a->behindGraph, 0) << "the front is always in front of the graph";
}

// Each edit, then Undo through the window: the objects are those before it.
TEST_F(GraphObjectLists, UndoOfCreateMoveDeleteAndReorderGivesBackThePreviousObjects)
{
    HWND window = Open();
    ASSERT_NE(Create(window, kObjectRectangle, 150, 120, 250, 200), nullptr);
    ASSERT_NE(Create(window, kObjectLine, 160, 300, 300, 250), nullptr);
    ASSERT_NE(Create(window, kObjectTextBox, 300, 150, 300, 150), nullptr);
    Paint(window);
    struct Edit {
        const char* name;
        void (*run)(HWND window, GraphWindowState* state);
    };
    const Edit edits[] = {
        {"create",
         [](HWND w, GraphWindowState* s) {
             CreateGraphObject(w, s->undo, *s->graph, s->view, kObjectEllipse, 200, 200, 260, 240);
         }},
        {"move a corner",
         [](HWND w, GraphWindowState* s) {
             GraphObject* first = LiveGraphObjects();
             MoveGraphObject(w, s->undo, *s->graph, s->view, first->id, 4, 25, -10);
         }},
        {"move the selected by the arrow key", [](HWND w, GraphWindowState*) { SendMessageW(w, WM_KEYDOWN, VK_RIGHT, 0); }},
        {"delete the middle one",
         [](HWND w, GraphWindowState* s) {
             // The window has three objects and no other window is open, so the second in the live
             // list is the middle one.
             GraphObject* middle = LiveGraphObjects()->next;
             DeleteGraphObject(w, s->undo, middle->id);
         }},
        {"delete the selected by the key", [](HWND w, GraphWindowState*) { SendMessageW(w, WM_KEYDOWN, VK_DELETE, 0); }},
        {"to the back", [](HWND w, GraphWindowState*) { ChangeGraphObjectOrder(w, true); }},
        {"to the front",
         [](HWND w, GraphWindowState*) {
             // The loop has selected the last object, which is at the front already, so moving it
             // there would change nothing. The first one is selected in its place.
             SetGraphObjectsSelected(w, nullptr, false);
             LiveGraphObjects()->selected = 1;
             ChangeGraphObjectOrder(w, false);
         }},
    };
    // The edits share one window, and each starts from the objects that the undo of the one before
    // has given back. A failing undo can therefore make later cases fail too.
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        // A selection to act on: the last object.
        SetGraphObjectsSelected(window, nullptr, false);
        // Looked up anew for each edit, so the test does not rely on the addresses of objects
        // staying the same through an undo.
        ObjectsOf(window).back()->selected = 1;
        // With a fresh stack, the snapshots counted at the end are those of this edit alone. One
        // undo has to empty it; an edit that took two snapshots would leave something to undo.
        FreeGraphUndoStack(State(window)->undo);
        State(window)->undo = CreateGraphUndoStack();
        const std::vector<std::string> before = DescribeAll(window);
        e.run(window, State(window));
        // Guards the comparison after the undo, which would also hold for an edit that did
        // nothing.
        ASSERT_NE(DescribeAll(window), before) << "the edit changed something";
        ASSERT_TRUE(CanUndoGraph(State(window)->undo));
        SendMessageW(window, WM_UNDO, 0, 0);
        EXPECT_EQ(DescribeAll(window), before);
        EXPECT_FALSE(CanUndoGraph(State(window)->undo)) << "one snapshot per edit";
    }
}

TEST_F(GraphObjectLists, DeletingAnObjectOfAnotherWindowChangesNothing)
{
    HWND window = Open();
    HWND other = Open();
    GraphObject* o = Make(other, kObjectLine, 1);
    // The id is valid but belongs to an object of the other window. The call must refuse before it
    // takes a snapshot, or the Edit menu would offer to undo an edit that never happened.
    EXPECT_FALSE(DeleteGraphObject(window, State(window)->undo, o->id));
    EXPECT_EQ(LiveOf(other).size(), 1u);
    EXPECT_FALSE(CanUndoGraph(State(window)->undo));
}

// Select all, Escape and the Edit menu's questions see the objects.
TEST_F(GraphObjectLists, TheWindowAnswersForItsObjects)
{
    HWND window = Open();
    EXPECT_EQ(SendMessageW(window, kCanCopyMessage, 0, 0), 1);
    EXPECT_EQ(SendMessageW(window, kCanClearMessage, 0, 0), 0);
    Make(window, kObjectRectangle, 1);
    Make(window, kObjectLine, 2);
    // Clearing is possible as soon as the window has an object, selected or not, whereas the
    // answer about copying rises from 1 to 2 only when objects are selected.
    EXPECT_EQ(SendMessageW(window, kCanClearMessage, 0, 0), 1);
    EXPECT_EQ(SendMessageW(window, kCanCopyMessage, 0, 0), 1) << "none selected";
    SendMessageW(window, kSelectAllMessage, 0, 0);
    EXPECT_EQ(SendMessageW(window, kCanCopyMessage, 0, 0), 2);
    for (const GraphObject* o : ObjectsOf(window)) EXPECT_EQ(o->selected, 1);
    SendMessageW(window, WM_CHAR, VK_ESCAPE, 0);
    // With true only selected objects count, so the answer is false although both objects are
    // still there.
    EXPECT_FALSE(GraphWindowHasObjects(window, true));
    DestroyWindow(window);
    EXPECT_EQ(LiveGraphObjects(), nullptr) << "the window's objects went with it";
}

} // namespace
} // namespace graph_objects_test
