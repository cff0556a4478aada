// The pieces every procedure module shares: script texts into name slots,
// the blob's name slots and option fields at their byte offsets, and the
// saved item of a result.
#include "app/framework/procedure_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace procedure_items_test {
namespace {

// Checks the helpers that every procedure module leans on, from script texts in fixed name slots,
// through names and numbers at byte offsets of a blob, to the saved item that owns such a blob.
// Most writers are checked against the raw bytes before the matching reader runs, so the same
// mistake in both would still show. Guard values round a written range show that nothing spills
// over.
std::u16string Slot(const WCHAR* text) { return std::u16string(text); }

TEST(ProcedureItems, AScriptTextIsCutTo263CharactersAndAnAbsentOneLeavesTheSlot)
{
    WCHAR slot[kNameCapacity];
    CopyStringTerminated(WideSpan(slot), WideView(u"kept"));
    EXPECT_FALSE(CopyScriptText(WideSpan(slot), nullptr));
    EXPECT_EQ(Slot(slot), u"kept");

    // SetScriptArgumentText allocates the text behind this null pointer. The later calls hand in
    // the same pointer again, so the single delete at the end releases the last text.
    const ScriptText* field = nullptr;
    const std::u16string longText(300, u'x');
    ASSERT_TRUE(SetScriptArgumentText(field, WideView(std::u16string_view(longText))));
    EXPECT_EQ(field->length, 263u);
    EXPECT_TRUE(CopyScriptText(WideSpan(slot), field));
    EXPECT_EQ(Slot(slot), std::u16string(263, u'x'));

    // The count decides, not a terminator: nothing past it is read.
    ScriptText counted{};
    // Eight bytes are the four units A, G, E and the exclamation mark. With the length set to 3, a
    // reader that looked for a terminator would return all four.
    std::memcpy(counted.characters, u"AGE!", 8);
    counted.length = 3;
    CopyScriptText(WideSpan(slot), &counted);
    EXPECT_EQ(Slot(slot), u"AGE");

    // An empty assignment is a text of length 0, which empties the slot.
    ASSERT_TRUE(SetScriptArgumentText(field, WideView(u"")));
    // An empty text must stay distinct from an absent one. A null field would leave the old name
    // in the slot, as the first check of this test shows.
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(CopyScriptText(WideSpan(slot), field));
    EXPECT_EQ(Slot(slot), u"");
    // A slot smaller than the text takes what fits, terminated.
    ASSERT_TRUE(SetScriptArgumentText(field, WideView(u"Weight")));
    // Four units hold three letters and the terminator, so Weight becomes Wei.
    WCHAR small[4];
    CopyScriptText(WideSpan(small), field);
    EXPECT_EQ(Slot(small), u"Wei");
    delete field;
}

TEST(ProcedureItems, ANameSlotIsLittleEndianUtf16TerminatedAndZeroPadded)
{
    // The fill is not zero, so the zeros found later must have been written by WriteBlobName
    // itself.
    std::vector<uint8_t> blob(kParameterAreaSize, 0xAB);
    // A slot takes 528 bytes, that is 264 units of two bytes, so this second slot covers bytes 528
    // to 1055.
    WriteBlobName(blob.data(), kParameterAreaSize, 528, WideView(u"Wé"));
    EXPECT_EQ(blob[527], 0xAB) << "the slot before is untouched";
    // The accented letter is U+00E9 and is stored low byte first. Two letters and the terminator
    // make six bytes, and the padding is checked from byte 534 on.
    const uint8_t expected[] = {'W', 0, 0xE9, 0, 0, 0};
    EXPECT_EQ(std::memcmp(blob.data() + 528, expected, sizeof expected), 0);
    for (uint32_t i = 528 + 6; i < 1056; ++i) ASSERT_EQ(blob[i], 0) << i;
    EXPECT_EQ(blob[1056], 0xAB) << "the slot after is untouched";

    WCHAR back[kNameCapacity];
    ReadBlobName(blob.data(), kParameterAreaSize, 528, WideSpan(back));
    EXPECT_EQ(Slot(back), u"Wé");
}

TEST(ProcedureItems, A263CharacterTextSurvivesTheSlotAndALongerOneIsCut)
{
    std::vector<uint8_t> blob(kParameterAreaSize, 0);
    // The first and last letters differ from the rest, so a text shifted or cut by one unit would
    // not compare equal.
    std::u16string text(263, u'a');
    text[0] = u'Z';
    text[262] = u'q';
    WriteBlobName(blob.data(), kParameterAreaSize, 0, WideView(text));
    // The 263 units fill bytes 0 to 525, which leaves exactly the last two bytes of the slot for
    // the terminator.
    EXPECT_EQ(blob[526], 0);
    EXPECT_EQ(blob[527], 0);
    WCHAR back[kNameCapacity];
    ReadBlobName(blob.data(), kParameterAreaSize, 0, WideSpan(back));
    EXPECT_EQ(Slot(back), text);

    WriteBlobName(blob.data(), kParameterAreaSize, 0, WideView(text + u"tail"));
    ReadBlobName(blob.data(), kParameterAreaSize, 0, WideSpan(back));
    EXPECT_EQ(Slot(back), text);
}

TEST(ProcedureItems, ADamagedOrShortBlobReadsAsEmptyNeverBeyondItsEnd)
{
    // A slot whose 264 units are all letters: the reader stops at 263.
    std::vector<uint8_t> blob(kBlobNameSlotSize, 'b');
    WCHAR back[kNameCapacity];
    ReadBlobName(blob.data(), kBlobNameSlotSize, 0, WideSpan(back));
    EXPECT_EQ(Slot(back).size(), 263u);

    // A slot that reaches past the blob reads as empty; a write there
    // writes nothing.
    std::vector<uint8_t> shortBlob(600, 0x11);
    // The slot would need bytes up to 1055 and the blob ends at 600. The 72 bytes that are there
    // are not returned as part of a name.
    ReadBlobName(shortBlob.data(), 600, 528, WideSpan(back));
    EXPECT_EQ(Slot(back), u"");
    WriteBlobName(shortBlob.data(), 600, 528, WideView(u"x"));
    EXPECT_EQ(shortBlob[528], 0x11);
    // Four bytes from 598 would end at 602, two past the end, so the whole field reads as 0.
    EXPECT_EQ(ReadBlobInt32(shortBlob.data(), 600, 598), 0);
    // In 32 bits 0xFFFFFFF8 plus the 8 bytes of a real gives 0, which would pass a plain
    // comparison with the size.
    EXPECT_EQ(ReadBlobReal(shortBlob.data(), 600, 0xFFFFFFF8u), 0.0) << "an offset near the top does not wrap";
    EXPECT_EQ(ReadBlobByte(nullptr, 0, 0), 0);
}

TEST(ProcedureItems, OptionFieldsAreLittleEndianAtTheirOffsets)
{
    std::vector<uint8_t> blob(kParameterAreaSize, 0);
    WriteBlobByte(blob.data(), kParameterAreaSize, 33092, 1);
    WriteBlobInt16(blob.data(), kParameterAreaSize, 33000, -2);
    WriteBlobInt32(blob.data(), kParameterAreaSize, 33004, 0x01020304);
    WriteBlobReal(blob.data(), kParameterAreaSize, 33100, 1.5);
    EXPECT_EQ(blob[33092], 1);
    // As a 16-bit integer -2 is 0xFFFE, so the byte FE comes first.
    EXPECT_EQ(blob[33000], 0xFE);
    EXPECT_EQ(blob[33001], 0xFF);
    const uint8_t int32Bytes[] = {4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(blob.data() + 33004, int32Bytes, 4), 0);
    // The double 1.5 has the bits 0x3FF8000000000000, stored here from the lowest byte up.
    const uint8_t realBytes[] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    EXPECT_EQ(std::memcmp(blob.data() + 33100, realBytes, 8), 0);
    EXPECT_TRUE(ReadBlobFlag(blob.data(), kParameterAreaSize, 33092));
    EXPECT_EQ(ReadBlobInt16(blob.data(), kParameterAreaSize, 33000), -2);
    EXPECT_EQ(ReadBlobInt32(blob.data(), kParameterAreaSize, 33004), 0x01020304);
    EXPECT_EQ(ReadBlobReal(blob.data(), kParameterAreaSize, 33100), 1.5);
    // The last byte of the area is writable; one past it is not.
    WriteBlobByte(blob.data(), kParameterAreaSize, kParameterAreaSize - 1, 7);
    EXPECT_EQ(blob.back(), 7);
    // The first byte of this integer would still fit, but a field is written whole or not at all,
    // so the 7 stays.
    WriteBlobInt16(blob.data(), kParameterAreaSize, kParameterAreaSize - 1, 0x0909);
    EXPECT_EQ(blob.back(), 7);
    blob[33093] = 2;
    EXPECT_TRUE(ReadBlobFlag(blob.data(), kParameterAreaSize, 33093)) << "any byte but 0 is a set flag";
}

TEST(ProcedureItems, ANewItemHasItsTypeAZeroBlobANewIdAndTheKindOfItsSize)
{
    struct Case {
        uint32_t size;
        uint16_t kind;
    };
    // The kind follows from the blob size alone, and a size that matches none of the three known
    // ones gets the kind for others.
    const Case cases[] = {{kTestBlobSize, 0}, {kGraphBlobSize, 1}, {kTwoGraphBlobSize, 2}, {100, kSavedAnalysisOtherKind}};
    uint32_t lastId = 0;
    for (const Case& c : cases) {
        SavedAnalysis* item = NewProcedureAnalysis(20, c.size);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->typeId, 20u);
        EXPECT_EQ(item->blobSize, c.size);
        EXPECT_EQ(item->kind, c.kind);
        EXPECT_FALSE(item->packed);
        EXPECT_NE(item->id, 0u);
        // This compares only with the item made just before, so it shows that the id changes from
        // one item to the next.
        EXPECT_NE(item->id, lastId);
        lastId = item->id;
        EXPECT_EQ(item->name[0], 0);
        for (uint32_t i = 0; i < c.size; ++i) ASSERT_EQ(item->blob[i], 0) << i;
        // FreeSavedAnalysis takes the pointer by reference and sets it to null, which the next
        // line relies on.
        FreeSavedAnalysis(item);
        EXPECT_EQ(item, nullptr);
    }
}

TEST(ProcedureItems, AFailedAllocationLeavesNoItem)
{
    // The first and then the second allocation is made to fail. In both cases the caller gets null
    // and no half-built item.
    for (uint32_t failing : {1u, 2u}) {
        FailProcedureAllocationAt(failing);
        EXPECT_EQ(NewProcedureAnalysis(25, kTestBlobSize), nullptr) << failing;
    }
    // Zero switches the failure off. Left set, it could reach the allocation below or a later
    // test.
    FailProcedureAllocationAt(0);
    EXPECT_EQ(NewProcedureAnalysis(25, 0), nullptr) << "no blob of no bytes";
    SavedAnalysis* item = NewProcedureAnalysis(25, kTestBlobSize);
    ASSERT_NE(item, nullptr);
    FreeSavedAnalysis(item);
}

TEST(ProcedureItems, TheNameIsCutTo255Characters)
{
    SavedAnalysis* item = NewProcedureAnalysis(20, kTestBlobSize);
    ASSERT_NE(item, nullptr);
    const std::u16string name(300, u'n');
    SetProcedureAnalysisName(*item, WideView(name));
    EXPECT_EQ(std::u16string(item->name), std::u16string(255, u'n'));
    // The shorter name must replace the long one completely, with no letters of the earlier name
    // behind its terminator.
    SetProcedureAnalysisName(*item, WideView(u"Weight"));
    EXPECT_EQ(std::u16string(item->name), u"Weight");
    FreeSavedAnalysis(item);
}

} // namespace
} // namespace procedure_items_test
