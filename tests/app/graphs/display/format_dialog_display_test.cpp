// The Format graph dialog on a real X server (run under Xvfb), opened by the
// Format command of the test graph (drawn by the frame painter) and driven by another X client (xdotool) as a
// user would drive it: a colour scheme picked with the keys, the Axes tab
// clicked, an axis end typed, OK clicked; then the same edits cancelled
// after the preview drew them. Pictures of each step and of the graph are
// kept for a look by eye (QV_SCREENSHOT_DIR, else the test's folder).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_window.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "lang/graphs_ids.h"
#include "platform/common_controls.h"
#include "platform/gdiplus.h"
#include "platform/host.h"
#include "platform/user.h"
#include "tests/app/framework/display/dialog_player.h"
#include "tests/app/graphs/framed_test_graph.h"
#include "tests/app/graphs/graph_test_frame.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

namespace {

using namespace dialog_player;

// Set by SetUp and cleared by TearDown once the frame is closed. It is a global so that ShootGraph
// can reach the window without the fixture.
HWND g_graph = nullptr;
// Slots 0 and 1 belong to the run that ends in OK, slot 2 to the cancelled run. They are not
// cleared between tests, so a test may read only the slots its own run fills.
bool g_picturesTaken[3] = {};

// The graph window's client area as the X server shows it.
void ShootGraph(const std::string& name)
{
    QvHostFlush();
    // The condition never holds, so the pump runs its full 300 ms and pending paints are handled
    // before the picture is taken.
    qvtest::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(qvtest::ImportClientArea(g_graph, qvtest::KeptPicturePath(name + ".png"))) << name;
}

FormatGraphState* State() { return OpenFormatGraphState(); }
// Null while no Format dialog is open; Step relies on this to ignore ticks that come before the
// dialog or after it.
HWND Dialog() { return State() ? State()->dialog : nullptr; }
HWND Page() { return State() ? State()->page : nullptr; }

// Clicks the middle of a tab of the dialog.
void ClickTab(int32_t tab)
{
    HWND tabs = GetDlgItem(Dialog(), IDC_GRAPH_SHEET_TABS);
    RECT r{};
    // The tab control answers in its own client coordinates. xdotool's mousemove takes screen
    // coordinates, hence the ClientToScreen call before the click.
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&r));
    POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tabs, &middle);
    PlayKeys({"mousemove", std::to_string(middle.x), std::to_string(middle.y), "click", "1"});
}

// The interface's name for the current graph's scheme, loaded in SetUp. SchemeApplied compares
// against it and ExpectedScheme looks it up in the list.
std::u16string g_startScheme;

// True once the last applied scheme is another than the one the dialog starts on. The names are
// compared without regard to case.
bool SchemeApplied()
{
    return !StringsEqualNoCase(WideView(LastAppliedSchemeName), WideView(std::u16string_view(g_startScheme)));
}
// Reads the dialog's working record, not the graph's own. Without a dialog it gives 0, which
// cannot be mistaken for the 20 that Step waits for.
double WorkingXEnd() { return State() ? ReadGraphAxis(State()->working, GraphAxis::X).end : 0; }

// The user's steps; with `ok` the last one is OK, else Esc after the
// preview showed the edits.
bool g_ok = true;
// The test graph's paint count just before the preview is redrawn with the typed axis. The cancel
// test expects a higher count afterwards.
int32_t g_paintsAtAxis = 0;
TestGraphParameters* g_parameters = nullptr;

// Plays the user as a state machine driven by a timer. A tick looks at the condition of the
// current step and, if it does not hold yet, leaves g_step alone so that a later tick tries again;
// a slow display costs ticks, not a failure. The conditions read the dialog's own state, so input
// is sent only after the effect of the previous input has arrived.
void CALLBACK Step(HWND, UINT, UINT_PTR, DWORD)
{
    // Turns away a tick that arrives while an earlier one is still at work; without it the same
    // step could send its input twice. Each path that sets the flag must reach the line that
    // clears it.
    static bool inside = false;
    if (inside || Dialog() == nullptr) return;
    inside = true;
    ++g_ticks;
    switch (g_step) {
    case 0:
        if (FirstClick(Page(), IDC_SCHEME_NAME, FocusIn(Page(), IDC_SCHEME_NAME))) {
            // Two presses of Down move two places down the list, which is why ExpectedScheme takes
            // the entry at current + 2. Change both together.
            PlayKeys({"key", "--delay", "120", "Down", "Down"});
            ++g_step;
        }
        break;
    case 1:
        if (SchemeApplied()) {
            Settle();
            // The cancelled run makes the same edits, so this picture is taken in the OK run
            // alone.
            if (g_ok) g_picturesTaken[0] = Picture(Dialog(), "format_dialog_1_scheme.png");
            ClickTab(kAxisPage);
            ++g_step;
        }
        break;
    case 2:
        // The index and the page window are both checked, since the next line clicks a control
        // that lives on the page.
        if (State()->pageIndex == kAxisPage && Page() != nullptr) {
            Settle();
            ClickAt(Page(), IDC_AXIS_X_END);
            ++g_step;
        }
        break;
    case 3:
        if (FocusIn(Page(), IDC_AXIS_X_END)) {
            // ctrl+a selects the old number so that the typed 20 replaces it instead of being
            // added to it. Tab then leaves the field, and the next step waits for the value to
            // reach the working record.
            PlayKeys({"key", "--delay", "80", "ctrl+a", "2", "0", "Tab"});
            ++g_step;
        }
        break;
    case 4:
        // An exact comparison is sound here because 20 has an exact double representation.
        if (WorkingXEnd() == 20) {
            Settle();
            // The count is noted before the redraw is forced. RDW_UPDATENOW makes the preview
            // paint before RedrawWindow returns, so the paint falls after the noted count.
            g_paintsAtAxis = g_parameters->paintCount;
            RedrawWindow(GetDlgItem(Dialog(), IDC_FORMAT_PREVIEW), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_UPDATENOW);
            Settle();
            if (g_ok) g_picturesTaken[1] = Picture(Dialog(), "format_dialog_2_axes.png");
            else g_picturesTaken[2] = Picture(Dialog(), "format_dialog_4_before_cancel.png");
            ++g_step;
        }
        break;
    case 5:
        if (g_ok) ClickAt(Dialog(), IDOK);
        else PlayKeys({"key", "Escape"});
        // Moves on to 6, where the switch does nothing more. The tests expect 6, which shows that
        // the closing input was sent and no step was left waiting.
        ++g_step;
        break;
    default: break;
    }
    inside = false;
}

// Builds a framed, maximised graph with the services the dialog needs, and takes it all down again
// after each test. The display host is started once for the suite.
class FormatDialogOnDisplay : public testing::Test {
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token_, &input, nullptr);
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // The source is given the address of the member, so english_ must stay loaded until
        // TearDown has set the source back to null.
        SetUiStringLibrarySource(&english_);
        const std::string shared = std::string(QV_BIN_DIR) + "/qvshared64.dll";
        // The path is widened character by character, which is right for ASCII paths only.
        SharedResourceLibrary = LoadLibraryW(std::u16string(shared.begin(), shared.end()).c_str());
        GraphWindowServices s =
            qvtest::OpenGraphTestFrame({u"STATIC", u"Quorvel format dialog display test", true, 900, 660, 0, 0});
        SetGraphWindowServices(s);
        DialogShellServices shell{};
        shell.MainWindow = [] { return qvtest::GraphTestFrameWindow(); };
        SetDialogShellServices(shell);
        ResetDialogRunner();
        ClearDialogPositions();
        InitGraphWindowModule();
        InitGraphFormatting();
        RegisterBuiltInColourSchemes();
        ResetGraphRecordDefaults();
        NumberFormat = {u'.', 0, u','};
        g_graph = OpenFramedTestGraph(g_parameters);
        ASSERT_NE(g_graph, nullptr);
        SendMessageW(qvtest::GraphTestClient(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(g_graph), 0);
        qvtest::PumpUntil([] { return false; }, 300);
        WCHAR name[kNameCapacity] = {};
        LoadUiString(IDS_SCHEME_CURRENT_GRAPH, WideSpan(name));
        g_startScheme = name;
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped the test, and then there is nothing to
        // take down.
        if (!started_) return;
        // The frame is closed while the services are still installed; they are cleared only after
        // its windows are gone.
        qvtest::CloseGraphTestFrame();
        g_graph = nullptr;
        SetGraphWindowServices({});
        SetDialogShellServices({});
        FreeColourSchemeList();
        ResetGraphRecordDefaults();
        if (SharedResourceLibrary) FreeLibrary(SharedResourceLibrary);
        SharedResourceLibrary = nullptr;
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        GdiplusShutdown(token_);
    }
    // The Format command as the frame's menu sends it, played through.
    void Play(bool ok)
    {
        g_ok = ok;
        // The timer must run before the command is sent: the dialog is played while SendMessageW
        // is still waiting, and StopPlaying follows when it returns.
        StartPlaying(Step);
        SendMessageW(g_graph, kGraphCommandMessage, kCmdFormatGraph, 0);
        StopPlaying();
    }

    static bool started_;
    HMODULE english_ = nullptr;
    ULONG_PTR token_ = 0;
};
bool FormatDialogOnDisplay::started_ = false;

// The scheme two places below the current graph's in the list.
void ExpectedScheme(uint8_t (&table)[kElementStyleTableSize])
{
    ColourSchemeEntry entry{};
    uint32_t current = 0;
    // The walk ends at the first index with no entry. If the name is not found, current stays 0
    // and the scheme at index 2 is returned.
    for (uint32_t i = 0; GetColourSchemeAt(i, entry); ++i)
        if (std::u16string(entry.Name) == g_startScheme) current = i;
    ASSERT_TRUE(GetColourSchemeAt(current + 2, entry));
    std::memcpy(table, entry.Table, kElementStyleTableSize);
    // Bytes 2000 to 2099 are expected to be zero in the graph, whatever the list's entry holds
    // there.
    for (int32_t i = 2000; i < 2100; ++i) table[i] = 0;
}

TEST_F(FormatDialogOnDisplay, ASchemeAndAnAxisChosenByTheUserReachTheGraphOnOk)
{
    GraphWindowState* state = GetGraphWindowState(g_graph);
    ShootGraph("format_dialog_0_graph_before");
    Play(true);
    EXPECT_EQ(g_step, 6) << "every step was played";
    EXPECT_TRUE(g_picturesTaken[0]);
    EXPECT_TRUE(g_picturesTaken[1]);
    const GraphAxisFields x = ReadGraphAxis(*state->graph, GraphAxis::X);
    EXPECT_EQ(x.start, 0);
    EXPECT_EQ(x.end, 20);
    // Only the end was typed; the step and tick count follow from it. From 0 to 20 in steps of 2
    // there are 20 / 2 + 1 = 11 ticks.
    EXPECT_EQ(x.step, 2);
    EXPECT_EQ(x.tickCount, 11);
    uint8_t scheme[kElementStyleTableSize];
    ExpectedScheme(scheme);
    EXPECT_EQ(std::memcmp(GraphStyleTable(*state->graph), scheme, kElementStyleTableSize), 0)
        << "the graph took the scheme picked";
    EXPECT_EQ(state->changedSinceStored, 1);
    EXPECT_TRUE(CanUndoGraph(state->undo));
    ShootGraph("format_dialog_3_graph_after");
}

TEST_F(FormatDialogOnDisplay, CancelAfterThePreviewShowedTheEditsLeavesTheRecordByteEqual)
{
    GraphWindowState* state = GetGraphWindowState(g_graph);
    // A copy by value, taken before the dialog opens, so that the whole record can be compared
    // byte for byte after Escape.
    const GraphRecord before = *state->graph;
    Play(false);
    EXPECT_EQ(g_step, 6) << "every step was played";
    EXPECT_TRUE(g_picturesTaken[2]);
    EXPECT_GT(g_parameters->paintCount, g_paintsAtAxis) << "the preview drew the edits";
    EXPECT_EQ(std::memcmp(before.bytes, state->graph->bytes, kGraphRecordBytes), 0);
    EXPECT_FALSE(CanUndoGraph(state->undo)) << "the command's step was dropped";
    EXPECT_EQ(state->changedSinceStored, 0);
}

} // namespace
