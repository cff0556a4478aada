// The list of saved analyses: adding a window's item (new, again, over a
// listed item of another size), names made unique, type nodes kept with
// their folders, duplicate, delete, rename, and re-running through the
// type's recall procedure, which never gets a blob of the wrong size.
#include "tests/app/framework/saved_analysis_fixture.h"

#include "app/base/run_length.h"
#include "app/document/modified_flags.h"
#include "lang/base_ids.h"
#include "lang/framework_ids.h"

namespace saved_analysis_test {
namespace {

// Makes a handle out of a number. No tree control stands behind it; the tests only need distinct
// values to match against navigatorEntry.
HTREEITEM TreeItem(uintptr_t n)
{
    return reinterpret_cast<HTREEITEM>(n);
}

using SavedAnalyses = SavedAnalysisTest;

TEST_F(SavedAnalyses, AddingAWindowsItemListsItUnderItsTypeAndFolder)
{
    Blob blob = Marked(kGraphBlobSize, 1);
    SavedAnalysis item = WindowItem(60, u"Weight", 1, blob, 77);
    // Cleared first, so that the flag seen below can only come from AddSavedAnalysis.
    SetDocumentModified(false);
    AddSavedAnalysis(&item);
    EXPECT_TRUE(IsDocumentModified());
    ASSERT_EQ(SavedNodes().size(), 1u);
    const SavedAnalysis& listed = *SavedNodes()[0]->item;
    EXPECT_EQ(std::u16string(listed.name), u"Weight");
    EXPECT_EQ(listed.id, 77u);
    EXPECT_TRUE(listed.packed);
    EXPECT_EQ(ListedBlob(listed), blob);
    // Nodes are listed newest first, so 60 ahead of 40 shows that the folder's node was made
    // before the node of the type inside it.
    EXPECT_EQ(TypeNodes(), (std::vector<uint32_t>{60, 40})) << "histogram under distribution plots";
    uint32_t row = 0;
    ASSERT_TRUE(FindAnalysisType(60, row));
    SavedAnalysisNode* typeNode = AnalysisTypeTable[row].typeNode;
    ASSERT_NE(typeNode, nullptr);
    EXPECT_EQ(typeNode->item->typeId, 40u) << "a type node's item holds its parent";
    EXPECT_EQ(typeNode->item->blob, nullptr);
    // The title is checked against the table's own text and then against a literal, so a row that
    // points at the wrong string is noticed as well.
    EXPECT_EQ(std::u16string(typeNode->item->name), qvtest::UiText(AnalysisTypeTable[row].title));
    EXPECT_EQ(std::u16string(typeNode->item->name), u"Histogram");
    EXPECT_EQ(item.blob, blob.data()) << "the window keeps its own item";
}

TEST_F(SavedAnalyses, AddingTheSameItemAgainUpdatesTheListedOne)
{
    struct Case {
        uint16_t kind;
        uint32_t typeId;
    };
    // One case for each blob layout. The ids 500, 501 and 502 differ, and the list is emptied
    // after each case so that the count of one holds for each.
    for (const Case c : {Case{0, 20}, Case{1, 60}, Case{2, 480}}) {
        Blob first = Marked(SizeOfKind(c.kind), 1);
        SavedAnalysis item = WindowItem(c.typeId, u"Mean", c.kind, first, 500 + c.kind);
        AddSavedAnalysis(&item);
        SavedAnalysisNode* node = NodeWithId(item.id);
        ASSERT_NE(node, nullptr);
        node->item->name[0] = u'Z'; // a rename in the navigator
        Blob second = Marked(SizeOfKind(c.kind), 9);
        item.blob = second.data();
        // Twelve bytes are the five letters of "Other" and the terminator. The window's name now
        // differs from the listed one, which shows whose name wins.
        std::memcpy(item.name, u"Other", 12);
        AddSavedAnalysis(&item);
        EXPECT_EQ(SavedNodes().size(), 1u) << "kind " << c.kind;
        EXPECT_EQ(std::u16string(node->item->name), u"Zean") << "the listed name stays";
        // For kind 2 the result is a mixture: the parameter area from the second blob, the first
        // graph record from the first blob, and the rest from the second blob again. The other
        // kinds take the second blob whole.
        Blob expected = second;
        if (c.kind == 2) // the first graph record keeps its stored bytes
            std::copy(first.begin() + kParameterAreaSize, first.begin() + kGraphBlobSize,
                      expected.begin() + kParameterAreaSize);
        EXPECT_EQ(ListedBlob(*node->item), expected) << "kind " << c.kind;
        FreeSavedAnalysisNodes();
    }
}

// A listed item of another kind under the window's id (a document made
// elsewhere) is replaced, not overrun.
TEST_F(SavedAnalyses, AnUpdateOverAListedItemOfAnotherSizeReplacesItsBlob)
{
    Blob small = Marked(kTestBlobSize, 3);
    SavedAnalysis listed = WindowItem(480, u"Bland", 0, small, 4242);
    // Loading puts the item in the list as it is, with the small blob under id 4242, the id that
    // the window's larger item uses next.
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, listed));
    Blob big = Marked(kTwoGraphBlobSize, 5);
    SavedAnalysis window = WindowItem(480, u"Bland", 2, big, 4242);
    AddSavedAnalysis(&window);
    ASSERT_EQ(SavedNodes().size(), 1u);
    const SavedAnalysis& now = *SavedNodes()[0]->item;
    // The kind must change together with the blob, since the expected size of a blob is derived
    // from its kind.
    EXPECT_EQ(now.kind, 2u);
    EXPECT_EQ(ListedBlob(now), big);
    // And the other way: a smaller window item over a larger listed one.
    Blob test = Marked(kTestBlobSize, 7);
    // The comparison below covers the length as well as the bytes, so nothing of the larger blob
    // may remain behind the smaller one.
    SavedAnalysis smaller = WindowItem(480, u"Bland", 0, test, 4242);
    AddSavedAnalysis(&smaller);
    EXPECT_EQ(SavedNodes()[0]->item->kind, 0u);
    EXPECT_EQ(ListedBlob(*SavedNodes()[0]->item), test);
}

TEST_F(SavedAnalyses, AListedBlobThatNoLongerUnpacksIsReplaced)
{
    Blob blob = Marked(kTestBlobSize, 2);
    SavedAnalysis item = WindowItem(20, u"Mean", 0, blob, 99);
    AddSavedAnalysis(&item);
    SavedAnalysis& listed = *SavedNodes()[0]->item;
    // Only a packed blob has a header with the unpacked length at byte 4, so the damage done next
    // makes sense only when this holds.
    ASSERT_TRUE(listed.packed);
    // XOR with a nonzero value changes the byte whatever it was, so the stored length is wrong for
    // certain.
    listed.blob[4] ^= 0x55; // the unpacked length no longer matches
    AddSavedAnalysis(&item);
    ASSERT_EQ(SavedNodes().size(), 1u);
    EXPECT_EQ(ListedBlob(*SavedNodes()[0]->item), blob);
}

TEST_F(SavedAnalyses, NewNamesAreNumberedOneAboveTheHighestOfTheirType)
{
    const std::u16string longName(kSavedAnalysisNameLength, u'n');
    struct Case {
        std::vector<std::u16string> listed; // all of type 20
        uint32_t typeId;
        std::u16string name;
        std::u16string expected;
    };
    // The highest number counts, not the first gap: with "Mean" and "Mean (3)" listed, the next is
    // 4 although 1 and 2 are free. A plain name counts as 0, so "Mean" beside "Mean (x)" gives 1.
    // 2147483646 is the highest number that counts, because one more is still a signed 32-bit
    // value. A name that fills the buffer leaves no room for a suffix and stays as it is.
    const Case cases[] = {
        {{}, 20, u"Mean", u"Mean"},
        {{u"Mean"}, 20, u"Mean", u"Mean (1)"},
        {{u"MEAN"}, 20, u"mean", u"mean (1)"},
        {{u"Mean", u"Mean (3)"}, 20, u"Mean", u"Mean (4)"},
        {{u"Mean (3)"}, 20, u"Mean", u"Mean (4)"}, // a number counts without the plain name
        {{u"Mean", u"Mean (3)"}, 25, u"Mean", u"Mean"}, // other types do not count
        {{u"Mean", u"Mean (x)", u"Mean ()", u"Mean(5)"}, 20, u"Mean", u"Mean (1)"},
        {{u"Mean", u"Mean (2147483646)"}, 20, u"Mean", u"Mean (2147483647)"},
        // Beyond the largest number is no number: nothing overflows.
        {{u"Mean", u"Mean (2147483647)"}, 20, u"Mean", u"Mean (1)"},
        {{u"Mean", u"Mean (99999999999)"}, 20, u"Mean", u"Mean (1)"},
        {{longName}, 20, longName, longName}, // nothing fits
    };
    for (const Case& c : cases) {
        // Keeps the blobs alive until the nodes of the case are freed.
        std::vector<Blob> blobs;
        for (const std::u16string& name : c.listed) {
            blobs.push_back(Marked(kTestBlobSize, 1));
            // The items are loaded rather than added because AddSavedAnalysis would number the
            // names itself, and the case needs them exactly as written.
            ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, WindowItem(20, name, 0, blobs.back(), 0)));
        }
        // The zeroed buffer supplies the terminator after the copied characters, and its whole
        // capacity is passed on as the room there is for a number.
        WCHAR name[kSavedAnalysisNameCapacity] = {};
        std::copy(c.name.begin(), c.name.end(), name);
        MakeSavedAnalysisNameUnique(WideSpan(name), c.typeId);
        EXPECT_EQ(std::u16string(name), c.expected) << std::string(c.name.begin(), c.name.end());
        FreeSavedAnalysisNodes();
    }
}

TEST_F(SavedAnalyses, LoadedItemsKeepTheirNamesAndUnknownTypesHaveNoNode)
{
    Blob blob = Marked(kTestBlobSize, 1);
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, WindowItem(20, u"Twice", 0, blob, 1)));
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, WindowItem(20, u"Twice", 0, blob, 2)));
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, WindowItem(700, u"Elsewhere", 0, blob, 3)));
    ASSERT_EQ(SavedNodes().size(), 3u);
    EXPECT_EQ(std::u16string(NodeWithId(1)->item->name), u"Twice");
    EXPECT_EQ(std::u16string(NodeWithId(2)->item->name), u"Twice");
    EXPECT_EQ(NodeWithId(3)->item->typeId, 700u) << "kept as it was read";
    // Both items of type 20 share one node, and type 700 gets none.
    EXPECT_EQ(TypeNodes(), (std::vector<uint32_t>{20}));
    RemoveEmptyTypeNodes(700); // no row: nothing to do
    EXPECT_EQ(SavedNodes().size(), 3u);
}

TEST_F(SavedAnalyses, DeletingTheLastOfATypeRemovesItsNodeAndEmptiedFolders)
{
    Blob graph = Marked(kGraphBlobSize, 1);
    Blob test = Marked(kTestBlobSize, 1);
    SavedAnalysis histogram = WindowItem(60, u"H", 1, graph, 10);
    SavedAnalysis secondHistogram = WindowItem(60, u"H2", 1, graph, 11);
    SavedAnalysis cumulative = WindowItem(80, u"C", 1, graph, 12);
    SavedAnalysis summary = WindowItem(20, u"S", 0, test, 13);
    for (const SavedAnalysis* item : {&histogram, &secondHistogram, &cumulative, &summary})
        AddSavedAnalysis(item);
    uintptr_t next = 0x100;
    // Deleting goes by tree handle, so each analysis needs one of its own. The type nodes get none
    // here.
    for (SavedAnalysisNode* node : SavedNodes()) node->navigatorEntry = TreeItem(next++);
    // Looks the node up again at each use, so no pointer to a node that was deleted meanwhile is
    // kept.
    const auto item = [](uint32_t id) { return NodeWithId(id)->navigatorEntry; };

    // A null handle must find nothing, even though the type nodes have been given no entry yet.
    EXPECT_FALSE(DeleteSavedAnalysisItem(nullptr));
    EXPECT_FALSE(DeleteSavedAnalysisItem(TreeItem(0x999)));
    ASSERT_TRUE(DeleteSavedAnalysisItem(item(10)));
    // The order is newest first: 40 was made before 60 for the first histogram, then came 80 and
    // at last 20.
    EXPECT_EQ(TypeNodes(), (std::vector<uint32_t>{20, 80, 60, 40})) << "another histogram is left";
    ASSERT_TRUE(DeleteSavedAnalysisItem(item(11)));
    EXPECT_EQ(TypeNodes(), (std::vector<uint32_t>{20, 80, 40})) << "the cumulative one keeps folder 40";
    uint32_t row = 0;
    ASSERT_TRUE(FindAnalysisType(60, row));
    // The row must let go of its node when the node is freed. A pointer left here would be taken
    // for a live node the next time an item of type 60 is added.
    EXPECT_EQ(AnalysisTypeTable[row].typeNode, nullptr);
    ASSERT_TRUE(DeleteSavedAnalysisItem(item(12)));
    // Deleting the cumulative item empties type 80, and that in turn empties folder 40, so both go
    // in one call.
    EXPECT_EQ(TypeNodes(), (std::vector<uint32_t>{20}));
    ASSERT_TRUE(FindAnalysisType(40, row));
    EXPECT_EQ(AnalysisTypeTable[row].typeNode, nullptr);
    // A type node is no saved analysis: Delete leaves it alone.
    SavedAnalysisNode* typeNode = AnalysisTypeTable[1].typeNode;
    // Row 1 belongs to type 20, whose node is the only type node left at this point.
    ASSERT_NE(typeNode, nullptr);
    typeNode->navigatorEntry = TreeItem(0x500);
    EXPECT_TRUE(IsTypeNodeItem(TreeItem(0x500)));
    EXPECT_FALSE(IsSavedAnalysisItem(TreeItem(0x500)));
    EXPECT_FALSE(DeleteSavedAnalysisItem(TreeItem(0x500)));
    // Zero is the answer for an entry that no node has.
    EXPECT_EQ(UnlinkSavedAnalysisNode(TreeItem(0x999)), 0u);
}

TEST_F(SavedAnalyses, DuplicatingCopiesUnderANewIdAndACopyName)
{
    Blob blob = Marked(kGraphBlobSize, 4);
    SavedAnalysis item = WindowItem(60, u"X", 1, blob, 21);
    AddSavedAnalysis(&item);
    // Its name is already the one that the duplicate will get, which shows that duplicating does
    // not go through the numbering.
    SavedAnalysis clash = WindowItem(60, u"Copy of X", 1, blob, 22);
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, clash));
    NodeWithId(21)->navigatorEntry = TreeItem(0x21);
    SetDocumentModified(false);
    DuplicateSavedAnalysis(TreeItem(0x21));
    EXPECT_TRUE(IsDocumentModified());
    ASSERT_EQ(SavedNodes().size(), 3u);
    // A new node goes to the front of the list, so the copy is the first one.
    const SavedAnalysis& copy = *SavedNodes()[0]->item;
    EXPECT_EQ(std::u16string(copy.name), u"Copy of X") << "no numbering";
    EXPECT_NE(copy.id, 21u);
    EXPECT_NE(copy.id, 22u);
    EXPECT_EQ(copy.typeId, 60u);
    EXPECT_EQ(ListedBlob(copy), blob);
    // A type node or an unknown item duplicates nothing.
    AnalysisTypeTable[5].typeNode->navigatorEntry = TreeItem(0x60);
    DuplicateSavedAnalysis(TreeItem(0x60));
    DuplicateSavedAnalysis(TreeItem(0x61));
    EXPECT_EQ(SavedNodes().size(), 3u);
    // A 255-character name is cut, not overrun.
    const std::u16string longName(kSavedAnalysisNameLength, u'y');
    // Written straight into the node, past the rename function, to get a name of the full length.
    std::copy(longName.begin(), longName.end(), NodeWithId(21)->item->name);
    DuplicateSavedAnalysis(TreeItem(0x21));
    // "Copy of " takes 8 characters, so 247 of the 255 remain from the old name and the last 8 are
    // dropped.
    EXPECT_EQ(std::u16string(SavedNodes()[0]->item->name),
              u"Copy of " + longName.substr(0, kSavedAnalysisNameLength - 8));
}

// The graph objects filed under an analysis go with it when it is deleted
// (every item kind) and are copied to its duplicate's new id; type nodes
// have none.
std::vector<std::string> g_objectCalls;

TEST_F(SavedAnalyses, DeletingAndDuplicatingTakeTheGraphObjectsAlong)
{
    // The log is global, so entries of an earlier run in the same process would otherwise stay in
    // it.
    g_objectCalls.clear();
    // The lambdas capture nothing and write to the global log. The copy entry ends in 1 when the
    // new id differs from the old one, because the new id itself cannot be known in advance.
    SetSavedAnalysisGraphObjects({[](uint32_t id, uint16_t kind) {
                                      g_objectCalls.push_back("delete " + std::to_string(id) + " " +
                                                              std::to_string(kind));
                                  },
                                  [](uint32_t oldId, uint32_t newId) {
                                      g_objectCalls.push_back("copy " + std::to_string(oldId) + " " +
                                                              std::to_string(newId == oldId ? 0 : 1));
                                  }});
    Blob blob = Marked(kGraphBlobSize, 2);
    SavedAnalysis item = WindowItem(60, u"G", 1, blob, 31);
    AddSavedAnalysis(&item);
    NodeWithId(31)->navigatorEntry = TreeItem(0x31);
    DuplicateSavedAnalysis(TreeItem(0x31));
    // Read now, since the node is gone once the copy has been deleted.
    const uint32_t copyId = SavedNodes()[0]->item->id;
    SavedNodes()[0]->navigatorEntry = TreeItem(0x32);
    ASSERT_TRUE(DeleteSavedAnalysisItem(TreeItem(0x31)));
    ASSERT_TRUE(DeleteSavedAnalysisItem(TreeItem(0x32)));
    // Takes the callbacks out again so that later tests do not write to this log.
    SetSavedAnalysisGraphObjects({});
    // Deleting passes 32767 in place of the item's own kind 1, so the objects of every kind go.
    // The second deletion also removes the nodes of 60 and 40, and neither adds an entry.
    EXPECT_EQ(g_objectCalls, (std::vector<std::string>{"copy 31 1", "delete 31 32767",
                                                       "delete " + std::to_string(copyId) + " 32767"}))
        << "the emptied type nodes have no objects";
}

TEST_F(SavedAnalyses, RenamesCutAtTheBoundAndLeaveTypeNodesAlone)
{
    Blob blob = Marked(kTestBlobSize, 1);
    SavedAnalysis item = WindowItem(20, u"Old", 0, blob, 5);
    AddSavedAnalysis(&item);
    SavedAnalysisNode* node = NodeWithId(5);
    node->navigatorEntry = TreeItem(0x5);
    // The type node gets a handle as well, so that a rename can reach it and be turned down.
    AnalysisTypeTable[1].typeNode->navigatorEntry = TreeItem(0x6);
    const std::u16string name254(254, u'r');
    const std::u16string name300(300, u's');
    struct Case {
        HTREEITEM item;
        std::u16string text;
        // What RenameNavigatorItem returns. It is true for a type node although its name stays,
        // and false only for the handle that no node has.
        bool handled;
        std::u16string expected;
    };
    const Case cases[] = {
        {TreeItem(0x5), u"New", true, u"New"},
        {TreeItem(0x5), name254, true, name254},
        {TreeItem(0x5), name300, true, name300.substr(0, kSavedAnalysisNameLength)},
        {TreeItem(0x5), u"", true, name300.substr(0, kSavedAnalysisNameLength)}, // cancelled
        {TreeItem(0x6), u"Folder", true, name300.substr(0, kSavedAnalysisNameLength)},
        {TreeItem(0x7), u"Nobody", false, name300.substr(0, kSavedAnalysisNameLength)},
    };
    // The cases build on one another: all rename or leave the same node, so after the
    // 300-character name has been cut, the last three cases expect that cut name to be still
    // there.
    for (const Case& c : cases) {
        EXPECT_EQ(RenameNavigatorItem(c.item, WideView(c.text)), c.handled);
        EXPECT_EQ(std::u16string(node->item->name), c.expected);
    }
    EXPECT_EQ(std::u16string(AnalysisTypeTable[1].typeNode->item->name), u"Summary statistics");
}

TEST_F(SavedAnalyses, FreeingTheListForgetsEveryRowsNode)
{
    Blob blob = Marked(kGraphBlobSize, 1);
    SavedAnalysis item = WindowItem(60, u"H", 1, blob, 1);
    AddSavedAnalysis(&item);
    // Gives one row a tree handle, so that the check below has something that must have been
    // cleared.
    AnalysisTypeTable[4].treeItem = TreeItem(0x40);
    FreeSavedAnalysisList(); // as the worksheet's clear-all does
    EXPECT_EQ(SavedAnalysisList, nullptr);
    // Rows count from 1, so the last one is kAnalysisTypeCount itself.
    for (uint32_t row = 1; row <= kAnalysisTypeCount; ++row) {
        EXPECT_EQ(AnalysisTypeTable[row].typeNode, nullptr) << row;
        EXPECT_EQ(AnalysisTypeTable[row].treeItem, nullptr) << row;
    }
}

// What the index of ids and names must answer, found by a plain walk: the
// first listed item with the id, and "name (n)" one above the highest
// number of the name among the type's items (ASCII letters in any case).
SavedAnalysisNode* FirstWithId(uint32_t id)
{
    // Follows list order, so when an id is listed twice the newer node is returned.
    for (SavedAnalysisNode* node : SavedNodes())
        if (node->item->id == id) return node;
    return nullptr;
}

std::u16string Folded(std::u16string text)
{
    // Only A to Z are shifted, by 32, so "MEAN" becomes "mean" while letters outside ASCII stay as
    // they are.
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return text;
}

std::u16string NumberedByWalk(const std::u16string& name, uint32_t typeId)
{
    // k is -1 while nothing matches, 0 once the plain name is found, and otherwise the highest
    // number. With "Mean" and "Mean (3)" listed it goes to 0 and 3, and the result is "Mean (4)".
    int64_t k = -1;
    const std::u16string base = Folded(name);
    for (SavedAnalysisNode* node : SavedNodes()) {
        if (node->item->typeId != typeId) continue;
        const std::u16string other = Folded(node->item->name);
        if (other == base) k = std::max<int64_t>(k, 0);
        // The shortest numbered name is four characters longer than its base: a space, two
        // brackets and one digit. "mean (3)" has 8 characters against 4.
        if (other.size() < base.size() + 4 ||
            other.compare(0, base.size() + 2, base + u" (") != 0 || other.back() != u')')
            continue;
        // Skips the base and " (" and leaves off the closing bracket. For "mean (12)" that is 9 -
        // 4 - 3 = 2 characters from position 6, which gives "12".
        const std::u16string digits = other.substr(base.size() + 2, other.size() - base.size() - 3);
        // Ten digits at most keep stoll within 64 bits. 99999999999 has eleven and is passed over,
        // as is anything that is not a digit.
        if (digits.size() > 10 || digits.find_first_not_of(u"0123456789") != std::u16string::npos)
            continue;
        const int64_t number = std::stoll(std::string(digits.begin(), digits.end()));
        // The limit leaves room for the 1 added below, so the result never exceeds 2147483647.
        if (number <= 2147483646) k = std::max(k, number);
    }
    if (k < 0) return name;
    // The number is appended to the name as it was given; the folded form served only for
    // comparing.
    const std::string n = std::to_string(k + 1);
    return name + u" (" + std::u16string(n.begin(), n.end()) + u")";
}

void ExpectIndexAgreesWithTheList(const char* step)
{
    // Names the step in each failure message, since this function is called after many changes of
    // the list.
    SCOPED_TRACE(step);
    for (SavedAnalysisNode* node : SavedNodes())
        EXPECT_EQ(FindSavedAnalysisWithId(node->item->id), FirstWithId(node->item->id))
            << node->item->id;
    // An id that is not listed must give null and not some neighbouring node.
    EXPECT_EQ(FindSavedAnalysisWithId(0xFEEDu), nullptr);
    for (const uint32_t typeId : {20u, 60u}) {
        // The probes cover another case, a name that itself ends in a number, letters outside
        // ASCII, and names that are listed only at some of the steps.
        for (const std::u16string probe : {u"Mean", u"MEAN", u"Mean (1)", u"Copy of Mean",
                                           u"Gr\u00f6\u00dfe", u"Loaded", u"Other"}) {
            WCHAR name[kSavedAnalysisNameCapacity] = {};
            std::copy(probe.begin(), probe.end(), name);
            // The probe is numbered in a local buffer and never listed, so one probe does not
            // influence the next.
            MakeSavedAnalysisNameUnique(WideSpan(name), typeId);
            EXPECT_EQ(std::u16string(name), NumberedByWalk(probe, typeId))
                << typeId << " " << std::string(probe.begin(), probe.end());
        }
    }
}

TEST_F(SavedAnalyses, LookupsAndNumberingFollowEveryChangeOfTheList)
{
    Blob test = Marked(kTestBlobSize, 1);
    Blob graph = Marked(kGraphBlobSize, 2);
    // Works only for an id that is not listed yet: then the new node is the first one. Its handle
    // is 0x1000 plus the id, so id 3 is reached below as 0x1003.
    const auto add = [](SavedAnalysis item) {
        AddSavedAnalysis(&item);
        SavedAnalysisNode* node = SavedNodes()[0];
        node->navigatorEntry = TreeItem(0x1000 + item.id);
        return node;
    };
    add(WindowItem(20, u"Mean", 0, test, 1));
    add(WindowItem(20, u"Mean", 0, test, 2));
    add(WindowItem(20, u"mean", 0, test, 3));
    add(WindowItem(60, u"Mean", 1, graph, 4));
    add(WindowItem(60, u"Mean", 1, graph, 5));
    add(WindowItem(20, u"Gr\u00f6\u00dfe", 0, test, 6));
    // The "Mean" added second became "Mean (1)", so the third, which differs only in case, gets 2.
    // Type 60 counts separately and starts again at 1.
    EXPECT_EQ(std::u16string(NodeWithId(3)->item->name), u"mean (2)");
    EXPECT_EQ(std::u16string(NodeWithId(5)->item->name), u"Mean (1)");
    ExpectIndexAgreesWithTheList("added");

    // The first deletion takes away the highest number of type 20 and the second the plain name of
    // type 60. "Mean" must then get 2 in both types, from the "Mean (1)" that each has left.
    ASSERT_TRUE(DeleteSavedAnalysisItem(TreeItem(0x1003)));
    ASSERT_TRUE(DeleteSavedAnalysisItem(TreeItem(0x1004)));
    ExpectIndexAgreesWithTheList("deleted");

    // The renames move names in and out of the numbering: "Mean" in type 60 now continues at 8,
    // and in type 20 it falls back to 1, because "Mean (1)" has become "Other".
    ASSERT_TRUE(RenameNavigatorItem(TreeItem(0x1005), WideView(u"Mean (7)")));
    ASSERT_TRUE(RenameNavigatorItem(TreeItem(0x1002), WideView(u"Other")));
    ExpectIndexAgreesWithTheList("renamed");

    // Duplicates are not numbered, so "Copy of Mean (7)" is listed twice. Both count for the base
    // name "Copy of Mean", whose next number is 8.
    DuplicateSavedAnalysis(TreeItem(0x1005));
    DuplicateSavedAnalysis(TreeItem(0x1005));
    ASSERT_EQ(std::u16string(SavedNodes()[0]->item->name), u"Copy of Mean (7)");
    ExpectIndexAgreesWithTheList("duplicated");

    // A document made elsewhere: one id twice, and items listed while the
    // hooks were out (as the document-only loader lists them).
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, WindowItem(60, u"Loaded", 1, graph, 9)));
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, WindowItem(60, u"Loaded (4)", 1, graph, 9)));
    // The node loaded last is in front, so "Loaded (4)" gets the handle and is the one that id 9
    // finds for now.
    SavedNodes()[0]->navigatorEntry = TreeItem(0x2009);
    // Without hooks nothing reports the next two items as they are listed. Once the hooks are
    // back, lookups must still find ids 10 and 11, and "Mean" must continue at 13 in type 60 and
    // at 31 in type 20.
    SetSavedAnalysisListHooks({});
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, WindowItem(60, u"Mean (12)", 1, graph, 10)));
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, WindowItem(20, u"Mean (30)", 0, test, 11)));
    InstallSavedAnalysisHooks();
    ExpectIndexAgreesWithTheList("loaded");
    ASSERT_TRUE(DeleteSavedAnalysisItem(TreeItem(0x2009)));
    // With the newer node of id 9 gone, the lookup must fall back to the older one instead of
    // finding nothing.
    EXPECT_EQ(std::u16string(FindSavedAnalysisWithId(9)->item->name), u"Loaded");
    ExpectIndexAgreesWithTheList("one of an id twice deleted");

    // The worksheet's clear-all, with the hooks in place and without.
    FreeSavedAnalysisList();
    ExpectIndexAgreesWithTheList("cleared");
    add(WindowItem(60, u"Mean", 1, graph, 1));
    // The list is now freed and refilled without any hook being called. Anything still remembered
    // about the node with id 1 would point to freed memory, so the lookup at the end must give
    // null.
    SetSavedAnalysisListHooks({});
    FreeSavedAnalysisList();
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, WindowItem(60, u"Other (3)", 1, graph, 2)));
    InstallSavedAnalysisHooks();
    ExpectIndexAgreesWithTheList("cleared without the hooks");
    EXPECT_EQ(FindSavedAnalysisWithId(1), nullptr);
}

// --- recall ---

struct RecallLog
{
    int calls = 0;
    uint32_t blobSize = 0;
    uint32_t id = 0;
    bool editAsNew = false;
    // A copy of the bytes, because the working item is freed after a recall that shows no window.
    Blob blob;
    bool show = false; // return a window (and take the item)
    // Owned by the test once the procedure has taken it; TearDown frees it.
    SavedAnalysis* taken = nullptr;
};
RecallLog g_log;

// Stands for a type's recall procedure and logs what it is given. Returning null leaves the item
// with the caller. When show is set it keeps the item and returns a window.
HWND Recall(SavedAnalysis*& item, bool editAsNew)
{
    ++g_log.calls;
    g_log.blobSize = item->blobSize;
    g_log.id = item->id;
    g_log.editAsNew = editAsNew;
    g_log.blob.assign(item->blob, item->blob + item->blobSize);
    if (!g_log.show) return nullptr;
    g_log.taken = item;
    // Clearing the caller's pointer is how the procedure tells that it now owns the item, so that
    // the caller does not free it too.
    item = nullptr;
    // The desktop window is a valid handle that the test need not create or destroy.
    return GetDesktopWindow();
}

class Recalls : public SavedAnalysisTest
{
protected:
    void SetUp() override
    {
        SavedAnalysisTest::SetUp();
        // The log is global, so each test starts with no calls, show off and nothing taken.
        g_log = {};
    }
    void TearDown() override
    {
        // Frees the item of the last shown recall. An earlier one must be freed by the test
        // itself, because the log holds only one pointer.
        FreeSavedAnalysis(g_log.taken);
        SavedAnalysisTest::TearDown();
    }
};

TEST_F(Recalls, ATypeWithoutItsProcedureSaysSoAndAFilledOneRuns)
{
    Blob blob = Marked(kTestBlobSize, 6);
    SavedAnalysis item = WindowItem(20, u"Mean", 0, blob, 31);
    AddSavedAnalysis(&item);
    const SavedAnalysis* listed = SavedNodes()[0]->item;
    std::u16string text;
    // Has to come before the recall, since it arranges for the next message to be read into text.
    ReadNextMessage(text);
    EXPECT_EQ(RecallSavedAnalysis(true, listed, false), nullptr);
    // The expected message is built from the same resource pattern, with the type's title put in,
    // so the test does not depend on the wording.
    WCHAR expected[600] = {};
    WCHAR pattern[600] = {};
    LoadUiString(IDS_NOT_AVAILABLE_YET, WideSpan(pattern));
    FormatWithText(WideSpan(expected), WideView(pattern), WideView(u"Summary statistics"));
    EXPECT_EQ(text, expected);
    EXPECT_EQ(g_log.calls, 0);

    RegisterRecallProc(20, Recall);
    // Null here means only that the procedure showed no window; the call count tells that it ran.
    EXPECT_EQ(RecallSavedAnalysis(true, listed, false), nullptr);
    EXPECT_EQ(g_log.calls, 1);
    EXPECT_EQ(g_log.blob, blob) << "the working copy is unpacked";
    EXPECT_EQ(g_log.id, 31u) << "the same analysis again";
    EXPECT_FALSE(g_log.editAsNew);
    // A folder is never recalled, even with a procedure filed.
    RegisterRecallProc(40, Recall);
    SavedAnalysis folder = WindowItem(40, u"F", 0, blob, 32);
    EXPECT_EQ(RecallSavedAnalysis(false, &folder, false), nullptr);
    EXPECT_EQ(g_log.calls, 1);
}

TEST_F(Recalls, AsNewTakesAFreshIdAndOnlyAShownWindowIsKept)
{
    RegisterRecallProc(60, Recall);
    Blob blob = Marked(kGraphBlobSize, 8);
    SavedAnalysis window = WindowItem(60, u"H", 1, blob, 41);
    // Cancelled in the dialog: nothing is shown and the copy is freed.
    RerunAnalysisAsNew(window);
    // The count rises even though no window results, which separates a cancelled dialog from a
    // procedure that was never called.
    EXPECT_EQ(g_log.calls, 1);
    EXPECT_TRUE(g_log.editAsNew);
    EXPECT_NE(g_log.id, 41u);
    EXPECT_EQ(g_log.blob, blob);
    g_log.show = true;
    EXPECT_NE(RecallSavedAnalysis(false, &window, true), nullptr);
    ASSERT_NE(g_log.taken, nullptr);
    // The procedure took a copy of its own with the whole blob, so closing one window cannot free
    // the data of the other.
    EXPECT_EQ(g_log.taken->blobSize, kGraphBlobSize);
    EXPECT_EQ(std::u16string(g_log.taken->name), u"H");
    EXPECT_EQ(window.blob, blob.data()) << "the window keeps its item";
    // Id 0 is no id: a recall gives one.
    SavedAnalysis unnamed = WindowItem(60, u"H", 1, blob, 0);
    // show is still set, so the next recall overwrites g_log.taken. The item held so far has to be
    // freed first or it would be lost.
    FreeSavedAnalysis(g_log.taken);
    RecallSavedAnalysis(false, &unnamed, false);
    EXPECT_NE(g_log.id, 0u);
}

// A procedure that keeps one block of two graph records in its report's
// and its graphs' items (kinds 0, 1 and 2), or a graph block in its
// report's: each item is recalled with its whole block.
TEST_F(Recalls, AReportOrGraphItemOfALargerKnownBlockIsRecalledWhole)
{
    RegisterRecallProc(20, Recall);
    struct Case {
        uint16_t kind;
        uint32_t size;
    };
    for (const Case& c : {Case{0, kTwoGraphBlobSize}, Case{1, kTwoGraphBlobSize}, Case{2, kTwoGraphBlobSize},
                          Case{0, kGraphBlobSize}}) {
        SCOPED_TRACE(c.kind);
        Blob blob = Marked(c.size, 5);
        SavedAnalysis item = WindowItem(20, u"Two graphs", c.kind, blob, 70);
        // All cases share one log, so the call is counted from here and not from zero.
        const int before = g_log.calls;
        RecallSavedAnalysis(false, &item, false);
        EXPECT_EQ(g_log.calls, before + 1);
        EXPECT_EQ(g_log.blob, blob);
    }
}

// Stored headers claim unpacked lengths that no blob of the kind has; the
// procedure never sees them.
TEST_F(Recalls, ABlobOfTheWrongLengthIsDamagedAndNotRecalled)
{
    RegisterRecallProc(20, Recall);
    RegisterRecallProc(1000, Recall);
    struct Case {
        uint16_t kind;
        uint32_t claimed;
    };
    // Each pair is a kind and a false length: zero, one byte short, the top bit set, or the size
    // of a smaller kind. Kind 9 may have blobs of many lengths, but 0x80000000 is refused there
    // too.
    const Case cases[] = {
        {0, 0}, {0, kTestBlobSize - 1}, {0, 0x80000000u}, {1, kTestBlobSize}, {2, kGraphBlobSize},
        {9, 0x80000000u}, {5, kTestBlobSize},
    };
    for (const Case& c : cases) {
        // A well-formed packed block of kTestBlobSize zeros, then its
        // header's unpacked length changed.
        Blob zeros(kTestBlobSize, 0);
        // Some bytes more than the data, as room for the header; the buffer is cut to the real
        // length after packing.
        Blob packed(kTestBlobSize + 16);
        uint32_t packedLength = 0;
        ASSERT_TRUE(PackRunLength(zeros.data(), kTestBlobSize, packed.data(), packedLength));
        packed.resize(packedLength);
        // Bytes 4 to 7 of the header hold the unpacked length. The packed data stay well formed,
        // so it is the claimed length alone that must lead to the refusal.
        std::memcpy(packed.data() + 4, &c.claimed, 4);
        // Kind 9 goes to type 1000 and the others to type 20. Both have a procedure registered, so
        // a refusal cannot be due to a missing one.
        SavedAnalysis item = WindowItem(c.kind == 9 ? 1000 : 20, u"Bad", c.kind, packed, 50);
        item.packed = true;
        std::u16string text;
        ReadNextMessage(text);
        EXPECT_EQ(RecallSavedAnalysis(true, &item, false), nullptr);
        EXPECT_EQ(text, qvtest::UiText(IDS_SAVED_ANALYSIS_DAMAGED)) << c.kind << " " << c.claimed;
        // An unpacked item of the wrong size is refused the same way.
        Blob wrong(c.claimed > 0 && c.claimed < 100000 ? c.claimed : 10, 0);
        // Kind 9 becomes 0 here, because an own blob of 10 bytes would be accepted.
        SavedAnalysis unpacked = WindowItem(20, u"Bad", c.kind == 9 ? 0 : c.kind, wrong, 51);
        // Leaves out a blob that happens to have the right size for its kind, since that one would
        // be recalled.
        if (wrong.size() != SizeOfKind(unpacked.kind)) {
            ReadNextMessage(text);
            EXPECT_EQ(RecallSavedAnalysis(false, &unpacked, false), nullptr);
        }
    }
    // This is the real proof of refusal: with show off, Recall returns null as well, so the null
    // results above could not tell a refusal from a call.
    EXPECT_EQ(g_log.calls, 0);
    // A procedure's own blob of any sound length is recalled.
    Blob own = Marked(1234, 2);
    SavedAnalysis other = WindowItem(1000, u"Meta", 9, own, 52);
    RecallSavedAnalysis(false, &other, false);
    EXPECT_EQ(g_log.calls, 1);
    EXPECT_EQ(g_log.blob, own);
}

} // namespace
} // namespace saved_analysis_test
