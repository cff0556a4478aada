// The data tools in the started program: their work record travels in the
// procedure options and comes back field for field; a tool chosen from the
// menu and cancelled leaves the sheet, the journal and the recent commands
// alone; accepted, it is filed as a recent command and one Undo takes its
// column away again.
#include <cstring>

#include <gtest/gtest.h>

#include "app/formula/formula_evaluation.h"
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/document/undo_journal.h"
#include "app/shell/command_dispatcher.h"
#include "app/shell/data_tool_link.h"
#include "app/shell/frame_window.h"
#include "app/shell/options_area.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "lang/shell_ids.h"
#include "platform/dialog_testing.h"
#include "shell_fixture.h"

namespace {

// Each test queues its dialog answers first and sends the menu command afterwards: SendMessageW
// returns only once the main window has handled the command, so by then the tool has read the
// answers and either written its column or been cancelled. The checks that follow can therefore
// read the sheet, the recent commands and the undo journal directly.
class DataToolLink : public qvtest::StartedProgram {
protected:
    static void Command(uint32_t id) { SendMessageW(MainWindow, WM_COMMAND, id, 0); }
    // Scripts the dialog to the end, OK included, so the caller sends the command straight
    // afterwards. Both choices are set explicitly rather than relying on one clearing the other;
    // the second choice is what later shows as RandomValuesKind 1.
    static void AnswerRandomColumn(const char16_t* count)
    {
        QvAnswerDialog(IDD_RANDOM_COLUMN);
        QvAnswerSetText(IDC_TOOL_HEADER, u"Die");
        QvAnswerSetCheck(IDC_TOOL_FIRST_CHOICE, BST_UNCHECKED);
        QvAnswerSetCheck(IDC_TOOL_SECOND_CHOICE, BST_CHECKED);
        QvAnswerSetText(IDC_TOOL_FIRST_REAL, u"1");
        QvAnswerSetText(IDC_TOOL_SECOND_REAL, u"6");
        QvAnswerSetText(IDC_TOOL_WHOLE_NUMBER, count);
        QvAnswerPress(IDOK);
    }
};

TEST_F(DataToolLink, TheRecordComesBackFromTheProcedureOptionsFieldForField)
{
    // The array entries set below lie past the first element (targets 2, headers 1, parameters 3,
    // rules 6), so a wrong step from one element to the next in the stored layout would show.
    DataToolOptions stored{};
    stored.Used = 1;
    stored.TargetColumn = 7;
    CopyString(stored.TargetHeader, WideView(u"Header"));
    stored.StackTargets[2] = 12;
    CopyString(stored.StackHeaders[1], WideView(u"Source"));
    stored.Parameters[3] = -2.5;
    stored.GroupCount = 4;
    stored.ValueCount = kToolMissingInt;
    stored.Clear = 1;
    CopyString(stored.Filter, WideView(u"Age>40"));
    CopyString(stored.OtherCode, WideView(u"other"));
    stored.Rules[6].Value = 90.0;
    CopyString(stored.Rules[6].Expression, WideView(u"Score"));
    CopyString(stored.Rules[6].CodeText, WideView(u"high"));
    stored.Rules[6].Operator = kRuleGreaterOrEqual;
    stored.Rules[6].ValueIsNumber = 1;
    StoreDataToolOptions(stored);
    // Looks at the raw options as well as the round trip: a position that storing and loading both
    // got wrong in the same way would still come back equal, but the 7 would not be found at 1530.
    EXPECT_TRUE(ProcedureOptionSectionInUse(ProcedureOptions, 2));
    EXPECT_EQ(GetOptionInt(ProcedureOptions, 1530), 7);

    // Starts from zeros, so the 7 or the "Header" expected below can only have come out of the
    // procedure options.
    DataToolOptions loaded{};
    LoadDataToolOptions(loaded);
    EXPECT_EQ(loaded.TargetColumn, 7);
    EXPECT_EQ(std::u16string(loaded.TargetHeader), u"Header");
    EXPECT_EQ(loaded.StackTargets[2], 12);
    EXPECT_EQ(std::u16string(loaded.StackHeaders[1]), u"Source");
    EXPECT_EQ(loaded.Parameters[3], -2.5);
    EXPECT_EQ(loaded.GroupCount, 4);
    EXPECT_EQ(loaded.ValueCount, kToolMissingInt);
    EXPECT_EQ(loaded.Clear, 1);
    EXPECT_EQ(std::u16string(loaded.Filter), u"Age>40");
    EXPECT_EQ(std::u16string(loaded.OtherCode), u"other");
    EXPECT_EQ(loaded.Rules[6].Value, 90.0);
    EXPECT_EQ(std::u16string(loaded.Rules[6].Expression), u"Score");
    EXPECT_EQ(std::u16string(loaded.Rules[6].CodeText), u"high");
    EXPECT_EQ(loaded.Rules[6].Operator, kRuleGreaterOrEqual);
    EXPECT_EQ(loaded.Rules[6].ValueIsNumber, 1);
    EXPECT_EQ(loaded.Used, 1);
}

TEST_F(DataToolLink, StartUpStoresTheUnsetCountsAndParameters)
{
    // Nothing is stored first, so the load shows what the started program itself left in the
    // options.
    DataToolOptions loaded{};
    LoadDataToolOptions(loaded);
    EXPECT_EQ(loaded.ValueCount, kToolMissingInt);
    EXPECT_EQ(loaded.Parameters[0], kToolMissingReal);
    EXPECT_EQ(loaded.Rules[0].Operator, kRuleNone);
}

TEST_F(DataToolLink, ACancelledToolLeavesSheetJournalAndRecentCommands)
{
    // One number in column 0 gives the sheet something to keep; LastUsedColumn must still be 0
    // afterwards, where an added column would have raised it.
    SetCellNumber(0, 1, 3.0, -1);
    QvAnswerDialog(IDD_RANDOM_COLUMN);
    QvAnswerCancel();
    Command(ID_TOOLS_RANDOM_NUMBERS);
    int32_t code = 0;
    int32_t title = 0;
    EXPECT_FALSE(GetRecentCommand(0, code, title));
    // This also shows that SetCellNumber files no undo step of its own, so an operation found in
    // the other tests comes from the tool.
    EXPECT_FALSE(GetUndoOperation(code));
    EXPECT_EQ(LastUsedColumn, 0);
}

TEST_F(DataToolLink, AnAcceptedToolIsFiledAndOneUndoTakesItsColumnAway)
{
    SetCellNumber(0, 1, 3.0, -1);
    SetCellNumber(0, 2, 4.0, -1);
    // Must be set before the command is sent, because the tool picks its target column while it
    // handles the command.
    Options.ToolEmptyColumnsOnly = 1;
    AnswerRandomColumn(u"20");
    Command(ID_TOOLS_RANDOM_NUMBERS);
    int32_t code = 0;
    int32_t title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, ID_TOOLS_RANDOM_NUMBERS);
    EXPECT_EQ(Options.RandomValuesKind, 1);
    // Column B, the first right of the data.
    EXPECT_FALSE(IsCellEmpty(1, 20));
    // The variable is used again: it held the menu command's id above and now receives the kind of
    // the undo operation.
    ASSERT_TRUE(GetUndoOperation(code));
    EXPECT_EQ(code, 2);
    UndoLastStep();
    // Starts at row 0 because the header "Die" stands there and has to go together with the 20
    // values.
    for (int32_t row = 0; row <= 20; ++row) EXPECT_TRUE(IsCellEmpty(1, row)) << row;
    EXPECT_FALSE(IsCellEmpty(0, 2));
}

// With the program's own expression check, reader and Box-Cox estimate.
void PutColumn(int32_t column, const char16_t* header, const double* values, int32_t n)
{
    // The header goes through a buffer of the span's full capacity. Row 0 takes it and values[0]
    // lands in row 1, so n must not exceed the length of the array passed in.
    WCHAR text[kNameCapacity];
    CopyString(WideSpan(text, kNameCapacity), WideView(std::u16string_view(header)));
    SetCellText(column, 0, WideSpan(text, kNameCapacity));
    for (int32_t r = 1; r <= n; ++r) SetCellNumber(column, r, values[r - 1], -1);
}
const double kWeight[] = {62.5, 81, 58.2, 90.4, 70.1, 55};
const double kHeight[] = {171, 183, 165, 188, 175, 160};

TEST_F(DataToolLink, ThePowerToolProposesTheEstimateAndWritesRsColumn)
{
    // R: x <- c(62.5, 81, 58.2, 90.4, 70.1, 55); coef(car::powerTransform(x)) -1.405974,
    // proposed as -1.41; x^-1.41
    const double expected[] = {0.00293635916, 0.00203721152, 0.00324682283,
                               0.00174502845, 0.00249768459, 0.00351632176};
    PutColumn(0, u"Weight", kWeight, 6);
    Options.ToolEmptyColumnsOnly = 1;
    QvAnswerDialog(IDD_POWER_TRANSFORM);
    QvAnswerSetText(IDC_POWER_VARIABLE, u"Weight");
    QvAnswerSetText(IDC_POWER_HEADER, u"WeightP");
    QvAnswerPress(IDC_POWER_PROPOSE);
    // Queued between Propose and OK, so it reads the box while the dialog is still open and the
    // proposal is in it. The lambda captures nothing, and its data argument is the nullptr at the
    // end.
    QvAnswerCall([](HWND dialog, void*) {
        WCHAR text[32] = {};
        GetDlgItemTextW(dialog, IDC_POWER_LAMBDA, text, 32);
        EXPECT_EQ(std::u16string(text), u"-1.41");
    }, nullptr);
    QvAnswerPress(IDOK);
    Command(ID_TOOLS_POWER_TRANSFORMATION);
    int32_t code = 0;
    int32_t title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, ID_TOOLS_POWER_TRANSFORMATION);
    for (int32_t r = 1; r <= 6; ++r) {
        double value = 0;
        // Reads the column through its header name, so the test need not know which column the
        // tool chose. For row 2, 81^-1.41 gives 0.00203721152.
        ASSERT_TRUE(EvaluateExpressionText(WideView(std::u16string_view(u"WeightP")), r, value)) << r;
        // The expected values carry 11 decimals, so their own rounding can be off by up to 5e-12,
        // which is the tolerance.
        EXPECT_NEAR(value, expected[r - 1], 5e-12) << r;
    }
}

TEST_F(DataToolLink, StackedColumnsAreFiledAndOneUndoTakesAllThreeAway)
{
    PutColumn(0, u"Weight", kWeight, 6);
    PutColumn(1, u"Height", kHeight, 6);
    QvAnswerDialog(IDD_STACK_COLUMNS);
    QvAnswerSetText(IDC_STACK_IDENTIFIER, u"");
    // Both source items are chosen before the single Move, so they go across together, Weight
    // ahead of Height.
    QvAnswerChooseItem(IDC_PICKER_SOURCE, 0);
    QvAnswerChooseItem(IDC_PICKER_SOURCE, 1);
    QvAnswerPress(IDC_PICKER_MOVE);
    QvAnswerPress(IDOK);
    Command(ID_TOOLS_STACK_COLUMNS);
    int32_t code = 0;
    int32_t title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, ID_TOOLS_STACK_COLUMNS);
    EXPECT_FALSE(IsCellEmpty(4, 12)) << "12 rows: 6 of Weight, then 6 of Height";
    EXPECT_TRUE(IsCellEmpty(4, 13));
    UndoLastStep();
    // Checks the three columns right of the data, indexes 2 to 4, over all 12 stacked rows; the
    // last check makes sure that the source column Height was not taken away with them.
    for (int32_t row = 1; row <= 12; ++row)
        for (int32_t column = 2; column <= 4; ++column) EXPECT_TRUE(IsCellEmpty(column, row)) << row;
    EXPECT_FALSE(IsCellEmpty(1, 6));
}

} // namespace

namespace {

class GroupRankToolLink : public qvtest::StartedProgram {};

TEST_F(GroupRankToolLink, RanksFromTheMenuReadTheSheetAndOneUndoTakesThemAway)
{
    // rank(c(3, 1, 4, 1, 5))
    WCHAR header[] = u"X";
    SetCellText(0, 0, WideSpan(header));
    const double x[] = {3, 1, 4, 1, 5};
    // Row 0 holds the header, so x[0] goes to row 1; the ranks are read back with the same shift.
    for (int32_t i = 0; i < 5; ++i) SetCellNumber(0, i + 1, x[i], -1);
    Options.ToolEmptyColumnsOnly = 1;
    QvAnswerDialog(IDD_RANK_CASES);
    QvAnswerSetText(IDC_TOOL_VARIABLE, u"X");
    QvAnswerSetText(IDC_TOOL_HEADER, u"R");
    QvAnswerPress(IDOK);
    SendMessageW(MainWindow, WM_COMMAND, ID_TOOLS_RANK_CASES, 0);
    int32_t code = 0;
    int32_t title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, ID_TOOLS_RANK_CASES);
    // Sorted, the values are 1, 1, 3, 4, 5. The two ones share places 1 and 2 and each get 1.5,
    // while 3, 4 and 5 keep their own places. Halves are exact in a double, so the comparison
    // below needs no tolerance.
    const double ranks[] = {3, 1.5, 4, 1.5, 5};
    for (int32_t i = 0; i < 5; ++i) {
        double value = 0;
        ASSERT_TRUE(Evaluator().RecalculateCell(false, 1, i + 1, value)) << i;
        EXPECT_EQ(value, ranks[i]) << i;
    }
    ASSERT_TRUE(GetUndoOperation(code));
    EXPECT_EQ(code, 2);
    UndoLastStep();
    for (int32_t row = 0; row <= 5; ++row) EXPECT_TRUE(IsCellEmpty(1, row)) << row;
}

} // namespace
