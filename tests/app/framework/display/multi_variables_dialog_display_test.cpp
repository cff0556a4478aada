// The multi-variable dialog on a real X server (run under Xvfb): the
// regression, Cox regression and multiple line graph dialogs as they open
// (six rows) and grown until all 24 rows show, the rows scrolled by a click
// of another X client (xdotool) on the scroll bar, by the keys of the
// scroll bar and by the wheel, a refused duplicate whose balloon shows on a row scrolled into
// view, and the categorical-variables dialog. Each keeps a picture for a
// look by eye (QV_SCREENSHOT_DIR, else the test's folder).
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/ui_strings.h"
#include "app/document/expression_check.h"
#include "app/document/procedure_options.h"
#include "app/document/variables_list.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/multi_variables_dialog.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/variable_rows.h"
#include "app/worksheet/formula_cells.h"
#include "common/balloons.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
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
std::string g_pictureName;
bool g_grow = false;
int g_shownAfter = 0;
int g_firstAfterClick = -1;
int g_firstAfterKey = -1;
int g_firstAfterWheel = -1;
int g_balloonRow = 0;

// The dialog dragged at its lower edge by enough rows for all 24 to fit
// above the marker: the sizing request lays the controls out, then the
// window takes the size.
void GrowToAllRows(HWND d)
{
    RECT first{};
    RECT second{};
    GetWindowRect(GetDlgItem(d, kFirstVariableRow), &first);
    GetWindowRect(GetDlgItem(d, kFirstVariableRow + 1), &second);
    const int step = second.top - first.top;
    RECT r{};
    GetWindowRect(d, &r);
    r.bottom += (kVariableRowCount - VariableRows().shown) * step + 2;
    SendMessageW(d, WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM>(&r));

    SetWindowPos(d, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A picture once the dialog shows (grown first when asked), then Esc.
void PlayLook(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d) return;
    ++g_ticks;
    if (g_step == 0 && g_ticks >= 4) {
        if (g_grow) GrowToAllRows(d);
        g_step = 3;
    } else if (g_step == 3 && g_ticks >= 8) {
        Settle();
        g_shownAfter = VariableRows().shown;
        g_saved = Picture(d, g_pictureName);
        PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        g_step = 2;
    }
}

// Kind 39 with 24 names: a click on the scroll bar's lower end, then the
// scroll bar's End key, a notch of the wheel over the rows, then Enter
// refused on the duplicate in slot 20.
// How long a scrolling step waits for its effect after its input was
// sent, whatever xdotool says: on a loaded machine the server can hand the
// events on seconds after xdotool has ended.
constexpr int kSlowEffectTicks = 75;

bool EffectMayStillCome() { return InputMayStillCome() || g_ticks < g_seenAt + kSlowEffectTicks; }

void PlayScrolling(HWND, UINT, UINT_PTR, DWORD)
{
    HWND d = CurrentDialogWindow;
    if (!d) return;
    ++g_ticks;
    HWND bar = GetDlgItem(d, kVariableRowsScrollBar);
    if (g_step == 0 && g_ticks >= 4) {
        RECT r{};
        GetWindowRect(bar, &r);
        PlayKeys({"mousemove", std::to_string((r.left + r.right) / 2), std::to_string(r.bottom - 3), "click", "1"});
        g_seenAt = g_ticks;
        g_step = 1;
    } else if (g_step == 1) {
        if (VariableRows().first == 0 && EffectMayStillCome()) return;
        g_firstAfterClick = VariableRows().first;
        ScrollVariableRowsToTop(d);
        SetFocus(bar);
        PlayKeys({"key", "End"});
        g_seenAt = g_ticks;
        g_step = 2;
    } else if (g_step == 2) {
        if (VariableRows().first == 0 && EffectMayStillCome()) return;
        g_firstAfterKey = VariableRows().first;
        Settle();
        Picture(d, "multi_variables_scrolled_on_display.png");
        ScrollVariableRowsToTop(d);
        // One notch of the wheel toward the user over the rows, the bar
        // still holding the focus.
        RECT rows{};
        GetWindowRect(GetDlgItem(d, kFirstVariableRow + 2), &rows);
        PlayKeys({"mousemove", std::to_string((rows.left + rows.right) / 2), std::to_string((rows.top + rows.bottom) / 2),
                  "click", "5"});
        g_seenAt = g_ticks;
        g_step = 5;
    } else if (g_step == 5) {
        if (VariableRows().first == 0 && EffectMayStillCome()) return;
        g_firstAfterWheel = VariableRows().first;
        Settle();
        Picture(d, "multi_variables_wheeled_on_display.png");
        ScrollVariableRowsToTop(d);
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        g_seenAt = 0;
        g_step = 3;
    } else if (g_step == 3) {
        HWND balloon = qvtest::FindBalloon();
        if (!balloon) return;
        if (g_seenAt == 0) g_seenAt = g_ticks;
        Settle();
        g_balloonRow = VariableRows().first;
        g_balloonSaved = Picture(balloon, "multi_variables_balloon_on_display.png");
        if (!g_balloonSaved && g_ticks < g_seenAt + kRetryTicks) return;
        Picture(d, "multi_variables_refused_on_display.png");
        DestroyWindow(balloon);
        PlayKeys({"key", "Escape"});
        g_step = 4;
    }
}

struct Entries {
    WCHAR names[2][kNameCapacity] = {};
    WCHAR main[kNameCapacity] = {};
    WCHAR filter[kNameCapacity] = {};
    WCHAR extra[kNameCapacity] = {};
    WCHAR listed[24][kNameCapacity] = {};
    WideSpan list[24];
    MultiVariablesEntries entries;
    explicit Entries(const std::vector<std::u16string>& names)
    {
        entries.Names[0] = WideSpan(this->names[0]);
        entries.Names[1] = WideSpan(this->names[1]);
        entries.Main = WideSpan(main);
        entries.Filter = WideSpan(filter);
        entries.Extra = WideSpan(extra);
        for (int i = 0; i < 24; ++i) list[i] = WideSpan(listed[i]);
        for (size_t i = 0; i < names.size() && i < 24; ++i) CopyString(list[i], WideView(std::u16string_view(names[i])));
        entries.List = list;
        entries.LastListed = 23;
    }
};

class MultiVariablesOnDisplay : public worksheet_test::WorksheetTest {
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
        Text(2, 0, u"Group");
        ClearVariablesOrFilters(kVariablesList);
        for (const std::u16string name : {u"Group", u"Height", u"Weight"})
            AddVariableOrFilter(kVariablesList, WideView(name.data(), static_cast<uint32_t>(name.size())));
        g_main = CreateWindowExW(0, u"STATIC", u"Main", WS_POPUP | WS_VISIBLE, 20, 20, 700, 760, nullptr, nullptr,
                                 nullptr, nullptr);
        // Dialogs over a frame with its client area are laid out when they
        // grow.
        CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 700, 760, g_main, nullptr, nullptr, nullptr);
        DialogShellServices services{};
        services.MainWindow = [] { return g_main; };
        SetDialogShellServices(services);
        SetExpressionCheckServices({[](HWND d, int32_t row) { return EnsureVariableRowVisible(d, row); }});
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
        SetExpressionCheckServices({});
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
bool MultiVariablesOnDisplay::started_ = false;

TEST_F(MultiVariablesOnDisplay, KindsAtSixRowsAndAtAllTwentyFour)
{
    for (int32_t kind : {14, 31, 32}) {
        for (bool grow : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (grow ? " grown" : ""));
            ASSERT_TRUE(InitProcedureOptions());
            g_saved = false;
            g_grow = grow;
            g_pictureName = "multi_variables_kind_" + std::to_string(kind) + (grow ? "_24" : "_6") + "_rows.png";
            Entries e({u"Weight", u"Height", u"Group"});
            CopyString(WideSpan(e.main), WideView(std::u16string_view(u"Group")));
            StartPlaying(PlayLook);
            EXPECT_FALSE(RunMultiVariablesDialog(kind, e.entries));
            StopPlaying();
            EXPECT_TRUE(g_saved);
            EXPECT_EQ(g_shownAfter, grow ? 24 : 6);
        }
    }
}

TEST_F(MultiVariablesOnDisplay, RowsScrollByTheBarAndARefusedRowComesIntoView)
{
    std::vector<std::u16string> names;
    // Products of a column and 24 different numbers: names that compile.
    for (int i = 0; i < 24; ++i)
        names.push_back(u"Weight*" + std::u16string(1, static_cast<char16_t>(u'1' + i % 9)) +
                        std::u16string(1, static_cast<char16_t>(u'0' + i / 9)));
    names[20] = names[0];
    Entries e(names);
    StartPlaying(PlayScrolling);
    EXPECT_FALSE(RunMultiVariablesDialog(39, e.entries));
    StopPlaying();
    EXPECT_GT(g_firstAfterClick, 0) << "the click on the bar scrolled the rows";
    EXPECT_EQ(g_firstAfterKey, 18) << "End shows the last slots";
    EXPECT_EQ(g_firstAfterWheel, 3) << "a notch of the wheel moves the rows by three";
    EXPECT_EQ(g_balloonRow, 15) << "slot 20 scrolled in as the last shown row";
    EXPECT_TRUE(g_balloonSaved);
}

TEST_F(MultiVariablesOnDisplay, TheCategoricalDialog)
{
    SetVariableSelectFlag(u"Group", true);
    for (uint32_t i = 0; i < 24; ++i) SetDialogText(ProcedureField::NameList, WideView(), i);
    SetDialogText(ProcedureField::NameList, u"Weight", 0);
    SetDialogText(ProcedureField::NameList, u"Group", 1);
    SetDialogText(ProcedureField::NameList, u"Height", 3);
    g_grow = false;
    g_saved = false;
    g_pictureName = "multi_variables_categorical.png";
    StartPlaying(PlayLook);
    EXPECT_FALSE(RunCategoricalVariablesDialog(g_main));
    StopPlaying();
    EXPECT_TRUE(g_saved);
    EXPECT_TRUE(GetVariableSelectFlag(u"Group")) << "Esc changes nothing";
}

} // namespace
