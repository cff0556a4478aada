// The notes window: an MDI child that edits one note of the document in a
// rich-edit control ("RICHEDIT50W") under a centimetre ruler. The text is
// laid out at the width of the printed page, formatted through the format
// toolbar and the font dialog, printed, saved as Word document, RTF or
// UTF-16 text, and handed back to the note (as the editor's RTF) when the
// document asks before it writes its notes and when the window closes.
//
// Saving never cuts an existing file: every file is written under a
// temporary name beside the target and put in its place only when the
// whole write succeeded. Handing the text back replaces the note's text
// only after the editor's RTF was had whole; otherwise the note keeps its
// old text and stays modified.
#pragma once

#include <cstdint>
#include <string>

#include "app/base/bounded_strings.h"
#include "app/base/page_setup.h"
#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/user.h"

struct NotesItem;
struct IRichEditOle;

// Window kind of the notes window for the main window's command states.
constexpr int32_t kNotesWindowKind = 9;
constexpr int32_t kNotesHelpTopic = 212;
// Page text width before a printer said otherwise, in screen pixels.
constexpr int32_t kDefaultPageTextWidth = 650;

// The menu commands the main window hands the active notes window.
constexpr uint32_t kNotesSaveAs = 1798;
constexpr uint32_t kNotesPageSetup = 1800;
constexpr uint32_t kNotesPrint = 1801;
constexpr uint32_t kNotesSaveImage = 1924;
constexpr uint32_t kNotesFontDialog = 1941;
constexpr uint32_t kNotesLarger = 1942;
constexpr uint32_t kNotesSmaller = 1943;
constexpr uint32_t kNotesShowFormat = 2000;
constexpr uint32_t kNotesSaveToWord = 2046;

// The format-toolbar commands (WM_APP+30: command, value).
constexpr uint32_t kNotesFormatBold = 1950;
constexpr uint32_t kNotesFormatItalic = 1951;
constexpr uint32_t kNotesFormatUnderline = 1952;
constexpr uint32_t kNotesFormatSubscript = 1953;
constexpr uint32_t kNotesFormatSuperscript = 1954;
constexpr uint32_t kNotesFormatAlignLeft = 1955;
constexpr uint32_t kNotesFormatCentre = 1956;
constexpr uint32_t kNotesFormatAlignRight = 1957;
constexpr uint32_t kNotesFormatBullets = 1959;
// Value: a pointer to the face name (up to 31 units used).
constexpr uint32_t kNotesFormatFaceName = 1960;
// Value: the size in points.
constexpr uint32_t kNotesFormatSize = 1961;

// The save dialog's filters, in this order.
constexpr uint32_t kNotesFilterWord = 1;
constexpr uint32_t kNotesFilterRtf = 2;
constexpr uint32_t kNotesFilterText = 3;

struct NotesWindowState
{
    NotesItem* item;
    HWND editor;
    // The editor's procedure before the subclass; put back when it goes.
    WNDPROC editorProc;
    // Taken from the editor unless the program runs under Wine; released
    // when the window closes.
    IRichEditOle* ole;
    int32_t kind;
    int32_t helpTopic;
    LOGFONTW font;
    int32_t pageTextWidth;
    int32_t rulerHeight;
    bool overtype;
};

// What the window needs of the frame above the framework. Filled by the
// program's wiring (and by tests); an entry left null does nothing and
// answers 0, false or none.
struct NotesWindowServices
{
    HWND (*MainWindow)();
    void (*ShowHelpTopic)(int32_t topic);
    // The status bar's message pane: 0 the idle text.
    void (*SetStatusText)(uint32_t id);
    void (*ShowMenuItemHint)(WPARAM wParam, LPARAM lParam, int32_t kind);
    // The main window's shared pop-up menu of the window kind at the screen
    // point.
    void (*TrackSharedPopupMenu)(HWND window, int32_t kind, int32_t x, int32_t y);
    // The notes context menu tracked at the screen point, owned by the
    // main window.
    void (*TrackNotesContextMenu)(HWND owner, int32_t x, int32_t y);
    // The format toolbar: mask of kNotesShow* bits, face, size in points,
    // alignment (1 left, 2 right, 3 centred), bold, italic, underline,
    // subscript, superscript, bullets.
    void (*UpdateFormatToolbar)(uint32_t mask, WideView face, int32_t size, int32_t alignment, bool bold,
                                bool italic, bool underline, bool subscript, bool superscript, bool bullets);
    bool (*RightToLeftUi)();
    // The program's overtype state.
    bool (*OvertypeMode)();
    // The remembered notes font (false: none); the font dialog's choice is
    // remembered.
    bool (*GetNotesFont)(LOGFONTW& font);
    void (*RememberNotesFont)(const LOGFONTW& font);
    // The font dialog of kind 9; false when cancelled.
    bool (*ChooseFontDialog)(LOGFONTW& font, COLORREF& colour);
    // The page setup dialog on the setup; false when cancelled.
    bool (*RunPageSetupDialog)(PageSetup& setup);
    // The program's print dialog (kind 3, one copy): a printer device
    // context, none when cancelled or failed.
    HDC (*RunPrintDialog)(HWND owner);
    bool (*StartPrintJob)(HDC dc);
    bool (*NextPrintPage)(HDC dc);
    // Pumps the print-cancel box; true when the user cancelled.
    bool (*PollPrintCancel)(HDC dc);
    void (*EndPrintJob)(HDC dc);
    // An information context of the current printer for the orientation;
    // false when there is no printer. The caller deletes it.
    bool (*CreatePrinterInfoContext)(HDC& context, bool portrait);
    void (*CaptureWindowToFile)(HWND window);
    // The save dialog of kind 9 with the remembered filter index (1..3)
    // starting in the default folder for saved files; false when cancelled.
    bool (*RunSaveNotesDialog)(HWND owner, WideSpan path, uint32_t& filterIndex);
    // The save-to-Word dialog; false when cancelled. Gives the target
    // document and the three remembered choices.
    bool (*RunSaveToWordDialog)(HWND owner, WideSpan target, bool& append, bool& dateStamp, bool& portrait);
    void (*SetCommandStatesForWindow)(intptr_t kind, bool subState, bool active);
    void (*ApplyCommandStates)(bool force);
};
void SetNotesWindowServices(const NotesWindowServices& services);

// Bits of the format toolbar's mask.
constexpr uint32_t kNotesShowFace = 0x001;
constexpr uint32_t kNotesShowSize = 0x002;
constexpr uint32_t kNotesShowBold = 0x004;
constexpr uint32_t kNotesShowItalic = 0x008;
constexpr uint32_t kNotesShowUnderline = 0x010;
constexpr uint32_t kNotesShowOffset = 0x020;
constexpr uint32_t kNotesShowAlignment = 0x040;
constexpr uint32_t kNotesShowBullets = 0x080;

// The window's state, none for another window.
NotesWindowState* GetNotesWindowState(HWND window);

// The note's window in the MDI client, shown, with the editor focused;
// none when the class or the window could not be made (error 4 or 3).
HWND CreateRichTextWindow(HWND mdiClient, int32_t helpTopic, NotesItem* item);
bool RegisterNotesWindowClass();
LRESULT CALLBACK NotesWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK NotesEditSubclassProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam);
// The OLE interface and callback, the note's text, the page width.
void InitNotesEditor(HWND window, NotesWindowState& state);
// x = -1: from the keyboard, at the selection's first character.
void ShowNotesContextMenu(HWND window, NotesWindowState& state, int32_t x, int32_t y);

// The save dialog, then WriteNotesFile or SaveNotesToWord.
void SaveNotesAs(NotesWindowState& state);
// Writes the editor's RTF (kNotesFilterRtf) or its plain text as UTF-16
// without mark or terminator (kNotesFilterText) over the path; an existing
// file is replaced only by a whole write. Error 259 for an empty editor as
// text (nothing touched), 22 when the file could not be written. True when
// written.
bool WriteNotesFile(NotesWindowState& state, WideView path, uint32_t filterIndex);
// With a path: that document, not appended, no date stamp, portrait from
// the note's page setup; empty: the save-to-Word dialog's choices.
bool SaveNotesToWord(WideView path, NotesWindowState& state);
void PrintNotes(NotesWindowState& state, const PageSetup& setup);
void FitNotesToPageWidth(NotesWindowState& state);

// The editor's RTF becomes the note's text (the RTF flag set) and true;
// when it could not be had the note keeps its text and stays modified.
bool StoreNotesText(HWND editor, NotesWindowState& state);
bool LoadNotesText(HWND editor, const NotesItem& item);

void ShowSelectionFormatOnToolbar(HWND editor);
void ApplyNotesFormatCommand(HWND editor, uint32_t command, LPARAM value);
// The selection's size by 20 twips a step; false when the size differs in
// the selection, or below 21 twips for a negative step, or above 2,560
// twips for another.
bool StepSelectionFontSize(HWND editor, int32_t step);
void ZoomNotesSelection(HWND window, NotesWindowState& state, int32_t step);
bool IsSelectionSizeUniform(HWND editor);
// The font dialog on the selection; OK applies it and remembers the font.
void ChooseSelectionFont(HWND editor, LOGFONTW& font);

// 5/3 of the text height of 8-point Arial.
int32_t GetRulerHeight();
void PaintNotesRuler(HWND window, HWND editor, HDC dc, int32_t pageTextWidth, int32_t rulerHeight);
void RedrawNotesRuler(HWND window, const NotesWindowState& state);
// The editor's text in UTF-16 with CR LF line ends; its length in units.
int32_t GetEditPlainText(HWND editor, std::u16string& text);
