#include <gtest/gtest.h>

#include <string>

#include "app/base/small_utilities.h"
#include "app/formula/reference_adjustment.h"
#include "listing_fixture.h"

namespace compiler_test {
namespace {

constexpr CellBlock kNone = kNoDeletedCells;

struct Cell {
    int32_t Column;
    int32_t Row;
};

class AdjustmentTest : public ListingTest {
protected:
    struct Result {
        std::u16string Text;
        bool Changed;
        bool HasReferences;
        Bytes Code;
    };

    // Compiles the text in cell `before`, adjusts it where the cell stands
    // after the move and lists it there.
    static Result Move(std::u16string_view text, Cell before, Cell after, const CellBlock& source,
                       int32_t columnShift, int32_t rowShift, const CellBlock& deleted = kNone)
    {
        Bytes code = Compile(text, 0, before.Column, before.Row).code;
        EXPECT_FALSE(code.empty());
        return Adjust(code, after, source, columnShift, rowShift, deleted);
    }

    static Result Adjust(Bytes code, Cell at, const CellBlock& source, int32_t columnShift,
                         int32_t rowShift, const CellBlock& deleted = kNone)
    {
        bool changed = true;
        bool references = true;
        AdjustFormulaReferences(at.Column, at.Row, source, columnShift, rowShift, deleted,
                                code.data(), static_cast<uint32_t>(code.size()),
                                static_cast<uint16_t>(code.size()), changed, references);
        return {List(code, at.Column, at.Row), changed, references, code};
    }

    // Inserting one row above row 5.
    static constexpr CellBlock kRowsFrom5 = {0, 5, kLastColumn, kLastRow};
    // Deleting rows 3 to 5: the rows from 6 move up by 3.
    static constexpr CellBlock kRowsFrom6 = {0, 6, kLastColumn, kLastRow};
    static constexpr CellBlock kRows3To5 = {0, 3, kLastColumn, 5};
    // Inserting a column before C; deleting column B.
    static constexpr CellBlock kColumnsFromC = {2, 0, kLastColumn, kLastRow};
    static constexpr CellBlock kColumnB = {1, 0, 1, kLastRow};
};

struct MoveRow {
    const char* What;
    const char16_t* Text;
    Cell Before;
    Cell After;
    const char16_t* Expected;
    bool Changed;
};

TEST_F(AdjustmentTest, InsertingARowAboveRow5)
{
    const MoveRow rows[] = {
        {"unmoved cell, reference below", u"=A7", {1, 2}, {1, 2}, u"=A8", true},
        {"unmoved cell, reference above", u"=A3", {1, 2}, {1, 2}, u"=A3", false},
        {"moved cell, reference moved", u"=A9", {0, 10}, {0, 11}, u"=A10", false},
        {"moved cell, reference unmoved", u"=A2", {0, 10}, {0, 11}, u"=A2", true},
        {"absolute into the block", u"=$B$7", {1, 2}, {1, 2}, u"=$B$8", true},
        {"absolute into the block from a moved cell", u"=$B$7", {0, 10}, {0, 11}, u"=$B$8", true},
        {"absolute above", u"=$B$3", {0, 10}, {0, 11}, u"=$B$3", false},
        {"mixed", u"=$A7+A$7", {1, 2}, {1, 2}, u"=$A8+A$8", true},
        {"range across the insertion", u"=SUM(A1:A10)", {1, 2}, {1, 2}, u"=SUM(A1:A11)", true},
        {"text, name and exponent before", u"=IF(\"x\"=\"y\",1.5E3,A7)+Weight", {1, 2}, {1, 2},
         u"=IF(\"x\"=\"y\",1.5E+3,A8)+Weight", true},
        {"column variable and rows", u"=Weight+A1", {1, 2}, {1, 2}, u"=Weight+A1", false},
        {"index list after a reference", u"=B7[A7,2]", {1, 2}, {1, 2}, u"=B8[A8,2]", true},
    };
    for (const MoveRow& row : rows) {
        SCOPED_TRACE(row.What);
        const Result r = Move(row.Text, row.Before, row.After, kRowsFrom5, 0, 1);
        EXPECT_EQ(r.Text, row.Expected);
        EXPECT_EQ(r.Changed, row.Changed);
        EXPECT_TRUE(r.HasReferences);
    }
}

// Expected texts: LibreOffice Calc 7.4 headless (data/libreoffice_deletion.py:
// the formulas in a sheet whose rows 3 to 5 were then deleted, each read
// back from the cell it moved to); "#REF!" there is "+ERR" here. It writes
// the reversed range A8:A4 as A3:A5; the same cells here keep their order.
TEST_F(AdjustmentTest, DeletingRows3To5)
{
    const MoveRow rows[] = {
        {"reference into the deleted rows", u"=A4", {1, 1}, {1, 1}, u"+ERR", true},
        {"range across them", u"=SUM(A1:A10)", {1, 1}, {1, 1}, u"=SUM(A1:A7)", true},
        {"range wholly inside", u"=SUM(A3:A5)", {1, 1}, {1, 1}, u"+ERR", true},
        {"moved cell, moved reference", u"=A8", {0, 10}, {0, 7}, u"=A5", false},
        {"moved cell, reference into them", u"=A4", {1, 10}, {1, 7}, u"+ERR", true},
        {"range ending inside", u"=SUM(A2:A4)", {1, 1}, {1, 1}, u"=SUM(A2:A2)", true},
        {"range starting inside", u"=SUM(A4:A8)", {1, 1}, {1, 1}, u"=SUM(A3:A5)", true},
        {"reversed range", u"=SUM(A8:A4)", {1, 1}, {1, 1}, u"=SUM(A5:A3)", true},
        {"absolute", u"=$A$4+$A$9", {1, 1}, {1, 1}, u"+ERR", true},
        {"above the deleted rows", u"=A2", {1, 1}, {1, 1}, u"=A2", false},
        {"moved cell, reference above", u"=A2", {0, 10}, {0, 7}, u"=A2", true},
    };
    for (const MoveRow& row : rows) {
        SCOPED_TRACE(row.What);
        const Result r = Move(row.Text, row.Before, row.After, kRowsFrom6, 0, -3, kRows3To5);
        EXPECT_EQ(r.Text, row.Expected);
        EXPECT_EQ(r.Changed, row.Changed);
    }
}

TEST_F(AdjustmentTest, ADeletedReferenceStaysDeleted)
{
    const Result gone = Move(u"=A4+1", {1, 1}, {1, 1}, kRowsFrom6, 0, -3, kRows3To5);
    ASSERT_EQ(gone.Text, u"+ERR");
    // Absolute and outside the sheet.
    EXPECT_EQ(gone.Code, Code({30, Ref(3, -1, -1), 10, Int(1), 0}));
    // Inserting rows above, deleting more rows or a column: it stays as it is.
    const Result inserted = Adjust(gone.Code, {1, 1}, {0, 0, kLastColumn, kLastRow}, 0, 1);
    EXPECT_EQ(inserted.Code, gone.Code);
    EXPECT_EQ(inserted.Text, u"+ERR");
    const Result again = Adjust(gone.Code, {1, 1}, kRowsFrom6, 0, -3, kRows3To5);
    EXPECT_EQ(again.Code, gone.Code);
    const Result column = Adjust(gone.Code, {1, 1}, kColumnsFromC, -1, 0, kColumnB);
    EXPECT_EQ(column.Code, gone.Code);
    // The old form of two words carries it as -1 absolute as well.
    const Result old = Adjust(Code({30, 205, I16(16384 + 0x8000), I16(16384 + 0x8000 + 4), 0}),
                              {1, 1}, kRowsFrom6, 0, -3, kRows3To5);
    EXPECT_EQ(old.Code, Code({30, 205, I16(16383 + 0x8000), I16(16383 + 0x8000), 0}));
    EXPECT_EQ(old.Text, u"+ERR");
}

TEST_F(AdjustmentTest, ColumnsInsertedAndDeleted)
{
    // A reference to the last column is pushed off the sheet.
    const Result last = Move(u"=XFD1", {1, 1}, {1, 1}, kColumnsFromC, 1, 0);
    EXPECT_EQ(last.Text, u"+ERR");
    EXPECT_TRUE(last.Changed);
    EXPECT_EQ(Move(u"=C1+A1", {0, 1}, {0, 1}, kColumnsFromC, 1, 0).Text, u"=D1+A1");
    // Column variables and whole-column references follow their column.
    EXPECT_EQ(Move(u"=Weight", {0, 1}, {0, 1}, kColumnsFromC, 1, 0).Code,
              Code({30, 28, 204, I16(4), 22, 0}));
    const Result column = Adjust(Code({30, 206, I16(3), 0}), {0, 1}, kColumnsFromC, 1, 0);
    EXPECT_EQ(column.Text, u"=E");
    EXPECT_TRUE(column.Changed);
    EXPECT_TRUE(column.HasReferences);
    // Deleting column B.
    EXPECT_EQ(Move(u"=B1", {0, 1}, {0, 1}, kColumnsFromC, -1, 0, kColumnB).Text, u"+ERR");
    EXPECT_EQ(Move(u"=C1", {0, 1}, {0, 1}, kColumnsFromC, -1, 0, kColumnB).Text, u"=B1");
    EXPECT_EQ(Move(u"=SUM(A1:C1)", {0, 1}, {0, 1}, kColumnsFromC, -1, 0, kColumnB).Text,
              u"=SUM(A1:B1)");
    const Result gone = Adjust(Code({30, 28, 204, I16(1), 22, 0}), {0, 1}, kColumnsFromC, -1, 0, kColumnB);
    EXPECT_EQ(gone.Code, Code({30, 28, 204, I16(16384), 22, 0}));
    EXPECT_EQ(gone.Text, u"+ERR");
}

TEST_F(AdjustmentTest, ContentsWithoutFormulaAndMalformedCodeAreLeftAlone)
{
    const Bytes cases[] = {
        {0},
        Code({250, Chars(u"=A7"), 0, 0}),
        Code({254, 'A', '7', 0}),
        Code({255, 'A', '7', 0}),
        Code({30, Ref(0, 0, 5), 10}),      // ends without its zero
        Code({30, Ref(0, 0, 5), 10, 99, 0}), // a code the format does not hold
        Code({30, Ref(0, 0, 5), 208, 0}),  // a reference cut short
    };
    for (const Bytes& code : cases) {
        SCOPED_TRACE(testing::PrintToString(code));
        const Result r = Adjust(code, {1, 2}, kRowsFrom5, 0, 1);
        EXPECT_EQ(r.Code, code);
        EXPECT_FALSE(r.Changed);
        EXPECT_FALSE(r.HasReferences);
    }
    const Result none = Move(u"=1+2", {1, 2}, {1, 2}, kRowsFrom5, 0, 1);
    EXPECT_FALSE(none.Changed);
    EXPECT_FALSE(none.HasReferences);
}

} // namespace
} // namespace compiler_test
