// A graph stored by an old version of the program, in a document of that
// version: the document is written here record by record in the old file
// layout (a main stream whose saved-graph record holds the old 3,592-byte
// graph record after the shared area), opened by the document code, and the
// graph record it gives is recalled and prepared as a graph window prepares
// it. Each upgrade the old stamp calls for is applied; what the old graph
// held comes through.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/base/program_version.h"
#include "app/base/run_length.h"
#include "app/graphs/graph_record.h"
#include "tests/app/document/stream_document_fixture.h"

namespace {

using Blob = std::vector<uint8_t>;

constexpr int16_t kOldVersion = 7000;
constexpr int32_t kRunningVersion = 190101;
// The old layout: the shared area of 9,640 bytes, then the graph.
constexpr uint32_t kOldAreaBytes = 9640;
constexpr uint32_t kOldGraphBytes = 3592;

void Put(Blob& b, uint32_t at, const void* value, size_t n) { std::memcpy(b.data() + at, value, n); }
void PutText(Blob& b, uint32_t at, const std::string& text) { Put(b, at, text.data(), text.size()); }
template <typename T>
void PutValue(Blob& b, uint32_t at, T value)
{
    Put(b, at, &value, sizeof value);
}

// The old graph record, field by field at its own offsets.
Blob OldGraph()
{
    Blob g(kOldGraphBytes, 0);
    // Reals: X minimum, X maximum, Y minimum, Y maximum, X step, X start,
    // then Y step and Y start; the ends were not stored.
    const double reals[8] = {0.3, 47, 12, 13, 10, 0, 0.2, 12};
    Put(g, 0, reals, sizeof reals);
    // X decimals and tick count, Y decimals and tick count, the minor-tick
    // codes and the two scale kinds.
    const int32_t ints[8] = {0, 6, 1, 6, 1, 1, 1, 1};
    Put(g, 64, ints, sizeof ints);
    // Six title lines of 264 bytes, joined in pairs before version 8110.
    PutText(g, 96, "Weight");
    PutText(g, 96 + 264, "by group");
    PutText(g, 96 + 2 * 264, "Group");
    // The old 60-byte font: height and weight, then the face name at 28.
    PutValue<int32_t>(g, 1680, -13);
    PutValue<int32_t>(g, 1680 + 16, 700);
    PutText(g, 1680 + 28, "Arial");
    PutValue<int32_t>(g, 1740, 20); // the text size in the old unit
    // The first 128 style entries: grid lines (1) and open axes (2) as two
    // booleans, the format version and a background colour.
    g[1744 + 1] = 1;
    g[1744 + 2] = 1;
    g[1744 + 4] = 28;
    g[1744 + 7] = 5;
    const double xReference[2] = {5, 7};
    const double yReference[2] = {12.5, DBL_MAX};
    Put(g, 1872, xReference, sizeof xReference);
    Put(g, 1888, yReference, sizeof yReference);
    PutValue<int16_t>(g, 1918, kOldVersion);
    g[1920] = 1; // the graph-type option
    g[1921] = 1; // text shadow
    PutValue<int32_t>(g, 1932, 2); // two legend entries
    const double fractions[2] = {0.25, 0.75};
    Put(g, 1936, fractions, sizeof fractions);
    g[1952] = 4; // free placement
    g[1953] = 2; // at the top right
    PutText(g, 1954, "Legend");
    PutText(g, 1954 + 48, "Boys");
    PutText(g, 1954 + 96, "Girls");
    g[3554] = 1; // present
    g[3558] = 1; // initialised
    g[3559] = 3; // symbol kind
    return g;
}

// A main stream of the old version: the start word, the format record, one
// saved graph and the end.
std::string OldDocument()
{
    std::string bytes;
    const auto word = [&](uint16_t w) { bytes.append(reinterpret_cast<const char*>(&w), 2); };
    const auto record = [&](uint16_t tag, const std::string& data) {
        word(static_cast<uint16_t>(data.size()));
        word(tag);
        bytes += data;
    };
    word(kDocumentStartWord);
    record(919, std::string("\x05\0\0\0", 4));

    Blob blob(kOldAreaBytes, 0);
    const Blob graph = OldGraph();
    blob.insert(blob.end(), graph.begin(), graph.end());
    Blob packed(blob.size() + 16);
    uint32_t n = 0;
    EXPECT_TRUE(PackRunLength(blob.data(), static_cast<uint32_t>(blob.size()), packed.data(), n));
    packed.resize(n);
    // The old saved-analysis record: type, name, kind 1 (a graph), the
    // blob's length and the blob.
    std::string body(304, '\0');
    const uint32_t typeId = 202;
    const uint16_t kind = 1;
    const uint32_t length = n;
    std::memcpy(body.data() + 4, &typeId, 4);
    std::memcpy(body.data() + 8, "Old scatter", 11);
    std::memcpy(body.data() + 264, &kind, 2);
    std::memcpy(body.data() + 300, &length, 4);
    body.append(packed.begin(), packed.end());
    record(541, body);
    record(999, "");
    return bytes;
}

class OldGraphDocument : public document_test::StreamDocumentTest {
protected:
    OldGraphDocument() : StreamDocumentTest("old_graph_document", true, false) {}
    void SetUp() override
    {
        StreamDocumentTest::SetUp();
        savedVersion_ = ProgramVersionNumber;
        ProgramVersionNumber = kRunningVersion;
    }
    void TearDown() override
    {
        ProgramVersionNumber = savedVersion_;
        StreamDocumentTest::TearDown();
    }
    int32_t savedVersion_ = 0;
};

TEST_F(OldGraphDocument, ItsGraphIsRecalledWithTheUpgradesOfItsVersion)
{
    std::ofstream(folder_ / "old.qv1", std::ios::binary) << OldDocument();
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("old.qv1"))));
    ASSERT_NE(SavedAnalysisList, nullptr);
    const SavedAnalysis* item = SavedAnalysisList->item;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, 1);
    Blob blob(item->blob, item->blob + item->blobSize);
    if (item->packed) {
        blob.assign(GetUnpackedLength(item->blob, item->blobSize), 0);
        ASSERT_TRUE(UnpackRunLength(blob.data(), static_cast<uint32_t>(blob.size()), item->blob, item->blobSize));
    }
    ASSERT_EQ(blob.size(), kGraphBlobSize);

    // The recall: the stored bytes read back and checked, then prepared as
    // the window of graph type 230 prepares a recalled record.
    GraphRecord record{};
    ASSERT_TRUE(ReadGraphRecordBytes(blob.data() + kParameterAreaSize, kGraphRecordBytes, record));
    EXPECT_EQ(GetRecordInt32(record, kVersionStampOffset), kOldVersion);
    PrepareGraphRecord(230, record, true);

    // Each upgrade a stamp of 7000 calls for.
    EXPECT_EQ(GetRecordByte(record, kGraphTypeOptionOffset), 0) << "7211 and before";
    EXPECT_EQ(GetRecordByte(record, kTextShadowOffset), 0) << "before 8000";
    EXPECT_EQ(GraphStyleTable(record)[1], kFrameGridLinesBit | kFrameOpenAxesBit) << "before 8120";
    EXPECT_EQ(GraphStyleTable(record)[2], 0);
    EXPECT_EQ(GetRecordInt32(record, kTextSizeOffset), 2000) << "before 9740";
    EXPECT_EQ(GetRecordByte(record, kThousandsSeparatorsOffset), 0) << "before 150510";
    EXPECT_EQ(GetRecordByte(record, kAxisOffsetOffset), 1);
    EXPECT_EQ(GetRecordByte(record, kPowerOfTenLabelsOffset), 0);
    for (uint32_t slot = 0; slot < 2 * kReferenceValueSlots; ++slot)
        EXPECT_EQ(GetRecordDouble(record, kXReferenceValuesOffset + 8 * slot), kGraphMissingValue)
            << "before 11210, slot " << slot;
    EXPECT_EQ(GetRecordInt32(record, kXLabelRotationOffset), 900) << "before 11230, graph type 230";
    EXPECT_EQ(GraphStyleTable(record)[165], 6) << "before 12520";
    EXPECT_EQ(GetRecordDouble(record, kXEndOffset), 50.0) << "before 12800: 10 x (6 - 1) + 0";
    EXPECT_DOUBLE_EQ(GetRecordDouble(record, kYEndOffset), 13.0) << "0.2 x (6 - 1) + 12";
    EXPECT_EQ(GetRecordInt32(record, kVersionStampOffset), kRunningVersion);

    // What the old graph held comes through.
    const GraphAxisFields x = ReadGraphAxis(record, GraphAxis::X);
    EXPECT_EQ(x.dataMinimum, 0.3);
    EXPECT_EQ(x.dataMaximum, 47.0);
    EXPECT_EQ(x.step, 10.0);
    EXPECT_EQ(x.tickCount, 6);
    EXPECT_EQ(x.scaleKind, kScaleLinear);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(record, kLabelText1Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"Weight\rby group");
    GetRecordText(record, kLabelText2Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"Group");
    LOGFONTW font{};
    GetRecordFont(record, kGraphFontOffset, font);
    EXPECT_EQ(std::u16string(font.lfFaceName), u"Arial");
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(GraphStyleTable(record)[7], 5) << "the background colour";
    EXPECT_EQ(GetRecordInt32(record, kLegendCountOffset), 2);
    EXPECT_EQ(GetRecordDouble(record, kLegendXFractionOffset), 0.25);
    EXPECT_EQ(GetRecordByte(record, kLegendPlacementOffset), 4);
    EXPECT_EQ(GetRecordByte(record, kLegendAnchorOffset), 2);
    WCHAR entry[kLegendEntryCapacity] = {};
    GetRecordText(record, kLegendEntriesOffset + 2 * kLegendEntryBytes, kLegendEntryCapacity, WideSpan(entry));
    EXPECT_EQ(std::u16string(entry), u"Girls");
    EXPECT_EQ(GetRecordByte(record, kLegendPresentOffset), 1);
    EXPECT_EQ(GetRecordByte(record, kLegendSymbolKindOffset), 3);

    // Prepared once, the record is current: preparing it again changes
    // nothing.
    GraphRecord again = record;
    PrepareGraphRecord(230, again, true);
    EXPECT_EQ(std::memcmp(again.bytes, record.bytes, kGraphRecordBytes), 0);
}

} // namespace
