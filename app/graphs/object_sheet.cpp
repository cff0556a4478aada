/*
 * Runs the modal tabbed dialog that edits one graph object. OpenGraphObjectFormatSheet copies the
 * object into a heap-allocated state, publishes it through g_state and runs the sheet, whose pages
 * edit only that working copy. A page fills its controls from the copy at WM_INITDIALOG and writes
 * them back at the latest at WM_DESTROY, so edits outlive the page window. Only a dialog result of
 * 1 carries the copy over to the live object, after the old object has been recorded for undo. The
 * state must therefore stay published from before the first dialog message until the dialog has
 * ended.
 */
#include "app/graphs/object_sheet.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_painting.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/fonts.h"
#include "app/base/icon_buttons.h"
#include "app/base/input_alerts.h"
#include "app/base/messages.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/rich_text.h"
#include "app/graphs/style_samples.h"
#include "lang/worksheet_ids.h"
#include "lang/graphs_ids.h"
#include "platform/common_controls.h"
#include "platform/richedit.h"
#include "support/memory.h"

// The page index at the last confirmed close; a cancelled sheet leaves it alone. Confirming a line
// or a range bar stores 0, their only page.
int32_t ObjectSheetLastPage = 0;

namespace {

// The state of the one open sheet, null otherwise. The dialog procedures find their data here, and
// a non-null value also keeps a second sheet from opening. OpenGraphObjectFormatSheet owns the
// memory.
ObjectSheetState* g_state = nullptr;

// One unit less than the text buffers hold, which leaves room for a terminating zero.
constexpr int32_t kTextCapacity = kGraphObjectTextCapacity - 1;
// Track positions 1 to 12 stand for width codes 0 to 11, so position = code + 1.
constexpr int32_t kWidthPositions = 12;
constexpr int32_t kSampleItemHeight = 16;
// The colour a sample takes when its list chose none.
constexpr int32_t kNoneSampleColour = 42;
// The rotation stored for the 90° item, which makes the unit a tenth of a degree.
constexpr int32_t kTurned = 900;

const DialogShellServices& Shell() { return GetDialogShellServices(); }

// Line and range bar have no text or font page. The page clamp, the number of tabs and the
// starting page all depend on this.
bool SinglePage(uint8_t kind) { return kind == kObjectLine || kind == kObjectRangeBar; }

// Kinds without a case of their own share topic 737.
int32_t HelpIdOf(uint8_t kind)
{
    switch (kind) {
    case kObjectLine: return 738;
    case kObjectBracket: return 739;
    case kObjectRangeBar: return 822;
    default: return 737;
    }
}

// Template and procedure belong together: the procedure looks up its controls by the ids of that
// template.
struct PageChoice {
    int32_t templateId;
    DLGPROC procedure;
};

// The order of the tests matters. Single-page kinds are settled before the page number is looked
// at; pages 1 and 2 are then shared by the remaining kinds, and only page 0 differs. A bracket's
// page 0, for example, pairs its own template with the procedure of the line page.
PageChoice PageOf(uint8_t kind, int32_t page)
{
    if (kind == kObjectLine) return {IDD_OBJECT_LINE_PAGE, ObjectLinePageProc};
    if (kind == kObjectRangeBar) return {IDD_OBJECT_RANGE_BAR_PAGE, ObjectRangeBarPageProc};
    if (page == 1) return {IDD_OBJECT_TEXT_PAGE, ObjectTextPageProc};
    if (page == 2) return {IDD_OBJECT_FONT_PAGE, ObjectFontPageProc};
    if (kind == kObjectBracket) return {IDD_OBJECT_BRACKET_PAGE, ObjectLinePageProc};
    return {IDD_OBJECT_BOX_PAGE, ObjectBoxPageProc};
}

void ShowSheetPage(HWND sheet, ObjectSheetState& s, int32_t page)
{
    // An index outside the kind's pages is pulled in: -1 shows page 0, and 2 on a range bar also
    // becomes 0.
    s.currentPage = std::clamp(page, 0, SinglePage(s.working.kind) ? 0 : 2);
    const PageChoice choice = PageOf(s.working.kind, s.currentPage);
    s.page = CreateSheetPage(sheet, choice.templateId, choice.procedure);
}

// --- Controls shared by the pages --------------------------------------------------------

void FillList(HWND page, int32_t combo, int32_t items, int32_t selected)
{
    // A control that the template lacks is skipped, so one table can serve templates that differ.
    HWND control = GetDlgItem(page, combo);
    if (control == nullptr) return;
    // The items carry no text. The pages paint them from their index in WM_DRAWITEM, so only their
    // number and order count.
    for (int32_t i = 0; i < items; ++i) SendMessageW(control, CB_ADDSTRING, 0, 0);
    // A stored value beyond the list selects the nearest item: with 5 items, 9 selects item 4.
    // Reading the page back then stores the value of that item.
    SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(std::clamp(selected, 0, items - 1)), 0);
}

// Gives -1 when nothing is selected, but 0 when the control does not exist, since the message then
// goes nowhere. Callers that store the result check for the control first.
int32_t Selected(HWND page, int32_t combo)
{
    return static_cast<int32_t>(SendDlgItemMessageW(page, combo, CB_GETCURSEL, 0, 0));
}

// The list's choice into the field, when the list has one.
void ReadList(HWND page, int32_t combo, int32_t items, int32_t& field, int32_t added = 0)
{
    if (GetDlgItem(page, combo) == nullptr) return;
    const int32_t chosen = Selected(page, combo);
    // With no selection the field keeps its old value.
    if (chosen >= 0 && chosen < items) field = chosen + added;
}

// A list on a page and the field of the object it shows: the field holds
// the chosen item plus `added`. Each page fills its lists and reads them
// back from one table.
struct ListField {
    int32_t combo;
    int32_t items;
    // A pointer to member, so the same table fills from and reads into whichever object is passed.
    int32_t GraphObject::*field;
    // With added = 1 a field value of 5 selects item 4, and item 4 reads back as 4 + 1 = 5.
    int32_t added;
};

void FillLists(HWND page, const GraphObject& o, std::span<const ListField> fields)
{
    for (const ListField& f : fields) FillList(page, f.combo, f.items, o.*f.field - f.added);
}

void ReadLists(HWND page, GraphObject& o, std::span<const ListField> fields)
{
    for (const ListField& f : fields) ReadList(page, f.combo, f.items, o.*f.field, f.added);
}

// Fill and outline lists have one item more than there are colours because item 0 is "none". The
// field then equals the item index: 0 for none, otherwise colour + 1. That is why nothing is added
// here.
constexpr ListField kBoxLists[] = {
    {IDC_ELEMENT_TEXT_COLOUR, kSampleColours, &GraphObject::textColour, 0},
    {IDC_ELEMENT_FILL_COLOUR, kSampleColours + 1, &GraphObject::fillColour, 0},
    {IDC_ELEMENT_FILL_PATTERN, kSamplePatterns, &GraphObject::fillPattern, 0},
    {IDC_ELEMENT_LINE_COLOUR, kSampleColours + 1, &GraphObject::outlineColour, 0},
    {IDC_ELEMENT_LINE_STYLE, kSampleLineStyles, &GraphObject::lineStyle, 0},
};

// This outline list has no "none" item, so the field holds the plain colour index, unlike the
// outline of a box or bracket.
constexpr ListField kRangeBarLists[] = {
    {IDC_ELEMENT_LINE_COLOUR, kSampleColours, &GraphObject::outlineColour, 0},
    {IDC_ELEMENT_LINE_STYLE, kSampleLineStyles, &GraphObject::lineStyle, 0},
};

void SetUpWidth(HWND page, int32_t widthCode)
{
    HWND track = GetDlgItem(page, IDC_ELEMENT_LINE_WIDTH);
    if (track == nullptr) return;
    // The range comes before the position because a trackbar limits a new position to its current
    // range.
    SendMessageW(track, TBM_SETRANGE, TRUE, MAKELPARAM(1, kWidthPositions));
    // Sets ticks 2 to 11 only; a trackbar draws the first and last tick itself.
    for (int32_t t = 2; t < kWidthPositions; ++t) SendMessageW(track, TBM_SETTIC, 0, t);
    SendMessageW(track, TBM_SETPOS, TRUE, std::clamp(widthCode + 1, 1, kWidthPositions));
}

void ReadWidth(HWND page, int32_t& widthCode)
{
    // Without this check a missing trackbar would answer 0 and reset the width code to 0.
    if (GetDlgItem(page, IDC_ELEMENT_LINE_WIDTH) == nullptr) return;
    const int32_t position = static_cast<int32_t>(SendDlgItemMessageW(page, IDC_ELEMENT_LINE_WIDTH, TBM_GETPOS, 0, 0));
    // Undoes the shift of SetUpWidth: position 1 gives code 0, position 12 gives code 11.
    widthCode = std::clamp(position - 1, 0, kWidthPositions - 1);
}

void FillOrientation(HWND page, int32_t rotation)
{
    HWND list = GetDlgItem(page, IDC_ELEMENT_ORIENTATION);
    if (list == nullptr) return;
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"0\u00B0"));
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"90\u00B0"));
    // Any rotation other than 900 shows as 0°, and ReadOrientation then stores it as 0.
    SendMessageW(list, CB_SETCURSEL, rotation == kTurned ? 1 : 0, 0);
}

void ReadOrientation(HWND page, int32_t& rotation)
{
    if (GetDlgItem(page, IDC_ELEMENT_ORIENTATION) == nullptr) return;
    rotation = Selected(page, IDC_ELEMENT_ORIENTATION) == 1 ? kTurned : 0;
}

void Redraw(HWND page, int32_t id)
{
    // Needed where one list's samples are painted in the colour chosen in another: a change there
    // does not repaint this control by itself.
    if (HWND control = GetDlgItem(page, id)) InvalidateRect(control, nullptr, FALSE);
}

// Returns false for anything but a combo box, so the page reports the message as not handled.
// Combo boxes can ask for this while they are being created, before WM_INITDIALOG.
bool MeasureSampleItem(HWND page, LPARAM lParam)
{
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (measure == nullptr || measure->CtlType != ODT_COMBOBOX) return false;
    measure->itemHeight = kSampleItemHeight;
    // A dialog procedure's return value only says that the message was handled; the answer itself
    // goes through DWLP_MSGRESULT.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
    return true;
}

// The colour a list with a none item gives the samples.
int32_t SampleColourOf(HWND page, int32_t combo)
{
    // Item 0 is "none", so item 5 stands for colour 4. Both "none" and a missing selection give
    // colour 42.
    const int32_t chosen = Selected(page, combo);
    return chosen > 0 ? chosen - 1 : kNoneSampleColour;
}

// --- The box page --------------------------------------------------------------------------

void EnableByColour(HWND page, int32_t colourCombo, int32_t dependent)
{
    // Choosing "none", or nothing, greys out the dependent list. It keeps its selection and is
    // still read back, so the pattern or line style is not lost.
    EnableWindow(GetDlgItem(page, dependent), Selected(page, colourCombo) > 0 ? TRUE : FALSE);
}

// --- The line pages ---------------------------------------------------------------------

bool IsBracket(const ObjectSheetState& s) { return s.working.kind == kObjectBracket; }

// These lists have no "none" item, so the index is the colour itself; a missing selection is
// painted as colour 0.
int32_t LineColourSample(HWND page) { return std::max(Selected(page, IDC_ELEMENT_LINE_COLOUR), 0); }

// Shared by the line, bracket and range bar pages. Each of the three line lists varies one of
// style, start and end by the item index and holds the other two at 0, so its samples differ in
// that property alone.
void DrawLineItem(HWND page, ObjectSheetState& s, const DRAWITEMSTRUCT& item)
{
    // A combo box without a selection can ask for item 0xFFFFFFFF, which becomes -1 here.
    const int32_t index = static_cast<int32_t>(item.itemID);
    switch (item.CtlID) {
    case IDC_ELEMENT_TEXT_COLOUR:
    case IDC_ELEMENT_LINE_COLOUR: DrawColourSampleItem(page, item, false, -1); return;
    case IDC_ELEMENT_LINE_STYLE: DrawLineSampleItem(page, item, s.styleTable, index, 0, 0, LineColourSample(page)); return;
    case IDC_ELEMENT_LINE_START: DrawLineSampleItem(page, item, s.styleTable, 0, index, 0, LineColourSample(page)); return;
    case IDC_ELEMENT_LINE_END: DrawLineSampleItem(page, item, s.styleTable, 0, 0, index, LineColourSample(page)); return;
    default: DrawOwnerDrawnButton(page, &item); return;
    }
}

// --- The text page -------------------------------------------------------------------------

constexpr int32_t kFormatButtons[] = {IDC_LABEL_BOLD, IDC_LABEL_ITALIC, IDC_LABEL_UNDERLINE, IDC_LABEL_SUBSCRIPT,
                                      IDC_LABEL_SUPERSCRIPT};
// The order is tied to the alignment values: ApplyAlignment takes button i to mean alignment i +
// 1.
constexpr int32_t kAlignButtons[] = {IDC_LABEL_ALIGN_LEFT, IDC_LABEL_ALIGN_CENTRE, IDC_LABEL_ALIGN_RIGHT};
// The strip's pictures of the three alignments.
constexpr int32_t kAlignIcons[] = {17, 18, 19};

void ReadObjectText(HWND page)
{
    // Runs on every change of the text, after a format, alignment or symbol button, and when the
    // page is destroyed, so the working copy keeps up with the field.
    ObjectSheetState* s = g_state;
    HWND field = GetDlgItem(page, IDC_LABEL_TITLE);
    if (s == nullptr || field == nullptr) return;
    WCHAR text[kGraphObjectTextCapacity] = {};
    const bool plain = ReadLabelEditText(field, WideSpan(text), kTextCapacity) == LabelTextKind::Plain;
    // Copies the whole zero-filled buffer, so nothing of a longer earlier text remains behind a
    // shorter one.
    std::memcpy(s->working.text, text, sizeof text);
    // Told once each time the text loses its formatting.
    if (plain && !s->textStoredPlain)
        AlertDialogItem(page, IDC_LABEL_TITLE, IDS_LABEL_STORED_AS_PLAIN_TEXT, IDC_LABEL_TITLE);
    // Kept in the sheet's state rather than the page, so returning to the text page does not
    // repeat the message. A read that keeps the formatting clears it.
    s->textStoredPlain = plain;
}

// Values other than left and right count as centred, matching ApplyAlignment.
WORD ParagraphAlignment(int32_t alignment)
{
    return alignment == kObjectAlignLeft ? PFA_LEFT : alignment == kObjectAlignRight ? PFA_RIGHT : PFA_CENTER;
}

// Stores the alignment in the working copy, presses exactly one of the three buttons and then
// formats the field. An unknown value is stored as centred, and the first two steps happen even
// when the field is missing.
void ApplyAlignment(HWND page, int32_t alignment)
{
    const int32_t a = alignment == kObjectAlignLeft || alignment == kObjectAlignRight ? alignment : kObjectAlignCentre;
    if (g_state != nullptr) g_state->working.alignment = a;
    for (int32_t i = 0; i < 3; ++i) SetLabelButtonPressed(page, kAlignButtons[i], i + 1 == a);
    HWND field = GetDlgItem(page, IDC_LABEL_TITLE);
    if (field == nullptr) return;
    // The whole text, with the field's picture held and its selection kept.
    SendMessageW(field, WM_SETREDRAW, FALSE, 0);
    CHARRANGE kept{};
    SendMessageW(field, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    // EM_SETPARAFORMAT works on the paragraphs of the selection, so everything is selected first;
    // otherwise only the paragraphs at the caret would be aligned.
    SendMessageW(field, EM_SETSEL, 0, -1);
    PARAFORMAT format{};
    format.cbSize = sizeof format;
    // The mask limits the change to the alignment; other paragraph settings stay as they are.
    format.dwMask = PFM_ALIGNMENT;
    format.wAlignment = ParagraphAlignment(a);
    SendMessageW(field, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    SendMessageW(field, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    SendMessageW(field, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on does not paint what changed in the meantime, so the field is
    // invalidated.
    InvalidateRect(field, nullptr, TRUE);
}

bool IsIn(const int32_t (&ids)[5], int32_t id) { return std::find(std::begin(ids), std::end(ids), id) != std::end(ids); }

// --- The font page ----------------------------------------------------------------------------

void ReadObjectFace(HWND page, bool fromList)
{
    // With fromList the name comes from the list item, because at CBN_SELCHANGE the edit part
    // still shows the previous text. On leaving the field or the page, the typed text is read
    // instead.
    ObjectSheetState* s = g_state;
    WCHAR face[kNameCapacity] = {};
    if (fromList) {
        const LRESULT index = SendDlgItemMessageW(page, IDC_FONT_FACE, CB_GETCURSEL, 0, 0);
        const LRESULT length = index < 0 ? -1 : SendDlgItemMessageW(page, IDC_FONT_FACE, CB_GETLBTEXTLEN, index, 0);
        // CB_GETLBTEXT takes no buffer size, so the length is checked beforehand. It excludes the
        // terminating zero and must therefore be below the capacity, not equal to it.
        if (length < 0 || length >= static_cast<LRESULT>(kNameCapacity)) return;
        SendDlgItemMessageW(page, IDC_FONT_FACE, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(face));
    } else {
        GetDlgItemTextW(page, IDC_FONT_FACE, face, static_cast<int>(kFaceUnits + 1));
    }
    face[kFaceUnits] = 0;
    // An empty list item is ignored, whereas an emptied edit field does clear the face name.
    if (fromList && face[0] == 0) return;
    std::memset(s->working.font.lfFaceName, 0, sizeof s->working.font.lfFaceName);
    CopyString(WideSpan(s->working.font.lfFaceName, kFaceUnits + 1), WideView(face));
    SetFontSample(page, IDC_FONT_SAMPLE, s->working.font, s->sampleFont);
}

void ReadObjectSize(HWND page, bool fromList)
{
    // Reads from the list or the edit part for the same reason as ReadObjectFace.
    ObjectSheetState* s = g_state;
    WCHAR text[kNameCapacity] = {};
    if (fromList) {
        const LRESULT index = SendDlgItemMessageW(page, IDC_FONT_SIZE, CB_GETCURSEL, 0, 0);
        const LRESULT length = index < 0 ? -1 : SendDlgItemMessageW(page, IDC_FONT_SIZE, CB_GETLBTEXTLEN, index, 0);
        if (length < 0 || length >= static_cast<LRESULT>(kNameCapacity)) return;
        SendDlgItemMessageW(page, IDC_FONT_SIZE, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    } else {
        GetDlgItemTextW(page, IDC_FONT_SIZE, text, static_cast<int>(kNameCapacity));
    }
    int32_t code = 0;
    // When the conversion reports failure, the size code keeps its last value.
    if (PointsTextToSizeCode(s->graphWindow, WideView(text), s->shownPoints, code)) s->working.sizeCode = code;
}

// The object's place among its window's objects, 1 the first.
uint32_t PlaceOf(HWND window, const GraphObject* object)
{
    // The list holds the objects of several windows, so only those with the same owner are
    // counted. With owners A, B, A the third object has place 2 in window A. An object that is not
    // in the list gives 0.
    uint32_t place = 0;
    for (const GraphObject* o = LiveGraphObjects(); o; o = o->next) {
        if (o->owner != window) continue;
        ++place;
        if (o == object) return place;
    }
    return 0;
}

} // namespace

// Null except while a sheet is running. The state is freed when the sheet closes, so the pointer
// must not be kept.
ObjectSheetState* OpenObjectSheetState() { return g_state; }

// Clears the pointer without freeing anything. Called during an open sheet it would cut the dialog
// procedures off from their state.
void InitObjectFormatSheet()
{
    ObjectSheetLastPage = 0;
    g_state = nullptr;
}

// Keeps the pattern and line style lists in step with the colours they depend on: "none" disables
// them, and any new colour repaints their samples.
INT_PTR CALLBACK ObjectBoxPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    ObjectSheetState* s = g_state;
    if (s == nullptr) return message == WM_INITDIALOG ? TRUE : FALSE;
    GraphObject& o = s->working;
    switch (message) {
    case WM_INITDIALOG:
        FillLists(page, o, kBoxLists);
        SetUpWidth(page, o.lineWidth);
        // Enabling looks at the current selection, so the lists must have been filled first.
        EnableByColour(page, IDC_ELEMENT_FILL_COLOUR, IDC_ELEMENT_FILL_PATTERN);
        EnableByColour(page, IDC_ELEMENT_LINE_COLOUR, IDC_ELEMENT_LINE_STYLE);
        ShowWindow(page, SW_SHOW);
        SetFocus(GetDlgItem(page, IDC_ELEMENT_TEXT_COLOUR));
        // FALSE because the focus was set here; TRUE would let the dialog manager move it to its
        // default control.
        return FALSE;
    case WM_MEASUREITEM: return MeasureSampleItem(page, lParam) ? TRUE : FALSE;
    case WM_DRAWITEM: {
        if (lParam == 0) return TRUE;
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        const int32_t index = static_cast<int32_t>(item.itemID);
        switch (item.CtlID) {
        case IDC_ELEMENT_TEXT_COLOUR: DrawColourSampleItem(page, item, false, -1); break;
        case IDC_ELEMENT_FILL_COLOUR:
        case IDC_ELEMENT_LINE_COLOUR: DrawColourSampleItem(page, item, true, IDS_COLOUR_NONE); break;
        case IDC_ELEMENT_FILL_PATTERN:
            DrawPatternSampleItem(page, item, s->styleTable, index, SampleColourOf(page, IDC_ELEMENT_FILL_COLOUR));
            break;
        case IDC_ELEMENT_LINE_STYLE:
            DrawLineSampleItem(page, item, s->styleTable, index, 0, 0, SampleColourOf(page, IDC_ELEMENT_LINE_COLOUR));
            break;
        default: DrawOwnerDrawnButton(page, &item); break;
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) != CBN_SELCHANGE) return FALSE;
        if (LOWORD(wParam) == IDC_ELEMENT_FILL_COLOUR) {
            EnableByColour(page, IDC_ELEMENT_FILL_COLOUR, IDC_ELEMENT_FILL_PATTERN);
            Redraw(page, IDC_ELEMENT_FILL_PATTERN);
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_ELEMENT_LINE_COLOUR) {
            EnableByColour(page, IDC_ELEMENT_LINE_COLOUR, IDC_ELEMENT_LINE_STYLE);
            Redraw(page, IDC_ELEMENT_LINE_STYLE);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        // The child controls still exist when a window receives WM_DESTROY, so they can be read
        // here. This also happens on cancel, but reaches only the working copy.
        ReadLists(page, o, kBoxLists);
        ReadWidth(page, o.lineWidth);
        return TRUE;
    default: return FALSE;
    }
}

// Serves both the line page and the bracket's first page; the kind decides the colour offset and
// whether a text colour list is handled.
INT_PTR CALLBACK ObjectLinePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    ObjectSheetState* s = g_state;
    if (s == nullptr) return message == WM_INITDIALOG ? TRUE : FALSE;
    GraphObject& o = s->working;
    // A bracket keeps its line colour as colour + 1, like a box's outline,
    // and has a text colour besides.
    const bool bracket = IsBracket(*s);
    // Built anew for each message because the offset of the line colour depends on the kind being
    // edited.
    const ListField lists[] = {
        {IDC_ELEMENT_LINE_COLOUR, kSampleColours, &GraphObject::outlineColour, bracket ? 1 : 0},
        {IDC_ELEMENT_LINE_STYLE, kSampleLineStyles, &GraphObject::lineStyle, 0},
        {IDC_ELEMENT_LINE_START, kSampleLineEnds, &GraphObject::startArrow, 0},
        {IDC_ELEMENT_LINE_END, kSampleLineEnds, &GraphObject::endArrow, 0},
        {IDC_ELEMENT_TEXT_COLOUR, kSampleColours, &GraphObject::textColour, 0},
    };
    // The text colour stands last so that a line can leave it out by taking only the first four
    // entries.
    const std::span<const ListField> shown(lists, bracket ? 5 : 4);
    switch (message) {
    case WM_INITDIALOG:
        FillLists(page, o, shown);
        SetUpWidth(page, o.lineWidth);
        ShowWindow(page, SW_SHOW);
        SetFocus(GetDlgItem(page, IDC_ELEMENT_LINE_COLOUR));
        return FALSE;
    case WM_MEASUREITEM: return MeasureSampleItem(page, lParam) ? TRUE : FALSE;
    case WM_DRAWITEM:
        if (lParam != 0) DrawLineItem(page, *s, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) != CBN_SELCHANGE || LOWORD(wParam) != IDC_ELEMENT_LINE_COLOUR) return FALSE;
        // All three lists paint their samples in the line colour.
        for (int32_t id : {IDC_ELEMENT_LINE_STYLE, IDC_ELEMENT_LINE_START, IDC_ELEMENT_LINE_END}) Redraw(page, id);
        return TRUE;
    case WM_DESTROY:
        ReadLists(page, o, shown);
        ReadWidth(page, o.lineWidth);
        return TRUE;
    default: return FALSE;
    }
}

// The only page of a range bar, so the orientation that brackets and boxes have on their text page
// is handled here.
INT_PTR CALLBACK ObjectRangeBarPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    ObjectSheetState* s = g_state;
    if (s == nullptr) return message == WM_INITDIALOG ? TRUE : FALSE;
    GraphObject& o = s->working;
    switch (message) {
    case WM_INITDIALOG:
        FillLists(page, o, kRangeBarLists);
        SetUpWidth(page, o.lineWidth);
        FillOrientation(page, o.rotation);
        ShowWindow(page, SW_SHOW);
        SetFocus(GetDlgItem(page, IDC_ELEMENT_LINE_COLOUR));
        return FALSE;
    case WM_MEASUREITEM: return MeasureSampleItem(page, lParam) ? TRUE : FALSE;
    case WM_DRAWITEM:
        if (lParam != 0) DrawLineItem(page, *s, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) != CBN_SELCHANGE || LOWORD(wParam) != IDC_ELEMENT_LINE_COLOUR) return FALSE;
        Redraw(page, IDC_ELEMENT_LINE_STYLE);
        return TRUE;
    case WM_DESTROY:
        ReadLists(page, o, kRangeBarLists);
        ReadWidth(page, o.lineWidth);
        ReadOrientation(page, o.rotation);
        return TRUE;
    default: return FALSE;
    }
}

// Edits the label in a rich edit field. The working text follows the field as it changes, while
// the orientation is read only when the page goes.
INT_PTR CALLBACK ObjectTextPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    ObjectSheetState* s = g_state;
    if (s == nullptr) return message == WM_INITDIALOG ? TRUE : FALSE;
    GraphObject& o = s->working;
    switch (message) {
    case WM_INITDIALOG: {
        // One unit longer than the stored text, so the copy ends in a zero even if the stored text
        // fills its array.
        WCHAR text[kGraphObjectTextCapacity + 1] = {};
        std::memcpy(text, o.text, sizeof o.text);
        HWND field = PrepareLabelEdit(page, IDC_LABEL_TITLE, WideView(text, kGraphObjectTextCapacity), kTextCapacity);
        InitLabelFormatButtons(page);
        for (int32_t i = 0; i < 3; ++i) InitHoverButton(page, kAlignIcons[i], kAlignButtons[i], kToggleButtonKind);
        if (HFONT symbol = GetSymbolFont())
            SendDlgItemMessageW(page, IDC_LABEL_SYMBOL_BUTTON, WM_SETFONT, reinterpret_cast<WPARAM>(symbol), 0);
        if (Shell().AddControlTooltip) Shell().AddControlTooltip(page, IDC_LABEL_SYMBOL_BUTTON);
        FillOrientation(page, o.rotation);
        // Comes after the field has received its text, because the alignment is applied to the
        // paragraphs already there.
        ApplyAlignment(page, o.alignment);
        FocusedLabelEdit = field;
        ShowWindow(page, SW_SHOW);
        if (field != nullptr) {
            SetFocus(field);
            // A new object starts with its whole text selected, so typing replaces it.
            if (o.isNew) SendMessageW(field, EM_SETSEL, 0, -1);
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header != nullptr && header->code == EN_SELCHANGE && header->idFrom == IDC_LABEL_TITLE)
            UpdateLabelFormatButtons(page, header->hwndFrom);
        return FALSE;
    }
    case WM_DRAWITEM:
        if (lParam != 0) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // Relies on the ids from bold to right alignment being consecutive; a new control id
            // inside that range would be painted as a format button.
            if (item->CtlID >= IDC_LABEL_BOLD && item->CtlID <= IDC_LABEL_ALIGN_RIGHT) DrawLabelFormatButton(page, item);
            else DrawOwnerDrawnButton(page, item);
        }
        return TRUE;
    case WM_COMMAND: {
        const int32_t id = LOWORD(wParam);
        HWND field = GetDlgItem(page, IDC_LABEL_TITLE);
        if (id == IDC_LABEL_TITLE) {
            if (HIWORD(wParam) == EN_CHANGE) ReadObjectText(page);
            return TRUE;
        }
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        if (IsIn(kFormatButtons, id)) {
            // The button's own pressed state is the toggle: it is flipped first, then the new
            // state is applied to the field.
            const bool pressed = !IsLabelButtonPressed(page, id);
            SetLabelButtonPressed(page, id, pressed);
            ApplyLabelFormatButton(field, id, pressed);
        } else if (id >= IDC_LABEL_ALIGN_LEFT && id <= IDC_LABEL_ALIGN_RIGHT) {
            // The left button gives 1, the next id 2 and the right one 3, the values
            // ApplyAlignment expects.
            ApplyAlignment(page, id - IDC_LABEL_ALIGN_LEFT + 1);
        } else if (id == IDC_LABEL_SYMBOL_BUTTON) {
            InsertLabelSymbol(page, field);
        } else {
            return FALSE;
        }
        ReadObjectText(page);
        // The click may have taken the focus from the field; giving it back lets typing continue.
        if (field != nullptr) SetFocus(field);
        return TRUE;
    }
    case WM_DESTROY:
        ReadObjectText(page);
        ReadOrientation(page, o.rotation);
        // Cleared so that the shared handle does not outlive the field.
        FocusedLabelEdit = nullptr;
        return TRUE;
    default: return FALSE;
    }
}

// Face and size are taken over on a list choice, on leaving the field and when the page is
// destroyed; a face read also refreshes the sample.
INT_PTR CALLBACK ObjectFontPageProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    ObjectSheetState* s = g_state;
    if (s == nullptr) return message == WM_INITDIALOG ? TRUE : FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        const GraphDialogServices& services = GetGraphDialogServices();
        if (services.FillFontNameCombo) services.FillFontNameCombo(GetDlgItem(page, IDC_FONT_FACE), false);
        if (services.FillFontSizeCombo) services.FillFontSizeCombo(GetDlgItem(page, IDC_FONT_SIZE));
        s->working.font.lfFaceName[LF_FACESIZE - 1] = 0;
        SetDlgItemTextW(page, IDC_FONT_FACE, s->working.font.lfFaceName);
        // A size code of 0 or less means the object has no size of its own, so the graph's text
        // size is shown.
        const int32_t code = s->working.sizeCode > 0 ? s->working.sizeCode : s->graphTextSize;
        // Remembered because ReadObjectSize passes the shown value along when it converts the text
        // of the field.
        s->shownPoints = SizeCodeToPoints(s->graphWindow, code);
        SetDialogItemInt(page, IDC_FONT_SIZE, s->shownPoints);
        SetDlgItemTextW(page, IDC_FONT_SAMPLE, kFontSampleText);
        SetFontSample(page, IDC_FONT_SAMPLE, s->working.font, s->sampleFont);
        ShowWindow(page, SW_SHOW);
        SetFocus(GetDlgItem(page, IDC_FONT_FACE));
        return FALSE;
    }
    case WM_COMMAND: {
        const int32_t id = LOWORD(wParam);
        const UINT code = HIWORD(wParam);
        if (code != CBN_SELCHANGE && code != CBN_KILLFOCUS) return FALSE;
        if (id == IDC_FONT_FACE) ReadObjectFace(page, code == CBN_SELCHANGE);
        else if (id == IDC_FONT_SIZE) ReadObjectSize(page, code == CBN_SELCHANGE);
        else return FALSE;
        return TRUE;
    }
    case WM_DESTROY:
        // The page can go while a field still has the focus, so the typed values are read once
        // more.
        ReadObjectFace(page, false);
        ReadObjectSize(page, false);
        // Takes the font away from the sample control; the font itself lives on in the state until
        // the sheet has ended.
        SendDlgItemMessageW(page, IDC_FONT_SAMPLE, WM_SETFONT, 0, FALSE);
        return TRUE;
    default: return FALSE;
    }
}

// Offers each message first to the common dialog routing, then to the sheet routing, and handles
// only the setup itself.
INT_PTR CALLBACK ObjectFormatSheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam)
{
    ObjectSheetState* s = g_state;
    // Stands before the routing because either router can return early. g_state is still set at
    // this time, so a page destroyed here can store its values.
    if (message == WM_NCDESTROY && s != nullptr) DestroySheetPage(s->page);
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(sheet, message, wParam, lParam, kGraphSheetSlot, result)) return result;
    if (s == nullptr) return message == WM_INITDIALOG ? TRUE : FALSE;
    const SheetPages pages{&s->page,
                           [](HWND sheet, void* state, int32_t index) {
                               // The callback gets the state through the pointer it is handed
                               // instead of capturing it.
                               ShowSheetPage(sheet, *static_cast<ObjectSheetState*>(state), index);
                           },
                           s, false, nullptr};
    if (RouteSheetMessage(sheet, message, wParam, lParam, pages, result)) return result;
    switch (message) {
    case WM_INITDIALOG: {
        s->sheet = sheet;
        const uint32_t titles[] = {IDS_OBJECT_TAB_FORMAT, IDS_OBJECT_TAB_TEXT, IDS_OBJECT_TAB_FONT};
        InsertSheetTabs(sheet, titles, SinglePage(s->working.kind) ? 1 : 3);
        // The remembered page may be 1 or 2 from another kind of object. It is reset before the
        // tab is selected, so that tab and page agree.
        if (SinglePage(s->working.kind)) s->currentPage = 0;
        SendDlgItemMessageW(sheet, IDC_GRAPH_SHEET_TABS, TCM_SETCURSEL, static_cast<WPARAM>(s->currentPage), 0);
        // TCM_SETCURSEL sends no change notification, so the first page has to be created
        // explicitly.
        ShowSheetPage(sheet, *s, s->currentPage);
        InitHoverButton(sheet, kHelpButtonIcon, IDC_DIALOG_HELP, kPushButtonKind);
        return FALSE;
    }
    default: return FALSE;
    }
}

// Returns true only when the sheet was confirmed. After a true result the object may no longer
// exist, since a text box left empty can be deleted, so the caller must not rely on the pointer.
bool OpenGraphObjectFormatSheet(HWND graphWindow, GraphUndoStack* undo, const GraphRecord& graph,
                                const GraphViewState& view, GraphObject* object)
{
    if (object == nullptr || g_state != nullptr) return false;
    ObjectSheetState* s = nullptr;
    if (Allocate(s, static_cast<int32_t>(sizeof(ObjectSheetState))) == nullptr) {
        ShowOutOfMemoryError(GraphDialogParent());
        return false;
    }
    // Zeroing gives the state no page, no sample font and a cleared plain-text flag, which the
    // code after the dialog and the text page rely on.
    std::memset(s, 0, sizeof *s);
    s->graphWindow = graphWindow;
    s->currentPage = ObjectSheetLastPage;
    std::memcpy(&s->working, object, sizeof *object);
    s->working.font.lfFaceName[LF_FACESIZE - 1] = 0;
    std::memcpy(s->styleTable, GraphStyleTable(graph), kElementStyleTableSize);
    s->graphTextSize = GetRecordInt32(graph, kTextSizeOffset);
    const int32_t helpId = CurrentDialogHelpId();
    SetDialogHelpId(HelpIdOf(object->kind));
    // Set before RunDialog because the procedures need the state from their first message on.
    g_state = s;
    const int32_t ended = RunDialog(GraphDialogParent(), ObjectFormatSheetProc, IDD_OBJECT_SHEET, 1, 0);
    g_state = nullptr;
    SetDialogHelpId(helpId);
    // Deleted only now that the dialog, and with it the control showing the font, has ended.
    if (s->sampleFont != nullptr) DeleteObject(s->sampleFont);
    const bool confirmed = ended == 1;
    if (confirmed) {
        ObjectSheetLastPage = s->currentPage;
        // One step back: the object as it was, at its place, so that undo
        // also brings back a text box that the edit deletes.
        uint8_t bytes[kGraphObjectRecordBytes];
        // Must precede the copy below, while the object still holds its old values.
        WriteGraphObjectRecord(*object, GraphObjectBytes::Undo, PlaceOf(graphWindow, object), bytes);
        PushGraphUndo(undo, kUndoObjectChanged, bytes, nullptr);
        const int32_t rotation = object->rotation;
        // The working copy holds the links and owner from when the sheet was opened. The live ones
        // are put back after the copy, so the list stays intact even if neighbours changed in the
        // meantime.
        GraphObject* next = object->next;
        GraphObject* previous = object->previous;
        HWND owner = object->owner;
        std::memcpy(object, &s->working, sizeof *object);
        object->next = next;
        object->previous = previous;
        object->owner = owner;
        object->isNew = 0;
        const bool empty = CountLabelTextLines(WideView(object->text, kTextCapacity)) == 0;
        if (object->kind == kObjectTextBox && empty && object->fitToText) {
            // The id is copied because deleting the object takes away the memory it lies in.
            const GUID id = object->id;
            DeleteGraphObject(graphWindow, nullptr, id);
        } else if (object->rotation != rotation) {
            // Needed only when the rotation differs, for example 0 before and 900 now. A deleted
            // object never gets here.
            TurnGraphObjectBox(graphWindow, graph, view, true, *object);
        }
    }
    Deallocate(s);
    ShowIdleStatusText(0);
    return confirmed;
}
