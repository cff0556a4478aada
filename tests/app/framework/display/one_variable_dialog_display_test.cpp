// The one-variable dialog and the control-chart dialog on a real X server
// (run under Xvfb), driven by another X client (xdotool) with the keys a
// user would press: typing the variable, Tab, F7 and Enter; type-3 limits
// that do not decrease are refused with a balloon. Each keeps a picture for
// a look by eye (QV_SCREENSHOT_DIR, else the test's folder).
#include <spawn.h>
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
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "lang/resource_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/user.h"
#include "tests/app/worksheet/worksheet_fixture.h"
#include "tests/platform/display/pump_until.h"

extern char** environ;

namespace {

constexpr const WCHAR* kBalloon = u"{83E87AB0-0807-47D4-8688-1D1723AFF496}";

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QvHostFlush();
        QvHostRunPending();
    }
}

pid_t Spawn(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}
// Keys go through the dialog's own loop, so the player is not waited for
// until the dialog has closed.
std::vector<pid_t> g_players;
void PlayKeys(const std::vector<std::string>& arguments)
{
    const pid_t pid = Spawn(arguments);
    if (pid > 0)
        g_players.push_back(pid);
    else
        ADD_FAILURE() << "xdotool did not start";
}
void ClickAt(HWND dialog, int32_t id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    const pid_t pid = Spawn({"mousemove", std::to_string((r.left + r.right) / 2),
                             std::to_string((r.top + r.bottom) / 2), "click", "1"});
    int status = -1;
    qvtest::PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
    Settle();
}
UINT_PTR g_stuck = 0;
int g_step = 0; // the input played so far
void WaitForPlayers()
{
    if (g_stuck) KillTimer(nullptr, g_stuck);
    g_stuck = 0;
    for (pid_t pid : g_players) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    g_players.clear();
}
// A dialog the keys did not close is ended, so that the case fails rather
// than waits for the test's time limit.
void EndStuckDialogLater()
{
    g_stuck = SetTimer(nullptr, 0, 40000, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        g_stuck = 0;
        if (HWND d = CurrentDialogWindow) {
            ADD_FAILURE() << "the dialog was still open at step " << g_step;
            EndDialog(d, 0);
        }
    });
}

std::u16string PicturePath(const char* name)
{
    const char* kept = std::getenv("QV_SCREENSHOT_DIR");
    const std::string path = (kept && *kept ? std::string(kept) : qvtest::ConfigFolder()) + "/" + name;
    return std::u16string(path.begin(), path.end());
}
bool Picture(HWND window, const char* name) { return QvSaveWindowPicture(window, PicturePath(name).c_str()) != FALSE; }

std::u16string ItemText(HWND dialog, int id)
{
    WCHAR text[kNameCapacity] = {};
    GetDlgItemTextW(dialog, id, text, static_cast<int>(kNameCapacity));
    return text;
}

bool FocusIn(HWND dialog, int id)
{
    HWND focus = GetFocus();
    HWND control = GetDlgItem(dialog, id);
    return focus != nullptr && (focus == control || GetParent(focus) == control);
}

HWND g_main = nullptr;
bool g_saved = false;
bool g_balloonSaved = false;

// The input is played step by step from a timer inside the dialog's own
// loop. Under load X events come late: each step waits for the effect of
// the one before, and no step pumps messages while keys are on their way,
// since only the dialog's loop gives Tab, Enter and Esc their meaning.
// Only the first click, which may reach a window not yet on the screen, is
// played again.
int g_ticks = 0;
int g_seenAt = 0;
UINT_PTR g_playTimer = 0;
constexpr int kRetryTicks = 25;

void StartPlaying(TIMERPROC step)
{
    g_step = 0;
    g_ticks = 0;
    g_seenAt = 0;
    g_playTimer = SetTimer(nullptr, 0, 200, step);
    EndStuckDialogLater();
}
void StopPlaying()
{
    if (g_playTimer) KillTimer(nullptr, g_playTimer);
    g_playTimer = 0;
    WaitForPlayers();
}
// The first step: a click on the control until done() shows its effect,
// then a moment for the server to move the focus. True once it is time for
// the keys.
bool FirstClick(HWND dialog, int id, bool done)
{
    if (g_ticks < 3) return false;
    if (!done) {
        if (g_ticks % kRetryTicks == 3) {
            Settle();
            ClickAt(dialog, id);
        }
        return false;
    }
    if (g_seenAt == 0) g_seenAt = g_ticks;
    return g_ticks >= g_seenAt + 3;
}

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
        HWND balloon = FindWindowExW(nullptr, nullptr, kBalloon, nullptr);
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
