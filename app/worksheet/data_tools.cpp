/*
 * Carries a worksheet tool from its dialog to the changed column. RunDataToolDialog loads
 * ToolOptions, keeps a copy for Cancel and runs the tool's dialog, whose procedure passes its
 * messages through RouteDataToolMessage and on OK has CheckDataToolDialog move the controls'
 * contents into ToolOptions. A DataToolRun then brackets the work: ReadVariable, RecordUndo,
 * PrepareColumn and the tool's own writes, and last Finish. AskTargetColumn is a shorter path that
 * hands the chosen column back to its caller and leaves the hosts' load and store alone. The
 * record, the switch pointers and the range of target combos are plain globals, so one dialog at a
 * time can use them.
 */
#include "app/worksheet/data_tools.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/enhanced_edit.h"
#include "app/base/icon_buttons.h"
#include "app/base/input_alerts.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/pending.h"
#include "app/base/service_record.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/small_utilities.h"
#include "app/base/sorting.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

#include <cstring>

DataToolOptions ToolOptions{};
// RunDataToolDialog sets this on OK and leaves it alone on Cancel, so a value from an earlier
// command stays until a tool entry clears it. AskTargetColumn does not touch it.
bool DataToolCommandAccepted = false;

namespace {

// The switches while the options area has not lent its own.
uint8_t g_emptyOnly = 1;
int32_t g_randomKind = 0;
uint8_t g_clearFirst = 1;
uint8_t g_boxCox = 0;
uint8_t g_stackNumbers = 0;
constexpr DataToolSwitchSources kOwnSwitches{&g_emptyOnly, &g_randomKind, &g_clearFirst, &g_boxCox,
                                             &g_stackNumbers};
// No pointer in here is ever null: it starts with the module's own switches, and
// BindDataToolSwitches replaces a null source field by field. The dialogs therefore read through
// these pointers without a test.
DataToolSwitchSources g_switches = kOwnSwitches;

// constinit rules out dynamic initialisation, so the records and the two references below are in
// place before any module's start-up code can lend services.
constinit ServiceRecord<DataToolStatistics> gStatisticsRecord;
constinit ServiceRecord<DataToolHosts> gHostsRecord;
constinit const DataToolStatistics& g_statistics = gStatisticsRecord.Get();
constinit const DataToolHosts& g_hosts = gHostsRecord.Get();

// The target combos of the dialog open now (one tool dialog at a time):
// the empty-only check box refills this range.
int32_t g_firstTarget = kToolTargetCombo;
// A negative last id means that the range is the first combo alone.
int32_t g_lastTarget = -1;

// The record as it was when a dialog opened, put back on Cancel: the OK
// checks write fields as they go, and a check that fails half-way must
// leave nothing behind once the user gives up.
DataToolOptions g_beforeDialog{};
// String ids for the next AskTargetColumn; 0 keeps the dialog's own clear text. AskTargetColumn
// sets both back to 0 however its dialog ends, so they cannot reach a later call.
uint32_t g_nextCheckText = 0;
uint32_t g_nextCheckLabel = 0;

// 264 + 264 + 8 = 536 units. An entry needs the column letters, a label of up to 263 units and
// three more for the blank and the parentheses, so a long label still fits.
constexpr uint32_t kEntryCapacity = kToolTextCapacity + kToolTextCapacity + 8;

HWND Owner() { return WorksheetMainWindow; }

void SetHelpId(int32_t helpId)
{
    const DialogShellServices& shell = GetDialogShellServices();
    if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(helpId);
}

int32_t HelpIdNow()
{
    const DialogShellServices& shell = GetDialogShellServices();
    return shell.CurrentHelpId ? shell.CurrentHelpId() : 0;
}

// Shows the topic of the id that RunDataToolDialog or AskTargetColumn made current before the
// dialog opened.
void ShowHelpNow()
{
    const DialogShellServices& shell = GetDialogShellServices();
    if (shell.ShowHelpTopic) shell.ShowHelpTopic(HelpIdNow());
}

void GetItemText(HWND dialog, int32_t id, WideSpan text)
{
    // Ending the text first makes it read as empty if the control gives nothing. A text longer
    // than the span is cut to fit.
    text.terminate(0);
    if (text.capacity() == 0) return;
    GetDlgItemTextW(dialog, id, text.data(), static_cast<int>(text.capacity()));
    text.terminate(text.capacity() - 1);
}

void HeaderOfColumn(int32_t column, WideSpan header)
{
    header.terminate(0);
    // ChosenTargetColumn gives -1 when no column is chosen; that ends here with an empty header
    // instead of a read outside the sheet.
    if (column < 0 || column > kLastColumn) return;
    FixedString<kCellTextCapacity> text;
    uint16_t attributes = 0;
    GetCellText(column, 0, text, attributes);
    CopyString(header, text);
}

// Row 0 counts too, so a column that holds nothing but a header is not empty and the empty-only
// list leaves it out.
bool IsColumnEmptyInExtent(int32_t column)
{
    for (int32_t row = 0; row <= LastUsedRow; ++row) {
        if (!IsCellEmpty(column, row)) return false;
    }
    return true;
}

// The entry of a column: its letters, and a header's label in parentheses.
void BuildColumnEntry(int32_t column, bool lettersOnly, WideSpan entry)
{
    // The letters come first and a blank follows them: TargetColumnOfText relies on this to get
    // the column back out of the entry. Column 2 with the header "dose" and no other label becomes
    // "C (dose)".
    ColumnIndexToLetters(column, entry);
    // Used for columns that IsColumnEmptyInExtent has passed; their row 0 is empty, so there is no
    // header to look up.
    if (lettersOnly) return;
    FixedString<kToolTextCapacity> header;
    HeaderOfColumn(column, header);
    if (header.length() == 0) return;
    FixedString<kToolTextCapacity> label;
    if (g_hosts.GetVariableLabel) {
        g_hosts.GetVariableLabel(header, label);
    }
    // Without a host, or when the host gives an empty label, the header itself is shown.
    if (label.length() == 0) CopyString(label, header);
    AppendString(entry, WideView(u" ("));
    AppendString(entry, label);
    AppendString(entry, WideView(u")"));
}

void StoreCheck(HWND dialog, int32_t id, uint8_t* setting)
{
    // The switch changes at once and Cancel does not bring it back, because g_beforeDialog covers
    // ToolOptions alone. A dialog without the check box would store 0 here.
    if (setting) *setting = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
}

void RefillTargets(HWND dialog)
{
    StoreCheck(dialog, kToolEmptyOnlyCheck, g_switches.EmptyColumnsOnly);
    FillTargetColumnCombos(dialog, g_firstTarget, g_lastTarget, *g_switches.EmptyColumnsOnly != 0);
    // Refilling moves the selection, so the header box must follow it. A range that starts at
    // another combo is left to the tool's own procedure.
    if (g_firstTarget == kToolTargetCombo) ShowTargetColumnHeader(dialog, kToolTargetCombo, kToolHeaderEdit);
}

bool IsTargetCombo(int32_t id)
{
    const int32_t last = g_lastTarget < 0 ? g_firstTarget : g_lastTarget;
    return id >= g_firstTarget && id <= last;
}

void ResetRule(DataToolRule& rule)
{
    rule.Value = 0.0;
    rule.Expression[0] = 0;
    rule.ValueText[0] = 0;
    rule.CodeText[0] = 0;
    rule.Operator = kRuleNone;
    rule.ValueIsNumber = 0;
}

// --- AskTargetColumn's dialog ---------------------------------------------

constexpr int32_t kAskTemplate = IDD_ASK_TARGET_COLUMN;

void SelectProposedColumn(HWND dialog)
{
    FixedString<16> letters;
    ColumnIndexToLetters(ToolOptions.TargetColumn, letters);
    // CB_SELECTSTRING compares beginnings, so the letters alone also find an entry that goes on
    // with a label. When nothing matches, the selection made by FillTargetColumnCombos stays.
    SendDlgItemMessageW(dialog, kToolTargetCombo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(letters.data()));
}

void InitAskDialog(HWND dialog)
{
    InitDataToolDialog(dialog, true);
    g_firstTarget = kToolTargetCombo;
    g_lastTarget = -1;
    CheckDlgButton(dialog, kToolEmptyOnlyCheck, *g_switches.EmptyColumnsOnly ? BST_CHECKED : BST_UNCHECKED);
    FillTargetColumnCombos(dialog, kToolTargetCombo, -1, *g_switches.EmptyColumnsOnly != 0);
    SelectProposedColumn(dialog);
    // Comes after the column is selected and shows the caller's proposal, not the header that
    // column already has.
    SetDlgItemTextW(dialog, kToolHeaderEdit, ToolOptions.ProposedHeader);
    // The controls are removed, not hidden. The calls on the check box below then have no effect,
    // and AcceptAskDialog looks at OfferClear before it reads the box.
    if (!ToolOptions.OfferClear) {
        DestroyWindow(GetDlgItem(dialog, kToolClearLabel));
        DestroyWindow(GetDlgItem(dialog, kToolClearFirstCheck));
    }
    CheckDlgButton(dialog, kToolClearFirstCheck, BST_UNCHECKED);
    if (ToolOptions.OfferClear && g_nextCheckText != 0) {
        FixedString<kToolTextCapacity> text;
        LoadUiString(g_nextCheckText, text);
        SetDlgItemTextW(dialog, kToolClearFirstCheck, text.data());
        LoadUiString(g_nextCheckLabel, text);
        SetDlgItemTextW(dialog, kToolClearLabel, text.data());
    }
}

void AskColumnChosen(HWND dialog)
{
    ShowTargetColumnHeader(dialog, kToolTargetCombo, kToolHeaderEdit);
    // A column with a header offers that header; one without falls back to the caller's proposal,
    // so choosing an empty column does not lose it.
    if (GetWindowTextLengthW(GetDlgItem(dialog, kToolHeaderEdit)) == 0)
        SetDlgItemTextW(dialog, kToolHeaderEdit, ToolOptions.ProposedHeader);
}

void AskEmptyOnlyChanged(HWND dialog)
{
    StoreCheck(dialog, kToolEmptyOnlyCheck, g_switches.EmptyColumnsOnly);
    // The entry must be read before the refill, which empties the combo. If the new list no longer
    // holds it, as when a filled column is filtered out, the first entry stays selected. The
    // header box gets back what the user had typed.
    FixedString<kEntryCapacity> kept;
    GetItemText(dialog, kToolTargetCombo, kept);
    FixedString<kToolTextCapacity> header;
    GetItemText(dialog, kToolHeaderEdit, header);
    FillTargetColumnCombos(dialog, kToolTargetCombo, -1, *g_switches.EmptyColumnsOnly != 0);
    SendDlgItemMessageW(dialog, kToolTargetCombo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(kept.data()));
    SetDlgItemTextW(dialog, kToolHeaderEdit, header.data());
}

void AcceptAskDialog(HWND dialog)
{
    // On failure the alert has been shown and the dialog stays open. On success the target column
    // and header are already in ToolOptions, and the answer 1 tells AskTargetColumn to take them.
    if (!CheckDataToolDialog(dialog, kCheckTarget)) return;
    ToolOptions.Clear = ToolOptions.OfferClear && IsDlgButtonChecked(dialog, kToolClearFirstCheck) == BST_CHECKED;
    EndDialog(dialog, 1);
}

INT_PTR CALLBACK AskTargetColumnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // These controls are handled before RouteDataToolMessage, which knows the same ids: its
    // version would show an empty header in place of the proposal and would not keep the selected
    // entry across a refill.
    if (message == WM_COMMAND) {
        const int32_t id = LOWORD(wParam);
        const int32_t code = HIWORD(wParam);
        if (id == kToolTargetCombo && code == CBN_SELCHANGE) {
            AskColumnChosen(dialog);
            return TRUE;
        }
        if (id == kToolEmptyOnlyCheck) {
            AskEmptyOnlyChanged(dialog);
            return TRUE;
        }
        if (id == IDOK) {
            AcceptAskDialog(dialog);
            return TRUE;
        }
    }
    INT_PTR result = FALSE;
    if (RouteDataToolMessage(dialog, message, wParam, lParam, result)) return result;
    if (message == WM_INITDIALOG) {
        InitAskDialog(dialog);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// The expression check while the document has not lent its own: the
// trimmed text, which must not be empty unless allowed.
bool CheckDataToolExpression(HWND dialog, int32_t kind, int32_t controlId, bool allowEmpty, int32_t alertId,
                          WideSpan text)
{
    // A lent check replaces the whole test below, including the trimming and the alert. The
    // fallback makes no use of kind and does not look at the expression's syntax.
    if (g_hosts.ValidateExpressionField)
        return g_hosts.ValidateExpressionField(dialog, kind, controlId, allowEmpty, alertId, text);
    GetItemText(dialog, controlId, text);
    TrimSpaces(text);
    if (text.length() == 0 && !allowEmpty) {
        AlertDialogItem(dialog, controlId, alertId, controlId);
        return false;
    }
    return true;
}

// Touches only the fields named here. The target column, headers, stack targets, caption and
// OtherCode keep what they hold, which at start-up is zero from the static initialisation.
void ResetDataToolOptions()
{
    ToolOptions.GroupCount = kToolMissingInt;
    ToolOptions.ValueCount = kToolMissingInt;
    for (double& parameter : ToolOptions.Parameters) parameter = kToolMissingReal;
    ToolOptions.UseReferenceValues = 0;
    ToolOptions.Variable[0] = 0;
    ToolOptions.Filter[0] = 0;
    for (DataToolRule& rule : ToolOptions.Rules) ResetRule(rule);
    if (g_hosts.StoreOptions) g_hosts.StoreOptions(ToolOptions);
}

void InitDataToolsModule() { ResetDataToolOptions(); }

// The pointers are kept and the values are not copied, so the sources must outlive their use. A
// null field selects the module's own switch, and a record of nulls goes back to all five.
void BindDataToolSwitches(const DataToolSwitchSources& sources)
{
    g_switches.EmptyColumnsOnly = sources.EmptyColumnsOnly ? sources.EmptyColumnsOnly : kOwnSwitches.EmptyColumnsOnly;
    g_switches.RandomValuesKind = sources.RandomValuesKind ? sources.RandomValuesKind : kOwnSwitches.RandomValuesKind;
    g_switches.ClearColumnFirst = sources.ClearColumnFirst ? sources.ClearColumnFirst : kOwnSwitches.ClearColumnFirst;
    g_switches.PowerBoxCoxForm = sources.PowerBoxCoxForm ? sources.PowerBoxCoxForm : kOwnSwitches.PowerBoxCoxForm;
    g_switches.StackNumbersFromNames =
        sources.StackNumbersFromNames ? sources.StackNumbersFromNames : kOwnSwitches.StackNumbersFromNames;
}

const DataToolSwitchSources& DataToolSwitches() { return g_switches; }

void FillTargetColumnCombos(HWND dialog, int32_t firstId, int32_t lastId, bool emptyOnly)
{
    // Drawing is switched off while the lists are filled, since each box gets one message for each
    // column, and switched on again before the selection is made.
    const int32_t last = lastId < 0 ? firstId : lastId;
    for (int32_t id = firstId; id <= last; ++id) {
        SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
        SendDlgItemMessageW(dialog, id, WM_SETREDRAW, FALSE, 0);
    }
    FixedString<kEntryCapacity> entry;
    for (int32_t column = 0; column <= kLastColumn; ++column) {
        // Columns right of the used extent count as empty without a look at their cells.
        const bool inside = column <= LastUsedColumn;
        if (emptyOnly && inside && !IsColumnEmptyInExtent(column)) continue;
        BuildColumnEntry(column, emptyOnly && inside, entry);
        for (int32_t id = firstId; id <= last; ++id)
            SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.data()));
    }
    for (int32_t id = firstId; id <= last; ++id) {
        SendDlgItemMessageW(dialog, id, WM_SETREDRAW, TRUE, 0);
        // Gives several boxes different columns to start with. With used columns A to D of which
        // only B is empty, the filtered list begins B, E, F, so three boxes start at B, E and F.
        // Unfiltered, they all start at the first entry.
        const WPARAM index = emptyOnly ? static_cast<WPARAM>(id - firstId) : 0;
        SendDlgItemMessageW(dialog, id, CB_SETCURSEL, index, 0);
    }
}

int32_t TargetColumnOfText(WideView text)
{
    FixedString<kToolTextCapacity> letters;
    uint32_t n = 0;
    // Stops at the first unit below 'A', such as a blank, parenthesis or digit: "C (dose)" leaves
    // "C", which is column 2. The test of n + 1 keeps one unit free for the terminator.
    while (n < text.length() && n + 1 < letters.capacity() && text.at(n) >= u'A') {
        letters.units[n] = text.at(n);
        ++n;
    }
    letters.units[n] = 0;
    return ColumnLettersToIndex(letters);
}

int32_t ChosenTargetColumn(HWND dialog, int32_t comboId)
{
    FixedString<kToolTextCapacity> text;
    GetItemText(dialog, comboId, text);
    return TargetColumnOfText(text);
}

void ShowTargetColumnHeader(HWND dialog, int32_t comboId, int32_t editId)
{
    const int32_t column = ChosenTargetColumn(dialog, comboId);
    // This may store -1 while the dialog is open. CheckDataToolDialog reads the combo again on OK
    // and refuses a negative column.
    ToolOptions.TargetColumn = column;
    FixedString<kToolTextCapacity> header;
    HeaderOfColumn(column, header);
    SetDlgItemTextW(dialog, editId, header.data());
}

void InitToolVariableCombo(HWND dialog, int32_t kind, int32_t controlId, WideView text)
{
    if (g_hosts.InitVariableCombo) {
        g_hosts.InitVariableCombo(dialog, kind, controlId, text);
        return;
    }
    HWND combo = GetDlgItem(dialog, controlId);
    // A dialog may lack this combo; the call then does nothing.
    if (!combo) return;
    SetWindowLongPtrW(combo, GWLP_USERDATA, kind);
    SendMessageW(combo, CB_LIMITTEXT, 254, 0);
    FixedString<kToolTextCapacity> shown;
    CopyString(shown, text);
    SetWindowTextW(combo, shown.data());
}

void RefreshToolVariableCombo(HWND dialog, int32_t controlId)
{
    if (g_hosts.RefreshVariableCombo) g_hosts.RefreshVariableCombo(dialog, controlId);
}

bool RouteDataToolMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    // The shared dialog handling has first say, and its result stands when it takes the message.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kDataToolDialogSlot, result)) return true;
    if (message != WM_COMMAND) return false;
    const int32_t id = LOWORD(wParam);
    const int32_t code = HIWORD(wParam);
    // Set early for the branches that finish the message; the last lines put it back to FALSE for
    // what the tool must handle itself.
    result = TRUE;
    if (id == kToolHelpButton) {
        ShowHelpNow();
        return true;
    }
    if (id == IDCANCEL) {
        // The answer 0 makes RunDataToolDialog or AskTargetColumn put the record back.
        EndDialog(dialog, 0);
        return true;
    }
    if (id == kToolEmptyOnlyCheck && code == BN_CLICKED) {
        RefillTargets(dialog);
        return true;
    }
    // Only the standard target combo has a header box tied to it here. Selections in other combos
    // of a wider range go on to the tool's procedure.
    if (code == CBN_SELCHANGE && id == kToolTargetCombo && IsTargetCombo(id)) {
        ShowTargetColumnHeader(dialog, kToolTargetCombo, kToolHeaderEdit);
        return true;
    }
    // A variable or filter combo refills its list as it drops down; a combo
    // of columns has no list kind and is left alone.
    if (code == CBN_DROPDOWN && g_hosts.RefreshVariableCombo) g_hosts.RefreshVariableCombo(dialog, id);
    // Other combos are offered to the host as well, but the message still reaches the tool's
    // procedure.
    if (code == CBN_DROPDOWN && (id == kToolVariableCombo || id == kToolFilterCombo)) return true;
    result = FALSE;
    return false;
}

void InitDataToolDialog(HWND dialog, bool withCaption)
{
    // Sets the range back to one combo, so that a range left by an earlier dialog cannot be
    // refilled in this one.
    g_firstTarget = kToolTargetCombo;
    g_lastTarget = -1;
    if (withCaption && ToolOptions.Caption[0] != 0) SetWindowTextW(dialog, ToolOptions.Caption);
    // Tool templates differ in their controls, so each one is looked up before it is enhanced.
    for (int32_t id : {kToolHeaderEdit, kToolWholeNumberEdit, kToolFirstRealEdit, kToolSecondRealEdit})
        if (GetDlgItem(dialog, id)) EnhanceDialogEdit(dialog, id);
    if (GetDlgItem(dialog, kToolVariableCombo)) EnhanceExpressionCombo(dialog, kToolVariableCombo, 1, true);
    if (GetDlgItem(dialog, kToolFilterCombo)) EnhanceExpressionCombo(dialog, kToolFilterCombo, 2, true);
    if (GetDlgItem(dialog, kToolHelpButton)) InitHoverButton(dialog, 25, kToolHelpButton, 2);
}

// Call it after InitDataToolDialog, which would otherwise set the range back to the single target
// combo.
void SetDataToolTargetRange(HWND, int32_t firstId, int32_t lastId)
{
    g_firstTarget = firstId;
    g_lastTarget = lastId;
}

// Runs the checks whose bits are set, in a fixed order, and stops at the first failure:
// kCheckTarget with kCheckFilter is 1 + 4 = 5. Fields taken by earlier checks stay written while
// the dialog is open, and the next OK overwrites them.
bool CheckDataToolDialog(HWND dialog, uint32_t checks)
{
    if (checks & kCheckTarget) {
        const int32_t column = ChosenTargetColumn(dialog, kToolTargetCombo);
        if (column < 0) {
            AlertDialogItem(dialog, kToolTargetCombo, kToolAlertNoTarget, kToolTargetCombo);
            return false;
        }
        ToolOptions.TargetColumn = column;
        GetItemText(dialog, kToolHeaderEdit, ToolOptions.TargetHeader);
    }
    if (checks & kCheckVariable) {
        if (!CheckDataToolExpression(dialog, 1, kToolVariableCombo, false, kToolAlertNoVariable, ToolOptions.Variable))
            return false;
    }
    if (checks & kCheckFilter) {
        // An empty filter is allowed, so the fallback check never raises the alert passed here.
        if (!CheckDataToolExpression(dialog, 2, kToolFilterCombo, true, kToolAlertNoVariable, ToolOptions.Filter))
            return false;
    }
    // Last, so that a failed check above leaves the remembered switch as it was.
    if (checks & kCheckClearFirst) StoreCheck(dialog, kToolClearFirstCheck, g_switches.ClearColumnFirst);
    return true;
}

bool ReadToolReal(HWND dialog, int32_t controlId, double& value)
{
    if (GetDialogItemReal(dialog, controlId, value)) return true;
    AlertDialogItem(dialog, controlId, kToolAlertNotANumber, controlId);
    return false;
}

bool RunDataToolDialog(int32_t templateId, int32_t helpId, DLGPROC procedure)
{
    if (g_hosts.LoadOptions) g_hosts.LoadOptions(ToolOptions);
    // Copied after the load, so Cancel returns to the options as loaded and not to what memory
    // held before.
    g_beforeDialog = ToolOptions;
    SetHelpId(helpId);
    const int32_t answer = RunDialog(Owner(), procedure, templateId, 1, 0);
    // Any answer but 1 counts as Cancel.
    if (answer != 1) {
        ToolOptions = g_beforeDialog;
        return false;
    }
    DataToolCommandAccepted = true;
    // Set before the store, so that the stored section carries it too.
    ToolOptions.Used = 1;
    if (g_hosts.StoreOptions) g_hosts.StoreOptions(ToolOptions);
    return true;
}

DataToolRun::DataToolRun(bool rescanExtent)
{
    BeginLongOperation(-1, false);
    // Runs inside the long operation. Ask for it when the tool depends on LastUsedRow or
    // LastUsedColumn being current.
    if (rescanExtent) UpdateUsedExtent();
}

DataToolRun::~DataToolRun() { EndLongOperation(); }

bool DataToolRun::ReadVariable(int32_t vector, int32_t minimum, int32_t& count)
{
    // A missing service thus leaves 0. After a stopped or too short read count may be above 0
    // although the result is false, so callers must go by the result.
    count = 0;
    // The entry checked the services before its dialog opened.
    const DataToolStatistics& s = g_statistics;
    if (!s.ReadVariableByGroups || !s.GetWorkVector || !s.GetWorkRowNumbers) return false;
    // A stopped read is a cut sample: nothing is written from it.
    if (!g_statistics.ReadVariableByGroups(WideView(ToolOptions.Variable, kToolTextCapacity),
                                           WideView(ToolOptions.Filter, kToolTextCapacity), vector, count)) return false;
    if (count < minimum) {
        ShowErrorMessage(Owner(), kNoUsableDataMessage);
        return false;
    }
    return true;
}

bool DataToolRun::RecordUndo(int32_t firstColumn, int32_t lastColumn, int32_t lastRow)
{
    // First column, first row, last column, last row, then two unused zeros: column 3 down to row
    // 20 gives {3, 0, 3, 20, 0, 0}. Row 0 is included because the header changes too. Call this
    // before the first write, while the old cells are still there.
    const int32_t values[6] = {firstColumn, 0, lastColumn, lastRow, 0, 0};
    if (UndoJournal().RecordUndoStep(kUndoDataToolBlock, values)) return true;
    // Nothing of the change could be kept for undo: none is offered.
    const int32_t none[6] = {};
    UndoJournal().RecordUndoStep(kUndoReset, none);
    return false;
}

void DataToolRun::PrepareColumn(int32_t column, WideView header, bool clear)
{
    // The clearing must precede the header, or it would take the new header away. Without clear
    // the cells below row 0 stay, and the tool overwrites only those it writes.
    if (clear) ClearColumn(true, column);
    if (header.length() == 0) {
        ClearCell(column, 0);
        return;
    }
    FixedString<kToolTextCapacity> text;
    CopyString(text, header);
    SetCellText(column, 0, text);
}

// Belongs after the last write, so that the refresh shows the finished column. The constant true
// lets a tool return this call as its own result.
bool DataToolRun::Finish()
{
    BumpChangeCounter();
    DocumentHooks().SetDocumentModified(true);
    RefreshDataWindow();
    return true;
}

bool AskTargetColumn(WideView caption, int32_t helpId, int32_t& column, WideSpan header, bool offerClear,
                     bool& clear)
{
    // Taken before the proposal is written, so Cancel also removes the caption, the proposal and
    // the clear settings from the record. The caller's column, header and clear then stay
    // untouched.
    g_beforeDialog = ToolOptions;
    SetHelpId(helpId);
    CopyString(ToolOptions.Caption, caption);
    ToolOptions.TargetColumn = column;
    CopyString(ToolOptions.TargetHeader, header);
    // The header is kept twice: OK overwrites TargetHeader with the typed text, while
    // ProposedHeader stays for AskColumnChosen to fall back on.
    CopyString(ToolOptions.ProposedHeader, header);
    ToolOptions.OfferClear = offerClear ? 1 : 0;
    ToolOptions.Clear = clear ? 1 : 0;
    const int32_t answer = RunDialog(Owner(), AskTargetColumnProc, kAskTemplate, 1, 0);
    g_nextCheckText = g_nextCheckLabel = 0;
    if (answer != 1) {
        ToolOptions = g_beforeDialog;
        return false;
    }
    column = ToolOptions.TargetColumn;
    CopyString(header, ToolOptions.TargetHeader);
    clear = ToolOptions.Clear != 0;
    return true;
}

void SetDataToolStatistics(const DataToolStatistics& services) { gStatisticsRecord.Set(services); }
bool IsDataToolStatisticsFilled() { return gStatisticsRecord.IsFilled(); }
// Call it directly before AskTargetColumn. The texts appear only when that call offers the clear
// box, and the user's answer comes back through its clear argument.
void SetNextAskTargetCheckText(uint32_t checkId, uint32_t labelId)
{
    g_nextCheckText = checkId;
    g_nextCheckLabel = labelId;
}
const DataToolStatistics& DataToolStatisticsRecord() { return g_statistics; }

// Call it before the dialog opens, with the needs joined by |. kNeedRead | kNeedSort is 3 and
// tests four entries; one missing entry is enough for the notice and false. Needs of 0 always
// pass.
bool DataToolStatisticsReady(uint32_t needs, uint32_t titleStringId)
{
    const DataToolStatistics& s = g_statistics;
    bool ready = true;
    if (needs & kNeedRead) ready = ready && s.ReadVariableByGroups && s.GetWorkVector && s.GetWorkRowNumbers;
    if (needs & kNeedSort) ready = ready && s.SortWorkVector;
    if (needs & kNeedPairSort) ready = ready && s.SortWorkVectorPairValuesOnly;
    if (needs & kNeedPercentile) ready = ready && s.WorkVectorPercentile;
    if (needs & kNeedBoxCox) ready = ready && s.EstimateBoxCoxLambda;
    if (needs & kNeedRowCopy) ready = ready && s.SaveRowNumbers && s.RestoreRowNumbers;
    if (needs & kNeedGroupBytes) ready = ready && s.GetWorkGroupBytes;
    if (ready) return true;
    NameString title;
    LoadUiString(titleStringId, title);
    ShowNotAvailableYet(title);
    return false;
}

void SetDataToolHosts(const DataToolHosts& hosts) { gHostsRecord.Set(hosts); }
bool IsDataToolHostsFilled() { return gHostsRecord.IsFilled(); }
const DataToolHosts& DataToolHostsRecord() { return g_hosts; }
