// The Format graph dialog: the modal, tabbed dialog in which the user sets
// the look of one graph window's graph (its colour scheme, frame options,
// the three label texts, the axis ranges and the graph font) with a live
// preview, and the pieces of it that other sheets share: the rich-text
// label fields with their format buttons, the axis checks and the font
// size rule of the larger and smaller commands.
//
// The dialog works on a working copy of the window's GraphRecord; every
// page reads and writes only that copy, and OK copies it over the window's
// record. The preview draws a scratch copy of the working copy through the
// window's render procedure into a window state of its own (its own view,
// no cache, no undo), so drawing it never touches the window's record or
// its cached picture, and Cancel leaves the record exactly as it was.
//
// Pages and the dialog talk through two private messages: the dialog sends
// kCheckPageMessage to the page shown before a tab change or OK takes
// effect (the page answers 1 when its entries are valid and kept in the
// working copy, 0 to keep the user on the page), and a page sends
// kPreviewRedrawMessage to the dialog when the preview is to be drawn
// again. One Format dialog at a time; user-interface thread only.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_window.h"
#include "platform/controls.h"
#include "platform/user.h"

constexpr UINT kCheckPageMessage = 32849;
constexpr UINT kPreviewRedrawMessage = 32815;
// The dialog position slot of the graph formatting dialogs and sheets.
constexpr int32_t kGraphSheetSlot = 39;
constexpr int32_t kHelpButtonIcon = 25;

// --- The rich-text label fields --------------------------------------------
// A label text is plain UTF-16 (lines separated by CR) or RTF kept as
// UTF-16. A field is a rich-edit control; what the user left empty is
// stored empty, anything else is stored as the RTF the control gives.

// The label field of the page that last received the focus: the target of
// the format buttons and of the symbol button.
extern HWND FocusedLabelEdit;

// What ReadLabelEditText stored.
enum class LabelTextKind : uint8_t {
    Empty,
    Rich,
    // The formatted text did not fit the field even without the control's
    // generator group: its characters were stored as plain text, so that
    // no text is lost, and the user is to be told.
    Plain,
};

// Makes the dialog's control a label field: a control of the class
// "RichEdit20A" is replaced by a "RICHEDIT50W" with the same place, styles,
// id and default character format; then the text goes in, the field gets
// the common edit enhancements, a limit of capacity - 1 characters and the
// change and selection-change notifications. The field, or none when the
// dialog has no such control.
HWND PrepareLabelEdit(HWND dialog, int32_t controlId, WideView text, uint32_t capacity);
// A rich text goes in as RTF (8-bit text of the system code page, what
// does not convert as spaces); when the control then holds nothing, the
// text's characters go in as they are. A plain text goes in as UTF-16.
void SetLabelEditText(HWND richEdit, WideView text, uint32_t capacity);
// The control's content into the buffer (at most capacity units, the
// buffer holding capacity + 1): empty for an empty control, else its RTF
// with every CR LF "}" removed, trailing CR and LF cut and the remaining
// LF removed. An RTF longer than the capacity loses the generator group
// first; when it still does not fit, the plain text is stored instead.
LabelTextKind ReadLabelEditText(HWND richEdit, WideSpan buffer, uint32_t capacity);
// The face (at most 31 characters) of the field's selection.
void SetSelectionFace(HWND richEdit, WideView face, uint32_t capacity);
// The symbol picker over the dialog; a picked character is typed into the
// field in its face, and typing goes on in "MS Shell Dlg 2".
void InsertLabelSymbol(HWND dialog, HWND richEdit);
// Bold, italic or underline on or off (buttons 1950..1952), an offset of
// -60 twips (1953, subscript) or +100 twips (1954, superscript) or none,
// on the selection; then the field takes the focus.
void ApplyLabelFormatButton(HWND richEdit, int32_t buttonId, bool pressed);
// The format buttons of the dialog pressed as the selection is formatted,
// where the selection is uniform; a button whose state changes is redrawn.
void UpdateLabelFormatButtons(HWND dialog, HWND richEdit);
// Buttons 1950..1954 of the dialog made toggle buttons, and the painter of
// a toggle button of a label field (an icon, or the two offsets' own
// pictures) on the dialog's background.
void InitLabelFormatButtons(HWND dialog);
void DrawLabelFormatButton(HWND dialog, const DRAWITEMSTRUCT* item);
// Whether the format button is shown pressed.
bool IsLabelButtonPressed(HWND dialog, int32_t buttonId);
void SetLabelButtonPressed(HWND dialog, int32_t buttonId, bool pressed);
// Page 2: the graph title and the two axis titles.
INT_PTR CALLBACK LabelPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// --- The axes ----------------------------------------------------------------
// False for the polar plot and the Youden plot, whose axes run one way.
bool AllowsReversedAxis(int32_t graphType);
// The number in the field (a formula is evaluated): false with 0.0 when
// the field holds no finite number; else decimals becomes the larger of
// itself and the decimals typed.
bool ReadAxisFieldReal(HWND dialog, int32_t control, double& value, int32_t& decimals);
// Whether step fits a whole number of times into end - start, within a
// relative tolerance of 1e-9 (0.1 steps do fit 0..1).
bool IsWholeStepCount(double start, double end, double step);
// The most ticks an axis is given.
constexpr int32_t kMaximumAxisTicks = 1000;
enum class AxisStoreResult : uint8_t {
    Stored,
    // The range leaves data outside: nothing is stored.
    DataOutside,
    // The step gives more than kMaximumAxisTicks ticks: nothing is stored.
    TooManyTicks,
};
// Stores start, step, the end rounded outward to a whole number of steps,
// the tick count and (unless the axis is logarithmic) the decimals into
// the axis, when the range holds its data (a bound nobody set limits
// nothing). With reversed axes allowed and start above end the step is
// stored negative and the ticks run down. The whole axis or nothing.
AxisStoreResult StoreAxisRange(bool allowReversed, GraphAxisFields& axis, double start, double end, double step,
                               int32_t decimals);
// The controls of one axis.
struct AxisFieldIds {
    int32_t start;
    int32_t end;
    int32_t step;
    int32_t minorTicks;
};
// Checks and stores one axis from its fields: true when no check failed
// (an axis that is not stored because of the data or the whole-step rule
// still answers true). A failed check shows its balloon at the field
// (with showMessages) and stops there; the minor-tick code is stored as
// soon as it is read.
bool ReadAxisFields(HWND page, const AxisFieldIds& ids, int32_t graphType, bool wholeStepRule, bool polarX,
                    bool showMessages, GraphAxisFields& axis);
// Both axes of the working copy from page 3, for the graph type.
bool ReadAxisPage(HWND page, int32_t graphType, GraphRecord& working, bool showMessages);
INT_PTR CALLBACK AxisPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The axis settings the ROC curve graphs (both axes) and the cumulative
// frequency distribution (its Y axis) start from, which the dialog keeps
// when the user changes them there. The cumulative distribution's are
// remembered settings of the program's options (app/framework/
// script_settings.h, lent by the wiring), which also the multiple
// variables graph's cumulative mode reads.
struct RememberedAxisSettings {
    double step;
    int32_t decimals;
    int32_t tickCount;
    int32_t minorTickCode;
};
extern RememberedAxisSettings RememberedRocAxes[2];
RememberedAxisSettings RememberedCumulativeYAxis();
void SetRememberedCumulativeYAxis(const RememberedAxisSettings& settings);

// --- The font ------------------------------------------------------------------
// The font set into the font page's sample; none while no page shows one.
extern HFONT FontSampleFont;
// Brings a new text size back into 1000..3500: below 1000 it becomes the
// previous size when that is at least 1000, else 1000; then above 3500 it
// becomes the previous size when that lies in 0..3500, else 3500.
void ClampGraphFontSize(int32_t& size, int32_t previous);
// The sample text of the font pages.
constexpr char16_t kFontSampleText[] = u"AaBbYyZz\r\n0123456789";
// A 10-point font of the face for the sample control (width, escapement
// and orientation cleared), replacing and deleting the previous one.
void SetFontSample(HWND page, int32_t sampleId, const LOGFONTW& font, HFONT& sampleFont);
// The typed or chosen size in points as a size code at the window's
// drawing size; false for a text that is not a whole number of 1..500
// points, and for the points the field shows already (shownPoints, which
// a new size replaces): a size the user left alone is not converted back,
// so it never drifts by the rounding of points.
bool PointsTextToSizeCode(HWND graphWindow, WideView text, int32_t& shownPoints, int32_t& sizeCode);
int32_t SizeCodeToPoints(HWND graphWindow, int32_t sizeCode);
INT_PTR CALLBACK FontPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// --- The colour schemes and the frame options ---------------------------------
extern WCHAR LastAppliedSchemeName[kColourSchemeNameCapacity];
extern WCHAR LastSavedSchemeName[kColourSchemeNameCapacity];
// Every name of the list in list order, then the selection: the current
// graph's entry for rule 1 (or when nothing was saved), else the name
// saved last.
void FillSchemeCombo(HWND combo, int32_t rule);
INT_PTR CALLBACK ColourSchemePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Asks for a name and keeps the working copy's colours under it; the
// dialog's result (1 OK).
int32_t SaveColourSchemeDialog(HWND parent);
INT_PTR CALLBACK FrameOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// --- The dialog ------------------------------------------------------------------
// The render procedure the preview draws with (RenderGraph in the
// program).
using FormatPreviewProc = HANDLE (*)(const RenderRequest& request, GraphWindowState* state, int32_t& hitResult);

constexpr int32_t kFormatPageCount = 5;
enum FormatPageIndex : int32_t {
    kColourPage = 0,
    kFrameOptionsPage = 1,
    kLabelPage = 2,
    kAxisPage = 3,
    kFontPage = 4,
};
// Opening codes of ShowFormatGraphDialog.
constexpr int32_t kOpenColourPage = 1;
constexpr int32_t kOpenAxisPage = 2;
constexpr int32_t kOpenLabelPage = 3;

struct FormatGraphState {
    GraphRecord working;
    // What the preview draws: a copy of the working copy taken for each
    // drawing, so that nothing the paint writes reaches a record.
    GraphRecord preview;
    GraphRecord* windowRecord;
    int32_t graphType;
    HWND page;
    int32_t pageIndex;
    // The field the opening page focuses: the label page's 2 X title, 3 Y
    // title; the axis page's 1 X axis.
    int32_t focusItem;
    GraphWindowState* windowState;
    FormatPreviewProc paint;
    HWND graphWindow;
    HWND dialog;
};
// Module state: the preview switch (kept with the options) and the page
// last confirmed with OK.
extern uint8_t FormatPreviewOn;
extern int32_t RememberedFormatPage;
// The state of the open dialog; none while no Format dialog is open.
FormatGraphState* OpenFormatGraphState();

// Runs the dialog on the graph window's record: true when the user
// confirmed, with the record written. The opening code picks the page (1
// colours, 3 labels, 2 axes, anything else the page last confirmed). The
// caller pushes the undo snapshot before and drops it on false.
bool ShowFormatGraphDialog(int32_t openingPage, HWND graphWindow, FormatPreviewProc paint, int32_t focusItem);
INT_PTR CALLBACK FormatGraphDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The module's start-up values: preview on, page 0, the remembered axis
// settings, no sample font, the scheme names empty.
void ResetFormatGraphDialog();

// --- What the dialogs take from the frame ------------------------------------
// Filled at start-up by the program's wiring. Unset: the font lists stay
// empty (a typed face and size still work).
struct GraphDialogServices {
    void (*FillFontNameCombo)(HWND combo, bool fixedPitchOnly);
    void (*FillFontSizeCombo)(HWND combo);
};
void SetGraphDialogServices(const GraphDialogServices& services);
const GraphDialogServices& GetGraphDialogServices();
bool IsGraphDialogServicesFilled();

// The shared pieces of the pages of every formatting sheet: the tab titles
// inserted in order, a page made inside the tab control, and the answer of
// a page to kCheckPageMessage.
void InsertSheetTabs(HWND dialog, const uint32_t* titleIds, int32_t count);
HWND CreateSheetPage(HWND dialog, int32_t templateId, DLGPROC procedure);
INT_PTR AnswerCheckPage(HWND page, bool valid);
// Whether the page lets the user leave it: none shown, or its answer to
// kCheckPageMessage says every entry is valid.
bool PageAccepts(HWND page);
// Destroys the page shown (it writes its last values on the way out) and
// forgets it.
void DestroySheetPage(HWND& page);

// A sheet's pages as its tab control and buttons drive them.
struct SheetPages {
    // The page shown, which `show` makes for the tab of the index.
    HWND* page;
    void (*show)(HWND sheet, void* state, int32_t index);
    void* state;
    // Whether the pages check their entries before the user leaves them.
    bool checked;
    // Runs on OK once the page is gone, before the sheet ends (may be null).
    void (*beforeOk)(void* state);
};
// The tab changes and the OK, Cancel and Help buttons of a sheet: a tab is
// left only when its page accepts, which destroys the page; the tab chosen
// shows its page; OK (when the page accepts) and Cancel destroy the page and
// end the sheet with 1 or 0; Help shows the sheet's topic. True when the
// message was one of these, with the dialog procedure's answer in result.
bool RouteSheetMessage(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam, const SheetPages& pages,
                       INT_PTR& result);
// The frame window the dialogs open over.
HWND GraphDialogParent();
// The dialog services' help id and status text, when they are lent.
int32_t CurrentDialogHelpId();
void SetDialogHelpId(int32_t helpId);
void ShowDialogHelpTopic();
void ShowIdleStatusText(int32_t state);
