/*
 * Runs the modal dialogs of the sheet commands through one shared record, g_state. An opener
 * clears the record, puts the caller's values in and runs the dialog; the procedure's Init
 * function shows them, and on OK its Accept function reads the controls back. Where Accept can
 * refuse, it does so by leaving the dialog open. The opener copies the record to its caller after
 * a result of 1 and at no other time, so half-read values in g_state do no harm. The text
 * histories at the end serve the Find and Replace combos.
 */
#include "app/shell/sheet_dialogs.h"

#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/enhanced_edit.h"
#include "app/base/fonts.h"
#include "app/base/icon_buttons.h"
#include "app/base/input_alerts.h"
#include "app/base/messages.h"
#include "app/base/number_parse.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/small_utilities.h"
#include "app/base/string_compare.h"
#include "app/document/variable_editor.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/shell/context_help.h"
#include "app/shell/frame_window.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_tools.h"
#include "lang/worksheet_ids.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

constexpr int32_t kHelpIcon = 25;
constexpr int32_t kHelpButtonKind = 2;
// The column letters give a column of the sheet.
constexpr int32_t kColumnLimit = kSheetColumns;
// Alerts by message number (through the program's table) and by string.
constexpr int32_t kAlertStartNotValue = 285;
constexpr int32_t kAlertIncrementNotValue = 240;
constexpr int32_t kFormulaEditLimit = 254;
constexpr int32_t kGoToColumnLimit = 264;
// Seven typed digits reach at most 9999999, which an int32_t holds with room to spare.
constexpr int32_t kGoToRowLimit = 7;

// The values of the open dialog, in and out: the dialogs are modal and
// none opens over another of them.
struct SheetDialogState {
    double startValue = 0.0;
    double increment = 0.0;
    int32_t kind = 0; // the sort order, or the series kind
    int32_t dialogKind = 0; // 1 find, 2 replace
    int32_t column = 0;
    // Go to cell hands its row over in firstRow and leaves lastRow unused.
    int32_t firstRow = 0;
    int32_t lastRow = 0;
    WCHAR first[kNameCapacity] = {};  // search text, formula or start text
    WCHAR second[kNameCapacity] = {}; // replacement
    // The flags change meaning with the dialog. In Replace flag1 is all columns and flag2 is
    // replace all; in Fill column flag1 is values only and flag2 is empty cells only. flag3 is the
    // whole-cell choice of Find and Replace.
    bool flag1 = false;
    bool flag2 = false;
    bool flag3 = false;
};
SheetDialogState g_state;

constexpr int32_t kFindKind = 1;
constexpr int32_t kReplaceKind = 2;

bool Checked(HWND dialog, int32_t button)
{
    return IsDlgButtonChecked(dialog, button) == BST_CHECKED;
}

void Check(HWND dialog, int32_t button, bool on)
{
    CheckDlgButton(dialog, button, on ? BST_CHECKED : BST_UNCHECKED);
}

void ReadText(HWND dialog, int32_t item, WideSpan text)
{
    // The text is made empty first, so that a read that fails leaves an empty string and not what
    // the buffer held before.
    text.terminate(0);
    if (text.capacity() == 0) return;
    GetDlgItemTextW(dialog, item, text.data(), static_cast<int>(text.capacity()));
    text.terminate(text.capacity() - 1);
}

void LimitText(HWND dialog, int32_t item, int32_t limit)
{
    SendDlgItemMessageW(dialog, item, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
}

// A radio button checked, however it came to be (a click, a keyboard move,
// a message), leaves the others of its group unchecked, so that OK reads
// one answer.
template <size_t N>
bool KeepOneChecked(HWND dialog, const int32_t (&group)[N], int32_t clicked)
{
    // The answer tells whether the button belongs to the group, not whether something changed, so
    // the procedures can report the message as handled. With Days checked, checking Weeks clears
    // Days; a member that is itself unchecked leaves the others as they are.
    bool member = false;
    for (const int32_t button : group) member = member || button == clicked;
    if (!member || !Checked(dialog, clicked)) return member;
    for (const int32_t button : group)
        if (button != clicked) Check(dialog, button, false);
    return true;
}

constexpr int32_t kOrderButtons[] = {IDC_SORT_ASCENDING, IDC_SORT_DESCENDING};

// The help button as every dialog of the program has it.
void InitCommonControls(HWND dialog)
{
    InitHoverButton(dialog, kHelpIcon, IDC_DIALOG_HELP, kHelpButtonKind);
}

// Runs the dialog with its help id in force, the earlier id back after.
int32_t RunSheetDialog(DLGPROC procedure, int32_t templateId, int32_t helpId)
{
    const int32_t earlierHelpId = CurrentHelpId;
    // The help button looks the topic up in this global while the dialog is open. RunDialog
    // returns after the dialog has closed, so the earlier id can be put back right behind it.
    CurrentHelpId = helpId;
    const int32_t result = RunDialog(MainWindow, procedure, templateId, 1, 0);
    CurrentHelpId = earlierHelpId;
    return result;
}

// The three range fields of Sort rows and Fill column: all read, true only
// when every one is valid.
bool ReadColumnAndRows(HWND dialog, int32_t columnItem, int32_t firstItem, int32_t lastItem)
{
    int32_t column = 0;
    int32_t first = 0;
    int32_t last = 0;
    const bool columnOk = GetDialogItemColumn(dialog, columnItem, column) && column < kColumnLimit;
    const bool firstOk = GetDialogItemInt(dialog, firstItem, first);
    const bool lastOk = GetDialogItemInt(dialog, lastItem, last);
    // The fields reach g_state together or not at all, after the three reads have run; a refused
    // OK leaves the earlier column and rows in place.
    if (!columnOk || !firstOk || !lastOk) return false;
    g_state.column = column;
    g_state.firstRow = first;
    g_state.lastRow = last;
    return true;
}

// The part every procedure shares; true when the message is done.
bool RouteSheetDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int32_t slot,
                             INT_PTR& result)
{
    // The common handling comes first and may finish the message with its own result.
    // WM_INITDIALOG deliberately falls through as not done once the help button is set up, so that
    // the calling procedure still fills its own fields. IDOK is left to the procedures too.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, slot, result)) return true;
    if (message == WM_INITDIALOG) {
        InitCommonControls(dialog);
        return false;
    }
    if (message != WM_COMMAND) return false;
    switch (LOWORD(wParam)) {
    case IDCANCEL:
        // The openers take 1 alone as acceptance, so 0 makes them return false without copying
        // anything back.
        EndDialog(dialog, 0);
        result = TRUE;
        return true;
    case IDC_DIALOG_HELP:
        ShowHelpTopic(CurrentHelpId);
        result = TRUE;
        return true;
    default: return false;
    }
}

// --- Sort rows ---

void InitSortRows(HWND dialog)
{
    SetDialogItemColumn(dialog, IDC_SORT_KEY_COLUMN, g_state.column);
    SetDialogItemInt(dialog, IDC_SORT_FIRST_ROW, g_state.firstRow);
    SetDialogItemInt(dialog, IDC_SORT_LAST_ROW, g_state.lastRow);
    EnhanceDialogEdit(dialog, IDC_SORT_FIRST_ROW);
    EnhanceDialogEdit(dialog, IDC_SORT_LAST_ROW);
    // An order other than kSortDescending shows as ascending, so that one of the two buttons is
    // checked even for a value that is neither.
    const bool descending = g_state.kind == kSortDescending;
    Check(dialog, IDC_SORT_DESCENDING, descending);
    Check(dialog, IDC_SORT_ASCENDING, !descending);
}

bool AcceptSortRows(HWND dialog)
{
    // The order is stored even if the range is then refused. That is harmless, for the dialog
    // stays open and the next OK reads the buttons again.
    g_state.kind = Checked(dialog, IDC_SORT_DESCENDING) ? kSortDescending : kSortAscending;
    return ReadColumnAndRows(dialog, IDC_SORT_KEY_COLUMN, IDC_SORT_FIRST_ROW, IDC_SORT_LAST_ROW);
}

// --- Find and Replace ---

void InitFindReplace(HWND dialog)
{
    FillHistoryCombo(dialog, IDC_FIND_TEXT, AppRecord.FindHistory, WideView(g_state.first));
    // The opener sets dialogKind before the dialog runs; it keeps the Find dialog from addressing
    // the controls that belong to Replace.
    if (g_state.dialogKind == kReplaceKind) {
        FillHistoryCombo(dialog, IDC_REPLACE_TEXT, AppRecord.ReplaceHistory, WideView(g_state.second));
        Check(dialog, IDC_REPLACE_ALL, g_state.flag2);
        Check(dialog, IDC_REPLACE_ALL_COLUMNS, g_state.flag1);
    }
    Check(dialog, IDC_FIND_WHOLE_CELL, g_state.flag3);
}

// The combo's text, as far as its 80-unit limit lets the user type it.
void ReadComboText(HWND dialog, int32_t combo, WideSpan text)
{
    // One unit more than a history entry has: 80 typed characters and the terminator. The search
    // thus gets the 80th character as well, while the history keeps the first 79.
    WCHAR typed[kTextHistoryCapacity + 1] = {};
    GetDlgItemTextW(dialog, combo, typed, static_cast<int>(kTextHistoryCapacity + 1));
    typed[kTextHistoryCapacity] = 0;
    CopyString(text, WideView(typed));
}

void AcceptFindReplace(HWND dialog)
{
    ReadComboText(dialog, IDC_FIND_TEXT, WideSpan(g_state.first));
    // Nothing is refused here. An empty search text or replacement goes into g_state as it is, and
    // AddToHistory passes over it.
    AddToHistory(AppRecord.FindHistory, WideView(g_state.first));
    if (g_state.dialogKind == kReplaceKind) {
        ReadComboText(dialog, IDC_REPLACE_TEXT, WideSpan(g_state.second));
        AddToHistory(AppRecord.ReplaceHistory, WideView(g_state.second));
        g_state.flag2 = Checked(dialog, IDC_REPLACE_ALL);
        g_state.flag1 = Checked(dialog, IDC_REPLACE_ALL_COLUMNS);
    }
    g_state.flag3 = Checked(dialog, IDC_FIND_WHOLE_CELL);
}

// --- Go to cell ---

void InitGoToCell(HWND dialog)
{
    SendDlgItemMessageW(dialog, IDC_GOTO_COLUMN, CB_LIMITTEXT, kGoToColumnLimit, 0);
    LimitText(dialog, IDC_GOTO_ROW, kGoToRowLimit);
    FillTargetColumnCombos(dialog, IDC_GOTO_COLUMN, IDC_GOTO_COLUMN, false);
    // Both fields start empty: the list's first entry is not a choice made.
    SendDlgItemMessageW(dialog, IDC_GOTO_COLUMN, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetDlgItemTextW(dialog, IDC_GOTO_COLUMN, u"");
    SetDlgItemTextW(dialog, IDC_GOTO_ROW, u"");
    EnhanceEdit(GetComboEdit(dialog, IDC_GOTO_COLUMN), false);
    EnhanceDialogEdit(dialog, IDC_GOTO_ROW);
}

bool AcceptGoToCell(HWND dialog)
{
    WCHAR text[kNameCapacity] = {};
    ReadText(dialog, IDC_GOTO_COLUMN, WideSpan(text));
    if (text[0] == 0) {
        AlertDialogItem(dialog, IDC_GOTO_COLUMN, IDS_TOOL_NO_TARGET, IDC_GOTO_COLUMN);
        return false;
    }
    // A list entry is the letters, a blank and the label: the letters end
    // at the first character that is no letter.
    uint32_t end = 0;
    while (text[end] > 0x40) ++end;
    // With the entry "AB weight" the scan stops at the blank, end is 2 and "AB" remains. A text
    // that starts with a digit stops at once with end 0 and is refused below.
    text[end] = 0;
    // Anything typed that is no letter makes the column unreadable, not
    // some column the stray character happens to give.
    bool letters = end > 0;
    // The scan above lets through whatever lies above 0x40, which includes marks such as "_".
    // "A_B" therefore arrives here whole, fails the test and gives -1 instead of a column.
    for (uint32_t i = 0; i < end; ++i)
        letters = letters && ((text[i] >= u'A' && text[i] <= u'Z') || (text[i] >= u'a' && text[i] <= u'z'));
    const int32_t column = letters ? ColumnLettersToIndex(WideView(text)) : -1;
    if (column < 0 || column >= kColumnLimit) {
        AlertDialogItem(dialog, IDC_GOTO_COLUMN, IDS_GOTO_COLUMN_NOT_READ, IDC_GOTO_COLUMN);
        return false;
    }
    WCHAR rowText[kNameCapacity] = {};
    ReadText(dialog, IDC_GOTO_ROW, WideSpan(rowText));
    bool ok = false;
    const int32_t row = TextToInteger(WideView(rowText), ok);
    // Row 0 passes, being the row of the variable names. The column was checked first, so with
    // both fields wrong the user hears of the column.
    if (!ok || row < 0) {
        AlertDialogItem(dialog, IDC_GOTO_ROW, IDS_GOTO_ROW_NOT_READ, IDC_GOTO_ROW);
        return false;
    }
    g_state.column = column;
    g_state.firstRow = row;
    return true;
}

// --- Fill column ---

void InitFillColumn(HWND dialog)
{
    SetDialogItemColumn(dialog, IDC_FILL_COLUMN, g_state.column);
    SetDialogItemInt(dialog, IDC_FILL_FIRST_ROW, g_state.firstRow);
    SetDialogItemInt(dialog, IDC_FILL_LAST_ROW, g_state.lastRow);
    // The limit holds for typing; a longer formula set by the program on the next line is not cut
    // by it.
    LimitText(dialog, IDC_FILL_FORMULA, kFormulaEditLimit);
    SetDlgItemTextW(dialog, IDC_FILL_FORMULA, g_state.first);
    EnhanceExpressionEdit(dialog, IDC_FILL_FORMULA, 1, true);
    Check(dialog, IDC_FILL_VALUES_ONLY, g_state.flag1);
    Check(dialog, IDC_FILL_EMPTY_ONLY, g_state.flag2);
    EnhanceDialogEdit(dialog, IDC_FILL_FIRST_ROW);
    EnhanceDialogEdit(dialog, IDC_FILL_LAST_ROW);
    if (HFONT bold = GetArialBoldFont())
        SendDlgItemMessageW(dialog, IDC_FILL_EDITOR, WM_SETFONT, reinterpret_cast<WPARAM>(bold), TRUE);
}

void EditFillFormula(HWND dialog)
{
    WCHAR text[kNameCapacity] = {};
    // The editor starts from what stands in the field now, not from g_state, so that typing not
    // yet confirmed by OK is not lost. When the editor answers false, field and record both stay
    // as they were.
    ReadText(dialog, IDC_FILL_FORMULA, WideSpan(text));
    if (OpenVariableEditor(dialog, kEditorDialogVariable, WideSpan(text))) {
        CopyString(WideSpan(g_state.first), WideView(text));
        SetDlgItemTextW(dialog, IDC_FILL_FORMULA, text);
    }
    SetForegroundWindow(dialog);
    BringWindowToTop(dialog);
}

// A formula that does not compile would be stored in every row of the
// range as its literal text: OK refuses it with the compiler's message.
bool FillFormulaCompiles(HWND dialog)
{
    // The compiled code is thrown away; the compiler's yes or no is what counts. Column, first row
    // and formula come from g_state, so they must have been read from the dialog before this is
    // called.
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t length = 0;
    if (CompileFormula(0, g_state.column, g_state.firstRow, WideView(g_state.first), code,
                       kFormulaCodeCapacity, length))
        return true;
    // FormatExpressionError fills two texts, of which the alert shows the description alone.
    WCHAR marked[2 * kNameCapacity] = {};
    WCHAR description[kNameCapacity] = {};
    FormatExpressionError(WideView(g_state.first), WideSpan(marked), WideSpan(description));
    AlertDialogItemWithText(dialog, IDC_FILL_FORMULA, WideView(description), 0, IDC_FILL_FORMULA);
    return false;
}

bool AcceptFillColumn(HWND dialog)
{
    ReadText(dialog, IDC_FILL_FORMULA, WideSpan(g_state.first));
    g_state.flag1 = Checked(dialog, IDC_FILL_VALUES_ONLY);
    g_state.flag2 = Checked(dialog, IDC_FILL_EMPTY_ONLY);
    // The formula is already in g_state, and this call adds the column and rows; the compile test
    // needs them all, so it comes last and is not reached with an unreadable range.
    if (!ReadColumnAndRows(dialog, IDC_FILL_COLUMN, IDC_FILL_FIRST_ROW, IDC_FILL_LAST_ROW)) return false;
    return FillFormulaCompiles(dialog);
}

// --- Fill series ---

constexpr int32_t kDateUnitButtons[] = {IDC_SERIES_DAYS, IDC_SERIES_WEEKS, IDC_SERIES_MONTHS,
                                        IDC_SERIES_YEARS};

int32_t ReadStartValue(HWND dialog, double& value)
{
    WCHAR text[kNameCapacity] = {};
    ReadText(dialog, IDC_SERIES_START, WideSpan(text));
    // The parser is given a writable span, so it works on a local copy and the field keeps the
    // text as typed. The answer is the kind of entry, and the value comes back through the
    // reference.
    return ParseEnteredValue(-1, -1, WideSpan(text), value);
}

void EnableDateUnitChoices(HWND dialog)
{
    double value = 0.0;
    // This leans on the order of the entry kinds: what lies above kEnteredLetter counts as a date.
    // A number, a letter or an unreadable text greys the four unit buttons.
    const bool date = ReadStartValue(dialog, value) > kEnteredLetter;
    for (const int32_t button : kDateUnitButtons) EnableWindow(GetDlgItem(dialog, button), date ? TRUE : FALSE);
}

void InitFillSeries(HWND dialog)
{
    LimitText(dialog, IDC_SERIES_START, static_cast<int32_t>(kNameLength));
    LimitText(dialog, IDC_SERIES_INCREMENT, static_cast<int32_t>(kNameLength));
    SetDlgItemTextW(dialog, IDC_SERIES_START, g_state.first);
    SetDlgItemTextW(dialog, IDC_SERIES_INCREMENT, u"1");
    EnhanceDialogEdit(dialog, IDC_SERIES_START);
    EnhanceDialogEdit(dialog, IDC_SERIES_INCREMENT);
    // Days is checked even while the buttons are grey, so a unit is already chosen when the start
    // text becomes a date.
    Check(dialog, IDC_SERIES_DAYS, true);
    // The start field is read back here, so its text must have been set before.
    EnableDateUnitChoices(dialog);
}

bool AcceptFillSeries(HWND dialog)
{
    double start = 0.0;
    // The entry kind goes on as the series kind. For a number or a letter it is handed over
    // unchanged, so those entry kinds must keep the same values as kSeriesNumber (1) and
    // kSeriesLetter (2).
    int32_t kind = ReadStartValue(dialog, start);
    if (kind == kEnteredNothing) {
        SetFocus(GetDlgItem(dialog, IDC_SERIES_START));
        AlertDialogItem(dialog, IDC_SERIES_START, kAlertStartNotValue, IDC_SERIES_START);
        return false;
    }
    double increment = 0.0;
    if (!GetDialogItemReal(dialog, IDC_SERIES_INCREMENT, increment)) {
        SetFocus(GetDlgItem(dialog, IDC_SERIES_INCREMENT));
        AlertDialogItem(dialog, IDC_SERIES_INCREMENT, kAlertIncrementNotValue, IDC_SERIES_INCREMENT);
        return false;
    }
    // A date is the one entry that needs a second choice: with Weeks checked the kind becomes
    // kSeriesWeeks, 4. Years is what remains when none of the first three buttons is checked.
    if (kind == kEnteredDate) {
        if (Checked(dialog, IDC_SERIES_DAYS)) kind = kSeriesDays;
        else if (Checked(dialog, IDC_SERIES_WEEKS)) kind = kSeriesWeeks;
        else if (Checked(dialog, IDC_SERIES_MONTHS)) kind = kSeriesMonths;
        else kind = kSeriesYears;
    }
    // Written after both fields have passed, so start, increment and kind in g_state belong to the
    // same OK.
    g_state.startValue = start;
    g_state.increment = increment;
    g_state.kind = kind;
    return true;
}

} // namespace

// --- the histories ---

void MoveHistoryEntryToFront(TextHistory& history, uint32_t index)
{
    // Index 0 is at the front already, and an index past the last slot is ignored.
    if (index == 0 || index >= kTextHistorySlots) return;
    WCHAR moved[kTextHistoryCapacity] = {};
    CopyString(WideSpan(moved), WideView(history.Texts[index]));
    // The entry is saved first, and the loop runs downwards so that each text is copied on before
    // its slot is overwritten. Moving index 2 of a, b, c saves c, shifts b and then a one down and
    // gives c, a, b.
    for (uint32_t i = index; i > 0; --i)
        CopyString(WideSpan(history.Texts[i]), WideView(history.Texts[i - 1]));
    CopyString(WideSpan(history.Texts[0]), WideView(moved));
}

void AddToHistory(TextHistory& history, WideView text)
{
    // Both sides are cut to the stored length before they are compared, so two long texts that
    // differ only after the 79th character count as the same entry.
    const std::u16string_view typed = text.view().substr(0, kHistoryTextLength);
    if (typed.empty()) return;
    for (uint32_t i = 0; i < kTextHistorySlots; ++i) {
        const WideView entry(history.Texts[i]);
        if (entry.length() == 0) continue;
        if (StringsEqualNoCase(WideView(entry.view().substr(0, kHistoryTextLength)), WideView(typed))) {
            MoveHistoryEntryToFront(history, i);
            return;
        }
    }
    // A new text shifts the whole list one slot down, last slot first. What stood in the last slot
    // is gone, and slot 0 is free for the text.
    for (uint32_t i = kTextHistorySlots - 1; i > 0; --i)
        CopyString(WideSpan(history.Texts[i]), WideView(history.Texts[i - 1]));
    CopyString(WideSpan(history.Texts[0]), WideView(typed));
}

void FillHistoryCombo(HWND dialog, int32_t control, const TextHistory& history, WideView current)
{
    SendDlgItemMessageW(dialog, control, CB_LIMITTEXT, kTextHistoryCapacity, 0);
    // This empties the edit part along with the list, so the current text has to be set after it.
    SendDlgItemMessageW(dialog, control, CB_RESETCONTENT, 0, 0);
    for (uint32_t i = 0; i < kTextHistorySlots; ++i) {
        if (history.Texts[i][0] == 0) continue;
        WCHAR entry[kTextHistoryCapacity] = {};
        CopyString(WideSpan(entry), WideView(history.Texts[i]));
        SendDlgItemMessageW(dialog, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    }
    WCHAR text[kNameCapacity] = {};
    CopyString(WideSpan(text), current);
    SetDlgItemTextW(dialog, control, text);
    EnhanceExpressionCombo(dialog, control, 0, false);
}

// --- the procedures ---

INT_PTR CALLBACK SortRowsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteSheetDialogMessage(dialog, message, wParam, lParam, kSortRowsDialogSlot, result)) return result;
    if (message == WM_INITDIALOG) {
        InitSortRows(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        // A refused OK still counts as handled, but the dialog stays open with the user's entries
        // for another try.
        if (AcceptSortRows(dialog)) EndDialog(dialog, 1);
        return TRUE;
    }
    // Reached by commands other than OK, Cancel and Help. A click on a control outside the order
    // group is answered FALSE.
    return HIWORD(wParam) == BN_CLICKED && KeepOneChecked(dialog, kOrderButtons, LOWORD(wParam)) ? TRUE
                                                                                                : FALSE;
}

INT_PTR CALLBACK FindReplaceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteSheetDialogMessage(dialog, message, wParam, lParam, kFindReplaceDialogSlot, result))
        return result;
    if (message == WM_INITDIALOG) {
        InitFindReplace(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        // Unlike the other dialogs this one has no refusal, so OK closes it whatever was typed.
        AcceptFindReplace(dialog);
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK GoToCellDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteSheetDialogMessage(dialog, message, wParam, lParam, kGoToCellDialogSlot, result)) return result;
    if (message == WM_INITDIALOG) {
        InitGoToCell(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        // On success g_state holds a column and a row that have both been checked; otherwise the
        // field that failed has had its alert and the dialog goes on.
        if (AcceptGoToCell(dialog)) EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK FillColumnDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteSheetDialogMessage(dialog, message, wParam, lParam, kFillDialogSlot, result)) return result;
    if (message == WM_INITDIALOG) {
        InitFillColumn(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        if (AcceptFillColumn(dialog)) EndDialog(dialog, 1);
        return TRUE;
    case IDC_FILL_EDITOR:
        // A button can send other notifications under the same id; the editor must open on a click
        // alone.
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        EditFillFormula(dialog);
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK FillSeriesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteSheetDialogMessage(dialog, message, wParam, lParam, kFillDialogSlot, result)) return result;
    if (message == WM_INITDIALOG) {
        InitFillSeries(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        if (AcceptFillSeries(dialog)) EndDialog(dialog, 1);
        return TRUE;
    case IDC_SERIES_START:
        // EN_CHANGE comes after the text has altered, so the units are enabled or greyed by the
        // new text with each keystroke.
        if (HIWORD(wParam) != EN_CHANGE) return FALSE;
        EnableDateUnitChoices(dialog);
        return TRUE;
    default:
        return HIWORD(wParam) == BN_CLICKED && KeepOneChecked(dialog, kDateUnitButtons, LOWORD(wParam))
                   ? TRUE
                   : FALSE;
    }
}

// --- the openers ---

bool RunSortRowsDialog(int32_t& column, int32_t& firstRow, int32_t& lastRow, int32_t& order)
{
    // The record is shared by the dialogs, so it is cleared whole; a flag or text left by the last
    // one would otherwise show up in this one.
    g_state = SheetDialogState{};
    g_state.column = column;
    g_state.firstRow = firstRow;
    g_state.lastRow = lastRow;
    g_state.kind = order;
    if (RunSheetDialog(SortRowsDialogProc, IDD_SORT_ROWS, kSortRowsHelpId) != 1) return false;
    column = g_state.column;
    firstRow = g_state.firstRow;
    lastRow = g_state.lastRow;
    order = g_state.kind;
    return true;
}

bool RunFindDialog(WideSpan searchText, bool& wholeCell)
{
    g_state = SheetDialogState{};
    g_state.dialogKind = kFindKind;
    // The caller's text goes in as the combo's starting text. The same buffer receives the typed
    // text after OK, and keeps its old content on Cancel.
    CopyString(WideSpan(g_state.first), WideView(searchText));
    g_state.flag3 = wholeCell;
    if (RunSheetDialog(FindReplaceDialogProc, IDD_FIND, kFindHelpId) != 1) return false;
    CopyString(searchText, WideView(g_state.first));
    wholeCell = g_state.flag3;
    return true;
}

bool RunReplaceDialog(WideSpan searchText, WideSpan replacement, bool& allColumns, bool& replaceAll,
                      bool& wholeCell)
{
    g_state = SheetDialogState{};
    g_state.dialogKind = kReplaceKind;
    CopyString(WideSpan(g_state.first), WideView(searchText));
    CopyString(WideSpan(g_state.second), WideView(replacement));
    g_state.flag1 = allColumns;
    g_state.flag2 = replaceAll;
    g_state.flag3 = wholeCell;
    if (RunSheetDialog(FindReplaceDialogProc, IDD_REPLACE, kReplaceHelpId) != 1) return false;
    CopyString(searchText, WideView(g_state.first));
    CopyString(replacement, WideView(g_state.second));
    allColumns = g_state.flag1;
    replaceAll = g_state.flag2;
    wholeCell = g_state.flag3;
    return true;
}

bool RunGoToCellDialog(int32_t& row, int32_t& column)
{
    g_state = SheetDialogState{};
    // No row or column is passed in, as the dialog opens with blank fields. The zeros of the
    // cleared record are not shown, and OK replaces them before they are copied out.
    if (RunSheetDialog(GoToCellDialogProc, IDD_GO_TO_CELL, kGoToCellHelpId) != 1) return false;
    row = g_state.firstRow;
    column = g_state.column;
    return true;
}

bool RunFillColumnDialog(int32_t& column, int32_t& firstRow, int32_t& lastRow, WideSpan formula,
                         bool& valuesOnly, bool& emptyOnly)
{
    g_state = SheetDialogState{};
    g_state.column = column;
    g_state.firstRow = firstRow;
    g_state.lastRow = lastRow;
    // This copy serves three steps: it fills the edit field, takes the typed formula on OK and is
    // what the compile test reads.
    CopyString(WideSpan(g_state.first), WideView(formula));
    g_state.flag1 = valuesOnly;
    g_state.flag2 = emptyOnly;
    if (RunSheetDialog(FillColumnDialogProc, IDD_FILL_COLUMN, kFillColumnHelpId) != 1) return false;
    column = g_state.column;
    firstRow = g_state.firstRow;
    lastRow = g_state.lastRow;
    CopyString(formula, WideView(g_state.first));
    valuesOnly = g_state.flag1;
    emptyOnly = g_state.flag2;
    return true;
}

bool RunFillSeriesDialog(WideView startText, double& startValue, double& increment, int32_t& kind)
{
    g_state = SheetDialogState{};
    // The start text goes in but does not come back; the caller gets the parsed value and its
    // kind. A start of 5 with the increment left at 1 returns 5.0, 1.0 and kSeriesNumber.
    CopyString(WideSpan(g_state.first), startText);
    if (RunSheetDialog(FillSeriesDialogProc, IDD_FILL_SERIES, kFillSeriesHelpId) != 1) return false;
    startValue = g_state.startValue;
    increment = g_state.increment;
    kind = g_state.kind;
    return true;
}
