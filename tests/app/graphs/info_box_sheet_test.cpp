// The info box property sheet on the test graph: its tabs with and without
// entries, the page it opens, what each page writes into the working copy,
// Cancel leaving the record byte-equal after edits on pages already left,
// the legend command's single undo step, and the pictures of the pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/info_box_sheet.h"
#include "tests/app/graphs/graph_dialog_fixture.h"
#include "lang/graphs_ids.h"

namespace {

using namespace graph_dialogs_test;

// Gives the byte offset of legend entry i in the record. Entry 0 holds the box title and the group
// lines start at 1, so Entry(5) lies five strides of kLegendEntryBytes past the start.
uint32_t Entry(int32_t i) { return kLegendEntriesOffset + static_cast<uint32_t>(i) * kLegendEntryBytes; }

// Each test starts with a graph window whose legend has a title and three entries. Page, Current
// and Working look into the sheet's own state, which is there only while the sheet is open, so
// tests use them inside the callback given to Run; the finished record is read after Run returns.
class InfoBoxSheet : public GraphDialogTest {
protected:
    void SetUp() override
    {
        GraphDialogTest::SetUp();
        InitInfoBoxSheet();
        window_ = Open();
        SetEntries(3);
    }
    // Stores the count with its sign but fills as many texts as its absolute value: -5 writes the
    // title and Group A to Group E. A smaller count does not erase texts written earlier, so after
    // SetEntries(0) the three from SetUp are still in the record and only the count says there are
    // none.
    void SetEntries(int32_t count)
    {
        GraphRecord& r = Record(window_);
        SetRecordInt32(r, kLegendCountOffset, count);
        SetRecordText(r, Entry(0), kLegendEntryCapacity, WideView(std::u16string_view(u"Groups")));
        for (int32_t i = 1; i <= std::abs(count); ++i) {
            const std::u16string text = u"Group " + std::u16string(1, static_cast<char16_t>(u'A' + i - 1));
            SetRecordText(r, Entry(i), kLegendEntryCapacity, WideView(std::u16string_view(text)));
        }
    }
    // The answer has to be set up before the sheet opens, because the sheet is opened and closed
    // within this one call. The callback runs while it is open, then ok decides between confirming
    // and cancelling. Callbacks may therefore capture locals by reference.
    bool Run(int32_t startPage, std::function<void(HWND)> inside, bool ok)
    {
        Answer(IDD_INFO_BOX_SHEET, std::move(inside), ok);
        return OpenInfoBoxPropertySheet(startPage, window_, GetGraphWindowState(window_));
    }
    static HWND Page() { return OpenInfoBoxSheetState() ? OpenInfoBoxSheetState()->page : nullptr; }
    static int32_t Current() { return OpenInfoBoxSheetState() ? OpenInfoBoxSheetState()->currentPage : -1; }
    // Hands out the sheet's working copy by reference, without the null check of the two helpers
    // above: call it only while the sheet is open, and don't keep the reference past that.
    static GraphRecord& Working() { return OpenInfoBoxSheetState()->working; }
    static std::u16string Text(const GraphRecord& r, uint32_t offset, uint32_t capacity)
    {
        WCHAR text[kLegendFreeTextCapacity] = {};
        GetRecordText(r, offset, capacity, WideSpan(text));
        return text;
    }

    HWND window_ = nullptr;
};

TEST_F(InfoBoxSheet, ABoxWithoutEntriesHasTwoTabsAndARememberedPageFallsBack)
{
    SetEntries(0);
    struct Case {
        int32_t start;
        int32_t page;
        int32_t templateShown;
    };
    // Page 1 of two tabs is the box page; a page 2 has no tab and opens 0.
    const Case cases[] = {{0, 0, IDC_INFO_SHOWN}, {1, 1, IDC_INFO_BORDER_COLOUR}, {2, 0, IDC_INFO_SHOWN}};
    for (const Case& c : cases) {
        // Starting values that no case expects, so a callback that never ran fails the checks
        // below.
        int32_t seen = -1;
        bool shows = false;
        Run(c.start, [&](HWND sheet) {
            EXPECT_EQ(TabCount(sheet), 2);
            EXPECT_EQ(TabTitle(sheet, 0), UiText(IDS_INFO_TAB_GENERAL));
            EXPECT_EQ(TabTitle(sheet, 1), UiText(IDS_INFO_TAB_BOX));
            seen = Current();
            // The page is recognised by a control looked up on it, which ties the tab index to the
            // template really shown.
            shows = GetDlgItem(Page(), c.templateShown) != nullptr;
        }, false);
        EXPECT_EQ(seen, c.page) << c.start;
        EXPECT_TRUE(shows) << c.start;
    }
    // With entries the last page confirmed opens at -1.
    SetEntries(3);
    Run(0, [](HWND sheet) {
        EXPECT_EQ(TabCount(sheet), 3);
        ASSERT_TRUE(SwitchTab(sheet, 2));
    }, true);
    EXPECT_EQ(InfoBoxSheetLastPage, 2);
    int32_t seen = -1;
    Run(-1, [&](HWND) { seen = Current(); }, false);
    EXPECT_EQ(seen, 2);
}

TEST_F(InfoBoxSheet, AReversedCountShowsAsManyEntriesAndTheEditsGoToTheirEntries)
{
    SetEntries(-5);
    Run(1, [](HWND) {
        HWND page = Page();
        // The loop runs on to the maximum, so it also proves that the controls from the sixth
        // entry on are missing.
        for (int32_t i = 1; i <= kLegendMaximumEntries; ++i)
            EXPECT_EQ(GetDlgItem(page, IDC_INFO_FIRST_ENTRY + i - 1) != nullptr, i <= 5) << i;
        EXPECT_EQ(ItemText(page, IDC_INFO_FIRST_ENTRY + 1), u"Group B");
        EXPECT_EQ(SendDlgItemMessageW(page, IDC_INFO_FIRST_ENTRY, EM_GETLIMITTEXT, 0, 0), 46);
        // Control ids count from zero and entries from one: the first id plus 4 edits entry 5,
        // which is read back below.
        SetDlgItemTextW(page, IDC_INFO_FIRST_ENTRY + 4, u"Controls");
        // Sent by hand because a multiline edit gives no EN_CHANGE when its text is set by a
        // message; this way the page's handler runs whatever the edit's style.
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_INFO_FIRST_ENTRY + 4, EN_CHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_INFO_FIRST_ENTRY + 4)));
    }, true);
    EXPECT_EQ(Text(Record(window_), Entry(5), kLegendEntryCapacity), u"Controls");
    EXPECT_EQ(GetRecordInt32(Record(window_), kLegendCountOffset), -5) << "the count and its order stay";
}

TEST_F(InfoBoxSheet, TheGeneralPageHidesTheBoxAndOffersTheFreeTextOnlyInTextMode)
{
    Run(0, [](HWND) {
        HWND page = Page();
        EXPECT_EQ(IsDlgButtonChecked(page, IDC_INFO_SHOWN), BST_CHECKED);
        EXPECT_EQ(ItemText(page, IDC_INFO_TITLE), u"Groups");
        EXPECT_FALSE(Enabled(page, IDC_INFO_FREE_TEXT));
        SetChecked(page, IDC_INFO_SHOWN, false);
        // The tick reaches the working copy at once, before the sheet is confirmed.
        EXPECT_EQ(GetRecordByte(Working(), kLegendHiddenOffset), 1);
        EXPECT_FALSE(Enabled(page, IDC_INFO_FREE_TEXT)) << "still off until text mode";
        SetChecked(page, IDC_INFO_TEXT_MODE, true);
        EXPECT_TRUE(Enabled(page, IDC_INFO_FREE_TEXT));
        SetDlgItemTextW(page, IDC_INFO_FREE_TEXT, u"n = 24");
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_INFO_FREE_TEXT, EN_CHANGE), 0);
        SetDlgItemTextW(page, IDC_INFO_TITLE, u"Arms");
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_INFO_TITLE, EN_CHANGE), 0);
    }, true);
    const GraphRecord& r = Record(window_);
    EXPECT_EQ(GetRecordByte(r, kLegendHiddenOffset), 1);
    EXPECT_EQ(GetRecordByte(r, kLegendTextModeOffset), 1);
    EXPECT_EQ(Text(r, kLegendFreeTextOffset, kLegendFreeTextCapacity), u"n = 24");
    EXPECT_EQ(Text(r, Entry(0), kLegendEntryCapacity), u"Arms");
}

TEST_F(InfoBoxSheet, TheBoxPageWritesItsColoursAndTheWidthAsPositionLessOne)
{
    Run(2, [](HWND) {
        HWND page = Page();
        EXPECT_EQ(SendDlgItemMessageW(page, IDC_INFO_BORDER_COLOUR, CB_GETCOUNT, 0, 0), 44) << "none and 43 colours";
        Choose(page, IDC_INFO_BORDER_COLOUR, 0);
        Choose(page, IDC_INFO_FILL_COLOUR, 6);
        // TBM_SETPOS moves the slider without a scroll notice to the parent, so the position must
        // be picked up at the latest on confirming. Position 12 is stored as 11.
        SendDlgItemMessageW(page, IDC_ELEMENT_LINE_WIDTH, TBM_SETPOS, TRUE, 12);
    }, true);
    const uint8_t* table = GraphStyleTable(Record(window_));
    EXPECT_EQ(table[kInfoBoxBorderColourEntry], 0) << "none";
    EXPECT_EQ(table[kInfoBoxFillColourEntry], 6);
    EXPECT_EQ(table[kInfoBoxBorderWidthEntry], 11);
}

TEST_F(InfoBoxSheet, CancelAfterEditsOnEveryPageLeavesTheRecordByteEqual)
{
    const GraphRecord before = Record(window_);
    EXPECT_FALSE(Run(0, [](HWND sheet) {
        SetChecked(Page(), IDC_INFO_TEXT_MODE, true);
        ASSERT_TRUE(SwitchTab(sheet, 1));
        SetDlgItemTextW(Page(), IDC_INFO_FIRST_ENTRY, u"Changed");
        SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(IDC_INFO_FIRST_ENTRY, EN_CHANGE), 0);
        ASSERT_TRUE(SwitchTab(sheet, 2));
        // This edit is on the page still open at Cancel, while the two before it are on pages
        // already left; neither kind may reach the record.
        Choose(Page(), IDC_INFO_FILL_COLOUR, 9);
    }, false));
    EXPECT_EQ(std::memcmp(before.bytes, Record(window_).bytes, kGraphRecordBytes), 0);
}

TEST_F(InfoBoxSheet, TheLegendCommandTakesOneUndoStep)
{
    GraphWindowState* state = GetGraphWindowState(window_);
    const GraphRecord before = Record(window_);
    // The cancelled run comes first, so that the stack is shown empty before the confirmed run
    // adds its step.
    Answer(IDD_INFO_BOX_SHEET, [](HWND) { SetChecked(Page(), IDC_INFO_SHOWN, false); }, false);
    SendMessageW(window_, kGraphCommandMessage, kCmdInfoBoxSheet, 0);
    EXPECT_FALSE(CanUndoGraph(state->undo));
    Answer(IDD_INFO_BOX_SHEET, [](HWND) { SetChecked(Page(), IDC_INFO_SHOWN, false); }, true);
    SendMessageW(window_, kGraphCommandMessage, kCmdInfoBoxSheet, 0);
    EXPECT_EQ(GetRecordByte(Record(window_), kLegendHiddenOffset), 1);
    EXPECT_EQ(state->changedSinceStored, 1);
    SendMessageW(window_, WM_UNDO, 0, 0);
    EXPECT_EQ(std::memcmp(before.bytes, Record(window_).bytes, kGraphRecordBytes), 0);
    // With the stack empty after a single undo, the confirmed sheet cannot have pushed a second
    // step.
    EXPECT_FALSE(CanUndoGraph(state->undo));
    EXPECT_TRUE(g_notAvailable.empty());
}

TEST_F(InfoBoxSheet, ThePagesLookAsReviewed)
{
    // Fixed colours keep the style page's picture independent of the record's defaults.
    GraphStyleTable(Record(window_))[kInfoBoxBorderColourEntry] = 4;
    GraphStyleTable(Record(window_))[kInfoBoxFillColourEntry] = 0;
    const char* names[] = {"info_box_general_page", "info_box_entries_page", "info_box_style_page"};
    // p is both the start page and the index into names, so the names must stay in tab order; the
    // three entries from SetUp provide the third tab.
    for (int32_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(names[p]);
        Run(p, [&](HWND sheet) {
            // Without focus no caret or focus mark can get into the picture.
            SetFocus(nullptr);
            // RDW_UPDATENOW paints the sheet and its children before the call returns, so the
            // comparison sees a finished window.
            RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            qvtest::ExpectWindowMatchesReference(sheet, Reference(names[p]));
        }, false);
    }
}

} // namespace
