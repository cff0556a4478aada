// The graph objects' clipboard format: copied in one window and pasted in
// another they are the same objects at the same places of the plot, with
// new ids; the block carries no address of the process; and a block from
// anywhere is read only as far as its size goes, record by record.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_objects_stream.h"
#include "app/graphs/line_ends.h"
#include "platform/clipboard.h"
#include "platform/memory.h"
#include "tests/app/graphs/graph_object_fixture.h"

namespace graph_objects_test {
namespace {

// Gives each test a source window with three objects in list order: a rectangle behind the graph,
// a text box and a line with an end arrow. The rectangle and the line are selected, so a copy
// takes objects 0 and 2 and must pass over the one between them. Block and PutText reach the
// clipboard directly, so the tests can check its bytes and fill it without going through the copy
// code.
class GraphObjectClipboard : public GraphObjectWindows {
protected:
    void SetUp() override
    {
        GraphObjectWindows::SetUp();
        source_ = Open();
        GraphObject* r = Create(source_, kObjectRectangle, 120, 100, 220, 160);
        SetText(*r, u"Rectangle");
        r->behindGraph = 1;
        Create(source_, kObjectTextBox, 300, 250, 300, 250);
        GraphObject* line = Create(source_, kObjectLine, 150, 300, 320, 200);
        line->endArrow = kArrowSolidTriangle;
        SetGraphObjectsSelected(source_, nullptr, true);
        // Everything was selected one line above; clearing the middle object makes the expected
        // copy two records, not three.
        ObjectsOf(source_)[1]->selected = 0;
        // Painted again after the changes above, because the paste test compares the device
        // rectangles of these objects with those of their copies.
        Paint(source_);
    }
    // The block of the format on the clipboard, as bytes.
    static std::string Block()
    {
        std::string bytes;
        if (!OpenClipboard(nullptr)) return bytes;
        if (HANDLE block = GetClipboardData(GraphObjectsClipboardFormat())) {
            const auto* data = static_cast<const char*>(GlobalLock(block));
            if (data) bytes.assign(data, GlobalSize(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return bytes;
    }
    static void PutText(const char16_t* text)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        // Emptying drops every other format too, so a later check that the objects' format is
        // absent does not depend on an earlier copy.
        EmptyClipboard();
        // The size counts the terminating null: "kept" takes (4 + 1) * 2 = 10 bytes.
        const size_t size = (std::char_traits<char16_t>::length(text) + 1) * 2;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(block), text, size);
        GlobalUnlock(block);
        // Once this succeeds the system owns the block, which is why it is not freed here.
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    }
    HWND source_ = nullptr;
};

TEST_F(GraphObjectClipboard, ObjectsPastedInAnotherGraphAreTheSameAtTheSamePlacesWithNewIds)
{
    ASSERT_TRUE(CopyGraphObjects(source_, Graph(source_), View(source_)));
    // A graph without axes: the objects land at the same places of its plot.
    HWND target = Open();
    GraphRecord& graph = *State(target)->graph;
    SetRecordInt32(graph, kXScaleKindOffset, kScaleNotSet);
    SetRecordInt32(graph, kYScaleKindOffset, kScaleNotSet);
    // An object already in the target comes first in its list, which shows that a paste adds after
    // it and takes the selection away from it.
    Create(target, kObjectEllipse, 100, 100, 150, 150);
    EXPECT_EQ(SendMessageW(target, kCanPasteMessage, 0, 0), 1);
    SendMessageW(target, WM_PASTE, 0, 0);
    EXPECT_EQ(State(target)->changedSinceStored, 1);
    // The second paste takes the same block again: 1 ellipse + 2 + 2 gives the five objects
    // expected below.
    SendMessageW(target, WM_PASTE, 0, 0);
    // The pasted objects need a rendering of their own before their device rectangles can be
    // compared with the source's.
    Paint(target);
    const std::vector<GraphObject*> pasted = ObjectsOf(target);
    ASSERT_EQ(pasted.size(), 5u) << "the ellipse and two copies of two";
    EXPECT_EQ(pasted[0]->selected, 0);
    const std::vector<GraphObject*> copied = {ObjectsOf(source_)[0], ObjectsOf(source_)[2]};
    std::set<std::string> ids;
    // The set starts with the source's ids, so an insert further down fails if a pasted id repeats
    // a source id or that of an earlier paste. The length of 16 is given because an id may hold
    // zero bytes.
    for (const GraphObject* o : ObjectsOf(source_)) ids.insert(std::string(reinterpret_cast<const char*>(&o->id), 16));
    for (size_t i = 1; i < pasted.size(); ++i) {
        SCOPED_TRACE(i);
        const GraphObject& p = *pasted[i];
        // Pasted objects 1 and 3 go with the rectangle, 2 and 4 with the line: for i = 3, (3 - 1)
        // % 2 = 0.
        const GraphObject& c = *copied[(i - 1) % 2];
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(std::u16string(GraphObjectText(p).view()), std::u16string(GraphObjectText(c).view()));
        EXPECT_EQ(p.endArrow, c.endArrow);
        EXPECT_EQ(p.behindGraph, c.behindGraph);
        EXPECT_EQ(p.owner, target);
        EXPECT_EQ(p.selected, i >= 3 ? 1 : 0) << "the last paste is what is selected";
        EXPECT_EQ(p.deviceRect.left, c.deviceRect.left);
        EXPECT_EQ(p.deviceRect.top, c.deviceRect.top);
        EXPECT_EQ(p.deviceRect.right, c.deviceRect.right);
        EXPECT_EQ(p.deviceRect.bottom, c.deviceRect.bottom);
        EXPECT_TRUE(ids.insert(std::string(reinterpret_cast<const char*>(&p.id), 16)).second) << "a new id";
    }
    // Independent copies: moving one moves no other.
    GraphWindowState* s = State(target);
    const double before = pasted[1]->x1;
    // Object 3 is the second copy of the rectangle and object 1 the first, so shared data would
    // show up as a change in the first one's x1.
    MoveGraphObject(target, s->undo, *s->graph, s->view, pasted[3]->id, 0, 10, 0);
    EXPECT_EQ(pasted[1]->x1, before);
}

TEST_F(GraphObjectClipboard, TheBlockHoldsNoAddressAndMarksItsLastRecord)
{
    ASSERT_TRUE(CopyGraphObjects(source_, Graph(source_), View(source_)));
    const std::string block = Block();
    ASSERT_EQ(block.size(), 2 * kGraphObjectRecordBytes);
    for (size_t r = 0; r < 2; ++r) {
        const char* record = block.data() + r * kGraphObjectRecordBytes;
        // The range runs from the next link through the 8 bytes of the owner handle, so whatever
        // lies between them has to be zero as well.
        for (uint32_t i = kObjectNextOffset; i < kObjectOwnerOffset + 8; ++i)
            ASSERT_EQ(record[i], 0) << "record " << r << " byte " << i;
        // Both objects were selected when copied, yet only the second record has this byte set: in
        // the block it marks the last record.
        EXPECT_EQ(record[kObjectSelectedOffset], r == 1 ? 1 : 0);
    }
    // Plot fractions: the rectangle's first corner, whatever the axes.
    double x1 = 0, y1 = 0;
    std::memcpy(&x1, block.data(), 8);
    std::memcpy(&y1, block.data() + 8, 8);
    const RECT& plot = View(source_).plot;
    // Record 0 is the rectangle made at (120, 100). On a plot from 20 to 420 across, x1 would be
    // (120 - 20) / 400 = 0.25; y is measured up from the bottom edge.
    EXPECT_NEAR(x1, (120.0 - plot.left) / (plot.right - plot.left), 1e-12);
    EXPECT_NEAR(y1, (plot.bottom - 100.0) / (plot.bottom - plot.top), 1e-12);
}

TEST_F(GraphObjectClipboard, NothingSelectedOrAClipboardThatFailsCopiesNothing)
{
    // Text put there first shows whether a copy with nothing selected leaves the clipboard alone.
    PutText(u"kept");
    SetGraphObjectsSelected(source_, nullptr, false);
    EXPECT_FALSE(CopyGraphObjects(source_, Graph(source_), View(source_)));
    EXPECT_FALSE(IsClipboardFormatAvailable(GraphObjectsClipboardFormat()));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT)) << "the clipboard is as it was";
    // Selected again so that the copies below have something to take and can fail only through the
    // clipboard.
    SetGraphObjectsSelected(source_, nullptr, true);
    for (UINT call : {UINT(QV_CLIPBOARD_FAIL_OPEN), UINT(QV_CLIPBOARD_FAIL_SET)}) {
        SCOPED_TRACE(call);
        // This arms a failure for one call only, so it is set anew before each copy.
        QvFailNextClipboardCall(call);
        EXPECT_FALSE(CopyGraphObjects(source_, Graph(source_), View(source_))) << "no copy is reported as one";
        EXPECT_FALSE(IsClipboardFormatAvailable(GraphObjectsClipboardFormat()));
    }
    HWND target = Open();
    EXPECT_FALSE(PasteGraphObjects(target, Graph(target), View(target)));
    EXPECT_EQ(SendMessageW(target, kCanPasteMessage, 0, 0), 0);
}

// Builds a record that is zero except for x1 at the start, the kind at byte 1294 and the
// last-record mark, which is enough to tell the pasted objects apart by kind.
std::string Record(uint8_t kind, bool last, double x)
{
    std::string r(kGraphObjectRecordBytes, '\0');
    std::memcpy(r.data(), &x, 8);
    r[1294] = static_cast<char>(kind);
    r[kObjectSelectedOffset] = last ? 1 : 0;
    return r;
}

// Blocks another program may have put there: the block's size bounds the
// records, whatever they say.
TEST_F(GraphObjectClipboard, ABlockIsReadOnlyAsFarAsItsSize)
{
    HWND target = Open();
    SetRecordInt32(*State(target)->graph, kXScaleKindOffset, kScaleNotSet);
    struct Case {
        const char* name;
        std::string block;
        std::vector<uint8_t> kinds;
    };
    // The first case has two whole records and 600 stray bytes: no mark ends it, so only the size
    // keeps a third object out. In the second, the mark stops reading although another record
    // follows. Kind 99 is expected to come in as the last known kind, not to be refused.
    const Case cases[] = {
        {"no record marked last, and half a record more",
         Record(1, false, 0.1) + Record(2, false, 0.2) + std::string(600, '\x7F'), {1, 2}},
        {"the first record marked last", Record(3, true, 0.1) + Record(1, false, 0.2), {3}},
        {"less than one record", std::string(1000, '\x01'), {}},
        {"a kind past the last", Record(99, true, 0.3), {kLastGraphObjectKind}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty target, so the kinds listed are those of this block
        // alone.
        FreeWindowGraphObjects(target);
        const uint32_t added = PasteGraphObjectRecords(target, Graph(target), View(target),
                                                       reinterpret_cast<const uint8_t*>(c.block.data()), c.block.size());
        std::vector<uint8_t> kinds;
        for (const GraphObject* o : ObjectsOf(target)) {
            kinds.push_back(o->kind);
            EXPECT_EQ(o->selected, 1);
            // The target's objects were added after the source's, so its last one must also end
            // the whole live list, and no earlier one may have a null link.
            EXPECT_EQ(o->next == nullptr, o == ObjectsOf(target).back());
        }
        EXPECT_EQ(added, c.kinds.size());
        EXPECT_EQ(kinds, c.kinds);
    }
    // A graph that holds as many objects as one may takes no more.
    FreeWindowGraphObjects(target);
    std::string many;
    for (int i = 0; i < 3; ++i) many += Record(1, false, 0.5);
    // Fills the target to two below the limit. If the limit were 100, 98 objects would be there,
    // and of the three unmarked records offered only two would fit.
    for (uint32_t i = 0; i + 2 < kMaximumObjectsPerGraph; ++i) {
        GraphObject* o = NewGraphObject();
        o->owner = target;
        AppendLiveGraphObject(o);
    }
    EXPECT_EQ(PasteGraphObjectRecords(target, Graph(target), View(target),
                                      reinterpret_cast<const uint8_t*>(many.data()), many.size()),
              2u);
    EXPECT_EQ(CountWindowGraphObjects(target), kMaximumObjectsPerGraph);
    FreeWindowGraphObjects(target);
}

TEST_F(GraphObjectClipboard, AFailedAllocationWhilePastingKeepsWhatWasPastedAndSaysSo)
{
    ASSERT_TRUE(CopyGraphObjects(source_, Graph(source_), View(source_)));
    HWND target = Open();
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    // One allocation succeeds and the next fails, so the line's record is lost after the rectangle
    // is in. It is set after the copy and the new window, so that only the paste is counted.
    FailGraphObjectAllocationsAfter(1);
    EXPECT_TRUE(PasteGraphObjects(target, Graph(target), View(target)));
    EXPECT_EQ(ObjectsOf(target).size(), 1u);
    // The answer queued above is used up only if a message box appears, so none left over proves
    // the message was shown.
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the out-of-memory message was shown";
}

} // namespace
} // namespace graph_objects_test
