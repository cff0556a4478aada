/*
 * Runs ParseCellAddress over a table of texts and compares its verdict and both outputs, then
 * tries IsCellInSheet at the sheet's edges. The outputs start at -7, so a row that still holds -7
 * shows that the parser gave up before writing it.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/formula/cell_address.h"

namespace {

struct AddressRow {
    const char16_t* Text;
    bool Ok;
    // Zero-based, while the row stays as written. Letters count in base 26 from A = 1: AAA is 676
    // + 26 + 1 - 1 = 702, and XFD is 24 * 676 + 6 * 26 + 4 - 1 = 16383, the last column.
    int32_t Column;
    int32_t Row; // -7: not written
};

TEST(CellAddress, Cases)
{
    const AddressRow rows[] = {
        {u"B12", true, 1, 12},
        {u"b12", true, 1, 12},
        {u"A1+2", true, 0, 1},
        {u"A1)", true, 0, 1},
        {u"A1 ", true, 0, 1},
        {u"A1\u3000", true, 0, 1},
        {u"A1\uFF08", true, 0, 1},
        {u"A1x", false, 0, -7},
        {u"A1.5", false, 0, -7},
        {u"AAA1", true, 702, 1},
        {u"XFD1", true, 16383, 1},
        {u"XFE1", false, -1, 1},
        {u"A1048575", true, 0, 1048575},
        {u"A1048576", false, 0, 1048576},
        {u"1A", false, -1, -7},
        {u"", false, -1, -7},
        // Letters without digits, digits past 32 bits: no address.
        {u"AB", false, 27, -7},
        {u"AB+1", false, 27, -7},
        {u"A99999999999", false, 0, -7},
        {u"A0", true, 0, 0},
    };
    for (const AddressRow& row : rows) {
        SCOPED_TRACE(std::u16string_view(row.Text).size());
        int32_t column = -7;
        int32_t r = -7;
        EXPECT_EQ(ParseCellAddress(WideView(std::u16string_view(row.Text)), column, r), row.Ok);
        EXPECT_EQ(column, row.Column);
        EXPECT_EQ(r, row.Row);
    }
    // Letters running to the end of what is read.
    const std::u16string letters(300, u'A');
    // The column is not compared here; only the refusal and the untouched row matter.
    int32_t column = 0;
    int32_t r = -7;
    EXPECT_FALSE(ParseCellAddress(WideView(std::u16string_view(letters)), column, r));
    EXPECT_EQ(r, -7);
}

TEST(CellAddress, IsCellInSheet)
{
    EXPECT_TRUE(IsCellInSheet(0, 0));
    EXPECT_TRUE(IsCellInSheet(16383, 1048575));
    EXPECT_FALSE(IsCellInSheet(16384, 1));
    EXPECT_FALSE(IsCellInSheet(-1, 1));
    EXPECT_FALSE(IsCellInSheet(0, 1048576));
    EXPECT_FALSE(IsCellInSheet(0, -1));
}

} // namespace
