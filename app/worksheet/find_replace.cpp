/*
 * Runs Find and Replace as one loop over the used cells, from the current cell down its column and
 * then through the columns to its right. The command takes texts and choices from a dialog in the
 * data window's service table and gathers them in one Search record, which the helpers read and
 * update. Each cell is evaluated for display, its text goes to the whole-cell or the in-cell
 * matcher, and a hit either ends the search or is rewritten under one undo step. Once the long
 * operation has begun, each way out passes through Finish.
 */
#include "app/worksheet/find_replace.h"

#include <algorithm>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/grid_keys.h"
#include "app/worksheet/grid_marks.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

constexpr CursorKind kArrowCursor = 0;

FindReplaceSettings g_choices = {true, false, true};
// The texts kept here while the frame lends none of its own.
WCHAR g_findText[kNameCapacity] = {};
WCHAR g_replaceText[kNameCapacity] = {};

const DataWindowServices& Services() { return DataWindowServicesTable(); }

HWND Owner() { return WorksheetMainWindow; }

WideSpan FindTextField()
{
    return Services().RememberedFindText != nullptr ? Services().RememberedFindText() : WideSpan(g_findText);
}

WideSpan ReplaceTextField()
{
    return Services().RememberedReplaceText != nullptr ? Services().RememberedReplaceText()
                                                       : WideSpan(g_replaceText);
}

void ShowNotThere(uint32_t commandId)
{
    if (Services().ShowCommandNotAvailable != nullptr) Services().ShowCommandNotAvailable(commandId);
}

// A search in progress.
struct Search
{
    HWND pane;
    bool replace;
    FindReplaceSettings settings;
    WCHAR pattern[kNameCapacity];
    bool fromStart;
    bool toEnd;
    bool isNumber;
    double number;
    WCHAR replacement[kNameCapacity];
    bool found;
    int32_t foundColumn;
    int32_t foundRow;
    bool changed;
    bool record;
};

// Leaves the cell's displayed text in text, which the caller hands on to ReplaceCell as the text
// to edit.
bool Matches(Search& s, int32_t column, int32_t row, WideSpan text)
{
    bool excluded = false, fromColumnFormula = false;
    double value = kMissingReal;
    text.terminate(0);
    const uint8_t kind = EvaluateCell(true, true, column, row, excluded, fromColumnFormula, value, text);
    if (!s.settings.wholeCell) return FindInCellText(WideView(s.pattern), text, s.fromStart, s.toEnd, nullptr, {});
    // The typed number is compared with the stored value, not with the digits shown: 1.5 finds a
    // cell displayed as 1.50, but 1.23 does not find 1.2345 displayed as 1.23.
    if (s.isNumber && kind == kResultNumber && row > 0) return value == s.number;
    return MatchWholeCell(WideView(s.pattern), text);
}

void ReplaceCell(Search& s, int32_t column, int32_t row, WideView shown)
{
    // The cell is recorded before SetCellText overwrites it. After the first failure record stays
    // false, so the remaining cells skip this step.
    if (s.record && !UndoJournal().RecordCellForUndo(column, row)) {
        // Replacing goes on without undo.
        const int32_t none[6] = {};
        UndoJournal().RecordUndoStep(kUndoReset, none);
        s.record = false;
    }
    WCHAR newText[kNameCapacity] = {};
    if (s.settings.wholeCell) {
        CopyString(WideSpan(newText), WideView(s.replacement));
    } else {
        const WideView replacement(s.replacement);
        // Only the leftmost occurrence is replaced: "a" by "b" turns "banana" into "bbnana".
        FindInCellText(WideView(s.pattern), shown, s.fromStart, s.toEnd, &replacement, WideSpan(newText));
    }
    SetCellText(column, row, WideSpan(newText));
    BumpChangeCounter();
    s.changed = true;
}

void RepaintCurrentCell(HWND pane)
{
    int32_t firstColumn = 0, columnOffset = 0;
    GetPaneOrigin(pane, firstColumn, columnOffset);
    RepaintCell(pane, firstColumn, columnOffset, DataWin.view.rowOffset);
}

// Pairs with BeginLongOperation. The document is marked modified even when the user stops halfway,
// provided a cell was already replaced.
void Finish(Search& s)
{
    EndLongOperation();
    SetCursorKind(kArrowCursor);
    if (s.changed) DocumentHooks().SetDocumentModified(true);
}

} // namespace

FindReplaceSettings& FindReplaceChoices() { return g_choices; }

bool MatchWholeCell(WideView pattern, WideView text)
{
    const uint32_t m = pattern.length();
    const uint32_t n = text.length();
    if (n == 0) return m == 0;
    uint32_t x = 0;
    while (x < n && text.at(x) == u' ') ++x;
    // '*' takes any run: on a mismatch the last star takes one character
    // more and the comparison goes on from there.
    uint32_t p = 0;
    // Remembering the last star is enough. For "A*C" against "abcbc" the star first gives up the C
    // at index 2, text is left over, so it grows until C meets index 4.
    int64_t starP = -1;
    uint32_t starX = 0;
    while (x < n) {
        const WCHAR c = UpperChar(text.at(x));
        // The star is ruled out first, so a '*' standing in the text cannot use up the pattern's
        // star as an ordinary character.
        if (p < m && pattern.at(p) != u'*' && (pattern.at(p) == u'?' || pattern.at(p) == c)) {
            ++p;
            ++x;
        } else if (p < m && pattern.at(p) == u'*') {
            starP = p++;
            starX = x;
        } else if (starP >= 0) {
            p = static_cast<uint32_t>(starP + 1);
            x = ++starX;
        } else {
            return false;
        }
    }
    while (p < m && pattern.at(p) == u'*') ++p;
    // A final '?' may meet the end of the text.
    return p == m || (p + 1 == m && pattern.at(p) == u'?');
}

bool FindInCellText(WideView pattern, WideView text, bool fromStart, bool toEnd, const WideView* replacement,
                    WideSpan newText)
{
    const uint32_t m = pattern.length();
    const uint32_t n = text.length();
    if (n == 0 && m > 0) return false;
    // An empty text meets only the empty pattern, at 0.
    for (uint32_t k = 0; k < n || (n == 0 && k == 0); ++k) {
        // k never exceeds n, so the unsigned difference cannot wrap. Too little text here means
        // too little for every later start, and the test keeps k + i inside the text.
        if (n - k < m) return false;
        uint32_t i = 0;
        while (i < m && (pattern.at(i) == u'?' || pattern.at(i) == UpperChar(text.at(k + i)))) ++i;
        if (i < m) continue;
        if (replacement != nullptr) {
            // With "*b" for "x" in "abc", the match is at 1 but the cut runs from 0 to 2, giving
            // "xc"; with "*b*" the whole text becomes "x".
            const uint32_t first = fromStart ? 0 : k;
            const uint32_t last = toEnd ? n : k + m;
            CopyString(newText, text);
            DeleteChars(newText, first, last - first);
            InsertString(newText, *replacement, first);
            newText.terminate(kNameLength);
        }
        return true;
    }
    return false;
}

void FindReplaceCommand(HWND pane, bool replace)
{
    const DataWindowServices& services = Services();
    if ((replace ? services.RunReplaceDialog == nullptr : services.RunFindDialog == nullptr)) {
        ShowNotThere(replace ? ID_EDIT_FIND_AND_REPLACE : ID_EDIT_FIND);
        return;
    }
    Search s{};
    s.pane = pane;
    s.replace = replace;
    s.settings = g_choices;
    WideSpan findText = FindTextField();
    WideSpan replaceText = ReplaceTextField();
    // The dialog edits the choices in s.settings, so cancelling leaves the remembered ones as they
    // were.
    const bool accepted = replace ? services.RunReplaceDialog(findText, replaceText, s.settings.allColumns,
                                                              s.settings.replaceAll, s.settings.wholeCell)
                                  : services.RunFindDialog(findText, s.settings.wholeCell);
    if (!accepted) return;
    g_choices.wholeCell = s.settings.wholeCell;
    if (replace) {
        g_choices.allColumns = s.settings.allColumns;
        g_choices.replaceAll = s.settings.replaceAll;
    } else {
        // Find starts with one column and asks before going on; Replace's remembered choice is not
        // touched.
        s.settings.allColumns = false;
    }

    BeginLongOperation(0, true);
    s.number = TextToReal(1, WideView(findText), s.isNumber);
    CopyString(WideSpan(s.pattern), WideView(findText));
    UpperString(WideSpan(s.pattern));
    CopyString(WideSpan(s.replacement), WideView(replaceText));
    // In whole-cell mode the stars stay in the pattern for MatchWholeCell. Here the trailing one
    // goes first and shortens length, so a lone "*" is taken once and leaves an empty pattern with
    // toEnd set, which covers the whole text.
    if (!s.settings.wholeCell) {
        uint32_t length = StringLength(WideView(s.pattern));
        if (length > 0 && s.pattern[length - 1] == u'*') {
            s.pattern[--length] = 0;
            s.toEnd = true;
        }
        if (length > 0 && s.pattern[0] == u'*') {
            DeleteChars(WideSpan(s.pattern), 0, 1);
            s.fromStart = true;
        }
    }

    UpdateUsedExtent();
    int32_t column = CurrentColumn();
    // Find starts one row below, so repeating it moves on from the last hit; Replace includes the
    // current cell.
    int32_t row = std::min(CurrentRow() + (replace ? 0 : 1), kLastRow);
    if (replace) {
        const int32_t none[6] = {};
        s.record = UndoJournal().RecordUndoStep(kUndoReplaceCells, none);
    }

    WCHAR shown[kNameCapacity];
    for (;;) {
        for (int32_t r = row; r <= LastUsedRow; ++r) {
            if (PollThrottleStep()) {
                if (replace) RefreshDataWindow();
                Finish(s);
                return;
            }
            if (!Matches(s, column, r, WideSpan(shown))) continue;
            // Set before the question is asked, so answering No to every hit does not end in the
            // not-found message.
            s.found = true;
            s.foundColumn = column;
            s.foundRow = r;
            if (!replace) break;
            if (s.settings.replaceAll) {
                ReplaceCell(s, column, r, WideView(shown));
                continue;
            }
            GoToCell(pane, column, r, false);
            const int32_t answer =
                ShowUiStringMessage(Owner(), IDS_REPLACE_CELL_QUESTION, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDYES) {
                ReplaceCell(s, column, r, WideView(shown));
                RepaintCurrentCell(pane);
            } else if (answer != IDNO) {
                // Cancel ends the search but keeps the replacements already made.
                Finish(s);
                return;
            }
        }
        if (s.found && !replace) break;
        if (column + 1 > LastUsedColumn) break;
        // After a hit the search ends with this column. Without one the user is asked once, since
        // a Yes turns allColumns on for the rest.
        if (!s.settings.allColumns) {
            if (s.found) break;
            if (ShowErrorMessage(Owner(), kSearchOtherColumnsQuestion) != IDYES) {
                Finish(s);
                return;
            }
            s.settings.allColumns = true;
        }
        ++column;
        // Later columns start at row 0, so their names are searched too.
        row = 0;
    }

    Finish(s);
    if (!s.found) {
        ShowErrorMessage(Owner(), kSearchTextNotFoundMessage);
        return;
    }
    GoToCell(pane, s.foundColumn, s.foundRow, false);
    if (replace) RefreshDataWindow();
}
