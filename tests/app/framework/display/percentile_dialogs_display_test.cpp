// The percentiles dialog and the reference-interval graph dialog on a real X
// server (run under Xvfb), driven by another X client (xdotool) with the
// keys a user would press: Tab and typing in the percentiles dialog, Enter
// on a graph without limits, which is refused with a balloon. Each keeps a
// picture for a look by eye (QV_SCREENSHOT_DIR, else the test's folder).
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/ui_strings.h"
#include "app/document/procedure_options.h"
#include "app/document/variables_list.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/percentile_dialogs.h"
#include "common/balloons.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "lang/framework_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/user.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

extern char** environ;

namespace {

using qvtest::RunXdotool;

// Starts xdotool without waiting for it: keys must reach the dialog
// through its own loop, which gives Tab, Enter and Esc their meaning in a
// dialog. The test waits for it after the dialog closed.
std::vector<pid_t> g_players;
UINT_PTR g_stuckTimer = 0;
int g_step = 0; // the input played so far (see below)
void PlayKeys(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0) g_players.push_back(pid);
    else ADD_FAILURE() << "xdotool did not start";
}
void WaitForPlayers()
{
    if (g_stuckTimer) KillTimer(nullptr, g_stuckTimer);
    g_stuckTimer = 0;
    for (pid_t pid : g_players) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    g_players.clear();
}

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QvHostFlush();
        QvHostRunPending();
    }
}

void ClickAt(HWND dialog, int32_t id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    EXPECT_TRUE(RunXdotool({"mousemove", std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2),
                            "click", "1"}));
    Settle();
}

std::u16string PicturePath(const char* name)
{
    const std::string path = qvtest::KeptPicturePath(name);
    return std::u16string(path.begin(), path.end());
}

// A dialog the keys did not close is ended after a while, so that a
// failing case fails instead of waiting for the test's time limit.
void EndStuckDialogLater()
{
    g_stuckTimer = SetTimer(nullptr, 0, 90000, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        g_stuckTimer = 0;
        if (HWND d = CurrentDialogWindow) {
            ADD_FAILURE() << "the dialog was still open at step " << g_step << " (focus on "
                          << GetDlgCtrlID(GetFocus()) << ", first boxes " << IsDlgButtonChecked(d, kFirstPercentileBox)
                          << IsDlgButtonChecked(d, kFirstPercentileBox + 1) << ")";
            EndDialog(d, 0);
        }
    });
}

HWND g_main = nullptr;
bool g_pictureSaved = false;
bool g_balloonSaved = false;
std::u16string g_focusAfterTab;

class PercentilesOnDisplay : public testing::Test {
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under xvfb-run)";
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        ASSERT_TRUE(InitProcedureOptions());
        ClearVariablesOrFilters(kVariablesList);
        for (const std::u16string name : {u"Age", u"Height", u"Weight"})
            AddVariableOrFilter(kVariablesList, WideView(name.data(), static_cast<uint32_t>(name.size())));
        SetPercentileSetSource(&percentileSet_);
        g_main = CreateWindowExW(0, u"STATIC", u"Main", WS_POPUP | WS_VISIBLE, 20, 20, 700, 500, nullptr, nullptr,
                                 nullptr, nullptr);
        DialogShellServices services{};
        services.MainWindow = [] { return g_main; };
        SetDialogShellServices(services);
        ResetDialogRunner();
        ClearDialogPositions();
        Settle();
    }
    void TearDown() override
    {
        if (!started_) return;
        SetDialogShellServices({});
        SetPercentileSetSource(nullptr);
        ClearVariablesOrFilters(kVariablesList);
        DestroyWindow(g_main);
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
    }
    static bool started_;
    HMODULE english_ = nullptr;
    int32_t percentileSet_ = kDefaultPercentileSet;
};
bool PercentilesOnDisplay::started_ = false;

// The input played so far, and the ticks since the last step. Under load
// X events come late: each step waits for the effect of the one before
// (the timer that ends a stuck dialog bounds the wait). Only the first
// click, which may reach a window not yet on the screen, is played again.
int g_ticks = 0;
int g_checkedAt = 0; // the tick the first box was seen checked
// A click pumps messages while it waits for xdotool, and so the timer: a
// step does not start again inside itself.
bool g_playing = false;
struct Playing {
    Playing() { g_playing = true; }
    ~Playing() { g_playing = false; }
};
UINT_PTR g_playTimer = 0;
constexpr int kFirstClickRetryTicks = 25;

std::u16string ItemText(HWND dialog, int id)
{
    WCHAR text[kNameCapacity] = {};
    GetDlgItemTextW(dialog, id, text, static_cast<int>(kNameCapacity));
    return text;
}
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void StartPlaying(TIMERPROC step)
{
    g_step = 0;
    g_ticks = 0;
    g_checkedAt = 0;
    g_playTimer = SetTimer(nullptr, 0, 200, step);
    EndStuckDialogLater();
}
void StopPlaying()
{
    if (g_playTimer) KillTimer(nullptr, g_playTimer);
    g_playTimer = 0;
    WaitForPlayers();
}

// A step runs no loop of its own while keys are on their way: only the
// dialog's loop gives Tab, Enter and Esc their meaning, so the test pumps
// messages itself (Settle, a click) only once the keys have had their
// effect.
void PlayPercentiles(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d || g_playing) return;
    const Playing playing;
    ++g_ticks;
    if (g_step == 0) {
        // A click checks the first box (once the window is on the screen);
        // Tab moves on to the second, which Space checks.
        if (g_ticks < 3) return;
        if (!Checked(d, kFirstPercentileBox)) {
            if (g_ticks % kFirstClickRetryTicks == 3) {
                Settle();
                ClickAt(d, kFirstPercentileBox);
            }
            return;
        }
        // The keys go to the window the click focused: give the server a
        // moment to have done so.
        if (g_checkedAt == 0) g_checkedAt = g_ticks;
        if (g_ticks < g_checkedAt + 3) return;
        PlayKeys({"key", "--delay", "80", "Tab", "space"});
        g_step = 1;
    } else if (g_step == 1 && Checked(d, kFirstPercentileBox + 1)) {
        ClickAt(d, IDC_PCT_SUBGROUP);
        PlayKeys({"type", "--delay", "40", "Weight"});
        g_step = 2;
    } else if (g_step == 2 && ItemText(d, IDC_PCT_SUBGROUP) == u"Weight") {
        g_pictureSaved = QvSaveWindowPicture(d, PicturePath("percentiles_dialog_on_display.png").c_str()) != FALSE;
        // Enter in the field presses the default button.
        PlayKeys({"key", "Return"});
        g_step = 3;
    }
}

TEST_F(PercentilesOnDisplay, TabAndTypingFillTheFieldsAndEnterAcceptsThem)
{
    SetDialogFlag(ProcedureField::Flag(2), 0);
    SetDialogInt(ProcedureField::Option(3), 20);
    g_pictureSaved = false;
    StartPlaying(PlayPercentiles);
    RunPercentilesDialog(g_main);
    StopPlaying();
    WCHAR name[kNameCapacity] = {};
    GetDialogText(ProcedureField::Name11, WideSpan(name));
    EXPECT_EQ(std::u16string(name), u"Weight");
    EXPECT_EQ(percentileSet_, kDefaultPercentileSet | 0x3);
    EXPECT_EQ(GetDialogInt(ProcedureField::Option(3)), 20);
    EXPECT_TRUE(g_pictureSaved);
}

void PlayRefusedGraph(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d || g_playing) return;
    const Playing playing;
    ++g_ticks;
    if (g_step == 0) {
        // A click on the points box (which leaves no limits either way)
        // gives the dialog the keys; Enter asks it to accept.
        if (g_ticks < 3) return;
        Settle();
        ClickAt(d, IDC_REFGRAPH_POINTS);
        PlayKeys({"key", "Return"});
        g_step = 1;
    } else if (g_step == 1) {
        if (HWND balloon = qvtest::FindBalloon()) {
            g_balloonSaved =
                QvSaveWindowPicture(balloon, PicturePath("reference_graph_balloon_on_display.png").c_str()) != FALSE;
            QvSaveWindowPicture(d, PicturePath("reference_graph_dialog_on_display.png").c_str());
            DestroyWindow(balloon);
            // Still open after the refusal: Esc cancels it.
            PlayKeys({"key", "Escape"});
            g_step = 2;
        }
    }
}

TEST_F(PercentilesOnDisplay, AGraphWithoutLimitsIsRefusedWithABalloon)
{
    SetDialogInt(ProcedureField::Option(3), 0x0002 | 0x0020); // the graph with its points only
    g_balloonSaved = false;
    StartPlaying(PlayRefusedGraph);
    RunReferenceGraphDialog(g_main);
    StopPlaying();
    EXPECT_TRUE(g_balloonSaved);
    EXPECT_EQ(GetDialogInt(ProcedureField::Option(3)), 0x0022);
}

} // namespace
