// The matching tool in the started program: its Advanced button opens the
// framework's advanced settings with the stored passes and seed, and what
// the user sets there is what the run takes and the document keeps; the
// variable and filter combos of page 1 list the document's names through
// the shared combos and filter them as they drop down.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/bounded_strings.h"
#include "app/document/procedure_options.h"
#include "app/document/variables_list.h"
#include "app/framework/option_dialogs.h"
#include "app/shell/context_help.h"
#include "app/shell/frame_window.h"
#include "app/shell/options_area.h"
#include "app/worksheet/case_control_matching.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/matching_dialog.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "platform/dialog_testing.h"
#include "shell_fixture.h"

namespace {

// Drives the matching dialogs through answers queued before the command is sent. Each test fills
// the sheet, resets the settings, queues one script per dialog id and only then calls Command,
// since the scripts run while the dialogs are up. The queued callbacks capture nothing, so what
// they read goes into function-local statics that the assertions look at once Command is back. The
// second dialog opens from inside the first one's script, so its answers must be queued by then
// too.
class MatchingLink : public qvtest::StartedProgram {
protected:
    // SendMessageW returns only when the frame has handled the command, so the lines after a call
    // see the finished result.
    static void Command(uint32_t id) { SendMessageW(MainWindow, WM_COMMAND, id, 0); }
    // Row 0 takes the header and the values start at row 1: {30, 31} under "age" fills rows 1 and
    // 2.
    static void PutColumn(int32_t column, const char16_t* header, const std::vector<double>& values)
    {
        WCHAR text[kNameCapacity];
        CopyString(WideSpan(text, kNameCapacity), WideView(std::u16string_view(header)));
        SetCellText(column, 0, WideSpan(text, kNameCapacity));
        for (size_t r = 0; r < values.size(); ++r) SetCellNumber(column, static_cast<int32_t>(r + 1), values[r], -1);
    }
};

// The page shown inside the matching dialog: its child dialog.
HWND PageOf(HWND dialog)
{
    // The page is known by the controls it holds: the status field on one page, the pass line on
    // the other. Plain controls of the dialog have neither as a child and are passed over.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, IDC_MATCHING_STATUS) || GetDlgItem(child, IDC_MATCHING_PASS_LINE)) return child;
    // Null when neither page is up; the timer steps below test for it before sending.
    return nullptr;
}

// The buffer starts zeroed, so a control that is not there reads as an empty string.
std::u16string ItemText(HWND dialog, int32_t id)
{
    WCHAR text[kNameCapacity] = {};
    GetDlgItemTextW(dialog, id, text, kNameCapacity);
    return text;
}

// Reads the list as it stands, without opening it. A missing combo counts 0 and an error counts
// -1; the signed loop gives an empty result for both.
std::vector<std::u16string> ListOf(HWND page, int32_t id)
{
    std::vector<std::u16string> names;
    const LRESULT n = SendDlgItemMessageW(page, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        WCHAR text[kNameCapacity] = {};
        // CB_GETLBTEXT is told no buffer size, so the listed names have to fit in kNameCapacity
        // with their terminating null.
        SendDlgItemMessageW(page, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        names.push_back(text);
    }
    return names;
}

// Drops the combo's list as a click on its arrow does, and closes it again.
void DropDown(HWND page, int32_t id)
{
    HWND combo = GetDlgItem(page, id);
    // Opening by message still makes the combo send its parent CBN_DROPDOWN, the page's chance to
    // filter; closing leaves the filtered list in place for ListOf.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

struct Shown {
    std::u16string passes, seed;
};
// Static because the callback that fills it can hold no reference to the test's locals.
Shown& SeenInAdvanced()
{
    static Shown s;
    return s;
}

// Follows 25 and 3 from the settings into the advanced dialog, and 7 and 42 from there back into
// the settings.
TEST_F(MatchingLink, AdvancedSettingsSetThePassesAndSeedTheRunTakes)
{
    // Neighbouring rows pair a 1 with a 0 and their ages differ by 1, 2 and 20, so the last pair
    // lies well outside the tolerance of 2 set below.
    PutColumn(0, u"status", {1, 0, 1, 0, 1, 0});
    PutColumn(1, u"age", {30, 31, 50, 52, 70, 90});
    // The reset has to come before the passes and seed are written, or it would undo them.
    MatchingSettings* settings = ResetCaseControlMatchingSettings();
    ASSERT_NE(settings, nullptr);
    settings->passes = 25;
    settings->seed = 3;
    // Another procedure's bootstrap settings in the shared fields.
    SetOptionInt(ProcedureOptions, BootstrapField::Replications, 2000);
    // 2000 and 978 differ from both the stored and the typed matching values, so a mix-up in
    // either direction shows in the last two checks.
    SetOptionInt(ProcedureOptions, BootstrapField::RandomSeed, 978);

    QvAnswerDialog(IDD_MATCHING);
    QvAnswerCall([](HWND dialog, void*) {
        HWND page = PageOf(dialog);
        SetDlgItemTextW(page, IDC_MATCHING_STATUS, u"status");
        SetDlgItemTextW(page, IDC_MATCHING_VARIABLE_1, u"age");
        SetDlgItemTextW(page, IDC_MATCHING_TOLERANCE_1, u"2");
        // Sent the way a real click arrives, with the button's handle in lParam. The advanced
        // dialog opens and closes within this call, so the OK queued next already works with its
        // result.
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_MATCHING_ADVANCED, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_MATCHING_ADVANCED)));
    }, nullptr);
    QvAnswerPress(IDOK);
    // The start timer is delivered at once: the hook does not wait for it.
    QvAnswerCall([](HWND dialog, void*) {
        if (HWND page = PageOf(dialog)) SendMessageW(page, WM_TIMER, kMatchingStartTimer, 0);
    }, nullptr);
    QvAnswerCancel();

    QvAnswerDialog(IDD_ADVANCED_MATCHING);
    QvAnswerCall([](HWND dialog, void*) {
        SeenInAdvanced() = {ItemText(dialog, IDC_PROC_REPLICATIONS), ItemText(dialog, IDC_PROC_SEED)};
        // Has to be checked in here, while the advanced dialog is the one on screen.
        EXPECT_EQ(CurrentHelpId, kMatchingSettingsHelpId);
    }, nullptr);
    // Queued after the reading step, so SeenInAdvanced holds the stored values and not the typed
    // ones.
    QvAnswerSetText(IDC_PROC_REPLICATIONS, u"7");
    QvAnswerSetText(IDC_PROC_SEED, u"42");
    QvAnswerPress(IDOK);

    Command(ID_TOOLS_CASE_CONTROL_MATCHING);
    UINT failed[4] = {};
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << failed[0];
    EXPECT_EQ(SeenInAdvanced().passes, u"25") << "the stored passes are shown";
    EXPECT_EQ(SeenInAdvanced().seed, u"3");
    // The settings are fetched again instead of relying on the pointer from before the run.
    settings = CaseControlMatchingSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->passes, 7);
    EXPECT_EQ(settings->seed, 42);
    EXPECT_EQ(std::u16string(settings->criteria[0].variable), u"age");
    EXPECT_EQ(GetOptionInt(ProcedureOptions, BootstrapField::Replications), 2000)
        << "the bootstrap's own settings are back";
    EXPECT_EQ(GetOptionInt(ProcedureOptions, BootstrapField::RandomSeed), 978);
}

// The same path, but the advanced dialog is left with Cancel after a 7 was typed: the run still
// goes ahead and the typed number must not reach the settings.
TEST_F(MatchingLink, CancelledAdvancedSettingsKeepTheStoredPassesAndSeed)
{
    PutColumn(0, u"status", {1, 0, 1, 0});
    PutColumn(1, u"age", {30, 31, 50, 52});
    MatchingSettings* settings = ResetCaseControlMatchingSettings();
    ASSERT_NE(settings, nullptr);
    settings->passes = 25;
    settings->seed = 3;

    QvAnswerDialog(IDD_MATCHING);
    QvAnswerCall([](HWND dialog, void*) {
        HWND page = PageOf(dialog);
        SetDlgItemTextW(page, IDC_MATCHING_STATUS, u"status");
        SetDlgItemTextW(page, IDC_MATCHING_VARIABLE_1, u"age");
        SetDlgItemTextW(page, IDC_MATCHING_TOLERANCE_1, u"2");
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_MATCHING_ADVANCED, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_MATCHING_ADVANCED)));
    }, nullptr);
    QvAnswerPress(IDOK);
    QvAnswerCall([](HWND dialog, void*) {
        if (HWND page = PageOf(dialog)) SendMessageW(page, WM_TIMER, kMatchingStartTimer, 0);
    }, nullptr);
    QvAnswerCancel();
    QvAnswerDialog(IDD_ADVANCED_MATCHING);
    QvAnswerSetText(IDC_PROC_REPLICATIONS, u"7");
    QvAnswerCancel();

    Command(ID_TOOLS_CASE_CONTROL_MATCHING);
    EXPECT_EQ(QvTakeFailedDialogs(nullptr, 0), 0u);
    settings = CaseControlMatchingSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->passes, 25);
    EXPECT_EQ(settings->seed, 3);
}

struct Lists {
    std::vector<std::u16string> variables, filters, agePrefix, geSuffix, filtered;
    std::u16string textAfterDrop;
};
Lists& SeenLists()
{
    static Lists l;
    return l;
}

// In a pattern "?" stands for a run of characters that may be empty, as "age?" also finds "age"
// itself.
TEST_F(MatchingLink, PageOneCombosListTheDocumentsNamesAndFilterThemOnDropDown)
{
    PutColumn(0, u"age", {30, 31});
    PutColumn(1, u"agegroup", {1, 2});
    PutColumn(2, u"sex", {0, 1});
    PutColumn(3, u"weight", {60, 70});
    // Emptied first so that the list holds just the four headers written above.
    ClearVariablesOrFilters(kVariablesList);
    ASSERT_TRUE(FillVariablesFromHeaders(false));
    AddVariableOrFilter(kFiltersList, WideView(std::u16string_view(u"age>40")));
    AddVariableOrFilter(kFiltersList, WideView(std::u16string_view(u"sex=1")));
    ASSERT_NE(ResetCaseControlMatchingSettings(), nullptr);
    // Cleared so that a callback that never ran leaves empty lists, which fail the checks, and not
    // those of an earlier run.
    SeenLists() = Lists{};

    QvAnswerDialog(IDD_MATCHING);
    QvAnswerCall([](HWND dialog, void*) {
        HWND page = PageOf(dialog);
        Lists& l = SeenLists();
        // Both lists are read before a pattern is typed, so they show what the page was opened
        // with.
        l.variables = ListOf(page, IDC_MATCHING_VARIABLE_2);
        l.filters = ListOf(page, IDC_MATCHING_FILTER);
        SetDlgItemTextW(page, IDC_MATCHING_VARIABLE_2, u"age?");
        DropDown(page, IDC_MATCHING_VARIABLE_2);
        l.agePrefix = ListOf(page, IDC_MATCHING_VARIABLE_2);
        l.textAfterDrop = ItemText(page, IDC_MATCHING_VARIABLE_2);
        // Only "age" ends in "ge"; "agegroup" contains it but goes on.
        SetDlgItemTextW(page, IDC_MATCHING_STATUS, u"?ge");
        DropDown(page, IDC_MATCHING_STATUS);
        l.geSuffix = ListOf(page, IDC_MATCHING_STATUS);
        // Keeps "sex=1" and drops "age>40", which has no equals sign.
        SetDlgItemTextW(page, IDC_MATCHING_FILTER, u"?=?");
        DropDown(page, IDC_MATCHING_FILTER);
        l.filtered = ListOf(page, IDC_MATCHING_FILTER);
    }, nullptr);
    QvAnswerCancel();
    Command(ID_TOOLS_CASE_CONTROL_MATCHING);
    EXPECT_EQ(QvTakeFailedDialogs(nullptr, 0), 0u);

    const Lists& l = SeenLists();
    using Names = std::vector<std::u16string>;
    EXPECT_EQ(l.variables, (Names{u"age", u"agegroup", u"sex", u"weight"}));
    EXPECT_EQ(l.filters, (Names{u"age>40", u"sex=1"}));
    EXPECT_EQ(l.agePrefix, (Names{u"age", u"agegroup"}));
    EXPECT_EQ(l.textAfterDrop, u"age?") << "the pattern stays in the field";
    EXPECT_EQ(l.geSuffix, (Names{u"age"}));
    EXPECT_EQ(l.filtered, (Names{u"sex=1"}));
}

} // namespace
