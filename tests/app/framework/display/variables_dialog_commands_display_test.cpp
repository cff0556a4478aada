// The single-variable dialog on a real X server (run under Xvfb), driven
// by another X client (xdotool) with the keys a user would press: the
// correlation typed with Tab and accepted with Enter, F7 in the regression
// putting the correlation's variables back, the survival kind's box
// following the typed factor, and the same variable twice refused
// with a balloon. The other kinds are shown with the caller's values.
// Each keeps a picture for a look by eye (QV_SCREENSHOT_DIR, else the
// test's folder).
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
#include "app/framework/variables_dialog_commands.h"
#include "app/worksheet/formula_cells.h"
#include "common/balloons.h"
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


// RunVariablesDialog is modal and holds the test until the dialog closes, so the user's part is
// played by a timer callback that is passed to StartPlaying. At each tick the callback looks at
// g_step and acts only when the effect of its previous keys can be seen, because keys from xdotool
// arrive late. Its last step sends Return or Escape, which ends the dialog and lets the test check
// the entries. Pictures taken on the way report back through g_saved and g_balloonSaved.
HWND g_main = nullptr;
bool g_saved = false;
// Kept apart from g_saved because the balloon's picture may need several tries.
bool g_balloonSaved = false;
// Set before the play starts, since a timer callback has no parameter to carry it.
std::string g_pictureName;

// Kind 1: Y typed, Tab, X typed, Enter.
void PlayCorrelation(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    // The timer can tick before the dialog exists or after it has closed.
    if (!d) return;
    ++g_ticks;
    if (g_step == 0) {
        // Nothing is typed until the field has the focus, otherwise the first letters would be
        // lost.
        if (!FirstClick(d, IDC_VARS_NAME_1, FocusIn(d, IDC_VARS_NAME_1))) return;
        PlayKeys({"type", "--delay", "40", "Weight"});
        g_step = 1;
    } else if (g_step == 1 && ItemText(d, IDC_VARS_NAME_1) == u"Weight") {
        PlayKeys({"key", "Tab"});
        g_step = 2;
    } else if (g_step == 2 && FocusIn(d, IDC_VARS_NAME_2)) {
        // The trailing space is deliberate: the test expects the confirmed name without it.
        PlayKeys({"type", "--delay", "40", "Height "});
        g_step = 3;
    } else if (g_step == 3 && ItemText(d, IDC_VARS_NAME_2) == u"Height ") {
        // Reached only once the whole name stands in the field, so Return cannot confirm half a
        // name.
        g_saved = Picture(d, "variables_dialog_kind_1_on_display.png");
        PlayKeys({"key", "Return"});
        g_step = 4;
    }
}

// Kind 5: F7 brings back the correlation's variables.
void PlayRegressionF7(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d) return;
    ++g_ticks;
    if (g_step == 0) {
        if (!FirstClick(d, IDC_VARS_NAME_1, FocusIn(d, IDC_VARS_NAME_1))) return;
        // The caller's names are empty here, so a Height that turns up in the second field can
        // only come from the stored selection.
        PlayKeys({"key", "F7"});
        g_step = 1;
    } else if (g_step == 1 && ItemText(d, IDC_VARS_NAME_2) == u"Height") {
        g_saved = Picture(d, "variables_dialog_kind_5_on_display.png");
        PlayKeys({"key", "Return"});
        g_step = 2;
    }
}

// Kind 13: the factor typed into 7099; the timer enables 7040.
void PlaySurvival(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d) return;
    ++g_ticks;
    if (g_step == 0) {
        // The click goes to the factor's field, not to the first name as in the plays above.
        if (!FirstClick(d, 7099, FocusIn(d, 7099))) return;
        PlayKeys({"type", "--delay", "40", "Weight>1"});
        g_step = 1;
    } else if (g_step == 1 && IsWindowEnabled(GetDlgItem(d, IDC_VARS_BOX_7040))) {
        // The box becoming enabled is the condition for this step, so a saved picture proves that
        // it happened.
        g_saved = Picture(d, "variables_dialog_kind_13_on_display.png");
        PlayKeys({"key", "Escape"});
        g_step = 2;
    }
}

// Any kind: a picture once it shows, then Esc.
void PlayLook(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d) return;
    ++g_ticks;
    // A few ticks give the dialog time to be drawn.
    if (g_step == 0 && g_ticks >= 4) {
        Settle();
        g_saved = Picture(d, g_pictureName);
        // Sent even if the picture failed, so that the dialog closes and the test can report it.
        PlayKeys({"key", "Escape"});
        g_step = 1;
    }
}

// Kind 1 with the same variable twice: Enter is refused with a balloon.
void PlaySameVariable(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d) return;
    ++g_ticks;
    if (g_step == 0) {
        if (!FirstClick(d, IDC_VARS_NAME_2, FocusIn(d, IDC_VARS_NAME_2))) return;
        // The test has already filled both names, so Return alone is enough to set off the check.
        PlayKeys({"key", "Return"});
        // Back to zero so that it can mark the tick at which the balloon is first seen.
        g_seenAt = 0;
        g_step = 1;
    } else if (g_step == 1) {
        HWND balloon = qvtest::FindBalloon();
        if (!balloon) return;
        // Under load the balloon reaches the screen some ticks after it is
        // made: its picture is taken again until it can be.
        if (g_seenAt == 0) g_seenAt = g_ticks;
        Settle();
        g_balloonSaved = Picture(balloon, "variables_dialog_balloon_on_display.png");
        // Tries for kRetryTicks ticks after the first sighting and then goes on regardless, so the
        // dialog still closes and g_balloonSaved tells of the failure.
        if (!g_balloonSaved && g_ticks < g_seenAt + kRetryTicks) return;
        Picture(d, "variables_dialog_refused_on_display.png");
        DestroyWindow(balloon);
        PlayKeys({"key", "Escape"});
        g_step = 2;
    }
}

// Owns the text behind the entries' eleven names. The entries point into this same object, so a
// copy would still refer to the original's buffers, and it has to live until the dialog has
// returned.
struct Buffers {
    WCHAR names[11][kNameCapacity] = {};
    VariablesDialogEntries entries;
    Buffers()
    {
        for (int i = 0; i < 11; ++i) entries.Names[i] = WideSpan(names[i]);
    }
    // Names are counted from 1 here and in Name, so Put(7, ...) fills names[6]; n must lie in
    // 1..11.
    void Put(int n, std::u16string_view text) { CopyString(WideSpan(names[n - 1]), WideView(text)); }
    std::u16string Name(int n) const { return names[n - 1]; }
};

// Gives each test a sheet with the two variables Weight and Height, a main window and options at
// their defaults. The display host and the dialog message hook are set up once for the suite.
class VariablesCommandsOnDisplay : public worksheet_test::WorksheetTest {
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
        // The names that the plays type are put both in the sheet and, below, in the list of
        // variables.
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
        // Defaults, runner and remembered positions start afresh, so a dialog confirmed or placed
        // in one test does not shape the next.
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
        // Withdrawn before the main window is destroyed, so that no dialog code is handed a dead
        // handle.
        SetDialogShellServices({});
        ClearVariablesOrFilters(kVariablesList);
        DestroyWindow(g_main);
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        // Leaves the constant-only evaluator in place of the formula machine for the tests that
        // follow.
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        WorksheetTest::TearDown();
    }
    static bool started_;
    HMODULE english_ = nullptr;
};
bool VariablesCommandsOnDisplay::started_ = false;

// The order matters: accepting the correlation stores its selection in the record, and F7 in the
// regression reads it from there. The record must therefore not be initialised between the two
// dialogs.
TEST_F(VariablesCommandsOnDisplay, TypedVariablesAcceptedAndRecalledByF7InTheRegression)
{
    StartPlaying(PlayCorrelation);
    Buffers correlation;
    EXPECT_TRUE(RunVariablesDialog(1, correlation.entries));
    StopPlaying();
    EXPECT_EQ(correlation.Name(1), u"Weight");
    EXPECT_EQ(correlation.Name(2), u"Height") << "the trailing space is dropped";
    EXPECT_TRUE(g_saved);

    // Cleared so that the first dialog's picture cannot pass for the second's.
    g_saved = false;
    StartPlaying(PlayRegressionF7);
    Buffers regression;
    regression.entries.Choice = 1;
    regression.entries.Flags[3] = 1;
    EXPECT_TRUE(RunVariablesDialog(5, regression.entries));
    StopPlaying();
    EXPECT_EQ(regression.Name(1), u"Weight");
    EXPECT_EQ(regression.Name(2), u"Height");
    EXPECT_TRUE(g_saved);
}

TEST_F(VariablesCommandsOnDisplay, SurvivalFactorEnablesItsBox)
{
    StartPlaying(PlaySurvival);
    Buffers b;
    b.Put(1, u"Weight");
    b.Put(7, u"Height");
    // False because the play leaves with Escape; the real result is the picture, which is taken
    // only with the box enabled.
    EXPECT_FALSE(RunVariablesDialog(13, b.entries));
    StopPlaying();
    EXPECT_TRUE(g_saved);
}

TEST_F(VariablesCommandsOnDisplay, SameVariableTwiceIsRefusedWithABalloon)
{
    StartPlaying(PlaySameVariable);
    Buffers b;
    b.Put(1, u"Weight");
    // Differs from the first name only in case, so the refusal also shows that case is ignored.
    b.Put(2, u"weight");
    EXPECT_FALSE(RunVariablesDialog(1, b.entries));
    StopPlaying();
    EXPECT_TRUE(g_balloonSaved);
    EXPECT_EQ(GetDialogFlag(ProcedureField::Flag(1)), 0);
}

TEST_F(VariablesCommandsOnDisplay, OtherKindsShowTheirTemplates)
{
    for (int32_t kind : {17, 29, 48}) {
        SCOPED_TRACE(kind);
        g_saved = false;
        g_pictureName = "variables_dialog_kind_" + std::to_string(kind) + "_on_display.png";
        StartPlaying(PlayLook);
        // New buffers for each kind, so nothing from one dialog carries over to the next.
        Buffers b;
        b.Put(1, u"Weight");
        b.Put(2, u"Height");
        b.Put(7, u"Height");
        EXPECT_FALSE(RunVariablesDialog(kind, b.entries));
        StopPlaying();
        EXPECT_TRUE(g_saved);
    }
}

} // namespace
