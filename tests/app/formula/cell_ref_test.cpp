/*
 * Checks the byte layout of packed cell references in the long and the short form by packing,
 * comparing the bytes and unpacking again. A second group checks the lookup of built-in variables
 * by name and by number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/formula/builtin_variables.h"
#include "app/formula/cell_ref.h"

namespace {

struct PackRow {
    int32_t Column;
    int32_t Row;
    bool ColumnRelative;
    bool RowRelative;
    std::vector<uint8_t> Bytes; // bytes 1 to 7
};

// The first byte holds the flags, where a set bit means absolute: 1 for the column, 2 for the row,
// so 3 fixes both and 0 neither. Column and row follow with the low byte first: 16383 is 0x3FFF,
// stored as FF 3F.
const PackRow kPackRows[] = {
    {2, 5, false, false, {3, 0x02, 0x00, 0x05, 0x00, 0x00, 0x00}},
    {-1, -1, true, true, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {16383, 1048575, false, true, {1, 0xFF, 0x3F, 0xFF, 0xFF, 0x0F, 0x00}},
    {0, 1, true, false, {2, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
};

TEST(CellRefTest, PackedBytesAndBack)
{
    for (const PackRow& row : kPackRows) {
        uint8_t buffer[kCellRefSize] = {0xAB};
        PackCellRef(buffer, row.Column, row.Row, row.ColumnRelative, row.RowRelative);
        // Byte 0 belongs to the caller, and packing must leave it alone.
        EXPECT_EQ(buffer[0], 0xAB);
        EXPECT_EQ(std::vector<uint8_t>(buffer + 1, buffer + 8), row.Bytes);
        const UnpackedCellRef back = UnpackCellRef(buffer);
        EXPECT_EQ(back.Column, row.Column);
        EXPECT_EQ(back.Row, row.Row);
        EXPECT_EQ(back.ColumnRelative, row.ColumnRelative);
        EXPECT_EQ(back.RowRelative, row.RowRelative);
    }
}

TEST(CellRefTest, ShortFormHasA16BitRow)
{
    uint8_t buffer[kCellRefShortSize] = {207};
    PackCellRefShort(buffer, -1, -1, true, true);
    EXPECT_EQ(buffer[0], 207);
    EXPECT_EQ(std::vector<uint8_t>(buffer + 1, buffer + 6),
              (std::vector<uint8_t>{0, 0xFF, 0xFF, 0xFF, 0xFF}));
    const UnpackedCellRef back = UnpackCellRefShort(buffer);
    // The 16-bit fields are sign-extended on reading, so FF FF comes back as -1 and relative
    // offsets may be negative.
    EXPECT_EQ(back.Column, -1);
    EXPECT_EQ(back.Row, -1);
    // Flags 3, column 4, then the row bytes 10 27, which read as 0x2710 = 10000.
    const uint8_t absolute[kCellRefShortSize] = {207, 3, 4, 0, 0x10, 0x27};
    const UnpackedCellRef fixed = UnpackCellRefShort(absolute);
    EXPECT_EQ(fixed.Column, 4);
    EXPECT_EQ(fixed.Row, 10000);
    EXPECT_FALSE(fixed.ColumnRelative);
    EXPECT_FALSE(fixed.RowRelative);
}

TEST(BuiltinVariablesTest, NamesAndNumbers)
{
    EXPECT_EQ(FindBuiltinVariable(std::u16string_view(u"pcname")), 14);
    EXPECT_EQ(FindBuiltinVariable(std::u16string_view(u"PCNAME")), 14);
    EXPECT_EQ(FindBuiltinVariable(std::u16string_view(u"TICKCOUNT")), 11);
    EXPECT_EQ(FindBuiltinVariable(std::u16string_view(u"QuorvelVersion")), 1);
    // 0 means not found, for an unknown name and for an empty one.
    EXPECT_EQ(FindBuiltinVariable(std::u16string_view(u"NOSUCHNAME")), 0);
    EXPECT_EQ(FindBuiltinVariable(std::u16string_view(u"")), 0);
    struct TextRow {
        int32_t Number;
        std::u16string_view Text;
    };
    // A number without a name comes out as its decimal digits, as 99 and -5 do. These are not the
    // numbers the lookup by name returns: TICKCOUNT is 11 there and 100 here.
    for (const TextRow& row : {TextRow{100, u"TICKCOUNT"}, TextRow{99, u"99"},
                               TextRow{17, u"LISTSEPARATOR"}, TextRow{3, u"3"},
                               TextRow{-5, u"-5"}, TextRow{70, u"NETFX40"}}) {
        WCHAR text[64] = {};
        BuiltinVariableText(row.Number, text);
        EXPECT_EQ(std::u16string_view(text), row.Text);
    }
    WCHAR name[64] = {};
    // 3 has no name, which is why its text above is the plain digit.
    EXPECT_FALSE(GetBuiltinVariableName(3, name));
    EXPECT_TRUE(GetBuiltinVariableName(60, name));
    EXPECT_EQ(std::u16string_view(name), u"WOW64");
}

} // namespace
