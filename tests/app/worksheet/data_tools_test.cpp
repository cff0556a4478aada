// The data tools' framework: the target-column lists, AskTargetColumn, the
// start-up values of the work record, and the run sequence with its ways
// out (a read stopped by Esc, too few values, services not there), each of
// which leaves the sheet and the undo journal as they were and the long
// operation ended.
#include "data_tools_fixture.h"

#include "app/base/pending.h"
#include "lang/worksheet_ids.h"
#include "lang/shell_ids.h"

namespace worksheet_test {
namespace {

// A popup window with target combo boxes at the given ids, as a tool
// dialog holds them, and an edit box for the header.
class TargetBoxes {
public:
    explicit TargetBoxes(std::vector<int32_t> ids)
    {
        // The parent is created without WS_VISIBLE, so nothing appears on screen. It only has to
        // own the controls, which are then reached by id as in a real dialog.
        parent_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        for (int32_t id : ids) {
            // For a WS_CHILD window the menu argument carries the control id, hence the cast. In a
            // CBS_DROPDOWNLIST box the window text is the selected entry, which is why Shown can
            // read the choice with GetDlgItemTextW.
            CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0, 100, 100, parent_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        }
        CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 0, 0, 100, 20, parent_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolHeaderEdit)), nullptr, nullptr);
    }
    // Destroying the parent destroys its child controls with it.
    ~TargetBoxes() { DestroyWindow(parent_); }
    HWND window() const { return parent_; }

    int32_t Count(int32_t id) const
    {
        return static_cast<int32_t>(SendDlgItemMessageW(parent_, id, CB_GETCOUNT, 0, 0));
    }
    std::u16string Item(int32_t id, int32_t index) const
    {
        WCHAR text[600] = {};
        // CB_GETLBTEXT takes no buffer size, so the 600 units must be enough for the longest entry
        // plus its terminator. An index out of range copies nothing and gives an empty string.
        SendDlgItemMessageW(parent_, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
    std::u16string Shown(int32_t id) const
    {
        WCHAR text[600] = {};
        GetDlgItemTextW(parent_, id, text, 600);
        return text;
    }

private:
    HWND parent_ = nullptr;
};

class TargetLists : public DataToolsTest {
protected:
    // Columns A..D in use, A and C empty; B with the header Weight, whose
    // variable has the label "Body weight", D with a header of no label.
    void SetUp() override
    {
        DataToolsTest::SetUp();
        Text(1, 0, u"Weight");
        Number(1, 1, 70.0);
        Text(3, 0, u"Dose");
        Number(3, 2, 5.0);
        // Has to follow the cell writes: the lists treat the columns right of the used extent as
        // empty, so the extent must already reach D.
        UpdateUsedExtent();
        DataToolHosts hosts{};
        // A name without a label is answered with the name itself, which is how D comes to be
        // listed as "D (Dose)".
        hosts.GetVariableLabel = [](WideView name, WideSpan label) {
            CopyString(label, name.view() == u"Weight" ? WideView(u"Body weight") : name);
        };
        SetDataToolHosts(hosts);
    }
};

TEST_F(TargetLists, EmptyOnlyOffersTheEmptyColumnsAndThenEveryColumnRightOfTheExtent)
{
    TargetBoxes boxes({kToolTargetCombo, kToolTargetCombo + 1});
    FillTargetColumnCombos(boxes.window(), kToolTargetCombo, kToolTargetCombo + 1, true);
    for (int32_t id : {kToolTargetCombo, kToolTargetCombo + 1}) {
        // Only B and D drop out of the 16384 columns, leaving 16382 entries. A, C and E take
        // indexes 0 to 2, and XFD, the last column, lands on index 16381, that is kSheetColumns -
        // 3.
        EXPECT_EQ(boxes.Count(id), kSheetColumns - 2);
        EXPECT_EQ(boxes.Item(id, 0), u"A");
        EXPECT_EQ(boxes.Item(id, 1), u"C");
        EXPECT_EQ(boxes.Item(id, 2), u"E");
        EXPECT_EQ(boxes.Item(id, kSheetColumns - 3), u"XFD");
    }
    // Several target boxes start on different empty columns.
    EXPECT_EQ(boxes.Shown(kToolTargetCombo), u"A");
    EXPECT_EQ(boxes.Shown(kToolTargetCombo + 1), u"C");
}

TEST_F(TargetLists, WithoutTheFilterEveryColumnIsListedWithItsLabelAndTheHeaderIsShown)
{
    TargetBoxes boxes({kToolTargetCombo});
    FillTargetColumnCombos(boxes.window(), kToolTargetCombo, -1, false);
    EXPECT_EQ(boxes.Count(kToolTargetCombo), kSheetColumns);
    EXPECT_EQ(boxes.Item(kToolTargetCombo, 0), u"A");
    EXPECT_EQ(boxes.Item(kToolTargetCombo, 1), u"B (Body weight)");
    EXPECT_EQ(boxes.Item(kToolTargetCombo, 3), u"D (Dose)");
    EXPECT_EQ(boxes.Shown(kToolTargetCombo), u"A");

    // Choosing B shows its header itself, not the label.
    SendDlgItemMessageW(boxes.window(), kToolTargetCombo, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL sends no selection-change notification, so the header update is called by hand
    // here. Besides filling the edit box it stores the chosen column in ToolOptions.
    ShowTargetColumnHeader(boxes.window(), kToolTargetCombo, kToolHeaderEdit);
    EXPECT_EQ(ToolOptions.TargetColumn, 1);
    EXPECT_EQ(boxes.Shown(kToolHeaderEdit), u"Weight");
}

TEST(TargetColumnText, TheLettersBeforeTheFirstCharacterBelowAName)
{
    // Letters count in base 26 from A = 1, less one at the end: AA is 26 + 1 - 1 = 26, and XFD is
    // 24 * 676 + 6 * 26 + 4 - 1 = 16383. XFE would be 16384, past the last column, so it gives -1.
    // The space ends the name, so the label after B is ignored and " A" has no letters at all.
    const struct {
        std::u16string_view text;
        int32_t column;
    } cases[] = {
        {u"A", 0}, {u"B (Body weight)", 1}, {u"AA", 26}, {u"xfd", 16383}, {u"XFE", -1}, {u"", -1}, {u" A", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(TargetColumnOfText(WideView(c.text)), c.column) << std::string(c.text.begin(), c.text.end());
}

// --- AskTargetColumn -------------------------------------------------------

class AskTarget : public TargetLists {
protected:
    static std::u16string ItemText(HWND dialog, int32_t id)
    {
        WCHAR text[600] = {};
        GetDlgItemTextW(dialog, id, text, 600);
        return text;
    }
    struct Seen {
        bool hasClear = true;
        std::u16string title;
        std::u16string column;
        std::vector<std::u16string> headers;
    };
    // The dialog callbacks are plain functions without access to the test object, so they leave
    // what they saw in this static. SetUp has to reset it, or headers would pile up from one test
    // to the next.
    static Seen& Look()
    {
        static Seen s;
        return s;
    }
    static void LookAtDialog(HWND dialog, void*)
    {
        // GetDlgItem also finds hidden controls, so null means that the box is not in the dialog
        // at all.
        Look().hasClear = GetDlgItem(dialog, kToolClearFirstCheck) != nullptr;
        WCHAR title[300] = {};
        GetWindowTextW(dialog, title, 300);
        Look().title = title;
        Look().column = ItemText(dialog, kToolTargetCombo);
        Look().headers.push_back(ItemText(dialog, kToolHeaderEdit));
    }
    static void LookAtHeader(HWND dialog, void*) { Look().headers.push_back(ItemText(dialog, kToolHeaderEdit)); }
    void SetUp() override
    {
        TargetLists::SetUp();
        Look() = Seen{};
        // Must come after the base SetUp, which sets the switch to 1. The tools hold the address
        // of this member, so the change reaches them. With the filter off a list index equals the
        // column number: item 3 is D.
        emptyOnly_ = 0;
    }
};

TEST_F(AskTarget, WithoutTheClearBoxOkGivesTheProposalAndClearFalse)
{
    // The answers are queued before the call, because AskTargetColumn returns only once the dialog
    // has closed. They are played in this order, and TearDown reports an answer that was left
    // over.
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerCall(LookAtDialog, nullptr);
    QvAnswerPress(IDOK);
    int32_t column = 2;
    FixedString<kToolTextCapacity> header;
    CopyString(header, WideView(u"Residuals"));
    // Starts as the opposite of the expected result, so the final check proves that the call wrote
    // it.
    bool clear = true;
    ASSERT_TRUE(AskTargetColumn(WideView(u"Save residuals"), 110, column, header, false, clear));
    EXPECT_FALSE(Look().hasClear);
    EXPECT_EQ(Look().title, u"Save residuals");
    EXPECT_EQ(Look().column, u"C");
    EXPECT_EQ(Look().headers.front(), u"Residuals");
    EXPECT_EQ(Doubles().helpId, 110);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(header.view(), u"Residuals");
    EXPECT_FALSE(clear);
}

TEST_F(AskTarget, AColumnWithAHeaderShowsItAndAnEmptyOneBringsTheProposalBack)
{
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerChooseItem(kToolTargetCombo, 3); // D, header Dose
    QvAnswerCall(LookAtHeader, nullptr);
    QvAnswerChooseItem(kToolTargetCombo, 0); // A, no header
    QvAnswerCall(LookAtHeader, nullptr);
    // Choosing D again makes the final header Dose, so OK has to hand back the column's own header
    // and not the proposal that was passed in.
    QvAnswerChooseItem(kToolTargetCombo, 3);
    QvAnswerSetCheck(kToolClearFirstCheck, BST_CHECKED);
    QvAnswerPress(IDOK);
    int32_t column = 0;
    FixedString<kToolTextCapacity> header;
    CopyString(header, WideView(u"Predicted"));
    bool clear = false;
    ASSERT_TRUE(AskTargetColumn(WideView(u"Save"), 111, column, header, true, clear));
    EXPECT_EQ(Look().headers, (std::vector<std::u16string>{u"Dose", u"Predicted"}));
    EXPECT_EQ(column, 3);
    EXPECT_EQ(header.view(), u"Dose");
    EXPECT_TRUE(clear);
}

TEST_F(AskTarget, CancelChangesNeitherTheArgumentsNorTheRecord)
{
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerChooseItem(kToolTargetCombo, 3);
    QvAnswerCancel();
    // Choosing a column can already write to the record, as ShowTargetColumnHeader does with
    // TargetColumn. The whole record is therefore compared, and not just the arguments.
    const DataToolOptions before = ToolOptions;
    int32_t column = 0;
    FixedString<kToolTextCapacity> header;
    CopyString(header, WideView(u"z"));
    bool clear = false;
    EXPECT_FALSE(AskTargetColumn(WideView(u"Save"), 112, column, header, true, clear));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(header.view(), u"z");
    EXPECT_EQ(std::memcmp(&before, &ToolOptions, sizeof(DataToolOptions)), 0);
}

TEST_F(AskTarget, TheEmptyOnlyBoxRefillsTheListAndKeepsTheChoice)
{
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerChooseItem(kToolTargetCombo, 2); // C
    // The refill moves C from index 2 to index 1, since B drops out. The choice has to be kept by
    // column: keeping index 2 would select E and return 4. The box also writes through to the
    // bound switch.
    QvAnswerSetCheck(kToolEmptyOnlyCheck, BST_CHECKED);
    QvAnswerCall(LookAtDialog, nullptr);
    QvAnswerPress(IDOK);
    int32_t column = 0;
    FixedString<kToolTextCapacity> header;
    bool clear = false;
    ASSERT_TRUE(AskTargetColumn(WideView(u"Save"), 112, column, header, false, clear));
    EXPECT_EQ(emptyOnly_, 1);
    EXPECT_EQ(Look().column, u"C");
    EXPECT_EQ(column, 2);
}

// --- The work record ---------------------------------------------------------

TEST_F(DataToolsTest, StartUpLeavesCountsAndParametersUnsetAndEveryRuleUnused)
{
    // Fields of different kinds are changed first, so that the checks below show the work of this
    // reset and not values left by the fixture's own.
    CopyString(ToolOptions.Variable, WideView(u"Weight"));
    ToolOptions.Rules[6].Operator = kRuleLess;
    ToolOptions.UseReferenceValues = 1;
    ResetDataToolOptions();
    EXPECT_EQ(ToolOptions.GroupCount, kToolMissingInt);
    EXPECT_EQ(ToolOptions.ValueCount, kToolMissingInt);
    // Compared with ==, which works only because the missing marker is an ordinary number; a NaN
    // would never equal itself.
    for (double p : ToolOptions.Parameters) EXPECT_EQ(p, kToolMissingReal);
    EXPECT_EQ(ToolOptions.UseReferenceValues, 0);
    EXPECT_EQ(ToolOptions.Variable[0], 0);
    EXPECT_EQ(ToolOptions.Filter[0], 0);
    for (const DataToolRule& rule : ToolOptions.Rules) {
        EXPECT_EQ(rule.Operator, kRuleNone);
        EXPECT_EQ(rule.Expression[0], 0);
        EXPECT_EQ(rule.CodeText[0], 0);
    }
}

// --- The run sequence --------------------------------------------------------

class RunSequence : public DataToolsTest {
protected:
    void SetUp() override
    {
        DataToolsTest::SetUp();
        for (int32_t row = 1; row <= 6; ++row) Number(0, row, row * 1.5);
        UpdateUsedExtent();
        Doubles().readColumn = 0;
        // Taken once the six values, 1.5 to 9.0, are in place. The modified counter is cleared
        // last, so that the writes of the setup do not count as changes.
        before_ = Snap();
        Record().modifiedTrue = 0;
    }
    // Call this after the DataToolRun has gone out of scope, because it also expects the long
    // operation to have ended.
    void ExpectNothingChanged()
    {
        EXPECT_EQ(Snap(), before_);
        EXPECT_TRUE(Record().steps.empty());
        EXPECT_EQ(Record().modifiedTrue, 0);
        ExpectIdle();
    }
    Snapshot before_;
};

TEST_F(RunSequence, AReadStoppedByEscChangesNothingAndEndsTheOperation)
{
    // The double reads rows 1 to 3 and answers false on reaching row 4. Three values are more than
    // the required minimum of 2, so the failure comes from the stop and not from too few values.
    Doubles().stopAfter = 3;
    int32_t count = -1;
    {
        // The inner block destroys the run before the checks. Finish is not called on this path,
        // yet the operation must be over by then.
        DataToolRun run(true);
        EXPECT_FALSE(run.ReadVariable(kToolValueVector, 2, count));
    }
    EXPECT_EQ(count, 3); // what was read before the stop is not used
    ExpectNothingChanged();
}

TEST_F(RunSequence, TooFewValuesShowMessage807AndChangeNothing)
{
    // Only row 1 keeps its number, so the read finds one value where two are required. The sheet
    // has changed since SetUp, hence the new snapshot and the cleared counter.
    for (int32_t row = 2; row <= 6; ++row) ClearCell(0, row);
    UpdateUsedExtent();
    before_ = Snap();
    Record().modifiedTrue = 0;
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    int32_t count = -1;
    {
        DataToolRun run(true);
        EXPECT_FALSE(run.ReadVariable(kToolValueVector, 2, count));
    }
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(FailedDialogs().empty());
    ExpectNothingChanged();
}

TEST_F(RunSequence, ASuccessfulRunRecordsOneStepWritesAndEndsIdle)
{
    int32_t count = 0;
    {
        DataToolRun run(true);
        ASSERT_TRUE(run.ReadVariable(kToolValueVector, 2, count));
        // Recorded before PrepareColumn and the writes, while column 2 still has its old contents.
        EXPECT_TRUE(run.RecordUndo(2, 2, LastUsedRow));
        run.PrepareColumn(2, WideView(u"Twice"), true);
        // The work vectors count from 1. The row comes from the row vector because empty cells are
        // skipped in reading, so the i-th value need not stand in row i.
        for (int32_t i = 1; i <= count; ++i)
            Number(2, Doubles().rows[static_cast<size_t>(i)], 2 * Doubles().values[static_cast<size_t>(i)]);
        EXPECT_TRUE(run.Finish());
    }
    EXPECT_EQ(count, 6);
    ASSERT_EQ(Record().steps.size(), 1u);
    EXPECT_EQ(Record().steps[0].operation, kUndoDataToolBlock);
    // The call named columns 2 to 2 and last row 6; the step begins at row 0, so the header
    // written by PrepareColumn is covered as well.
    EXPECT_EQ(std::vector<int32_t>(Record().steps[0].values, Record().steps[0].values + 6),
              (std::vector<int32_t>{2, 0, 2, 6, 0, 0}));
    EXPECT_EQ(Entered(2, 0), u"Twice");
    EXPECT_EQ(Value(2, 6), 18.0);
    EXPECT_GT(Record().modifiedTrue, 0);
    ExpectIdle();
}

TEST_F(RunSequence, AnEmptyHeaderLeavesRowZeroEmpty)
{
    // With a header already there, the test shows that an empty one removes the old text instead
    // of leaving it.
    Text(2, 0, u"Old");
    {
        DataToolRun run(false);
        run.PrepareColumn(2, WideView(u""), false);
    }
    EXPECT_TRUE(IsCellEmpty(2, 0));
}

TEST_F(RunSequence, ServicesNotThereShowTheNoticeAndAnswerFalse)
{
    // The double supplies reading but no sorting. Asking for reading alone passes without a
    // dialog, while asking for both fails, since every service in the mask has to be there.
    DataToolStatistics partial = ReadingDouble();
    SetDataToolStatistics(partial);
    EXPECT_TRUE(DataToolStatisticsReady(kNeedRead, IDS_TITLE_TOOLS_RANK_CASES));
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    EXPECT_FALSE(DataToolStatisticsReady(kNeedRead | kNeedSort, IDS_TITLE_TOOLS_RANK_CASES));
    EXPECT_TRUE(FailedDialogs().empty());

    // Now even reading is gone. ReadVariable has to answer false by itself, without a call
    // reaching the double, which the zero count of reads confirms.
    SetDataToolStatistics({});
    int32_t count = -1;
    {
        DataToolRun run(true);
        EXPECT_FALSE(run.ReadVariable(kToolValueVector, 2, count));
    }
    EXPECT_EQ(Doubles().reads, 0);
    ExpectNothingChanged();
}

// The report links ask in this dialog whether to standardise: the check box
// says so once, and the next dialog offers the clear choice again.
TEST_F(AskTarget, TheCheckBoxMayAskOnceForAnotherChoice)
{
    // Static because a lambda passed as a plain callback cannot capture; cleared because it
    // outlives a single run of the test.
    static std::vector<std::u16string> texts;
    texts.clear();
    const auto look = [](HWND dialog, void*) {
        texts.push_back(ItemText(dialog, kToolClearFirstCheck));
        texts.push_back(ItemText(dialog, kToolClearLabel));
    };
    // Both dialogs are scripted up front, one round for each of the two calls below. Each round
    // adds two texts, so 0 and 1 belong to the first dialog and 2 and 3 to the second.
    for (int round = 0; round < 2; ++round) {
        QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
        QvAnswerCall(look, nullptr);
        QvAnswerSetCheck(kToolClearFirstCheck, BST_CHECKED);
        QvAnswerPress(IDOK);
    }
    int32_t column = 1;
    FixedString<kToolTextCapacity> header;
    CopyString(header, WideView(u"MREGR_Resid1"));
    bool standardise = false;
    // Applies to the next call only. The answer still comes back through the last argument, which
    // here means standardise instead of clear.
    SetNextAskTargetCheckText(IDS_LINK_STANDARDISE, IDS_LINK_VALUES_LABEL);
    ASSERT_TRUE(AskTargetColumn(WideView(u"Save residuals"), 0, column, header, true, standardise));
    EXPECT_TRUE(standardise);
    ASSERT_TRUE(AskTargetColumn(WideView(u"Save"), 0, column, header, true, standardise));
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], u"&Standardise the values");
    EXPECT_EQ(texts[1], u"Values:");
    EXPECT_EQ(texts[2], u"Clea&r the column first");
    EXPECT_EQ(texts[3], u"Cells:");
}

} // namespace
} // namespace worksheet_test
