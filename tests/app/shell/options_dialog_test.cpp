// The Options command in a started program, driven through the dialog hook:
// the tree's pages, the work copy that only OK applies, the reset button,
// page values that survive page switches, the regional symbols OK refuses,
// the languages present, and the lack of memory for the work copy.
#include <gtest/gtest.h>

#include <cstddef>
#include <dlfcn.h>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/base/date_time.h"
#include "app/base/environment.h"
#include "app/base/number_format.h"
#include "app/base/settings_key.h"
#include "app/base/temp_paths.h"
#include "app/graphs/colour_schemes.h"
#include "app/shell/application_record.h"
#include "app/shell/context_help.h"
#include "app/shell/help_tables.h"
#include "app/shell/language.h"
#include "app/shell/options_area.h"
#include "app/shell/options_dialog.h"
#include "app/shell/options_file.h"
#include "app/shell/update_check.h"
#include "common/balloons.h"
#include "common/test_folder.h"
#include "common/window_picture.h"
#include "lang/base_ids.h"
#include "lang/shell_ids.h"
#include "platform/common_controls.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/files.h"
#include "platform/menu.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/shell/shell_fixture.h"

// While set, every memory block the program asks for is refused: the
// test program's own ALLOCATE stands before the support library's.
bool g_refuseMemory = false;

// It has the same C name and signature as the library's function, so calls bound by name at run
// time land here first. It either refuses the request or hands it on unchanged.
extern "C" void* ALLOCATE(void** block, int32_t size)
{
    using Allocator = void* (*)(void**, int32_t);
    // RTLD_NEXT searches only the objects after this one, so the lookup finds the library's
    // function and not this one, which would call itself for ever. The lookup happens once, on the
    // first call.
    static const auto library = reinterpret_cast<Allocator>(dlsym(RTLD_NEXT, "ALLOCATE"));
    // A refusal is reported in both ways a caller may look for it: the null return and the null
    // stored through block. The block pointer itself may be null and is tested before it is
    // written.
    if (g_refuseMemory) {
        if (block) *block = nullptr;
        return nullptr;
    }
    return library(block, size);
}

namespace {

namespace fs = std::filesystem;
using qvtest::StartedProgram;

// What a step does with the host and the page shown then.
using Step = std::function<void(HWND host, HWND page)>;

// The steps are kept here because the dialog hook gets only a raw pointer to each one. A deque
// keeps its elements in place when push_back adds more, so the earlier pointers stay valid; a
// vector could move them.
std::deque<Step>& Steps()
{
    static std::deque<Step> steps;
    return steps;
}

// The context is the address of a Step held in Steps(). The page window is asked for when the step
// runs, not when it is queued, because an earlier step may have switched the page.
void RunStep(HWND host, void* context) { (*static_cast<Step*>(context))(host, OptionsPageWindow()); }

// Queues a step and does not run it: the code inside runs later, in queue order, while the dialog
// is open. Whatever a step captures by reference must therefore live until the dialog has closed.
void AddStep(Step step)
{
    Steps().push_back(std::move(step));
    // The address is taken after the step has been moved into the deque. The address of the
    // parameter would dangle as soon as this function returned.
    QvAnswerCall(RunStep, &Steps().back());
}

// Searches depth first: the loop walks the siblings and the recursion goes into each item's
// children before the next sibling is tried. A null item, such as the missing child of a leaf,
// skips the loop and gives null.
HTREEITEM FindPageItem(HWND tree, HTREEITEM item, int32_t page)
{
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        TVITEMW data{};
        data.mask = TVIF_PARAM | TVIF_HANDLE;
        data.hItem = item;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
        // Each tree item carries its page number as its item data, so pages are found by number
        // and not by their translated names.
        if (data.lParam == page) return item;
        auto child = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
        if (HTREEITEM found = FindPageItem(tree, child, page)) return found;
    }
    return nullptr;
}

// Clicks the page's name in the tree.
void ShowPage(int32_t page)
{
    // The page number is captured by value, since ShowPage has returned long before the step runs.
    AddStep([page](HWND host, HWND) {
        HWND tree = GetDlgItem(host, IDC_OPTIONS_TREE);
        auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        HTREEITEM item = FindPageItem(tree, root, page);
        // A failed assertion leaves only this lambda. The steps queued after it still run, on
        // whatever page is shown, so the first failure reported is the one to look at.
        ASSERT_NE(item, nullptr) << "page " << page;
        // Moving the caret selection makes the tree send its selection change notice, as a user's
        // click on the name would.
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    });
}

void Type(int32_t control, const std::u16string& text)
{
    // The step keeps its own copy of the text, so callers may pass temporaries such as the strings
    // built from the case tables.
    AddStep([control, text](HWND, HWND page) { SetDlgItemTextW(page, control, text.c_str()); });
}

void Click(int32_t control, bool check = true)
{
    // BM_SETCHECK only changes the mark and notifies nobody, so the click notice is sent to the
    // page by hand. Neither message clears the other button of a radio pair, which is why the
    // tests switch one off and the other on themselves.
    AddStep([control, check](HWND, HWND page) {
        HWND button = GetDlgItem(page, control);
        SendMessageW(button, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    });
}

void Choose(int32_t control, int index)
{
    AddStep([control, index](HWND, HWND page) {
        // CB_SETCURSEL sends no selection notice to the parent, so a page learns of the choice
        // only when it reads the box. The index counts from 0.
        SendDlgItemMessageW(page, control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    });
}

std::u16string Text(HWND page, int32_t control)
{
    // The buffer starts as zeros, so a control that does not exist reads as an empty string.
    // Longer texts are cut at 599 characters.
    WCHAR text[600] = {};
    GetDlgItemTextW(page, control, text, 600);
    return text;
}

class OptionsDialog : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        // The tests and Snapshot read and write single settings through this key. If it can't be
        // opened, the fatal failure keeps the test body from running.
        ASSERT_TRUE(OpenUserSettingsKey(true));
        // The deque is static and outlives a test, so the steps of the test before are dropped
        // here. It must not be cleared while queued calls still point into it.
        Steps().clear();
    }
    void TearDown() override
    {
        // Memory is given back before the base class closes the program, in case a test ended with
        // the refusal still on.
        g_refuseMemory = false;
        StartedProgram::TearDown();
    }
    // Opens the command with its steps, then presses the button.
    bool Run(int32_t startPage, int button, bool* reset = nullptr)
    {
        // The press is queued behind the steps the test has already added, so it closes the dialog
        // only after they have run. Steps added after Run would come too late.
        QvAnswerPress(button);
        // It starts as true, so a false handed back to the caller can only have been set by the
        // command.
        bool resetRequested = true;
        const bool answer = RunOptionsDialog(startPage, resetRequested);
        if (reset) *reset = resetRequested;
        return answer;
    }
};

// Everything the command could change, to compare before and after.
struct Snapshot {
    // These hold raw copies of whole memory areas, so a change in a field that no test names is
    // noticed as well.
    std::vector<unsigned char> options, schemes, palettes, record;
    int32_t recent, minutes, interfaceLanguage, reportLanguage;
    bool recovery;
    uint8_t systemSymbols;
    WCHAR decimal, list;
    int32_t days, update, splash;
    // The handle stands for the menus' identity: menus that were built again would give the window
    // another handle, even with the same items.
    HMENU menu;

    static Snapshot Take()
    {
        Snapshot s;
        auto bytes = [](const void* at, size_t size) {
            const auto* p = static_cast<const unsigned char*>(at);
            return std::vector<unsigned char>(p, p + size);
        };
        s.options = bytes(&Options, sizeof Options);
        s.schemes = bytes(DisplayColourSchemes, sizeof DisplayColourSchemes);
        s.palettes = bytes(GraphPalettes, sizeof GraphPalettes);
        // The copy ends where WindowPlacement begins. The window placement and whatever follows it
        // in the record are left out of the comparison.
        s.record = bytes(&AppRecord, offsetof(ApplicationRecord, WindowPlacement));
        s.recent = RecentFilesShown;
        s.minutes = AutoRecoveryMinutes;
        s.recovery = AutoRecoveryOn;
        s.interfaceLanguage = InterfaceLanguageCode;
        s.reportLanguage = ReportLanguage;
        s.systemSymbols = UseSystemNumberSymbols;
        s.decimal = CustomDecimalSymbol;
        s.list = CustomListSeparator;
        // -99 marks a value that is absent from the settings, so a test can tell a missing value
        // from a stored one.
        s.days = ReadSettingInt(WideView(u"AutoUpdateDays"), -99);
        s.update = ReadSettingInt(WideView(u"AutoUpdate"), -99);
        s.splash = ReadSettingInt(WideView(u"ShowSplashScreen"), -99);
        s.menu = GetMenu(MainWindow);
        return s;
    }
    // The days, update and splash values are not compared here, because OK writes defaults where
    // they were absent. Tests that care about them compare them on their own.
    void ExpectOptionsEqual(const Snapshot& o) const
    {
        // The areas are compared inside EXPECT_TRUE, so a failure prints the short name and not
        // every byte of both copies.
        EXPECT_TRUE(options == o.options) << "the options area";
        EXPECT_TRUE(schemes == o.schemes) << "the colour schemes";
        EXPECT_TRUE(palettes == o.palettes) << "the graph palettes";
        EXPECT_TRUE(record == o.record) << "the folders and the background";
        EXPECT_EQ(recent, o.recent);
        EXPECT_EQ(minutes, o.minutes);
        EXPECT_EQ(recovery, o.recovery);
        EXPECT_EQ(interfaceLanguage, o.interfaceLanguage);
        EXPECT_EQ(reportLanguage, o.reportLanguage);
        EXPECT_EQ(systemSymbols, o.systemSymbols);
        EXPECT_EQ(decimal, o.decimal);
        EXPECT_EQ(list, o.list);
        EXPECT_EQ(menu, o.menu) << "the menus were not built again";
    }
};

// Each page gets a change before the next one is shown, so the values pass through the work copy.
// The last change is still only on its page when Cancel is pressed, which covers that path too.
TEST_F(OptionsDialog, CancelAfterSeveralPagesChangesNothing)
{
    const Snapshot before = Snapshot::Take();
    QvAnswerDialog(IDD_OPTIONS);
    ShowPage(kOptionsGeneralPage);
    Click(IDC_OPTIONS_SHOW_SPLASH, false);
    Type(IDC_OPTIONS_RECENT_FILES, u"3");
    ShowPage(kOptionsFoldersPage);
    Type(IDC_OPTIONS_RECOVERY_MINUTES, u"33");
    ShowPage(kOptionsUpdatePage);
    Click(IDC_OPTIONS_AUTO_UPDATE, false);
    Type(IDC_OPTIONS_UPDATE_DAYS, u"9");
    ShowPage(kOptionsWorksheetColoursPage);
    Choose(IDC_OPTIONS_GRID_COLOUR, 4);
    ShowPage(kOptionsRegionalPage);
    // The two regional buttons are set one after the other, since Click does not clear the partner
    // of a radio pair.
    Click(IDC_OPTIONS_CUSTOM_REGIONAL);
    Click(IDC_OPTIONS_SYSTEM_REGIONAL, false);
    Type(IDC_OPTIONS_DECIMAL_SYMBOL, u";");
    ShowPage(kOptionsInputPage);
    Click(IDC_OPTIONS_NAME_COMPLETION, false);
    EXPECT_FALSE(Run(-1, IDCANCEL));
    const Snapshot after = Snapshot::Take();
    after.ExpectOptionsEqual(before);
    EXPECT_EQ(after.days, before.days);
    EXPECT_EQ(after.update, before.update);
    EXPECT_EQ(after.splash, before.splash);
}

TEST_F(OptionsDialog, OkWithoutChangesSavesTheFileAndKeepsEveryValue)
{
    // A language never chosen (0) is English, as the page reads it back.
    InterfaceLanguageCode = 0;
    WCHAR file[kPathField] = {};
    GetOptionsFilePath(false, WideSpan(file));
    // With the old file gone, a file found after the run can only have been written by OK.
    DeleteFileW(file);
    const Snapshot before = Snapshot::Take();
    QvAnswerDialog(IDD_OPTIONS);
    // Ten pages are visited, in an order unlike their numbers. Each is filled from the work copy
    // and read back when it is left, so a value that a page does not return as it got it would
    // show up in the comparison.
    for (int32_t page : {0, 11, 10, 9, 4, 1, 8, 5, 2, 3}) ShowPage(page);
    EXPECT_TRUE(Run(0, IDOK));
    Snapshot after = Snapshot::Take();
    after.ExpectOptionsEqual(before);
    EXPECT_EQ(GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES, true) << "the options file was saved";
    // Absent values read as their defaults; OK writes those.
    EXPECT_EQ(after.days, before.days == -99 ? 3 : before.days);
    EXPECT_EQ(after.update, before.update == -99 ? 1 : before.update);
    EXPECT_EQ(after.splash, before.splash == -99 ? 1 : before.splash);
}

TEST_F(OptionsDialog, OkAppliesThePagesAndCorrectsOutOfRangeNumbers)
{
    struct Case {
        const char16_t* recent;
        const char16_t* minutes;
        const char16_t* days;
        int32_t recentStored, minutesStored, daysStored;
    };
    // The recent count is limited to 0 to 20: 35 gives 20 and -4 gives 0, while "x" leaves the 9
    // set before the run. The minutes 0, empty and "abc" all end as 10. For the days, 500 is taken
    // as typed and "abc" ends as the 3 written beforehand.
    const Case cases[] = {
        {u"35", u"0", u"500", 20, 10, 500},
        {u"-4", u"", u"1", 0, 10, 1},
        {u"x", u"abc", u"abc", 9, 10, 3},
        {u"7", u"45", u"356", 7, 45, 356},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recent, c.recent + std::char_traits<char16_t>::length(c.recent)));
        // The count and the days are set again for each case, because the run before has changed
        // them. The minutes are not, so a case placed after the one with 45 would start from 45.
        RecentFilesShown = 9;
        WriteSettingInt(WideView(u"AutoUpdateDays"), 3);
        QvAnswerDialog(IDD_OPTIONS);
        ShowPage(kOptionsGeneralPage);
        Type(IDC_OPTIONS_RECENT_FILES, c.recent);
        Click(IDC_OPTIONS_SHOW_SPLASH, false);
        ShowPage(kOptionsFoldersPage);
        Click(IDC_OPTIONS_AUTO_RECOVERY, true);
        Type(IDC_OPTIONS_RECOVERY_MINUTES, c.minutes);
        ShowPage(kOptionsUpdatePage);
        Type(IDC_OPTIONS_UPDATE_DAYS, c.days);
        ShowPage(kOptionsInputPage);
        Click(IDC_OPTIONS_NAME_COMPLETION, false);
        EXPECT_TRUE(Run(0, IDOK));
        EXPECT_EQ(RecentFilesShown, c.recentStored);
        EXPECT_EQ(AutoRecoveryMinutes, c.minutesStored);
        EXPECT_TRUE(AutoRecoveryOn);
        EXPECT_EQ(ReadSettingInt(WideView(u"AutoUpdateDays"), -1), c.daysStored);
        // The default passed is true, so false proves that OK really stored the value.
        EXPECT_FALSE(ReadSettingBool(WideView(u"ShowSplashScreen"), true));
        EXPECT_EQ(Options.NameCompletionOn, 0);
    }
}

// Counts the frame's palette messages.
WNDPROC g_frameProcedure = nullptr;
int g_paletteMessages = 0;
// Every message is passed on to the frame's former procedure, so the program behaves as usual
// while it is counted.
LRESULT CALLBACK CountingFrame(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == 32810) ++g_paletteMessages;
    return CallWindowProcW(g_frameProcedure, window, message, wParam, lParam);
}

// Clicks the swatch and takes the colour in the colour dialog.
void PickColour(int32_t swatch, const char16_t* red, const char16_t* green, const char16_t* blue)
{
    // Only the pointers are captured, so the three texts must outlive the queued step; the callers
    // pass string literals.
    AddStep([=](HWND, HWND page) {
        // The colour dialog's answers are queued inside the step, before the click, because
        // SendMessageW does not return until the page has handled the click and that dialog with
        // it.
        QvAnswerDialog(QV_DIALOG_CHOOSE_COLOR);
        QvAnswerSetText(COLOR_RED, red);
        QvAnswerSetText(COLOR_GREEN, green);
        QvAnswerSetText(COLOR_BLUE, blue);
        QvAnswerPress(IDOK);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(swatch, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, swatch)));
    });
}

TEST_F(OptionsDialog, OnlyAChangedPaletteTellsTheFrame)
{
    // The frame's procedure is replaced for the length of the test and put back at its end, before
    // the fixture closes the program.
    g_frameProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingFrame)));
    // Contrast mode 1 uses the second palette and any other mode the first. The checks must look
    // at the same one that the page edits.
    GraphPalette& palette = GraphPalettes[ContrastMode == 1 ? 1 : 0];
    struct Case {
        const char* what;
        int32_t page;
        int32_t swatch;
        int messages;
    };
    // Both cases change a colour, yet only the second should send a message. The swatch at first +
    // 5 edits palette entry 5, which is checked after the loop.
    const Case cases[] = {
        {"a report colour", kOptionsReportColoursPage, IDC_OPTIONS_WARNING_COLOUR, 0},
        {"a palette colour", kOptionsGraphColoursPage, IDC_OPTIONS_FIRST_SWATCH + 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_paletteMessages = 0;
        QvAnswerDialog(IDD_OPTIONS);
        ShowPage(c.page);
        PickColour(c.swatch, u"10", u"20", u"30");
        EXPECT_TRUE(Run(-1, IDOK));
        EXPECT_EQ(g_paletteMessages, c.messages);
    }
    // Both runs ended with OK, so both colours must still be there: the second run must not undo
    // what the first one stored.
    EXPECT_EQ(CurrentDisplayScheme().ReportColours[2], RGB(10, 20, 30));
    EXPECT_EQ(palette[5], RGB(10, 20, 30));
    // The default palette puts the standard colours back.
    g_paletteMessages = 0;
    QvAnswerDialog(IDD_OPTIONS);
    ShowPage(kOptionsGraphColoursPage);
    AddStep([](HWND, HWND page) {
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_OPTIONS_DEFAULT_PALETTE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_OPTIONS_DEFAULT_PALETTE)));
    });
    EXPECT_TRUE(Run(-1, IDOK));
    EXPECT_EQ(g_paletteMessages, 1);
    EXPECT_EQ(palette[5], GetDefaultPaletteColour(5));
    SetWindowLongPtrW(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProcedure));
}

TEST_F(OptionsDialog, TheStartPageIsRememberedForTheNextCommand)
{
    struct Seen {
        int32_t page = -1;
        int32_t helpId = 0;
        bool shown = false;
    };
    Seen first, second;
    // The step writes into the caller's Seen by reference, so first and second are declared
    // outside and outlive both runs.
    auto look = [](Seen& seen) {
        AddStep([&seen](HWND, HWND page) {
            seen.page = LastOptionsPageShown();
            seen.helpId = CurrentHelpId;
            // The check-now button belongs to the update page, so finding it proves that the page
            // window itself was made, not just that the number was recorded.
            seen.shown = page && GetDlgItem(page, IDC_OPTIONS_CHECK_NOW) != nullptr;
        });
    };
    QvAnswerDialog(IDD_OPTIONS);
    look(first);
    // The first run names its start page and ends with Cancel; the second passes -1, which asks
    // for the page shown last. The page is thus remembered even when the options are refused.
    EXPECT_FALSE(Run(kOptionsUpdatePage, IDCANCEL));
    QvAnswerDialog(IDD_OPTIONS);
    look(second);
    EXPECT_FALSE(Run(-1, IDCANCEL));
    for (const Seen* seen : {&first, &second}) {
        EXPECT_EQ(seen->page, kOptionsUpdatePage);
        EXPECT_EQ(seen->helpId, kOptionsUpdateHelpId);
        EXPECT_TRUE(seen->shown) << "the automatic-update page";
    }
}

TEST_F(OptionsDialog, TheResetButtonClosesAsOkAndAppliesNothing)
{
    const int32_t recent = RecentFilesShown;
    QvAnswerDialog(IDD_OPTIONS);
    ShowPage(kOptionsGeneralPage);
    Type(IDC_OPTIONS_RECENT_FILES, u"2");
    AddStep([](HWND, HWND page) {
        HWND button = GetDlgItem(page, IDC_OPTIONS_RESET_ALL);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_OPTIONS_RESET_ALL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    });
    // No button press is queued, because the reset button must close the dialog by itself.
    // RunOptionsDialog is called directly for that reason, with reset false so that true must come
    // from the dialog.
    bool reset = false;
    EXPECT_TRUE(RunOptionsDialog(-1, reset));
    EXPECT_TRUE(reset);
    // The 2 typed before the click was only in the page, so the count must still be the old one.
    EXPECT_EQ(RecentFilesShown, recent);
}

// The frame asks before it resets: No keeps the program and the options,
// Yes closes it and forgets the options file.
TEST_F(OptionsDialog, TheFrameAsksBeforeTheResetCloses)
{
    WCHAR file[kPathField] = {};
    GetOptionsFilePath(false, WideSpan(file));
    // A file must exist first, or its absence after Yes would prove nothing.
    ASSERT_TRUE(SaveOptionsFile());
    const Step reset = [](HWND, HWND page) {
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_OPTIONS_RESET_ALL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_OPTIONS_RESET_ALL)));
    };
    // No must come first: it leaves the program running for the second round, while Yes closes the
    // main window.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        // Clearing the list lets each round expect exactly one message box.
        qvtest::SeenBoxes().clear();
        QvAnswerDialog(IDD_OPTIONS);
        ShowPage(kOptionsGeneralPage);
        AddStep(reset);
        qvtest::AnswerBox(answer);
        RunOptionsCommand(MainWindow);
        QvHostRunPending();
        ASSERT_EQ(qvtest::SeenBoxes().size(), 1u);
        EXPECT_EQ(qvtest::SeenBoxes()[0], qvtest::Ui(IDS_KEEP_CHANGED_OPTIONS_QUESTION));
        const bool kept = GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(kept, answer == IDNO) << "the options file";
        // The null test comes first because the handle may have been cleared when the window
        // closed.
        EXPECT_EQ(MainWindow != nullptr && IsWindow(MainWindow), answer == IDNO) << "the program";
    }
}

TEST_F(OptionsDialog, AFolderChosenOnPageFourSurvivesAVisitToPageNine)
{
    const std::string folder = qvtest::ConfigFolder() + "/chosen data";
    fs::create_directories(folder);
    // Widening byte by byte is right for ASCII paths only.
    const std::u16string wide(folder.begin(), folder.end());
    std::u16string shown;
    QvAnswerDialog(IDD_OPTIONS);
    ShowPage(kOptionsFoldersPage);
    // A folder row is selected first, because the change button works on the selected row. Row 0
    // is the data folder, as the checks at the end show.
    AddStep([](HWND, HWND page) { SendDlgItemMessageW(page, IDC_OPTIONS_FOLDER_LIST, LB_SETCURSEL, 0, 0); });
    AddStep([wide](HWND, HWND page) {
        QvAnswerDialog(QV_DIALOG_BROWSE_FOLDER);
        QvAnswerSetText(edt1, wide.c_str());
        QvAnswerPress(IDOK);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_OPTIONS_CHANGE_FOLDER, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_OPTIONS_CHANGE_FOLDER)));
    });
    // Leaving for another page and coming back forces the folder list to be filled again, so the
    // row read next comes from the work copy and not from the old list box.
    ShowPage(kOptionsRegionalPage);
    ShowPage(kOptionsFoldersPage);
    AddStep([&shown](HWND, HWND page) {
        WCHAR line[600] = {};
        SendDlgItemMessageW(page, IDC_OPTIONS_FOLDER_LIST, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
        shown = line;
    });
    EXPECT_TRUE(Run(-1, IDOK));
    // The text is searched, not compared whole, since a row may hold more than the path.
    EXPECT_NE(shown.find(wide), std::u16string::npos) << "row 1 shows the chosen folder";
    EXPECT_EQ(std::u16string(AppRecord.DefaultDataFolder), wide);
    EXPECT_EQ(std::u16string(AppRecord.DocumentFolder), wide) << "the current data folder follows";
}

TEST_F(OptionsDialog, TheSystemsSymbolsAreShownGreyedAndBecomeTheCustomOnes)
{
    QvSetLocaleValue(LOCALE_SDECIMAL, u",");
    QvSetLocaleValue(LOCALE_SLIST, u";");
    UseSystemNumberSymbols = 1;
    // The custom symbols start as 0, so the comma and semicolon found at the end must have come
    // from the system's values.
    CustomDecimalSymbol = 0;
    CustomListSeparator = 0;
    struct Seen {
        std::u16string decimal, list;
        bool decimalEnabled = true, listEnabled = true;
    } seen;
    QvAnswerDialog(IDD_OPTIONS);
    ShowPage(kOptionsRegionalPage);
    // This look is queued before the two clicks, so it sees the edits while the system's symbols
    // are still in use and the edits are greyed.
    AddStep([&seen](HWND, HWND page) {
        seen.decimal = Text(page, IDC_OPTIONS_DECIMAL_SYMBOL);
        seen.list = Text(page, IDC_OPTIONS_LIST_SEPARATOR);
        seen.decimalEnabled = IsWindowEnabled(GetDlgItem(page, IDC_OPTIONS_DECIMAL_SYMBOL));
        seen.listEnabled = IsWindowEnabled(GetDlgItem(page, IDC_OPTIONS_LIST_SEPARATOR));
    });
    Click(IDC_OPTIONS_SYSTEM_REGIONAL, false);
    Click(IDC_OPTIONS_CUSTOM_REGIONAL);
    EXPECT_TRUE(Run(-1, IDOK));
    EXPECT_EQ(seen.decimal, u",");
    EXPECT_EQ(seen.list, u";");
    EXPECT_FALSE(seen.decimalEnabled);
    EXPECT_FALSE(seen.listEnabled);
    EXPECT_EQ(UseSystemNumberSymbols, 0) << "the options file keeps 0 for the custom symbols";
    EXPECT_EQ(CustomDecimalSymbol, u',');
    EXPECT_EQ(CustomListSeparator, u';');
}

TEST_F(OptionsDialog, OkRefusesSymbolsThatCouldBeReadAsPartOfANumber)
{
    struct Case {
        const char16_t* decimal;
        const char16_t* list;
        bool accepted;
        int32_t faultAt;
    };
    // A decimal symbol may not be a digit, a sign, the exponent letter or a blank. A list
    // separator may not be a sign or equal the decimal symbol; when both are commas the separator
    // is named as the fault. The apostrophe shows that unusual symbols are still accepted.
    const Case cases[] = {
        {u"5", u";", false, IDC_OPTIONS_DECIMAL_SYMBOL},
        {u"+", u";", false, IDC_OPTIONS_DECIMAL_SYMBOL},
        {u"e", u";", false, IDC_OPTIONS_DECIMAL_SYMBOL},
        {u" ", u";", false, IDC_OPTIONS_DECIMAL_SYMBOL},
        {u",", u"-", false, IDC_OPTIONS_LIST_SEPARATOR},
        {u",", u",", false, IDC_OPTIONS_LIST_SEPARATOR},
        {u"'", u";", true, 0},
        {u"", u";", true, 0}, // an emptied edit is the system's symbol
    };
    // Each case runs twice: with OK pressed on the regional page, and from the general page, where
    // the dialog has to go back to the fault.
    for (bool leavePage : {false, true}) {
        for (const Case& c : cases) {
            // The trace needs a printable name, so a blank is written as a word and the empty text
            // as 0.
            SCOPED_TRACE(std::u16string(c.decimal) == u" " ? "blank" : std::string(1, char(c.decimal[0] ? c.decimal[0] : '0')));
            SCOPED_TRACE(leavePage ? "OK from page 0" : "OK on page 9");
            // The symbols are set again each time, because an accepted case stores its own.
            CustomDecimalSymbol = u'.';
            CustomListSeparator = u',';
            struct Seen {
                bool open = false, balloon = false, onPage9 = false, focusOnFault = false;
            } seen;
            QvAnswerDialog(IDD_OPTIONS);
            ShowPage(kOptionsRegionalPage);
            Click(IDC_OPTIONS_SYSTEM_REGIONAL, false);
            Click(IDC_OPTIONS_CUSTOM_REGIONAL);
            Type(IDC_OPTIONS_DECIMAL_SYMBOL, c.decimal);
            Type(IDC_OPTIONS_LIST_SEPARATOR, c.list);
            if (leavePage) ShowPage(kOptionsGeneralPage);
            // OK is queued before the look. If OK is refused, the dialog stays open and the look
            // runs; if it is accepted, the dialog closes and seen.open stays false.
            QvAnswerPress(IDOK);
            const int32_t faultAt = c.faultAt;
            AddStep([&seen, faultAt](HWND, HWND page) {
                seen.open = true;
                HWND balloon = qvtest::FindBalloon();
                seen.balloon = balloon != nullptr;
                // The balloon is removed here, so the next case can't find this one and take it
                // for its own.
                if (balloon) DestroyWindow(balloon);
                seen.onPage9 = LastOptionsPageShown() == kOptionsRegionalPage && page &&
                               GetDlgItem(page, IDC_OPTIONS_DECIMAL_SYMBOL) != nullptr;
                seen.focusOnFault = page && GetFocus() == GetDlgItem(page, faultAt);
            });
            // After a refusal this closes the dialog, which would otherwise stay open.
            QvAnswerCancel();
            bool reset = false;
            RunOptionsDialog(-1, reset);
            // When OK was accepted, the look and the Cancel are still queued. They must go before
            // the next case: they would answer its dialog, and the look refers to a seen that no
            // longer exists.
            QvClearDialogAnswers();
            EXPECT_EQ(seen.open, !c.accepted);
            if (c.accepted) {
                WCHAR system[4] = {};
                GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, system, 4);
                // An emptied edit falls back to the first character of the system's decimal
                // symbol, read here from the same locale setting.
                EXPECT_EQ(CustomDecimalSymbol, c.decimal[0] ? c.decimal[0] : system[0]);
                EXPECT_EQ(CustomListSeparator, c.list[0]);
            } else {
                EXPECT_TRUE(seen.balloon);
                EXPECT_TRUE(seen.onPage9) << "the page of the fault is shown first";
                EXPECT_TRUE(seen.focusOnFault);
                EXPECT_EQ(CustomDecimalSymbol, u'.') << "Cancel after the refusal keeps the old ones";
            }
        }
    }
}

TEST_F(OptionsDialog, TheLanguageListsHoldTheLibrariesPresent)
{
    const std::string folder = qvtest::ConfigFolder() + "/program/";
    fs::create_directories(folder + "lang");
    // Exactly two libraries are put into a folder of the test's own, so the item counts don't
    // depend on what else has been built.
    fs::copy_file(QV_BIN_DIR "/lang/quorvel_en64.dll", folder + "lang/quorvel_en64.dll",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(QV_GERMAN_TEST_BUNDLE, folder + "lang/quorvel_de64.dll", fs::copy_options::overwrite_existing);
    SetLanguageFolder(WideView(std::u16string(folder.begin(), folder.end())));
    struct Seen {
        LRESULT interfaceItems = 0, reportItems = 0;
        std::u16string interfaceShown, secondName;
    } seen;
    QvAnswerDialog(IDD_OPTIONS);
    ShowPage(kOptionsLanguagesPage);
    AddStep([&seen](HWND, HWND page) {
        seen.interfaceItems = SendDlgItemMessageW(page, IDC_OPTIONS_INTERFACE_LANGUAGE, CB_GETCOUNT, 0, 0);
        seen.reportItems = SendDlgItemMessageW(page, IDC_OPTIONS_REPORT_LANGUAGE, CB_GETCOUNT, 0, 0);
        seen.interfaceShown = Text(page, IDC_OPTIONS_INTERFACE_LANGUAGE);
        WCHAR name[100] = {};
        SendDlgItemMessageW(page, IDC_OPTIONS_REPORT_LANGUAGE, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(name));
        seen.secondName = name;
    });
    // Item 1 is German, as the name read by the step before confirms. Only the report language is
    // changed; the interface language is left as it is.
    Choose(IDC_OPTIONS_REPORT_LANGUAGE, 1);
    EXPECT_TRUE(Run(-1, IDOK));
    SetLanguageFolder(WideView(u""));
    EXPECT_EQ(seen.interfaceItems, 2);
    EXPECT_EQ(seen.reportItems, 2);
    EXPECT_EQ(seen.interfaceShown, qvtest::Ui(IDS_LANGUAGE_ENGLISH));
    EXPECT_EQ(seen.secondName, qvtest::Ui(IDS_LANGUAGE_GERMAN));
    // The list position and the stored code differ: item 1 is stored as code 6.
    EXPECT_EQ(ReportLanguage, 6) << "a changed report language alone is applied";
    EXPECT_EQ(ReadSettingInt(WideView(u"ReportsLanguage"), -1), 6);
}

TEST_F(OptionsDialog, TheAutomaticGridColourIsTheFirstItem)
{
    // -1 stands for the automatic colour. The number colour list has no such item, so there the
    // index is the colour itself: 12 is item 12.
    CurrentDisplayScheme().GridColour = -1;
    CurrentDisplayScheme().NumberColour = 12;
    struct Seen {
        // -9 can't come from the list box messages, whose error value is -1, so it would show that
        // the step did not run.
        LRESULT grid = -9, gridItems = 0, number = -9, numberItems = 0;
    } seen;
    QvAnswerDialog(IDD_OPTIONS);
    ShowPage(kOptionsWorksheetColoursPage);
    AddStep([&seen](HWND, HWND page) {
        seen.grid = SendDlgItemMessageW(page, IDC_OPTIONS_GRID_COLOUR, CB_GETCURSEL, 0, 0);
        seen.gridItems = SendDlgItemMessageW(page, IDC_OPTIONS_GRID_COLOUR, CB_GETCOUNT, 0, 0);
        seen.number = SendDlgItemMessageW(page, IDC_OPTIONS_NUMBER_COLOUR, CB_GETCURSEL, 0, 0);
        seen.numberItems = SendDlgItemMessageW(page, IDC_OPTIONS_NUMBER_COLOUR, CB_GETCOUNT, 0, 0);
    });
    Choose(IDC_OPTIONS_GRID_COLOUR, 3);
    EXPECT_TRUE(Run(-1, IDOK));
    EXPECT_EQ(seen.grid, 0);
    // The grid list holds the automatic item and 16 standard colours, one more than the number
    // list. Choosing item 3 therefore stores colour 2.
    EXPECT_EQ(seen.gridItems, 17);
    EXPECT_EQ(seen.number, 12);
    EXPECT_EQ(seen.numberItems, 16);
    EXPECT_EQ(CurrentDisplayScheme().GridColour, 2) << "item k is standard colour k - 1";
}

// Each page sets its help id and has a topic page, and the control
// descriptions of its help table name controls of the page and have texts.
TEST_F(OptionsDialog, EachPageHasItsHelp)
{
    // Each pair gives a page number and the help id the page must set. The numbers don't follow
    // one another, so a new page needs its own row here.
    const struct {
        int32_t page, helpId;
    } pages[] = {{0, 701}, {1, 702}, {8, 703}, {2, 704}, {3, 705}, {4, 706}, {9, 753}, {10, 754}, {5, 755}, {11, 821}};
    // Faults are collected while the dialog is open and reported after it has closed, so one bad
    // page does not hide the others.
    std::vector<std::string> faults;
    QvAnswerDialog(IDD_OPTIONS);
    for (const auto& p : pages) {
        ShowPage(p.page);
        const int32_t helpId = p.helpId;
        AddStep([helpId, &faults](HWND, HWND page) {
            const std::string at = "help id " + std::to_string(helpId);
            if (CurrentHelpId != helpId) faults.push_back(at + ": the page set " + std::to_string(CurrentHelpId));
            WCHAR topic[kPathField] = {};
            if (!GetHelpTopicFile(helpId, WideSpan(topic))) faults.push_back(at + ": no topic");
            DialogHelpTable table{};
            FillDialogHelpTable(helpId, table);
            int described = 0;
            for (const DialogHelpPair& pair : table.pairs) {
                // Unused rows of the table and controls marked as having no description are
                // skipped and not counted.
                if (pair.control == 0 || pair.description == kNoDescription) continue;
                ++described;
                if (!GetDlgItem(page, pair.control)) faults.push_back(at + ": no control " + std::to_string(pair.control));
                if (qvtest::Ui(DescriptionStringId(pair.description)).empty())
                    faults.push_back(at + ": no text for " + std::to_string(pair.description));
            }
            // Without this count, an empty table would pass, since the loop above would find
            // nothing to complain about.
            if (described == 0) faults.push_back(at + ": no descriptions");
        });
    }
    EXPECT_FALSE(Run(-1, IDCANCEL));
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    WCHAR topic[kPathField] = {};
    EXPECT_TRUE(GetHelpTopicFile(kWhatsNewHelpId, WideSpan(topic)));
    EXPECT_EQ(std::u16string(topic), u"autoupdate.htm");
}

// The host with the graph colours and the worksheet colours, as the user
// sees them on a normal display, as reviewed once.
TEST_F(OptionsDialog, TheColourPagesLookAsReviewed)
{
    for (const auto& [page, file] : {std::pair{kOptionsGraphColoursPage, "options_graph_colours.png"},
                                     std::pair{kOptionsWorksheetColoursPage, "options_worksheet_colours.png"}}) {
        SCOPED_TRACE(file);
        // The path is built as a string of its own because a lambda can't capture a structured
        // binding before C++20.
        const std::string reference = std::string(QV_TEST_DATA_DIR "/") + file;
        QvAnswerDialog(IDD_OPTIONS);
        ShowPage(page);
        AddStep([reference](HWND host, HWND) {
            // RDW_UPDATENOW makes the host and its children paint before the call returns, so the
            // picture does not catch a half-drawn page.
            RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            qvtest::ExpectWindowMatchesReference(host, reference);
        });
        EXPECT_FALSE(Run(-1, IDCANCEL));
    }
}

TEST_F(OptionsDialog, WithoutMemoryForTheWorkCopyNothingOpens)
{
    qvtest::AnswerBox(IDOK);
    // The refusal covers just this one call. Left on, it would also hit whatever the program
    // allocates later.
    g_refuseMemory = true;
    // reset starts as true, so the false expected below must have been set by the failing call.
    bool reset = true;
    const bool answer = RunOptionsDialog(-1, reset);
    g_refuseMemory = false;
    EXPECT_FALSE(answer);
    EXPECT_FALSE(reset);
    ASSERT_EQ(qvtest::SeenBoxes().size(), 1u) << "the out-of-memory message";
    UINT failed[4] = {};
    // No answer for the options dialog was queued, so a dialog that was made after all would have
    // found none.
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "no dialog was made";
}

} // namespace
