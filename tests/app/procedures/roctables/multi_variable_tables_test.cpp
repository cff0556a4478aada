// The record of the multi-variable tables, which is also the stored block
// of their saved items: its bytes at their offsets, the item a result gets,
// and the loader of stored blocks of versions 0, 1 and 2, which must never
// read past a block that a document file gave it.
#include "app/procedures/roctables/multi_variable_tables.h"

#include "app/framework/procedure_items.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads four bytes, lowest first, so the expected offsets and byte order are checked without the
// record's own field reader. There is no bounds check: at + 3 must lie inside the vector.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    // Each byte is widened to uint32_t before its shift; a plain byte would be promoted to int,
    // and one of 0x80 or more shifted by 24 would not fit it.
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Stores the value lowest byte first: 820 (0x334) becomes 34 03 00 00. The vector must already
// reach at + 4, since nothing here grows it.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// Stores each UTF-16 unit low byte first and writes no terminator. The text ends only because the
// block around it is zero-filled: "Sex" at 28 takes bytes 28 to 33 and the zeros after it end it.
void PutWide(std::vector<uint8_t>& bytes, size_t at, std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[at + 2 * i] = uint8_t(text[i] & 0xFF);
        bytes[at + 2 * i + 1] = uint8_t(text[i] >> 8);
    }
}

// The text is copied into a string of its own, because the buffer it was read into ends with this
// function.
std::u16string Name(const MultiVariableTableRecord& record, uint32_t i)
{
    NameString text;
    MultiVariableTableName(record, i, text);
    return std::u16string(text.view());
}

std::u16string Grouping(const MultiVariableTableRecord& record)
{
    NameString text;
    MultiVariableTableGrouping(record, text);
    return std::u16string(text.view());
}

std::u16string Filter(const MultiVariableTableRecord& record)
{
    NameString text;
    MultiVariableTableFilter(record, text);
    return std::u16string(text.view());
}

// An item that owns a copy of the bytes, as a document's loader gives it.
struct Item
{
    // Value-initialised, so the fields the constructor does not set are zero.
    SavedAnalysis item{};
    Item(const std::vector<uint8_t>& bytes, uint32_t version, uint32_t declaredSize = 0)
    {
        // A declaredSize of 0 means that the item states the vector's real length.
        item.blobSize = declaredSize ? declaredSize : uint32_t(bytes.size());
        // The allocation is exactly as long as the bytes, so a loader that reads too far leaves
        // the heap block, where a memory checker can catch it. An empty vector still asks for 1
        // byte, as malloc(0) may return null.
        item.blob = static_cast<uint8_t*>(std::malloc(bytes.size() ? bytes.size() : 1));
        std::memcpy(item.blob, bytes.data(), bytes.size());
        item.auxiliary = version;
        item.kind = kSavedAnalysisOtherKind;
    }
    // The item owns its blob and frees it here, so an Item must not be copied: both copies would
    // free the same block.
    ~Item() { std::free(item.blob); }
};

// A block of the current layout with the given names.
std::vector<uint8_t> CurrentBlock(uint32_t type, const std::vector<std::u16string>& names)
{
    // The vector starts as zeros, which gives every text its terminator. The size covers one slot
    // more than there are names: for one name 2,140 bytes, with slots at 1084 and 1612, the second
    // left empty.
    std::vector<uint8_t> bytes(MultiVariableTableRecordSize(names.size()));
    PutU32(bytes, 0, uint32_t(bytes.size()));
    PutU32(bytes, 4, uint32_t(names.size()));
    PutU32(bytes, 8, 5);
    PutU32(bytes, 12, type);
    PutU32(bytes, 16, 18099);
    // The option at offset 20 is 2 in every block built here, so a test that reads back 3 knows
    // the loader replaced it.
    PutU32(bytes, 20, 2);
    PutU32(bytes, 24, 1);
    PutWide(bytes, 28, u"Sex");
    PutWide(bytes, 556, u"Age>40");
    bytes[1082] = 1;
    for (size_t i = 0; i < names.size(); ++i) PutWide(bytes, 1084 + 528 * i, names[i]);
    return bytes;
}

class MultiVariableTableRecordTest : public testing::Test
{
protected:
    // Runs even when a failed ASSERT leaves the test early, so the record's bytes are released on
    // that path too.
    void TearDown() override { FreeMultiVariableTableRecord(record); }
    MultiVariableTableRecord record;
};

TEST(MultiVariableTableRecordSizeTest, IsTheFixedPartAndOneSlotPerVariable)
{
    // With no variables there is still one slot: 1084 + 528 = 1612.
    EXPECT_EQ(MultiVariableTableRecordSize(0), 1612u);
    EXPECT_EQ(MultiVariableTableRecordSize(1), 2140u);
    EXPECT_EQ(MultiVariableTableRecordSize(24), 1612u + 528u * 24u);
    // 528 x 2^31 is far above 2^32, and the answer is 0 rather than a wrapped size. The cast comes
    // before the shift because 1 << 31 does not fit an int.
    EXPECT_EQ(MultiVariableTableRecordSize(uint64_t(1) << 31), 0u) << "past 32 bits";
}

TEST_F(MultiVariableTableRecordTest, FieldsLieAtTheirOffsetsLittleEndian)
{
    ASSERT_TRUE(ResizeMultiVariableTableRecord(record, 2));
    WriteMultiVariableTableField(record, kMultiVariableTableCountOffset, 2);
    WriteMultiVariableTableField(record, kMultiVariableTableTypeOffset, kSummaryTableAnalysis);
    WriteMultiVariableTableField(record, kMultiVariableTableMaskOffset, 0x000F4A33);
    SetMultiVariableTableLayout(record, 1);
    SetMultiVariableTableGrouping(record, u"Group");
    SetMultiVariableTableFilter(record, u"A>1");
    SetMultiVariableTableName(record, 0, u"Height");
    SetMultiVariableTableName(record, 1, u"Weight");
    SetMultiVariableTableName(record, 2, u"Outside"); // the spare slot: nothing written

    const std::vector<uint8_t> bytes(record.bytes, record.bytes + record.capacity);
    ASSERT_EQ(bytes.size(), 2668u);
    // The test never writes offset 0 itself; the size there comes from the record's own functions:
    // 1612 + 2 x 528 = 2668.
    EXPECT_EQ(U32(bytes, 0), 2668u);
    EXPECT_EQ(U32(bytes, 4), 2u);
    EXPECT_EQ(U32(bytes, 12), 820u);
    EXPECT_EQ(U32(bytes, 16), 0x000F4A33u);
    EXPECT_EQ(bytes[1082], 1);
    EXPECT_EQ(bytes[1083], 0);
    EXPECT_EQ(bytes[28], 'G');
    EXPECT_EQ(bytes[29], 0);
    EXPECT_EQ(bytes[556], 'A');
    EXPECT_EQ(bytes[1084], 'H');
    EXPECT_EQ(bytes[1084 + 528], 'W');
    for (size_t at = 2668 - 528; at < 2668; ++at) ASSERT_EQ(bytes[at], 0) << "spare slot at " << at;
    EXPECT_EQ(Name(record, 1), u"Weight");
    EXPECT_EQ(Name(record, 2), u"") << "the spare slot reads empty";
    // Slot 3 would start at 1084 + 3 x 528 = 2668, the first byte after the record.
    EXPECT_EQ(Name(record, 3), u"") << "a slot past the record reads empty";
}

TEST_F(MultiVariableTableRecordTest, TextsAreCutAtTheirFieldsLength)
{
    ASSERT_TRUE(ResizeMultiVariableTableRecord(record, 1));
    const std::u16string longTextOwned(400, u'x');
    const WideView longText(std::u16string_view{longTextOwned});
    SetMultiVariableTableGrouping(record, longText);
    SetMultiVariableTableFilter(record, longText);
    SetMultiVariableTableName(record, 0, longText);
    // The grouping runs from 28 to 555, 528 bytes or 264 units, of which one is kept for the
    // terminator.
    EXPECT_EQ(Grouping(record).size(), 263u);
    // The filter has one unit less, as it must stop before the layout byte: (1082 - 556) / 2 = 263
    // units, 262 of them text.
    EXPECT_EQ(Filter(record).size(), 262u);
    EXPECT_EQ(Name(record, 0).size(), 263u);
    // The filter's field ends where the layout byte starts.
    EXPECT_EQ(record.bytes[1082], 0);
}

TEST_F(MultiVariableTableRecordTest, TheItemOfAResultOwnsACopyOfTheRecordAsAVersion2Block)
{
    ASSERT_TRUE(ResizeMultiVariableTableRecord(record, 1));
    WriteMultiVariableTableField(record, kMultiVariableTableCountOffset, 1);
    WriteMultiVariableTableField(record, kMultiVariableTableTypeOffset, kCorrelationTableAnalysis);
    SetMultiVariableTableName(record, 0, u"Height");
    SavedAnalysis* item = MakeMultiVariableTableItem(record);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->typeId, 830u);
    EXPECT_EQ(item->kind, kSavedAnalysisOtherKind);
    EXPECT_EQ(item->auxiliary, 2u);
    EXPECT_NE(item->id, 0u);
    ASSERT_EQ(item->blobSize, 2140u);
    // The blocks must differ, since the item and the record are freed separately.
    EXPECT_NE(item->blob, record.bytes);
    EXPECT_EQ(std::memcmp(item->blob, record.bytes, 2140), 0);
    FreeSavedAnalysis(item);

    // Makes the second allocation fail, the one for the block, after the item itself has been
    // allocated.
    FailProcedureAllocationAt(2);
    EXPECT_EQ(MakeMultiVariableTableItem(record), nullptr) << "no block: no item";
    // Set back to 0 so that the failure does not stay set for the tests that follow.
    FailProcedureAllocationAt(0);
}

TEST_F(MultiVariableTableRecordTest, ABlockOfVersion2IsReadAsStored)
{
    Item stored(CurrentBlock(kSummaryTableAnalysis, {u"Height", u"Weight", u"Age"}), 2);
    ASSERT_EQ(ReadMultiVariableTableBlock(stored.item, record), MultiVariableBlockRead::Loaded);
    EXPECT_EQ(ReadMultiVariableTableField(record, 0), 1612u + 3 * 528u);
    EXPECT_EQ(ReadMultiVariableTableField(record, 4), 3u);
    EXPECT_EQ(ReadMultiVariableTableField(record, 16), 18099u);
    EXPECT_EQ(ReadMultiVariableTableField(record, 20), 2u) << "version 2 keeps its own normality test";
    EXPECT_EQ(ReadMultiVariableTableField(record, 24), 1u);
    EXPECT_EQ(MultiVariableTableLayout(record), 1);
    EXPECT_EQ(Grouping(record), u"Sex");
    EXPECT_EQ(Filter(record), u"Age>40");
    EXPECT_EQ(Name(record, 0), u"Height");
    EXPECT_EQ(Name(record, 2), u"Age");
}

TEST_F(MultiVariableTableRecordTest, OlderBlocksOfASummaryTableRunWithNormalityTest3)
{
    struct Case
    {
        uint32_t type;
        uint32_t version;
        // The value expected at offset 20 after loading; the stored one is 2 in each row.
        uint32_t option;
    } const cases[] = {
        {kSummaryTableAnalysis, 1, 3},
        {kSummaryTableAnalysis, 2, 2},
        {kCorrelationTableAnalysis, 1, 2}, // the correlation method is not a normality test
    };
    for (const Case& c : cases) {
        Item stored(CurrentBlock(c.type, {u"A"}), c.version);
        ASSERT_EQ(ReadMultiVariableTableBlock(stored.item, record), MultiVariableBlockRead::Loaded);
        EXPECT_EQ(ReadMultiVariableTableField(record, 20), c.option) << c.type << " v" << c.version;
    }
}

TEST_F(MultiVariableTableRecordTest, ABlockOfVersion0IsConvertedToTheCurrentLayout)
{
    // Version 0 has one byte per character: 556 fixed bytes with the grouping at 28, the filter at
    // 292 and the layout byte at 555, then 264 bytes per name and no spare slot.
    std::vector<uint8_t> old(556 + 264 * 3, 0);
    PutU32(old, 0, 12345); // not used
    PutU32(old, 4, 3);
    PutU32(old, 8, 4);
    PutU32(old, 12, kSummaryTableAnalysis);
    PutU32(old, 16, 0x33);
    PutU32(old, 20, 5);
    PutU32(old, 24, 1);
    std::memcpy(&old[28], "Sex", 3);
    std::memcpy(&old[292], "Age>40", 6);
    old[555] = 1;
    std::memcpy(&old[556], "Height", 6);
    std::memcpy(&old[556 + 264], "Weight", 6);
    // The third name fills its 263 bytes without a terminator and runs into
    // the next slot's byte: it is cut at its field's end.
    std::memset(&old[556 + 528], 'z', 264);
    // The z's reach byte 1347, the last of the 1,348, so a search for a terminator would run out
    // of the block.
    Item stored(old, 0);
    ASSERT_EQ(ReadMultiVariableTableBlock(stored.item, record), MultiVariableBlockRead::Loaded);
    // The capacity follows from the count in the new layout, 3,196 bytes, and not from the 1,348
    // stored.
    EXPECT_EQ(record.capacity, 1612u + 3 * 528u);
    EXPECT_EQ(ReadMultiVariableTableField(record, 0), 1612u + 3 * 528u);
    EXPECT_EQ(ReadMultiVariableTableField(record, 4), 3u);
    EXPECT_EQ(ReadMultiVariableTableField(record, 8), 4u);
    EXPECT_EQ(ReadMultiVariableTableField(record, 12), 820u);
    EXPECT_EQ(ReadMultiVariableTableField(record, 16), 0x33u);
    EXPECT_EQ(ReadMultiVariableTableField(record, 20), 3u) << "an old summary table: test kind 3";
    EXPECT_EQ(ReadMultiVariableTableField(record, 24), 1u);
    EXPECT_EQ(MultiVariableTableLayout(record), 1);
    EXPECT_EQ(Grouping(record), u"Sex");
    EXPECT_EQ(Filter(record), u"Age>40");
    EXPECT_EQ(Name(record, 0), u"Height");
    EXPECT_EQ(Name(record, 1), u"Weight");
    EXPECT_EQ(Name(record, 2), std::u16string(263, u'z'));
}

// A block comes from a document file: a count that claims more names than
// its bytes hold, a short block or an unknown type is refused, the record
// left as it was, instead of reading past the block.
TEST_F(MultiVariableTableRecordTest, ADamagedBlockIsRefusedAndTheRecordKept)
{
    ASSERT_TRUE(ResizeMultiVariableTableRecord(record, 1));
    // A marker that shows whether a refused block has touched the record.
    SetMultiVariableTableName(record, 0, u"Kept");
    struct Case
    {
        const char* what;
        // With 2^31 names a 32-bit product wraps to 0, for 528 and for 264 bytes a name alike. The
        // needed size would then look like 1612 or 556 and fit in 2,140 bytes, so the check must
        // be made in wider arithmetic.
        uint32_t count;
        uint32_t size;
        uint32_t version;
        // The rows with an unknown type have a count of 1, which fits their 2,140 bytes, so the
        // count is no reason to refuse them.
        uint32_t type;
    } const cases[] = {
        {"1,000 names in 2,140 bytes", 1000, 2140, 2, kSummaryTableAnalysis},
        {"2^31 names in 2,140 bytes", 0x80000000u, 2140, 2, kSummaryTableAnalysis},
        {"2^31 names in 2,140 bytes, version 1", 0x80000000u, 2140, 1, kSummaryTableAnalysis},
        {"one name more than the bytes hold", 2, 2140, 2, kSummaryTableAnalysis},
        {"a 1,000-byte block of version 1", 0, 1000, 1, kSummaryTableAnalysis},
        {"an unknown analysis type", 1, 2140, 2, 821},
        {"1,000 names in 2,140 bytes, version 0", 1000, 2140, 0, kSummaryTableAnalysis},
        {"2^31 names, version 0", 0x80000000u, 2140, 0, kSummaryTableAnalysis},
        {"a version-0 block below its fixed part", 0, 555, 0, kSummaryTableAnalysis},
        {"an unknown analysis type, version 0", 1, 2140, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.size, 0);
        // The type occupies bytes 12 to 15, so a block needs 16 bytes to take both fields.
        if (c.size >= 16) {
            PutU32(bytes, 4, c.count);
            PutU32(bytes, 12, c.type);
        }
        Item stored(bytes, c.version);
        EXPECT_EQ(ReadMultiVariableTableBlock(stored.item, record), MultiVariableBlockRead::Damaged) << c.what;
        // The same record serves every row, so this also shows that no earlier row has changed it.
        EXPECT_EQ(Name(record, 0), u"Kept") << c.what;
        EXPECT_EQ(record.capacity, 2140u) << c.what;
    }
}

TEST_F(MultiVariableTableRecordTest, UnterminatedTextsOfAStoredBlockAreCutAtTheirFields)
{
    // Only the first 28 bytes of this block are used, to give the filled one a valid count and
    // type.
    std::vector<uint8_t> bytes = CurrentBlock(kSummaryTableAnalysis, {u"A"});
    std::vector<uint8_t> filled(bytes.size(), 'q');
    // Every text field is full of characters with no terminator.
    std::memcpy(filled.data(), bytes.data(), 28);
    // The layout byte and the one after it are no text, so they are cleared again.
    filled[1082] = 0;
    filled[1083] = 0;
    Item stored(filled, 2);
    ASSERT_EQ(ReadMultiVariableTableBlock(stored.item, record), MultiVariableBlockRead::Loaded);
    EXPECT_EQ(Grouping(record).size(), 263u);
    EXPECT_EQ(Filter(record).size(), 262u);
    EXPECT_EQ(Name(record, 0).size(), 263u);
    // The stored spare slot is full of q's too, yet it reads empty, because the count is 1.
    EXPECT_EQ(Name(record, 1), u"") << "the spare slot holds no variable";
}

} // namespace
