// The single-variable dialog of the survival curve, the ROC curve, the
// meta-analysis and the function plot on a real X server (run under Xvfb):
// another X client clicks the first field and types a variable, and each
// dialog keeps a picture for a look by eye (QV_SCREENSHOT_DIR, else the
// test's folder) before Esc closes it.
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
#include "app/framework/option_dialogs.h"
#include "app/framework/variables_dialog.h"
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
const char* g_picture = nullptr;
bool g_saved = false;
int g_step = 0;
int g_ticks = 0;
int g_seenAt = 0;
UINT_PTR g_playTimer = 0;
UINT_PTR g_stuck = 0;

bool Picture(HWND window, const char* name)
{
    const char* kept = std::getenv("QV_SCREENSHOT_DIR");
    const std::string path = (kept && *kept ? std::string(kept) : qvtest::ConfigFolder()) + "/" + name;
    const std::u16string wide(path.begin(), path.end());
    return QvSaveWindowPicture(window, wide.c_str()) != FALSE;
}

// Under load X events come late: each step waits for the effect of the
// one before; only the first click is played again.
void PlayTyping(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d) return;
    ++g_ticks;
    const int field = IDC_VARS_NAME_1;
    if (g_step == 0) {
        if (g_ticks < 3) return;
        if (!FocusIn(d, field)) {
            if (g_ticks % 25 == 3) {
                Settle();
                ClickAt(d, field);
            }
            return;
        }
        if (g_seenAt == 0) g_seenAt = g_ticks;
        if (g_ticks < g_seenAt + 3) return;
        PlayKeys({"type", "--delay", "40", "Weight"});
        g_step = 1;
    } else if (g_step == 1 && ItemText(d, field) == u"Weight") {
        // F7 before any confirmation leaves what was typed.
        PlayKeys({"key", "F7"});
        g_step = 2;
        g_seenAt = g_ticks;
    } else if (g_step == 2 && g_ticks >= g_seenAt + 5) {
        EXPECT_EQ(ItemText(d, field), u"Weight");
        g_saved = Picture(d, g_picture);
        PlayKeys({"key", "Escape"});
        g_step = 3;
    }
}

class VariablesOnDisplay : public worksheet_test::WorksheetTest {
protected:
    static void SetUpTestSuite()
    {
        started_ = QvStartDisplayHost() != FALSE;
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
    static bool started_;
    HMODULE english_ = nullptr;
};
bool VariablesOnDisplay::started_ = false;

TEST_F(VariablesOnDisplay, EachKindShowsItsControlsAndTakesTypedText)
{
    const struct {
        int32_t kind;
        const char* picture;
    } kinds[] = {{13, "survival_dialog_on_display.png"},
                 {17, "roc_curve_dialog_on_display.png"},
                 {29, "meta_analysis_dialog_on_display.png"},
                 {48, "function_plot_dialog_on_display.png"}};
    for (auto k : kinds) {
        SCOPED_TRACE(k.kind);
        g_picture = k.picture;
        g_saved = false;
        g_step = g_ticks = g_seenAt = 0;
        g_playTimer = SetTimer(nullptr, 0, 200, PlayTyping);
        g_stuck = SetTimer(nullptr, 0, 40000, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            g_stuck = 0;
            if (HWND d = CurrentDialogWindow) {
                ADD_FAILURE() << "the dialog was still open at step " << g_step;
                EndDialog(d, 0);
            }
        });
        WCHAR names[11][kNameCapacity] = {};
        VariablesDialogEntries e;
        for (int i = 0; i < 11; ++i) e.Names[i] = WideSpan(names[i]);
        EXPECT_FALSE(RunVariablesDialog(k.kind, e)) << "Esc cancels";
        KillTimer(nullptr, g_playTimer);
        if (g_stuck) KillTimer(nullptr, g_stuck);
        for (pid_t pid : g_players) {
            int status = -1;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        g_players.clear();
        EXPECT_EQ(g_step, 3);
        EXPECT_TRUE(g_saved);
    }
}

} // namespace
