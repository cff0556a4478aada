// The recent files at the end of the File menu and the shared popup menu,
// on a started program with the English menus.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/window_kinds.h"
#include "app/shell/application_record.h"
#include "app/shell/menus.h"
#include "app/shell/shared_menus.h"
#include "lang/base_ids.h"
#include "lang/shell_ids.h"
#include "platform/menu.h"
#include "shell_fixture.h"

namespace {

using qvtest::Ui;

// Commands received by RecordingWindow, in order of arrival, each with the window that got it and
// the whole wParam. It is global because a window procedure has no way to reach the test object;
// SetUp empties it so that no test counts another one's commands.
std::vector<std::pair<HWND, WPARAM>> g_commands;

// Notes a command and still hands every message on to DefMDIChildProcW. An MDI child has to end
// there and not in DefWindowProcW, or its activation, sizing and menu handling inside the MDI
// client would not work.
LRESULT CALLBACK RecordingWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) g_commands.push_back({window, wParam});
    return DefMDIChildProcW(window, message, wParam, lParam);
}

// The menu builders read the global AppRecord.RecentFiles and RecentFilesShown, so the fixture
// empties the list before and after each test and puts the count back as it found it.
class SharedMenus : public qvtest::StartedProgram {
protected:
    void SetUp() override
    {
        qvtest::StartedProgram::SetUp();
        // Saved only after the base has run, so that the count put back later is the one in force
        // once the base set-up is over.
        shown_ = RecentFilesShown;
        ClearRecentFiles();
        g_commands.clear();
    }
    void TearDown() override
    {
        ClearRecentFiles();
        RecentFilesShown = shown_;
        qvtest::StartedProgram::TearDown();
    }
    static void ClearRecentFiles()
    {
        // A slot counts as empty when its first character is zero; what stands behind that
        // character need not be wiped.
        for (auto& slot : AppRecord.RecentFiles) slot[0] = 0;
    }
    static void SetRecentFile(uint32_t slot, std::u16string_view path)
    {
        CopyString(WideSpan(AppRecord.RecentFiles[slot]), WideView(path));
    }
    static std::u16string TextAt(HMENU menu, int position)
    {
        // Twice the path capacity, because an item's text carries the number in front and each
        // ampersand doubled. The zeroed buffer makes a position without text read as an empty
        // string.
        WCHAR text[kPathCapacity * 2] = {};
        GetMenuStringW(menu, static_cast<UINT>(position), text, kPathCapacity * 2, MF_BYPOSITION);
        return text;
    }
    static bool IsSeparator(HMENU menu, int position)
    {
        // GetMenuState answers -1 for a position that does not exist, which has the separator bit
        // set too. Callers therefore keep to positions below the item count.
        return (GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_SEPARATOR) != 0;
    }
    // The ids of the menu's items, 0 for a separator.
    static std::vector<UINT> Ids(HMENU menu)
    {
        std::vector<UINT> ids;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(IsSeparator(menu, i) ? 0 : GetMenuItemID(menu, i));
        return ids;
    }
    int32_t shown_ = 9;
};

TEST_F(SharedMenus, NineOfTwelveFilesAreListedWithTheirDigitThenASeparatorAndExit)
{
    // Twelve filled slots, from C:\d\fa.qv1 in slot 0 to C:\d\fl.qv1 in slot 11, so that the limit
    // of nine below really leaves some out.
    for (uint32_t i = 0; i < 12; ++i) SetRecentFile(i, u"C:\\d\\f" + std::u16string(1, u'a' + i) + u".qv1");
    RecentFilesShown = 9;
    BuildRecentFilesMenu();
    // The list starts at kRecentFilesPosition; the 2 are the separator and Exit behind the nine
    // files.
    ASSERT_EQ(GetMenuItemCount(FileMenu), kRecentFilesPosition + 9 + 2);
    for (int i = 0; i < 9; ++i) {
        // The command id carries the slot: slot 0 has ID_FILE_RECENT_FIRST, slot 8 has that plus
        // 8.
        EXPECT_EQ(GetMenuItemID(FileMenu, kRecentFilesPosition + i), static_cast<UINT>(ID_FILE_RECENT_FIRST + i));
        EXPECT_EQ(TextAt(FileMenu, kRecentFilesPosition + i),
                  u"&" + std::u16string(1, u'1' + i) + u" C:\\d\\f" + std::u16string(1, u'a' + i) + u".qv1");
    }
    EXPECT_TRUE(IsSeparator(FileMenu, kRecentFilesPosition + 9));
    EXPECT_EQ(GetMenuItemID(FileMenu, kRecentFilesPosition + 10), static_cast<UINT>(ID_FILE_EXIT));
    EXPECT_EQ(TextAt(FileMenu, kRecentFilesPosition + 10), Ui(IDS_MENU_EXIT));

    RecentFilesShown = 12;
    BuildRecentFilesMenu();
    ASSERT_EQ(GetMenuItemCount(FileMenu), kRecentFilesPosition + 12 + 2) << "a rebuild replaces the list";
    // Position 9 holds slot 9, the tenth file: 'a' + 9 is 'j', and its number 10 comes without the
    // ampersand that marks an access key.
    EXPECT_EQ(TextAt(FileMenu, kRecentFilesPosition + 9), u"10 C:\\d\\fj.qv1") << "no access key from the tenth";
    EXPECT_EQ(GetMenuItemID(FileMenu, kRecentFilesPosition + 11), static_cast<UINT>(ID_FILE_RECENT_FIRST + 11));
}

TEST_F(SharedMenus, WithoutRecentFilesExitStandsAloneAndEmptySlotsAreSkipped)
{
    BuildRecentFilesMenu();
    // With no file listed there is no separator either, so Exit takes the first position of the
    // list.
    ASSERT_EQ(GetMenuItemCount(FileMenu), kRecentFilesPosition + 1);
    EXPECT_EQ(GetMenuItemID(FileMenu, kRecentFilesPosition), static_cast<UINT>(ID_FILE_EXIT));

    // Slots 0 to 2 stay empty. The file moves up to the first position but keeps its slot's id,
    // first + 3, and its slot's number, 4; the count of 3 is file, separator and Exit.
    SetRecentFile(3, u"C:\\x.qv1");
    BuildRecentFilesMenu();
    ASSERT_EQ(GetMenuItemCount(FileMenu), kRecentFilesPosition + 3);
    EXPECT_EQ(GetMenuItemID(FileMenu, kRecentFilesPosition), static_cast<UINT>(ID_FILE_RECENT_FIRST + 3));
    EXPECT_EQ(TextAt(FileMenu, kRecentFilesPosition), u"&4 C:\\x.qv1") << "the number is the slot's";

    // Slot 3 is still filled here, so it is the count of 0 alone that hides the file and its
    // separator.
    RecentFilesShown = 0;
    BuildRecentFilesMenu();
    EXPECT_EQ(GetMenuItemCount(FileMenu), kRecentFilesPosition + 1);
}

TEST_F(SharedMenus, LongPathsShowTheirDriveAndNameAndAnAmpersandShowsAsItself)
{
    // This path of 35 characters is cut to its drive and name, while the next one has no drive
    // letter and keeps only its name. The third, of 10 characters, is shown whole.
    SetRecentFile(0, u"C:\\Users\\u\\Documents\\study\\data.qv1");
    SetRecentFile(1, u"/home/someone/projects/measurements/2026/body.qv1");
    SetRecentFile(2, u"C:\\R&D.qv1");
    RecentFilesShown = 9;
    BuildRecentFilesMenu();
    EXPECT_EQ(TextAt(FileMenu, kRecentFilesPosition), u"&1 C:data.qv1");
    EXPECT_EQ(TextAt(FileMenu, kRecentFilesPosition + 1), u"&2 body.qv1");
    // The doubled mark is how a menu item shows "&" itself: the item reads
    // "3 C:\R&D.qv1".
    EXPECT_EQ(TextAt(FileMenu, kRecentFilesPosition + 2), u"&3 C:\\R&&D.qv1");
}

// One window kind and what its popup must hold. The two lists run in parallel, one entry per menu
// position; a text of 1 is no string id but marks the save-to-Word item, whose expected text is
// put together in the loop.
struct PopupRow
{
    int32_t kind;
    std::vector<UINT> ids;
    std::vector<uint32_t> texts; // 0 for a separator
};

TEST_F(SharedMenus, ThePopupHoldsTheItemsOfTheWindowKind)
{
    // The kinds 5, 0 and -7 have no items. They come after kinds that do, so an empty result also
    // shows that the items of the previous call were removed from the one shared menu.
    const PopupRow rows[] = {
        {kDataWindowKind, {1796, 1797, 0, 1801}, {IDS_POPUP_SAVE, IDS_POPUP_SAVE_AS, 0, IDS_MENU_PRINT_DATA}},
        {kGraphWindowKind,
         {1798, 0, 1801, 0, 1993},
         {IDS_MENU_EXPORT_GRAPH, 0, IDS_MENU_PRINT_GRAPH, 0, IDS_POPUP_RUN_AS_NEW}},
        {kResultsWindowKind,
         {1798, 0, 1801, 0, 1993},
         {IDS_MENU_EXPORT_RESULTS, 0, IDS_MENU_PRINT_RESULTS, 0, IDS_POPUP_RUN_AS_NEW}},
        {kRichTextWindowKind, {1798, 0, 1801}, {IDS_MENU_EXPORT_NOTES, 0, IDS_MENU_PRINT_NOTES}},
        {kCalculatorWindowKind,
         {1798, 2046, 0, 1801},
         {IDS_POPUP_EXPORT_CALCULATION, 1, 0, IDS_POPUP_PRINT_CALCULATION}},
        {5, {}, {}},
        {0, {}, {}},
        {-7, {}, {}},
    };
    HMENU popup = SharedPopupMenu();
    ASSERT_NE(popup, nullptr);
    for (const PopupRow& row : rows) {
        SCOPED_TRACE(row.kind);
        // The answer must be in place before the tracking call, which would otherwise wait for a
        // user's choice; 0 stands for no item chosen.
        QvTestAnswerPopupMenu(0);
        TrackSharedPopupMenu(MainWindow, row.kind, MAKELPARAM(10, 10), false);
        EXPECT_EQ(Ids(popup), row.ids);
        for (size_t i = 0; i < row.texts.size(); ++i) {
            if (row.texts[i] == 0) continue;
            const std::u16string expected =
                row.texts[i] == 1 ? Ui(IDS_SAVE_TO_WORD_WORDS) + u"..." : Ui(row.texts[i]);
            EXPECT_EQ(TextAt(popup, static_cast<int>(i)), expected) << i;
        }
    }
    QvTestAnswerPopupMenu(0);
    TrackSharedPopupMenu(MainWindow, kResultsWindowKind, MAKELPARAM(10, 10), true);
    EXPECT_NE(GetMenuState(popup, 1993, MF_BYCOMMAND) & MF_GRAYED, 0u) << "greyed when the caller asks";
    QvTestAnswerPopupMenu(0);
    // The same request to grey, now for a graph. Both kinds use id 1993 in the same menu, so this
    // also shows that the grey state of the results call before it does not linger.
    TrackSharedPopupMenu(MainWindow, kGraphWindowKind, MAKELPARAM(10, 10), true);
    EXPECT_EQ(GetMenuState(popup, 1993, MF_BYCOMMAND) & MF_GRAYED, 0u) << "only the results window's";
}

// Dispatches what waits in the queue, so that a command posted by the menu reaches its window
// before the test looks. It ends when the queue is empty, or after 50 messages if new ones keep
// coming.
void PumpMessages()
{
    MSG message;
    for (int i = 0; i < 50 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

TEST_F(SharedMenus, ACalculatorGetsItsChosenCommandItselfOtherWindowsThroughTheFrame)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingWindow;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"QvRecordingChild";
    RegisterClassW(&wc);
    HWND child = CreateMDIWindowW(u"QvRecordingChild", u"calculator", WS_VISIBLE, 0, 0, 200, 100, MdiClientWindow,
                                  GetModuleHandleW(nullptr), 0);
    ASSERT_NE(child, nullptr);

    QvTestAnswerPopupMenu(ID_FILE_SAVE_TO_WORD);
    TrackSharedPopupMenu(child, kCalculatorWindowKind, MAKELPARAM(20, 20), false);
    PumpMessages();
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].first, child);
    // For a menu command the low word of wParam is the item's id; the high word is left out of the
    // comparison.
    EXPECT_EQ(LOWORD(g_commands[0].second), ID_FILE_SAVE_TO_WORD);

    // The calculator's command has to go first, or it would be taken for one that the graph call
    // sent.
    g_commands.clear();
    QvTestAnswerPopupMenu(ID_TOOLS_RUN_AS_NEW_ANALYSIS);
    // The window is the same child as before and only the kind differs, so the kind passed in
    // decides who gets the command.
    TrackSharedPopupMenu(child, kGraphWindowKind, MAKELPARAM(20, 20), false);
    PumpMessages();
    EXPECT_TRUE(g_commands.empty()) << "the frame took the command, not the window";
}

} // namespace
