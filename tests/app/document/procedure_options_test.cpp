// The procedure options: the layout every stored snapshot depends on, what
// initialisation keeps and sets, and the fields read by their tags.
#include "app/document/procedure_options.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The bits of the largest finite double: exponent 0x7FE and a fraction of all ones. The tests
// compare bits, not values, to leave no room for rounding.
constexpr uint64_t kLargestDoubleBits = 0x7FEFFFFFFFFFFFFFull;

// The eight fields with a default after initialisation, as little-endian
// bytes.
struct Default
{
    uint16_t tag;
    std::vector<uint8_t> bytes;
};
// Built on the first call and shared afterwards. The bytes are written out by hand so that they do
// not depend on the setters under test: four 0xFF read as -1 in a 32-bit field, two as 65535 in a
// word.
const std::vector<Default>& Defaults()
{
    static const std::vector<Default> defaults = {
        {1800, {0xFF, 0xFF, 0xFF, 0xFF}},
        {2420, {0xFF, 0xFF}},
        {2630, {0xFF, 0xFF, 0xFF, 0xFF}},
        {2750, {0xFF, 0xFF, 0xFF, 0xFF}},
        {2762, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F}},
        {2910, {0xFF, 0xFF, 0xFF, 0xFF}},
        {3090, {0xFF, 0xFF, 0xFF, 0xFF}},
        {3370, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    return defaults;
}

// What a record must hold after initialisation (at init: the missing real
// in 2762) or after a reset (2762 zero), with the kept sections given.
std::vector<uint8_t> Expected(bool atInit, const uint8_t* keptFrom)
{
    // Built in layers: zeros everywhere, then the defaults, then the kept sections on top. A byte
    // that no layer names must therefore be zero in the real record.
    std::vector<uint8_t> expected(kProcedureOptionsSize, 0);
    for (const Default& d : Defaults()) {
        if (d.tag == 2762 && !atInit) continue;
        const ProcedureOptionField* field = FindProcedureOption(d.tag);
        std::memcpy(expected.data() + field->offset, d.bytes.data(), d.bytes.size());
    }
    // A null pointer means there was no earlier record, so sections 18 and 19 stay zero.
    if (keptFrom) {
        for (const uint32_t section : {18u, 19u}) {
            const ProcedureOptionSection& s = ProcedureOptionSectionOf(section);
            std::memcpy(expected.data() + s.offset, keptFrom + s.offset, s.size);
        }
    }
    return expected;
}

// Copies the live record, so that a test can compare it after the record has changed. There must
// be a record: the pointer is null after FreeProcedureOptions.
std::vector<uint8_t> Record()
{
    return {ProcedureOptions, ProcedureOptions + kProcedureOptionsSize};
}

class ProcedureOptionsTest : public ::testing::Test
{
protected:
    // Initialising keeps sections 18 and 19, so what an earlier test left in them is still there;
    // a test that needs them empty must free the record first.
    void SetUp() override { ASSERT_TRUE(InitProcedureOptions()); }
};

TEST_F(ProcedureOptionsTest, TheFieldsLieAlignedOneAfterAnotherInsideTheSnapshotArea)
{
    // The first byte after the field before. Starting at or beyond it allows a gap for alignment:
    // after a field ending at 6, a 4-byte number may start at 8.
    uint32_t end = 0;
    uint32_t lastSection = 0;
    for (uint32_t i = 0; i < ProcedureOptionFieldCount(); ++i) {
        const ProcedureOptionField& field = ProcedureOptionFieldAt(i);
        EXPECT_GE(field.offset, end) << field.tag << " overlaps the field before it";
        EXPECT_GE(field.section, lastSection) << field.tag;
        // Doubles need 8 and 32-bit numbers 4, single bytes and raw blocks may lie anywhere, and
        // what remains needs 2.
        const uint32_t alignment =
            field.type == OptionType::F64 || field.type == OptionType::F64Array ? 8
            : field.type == OptionType::I32                                     ? 4
            : field.width == 1 || field.type == OptionType::Block               ? 1
                                                                                : 2;
        EXPECT_EQ(field.offset % alignment, 0u) << field.tag;
        end = field.offset + field.width;
        lastSection = field.section;
    }
    EXPECT_LE(end, kProcedureOptionsFieldBytes) << "every field ends before byte 102,406";
    EXPECT_EQ(ProcedureOptionSectionOf(18).size, 32u);
    EXPECT_EQ(ProcedureOptionSectionOf(19).size, 1040u);
    EXPECT_EQ(ProcedureOptionSectionOf(20).offset + ProcedureOptionSectionOf(20).size, 102400u);

    // The stream's order is ascending by tag, from 1010 to 5093.
    ASSERT_EQ(StoredProcedureOptionCount(), ProcedureOptionFieldCount() - 1)
        << "all but section 2's flag";
    EXPECT_EQ(StoredProcedureOptionAt(0).tag, 1010);
    EXPECT_EQ(StoredProcedureOptionAt(StoredProcedureOptionCount() - 1).tag, 5093);
    // Strictly ascending, so a tag that occurs twice fails as well as one out of order.
    for (uint32_t i = 1; i < StoredProcedureOptionCount(); ++i)
        EXPECT_LT(StoredProcedureOptionAt(i - 1).tag, StoredProcedureOptionAt(i).tag);
    EXPECT_EQ(FindProcedureOption(5089), nullptr) << "there is no 5089";
    EXPECT_EQ(FindProcedureOption(1145), nullptr) << "1145 is only an older name of 1144";
}

TEST_F(ProcedureOptionsTest, InitialisingSetsTheEightDefaultsAndKeepsSections18And19)
{
    uint8_t* const block = ProcedureOptions;
    // Fills the record with a value that is neither zero nor a default, so a byte that
    // initialising forgets to clear stands out.
    std::memset(ProcedureOptions, 0xA5, kProcedureOptionsSize);
    const std::vector<uint8_t> before = Record();
    ASSERT_TRUE(InitProcedureOptions());
    EXPECT_EQ(ProcedureOptions, block) << "initialising again keeps the block";
    // Compares the whole record: only the 32 bytes of section 18 and the 1,040 of section 19 may
    // still hold 0xA5.
    EXPECT_EQ(Record(), Expected(true, before.data()));
    EXPECT_EQ(std::bit_cast<uint64_t>(GetOptionReal(ProcedureOptions, 2762)), kLargestDoubleBits);
    EXPECT_EQ(GetOptionInt(ProcedureOptions, 1800), -1);
    EXPECT_EQ(GetOptionWord(ProcedureOptions, 2420), 65535);
}

TEST_F(ProcedureOptionsTest, ResettingLeaves2762AtZeroAndKeepsNoSection)
{
    // A record of the test's own, to show that the reset works on the memory it is given and not
    // on the live record.
    std::vector<uint8_t> other(kProcedureOptionsSize, 0x5A);
    ResetProcedureOptions(other.data());
    EXPECT_EQ(other, Expected(false, nullptr));
    EXPECT_EQ(GetOptionReal(other.data(), 2762), 0.0);
    // A null record must be accepted; the test only asks that the call returns.
    ResetProcedureOptions(nullptr);
}

TEST_F(ProcedureOptionsTest, AFreedRecordIsAllocatedAgainWithEmptyKeptSections)
{
    FreeProcedureOptions();
    EXPECT_EQ(ProcedureOptions, nullptr);
    EXPECT_EQ(GetOptionInt(ProcedureOptions, 1800), 0) << "no record reads 0";
    // Writing without a record must simply return, as reading does.
    SetOptionInt(ProcedureOptions, 1800, 3);
    ASSERT_TRUE(InitProcedureOptions());
    EXPECT_EQ(Record(), Expected(true, nullptr));
}

TEST_F(ProcedureOptionsTest, FieldsAreReadAndWrittenByTagLittleEndian)
{
    uint8_t* r = ProcedureOptions;
    // The lowest byte comes first: 0x01020304 is stored as 04 03 02 01, and the checks look at
    // both ends.
    SetOptionInt(r, 1010, 0x01020304);
    EXPECT_EQ(r[0], 0x04) << "tag 1010 is the first field";
    EXPECT_EQ(r[3], 0x01);
    // Index 4 is the last of the array; reading index 5 must give 0 and not the bytes of the next
    // field.
    SetOptionReal(r, 1120, 2.5, 4);
    EXPECT_EQ(GetOptionReal(r, 1120, 4), 2.5);
    EXPECT_EQ(GetOptionReal(r, 1120, 5), 0.0) << "past the array";
    SetOptionByte(r, 4790, 7);
    EXPECT_EQ(GetOptionByte(r, 4790), 7);
    EXPECT_EQ(GetOptionInt(r, 4790), 0) << "a field of another type reads 0";

    // Texts hold 263 characters and a terminator; the 64-unit field 63.
    struct TextCase
    {
        uint16_t tag;
        uint32_t index;
        size_t given;
        size_t kept;
    };
    // Each row gives more or fewer characters than fit: 300 given to 1250 keep 263, 80 given to
    // 1720 keep 63, and 10 come back whole. Index 23 is the last text of the list.
    const TextCase cases[] = {
        {1250, 0, 263, 263},  {1250, 0, 300, 263}, {1720, 0, 80, 63},
        {1220, 23, 270, 263}, {1770, 0, 10, 10},
    };
    for (const TextCase& c : cases) {
        std::u16string given(c.given, u'x');
        // The first letter differs from the rest, so a text shifted by a character is noticed.
        given[0] = u'a';
        SetOptionText(r, c.tag, WideView(std::u16string_view(given)), c.index);
        WCHAR back[300] = {};
        GetOptionText(r, c.tag, WideSpan(back), c.index);
        EXPECT_EQ(std::u16string(back), given.substr(0, c.kept)) << c.tag;
    }
    // The letter put in beforehand shows that the call really empties the buffer for an index
    // outside the list, rather than leaving it alone.
    WCHAR back[300] = {u'q'};
    GetOptionText(r, 1220, WideSpan(back), 24);
    EXPECT_EQ(back[0], 0) << "a list holds 24 texts";
    // The list's texts lie one after another.
    SetOptionText(r, 1220, WideView(u"second"), 1);
    const ProcedureOptionField* list = FindProcedureOption(1220);
    // One text takes 264 units, 263 characters and the terminator, or 528 bytes, so this is the
    // first byte of the second text.
    EXPECT_EQ(r[list->offset + 528], 's');
    uint32_t width = 0;
    EXPECT_NE(OptionBlock(r, 1730, width), nullptr);
    EXPECT_EQ(width, 5600u);
}

// Sections without a flag count as in use at all times. The others follow a byte whose place
// differs: section 5's is set through its tag, section 2's through the section's own function,
// since it is not among the stored fields.
TEST_F(ProcedureOptionsTest, ASectionIsInUseByItsFlag)
{
    uint8_t* r = ProcedureOptions;
    EXPECT_TRUE(ProcedureOptionSectionInUse(r, 1)) << "section 1 has no flag";
    EXPECT_TRUE(ProcedureOptionSectionInUse(r, 20)) << "section 20 has no flag";
    EXPECT_FALSE(ProcedureOptionSectionInUse(r, 5));
    SetOptionByte(r, 2350, 1);
    EXPECT_TRUE(ProcedureOptionSectionInUse(r, 5)) << "section 5's flag stands after its texts";
    SetProcedureOptionSectionInUse(r, 2, true);
    EXPECT_TRUE(ProcedureOptionSectionInUse(r, 2));
    EXPECT_EQ(r[ProcedureOptionSectionOf(2).offset], 1) << "section 2's flag is its first byte";
}

} // namespace
