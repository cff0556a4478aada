// The element properties dialog on requests as the graph's menus fill them:
// the tabs each kind of request shows, what each control writes into the
// request's style table and fields, the axis page's checks, Cancel leaving
// the caller's request alone, the background command's single undo step,
// and the pictures of the pages with their samples.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/graphs/element_dialog.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/markers.h"
#include "tests/app/graphs/graph_dialog_fixture.h"
#include "lang/graphs_ids.h"

namespace {

using namespace graph_dialogs_test;

// Each test gets its own graph window and a request filled from that window's record, then
// overwrites just the fields it is about. A test hands Run a function that works the open dialog,
// and afterwards reads the outcome from R().
class ElementDialog : public GraphDialogTest {
protected:
    void SetUp() override
    {
        GraphDialogTest::SetUp();
        window_ = Open();
        request_ = std::make_unique<ElementPropertiesRequest>();
        InitElementPropertiesRequest(*request_, Record(window_), 1);
        InitElementPropertiesDialog();
    }
    ElementPropertiesRequest& R() { return *request_; }
    // The answer is set up before the dialog is shown, because the show call returns only once the
    // dialog has closed. The ok flag picks OK or Cancel after inside has run. The result is what
    // the dialog reports, so it can be false even with ok true, when a page refuses its entries.
    bool Run(std::function<void(HWND)> inside, bool ok)
    {
        Answer(IDD_ELEMENT_PROPERTIES, std::move(inside), ok);
        return ShowElementPropertiesDialog(window_, request_.get());
    }
    // Null while no dialog is open. Tests that switch tabs ask for the page again after each
    // switch instead of keeping the old handle.
    static HWND Page() { return OpenElementDialogState() ? OpenElementDialogState()->page : nullptr; }
    static int32_t TrackPosition(HWND page, int32_t id)
    {
        return static_cast<int32_t>(SendDlgItemMessageW(page, id, TBM_GETPOS, 0, 0));
    }
    static void Track(HWND page, int32_t id, int32_t position)
    {
        SendDlgItemMessageW(page, id, TBM_SETPOS, TRUE, position);
    }

    HWND window_ = nullptr;
    std::unique_ptr<ElementPropertiesRequest> request_;
};

TEST_F(ElementDialog, ARequestOfKindZeroOpensNothing)
{
    // No answer is set up for these two calls, since kind zero and a null request must both return
    // false before a dialog exists.
    R().elementKind = 0;
    EXPECT_FALSE(ShowElementPropertiesDialog(window_, request_.get()));
    EXPECT_FALSE(ShowElementPropertiesDialog(window_, nullptr));
    UINT failed[2] = {};
    EXPECT_EQ(QvTakeFailedDialogs(failed, 2), 0u) << "no dialog was made";
}

TEST_F(ElementDialog, ALinesColourStyleAndWidthGoIntoItsEntriesOnOkOnly)
{
    R().elementKind = 2;
    // These three fields hold the numbers of style table entries, not the values themselves: the
    // line's colour is whatever entry 50 holds, here 4, its style is entry 51 and its width code
    // entry 52.
    R().lineColour = 50;
    R().lineStyle = 51;
    R().lineWidth = 52;
    R().styleTable[50] = 4;
    R().styleTable[51] = 1;
    R().styleTable[52] = 2;
    LoadUiString(IDS_ELEMENT_BACKGROUND, WideSpan(R().caption));
    // Cancel has to come first. The checks inside expect the starting values 4, 1 and 2 on both
    // passes, and after an OK the entries would hold 9, 3 and 11.
    for (const bool ok : {false, true}) {
        // The whole request is copied, so the comparison after Cancel covers its other fields as
        // well as the three entries.
        const ElementPropertiesRequest before = R();
        EXPECT_EQ(Run([](HWND dialog) {
            HWND page = Page();
            EXPECT_EQ(TabCount(dialog), 1);
            EXPECT_EQ(Chosen(page, IDC_ELEMENT_LINE_COLOUR), 4);
            EXPECT_EQ(Chosen(page, IDC_ELEMENT_LINE_STYLE), 1);
            EXPECT_EQ(TrackPosition(page, IDC_ELEMENT_LINE_WIDTH), 3) << "width code + 1";
            // The count takes in the two ticks at the ends of the slider: ten set ticks at 2 to 11
            // and the two ends make 12.
            EXPECT_EQ(SendDlgItemMessageW(page, IDC_ELEMENT_LINE_WIDTH, TBM_GETNUMTICS, 0, 0), 12) << "ticks at 2..11";
            EXPECT_EQ(GetDlgItem(page, IDC_ELEMENT_VALUE), nullptr) << "no value caption, no value";
            EXPECT_EQ(GetDlgItem(page, IDC_ELEMENT_MARKER_SIZE), nullptr) << "no marker size code";
            EXPECT_EQ(GetDlgItem(page, IDC_ELEMENT_OPTION), nullptr) << "no option";
            WCHAR title[64] = {};
            GetWindowTextW(dialog, title, 64);
            EXPECT_EQ(std::u16string(title), UiText(IDS_ELEMENT_BACKGROUND));
            Choose(page, IDC_ELEMENT_LINE_COLOUR, 9);
            Choose(page, IDC_ELEMENT_LINE_STYLE, 3);
            Track(page, IDC_ELEMENT_LINE_WIDTH, 12);
        }, ok), ok);
        if (!ok) {
            EXPECT_EQ(std::memcmp(&before, request_.get(), sizeof before), 0) << "Cancel leaves the request alone";
            continue;
        }
        EXPECT_EQ(R().styleTable[50], 9);
        EXPECT_EQ(R().styleTable[51], 3);
        EXPECT_EQ(R().styleTable[52], 11) << "position 12 is width code 11";
    }
}

TEST_F(ElementDialog, OnlyTheFilledMarkersTakeAFillColour)
{
    R().elementKind = 8;
    // Again entry numbers: the symbol chosen on the page is stored in entry 512, while
    // markerSymbol itself stays 512.
    R().lineColour = 612;
    R().markerSymbol = 512;
    R().fillColour = 412;
    Run([](HWND) {
        HWND page = Page();
        // The symbols are tried one after another in the same open dialog, so the fill colour list
        // must go grey again as well as come alive: symbol 0 turns it off, 1 on and 2 off once
        // more.
        for (int32_t symbol = 0; symbol < kMarkerSymbolCount; ++symbol) {
            Choose(page, IDC_ELEMENT_MARKER, symbol);
            const bool filled = symbol == 1 || symbol == 6 || symbol == 7 || symbol == 8 || symbol == 12 ||
                                symbol == 15 || symbol == 21;
            EXPECT_EQ(Enabled(page, IDC_ELEMENT_FILL_COLOUR), filled) << symbol;
        }
        Choose(page, IDC_ELEMENT_MARKER, 12);
        // A size over the limit is not refused. OK still goes through, as the stored symbol 12
        // shows, and the typed 55 is stored as 40.
        SetDlgItemTextW(page, IDC_ELEMENT_SYMBOL_SIZE, u"55");
    }, true);
    EXPECT_EQ(R().styleTable[512], 12);
    EXPECT_EQ(R().styleTable[kMarkerSizeEntry], 40) << "a marker size is held within 1..40";

    // With this colour code the page ignores the symbol entry: the list shows symbol 8 and cannot
    // be changed, although markerSymbol is now 0 and entry 512 still holds 12 from the run above.
    R().lineColour = kFixedMarkerColourCode;
    R().markerSymbol = 0;
    Run([](HWND) {
        EXPECT_EQ(Chosen(Page(), IDC_ELEMENT_MARKER), 8);
        EXPECT_FALSE(Enabled(Page(), IDC_ELEMENT_MARKER));
    }, false);
}

TEST_F(ElementDialog, TheYoudenPlotsSecondTabEditsItsMarkedPoint)
{
    // The request is filled again with 260 in place of the 1 from SetUp, which is what gives the
    // dialog its second tab.
    InitElementPropertiesRequest(R(), Record(window_), 260);
    R().elementKind = 8;
    R().lineColour = 612;
    R().markerSymbol = 512;
    R().fillColour = 412;
    R().styleTable[512] = 3;
    R().styleTable[251] = 9;
    Run([](HWND dialog) {
        ASSERT_EQ(TabCount(dialog), 2);
        EXPECT_EQ(TabTitle(dialog, 0), UiText(IDS_ELEMENT_TAB_FORMAT));
        EXPECT_EQ(TabTitle(dialog, 1), UiText(IDS_ELEMENT_TAB_SECOND));
        EXPECT_EQ(Chosen(Page(), IDC_ELEMENT_MARKER), 3);
        // Leaving a page must keep what was chosen on it. Symbol 6 is picked on the second tab,
        // the first tab then shows its own 3 and is set to 7, and one OK has to store both: 6 in
        // entry 251 and 7 in entry 512.
        ASSERT_TRUE(SwitchTab(dialog, 1));
        EXPECT_EQ(Chosen(Page(), IDC_ELEMENT_MARKER), 9) << "element 251";
        Choose(Page(), IDC_ELEMENT_MARKER, 6);
        ASSERT_TRUE(SwitchTab(dialog, 0));
        EXPECT_EQ(Chosen(Page(), IDC_ELEMENT_MARKER), 3) << "back to the clicked element";
        Choose(Page(), IDC_ELEMENT_MARKER, 7);
    }, true);
    EXPECT_EQ(R().styleTable[251], 6);
    EXPECT_EQ(R().styleTable[512], 7);
    // The second tab edits entry 251, yet the request must still name entry 512 as its marker once
    // the dialog is done.
    EXPECT_EQ(R().markerSymbol, 512);
    // The first tab was the open one at OK, so page 0 is the one remembered.
    EXPECT_EQ(RememberedElementPage, 0);
}

TEST_F(ElementDialog, AValueThatIsNoNumberIsStoredMissing)
{
    R().elementKind = 2;
    R().lineColour = 181;
    R().lineStyle = 182;
    R().lineWidth = 183;
    R().value = 3.5;
    // The caption is what brings the value box onto the page; without one the page has no such
    // control.
    CopyString(WideSpan(R().valueCaption), WideView(std::u16string_view(u"&Value:")));
    struct Case {
        const char16_t* typed;
        double stored;
    };
    // The cases run on the same request, so the value goes from 3.5 to 2.25, then to missing, and
    // stays missing. Text that cannot be read replaces the old value instead of leaving it, and an
    // empty box does not become 0. The equality check also relies on the missing value not being a
    // NaN, which never equals itself.
    const Case cases[] = {{u"2.25", 2.25}, {u"abc", kGraphMissingValue}, {u"", kGraphMissingValue}};
    for (const Case& c : cases) {
        Run([&](HWND) {
            EXPECT_EQ(ItemText(Page(), IDC_ELEMENT_VALUE_CAPTION), u"&Value:");
            SetDlgItemTextW(Page(), IDC_ELEMENT_VALUE, c.typed);
        }, true);
        EXPECT_EQ(R().value, c.stored);
    }
}

TEST_F(ElementDialog, TheOptionBoxWritesTheOptionStateOrItsBitOfEntryOne)
{
    R().elementKind = 3;
    R().lineColour = 13;
    R().lineWidth = 242;
    // With an option state set, the page shows its standard caption and the box follows the state.
    // Clearing the box stores Off and not None.
    R().optionState = kElementOptionOn;
    Run([](HWND) {
        EXPECT_EQ(ItemText(Page(), IDC_ELEMENT_OPTION), UiText(IDS_ELEMENT_OPTION_ALL_SERIES));
        EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_ELEMENT_OPTION), BST_CHECKED);
        CheckDlgButton(Page(), IDC_ELEMENT_OPTION, BST_UNCHECKED);
    }, true);
    EXPECT_EQ(R().optionState, kElementOptionOff);

    // With no option state, the box stands for one bit of entry 1 and takes its caption from the
    // request. Bits count from 0, so bit 2 has the value 4. The entry starts as 1, which leaves
    // the box clear; ticking it must add 4 and keep the lowest bit, giving 5.
    R().optionState = kElementOptionNone;
    R().optionBit = 2;
    CopyString(WideSpan(R().optionCaption), WideView(std::u16string_view(u"Inset")));
    R().styleTable[1] = 1;
    Run([](HWND) {
        EXPECT_EQ(ItemText(Page(), IDC_ELEMENT_OPTION), u"Inset");
        EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_ELEMENT_OPTION), BST_UNCHECKED);
        CheckDlgButton(Page(), IDC_ELEMENT_OPTION, BST_CHECKED);
    }, true);
    EXPECT_EQ(R().styleTable[1], 1 | 4);
}

TEST_F(ElementDialog, ATextsRotationListOffersWhatItsModeAllows)
{
    R().elementKind = 1;
    R().lineColour = 247;
    CopyString(WideSpan(R().text1), WideView(std::u16string_view(u"0.0 .. 10.0")));
    struct Case {
        int32_t mode, rotation, shown, items, chosen, stored;
    };
    // Mode 0 lists three rotations, 0, 450 and 900, and mode 1 only 0 and 900, so the same index
    // means different things: 900 is index 2 in the first and index 1 in the second. In the last
    // case 450 is not on offer, so the list falls back to index 0, and choosing index 1 stores
    // 900.
    const Case cases[] = {{0, 450, 1, 3, 2, 900}, {0, 900, 2, 3, 0, 0}, {1, 900, 1, 2, 0, 0}, {1, 450, 0, 2, 1, 900}};
    for (const Case& c : cases) {
        R().rotationMode = c.mode;
        R().rotation = c.rotation;
        Run([&](HWND) {
            EXPECT_EQ(Chosen(Page(), IDC_ELEMENT_ROTATION), c.shown);
            EXPECT_EQ(SendDlgItemMessageW(Page(), IDC_ELEMENT_ROTATION, CB_GETCOUNT, 0, 0), c.items);
            EXPECT_EQ(ItemText(Page(), IDC_ELEMENT_TEXT), u"0.0 .. 10.0");
            Choose(Page(), IDC_ELEMENT_ROTATION, c.chosen);
        }, true);
        EXPECT_EQ(R().rotation, c.stored) << c.mode << " " << c.rotation;
    }
    // An empty text takes both the text box and the rotation list off the page, not just the text.
    R().text1[0] = 0;
    Run([](HWND) {
        EXPECT_EQ(GetDlgItem(Page(), IDC_ELEMENT_TEXT), nullptr);
        EXPECT_EQ(GetDlgItem(Page(), IDC_ELEMENT_ROTATION), nullptr);
    }, false);
}

TEST_F(ElementDialog, TheAxisPageChecksAndStoresTheRequestsAxis)
{
    R().elementKind = 1;
    R().lineColour = 247;
    R().pageKind = kElementXAxisPage;
    R().axis = GraphAxisFields{0, 9, 2, 0, 10, 0, 6, 1, kScaleLinear};
    EXPECT_TRUE(Run([](HWND dialog) {
        ASSERT_EQ(TabCount(dialog), 2);
        EXPECT_EQ(TabTitle(dialog, 0), UiText(IDS_ELEMENT_TAB_AXIS));
        EXPECT_EQ(ItemText(Page(), IDC_AXIS_X_END), u"10");
        SetDlgItemTextW(Page(), IDC_AXIS_X_END, u"9");
        SetDlgItemTextW(Page(), IDC_AXIS_X_STEP, u"4");
    }, true));
    // The typed end of 9 is not on a whole step, so it moves up to the next one: steps of 4 from 0
    // give 0, 4, 8 and 12, hence an end of 12 and four ticks.
    EXPECT_EQ(R().axis.end, 12);
    EXPECT_EQ(R().axis.tickCount, 4);
    // A refused entry keeps the dialog open, and the request as it was.
    const GraphAxisFields before = R().axis;
    // The bad minor entry is met twice: first it stops the switch to the other tab, then it stops
    // OK. That is why Run returns false here although it was told to press OK.
    EXPECT_FALSE(Run([](HWND dialog) {
        SetDlgItemTextW(Page(), IDC_AXIS_X_MINOR, u"12");
        EXPECT_FALSE(SwitchTab(dialog, 1));
        DropBalloons();
    }, true));
    EXPECT_EQ(std::memcmp(&before, &R().axis, sizeof before), 0);
    UINT failed[2] = {};
    // The refused OK is counted as one failed dialog; the list must hold exactly this one.
    EXPECT_EQ(QvTakeFailedDialogs(failed, 2), 1u);
    // On a logarithmic axis the captions say so.
    R().axis.scaleKind = kScaleLogarithmic;
    Run([](HWND) { EXPECT_EQ(ItemText(Page(), IDC_AXIS_START_CAPTION), UiText(IDS_AXIS_LOG_START)); }, false);
}

TEST_F(ElementDialog, TheBackgroundCommandTakesOneUndoStep)
{
    // This test goes through the window's command and not through request_, so the results are
    // read from the window's own record and undo state.
    GraphWindowState* state = GetGraphWindowState(window_);
    const GraphRecord before = Record(window_);
    // The same choice is cancelled first. It must leave neither an undo step nor a counted change,
    // or the counts after the OK below would prove nothing.
    Answer(IDD_ELEMENT_PROPERTIES, [](HWND) { Choose(Page(), IDC_ELEMENT_LINE_COLOUR, 5); }, false);
    SendMessageW(window_, kGraphCommandMessage, kCmdFormatBackground, 0);
    EXPECT_FALSE(CanUndoGraph(state->undo));
    EXPECT_EQ(state->changedSinceStored, 0);
    Answer(IDD_ELEMENT_PROPERTIES, [](HWND) { Choose(Page(), IDC_ELEMENT_LINE_COLOUR, 5); }, true);
    SendMessageW(window_, kGraphCommandMessage, kCmdFormatBackground, 0);
    EXPECT_EQ(GraphStyleTable(Record(window_))[7], 5);
    EXPECT_EQ(state->changedSinceStored, 1);
    // One undo must bring back the record byte for byte and leave nothing more to undo, which
    // together show that the command took a single step.
    SendMessageW(window_, WM_UNDO, 0, 0);
    EXPECT_EQ(std::memcmp(before.bytes, Record(window_).bytes, kGraphRecordBytes), 0);
    EXPECT_FALSE(CanUndoGraph(state->undo));
    EXPECT_TRUE(g_notAvailable.empty());
}

TEST_F(ElementDialog, ThePagesLookAsReviewed)
{
    struct Picture {
        const char* name;
        uint8_t kind;
        int32_t pageKind;
    };
    // Kinds 1 to 9 appear once each with page kind 0, and kind 1 comes again with page kind 1 for
    // the axis page.
    const Picture pictures[] = {{"element_text_page", 1, 0},    {"element_line_page", 2, 0},
                                {"element_outline_page", 3, 0}, {"element_bar_page", 4, 0},
                                {"element_area_page", 5, 0},    {"element_box_page", 6, 0},
                                {"element_colour_page", 7, 0},  {"element_marker_page", 8, 0},
                                {"element_label_page", 9, 0},   {"element_axis_page", 1, 1}};
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        // One request serves all the pictures, so it is filled afresh for each; kind 6, for one,
        // sets an option caption that the kinds after it do not set for themselves.
        InitElementPropertiesRequest(R(), Record(window_), 1);
        R().elementKind = p.kind;
        R().pageKind = p.pageKind;
        R().lineColour = 612;
        R().lineStyle = 900;
        R().lineWidth = 300;
        R().fillPattern = 1000;
        R().fillColour = 412;
        R().markerSymbol = 512;
        // Only the line page is given a marker size entry. The option box is asked for by state on
        // the marker page and by bit and caption on the box page.
        R().markerSize = p.kind == 2 ? 175 : kElementNotOffered;
        R().optionState = p.kind == 8 ? kElementOptionOff : kElementOptionNone;
        if (p.kind == 6) {
            CopyString(WideSpan(R().optionCaption), WideView(std::u16string_view(u"Open axes")));
            R().optionBit = 1;
        }
        CopyString(WideSpan(R().text2), WideView(std::u16string_view(u"Reference range")));
        R().styleTable[1000] = 5;
        R().axis = GraphAxisFields{0, 9, 2, 0, 10, 0, 6, 1, kScaleLinear};
        CopyString(WideSpan(R().caption), WideView(std::u16string_view(u"Series")));
        CopyString(WideSpan(R().text1), WideView(std::u16string_view(u"X axis")));
        Run([&](HWND dialog) {
            // The focus is taken away so that no focus mark or caret gets into the picture, and
            // the redraw is forced to finish before the window is compared.
            SetFocus(nullptr);
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            qvtest::ExpectWindowMatchesReference(dialog, Reference(p.name));
        }, false);
    }
}

} // namespace
