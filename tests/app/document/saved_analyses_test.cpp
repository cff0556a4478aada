// Saved analyses: the four blob forms saved and opened again keep their
// fields and ids; a name list comes back squeezed; the second graph record
// gets its own tags; a blob that would not pack survives; a save whose
// item cannot be copied fails and keeps the old file; damaged or odd
// streams keep only whole items in the form they name; ids never repeat.
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/document/document_streams.h"
#include "app/document/notes.h"
#include "app/base/old_style_upgrade.h"
#include "app/base/messages.h"
#include "app/document/saved_analyses.h"
#include "app/formula/random_numbers.h"
#include "support/memory.h"
#include "tests/app/document/record_streams.h"
#include "tests/app/document/stream_document_fixture.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace document_test {
namespace {

// Binary mode keeps the bytes unchanged, so two results can be compared to see whether a file was
// touched.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using Blob = std::vector<uint8_t>;

// Copies the value in with memcpy, so the offset need not be aligned. Nothing checks the range:
// the caller keeps the offset plus the value's size inside the blob.
template <typename T>
void Put(Blob& blob, size_t at, T v)
{
    std::memcpy(blob.data() + at, &v, sizeof v);
}
// Writes two bytes for each UTF-16 unit and no terminator. The blobs start as zeros, and those
// zeros end the text.
void PutText(Blob& blob, size_t at, std::u16string_view text)
{
    std::memcpy(blob.data() + at, text.data(), 2 * text.size());
}
template <typename T>
T Get(const Blob& blob, size_t at)
{
    T v{};
    std::memcpy(&v, blob.data() + at, sizeof v);
    return v;
}

// A parameter area with a value in every group of fields; only stored
// fields are set, so it reads back byte for byte.
Blob Area()
{
    Blob area(kParameterAreaSize, 0);
    PutText(area, 2 * 528, u"Weight");
    // Each text slot is 528 bytes, or 264 units. Slot 11 starts at 5808 and ends at 6336, exactly
    // where the first list begins.
    PutText(area, 11 * 528, u"Last slot");
    PutText(area, 6336, u"First list");
    // The first list has 24 slots: 6336 + 24 * 528 = 19008. The second has as many and ends at
    // 31680, where the doubles start.
    PutText(area, 19008, u"Second list");
    // 33 doubles fill 264 bytes, from 31680 up to 31944, where the next array starts.
    for (int i = 0; i < 33; ++i)
        Put<double>(area, 31680 + 8 * i, 0.5 + i);
    Put<uint32_t>(area, 32952, 2); // count A
    Put<uint32_t>(area, 32956, 1); // count B
    Put<double>(area, 31944, -1.25);
    Put<double>(area, 31952, 1e-300);
    area[32960] = 3;
    area[32961] = 4;
    PutText(area, 31992, u"List B entry");
    area[32966] = 9;
    for (int i = 0; i < 9; ++i)
        Put<double>(area, 32976 + 8 * i, 100.0 * i);
    for (int i = 0; i < 10; ++i)
        Put<uint32_t>(area, 33048 + 4 * i, 7u * i + 1);
    Put<uint16_t>(area, 33088, 513);
    Put<uint16_t>(area, 33090, 65535);
    // Thirteen different byte values, so a byte stored under its neighbour's tag would show. They
    // end at 33105, the flag set just below.
    for (int i = 0; i < 13; ++i)
        area[33092 + i] = static_cast<uint8_t>(i + 1);
    area[33105] = 1;
    return area;
}

// A graph record with stored fields set; `mark` tells two records apart.
Blob Graph(uint8_t mark)
{
    Blob graph(kGraphRecordSize, 0);
    for (int i = 0; i < 16; ++i)
        graph[i] = static_cast<uint8_t>(mark + i);
    // Two arrays of 16 doubles, at 16 to 144 and 144 to 272. The second has the opposite sign, so
    // a value that lands in the wrong array is noticed.
    for (int i = 0; i < 16; ++i) {
        Put<double>(graph, 16 + 8 * i, mark * 1000.0 + i);
        Put<double>(graph, 144 + 8 * i, -mark * 1000.0 - i);
    }
    Put<double>(graph, 272, 2.5 * mark);
    Put<double>(graph, 344, 3.5 * mark);
    Put<uint32_t>(graph, 384, mark);
    Put<uint32_t>(graph, 420, 77u + mark);
    PutText(graph, 1480, u"Axis title");
    PutText(graph, 4648, u"Short text");
    std::memset(graph.data() + 5176, mark, 92);
    // The style table is 3001 bytes long and ends at 8273. It is filled with mark + 1 so that it
    // differs from the block just before it.
    std::memset(graph.data() + 5272, mark + 1, 3001);
    Put<uint32_t>(graph, 8276, 190000u + mark);
    graph[8292] = mark;
    Put<double>(graph, 8312, mark / 3.0);
    // The legends are 96 bytes each from 8326. The 25th has index 24 and ends at 10726, where the
    // footnote starts.
    PutText(graph, 8326 + 24 * 96, u"Legend 25");
    PutText(graph, 10726, u"Long footnote");
    graph[11624] = 1;
    graph[11630] = mark;
    return graph;
}

Blob Concat(Blob a, const Blob& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds an item that borrows the blob's memory instead of copying it, so the blob has to outlive
// every use of the item. A temporary such as Area() in the same call lives until that full
// statement ends. Each call also draws a new id.
SavedAnalysis Item(uint32_t typeId, std::u16string_view name, uint16_t kind, const Blob& blob)
{
    SavedAnalysis item{};
    item.typeId = typeId;
    std::memcpy(item.name, name.data(), 2 * name.size());
    item.id = NewSavedAnalysisId();
    // Ten times the type, so the two fields cannot be swapped without a test seeing it.
    item.auxiliary = typeId * 10;
    item.kind = kind;
    item.blob = const_cast<uint8_t*>(blob.data());
    item.blobSize = static_cast<uint32_t>(blob.size());
    return item;
}

// Returns the list's own item, or null if no item has the id. The pointer is good only while the
// list stands, so look the item up again after a save and open.
const SavedAnalysis* FindItem(uint32_t id)
{
    for (const SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->item && node->item->id == id) return node->item;
    return nullptr;
}

// Unpacks a private copy, so the item in the list stays as it was, packed or not. An empty result
// means that unpacking failed.
Blob Unpacked(const SavedAnalysis& item)
{
    SavedAnalysis copy = item;
    Blob held(item.blob, item.blob + item.blobSize);
    copy.blob = nullptr;
    // Unpacking may put another block in the place of this one, so the memory comes from the
    // program's allocator and whatever the pointer holds afterwards is given back below.
    Allocate(copy.blob, static_cast<int32_t>(held.size()));
    std::memcpy(copy.blob, held.data(), held.size());
    Blob out;
    if (UnpackSavedAnalysisBlob(copy)) out.assign(copy.blob, copy.blob + copy.blobSize);
    Deallocate(copy.blob);
    return out;
}

size_t ListSize()
{
    size_t n = 0;
    for (const SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        ++n;
    return n;
}

class SavedAnalysesTest : public StreamDocumentTest
{
protected:
    SavedAnalysesTest() : StreamDocumentTest("saved", false, false) {}
    void TearDown() override
    {
        // Both hooks are global and would act on the next test, so they are switched off even when
        // a test stopped half way.
        FailSavedAnalysisAllocation(0);
        SetUniformSourceForTesting(nullptr);
        StreamDocumentTest::TearDown();
    }
    // Saves, closes, empties the worksheet and opens the file again. It returns false as soon as
    // one step fails.
    bool SaveAndOpen(const std::u16string& path)
    {
        if (!SaveDocument(false, true, WideView(path))) return false;
        CloseDocumentFile();
        ClearWorksheet(true);
        // The list must be empty before the file is opened, so that items found afterwards can
        // only have come from the file.
        if (SavedAnalysisList) return false;
        return OpenDocumentFile(WideView(path));
    }
};

TEST_F(SavedAnalysesTest, TheFourFormsComeBackWithTheirFieldsAndIds)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(110);
    Blob other(1500);
    for (uint8_t& b : other)
        b = static_cast<uint8_t>(random());
    struct Case
    {
        const char16_t* name;
        uint16_t kind;
        Blob blob;
    };
    // One case for each form: the parameter area alone, with one graph record, with two, and a
    // blob of the procedure's own. The graph marks 1, 2 and 3 tell the records apart.
    const Case cases[] = {
        {u"Summary statistics", 0, Area()},
        {u"Histogram", 1, Concat(Area(), Graph(1))},
        {u"Bland-Altman plot", 2, Concat(Concat(Area(), Graph(2)), Graph(3))},
        {u"Procedure's own", kSavedAnalysisOtherKind, other},
    };
    std::vector<uint32_t> ids;
    for (const Case& c : cases) {
        const SavedAnalysis item = Item(40 + c.kind, c.name, c.kind, c.blob);
        ids.push_back(item.id);
        ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, item));
    }
    EXPECT_TRUE(FindItem(ids[0])->packed) << "a blob of mostly zeros is held packed";
    ASSERT_TRUE(SaveAndOpen(Path("forms.qv1")));
    EXPECT_EQ(QuietDocumentMessageCount(), 0u);
    ASSERT_EQ(ListSize(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const SavedAnalysis* item = FindItem(ids[i]);
        ASSERT_NE(item, nullptr) << "the id read becomes the item's id";
        EXPECT_EQ(std::u16string(item->name), c.name);
        EXPECT_EQ(item->kind, c.kind);
        EXPECT_EQ(item->typeId, 40u + c.kind);
        EXPECT_EQ(item->auxiliary, (40u + c.kind) * 10);
        // Compared with == inside EXPECT_TRUE, so a failure does not print thousands of bytes.
        EXPECT_TRUE(Unpacked(*item) == c.blob);
    }
    // The second graph record holds its own values: its tags 4000-5999
    // never land in the first.
    const Blob two = Unpacked(*FindItem(ids[2]));
    // The mark of the second record is 3, so the field holds 2.5 * 3 = 7.5. The first record,
    // right after the parameter area, has mark 2 and holds 5.0. The last value is 190000 + 3.
    EXPECT_EQ(Get<double>(two, kGraphBlobSize + 272), 7.5);
    EXPECT_EQ(Get<double>(two, kParameterAreaSize + 272), 5.0);
    EXPECT_EQ(Get<uint32_t>(two, kGraphBlobSize + 8276), 190003u);
}

TEST_F(SavedAnalysesTest, ANameListComesBackWithoutItsEmptySlots)
{
    Blob area(kParameterAreaSize, 0);
    // Slots 0, 3 and 7 are filled with gaps between them. After the round trip the names stand in
    // slots 0, 1 and 2 in the same order.
    PutText(area, 6336 + 0 * 528, u"age");
    PutText(area, 6336 + 3 * 528, u"weight");
    PutText(area, 6336 + 7 * 528, u"height");
    const SavedAnalysis item = Item(3, u"", 0, area);
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, item));
    ASSERT_TRUE(SaveAndOpen(Path("slots.qv1")));
    ASSERT_NE(FindItem(item.id), nullptr);
    const Blob back = Unpacked(*FindItem(item.id));
    ASSERT_EQ(back.size(), kParameterAreaSize);
    const auto slot = [&](int k) {
        return std::u16string(reinterpret_cast<const char16_t*>(back.data() + 6336 + k * 528));
    };
    EXPECT_EQ(slot(0), u"age");
    EXPECT_EQ(slot(1), u"weight");
    EXPECT_EQ(slot(2), u"height");
    // The old places are empty again: the names moved forward and left no second copy behind.
    EXPECT_EQ(slot(3), u"");
    EXPECT_EQ(slot(7), u"");
    EXPECT_EQ(FindItem(item.id)->name[0], 0);
}

TEST_F(SavedAnalysesTest, ABlobThatDoesNotPackSurvivesSaveAndOpen)
{
    std::mt19937 random(33112);
    Blob blob(kTestBlobSize);
    for (uint8_t& b : blob)
        b = static_cast<uint8_t>(random());
    const SavedAnalysis item = Item(5, u"Random", 0, blob);
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, item));
    // Random bytes do not get smaller by packing, so the blob is held as it is and blobSize stays
    // its full size.
    EXPECT_FALSE(SavedAnalysisList->item->packed);
    EXPECT_EQ(SavedAnalysisList->item->blobSize, kTestBlobSize);
    ASSERT_TRUE(SaveAndOpen(Path("random.qv1")));
    ASSERT_NE(FindItem(item.id), nullptr);
    const Blob back = Unpacked(*FindItem(item.id));
    ASSERT_EQ(back.size(), kTestBlobSize);
    // The fields stored whole come back as they were.
    EXPECT_TRUE(std::equal(blob.begin() + 31680, blob.begin() + 31944, back.begin() + 31680));
    // This run goes from the nine doubles to the last flag byte: 32976 + 72 + 40 + 4 + 13 + 1 =
    // 33106.
    EXPECT_TRUE(std::equal(blob.begin() + 32976, blob.begin() + 33106, back.begin() + 32976));
}

TEST_F(SavedAnalysesTest, AnItemThatCannotBeCopiedFailsTheSaveAndKeepsTheOldFile)
{
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, Item(1, u"First", 0, Area())));
    const std::u16string path = Path("kept.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    // The document is closed before its bytes are read, so the comparison starts from a finished
    // file.
    CloseDocumentFile();
    const std::string before = FileBytes(folder_ / "kept.qv1");
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, Item(2, u"Second", 0, Area())));
    QuietDocumentMessages(true);
    // Armed only after the second item is in the list. Set earlier, the failure would hit the
    // adding of the item and not the save.
    FailSavedAnalysisAllocation(1);
    // The item's copy is what ran out of memory: the save says so (not
    // that a file is damaged), then that the file was not written.
    EXPECT_FALSE(SaveDocument(false, false, WideView(path)));
    EXPECT_EQ(QuietDocumentMessageCount(), 2u) << "out of memory, then the file was not written";
    // The second is the not-written text with the file's reason, not a code.
    EXPECT_EQ(QuietDocumentMessageCodes(), (std::vector<uint32_t>{kOutOfMemoryMessage}));
    FailSavedAnalysisAllocation(0);
    EXPECT_EQ(FileBytes(folder_ / "kept.qv1"), before);
}

// A "SavedStats" stream, inflated, record by record.
struct StatsBytes : qvtest::RecordWriter<StatsBytes>
{
    template <typename T>
    StatsBytes& Value(uint16_t tag, T v)
    {
        return Record(tag, Of(v));
    }
    // The record's length counts bytes, two for each unit, and the text is stored without a
    // terminator.
    StatsBytes& Text(uint16_t tag, const std::u16string& text)
    {
        return Record(tag,
                      std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size()));
    }
    // Tag 100 opens an item and tag 115 gives its id. End closes the item with 8900, and a stream
    // that ends properly has 9000 as its last record.
    StatsBytes& Begin(uint32_t id) { return Value<uint32_t>(100, 0).Value<uint32_t>(115, id); }
    StatsBytes& End() { return Value<uint32_t>(8900, 0); }
    // True when the stream was read to its proper end. Items already closed can be in the list in
    // either case, so the tests check both.
    bool Read() const
    {
        return ReadSavedStatsFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size());
    }
};

TEST_F(SavedAnalysesTest, ReadersKeepOnlyWholeItemsInTheFormTheyName)
{
    struct Case
    {
        const char* what;
        StatsBytes stream;
        bool complete;
        std::map<uint32_t, size_t> sizes; // id -> unpacked size of the items read
    };
    std::string longBlob;
    {
        // Record 901 will hold just this length, 2,147,418,112 bytes, with no data behind it. The
        // reader has to compare it with what the stream still has.
        const uint32_t m = 0x7FFF0000u;
        longBlob = std::string(reinterpret_cast<const char*>(&m), 4);
    }
    // Record 500 names the form: 1 gives a blob of kTestBlobSize, 9 one of the procedure's own,
    // and 4 has no size. In the first case item 12 names no form, so only item 11 may remain.
    const Case cases[] = {
        {"an item without record 500 does not take the form before it",
         StatsBytes()
             .Value<uint32_t>(1, 1)
             .Begin(11)
             .Value<uint32_t>(500, 1)
             .End()
             .Begin(12)
             .End()
             .Value<uint32_t>(9000, 0),
         true,
         {{11, kTestBlobSize}}},
        {"a form of no size is dropped",
         StatsBytes().Begin(13).Value<uint32_t>(500, 4).End().Value<uint32_t>(9000, 0),
         true,
         {}},
        {"a kind-9 blob longer than the stream is not read",
         StatsBytes()
             .Begin(14)
             .Value<uint32_t>(500, 9)
             .Record(901, longBlob)
             .End()
             .Value<uint32_t>(9000, 0),
         false,
         {}},
        {"the old kind-9 record",
         StatsBytes()
             .Begin(15)
             .Value<uint32_t>(500, 9)
             .Record(900, "abc")
             .End()
             .Value<uint32_t>(9000, 0),
         true,
         {{15, 3}}},
        {"a stream cut inside an item", StatsBytes().Begin(16).Value<uint32_t>(500, 1), false, {}},
        {"records before any item touch nothing",
         StatsBytes().Value<uint32_t>(500, 1).End().Value<uint32_t>(9000, 0),
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Items of the case before would otherwise be counted with this one's.
        FreeSavedAnalysisList();
        EXPECT_EQ(c.stream.Read(), c.complete);
        // With the number equal and each expected id found below, no unexpected item can be in the
        // list.
        EXPECT_EQ(ListSize(), c.sizes.size());
        for (const auto& [id, size] : c.sizes) {
            const SavedAnalysis* item = FindItem(id);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(Unpacked(*item).size(), size);
        }
    }
}

TEST_F(SavedAnalysesTest, CountsIndicesAndTextsBeyondTheirSlotsAreNotStored)
{
    StatsBytes s;
    // Form 2 is the parameter area with one graph record, so both groups of fields can be tried in
    // one item.
    s.Begin(21).Value<uint32_t>(500, 2);
    // The two counts are cut to 6, the number of doubles in the array at 31944: both 200 and 7
    // come back as 6.
    s.Value<uint32_t>(1500, 200).Value<uint32_t>(1501, 7);
    // 1223 goes to slot 23, the last of the first list, at 6336 + 23 * 528 = 18480. One tag
    // further would be 19008, the start of the second list.
    s.Text(1223, u"last slot").Text(1224, u"beyond the list");
    // 1515 is entry 5 of the array at 31944, so it fills 31984 to 31992. Entry 6 would overwrite
    // the text that begins at 31992.
    s.Value<double>(1515, 6.0).Value<double>(1516, 7.0);
    // A slot has 264 units, one of them for the terminator. 263 characters fit exactly, while 264
    // leave no room for it and the text is not stored.
    s.Text(1040, std::u16string(263, u'x')).Text(1041, std::u16string(264, u'y'));
    s.Text(1590, std::u16string(80, u'z'));
    // 2515 is entry 15, the last of the first array, at 16 + 15 * 8 = 136. One more would be 144,
    // the first entry of the second array.
    s.Value<double>(2000 + 515, 1.5).Value<double>(2000 + 516, 2.5);
    // 2924 is the legend with index 24, the last one. Index 25 would fall at 10726, on the
    // footnote.
    s.Text(2000 + 924, u"legend").Text(2000 + 925, u"beyond");
    // 300 bytes are more than the 33 doubles at 31680 can take, which is 264. The record is
    // skipped whole and not cut to fit.
    s.Record(1300, std::string(300, '\1'));
    s.End().Value<uint32_t>(9000, 0);
    ASSERT_TRUE(s.Read());
    ASSERT_NE(FindItem(21), nullptr);
    const Blob blob = Unpacked(*FindItem(21));
    ASSERT_EQ(blob.size(), kGraphBlobSize);
    EXPECT_EQ(Get<uint32_t>(blob, 32952), 6u);
    EXPECT_EQ(Get<uint32_t>(blob, 32956), 6u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(blob.data() + 6336 + 23 * 528)),
              u"last slot");
    EXPECT_EQ(Get<uint16_t>(blob, 19008), 0) << "1224 is not the second list";
    EXPECT_EQ(Get<double>(blob, 31944 + 40), 6.0);
    EXPECT_EQ(Get<uint16_t>(blob, 31992), 0) << "80 characters do not fit 80 units";
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(blob.data())),
              std::u16string(263, u'x'));
    EXPECT_EQ(Get<uint16_t>(blob, 528), 0);
    EXPECT_EQ(Get<double>(blob, kParameterAreaSize + 16 + 15 * 8), 1.5);
    EXPECT_EQ(Get<double>(blob, kParameterAreaSize + 144), DBL_MAX)
        << "+516 is no entry of either array";
    EXPECT_EQ(Get<double>(blob, kParameterAreaSize + 16), DBL_MAX)
        << "the first graph's arrays start missing";
    EXPECT_EQ(Get<uint8_t>(blob, 31680), 0) << "a record longer than its field is skipped";
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(blob.data() + kParameterAreaSize +
                                                               8326 + 24 * 96)),
              u"legend");
}

// Older writers kept the graph's 1,024-byte style table under +320. A
// version-25 table gets the last upgrade step and is copied into the
// current table at +5272 of the graph record; the bytes expected were
// worked out by hand from the copy list (old byte -> current byte). A table
// whose version cannot be read leaves the current table as it was.
TEST_F(SavedAnalysesTest, AnOldStyleTableIsConvertedAsItIsRead)
{
    std::string old(kOldStyleTableSize, '\0');
    // Byte 112 holds the table's version. From 25 a single step leads to 26, the version expected
    // in the result.
    old[112] = 25;
    old[1] = 0x11;
    old[134] = 3;
    old[935] = 0x5A;
    old[261 + 13] = static_cast<char>(0xA1);
    // Filled with ones and not zeros, so that any byte copied from this table would show in the
    // current one.
    std::string unreadable(kOldStyleTableSize, '\1');
    unreadable[112] = 5;
    StatsBytes s;
    s.Begin(31).Value<uint32_t>(500, 2).Record(2000 + 320, old).End();
    s.Begin(32).Value<uint32_t>(500, 2).Record(2000 + 320, unreadable).End();
    s.Value<uint32_t>(9000, 0);
    ASSERT_TRUE(s.Read());
    ASSERT_NE(FindItem(31), nullptr);
    const Blob blob = Unpacked(*FindItem(31));
    ASSERT_EQ(blob.size(), kGraphBlobSize);
    // The current style table of the first graph: the graph record follows the parameter area, and
    // the table is at 5272 inside it.
    const size_t table = kParameterAreaSize + 5272;
    // Pairs of an offset in the current table and the byte expected there. They also cover places
    // that must stay zero, so a copy that runs one entry too far is caught.
    const std::pair<size_t, uint8_t> expected[] = {
        {4, 26},           // [112], the version after the last step
        {1, 0x11},         // [1]
        {72, 3},           // [134], 4 or less stays
        {121, 0x5A},       // [935]
        {300 + 13, 0xA1},  // series 13 takes old entry 13 of [261]
        {300 + 45, 0xA1},  // and so does series 45
        {300 + 14, 0},     // [261 + 14]
        {0, 0},            // no copy reaches byte 0
    };
    for (const auto& [at, value] : expected)
        EXPECT_EQ(blob[table + at], value) << "current byte " << at;
    ASSERT_NE(FindItem(32), nullptr);
    const Blob kept = Unpacked(*FindItem(32));
    ASSERT_EQ(kept.size(), kGraphBlobSize);
    EXPECT_TRUE(std::all_of(kept.begin() + table, kept.begin() + table + 3001,
                            [](uint8_t b) { return b == 0; }));
}

TEST_F(SavedAnalysesTest, ItemsComeBackInTheOrderTheyWereSaved)
{
    const char16_t* const names[] = {u"First", u"Second", u"Third"};
    for (const char16_t* name : names)
        ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, Item(7, name, 0, Area())));
    const auto order = [] {
        std::vector<std::u16string> seen;
        for (const SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
            seen.emplace_back(node->item->name);
        return seen;
    };
    // The order is taken from the list and not from the names above, because a new item can go to
    // the front of the list.
    const std::vector<std::u16string> saved = order();
    ASSERT_EQ(saved.size(), 3u);
    // The second round saves what the first one opened, so a list built by the reader has to keep
    // its order when written again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(SaveAndOpen(Path("order.qv1")));
        EXPECT_EQ(order(), saved);
    }
}

double g_uniform[4] = {};
int g_draws = 0;
// Hands out the four values in turn, starting over after the last, and counts the draws so that a
// test can tell how many were needed.
double NextUniform()
{
    return g_uniform[g_draws++ % 4];
}

TEST_F(SavedAnalysesTest, AnIdIsDrawnAgainWhileAnItemCarriesIt)
{
    const Blob area = Area();
    SavedAnalysis item{};
    item.typeId = 1;
    // Eight bytes are the four letters. The terminator comes from the zeros the item started with.
    std::memcpy(item.name, u"Zero", 8);
    item.blob = const_cast<uint8_t*>(area.data());
    item.blobSize = kTestBlobSize;
    // The first id takes one 0.0 and becomes 0. Once an item has that id, the second 0.0 is
    // rejected and 0.5 gives 2147483647.
    g_uniform[0] = 0.0;
    g_uniform[1] = 0.0;
    g_uniform[2] = 0.5;
    g_uniform[3] = 0.0;
    g_draws = 0;
    SetUniformSourceForTesting(NextUniform);
    EXPECT_EQ(NewSavedAnalysisId(), 0u) << "0 is an id like any other";
    item.id = 0;
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, item));
    EXPECT_EQ(NewSavedAnalysisId(), 2147483647u);
    // One draw for the first id and two for the second, whose first try was already taken.
    EXPECT_EQ(g_draws, 3);
    EXPECT_TRUE(SameSavedAnalysisId(7, 7));
    EXPECT_FALSE(SameSavedAnalysisId(7, 8));
    // The next items draw their own ids. The four fixed values yield only two different ids, too
    // few for the items still to come.
    SetUniformSourceForTesting(nullptr);

    // A name is made unique only among items of its own type.
    ASSERT_TRUE(AddLoadedSavedAnalysis(false, true, Item(1, u"Zero", 0, Area())));
    // The newest item is at the head of the list. Type 1 already has a "Zero", so this one gets a
    // number, while the type 2 item below keeps its plain name.
    EXPECT_EQ(std::u16string(SavedAnalysisList->item->name), u"Zero (1)");
    ASSERT_TRUE(AddLoadedSavedAnalysis(false, true, Item(2, u"Zero", 0, Area())));
    EXPECT_EQ(std::u16string(SavedAnalysisList->item->name), u"Zero");
}

} // namespace
} // namespace document_test
