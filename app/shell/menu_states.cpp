/*
 * Matches the menus to the window in front and supplies the toolbar's tooltip texts.
 * InitMenuStates picks the window, learns its kind by message and passes both through a series of
 * setters, for the menu bar as well as for popup menus; most work by command identifier, and those
 * that work by position are kept to the bar or check the item first. Some later steps replace
 * states set by earlier ones, so their order matters. Tooltips take a separate path:
 * HandleFrameNotify answers the control's request with the text that GetToolbarTipText builds from
 * the active child's current answers.
 */
#include "app/shell/menu_states.h"

#include "app/base/dialog_runner.h"
#include "app/base/edit_messages.h"
#include "app/base/path_names.h"
#include "app/base/ui_strings.h"
#include "app/base/window_kinds.h"
#include "app/document/command_states.h"
#include "app/document/data_selection.h"
#include "app/document/document_windows.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"
#include "app/framework/pending.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_menus.h"
#include "app/graphs/graph_record.h"
#include "app/shell/application_record.h"
#include "app/shell/format_toolbar_link.h"
#include "app/shell/frame_window.h"
#include "app/shell/menus.h"
#include "app/shell/options_area.h"
#include "app/shell/pending.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/clipboard.h"
#include "platform/common_controls.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "lang/graphs_ids.h"
#include "lang/shell_ids.h"

// While this is false, HandleFrameNotify still clears the request but supplies no text.
bool ToolbarTooltipsOn = true;

namespace {

// The tooltips' path is shortened to this many characters.
constexpr uint32_t kTooltipPathLength = 32;

// FindKindTexts looks a row up by kind. The calculator's row also supplies the wording of the
// greyed items when the window in front has no row.
struct KindTexts
{
    int32_t kind;
    uint32_t exportText;
    uint32_t printText;
};

// What the File menu's export and print items say for each kind of window.
constexpr KindTexts kDocumentItemTexts[] = {
    {kDataWindowKind, IDS_MENU_EXPORT_DATA, IDS_MENU_PRINT_DATA},
    {kGraphWindowKind, IDS_MENU_EXPORT_GRAPH, IDS_MENU_PRINT_GRAPH},
    {kResultsWindowKind, IDS_MENU_EXPORT_RESULTS, IDS_MENU_PRINT_RESULTS},
    {kRichTextWindowKind, IDS_MENU_EXPORT_NOTES, IDS_MENU_PRINT_NOTES},
    {kCalculatorWindowKind, IDS_MENU_EXPORT_DOCUMENT, IDS_MENU_PRINT_DOCUMENT},
};

// The tooltips that are one string whatever the window.
struct FixedTip
{
    uint32_t command;
    uint32_t text;
};
// TipStringFor searches this table first, so a command listed here does not reach the two tables
// below. Commands with a case of their own in GetToolbarTipText do not get this far.
constexpr FixedTip kFixedTips[] = {
    {ID_FILE_OPEN, IDS_TIP_OPEN},
    {IDC_DIALOG_PRINT, IDS_TIP_PRINT},
    {ID_WINDOW_DATA_WINDOW, IDS_TIP_DATA_WINDOW},
    {ID_EDIT_FORMAT_COLUMNS, IDS_TIP_FORMAT_COLUMNS},
    {ID_HELP_CONTENTS_AND_INDEX, IDS_TIP_HELP},
    {IDC_DIALOG_HELP, IDS_TIP_HELP},
    {ID_TOOLS_RECENT_COMMANDS, IDS_TIP_RECENT_COMMANDS},
    {ID_VIEW_CONTENTS_BAR, IDS_TIP_CONTENTS_BAR},
    {ID_TOOLS_ADD_TO_SAVED_ANALYSES, IDS_TIP_ZOOM},
    {ID_VIEW_FONT, IDS_TIP_FONT},
    {ID_VIEW_LARGER_TEXT, IDS_TIP_LARGER_TEXT},
    {ID_VIEW_SMALLER_TEXT, IDS_TIP_SMALLER_TEXT},
    {ID_FORMAT_GRAPH_FORMAT, IDS_TIP_FORMAT_GRAPH},
    {ID_FILE_SAVE_TO_WORD, IDS_SAVE_TO_WORD_WORDS},
    {IDC_LABEL_SYMBOL_BUTTON, IDS_TIP_INSERT_SYMBOL},
};

// The format buttons whose tooltip is their command's menu hint.
constexpr uint32_t kHintTips[] = {
    ID_FORMAT_BOLD,    ID_FORMAT_ITALIC,    ID_FORMAT_UNDERLINE, ID_FORMAT_SUBSCRIPT, ID_FORMAT_SUPERSCRIPT,
    ID_FORMAT_BULLETS, ID_FORMAT_FONT_NAME, ID_FORMAT_FONT_SIZE, ID_FORMAT_SHADOW,    ID_EDIT_GO_TO_CELL,
};

// The three alignment buttons say what they do to cells in the data
// window.
struct DataTip
{
    uint32_t command;
    // Used in the data window only; elsewhere the command's own identifier serves as the string
    // identifier.
    uint32_t dataText;
};
constexpr DataTip kDataTips[] = {
    {ID_FORMAT_ALIGN_LEFT, IDS_TIP_ALIGN_LEFT_CELLS},
    {ID_FORMAT_CENTRE, IDS_TIP_CENTRE_CELLS},
    {ID_FORMAT_ALIGN_RIGHT, IDS_TIP_ALIGN_RIGHT_CELLS},
};

// The commands enabled only while a document window is in front.
constexpr uint32_t kWindowCommands[] = {ID_WINDOW_CASCADE, ID_WINDOW_TILE, ID_WINDOW_ARRANGE_ICONS,
                                        ID_WINDOW_CLOSE_ALL, ID_FILE_CLOSE_WINDOW};

// The windows a command the frame forwards to the window in front acts on,
// by kind: anywhere else it is greyed, since the window would ignore it.
constexpr uint32_t KindBit(int32_t kind) { return 1u << kind; }
// The same five kinds have rows in kDocumentItemTexts. A new kind of document needs both, since
// the export and print items take their state from this mask and from those rows.
constexpr uint32_t kDocumentKinds = KindBit(kDataWindowKind) | KindBit(kGraphWindowKind) |
                                    KindBit(kResultsWindowKind) | KindBit(kRichTextWindowKind) |
                                    KindBit(kCalculatorWindowKind);
// The kinds field is a set of bits, one per window kind: kind 3 is bit 8, and the command is
// enabled when that bit is in the set. Kinds must lie below 32 to fit.
struct ForwardedKinds
{
    uint32_t command;
    uint32_t kinds;
};
constexpr ForwardedKinds kForwardedKinds[] = {
    {ID_FILE_PRINT, kDocumentKinds},
    {ID_FILE_SAVE_TO_WORD, kDocumentKinds},
    {ID_FILE_PAGE_SETUP, KindBit(kDataWindowKind) | KindBit(kResultsWindowKind) | KindBit(kRichTextWindowKind)},
    {ID_EDIT_CAPTURE_WINDOW, KindBit(kDataWindowKind) | KindBit(kGraphWindowKind) | KindBit(kResultsWindowKind) |
                                 KindBit(kRichTextWindowKind)},
    {ID_EDIT_CHOOSE_FROM_LIST, KindBit(kDataWindowKind)},
};

// The format commands, by the windows that take them (the data window's
// cells, a graph's texts, a report's font, the notes' selection).
constexpr ForwardedKinds kFormatKinds[] = {
    {ID_FORMAT_BOLD, KindBit(kDataWindowKind) | KindBit(kGraphWindowKind) | KindBit(kResultsWindowKind) |
                         KindBit(kRichTextWindowKind)},
    {ID_FORMAT_ITALIC, KindBit(kDataWindowKind) | KindBit(kGraphWindowKind) | KindBit(kResultsWindowKind) |
                           KindBit(kRichTextWindowKind)},
    {ID_FORMAT_UNDERLINE, KindBit(kDataWindowKind) | KindBit(kGraphWindowKind) | KindBit(kResultsWindowKind) |
                              KindBit(kRichTextWindowKind)},
    {ID_FORMAT_SUBSCRIPT, KindBit(kRichTextWindowKind)},
    {ID_FORMAT_SUPERSCRIPT, KindBit(kRichTextWindowKind)},
    {ID_FORMAT_ALIGN_LEFT, KindBit(kDataWindowKind) | KindBit(kGraphWindowKind) | KindBit(kRichTextWindowKind)},
    {ID_FORMAT_CENTRE, KindBit(kDataWindowKind) | KindBit(kGraphWindowKind) | KindBit(kRichTextWindowKind)},
    {ID_FORMAT_ALIGN_RIGHT, KindBit(kDataWindowKind) | KindBit(kGraphWindowKind) | KindBit(kRichTextWindowKind)},
    {ID_FORMAT_BULLETS, KindBit(kRichTextWindowKind)},
    {ID_FORMAT_SHADOW, KindBit(kGraphWindowKind)},
};

// The commands that act on a graph window.
constexpr uint32_t kGraphCommands[] = {ID_FORMAT_GRAPH_INFORMATION,  ID_FORMAT_GRAPH_FORMAT,
                                       ID_FORMAT_GRAPH_AXES,         ID_FORMAT_GRAPH_BACKGROUND,
                                       ID_FORMAT_GRAPH_LEGEND,       ID_FORMAT_RESET_GRAPH_FORMAT,
                                       ID_FORMAT_ADD_TEXT_BOX,       ID_FORMAT_ADD_LINE,
                                       ID_FORMAT_ADD_ELLIPSE,        ID_FORMAT_ADD_RECTANGLE,
                                       ID_FORMAT_ADD_BRACKET,        ID_FORMAT_ADD_RANGE_BAR};
// The graph commands a graph that allows no insertion refuses.
constexpr uint32_t kGraphEditCommands[] = {ID_FORMAT_ADD_VERTICAL_LINE, ID_FORMAT_ADD_HORIZONTAL_LINE,
                                           ID_FORMAT_ADD_TEXT_BOX,      ID_FORMAT_ADD_LINE,
                                           ID_FORMAT_ADD_ELLIPSE,       ID_FORMAT_ADD_RECTANGLE,
                                           ID_FORMAT_ADD_BRACKET,       ID_FORMAT_ADD_RANGE_BAR,
                                           ID_FORMAT_GRAPH_LEGEND};
// The commands of the Tools menu's Saved analyses, which act on the item
// selected in the navigator.
constexpr uint32_t kNavigatorMenuCommands[] = {
    ID_TOOLS_OPEN_SAVED_ANALYSIS,   ID_TOOLS_EDIT_AS_NEW_ANALYSIS, ID_TOOLS_DUPLICATE_SAVED_ANALYSIS,
    ID_TOOLS_RENAME_SAVED_ANALYSIS, ID_TOOLS_DELETE_SAVED_ANALYSIS, ID_TOOLS_EXPAND_ITEM,
    ID_TOOLS_COLLAPSE_ITEM,         ID_TOOLS_OPEN_CONTENTS_ITEM,   ID_TOOLS_SHOW_SAVED_ANALYSES,
    ID_TOOLS_NEW_NOTES};

// The commands that act on the data window.
constexpr uint32_t kDataCommands[] = {ID_EDIT_SORT_ROWS,        ID_EDIT_GO_TO_CELL,     ID_EDIT_TRANSPOSE,
                                      ID_EDIT_FILL_COLUMN,      ID_EDIT_FORMAT_COLUMNS, ID_EDIT_FIND,
                                      ID_EDIT_FIND_AND_REPLACE, ID_EDIT_INSERT_ROWS,    ID_EDIT_REMOVE_ROWS,
                                      ID_EDIT_INSERT_COLUMNS,   ID_EDIT_REMOVE_COLUMNS, ID_VIEW_SHOW_FORMULAS};

// Gives the state alone; the caller adds MF_BYCOMMAND or MF_BYPOSITION.
UINT Grey(bool enabled) { return enabled ? MF_ENABLED : MF_GRAYED; }

// A search by command also goes through submenus, and an identifier that is not in the menu
// changes nothing. That lets the same calls serve the whole bar and a small popup.
void EnableCommand(HMENU menu, uint32_t id, bool enabled)
{
    EnableMenuItem(menu, id, MF_BYCOMMAND | Grey(enabled));
}

// Accepts a null menu and a position past the end, so callers can pass on what BarMenu returned
// without a test of their own.
void EnableAt(HMENU menu, int position, bool enabled)
{
    if (menu && position >= 0 && position < GetMenuItemCount(menu)) {
        EnableMenuItem(menu, static_cast<UINT>(position), MF_BYPOSITION | Grey(enabled));
    }
}

void CheckCommand(HMENU menu, uint32_t id, bool checked)
{
    CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// A window's answer as a number the states can compare: a window that is
// not there answers 0.
int64_t Ask(HWND window, UINT message)
{
    if (!window || !IsWindow(window)) return 0;
    // DefWindowProc answers 0 to messages it does not know, so a window without support for the
    // question looks the same as one that says no.
    return static_cast<int64_t>(SendMessageW(window, message, 0, 0));
}

int32_t KindOf(HWND window)
{
    const int64_t kind = Ask(window, kWindowKindMessage);
    // The range test comes before the cast, as a wide answer would otherwise wrap: 4294967297
    // would turn into kind 1.
    return kind >= INT32_MIN && kind <= INT32_MAX ? static_cast<int32_t>(kind) : kNoWindowKind;
}

HWND TopmostChild()
{
    if (!MdiClientWindow || !IsWindow(MdiClientWindow)) return nullptr;
    // Null when no child is open.
    return reinterpret_cast<HWND>(SendMessageW(MdiClientWindow, WM_MDIGETACTIVE, 0, 0));
}

// The window whose states the menu shows.
HWND StatesWindow() { return CurrentDialogWindow ? CurrentDialogWindow : TopmostChild(); }

// A maximised child puts its window icon first in the menu bar on hosts
// that show one there; the menus after it move one place on. The shift is
// taken only when the bar really starts with something other than the File
// menu, so a host without the icon keeps every menu at its place.
int MenuBarShift(HMENU bar)
{
    if (!IsActiveChildMaximized()) return 0;
    return GetSubMenu(bar, kFileMenuPosition) != FileMenu ? 1 : 0;
}

// The position constants count the menus without a child's icon. Reaching a menu of the bar
// through here, not through GetSubMenu directly, keeps them right while a child is maximised.
HMENU BarMenu(HMENU bar, int position) { return bar ? GetSubMenu(bar, position + MenuBarShift(bar)) : nullptr; }

// The label of an undo kind; a kind without one of its own says Undo.
void LoadUndoLabel(int64_t kind, WideSpan text)
{
    // Emptied first, so that the length test below also catches an identifier that was out of
    // range and not loaded. The sum is made in 64 bits, where a large or negative kind cannot wrap
    // round to some other string.
    text.terminate(0);
    const int64_t id = static_cast<int64_t>(kUndoLabelBase) + kind;
    if (id > 0 && id <= UINT32_MAX) LoadUiString(static_cast<uint32_t>(id), text);
    if (text.length() == 0) LoadUiString(kUndoLabelBase, text);
}

// Text and command change together, so a click does what the item says. The item reads Include
// only when something is selected and the current cell is excluded; with no window it is a greyed
// Exclude.
void SetChildToggleItem(HMENU menu, int position, HWND window, bool enabled)
{
    if (!menu || position >= GetMenuItemCount(menu)) return;
    const bool on = enabled && Ask(window, kSelectionKindMessage) >= 1;
    const bool include = on && Ask(window, kCurrentCellExcludedMessage) == 1;
    WCHAR text[kNameCapacity] = {};
    LoadUiString(include ? IDS_MENU_INCLUDE_CASES : IDS_MENU_EXCLUDE_CASES, WideSpan(text));
    SetMenuItemAt(menu, position, include ? ID_TOOLS_INCLUDE_CASES : ID_TOOLS_EXCLUDE_CASES, WideView(text), on);
}

void SetViewChecks(HMENU menu)
{
    // Index 1 holds the settings of full-screen mode and index 0 those of the normal one. Any
    // value other than 1 counts as 0, which keeps the index inside the two-way settings.
    const int mode = FullScreenMode == 1 ? 1 : 0;
    const bool toolbar2 = CurrentDisplayScheme().SingleRowToolbars[mode] != 0;
    CheckCommand(menu, ID_VIEW_SHOW_FORMULAS, !ShowFormulaResults);
    CheckCommand(menu, ID_VIEW_STATUS_BAR, Options.ShowStatusBar[mode] != 0);
    // One flag drives both items, so exactly one of the two is checked.
    CheckCommand(menu, ID_VIEW_MOVE_DOWN_AFTER_ENTER, EnterMovesDown);
    CheckCommand(menu, ID_VIEW_MOVE_RIGHT_AFTER_ENTER, !EnterMovesDown);
    CheckCommand(menu, ID_VIEW_CONTENTS_BAR, Options.ShowNavigatorPanel[mode] != 0);
    CheckCommand(menu, ID_VIEW_STANDARD_TOOLBAR, Options.ShowStandardToolbar[mode] != 0);
    CheckCommand(menu, ID_VIEW_FORMAT_TOOLBAR, Options.ShowFormatToolbar[mode] != 0);
    CheckCommand(menu, ID_VIEW_LARGE_TOOLBAR, toolbar2);
    CheckCommand(menu, ID_VIEW_FULL_SCREEN, FullScreenMode == 1);
    // With the single-row toolbar on, the two separate toolbars cannot be chosen; their check
    // marks still show the stored options.
    EnableCommand(menu, ID_VIEW_STANDARD_TOOLBAR, !toolbar2);
    EnableCommand(menu, ID_VIEW_FORMAT_TOOLBAR, !toolbar2);
}

// Keeping and re-running a report's or a graph's analysis need a window
// that holds one; the navigator's commands need its selected item.
void SetSavedAnalysisStates(HMENU menu, HWND window, int32_t kind)
{
    const bool holder = kind == kResultsWindowKind || kind == kGraphWindowKind;
    // The question is sent only to a report or a graph, so an unrelated window's answer to the
    // same message cannot enable the two commands.
    const bool held = holder && Ask(window, kHasSavedAnalysisMessage) == 1;
    EnableCommand(menu, ID_TOOLS_ADD_TO_SAVED_ANALYSES, held);
    EnableCommand(menu, ID_TOOLS_RUN_AS_NEW_ANALYSIS, held);
    for (uint32_t id : kNavigatorMenuCommands) EnableCommand(menu, id, NavigatorCommandEnabled(id));
}

void SetEditStates(HMENU menu, HWND window)
{
    // While the navigator takes the edit commands, its panel is asked in place of the document,
    // and the items then describe what a command would really act on.
    HWND asked = NavigatorTakesEditCommands() ? GetNavigatorPanelWindow() : window;
    // These values stand when there is no window to ask, which greys every item set below.
    bool canCut = false, canCopy = false, canPaste = false, hasText = false, canUndo = false;
    bool hasSelection = false;
    int32_t undoKind = 0;
    if (asked && IsWindow(asked)) {
        QueryChildEditStates(asked, canCut, canCopy, canPaste, hasText, canUndo, hasSelection, undoKind);
    }
    EnableCommand(menu, ID_EDIT_CUT, canCut);
    EnableCommand(menu, ID_EDIT_COPY, canCopy);
    EnableCommand(menu, ID_EDIT_PASTE, canPaste);
    EnableCommand(menu, ID_EDIT_PASTE_AS_TEXT, canPaste);
    EnableCommand(menu, ID_EDIT_SELECT_ALL, hasText);
    EnableCommand(menu, ID_EDIT_DELETE, hasSelection);
    SetUndoMenuItem(menu, canUndo, undoKind);
}

// Works in three passes: first by kind alone, then by the line commands the graph's record
// permits, and last by greying everything that inserts if the graph refuses insertion.
void SetGraphStates(HMENU menu, HWND window, int32_t kind, bool onBar)
{
    const bool graph = kind == kGraphWindowKind;
    for (uint32_t id : kGraphCommands) EnableCommand(menu, id, graph);
    // Off until the record allows them, so they stay greyed for other windows and for a graph that
    // returns no record.
    EnableCommand(menu, ID_FORMAT_ADD_VERTICAL_LINE, false);
    EnableCommand(menu, ID_FORMAT_ADD_HORIZONTAL_LINE, false);
    if (!graph) {
        if (onBar) EnableAt(BarMenu(menu, kFormatMenuPosition), kGraphFormatItemPosition, false);
        return;
    }
    // The window writes its record's address where lParam points; the
    // record says which insertion commands the graph allows.
    GraphRecord* record = nullptr;
    SendMessageW(window, kGraphRecordMessage, 0, reinterpret_cast<LPARAM>(&record));
    if (!record) return;
    const GraphMenuStates states = GetGraphMenuStates(*record);
    EnableCommand(menu, ID_FORMAT_ADD_VERTICAL_LINE, states.verticalLines);
    EnableCommand(menu, ID_FORMAT_ADD_HORIZONTAL_LINE, states.horizontalLines);
    // Has to follow the steps above: the list includes the two line commands and several of
    // kGraphCommands, which have just been enabled.
    if (!states.insertion) {
        for (uint32_t id : kGraphEditCommands) EnableCommand(menu, id, false);
    }
}

void SetDataStates(HMENU menu, HWND window, int32_t kind, bool onBar)
{
    const bool data = kind == kDataWindowKind;
    // Null for a popup, and EnableAt then does nothing, so the changes by position reach the bar's
    // Edit menu only.
    HMENU edit = onBar ? BarMenu(menu, kEditMenuPosition) : nullptr;
    EnableAt(edit, kRemoveColumnsItemPosition, data);
    EnableAt(edit, kRemoveColumnsItemPosition + 1, data);

    // The data window and the graph windows answer with their grid lines'
    // state; other windows have none.
    const int64_t gridLines = Ask(window, kGridLinesCheckMessage);
    // An answer of 0 greys the item, 1 enables it without a check mark and 2 enables it with one.
    EnableCommand(menu, ID_VIEW_GRID_LINES, gridLines != 0);
    CheckCommand(menu, ID_VIEW_GRID_LINES, gridLines == 2);

    for (uint32_t id : kDataCommands) EnableCommand(menu, id, data);
    EnableAt(edit, kInsertItemPosition, data);
    EnableAt(edit, kFillItemPosition, data);
    int32_t shape = -1, column1 = 0, row1 = 0, column2 = 0, row2 = 0;
    // GetSelection is called only with the data window in front; otherwise the summary command is
    // greyed and the shape is not looked at.
    const bool selection = data && GetSelection(shape, column1, row1, column2, row2);
    EnableCommand(menu, ID_EDIT_SELECTION_SUMMARY, selection);
    if (selection) {
        // Whole columns rule out the row commands and whole rows the column commands. Any other
        // shape leaves all four as the loop over kDataCommands set them.
        if (shape == kSelectionColumns) {
            EnableCommand(menu, ID_EDIT_INSERT_ROWS, false);
            EnableCommand(menu, ID_EDIT_REMOVE_ROWS, false);
        } else if (shape == kSelectionRows) {
            EnableCommand(menu, ID_EDIT_INSERT_COLUMNS, false);
            EnableCommand(menu, ID_EDIT_REMOVE_COLUMNS, false);
        }
    }
    if (onBar) SetDataViewMenuItem(data);
}

// The remainder by 16 tells which directions can be filled, and a value above 16 also allows a
// series. Shape 17 gives s = 1, so down and series are enabled; shape 2 gives right alone; shape
// 19 gives s = 3, so down and right but no series.
void SetFillStates(HMENU menu, HWND window, bool onBar)
{
    const int64_t shape = Ask(window, kSelectionShapeMessage);
    const int64_t s = shape % 16; // keeps the sign of the answer
    EnableCommand(menu, ID_EDIT_FILL_DOWN, s == 1 || s == 3);
    EnableCommand(menu, ID_EDIT_FILL_RIGHT, s == 2 || s == 3);
    EnableCommand(menu, ID_EDIT_FILL_SERIES, (s == 1 || s == 2) && shape > 16);
    if (onBar) EnableAt(BarMenu(menu, kEditMenuPosition), kFillItemPosition, s != 0);
}

// Null for a kind without a row, so the result must be tested before use.
const KindTexts* FindKindTexts(int32_t kind)
{
    for (const KindTexts& row : kDocumentItemTexts) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

// The tooltip's string for the command before it is stripped; 0 when the
// command has none of its own (the caller then looks at the fuller rules).
uint32_t TipStringFor(uint32_t commandId, int32_t kind)
{
    for (const FixedTip& row : kFixedTips) {
        if (row.command == commandId) return row.text;
    }
    for (uint32_t id : kHintTips) {
        // The command's identifier is also that of its hint string, so it is returned as the
        // string to load.
        if (id == commandId) return commandId;
    }
    for (const DataTip& row : kDataTips) {
        if (row.command == commandId) return kind == kDataWindowKind ? row.dataText : commandId;
    }
    return 0;
}

// "Print" with the inner text "Office" becomes "Print (Office)".
void AppendInBrackets(WideSpan text, WideView inner)
{
    AppendString(text, u" (");
    AppendString(text, inner);
    AppendString(text, u")");
}

} // namespace

// Does nothing before the main menu exists.
void CheckMenuCommand(uint32_t commandId, bool checked)
{
    if (MainMenu) CheckCommand(MainMenu, commandId, checked);
}

// Replaces the whole item: command, text and state, and any check mark is lost. Whatever stands at
// the position is overwritten, so a caller that is not sure of the menu's layout checks the
// identifier there first.
void SetMenuItemAt(HMENU menu, int position, uint32_t commandId, WideView text, bool enabled)
{
    if (!menu || position < 0 || position >= GetMenuItemCount(menu)) return;
    // ModifyMenuW needs a terminated string, while a view carries only a pointer and a length.
    WCHAR copy[kNameCapacity] = {};
    CopyString(WideSpan(copy), text);
    ModifyMenuW(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING | Grey(enabled), commandId, copy);
}

void SetUndoMenuItem(HMENU menu, bool enabled, int32_t undoKind)
{
    const bool onBar = menu != nullptr && menu == MainMenu;
    HMENU target = onBar ? BarMenu(menu, kEditMenuPosition) : menu;
    // A popup whose first item is not Undo is left alone.
    if (!target || GetMenuItemCount(target) < 1 || GetMenuItemID(target, 0) != ID_EDIT_UNDO) return;
    WCHAR text[kNameCapacity] = {};
    LoadUndoLabel(undoKind, WideSpan(text));
    // A popup shows the label without its shortcut but with its access key: "&Undo\tCtrl+Z"
    // becomes "&Undo".
    if (!onBar) StripMenuText(true, WideSpan(text));
    SetMenuItemAt(target, 0, ID_EDIT_UNDO, WideView(text), enabled);
}

void SetDocumentMenuItems(int32_t kind)
{
    HMENU file = MainMenu ? BarMenu(MainMenu, kFileMenuPosition) : nullptr;
    if (!file) return;
    const KindTexts* row = FindKindTexts(kind);
    const bool enabled = row != nullptr;
    // The items still get a text when no document is in front, so the wording for an earlier
    // window does not remain.
    if (!row) row = FindKindTexts(kCalculatorWindowKind);
    WCHAR text[kNameCapacity] = {};
    LoadUiString(row->exportText, WideSpan(text));
    SetMenuItemAt(file, kExportItemPosition, ID_FILE_EXPORT, WideView(text), enabled);
    LoadUiString(row->printText, WideSpan(text));
    SetMenuItemAt(file, kPrintItemPosition, ID_FILE_PRINT, WideView(text), enabled);
}

void SetChildToggleMenuItem(HWND window, bool enabled)
{
    // This submenu is held by its own handle, so a maximised child's icon in the bar does not
    // matter here.
    if (MainSubmenu4) SetChildToggleItem(MainSubmenu4, kExclusionItemPosition, window, enabled);
}

void SetDataViewMenuItem(bool enabled)
{
    HMENU windowMenu = MainMenu ? BarMenu(MainMenu, kWindowMenuPosition) : nullptr;
    if (!windowMenu) return;
    // The item names the change it would make, so its text and its command both follow
    // DocumentSplitOn.
    WCHAR text[kNameCapacity] = {};
    LoadUiString(DocumentSplitOn ? IDS_MENU_HIDE_SPREADSHEET_VIEW : IDS_MENU_SHOW_SPREADSHEET_VIEW, WideSpan(text));
    SetMenuItemAt(windowMenu, kSpreadsheetViewItemPosition,
                  DocumentSplitOn ? ID_WINDOW_HIDE_SPREADSHEET_VIEW : ID_WINDOW_SHOW_SPREADSHEET_VIEW,
                  WideView(text), enabled);
}

// Works in place: out never passes i, so no character is overwritten before it is read. "Save
// &As\tF12" becomes "Save As" without ampersands and "Save &As" with them; a doubled ampersand
// disappears entirely when they are dropped.
void StripMenuText(bool keepAmpersands, WideSpan text)
{
    const uint32_t n = text.length();
    uint32_t out = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const WCHAR c = text.at(i);
        if (c == u'\t') break;
        if (c == u'&' && !keepAmpersands) continue;
        text.put(out++, c);
    }
    text.terminate(out);
}

// Takes either the main menu bar or a popup; a null menu is ignored. The window's kind is asked
// once and handed to the setters, so they agree on it.
void InitMenuStates(HMENU menu)
{
    if (!menu) return;
    const bool onBar = menu == MainMenu;
    HWND window = StatesWindow();
    const int32_t kind = KindOf(window);
    const bool data = kind == kDataWindowKind;

    SetViewChecks(menu);
    for (uint32_t id : kWindowCommands) EnableCommand(menu, id, window != nullptr);
    // Shifting by a negative count or by 32 and more is undefined, so such kinds get no bit at
    // all, and every command tested against a set of kinds is greyed.
    const uint32_t kindBit = kind > 0 && kind < 32 ? KindBit(kind) : 0;
    for (const ForwardedKinds& row : kForwardedKinds) EnableCommand(menu, row.command, (row.kinds & kindBit) != 0);
    EnableCommand(menu, ID_FILE_EXPORT, (kDocumentKinds & kindBit) != 0);
    // The format commands need the format toolbar to be present as well as a window of a suitable
    // kind.
    const bool formats = FormatToolbarPresent();
    for (const ForwardedKinds& row : kFormatKinds)
        EnableCommand(menu, row.command, formats && (row.kinds & kindBit) != 0);
    SetSavedAnalysisStates(menu, window, kind);
    if (onBar) {
        SetDocumentMenuItems(kind);
        SetChildToggleMenuItem(data ? window : nullptr, data);
    } else if (GetMenuItemCount(menu) > kDataPopupExclusionPosition) {
        const UINT id = GetMenuItemID(menu, kDataPopupExclusionPosition);
        if (id == ID_TOOLS_EXCLUDE_CASES || id == ID_TOOLS_INCLUDE_CASES) {
            SetChildToggleItem(menu, kDataPopupExclusionPosition, data ? window : nullptr, data);
        }
    }
    SetEditStates(menu, window);
    SetGraphStates(menu, window, kind, onBar);
    SetDataStates(menu, window, kind, onBar);
    // The font and text size commands apply to every kind of window except the navigator's panel
    // and tree.
    const bool views = kind != kNoWindowKind && kind != kNavigatorPanelKind && kind != kNavigatorTreeKind;
    EnableCommand(menu, ID_VIEW_FONT, views);
    EnableCommand(menu, ID_VIEW_LARGER_TEXT, views);
    EnableCommand(menu, ID_VIEW_SMALLER_TEXT, views);
    // Runs after SetDataStates, which sets the bar's Fill item by window kind alone; this call
    // replaces that state with one based on the selection.
    SetFillStates(menu, window, onBar);
}

// Asks the active child even while a dialog is open, unlike the menus, which prefer the dialog.
// The result is false when the command has no text, and the text is then empty.
bool GetToolbarTipText(uint32_t commandId, WideSpan text)
{
    text.terminate(0);
    HWND child = TopmostChild();
    const int32_t kind = KindOf(child);
    switch (commandId) {
    case ID_FILE_SAVE:
        LoadUiString(IDS_TIP_SAVE, text);
        if (AppRecord.DocumentPath[0] != 0) {
            WCHAR shortPath[kPathCapacity + 1] = {};
            ShortenPathForDisplay(kTooltipPathLength, WideView(AppRecord.DocumentPath), false, WideSpan(shortPath));
            AppendInBrackets(text, WideView(shortPath));
        }
        break;
    case ID_FILE_PRINT: {
        LoadUiString(IDS_TIP_PRINT, text);
        WCHAR printer[kNameCapacity] = {};
        if (GetPrintSetupPrinterName(WideSpan(printer)) && printer[0] != 0) AppendInBrackets(text, WideView(printer));
        break;
    }
    case ID_EDIT_UNDO:
        // The kind of undo is asked for only if there is something to undo, and the tooltip then
        // names that operation.
        if (Ask(child, kCanUndoMessage) == 1) LoadUndoLabel(Ask(child, kUndoOperationMessage), text);
        else LoadUiString(IDS_TIP_CANNOT_UNDO, text);
        break;
    case ID_EDIT_CUT:
        LoadUiString(Ask(child, kCanCutMessage) == 1 ? IDS_TIP_CUT : IDS_TIP_CANNOT_CUT, text);
        break;
    case ID_EDIT_COPY: {
        const int64_t answer = Ask(child, kCanCopyMessage);
        // A graph does not report that it cannot copy: the answer 2 means a single object, and
        // anything else names the whole graph.
        if (kind == kGraphWindowKind) LoadUiString(answer == 2 ? IDS_TIP_COPY_GRAPH_OBJECT : IDS_TIP_COPY_GRAPH, text);
        else LoadUiString(answer == 1 ? IDS_TIP_COPY : IDS_TIP_CANNOT_COPY, text);
        break;
    }
    case ID_EDIT_PASTE:
        // The wording follows the clipboard only where the window treats the format specially; in
        // other cases it is the plain Paste.
        if (kind == kDataWindowKind && IsClipboardFormatAvailable(CF_TEXT)) LoadUiString(IDS_TIP_PASTE_CELLS, text);
        else if (kind == kRichTextWindowKind && IsClipboardFormatAvailable(CF_ENHMETAFILE))
            LoadUiString(IDS_TIP_PASTE_PICTURE, text);
        else LoadUiString(IDS_TIP_PASTE, text);
        break;
    default:
        // A result of 0 loads nothing and leaves the text empty, which makes the function return
        // false.
        if (const uint32_t id = TipStringFor(commandId, kind)) LoadUiString(id, text);
        break;
    }
    StripMenuText(false, text);
    return text.length() > 0;
}

LRESULT HandleFrameNotify(LPARAM lParam)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The code is checked before the cast below, since only this notification carries an
    // NMTTDISPINFOW.
    if (!header || header->code != TTN_GETDISPINFOW) return 0;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    // Cleared before the tests, so that each early return leaves an empty tooltip and not a stale
    // pointer.
    info->lpszText = nullptr;
    info->szText[0] = 0;
    info->hinst = nullptr;
    if (!ToolbarTooltipsOn) return 0;
    WCHAR text[kTooltipTextCapacity] = {};
    const LPARAM command = info->lParam;
    // The command comes as a pointer-sized value; zero, negative and wider values are turned away
    // before it is narrowed to 32 bits.
    if (command <= 0 || command > UINT32_MAX) return 0;
    if (!GetToolbarTipText(static_cast<uint32_t>(command), WideSpan(text))) return 0;
    // The text goes into the structure's own buffer because the local one is gone when the control
    // reads it after the return.
    CopyStringTerminated(WideSpan(info->szText, kTooltipFieldCapacity), WideView(text));
    info->lpszText = info->szText;
    // Without TTF_DI_SETITEM the control does not keep the text but asks again next time, so the
    // tooltip follows the window's current state.
    info->uFlags = 0;
    return 1;
}
