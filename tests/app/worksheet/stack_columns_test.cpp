#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/base/dialog_runner.h"
#include "app/base/long_operation.h"
#include "app/base/ui_strings.h"
#include "app/base/number_format.h"
#include "app/formula/formula_machine.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/worksheet/data_tools.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/stack_columns.h"
#include "common/english_bundle.h"
#include "tests/app/base/doubles/seam_doubles.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "worksheet_fixture.h"

namespace worksheet_test {
namespace {

using Names = std::vector<std::array<WCHAR, kNameCapacity>>;

class Stacking : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        // Column names are expressions: the machine reads the cells.
        ConnectFormulaMachine();
        SetFormulaMachineSheet(WorksheetMachineSheet());
        SetTextFunctionServices(WorksheetTextFunctionServices());
        InitLongOperationModule();
    }
    void TearDown() override
    {
        FailStackCodeTable(false);
        WorksheetTest::TearDown();
    }
    static Names NamesOf(std::initializer_list<std::u16string_view> names)
    {
        Names out;
        for (std::u16string_view name : names) {
            std::array<WCHAR, kNameCapacity> entry{};
            CopyString(WideSpan(entry.data(), kNameCapacity), WideView(name));
            out.push_back(entry);
        }
        return out;
    }
    // Stacks into D, E, F (or the targets given) with the headers Id, Source, Value.
    static uint32_t Stack(const Names& names, std::u16string_view identifier = u"",
                          bool numbers = false, std::array<int32_t, 3> targets = {3, 4, 5})
    {
        StackRequest request{};
        for (int i = 0; i < 3; ++i) request.targets[i] = targets[i];
        request.headers[0] = WideView(std::u16string_view(u"Id"));
        request.headers[1] = WideView(std::u16string_view(u"Source"));
        request.headers[2] = WideView(std::u16string_view(u"Value"));
        request.identifier = WideView(identifier);
        request.names = reinterpret_cast<const WCHAR(*)[kNameCapacity]>(names.data());
        request.count = static_cast<int32_t>(names.size());
        request.clearFirst = true;
        request.numbersFromNames = numbers;
        return RunStackColumns(request);
    }
    static std::vector<std::u16string> Column(int32_t column, int32_t first, int32_t last)
    {
        std::vector<std::u16string> out;
        for (int32_t r = first; r <= last; ++r) out.push_back(Entered(column, r));
        return out;
    }
};

using Texts = std::vector<std::u16string>;

TEST_F(Stacking, BeforeAndAfterGiveTheLongFormOfUtilsStack)
{
    // R: utils::stack(data.frame(Before = c(12.5, 14, 11), After = c(13, 15.5, 10.25)))
    //   values 12.50 14.00 11.00 13.00 15.50 10.25, ind Before x3, After x3
    Text(0, 0, u"Before");
    Text(1, 0, u"After");
    const double before[] = {12.5, 14, 11};
    const double after[] = {13, 15.5, 10.25};
    for (int r = 1; r <= 3; ++r) {
        Number(0, r, before[r - 1]);
        Number(1, r, after[r - 1]);
    }
    ASSERT_EQ(Stack(NamesOf({u"Before", u"After"})), 0u);
    EXPECT_EQ(Column(3, 0, 7), (Texts{u"Id", u"1", u"2", u"3", u"1", u"2", u"3", u""}));
    // The apostrophe in front keeps a name a text (a column named 2020 too);
    // the cell lists as the quoted text.
    EXPECT_EQ(Column(4, 0, 7), (Texts{u"Source", u"'Before'", u"'Before'", u"'Before'", u"'After'",
                                      u"'After'", u"'After'", u""}));
    const double values[] = {12.5, 14, 11, 13, 15.5, 10.25};
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(Value(5, r), values[r - 1]) << "row " << r;
    EXPECT_TRUE(IsCellEmpty(5, 7));
    EXPECT_EQ(Entered(5, 0), u"Value");
    EXPECT_EQ(Decimals(3, 1), 0) << "row numbers are whole";
    EXPECT_GE(Record().modifiedTrue, 1);
}

TEST_F(Stacking, AShorterColumnStillGivesRRowsWithItsGapsEmpty)
{
    // R: utils::stack(data.frame(A = c(1, 2, 3, 4), B = c(5, NA, 7, NA)))
    //   values 1 2 3 4 5 NA 7 NA, ind A x4, B x4
    Text(0, 0, u"A");
    Text(1, 0, u"B");
    for (int r = 1; r <= 4; ++r) Number(0, r, r);
    Number(1, 1, 5);
    Number(1, 3, 7);
    ASSERT_EQ(Stack(NamesOf({u"A", u"B"})), 0u);
    EXPECT_EQ(Column(5, 1, 9), (Texts{u"1", u"2", u"3", u"4", u"5", u"", u"7", u"", u""}));
    EXPECT_EQ(Column(3, 5, 8), (Texts{u"1", u"2", u"3", u"4"}));
}

TEST_F(Stacking, NumbersFromNamesAndAnIdentifierTextColumn)
{
    Text(0, 0, u"Dose10");
    Text(1, 0, u"Dose20");
    Text(2, 0, u"Placebo");
    Text(6, 0, u"Subject");
    Text(6, 1, u"Ann");
    Text(6, 2, u"Bob");
    for (int r = 1; r <= 2; ++r)
        for (int c = 0; c < 3; ++c) Number(c, r, 10 * c + r);
    ASSERT_EQ(Stack(NamesOf({u"Dose10", u"Dose20", u"Placebo"}), u"Subject", true), 0u);
    EXPECT_EQ(Column(4, 1, 6), (Texts{u"10", u"10", u"20", u"20", u"'Placebo'", u"'Placebo'"}))
        << "a name without digits is written as the name";
    EXPECT_EQ(Column(3, 1, 6), (Texts{u"Ann", u"Bob", u"Ann", u"Bob", u"Ann", u"Bob"}));
    EXPECT_EQ(Column(5, 1, 6), (Texts{u"1", u"2", u"11", u"12", u"21", u"22"}));
}

TEST_F(Stacking, NoDataWritesTheHeadersOnly)
{
    Text(0, 0, u"Empty");
    ASSERT_EQ(Stack(NamesOf({u"Empty"})), 0u);
    EXPECT_EQ(Entered(3, 0), u"Id");
    EXPECT_EQ(Entered(5, 0), u"Value");
    EXPECT_TRUE(IsCellEmpty(3, 1));
    EXPECT_TRUE(IsCellEmpty(4, 1));
}

TEST_F(Stacking, OneUndoStepCoversNeighbouringTargetsAndTheRowsBelowTheData)
{
    Text(0, 0, u"A");
    Text(1, 0, u"B");
    for (int r = 1; r <= 3; ++r) {
        Number(0, r, r);
        Number(1, r, r);
    }
    ASSERT_EQ(Stack(NamesOf({u"A", u"B"})), 0u);
    ASSERT_EQ(Record().steps.size(), 1u);
    const Recorder::Step& step = Record().steps[0];
    EXPECT_EQ(step.operation, 2);
    EXPECT_EQ(std::vector<int32_t>(step.values, step.values + 4), (std::vector<int32_t>{3, 0, 5, 6}))
        << "the 6 stacked rows lie below the 3 rows of data";
    Record().steps.clear();
    ASSERT_EQ(Stack(NamesOf({u"A", u"B"}), u"", false, {7, 9, 11}), 0u);
    ASSERT_EQ(Record().steps.size(), 3u);
    EXPECT_EQ(Record().steps[1].values[0], 9);
    EXPECT_EQ(Record().steps[1].values[2], 9);
}

TEST_F(Stacking, AStackBeyondTheSheetOrWithoutMemoryChangesNothing)
{
    // 3 columns of 400,000 rows would need 1,200,000 rows.
    for (int c = 0; c < 3; ++c) {
        Text(c, 0, std::u16string(1, u'A' + c));
        Number(c, 1, c);
        Number(c, 400000, c);
    }
    const Snapshot before = Snap();
    const int modified = Record().modifiedTrue;
    EXPECT_EQ(Stack(NamesOf({u"A", u"B", u"C"})), 36u);
    EXPECT_TRUE(Record().steps.empty());
    EXPECT_EQ(Record().modifiedTrue, modified);
    EXPECT_TRUE(Snap() == before);

    FailStackCodeTable(true);
    EXPECT_EQ(Stack(NamesOf({u"A"})), 20u);
    EXPECT_TRUE(Record().steps.empty());
    EXPECT_TRUE(Snap() == before);
}

TEST(StackRowCount, FitsUpToTheLastRowOfTheSheet)
{
    struct Case {
        int32_t columns, lastRow;
        bool fits;
        int32_t rows;
    };
    const Case cases[] = {
        {2, 3, true, 6},
        {0, 10, true, 0},
        {3, 349525, true, 1048575}, // exactly the sheet's data rows
        {1, 1048575, true, 1048575},
        {2, 524288, false, 0},
        {3, 400000, false, 0},
        {16384, 1048575, false, 0}, // beyond 32 bits
    };
    for (const Case& c : cases) {
        int32_t rows = -1;
        EXPECT_EQ(CountStackedRows(c.columns, c.lastRow, rows), c.fits) << c.columns << " x " << c.lastRow;
        if (c.fits) {
            EXPECT_EQ(rows, c.rows);
        }
    }
}

TEST(NumberInTextTable, KeepsDigitsAndTheDecimalSymbolOnly)
{
    struct Case {
        WCHAR decimal;
        std::u16string_view text;
        int32_t maxLength;
        double expected;
    };
    const Case cases[] = {
        {u'.', u"Dose10", 263, 10},
        {u'.', u"Dose20", 263, 20},
        {u',', u"\u22122,5 mg", 263, 2.5}, // the minus sign is dropped
        {u'.', u"-2,5 mg", 263, 25},        // a comma is not the decimal symbol here
        {u'.', u"week 1.5", 263, 1.5},
        {u'.', u"1e5", 263, 15},             // exponent letters go too
        {u'.', u"Dose1234", 6, 12},          // only the first maxLength units
        {u'.', u"Placebo", 263, kMissingReal},
        {u'.', u"", 263, kMissingReal},
        {u'.', u"v1.2.3", 263, kMissingReal},
    };
    const WCHAR saved = NumberFormat.DecimalSymbol;
    int index = 0;
    for (const Case& c : cases) {
        NumberFormat.DecimalSymbol = c.decimal;
        EXPECT_EQ(NumberInText(WideView(c.text), c.maxLength), c.expected) << "case " << index++;
    }
    NumberFormat.DecimalSymbol = saved;
}

} // namespace
} // namespace worksheet_test

// --- The dialog, driven as a user would ---------------------------------------

namespace worksheet_test {
namespace {

using Texts = std::vector<std::u16string>;

class StackDialog : public Stacking {
protected:
    void SetUp() override
    {
        Stacking::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        ResetDialogRunner();
        QvClearDialogAnswers();
        DataToolCommandAccepted = false;
        Text(0, 0, u"Before");
        Text(1, 0, u"After");
        for (int r = 1; r <= 3; ++r) {
            Number(0, r, r);
            Number(1, r, 10 + r);
        }
    }
    void TearDown() override
    {
        QvClearDialogAnswers();
        UseTestStrings();
        FreeLibrary(english_);
        Stacking::TearDown();
    }
    static void ChooseBoth()
    {
        QvAnswerDialog(IDD_STACK_COLUMNS);
        // The box shows the variable the last data tool read; no identifier here.
        QvAnswerSetText(IDC_STACK_IDENTIFIER, u"");
        QvAnswerChooseItem(IDC_PICKER_SOURCE, 0);
        QvAnswerChooseItem(IDC_PICKER_SOURCE, 1);
        QvAnswerPress(IDC_PICKER_MOVE);
    }
    HMODULE english_ = nullptr;
};

TEST_F(StackDialog, TwoChosenColumnsGoIntoTheFirstThreeEmptyColumns)
{
    ChooseBoth();
    QvAnswerSetText(IDC_STACK_HEADER_FIRST + 2, u"Score");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(StackColumns());
    EXPECT_TRUE(DataToolCommandAccepted);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(Column(2, 1, 6), (Texts{u"1", u"2", u"3", u"1", u"2", u"3"}));
    EXPECT_EQ(Column(3, 1, 6), (Texts{u"'Before'", u"'Before'", u"'Before'", u"'After'", u"'After'", u"'After'"}));
    EXPECT_EQ(Column(4, 0, 6), (Texts{u"Score", u"1", u"2", u"3", u"11", u"12", u"13"}));
    ASSERT_EQ(Record().steps.size(), 1u) << "one Undo takes the three columns back";
}

TEST_F(StackDialog, OneColumnForTwoTargetsIsRefusedAndCancelChangesNothing)
{
    const Snapshot before = Snap();
    ChooseBoth();
    // The value list starts on E; its second entry is D, the source column.
    QvAnswerChooseItem(IDC_STACK_TARGET_FIRST + 2, 1);
    QvAnswerPress(IDOK);
    QvAnswerCall([](HWND dialog, void*) { EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open"; }, nullptr);
    QvAnswerCancel();
    EXPECT_FALSE(StackColumns());
    EXPECT_FALSE(DataToolCommandAccepted);
    EXPECT_TRUE(Record().steps.empty());
    EXPECT_TRUE(Snap() == before);
}

} // namespace
} // namespace worksheet_test
