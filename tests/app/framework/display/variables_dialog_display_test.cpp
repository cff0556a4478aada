// The single-variable dialog of the survival curve, the ROC curve, the
// meta-analysis and the function plot on a real X server (run under Xvfb):
// another X client clicks the first field and types a variable, and each
// dialog keeps a picture for a look by eye (QV_SCREENSHOT_DIR, else the
// test's folder) before Esc closes it.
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
#include "lang/descriptive_ids.h"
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

// For each kind the test opens the modal dialog with empty names while a timer callback plays the
// user: it clicks the first field, types a name, presses F7, keeps a picture and presses Escape.
// g_step records how far the play has come and g_ticks how many calls have gone by. Afterwards the
// test reads g_step and g_saved to learn whether the play reached its end. No dialog is ever
// confirmed, so F7 has no stored selection to bring back.
HWND g_main = nullptr;
// Chosen by the test before each play, because the callback has no parameter for it.
const char* g_picture = nullptr;
bool g_saved = false;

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
            // The click is sent at ticks 3, 28, 53 and so on until the focus arrives; a lost click
            // is repeated, but not so fast that clicks pile up.
            if (g_ticks % 25 == 3) {
                Settle();
                ClickAt(d, field);
            }
            return;
        }
        // Typing waits three more ticks after the focus is first seen: seen at tick 5, the keys go
        // out at tick 8.
        if (g_seenAt == 0) g_seenAt = g_ticks;
        if (g_ticks < g_seenAt + 3) return;
        PlayKeys({"type", "--delay", "40", "Weight"});
        g_step = 1;
    } else if (g_step == 1 && ItemText(d, field) == u"Weight") {
        // F7 before any confirmation leaves what was typed.
        PlayKeys({"key", "F7"});
        g_step = 2;
        // An F7 that is ignored changes nothing on the screen, so there is no effect to poll for;
        // five ticks are allowed for it instead.
        g_seenAt = g_ticks;
    } else if (g_step == 2 && g_ticks >= g_seenAt + 5) {
        // Runs inside the timer callback, while the dialog is open and its field can still be
        // read.
        EXPECT_EQ(ItemText(d, field), u"Weight");
        g_saved = Picture(d, g_picture);
        PlayKeys({"key", "Escape"});
        g_step = 3;
    }
}

// Prepares a sheet and a variables list with Weight and Height for each test, with a main window
// for the dialogs to ask for; the display host is started once for all.
class VariablesOnDisplay : public worksheet_test::WorksheetTest {
protected:
    static void SetUpTestSuite()
    {
        started_ = QvStartDisplayHost() != FALSE;
        // The hook needs installing only once, together with the host.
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
        // Earlier dialogs and their remembered positions must not influence where and how these
        // open.
        ResetDialogRunner();
        ClearDialogPositions();
        Settle();
    }
    void TearDown() override
    {
        // A skipped SetUp made nothing, yet TearDown still runs.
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
        StartPlaying(PlayTyping);
        // The entries only refer to these buffers, so they are declared in the same round and
        // outlive the dialog call.
        WCHAR names[11][kNameCapacity] = {};
        VariablesDialogEntries e;
        for (int i = 0; i < 11; ++i) e.Names[i] = WideSpan(names[i]);
        EXPECT_FALSE(RunVariablesDialog(k.kind, e)) << "Esc cancels";
        StopPlaying();
        // Step 3 is set after Escape was sent, so a dialog that closed early for another reason is
        // noticed.
        EXPECT_EQ(g_step, 3);
        EXPECT_TRUE(g_saved);
    }
}

} // namespace
