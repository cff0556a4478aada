// The stream "GraphObjects1" of the document file: what is written reads
// back the same, in the same order; an empty list and an empty text write
// what they should; a stream of an older version (8-bit text and font,
// arrows as bits) reads into the objects the current records give; and a
// stream from anywhere is read within its fields, its objects and a cap,
// keeping what was read when memory runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/storage_stream.h"
#include "app/graphs/graph_objects_stream.h"
#include "common/test_folder.h"
#include "platform/dialog_testing.h"
#include "tests/app/document/record_streams.h"
#include "tests/app/graphs/graph_object_fixture.h"

namespace graph_objects_test {
namespace {

// Each byte becomes one unit without any decoding, which is right for ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Records written by hand.
struct Records : qvtest::RecordWriter<Records> {
    // Each call returns the writer, so a stream reads as one chain: Start().F64(1200, 4).End() is
    // a single object whose x1 is 4.
    Records& U32(uint16_t tag, uint32_t v) { return Record(tag, Of(v)); }
    Records& F64(uint16_t tag, double v) { return Record(tag, Of(v)); }
    Records& Start() { return U32(1000, 0); }
    Records& End() { return U32(8900, 0); }
};

// Tests move objects between the program's one stored list and a compound file at path_. The
// ASSERTs in the helpers end only the helper they stand in, so a test goes on after a failed Save
// and its later checks may fail as a consequence.
class GraphObjectsStream : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterGraphObjectsClipboardFormat();
        // The allocation limit outlives a test, so it is lifted both here and in TearDown;
        // otherwise a limit of 2 set by one test would make allocations fail in the next.
        FailGraphObjectAllocationsAfter(-1);
        path_ = Wide(qvtest::ConfigFolder() + "/objects.qv1");
    }
    void TearDown() override
    {
        FreeStoredGraphObjects();
        FailGraphObjectAllocationsAfter(-1);
        // An answer that a test queued and no dialog took would otherwise be given to a dialog of
        // a later test.
        QvClearDialogAnswers();
    }
    // Writes the stored list into a new compound file and empties the list.
    void Save()
    {
        IStorage* storage = CreateCompoundFile(path_.c_str());
        ASSERT_NE(storage, nullptr);
        ASSERT_TRUE(WriteGraphObjectsStream(storage));
        ASSERT_TRUE(CloseCompoundFile(storage));
        // Emptied so that what a following Load puts into the list can only come from the file.
        FreeStoredGraphObjects();
    }
    // A compound file whose stream holds the records, compressed as the
    // program stores it.
    void SaveRecords(const std::string& records)
    {
        IStorage* storage = CreateCompoundFile(path_.c_str());
        ASSERT_NE(storage, nullptr);
        StorageStream* stream = CreateStorageStream(storage, kGraphObjectsStreamName, true);
        ASSERT_NE(stream, nullptr);
        WriteStreamBytes(stream, records.data(), static_cast<uint32_t>(records.size()));
        // The stream is closed before the storage that contains it, and both results are checked,
        // so a file that was not completed fails here and not in the reading under test.
        ASSERT_TRUE(CloseStorageStream(stream));
        ASSERT_TRUE(CloseCompoundFile(storage));
    }
    bool Load()
    {
        bool compound = false;
        IStorage* storage = OpenCompoundFile(path_.c_str(), compound);
        EXPECT_NE(storage, nullptr);
        const bool read = ReadGraphObjectsStream(storage, false);
        // Closed before returning, so that a later Save or SaveRecords can create a file at the
        // same path again.
        CloseCompoundFile(storage);
        return read;
    }
    // The stream's records as written, inflated.
    std::string Content()
    {
        bool compound = false;
        IStorage* storage = OpenCompoundFile(path_.c_str(), compound);
        StorageStream* stream = OpenStorageStream(storage, kGraphObjectsStreamName, true);
        std::string bytes;
        // The stream is taken in pieces until a read gives 0, so content longer than the buffer
        // comes back whole, and appending by count keeps the zero bytes inside the records.
        char buffer[4096];
        while (uint32_t n = ReadStreamBytes(stream, buffer, sizeof buffer)) bytes.append(buffer, n);
        CloseStorageStream(stream);
        CloseCompoundFile(storage);
        return bytes;
    }
    // The pointers lead into the stored list itself and are void once Save or
    // FreeStoredGraphObjects has emptied it; a test that needs the values longer copies them
    // first.
    static std::vector<GraphObject*> Stored()
    {
        std::vector<GraphObject*> all;
        for (GraphObject* o = StoredGraphObjects(); o; o = o->next) all.push_back(o);
        return all;
    }
    // The record with what the stream does not keep cleared.
    static GraphObject Kept(const GraphObject& o)
    {
        // The results are compared with memcmp over the whole structure, so each field the stream
        // leaves out has to be cleared on both sides. A new field that is not written to the
        // stream needs a line here as well, or equal objects will seem to differ.
        GraphObject k = o;
        k.next = k.previous = nullptr;
        k.owner = nullptr;
        k.deviceRect = k.bounds = k.textBox = RECT{};
        k.margin = 0;
        k.selected = 0;
        return k;
    }
    std::u16string path_;
};

// Fills the fields with values that mostly differ from one another, so that two records exchanged
// by the writer or the reader show in the byte comparison. The item kind follows from the id: 11
// gives 2, 12 gives 0.
GraphObject* StoreObject(uint32_t id, uint8_t kind, double x, std::u16string_view text)
{
    GraphObject* o = NewGraphObject();
    o->analysisId = id;
    o->itemKind = static_cast<uint16_t>(id % 3);
    o->kind = kind;
    o->coordinateVersion = 2;
    o->x1 = x;
    o->y1 = -x * 3;
    // Neither this sum nor 1e300 fits a float exactly, the second being far past its range, so a
    // coordinate narrowed on its way through the stream would fail the comparison.
    o->x2 = x + 1e-7;
    o->y2 = 1e300;
    CoCreateGuid(&o->id);
    // The copy stops at the field's capacity. A text of just that length leaves no terminator,
    // which is a valid state that the reader has to give back.
    std::memcpy(o->text, text.data(), std::min<size_t>(text.size(), kGraphObjectTextCapacity) * 2);
    o->alignment = 3;
    o->rotation = 900;
    o->textColour = 5;
    o->outlineColour = 7;
    o->fillColour = 12;
    o->fillPattern = 4;
    o->lineWidth = 6;
    o->lineStyle = 2;
    o->startArrow = 1;
    o->endArrow = 6;
    o->sizeCode = 1800;
    o->font.lfHeight = -15;
    o->font.lfWeight = 700;
    o->font.lfUnderline = 1;
    // Twelve letters and the terminator, two bytes each.
    std::memcpy(o->font.lfFaceName, u"DejaVu Serif", 26);
    o->fitToText = 1;
    o->isNew = 1;
    o->behindGraph = kind % 2;
    // What the stream leaves out.
    o->selected = 1;
    o->margin = 9;
    o->deviceRect = RECT{1, 2, 3, 4};
    AppendStoredGraphObject(o);
    return o;
}

TEST_F(GraphObjectsStream, WhatIsWrittenReadsBackTheSameInTheSameOrder)
{
    const std::u16string longest(kGraphObjectTextCapacity, u'\u00e9');
    std::vector<GraphObject> written;
    // Kept copies the object at once, because Save frees the originals. The first two share an id
    // and an item kind, so the order within one graph is checked as well as the order between
    // graphs.
    written.push_back(Kept(*StoreObject(11, kObjectTextBox, 0.25, u"{\\rtf1 A}")));
    written.push_back(Kept(*StoreObject(11, kObjectLine, 0.5, u"")));
    written.push_back(Kept(*StoreObject(12, kObjectRangeBar, 2.5, longest)));
    Save();
    EXPECT_EQ(StoredGraphObjects(), nullptr);
    ASSERT_TRUE(Load());
    const std::vector<GraphObject*> read = Stored();
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        const GraphObject k = Kept(*read[i]);
        // Bytes behind the end of a text and unused bytes of the font count here too, so the
        // reader must leave them as they were in the written object.
        EXPECT_EQ(std::memcmp(&k, &written[i], sizeof(GraphObject)), 0);
    }
    EXPECT_EQ(GraphObjectText(*read[2]).length(), kGraphObjectTextCapacity) << "a text that fills its field";
}

TEST_F(GraphObjectsStream, AnEmptyListIsTheVersionAndTheEndAndAnEmptyTextHasNoRecord)
{
    Save();
    const std::string empty = Content();
    // Each record is its length, its tag and its value, low byte first: length 4, tag 1, value 1,
    // then length 4, tag 0x2328, which is 9000, value 0. The size of 16 is given because the zero
    // bytes would otherwise end the string at its third character.
    EXPECT_EQ(empty, std::string("\x04\x00\x01\x00\x01\x00\x00\x00\x04\x00\x28\x23\x00\x00\x00\x00", 16));
    StoreObject(3, kObjectRectangle, 1, u"");
    Save();
    const std::vector<uint16_t> tags = qvtest::RecordTags(Content());
    // Tag 1400 follows 1215 directly; a text of at least one unit would put 1301 between them.
    const std::vector<uint16_t> expected = {1,    1000, 1010, 1100, 1110, 1120, 1130, 1200, 1205, 1210, 1215,
                                            1400, 1410, 1415, 1420, 1425, 1430, 1440, 1450, 1460, 1472, 1474,
                                            1480, 1491, 1500, 1520, 8900, 9000};
    EXPECT_EQ(tags, expected);
    ASSERT_TRUE(Load());
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_EQ(GraphObjectText(*Stored()[0]).length(), 0u);
}

// The older records (fixture written by data/make_older_graph_objects.py)
// read into the objects that the current records give.
TEST_F(GraphObjectsStream, AnOlderVersionsRecordsReadAsTheCurrentOnes)
{
    SaveRecords(qvtest::ReadFile(std::string(QV_TEST_DATA_DIR) + "/older_graph_objects.records"));
    ASSERT_TRUE(Load());
    const std::vector<GraphObject*> old = Stored();
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(std::u16string(GraphObjectText(*old[0]).view()), u"Gr\u00f6\u00dfe\rzweite Zeile");
    EXPECT_EQ(std::u16string(old[0]->font.lfFaceName), u"Times New Roman");
    EXPECT_EQ(old[0]->font.lfHeight, -16);
    EXPECT_EQ(old[0]->font.lfWeight, 700);
    EXPECT_EQ(old[0]->font.lfItalic, 1);
    // The first object has both arrows and the second only the one at its end, so reading the
    // older bits the wrong way round would show.
    EXPECT_EQ(old[0]->startArrow, 1);
    EXPECT_EQ(old[0]->endArrow, 1);
    EXPECT_EQ(old[1]->startArrow, 0);
    EXPECT_EQ(old[1]->endArrow, 1);
    EXPECT_EQ(std::u16string(old[1]->font.lfFaceName), u"Arial");
    std::vector<GraphObject> older;
    // Copied before Save, which frees the objects that old points to.
    for (const GraphObject* o : old) older.push_back(Kept(*o));
    // The same objects through the current writer and reader.
    Save();
    ASSERT_TRUE(Load());
    const std::vector<GraphObject*> current = Stored();
    ASSERT_EQ(current.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const GraphObject k = Kept(*current[i]);
        EXPECT_EQ(std::memcmp(&k, &older[i], sizeof(GraphObject)), 0) << i;
    }
    const std::vector<uint16_t> tags = qvtest::RecordTags(Content());
    // These are the older text, arrow bits and font. The reader must go on accepting them, while
    // the writer puts 1301, 1472, 1474 and 1491 in their place.
    for (uint16_t older : {1300, 1470, 1490})
        EXPECT_EQ(std::count(tags.begin(), tags.end(), older), 0) << older << " is read only";
}

// Streams anybody may have written: each case is the records of one
// stream, and what the stored list holds after reading it.
TEST_F(GraphObjectsStream, AStreamFromAnywhereIsReadWithinItsFieldsAndObjects)
{
    struct Case {
        const char* name;
        Records records;
        // The x1 of each object expected, in list order, so the comparison checks the number of
        // objects too. An object whose x1 was never accepted shows as 0.
        std::vector<double> x1s;
    };
    // Four bytes where the coordinate has eight. The 3 read for the second object shows that the
    // reader still stepped over the record by its stated length.
    const std::string mis4(4, '\x11');
    Case cases[] = {
        {"a fixed field of another length is skipped",
         Records().Start().Record(1200, mis4).F64(1205, 2).End().Start().F64(1200, 3).End(), {0, 3}},
        {"fields before any object go nowhere", Records().F64(1200, 9).Start().End(), {0}},
        {"an object without its end record", Records().Start().F64(1200, 1).End().Start().F64(1200, 2), {1}},
        {"a new start drops the unfinished object", Records().Start().F64(1200, 1).Start().F64(1200, 2).End(), {2}},
        {"records of unknown tags are skipped by their length",
         Records().Start().Record(4242, std::string(300, '\x01')).F64(1200, 4).End(), {4}},
        {"nothing after the end record", Records().Start().End().U32(9000, 0).Start().End(), {0}},
        {"a stream cut inside a record",
         [] {
             Records r;
             r.Start().F64(1200, 5).End().Start().F64(1200, 6);
             // The header announces 8 bytes for tag 0x04b0, which is 1200, but only two follow.
             // The object being read has no end record and is dropped, while the finished one
             // before it stays.
             r.bytes += std::string("\x08\x00\xb0\x04\x01\x02", 6);
             return r;
         }(),
         {5}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeStoredGraphObjects();
        SaveRecords(c.records.bytes);
        // Damage inside the records is not reported as a failed read: every case returns true and
        // differs only in the objects it leaves.
        EXPECT_TRUE(Load());
        std::vector<double> x1s;
        for (const GraphObject* o : Stored()) x1s.push_back(o->x1);
        EXPECT_EQ(x1s, c.x1s);
    }
}

TEST_F(GraphObjectsStream, TextAndKindFieldsBeyondTheirBoundsAreKeptOut)
{
    // One unit more than the field holds. The older text of 8 bits a character, further down,
    // likewise exceeds the capacity by one character.
    const std::string tooLong(2 * kGraphObjectTextCapacity + 2, 'a');
    // Five bytes are two whole units and a half, so the last byte is dropped and AB remains.
    const std::string odd("A\0B\0C", 5);
    Records r;
    r.Start().Record(1301, tooLong).U32(1130, 77).End();
    r.Start().Record(1300, std::string(kGraphObjectTextCapacity + 1, 'b')).End();
    // The older font record is 60 bytes long, the size of LOGFONTA. At 59 it is skipped, and the
    // object keeps the font it was created with.
    r.Start().Record(1301, odd).Record(1490, std::string(59, 'c')).End();
    SaveRecords(r.bytes);
    ASSERT_TRUE(Load());
    const std::vector<GraphObject*> all = Stored();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(GraphObjectText(*all[0]).length(), 0u) << "a text longer than its field is skipped";
    EXPECT_EQ(all[0]->kind, kLastGraphObjectKind);
    EXPECT_EQ(GraphObjectText(*all[1]).length(), 0u) << "an older text longer than its field too";
    EXPECT_EQ(std::u16string(GraphObjectText(*all[2]).view()), u"AB") << "whole units only";
    // Defaults of an object the file says little about: the remembered
    // graph font and size, fitted, centred.
    EXPECT_EQ(std::u16string(all[2]->font.lfFaceName), std::u16string(GetDefaultGraphFont().lfFaceName));
    EXPECT_EQ(all[2]->sizeCode, GetGraphRecordDefaults().textSize);
    EXPECT_EQ(all[2]->fitToText, 1);
    EXPECT_EQ(all[2]->alignment, kObjectAlignCentre);
}

TEST_F(GraphObjectsStream, NoGraphTakesMoreObjectsThanTheCap)
{
    Records r;
    for (uint32_t i = 0; i < kMaximumObjectsPerGraph + 5; ++i) r.Start().U32(1100, 1).End();
    // This object comes after the five surplus ones, so it is found only if the reader goes on
    // past a graph that is already full.
    r.Start().U32(1100, 2).End();
    SaveRecords(r.bytes);
    ASSERT_TRUE(Load());
    uint32_t first = 0, second = 0;
    for (const GraphObject* o : Stored()) (o->analysisId == 1 ? first : second) += 1;
    EXPECT_EQ(first, kMaximumObjectsPerGraph);
    EXPECT_EQ(second, 1u) << "other graphs are still read";
}

TEST_F(GraphObjectsStream, AFailedAllocationKeepsTheObjectsReadSoFarAndSaysSo)
{
    for (double x : {1.0, 2.0, 3.0, 4.0}) StoreObject(1, kObjectLine, x, u"");
    Save();
    // The answer is queued before Load, because the message box appears while the stream is being
    // read. None left pending at the end proves that the box was shown.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    // Set only after the four objects have been made and saved, so the limit applies to the
    // reading: two objects succeed and the third fails.
    FailGraphObjectAllocationsAfter(2);
    Load();
    std::vector<double> x1s;
    for (const GraphObject* o : Stored()) x1s.push_back(o->x1);
    EXPECT_EQ(x1s, (std::vector<double>{1, 2}));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the user was told";
}

TEST_F(GraphObjectsStream, ADocumentWithoutTheStreamLeavesTheListAsItIs)
{
    StoreObject(1, kObjectLine, 1, u"");
    IStorage* storage = CreateCompoundFile(path_.c_str());
    // The file is a valid compound file in which no graph objects stream was created. Load still
    // returns true, so the missing stream counts as nothing to read and not as an error.
    ASSERT_TRUE(CloseCompoundFile(storage));
    EXPECT_TRUE(Load());
    EXPECT_EQ(Stored().size(), 1u);
}

} // namespace
} // namespace graph_objects_test
