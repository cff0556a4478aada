/*
 * Lets the user edit the properties of one graph element in a dialog with one or two tabs.
 * ShowElementPropertiesDialog copies the caller's request into a state block, publishes it through
 * g_state and runs the dialog; ElementDialogProc sets up the tabs and creates one page at a time.
 * The element page fills its controls from the copy when created and writes them back when
 * destroyed, whereas the axis page writes back when it is checked. The caller's request changes
 * only if the dialog is confirmed. Because the procedures find their data through g_state, only
 * one such dialog can be open.
 */
#include "app/graphs/element_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/base/dialog_painting.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/enhanced_edit.h"
#include "app/base/icon_buttons.h"
#include "app/base/messages.h"
#include "app/base/ui_strings.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/markers.h"
#include "app/graphs/style_samples.h"
#include "lang/worksheet_ids.h"
#include "lang/graphs_ids.h"
#include "platform/common_controls.h"
#include "support/memory.h"

// The tab last confirmed. It may be too high for the next element, so it is clamped to that
// element's tab count when the dialog opens.
int32_t RememberedElementPage = 0;

namespace {

// Non-null only while the dialog runs. It also serves as the guard against opening a second one.
ElementDialogState* g_state = nullptr;

constexpr int32_t kPolarGraph = 1886;
constexpr int32_t kYoudenGraph = 260;
constexpr int32_t kRocGraph = 140;
constexpr int32_t kRocComparisonGraph = 160;
constexpr int32_t kCumulativeGraph = 20;
constexpr int32_t kLabelElementKind = 9;
constexpr int32_t kTextElementKind = 1;
constexpr int32_t kValueElementKind = 2;
constexpr int32_t kOutlineElementKind = 3;
constexpr int32_t kMarkerElementKind = 8;
// The second page of a two-page element edits these elements.
constexpr int32_t kSecondLineColour = 250;
constexpr int32_t kSecondMarkerSymbol = 251;
constexpr int32_t kSecondFillColour = 252;
constexpr int32_t kFixedMarkerSymbol = 8;
constexpr int32_t kSampleLineColourEntry = 2;
constexpr int32_t kSampleFillColourEntry = 3;
constexpr int32_t kWidthPositions = 12;
constexpr int32_t kMarkerSizePositions = 25;
constexpr int32_t kLargestMarkerSize = 40;
constexpr int32_t kSampleItemHeight = 16;

// Indexed by element kind. Entry 0 is a placeholder, as ShowElementPropertiesDialog rejects kind 0
// and kinds above kLastElementKind.
constexpr int32_t kElementTemplates[kLastElementKind + 1] = {
    0,
    IDD_ELEMENT_TEXT_PAGE,
    IDD_ELEMENT_LINE_PAGE,
    IDD_ELEMENT_OUTLINE_PAGE,
    IDD_ELEMENT_BAR_PAGE,
    IDD_ELEMENT_AREA_PAGE,
    IDD_ELEMENT_BOX_PAGE,
    IDD_ELEMENT_COLOUR_PAGE,
    IDD_ELEMENT_MARKER_PAGE,
    IDD_ELEMENT_LABEL_PAGE,
};

// A code is a position in the style table; one outside the table means the element does not have
// that property, and EntryOf then gives null.
bool Offered(int32_t code) { return code >= 0 && code < static_cast<int32_t>(kElementStyleTableSize); }

uint8_t* EntryOf(ElementPropertiesRequest& r, int32_t code) { return Offered(code) ? &r.styleTable[code] : nullptr; }

bool HasAxisTab(const ElementPropertiesRequest& r)
{
    return r.pageKind == kElementXAxisPage || r.pageKind == kElementYAxisPage;
}

int32_t TabCount(const ElementPropertiesRequest& r)
{
    // These conditions must agree with TabTitles, which supplies the titles for the same cases.
    if (HasAxisTab(r) || r.pageKind == kElementTwoPages || r.elementKind == kLabelElementKind) return 2;
    return 1;
}

void TabTitles(const ElementPropertiesRequest& r, uint32_t (&titles)[2])
{
    if (HasAxisTab(r)) {
        titles[0] = IDS_ELEMENT_TAB_AXIS;
        titles[1] = IDS_ELEMENT_TAB_FORMAT;
    } else if (r.pageKind == kElementTwoPages) {
        titles[0] = IDS_ELEMENT_TAB_FORMAT;
        titles[1] = IDS_ELEMENT_TAB_SECOND;
    } else if (r.elementKind == kLabelElementKind) {
        titles[0] = IDS_ELEMENT_TAB_TEXT;
        titles[1] = IDS_ELEMENT_TAB_FORMAT;
    } else {
        // Both places are filled, although TabCount is 1 here and only the first title is
        // inserted.
        titles[0] = titles[1] = IDS_ELEMENT_TAB_FORMAT;
    }
}

// Creates the page for a tab, choosing template and procedure from the page kind first and the
// element kind second. The page fills itself from the request while it is being created, so the
// request must be ready before CreateSheetPage.
void ShowElementPage(HWND dialog, ElementDialogState& s, int32_t index)
{
    ElementPropertiesRequest& r = s.request;
    s.pageIndex = std::clamp(index, 0, TabCount(r) - 1);
    int32_t templateId = kElementTemplates[r.elementKind];
    DLGPROC procedure = ElementPageProc;
    if (HasAxisTab(r)) {
        if (s.pageIndex == 0) {
            templateId = IDD_ELEMENT_AXIS_PAGE;
            procedure = ElementAxisPageProc;
        }
    } else if (r.pageKind == kElementTwoPages) {
        // Both tabs share one template and differ only in which entries the three codes point to:
        // 250 to 252 on the second, the saved originals on the first. A page also uses these codes
        // to write back when it is destroyed, so the previous page must be gone before they
        // change.
        const bool second = s.pageIndex == 1;
        r.lineColour = second ? kSecondLineColour : s.lineColour;
        r.fillColour = second ? kSecondFillColour : s.fillColour;
        r.markerSymbol = second ? kSecondMarkerSymbol : s.markerSymbol;
    } else if (r.elementKind == kLabelElementKind) {
        templateId = s.pageIndex == 0 ? IDD_ELEMENT_LABEL_PAGE : IDD_ELEMENT_COLOUR_PAGE;
    }
    s.page = CreateSheetPage(dialog, templateId, procedure);
}

// --- The element page --------------------------------------------------------------------

struct ListOfCode {
    // Ties a combo box to the request member holding its table position, and to the number of
    // items it offers.
    int32_t control;
    int32_t ElementPropertiesRequest::*code;
    int32_t items;
};
// InitElementPage and ReadElementPage both walk this table. The item index is itself the stored
// value, so item order and item count are part of the table format.
constexpr ListOfCode kLists[] = {
    {IDC_ELEMENT_LINE_COLOUR, &ElementPropertiesRequest::lineColour, kSampleColours},
    {IDC_ELEMENT_LINE_STYLE, &ElementPropertiesRequest::lineStyle, kSampleLineStyles},
    {IDC_ELEMENT_FILL_PATTERN, &ElementPropertiesRequest::fillPattern, kSamplePatterns},
    {IDC_ELEMENT_FILL_COLOUR, &ElementPropertiesRequest::fillColour, kSampleColours},
    {IDC_ELEMENT_MARKER, &ElementPropertiesRequest::markerSymbol, kSampleMarkers},
};

// Gives -1 when nothing is selected, but 0 when the control does not exist, because the message
// then goes nowhere. Callers therefore check that the control is there first.
int32_t Selected(HWND page, int32_t combo)
{
    return static_cast<int32_t>(SendDlgItemMessageW(page, combo, CB_GETCURSEL, 0, 0));
}

// The colour index a sample is drawn in: the list's choice, else the
// table's entry of the code.
int32_t ChosenColour(HWND page, int32_t combo, ElementPropertiesRequest& r, int32_t code)
{
    // The list wins over the table because the table is not updated until the page is destroyed,
    // and samples must follow the choice at once. With neither a choice nor an entry the index is
    // 0.
    if (GetDlgItem(page, combo) != nullptr) {
        const int32_t chosen = Selected(page, combo);
        if (chosen >= 0) return chosen;
    }
    const uint8_t* entry = EntryOf(r, code);
    return entry ? *entry : 0;
}

// Positions run from 1 to high and the start position is clamped into that. The tick arguments
// give 2, 3, ... 11 for the line width and 3, 5, ... 25 for the marker size.
void SetUpTrackbar(HWND page, int32_t id, int32_t high, int32_t firstTick, int32_t tickStep, int32_t lastTick,
                   int32_t position)
{
    HWND track = GetDlgItem(page, id);
    if (track == nullptr) return;
    SendMessageW(track, TBM_SETRANGE, TRUE, MAKELPARAM(1, high));
    SendMessageW(track, TBM_CLEARTICS, FALSE, 0);
    for (int32_t t = firstTick; t <= lastTick; t += tickStep) SendMessageW(track, TBM_SETTIC, 0, t);
    SendMessageW(track, TBM_SETPOS, TRUE, std::clamp(position, 1, high));
}

int32_t TrackPosition(HWND page, int32_t id)
{
    return static_cast<int32_t>(SendDlgItemMessageW(page, id, TBM_GETPOS, 0, 0));
}

void Remove(HWND page, int32_t id)
{
    // Destroying the control, rather than hiding it, makes GetDlgItem return null later, which is
    // how ReadElementPage knows to skip the property.
    if (HWND control = GetDlgItem(page, id)) DestroyWindow(control);
}

void EnableFillForMarker(HWND page)
{
    // Does nothing unless the page has both lists, so it can be called for each element kind.
    if (GetDlgItem(page, IDC_ELEMENT_MARKER) == nullptr || GetDlgItem(page, IDC_ELEMENT_FILL_COLOUR) == nullptr) return;
    EnableWindow(GetDlgItem(page, IDC_ELEMENT_FILL_COLOUR),
                 IsFilledMarkerSymbol(Selected(page, IDC_ELEMENT_MARKER)) ? TRUE : FALSE);
}

void FillRotationList(HWND page, const ElementPropertiesRequest& r)
{
    HWND list = GetDlgItem(page, IDC_ELEMENT_ROTATION);
    if (list == nullptr) return;
    // Mode 1 leaves out 45 degrees, which moves 90 from item 2 to item 1. Rotations are in tenths
    // of a degree, so 900 selects item 1 in mode 1 and item 2 otherwise; a value not in the list
    // selects 0. ReadElementPage must undo the same mapping.
    const bool twoWays = r.rotationMode == 1;
    for (const char16_t* text : {u"0", u"45", u"90"}) {
        if (twoWays && text[0] == u'4') continue;
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    int32_t item = 0;
    if (twoWays) item = r.rotation == 900 ? 1 : 0;
    else item = r.rotation == 450 ? 1 : r.rotation == 900 ? 2 : 0;
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

// Fills the page in three steps: controls special to the element kind, then the lists and
// trackbars driven by the codes, then the option box. Controls the element has no use for are
// removed or disabled on the way.
void InitElementPage(HWND page, ElementDialogState& s)
{
    ElementPropertiesRequest& r = s.request;
    SetWindowTextW(page, r.caption);
    switch (r.elementKind) {
    case kTextElementKind:
        // An empty text means the element has neither text nor rotation to show. The text itself
        // is not read back by ReadElementPage; the rotation is.
        if (r.text1[0] != 0) {
            SetDlgItemTextW(page, IDC_ELEMENT_TEXT, r.text1);
            FillRotationList(page, r);
        } else {
            Remove(page, IDC_ELEMENT_TEXT);
            Remove(page, IDC_ELEMENT_ROTATION);
        }
        break;
    case kValueElementKind:
        // The caption decides whether there is a value to edit, not the value, which may be the
        // missing value.
        if (r.valueCaption[0] != 0) {
            SetDlgItemTextW(page, IDC_ELEMENT_VALUE_CAPTION, r.valueCaption);
            SetDialogItemReal(page, IDC_ELEMENT_VALUE, r.value, -1);
            EnhanceDialogEdit(page, IDC_ELEMENT_VALUE);
        } else {
            Remove(page, IDC_ELEMENT_VALUE);
            Remove(page, IDC_ELEMENT_VALUE_CAPTION);
        }
        // A value element has the marker size controls of an outline element as well, so it shares
        // the check below.
        [[fallthrough]];
    case kOutlineElementKind:
        if (!Offered(r.markerSize)) {
            Remove(page, IDC_ELEMENT_MARKER_SIZE_CAPTION);
            Remove(page, IDC_ELEMENT_MARKER_SIZE);
        }
        break;
    case kMarkerElementKind: {
        SendDlgItemMessageW(page, IDC_ELEMENT_SYMBOL_SIZE_SPIN, UDM_SETRANGE32, 1, kLargestMarkerSize);
        SendDlgItemMessageW(page, IDC_ELEMENT_SYMBOL_SIZE, EM_LIMITTEXT, 2, 0);
        // Brought into range in the table first, so the field shows the size that is stored.
        ClampMarkerSize(r.styleTable[kMarkerSizeEntry]);
        SetDialogItemInt(page, IDC_ELEMENT_SYMBOL_SIZE, r.styleTable[kMarkerSizeEntry]);
        break;
    }
    case kLabelElementKind:
        SendDlgItemMessageW(page, IDC_ELEMENT_LABEL_TEXT, EM_LIMITTEXT, kElementLabelLength, 0);
        SetDlgItemTextW(page, IDC_ELEMENT_LABEL_TEXT, r.text2);
        break;
    default: break;
    }
    for (const ListOfCode& list : kLists) {
        HWND combo = GetDlgItem(page, list.control);
        if (combo == nullptr) continue;
        const uint8_t* entry = EntryOf(r, r.*list.code);
        // An element without this property keeps the list visible but disabled and empty.
        if (entry == nullptr) {
            EnableWindow(combo, FALSE);
            continue;
        }
        // The items carry no text because DrawElementItem paints them; only their number matters.
        for (int32_t i = 0; i < list.items; ++i) SendMessageW(combo, CB_ADDSTRING, 0, 0);
        // A stored value past the end of the list selects the last item.
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(std::min<int32_t>(*entry, list.items - 1)), 0);
    }
    // The width entry counts from 0 and the trackbar from 1: entry 0 is shown at position 1 and
    // entry 11 at position 12. ReadElementPage subtracts the 1 again.
    if (const uint8_t* width = EntryOf(r, r.lineWidth))
        SetUpTrackbar(page, IDC_ELEMENT_LINE_WIDTH, kWidthPositions, 2, 1, kWidthPositions - 1, *width + 1);
    else
        EnableWindow(GetDlgItem(page, IDC_ELEMENT_LINE_WIDTH), FALSE);
    // The marker size is stored as shown, without an offset; a stored 0 is shown as 1.
    if (const uint8_t* size = EntryOf(r, r.markerSize))
        SetUpTrackbar(page, IDC_ELEMENT_MARKER_SIZE, kMarkerSizePositions, 3, 2, kMarkerSizePositions, *size);
    // With this colour code the symbol is not open to choice: the list shows item 8 and is
    // disabled. This comes after the general loop so that it overrides the selection made there.
    if (r.lineColour == kFixedMarkerColourCode && GetDlgItem(page, IDC_ELEMENT_MARKER) != nullptr) {
        SendDlgItemMessageW(page, IDC_ELEMENT_MARKER, CB_SETCURSEL, kFixedMarkerSymbol, 0);
        EnableWindow(GetDlgItem(page, IDC_ELEMENT_MARKER), FALSE);
    }
    // The check box has two possible sources. An option state other than none comes first and
    // carries the all-series caption; otherwise a caption with a bit number below 8 shows that bit
    // of table entry 1. With neither, the box is removed.
    if (r.optionState != kElementOptionNone) {
        WCHAR caption[kNameCapacity] = {};
        LoadUiString(IDS_ELEMENT_OPTION_ALL_SERIES, WideSpan(caption));
        SetDlgItemTextW(page, IDC_ELEMENT_OPTION, caption);
        CheckDlgButton(page, IDC_ELEMENT_OPTION, r.optionState == kElementOptionOn ? BST_CHECKED : BST_UNCHECKED);
    } else if (r.optionCaption[0] != 0 && r.optionBit < 8) {
        SetDlgItemTextW(page, IDC_ELEMENT_OPTION, r.optionCaption);
        // With bit number 3 the box is checked when entry 1 has the value 8 set in it.
        const bool on = (r.styleTable[1] >> r.optionBit) & 1;
        CheckDlgButton(page, IDC_ELEMENT_OPTION, on ? BST_CHECKED : BST_UNCHECKED);
    } else {
        Remove(page, IDC_ELEMENT_OPTION);
    }
    // Reads the marker selection, so it has to follow the code that fills the lists.
    EnableFillForMarker(page);
    ShowWindow(page, SW_SHOW);
}

// Paints one item of an owner-drawn list, using colours as currently chosen on the page. Any
// control not listed is passed on as an owner-drawn button.
void DrawElementItem(HWND page, ElementDialogState& s, const DRAWITEMSTRUCT& item)
{
    ElementPropertiesRequest& r = s.request;
    const int32_t id = static_cast<int32_t>(item.CtlID);
    const int32_t index = static_cast<int32_t>(item.itemID);
    switch (id) {
    case IDC_ELEMENT_LINE_COLOUR:
    case IDC_ELEMENT_FILL_COLOUR:
    case IDC_ELEMENT_TEXT_COLOUR: DrawColourSampleItem(page, item, false, -1); return;
    case IDC_ELEMENT_LINE_STYLE:
        DrawLineSampleItem(page, item, r.styleTable, index, 0, 0,
                           ChosenColour(page, IDC_ELEMENT_LINE_COLOUR, r, r.lineColour));
        return;
    case IDC_ELEMENT_FILL_PATTERN:
        DrawPatternSampleItem(page, item, r.styleTable, index,
                              ChosenColour(page, IDC_ELEMENT_FILL_COLOUR, r, r.fillColour));
        return;
    case IDC_ELEMENT_MARKER:
        // The samples show the colours chosen in the two lists.
        r.styleTable[kSampleLineColourEntry] =
            static_cast<uint8_t>(ChosenColour(page, IDC_ELEMENT_LINE_COLOUR, r, r.lineColour));
        // Entries 2 and 3 of the working copy serve as scratch places here, because the sample
        // takes its colours as table positions rather than as colour indexes.
        r.styleTable[kSampleFillColourEntry] =
            static_cast<uint8_t>(ChosenColour(page, IDC_ELEMENT_FILL_COLOUR, r, r.fillColour));
        // The item goes out negative and shifted by one: item 0 as -1, item 8 as -9.
        DrawMarkerSampleItem(page, item, r.styleTable, -(index + 1), kSampleLineColourEntry, kSampleFillColourEntry);
        return;
    default: DrawOwnerDrawnButton(page, &item); return;
    }
}

// Moves the page's controls into the working copy. It runs on WM_DESTROY, when the child controls
// still exist, and so on a tab change and on cancel alike; cancelling is harmless to the caller
// because only the copy is written.
void ReadElementPage(HWND page, ElementDialogState& s)
{
    ElementPropertiesRequest& r = s.request;
    if (r.elementKind == kTextElementKind && GetDlgItem(page, IDC_ELEMENT_ROTATION) != nullptr) {
        const int32_t item = Selected(page, IDC_ELEMENT_ROTATION);
        // The reverse of FillRotationList: item 1 means 90 degrees in mode 1 and 45 degrees
        // otherwise. No selection gives 0.
        if (r.rotationMode == 1) r.rotation = item == 1 ? 900 : 0;
        else r.rotation = item == 1 ? 450 : item == 2 ? 900 : 0;
    }
    if (r.elementKind == kMarkerElementKind && GetDlgItem(page, IDC_ELEMENT_SYMBOL_SIZE) != nullptr) {
        int32_t size = 0;
        GetDialogItemInt(page, IDC_ELEMENT_SYMBOL_SIZE, size);
        // Clamped before the cast to a byte, so an entry such as 99 becomes 40 and a larger number
        // cannot wrap round. ClampMarkerSize then applies the limits used when the page was
        // filled.
        r.styleTable[kMarkerSizeEntry] = static_cast<uint8_t>(std::clamp(size, 0, kLargestMarkerSize));
        ClampMarkerSize(r.styleTable[kMarkerSizeEntry]);
    }
    const bool firstTab = s.pageIndex == 0;
    if (r.elementKind == kLabelElementKind && firstTab && GetDlgItem(page, IDC_ELEMENT_LABEL_TEXT) != nullptr) {
        // Cleared in full first, so nothing of a longer earlier label remains behind a shorter
        // one. The length passed next includes the terminator.
        std::memset(r.text2, 0, sizeof r.text2);
        GetDlgItemTextW(page, IDC_ELEMENT_LABEL_TEXT, r.text2, kElementLabelLength + 1);
    }
    for (const ListOfCode& list : kLists) {
        // On the text tab of a label the line colour entry is left alone; the list on the format
        // tab is the one that sets it.
        if (list.control == IDC_ELEMENT_LINE_COLOUR && r.elementKind == kLabelElementKind && firstTab) continue;
        uint8_t* entry = EntryOf(r, r.*list.code);
        HWND combo = GetDlgItem(page, list.control);
        if (entry == nullptr || combo == nullptr) continue;
        const int32_t chosen = Selected(page, list.control);
        // Without a selection the entry keeps its old value.
        if (chosen >= 0 && chosen < list.items) *entry = static_cast<uint8_t>(chosen);
    }
    // Position 1 is stored as 0 and position 12 as 11, the reverse of the offset applied in
    // InitElementPage.
    if (uint8_t* width = EntryOf(r, r.lineWidth); width && GetDlgItem(page, IDC_ELEMENT_LINE_WIDTH))
        *width = static_cast<uint8_t>(std::clamp(TrackPosition(page, IDC_ELEMENT_LINE_WIDTH) - 1, 0, kWidthPositions - 1));
    if (uint8_t* size = EntryOf(r, r.markerSize); size && GetDlgItem(page, IDC_ELEMENT_MARKER_SIZE))
        *size = static_cast<uint8_t>(std::clamp(TrackPosition(page, IDC_ELEMENT_MARKER_SIZE), 1, kMarkerSizePositions));
    if (GetDlgItem(page, IDC_ELEMENT_OPTION) != nullptr) {
        const bool checked = IsDlgButtonChecked(page, IDC_ELEMENT_OPTION) == BST_CHECKED;
        // Follows the same precedence as InitElementPage, so the box is written back to the source
        // it was filled from.
        if (r.optionState != kElementOptionNone) {
            r.optionState = checked ? kElementOptionOn : kElementOptionOff;
        } else if (r.optionBit < 8) {
            // Changes one bit and keeps the other seven: with bit number 3 the mask is 8, and
            // unchecking turns an entry of 10 into 2.
            const uint8_t bit = static_cast<uint8_t>(1u << r.optionBit);
            r.styleTable[1] = static_cast<uint8_t>(checked ? r.styleTable[1] | bit : r.styleTable[1] & ~bit);
        }
    }
    if (r.elementKind == kValueElementKind && GetDlgItem(page, IDC_ELEMENT_VALUE) != nullptr) {
        // A field that cannot be read as a finite number, an empty one for instance, is stored as
        // the missing value.
        double value = kGraphMissingValue;
        if (!GetDialogItemReal(page, IDC_ELEMENT_VALUE, value) || !std::isfinite(value)) value = kGraphMissingValue;
        r.value = value;
    }
}

// --- The axis page -----------------------------------------------------------------------

constexpr AxisFieldIds kAxisFields{IDC_AXIS_X_START, IDC_AXIS_X_END, IDC_AXIS_X_STEP, IDC_AXIS_X_MINOR};

bool IsYAxisPage(const ElementPropertiesRequest& r) { return r.pageKind == kElementYAxisPage; }

// True on both axes of the two ROC graph types, but only on the Y axis of the cumulative one.
// Where it holds, start and end are locked, and ReadAxisFields is told of it as well.
bool WholeStepRule(const ElementPropertiesRequest& r)
{
    const bool roc = r.graphType == kRocGraph || r.graphType == kRocComparisonGraph;
    return roc || (IsYAxisPage(r) && r.graphType == kCumulativeGraph);
}

void SetCaption(HWND page, int32_t id, uint32_t text)
{
    WCHAR caption[kNameCapacity] = {};
    LoadUiString(text, WideSpan(caption));
    SetDlgItemTextW(page, id, caption);
}

// Writes the general values first and then the special cases over them, so the polar block must
// stay after the field assignments.
void InitAxisPage(HWND page, const ElementPropertiesRequest& r)
{
    for (int32_t id : {IDC_AXIS_X_START, IDC_AXIS_X_END, IDC_AXIS_X_STEP, IDC_AXIS_X_MINOR}) EnhanceDialogEdit(page, id);
    const GraphAxisFields& a = r.axis;
    if (a.scaleKind == kScaleLogarithmic) {
        SetCaption(page, IDC_AXIS_START_CAPTION, IDS_AXIS_LOG_START);
        SetCaption(page, IDC_AXIS_END_CAPTION, IDS_AXIS_LOG_END);
        SetCaption(page, IDC_AXIS_STEP_CAPTION, IDS_AXIS_LOG_STEP);
    }
    SendDlgItemMessageW(page, IDC_AXIS_X_MINOR, EM_LIMITTEXT, 2, 0);
    // An axis without a minor tick setting shows an empty field instead of the marker code.
    if (a.minorTickCode == kElementNotOffered) SetDlgItemTextW(page, IDC_AXIS_X_MINOR, u"");
    else SetDialogItemInt(page, IDC_AXIS_X_MINOR, a.minorTickCode);
    SetDialogItemReal(page, IDC_AXIS_X_START, a.start, a.decimals);
    // Shown without its sign and with one decimal more than the limits: a step of -0.25 on an axis
    // with 1 decimal appears as 0.25.
    SetDialogItemReal(page, IDC_AXIS_X_STEP, std::fabs(a.step), a.decimals + 1);
    SetDialogItemReal(page, IDC_AXIS_X_END, a.end, a.decimals);
    const auto disable = [page](std::initializer_list<int32_t> ids) {
        for (int32_t id : ids) EnableWindow(GetDlgItem(page, id), FALSE);
    };
    // A polar plot starts at 0 on either axis. Its Y axis page is the angle axis, where the
    // remaining three fields are locked too, so nothing can be edited.
    if (r.graphType == kPolarGraph) {
        SetDlgItemTextW(page, IDC_AXIS_X_START, u"0");
        disable({IDC_AXIS_X_START});
        if (IsYAxisPage(r)) {
            SetCaption(page, IDC_AXIS_X_END, IDS_AXIS_TWO_PI);
            SetDlgItemTextW(page, IDC_AXIS_X_STEP, u"");
            SetDlgItemTextW(page, IDC_AXIS_X_MINOR, u"");
            disable({IDC_AXIS_X_END, IDC_AXIS_X_STEP, IDC_AXIS_X_MINOR});
        }
    }
    if (WholeStepRule(r)) disable({IDC_AXIS_X_START, IDC_AXIS_X_END});
    ShowWindow(page, SW_SHOW);
    SetFocus(GetDlgItem(page, IDC_AXIS_X_START));
}

} // namespace

// Decides whether the fill colour list is enabled. A new symbol whose inside takes the fill colour
// has to be added here, or its fill cannot be chosen.
bool IsFilledMarkerSymbol(int32_t symbol)
{
    switch (symbol) {
    case kMarkerFilledCircle:
    case kMarkerFilledSquare:
    case kMarkerFilledTriangleUp:
    case kMarkerFilledDiamond:
    case kMarkerFilledTriangleDown:
    case kMarkerFilledSixStar:
    case kMarkerTarget: return true;
    default: return false;
    }
}

// Prepares a request in which no property is offered; the caller then sets the codes the element
// has. It must also set an element kind, since the zero left here is refused by
// ShowElementPropertiesDialog.
void InitElementPropertiesRequest(ElementPropertiesRequest& request, const GraphRecord& graph, int32_t graphType)
{
    std::memset(&request, 0, sizeof request);
    request.graphType = graphType;
    request.value = kGraphMissingValue;
    // Set explicitly because the zero left by the memset is a valid table position and would offer
    // entry 0.
    request.lineColour = request.lineStyle = request.lineWidth = request.fillPattern = kElementNotOffered;
    request.fillColour = request.markerSymbol = request.markerSize = request.extraCode = kElementNotOffered;
    std::memcpy(request.styleTable, GraphStyleTable(graph), kElementStyleTableSize);
}

// Null whenever no element dialog is running. The pointer must not be kept, as the state is freed
// when the dialog ends.
ElementDialogState* OpenElementDialogState() { return g_state; }

void InitElementPropertiesDialog()
{
    RememberedElementPage = 0;
    g_state = nullptr;
}

INT_PTR CALLBACK ElementPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    ElementDialogState* s = g_state;
    switch (message) {
    case WM_INITDIALOG:
        if (s != nullptr) InitElementPage(page, *s);
        return TRUE;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Needs no dialog state: Windows can send this for owner-drawn combo boxes before
        // WM_INITDIALOG.
        if (measure == nullptr || measure->CtlType != ODT_COMBOBOX) return FALSE;
        measure->itemHeight = kSampleItemHeight;
        SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    case WM_DRAWITEM:
        if (s != nullptr && lParam != 0) DrawElementItem(page, *s, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND: {
        if (s == nullptr || HIWORD(wParam) != CBN_SELCHANGE) return FALSE;
        const auto redraw = [page](int32_t id) {
            if (HWND control = GetDlgItem(page, id)) InvalidateRect(control, nullptr, FALSE);
        };
        switch (LOWORD(wParam)) {
        case IDC_ELEMENT_LINE_COLOUR:
            // Line and marker samples are drawn in the chosen line colour, so both lists go stale
            // when it changes; the fill colour does the same for patterns and markers.
            redraw(IDC_ELEMENT_LINE_STYLE);
            redraw(IDC_ELEMENT_MARKER);
            return TRUE;
        case IDC_ELEMENT_FILL_COLOUR:
            redraw(IDC_ELEMENT_FILL_PATTERN);
            redraw(IDC_ELEMENT_MARKER);
            return TRUE;
        case IDC_ELEMENT_MARKER: EnableFillForMarker(page); return TRUE;
        default: return FALSE;
        }
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (s == nullptr || header == nullptr || header->idFrom != IDC_ELEMENT_SYMBOL_SIZE_SPIN ||
            header->code != UDN_DELTAPOS)
            return FALSE;
        // The size goes into the table at once.
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        // The notification arrives before the spin control moves, so the new size is position plus
        // step: 40 and a step of 1 stays at 40. Returning FALSE lets the move go ahead.
        const int32_t size = std::clamp(step->iPos + step->iDelta, 1, kLargestMarkerSize);
        s->request.styleTable[kMarkerSizeEntry] = static_cast<uint8_t>(size);
        ClampMarkerSize(s->request.styleTable[kMarkerSizeEntry]);
        return FALSE;
    }
    // The element page has no input that can be refused; unusable values are replaced when it is
    // read.
    case kCheckPageMessage: return AnswerCheckPage(page, true);
    case WM_DESTROY:
        // The codes in the request must still be the ones this page was filled with.
        if (s != nullptr) ReadElementPage(page, *s);
        return TRUE;
    default: return FALSE;
    }
}

// Unlike the element page, this one takes its fields over when checked, not when destroyed,
// because the input can be refused and the page must then stay open.
INT_PTR CALLBACK ElementAxisPageProc(HWND page, UINT message, WPARAM, LPARAM)
{
    ElementDialogState* s = g_state;
    switch (message) {
    case WM_INITDIALOG:
        if (s != nullptr) InitAxisPage(page, s->request);
        // FALSE tells the dialog manager to leave the focus where InitAxisPage put it.
        return FALSE;
    case kCheckPageMessage: {
        if (s == nullptr) return AnswerCheckPage(page, true);
        ElementPropertiesRequest& r = s->request;
        // The angle axis of a polar plot has nothing to set.
        if (r.graphType == kPolarGraph && IsYAxisPage(r)) return AnswerCheckPage(page, true);
        // The result of reading the fields is the answer to the check. The X axis of a polar plot
        // passes through here with the polar flag set.
        return AnswerCheckPage(page, ReadAxisFields(page, kAxisFields, r.graphType, WholeStepRule(r),
                                                    r.graphType == kPolarGraph, true, r.axis));
    }
    default: return FALSE;
    }
}

INT_PTR CALLBACK ElementDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ElementDialogState* s = g_state;
    // Comes before the routing calls, since either of them may return early. The state is still
    // valid here: it is released only after RunDialog has returned.
    if (message == WM_NCDESTROY && s != nullptr) DestroySheetPage(s->page);
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kGraphSheetSlot, result)) return result;
    if (s == nullptr) return message == WM_INITDIALOG ? TRUE : FALSE;
    const SheetPages pages{&s->page,
                           [](HWND sheet, void* state, int32_t index) {
                               // The function takes the state as a plain pointer because a lambda
                               // used as a function pointer cannot capture it.
                               ShowElementPage(sheet, *static_cast<ElementDialogState*>(state), index);
                           },
                           s, true, nullptr};
    // Common dialog messages are routed first and sheet messages second; only what both leave over
    // reaches the switch below.
    if (RouteSheetMessage(dialog, message, wParam, lParam, pages, result)) return result;
    switch (message) {
    case WM_INITDIALOG: {
        s->dialog = dialog;
        uint32_t titles[2];
        TabTitles(s->request, titles);
        InsertSheetTabs(dialog, titles, TabCount(s->request));
        if (TabCount(s->request) == 1) s->pageIndex = 0;
        // A remembered second tab becomes the first when this element has only one.
        s->pageIndex = std::clamp(s->pageIndex, 0, TabCount(s->request) - 1);
        SendDlgItemMessageW(dialog, IDC_GRAPH_SHEET_TABS, TCM_SETCURSEL, static_cast<WPARAM>(s->pageIndex), 0);
        // Selecting a tab by message sends no change notification, so the page has to be created
        // explicitly.
        ShowElementPage(dialog, *s, s->pageIndex);
        SetWindowTextW(dialog, s->request.caption);
        InitHoverButton(dialog, kHelpButtonIcon, IDC_DIALOG_HELP, kPushButtonKind);
        return FALSE;
    }
    default: return FALSE;
    }
}

// Runs the dialog and returns true only when it was confirmed. A missing request, an unknown
// element kind, a dialog already open and a lack of memory all give false, the same answer as
// cancel, with the request untouched.
bool ShowElementPropertiesDialog(HWND owner, ElementPropertiesRequest* request)
{
    if (request == nullptr || request->elementKind == 0 || request->elementKind > kLastElementKind ||
        g_state != nullptr)
        return false;
    ElementDialogState* s = nullptr;
    if (Allocate(s, static_cast<int32_t>(sizeof(ElementDialogState))) == nullptr) {
        ShowOutOfMemoryError(owner);
        return false;
    }
    std::memset(s, 0, sizeof *s);
    s->owner = owner;
    s->pageIndex = RememberedElementPage;
    // Everything from here on edits this copy, which is why cancelling needs no undo.
    std::memcpy(&s->request, request, sizeof *request);
    // The texts end within their fields whatever the caller left there.
    for (WCHAR* text : {s->request.text1, s->request.caption, s->request.optionCaption, s->request.valueCaption,
                        s->request.text2})
        text[kElementTextCapacity - 1] = 0;
    // This graph type gets the second tab whatever page kind the caller asked for.
    if (s->request.graphType == kYoudenGraph) s->request.pageKind = kElementTwoPages;
    // Kept apart because ShowElementPage overwrites the three codes in the request when the second
    // tab is shown and needs the originals to return to the first.
    s->lineColour = s->request.lineColour;
    s->fillColour = s->request.fillColour;
    s->markerSymbol = s->request.markerSymbol;
    // The dialog opens where the user clicked.
    PlaceNextDialogAtPoint = 1;
    GetCursorPos(&NextDialogPoint);
    // The help topic in force is saved and put back after the dialog, so that a dialog underneath
    // gets its own topic again.
    const int32_t helpId = CurrentDialogHelpId();
    SetDialogHelpId(request->helpId);
    // Must be set before RunDialog, because the procedures look for the state as soon as the
    // window is created, and cleared before the block is freed.
    g_state = s;
    const int32_t ended = RunDialog(GraphDialogParent(), ElementDialogProc, IDD_ELEMENT_PROPERTIES, 1, 0);
    g_state = nullptr;
    SetDialogHelpId(helpId);
    PlaceNextDialogAtPoint = 0;
    const bool confirmed = ended == 1;
    if (confirmed) {
        // The tab is remembered only on confirmation; a cancelled dialog leaves the earlier choice
        // in place.
        RememberedElementPage = s->pageIndex;
        std::memcpy(request, &s->request, sizeof *request);
    }
    Deallocate(s);
    ShowIdleStatusText(0);
    return confirmed;
}
