// The graph-object format sheet on objects of the test graph: the tabs and
// pages of each kind, what each page writes into the object, the encodings
// of the colour lists, the single undo step of OK (which also brings back a
// text box the edit deleted), Cancel leaving object and stack alone, the
// turn of a box to 90 degrees, and the pictures of the pages.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <string>

#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/object_sheet.h"
#include "app/graphs/rich_text.h"
#include "platform/richedit.h"
#include "tests/app/graphs/graph_dialog_fixture.h"
#include "lang/graphs_ids.h"

namespace {

using namespace graph_dialogs_test;

// Drives the format sheet from inside: SetUp opens a graph window and paints it, Create puts an
// object on it, and Run opens the sheet, hands control to a callback while it is up and closes it
// with OK or Cancel. Checks in the callback see the page and the working copy; checks after Run
// see the object and the undo stack. ObjectSheetLastPage is shared with the sheet and picks its
// opening page, so a test that needs a certain page sets it before Run.
class ObjectSheet : public GraphDialogTest {
protected:
    void SetUp() override
    {
        GraphDialogTest::SetUp();
        InitObjectFormatSheet();
        // Tests below pop undo steps and expect objects to change back or return, which needs this
        // routine registered. TearDown clears it before the base class takes its own state down.
        SetGraphObjectUndoProc(ApplyGraphObjectUndo);
        window_ = Open();
        // Comes after Open and before any Create, since CreateGraphObject is given the view that
        // the painting fills.
        Paint();
    }
    void TearDown() override
    {
        SetGraphObjectUndoProc(nullptr);
        GraphDialogTest::TearDown();
    }
    // A screen rendering, so that the view holds the plot the objects are
    // placed in.
    void Paint()
    {
        HDC screen = GetDC(window_);
        HDC dc = CreateCompatibleDC(screen);
        // Made from the screen DC and not from dc: a new memory DC holds a monochrome bitmap, and
        // a bitmap compatible with it would be monochrome too.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 600, 500);
        HGDIOBJ old = SelectObject(dc, bitmap);
        PaintGraphToDC(window_, dc, GetGraphWindowState(window_));
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(window_, screen);
    }
    // Returns with the undo stack empty, so a step found after Run was taken by the sheet. A
    // failed creation is reported with EXPECT, because ASSERT cannot be used in a function that
    // returns a value.
    GraphObject* Create(uint8_t kind, int32_t x1 = 120, int32_t y1 = 100, int32_t x2 = 220, int32_t y2 = 140)
    {
        GraphWindowState* s = GetGraphWindowState(window_);
        GraphObject* o = CreateGraphObject(window_, s->undo, *s->graph, s->view, kind, x1, y1, x2, y2);
        EXPECT_NE(o, nullptr);
        // The creation's own step is not the sheet's.
        while (CanUndoGraph(s->undo)) DropGraphUndoSnapshot(s->undo);
        return o;
    }
    // The answer is registered first because OpenGraphObjectFormatSheet returns only once the
    // sheet has closed, which also lets callbacks capture the caller's locals by reference. The
    // result is true after OK and false after Cancel.
    bool Run(GraphObject* object, std::function<void(HWND)> inside, bool ok)
    {
        Answer(IDD_OBJECT_SHEET, std::move(inside), ok);
        GraphWindowState* s = GetGraphWindowState(window_);
        return OpenGraphObjectFormatSheet(window_, s->undo, *s->graph, s->view, object);
    }
    // Null while no sheet is open. Working dereferences the state directly, so it belongs inside a
    // Run callback.
    static HWND Page() { return OpenObjectSheetState() ? OpenObjectSheetState()->page : nullptr; }
    static GraphObject& Working() { return OpenObjectSheetState()->working; }
    GraphUndoStack* Undo() { return GetGraphWindowState(window_)->undo; }
    uint32_t Count() { return CountWindowGraphObjects(window_); }
    // Clearing the whole field first leaves a terminator behind the new text and nothing of a
    // longer old one. The text has to be shorter than the field, in 16-bit units: "Mean" copies 8
    // bytes.
    static void SetText(GraphObject& o, std::u16string_view text)
    {
        std::memset(o.text, 0, sizeof o.text);
        std::memcpy(o.text, text.data(), text.size() * 2);
    }

    HWND window_ = nullptr;
};

TEST_F(ObjectSheet, EachKindHasItsTabsAndThePageItRemembers)
{
    // remembered goes into ObjectSheetLastPage before the sheet opens, and shown is the page it
    // must open on. A line and a range bar have one tab, so a remembered 2 falls back to 0; the
    // kinds with three tabs open on the remembered page. control is an item that page must have.
    struct Case {
        uint8_t kind;
        int32_t tabs;
        int32_t remembered;
        int32_t shown;
        int32_t control;
    };
    const Case cases[] = {
        {kObjectLine, 1, 2, 0, IDC_ELEMENT_LINE_START},
        {kObjectRangeBar, 1, 2, 0, IDC_ELEMENT_ORIENTATION},
        {kObjectTextBox, 3, 1, 1, IDC_LABEL_TITLE},
        {kObjectRectangle, 3, 0, 0, IDC_ELEMENT_FILL_PATTERN},
        {kObjectEllipse, 3, 2, 2, IDC_FONT_FACE},
        {kObjectBracket, 3, 0, 0, IDC_ELEMENT_LINE_END},
    };
    for (const Case& c : cases) {
        // Cast to int, since a uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.kind));
        GraphObject* o = Create(c.kind);
        ObjectSheetLastPage = c.remembered;
        Run(o, [&](HWND sheet) {
            EXPECT_EQ(TabCount(sheet), c.tabs);
            EXPECT_EQ(TabTitle(sheet, 0), UiText(IDS_OBJECT_TAB_FORMAT));
            EXPECT_EQ(OpenObjectSheetState()->currentPage, c.shown);
            EXPECT_NE(GetDlgItem(Page(), c.control), nullptr);
        }, false);
    }
    // A bracket's first page has its text colour too.
    GraphObject* bracket = Create(kObjectBracket);
    ObjectSheetLastPage = 0;
    Run(bracket, [](HWND) { EXPECT_NE(GetDlgItem(Page(), IDC_ELEMENT_TEXT_COLOUR), nullptr); }, false);
}

TEST_F(ObjectSheet, OkTakesOneUndoStepAndCancelNone)
{
    // Both runs make the same choice on the same object, Cancel first, so only the way the sheet
    // closes can explain the difference.
    GraphObject* o = Create(kObjectRectangle);
    uint8_t before[kGraphObjectRecordBytes];
    // The flat record is compared rather than the text colour alone, so a cancelled edit that
    // reached another stored field would show too.
    WriteGraphObjectRecord(*o, GraphObjectBytes::Clipboard, 0, before);
    EXPECT_FALSE(Run(o, [](HWND) { Choose(Page(), IDC_ELEMENT_TEXT_COLOUR, 9); }, false));
    uint8_t now[kGraphObjectRecordBytes];
    WriteGraphObjectRecord(*o, GraphObjectBytes::Clipboard, 0, now);
    EXPECT_EQ(std::memcmp(before, now, sizeof now), 0);
    EXPECT_FALSE(CanUndoGraph(Undo()));

    EXPECT_TRUE(Run(o, [](HWND) { Choose(Page(), IDC_ELEMENT_TEXT_COLOUR, 9); }, true));
    EXPECT_EQ(o->textColour, 9);
    EXPECT_EQ(o->isNew, 0) << "an edited object is no longer new";
    ASSERT_TRUE(CanUndoGraph(Undo()));
    GraphRecord& graph = Record(window_);
    ASSERT_TRUE(PopGraphUndo(Undo(), &graph));
    EXPECT_FALSE(CanUndoGraph(Undo())) << "one step";
    GraphObject* back = FindGraphObject(window_, o->id);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->textColour, 9);
}

// Fill and outline lists start with "none" (0) and keep colour k as k + 1;
// a none disables the pattern and the line style that go with it.
TEST_F(ObjectSheet, ABoxsNoneColoursDisableTheirPatternAndStyle)
{
    GraphObject* o = Create(kObjectRectangle);
    o->fillColour = 4;
    o->outlineColour = 0;
    o->fillPattern = 3;
    Run(o, [](HWND) {
        HWND page = Page();
        // 43 colours and the none entry. With none at position 0, the position equals the stored
        // value: 4 is shown at 4 and stands for colour 3.
        EXPECT_EQ(SendDlgItemMessageW(page, IDC_ELEMENT_FILL_COLOUR, CB_GETCOUNT, 0, 0), 44);
        EXPECT_EQ(Chosen(page, IDC_ELEMENT_FILL_COLOUR), 4);
        EXPECT_TRUE(Enabled(page, IDC_ELEMENT_FILL_PATTERN));
        EXPECT_FALSE(Enabled(page, IDC_ELEMENT_LINE_STYLE)) << "no outline";
        // The page has to react at once, in both directions: dropping the fill disables the
        // pattern, and giving the outline a colour enables the style.
        Choose(page, IDC_ELEMENT_FILL_COLOUR, 0);
        EXPECT_FALSE(Enabled(page, IDC_ELEMENT_FILL_PATTERN));
        Choose(page, IDC_ELEMENT_LINE_COLOUR, 7);
        EXPECT_TRUE(Enabled(page, IDC_ELEMENT_LINE_STYLE));
        Choose(page, IDC_ELEMENT_LINE_STYLE, 2);
        // The slider stands one above the stored width: position 12 is stored as 11.
        SendDlgItemMessageW(page, IDC_ELEMENT_LINE_WIDTH, TBM_SETPOS, TRUE, 12);
    }, true);
    EXPECT_EQ(o->fillColour, 0);
    EXPECT_EQ(o->fillPattern, 3) << "kept while there is no fill";
    EXPECT_EQ(o->outlineColour, 7);
    EXPECT_EQ(o->lineStyle, 2);
    EXPECT_EQ(o->lineWidth, 11);
}

TEST_F(ObjectSheet, ALineKeepsItsColourAsItIsAndABracketAsColourPlusOne)
{
    GraphObject* line = Create(kObjectLine);
    line->outlineColour = 5;
    Run(line, [](HWND) {
        EXPECT_EQ(SendDlgItemMessageW(Page(), IDC_ELEMENT_LINE_COLOUR, CB_GETCOUNT, 0, 0), 43) << "no none";
        EXPECT_EQ(Chosen(Page(), IDC_ELEMENT_LINE_COLOUR), 5);
        Choose(Page(), IDC_ELEMENT_LINE_COLOUR, 8);
        // The two ends get different values, so a swap of start and end would show.
        Choose(Page(), IDC_ELEMENT_LINE_START, 4);
        Choose(Page(), IDC_ELEMENT_LINE_END, 1);
    }, true);
    EXPECT_EQ(line->outlineColour, 8);
    EXPECT_EQ(line->startArrow, 4);
    EXPECT_EQ(line->endArrow, 1);

    GraphObject* bracket = Create(kObjectBracket);
    bracket->outlineColour = 5;
    ObjectSheetLastPage = 0;
    Run(bracket, [](HWND) {
        // This list has no none entry in front, so the position is the stored value less one: 5
        // shows as 4, and position 7 is stored as 8.
        EXPECT_EQ(Chosen(Page(), IDC_ELEMENT_LINE_COLOUR), 4);
        Choose(Page(), IDC_ELEMENT_LINE_COLOUR, 7);
    }, true);
    EXPECT_EQ(bracket->outlineColour, 8);
}

TEST_F(ObjectSheet, AnAutosizedTextBoxLeftWithoutTextGoesAndOneUndoBringsItBack)
{
    GraphObject* first = Create(kObjectRectangle, 40, 40, 80, 80);
    // Created between two others, so that the last check can tell whether undo puts it back in its
    // place in the list and not at an end.
    GraphObject* box = Create(kObjectTextBox);
    Create(kObjectEllipse, 300, 200, 340, 240);
    ASSERT_TRUE(box->fitToText);
    // Copied now, because box must not be read once OK has deleted the object.
    const GUID id = box->id;
    const std::u16string text(GraphObjectText(*box).view());
    ASSERT_FALSE(text.empty());
    ObjectSheetLastPage = 1;
    EXPECT_TRUE(Run(box, [](HWND) {
        HWND field = GetDlgItem(Page(), IDC_LABEL_TITLE);
        SetWindowTextW(field, u"");
        // Sent by hand, so the page learns of the empty text whether or not setting it notifies
        // the parent.
        SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(IDC_LABEL_TITLE, EN_CHANGE), reinterpret_cast<LPARAM>(field));
    }, true));
    EXPECT_EQ(FindGraphObject(window_, id), nullptr) << "deleted";
    EXPECT_EQ(Count(), 2u);
    GraphRecord& graph = Record(window_);
    ASSERT_TRUE(PopGraphUndo(Undo(), &graph));
    EXPECT_FALSE(CanUndoGraph(Undo())) << "one step";
    GraphObject* back = FindGraphObject(window_, id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::u16string(GraphObjectText(*back).view()), text);
    EXPECT_EQ(first->next, back) << "back at its place";
}

TEST_F(ObjectSheet, NinetyDegreesTurnsTheBoxAboutItsCentre)
{
    GraphObject* box = Create(kObjectRectangle, 100, 100, 200, 140);
    // Turned off so that the size is the drawn one and does not follow the text.
    box->fitToText = 0;
    const double cx = (box->x1 + box->x2) / 2, cy = (box->y1 + box->y2) / 2;
    const GraphViewState& view = GetGraphWindowState(window_)->view;
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    const RECT& p = view.plot;
    // The sides are compared in pixels because each axis has its own scale: a quarter turn swaps
    // width and height on the screen, not in graph units. Bottom is passed before top, as graph Y
    // grows upwards and device Y downwards.
    GraphToDevice(Record(window_), p.left, p.right, p.bottom, p.top, box->x1, box->y1, ax, ay);
    GraphToDevice(Record(window_), p.left, p.right, p.bottom, p.top, box->x2, box->y2, bx, by);
    const int32_t width = std::abs(bx - ax), height = std::abs(by - ay);
    ObjectSheetLastPage = 1;
    Run(box, [](HWND) {
        EXPECT_EQ(Chosen(Page(), IDC_ELEMENT_ORIENTATION), 0);
        Choose(Page(), IDC_ELEMENT_ORIENTATION, 1);
    }, true);
    // Rotation is kept in tenths of a degree, so list position 1 is stored as 900.
    EXPECT_EQ(box->rotation, 900);
    GraphToDevice(Record(window_), p.left, p.right, p.bottom, p.top, box->x1, box->y1, ax, ay);
    GraphToDevice(Record(window_), p.left, p.right, p.bottom, p.top, box->x2, box->y2, bx, by);
    EXPECT_NEAR(std::abs(bx - ax), height, 1);
    EXPECT_NEAR(std::abs(by - ay), width, 1);
    EXPECT_NEAR((box->x1 + box->x2) / 2, cx, 0.05);
    EXPECT_NEAR((box->y1 + box->y2) / 2, cy, 0.05);
}

TEST_F(ObjectSheet, TheTextPageAlignsTheWholeTextAndFormatsTheSelection)
{
    GraphObject* box = Create(kObjectTextBox);
    SetText(*box, u"Mean");
    box->alignment = 1;
    ObjectSheetLastPage = 1;
    Run(box, [](HWND) {
        HWND page = Page();
        EXPECT_TRUE(IsLabelButtonPressed(page, IDC_LABEL_ALIGN_LEFT));
        EXPECT_FALSE(IsLabelButtonPressed(page, IDC_LABEL_ALIGN_CENTRE));
        HWND field = GetDlgItem(page, IDC_LABEL_TITLE);
        EXPECT_EQ(ItemText(page, IDC_LABEL_TITLE), u"Mean");
        // Selects "Me". Italic applies to these two characters, while the alignment clicked next
        // covers the whole text and must still leave the selection at 0 to 2.
        SendMessageW(field, EM_SETSEL, 0, 2);
        Click(page, IDC_LABEL_ITALIC);
        Click(page, IDC_LABEL_ALIGN_RIGHT);
        EXPECT_TRUE(IsLabelButtonPressed(page, IDC_LABEL_ALIGN_RIGHT));
        EXPECT_FALSE(IsLabelButtonPressed(page, IDC_LABEL_ALIGN_LEFT));
        CHARRANGE kept{};
        SendMessageW(field, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
        EXPECT_EQ(kept.cpMin, 0);
        EXPECT_EQ(kept.cpMax, 2) << "the selection is kept";
    }, true);
    // Left is stored as 1 and right as 3. The alignment must reach both this field and the RTF
    // text, where \qr means right-aligned.
    EXPECT_EQ(box->alignment, 3);
    const std::u16string stored(GraphObjectText(*box).view());
    EXPECT_NE(stored.find(u"\\qr"), std::u16string::npos);
    EXPECT_NE(stored.find(u"\\i"), std::u16string::npos);
    WCHAR plain[64] = {};
    RichTextToPlainText(GraphObjectText(*box), WideSpan(plain));
    EXPECT_EQ(std::u16string(plain), u"Mean");
}

TEST_F(ObjectSheet, TheFontPageTakesATypedFaceAndKeepsASizeThatIsNoNumber)
{
    GraphObject* box = Create(kObjectEllipse);
    box->sizeCode = 2400;
    ObjectSheetLastPage = 2;
    Run(box, [](HWND) {
        HWND page = Page();
        EXPECT_EQ(ItemText(page, IDC_FONT_SAMPLE), u"AaBbYyZz\r\n0123456789");
        SetDlgItemTextW(page, IDC_FONT_SIZE, u"abc");
        // The typed text is taken when the combo box loses focus, which the test reports by hand.
        // "abc" gives no size, so the working copy keeps 2400.
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_FONT_SIZE, CBN_KILLFOCUS), 0);
        EXPECT_EQ(Working().sizeCode, 2400);
        SetDlgItemTextW(page, IDC_FONT_FACE, u"DejaVu Serif");
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_FONT_FACE, CBN_KILLFOCUS), 0);
    }, true);
    EXPECT_EQ(box->sizeCode, 2400) << "the points shown, left alone, are not converted back";
    EXPECT_EQ(std::u16string(box->font.lfFaceName), u"DejaVu Serif");
    // ObjectSheetLastPage still selects the font page. This time the text is a number and is
    // converted, so the stored code must give 20 points back.
    Run(box, [](HWND) {
        SetDlgItemTextW(Page(), IDC_FONT_SIZE, u"20");
        SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(IDC_FONT_SIZE, CBN_KILLFOCUS), 0);
    }, true);
    EXPECT_EQ(SizeCodeToPoints(window_, box->sizeCode), 20);
}

TEST_F(ObjectSheet, ThePagesLookAsReviewed)
{
    struct Picture {
        const char* name;
        uint8_t kind;
        int32_t page;
    };
    const Picture pictures[] = {{"object_box_page", kObjectRectangle, 0},
                                {"object_text_page", kObjectTextBox, 1},
                                {"object_font_page", kObjectTextBox, 2},
                                {"object_bracket_page", kObjectBracket, 0},
                                {"object_range_bar_page", kObjectRangeBar, 0}};
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        GraphObject* o = Create(p.kind);
        o->fillColour = 6;
        o->fillPattern = 4;
        o->outlineColour = 4;
        o->isNew = 0;
        ObjectSheetLastPage = p.page;
        Run(o, [&](HWND sheet) {
            // Without the focus there is no caret or focus frame in the picture. RDW_UPDATENOW
            // then paints the sheet and its children before the comparison instead of at a later
            // message.
            SetFocus(nullptr);
            RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            qvtest::ExpectWindowMatchesReference(sheet, Reference(p.name));
        }, false);
    }
}

} // namespace
