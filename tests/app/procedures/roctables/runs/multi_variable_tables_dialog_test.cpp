// The summary statistics table from its menu command, its dialog answered
// through the platform's test hook: the picker, the combos and the check
// box into the stored block at its offsets, the statistics sub-dialog,
// the checks that keep the dialog open, F7 before and after a confirmed
// dialog, Cancel still writing the three remembered options, the recent
// command keeping the variables while a menu run clears them, the edited
// re-run, and Esc at the computation's polls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/dialog_keyboard.h"
#include "app/base/input_alerts.h"
#include "app/base/long_operation.h"
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/framework/script_settings.h"
#include "app/procedures/roctables/multi_variable_tables.h"
#include "app/procedures/roctables/summary_statistics_table.h"
#include "app/shell/command_dispatcher.h"
#include "common/balloons.h"
#include "lang/base_ids.h"
#include "lang/document_ids.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"
#include "lang/shell_ids.h"
#include "platform/dialog_testing.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "support/memory.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;
using S = ScriptSetting;

const std::vector<double> kX = {1, 9.1, 9.4, 9.6, 9.8, 10, 10.1, 10.3, 10.5, 10.8, 11};
const std::vector<double> kY = {1.2, 1.5, 1.7, 2.0, 2.2, 2.9, 3.5, 4.8, 7.9, 15, 40};
const std::vector<std::u16string> kG = {u"a", u"b", u"a", u"b", u"a", u"b", u"a", u"b", u"a", u"b", u"a"};

std::u16string Text(HWND dialog, int32_t id)
{
    WCHAR text[300] = {};
    GetDlgItemTextW(dialog, id, text, 300);
    return text;
}

void SetText(HWND dialog, int32_t id, const std::u16string& text) { SetDlgItemTextW(dialog, id, text.c_str()); }

void Press(HWND dialog, int32_t id)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The names selected in the list of available variables and moved across.
void Pick(HWND dialog, const std::vector<std::u16string>& names)
{
    HWND source = GetDlgItem(dialog, IDC_PICKER_SOURCE);
    SendMessageW(source, LB_SETSEL, FALSE, -1);
    for (const std::u16string& name : names) {
        const LRESULT at = SendMessageW(source, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str()));
        ASSERT_GE(at, 0) << Utf8(name);
        SendMessageW(source, LB_SETSEL, TRUE, at);
    }
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PICKER_SOURCE, LBN_SELCHANGE), reinterpret_cast<LPARAM>(source));
    Press(dialog, IDC_PICKER_MOVE);
}

std::vector<std::u16string> Chosen(HWND dialog)
{
    std::vector<std::u16string> names;
    HWND chosen = GetDlgItem(dialog, IDC_PICKER_CHOSEN);
    const LRESULT count = SendMessageW(chosen, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[300] = {};
        SendMessageW(chosen, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        names.push_back(text);
    }
    return names;
}

bool Checked(HWND dialog, int32_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Check(HWND dialog, int32_t id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void ChooseLayout(HWND dialog, int32_t entry) { SendDlgItemMessageW(dialog, IDC_MVT_LAYOUT, CB_SETCURSEL, WPARAM(entry), 0); }

int32_t Layout(HWND dialog) { return int32_t(SendDlgItemMessageW(dialog, IDC_MVT_LAYOUT, CB_GETCURSEL, 0, 0)); }

uint32_t U32(const std::vector<uint8_t>& blob, size_t at)
{
    return uint32_t(blob[at]) | uint32_t(blob[at + 1]) << 8 | uint32_t(blob[at + 2]) << 16 | uint32_t(blob[at + 3]) << 24;
}

// A UTF-16 text of the block (at most `units` units).
std::u16string BlockText(const std::vector<uint8_t>& blob, size_t at, size_t units)
{
    std::u16string text;
    for (size_t i = 0; i < units && at + 2 * i + 1 < blob.size(); ++i) {
        const char16_t c = char16_t(blob[at + 2 * i] | blob[at + 2 * i + 1] << 8);
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

// The statistics sub-dialog's answer: the boxes of the mask checked, the
// others cleared, the normality test's entry chosen, then OK.
struct Choice
{
    uint32_t mask = 0;
    int32_t normalityEntry = 0;
    bool balloonOnEmpty = false;
    bool stayedOpenOnEmpty = false;
};

void AnswerChoice(HWND dialog, void* context)
{
    Choice& choice = *static_cast<Choice*>(context);
    for (int32_t k = 0; k < kSummaryStatisticCount; ++k) Check(dialog, IDC_SUMMARY_STATISTIC_FIRST + k, false);
    // No box checked: the alert on the first box, the dialog still open.
    Press(dialog, IDOK);
    choice.stayedOpenOnEmpty = IsWindow(dialog) != FALSE;
    const qvtest::SeenBalloon seen = qvtest::TakeBalloon([&] {
        AlertDialogItem(dialog, IDC_SUMMARY_STATISTIC_FIRST, IDS_SUMMARY_NO_STATISTIC, IDC_SUMMARY_STATISTIC_FIRST);
    });
    choice.balloonOnEmpty = seen.shown && seen.matches;
    for (int32_t k = 0; k < kSummaryStatisticCount; ++k)
        Check(dialog, IDC_SUMMARY_STATISTIC_FIRST + k, (choice.mask >> k) & 1u);
    SendDlgItemMessageW(dialog, IDC_SUMMARY_NORMALITY, CB_SETCURSEL, WPARAM(choice.normalityEntry), 0);
    Press(dialog, IDOK);
}

class SummaryTableDialog : public ProcedureTest
{
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        ASSERT_TRUE(harness().BuildWorksheet(
            {NumberColumn(u"X", kX), NumberColumn(u"Y", kY), TextColumn(u"G", kG)}));
        WriteScriptSetting(S::SummaryTableStatistics, 18099);
        WriteScriptSetting(S::SummaryTableLayout, 0);
        WriteScriptSetting(S::NormalityTest, 3);
        SetOptionByte(ProcedureOptions, kMultiVariableSettingsPresentTag, 0);
        EmptyRecentCommandList();
    }

    void Menu(RunCapture& run, DialogAction action, bool cancel = false)
    {
        run = RunCapture{};
        harness().RunMenuCommand(ID_STATISTICS_SUMMARY_STATISTICS_BY_CATEGORY, IDD_SUMMARY_TABLE, run,
                                 std::move(action), cancel);
        EXPECT_TRUE(run.unansweredDialogs.empty());
    }
};

// The F7 memory lies at its place in the procedure options.
TEST_F(SummaryTableDialog, TheF7MemoryLiesAtItsOffsets)
{
    const struct
    {
        uint16_t tag;
        uint32_t offset;
    } fields[] = {{kMultiVariableSettingsPresentTag, 100168}, {kMultiVariableSettingsMaskTag, 100172},
                  {kMultiVariableSettingsOptionTag, 100176},  {kMultiVariableSettingsLayoutTag, 100180},
                  {kMultiVariableSettingsFlagTag, 100181},    {kMultiVariableSettingsGroupingTag, 100182},
                  {kMultiVariableSettingsFilterTag, 100710}};
    for (const auto& f : fields) {
        const ProcedureOptionField* field = FindProcedureOption(f.tag);
        ASSERT_NE(field, nullptr) << f.tag;
        EXPECT_EQ(field->offset, f.offset) << f.tag;
    }
}

// OK: the picker's names, the grouping variable, the filter, the log box,
// the layout and the sub-dialog's statistics and test go into the saved
// item's block at their offsets, into the F7 memory and into the three
// remembered options; the command is filed as a recent one.
TEST_F(SummaryTableDialog, AConfirmedDialogWritesTheBlockTheMemoryAndTheOptions)
{
    Choice choice;
    choice.mask = 1u | 2u | 16u; // n, mean, SD
    choice.normalityEntry = 1;   // the second entry of 4, 5, 3, 2, 1
    QvAnswerDialog(IDD_SUMMARY_STATISTIC_CHOICE);
    QvAnswerCall(AnswerChoice, &choice);
    RunCapture run;
    Menu(run, [](HWND d) {
        Pick(d, {u"X", u"Y"});
        SetText(d, IDC_MVT_GROUPING, u"G");
        SetText(d, IDC_MVT_FILTER, u"X>5");
        Check(d, IDC_MVT_LOG, true);
        ChooseLayout(d, 1);
        Press(d, IDC_MVT_STATISTICS);
    });
    EXPECT_TRUE(choice.stayedOpenOnEmpty);
    EXPECT_TRUE(choice.balloonOnEmpty);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    ASSERT_EQ(run.pages.size(), 1u);
    const CapturedPage& page = run.pages[0];
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kSummaryTableAnalysis);
    EXPECT_EQ(page.item->kind, kSavedAnalysisOtherKind);
    EXPECT_EQ(page.item->auxiliary, 2u);
    EXPECT_EQ(std::u16string(page.item->name), u"Summary statistics table");
    const std::vector<uint8_t>& b = page.blob;
    ASSERT_EQ(b.size(), 1612u + 528u * 2u);
    EXPECT_EQ(U32(b, 0), 1612u + 528u * 2u);
    EXPECT_EQ(U32(b, 4), 2u);
    EXPECT_EQ(U32(b, 8), 3u);
    EXPECT_EQ(U32(b, 12), kSummaryTableAnalysis);
    EXPECT_EQ(U32(b, 16), choice.mask);
    EXPECT_EQ(U32(b, 20), 5u);
    EXPECT_EQ(U32(b, 24), 1u);
    EXPECT_EQ(BlockText(b, 28, 264), u"G");
    EXPECT_EQ(BlockText(b, 556, 263), u"X>5");
    EXPECT_EQ(b[1082], 1);
    EXPECT_EQ(b[1083], 0);
    EXPECT_EQ(BlockText(b, 1084, 264), u"X");
    EXPECT_EQ(BlockText(b, 1084 + 528, 264), u"Y");
    for (size_t i = 1084 + 2 * 528; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
    // Layout 1: a row per statistic, two categories of X > 5 per variable.
    const auto* n = page.parsed.FindRow(u"n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->size(), 5u);

    EXPECT_EQ(ReadScriptSetting(S::SummaryTableStatistics), double(choice.mask));
    EXPECT_EQ(ReadScriptSetting(S::NormalityTest), 5.0);
    EXPECT_EQ(ReadScriptSetting(S::SummaryTableLayout), 1.0);
    EXPECT_EQ(GetOptionByte(ProcedureOptions, kMultiVariableSettingsPresentTag), 1);
    EXPECT_EQ(GetOptionInt(ProcedureOptions, kMultiVariableSettingsMaskTag), int32_t(choice.mask));
    EXPECT_EQ(GetOptionInt(ProcedureOptions, kMultiVariableSettingsOptionTag), 5);
    EXPECT_EQ(GetOptionByte(ProcedureOptions, kMultiVariableSettingsLayoutTag), 1);
    EXPECT_EQ(GetOptionByte(ProcedureOptions, kMultiVariableSettingsFlagTag), 1);
    int32_t code = 0;
    int32_t title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, int32_t(ID_STATISTICS_SUMMARY_STATISTICS_BY_CATEGORY));
}

// A remembered normality test of 0 runs, and is stored, as kind 4.
TEST_F(SummaryTableDialog, ARememberedTestOfZeroRunsAsKind4)
{
    WriteScriptSetting(S::NormalityTest, 0);
    RunCapture run;
    Menu(run, [](HWND d) { Pick(d, {u"Y"}); });
    ASSERT_EQ(run.pages.size(), 1u);
    EXPECT_EQ(U32(run.pages[0].blob, 20), 4u);
    EXPECT_EQ(ReadScriptSetting(S::NormalityTest), 4.0);
}

// Each bad entry keeps the dialog open and shows no page: no variable (the
// picker's alert), a grouping variable or a filter that does not compile
// (the expression problem dialog, answered with Cancel).
TEST_F(SummaryTableDialog, BadEntriesKeepTheDialogOpen)
{
    const struct Case
    {
        bool pick;
        std::u16string grouping;
        std::u16string filter;
        bool problemDialog;
    } cases[] = {
        {false, u"", u"", false},
        {true, u"G +", u"", true},
        {true, u"G", u"X >", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        if (c.problemDialog) {
            QvAnswerDialog(IDD_EXPRESSION_PROBLEM);
            QvAnswerCancel();
        }
        bool open = false;
        bool balloon = false;
        RunCapture run;
        Menu(
            run,
            [&](HWND d) {
                if (c.pick) Pick(d, {u"X"});
                SetText(d, IDC_MVT_GROUPING, c.grouping);
                SetText(d, IDC_MVT_FILTER, c.filter);
                Press(d, IDOK);
                open = IsWindow(d) != FALSE;
                balloon = qvtest::TakeBalloon({}).shown;
            },
            true);
        EXPECT_TRUE(open);
        EXPECT_EQ(balloon, !c.problemDialog);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u);
        EXPECT_TRUE(run.pages.empty());
        int32_t code = 0;
        int32_t title = 0;
        EXPECT_FALSE(GetRecentCommand(0, code, title));
    }
}

// Cancel writes the statistics the sub-dialog took, the normality test
// and the layout back to the remembered options all the same.
TEST_F(SummaryTableDialog, CancelStillWritesTheThreeOptions)
{
    Choice choice;
    choice.mask = 8u; // the variance
    choice.normalityEntry = 4; // kind 1
    QvAnswerDialog(IDD_SUMMARY_STATISTIC_CHOICE);
    QvAnswerCall(AnswerChoice, &choice);
    RunCapture run;
    Menu(
        run,
        [](HWND d) {
            ChooseLayout(d, 1);
            Press(d, IDC_MVT_STATISTICS);
        },
        true);
    EXPECT_TRUE(run.pages.empty());
    EXPECT_EQ(ReadScriptSetting(S::SummaryTableStatistics), 8.0);
    EXPECT_EQ(ReadScriptSetting(S::NormalityTest), 1.0);
    // The layout is read from the dialog only on OK: the record's stays.
    EXPECT_EQ(ReadScriptSetting(S::SummaryTableLayout), 0.0);
    EXPECT_EQ(GetOptionByte(ProcedureOptions, kMultiVariableSettingsPresentTag), 0);
}

// F7 does nothing before a confirmed dialog; after one it restores the
// options, the grouping variable and the filter (a box recalled as 0 shown
// cleared) and leaves the picker as it is.
TEST_F(SummaryTableDialog, F7RecallsTheLastConfirmedSettingsButNotTheVariables)
{
    std::u16string before;
    RunCapture first;
    Menu(
        first,
        [&](HWND d) {
            SetText(d, IDC_MVT_GROUPING, u"typed");
            SendMessageW(d, kDialogF7Message, 0, 0);
            before = Text(d, IDC_MVT_GROUPING);
        },
        true);
    EXPECT_EQ(before, u"typed");

    for (const bool log : {true, false}) {
        SCOPED_TRACE(log ? "log on" : "log off");
        RunCapture confirmed;
        Menu(confirmed, [&](HWND d) {
            Pick(d, {u"X"});
            SetText(d, IDC_MVT_GROUPING, u"G");
            SetText(d, IDC_MVT_FILTER, u"Y<20");
            Check(d, IDC_MVT_LOG, log);
            ChooseLayout(d, 1);
        });
        ASSERT_EQ(confirmed.pages.size(), 1u);
        harness().CloseResultsWindows();

        std::u16string grouping, filter;
        bool logShown = !log;
        int32_t layout = -1;
        std::vector<std::u16string> chosen;
        RunCapture recalled;
        Menu(
            recalled,
            [&](HWND d) {
                Pick(d, {u"Y"});
                Check(d, IDC_MVT_LOG, !log);
                ChooseLayout(d, 0);
                SendMessageW(d, kDialogF7Message, 0, 0);
                grouping = Text(d, IDC_MVT_GROUPING);
                filter = Text(d, IDC_MVT_FILTER);
                logShown = Checked(d, IDC_MVT_LOG);
                layout = Layout(d);
                chosen = Chosen(d);
            },
            true);
        EXPECT_EQ(grouping, u"G");
        EXPECT_EQ(filter, u"Y<20");
        EXPECT_EQ(logShown, log);
        EXPECT_EQ(layout, 1);
        EXPECT_EQ(chosen, (std::vector<std::u16string>{u"Y"}));
    }
}

// The command chosen again from the recent commands opens with the last
// variables, grouping variable and filter; the menu command opens empty.
TEST_F(SummaryTableDialog, TheRecentCommandKeepsTheVariablesAMenuRunClearsThem)
{
    RunCapture confirmed;
    Menu(confirmed, [](HWND d) {
        Pick(d, {u"X", u"Y"});
        SetText(d, IDC_MVT_GROUPING, u"G");
        SetText(d, IDC_MVT_FILTER, u"X>5");
    });
    ASSERT_EQ(confirmed.pages.size(), 1u);
    harness().CloseResultsWindows();

    std::vector<std::u16string> repeated;
    std::u16string grouping, filter;
    RunCapture repeat;
    QvTestAnswerPopupMenu(ID_STATISTICS_SUMMARY_STATISTICS_BY_CATEGORY);
    harness().RunMenuCommand(kRecentCommandsMenuCommand, IDD_SUMMARY_TABLE, repeat, [&](HWND d) {
        repeated = Chosen(d);
        grouping = Text(d, IDC_MVT_GROUPING);
        filter = Text(d, IDC_MVT_FILTER);
    });
    EXPECT_EQ(repeated, (std::vector<std::u16string>{u"X", u"Y"}));
    EXPECT_EQ(grouping, u"G");
    EXPECT_EQ(filter, u"X>5");
    ASSERT_EQ(repeat.pages.size(), 1u);
    harness().CloseResultsWindows();

    std::vector<std::u16string> fresh = {u"?"};
    std::u16string freshGrouping = u"?";
    RunCapture menu;
    Menu(
        menu,
        [&](HWND d) {
            fresh = Chosen(d);
            freshGrouping = Text(d, IDC_MVT_GROUPING);
        },
        true);
    EXPECT_TRUE(fresh.empty());
    EXPECT_EQ(freshGrouping, u"");
}

// The edited re-run: Cancel leaves the item as it was and shows nothing;
// OK rewrites its block (now version 2, its new size) before the page.
TEST_F(SummaryTableDialog, TheEditedRerunRewritesTheItemAndCancelLeavesIt)
{
    RunCapture confirmed;
    Menu(confirmed, [](HWND d) { Pick(d, {u"X"}); });
    ASSERT_EQ(confirmed.pages.size(), 1u);
    const SavedAnalysis stored = *confirmed.pages[0].item;
    const std::vector<uint8_t> blob = confirmed.pages[0].blob;
    harness().CloseResultsWindows();

    SavedAnalysis* item = nullptr;
    ASSERT_NE(Allocate(item, sizeof(SavedAnalysis)), nullptr);
    *item = stored;
    item->auxiliary = 1;
    item->blob = nullptr;
    ASSERT_NE(Allocate(item->blob, int32_t(blob.size())), nullptr);
    std::memcpy(item->blob, blob.data(), blob.size());
    QvAnswerDialog(IDD_SUMMARY_TABLE);
    QvAnswerCancel();
    HWND shown = nullptr;
    RunCapture cancelled;
    harness().CaptureAction([&] { shown = RerunMultiVariableTable(item, true); }, cancelled);
    EXPECT_EQ(shown, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->auxiliary, 1u);
    ASSERT_EQ(item->blobSize, blob.size());
    EXPECT_TRUE(std::equal(blob.begin(), blob.end(), item->blob));
    EXPECT_TRUE(cancelled.pages.empty());
    FreeSavedAnalysis(item);

    struct Edit
    {
        static void Answer(HWND d, void*)
        {
            Pick(d, {u"Y"});
            ChooseLayout(d, 1);
        }
    };
    SavedAnalysis older = stored;
    older.auxiliary = 1;
    QvAnswerDialog(IDD_SUMMARY_TABLE);
    QvAnswerCall(Edit::Answer, nullptr);
    QvAnswerPress(IDOK);
    RunCapture edited;
    ASSERT_TRUE(harness().Rerun(older, blob, true, edited));
    ASSERT_EQ(edited.pages.size(), 1u);
    const CapturedPage& page = edited.pages[0];
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->auxiliary, 2u);
    EXPECT_EQ(page.item->id, stored.id);
    const std::vector<uint8_t>& b = page.blob;
    ASSERT_EQ(b.size(), 1612u + 528u * 2u);
    EXPECT_EQ(U32(b, 4), 2u);
    EXPECT_EQ(BlockText(b, 1084, 264), u"X");
    EXPECT_EQ(BlockText(b, 1084 + 528, 264), u"Y");
    EXPECT_EQ(b[1082], 1);
    // The block was of version 1: its normality test became kind 3.
    EXPECT_EQ(U32(b, 20), 3u);
}

// Esc at any poll of the filter, the grouping or the summaries gives no
// page and leaves the item to the caller; without Esc the page shows.
TEST_F(SummaryTableDialog, EscAtAnyPollShowsNoPage)
{
    // Enough rows for the loops to poll (once every 4,096 steps).
    std::vector<double> x, y;
    std::vector<std::u16string> g;
    for (int32_t i = 0; i < 20000; ++i) {
        x.push_back(kX[size_t(i) % kX.size()] + i * 1e-4);
        y.push_back(kY[size_t(i) % kY.size()]);
        g.push_back(kG[size_t(i) % kG.size()]);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y), TextColumn(u"G", g)}));
    MultiVariableTableRecord record;
    ASSERT_TRUE(ResizeMultiVariableTableRecord(record, 2));
    WriteMultiVariableTableField(record, kMultiVariableTableCountOffset, 2);
    WriteMultiVariableTableField(record, kMultiVariableTableTypeOffset, kSummaryTableAnalysis);
    WriteMultiVariableTableField(record, kMultiVariableTableMaskOffset, 0xFFFFF);
    WriteMultiVariableTableField(record, kMultiVariableTableOptionOffset, 4);
    WriteMultiVariableTableField(record, kMultiVariableTableFlagOffset, 1);
    SetMultiVariableTableGrouping(record, std::u16string_view(u"G"));
    SetMultiVariableTableFilter(record, std::u16string_view(u"X>0"));
    SetMultiVariableTableName(record, 0, std::u16string_view(u"X"));
    SetMultiVariableTableName(record, 1, std::u16string_view(u"Y"));

    const auto run = [&](uint64_t escAt, RunCapture& capture, bool& itemLeft) {
        harness().CaptureAction(
            [&] {
                SavedAnalysis* item = MakeMultiVariableTableItem(record);
                PressEscAtPoll(escAt);
                ComputeSummaryTable(record, item);
                PressEscAtPoll(0);
                itemLeft = item != nullptr;
                if (item) FreeSavedAnalysis(item);
                EndLongOperation();
            },
            capture);
    };
    const uint64_t before = LongOperationPollCount();
    RunCapture whole;
    bool itemLeft = true;
    run(0, whole, itemLeft);
    const uint64_t polls = LongOperationPollCount() - before;
    ASSERT_EQ(whole.pages.size(), 1u);
    EXPECT_FALSE(itemLeft) << "the page took the item";
    ASSERT_GT(polls, 3u);
    harness().CloseResultsWindows();
    for (const uint64_t at : {uint64_t{1}, polls / 3, polls / 2, polls - 1, polls}) {
        SCOPED_TRACE(testing::Message() << "Esc at poll " << at << " of " << polls);
        RunCapture stopped;
        run(at, stopped, itemLeft);
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_TRUE(itemLeft);
        harness().CloseResultsWindows();
    }
    FreeMultiVariableTableRecord(record);
}

} // namespace
