// The one-variable dialog and the control-chart dialog on a real X server
// (run under Xvfb), driven by another X client (xdotool) with the keys a
// user would press: typing the variable, Tab, F7 and Enter; type-3 limits
// that do not decrease are refused with a balloon. Each keeps a picture for
// a look by eye (QV_SCREENSHOT_DIR, else the test's folder).
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/ui_strings.h"
#include "app/document/procedure_options.h"
#include "app/document/variables_list.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/one_variable_dialog.h"
#include "app/framework/option_dialogs.h"
#include "app/worksheet/formula_cells.h"
#include "common/balloons.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "lang/framework_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/user.h"
#include "tests/app/framework/display/dialog_player.h"
#include "tests/app/worksheet/worksheet_fixture.h"
#include "tests/platform/display/pump_until.h"

namespace {

using namespace dialog_player;


HWND g_main = nullptr;
bool g_saved = false;
bool g_balloonSaved = false;

// The input is played step by step from a timer inside the dialog's own
// loop. Under load X events come late: each step waits for the effect of
// the one before, and no step pumps messages while keys are on their way,
// since only the dialog's loop gives Tab, Enter and Esc their meaning.
// Only the first click, which may reach a window not yet on the screen, is
// played again.

void PlaySummaryStatistics(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d) return;
    ++g_ticks;
    if (g_step == 0) {
        if (!FirstClick(d, IDC_PROC_VARIABLE, FocusIn(d, IDC_PROC_VARIABLE))) return;
        PlayKeys({"type", "--delay", "40", "Weight"});
        g_step = 1;
    } else if (g_step == 1 && ItemText(d, IDC_PROC_VARIABLE) == u"Weight") {
        // Tab goes on to the editor's button, then to the criterion.
        PlayKeys({"key", "--delay", "80", "Tab", "Tab"});
        g_step = 2;
    } else if (g_step == 2 && FocusIn(d, IDC_PROC_CRITERION)) {
        PlayKeys({"type", "--delay", "40", "Height>1"});
        g_step = 3;
    } else if (g_step == 3 && ItemText(d, IDC_PROC_CRITERION) == u"Height>1") {
        g_saved = Picture(d, "summary_statistics_dialog_on_display.png");
        PlayKeys({"key", "Return"});
        g_step = 4;
    }
}

void PlayBoxPlot(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d) return;
    ++g_ticks;
    if (g_step != 0) return;
    if (!FirstClick(d, IDC_PROC_OPTION_2, IsDlgButtonChecked(d, IDC_PROC_OPTION_2) == BST_CHECKED)) return;
    PlayKeys({"key", "Return"});
    g_step = 1;
}

void PlayReferenceInterval(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d) return;
    ++g_ticks;
    if (g_step == 0) {
        if (!FirstClick(d, IDC_PROC_VARIABLE, FocusIn(d, IDC_PROC_VARIABLE))) return;
        PlayKeys({"key", "F7"});
        g_step = 1;
    } else if (g_step == 1 && ItemText(d, IDC_PROC_VARIABLE) == u"Height") {
        g_saved = Picture(d, "reference_interval_dialog_on_display.png");
        PlayKeys({"key", "Return"});
        g_step = 2;
    }
}

void PlayControlChart(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d) return;
    ++g_ticks;
    const int L = IDC_PROC_LIMIT_FIRST;
    if (g_step == 0) {
        if (!FirstClick(d, L + 1, FocusIn(d, L + 1))) return;
        PlayKeys({"type", "--delay", "40", "10"});
        g_step = 1;
    } else if (g_step == 1 && ItemText(d, L + 1) == u"10") {
        // Tab to the centre line, then to lower limit 1.
        PlayKeys({"key", "Tab"});
        g_step = 2;
    } else if (g_step == 2 && FocusIn(d, L + 2)) {
        PlayKeys({"type", "--delay", "40", "10"});
        g_step = 3;
    } else if (g_step == 3 && ItemText(d, L + 2) == u"10") {
        PlayKeys({"key", "Tab"});
        g_step = 4;
    } else if (g_step == 4 && FocusIn(d, L + 3)) {
        PlayKeys({"type", "--delay", "40", "8"});
        g_step = 5;
    } else if (g_step == 5 && ItemText(d, L + 3) == u"8") {
        g_saved = Picture(d, "control_chart_dialog_on_display.png");
        PlayKeys({"key", "Return"});
        g_step = 6;
    } else if (g_step == 6) {
        HWND balloon = qvtest::FindBalloon();
        if (!balloon) return;
        g_balloonSaved = Picture(balloon, "control_chart_balloon_on_display.png");
        Picture(d, "control_chart_refused_on_display.png");
        DestroyWindow(balloon);
        // Still open after the refusal: Esc cancels it.
        PlayKeys({"key", "Escape"});
        g_step = 7;
    }
}

class OneVariableOnDisplay : public worksheet_test::WorksheetTest {
protected:
    static void SetUpTestSuite()
    {
        started_ = QvStartDisplayHost() != FALSE;
        // F7 reaches the dialog through the program's keyboard filter.
        if (started_) InstallDialogMessageHook();
    }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under xvfb-run)";
        WorksheetTest::SetUp();
        ConnectFormulaMachine();
        SetFormulaMachineSheet(WorksheetMachineSheet());
        SetTextFunctionServices(WorksheetTextFunctionServices());
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        ASSERT_TRUE(InitProcedureOptions());
        Text(0, 0, u"Weight");
        Text(1, 0, u"Height");
        ClearVariablesOrFilters(kVariablesList);
        for (const std::u16string name : {u"Height", u"Weight"})
            AddVariableOrFilter(kVariablesList, WideView(name.data(), static_cast<uint32_t>(name.size())));
        g_main = CreateWindowExW(0, u"STATIC", u"Main", WS_POPUP | WS_VISIBLE, 20, 20, 700, 560, nullptr, nullptr,
                                 nullptr, nullptr);
        DialogShellServices services{};
        services.MainWindow = [] { return g_main; };
        SetDialogShellServices(services);
        SetOptionDialogDefaults();
        ResetDialogRunner();
        ClearDialogPositions();
        g_step = 0;
        g_saved = g_balloonSaved = false;
        Settle();
    }
    void TearDown() override
    {
        if (!started_) return;
        SetDialogShellServices({});
        ClearVariablesOrFilters(kVariablesList);
        DestroyWindow(g_main);
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        WorksheetTest::TearDown();
    }
    static OneVariableEntries Entries()
    {
        OneVariableEntries e{};
        e.Choice = -1;
        for (int32_t& option : e.Options) option = -1;
        e.Options[4] = e.Options[5] = 0;
        return e;
    }
    static bool started_;
    HMODULE english_ = nullptr;
};
bool OneVariableOnDisplay::started_ = false;

TEST_F(OneVariableOnDisplay, TypingTheVariableAndEnterAcceptSummaryStatistics)
{
    StartPlaying(PlaySummaryStatistics);
    OneVariableEntries e = Entries();
    EXPECT_TRUE(RunOneVariableDialog(kSummaryStatisticsKind, e));
    StopPlaying();
    EXPECT_EQ(std::u16string(WideView(e.Variable).view()), u"Weight");
    EXPECT_EQ(std::u16string(WideView(e.Criterion).view()), u"Height>1");
    EXPECT_TRUE(g_saved);
}

// F7 in a reference-interval dialog puts back what a box-and-whisker plot
// accepted before: its variable, criterion and the logarithm's box.
TEST_F(OneVariableOnDisplay, F7RecallsTheLastOneVariableDialog)
{
    StartPlaying(PlayBoxPlot);
    OneVariableEntries box = Entries();
    CopyString(WideSpan(box.Variable), WideView(u"Height"));
    CopyString(WideSpan(box.Criterion), WideView(u"Weight>2"));
    ASSERT_TRUE(RunOneVariableDialog(kBoxAndWhiskerKind, box));
    StopPlaying();
    StartPlaying(PlayReferenceInterval);
    OneVariableEntries e = Entries();
    EXPECT_TRUE(RunOneVariableDialog(kReferenceIntervalKind, e));
    StopPlaying();
    EXPECT_EQ(std::u16string(WideView(e.Criterion).view()), u"Weight>2");
    EXPECT_EQ(e.Flags[1], 1);
    EXPECT_TRUE(g_saved);
}

TEST_F(OneVariableOnDisplay, LimitsThatDoNotDecreaseAreRefusedWithABalloon)
{
    StartPlaying(PlayControlChart);
    ControlChartEntries e{};
    CopyString(WideSpan(e.Subgroups), WideView(u"Weight"));
    e.ChartType = 3;
    e.Values[0] = e.Values[1] = kMissingReal;
    for (double& limit : e.Limits) limit = kMissingReal;
    EXPECT_FALSE(RunControlChartDialog(e));
    StopPlaying();
    EXPECT_TRUE(g_saved);
    EXPECT_TRUE(g_balloonSaved);
    EXPECT_EQ(GetDialogReal(ProcedureField::LimitValues, 1), 10.0) << "what was read before the check stays";
}

} // namespace
