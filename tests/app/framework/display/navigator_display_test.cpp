// The navigator on a real X server (run under Xvfb): the panel beside an
// MDI client in a main window, its folders expanded, kept as a picture for
// a look by eye (QV_SCREENSHOT_DIR, else the test's folder); then another X
// client (xdotool) drags the grip, and the panel and the MDI client change
// their widths together.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/document/notes.h"
#include "app/framework/analysis_types.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"
#include "app/framework/saved_analyses.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "platform/common_controls.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/user.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

namespace {

using qvtest::RunXdotool;

// Builds a bare main window with an MDI client inside, connects the navigator to both through its
// services and settings, and checks where the panel and the client stand before and after a mouse
// drag. The two handles are shared here because the callbacks given to the navigator take no
// fixture pointer. The fixture fills them before the panel is created, and the callbacks and the
// measuring helpers read them from then on.
HWND g_main = nullptr;
HWND g_client = nullptr;

// Runs a fixed number of rounds and checks no condition, so work raised by one round can be
// handled in the next. Where a result may come late, the test uses PumpUntil instead.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QvHostFlush();
        QvHostRunPending();
    }
}

// Widens byte by byte, which is right only for ASCII paths.
std::u16string PicturePath(const char* name)
{
    const std::string path = qvtest::KeptPicturePath(name);
    return std::u16string(path.begin(), path.end());
}

// The MDI client to the right of the panel, as the main window places it.
void PlaceClient(int32_t left, int32_t, int32_t)
{
    // The client area starts at 0, so r.right is its width: with left at 240 in a main window 760
    // wide, the MDI client gets 520.
    RECT r{};
    GetClientRect(g_main, &r);
    MoveWindow(g_client, left, 0, r.right - left, r.bottom, TRUE);
}

int32_t Width(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r.right - r.left;
}
// Converts from screen to main window coordinates, so the main window's own position at 20, 20
// drops out and a panel at its left edge gives 0.
int32_t Left(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(g_main, &corner);
    return corner.x;
}

// Returns void because ASSERT_TRUE needs it; a failure there ends only this helper, not the
// calling test.
void Add(uint32_t type, const char16_t* name)
{
    // Static, so the pointer stored in each item stays valid after the return; all items share
    // this one buffer.
    static uint8_t blob[kTestBlobSize] = {};
    SavedAnalysis item{};
    item.typeId = type;
    // Copies the characters without their terminator, which the zeroed item supplies; the name
    // must therefore be shorter than item.name.
    std::memcpy(item.name, name, std::char_traits<char16_t>::length(name) * sizeof(WCHAR));
    item.blob = blob;
    item.blobSize = kTestBlobSize;
    item.id = NewSavedAnalysisId();
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, item));
}

class NavigatorOnDisplay : public testing::Test {
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }
    void SetUp() override
    {
        // The skip leaves only SetUp, and TearDown still runs, hence the same check there.
        if (!started_) GTEST_SKIP() << "no display (run under xvfb-run)";
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        const std::string shared = std::string(QV_BIN_DIR) + "/qvshared64.dll";
        SharedResourceLibrary = LoadLibraryW(std::u16string(shared.begin(), shared.end()).c_str());
        g_main = CreateWindowExW(0, u"STATIC", u"Main", WS_POPUP | WS_VISIBLE, 20, 20, 760, 520, nullptr, nullptr,
                                 nullptr, nullptr);
        CLIENTCREATESTRUCT data{};
        g_client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 760, 520,
                                   g_main, nullptr, nullptr, &data);
        SetDocumentMdiClient(g_client);
        NavigatorServices services{};
        services.MainWindow = [] { return g_main; };
        services.ResizeMdiClient = PlaceClient;
        SetNavigatorServices(services);
        // The navigator gets pointers to the fixture's members, so the width after a drag can be
        // read back from width_.
        SetNavigatorSettings({&width_, &height_, &sortByType_});
        InitNotesModule();
        NotesFrameworkHooks hooks{};
        hooks.InsertNavigatorTreeItem = InsertNavigatorTreeItem;
        SetNotesFrameworkHooks(hooks);
        InitAnalysisNavigator();
        Settle();
    }
    // The navigator and its items go while the services are still connected. The settings are then
    // cleared because they point into this fixture, and destroying the main window takes the MDI
    // client with it.
    void TearDown() override
    {
        if (!started_) return;
        DestroyAnalysisNavigator();
        ClearNavigator(true);
        CloseAllNotes();
        SetNotesFrameworkHooks({});
        SetNavigatorServices({});
        SetNavigatorSettings({});
        SetDocumentMdiClient(nullptr);
        DestroyWindow(g_main);
        SetUiStringLibrarySource(nullptr);
        if (SharedResourceLibrary) FreeLibrary(SharedResourceLibrary);
        SharedResourceLibrary = nullptr;
        FreeLibrary(english_);
    }
    static bool started_;
    HMODULE english_ = nullptr;
    uint32_t width_ = 240;
    uint32_t height_ = 200;
    uint8_t sortByType_ = 1;
};
bool NavigatorOnDisplay::started_ = false;

TEST_F(NavigatorOnDisplay, StandsBesideTheMdiClientAndItsGripResizesBoth)
{
    Add(60, u"Heights");
    Add(100, u"Heights, normal plot");
    Add(20, u"Mean of weights");
    Add(240, u"Weight on height");
    ASSERT_NE(AddNotesItem(WideView(u"Notes on the study")), nullptr);
    CreateNavigatorPanel(g_main);
    HWND panel = GetNavigatorPanelWindow();
    ASSERT_NE(panel, nullptr);
    HWND tree = Navigator.tree;
    ResetNavigator(false);
    // Each item is expanded before the next visible one is asked for, so children just revealed
    // are visited and expanded too.
    for (HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
         item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE,
                                                         reinterpret_cast<LPARAM>(item)))) {
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    }
    Settle();
    // The condition is never true, so this pumps messages until the limit of 300 runs out.
    qvtest::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Left(panel), 0);
    EXPECT_EQ(Width(panel), 240);
    EXPECT_EQ(Left(g_client), 240);
    EXPECT_TRUE(QvSaveWindowPicture(g_main, PicturePath("navigator_on_display.png").c_str()));

    // Drag the grip 120 pixels to the right.
    RECT r{};
    GetWindowRect(panel, &r);
    // The right edge is exclusive, so this lies just inside the panel: with the edge at 20 + 240 =
    // 260, x is 258.
    const int32_t x = r.right - 2;
    const int32_t y = (r.top + r.bottom) / 2;
    ASSERT_TRUE(RunXdotool({"mousemove", std::to_string(x), std::to_string(y)}));
    Settle();
    ASSERT_TRUE(RunXdotool({"mousedown", "1"}));
    Settle();
    // Stops halfway, so the drag sees a move between press and final position.
    ASSERT_TRUE(RunXdotool({"mousemove", std::to_string(x + 60), std::to_string(y)}));
    Settle();
    ASSERT_TRUE(RunXdotool({"mousemove", std::to_string(x + 120), std::to_string(y)}));
    Settle();
    ASSERT_TRUE(RunXdotool({"mouseup", "1"}));
    // 240 + 120 = 360; the drag must also have ended, since the release may arrive after the last
    // move.
    EXPECT_TRUE(qvtest::PumpUntil([&] { return Width(panel) == 360 && !Navigator.dragging; }, 5000))
        << Width(panel);
    EXPECT_EQ(width_, 360u);
    EXPECT_EQ(Left(g_client), 360);
    Settle();
    qvtest::PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(QvSaveWindowPicture(g_main, PicturePath("navigator_dragged_on_display.png").c_str()));
}

} // namespace
