/*
 * Runs the tabbed dialog that changes a graph's colours, frame options, labels, axes and font.
 * ShowFormatGraphDialog copies the window's record into a working copy inside one
 * FormatGraphState, which the page procedures reach through g_state. Pages are made when their tab
 * is chosen, write into the working copy, and are asked by kCheckPageMessage before they may be
 * left. The preview paints a further copy of it. OK copies the working copy over the window's
 * record and keeps some settings for later graphs; Cancel drops it. The label and sheet helpers
 * take what they need as parameters.
 */
#include "app/graphs/format_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_painting.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/enhanced_edit.h"
#include "app/base/fonts.h"
#include "app/base/icon_buttons.h"
#include "app/base/input_alerts.h"
#include "app/base/insert_symbol.h"
#include "app/base/messages.h"
#include "app/base/number_parse.h"
#include "app/base/service_record.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/framework/script_settings.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_fonts.h"
#include "app/graphs/rich_text.h"
#include "lang/worksheet_ids.h"
#include "lang/graphs_ids.h"
#include "platform/common_controls.h"
#include "platform/gdi.h"
#include "platform/richedit.h"
#include "platform/text.h"
#include "support/memory.h"
#include "support/rich_edit_stream.h"

// The label field that had the focus last. Clicking a format or symbol button moves the focus
// away, so those buttons act on this handle; it is null once the label page is gone.
HWND FocusedLabelEdit = nullptr;
// Owned here while the sample control uses it. SetFontSample replaces it, and the font page
// deletes it when it is destroyed.
HFONT FontSampleFont = nullptr;
// Taken from the check box at each paint of the preview, and kept from one dialog to the next.
uint8_t FormatPreviewOn = 1;
// The page shown when the dialog was last confirmed; a cancelled dialog does not change it.
int32_t RememberedFormatPage = 0;
// The scheme last copied into the working copy; choosing it again does not redraw the preview.
WCHAR LastAppliedSchemeName[kColourSchemeNameCapacity] = {};
// Emptied before the save dialog opens, so a name in it afterwards means that a scheme was saved.
WCHAR LastSavedSchemeName[kColourSchemeNameCapacity] = {};
// Entry 0 is the X axis and entry 1 the Y axis. The numbers are step 20, no decimals, 6 ticks and
// minor-tick code 3; six ticks 20 apart span 100.
RememberedAxisSettings RememberedRocAxes[2] = {{20, 0, 6, 3}, {20, 0, 6, 3}};

namespace {

constinit ServiceRecord<GraphDialogServices> g_servicesRecord;
// Set while the dialog runs and null otherwise. The page procedures have no other way to the
// working copy, and a second dialog is refused while it is set.
FormatGraphState* g_state = nullptr;

constexpr int32_t kBoldWeight = 700;
constexpr int32_t kNormalWeight = 400;
constexpr int32_t kLabelCapacity = 527;
// In twips, a twentieth of a point, as CHARFORMAT2 counts offsets: 3 points below the base line
// here, 5 above it for the superscript.
constexpr int32_t kSubscriptOffset = -60;
constexpr int32_t kSuperscriptOffset = 100;
// In a minor-tick code this stands for no value, and the axis page shows an empty field for it.
constexpr int32_t kMissingInteger = 2147483647;
// A relative tolerance: StoreAxisRange scales it by the step, IsWholeStepCount by the number of
// steps.
constexpr double kStepTolerance = 1e-9;
constexpr uint32_t kMessageEnterNumber = IDS_ERROR_240;
constexpr char16_t kShellDialogFace[] = u"MS Shell Dlg 2";

constexpr int32_t kCumulativeGraph = 20;
constexpr int32_t kBlandAltmanGraph = 90;
constexpr int32_t kRocGraph = 140;
constexpr int32_t kRocComparisonGraph = 160;
constexpr int32_t kDataComparisonGraph = 170;
constexpr int32_t kYoudenGraph = 260;
constexpr int32_t kMetaAnalysisGraph = 1830;
constexpr int32_t kPolarGraph = 1886;

// Help ids of the pages and the save-scheme dialog.
constexpr int32_t kColourPageHelp = 74;
constexpr int32_t kAxisPageHelp = 75;
constexpr int32_t kFontPageHelp = 76;
constexpr int32_t kLabelPageHelp = 77;
constexpr int32_t kSaveSchemeHelp = 73;
constexpr int32_t kFrameOptionsHelp = 823;

const DialogShellServices& Shell() { return GetDialogShellServices(); }

bool IsRocGraph(int32_t type) { return type == kRocGraph || type == kRocComparisonGraph; }

// Goes through the dialog, which marks the preview for painting, so several changes in a row can
// end in one paint. Before the dialog has stored its handle this does nothing.
void RedrawPreview()
{
    if (g_state != nullptr && g_state->dialog != nullptr) SendMessageW(g_state->dialog, kPreviewRedrawMessage, 0, 0);
}

// --- The label fields --------------------------------------------------------

struct LabelButton {
    // An icon of 0 or more is a position in the icon strip; a negative one makes
    // DrawLabelFormatButton draw the picture itself.
    int32_t id;
    int32_t icon;
};
// The strip has no pictures of the two offsets: those buttons draw theirs.
constexpr int32_t kSubscriptGlyph = -1;
constexpr int32_t kSuperscriptGlyph = -2;
constexpr LabelButton kLabelButtons[] = {{IDC_LABEL_BOLD, 11},
                                         {IDC_LABEL_ITALIC, 12},
                                         {IDC_LABEL_UNDERLINE, 13},
                                         {IDC_LABEL_SUBSCRIPT, kSubscriptGlyph},
                                         {IDC_LABEL_SUPERSCRIPT, kSuperscriptGlyph}};

// Relies on the five button ids being consecutive, with bold the lowest and superscript the
// highest.
bool IsLabelFormatButton(int32_t id) { return id >= IDC_LABEL_BOLD && id <= IDC_LABEL_SUPERSCRIPT; }

// Searches from the start after each cut, so a piece that forms when its surroundings close up
// goes too: cutting "ab" out of "aabb" leaves nothing. The piece must not be empty, or the loop
// would not end.
void RemoveEvery(std::u16string& text, std::u16string_view piece)
{
    for (size_t at = text.find(piece); at != std::u16string::npos; at = text.find(piece)) text.erase(at, piece.size());
}

// What the control's RTF becomes in a label: no CR LF "}" (the stream's
// closing brace goes with it), no trailing line break, no LF.
void NormaliseStoredRtf(std::u16string& rtf)
{
    // Has to come before the line feeds are removed: without its line feed the closing sequence
    // would no longer be found. Carriage returns inside the text stay.
    RemoveEvery(rtf, u"\r\n}");
    while (!rtf.empty() && (rtf.back() == u'\r' || rtf.back() == u'\n')) rtf.pop_back();
    RemoveEvery(rtf, u"\n");
}

// The "{\*\generator ...}" group the control writes: the rest of the text
// does not need it.
void StripGeneratorGroup(std::u16string& rtf)
{
    // The group is cut up to the first closing brace after its start; without such a brace the
    // text stays as it is.
    const size_t at = rtf.find(u"{\\*\\generator");
    if (at == std::u16string::npos) return;
    const size_t end = rtf.find(u'}', at);
    if (end == std::u16string::npos) return;
    rtf.erase(at, end - at + 1);
}

// One unit more than the capacity leaves room for the terminator, so at most capacity characters
// come back and a longer text is cut.
std::u16string ControlText(HWND control, uint32_t capacity)
{
    std::u16string text(capacity + 1, u'\0');
    const int n = GetWindowTextW(control, text.data(), static_cast<int>(capacity + 1));
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

// Takes its own copy of the text because it edits it. The result is held by both limits, the
// label's capacity and the buffer's size.
void StorePlain(std::u16string plain, WideSpan buffer, uint32_t capacity)
{
    RemoveEvery(plain, u"\n");
    if (plain.size() > capacity) plain.resize(capacity);
    CopyString(WideSpan(buffer.data(), std::min(buffer.capacity(), capacity + 1)), WideView(std::u16string_view(plain)));
}

// The mask says which attributes change, so the rest of the selection's format stays. An effect
// that is masked but not set is switched off, which is how a released button clears it.
void SetFieldFormat(HWND richEdit, DWORD mask, DWORD effects, LONG offset)
{
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = mask;
    format.dwEffects = effects;
    format.yOffset = offset;
    SendMessageW(richEdit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

// --- Small pieces of the pages --------------------------------------------------

LabelTextKind ReadLabelInto(HWND field, uint32_t offset)
{
    // Without a state or a field the record is left alone. An empty field, in contrast, is
    // written, so clearing the field clears the label.
    if (g_state == nullptr || field == nullptr) return LabelTextKind::Empty;
    WCHAR text[kLabelTextCapacity] = {};
    const LabelTextKind kind = ReadLabelEditText(field, WideSpan(text), kLabelCapacity);
    SetRecordText(g_state->working, offset, kLabelTextCapacity, WideView(text));
    return kind;
}

// Runs parallel to kLabelFields: an index from 0 to 2 names a field and its text in the record,
// and the same index is used in g_storedPlain.
constexpr uint32_t kLabelOffsets[3] = {kLabelText1Offset, kLabelText2Offset, kLabelText3Offset};
constexpr int32_t kLabelFields[3] = {IDC_LABEL_TITLE, IDC_LABEL_X_TITLE, IDC_LABEL_Y_TITLE};

// The label page's memory of the fields kept as plain text, and of a field
// that became so since the page last checked itself: the user is shown
// that once more before the dialog closes.
bool g_storedPlain[3] = {};
// A control id, or 0 when there is nothing left to tell.
int32_t g_untoldField = 0;

// The user is told when a field turns plain, not at each later read. A field that can be stored
// with its formatting again clears its flag, so a new loss is reported anew.
void ReadLabelField(HWND page, int32_t index)
{
    const bool plain = ReadLabelInto(GetDlgItem(page, kLabelFields[index]), kLabelOffsets[index]) == LabelTextKind::Plain;
    if (plain && !g_storedPlain[index]) {
        g_untoldField = kLabelFields[index];
        AlertDialogItem(page, kLabelFields[index], IDS_LABEL_STORED_AS_PLAIN_TEXT, kLabelFields[index]);
    }
    g_storedPlain[index] = plain;
}

void ReadAllLabels(HWND page)
{
    for (int32_t i = 0; i < 3; ++i) ReadLabelField(page, i);
}

int32_t LabelFieldIndex(int32_t id)
{
    for (int32_t i = 0; i < 3; ++i)
        if (kLabelFields[i] == id) return i;
    return -1;
}

void ShowPage(HWND page, int32_t focus)
{
    ShowWindow(page, SW_SHOW);
    if (HWND control = GetDlgItem(page, focus)) SetFocus(control);
}

// A page's answer of a control's notification code.
UINT Code(WPARAM wParam) { return HIWORD(wParam); }
int32_t Id(WPARAM wParam) { return LOWORD(wParam); }

// --- The axis page ---------------------------------------------------------------

constexpr AxisFieldIds kXFields{IDC_AXIS_X_START, IDC_AXIS_X_END, IDC_AXIS_X_STEP, IDC_AXIS_X_MINOR};
constexpr AxisFieldIds kYFields{IDC_AXIS_Y_START, IDC_AXIS_Y_END, IDC_AXIS_Y_STEP, IDC_AXIS_Y_MINOR};

// Returns false whether or not it shows the message, so a caller can refuse in one statement. The
// read on leaving a field passes show = false to stay silent.
bool Refuse(HWND page, bool show, int32_t control, uint32_t message)
{
    if (show) AlertDialogItem(page, control, static_cast<int32_t>(message), control);
    return false;
}

// Used for the data limits of an axis: a limit that is unset does not restrict the range.
bool IsUnset(double bound) { return !std::isfinite(bound) || bound == kGraphMissingValue; }

// A reversed axis keeps its step negative, and the user sees it without the sign. The step gets
// one decimal more than the ends, so with 1 decimal a step of 0.25 still shows in full.
void ShowAxis(HWND page, const GraphAxisFields& axis, const AxisFieldIds& ids)
{
    SendDlgItemMessageW(page, ids.minorTicks, EM_LIMITTEXT, 2, 0);
    if (axis.minorTickCode == kMissingInteger) SetDlgItemTextW(page, ids.minorTicks, u"");
    else SetDialogItemInt(page, ids.minorTicks, axis.minorTickCode);
    SetDialogItemReal(page, ids.start, axis.start, axis.decimals);
    SetDialogItemReal(page, ids.step, std::fabs(axis.step), axis.decimals + 1);
    SetDialogItemReal(page, ids.end, axis.end, axis.decimals);
}

void EnableFields(HWND page, std::initializer_list<int32_t> ids, bool enabled)
{
    for (int32_t id : ids) EnableWindow(GetDlgItem(page, id), enabled ? TRUE : FALSE);
}

void FillAxisPage(HWND page, FormatGraphState& s)
{
    SetDialogHelpId(kAxisPageHelp);
    // Walks the ids as one consecutive range. The Y caption lies inside that range and is no edit
    // field, so it is passed over.
    for (int32_t id = IDC_AXIS_X_START; id <= IDC_AXIS_Y_MINOR; ++id)
        if (id != IDC_AXIS_Y_CAPTION) EnhanceDialogEdit(page, id);
    const GraphAxisFields x = ReadGraphAxis(s.working, GraphAxis::X);
    const GraphAxisFields y = ReadGraphAxis(s.working, GraphAxis::Y);
    const bool polar = s.graphType == kPolarGraph;
    if (x.scaleKind > 0) {
        if (x.scaleKind == kScaleLogarithmic) {
            WCHAR caption[kNameCapacity] = {};
            LoadUiString(IDS_AXIS_X_LOGARITHMIC, WideSpan(caption));
            SetDlgItemTextW(page, IDC_AXIS_X_CAPTION, caption);
        }
        ShowAxis(page, x, kXFields);
        // The record holds minus the end as the start of this axis, set by ReadAxisPage. The page
        // shows 0, and the field is locked.
        if (polar) {
            SetDlgItemTextW(page, IDC_AXIS_X_START, u"0");
            EnableFields(page, {IDC_AXIS_X_START}, false);
        }
    } else {
        EnableFields(page, {IDC_AXIS_X_START, IDC_AXIS_X_END, IDC_AXIS_X_STEP, IDC_AXIS_X_MINOR}, false);
    }
    // These texts are for display: on a polar graph ReadAxisPage does not read the Y fields, and
    // "2 Pi" would be no number.
    if (polar) {
        SetDlgItemTextW(page, IDC_AXIS_Y_START, u"0");
        SetDlgItemTextW(page, IDC_AXIS_Y_END, u"2 Pi");
        SetDlgItemTextW(page, IDC_AXIS_Y_STEP, u"");
        SetDlgItemTextW(page, IDC_AXIS_Y_MINOR, u"");
        EnableFields(page, {IDC_AXIS_Y_START, IDC_AXIS_Y_END, IDC_AXIS_Y_STEP, IDC_AXIS_Y_MINOR}, false);
    } else if (y.scaleKind > 0) {
        if (y.scaleKind == kScaleLogarithmic) {
            WCHAR caption[kNameCapacity] = {};
            LoadUiString(IDS_AXIS_Y_LOGARITHMIC, WideSpan(caption));
            SetDlgItemTextW(page, IDC_AXIS_Y_CAPTION, caption);
        }
        ShowAxis(page, y, kYFields);
    } else {
        EnableFields(page, {IDC_AXIS_Y_START, IDC_AXIS_Y_END, IDC_AXIS_Y_STEP, IDC_AXIS_Y_MINOR}, false);
    }
    // The ends of these axes cannot be changed here, while step and minor ticks stay open. For
    // such axes ReadAxisPage also asks for a whole number of steps.
    if (IsRocGraph(s.graphType))
        EnableFields(page, {IDC_AXIS_X_START, IDC_AXIS_X_END, IDC_AXIS_Y_START, IDC_AXIS_Y_END}, false);
    if (s.graphType == kCumulativeGraph) EnableFields(page, {IDC_AXIS_Y_START, IDC_AXIS_Y_END}, false);
    ShowWindow(page, SW_SHOW);
    // The X start gets the focus when the caller asked for item 1 and there is an X scale; its
    // field would be disabled otherwise.
    SetFocus(GetDlgItem(page, x.scaleKind > 0 && s.focusItem == 1 ? IDC_AXIS_X_START : IDC_AXIS_Y_START));
}

// --- The font page ---------------------------------------------------------------

void WriteGraphFontFace(GraphRecord& record, WideView face)
{
    LOGFONTW font{};
    GetRecordFont(record, kGraphFontOffset, font);
    // The whole name field is cleared first, so no rest of a longer old name stays behind the new
    // one in the stored bytes.
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    CopyString(WideSpan(font.lfFaceName, kFaceUnits + 1), face);
    font.lfWidth = font.lfEscapement = font.lfOrientation = 0;
    SetRecordFont(record, kGraphFontOffset, font);
}

void RebuildGraphFontSample(HWND page)
{
    if (g_state == nullptr) return;
    LOGFONTW font{};
    GetRecordFont(g_state->working, kGraphFontOffset, font);
    SetFontSample(page, IDC_FONT_SAMPLE, font, FontSampleFont);
}

// Reads the edit part of the combo box, which also holds a name that was typed and not picked from
// the list.
void ReadFontFaceFromEdit(HWND page)
{
    WCHAR face[kFaceUnits + 1] = {};
    GetDlgItemTextW(page, IDC_FONT_FACE, face, static_cast<int>(kFaceUnits + 1));
    WriteGraphFontFace(g_state->working, WideView(face));
}

// The points the font page shows.
int32_t g_shownPoints = 0;

// Text that gives no new size changes nothing. When the number shown is still the same, the record
// therefore keeps its exact size code instead of one worked back from rounded points.
bool ReadFontSizeText(WideView text)
{
    int32_t code = 0;
    if (!PointsTextToSizeCode(g_state->graphWindow, text, g_shownPoints, code)) return false;
    SetRecordInt32(g_state->working, kTextSizeOffset, code);
    return true;
}

void ReadFontChecks(HWND page)
{
    LOGFONTW font{};
    GetRecordFont(g_state->working, kGraphFontOffset, font);
    // The weight is written as 700 or 400, so a graph font of another weight takes one of the two
    // once the checks are read.
    font.lfWeight = IsDlgButtonChecked(page, IDC_FONT_BOLD) == BST_CHECKED ? kBoldWeight : kNormalWeight;
    font.lfItalic = IsDlgButtonChecked(page, IDC_FONT_ITALIC) == BST_CHECKED ? 1 : 0;
    font.lfWidth = font.lfEscapement = font.lfOrientation = 0;
    SetRecordFont(g_state->working, kGraphFontOffset, font);
    SetRecordByte(g_state->working, kTextShadowOffset, IsDlgButtonChecked(page, IDC_FONT_SHADOW) == BST_CHECKED);
}

// Reads the chosen list entry, because during CBN_SELCHANGE the edit part still holds the old
// text. The buffer comes back empty when nothing is chosen.
void ComboItemText(HWND page, int32_t combo, WideSpan text)
{
    text.terminate(0);
    const LRESULT index = SendDlgItemMessageW(page, combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    const LRESULT length = SendDlgItemMessageW(page, combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // CB_GETLBTEXT takes no buffer size, so the length has to be checked first; an entry that does
    // not fit is skipped.
    if (length < 0 || static_cast<uint32_t>(length) >= text.capacity()) return;
    SendDlgItemMessageW(page, combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
}

// --- The colour page ---------------------------------------------------------------

void ReservedName(uint32_t id, WCHAR (&name)[kColourSchemeNameCapacity])
{
    std::memset(name, 0, sizeof name);
    LoadUiString(id, WideSpan(name));
}

// Puts a style table on the scheme list under a name from the string resources; without a name
// nothing is added.
void AddNamedTable(uint32_t nameId, const uint8_t* table)
{
    ColourSchemeEntry entry{};
    ReservedName(nameId, entry.Name);
    if (entry.Name[0] == 0) return;
    std::memcpy(entry.Table, table, kElementStyleTableSize);
    AddColourScheme(entry);
}

// One default table for contrast mode and one for normal mode. The result is used for reading and,
// by the make-default button, for writing.
uint8_t* CurrentDefaultTable() { return DefaultStyleTables[ContrastMode != 0 ? 1 : 0]; }

void ApplySelectedScheme(HWND page)
{
    WCHAR name[kColourSchemeNameCapacity] = {};
    ComboItemText(page, IDC_SCHEME_NAME, WideSpan(name));
    if (name[0] == 0) return;
    // The lookup writes into the working copy's own table, so no further copying is needed. A name
    // that is not found ends here with the preview unchanged.
    if (!FindColourScheme(name, kColourSchemeNameCapacity, GraphStyleTable(g_state->working))) return;
    if (StringsEqualNoCase(WideView(name), WideView(LastAppliedSchemeName))) return;
    CopyString(WideSpan(LastAppliedSchemeName), WideView(name));
    RedrawPreview();
}

INT_PTR CALLBACK SaveSchemeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void FillSaveSchemeCombo(HWND combo)
{
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    WCHAR current[kColourSchemeNameCapacity];
    ReservedName(IDS_SCHEME_CURRENT_GRAPH, current);
    ColourSchemeEntry entry{};
    for (uint32_t i = 0; GetColourSchemeAt(i, entry); ++i) {
        // The entry for the current graph is a reserved name that the colour page registers again
        // when it opens, so it is not offered as a name to save under.
        if (StringsEqualNoCase(WideView(entry.Name), WideView(current))) continue;
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.Name));
    }
}

// --- The frame options page ----------------------------------------------------------

struct FrameBit {
    // An option kept as one bit in byte 1 of the style table, in contrast to FrameByte, whose
    // options each have a byte of their own in the record.
    int32_t control;
    uint8_t bit;
};
constexpr FrameBit kFrameBits[] = {
    {IDC_FRAME_GRID_LINES, kFrameGridLinesBit}, {IDC_FRAME_OPEN_AXES, kFrameOpenAxesBit}, {IDC_FRAME_INSET, kFrameInsetBit}};
struct FrameByte {
    int32_t control;
    uint32_t offset;
};
constexpr FrameByte kFrameBytes[] = {{IDC_FRAME_AXIS_OFFSET, kAxisOffsetOffset},
                                     {IDC_FRAME_THOUSANDS, kThousandsSeparatorsOffset},
                                     {IDC_FRAME_POWERS_OF_TEN, kPowerOfTenLabelsOffset}};

void Check(HWND page, int32_t control, bool on) { CheckDlgButton(page, control, on ? BST_CHECKED : BST_UNCHECKED); }
bool Checked(HWND page, int32_t control) { return IsDlgButtonChecked(page, control) == BST_CHECKED; }

// --- The dialog -------------------------------------------------------------------------

struct PageOfIndex {
    // The array below is in tab order: the index of the chosen tab picks the entry, so titles,
    // templates and procedures move together when the order changes.
    uint32_t title;
    int32_t templateId;
    DLGPROC procedure;
};
const PageOfIndex kFormatPages[kFormatPageCount] = {
    {IDS_FORMAT_TAB_COLOURS, IDD_GRAPH_COLOUR_PAGE, ColourSchemePageProc},
    {IDS_FORMAT_TAB_OPTIONS, IDD_GRAPH_FRAME_PAGE, FrameOptionsPageProc},
    {IDS_FORMAT_TAB_LABELS, IDD_GRAPH_LABEL_PAGE, LabelPageProc},
    {IDS_FORMAT_TAB_AXES, IDD_GRAPH_AXIS_PAGE, AxisPageProc},
    {IDS_FORMAT_TAB_FONT, IDD_GRAPH_FONT_PAGE, FontPageProc},
};

void CreateFormatPage(HWND dialog, FormatGraphState& s, int32_t index)
{
    // Also catches the -1 that the tab control gives when no tab is selected.
    s.pageIndex = std::clamp(index, 0, kFormatPageCount - 1);
    s.page = CreateSheetPage(dialog, kFormatPages[s.pageIndex].templateId, kFormatPages[s.pageIndex].procedure);
}

// The preview: a scratch copy of the working copy drawn through the render
// procedure into a window state of its own, so the window's record, view
// and cached picture stay as they are whatever the paint does.
void PaintPreview(FormatGraphState& s, const DRAWITEMSTRUCT* item)
{
    HDC dc = item->hDC;
    // Saved and restored around everything, since the graph's paint procedure may leave other
    // objects, modes and extents in the device context.
    const int saved = SaveDC(dc);
    // The check box is read at paint time, so its click handler merely has to ask for a new paint.
    FormatPreviewOn = Checked(s.dialog, IDC_FORMAT_PREVIEW_ON) ? 1 : 0;
    RECT client{};
    GetClientRect(item->hwndItem, &client);
    HGDIOBJ brush = GetStockObject(WHITE_BRUSH);
    if (FormatPreviewOn && s.paint != nullptr && s.windowState != nullptr && client.right > 0 && client.bottom > 0) {
        // Copied afresh for each paint, so whatever a paint changes in its record reaches neither
        // the working copy nor the next preview.
        std::memcpy(s.preview.bytes, s.working.bytes, kGraphRecordBytes);
        // Starts out zeroed and takes over what tells the paint procedure which graph to draw. The
        // window's view and cached picture are left out, and the hit rectangles are cleared.
        GraphWindowState preview{};
        preview.graph = &s.preview;
        preview.callbacks = s.windowState->callbacks;
        preview.parameters = s.windowState->parameters;
        preview.graphType = s.windowState->graphType;
        preview.helpTopic = s.windowState->helpTopic;
        preview.titleId = s.windowState->titleId;
        ClearHitRectangles(preview.view);
        const RenderRequest request = WholeGraphRequest(item->hwndItem, dc, kOutputScreen, client.right, client.bottom);
        int32_t hit = 0;
        s.paint(request, &preview, hit);
        // Objects the paint stored in this temporary state have no other owner, so they must be
        // deleted before it goes out of scope.
        if (preview.cacheBitmap != nullptr) DeleteObject(preview.cacheBitmap);
        if (preview.view.paintObject != nullptr) DeleteObject(preview.view.paintObject);
        // A hollow brush lets the frame below leave the picture visible. Without a preview the
        // white brush stays, and the same rectangle blanks the area.
        brush = GetStockObject(HOLLOW_BRUSH);
    }
    SetWindowExtEx(dc, client.right + 1, client.bottom + 1, nullptr);
    SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, 0, 0, client.right, client.bottom);
    RestoreDC(dc, saved);
    ShowIdleStatusText(1);
}

} // namespace

RememberedAxisSettings RememberedCumulativeYAxis()
{
    // Kept in the script settings and not in a variable as the ROC axes are. They are read as
    // numbers there, so the counts are cast back to integers.
    return RememberedAxisSettings{ReadScriptSetting(ScriptSetting::CumulativeAxisStep),
                                  static_cast<int32_t>(ReadScriptSetting(ScriptSetting::CumulativeAxisDecimals)),
                                  static_cast<int32_t>(ReadScriptSetting(ScriptSetting::CumulativeAxisTickCount)),
                                  static_cast<int32_t>(ReadScriptSetting(ScriptSetting::CumulativeAxisMinorTicks))};
}

void SetRememberedCumulativeYAxis(const RememberedAxisSettings& settings)
{
    WriteScriptSetting(ScriptSetting::CumulativeAxisStep, settings.step);
    WriteScriptSetting(ScriptSetting::CumulativeAxisDecimals, settings.decimals);
    WriteScriptSetting(ScriptSetting::CumulativeAxisTickCount, settings.tickCount);
    WriteScriptSetting(ScriptSetting::CumulativeAxisMinorTicks, settings.minorTickCode);
}

namespace {

// The axis settings a ROC graph or the cumulative distribution starts from
// follow what the user changed in its axes.
void RememberAxis(const GraphAxisFields& now, const GraphAxisFields& before, RememberedAxisSettings& kept)
{
    // Fields the user left alone keep their remembered value. If a step goes from 20 to 10 on an
    // axis of 0 to 100, the step and the tick count, now 11, are kept, and the decimals stay.
    if (now.step != before.step) kept.step = now.step;
    if (now.decimals != before.decimals) kept.decimals = now.decimals;
    if (now.tickCount != before.tickCount) kept.tickCount = now.tickCount;
    if (now.minorTickCode != before.minorTickCode) kept.minorTickCode = now.minorTickCode;
}

void RememberChangedAxes(const FormatGraphState& s)
{
    const GraphAxisFields x = ReadGraphAxis(s.working, GraphAxis::X), y = ReadGraphAxis(s.working, GraphAxis::Y);
    // The window's record is the state before the dialog, so this has to run before the working
    // copy is written over it.
    const GraphAxisFields x0 = ReadGraphAxis(*s.windowRecord, GraphAxis::X);
    const GraphAxisFields y0 = ReadGraphAxis(*s.windowRecord, GraphAxis::Y);
    if (IsRocGraph(s.graphType)) {
        RememberAxis(x, x0, RememberedRocAxes[0]);
        RememberAxis(y, y0, RememberedRocAxes[1]);
    } else if (s.graphType == kCumulativeGraph) {
        // Reads all four settings first, as they are written back together; for this graph the X
        // axis is not remembered.
        RememberedAxisSettings kept = RememberedCumulativeYAxis();
        RememberAxis(y, y0, kept);
        SetRememberedCumulativeYAxis(kept);
    }
}

// What the confirmed graph leaves new graphs: its font, its text size and
// its four option bytes.
void RememberGraphDefaults(const GraphRecord& graph)
{
    LOGFONTW font{};
    GetRecordFont(graph, kGraphFontOffset, font);
    SetDefaultGraphFont(font);
    // Starts from the present defaults, so fields not named here keep their values.
    GraphRecordDefaults defaults = GetGraphRecordDefaults();
    // The low 16 bits alone are kept of the size code.
    defaults.textSize = GetRecordInt32(graph, kTextSizeOffset) & 0xFFFF;
    defaults.textShadow = GetRecordByte(graph, kTextShadowOffset);
    defaults.thousandsSeparators = GetRecordByte(graph, kThousandsSeparatorsOffset);
    defaults.axisOffset = GetRecordByte(graph, kAxisOffsetOffset);
    defaults.powerOfTenLabels = GetRecordByte(graph, kPowerOfTenLabelsOffset);
    SetGraphRecordDefaults(defaults);
}

} // namespace

// --- Services and shared pieces ----------------------------------------------------

void SetGraphDialogServices(const GraphDialogServices& services) { g_servicesRecord.Set(services); }
const GraphDialogServices& GetGraphDialogServices() { return g_servicesRecord.Get(); }
bool IsGraphDialogServicesFilled() { return g_servicesRecord.IsFilled(); }

HWND GraphDialogParent()
{
    // Falls back from the graph frame to the main window, and to no owner when neither service is
    // there.
    const GraphWindowServices& graphs = GetGraphWindowServices();
    if (graphs.FrameWindow) return graphs.FrameWindow();
    return Shell().MainWindow ? Shell().MainWindow() : nullptr;
}

// The shell's services may be unset: help id, help topic and status text each test their pointer
// and otherwise do nothing, or give 0.
int32_t CurrentDialogHelpId() { return Shell().CurrentHelpId ? Shell().CurrentHelpId() : 0; }
void SetDialogHelpId(int32_t helpId)
{
    if (Shell().SetCurrentHelpId) Shell().SetCurrentHelpId(helpId);
}
void ShowDialogHelpTopic()
{
    if (Shell().ShowHelpTopic) Shell().ShowHelpTopic(CurrentDialogHelpId());
}
void ShowIdleStatusText(int32_t state)
{
    if (Shell().SetStatusText) Shell().SetStatusText(0, state);
}

// No page means nothing to object to. A page that does not answer the message gives 0 and so
// refuses, which is why each page procedure here handles it.
bool PageAccepts(HWND page) { return page == nullptr || SendMessageW(page, kCheckPageMessage, 0, 0) == 1; }

void DestroySheetPage(HWND& page)
{
    if (page == nullptr) return;
    HWND shown = page;
    // The caller's handle is cleared first, so messages sent while the window goes down find no
    // page and cannot destroy it twice. The label and font pages store their last values during
    // this call, so the state must still exist.
    page = nullptr;
    DestroyWindow(shown);
}

// The return value says whether the message was handled, and result what the dialog procedure
// should give back. When it returns false, the caller goes on with its own handling.
bool RouteSheetMessage(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam, const SheetPages& pages,
                       INT_PTR& result)
{
    result = TRUE;
    // Sheets with checked off let their pages go without asking.
    const auto accepts = [&] { return !pages.checked || PageAccepts(*pages.page); };
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr || header->idFrom != IDC_GRAPH_SHEET_TABS) return false;
        if (header->code == TCN_SELCHANGING) {
            // An invalid entry keeps the user on the page.
            const bool leave = accepts();
            // The old page goes while its tab is still selected; the new one is made by the
            // TCN_SELCHANGE that follows. TRUE as the message result keeps the tab where it is.
            if (leave) DestroySheetPage(*pages.page);
            SetWindowLongPtrW(sheet, DWLP_MSGRESULT, leave ? FALSE : TRUE);
            return true;
        }
        if (header->code == TCN_SELCHANGE) {
            const LRESULT index = SendDlgItemMessageW(sheet, IDC_GRAPH_SHEET_TABS, TCM_GETCURSEL, 0, 0);
            pages.show(sheet, pages.state, static_cast<int32_t>(index));
            return true;
        }
        return false;
    }
    if (message != WM_COMMAND) return false;
    switch (LOWORD(wParam)) {
    case IDOK:
        // The order matters: ask the page, destroy it so that it writes its last values, run the
        // caller's step, then end with 1. A refused page leaves the dialog open.
        if (!accepts()) return true;
        DestroySheetPage(*pages.page);
        if (pages.beforeOk != nullptr) pages.beforeOk(pages.state);
        EndDialog(sheet, 1);
        return true;
    case IDCANCEL:
        // The page is not asked here. It may still write to the working copy while it is
        // destroyed, but the result 0 makes the caller drop that copy.
        DestroySheetPage(*pages.page);
        EndDialog(sheet, 0);
        return true;
    case IDC_DIALOG_HELP: ShowDialogHelpTopic(); return true;
    default: return false;
    }
}

void InsertSheetTabs(HWND dialog, const uint32_t* titleIds, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        WCHAR text[kNameCapacity] = {};
        LoadUiString(titleIds[i], WideSpan(text));
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = text;
        SendDlgItemMessageW(dialog, IDC_GRAPH_SHEET_TABS, TCM_INSERTITEMW, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(&tab));
    }
}

HWND CreateSheetPage(HWND dialog, int32_t templateId, DLGPROC procedure)
{
    HWND page = CreateLanguageTabbedDialog(dialog, templateId, IDC_GRAPH_SHEET_TABS, procedure);
    // Laid over the tab control's display area once it is the dialog's
    // child: while it is made, its parent is the tab control.
    if (page != nullptr) InitTabPage(page, GetDlgItem(dialog, IDC_GRAPH_SHEET_TABS), true);
    return page;
}

// The sender of a message to a dialog gets the value in DWLP_MSGRESULT if the procedure returns
// TRUE. For an invalid page the procedure returns FALSE and the answer falls to 0, which
// PageAccepts takes as a refusal.
INT_PTR AnswerCheckPage(HWND page, bool valid)
{
    SetWindowLongPtrW(page, DWLP_MSGRESULT, valid ? 1 : 0);
    return valid ? TRUE : FALSE;
}

// --- The label fields ------------------------------------------------------------------

HWND PrepareLabelEdit(HWND dialog, int32_t controlId, WideView text, uint32_t capacity)
{
    HWND control = GetDlgItem(dialog, controlId);
    if (control == nullptr) return nullptr;
    WCHAR className[32] = {};
    GetClassNameW(control, className, 32);
    // The older control in the template is replaced by one of MSFTEDIT_CLASS with the same id,
    // styles and place, so code that finds the field by its id goes on working.
    if (std::u16string_view(className) == u"RichEdit20A") {
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        format.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_BOLD;
        // Read before the old control is destroyed: its default font and colour are carried over
        // to the new one.
        SendMessageW(control, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
        RECT r{};
        GetWindowRect(control, &r);
        // GetWindowRect gives screen coordinates, while a child window is placed in its parent's
        // client coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(control, GWL_EXSTYLE));
        // The new control takes the old one's place in the tab order.
        HWND previous = GetWindow(control, GW_HWNDPREV);
        DestroyWindow(control);
        control = CreateWindowExW(exStyle, MSFTEDIT_CLASS, u"", style, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<intptr_t>(controlId)),
                                  nullptr, nullptr);
        if (control == nullptr) return nullptr;
        SetWindowPos(control, previous != nullptr ? previous : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Set again because EM_GETCHARFORMAT writes the mask as well.
        format.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_BOLD;
        // The first call formats the text present, the second sets the default for text put in
        // later.
        SendMessageW(control, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
        SendMessageW(control, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    }
    // The text goes in before the event mask is set and the modify flag cleared, so that filling
    // the field does not look like an edit by the user. The selection event is what keeps the
    // format buttons in step with the caret.
    SetLabelEditText(control, text, capacity);
    EnhanceEdit(control, true);
    SendMessageW(control, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(capacity > 0 ? capacity - 1 : 0));
    SendMessageW(control, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    SendMessageW(control, EM_SETMODIFY, FALSE, 0);
    return control;
}

void SetLabelEditText(HWND richEdit, WideView text, uint32_t capacity)
{
    if (richEdit == nullptr) return;
    const uint32_t length = std::min(text.length(), capacity);
    const std::u16string units(text.data() ? text.data() : u"", length);
    if (IsRichText(text)) {
        // The whole text, however long: a cut RTF would lose its end.
        std::string bytes(static_cast<size_t>(length) * 2 + 1, '\0');
        // Characters the code page cannot hold become spaces.
        const char space = ' ';
        const int n = WideCharToMultiByte(CP_ACP, 0, units.data(), static_cast<int>(length), bytes.data(),
                                          static_cast<int>(bytes.size() - 1), &space, nullptr);
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        // RTF is a byte format, so it is passed as code page text; EM_SETTEXTEX recognises it by
        // its opening and reads the formatting. ST_SELECTION puts it in place of the selection.
        SETTEXTEX how{ST_SELECTION, CP_ACP};
        SendMessageW(richEdit, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(bytes.c_str()));
        // The control took nothing from the RTF, so the characters themselves are put in and the
        // user still sees the label's content.
        if (GetWindowTextLengthW(richEdit) == 0)
            SendMessageW(richEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(units.c_str()));
        return;
    }
    // 1200 is the code page number of UTF-16, so plain text goes in without any conversion.
    SETTEXTEX how{ST_SELECTION, 1200};
    SendMessageW(richEdit, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(units.c_str()));
}

LabelTextKind ReadLabelEditText(HWND richEdit, WideSpan buffer, uint32_t capacity)
{
    buffer.terminate(0);
    if (richEdit == nullptr) return LabelTextKind::Empty;
    // Read first: it decides whether the field is empty, and it is the fallback when the formatted
    // text cannot be fetched or does not fit.
    const std::u16string plain = ControlText(richEdit, capacity);
    if (plain.empty()) return LabelTextKind::Empty;
    void* block = nullptr;
    INT size = 0;
    if (!GetRichEditText(richEdit, &block, &size) || block == nullptr || size <= 0) {
        if (block != nullptr) DEALLOCATE(&block, size + 1);
        // The characters at least are kept.
        StorePlain(plain, buffer, capacity);
        return LabelTextKind::Plain;
    }
    const char* bytes = static_cast<const char*>(block);
    // The first call gives the length, the second converts. No length leaves the string empty.
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes, size, nullptr, 0);
    std::u16string rtf(units > 0 ? static_cast<size_t>(units) : 0, u'\0');
    if (units > 0) MultiByteToWideChar(CP_ACP, 0, bytes, size, rtf.data(), units);
    DEALLOCATE(&block, size + 1);
    NormaliseStoredRtf(rtf);
    // The generator group is dropped just when the text is too long. If that does not bring it
    // within the capacity the formatting is given up, since cut RTF could not be read back.
    if (rtf.size() > capacity) StripGeneratorGroup(rtf);
    if (rtf.size() > capacity) {
        StorePlain(plain, buffer, capacity);
        return LabelTextKind::Plain;
    }
    CopyString(WideSpan(buffer.data(), std::min(buffer.capacity(), capacity + 1)), WideView(std::u16string_view(rtf)));
    return LabelTextKind::Rich;
}

// Changes the face alone: size, weight and colour of the selection stay as they are.
void SetSelectionFace(HWND richEdit, WideView face, uint32_t capacity)
{
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_FACE;
    CopyString(WideSpan(format.szFaceName, std::min<uint32_t>(capacity, LF_FACESIZE)), face);
    SendMessageW(richEdit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void InsertLabelSymbol(HWND dialog, HWND richEdit)
{
    if (richEdit == nullptr) return;
    int32_t code = 0;
    WCHAR face[kSymbolFaceCapacity] = {};
    // The code must fit one UTF-16 unit, as it is sent as a single typed character below.
    if (!OpenInsertSymbolDialog(dialog, code, face) || code <= 0 || code > 0xFFFF) return;
    // This entry of the symbol dialog is no font name, so it is turned into the face the fields
    // normally use.
    if (StringsEqualNoCase(WideView(face), WideView(u"(normal text)"))) CopyString(WideSpan(face), kShellDialogFace);
    // Keeps the selection changes that follow from flickering. Painting is switched on again at
    // the end, and the invalidation then shows what changed in between.
    SendMessageW(richEdit, WM_SETREDRAW, FALSE, 0);
    // Sent as typing, so it replaces a selection and leaves the caret behind the symbol.
    SendMessageW(richEdit, WM_CHAR, static_cast<WPARAM>(code), 0);
    CHARRANGE at{};
    SendMessageW(richEdit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&at));
    // The one character just typed: with the caret now at 5, the range is 4 to 5.
    CHARRANGE symbol{at.cpMax - 1, at.cpMax};
    SendMessageW(richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&symbol));
    SetSelectionFace(richEdit, WideView(face), kSymbolFaceCapacity);
    CHARRANGE after{at.cpMax, at.cpMax};
    SendMessageW(richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&after));
    // What is typed next is ordinary text again.
    SetSelectionFace(richEdit, kShellDialogFace, kSymbolFaceCapacity);
    SendMessageW(richEdit, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(richEdit, nullptr, TRUE);
}

void ApplyLabelFormatButton(HWND richEdit, int32_t buttonId, bool pressed)
{
    if (richEdit == nullptr) return;
    switch (buttonId) {
    case IDC_LABEL_BOLD: SetFieldFormat(richEdit, CFM_BOLD, pressed ? CFE_BOLD : 0, 0); break;
    case IDC_LABEL_ITALIC: SetFieldFormat(richEdit, CFM_ITALIC, pressed ? CFE_ITALIC : 0, 0); break;
    case IDC_LABEL_UNDERLINE: SetFieldFormat(richEdit, CFM_UNDERLINE, pressed ? CFE_UNDERLINE : 0, 0); break;
    // Subscript and superscript are one attribute, the offset, so pressing one replaces the other,
    // and releasing either returns the text to the base line.
    case IDC_LABEL_SUBSCRIPT: SetFieldFormat(richEdit, CFM_OFFSET, 0, pressed ? kSubscriptOffset : 0); break;
    case IDC_LABEL_SUPERSCRIPT: SetFieldFormat(richEdit, CFM_OFFSET, 0, pressed ? kSuperscriptOffset : 0); break;
    default: return;
    }
    SetFocus(richEdit);
}

// The pressed state lives in the button's record and not in the control, so BM_GETCHECK would not
// show it.
bool IsLabelButtonPressed(HWND dialog, int32_t buttonId)
{
    const IconButtonRecord* record = FindIconButtonRecord(GetDlgItem(dialog, buttonId));
    return record != nullptr && record->hover.checked != 0;
}

void SetLabelButtonPressed(HWND dialog, int32_t buttonId, bool pressed)
{
    HWND button = GetDlgItem(dialog, buttonId);
    IconButtonRecord* record = FindIconButtonRecord(button);
    // A button already in the wanted state is not repainted; this runs at each move of the caret.
    if (record == nullptr || (record->hover.checked != 0) == pressed) return;
    record->hover.checked = pressed ? 1 : 0;
    InvalidateRect(button, nullptr, FALSE);
}

void InitLabelFormatButtons(HWND dialog)
{
    for (const LabelButton& b : kLabelButtons) InitHoverButton(dialog, b.icon, b.id, kToggleButtonKind);
}

void DrawLabelFormatButton(HWND dialog, const DRAWITEMSTRUCT* item)
{
    const IconButtonRecord* record = item ? FindIconButtonRecord(item->hwndItem) : nullptr;
    if (record == nullptr) return;
    HDC dc = GetDC(dialog);
    // The colour is taken from a pixel of the dialog itself, so the button blends in with the
    // background as it is drawn.
    const COLORREF background = dc ? GetPixel(dc, 1, 1) : GetSysColor(COLOR_3DFACE);
    if (dc) ReleaseDC(dialog, dc);
    const bool checked = record->hover.checked != 0, hot = record->hover.hot != 0;
    if (record->iconIndex >= 0) {
        int32_t width = 0, height = 0;
        GetIconSize(width, height);
        // The strip holds its pictures side by side, so the picture starts at the index times the
        // width.
        DrawIconButton(item, record->iconIndex * width, width, height, checked, hot, background);
        return;
    }
    // The frame of the icon buttons, then an x with a small 2 below or
    // above it.
    HDC target = item->hDC;
    const RECT& box = item->rcItem;
    const bool lit = hot || checked || (item->itemState & ODS_SELECTED);
    const COLORREF fill = lit ? GetSysColor(COLOR_BTNHIGHLIGHT) : background;
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, lit ? GetSysColor(COLOR_ACTIVECAPTION) : background);
    HGDIOBJ oldBrush = SelectObject(target, brush), oldPen = SelectObject(target, pen);
    Rectangle(target, box.left + 1, box.top + 2, box.right - 1, box.bottom - 1);
    // GDI cannot delete an object that is still selected, so the old pen and brush go back in
    // first. The fonts below follow the same order.
    SelectObject(target, oldPen);
    SelectObject(target, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    const int previousMode = SetBkMode(target, TRANSPARENT);
    const COLORREF previousColour =
        SetTextColor(target, (item->itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : RGB(34, 34, 34));
    const int32_t middle = (box.top + box.bottom) / 2;
    LOGFONTW description{};
    BuildLogFont(9, kFaceArial, description);
    HFONT letter = CreateFontIndirectW(&description);
    // The small digit has two thirds of the letter's height: -12 becomes -8.
    description.lfHeight = description.lfHeight * 2 / 3;
    HFONT small = CreateFontIndirectW(&description);
    HGDIOBJ oldFont = SelectObject(target, letter);
    TextOutW(target, box.left + 3, middle - 7, u"x", 1);
    SelectObject(target, small);
    // The superscript's digit stands 6 pixels above the subscript's.
    TextOutW(target, box.left + 9, record->iconIndex == kSubscriptGlyph ? middle - 2 : middle - 8, u"2", 1);
    SelectObject(target, oldFont);
    DeleteObject(small);
    DeleteObject(letter);
    SetTextColor(target, previousColour);
    SetBkMode(target, previousMode);
}

void UpdateLabelFormatButtons(HWND dialog, HWND richEdit)
{
    if (richEdit == nullptr) return;
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(richEdit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // The control leaves an attribute out of the mask when it varies within the selection, so a
    // button keeps its present state for mixed text.
    if (format.dwMask & CFM_OFFSET) {
        SetLabelButtonPressed(dialog, IDC_LABEL_SUBSCRIPT, format.yOffset < 0);
        SetLabelButtonPressed(dialog, IDC_LABEL_SUPERSCRIPT, format.yOffset > 0);
    }
    if (format.dwMask & CFM_BOLD) SetLabelButtonPressed(dialog, IDC_LABEL_BOLD, (format.dwEffects & CFE_BOLD) != 0);
    if (format.dwMask & CFM_ITALIC)
        SetLabelButtonPressed(dialog, IDC_LABEL_ITALIC, (format.dwEffects & CFE_ITALIC) != 0);
    if (format.dwMask & CFM_UNDERLINE)
        SetLabelButtonPressed(dialog, IDC_LABEL_UNDERLINE, (format.dwEffects & CFE_UNDERLINE) != 0);
}

INT_PTR CALLBACK LabelPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    FormatGraphState* s = g_state;
    switch (message) {
    case WM_INITDIALOG: {
        if (s == nullptr) return TRUE;
        SetDialogHelpId(kLabelPageHelp);
        // The notices start afresh each time the page is made.
        g_untoldField = 0;
        for (bool& plain : g_storedPlain) plain = false;
        // In this graph the first label names the vertical axis and the other two name the
        // samples, so just the captions change and the stored fields stay the same.
        if (s->graphType == kDataComparisonGraph) {
            SetDlgItemTextW(page, IDC_LABEL_TITLE_CAPTION, u"Vertical axis");
            WCHAR caption[kNameCapacity] = {};
            LoadUiString(IDS_LABEL_FIRST_SAMPLE, WideSpan(caption));
            SetDlgItemTextW(page, IDC_LABEL_X_CAPTION, caption);
            LoadUiString(IDS_LABEL_SECOND_SAMPLE, WideSpan(caption));
            SetDlgItemTextW(page, IDC_LABEL_Y_CAPTION, caption);
        }
        for (int32_t i = 0; i < 3; ++i) {
            WCHAR text[kLabelTextCapacity] = {};
            GetRecordText(s->working, kLabelOffsets[i], kLabelTextCapacity, WideSpan(text));
            PrepareLabelEdit(page, kLabelFields[i], WideView(text), kLabelCapacity);
        }
        InitLabelFormatButtons(page);
        if (s->graphType == kMetaAnalysisGraph) EnableWindow(GetDlgItem(page, IDC_LABEL_Y_TITLE), FALSE);
        if (HFONT symbol = GetSymbolFont())
            SendDlgItemMessageW(page, IDC_LABEL_SYMBOL_BUTTON, WM_SETFONT, reinterpret_cast<WPARAM>(symbol), 0);
        if (Shell().AddControlTooltip) Shell().AddControlTooltip(page, IDC_LABEL_SYMBOL_BUTTON);
        // Items 2 and 3 are the X and Y titles; any other value goes to the first field.
        const int32_t focus = s->focusItem == 2 ? IDC_LABEL_X_TITLE : s->focusItem == 3 ? IDC_LABEL_Y_TITLE : IDC_LABEL_TITLE;
        FocusedLabelEdit = GetDlgItem(page, focus);
        ShowPage(page, focus);
        return FALSE;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header != nullptr && header->code == EN_SELCHANGE && LabelFieldIndex(static_cast<int32_t>(header->idFrom)) >= 0)
            UpdateLabelFormatButtons(page, header->hwndFrom);
        return FALSE;
    }
    case WM_COMMAND: {
        if (s == nullptr) return FALSE;
        const int32_t id = Id(wParam);
        const int32_t field = LabelFieldIndex(id);
        if (field >= 0) {
            HWND control = GetDlgItem(page, id);
            // The other fields lose their selection, so one selection at most is visible and it
            // belongs to the field the buttons act on.
            if (Code(wParam) == EN_SETFOCUS) {
                FocusedLabelEdit = control;
                for (int32_t other : kLabelFields)
                    if (other != id) SendDlgItemMessageW(page, other, EM_SETSEL, 0, 0);
            } else if (Code(wParam) == EN_KILLFOCUS && SendMessageW(control, EM_GETMODIFY, 0, 0)) {
                // An edited field is stored when the focus leaves it. Clearing the modify flag
                // afterwards keeps an unchanged field from being read and drawn again.
                ReadLabelField(page, field);
                SendMessageW(control, EM_SETMODIFY, FALSE, 0);
                RedrawPreview();
            }
            return TRUE;
        }
        if (IsLabelFormatButton(id) && Code(wParam) == BN_CLICKED) {
            // The button is switched before the format is applied, so the field gets the new
            // state. The labels are read at once, because the focus may stay in the field and no
            // EN_KILLFOCUS would store them.
            const bool pressed = !IsLabelButtonPressed(page, id);
            SetLabelButtonPressed(page, id, pressed);
            ApplyLabelFormatButton(FocusedLabelEdit, id, pressed);
            ReadAllLabels(page);
            RedrawPreview();
            if (FocusedLabelEdit != nullptr) SetFocus(FocusedLabelEdit);
            return TRUE;
        }
        if (id == IDC_LABEL_SYMBOL_BUTTON && Code(wParam) == BN_CLICKED) {
            InsertLabelSymbol(page, FocusedLabelEdit);
            ReadAllLabels(page);
            RedrawPreview();
            if (FocusedLabelEdit != nullptr) SetFocus(FocusedLabelEdit);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item == nullptr || !IsLabelFormatButton(static_cast<int32_t>(item->CtlID))) {
            DrawOwnerDrawnButton(page, item);
            return TRUE;
        }
        DrawLabelFormatButton(page, item);
        return TRUE;
    }
    case kCheckPageMessage: {
        // Catches what was typed since the last loss of focus, as a key press on the default
        // button does not always move the focus.
        if (s != nullptr) ReadAllLabels(page);
        // A label that lost its formatting keeps the user on the page once,
        // so that the notice is seen before the dialog closes.
        if (g_untoldField != 0) {
            AlertDialogItem(page, g_untoldField, IDS_LABEL_STORED_AS_PLAIN_TEXT, g_untoldField);
            g_untoldField = 0;
            return AnswerCheckPage(page, false);
        }
        return AnswerCheckPage(page, true);
    }
    case WM_DESTROY:
        // Uses the silent read and not ReadLabelField: no message box may come up while the page
        // is being destroyed.
        if (s != nullptr)
            for (int32_t i = 0; i < 3; ++i) ReadLabelInto(GetDlgItem(page, kLabelFields[i]), kLabelOffsets[i]);
        FocusedLabelEdit = nullptr;
        return TRUE;
    default: return FALSE;
    }
}

// --- The axes -------------------------------------------------------------------------------

bool AllowsReversedAxis(int32_t graphType) { return graphType != kPolarGraph && graphType != kYoudenGraph; }

// The decimals collect the largest number typed so far on one axis: 0, 1.5 and 0.25 give 2.
// DecimalsTyped belongs to the number just read, so it must be taken before the next field is.
bool ReadAxisFieldReal(HWND dialog, int32_t control, double& value, int32_t& decimals)
{
    double read = 0;
    if (!GetDialogItemReal(dialog, control, read) || !std::isfinite(read) || read == kGraphMissingValue) {
        value = 0.0;
        return false;
    }
    value = read;
    decimals = std::max(decimals, DecimalsTyped);
    return true;
}

// 0 to 100 in steps of 20 gives 5 and passes; steps of 30 give 3.33 and fail. The tolerance grows
// with the count, so 0.9 / 0.3 is still taken as 3.
bool IsWholeStepCount(double start, double end, double step)
{
    if (step == 0 || !std::isfinite(step)) return false;
    const double q = (end - start) / step;
    if (!std::isfinite(q)) return false;
    return std::fabs(q - std::round(q)) <= kStepTolerance * std::max(1.0, std::fabs(q));
}

// Works on the caller's fields only after the last test, so any result but Stored leaves the axis
// as it was. On success the end may lie further out than typed, on the last tick.
AxisStoreResult StoreAxisRange(bool allowReversed, GraphAxisFields& axis, double start, double end, double step,
                               int32_t decimals)
{
    const bool reversed = allowReversed && start > end;
    const double low = reversed ? end : start, high = reversed ? start : end;
    // The data have to lie within the new range whichever way it runs, hence the ordered bounds.
    if (!IsUnset(axis.dataMinimum) && low > axis.dataMinimum) return AxisStoreResult::DataOutside;
    if (!IsUnset(axis.dataMaximum) && high < axis.dataMaximum) return AxisStoreResult::DataOutside;
    if (reversed) step = -std::fabs(step);
    if (step == 0 || !std::isfinite(step)) return AxisStoreResult::TooManyTicks;
    // The count is known before any loop: a tiny step is refused, not
    // counted out.
    const double spans = (end - start) / step;
    // Written as a negated comparison so that a quotient that is no number is refused as well.
    if (!(spans < kMaximumAxisTicks)) return AxisStoreResult::TooManyTicks;
    // A tick within a billionth of a step of the end is the end itself:
    // 0..0.9 in steps of 0.3 has four ticks, not five.
    const double tolerance = kStepTolerance * std::fabs(step);
    int32_t n = 1;
    if (reversed) {
        while (start + (n - 1) * step > end + tolerance) ++n;
    } else {
        while (start + (n - 1) * step < end - tolerance) ++n;
    }
    if (n > kMaximumAxisTicks) return AxisStoreResult::TooManyTicks;
    axis.start = start;
    axis.step = step;
    // The axis ends on a tick: 0 to 100 in steps of 30 needs five ticks and ends at 120.
    axis.end = start + (n - 1) * step;
    axis.tickCount = n;
    // A logarithmic axis keeps the decimals it has.
    if (axis.scaleKind != kScaleLogarithmic) axis.decimals = std::clamp(decimals, 0, kMaximumAxisDecimals);
    return AxisStoreResult::Stored;
}

// False means that a field was refused. True does not promise a new range: one that breaks the
// whole-step rule or leaves data outside is passed over, and the axis keeps its old range with the
// new minor-tick code.
bool ReadAxisFields(HWND page, const AxisFieldIds& ids, int32_t graphType, bool wholeStepRule, bool polarX,
                    bool showMessages, GraphAxisFields& axis)
{
    const bool allowReversed = AllowsReversedAxis(graphType);
    // An empty field, or one that holds no integer, means no minor ticks.
    int32_t code = 0;
    if (!IsDialogItemEmpty(page, ids.minorTicks)) {
        int32_t typed = 0;
        if (GetDialogItemInt(page, ids.minorTicks, typed)) {
            if (typed < 0 || typed > 9) return Refuse(page, showMessages, ids.minorTicks, IDS_AXIS_MINOR_TICKS_RANGE);
            code = typed;
        }
    }
    // Stored before the range is tested, so it holds even when a later field is refused.
    axis.minorTickCode = std::clamp(code, 0, 9);
    int32_t decimals = 0;
    double start = 0, end = 0, step = 0;
    if (!ReadAxisFieldReal(page, ids.start, start, decimals))
        return Refuse(page, showMessages, ids.start, kMessageEnterNumber);
    if (!ReadAxisFieldReal(page, ids.end, end, decimals)) return Refuse(page, showMessages, ids.end, kMessageEnterNumber);
    // Equal ends are left to the next test, which has a message of its own.
    if (!allowReversed && end <= start && end != start)
        return Refuse(page, showMessages, ids.end, IDS_AXIS_END_NOT_ABOVE_START);
    if (end == start) return Refuse(page, showMessages, ids.end, IDS_AXIS_START_EQUALS_END);
    if (!ReadAxisFieldReal(page, ids.step, step, decimals))
        return Refuse(page, showMessages, ids.step, kMessageEnterNumber);
    if (!allowReversed) {
        if (step <= 0) return Refuse(page, showMessages, ids.step, IDS_AXIS_STEP_NOT_POSITIVE);
        if (step > end - start) return Refuse(page, showMessages, ids.step, IDS_AXIS_STEP_TOO_LARGE);
    } else {
        // On an axis that may be reversed the sign typed does not count; StoreAxisRange gives the
        // step its direction from the two ends.
        step = std::fabs(step);
        if (step == 0) return Refuse(page, showMessages, ids.step, IDS_AXIS_STEP_NOT_POSITIVE);
        if (step > std::fabs(end - start)) return Refuse(page, showMessages, ids.step, IDS_AXIS_STEP_TOO_LARGE);
    }
    // The typed start is the centre; the axis runs from edge to edge, so an end of 5 gives -5 to
    // 5. The step was already tested against the radius alone.
    if (polarX) start = -end;
    if (wholeStepRule && !IsWholeStepCount(start, end, step)) return true;
    // A scratch copy, so a refusal leaves the caller's range alone.
    GraphAxisFields stored = axis;
    if (StoreAxisRange(allowReversed, stored, start, end, step, decimals) == AxisStoreResult::TooManyTicks)
        return Refuse(page, showMessages, ids.step, IDS_AXIS_TOO_MANY_TICKS);
    axis = stored;
    return true;
}

bool ReadAxisPage(HWND page, int32_t graphType, GraphRecord& working, bool showMessages)
{
    const bool polar = graphType == kPolarGraph;
    GraphAxisFields x = ReadGraphAxis(working, GraphAxis::X);
    // An axis without a scale has disabled fields, so they are not read.
    if (x.scaleKind > 0) {
        const bool whole = IsRocGraph(graphType);
        const bool ok = ReadAxisFields(page, kXFields, graphType, whole, polar, showMessages, x);
        // The minor-tick code was kept as soon as it was read.
        WriteGraphAxis(working, GraphAxis::X, x);
        if (!ok) return false;
    }
    GraphAxisFields y = ReadGraphAxis(working, GraphAxis::Y);
    if (y.scaleKind <= 0) return true;
    if (polar) {
        // Its angle axis follows the radius axis.
        y.start = x.start;
        y.end = x.end;
        y.step = x.step;
        y.tickCount = x.tickCount;
        y.minorTickCode = x.minorTickCode;
        WriteGraphAxis(working, GraphAxis::Y, y);
        return true;
    }
    // For the cumulative graph the rule applies to Y alone, the axis whose ends are locked.
    const bool whole = IsRocGraph(graphType) || graphType == kCumulativeGraph;
    const bool ok = ReadAxisFields(page, kYFields, graphType, whole, false, showMessages, y);
    WriteGraphAxis(working, GraphAxis::Y, y);
    return ok;
}

INT_PTR CALLBACK AxisPageProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    FormatGraphState* s = g_state;
    switch (message) {
    case WM_INITDIALOG:
        if (s != nullptr) FillAxisPage(page, *s);
        // FALSE because the page has set the focus itself; TRUE would let the dialog manager move
        // it to the first control.
        return FALSE;
    case WM_COMMAND: {
        if (s == nullptr) return FALSE;
        const int32_t id = Id(wParam);
        // Runs on leaving a changed field. The read is silent, since the user may be halfway
        // through the fields; messages wait until the page is checked.
        if (id >= IDC_AXIS_X_CAPTION && id <= IDC_AXIS_Y_MINOR && Code(wParam) == EN_KILLFOCUS &&
            SendDlgItemMessageW(page, id, EM_GETMODIFY, 0, 0)) {
            // Cleared before the read, so leaving the field again without typing does nothing.
            SendDlgItemMessageW(page, id, EM_SETMODIFY, FALSE, 0);
            if (ReadAxisPage(page, s->graphType, s->working, false)) RedrawPreview();
        }
        return FALSE;
    }
    case kCheckPageMessage:
        return AnswerCheckPage(page, s == nullptr || ReadAxisPage(page, s->graphType, s->working, true));
    default: return FALSE;
    }
}

// --- The font -----------------------------------------------------------------------------

void ClampGraphFontSize(int32_t& size, int32_t previous)
{
    // A size that is too small goes back to the previous one if that is large enough, else to the
    // minimum. A previous size above the maximum is caught by the next test.
    if (size < kMinimumTextSize) size = previous >= kMinimumTextSize ? previous : kMinimumTextSize;
    if (size > kMaximumTextSize) size = previous >= 0 && previous <= kMaximumTextSize ? previous : kMaximumTextSize;
}

void SetFontSample(HWND page, int32_t sampleId, const LOGFONTW& font, HFONT& sampleFont)
{
    HWND sample = GetDlgItem(page, sampleId);
    if (sample == nullptr) return;
    LOGFONTW description = font;
    description.lfWidth = description.lfEscapement = description.lfOrientation = 0;
    HDC dc = GetDC(sample);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(sample, dc);
    // The sample is shown at 10 points whatever size the graph uses. At 96 dots per inch that
    // gives -13; the minus asks for character height without the internal leading.
    description.lfHeight = -MulDiv(10, dpi > 0 ? dpi : 96, 72);
    HFONT made = CreateFontIndirectW(&description);
    // The control gets the new font before the old one is deleted, so it does not hold a deleted
    // handle in between.
    SendMessageW(sample, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    if (sampleFont != nullptr) DeleteObject(sampleFont);
    sampleFont = made;
    InvalidateRect(sample, nullptr, TRUE);
}

bool PointsTextToSizeCode(HWND graphWindow, WideView text, int32_t& shownPoints, int32_t& sizeCode)
{
    bool ok = false;
    const int32_t points = TextToInteger(text, ok);
    // A size the screen cannot show is no size.
    if (!ok || points < 1 || points > 500 || points == shownPoints) return false;
    shownPoints = points;
    sizeCode = FontHeightToSizeCode(nullptr, graphWindow, PointsToFontHeight(nullptr, points));
    return true;
}

int32_t SizeCodeToPoints(HWND graphWindow, int32_t sizeCode)
{
    return GraphFontHeightToPoints(SizeCodeToFontHeight(nullptr, graphWindow, sizeCode));
}

INT_PTR CALLBACK FontPageProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    FormatGraphState* s = g_state;
    switch (message) {
    case WM_INITDIALOG: {
        if (s == nullptr) return TRUE;
        SetDialogHelpId(kFontPageHelp);
        // Either filler may be missing; its combo box then simply has no list.
        const GraphDialogServices& services = GetGraphDialogServices();
        if (services.FillFontNameCombo) services.FillFontNameCombo(GetDlgItem(page, IDC_FONT_FACE), false);
        if (services.FillFontSizeCombo) services.FillFontSizeCombo(GetDlgItem(page, IDC_FONT_SIZE));
        SetDlgItemTextW(page, IDC_FONT_SAMPLE, kFontSampleText);
        RebuildGraphFontSample(page);
        LOGFONTW font{};
        GetRecordFont(s->working, kGraphFontOffset, font);
        SetDlgItemTextW(page, IDC_FONT_FACE, font.lfFaceName);
        // Set before the combo box can send anything, because ReadFontSizeText compares with it.
        g_shownPoints = SizeCodeToPoints(s->graphWindow, GetRecordInt32(s->working, kTextSizeOffset));
        SetDialogItemInt(page, IDC_FONT_SIZE, g_shownPoints);
        Check(page, IDC_FONT_BOLD, font.lfWeight == kBoldWeight);
        Check(page, IDC_FONT_ITALIC, font.lfItalic != 0);
        Check(page, IDC_FONT_SHADOW, GetRecordByte(s->working, kTextShadowOffset) != 0);
        ShowPage(page, IDC_FONT_FACE);
        return FALSE;
    }
    case WM_COMMAND: {
        if (s == nullptr) return FALSE;
        const int32_t id = Id(wParam);
        const UINT code = Code(wParam);
        if (id == IDC_FONT_FACE && (code == CBN_SELCHANGE || code == CBN_KILLFOCUS)) {
            // A choice is read from the list, as the edit part does not have it yet. On loss of
            // focus the edit part counts, since a name may have been typed.
            if (code == CBN_SELCHANGE) {
                WCHAR face[kNameCapacity] = {};
                ComboItemText(page, IDC_FONT_FACE, WideSpan(face));
                // Cut to what the face name of a LOGFONT has room for.
                face[kFaceUnits] = 0;
                if (face[0] != 0) WriteGraphFontFace(s->working, WideView(face));
            } else {
                ReadFontFaceFromEdit(page);
            }
            RebuildGraphFontSample(page);
            RedrawPreview();
            return TRUE;
        }
        if (id == IDC_FONT_SIZE && (code == CBN_SELCHANGE || code == CBN_KILLFOCUS)) {
            WCHAR text[kNameCapacity] = {};
            if (code == CBN_SELCHANGE) ComboItemText(page, IDC_FONT_SIZE, WideSpan(text));
            else GetDlgItemTextW(page, IDC_FONT_SIZE, text, static_cast<int>(kNameCapacity));
            if (ReadFontSizeText(WideView(text))) RedrawPreview();
            return TRUE;
        }
        if ((id == IDC_FONT_BOLD || id == IDC_FONT_ITALIC || id == IDC_FONT_SHADOW) && code == BN_CLICKED) {
            ReadFontChecks(page);
            // The shadow is no part of the font, so the sample does not change with it.
            if (id != IDC_FONT_SHADOW) RebuildGraphFontSample(page);
            RedrawPreview();
            return TRUE;
        }
        return FALSE;
    }
    case kCheckPageMessage: return AnswerCheckPage(page, true);
    case WM_DESTROY:
        if (FontSampleFont != nullptr) {
            // The control lets go of the font before it is deleted.
            SendDlgItemMessageW(page, IDC_FONT_SAMPLE, WM_SETFONT, 0, FALSE);
            DeleteObject(FontSampleFont);
            FontSampleFont = nullptr;
        }
        // The page can be closed while a combo box still has unsent changes, so face, size and
        // checks are read once more.
        if (s != nullptr) {
            ReadFontFaceFromEdit(page);
            WCHAR text[kNameCapacity] = {};
            GetDlgItemTextW(page, IDC_FONT_SIZE, text, static_cast<int>(kNameCapacity));
            ReadFontSizeText(WideView(text));
            ReadFontChecks(page);
        }
        return TRUE;
    default: return FALSE;
    }
}

// --- The colour schemes and the frame options ----------------------------------------------

void FillSchemeCombo(HWND combo, int32_t rule)
{
    if (combo == nullptr) return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    ColourSchemeEntry entry{};
    for (uint32_t i = 0; GetColourSchemeAt(i, entry); ++i)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.Name));
    WCHAR name[kColourSchemeNameCapacity];
    // Rule 1 selects the current graph's entry. Otherwise the scheme just saved is selected, or
    // the current graph's when the save was cancelled and left no name.
    if (rule == 1 || LastSavedSchemeName[0] == 0) ReservedName(IDS_SCHEME_CURRENT_GRAPH, name);
    else CopyString(WideSpan(name), WideView(LastSavedSchemeName));
    // The -1 starts the search at the top of the list.
    SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
}

INT_PTR CALLBACK ColourSchemePageProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    FormatGraphState* s = g_state;
    switch (message) {
    case WM_INITDIALOG:
        if (s == nullptr) return TRUE;
        SetDialogHelpId(kColourPageHelp);
        // Registers the colours the page opened with as a scheme of their own, so the user can try
        // others and come back to these.
        AddNamedTable(IDS_SCHEME_CURRENT_GRAPH, GraphStyleTable(s->working));
        AddNamedTable(IDS_SCHEME_DEFAULT_COLOURS, CurrentDefaultTable());
        SendDlgItemMessageW(page, IDC_SCHEME_NAME, CB_LIMITTEXT, kColourSchemeNameCapacity - 1, 0);
        FillSchemeCombo(GetDlgItem(page, IDC_SCHEME_NAME), 1);
        // Matches the entry the combo box has just selected.
        ReservedName(IDS_SCHEME_CURRENT_GRAPH, LastAppliedSchemeName);
        ShowPage(page, IDC_SCHEME_NAME);
        return FALSE;
    case WM_COMMAND: {
        if (s == nullptr) return FALSE;
        const int32_t id = Id(wParam);
        const UINT code = Code(wParam);
        if (id == IDC_SCHEME_NAME) {
            if (code == CBN_SELCHANGE) ApplySelectedScheme(page);
            return TRUE;
        }
        if (code != BN_CLICKED) return FALSE;
        switch (id) {
        case IDC_SCHEME_DELETE: {
            WCHAR name[kColourSchemeNameCapacity] = {};
            GetDlgItemTextW(page, IDC_SCHEME_NAME, name, static_cast<int>(kColourSchemeNameCapacity));
            if (name[0] != 0 && DeleteColourScheme(name)) FillSchemeCombo(GetDlgItem(page, IDC_SCHEME_NAME), 1);
            return TRUE;
        }
        case IDC_SCHEME_RESTORE:
            RegisterBuiltInColourSchemes();
            FillSchemeCombo(GetDlgItem(page, IDC_SCHEME_NAME), 1);
            return TRUE;
        case IDC_SCHEME_SAVE:
            SaveColourSchemeDialog(s->dialog);
            // Selects the new scheme in the refilled list without applying it; the working copy
            // already has its colours.
            FillSchemeCombo(GetDlgItem(page, IDC_SCHEME_NAME), 2);
            if (s->dialog != nullptr) SetWindowPos(s->dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            return TRUE;
        case IDC_SCHEME_MAKE_DEFAULT:
            // Takes effect at once and is not undone when the dialog is cancelled. The scheme of
            // that name is then registered again, so the list offers the new colours.
            std::memcpy(CurrentDefaultTable(), GraphStyleTable(s->working), kElementStyleTableSize);
            AddNamedTable(IDS_SCHEME_DEFAULT_COLOURS, CurrentDefaultTable());
            return TRUE;
        default: return FALSE;
        }
    }
    case kCheckPageMessage: return AnswerCheckPage(page, true);
    default: return FALSE;
    }
}

namespace {

INT_PTR CALLBACK SaveSchemeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, 0, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        FillSaveSchemeCombo(GetDlgItem(dialog, IDC_SCHEME_SAVE_NAME));
        SendDlgItemMessageW(dialog, IDC_SCHEME_SAVE_NAME, CB_LIMITTEXT, kColourSchemeNameCapacity - 1, 0);
        return TRUE;
    case WM_COMMAND:
        switch (Id(wParam)) {
        case IDOK: {
            ColourSchemeEntry entry{};
            GetDlgItemTextW(dialog, IDC_SCHEME_SAVE_NAME, entry.Name, static_cast<int>(kColourSchemeNameCapacity));
            // Without a name there is nothing to keep the colours under.
            if (entry.Name[0] == 0 || g_state == nullptr) return TRUE;
            // The whole table is kept, including byte 1 with the frame option bits, so a scheme
            // carries more than colours.
            std::memcpy(entry.Table, GraphStyleTable(g_state->working), kElementStyleTableSize);
            AddColourScheme(entry);
            CopyString(WideSpan(LastSavedSchemeName), WideView(entry.Name));
            FillSaveSchemeCombo(GetDlgItem(dialog, IDC_SCHEME_SAVE_NAME));
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_DIALOG_HELP: ShowDialogHelpTopic(); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

} // namespace

int32_t SaveColourSchemeDialog(HWND parent)
{
    // Emptied first, so that after a cancel FillSchemeCombo finds no saved name.
    LastSavedSchemeName[0] = 0;
    // The help id is shared by all dialogs, so the colour page's own is put back once the save
    // dialog has closed.
    const int32_t helpId = CurrentDialogHelpId();
    SetDialogHelpId(kSaveSchemeHelp);
    const int32_t result = RunDialog(parent, SaveSchemeDialogProc, IDD_SAVE_COLOUR_SCHEME, 0, 0);
    SetDialogHelpId(helpId);
    return result;
}

INT_PTR CALLBACK FrameOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    FormatGraphState* s = g_state;
    switch (message) {
    case WM_INITDIALOG: {
        if (s == nullptr) return TRUE;
        SetDialogHelpId(kFrameOptionsHelp);
        const uint8_t flags = GraphStyleTable(s->working)[1];
        for (const FrameBit& b : kFrameBits) Check(page, b.control, (flags & b.bit) != 0);
        for (const FrameByte& b : kFrameBytes) Check(page, b.control, GetRecordByte(s->working, b.offset) != 0);
        if (s->graphType == kBlandAltmanGraph) EnableWindow(GetDlgItem(page, IDC_FRAME_GRID_LINES), FALSE);
        // The axis offset can be changed only while the inset is on, so its box follows that bit
        // here and after each click.
        EnableWindow(GetDlgItem(page, IDC_FRAME_AXIS_OFFSET), (flags & kFrameInsetBit) ? TRUE : FALSE);
        ShowPage(page, IDC_FRAME_GRID_LINES);
        return FALSE;
    }
    case WM_COMMAND: {
        if (s == nullptr || Code(wParam) != BN_CLICKED) return FALSE;
        const int32_t id = Id(wParam);
        // A reference into the working copy, so a click is stored at once and the page has nothing
        // left to write when it is destroyed.
        uint8_t& flags = GraphStyleTable(s->working)[1];
        for (const FrameBit& b : kFrameBits) {
            if (b.control != id) continue;
            // Sets or clears this option's bit and leaves the other bits of the byte alone.
            flags = static_cast<uint8_t>(Checked(page, id) ? flags | b.bit : flags & ~b.bit);
            if (id == IDC_FRAME_INSET) EnableWindow(GetDlgItem(page, IDC_FRAME_AXIS_OFFSET), Checked(page, id));
            RedrawPreview();
            return TRUE;
        }
        for (const FrameByte& b : kFrameBytes) {
            if (b.control != id) continue;
            SetRecordByte(s->working, b.offset, Checked(page, id) ? 1 : 0);
            RedrawPreview();
            return TRUE;
        }
        return FALSE;
    }
    case kCheckPageMessage: return AnswerCheckPage(page, true);
    default: return FALSE;
    }
}

// --- The dialog ---------------------------------------------------------------------------

FormatGraphState* OpenFormatGraphState() { return g_state; }

// Puts the module's remembered values back to their start. Call it with no dialog open, as it
// deletes the sample font without telling the control. The cumulative graph's axis is kept in the
// script settings and is not reset.
void ResetFormatGraphDialog()
{
    FormatPreviewOn = 1;
    RememberedFormatPage = 0;
    RememberedRocAxes[0] = RememberedRocAxes[1] = RememberedAxisSettings{20, 0, 6, 3};
    if (FontSampleFont != nullptr) DeleteObject(FontSampleFont);
    FontSampleFont = nullptr;
    FocusedLabelEdit = nullptr;
    LastAppliedSchemeName[0] = 0;
    LastSavedSchemeName[0] = 0;
}

INT_PTR CALLBACK FormatGraphDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    FormatGraphState* s = g_state;
    // Taken before the common routing, which would otherwise see the preview's draw message first.
    if (message == WM_DRAWITEM && s != nullptr) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item != nullptr && item->CtlID == IDC_FORMAT_PREVIEW) {
            PaintPreview(*s, item);
            return TRUE;
        }
    }
    // For a dialog that goes down without OK or Cancel. After either of them the handle is already
    // null and nothing happens.
    if (message == WM_NCDESTROY && s != nullptr) DestroySheetPage(s->page);
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kGraphSheetSlot, result)) return result;
    if (s == nullptr) return message == WM_INITDIALOG ? TRUE : FALSE;
    // The page writes its last values into the working copy as it goes.
    const SheetPages pages{&s->page,
                           [](HWND sheet, void* state, int32_t index) {
                               CreateFormatPage(sheet, *static_cast<FormatGraphState*>(state), index);
                           },
                           s, true, [](void* state) {
                               HWND graphWindow = static_cast<FormatGraphState*>(state)->graphWindow;
                               if (graphWindow != nullptr) DestroyChildWindows(graphWindow);
                           }};
    if (RouteSheetMessage(dialog, message, wParam, lParam, pages, result)) return result;
    switch (message) {
    case WM_INITDIALOG: {
        // Set before the first paint, which reads the box back into the variable.
        Check(dialog, IDC_FORMAT_PREVIEW_ON, FormatPreviewOn != 0);
        // Stored before the page is made, so that the page can ask for the preview as soon as it
        // exists.
        s->dialog = dialog;
        uint32_t titles[kFormatPageCount];
        for (int32_t i = 0; i < kFormatPageCount; ++i) titles[i] = kFormatPages[i].title;
        InsertSheetTabs(dialog, titles, kFormatPageCount);
        // Selecting a tab by message sends no TCN_SELCHANGE, so the first page has to be made by
        // hand.
        SendDlgItemMessageW(dialog, IDC_GRAPH_SHEET_TABS, TCM_SETCURSEL, static_cast<WPARAM>(s->pageIndex), 0);
        CreateFormatPage(dialog, *s, s->pageIndex);
        ShowIdleStatusText(1);
        InitHoverButton(dialog, kHelpButtonIcon, IDC_DIALOG_HELP, kPushButtonKind);
        return FALSE;
    }
    case kPreviewRedrawMessage:
        InvalidateRect(GetDlgItem(dialog, IDC_FORMAT_PREVIEW), nullptr, FALSE);
        return TRUE;
    case WM_COMMAND:
        switch (Id(wParam)) {
        case IDC_FORMAT_PREVIEW_ON:
            InvalidateRect(GetDlgItem(dialog, IDC_FORMAT_PREVIEW), nullptr, FALSE);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

bool ShowFormatGraphDialog(int32_t openingPage, HWND graphWindow, FormatPreviewProc paint, int32_t focusItem)
{
    GraphWindowState* window = GetGraphWindowState(graphWindow);
    // Refuses a window without a graph, and a second dialog while one is open: there is a single
    // g_state.
    if (window == nullptr || window->graph == nullptr || g_state != nullptr) return false;
    FormatGraphState* s = nullptr;
    if (Allocate(s, static_cast<int32_t>(sizeof(FormatGraphState))) == nullptr) {
        ShowOutOfMemoryError(GraphDialogParent());
        return false;
    }
    std::memset(s, 0, sizeof *s);
    int32_t index = RememberedFormatPage;
    // A caller that names none of these three gets the page of the last confirmed dialog.
    if (openingPage == kOpenColourPage) index = kColourPage;
    else if (openingPage == kOpenLabelPage) index = kLabelPage;
    else if (openingPage == kOpenAxisPage) index = kAxisPage;
    s->pageIndex = std::clamp(index, 0, kFormatPageCount - 1);
    s->windowState = window;
    s->graphType = window->graphType;
    s->windowRecord = window->graph;
    // From here on the pages work on this copy, and the window's record stays as it is until OK.
    std::memcpy(s->working.bytes, window->graph->bytes, kGraphRecordBytes);
    s->paint = paint;
    s->graphWindow = graphWindow;
    s->focusItem = focusItem;
    // Must be set before the dialog runs, since WM_INITDIALOG already reads it, and stay set until
    // it has ended, as the pages store values while they are destroyed.
    g_state = s;
    const int32_t ended = RunDialog(GraphDialogParent(), FormatGraphDialogProc, IDD_FORMAT_GRAPH, 1, 0);
    g_state = nullptr;
    const bool confirmed = ended == 1;
    if (confirmed) {
        // Compares the window's record with the working copy, so it has to come before the copy on
        // the next line makes them equal.
        RememberChangedAxes(*s);
        std::memcpy(s->windowRecord->bytes, s->working.bytes, kGraphRecordBytes);
        RememberedFormatPage = s->pageIndex;
        RememberGraphDefaults(s->working);
    } else {
        // The window draws again from its unchanged record.
        const RECT corner{1, 1, 2, 2};
        // One pixel is enough to have a paint message sent to the window.
        InvalidateRect(graphWindow, &corner, FALSE);
    }
    Deallocate(s);
    ShowIdleStatusText(0);
    return confirmed;
}
