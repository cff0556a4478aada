// The Format graph dialog on the test graph, answered through the dialog
// test hook: which page each opening code shows, what OK writes and Cancel
// leaves, the preview drawing a copy of its own, the five pages' rules,
// the axis checks with their balloons, the save-scheme dialog, and the
// pictures of the pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/framework/script_settings.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/rich_text.h"
#include "common/balloons.h"
#include "tests/app/graphs/graph_dialog_fixture.h"
#include "lang/worksheet_ids.h"
#include "lang/graphs_ids.h"

namespace {

using namespace graph_dialogs_test;

// The dialog tests open a graph window, queue an answer for the modal dialog and then run it, so
// their inner code runs in a callback while the dialog is up, and the checks after the call see
// what OK or Cancel left. The pages edit a working copy of the record, reached through
// OpenFormatGraphState, and the window's record takes it over on OK. The scheme list, the default
// tables, the remembered axis settings and the preview switch are shared beyond one dialog, and
// some of them change even on Cancel. The axis rules and the font size rule are also called
// directly, without a window.
class FormatDialog : public GraphDialogTest {
protected:
    // Runs the dialog through the window's Format command (one undo step
    // when confirmed) or directly with the opening code.
    bool Run(HWND window, int32_t openingPage, std::function<void(HWND)> inside, bool ok)
    {
        // The answer has to be queued first, because the next call is modal and returns only once
        // the dialog has closed.
        Answer(IDD_FORMAT_GRAPH, std::move(inside), ok);
        return ShowFormatGraphDialog(openingPage, window, RenderGraph, 0);
    }
    // The state exists only while the dialog is open, so this gives null and PageIndex gives -1
    // outside a callback.
    static HWND Page() { return OpenFormatGraphState() ? OpenFormatGraphState()->page : nullptr; }
    static int32_t PageIndex() { return OpenFormatGraphState() ? OpenFormatGraphState()->pageIndex : -1; }
    // There is no null check here, so call it only from inside a callback.
    static GraphRecord& Working() { return OpenFormatGraphState()->working; }
};

TEST_F(FormatDialog, EachOpeningCodeShowsItsPageAndZeroTheOneLastConfirmed)
{
    HWND window = Open();
    // The opening code is not the tab's index: 3 opens the label page, the third tab, and 2 the
    // axis page, the fourth. All rows are cancelled, so code 0 still finds the colour page after
    // the label and axis pages were shown.
    struct Case {
        int32_t code;
        int32_t page;
    };
    // 0 and any other code: the page last confirmed, 0 after start-up.
    const Case cases[] = {{1, kColourPage}, {3, kLabelPage}, {2, kAxisPage}, {0, kColourPage}, {7, kColourPage}};
    for (const Case& c : cases) {
        int32_t seen = -1;
        Run(window, c.code, [&](HWND dialog) {
            seen = PageIndex();
            EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_GRAPH_SHEET_TABS, TCM_GETCURSEL, 0, 0), c.page);
            EXPECT_EQ(TabCount(dialog), 5);
        }, false);
        EXPECT_EQ(seen, c.page) << c.code;
    }
    // OK on the font page makes it the one code 0 opens.
    Run(window, 0, [](HWND dialog) { ASSERT_TRUE(SwitchTab(dialog, kFontPage)); }, true);
    int32_t seen = -1;
    // This run only looks at the page and is cancelled, so it does not itself change which page is
    // remembered.
    Run(window, 0, [&](HWND) { seen = PageIndex(); }, false);
    EXPECT_EQ(seen, kFontPage);
}

TEST_F(FormatDialog, TheTabsAreTitledInTheirOrder)
{
    HWND window = Open();
    Run(window, 1, [](HWND dialog) {
        const uint32_t titles[] = {IDS_FORMAT_TAB_COLOURS, IDS_FORMAT_TAB_OPTIONS, IDS_FORMAT_TAB_LABELS,
                                   IDS_FORMAT_TAB_AXES, IDS_FORMAT_TAB_FONT};
        for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(TabTitle(dialog, i), UiText(titles[i])) << i;
    }, false);
}

// The preview draws a copy: whatever the pages did, Cancel leaves the
// window's record as it was, byte for byte, and the window's cached
// picture is the window's own.
TEST_F(FormatDialog, CancelAfterThePreviewDrewTheEditsLeavesTheRecordByteEqual)
{
    HWND window = Open();
    GraphWindowState* state = GetGraphWindowState(window);
    // Painting now makes sure that the cached picture is up to date before its handle is noted
    // below.
    UpdateWindow(window);
    // This is a copy of the record by value, so later edits in the window cannot change what it is
    // compared with.
    const GraphRecord before = Record(window);
    const HBITMAP cache = state->cacheBitmap;
    int32_t previewPaints = 0;
    Answer(IDD_FORMAT_GRAPH, [&](HWND dialog) {
        HWND preview = GetDlgItem(dialog, IDC_FORMAT_PREVIEW);
        // The count is taken before the first edit, so every paint the edits cause is included in
        // the difference below.
        const int32_t paints = parameters_->paintCount;
        Choose(Page(), IDC_SCHEME_NAME, 1);
        ASSERT_TRUE(SwitchTab(dialog, kLabelPage));
        TypeAndLeave(Page(), IDC_LABEL_TITLE, u"A new title");
        ASSERT_TRUE(SwitchTab(dialog, kAxisPage));
        TypeAndLeave(Page(), IDC_AXIS_X_END, u"20");
        // RDW_UPDATENOW paints before the call returns; without it the paint could still be
        // pending when the count is read.
        RedrawWindow(preview, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        previewPaints = parameters_->paintCount - paints;
        EXPECT_EQ(std::memcmp(before.bytes, Record(window).bytes, kGraphRecordBytes), 0) << "while the dialog is open";
        EXPECT_NE(std::memcmp(before.bytes, Working().bytes, kGraphRecordBytes), 0) << "the working copy changed";
    }, false);
    // The dialog is opened directly here and not through the window's command, so the entry for
    // the whole record is pushed by hand beforehand. Cancel must leave the bytes alone with that
    // entry in place too.
    PushGraphUndo(state->undo, kUndoWholeRecord, nullptr, state->graph);
    EXPECT_FALSE(ShowFormatGraphDialog(0, window, RenderGraph, 0));
    EXPECT_GT(previewPaints, 0) << "the preview was drawn";
    EXPECT_EQ(std::memcmp(before.bytes, Record(window).bytes, kGraphRecordBytes), 0);
    // Handles are compared, not pixels: a picture that was thrown away and built again would show
    // as a different bitmap.
    EXPECT_EQ(state->cacheBitmap, cache) << "the window's picture is untouched";
}

TEST_F(FormatDialog, TheCommandTakesOneUndoStepOnOkAndNoneOnCancel)
{
    HWND window = Open();
    GraphWindowState* state = GetGraphWindowState(window);
    const GraphRecord before = Record(window);
    Answer(IDD_FORMAT_GRAPH, [](HWND dialog) {
        ASSERT_TRUE(SwitchTab(dialog, kLabelPage));
        TypeAndLeave(Page(), IDC_LABEL_X_TITLE, u"Weeks");
    }, false);
    // SendMessageW returns only after the command has run its modal dialog, so the undo state can
    // be read on the next line.
    SendMessageW(window, kGraphCommandMessage, kCmdFormatGraph, 0);
    EXPECT_FALSE(CanUndoGraph(state->undo));
    EXPECT_EQ(state->changedSinceStored, 0);

    Answer(IDD_FORMAT_GRAPH, [](HWND dialog) {
        ASSERT_TRUE(SwitchTab(dialog, kLabelPage));
        TypeAndLeave(Page(), IDC_LABEL_X_TITLE, u"Weeks");
    }, true);
    SendMessageW(window, kGraphCommandMessage, kCmdFormatGraph, 0);
    EXPECT_EQ(state->changedSinceStored, 1);
    WCHAR text[kLabelTextCapacity] = {};
    // The label is stored with its formatting, so the typed word is compared only after conversion
    // back to plain text.
    GetRecordText(Record(window), kLabelText2Offset, kLabelTextCapacity, WideSpan(text));
    EXPECT_TRUE(IsRichText(WideView(text))) << "a typed label is kept as rich text";
    WCHAR plain[kLabelTextCapacity] = {};
    RichTextToPlainText(WideView(text), WideSpan(plain));
    EXPECT_EQ(std::u16string(plain), u"Weeks");
    SendMessageW(window, WM_UNDO, 0, 0);
    EXPECT_EQ(std::memcmp(before.bytes, Record(window).bytes, kGraphRecordBytes), 0) << "one step undoes it all";
    // Nothing is left after a single undo, so OK pushed exactly one entry.
    EXPECT_FALSE(CanUndoGraph(state->undo));
    EXPECT_TRUE(g_notAvailable.empty());
}

TEST_F(FormatDialog, TheAxesCommandOpensTheAxisPage)
{
    HWND window = Open();
    int32_t seen = -1;
    // The answer cancels the dialog; the page index is noted while it is open because the state is
    // gone afterwards.
    Answer(IDD_FORMAT_GRAPH, [&](HWND) { seen = PageIndex(); }, false);
    SendMessageW(window, kGraphCommandMessage, kCmdFormatAxes, 0);
    EXPECT_EQ(seen, kAxisPage);
}

// OK keeps what the user set for new graphs too: the font, the text size
// and the four option bytes.
TEST_F(FormatDialog, OkWritesTheRecordAndTheDefaultsOfNewGraphs)
{
    HWND window = Open();
    Run(window, 0, [](HWND dialog) {
        ASSERT_TRUE(SwitchTab(dialog, kFrameOptionsPage));
        SetChecked(Page(), IDC_FRAME_THOUSANDS, true);
        SetChecked(Page(), IDC_FRAME_POWERS_OF_TEN, true);
        ASSERT_TRUE(SwitchTab(dialog, kFontPage));
        SetWindowTextW(GetDlgItem(Page(), IDC_FONT_FACE), u"DejaVu Serif");
        // Setting the text from code does not move the focus, so the notification by which the
        // page takes up a typed face is sent by hand.
        SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(IDC_FONT_FACE, CBN_KILLFOCUS), 0);
        SetChecked(Page(), IDC_FONT_SHADOW, true);
        SetChecked(Page(), IDC_FONT_BOLD, true);
    }, true);
    const GraphRecord& r = Record(window);
    LOGFONTW font{};
    GetRecordFont(r, kGraphFontOffset, font);
    EXPECT_EQ(std::u16string(font.lfFaceName), u"DejaVu Serif");
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(GetRecordByte(r, kThousandsSeparatorsOffset), 1);
    EXPECT_EQ(GetRecordByte(r, kPowerOfTenLabelsOffset), 1);
    EXPECT_EQ(std::u16string(GetDefaultGraphFont().lfFaceName), u"DejaVu Serif");
    const GraphRecordDefaults& d = GetGraphRecordDefaults();
    EXPECT_EQ(d.textShadow, 1);
    EXPECT_EQ(d.thousandsSeparators, 1);
    EXPECT_EQ(d.powerOfTenLabels, 1);
    // The default keeps only the low 16 bits of the record's size, hence the mask.
    EXPECT_EQ(d.textSize, GetRecordInt32(r, kTextSizeOffset) & 0xFFFF);
}

// Drawing the preview item ourselves: a graph inside a black frame, or a
// white box in the frame with the preview off.
TEST_F(FormatDialog, WithThePreviewOffTheBoxIsWhiteInItsBlackFrame)
{
    HWND window = Open();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        Run(window, 1, [&](HWND dialog) {
            // CheckDlgButton sends no click notification, so both the drawing and the value kept
            // at the end have to come from the button's own state.
            CheckDlgButton(dialog, IDC_FORMAT_PREVIEW_ON, on ? BST_CHECKED : BST_UNCHECKED);
            HWND preview = GetDlgItem(dialog, IDC_FORMAT_PREVIEW);
            RECT client{};
            GetClientRect(preview, &client);
            HDC screen = GetDC(preview);
            HDC dc = CreateCompatibleDC(screen);
            // The bitmap is made from the screen's device: one made from the new memory device
            // would be monochrome and could not show the graph's colours.
            HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
            HGDIOBJ old = SelectObject(dc, bitmap);
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_STATIC;
            item.CtlID = IDC_FORMAT_PREVIEW;
            item.hwndItem = preview;
            item.hDC = dc;
            item.rcItem = client;
            SendMessageW(dialog, WM_DRAWITEM, IDC_FORMAT_PREVIEW, reinterpret_cast<LPARAM>(&item));
            // The frame is probed at half height on the left and right edges, and has to be there
            // with the preview on and off.
            EXPECT_EQ(GetPixel(dc, 0, client.bottom / 2), RGB(0, 0, 0));
            EXPECT_EQ(GetPixel(dc, client.right - 1, client.bottom / 2), RGB(0, 0, 0));
            int32_t white = 0, all = 0;
            // Every third pixel is sampled, starting two pixels in so that the frame is not
            // counted. The inner loop's step also counts the samples, so white equals all only if
            // no sample has another colour.
            for (int32_t y = 2; y < client.bottom - 2; y += 3)
                for (int32_t x = 2; x < client.right - 2; x += 3, ++all)
                    if (GetPixel(dc, x, y) == RGB(255, 255, 255)) ++white;
            EXPECT_EQ(white == all, !on) << "the graph is drawn only with the preview on";
            // A bitmap still selected into a device cannot be deleted, so the old object goes back
            // first.
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
            ReleaseDC(preview, screen);
        }, false);
        // The dialog was cancelled, yet the switch keeps its new value: it is not part of the
        // graph's record.
        EXPECT_EQ(FormatPreviewOn, on ? 1 : 0) << "the switch is kept";
    }
}

// --- the colour scheme page -----------------------------------------------

int32_t CountNamed(const std::u16string& name)
{
    // The list is walked by index until the lookup reports no further entry. The comparison minds
    // the case, so "Mine" and "MINE" would be counted as different names.
    int32_t n = 0;
    ColourSchemeEntry entry{};
    for (uint32_t i = 0; GetColourSchemeAt(i, entry); ++i)
        if (std::u16string(entry.Name) == name) ++n;
    return n;
}

TEST_F(FormatDialog, OpeningTheColourPageTwiceKeepsOneEntryOfEachReservedName)
{
    HWND window = Open();
    // The second opening meets the list as the first one left it, so a reserved name added without
    // a look for the existing entry would be counted twice below.
    for (int32_t i = 0; i < 2; ++i) {
        Run(window, 1, [](HWND) {
            HWND combo = GetDlgItem(Page(), IDC_SCHEME_NAME);
            WCHAR text[kColourSchemeNameCapacity] = {};
            GetWindowTextW(combo, text, kColourSchemeNameCapacity);
            EXPECT_EQ(std::u16string(text), UiText(IDS_SCHEME_CURRENT_GRAPH)) << "the graph's own colours";
        }, false);
    }
    EXPECT_EQ(CountNamed(UiText(IDS_SCHEME_CURRENT_GRAPH)), 1);
    EXPECT_EQ(CountNamed(UiText(IDS_SCHEME_DEFAULT_COLOURS)), 1);
}

TEST_F(FormatDialog, ASchemeAppliedTwiceRedrawsThePreviewOnce)
{
    HWND window = Open();
    const std::u16string blue = UiText(IDS_SCHEME_COLOUR_BLUE);
    Run(window, 1, [&](HWND dialog) {
        HWND page = Page();
        HWND preview = GetDlgItem(dialog, IDC_FORMAT_PREVIEW);
        const LRESULT item = SendDlgItemMessageW(page, IDC_SCHEME_NAME, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(blue.c_str()));
        // A failed search returns CB_ERR, which is negative, and would otherwise be passed on as
        // an item index.
        ASSERT_GE(item, 0);
        uint8_t scheme[kElementStyleTableSize];
        ASSERT_TRUE(FindColourScheme(blue.c_str(), kColourSchemeNameCapacity, scheme));
        int32_t paints = parameters_->paintCount;
        for (int32_t pass = 0; pass < 2; ++pass) {
            // Clearing the pending area means that only an invalidation caused by the choice can
            // lead to a paint.
            ValidateRect(preview, nullptr);
            Choose(page, IDC_SCHEME_NAME, static_cast<int32_t>(item));
            // There is no RDW_INVALIDATE here on purpose: the call paints only what is already
            // invalid. The first pass therefore counts one paint, and the second, which applies
            // the scheme already shown, none.
            RedrawWindow(preview, nullptr, nullptr, RDW_UPDATENOW);
            EXPECT_EQ(parameters_->paintCount - paints, pass == 0 ? 1 : 0) << "pass " << pass;
            paints = parameters_->paintCount;
            // The comparison covers entries 7 to 106. It leaves out the first seven, among them
            // entry 1 with the frame bits and entry 4 with the table's version.
            EXPECT_EQ(std::memcmp(GraphStyleTable(Working()) + 7, scheme + 7, 100), 0) << "the scheme's colours";
        }
    }, false);
}

TEST_F(FormatDialog, SavingColoursKeepsThemUnderTheNameAndReplacesAnExistingOne)
{
    HWND window = Open();
    Run(window, 1, [](HWND) {
        GraphStyleTable(Working())[8] = 17;
        // The inner dialog is modal as well, so its answer is queued before the click that opens
        // it.
        Answer(IDD_SAVE_COLOUR_SCHEME, [](HWND save) { SetDlgItemTextW(save, IDC_SCHEME_SAVE_NAME, u"Mine"); }, true);
        Click(Page(), IDC_SCHEME_SAVE);
        // The second save stores a different value, so the table found at the end tells which of
        // the two saves it came from.
        GraphStyleTable(Working())[8] = 23;
        Answer(IDD_SAVE_COLOUR_SCHEME, [](HWND save) {
            // The list offers every name but the current graph's.
            EXPECT_EQ(SendDlgItemMessageW(save, IDC_SCHEME_SAVE_NAME, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(UiText(IDS_SCHEME_CURRENT_GRAPH).c_str())),
                      CB_ERR);
            EXPECT_NE(SendDlgItemMessageW(save, IDC_SCHEME_SAVE_NAME, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(u"Mine")),
                      CB_ERR);
            // Only the case differs from the name saved before, and this must replace that entry,
            // not add a second one.
            SetDlgItemTextW(save, IDC_SCHEME_SAVE_NAME, u"MINE");
        }, true);
        Click(Page(), IDC_SCHEME_SAVE);
        WCHAR shown[kColourSchemeNameCapacity] = {};
        GetDlgItemTextW(Page(), IDC_SCHEME_NAME, shown, kColourSchemeNameCapacity);
        EXPECT_EQ(std::u16string(shown), u"Mine") << "the name saved is selected, in its first spelling";
        // An empty name keeps the dialog open: it ends for want of answers.
        Answer(IDD_SAVE_COLOUR_SCHEME, [](HWND save) { SetDlgItemTextW(save, IDC_SCHEME_SAVE_NAME, u""); }, true);
        EXPECT_EQ(SaveColourSchemeDialog(OpenFormatGraphState()->dialog), -1);
    }, false);
    // The lookup below ignores case too; its length of 5 is the four letters and the terminating
    // zero.
    uint8_t table[kElementStyleTableSize];
    ASSERT_TRUE(FindColourScheme(u"mine", 5, table));
    EXPECT_EQ(table[8], 23) << "replaced without a question";
    EXPECT_EQ(CountNamed(u"Mine"), 1);
}

TEST_F(FormatDialog, DeletingAndRestoringSchemes)
{
    HWND window = Open();
    const std::u16string white = UiText(IDS_SCHEME_COLOUR_WHITE);
    Run(window, 1, [&](HWND) {
        HWND page = Page();
        // The name is written into the field and not chosen from the list, so the button has to
        // act on the text it finds there.
        SetDlgItemTextW(page, IDC_SCHEME_NAME, white.c_str());
        Click(page, IDC_SCHEME_DELETE);
        EXPECT_EQ(CountNamed(white), 0);
        SetDlgItemTextW(page, IDC_SCHEME_NAME, u"No such scheme");
        // No scheme has this name, and the click must pass without removing anything.
        Click(page, IDC_SCHEME_DELETE);
        Click(page, IDC_SCHEME_RESTORE);
        // Restoring brings the deleted built-in scheme back exactly once.
        EXPECT_EQ(CountNamed(white), 1);
        GraphStyleTable(Working())[7] = 12;
        Click(page, IDC_SCHEME_MAKE_DEFAULT);
    }, false);
    // The dialog was cancelled, so the edit to the working copy is lost, but the default made from
    // it stays, both in the table and in the list's entry of default colours.
    EXPECT_EQ(DefaultStyleTables[0][7], 12) << "the default follows the button at once";
    uint8_t table[kElementStyleTableSize];
    ASSERT_TRUE(FindColourScheme(UiText(IDS_SCHEME_DEFAULT_COLOURS).c_str(), kColourSchemeNameCapacity, table));
    EXPECT_EQ(table[7], 12);
}

// --- the frame options page --------------------------------------------------

TEST_F(FormatDialog, TheFrameOptionsWriteTheirBitsAndTheInsetGuardsTheAxisOffset)
{
    HWND window = Open();
    // Entry 1 of the style table holds the frame options as bits. It starts with the inset alone,
    // which is the condition for the axis offset to be available.
    GraphStyleTable(Record(window))[1] = kFrameInsetBit;
    SetRecordByte(Record(window), kAxisOffsetOffset, 1);
    Run(window, 0, [](HWND dialog) {
        ASSERT_TRUE(SwitchTab(dialog, kFrameOptionsPage));
        HWND page = Page();
        EXPECT_TRUE(Enabled(page, IDC_FRAME_AXIS_OFFSET));
        EXPECT_EQ(IsDlgButtonChecked(page, IDC_FRAME_AXIS_OFFSET), BST_CHECKED);
        SetChecked(page, IDC_FRAME_INSET, false);
        // Clearing the inset disables the offset at once, while the dialog is open.
        EXPECT_FALSE(Enabled(page, IDC_FRAME_AXIS_OFFSET));
        SetChecked(page, IDC_FRAME_GRID_LINES, true);
        SetChecked(page, IDC_FRAME_OPEN_AXES, true);
    }, true);
    // Equality and not a bit test: the inset bit must be gone and no other bit may have been set.
    EXPECT_EQ(GraphStyleTable(Record(window))[1], kFrameGridLinesBit | kFrameOpenAxesBit);
    EXPECT_EQ(GetRecordByte(Record(window), kAxisOffsetOffset), 1) << "unchecking the inset keeps the offset";

    HWND blandAltman = Open(90);
    GraphStyleTable(Record(blandAltman))[1] = kFrameGridLinesBit;
    Run(blandAltman, 0, [](HWND dialog) {
        ASSERT_TRUE(SwitchTab(dialog, kFrameOptionsPage));
        // On this graph type the option cannot be changed, but the box still shows the bit that
        // the record holds.
        EXPECT_FALSE(Enabled(Page(), IDC_FRAME_GRID_LINES));
        EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_FRAME_GRID_LINES), BST_CHECKED) << "shown with its state";
    }, false);
}

// --- the label page -----------------------------------------------------------------

TEST_F(FormatDialog, TheLabelPageFollowsTheGraphTypeAndTheFocusItem)
{
    // Type 170 gets captions of its own for all three fields and type 1830 has no editable Y
    // title. The focus item picks the field that starts with the focus: 2 the X title, 3 the Y
    // title and 0 the graph title.
    struct Case {
        int32_t graphType;
        int32_t focusItem;
        int32_t focused;
        bool yTitleEnabled;
        const char16_t* firstCaption;
    };
    const Case cases[] = {
        {1, 0, IDC_LABEL_TITLE, true, u"Graph &title:"},
        {1, 2, IDC_LABEL_X_TITLE, true, u"Graph &title:"},
        {1, 3, IDC_LABEL_Y_TITLE, true, u"Graph &title:"},
        {170, 0, IDC_LABEL_TITLE, true, u"Vertical axis"},
        {1830, 0, IDC_LABEL_TITLE, false, u"Graph &title:"},
    };
    for (const Case& c : cases) {
        // Type and focus item make one number for the failure message: type 1 with item 2 shows as
        // 12, and type 170 with item 0 as 1700.
        SCOPED_TRACE(c.graphType * 10 + c.focusItem);
        HWND window = Open(c.graphType);
        Answer(IDD_FORMAT_GRAPH, [&](HWND) {
            HWND page = Page();
            EXPECT_EQ(GetFocus(), GetDlgItem(page, c.focused));
            // The page tracks the focused field itself, so that it still knows it when a format
            // button is pressed; it has to agree with the real focus from the start.
            EXPECT_EQ(FocusedLabelEdit, GetDlgItem(page, c.focused));
            EXPECT_EQ(Enabled(page, IDC_LABEL_Y_TITLE), c.yTitleEnabled);
            EXPECT_EQ(ItemText(page, IDC_LABEL_TITLE_CAPTION), c.firstCaption);
            if (c.graphType == 170) {
                EXPECT_EQ(ItemText(page, IDC_LABEL_X_CAPTION), UiText(IDS_LABEL_FIRST_SAMPLE));
                EXPECT_EQ(ItemText(page, IDC_LABEL_Y_CAPTION), UiText(IDS_LABEL_SECOND_SAMPLE));
            }
            WCHAR className[32] = {};
            GetClassNameW(GetDlgItem(page, IDC_LABEL_TITLE), className, 32);
            EXPECT_EQ(std::u16string(className), u"RICHEDIT50W") << "the template's field was replaced";
        }, false);
        // Run is not used here because it passes 0 as the focus item.
        ShowFormatGraphDialog(kOpenLabelPage, window, RenderGraph, c.focusItem);
    }
}

TEST_F(FormatDialog, ABoldButtonBoldsTheSelectionAndShowsPressedForBoldText)
{
    HWND window = Open();
    Run(window, kOpenLabelPage, [](HWND) {
        HWND page = Page();
        HWND title = GetDlgItem(page, IDC_LABEL_TITLE);
        // Characters 0 to 4 are the word "Test" of "Test graph"; the rest stays plain for the
        // checks that follow.
        SendMessageW(title, EM_SETSEL, 0, 4);
        Click(page, IDC_LABEL_BOLD);
        EXPECT_TRUE(IsLabelButtonPressed(page, IDC_LABEL_BOLD));
        // A selection inside the bold part shows the button pressed, one
        // outside it released.
        SendMessageW(title, EM_SETSEL, 6, 8);
        // The buttons are brought up to date by a direct call, so the check does not depend on a
        // selection notification arriving.
        UpdateLabelFormatButtons(page, title);
        EXPECT_FALSE(IsLabelButtonPressed(page, IDC_LABEL_BOLD));
        SendMessageW(title, EM_SETSEL, 1, 2);
        UpdateLabelFormatButtons(page, title);
        EXPECT_TRUE(IsLabelButtonPressed(page, IDC_LABEL_BOLD));
        // The raised part, "Te", lies inside the bold word, so the stored text must carry both
        // kinds of formatting at once.
        SendMessageW(title, EM_SETSEL, 0, 2);
        Click(page, IDC_LABEL_SUPERSCRIPT);
        UpdateLabelFormatButtons(page, title);
        EXPECT_TRUE(IsLabelButtonPressed(page, IDC_LABEL_SUPERSCRIPT));
        EXPECT_FALSE(IsLabelButtonPressed(page, IDC_LABEL_SUBSCRIPT));
    }, true);
    WCHAR text[kLabelTextCapacity] = {};
    GetRecordText(Record(window), kLabelText1Offset, kLabelTextCapacity, WideSpan(text));
    const std::u16string stored(text);
    EXPECT_NE(stored.find(u"\\b"), std::u16string::npos) << "bold is stored";
    EXPECT_NE(stored.find(u"\\up"), std::u16string::npos) << "the offset is stored";
    WCHAR plain[kLabelTextCapacity] = {};
    RichTextToPlainText(WideView(text), WideSpan(plain));
    // The formatting may add control words but no characters: the plain text is still the original
    // title.
    EXPECT_EQ(std::u16string(plain), u"Test graph");
}

// A label that lost its formatting for its length is shown to the user
// before the dialog closes: the first OK stays on the page with the notice,
// the second closes, and every character is kept.
TEST_F(FormatDialog, ALabelKeptAsPlainTextIsToldBeforeTheDialogCloses)
{
    HWND window = Open();
    std::u16string typed;
    for (int i = 0; i < 150; ++i) typed += static_cast<char16_t>(u'a' + i % 26);
    bool shown = false;
    // The steps are queued one by one, since the first OK is expected not to close the dialog:
    // edit, press OK, look at the notice, press OK again.
    QvAnswerDialog(IDD_FORMAT_GRAPH);
    qvtest::AnswerCall([&](HWND) {
        HWND page = Page();
        HWND title = GetDlgItem(page, IDC_LABEL_TITLE);
        SetWindowTextW(title, typed.c_str());
        // Every other character is made bold. That gives 75 separate bold runs, each with control
        // words of its own, which makes the formatted text far longer than the 150 characters.
        for (int i = 0; i < 150; i += 2) {
            SendMessageW(title, EM_SETSEL, static_cast<WPARAM>(i), i + 1);
            ApplyLabelFormatButton(title, IDC_LABEL_BOLD, true);
        }
        // Text set from code does not count as an edit by the user, so the field is marked as
        // modified by hand before it is told that it lost the focus.
        SendMessageW(title, EM_SETMODIFY, TRUE, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_LABEL_TITLE, EN_KILLFOCUS), reinterpret_cast<LPARAM>(title));
        shown = TakeBalloon(page, IDC_LABEL_TITLE, IDS_LABEL_STORED_AS_PLAIN_TEXT).matches;
    });
    QvAnswerPress(IDOK);
    QvAnswerCall([](HWND, void*) {
        EXPECT_NE(OpenFormatGraphState(), nullptr) << "the first OK stays";
        EXPECT_NE(qvtest::FindBalloon(), nullptr) << "with the notice";
        // The notice is removed so that the second OK meets a page without one.
        DropBalloons();
    }, nullptr);
    QvAnswerPress(IDOK);
    EXPECT_TRUE(ShowFormatGraphDialog(kOpenLabelPage, window, RenderGraph, 0));
    EXPECT_TRUE(shown) << "told at once, when the field was left";
    WCHAR text[kLabelTextCapacity] = {};
    GetRecordText(Record(window), kLabelText1Offset, kLabelTextCapacity, WideSpan(text));
    // The stored text equals the typed one directly, without conversion: the formatting was
    // dropped and no character was lost.
    EXPECT_EQ(std::u16string(text), typed);
}

// --- the axis page -----------------------------------------------------------------

struct AxisCase {
    const char* name;
    // The Youden rows use type 260, which refuses a reversed axis that type 1 accepts and stores
    // with a negative step.
    int32_t graphType;
    // The entries are kept as text, exactly as typed, so that empty fields, words and numbers too
    // large for a double can be rows as well.
    const char16_t* start;
    const char16_t* end;
    const char16_t* step;
    const char16_t* minor;
    // The page's answer; the balloon's string and control when it refuses.
    bool accepted;
    // Both this and the control are 0 in accepted rows, where no balloon is expected.
    uint32_t message;
    int32_t control;
    // The X axis stored (start, end, step, count) or left at 0..10 by 2.
    bool stored;
    // The stored end can differ from the typed one: 0 to 9 by 2 is 4.5 steps, rounded up to 5, so
    // the axis ends at 10.
    double storedStart, storedEnd, storedStep;
    // The count includes both ends: 0 to 9.9 by 0.3 is 33 steps and 34 ticks.
    int32_t storedCount;
};

// Data 0..9 on X.
const AxisCase kAxisCases[] = {
    {"whole steps", 1, u"0", u"9", u"2", u"", true, 0, 0, true, 0, 10, 2, 6},
    {"reversed", 1, u"10", u"0", u"2", u"1", true, 0, 0, true, 10, 0, -2, 6},
    {"data outside", 1, u"5", u"10", u"1", u"", true, 0, 0, false, 0, 0, 0, 0},
    {"minor ticks out of range", 1, u"0", u"10", u"2", u"12", false, IDS_AXIS_MINOR_TICKS_RANGE, IDC_AXIS_X_MINOR,
     false, 0, 0, 0, 0},
    {"start equals end", 1, u"4", u"4", u"2", u"", false, IDS_AXIS_START_EQUALS_END, IDC_AXIS_X_END, false, 0, 0, 0, 0},
    {"start equals end, Youden", 260, u"4", u"4", u"2", u"", false, IDS_AXIS_START_EQUALS_END, IDC_AXIS_X_END, false,
     0, 0, 0, 0},
    {"reversed, Youden", 260, u"10", u"0", u"2", u"", false, IDS_AXIS_END_NOT_ABOVE_START, IDC_AXIS_X_END, false, 0, 0,
     0, 0},
    {"zero step", 1, u"0", u"10", u"0", u"", false, IDS_AXIS_STEP_NOT_POSITIVE, IDC_AXIS_X_STEP, false, 0, 0, 0, 0},
    {"step longer than the axis", 1, u"0", u"10", u"11", u"", false, IDS_AXIS_STEP_TOO_LARGE, IDC_AXIS_X_STEP, false,
     0, 0, 0, 0},
    {"no number", 1, u"0", u"10", u"two", u"", false, IDS_ERROR_240, IDC_AXIS_X_STEP, false, 0, 0, 0, 0},
    {"not finite", 1, u"-1e999", u"10", u"2", u"", false, IDS_ERROR_240, IDC_AXIS_X_START, false, 0, 0, 0, 0},
    {"empty end", 1, u"0", u"", u"2", u"", false, IDS_ERROR_240, IDC_AXIS_X_END, false, 0, 0, 0, 0},
    {"a tiny step", 1, u"0", u"10", u"0.0001", u"", false, IDS_AXIS_TOO_MANY_TICKS, IDC_AXIS_X_STEP, false, 0, 0, 0,
     0},
    {"a thousand ticks", 1, u"0", u"999", u"1", u"", true, 0, 0, true, 0, 999, 1, 1000},
    {"rounding of tenths", 1, u"0", u"9.9", u"0.3", u"", true, 0, 0, true, 0, 9.9, 0.3, 34},
};

TEST_F(FormatDialog, TheAxisPageChecksEachEntryWithItsBalloonAndStoresWholeAxes)
{
    for (const AxisCase& c : kAxisCases) {
        SCOPED_TRACE(c.name);
        HWND window = Open(c.graphType);
        GraphAxisFields x = ReadGraphAxis(Record(window), GraphAxis::X);
        // The row "data outside" depends on the data range: an axis from 5 to 10 would cut off the
        // lower values, so the page accepts the entry without a balloon but stores nothing.
        x.dataMaximum = 9;
        WriteGraphAxis(Record(window), GraphAxis::X, x);
        bool accepted = false;
        SeenBalloon seen;
        GraphAxisFields kept{};
        Run(window, kOpenAxisPage, [&](HWND) {
            HWND page = Page();
            SetDlgItemTextW(page, IDC_AXIS_X_START, c.start);
            SetDlgItemTextW(page, IDC_AXIS_X_END, c.end);
            SetDlgItemTextW(page, IDC_AXIS_X_STEP, c.step);
            SetDlgItemTextW(page, IDC_AXIS_X_MINOR, c.minor);
            // An answer of 1 means that the page may be left; it does not mean that the axis was
            // stored.
            accepted = CheckPage(page) == 1;
            seen = TakeBalloon(page, c.control, c.message);
            // The working copy is read here because it is gone after the dialog, and Cancel
            // discards what the page stored.
            kept = ReadGraphAxis(Working(), GraphAxis::X);
        }, false);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(seen.shown, !c.accepted);
        EXPECT_TRUE(c.accepted || seen.matches) << "the balloon of string " << c.message;
        if (c.stored) {
            EXPECT_DOUBLE_EQ(kept.start, c.storedStart);
            // The end is worked out from the start and the step, so it may be off by rounding, as
            // with 33 steps of 0.3.
            EXPECT_NEAR(kept.end, c.storedEnd, 1e-12);
            EXPECT_DOUBLE_EQ(kept.step, c.storedStep);
            EXPECT_EQ(kept.tickCount, c.storedCount);
        } else {
            // A refused or skipped entry leaves the whole axis as it was, not just the field at
            // fault.
            EXPECT_EQ(kept.start, 0);
            EXPECT_EQ(kept.end, 10);
            EXPECT_EQ(kept.step, 2);
            EXPECT_EQ(kept.tickCount, 6);
        }
    }
}

TEST_F(FormatDialog, AnInvalidEntryKeepsTheUserOnThePageAtATabAndAtOk)
{
    HWND window = Open();
    const GraphRecord before = Record(window);
    bool left = true;
    Run(window, kOpenAxisPage, [&](HWND dialog) {
        // A step of 0 is invalid on any axis, so both ways out, the tab and OK, have to stop at
        // this page.
        SetDlgItemTextW(Page(), IDC_AXIS_Y_STEP, u"0");
        left = SwitchTab(dialog, kFontPage);
        EXPECT_EQ(PageIndex(), kAxisPage);
        // The balloon of the refused tab change is dropped, so that OK has to run the check
        // afresh.
        DropBalloons();
    }, true);
    EXPECT_FALSE(left);
    EXPECT_EQ(std::memcmp(before.bytes, Record(window).bytes, kGraphRecordBytes), 0) << "OK did not take effect";
    // OK was the only answer queued and could not close the dialog, so it is reported as failed;
    // exactly one such report is expected.
    UINT failed[4] = {};
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 1u) << "the dialog stayed open after OK";
}

TEST_F(FormatDialog, TheWholeStepRuleOfTheRocGraphsAllowsTenthsAndKeepsItsSettings)
{
    HWND window = Open(140);
    for (GraphAxis axis : {GraphAxis::X, GraphAxis::Y}) {
        // The values stand in this order: data minimum and maximum, step, start, end, decimals,
        // tick count, minor tick code and scale. So this is an axis from 0 to 1 by 0.2 with 6
        // ticks.
        const GraphAxisFields a{0.1, 0.9, 0.2, 0, 1, 1, 6, 1, kScaleLinear};
        WriteGraphAxis(Record(window), axis, a);
    }
    // Index 1 is the Y axis and index 0 the X axis; the copy is taken before any run can change
    // it.
    const RememberedAxisSettings before = RememberedRocAxes[1];
    // 1 / 0.3 is not whole: nothing stored, and no message.
    Run(window, kOpenAxisPage, [](HWND) {
        EXPECT_FALSE(Enabled(Page(), IDC_AXIS_Y_START));
        EXPECT_FALSE(Enabled(Page(), IDC_AXIS_Y_END));
        SetDlgItemTextW(Page(), IDC_AXIS_Y_STEP, u"0.3");
        // The page can be left although the step was not taken: the rule passes over it in
        // silence, and the old step of 0.2 stays.
        EXPECT_EQ(CheckPage(Page()), 1);
        EXPECT_EQ(qvtest::FindBalloon(), nullptr);
        EXPECT_EQ(ReadGraphAxis(Working(), GraphAxis::Y).step, 0.2);
    }, false);
    // Tenths fit eight times into 0.1..0.9, though the quotient is not
    // exactly 8; Cancel keeps the remembered settings, OK takes the step.
    const auto tenths = [](HWND) {
        // The ends are disabled for the user, but text set from code still reaches them, which is
        // how the test gets an axis from 0.1 to 0.9.
        SetDlgItemTextW(Page(), IDC_AXIS_Y_START, u"0.1");
        SetDlgItemTextW(Page(), IDC_AXIS_Y_END, u"0.9");
        SetDlgItemTextW(Page(), IDC_AXIS_Y_STEP, u"0.1");
    };
    Run(window, kOpenAxisPage, tenths, false);
    EXPECT_EQ(RememberedRocAxes[1].step, before.step);
    EXPECT_EQ(RememberedRocAxes[1].tickCount, before.tickCount);
    Run(window, kOpenAxisPage, tenths, true);
    const GraphAxisFields y = ReadGraphAxis(Record(window), GraphAxis::Y);
    EXPECT_DOUBLE_EQ(y.step, 0.1);
    // Eight steps of 0.1 between 0.1 and 0.9 make nine ticks.
    EXPECT_EQ(y.tickCount, 9);
    EXPECT_DOUBLE_EQ(RememberedRocAxes[1].step, 0.1);
    EXPECT_EQ(RememberedRocAxes[1].tickCount, 9);
    // The value compared with was taken from the Y axis, so this relies on both axes having
    // started with the same remembered step.
    EXPECT_EQ(RememberedRocAxes[0].step, before.step) << "the X axis was not changed";
}

// The cumulative distribution's percentage axis: its ends stay fixed, and
// what the user changed of its step, decimals and minor ticks is kept in
// the remembered settings the next graph starts from (an unchanged field
// keeps its remembered value); Cancel keeps nothing.
TEST_F(FormatDialog, TheCumulativeDistributionsPercentageAxisIsRemembered)
{
    HWND window = Open(20);
    const GraphAxisFields a{0, 100, 20, 0, 100, 0, 6, 3, kScaleLinear};
    WriteGraphAxis(Record(window), GraphAxis::Y, a);
    // The remembered decimals, 2, differ on purpose from the 0 in the graph's own axis. If an
    // untouched field were copied from the graph, the check on the decimals below would see 0.
    SetRememberedCumulativeYAxis(RememberedAxisSettings{20, 2, 6, 3});
    const auto quarters = [](HWND) {
        EXPECT_FALSE(Enabled(Page(), IDC_AXIS_Y_START));
        EXPECT_FALSE(Enabled(Page(), IDC_AXIS_Y_END));
        SetDlgItemTextW(Page(), IDC_AXIS_Y_STEP, u"25");
    };
    Run(window, kOpenAxisPage, quarters, false);
    // The step is read from the script setting behind the remembered axis, so this also shows that
    // Cancel wrote nothing there.
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::CumulativeAxisStep), 20);
    Run(window, kOpenAxisPage, quarters, true);
    EXPECT_DOUBLE_EQ(ReadGraphAxis(Record(window), GraphAxis::Y).step, 25);
    const RememberedAxisSettings kept = RememberedCumulativeYAxis();
    EXPECT_DOUBLE_EQ(kept.step, 25);
    // 100 / 25 is four steps, so five ticks.
    EXPECT_EQ(kept.tickCount, 5);
    EXPECT_EQ(kept.decimals, 2) << "the decimals were not changed";
    EXPECT_EQ(kept.minorTickCode, 3);
    // The settings outlive the test, so they are set back for whatever runs next.
    SetRememberedCumulativeYAxis(RememberedAxisSettings{20, 0, 6, 3});
}

TEST_F(FormatDialog, ThePolarPlotsAngleAxisFollowsItsRadius)
{
    HWND window = Open(1886);
    Run(window, kOpenAxisPage, [](HWND) {
        HWND page = Page();
        // The page shows the radius from 0 to its end, while the record holds the axis mirrored
        // around 0: an end of 12 is stored as -12 to 12, and a step of 4 gives six steps and 7
        // ticks.
        EXPECT_EQ(ItemText(page, IDC_AXIS_X_START), u"0");
        EXPECT_FALSE(Enabled(page, IDC_AXIS_X_START));
        EXPECT_EQ(ItemText(page, IDC_AXIS_Y_END), u"2 Pi");
        EXPECT_FALSE(Enabled(page, IDC_AXIS_Y_STEP));
        SetDlgItemTextW(page, IDC_AXIS_X_END, u"12");
        SetDlgItemTextW(page, IDC_AXIS_X_STEP, u"4");
    }, true);
    const GraphAxisFields x = ReadGraphAxis(Record(window), GraphAxis::X);
    const GraphAxisFields y = ReadGraphAxis(Record(window), GraphAxis::Y);
    EXPECT_EQ(x.start, -12);
    EXPECT_EQ(x.end, 12);
    EXPECT_EQ(x.tickCount, 7);
    // The second axis takes over all the values of the first, so that both directions of the plot
    // have the same scale.
    EXPECT_EQ(y.start, x.start);
    EXPECT_EQ(y.end, x.end);
    EXPECT_EQ(y.step, x.step);
    EXPECT_EQ(y.tickCount, x.tickCount);
}

TEST_F(FormatDialog, ALogarithmicAxisKeepsItsDecimals)
{
    HWND window = Open();
    // The block holds exponents: data from 1 to 1000.
    GraphAxisFields x{0, 3, 1, 0, 3, 2, 4, 1, kScaleLogarithmic};
    WriteGraphAxis(Record(window), GraphAxis::X, x);
    Run(window, kOpenAxisPage, [](HWND) {
        EXPECT_EQ(ItemText(Page(), IDC_AXIS_X_CAPTION), UiText(IDS_AXIS_X_LOGARITHMIC));
        // Three decimals are typed while the axis has 2. On a linear axis the text could decide
        // them; here the stored 2 has to stay.
        SetDlgItemTextW(Page(), IDC_AXIS_X_END, u"4.000");
        SetDlgItemTextW(Page(), IDC_AXIS_X_MINOR, u"");
    }, true);
    const GraphAxisFields stored = ReadGraphAxis(Record(window), GraphAxis::X);
    EXPECT_EQ(stored.end, 4);
    EXPECT_EQ(stored.decimals, 2);
    EXPECT_EQ(stored.minorTickCode, 0) << "an empty minor-tick field stores 0";
}

// --- the axis rules themselves ---------------------------------------------------------

TEST(AxisRules, TheWholeStepRuleToleratesTheRoundingOfItsQuotient)
{
    // In doubles 0.3 / 0.1 comes out just below 3 and 0.7 / 0.1 just below 7, and both must pass
    // as whole. A step of 0.1000001 gives about 9.99999 and must fail, so the tolerance has to be
    // smaller than 0.00001. A step of 0 is refused too.
    struct Case {
        double start, end, step;
        bool whole;
    };
    const Case cases[] = {{0, 1, 0.1, true},  {0.1, 0.9, 0.1, true}, {0, 0.3, 0.1, true}, {0, 0.7, 0.1, true},
                          {0, 1, 0.3, false}, {0, 100, 20, true},    {0, 1, 0.25, true},  {0, 1, 0.1000001, false},
                          {0, 1, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsWholeStepCount(c.start, c.end, c.step), c.whole) << c.start << ".." << c.end << " by " << c.step;
}

TEST(AxisRules, StoreAxisRangeRoundsOutwardAndRefusesTooManyTicks)
{
    // From 10 to -1 by 2 is 5.5 steps, rounded away from the start to 6, so the end becomes -2
    // with 7 ticks. The limit is 1000 ticks: 0 to 1000 by 1 would need 1001. The distance from
    // -1e308 to 1e308 overflows to infinity and must be refused before any conversion to an
    // integer.
    struct Case {
        double start, end, step;
        bool allowReversed;
        AxisStoreResult result;
        double end2, step2;
        int32_t count;
    };
    const Case cases[] = {
        {0, 9, 2, true, AxisStoreResult::Stored, 10, 2, 6},
        {10, 0, 2, true, AxisStoreResult::Stored, 0, -2, 6},
        {10, -1, 2, true, AxisStoreResult::Stored, -2, -2, 7},
        {0, 0.9, 0.3, true, AxisStoreResult::Stored, 0.9, 0.3, 4},
        {0, 1, 1e-6, true, AxisStoreResult::TooManyTicks, 0, 0, 0},
        {0, 1, 1e-300, true, AxisStoreResult::TooManyTicks, 0, 0, 0},
        {-1e308, 1e308, 1, true, AxisStoreResult::TooManyTicks, 0, 0, 0},
        {0, 1000, 1, true, AxisStoreResult::TooManyTicks, 0, 0, 0},
        {2, 10, 1, true, AxisStoreResult::DataOutside, 0, 0, 0},
        {10, 2, 1, true, AxisStoreResult::DataOutside, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Data from 0 to 0.5.
        GraphAxisFields axis{0, 0.5, 0, 0, 0, 0, 0, 0, kScaleLinear};
        const AxisStoreResult result = StoreAxisRange(c.allowReversed, axis, c.start, c.end, c.step, 1);
        EXPECT_EQ(result, c.result) << c.start << ".." << c.end << " by " << c.step;
        if (result != AxisStoreResult::Stored) {
            // The count started at 0, so a value still 0 shows that a refusal left the axis
            // untouched.
            EXPECT_EQ(axis.tickCount, 0) << "nothing stored";
            continue;
        }
        EXPECT_NEAR(axis.end, c.end2, 1e-12);
        EXPECT_EQ(axis.step, c.step2);
        EXPECT_EQ(axis.tickCount, c.count);
        EXPECT_EQ(axis.decimals, 1);
    }
    // Bounds nobody set limit nothing.
    GraphAxisFields unset{kGraphMissingValue, kGraphMissingValue, 0, 0, 0, 0, 0, 0, kScaleLinear};
    // With the data range of the rows above, 5 to 6 would be refused as leaving data outside; with
    // unset bounds it is stored, with ticks at 5, 5.5 and 6.
    EXPECT_EQ(StoreAxisRange(true, unset, 5, 6, 0.5, 1), AxisStoreResult::Stored);
    EXPECT_EQ(unset.tickCount, 3);
}

// --- the font page and the size rule ------------------------------------------------------

TEST(GraphFontSize, ClampGraphFontSizeTakesThePreviousSizeOrTheNearerEnd)
{
    // The allowed sizes are 1000 to 3500. A size outside them is replaced by the previous one,
    // itself brought into the range: 900 after 4000 gives 3500, not 1000, because the end is
    // chosen by the previous size. A valid size is kept whatever came before.
    struct Case {
        int32_t size, previous, expected;
    };
    const Case cases[] = {{900, 1200, 1200}, {900, 800, 1000},   {900, 4000, 3500}, {3600, 3400, 3400},
                          {3600, 4000, 3500}, {2000, 100, 2000}, {1000, 0, 1000},   {3500, 9000, 3500}};
    for (const Case& c : cases) {
        int32_t size = c.size;
        ClampGraphFontSize(size, c.previous);
        EXPECT_EQ(size, c.expected) << c.size << " after " << c.previous;
    }
}

TEST_F(FormatDialog, TheFontPageShowsBoldOnlyForWeight700AndKeepsASizeThatIsNoNumber)
{
    HWND window = Open();
    LOGFONTW font{};
    GetRecordFont(Record(window), kGraphFontOffset, font);
    // A weight of 600 lies between normal and bold, so it shows whether the button tests for 700
    // itself or for anything heavier than normal.
    font.lfWeight = 600;
    font.lfItalic = 1;
    SetRecordFont(Record(window), kGraphFontOffset, font);
    const int32_t size = GetRecordInt32(Record(window), kTextSizeOffset);
    Run(window, 0, [&](HWND dialog) {
        ASSERT_TRUE(SwitchTab(dialog, kFontPage));
        HWND page = Page();
        EXPECT_EQ(IsDlgButtonChecked(page, IDC_FONT_BOLD), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(page, IDC_FONT_ITALIC), BST_CHECKED);
        EXPECT_EQ(ItemText(page, IDC_FONT_SAMPLE), u"AaBbYyZz\r\n0123456789");
        // The sample is 10-point text whatever the graph's size.
        LOGFONTW sample{};
        HFONT shown = reinterpret_cast<HFONT>(SendDlgItemMessageW(page, IDC_FONT_SAMPLE, WM_GETFONT, 0, 0));
        ASSERT_NE(shown, nullptr);
        GetObjectW(shown, sizeof sample, &sample);
        HDC screen = GetDC(nullptr);
        // A negative height is the height of the characters themselves. At 96 dots per inch, 10
        // points give -13.
        EXPECT_EQ(sample.lfHeight, -MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 72));
        ReleaseDC(nullptr, screen);
        SetWindowTextW(GetDlgItem(page, IDC_FONT_SIZE), u"abc");
        // Leaving the field makes the page read it; text that is no number must leave the stored
        // size alone.
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_FONT_SIZE, CBN_KILLFOCUS), 0);
        EXPECT_EQ(GetRecordInt32(Working(), kTextSizeOffset), size);
    }, true);
    GetRecordFont(Record(window), kGraphFontOffset, font);
    EXPECT_EQ(font.lfWeight, 400) << "600 became 400 when the page closed";
    EXPECT_EQ(GetRecordInt32(Record(window), kTextSizeOffset), size);
}

TEST_F(FormatDialog, ATypedPointSizeBecomesTheSizeCodeOfTheWindow)
{
    HWND window = Open();
    Run(window, 0, [](HWND dialog) {
        ASSERT_TRUE(SwitchTab(dialog, kFontPage));
        // No focus notification is sent by hand here, so the size has to reach the record when OK
        // closes the page.
        SetWindowTextW(GetDlgItem(Page(), IDC_FONT_SIZE), u"20");
    }, true);
    const int32_t code = GetRecordInt32(Record(window), kTextSizeOffset);
    // The conversion depends on the window, so the code is read back against the same window and
    // compared in points, not as a fixed number.
    EXPECT_EQ(SizeCodeToPoints(window, code), 20) << "the code reads back as the points typed";
}

// The page shows the size in whole points: a size the user leaves alone is
// not converted back, which would move it by the rounding of points.
TEST_F(FormatDialog, LeavingTheFontPageUntouchedKeepsTheRecord)
{
    HWND window = Open();
    SetRecordInt32(Record(window), kTextSizeOffset, 2043);
    // The copy is taken after the size was set, so it holds the value that has to survive.
    const GraphRecord before = Record(window);
    Run(window, 0, [](HWND dialog) {
        ASSERT_TRUE(SwitchTab(dialog, kFontPage));
        // Both fields report the loss of focus without having been changed, which must not store
        // anything.
        SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(IDC_FONT_SIZE, CBN_KILLFOCUS), 0);
        SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(IDC_FONT_FACE, CBN_KILLFOCUS), 0);
    }, true);
    EXPECT_EQ(GetRecordInt32(Record(window), kTextSizeOffset), 2043);
    EXPECT_EQ(std::memcmp(before.bytes, Record(window).bytes, kGraphRecordBytes), 0);
}

// --- the pictures of the pages -------------------------------------------------------------

TEST_F(FormatDialog, EachPageLooksAsReviewed)
{
    HWND window = Open();
    SetRecordText(Record(window), kLabelText2Offset, kLabelTextCapacity, WideView(std::u16string_view(u"Weeks")));
    // The names follow the tab order, since the loop uses the same number for the name and the
    // page.
    const char* names[] = {"format_colours_page", "format_options_page", "format_labels_page", "format_axes_page",
                           "format_font_page"};
    for (int32_t p = 0; p < kFormatPageCount; ++p) {
        SCOPED_TRACE(names[p]);
        Run(window, 1, [&](HWND dialog) {
            // Opening code 1 already shows page 0, so only the later pages need a switch.
            if (p > 0) {
                ASSERT_TRUE(SwitchTab(dialog, p));
            }
            // Without a focused control there is no caret or focus mark that could make the
            // picture differ from run to run.
            SetFocus(nullptr);
            // The window and all its children are painted before the call returns, so the
            // comparison does not catch a half-drawn page.
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            qvtest::ExpectWindowMatchesReference(dialog, Reference(names[p]));
        }, false);
    }
}

} // namespace
