// The Format spreadsheet dialog over a started program on the headless
// host: its pages are looked at and typed into from the dialog test hook,
// and its record's operations are driven on the worksheet store directly.
#include "app/shell/format_spreadsheet_dialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/base/number_parse.h"
#include "app/document/modified_flags.h"
#include "app/document/undo_journal.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/worksheet_store.h"
#include "common/window_picture.h"
#include "lang/shell_ids.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "shell_fixture.h"

namespace {

using Check = void (*)(HWND dialog, HWND page);
struct Script {
    Check check;
};

// The page is looked up at each call and not kept, because SwitchTo may put another page window in
// its place. With no dialog open there is no record and the answer is null.
HWND Page() { return OpenFormatSpreadsheetRecord() ? OpenFormatSpreadsheetRecord()->pageWindow : nullptr; }
// The buffer starts zeroed, so a control that gives no text reads as the empty string; a text
// longer than 299 characters is cut.
std::u16string Text(HWND page, int id)
{
    WCHAR text[300] = {};
    GetDlgItemTextW(page, id, text, 300);
    return text;
}
void Type(HWND page, int id, const char16_t* text) { SetDlgItemTextW(page, id, text); }
// The high word of wParam stays 0, which is BN_CLICKED, so the page sees a click; no control
// window goes along in lParam.
void Press(HWND window, int id) { SendMessageW(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }
// One arrow step of an up-down control of the page.
void Step(HWND page, int spin, int delta)
{
    // The notification is built by hand and sent to the page, as the up-down control would do it.
    // The sign follows that control: -1 raises the value and 1 lowers it, so a width of 69 with a
    // step of -1 becomes 70.
    NMUPDOWN step{};
    step.hdr.hwndFrom = GetDlgItem(page, spin);
    step.hdr.idFrom = static_cast<UINT_PTR>(spin);
    step.hdr.code = UDN_DELTAPOS;
    step.iDelta = delta;
    SendMessageW(page, WM_NOTIFY, static_cast<WPARAM>(spin), reinterpret_cast<LPARAM>(&step));
}
void SwitchTo(HWND dialog, int tab)
{
    // TCM_SETCURSEL sends no notifications, so both are sent by hand around it: TCN_SELCHANGING
    // while the old tab is still selected, TCN_SELCHANGE once the new one is. The answer to the
    // first is not looked at. A page handle taken before the call should be fetched again with
    // Page().
    NMHDR header{GetDlgItem(dialog, IDC_FORMAT_TABS), IDC_FORMAT_TABS, TCN_SELCHANGING};
    SendMessageW(dialog, WM_NOTIFY, IDC_FORMAT_TABS, reinterpret_cast<LPARAM>(&header));
    SendDlgItemMessageW(dialog, IDC_FORMAT_TABS, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    header.code = TCN_SELCHANGE;
    SendMessageW(dialog, WM_NOTIFY, IDC_FORMAT_TABS, reinterpret_cast<LPARAM>(&header));
}

// Opens the dialog; the check looks and types, then OK or Cancel.
bool RunDialogWith(int32_t page, int32_t first, int32_t last, Check check, bool ok)
{
    // The hook takes a plain function pointer, so its lambda can capture nothing; the check
    // reaches it through this static, which each run sets anew. One run must therefore end before
    // the next begins.
    static Check current = nullptr;
    current = check;
    // The answers are lined up before the dialog is run, since the run returns only with the
    // result. The check comes before the button, so what it types is there when OK or Cancel
    // arrives.
    QvAnswerDialog(IDD_FORMAT_SPREADSHEET);
    QvAnswerCall([](HWND dialog, void*) { current(dialog, Page()); }, nullptr);
    QvAnswerPress(ok ? IDOK : IDCANCEL);
    return RunFormatSpreadsheetDialog(page, first, last);
}

// Gives the double held in the stored code and not the one shown, so a test can compare it to the
// bit. Where the cell is no plain number the result is 0 with isNumber false; a test has to look
// at isNumber to tell that from a stored 0.
double StoredNumber(int32_t column, int32_t row, bool& isNumber)
{
    CellRecord record;
    // The code is looked at only after the record was read. The length counts too: a longer code
    // that merely begins with a number constant is not taken for a number.
    isNumber = ReadCellRecord(column, row, record, false) && record.code[0] == kNumberConstant &&
               record.codeLength == kNumberConstantLength;
    double value = 0;
    // The double begins at byte 2 of the code, and memcpy takes it from there whatever its
    // alignment.
    if (isNumber) std::memcpy(&value, record.code + 2, sizeof value);
    return value;
}
// The text as the worksheet shows it, with the column's type and decimals at work; the attributes
// the call also yields are dropped.
std::u16string CellText(int32_t column, int32_t row)
{
    WCHAR text[300] = {};
    uint16_t attributes = 0;
    GetCellText(column, row, WideSpan(text), attributes);
    return text;
}
// An empty cell answers false as a number or a formula does, so a false result alone does not show
// that the cell holds anything.
bool IsTextConstant(int32_t column, int32_t row)
{
    CellRecord record;
    return ReadCellRecord(column, row, record, false) && record.code[0] == kTextConstant;
}

// Each test starts from a known sheet: a default width of 10 and default decimals of -1, which
// stands for none set and shows as an empty box. Both are written after the base class has started
// the program, so they replace whatever the start left there.
class FormatDialog : public qvtest::StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        StoreDefaultColumnWidth = 10;
        StoreDefaultDecimals = -1;
    }
    // Fills a record from the columns as the dialog would find them. A test then changes the one
    // field it is about and calls ApplyColumnFormat, with the other fields still holding the
    // present format.
    static FormatSpreadsheetRecord RecordFor(int32_t first, int32_t last)
    {
        FormatSpreadsheetRecord r{};
        r.firstColumn = first;
        r.lastColumn = last;
        LoadColumnFormat(r);
        return r;
    }
};

TEST_F(FormatDialog, ARangeShowsItsLettersAndTheFormatOfItsFirstColumn)
{
    // Columns count from 0, so 2 to 5 are C to F. Column 3 gets a different width on purpose: the
    // 15 seen in the box can only come from the first column.
    SetColumnWidth(2, 15);
    SetColumnDecimals(2, 3);
    SetColumnAlignment(2, kAlignCentre);
    SetColumnWidth(3, 30);
    EXPECT_FALSE(RunDialogWith(1, 2, 5,
                     [](HWND, HWND page) {
                         ASSERT_NE(page, nullptr);
                         EXPECT_EQ(Text(page, IDC_FORMAT_COLUMN_CAPTION), u"C..F");
                         EXPECT_EQ(Text(page, IDC_FORMAT_WIDTH), u"15");
                         EXPECT_EQ(Text(page, IDC_FORMAT_DECIMALS), u"3");
                         EXPECT_EQ(IsDlgButtonChecked(page, IDC_FORMAT_ALIGN_CENTRE), BST_CHECKED);
                         EXPECT_EQ(IsDlgButtonChecked(page, IDC_FORMAT_ALIGN_LEFT), BST_UNCHECKED);
                         EXPECT_EQ(SendDlgItemMessageW(page, IDC_FORMAT_TYPE, CB_GETCOUNT, 0, 0), 5);
                         EXPECT_EQ(SendDlgItemMessageW(page, IDC_FORMAT_TYPE, CB_GETCURSEL, 0, 0), 0);
                         EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_FORMAT_PREVIOUS_COLUMN)));
                     },
                     false))
        << "cancelled without a step: nothing changed";
    // Had the page been applied to the range, this column would now have the 15 of column 2.
    EXPECT_EQ(GetColumnWidth(3), 30);
}

TEST_F(FormatDialog, ADefaultWidthShowsEmptyAndStaysTheDefault)
{
    // The width is left empty and OK is pressed. If that stored the 10 in force at the time, the
    // column would stay at 10 when the default moves to 12 below.
    EXPECT_TRUE(RunDialogWith(1, 3, 3, [](HWND, HWND page) { EXPECT_EQ(Text(page, IDC_FORMAT_WIDTH), u""); }, true));
    StoreDefaultColumnWidth = 12;
    EXPECT_EQ(GetColumnWidth(3), 12) << "the column follows the default";
}

// Widths and decimals as typed, and as they are stored.
TEST_F(FormatDialog, WidthsAndDecimalsAreKeptWithinTheirRanges)
{
    struct Row {
        int32_t width, decimals;
        int32_t storedWidth, storedDecimals;
    };
    // Widths are held to 1 to 80, so 0 and -5 give 1 and 95 gives 80, but -1 is no width: it means
    // the default and reads back as 10. Decimals are held to -1 to 14, so 20 gives 14 and -3 gives
    // -1.
    const Row rows[] = {{0, 2, 1, 2}, {95, 20, 80, 14}, {-5, -3, 1, -1}, {40, 14, 40, 14}, {-1, -1, 10, -1}};
    for (const Row& row : rows) {
        // The record is loaded anew for each row, so it starts from what the row before has stored
        // in column 4.
        FormatSpreadsheetRecord r = RecordFor(4, 4);
        r.width = row.width;
        r.decimals = row.decimals;
        ApplyColumnFormat(r);
        EXPECT_EQ(GetColumnWidth(4), row.storedWidth) << row.width;
        EXPECT_EQ(GetColumnDecimals(4), row.storedDecimals) << row.decimals;
    }
    // Typed in the dialog.
    EXPECT_TRUE(RunDialogWith(1, 5, 5, [](HWND, HWND page) { Type(page, IDC_FORMAT_WIDTH, u"0"); }, true));
    EXPECT_EQ(GetColumnWidth(5), 1);
    EXPECT_TRUE(RunDialogWith(1, 5, 5, [](HWND, HWND page) { Type(page, IDC_FORMAT_WIDTH, u"95"); }, true));
    EXPECT_EQ(GetColumnWidth(5), 80);
}

TEST_F(FormatDialog, TheArrowsStopAtTheirLimits)
{
    RunDialogWith(1, 0, 0,
        [](HWND, HWND page) {
            // The arrow has a lower limit than typing: it stops at 70, while a typed width is kept
            // up to 80.
            Type(page, IDC_FORMAT_WIDTH, u"69");
            Step(page, IDC_FORMAT_WIDTH_SPIN, -1);
            EXPECT_EQ(Text(page, IDC_FORMAT_WIDTH), u"70");
            Step(page, IDC_FORMAT_WIDTH_SPIN, -1);
            EXPECT_EQ(Text(page, IDC_FORMAT_WIDTH), u"70") << "the arrow stops at 70";
            // From 0 a step down reaches -1, a second one stays there, and a step up leads from
            // the empty box back to 0.
            Type(page, IDC_FORMAT_DECIMALS, u"0");
            Step(page, IDC_FORMAT_DECIMALS_SPIN, 1);
            EXPECT_EQ(Text(page, IDC_FORMAT_DECIMALS), u"") << "-1 is the default, shown empty";
            Step(page, IDC_FORMAT_DECIMALS_SPIN, 1);
            EXPECT_EQ(Text(page, IDC_FORMAT_DECIMALS), u"");
            Step(page, IDC_FORMAT_DECIMALS_SPIN, -1);
            EXPECT_EQ(Text(page, IDC_FORMAT_DECIMALS), u"0");
        },
        false);
}

TEST_F(FormatDialog, DecimalsAreGreyedForTheOtherTypesAndKept)
{
    // The 3 must outlast four type changes that grey its box: OK has to store the decimals
    // although the control is disabled by then.
    SetColumnDecimals(1, 3);
    EXPECT_TRUE(RunDialogWith(1, 1, 1,
                    [](HWND, HWND page) {
                        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_FORMAT_DECIMALS)));
                        // Entry 0 is the type that has decimals; entries 1 to 4 are gone through
                        // in turn, and the last one chosen is the one stored at OK, the date and
                        // time type checked below.
                        for (int type = 1; type <= 4; ++type) {
                            SendDlgItemMessageW(page, IDC_FORMAT_TYPE, CB_SETCURSEL, static_cast<WPARAM>(type), 0);
                            // CB_SETCURSEL does not notify the parent, so the selection change is
                            // sent by hand; the page greys the decimals in answer to it.
                            SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_FORMAT_TYPE, CBN_SELCHANGE), 0);
                            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_FORMAT_DECIMALS))) << type;
                            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_FORMAT_DECIMALS_SPIN))) << type;
                        }
                    },
                    true));
    EXPECT_EQ(GetColumnType(1), kColumnDateTime);
    EXPECT_EQ(GetColumnDecimals(1), 3);
}

TEST_F(FormatDialog, NextTwiceThenCancelKeepsTheStepsAndAnswersTrue)
{
    // Next stores the shown column before it moves on, so Cancel can drop only the column on the
    // page at that moment. The result is true because the two steps have already changed the
    // sheet.
    EXPECT_TRUE(RunDialogWith(1, 0, 0,
                    [](HWND, HWND page) {
                        // Column 0 has no column before it.
                        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_FORMAT_PREVIOUS_COLUMN)));
                        Type(page, IDC_FORMAT_WIDTH, u"20");
                        Press(page, IDC_FORMAT_NEXT_COLUMN);
                        EXPECT_EQ(Text(page, IDC_FORMAT_COLUMN_CAPTION), u"B");
                        Type(page, IDC_FORMAT_WIDTH, u"21");
                        Press(page, IDC_FORMAT_NEXT_COLUMN);
                        EXPECT_EQ(Text(page, IDC_FORMAT_COLUMN_CAPTION), u"C");
                        Type(page, IDC_FORMAT_WIDTH, u"22");
                    },
                    false));
    EXPECT_EQ(GetColumnWidth(0), 20);
    EXPECT_EQ(GetColumnWidth(1), 21);
    // The 22 was typed but never stepped away from, so column C still has the default of 10.
    EXPECT_EQ(GetColumnWidth(2), 10) << "the cancelled column keeps its width";
    // The last column has no next one.
    RunDialogWith(1, kLastColumn, kLastColumn,
        [](HWND, HWND page) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_FORMAT_NEXT_COLUMN))); }, false);
}

TEST_F(FormatDialog, SwitchingPagesKeepsWhatWasTypedAndTheSheetDefaultsFollow)
{
    // Tab 1 is the column page and tab 0 the sheet's defaults. The 33 is typed, left behind by a
    // switch and found again after the return, and one OK then stores what was typed on both
    // pages.
    EXPECT_TRUE(RunDialogWith(1, 0, 0,
                    [](HWND dialog, HWND page) {
                        Type(page, IDC_FORMAT_WIDTH, u"33");
                        SwitchTo(dialog, 0);
                        // The handle passed to the check belongs to the column page, so the page
                        // is asked for again after each switch.
                        HWND defaults = Page();
                        EXPECT_EQ(Text(defaults, IDC_FORMAT_WIDTH), u"10");
                        EXPECT_EQ(Text(defaults, IDC_FORMAT_DECIMALS), u"");
                        Type(defaults, IDC_FORMAT_DECIMALS, u"4");
                        // A 0 is treated differently here than on the column page: there it
                        // becomes a width of 1, here the default in force stays.
                        Type(defaults, IDC_FORMAT_WIDTH, u"0");
                        SwitchTo(dialog, 1);
                        EXPECT_EQ(Text(Page(), IDC_FORMAT_WIDTH), u"33");
                    },
                    true));
    EXPECT_EQ(GetColumnWidth(0), 33);
    EXPECT_EQ(StoreDefaultDecimals, 4);
    EXPECT_EQ(StoreDefaultColumnWidth, 10) << "a width of 0 keeps the default";
    // The page shown last opens next time.
    RunDialogWith(-1, 0, 0, [](HWND, HWND page) { EXPECT_NE(GetDlgItem(page, IDC_FORMAT_TYPE), nullptr); }, false);
}

// A type change re-enters the stored cells, not their shown texts.
TEST_F(FormatDialog, ATypeChangeKeepsNumbersBitForBitFormulasAndReadsTextsAgain)
{
    // With two decimals 3.14159 is shown as 3.14. The cells' own decimals are -1, so the column's
    // setting decides what is shown.
    SetColumnDecimals(0, 2);
    SetCellNumber(0, 1, 3.14159, -1);
    WCHAR formula[] = u"1+2";
    SetCellText(0, 2, WideSpan(formula));
    SetCellNumber(0, 3, 0.1, -1);
    UpdateUsedExtent();
    FormatSpreadsheetRecord r = RecordFor(0, 0);
    // The same record is applied three times with only its type changed: to text, back to general,
    // then to date. Each apply works on the cells the one before has left.
    r.type = kColumnText;
    ApplyColumnFormat(r);
    EXPECT_TRUE(IsTextConstant(0, 1));
    EXPECT_EQ(CellText(0, 1), u"3.14159") << "the shown 3.14 would lose digits";
    EXPECT_EQ(CellText(0, 3), u"0.1");
    EXPECT_EQ(CellText(0, 2), u"1+2");
    EXPECT_FALSE(IsTextConstant(0, 2)) << "a formula stays a formula";
    r.type = kColumnGeneral;
    ApplyColumnFormat(r);
    bool number = false;
    const double back = StoredNumber(0, 1, number);
    ASSERT_TRUE(number);
    const double expected = 3.14159;
    // The bytes are compared, so a text that reads back to a neighbouring double would fail.
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
    EXPECT_EQ(CellText(0, 2), u"1+2");
    // A date column keeps a number as it is.
    r.type = kColumnDate;
    ApplyColumnFormat(r);
    EXPECT_EQ(StoredNumber(0, 1, number), 3.14159);
    EXPECT_TRUE(number);

    // "12" typed in a text column becomes 12 in a general one.
    SetColumnType(1, kColumnText);
    WCHAR twelve[] = u"12";
    SetCellText(1, 1, WideSpan(twelve));
    ASSERT_TRUE(IsTextConstant(1, 1));
    FormatSpreadsheetRecord b = RecordFor(1, 1);
    b.type = kColumnGeneral;
    ApplyColumnFormat(b);
    EXPECT_EQ(StoredNumber(1, 1, number), 12.0);
    EXPECT_TRUE(number);
}

// Each number's text in a text column: the shown text where it reads back
// as the same double, else the shortest that does; back in a general
// column every number is the same to the bit.
TEST_F(FormatDialog, ATypeChangeGivesEachNumberATextThatReadsBackToIt)
{
    struct Case {
        double value;
        int32_t decimals;
        const char16_t* text;
    };
    const Case cases[] = {
        {0.1 + 0.2, -1, u"0.30000000000000004"}, // shown 0.3 is another double
        {123456.789, 2, u"123456.789"},          // shown 123456.79
        {2.5, 3, u"2.500"},                      // the shown text reads back
        {-0.0, -1, u"-0"},                       // shown 0 is +0
        {1.0000000005, -1, u"1.0000000005"},     // shown 1.000000001
        {0.000001, -1, u"0.000001"},
        {-7.25, -1, u"-7.25"},
        {1234567890123.5, 1, u"1234567890123.5"},
    };
    // Case i is stored in row i + 1, and the two loops below walk the rows in the same order.
    int32_t row = 1;
    for (const Case& c : cases) SetCellNumber(0, row++, c.value, c.decimals);
    UpdateUsedExtent();
    FormatSpreadsheetRecord r = RecordFor(0, 0);
    r.type = kColumnText;
    ApplyColumnFormat(r);
    row = 1;
    for (const Case& c : cases) {
        EXPECT_TRUE(IsTextConstant(0, row)) << row;
        EXPECT_EQ(CellText(0, row), std::u16string(c.text)) << row;
        ++row;
    }
    r.type = kColumnGeneral;
    ApplyColumnFormat(r);
    row = 1;
    for (const Case& c : cases) {
        bool number = false;
        const double back = StoredNumber(0, row, number);
        EXPECT_TRUE(number) << row;
        // An ordinary comparison would let the -0.0 case pass with +0, since the two are equal as
        // numbers; their bytes differ.
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << row;
        ++row;
    }
}

TEST_F(FormatDialog, UndoAfterATypeChangeGivesTheCellsBack)
{
    // The cell starts as a text, and the dialog turns it into the number 12. The undo must then
    // bring back the text constant, not just something that shows the same two digits.
    SetColumnType(0, kColumnText);
    WCHAR twelve[] = u"12";
    SetCellText(0, 1, WideSpan(twelve));
    UpdateUsedExtent();
    EXPECT_TRUE(RunDialogWith(1, 0, 0,
                    [](HWND, HWND page) {
                        // Only the selection is set here, without a CBN_SELCHANGE. The type still
                        // gets stored, so OK takes it from the box itself.
                        SendDlgItemMessageW(page, IDC_FORMAT_TYPE, CB_SETCURSEL, 0, 0);
                    },
                    true));
    bool number = false;
    EXPECT_EQ(StoredNumber(0, 1, number), 12.0);
    ASSERT_TRUE(number);
    int32_t code = 0;
    ASSERT_TRUE(GetUndoOperation(code));
    UndoLastStep();
    EXPECT_TRUE(IsTextConstant(0, 1));
    EXPECT_EQ(CellText(0, 1), u"12");
}

// Every stored cell of the block: its code and attribute word, empty cells
// included.
struct StoredCell {
    // Kept apart from the code and the attributes, so that an empty cell and a stored one without
    // code or attributes do not compare equal.
    bool present;
    uint16_t attributes;
    std::string code;
    bool operator==(const StoredCell&) const = default;
};
// The cells lie column after column, with rows counted from 1: the cell of column c and row r is
// at c * lastRow + r - 1. FirstDifference turns an index back into a place by the same rule, so it
// needs the same lastRow.
std::vector<StoredCell> StoredBlock(int32_t lastColumn, int32_t lastRow)
{
    std::vector<StoredCell> cells;
    for (int32_t c = 0; c <= lastColumn; ++c) {
        for (int32_t r = 1; r <= lastRow; ++r) {
            CellRecord record;
            const bool present = ReadCellRecord(c, r, record, false);
            cells.push_back({present, present ? record.attributes : uint16_t{0},
                             present ? std::string(reinterpret_cast<const char*>(record.code), record.codeLength)
                                     : std::string()});
        }
    }
    return cells;
}
// Where two blocks of the same size first differ ("" when nowhere), for a
// short message.
std::string FirstDifference(const std::vector<StoredCell>& a, const std::vector<StoredCell>& b, int32_t lastRow)
{
    // With a lastRow of 9000, index 9006 is column 1 and row 7. Only the part both blocks have is
    // compared here; a difference in length is reported after the loop.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (!(a[i] == b[i]))
            return "column " + std::to_string(i / lastRow) + " row " + std::to_string(i % lastRow + 1);
    return a.size() == b.size() ? "" : "the sizes";
}

// Undo of a type change puts back every cell it changed, to the byte and
// with its attributes: numbers of every kind of decimals in runs longer
// than one journal record, broken by empty rows, texts and a formula, in
// two columns; the change made again gives the same cells as the first.
TEST_F(FormatDialog, UndoOfATypeChangeGivesBackEveryCellAndTheChangeComesOutTheSameAgain)
{
    constexpr int32_t kRows = 9000;
    for (int32_t r = 1; r <= kRows; ++r) {
        // Both columns are left empty at these rows, which parts the numbers into rows 1 to 6, 8
        // to 8006 and 8008 to 9000; the middle run is 7999 rows long.
        if (r == 7 || r == 8007) continue; // an empty row breaks the run
        // Sevenths mostly have no short decimal text, so most of column 0 needs many digits to
        // read back. Every third value is negative: row 3 holds -3/7.
        const double value = (r % 3 == 0 ? -1 : 1) * r / 7.0;
        SetCellNumber(0, r, value, r % 5 == 0 ? 2 : -1);
        // Quarters are exact within two decimals, so here the shown text does read back: row 2
        // holds 0.5 and shows it as 0.500.
        SetCellNumber(1, r, r * 0.25, r % 2 == 0 ? 3 : -1);
        if (r % 11 == 0) SetCellAttributes(0, r, kAttrBold);
        if (r % 13 == 0) SetCellAttributes(1, r, kAttrItalic | kAttrExcluded);
    }
    WCHAR label[] = u"label";
    // This label and the formula below replace numbers inside the long run, so the run also meets
    // cells that are not numbers.
    SetCellText(0, 300, WideSpan(label));
    WCHAR formula[] = u"A1*2";
    SetCellText(1, 4500, WideSpan(formula));
    SetCellAttributes(0, 10, kAttrBold | kAttrExcluded);
    SetCellAttributes(1, 5000, kAttrItalic | kAttrAlignCentre);
    SetCellAttributes(0, 300, kAttrUnderline);
    UpdateUsedExtent();
    const std::vector<StoredCell> before = StoredBlock(1, kRows);

    FormatSpreadsheetRecord r = RecordFor(0, 1);
    r.type = kColumnText;
    ApplyColumnFormat(r);
    const std::vector<StoredCell> changed = StoredBlock(1, kRows);
    // If the type change had done nothing, the comparison after the undo would pass without
    // proving anything.
    ASSERT_NE(FirstDifference(changed, before, kRows), "");
    EXPECT_TRUE(IsTextConstant(0, 1));
    EXPECT_TRUE(IsTextConstant(1, kRows));
    int32_t code = 0;
    ASSERT_TRUE(GetUndoOperation(code));
    EXPECT_EQ(code, kUndoDataTool);
    UndoLastStep();
    EXPECT_EQ(FirstDifference(StoredBlock(1, kRows), before, kRows), "");
    // No step is left after one undo: the whole change, over both columns and all its journal
    // records, counts as a single step.
    EXPECT_FALSE(GetUndoOperation(code));

    // The columns are still of the text type: the same change once more.
    SetColumnType(0, kColumnGeneral);
    // Undo has put back the cells but not the column types. Without this reset the columns would
    // already have the type that the record asks for.
    SetColumnType(1, kColumnGeneral);
    ApplyColumnFormat(r);
    EXPECT_EQ(FirstDifference(StoredBlock(1, kRows), changed, kRows), "");

    // Back to general: the texts are read again and undo gives them back.
    r.type = kColumnGeneral;
    ApplyColumnFormat(r);
    EXPECT_FALSE(IsTextConstant(0, 1));
    ASSERT_TRUE(GetUndoOperation(code));
    UndoLastStep();
    // The undo must lead to the text cells of the second change, so the block is compared with the
    // changed cells and not with the numbers of the start.
    EXPECT_EQ(FirstDifference(StoredBlock(1, kRows), changed, kRows), "");
}

// The cells of a column around the end of the store's first page of
// slots (row 65536 begins the second), where the re-entry's runs of rows
// cross from one page to the next: every kind of cell in turn.
TEST_F(FormatDialog, ATypeChangeAcrossTheEndOfAPageChangesOnlyNumbersAndUndoGivesEveryCellBack)
{
    constexpr int32_t kFirst = 65400, kLast = 65700;
    WCHAR text[] = u"label";
    WCHAR formula[] = u"A1*2";
    for (int32_t r = kFirst; r <= kLast; ++r) {
        // The remainder picks the kind: 0 empty, 1 a text, 2 a formula, 3 attributes alone, 4 to 6
        // numbers. Each kind thus comes up many times on both sides of row 65536.
        switch (r % 7) {
        case 0: break; // empty
        case 1: SetCellText(0, r, WideSpan(text)); break;
        case 2: SetCellText(0, r, WideSpan(formula)); break;
        case 3: SetCellAttributes(0, r, kAttrItalic); break; // attributes only
        // Row 65405 has remainder 4, is odd and divides by 5, so it gets -65405/3 with two
        // decimals. It shows -21801.67, which is not the stored double, so its text needs more
        // digits.
        default: SetCellNumber(0, r, (r % 2 ? -1 : 1) * r / 3.0, r % 5 == 0 ? 2 : -1);
        }
        if (r % 7 == 4 || r % 7 == 1) SetCellAttributes(0, r, kAttrBold | kAttrExcluded);
    }
    UpdateUsedExtent();
    const std::vector<StoredCell> before = StoredBlock(0, kLast);
    // Filling the cells is not what is tested: the flag is cleared here, so that finding it set
    // below can only come from the type change.
    SetDocumentModified(false);

    FormatSpreadsheetRecord r = RecordFor(0, 0);
    r.type = kColumnText;
    ApplyColumnFormat(r);
    EXPECT_TRUE(IsDataModified());
    // Row 65700 has remainder 5 and holds a number, so the used extent ends there before the
    // change and must still do so after it.
    EXPECT_EQ(LastUsedRow, kLast);
    const std::vector<StoredCell> changed = StoredBlock(0, kLast);
    for (int32_t row = 1; row <= kLast; ++row) {
        SCOPED_TRACE(row);
        const StoredCell& was = before[row - 1];
        const StoredCell& now = changed[row - 1];
        // This repeats the choice of the switch above. The rows before kFirst were never filled
        // and count as cells that must not change.
        const bool number = row >= kFirst && row % 7 >= 4;
        if (!number) {
            EXPECT_EQ(now, was) << "only the numbers change";
            continue;
        }
        ASSERT_TRUE(IsTextConstant(0, row));
        EXPECT_EQ(now.attributes, was.attributes);
        // The text reads back as the very number.
        double value = 0;
        // The original number is taken from the code saved before the change, at byte 2 as in
        // StoredNumber; the cell itself now holds a text.
        std::memcpy(&value, was.code.data() + 2, sizeof value);
        bool ok = false;
        const std::u16string shown = CellText(0, row);
        const double back = TextToReal(1, WideView(std::u16string_view(shown)), ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(std::memcmp(&back, &value, sizeof back), 0);
    }
    int32_t code = 0;
    ASSERT_TRUE(GetUndoOperation(code));
    UndoLastStep();
    EXPECT_EQ(FirstDifference(StoredBlock(0, kLast), before, kLast), "");
}

TEST_F(FormatDialog, BothPagesLookAsReviewed)
{
    SetColumnWidth(2, 15);
    RunDialogWith(1, 2, 5,
        [](HWND dialog, HWND) {
            // Painting still pending is carried out at once, so the picture is taken of a finished
            // window; the same is needed again after the switch of pages.
            UpdateWindow(dialog);
            qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/format_column_page.png");
            SwitchTo(dialog, 0);
            UpdateWindow(dialog);
            qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/format_sheet_defaults_page.png");
        },
        false);
}

} // namespace
