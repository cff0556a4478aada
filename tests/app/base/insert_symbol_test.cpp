// The insert-symbol dialog of the English bundle, run through the dialog
// runner and answered by the headless host's dialog hook.
#include <string>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/insert_symbol.h"
#include "english_strings.h"
#include "lang/base_ids.h"
#include "platform/dialog_testing.h"
#include "platform/gdi_files.h"
#include "platform/host.h"

namespace {

// What the callbacks read from the live dialog, kept for the checks made after the run has ended.
// The defaults -1 and 0 fail the grid checks if the callback never ran.
struct Seen {
    int32_t scrollMax = -1;
    UINT scrollPage = 0;
    bool cellEnabled = true;
    int32_t comboCount = 0;
    std::u16string textEntry;
    std::u16string thirdEntry;
};
// Global because the callbacks capture nothing and so cannot reach the test's locals. SetUp resets
// it for each test.
Seen g_seen;

// Cell ids follow the codes one by one, with first being the code shown in the first cell. With
// first at 0x20, code 0x33 is 19 ids after the first cell.
int32_t CellOfCode(int32_t code, int32_t first) { return IDC_SYMBOL_FIRST_CELL + (code - first); }

class InsertSymbol : public qvtest::EnglishStrings {
protected:
    void SetUp() override
    {
        EnglishStrings::SetUp();
        QvHostSetScreen(1600, 1000, 96);
        // Answers and runner state are cleared before each test, so nothing queued earlier can
        // answer this test's dialog.
        QvClearDialogAnswers();
        ResetDialogRunner();
        g_seen = Seen{};
        // A main window with its MDI client, over which dialogs are laid
        // out.
        main_ = CreateWindowExW(0, u"STATIC", u"Main", WS_POPUP | WS_VISIBLE, 100, 100, 1000, 700, nullptr, nullptr,
                                nullptr, nullptr);
        // The MDICLIENT class takes this structure as its creation parameter: no window menu, and
        // 5000 as the id of the first MDI child.
        CLIENTCREATESTRUCT client{nullptr, 5000};
        CreateWindowExW(0, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 40, 1000, 600, main_, nullptr, nullptr,
                        &client);
        static HWND main;
        // The lambda below can read a static without capturing it. The assignment is separate
        // because an initialiser would run only for the first test in the process.
        main = main_;
        DialogShellServices services{};
        services.MainWindow = [] { return main; };
        SetDialogShellServices(services);
    }
    void TearDown() override
    {
        // The service goes first, so that it cannot hand out a window that is already destroyed.
        SetDialogShellServices({});
        DestroyWindow(main_);
        // A leftover answer means the dialog ended before every step was used. The clearing that
        // follows keeps such a failure out of the next test.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u);
        QvClearDialogAnswers();
        EnglishStrings::TearDown();
    }
    // Returns only when the dialog has closed, so the answers must be queued before the call. True
    // means a choice was made and both arguments were written; after Cancel they keep the caller's
    // values.
    static bool Run(int32_t& code, WCHAR (&face)[kSymbolFaceCapacity])
    {
        return OpenInsertSymbolDialog(nullptr, code, face);
    }
    HWND main_ = nullptr;
};

TEST_F(InsertSymbol, SymbolGridRunsFromF020ToF0FFAndGivesBackEightBitCodes)
{
    QvAnswerDialog(IDD_INSERT_SYMBOL);
    QvAnswerCall(
        [](HWND dialog, void*) {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE | SIF_PAGE;
            GetScrollInfo(GetDlgItem(dialog, IDC_SYMBOL_SCROLL), SB_CTL, &info);
            g_seen.scrollMax = info.nMax;
            g_seen.scrollPage = info.nPage;
            g_seen.comboCount = static_cast<int32_t>(SendDlgItemMessageW(dialog, IDC_SYMBOL_FONT, CB_GETCOUNT, 0, 0));
            WCHAR text[64] = {};
            SendDlgItemMessageW(dialog, IDC_SYMBOL_FONT, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
            g_seen.textEntry = text;
            SendDlgItemMessageW(dialog, IDC_SYMBOL_FONT, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
            g_seen.thirdEntry = text;
            const std::string picture = testing::TempDir() + "insert_symbol.png";
            // RDW_UPDATENOW paints the dialog and its children before the call returns, so the
            // saved picture is complete. No check compares the picture.
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            QvSaveWindowPicture(dialog, std::u16string(picture.begin(), picture.end()).c_str());
        },
        nullptr);
    // Pressing a cell ends the dialog by itself; no OK follows.
    QvAnswerPress(IDC_SYMBOL_FIRST_CELL);
    int32_t code = -1;
    WCHAR face[kSymbolFaceCapacity];
    // Filled with x so that the zero found in the last unit can only come from the dialog.
    for (auto& unit : face) unit = u'x';
    ASSERT_TRUE(Run(code, face));
    // The first cell is 0xF020, and the caller gets its low eight bits, 0x20.
    EXPECT_EQ(code, 0x20);
    EXPECT_EQ(std::u16string(face), u"Symbol");
    EXPECT_EQ(face[kSymbolFaceCapacity - 1], 0) << "zero-filled";
    // 224 codes in rows of 16 (the template's grid): rows 0..13.
    EXPECT_EQ(g_seen.scrollMax, 13);
    EXPECT_GT(g_seen.scrollPage, 0u);
    EXPECT_EQ(g_seen.textEntry, u"(Normal text)");
    EXPECT_EQ(g_seen.thirdEntry, u"Wingdings");
    EXPECT_GE(g_seen.comboCount, 3);
}

TEST_F(InsertSymbol, ScrolledToTheBottomTheLastCellIsTheLastCodeAndCancelKeepsTheCallersValues)
{
    QvAnswerDialog(IDD_INSERT_SYMBOL);
    // Scrolled to the bottom, the last cell of the grid is 0xF0FF.
    QvAnswerCall(
        [](HWND dialog, void*) {
            // The scroll bar's handle goes along as lParam, as it does when the control itself
            // sends the message.
            SendMessageW(dialog, WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_SYMBOL_SCROLL)));
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_POS | SIF_PAGE | SIF_RANGE;
            GetScrollInfo(GetDlgItem(dialog, IDC_SYMBOL_SCROLL), SB_CTL, &info);
            const int32_t visible = static_cast<int32_t>(info.nPage);
            // The page is the number of visible rows, so with 8 rows the last cell would be 8 * 16
            // - 1 = 127 ids after the first.
            const int32_t lastCell = IDC_SYMBOL_FIRST_CELL + visible * 16 - 1;
            g_seen.cellEnabled = IsWindowEnabled(GetDlgItem(dialog, lastCell)) != FALSE;
        },
        nullptr);
    QvAnswerCancel();
    int32_t code = 5;
    WCHAR face[kSymbolFaceCapacity] = {u'k'};
    EXPECT_FALSE(Run(code, face));
    EXPECT_EQ(code, 5) << "Cancel leaves the caller's values";
    EXPECT_EQ(face[0], u'k');
    EXPECT_TRUE(g_seen.cellEnabled);
}

TEST_F(InsertSymbol, TextFontSurrogateCellsAreDisabledAndGiveNothing)
{
    QvAnswerDialog(IDD_INSERT_SYMBOL);
    // Item 0 is the normal text font, whose codes start at 0x20 and go far enough to include the
    // surrogates.
    QvAnswerChooseItem(IDC_SYMBOL_FONT, 0);
    QvAnswerCall(
        [](HWND dialog, void*) {
            // Scroll so that U+D800 is the first cell: row (0xD800 - 0x20) / 16.
            const int32_t row = (0xD800 - 0x20) / 16;
            // The position travels in the high word, which holds 16 bits; row 0xD7E0 / 16 = 3454
            // fits.
            SendMessageW(dialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, row),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_SYMBOL_SCROLL)));
            const int32_t first = 0x20 + row * 16;
            g_seen.cellEnabled = IsWindowEnabled(GetDlgItem(dialog, CellOfCode(0xD800, first))) != FALSE;
            // A click there (as a message) hands back nothing and leaves the
            // dialog open.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(CellOfCode(0xD800, first), BN_CLICKED), 0);
        },
        nullptr);
    // This answer can only be used if the dialog is still open, so it also proves that the click
    // on the disabled cell did not close it.
    QvAnswerPress(IDOK);
    int32_t code = -1;
    WCHAR face[kSymbolFaceCapacity] = {};
    ASSERT_TRUE(Run(code, face));
    EXPECT_FALSE(g_seen.cellEnabled);
    EXPECT_EQ(code, 0) << "OK with no cell chosen";
    EXPECT_EQ(std::u16string(face), u"(Normal text)");
}

TEST_F(InsertSymbol, EnlargingAddsColumnsAndRowsAndTheCodesFollow)
{
    // Static so that the callbacks can use them without captures. The second callback reads the
    // columns that the first one counted.
    static int32_t columns = 0;
    static int32_t rowsBefore = 0;
    static int32_t rowsAfter = 0;
    auto countRows = [](HWND dialog) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_PAGE;
        GetScrollInfo(GetDlgItem(dialog, IDC_SYMBOL_SCROLL), SB_CTL, &info);
        return static_cast<int32_t>(info.nPage);
    };
    QvAnswerDialog(IDD_INSERT_SYMBOL);
    QvAnswerCall(
        [](HWND dialog, void* count) {
            // The row counter arrives through the void pointer, since the callback cannot capture
            // it. The unary plus at the call turns the lambda into the function pointer restored
            // here.
            auto rows = reinterpret_cast<int32_t (*)(HWND)>(count);
            rowsBefore = rows(dialog);
            RECT r{};
            GetWindowRect(dialog, &r);
            SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left + 120, r.bottom - r.top + 80,
                         SWP_NOMOVE | SWP_NOZORDER);
            rowsAfter = rows(dialog);
            RECT first{};
            GetWindowRect(GetDlgItem(dialog, IDC_SYMBOL_FIRST_CELL), &first);
            columns = 0;
            // Walks the ids from the first cell and stops at the first one that lies on another
            // row or does not exist, which leaves the number of cells in the top row.
            for (int id = IDC_SYMBOL_FIRST_CELL; HWND cell = GetDlgItem(dialog, id); ++id) {
                RECT c{};
                GetWindowRect(cell, &c);
                if (c.top != first.top) break;
                ++columns;
            }
        },
        reinterpret_cast<void*>(+countRows));
    QvAnswerCall(
        [](HWND dialog, void*) {
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_SYMBOL_FIRST_CELL + columns, BN_CLICKED), 0);
        },
        nullptr);
    int32_t code = -1;
    WCHAR face[kSymbolFaceCapacity] = {};
    ASSERT_TRUE(Run(code, face));
    EXPECT_GT(columns, 16);
    EXPECT_GT(rowsAfter, rowsBefore);
    // With 19 columns, for example, the second row starts at 0x20 + 19 = 0x33, so the codes run on
    // without a gap.
    EXPECT_EQ(code, 0x20 + columns) << "the first cell of the second row";
}

} // namespace
