#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/base/text_fields.h"
#include "app/formula/formula_code.h"
#include "app/worksheet/cell_heap.h"
#include "app/worksheet/row_operations.h"
#include "worksheet_fixture.h"

namespace worksheet_test {
namespace {

using Cells = WorksheetTest;

// The field decimals decides which checks a row gets. 255 means that no number may be stored, 254
// is the mark of automatic decimals, as an exponent gives, and anything else is the count kept
// with the number. The buffer is what SetCellText leaves behind: "12.50" is stored with one
// decimal and comes back as "12.5", while a refused "1,234.5" stays as typed.
struct TypedCase {
    WCHAR decimal;
    WCHAR group;
    const char16_t* typed;
    bool textColumn;
    // Expected: a number with its decimals and the text left in the
    // caller's buffer, or (decimals 255) not a number.
    double value;
    uint8_t decimals;
    const char16_t* buffer;
};

// SetCellText reads numbers in the locale's decimal symbol, never with
// grouping symbols, and in a text column not at all.
const TypedCase kTyped[] = {
    {u'.', u',', u"12.50", false, 12.5, 1, u"12.5"},
    {u'.', u',', u"1.5E3", false, 1500.0, 254, u"1.5E3"},
    {u'.', u',', u"7", false, 7.0, 0, u"7"},
    {u'.', u',', u"-0.250", false, -0.25, 2, u"-0.25"},
    {u'.', u',', u"1,234.5", false, 0.0, 255, u"1,234.5"},
    {u',', u'.', u"12,50", false, 12.5, 1, u"12,5"},
    {u',', u'.', u"1,5e3", false, 1500.0, 254, u"1,5e3"},
    {u',', u'.', u"12.50", false, 0.0, 255, u"12.50"},
    {u'.', u',', u"12.50", true, 0.0, 255, u"12.50"},
    {u'.', u',', u"7", true, 0.0, 255, u"7"},
};

// The same digits change their meaning with the locale: "12.50" is 12.5 under a decimal point but
// no number under a decimal comma, where "12,50" is. The column type is set in every round because
// cell (1, 1) is used again and a text column left from the round before would turn numbers into
// texts.
TEST_F(Cells, SetCellTextReadsNumbersByTheLocaleAndTextColumnsKeepTexts)
{
    for (const TypedCase& t : kTyped) {
        // The third symbol changes with the decimal one so that the two do not collide: a comma
        // beside a decimal point, a semicolon beside a decimal comma.
        UseLocale(t.decimal, t.group, t.decimal == u'.' ? u',' : u';');
        SetColumnType(1, t.textColumn ? kColumnText : kColumnGeneral);
        FixedString<300> buffer;
        CopyString(buffer, WideView(std::u16string_view(t.typed)));
        // The buffer is both input and output, which is why the typed text is copied into it first
        // and compared after the call.
        SetCellText(1, 1, buffer);
        SCOPED_TRACE(std::string(std::u16string_view(t.typed).begin(), std::u16string_view(t.typed).end()));
        EXPECT_EQ(std::u16string(buffer.view()), std::u16string(t.buffer));
        const std::vector<uint8_t> code = CodeOf(1, 1);
        ASSERT_FALSE(code.empty());
        if (t.decimals != 255) {
            EXPECT_EQ(code[0], kNumberConstant);
            EXPECT_EQ(Decimals(1, 1), t.decimals);
            EXPECT_EQ(Value(1, 1), t.value);
        } else {
            // In a general column only the absence of a number is required, since the row does not
            // say what else the text becomes. A text column is held to more: a text constant that
            // reads back exactly as typed.
            EXPECT_NE(code[0], kNumberConstant);
            if (t.textColumn) {
                EXPECT_EQ(code[0], kTextConstant);
                EXPECT_EQ(Entered(1, 1), std::u16string(t.typed));
            }
        }
    }
}

// SetCellAutomaticNumber stores what SetCellText stores of the automatic
// text of the number, byte for byte: values at every magnitude the plain
// form takes and around its edges, both signs, halves at the last shown
// decimal, values whose text is "0" or uses an exponent, missing and
// non-finite values, in both decimal symbols, in a text column and in the
// row of names.
TEST_F(Cells, AnAutomaticNumberIsStoredAsItsTextWouldBe)
{
    // The list gathers the borders where the form of the text may change, such as 1e-8, 1e14 and
    // 1e15 with close neighbours, halves like 0.0000000015, and values without an ordinary text:
    // missing, infinite, not a number, the largest double and the smallest denormal. The random
    // values after it fill the ranges in between.
    std::vector<double> values = {1.0, 0.5, 0.1, 0.3, 2.5, 1e-8, 9.9999999e-9, 1.5e-8, 4.9999999e-10, 5e-10,
                                  1e-18, 1e-19, 123456.7890125, 999999.9999999995, 1e6, 1000000.5,
                                  1000000000.5, 99999999999999.9, 1e14, 1.00000000000001e14, 1e15, 0.0, -0.0,
                                  3e-12, -3e-12, 1234.5, 0.000000001, 0.0000000015, 0.0000000025,
                                  std::nextafter(1e14, 0.0), std::nextafter(1e-8, 1.0), kMissingReal,
                                  -kMissingReal, std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(), 1.7976931348623157e308, 5e-324};
    // The fixed seed gives the same values on every run with one standard library, so a failure
    // can be repeated. The distributions are not laid down by the standard to the last bit, so
    // another library may draw others.
    std::mt19937_64 random(119);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-20, 16);
    for (int i = 0; i < 4000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        values.push_back(v);
        // A value with few decimals, as data holds them.
        values.push_back(std::round(v * 1000) / 1000);
    }
    // The size is taken before the loop because the loop itself lengthens the vector. With
    // values.size() in the condition it would not end. The list and the 2 * 4000 drawn values make
    // over 8000, and the negated copies bring that to over 16000.
    const size_t count = values.size();
    for (size_t i = 0; i < count; ++i) values.push_back(-values[i]);
    for (const WCHAR decimal : {u'.', u','}) {
        UseLocale(decimal, decimal == u'.' ? u',' : u'.', decimal == u'.' ? u',' : u';');
        for (const bool textColumn : {false, true}) {
            SetColumnType(1, textColumn ? kColumnText : kColumnGeneral);
            SetColumnType(2, textColumn ? kColumnText : kColumnGeneral);
            // Row 0 holds the column names, where the comparison is of the texts read back. In row
            // 1 it is of the code, byte for byte.
            for (const int32_t row : {1, 0}) {
                // Both cells are overwritten by one value after another, so every store but the
                // first also has to replace the content left by the previous value.
                for (const double v : values) {
                    FixedString<kCellTextCapacity> text;
                    FormatReal(2, v, kAutomaticDecimals, text);
                    TrimLeadingSpaces(text);
                    ASSERT_TRUE(SetCellText(1, row, text));
                    ASSERT_TRUE(SetCellAutomaticNumber(2, row, v));
                    SCOPED_TRACE(std::to_string(v) + " row " + std::to_string(row));
                    if (row == 0) {
                        FixedString<kCellTextCapacity> first, second;
                        uint16_t a = 0, b = 0;
                        GetCellText(1, 0, first, a);
                        GetCellText(2, 0, second, b);
                        ASSERT_EQ(std::u16string(first.view()), std::u16string(second.view()));
                    } else {
                        ASSERT_EQ(CodeOf(1, row), CodeOf(2, row));
                    }
                }
            }
        }
    }
}

// A paste differs from typing in three ways shown here: grouping symbols are accepted, so
// "1,234.5" becomes 1234.5; the decimals stay as written, so "12.50" keeps two where SetCellText
// keeps one; and a leading equals sign gives a text and no formula. "1,2,3x" is not a number even
// with grouping and stays a text.
TEST_F(Cells, StorePastedTextReadsGroupedNumbersAndKeepsFormulaSignsAsText)
{
    struct Pasted {
        WCHAR decimal;
        WCHAR group;
        const char16_t* text;
        double value;
        uint8_t decimals; // 255: a text constant
    };
    const Pasted cases[] = {
        {u'.', u',', u"1,234.5", 1234.5, 1},
        {u',', u'.', u"1.234,5", 1234.5, 1},
        {u'.', u',', u"12.50", 12.5, 2},
        {u'.', u',', u"=1+2", 0.0, 255},
        {u'.', u',', u"1,2,3x", 0.0, 255},
    };
    for (const Pasted& p : cases) {
        UseLocale(p.decimal, p.group, p.decimal == u'.' ? u',' : u';');
        SetColumnType(2, kColumnText); // ignored by a paste
        FixedString<64> buffer;
        CopyString(buffer, WideView(std::u16string_view(p.text)));
        StorePastedText(2, 1, buffer);
        const std::vector<uint8_t> code = CodeOf(2, 1);
        ASSERT_FALSE(code.empty());
        if (p.decimals == 255) {
            EXPECT_EQ(code[0], kTextConstant);
            EXPECT_EQ(Entered(2, 1), std::u16string(p.text));
        } else {
            EXPECT_EQ(code[0], kNumberConstant);
            EXPECT_EQ(Decimals(2, 1), p.decimals);
            EXPECT_EQ(Value(2, 1), p.value);
        }
    }
}

// The leading equals sign alone sends typed text to the formula compiler, and the code then starts
// with kFormulaWithEquals. The same text given to StorePastedText ends as a text constant.
TEST_F(Cells, AFormulaSignMakesSetCellTextCompileAFormula)
{
    Text(0, 1, u"=1+2");
    const std::vector<uint8_t> code = CodeOf(0, 1);
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(code[0], fc::kFormulaWithEquals);
    EXPECT_TRUE(std::isnan(Value(0, 1))) << "the stand-in evaluator computes no formula";
}

// A name goes through trimming, the loss of a leading quotation mark and the replacement of
// reserved characters. In " my var (2)" the first space goes, and the inner spaces and both
// brackets turn into underscores, which gives "my_var__2_" with two in a row. The no-break space,
// the ideographic space and full-width brackets are treated like their plain forms.
TEST_F(Cells, ColumnNamesAreTrimmedAndReservedCharactersBecomeUnderscores)
{
    struct Name {
        const char16_t* typed;
        const char16_t* stored;
    };
    const Name cases[] = {
        {u" my var (2)", u"my_var__2_"},
        {u"'Weight", u"Weight"},
        {u"\"Height\u3000", u"Height"},
        {u"a+b*c/d", u"a_b_c_d"},
        {u"x\uFF08y\uFF09", u"x_y_"},
        {u"\u00A0ok\u00A0", u"ok"},
    };
    for (const Name& n : cases) {
        Text(3, 0, n.typed);
        EXPECT_EQ(Entered(3, 0), std::u16string(n.stored));
    }
    // A number written as a header keeps its decimal point: the text read back is "2.5", without
    // an underscore.
    Number(3, 0, 2.5, 2);
    EXPECT_EQ(Entered(3, 0), u"2.5");
    FixedString<32> raw;
    CopyString(raw, WideView(std::u16string_view(u"  a b  ")));
    // The function works in place on the caller's string. Outer spaces go and only the inner one
    // becomes an underscore.
    MakeValidColumnName(raw);
    EXPECT_EQ(std::u16string(raw.view()), u"a_b");
}

// The recorded pair is the name before the change and the column's index, so a list that knows the
// variable by its old name can find it.
TEST_F(Cells, RenamingAColumnTellsTheVariablesListTheOldName)
{
    Text(4, 0, u"Age");
    // The first naming may leave a record of its own, so the list is emptied to count only the
    // renaming that follows.
    Record().syncs.clear();
    Text(4, 0, u"Years");
    ASSERT_EQ(Record().syncs.size(), 1u);
    EXPECT_EQ(Record().syncs[0].first, u"Age");
    EXPECT_EQ(Record().syncs[0].second, 4);
    // While the flag is set, the header still changes but nothing is recorded. The later ClearCell
    // proves both: it reports "Other" as the old name, a name whose arrival had not been told.
    SuspendHeaderSync = true;
    Text(4, 0, u"Other");
    EXPECT_EQ(Record().syncs.size(), 1u);
    SuspendHeaderSync = false;
    ClearCell(4, 0);
    ASSERT_EQ(Record().syncs.size(), 2u);
    EXPECT_EQ(Record().syncs[1].first, u"Other");
}

// A typed text of 300 characters is shortened, not refused, and the caller's buffer shows the cut.
// The code takes two bytes for a character and four around them, which makes 2 * 263 + 4 = 530
// bytes.
TEST_F(Cells, LongTextsAreCutTo263Characters)
{
    const std::u16string longText(300, u'q');
    FixedString<400> buffer;
    CopyString(buffer, WideView(std::u16string_view(longText)));
    SetCellText(0, 1, buffer);
    EXPECT_EQ(buffer.length(), 263u) << "cut in place";
    const std::vector<uint8_t> code = CodeOf(0, 1);
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(code[0], kTextConstant);
    EXPECT_EQ(code.size(), 2u * 263u + 4u);
}

TEST_F(Cells, Utf8TextsAreConvertedAndInvalidBytesBecomeReplacementCharacters)
{
    SetColumnType(0, kColumnText);
    // The literal is split before the "e" because a hexadecimal escape takes in every hex digit
    // that follows: "\x9Fe" would be read as one escape. The "b" two checks further down is set
    // apart for the same reason.
    SetCellTextAnsi(0, 1, AnsiView(std::string_view("Gr\xC3\xBC\xC3\x9F" "e")));
    EXPECT_EQ(Entered(0, 1), u"Gr\u00FC\u00DFe");
    SetCellTextAnsi(0, 2, AnsiView(std::string_view("a\xFF" "b")));
    EXPECT_EQ(Entered(0, 2), u"a\uFFFDb");
    const std::string longUtf8(400, 'z');
    SetCellTextAnsi(0, 3, AnsiView(std::string_view(longUtf8)));
    EXPECT_EQ(Entered(0, 3), std::u16string(263, u'z')) << "cut, not emptied";
    // The flag is cleared first so that finding it set proves that this call raised it. The row
    // given lies just below the sheet.
    DataOutOfRange = false;
    SetCellTextAnsi(0, 1048576, AnsiView(std::string_view("x")));
    EXPECT_TRUE(DataOutOfRange);
}

// A code that consists of its end byte alone means no content, and storing it removes the node
// itself and does not leave a cell with only attributes. The bold set before therefore has to be
// gone too.
TEST_F(Cells, AnEmptyCodeDeletesTheCellWithItsFormatting)
{
    Number(1, 1, 5.0);
    SetCellAttributes(1, 1, kAttrBold);
    const uint8_t empty[] = {0};
    EXPECT_TRUE(PutCellRecord(1, 1, empty, 1));
    CellNode* node = nullptr;
    EXPECT_FALSE(FindCellNode(1, 1, node));
    // The word starts at 1 so that the 0 found afterwards shows that GetCellAttributes writes it
    // even when it returns false.
    uint16_t word = 1;
    EXPECT_FALSE(GetCellAttributes(1, 1, word));
    EXPECT_EQ(word, 0);
}

// A replacement that cannot get its new node must not touch the old one: text, italic attribute
// and the count of bytes in use have to be as before. The code handed over is a valid number, so
// only the missing memory can make the store fail.
TEST_F(Cells, AFailedAllocationLeavesTheOldContentInPlace)
{
    Text(1, 1, u"keep me");
    SetCellAttributes(1, 1, kAttrItalic);
    const uint64_t used = CellHeapUsedBytes();
    FailCellHeapAllocation(1);
    uint8_t code[kNumberConstantLength];
    EXPECT_FALSE(PutCellRecord(1, 1, code, BuildNumberConstant(3.0, 0, code)));
    EXPECT_EQ(Entered(1, 1), u"keep me");
    uint16_t word = 0;
    EXPECT_TRUE(GetCellAttributes(1, 1, word));
    EXPECT_EQ(word, kAttrItalic);
    EXPECT_EQ(CellHeapUsedBytes(), used);

    // The next allocation works again, and the old node is reused later.
    EXPECT_TRUE(PutCellRecord(1, 1, code, BuildNumberConstant(3.0, 0, code)));
    EXPECT_EQ(Value(1, 1), 3.0);
    // Only the number's node is counted now, 13 bytes for its 11-byte constant, so the text's
    // larger node has been given back.
    EXPECT_EQ(CellHeapUsedBytes(), 13u);
}

TEST_F(Cells, ACodeOver529BytesIsRefusedAndChangesNothing)
{
    Number(0, 1, 1.0);
    std::vector<uint8_t> code(530, 20);
    code[0] = fc::kFormulaWithEquals;
    EXPECT_FALSE(PutCellRecord(0, 1, code.data(), 530));
    EXPECT_EQ(Value(0, 1), 1.0);
    code.resize(529);
    code.back() = 0;
    EXPECT_TRUE(PutCellRecord(0, 1, code.data(), 529)) << "highest index 528 still fits";
    EXPECT_EQ(CodeOf(0, 1).size(), 529u);
}

// The number constant has its kind in byte 0, its decimals in byte 1 and a closing zero in byte
// 10, which leaves eight bytes between for the double. Its stamp equals ChangeCounter from the
// start, so the cached value counts as current without an evaluation.
TEST_F(Cells, NumbersReadBackAsTheirElevenByteConstantStampedCurrent)
{
    Number(2, 2, 0.125, 3);
    CellRecord record;
    ASSERT_TRUE(ReadCellRecord(2, 2, record, false));
    EXPECT_EQ(record.codeLength, 11);
    EXPECT_EQ(record.code[0], kNumberConstant);
    EXPECT_EQ(record.code[1], 3);
    EXPECT_EQ(record.code[10], 0);
    EXPECT_EQ(record.stamp, ChangeCounter);
    EXPECT_EQ(record.cachedValue, 0.125);
    EXPECT_TRUE(IsCachedResultCurrent(record));
    EXPECT_EQ(Entered(2, 2), u"0.125");
    Number(2, 3, 2.0, -5);
    EXPECT_EQ(Decimals(2, 3), 254) << "a negative count is automatic";
}

// A record is reused from cell to cell without a full clearing: after a
// long formula, each read must give exactly what a read into a zeroed
// record gives, over the fields and the code up to its length.
TEST_F(Cells, AReadAfterALongCodeLeavesNoStaleByteWhereTheRecordIsRead)
{
    // One operand and 40 more make a code of over 300 bytes, much longer than those read after it.
    // Bytes left in the record by this read would show up there.
    std::u16string formula = u"=1";
    for (int i = 0; i < 40; ++i) formula += u"+1.5";
    Text(0, 1, formula);
    Number(1, 1, 0.125, 3);
    SetCellAttributes(2, 1, kAttrBold);
    // The code is an opening byte, an integer with 7 as its low byte first, and the closing zero.
    const uint8_t columnFormula[] = {fc::kFormulaWithEquals, fc::kInteger16, 7, 0, 0};
    StoreColumnFormulaCode(3, columnFormula, sizeof columnFormula);
    struct Read {
        int32_t column;
        bool withColumnFormula;
    };
    // The three reads cover a number, a cell with attributes but no code, and an empty cell that
    // takes its column's formula.
    for (const Read read : {Read{1, false}, Read{2, false}, Read{3, true}}) {
        SCOPED_TRACE(read.column);
        CellRecord reused;
        // The fill with 0xA5 differs from the zeros of the second record, so a field that a read
        // leaves unset makes the two records differ.
        std::memset(&reused, 0xA5, sizeof reused);
        ASSERT_TRUE(ReadCellRecord(0, 1, reused, false));
        ASSERT_GT(reused.codeLength, 300);
        ASSERT_TRUE(ReadCellRecord(read.column, 1, reused, read.withColumnFormula));
        CellRecord fresh;
        std::memset(&fresh, 0, sizeof fresh);
        ASSERT_TRUE(ReadCellRecord(read.column, 1, fresh, read.withColumnFormula));
        EXPECT_EQ(reused.cachedValue, fresh.cachedValue);
        EXPECT_EQ(reused.attributes, fresh.attributes);
        EXPECT_EQ(reused.codeLength, fresh.codeLength);
        EXPECT_EQ(reused.stamp, fresh.stamp);
        EXPECT_EQ(reused.cachedKind, fresh.cachedKind);
        EXPECT_EQ(reused.cachedMatrix, fresh.cachedMatrix);
        EXPECT_EQ(reused.resultGeneration, fresh.resultGeneration);
        // The code's bytes, and for an empty code its first byte.
        const uint32_t bytes = fresh.codeLength == 0 ? 1u : fresh.codeLength;
        // Only the bytes up to the code's length are compared. What lies behind them may still
        // come from the long formula, and a reader has to keep to codeLength.
        EXPECT_EQ(std::memcmp(reused.code, fresh.code, bytes), 0);
    }
}

// --- runs of a column's rows, as a type change walks them ---

// The node of a cell byte for byte, empty for no cell.
std::vector<uint8_t> NodeBytes(int32_t column, int32_t row)
{
    CellNode* node = nullptr;
    if (!FindCellNode(column, row, node)) return {};
    // The bytes are copied, so a snapshot taken before a change stays valid when the node is
    // replaced or freed.
    return std::vector<uint8_t>(node, node + NodeSize(node));
}

enum class Put { Nothing, Number, Text, Formula, AttributesOnly };
// One row of a run: what the cell holds beforehand, the text the test then puts into the run, and
// whether that text must be stored. It is stored only where the cell is a number and the text is
// not empty. An empty text in given means that the caller leaves the row alone.
struct RunCase {
    Put put;
    double value;
    int32_t decimals;
    uint16_t attributes;
    std::u16string_view text; // of a text or a formula
    std::u16string_view given; // the text the run gives the row
    bool replaced;
};

// Every kind of cell a run meets, over the rows where a column's first page
// of slots ends and its second begins, in the given column.
constexpr int32_t kRunFirstRow = 65530;
// Stops the build if a changed page size would move the page's end out of the tested rows, because
// the run tests would then pass without crossing it.
static_assert(kRunFirstRow < kPageRows && kRunFirstRow + 12 > kPageRows);
// The content is written before the attributes, since the derived exclusion is set directly on the
// node in the cell's slot and needs one to be there. Put::Nothing returns early so that the row
// has no node, while Put::AttributesOnly leaves it to SetCellAttributes to make one without a
// code.
void PutRunCase(int32_t column, int32_t row, const RunCase& c)
{
    switch (c.put) {
    case Put::Nothing: return;
    case Put::Number: SetCellNumber(column, row, c.value, c.decimals); break;
    case Put::Text:
    case Put::Formula: {
        FixedString<kCellTextCapacity> text;
        CopyString(text, WideView(c.text));
        SetCellText(column, row, text);
        break;
    }
    case Put::AttributesOnly: break;
    }
    if (c.attributes == kAttrExcludedByReference) {
        // Only a formula's result sets the derived exclusion: set on the node.
        SetNodeAttributes(*CellSlot(column, row), static_cast<uint16_t>(kAttrBold | c.attributes));
    } else if (c.attributes != 0) {
        SetCellAttributes(column, row, c.attributes);
    }
}

// Column 0 is changed through a run and column 1, with the same cells, one call at a time. Apart
// from comparing the two, the test requires that the run leaves the sheet's bounds and the number
// of formulas alone and marks the document as modified once, however many cells it replaced.
TEST_F(Cells, ARunReadsEveryRowAsTheSingleReadsDoAcrossTheEndOfAPage)
{
    const std::u16string longest(kCellTextMax, u'5');
    const RunCase cases[] = {
        {Put::Number, 1.5, 2, kAttrBold, u"", u"1.50", true},
        {Put::Nothing, 0, 0, 0, u"", u"x", false}, // an empty row takes no text
        {Put::Text, 0, 0, 0, u"abc", u"x", false},
        {Put::Formula, 0, 0, 0, u"=2*3", u"x", false},
        {Put::AttributesOnly, 0, 0, kAttrItalic, u"", u"x", false},
        {Put::Number, -0.0, -1, 0, u"", u"-0", true}, // the last row of the first page
        // The first row of the second page.
        {Put::Number, 7, 0, kAttrUnderline | kAttrExcluded, u"", u"7", true},
        {Put::Number, 2.25, -1, kAttrBold, u"", u"", false}, // no text: stays a number
        {Put::Number, 1e300, 4, 0, u"", longest, true},
        // The derived exclusion goes.
        {Put::Number, 3, -1, kAttrExcludedByReference, u"", u"3", true},
        {Put::Text, 0, 0, kAttrAlignCentre, u"twelve", u"x", false},
        {Put::Number, 0.1 + 0.2, -1, 0, u"", u"0.30000000000000004", true},
        {Put::Nothing, 0, 0, 0, u"", u"", false},
    };
    const uint32_t count = static_cast<uint32_t>(std::size(cases));
    // Column 1 is the same cells, each replaced on its own.
    for (int32_t column : {0, 1})
        for (uint32_t i = 0; i < count; ++i)
            PutRunCase(column, kRunFirstRow + static_cast<int32_t>(i), cases[i]);
    const int32_t lastRow = LastUsedRow, lastColumn = LastUsedColumn;
    const uint32_t formulas = FormulaCellCount();

    auto run = std::make_unique<CellRun>();
    std::memset(run.get(), 0x5A, sizeof *run); // nothing is left from before
    ASSERT_TRUE(ReadCellRun(0, kRunFirstRow, count, *run));
    EXPECT_EQ(run->column, 0);
    EXPECT_EQ(run->firstRow, kRunFirstRow);
    ASSERT_EQ(run->count, count);
    std::vector<std::vector<uint8_t>> before;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t row = kRunFirstRow + static_cast<int32_t>(i);
        SCOPED_TRACE(row);
        // Reading has to empty the text of every row, since an empty text means that nothing is to
        // be replaced. A leftover text could otherwise turn a number into a text nobody asked for.
        EXPECT_EQ(run->texts[i][0], 0);
        double value = 0;
        uint8_t decimals = 0;
        uint16_t attributes = 0;
        const bool number = ReadCellNumber(0, row, value, decimals, attributes);
        EXPECT_EQ(number, cases[i].put == Put::Number);
        CellNode* node = nullptr;
        // The expected kind comes from the single reads: a number, else any existing node, else
        // empty. A cell with attributes only has a node and therefore counts as other, not as
        // empty.
        const uint8_t kind = number                    ? kRunCellNumber
                             : FindCellNode(0, row, node) ? kRunCellOther
                                                          : kRunCellEmpty;
        EXPECT_EQ(run->kinds[i], kind);
        if (number) {
            // The bytes are compared because -0.0 == 0.0 holds as a comparison of values, and one
            // row has the negative zero.
            EXPECT_EQ(std::memcmp(&run->values[i], &value, sizeof value), 0);
            EXPECT_EQ(run->decimals[i], decimals);
            EXPECT_EQ(run->attributes[i], attributes);
        }
        CopyString(WideSpan(run->texts[i]), WideView(cases[i].given));
        before.push_back(NodeBytes(0, row));
    }

    // Bytes and modified count are taken after the reading and before the replacing, so the
    // differences below belong to the replacement alone.
    const uint64_t used = CellHeapUsedBytes();
    const int modified = Record().modifiedTrue;
    const uint32_t replaced = ReplaceRunNumbersWithTexts(*run);
    EXPECT_EQ(Record().modifiedTrue, modified + 1) << "marked modified once for the run";
    const uint64_t usedByRun = CellHeapUsedBytes() - used;
    uint32_t expected = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t row = kRunFirstRow + static_cast<int32_t>(i);
        SCOPED_TRACE(row);
        EXPECT_EQ(run->replaced[i], cases[i].replaced);
        expected += cases[i].replaced ? 1 : 0;
        // The single replacement is called for texts and formulas too, not only for numbers. The
        // equal nodes then show that both ways leave such cells alone.
        if (!cases[i].given.empty()) ReplaceNumberWithText(1, row, WideView(cases[i].given));
        EXPECT_EQ(NodeBytes(0, row), NodeBytes(1, row)) << "the node one replacement makes";
        if (!cases[i].replaced) {
            EXPECT_EQ(NodeBytes(0, row), before[i]) << "left as it was";
            continue;
        }
        EXPECT_EQ(CodeOf(0, row).front(), kTextConstant);
        FixedString<kCellTextCapacity> text;
        uint16_t attributes = 0;
        GetCellText(0, row, text, attributes);
        EXPECT_EQ(text.view(), cases[i].given);
        // The derived exclusion was put on the node together with bold. The replacement drops it
        // because the cell is no longer a formula's result, and bold alone remains.
        const bool derived = cases[i].attributes == kAttrExcludedByReference;
        EXPECT_EQ(attributes, derived ? kAttrBold : cases[i].attributes);
    }
    EXPECT_EQ(replaced, expected);
    // The heap is measured over both columns here, so equal use by the run and by the single
    // replacements makes the total twice that of the run.
    EXPECT_EQ(CellHeapUsedBytes() - used, 2 * usedByRun) << "column 1's replacements took as much";
    EXPECT_EQ(LastUsedRow, lastRow);
    EXPECT_EQ(LastUsedColumn, lastColumn);
    EXPECT_EQ(FormulaCellCount(), formulas);

    // Once more: every number with a text has one now, nothing is replaced
    // and the document is not marked again.
    const int modifiedAfter = Record().modifiedTrue;
    EXPECT_EQ(ReplaceRunNumbersWithTexts(*run), 0u);
    EXPECT_EQ(Record().modifiedTrue, modifiedAfter);
}

// A page of slots that does not exist has to read as empty rows and must not be made by reading or
// replacing. The second part tries runs that reach outside the sheet.
TEST_F(Cells, ARunOverAPageNotMadeReadsEmptyRowsAndRunsOutsideTheSheetAreRefused)
{
    // Rows 131060..131099 lie on the column's second page, which holds the
    // one number, and on its third, which was never made.
    Number(3, 131071, 4.5, 1);
    auto run = std::make_unique<CellRun>();
    ASSERT_TRUE(ReadCellRun(3, 131060, 40, *run));
    // Index 11 is row 131060 + 11 = 131071, the last row of the second page. Texts are put into
    // the other 39 rows as well, and being empty they have to ignore them.
    for (uint32_t i = 0; i < 40; ++i) {
        EXPECT_EQ(run->kinds[i], i == 11 ? kRunCellNumber : kRunCellEmpty) << i;
        CopyString(WideSpan(run->texts[i]), WideView(u"4.5"));
    }
    EXPECT_EQ(run->values[11], 4.5);
    EXPECT_EQ(run->decimals[11], 1);
    EXPECT_EQ(ReplaceRunNumbersWithTexts(*run), 1u);
    for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(run->replaced[i], i == 11) << i;
    EXPECT_EQ(CodeOf(3, 131071).front(), kTextConstant);
    EXPECT_EQ(ColumnPageTableEntry(3)->pages[2], nullptr) << "the replacement makes no page";

    struct Refused {
        int32_t column;
        int32_t firstRow;
        uint32_t count;
    };
    // In order: no rows, one row more than a run holds, a start in the row of names, four rows of
    // which the last is kLastRow + 1, and a column on either side of the sheet.
    const Refused refused[] = {{3, 1, 0},  {3, 1, kCellRunLimit + 1}, {3, 0, 2},
                               {3, kLastRow - 2, 4}, {-1, 1, 2}, {kSheetColumns, 1, 2}};
    for (const Refused r : refused) {
        SCOPED_TRACE(testing::Message() << r.column << "," << r.firstRow << "," << r.count);
        EXPECT_FALSE(ReadCellRun(r.column, r.firstRow, r.count, *run));
        // A refused read sets the count to 0, so a caller that ignores the result and goes on to
        // replace changes nothing with what an earlier run left in the structure.
        EXPECT_EQ(run->count, 0u);
        EXPECT_EQ(ReplaceRunNumbersWithTexts(*run), 0u);
    }
    ASSERT_TRUE(ReadCellRun(3, kLastRow - 3, 4, *run)) << "the last rows of the sheet";
    // A run changed by hand to reach outside the sheet is refused whole.
    Number(3, kLastRow, 1.0);
    ASSERT_TRUE(ReadCellRun(3, kLastRow - 3, 4, *run));
    CopyString(WideSpan(run->texts[3]), WideView(u"1"));
    // The run starts at kLastRow - 3, so five rows would end one below the sheet. The valid text
    // in its fourth row is not stored either, and that cell keeps its number with automatic
    // decimals, 254.
    run->count = 5;
    EXPECT_EQ(ReplaceRunNumbersWithTexts(*run), 0u);
    EXPECT_EQ(Decimals(3, kLastRow), 254);
}

// The number writer stores what the single setters store: over every kind
// of earlier content, across the end of a slot block and of a page, in a
// text column, in the row of names and outside the sheet; and where memory
// runs out, it stops at the same row with the same cells.
// What the writers meet in the rows they write.
const RunCase kEarlierContents[] = {
    {Put::Number, 1.5, 2, kAttrBold, u"", u"", false},
    {Put::Nothing, 0, 0, 0, u"", u"", false},
    {Put::Text, 0, 0, 0, u"abc", u"", false},
    {Put::Formula, 0, 0, 0, u"=2*3", u"", false},
    {Put::AttributesOnly, 0, 0, kAttrItalic, u"", u"", false},
    {Put::Number, 7, 0, kAttrUnderline | kAttrExcluded, u"", u"", false},
    {Put::Number, 3, -1, kAttrExcludedByReference, u"", u"", false},
    // A formula with a reference, the same code in every column.
    {Put::Formula, 0, 0, 0, u"=$A$1+1", u"", false},
};

// Both columns get the same earlier contents and then the same twelve values, column 0 through one
// NumberCellWriter and column 1 through the setters. One writer goes through all the rows, so
// anything it remembers from one row to the next has to stay right across the borders.
TEST_F(Cells, TheNumberWriterStoresWhatTheSingleSettersStore)
{
    const auto& before = kEarlierContents;
    const double values[] = {0.25, 1e-9, -3.5, 0.1 + 0.2, 1e20, 0.0, -0.0, kMissingReal, 123456.7891234, 2e-12};
    // Twelve rows follow each start. 0 begins in the row of names, 60 passes the end of a slot
    // block at 64, kPageRows - 5 passes the end of a page, and kLastRow - 3 has four rows in the
    // sheet and eight below it.
    const int32_t starts[] = {0, 60, kPageRows - 5, kLastRow - 3};
    for (const bool textColumn : {false, true}) {
        for (const int32_t start : starts) {
            SCOPED_TRACE(std::to_string(start) + (textColumn ? " text column" : ""));
            for (int32_t column : {0, 1}) {
                FreeColumnCells(column);
                SetColumnType(column, textColumn ? kColumnText : kColumnGeneral);
                for (int32_t i = 0; i < 12; ++i)
                    if (start + i >= 1 && start + i <= kLastRow) PutRunCase(column, start + i, before[i % std::size(before)]);
            }
            // Each column written whole in turn: the formula count and the
            // heap change alike.
            uint32_t formulas[3] = {FormulaCellCount(), 0, 0};
            uint64_t used[3] = {CellHeapUsedBytes(), 0, 0};
            std::vector<bool> outside[2];
            for (int32_t column : {0, 1}) {
                NumberCellWriter writer(0);
                for (int32_t i = 0; i < 12; ++i) {
                    const double v = values[i % std::size(values)];
                    // Every third value is written with a given number of decimals, i - 2: -2, 1,
                    // 4 and 7 for i 0, 3, 6 and 9. The first is negative and thus automatic, which
                    // takes that path through the other function.
                    const bool automatic = i % 3 != 0;
                    const int32_t row = start + i; // the last ones lie outside the sheet
                    // The flag is cleared before every call so that it tells of this row alone.
                    // Below the sheet both ways return true and only raise the flag, and for this
                    // reason the flags are collected and compared.
                    DataOutOfRange = false;
                    if (column == 0)
                        EXPECT_TRUE(automatic ? writer.PutAutomaticNumber(row, v) : writer.PutNumber(row, v, i - 2));
                    else
                        EXPECT_TRUE(automatic ? SetCellAutomaticNumber(1, row, v) : SetCellNumber(1, row, v, i - 2));
                    outside[column].push_back(DataOutOfRange);
                }
                formulas[column + 1] = FormulaCellCount();
                used[column + 1] = CellHeapUsedBytes();
            }
            DataOutOfRange = false;
            EXPECT_EQ(outside[0], outside[1]);
            // Both sides are the number of formulas the numbers have overwritten. In a general
            // column with start 60 the formulas stand at i 3, 7 and 11, so each column should lose
            // three. Writing one column whole before the other keeps the two changes apart.
            EXPECT_EQ(formulas[0] - formulas[1], formulas[1] - formulas[2]);
            EXPECT_EQ(used[1] - used[0], used[2] - used[1]);
            for (int32_t i = 0; i < 12 && start + i <= kLastRow; ++i) {
                const int32_t row = start + i;
                EXPECT_EQ(NodeBytes(0, row), NodeBytes(1, row)) << row;
                FixedString<kCellTextCapacity> first, second;
                uint16_t a = 0, b = 0;
                GetCellText(0, row, first, a);
                GetCellText(1, row, second, b);
                EXPECT_EQ(std::u16string(first.view()), std::u16string(second.view())) << row;
            }
        }
    }
    SetColumnType(0, kColumnGeneral);
    SetColumnType(1, kColumnGeneral);
    // The first to the fourth allocation fails in turn while rows 62 to 70 are filled, a stretch
    // that again passes row 64. Both columns are emptied first so that the allocations come in the
    // same order.
    for (uint32_t fail = 1; fail <= 4; ++fail) {
        SCOPED_TRACE(fail);
        int32_t stopped[2] = {0, 0};
        for (int32_t column : {0, 1}) {
            FreeColumnCells(column);
            NumberCellWriter writer(column);
            FailCellHeapAllocation(fail);
            for (int32_t row = 62; row <= 70 && stopped[column] == 0; ++row) {
                CellsNotStored = false;
                const bool stored = column == 0 ? writer.PutAutomaticNumber(row, row * 0.5)
                                                : SetCellAutomaticNumber(column, row, row * 0.5);
                // The return value and the flag have to tell the same, because a caller may look
                // at only one of them.
                EXPECT_EQ(stored, !CellsNotStored);
                if (!stored) stopped[column] = row;
            }
            FailCellHeapAllocation(0);
            CellsNotStored = false;
        }
        EXPECT_EQ(stopped[0], stopped[1]);
        // Row 0 would mean that the armed failure was not met, and the equality above would then
        // prove nothing.
        EXPECT_NE(stopped[0], 0);
        for (int32_t row = 62; row <= 70; ++row) EXPECT_EQ(NodeBytes(0, row), NodeBytes(1, row)) << row;
    }
}

// Where the run writers write: at the start of the sheet, at the end of a
// page and of the sheet, and in a block of slots not yet made.
struct RunStart {
    int32_t row;
    uint32_t count;
    bool empty; // the rows' slot block not made yet
};
const RunStart kRunStarts[] = {{1, 63, false}, {kPageRows - 8, 8, false}, {kLastRow - 4, 5, false}, {256, 64, true}};

// Columns 0 and 1 styled, and two rows excluded, one with a style of its
// own; ExcludedRunRowsRestored takes the rows back.
void StyleRunColumnsAndExcludeRows()
{
    SetColumnFlags(0, kAttrBold);
    SetColumnFlags(1, kAttrBold);
    SetRowAttributes(3, kAttrExcluded | kAttrItalic);
    SetRowAttributes(kPageRows - 2, kAttrExcluded);
}

void ExcludedRunRowsRestored()
{
    SetRowAttributes(3, 0);
    SetRowAttributes(kPageRows - 2, 0);
}

// The earlier contents in the rows of the start in columns 0 and 1 (none
// where its block is not to be made): the nodes of column 0.
std::vector<std::vector<uint8_t>> PutEarlierContents(const RunStart& start)
{
    const auto& before = kEarlierContents;
    for (int32_t column : {0, 1}) {
        FreeColumnCells(column);
        if (start.empty) continue;
        for (uint32_t i = 0; i < start.count; ++i)
            PutRunCase(column, start.row + static_cast<int32_t>(i), before[i % std::size(before)]);
    }
    std::vector<std::vector<uint8_t>> earlier;
    for (uint32_t i = 0; i < start.count; ++i) earlier.push_back(NodeBytes(0, start.row + static_cast<int32_t>(i)));
    return earlier;
}

// After a run went into column 0 and the same cells one at a time into
// column 1, both in change set kind set (0 none, 1 kept, 2 taken back):
// the same heap bytes each, the used rows raised, the same nodes, and
// what was there before where the set was taken back.
void ExpectRunAsTheSingleSetters(const RunStart& start, int32_t set, const uint64_t (&used)[3],
                                 const std::vector<std::vector<uint8_t>>& earlier)
{
    EXPECT_FALSE(CellsNotStored);
    EXPECT_EQ(used[1] - used[0], used[2] - used[1]);
    if (set != 2) {
        EXPECT_GE(LastUsedRow, start.row + static_cast<int32_t>(start.count) - 1);
    }
    for (uint32_t i = 0; i < start.count; ++i) {
        const int32_t row = start.row + static_cast<int32_t>(i);
        EXPECT_EQ(NodeBytes(0, row), NodeBytes(1, row)) << row;
        if (set == 2) {
            EXPECT_EQ(NodeBytes(0, row), earlier[i]) << row << " taken back";
        }
    }
}

// Where memory runs out, for the nodes at each one in turn and for the
// block of slots, a run writer of column 0 (run, from row 70 for 8 rows:
// how many it stored) stops at the row where the single setter of column 1
// (single (writer, row, k) with the column's writer: whether it stored row
// 70 + k) stops, with the same cells.
void ExpectRunStopsWhereSinglesStop(const std::function<uint32_t()>& run,
                                    const std::function<bool(NumberCellWriter&, int32_t, int32_t)>& single)
{
    for (uint32_t fail = 1; fail <= 5; ++fail) {
        for (const bool table : {false, true}) {
            if (table && fail > 1) continue;
            SCOPED_TRACE(std::to_string(fail) + (table ? " slots" : " nodes"));
            uint32_t stored[2] = {0, 0};
            for (int32_t column : {0, 1}) {
                FreeColumnCells(column);
                CellsNotStored = false;
                if (table) FailWorksheetTableAllocation(fail);
                else FailCellHeapAllocation(fail);
                if (column == 0) {
                    stored[0] = run();
                } else {
                    NumberCellWriter writer(1);
                    for (int32_t i = 0; i < 8 && single(writer, 70 + i, i); ++i) ++stored[1];
                }
                FailWorksheetTableAllocation(0);
                FailCellHeapAllocation(0);
                EXPECT_TRUE(CellsNotStored);
                CellsNotStored = false;
            }
            EXPECT_EQ(stored[0], stored[1]);
            for (int32_t row = 70; row < 78; ++row) EXPECT_EQ(NodeBytes(0, row), NodeBytes(1, row)) << row;
        }
    }
}

// The writers of a slot block of rows at once store what the single
// setters store row by row: numbers (PutTypedNumbers beside PutTypedNumber)
// and codes (PutCellRecordRun beside PutCellRecord: a number constant, a
// formula, a text constant) over every kind of earlier content, in a
// column with a style and over excluded rows, at the start of the sheet,
// at the end of a page and of the sheet, in a block of slots not yet made;
// inside a change set that is kept or taken back; and where memory for
// the nodes or the slots runs out, they stop at the same row.
TEST_F(Cells, TheRunWritersStoreWhatTheSingleSettersStore)
{
    const double values[] = {0.25, 1e-9, -3.5, 0.1 + 0.2, 1e20, 0.0, -0.0, kMissingReal, 123456.7891234, 2e-12};
    std::vector<std::vector<uint8_t>> codes;
    for (const char16_t* text : {u"12.50", u"=A1+B1*2", u"'word"}) {
        FixedString<kCellTextCapacity> entered;
        CopyString(entered, WideView(std::u16string_view(text)));
        SetCellText(5, 1, entered);
        codes.push_back(CodeOf(5, 1));
    }
    ClearCell(5, 1);
    StyleRunColumnsAndExcludeRows();
    for (const RunStart& start : kRunStarts) {
        for (int32_t what = -1; what < static_cast<int32_t>(codes.size()); ++what) {
            for (int32_t set = 0; set < 3; ++set) {
                SCOPED_TRACE(std::to_string(start.row) + " code " + std::to_string(what) + " set " + std::to_string(set));
                const std::vector<std::vector<uint8_t>> earlier = PutEarlierContents(start);
                uint32_t formulas[3] = {FormulaCellCount(), 0, 0};
                uint64_t used[3] = {CellHeapUsedBytes(), 0, 0};
                double runValues[64];
                uint8_t runDecimals[64];
                for (uint32_t i = 0; i < start.count; ++i) {
                    runValues[i] = values[i % std::size(values)];
                    runDecimals[i] = static_cast<uint8_t>(i % 7 == 6 ? kAutomaticDecimalsByte : i % 7);
                }
                for (int32_t column : {0, 1}) {
                    if (set > 0) {
                        ASSERT_TRUE(OpenCellChangeSet());
                    }
                    if (column == 0) {
                        if (what < 0) {
                            NumberCellWriter writer(0);
                            ASSERT_TRUE(writer.TakesTypedNumber(start.row));
                            EXPECT_EQ(writer.PutTypedNumbers(start.row, start.count, runValues, runDecimals), start.count);
                        } else {
                            const std::vector<uint8_t>& code = codes[static_cast<size_t>(what)];
                            const uint16_t length = static_cast<uint16_t>(code.size());
                            ASSERT_TRUE(TakesCellRecordRun(0, start.row, start.count, code.data(), length));
                            EXPECT_EQ(PutCellRecordRun(0, start.row, start.count, code.data(), length), start.count);
                        }
                    } else {
                        NumberCellWriter writer(1);
                        for (uint32_t i = 0; i < start.count; ++i) {
                            const int32_t row = start.row + static_cast<int32_t>(i);
                            if (what < 0) {
                                EXPECT_TRUE(writer.PutTypedNumber(row, runValues[i], runDecimals[i]));
                            } else {
                                const std::vector<uint8_t>& code = codes[static_cast<size_t>(what)];
                                EXPECT_TRUE(PutCellRecord(1, row, code.data(), static_cast<uint16_t>(code.size())));
                            }
                        }
                    }
                    if (set == 1) KeepCellChanges();
                    if (set == 2) TakeBackCellChanges();
                    formulas[column + 1] = FormulaCellCount();
                    used[column + 1] = CellHeapUsedBytes();
                }
                EXPECT_EQ(formulas[1] - formulas[0], formulas[2] - formulas[1]);
                ExpectRunAsTheSingleSetters(start, set, used, earlier);
            }
        }
    }
    // Memory that runs out: for the nodes at each one in turn, and for
    // the block of slots.
    for (int32_t what = -1; what < 2; ++what) {
        SCOPED_TRACE(what);
        double runValues[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        uint8_t runDecimals[8] = {};
        const std::vector<uint8_t>& code = codes[static_cast<size_t>(what < 0 ? 0 : what)];
        const uint16_t length = static_cast<uint16_t>(code.size());
        ExpectRunStopsWhereSinglesStop(
            [&] {
                NumberCellWriter writer(0);
                return what < 0 ? writer.PutTypedNumbers(70, 8, runValues, runDecimals)
                                : PutCellRecordRun(0, 70, 8, code.data(), length);
            },
            [&](NumberCellWriter& writer, int32_t row, int32_t i) {
                return what < 0 ? writer.PutTypedNumber(row, runValues[i], 0) : PutCellRecord(1, row, code.data(), length);
            });
    }
    ExcludedRunRowsRestored();
}

// The text run writer stores what PutText stores row by row: ASCII texts of
// lengths from 1 to a cell's longest over every kind of earlier content, in
// a column with a style and over excluded rows, at the start of the sheet,
// at the end of a page and of the sheet, in a block of slots not yet made;
// inside a change set that is kept or taken back; and where memory for the
// nodes or the slots runs out, it stops at the same row.
TEST_F(Cells, TheTextRunWriterStoresWhatPutTextStores)
{
    std::string bytes;
    for (uint32_t i = 0; i < 64; ++i) {
        const uint32_t length = i == 5 ? kCellTextMax : 1 + (i * 37) % 40;
        for (uint32_t k = 0; k < length; ++k) bytes.push_back(static_cast<char>(0x20 + (i * 7 + k * 3) % 95));
    }
    const char* texts[64];
    uint32_t lengths[64];
    std::vector<std::u16string> wide;
    for (uint32_t i = 0, at = 0; i < 64; ++i) {
        lengths[i] = i == 5 ? kCellTextMax : 1 + (i * 37) % 40;
        texts[i] = bytes.data() + at;
        wide.emplace_back(texts[i], texts[i] + lengths[i]);
        at += lengths[i];
    }
    StyleRunColumnsAndExcludeRows();
    for (const RunStart& start : kRunStarts) {
        for (int32_t set = 0; set < 3; ++set) {
            SCOPED_TRACE(std::to_string(start.row) + " set " + std::to_string(set));
            const std::vector<std::vector<uint8_t>> earlier = PutEarlierContents(start);
            uint64_t used[3] = {CellHeapUsedBytes(), 0, 0};
            for (int32_t column : {0, 1}) {
                if (set > 0) {
                    ASSERT_TRUE(OpenCellChangeSet());
                }
                NumberCellWriter writer(column);
                ASSERT_TRUE(writer.TakesText(start.row));
                if (column == 0) {
                    EXPECT_EQ(writer.PutAsciiTexts(start.row, start.count, texts, lengths), start.count);
                } else {
                    for (uint32_t i = 0; i < start.count; ++i)
                        EXPECT_TRUE(writer.PutText(start.row + static_cast<int32_t>(i),
                                                   WideView(wide[i].data(), static_cast<uint32_t>(wide[i].size()))));
                }
                if (set == 1) KeepCellChanges();
                if (set == 2) TakeBackCellChanges();
                used[column + 1] = CellHeapUsedBytes();
            }
            ExpectRunAsTheSingleSetters(start, set, used, earlier);
            for (uint32_t i = 0; i < start.count && set != 2; ++i) {
                const int32_t row = start.row + static_cast<int32_t>(i);
                EXPECT_EQ(CodeOf(0, row).front(), kTextConstant) << row;
            }
        }
    }
    // Memory that runs out: for the nodes at each one in turn, and for the
    // block of slots.
    ExpectRunStopsWhereSinglesStop(
        [&] {
            NumberCellWriter writer(0);
            return writer.PutAsciiTexts(70, 8, texts, lengths);
        },
        [&](NumberCellWriter& writer, int32_t row, int32_t i) {
            return writer.PutText(row, WideView(wide[i].data(), static_cast<uint32_t>(wide[i].size())));
        });
    ExcludedRunRowsRestored();
}

// The fourth allocation fails, so three rows get their text nodes and the run stops. Rows 4 to 10
// have to remain readable numbers, and the flags in replaced must tell the caller exactly which
// rows were changed.
TEST_F(Cells, ARunWhoseNodesRunOutKeepsTheRestAsNumbers)
{
    for (int32_t r = 1; r <= 10; ++r) Number(0, r, r * 1.5);
    auto run = std::make_unique<CellRun>();
    ASSERT_TRUE(ReadCellRun(0, 1, 10, *run));
    for (uint32_t i = 0; i < 10; ++i) CopyString(WideSpan(run->texts[i]), WideView(u"text"));
    const uint64_t used = CellHeapUsedBytes();
    FailCellHeapAllocation(4);
    EXPECT_EQ(ReplaceRunNumbersWithTexts(*run), 3u);
    for (int32_t r = 1; r <= 10; ++r) {
        EXPECT_EQ(run->replaced[r - 1], r <= 3) << r;
        if (r <= 3) EXPECT_EQ(CodeOf(0, r).front(), kTextConstant) << r;
        else EXPECT_EQ(Value(0, r), r * 1.5) << r;
    }
    // The three text nodes (40 + 1 + 8 + 3 bytes) in place of three numbers.
    EXPECT_EQ(CellHeapUsedBytes(), used + 3 * (52 - 13));
    // The same run can be used again without a new read: the three finished rows are passed over
    // and the other seven are replaced.
    EXPECT_EQ(ReplaceRunNumbersWithTexts(*run), 7u) << "the heap gives nodes again";
}

// A text of every length a cell holds, each stored whole with its end.
TEST_F(Cells, ARunStoresTextsOfEveryLength)
{
    const int32_t kLongest = static_cast<int32_t>(kCellTextMax);
    // The digits depend on the position and on the length, so a text shifted, cut or stored in the
    // wrong row differs from the expected one. Length 3 gives "307": (0 + 3), (7 + 3) and (14 +
    // 3), each modulo 10.
    auto textOf = [](int32_t length) {
        std::u16string text;
        for (int32_t i = 0; i < length; ++i) text += static_cast<char16_t>(u'0' + (i * 7 + length) % 10);
        return text;
    };
    // Row r holds the number r and later takes the text of r characters, so the rows go through
    // every length from 1 to the longest.
    for (int32_t r = 1; r <= kLongest; ++r) Number(0, r, r);
    auto run = std::make_unique<CellRun>();
    for (int32_t row = 1; row <= kLongest; row += kCellRunLimit) {
        // The last run is shorter where the rows do not divide evenly. Asking for a full one would
        // replace too few cells or read beyond the rows prepared.
        const uint32_t count =
            std::min<uint32_t>(kCellRunLimit, static_cast<uint32_t>(kLongest - row + 1));
        ASSERT_TRUE(ReadCellRun(0, row, count, *run));
        for (uint32_t i = 0; i < count; ++i)
            CopyString(WideSpan(run->texts[i]), WideView(textOf(row + static_cast<int32_t>(i))));
        ASSERT_EQ(ReplaceRunNumbersWithTexts(*run), count);
    }
    // The check waits until all runs are done, so a text written beyond its node into one stored
    // earlier would be noticed as well.
    for (int32_t r = 1; r <= kLongest; ++r) {
        uint8_t code[kTextConstantMax];
        const uint16_t length = BuildTextConstant(WideView(textOf(r)), code);
        ASSERT_EQ(CodeOf(0, r), std::vector<uint8_t>(code, code + length)) << r;
    }
    // A text without an end within its array is not a cell's text.
    Number(0, 1, 1.0);
    ASSERT_TRUE(ReadCellRun(0, 1, 1, *run));
    // With the whole array filled there is no terminating zero. The text has to be refused and the
    // number kept, since looking for its end would lead into whatever follows the array.
    std::fill(std::begin(run->texts[0]), std::end(run->texts[0]), u'7');
    EXPECT_EQ(ReplaceRunNumbersWithTexts(*run), 0u);
    EXPECT_FALSE(run->replaced[0]);
    EXPECT_EQ(Decimals(0, 1), 254);
}

// Runs of the longest texts, as a type change walks a column, over the end
// of the first page of slots and over several chunks of the cell heap.
TEST_F(Cells, RunsOfLongTextsKeepEveryTextAcrossPagesAndHeapChunks)
{
    constexpr int32_t kFirst = kPageRows - 1500;
    constexpr int32_t kLast = kPageRows + 1500;
    // The text has the greatest length, filled with a letter chosen by row modulo 26, and the
    // row's number written over its start. Rows 26 apart share the letter, and the number still
    // tells them apart.
    auto textOf = [](int32_t row) {
        std::u16string text(kCellTextMax, static_cast<char16_t>(u'a' + row % 26));
        const std::string digits = std::to_string(row);
        for (size_t i = 0; i < digits.size(); ++i) text[i] = static_cast<char16_t>(digits[i]);
        return text;
    };
    for (int32_t r = kFirst; r <= kLast; ++r) Number(2, r, r);
    auto run = std::make_unique<CellRun>();
    for (int32_t row = kFirst; row <= kLast; row += kCellRunLimit) {
        const uint32_t count =
            std::min<uint32_t>(kCellRunLimit, static_cast<uint32_t>(kLast - row + 1));
        ASSERT_TRUE(ReadCellRun(2, row, count, *run));
        for (uint32_t i = 0; i < count; ++i)
            CopyString(WideSpan(run->texts[i]), WideView(textOf(row + static_cast<int32_t>(i))));
        ASSERT_EQ(ReplaceRunNumbersWithTexts(*run), count);
    }
    // The 3001 rows hold 263 characters of two bytes each, about 1.58 million bytes without the
    // nodes' other fields, which is more than the 1048576 compared here.
    EXPECT_GT(CellHeapReservedBytes(), 1u << 20) << "the nodes took more than one chunk";
    for (int32_t r = kFirst; r <= kLast; ++r) {
        uint8_t code[kTextConstantMax];
        const uint16_t length = BuildTextConstant(WideView(textOf(r)), code);
        ASSERT_EQ(CodeOf(2, r), std::vector<uint8_t>(code, code + length)) << r;
    }
}

// The column's formula is stored once for the column and handed out on reading. It appears for an
// empty cell only if the row holds some cell and the caller passes true. Such a record carries
// kAttrFromColumnFormula and the stamp 0, so it can be told from a cell of its own.
TEST_F(Cells, TheColumnFormulaFillsEmptyCellsOfUsedRowsOnly)
{
    const uint8_t formula[] = {fc::kFormulaWithEquals, fc::kInteger16, 7, 0, 0};
    StoreColumnFormulaCode(1, formula, sizeof formula);
    Number(0, 1, 1.0); // row 1 is used
    CellRecord record;
    ASSERT_TRUE(ReadCellRecord(1, 1, record, true));
    EXPECT_EQ(record.codeLength, sizeof formula);
    EXPECT_TRUE(record.attributes & kAttrFromColumnFormula);
    EXPECT_EQ(record.stamp, 0);
    EXPECT_EQ(Value(1, 1), 7.0);
    EXPECT_FALSE(ReadCellRecord(1, 2, record, true)) << "row 2 holds no cell";
    EXPECT_FALSE(ReadCellRecord(1, 1, record, false));
    // Now the cell exists but has no code. Read without the column's formula it gives length 0,
    // and with the formula it keeps its own bold.
    SetCellAttributes(1, 1, kAttrBold);
    EXPECT_TRUE(ReadCellRecord(1, 1, record, false)) << "the attribute-only cell itself";
    EXPECT_EQ(record.codeLength, 0);
    EXPECT_TRUE(ReadCellRecord(1, 1, record, true));
    EXPECT_TRUE(record.attributes & kAttrBold);
}

// The exclusion of a row is kept with the row, so the heap in use does not change and even columns
// without a cell in it report excluded. Taking it back frees them all again.
TEST_F(Cells, ExcludingARowCreatesNoCellsAndExcludesEveryColumn)
{
    Number(0, 2, 1.0);
    Number(3, 2, 1.0);
    const uint64_t used = CellHeapUsedBytes();
    SetRowExcluded(2, true);
    EXPECT_EQ(CellHeapUsedBytes(), used);
    for (int32_t c = 0; c <= 5; ++c) EXPECT_TRUE(IsCellExcluded(c, 2)) << c;
    EXPECT_FALSE(IsCellExcluded(0, 3));
    SetRowExcluded(2, false);
    for (int32_t c = 0; c <= 5; ++c) EXPECT_FALSE(IsCellExcluded(c, 2)) << c;

    // A single cell against its row.
    SetCellExcluded(1, 4, true);
    EXPECT_TRUE(IsCellExcluded(1, 4));
    EXPECT_FALSE(IsCellExcluded(2, 4));
    SetCellExcluded(5, 4, false); // matches the row: nothing is created
    CellNode* node = nullptr;
    EXPECT_FALSE(FindCellNode(5, 4, node));
    EXPECT_FALSE(IsRowExcluded(1048576));
}

// The style comes from one source: the column's if it has one, else the row's. The exclusion of
// the row is added in either case. Cell (1, 3) is therefore bold but not italic, and (2, 3) takes
// the row's italic.
TEST_F(Cells, ANewCellTakesTheColumnStyleOrTheRowStyleAndTheRowExclusion)
{
    SetColumnFlags(1, kAttrBold);
    SetRowAttributes(3, kAttrItalic | kAttrExcluded);
    Number(1, 3, 1.0);
    Number(2, 3, 1.0);
    uint16_t word = 0;
    GetCellAttributes(1, 3, word);
    EXPECT_EQ(word, kAttrBold | kAttrExcluded);
    GetCellAttributes(2, 3, word);
    EXPECT_EQ(word, kAttrItalic | kAttrExcluded);
}

TEST_F(Cells, RecomputeRowExclusionMarksRowsWhoseCellsAreAllExcluded)
{
    Number(0, 1, 1.0);
    Number(1, 1, 1.0);
    Number(0, 2, 1.0);
    Number(1, 2, 1.0);
    SetCellExcluded(0, 1, true);
    SetCellExcluded(1, 1, true);
    SetCellExcluded(0, 2, true);
    // Row 2 is marked beforehand although only one of its two cells is excluded. The recomputation
    // has to remove such a mark as well as set the missing one on row 1.
    SetRowAttributes(2, kAttrExcluded);
    RecomputeRowExclusion();
    EXPECT_TRUE(IsRowExcluded(1));
    EXPECT_FALSE(IsRowExcluded(2));
}

TEST_F(Cells, ColumnsAreFoundByNameIgnoringCaseAndBlankNamesNever)
{
    Text(0, 0, u"Weight");
    Text(2, 0, u"Height");
    int32_t column = -1;
    EXPECT_TRUE(FindColumnByName(WideView(std::u16string_view(u"HEIGHT")), column));
    EXPECT_EQ(column, 2);
    // The column variable is read as well as written: on entry it names a column to pass over, or
    // -1 for none. Here the only match is the one passed over, so nothing is found.
    column = 2;
    EXPECT_FALSE(FindColumnByName(WideView(std::u16string_view(u"height")), column)) << "skipped";
    column = -1;
    EXPECT_FALSE(FindColumnByName(WideView(std::u16string_view(u" ")), column));
    EXPECT_FALSE(FindColumnByName(WideView(std::u16string_view(u"")), column));
    EXPECT_TRUE(FindColumnByHeaderText(WideView(std::u16string_view(u"weight")), column));
    EXPECT_EQ(column, 0);
}

// The column of a name, -1 for none; skip as FindColumnByName takes it.
int32_t ColumnOf(std::u16string_view name, int32_t skip = -1)
{
    // The variable goes in as the column to skip and comes out as the one found. After a failed
    // search it may still hold the skipped column, so -1 is returned in place of it.
    int32_t column = skip;
    return FindColumnByName(WideView(name), column) ? column : -1;
}

// Lookups remember the names they saw; every change of the headers or of
// the columns shows at once in the next lookup.
TEST_F(Cells, ColumnsAreFoundByNameRightAfterEveryChangeOfTheHeaders)
{
    Text(0, 0, u"Weight");
    Text(1, 0, u"Height");
    Text(2, 0, u"Age");
    ASSERT_EQ(ColumnOf(u"height"), 1);
    ASSERT_EQ(ColumnOf(u"AGE"), 2);

    Text(1, 0, u"Heihgt"); // the same length, so the same room
    EXPECT_EQ(ColumnOf(u"height"), -1) << "renamed in place";
    EXPECT_EQ(ColumnOf(u"HEIHGT"), 1);
    SetColumnName(1, WideView(std::u16string_view(u"Stature")));
    EXPECT_EQ(ColumnOf(u"heihgt"), -1) << "renamed";
    EXPECT_EQ(ColumnOf(u"stature"), 1);

    // Two columns go in before column 0, which moves Weight from 0 to 2, Stature to 3 and Age to
    // 4. Deleting three from column 0 then takes the two new ones and Weight, so Stature lands at
    // 0 and Age at 1.
    InsertColumns(0, 2, false);
    EXPECT_EQ(ColumnOf(u"weight"), 2) << "inserted before";
    EXPECT_EQ(ColumnOf(u"age"), 4);
    DeleteColumns(0, 3, false);
    EXPECT_EQ(ColumnOf(u"weight"), -1) << "deleted";
    EXPECT_EQ(ColumnOf(u"stature"), 0);
    EXPECT_EQ(ColumnOf(u"age"), 1);

    // Moved: cut from its column and written into another.
    ClearCell(1, 0);
    EXPECT_EQ(ColumnOf(u"age"), -1);
    Text(5, 0, u"Age");
    EXPECT_EQ(ColumnOf(u"age"), 5);

    // Two columns of one name: the caller's column is skipped.
    Text(3, 0, u"age");
    // Age stands in columns 3 and 5 now, differing only in case. The lower index wins unless it is
    // the one to skip.
    EXPECT_EQ(ColumnOf(u"AGE"), 3);
    EXPECT_EQ(ColumnOf(u"AGE", 3), 5);
    EXPECT_EQ(ColumnOf(u"AGE", 5), 3);
    EXPECT_EQ(ColumnOf(u"stature", 0), -1);

    // A number as a header is found as it is shown.
    Number(6, 0, 12.5);
    EXPECT_EQ(ColumnOf(u"12.5"), 6);
    Text(6, 0, u"Later");
    EXPECT_EQ(ColumnOf(u"12.5"), -1);
    EXPECT_EQ(ColumnOf(u"later"), 6);

    ClearWorksheet(true);
    EXPECT_EQ(ColumnOf(u"age"), -1) << "cleared";
    Text(0, 0, u"Age");
    EXPECT_EQ(ColumnOf(u"age"), 0);
}

// With -1 for column and row only the text is judged. A single letter counts as its character
// code, 98 for "b", while an empty text or "bb!" gives nothing.
TEST_F(Cells, ParseEnteredValueTellsNumbersLettersAndDates)
{
    FixedString<64> text;
    double value = 0.0;
    CopyString(text, WideView(std::u16string_view(u"b")));
    EXPECT_EQ(ParseEnteredValue(-1, -1, text, value), kEnteredLetter);
    EXPECT_EQ(value, 98.0);
    CopyString(text, WideView(std::u16string_view(u"2.5")));
    EXPECT_EQ(ParseEnteredValue(-1, -1, text, value), kEnteredNumber);
    EXPECT_EQ(value, 2.5);
    CopyString(text, WideView(std::u16string_view(u"")));
    EXPECT_EQ(ParseEnteredValue(-1, -1, text, value), kEnteredNothing);
    CopyString(text, WideView(std::u16string_view(u"bb!")));
    EXPECT_EQ(ParseEnteredValue(-1, -1, text, value), kEnteredNothing);
    Number(1, 1, 42.0);
    // With a real cell the value comes from the sheet and the text is filled from it. The "bb!"
    // still in the buffer from the check before is overwritten by "42".
    EXPECT_EQ(ParseEnteredValue(1, 1, text, value), kEnteredNumber);
    EXPECT_EQ(value, 42.0);
    EXPECT_EQ(std::u16string(text.view()), u"42");
}

// A false result does not mean that there is no label: the text is filled either way and then ends
// with the row number. With an expression that gives a string, the label is that string alone.
TEST_F(Cells, WithoutAnExpressionTheCaseLabelIsTheStringAndTheRowNumber)
{
    FixedString<kCellTextCapacity> label;
    EXPECT_FALSE(GetCaseLabel(12, label));
    EXPECT_TRUE(label.view().ends_with(u"12"));
    Record().caseExpression = u"\"fixed\"";
    EXPECT_TRUE(GetCaseLabel(12, label));
    EXPECT_EQ(std::u16string(label.view()), u"fixed");
}

TEST_F(Cells, WalksVisitCellsRowByRowAndFormulaColumnsEverywhere)
{
    Number(1, 2, 1.0);
    Number(0, 1, 1.0);
    Text(0, 0, u"a");
    const uint8_t formula[] = {fc::kFormulaWithEquals, fc::kInteger16, 7, 0, 0};
    StoreColumnFormulaCode(2, formula, sizeof formula);
    std::vector<std::pair<int32_t, int32_t>> seen;
    auto collect = [](void* context, int32_t c, int32_t r, const CellRecord&) {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(context)->emplace_back(c, r);
        return true;
    };
    EXPECT_TRUE(ForEachCellRecord(collect, &seen));
    // The order is by row and then by column, although the number in row 2 was entered first.
    // Column 2 has a formula but no cell of its own and is left out of this walk.
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {1, 2}}));
    seen.clear();
    auto positions = [](void* context, int32_t c, int32_t r) {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(context)->emplace_back(c, r);
        // The function returns false from row 1 on, which ends the walk, but only after the
        // position has been added.
        return r < 1;
    };
    EXPECT_FALSE(ForEachSelectedCell(positions, &seen)) << "stops at the first false";
    // This walk also gives the positions of a column with a formula, hence (2, 0), while the empty
    // (1, 0) is passed over. The last entry (0, 1) is the one whose false ended it.
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {2, 0}, {0, 1}}));
}

} // namespace
} // namespace worksheet_test
