// The data tools: the menu commands that create a worksheet column (or
// fill a chosen one) from a dialog. What they share lives here: their work
// record, the five remembered switches, the target-column lists, the common
// dialog protocol and checks, the one run sequence (long operation, one undo
// step, the writes, change counter, modified flag, refresh) and
// AskTargetColumn, the dialog with which the procedures choose a column for
// values they save into the sheet. Each tool's dialog and computation lives
// in a module of its own (random_column, ...).
//
// The work record is the data tools' section of the procedure options: a
// tool loads it from there before its dialog opens and stores it back when
// the dialog is accepted, so that the snapshot of a recent command carries
// it. The loading and storing are lent by the document (DataToolHosts), and
// while they are not lent the record simply stays in memory.
//
// Every tool runs on the one thread: its dialog is modal, its computation
// polls the messages only through the long-operation throttle and does not
// stop on Esc, except for a read of the variable, which does stop and then
// changes nothing.
#pragma once

#include "app/base/messages.h"

#include <cfloat>
#include <cstdint>

#include "app/base/bounded_strings.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog.h"
#include "platform/types.h"

// "Not set" in the record's fields; the dialogs show them as empty boxes.
constexpr int32_t kToolMissingInt = 2147483647;
constexpr double kToolMissingReal = DBL_MAX;

// Text fields: 263 units and a terminator; 63 for the short ones.
constexpr uint32_t kToolTextCapacity = 264;
constexpr uint32_t kToolShortTextCapacity = 64;
constexpr int32_t kDataToolRuleCount = 7;
constexpr int32_t kStackTargetCount = 3;

// Rule operators; kRuleNone for a rule that is not used.
constexpr int32_t kRuleNone = -1;
constexpr int32_t kRuleEqual = 0;
constexpr int32_t kRuleLess = 1;
constexpr int32_t kRuleLessOrEqual = 2;
constexpr int32_t kRuleGreater = 3;
constexpr int32_t kRuleGreaterOrEqual = 4;
constexpr int32_t kRuleNotEqual = 5;

// One rule of the user-defined groups.
struct DataToolRule {
    double Value;                             // the value text read as a number
    WCHAR Expression[kToolTextCapacity];
    WCHAR ValueText[kToolShortTextCapacity];
    WCHAR CodeText[kToolShortTextCapacity];
    int32_t Operator;                         // kRuleNone..kRuleNotEqual
    uint8_t ValueIsNumber;
};

// The work record of every data-tool dialog, field for field the section
// of the procedure options (its order is the section's).
struct DataToolOptions {
    uint8_t Used;         // set once a tool's dialog was accepted
    int32_t TargetColumn; // 0-based
    WCHAR TargetHeader[kToolTextCapacity];
    int32_t StackTargets[kStackTargetCount]; // identifier, source, value columns
    WCHAR StackHeaders[kStackTargetCount][kToolTextCapacity];
    // 1 mean or minimum, 2 standard deviation or maximum, 3 reference mean
    // or power, 4 reference standard deviation or shift.
    double Parameters[4];
    int32_t GroupCount;
    int32_t ValueCount;
    uint8_t OfferClear;
    uint8_t Clear;
    uint8_t UseReferenceValues;
    WCHAR ProposedHeader[kToolTextCapacity];
    WCHAR Caption[kToolTextCapacity];
    WCHAR Variable[kToolTextCapacity];
    WCHAR Filter[kToolTextCapacity];
    WCHAR OtherCode[kToolShortTextCapacity];
    DataToolRule Rules[kDataToolRuleCount];
};

// The one work record of the run.
extern DataToolOptions ToolOptions;

// Start-up values: counts and parameters not set, no reference values,
// variable and filter empty, every rule unused with empty texts; stored
// into the procedure options when their link is lent.
void ResetDataToolOptions();
// Module start-up: ResetDataToolOptions.
void InitDataToolsModule();

// The five remembered switches. They are options of the options file; the
// program's wiring points them at the options area, and until then (tests)
// they are this module's own, with their defaults.
struct DataToolSwitchSources {
    uint8_t* EmptyColumnsOnly;     // default 1
    int32_t* RandomValuesKind;     // 0 normal, 1 uniform; default 0
    uint8_t* ClearColumnFirst;     // default 1
    uint8_t* PowerBoxCoxForm;      // default 0
    uint8_t* StackNumbersFromNames; // default 0
};
void BindDataToolSwitches(const DataToolSwitchSources& sources);
// The switches in effect (never null).
const DataToolSwitchSources& DataToolSwitches();

// Set by a tool as soon as its dialog is accepted and cleared when a tool
// entry starts; the dispatcher files the command only when it is set.
extern bool DataToolCommandAccepted;

// --- Controls shared by the tool dialogs ---------------------------------
constexpr int32_t kToolTargetCombo = IDC_TOOL_TARGET;
constexpr int32_t kToolHeaderEdit = IDC_TOOL_HEADER;
constexpr int32_t kToolEmptyOnlyCheck = IDC_TOOL_EMPTY_ONLY;
constexpr int32_t kToolClearFirstCheck = IDC_TOOL_CLEAR_FIRST;
constexpr int32_t kToolVariableCombo = IDC_TOOL_VARIABLE;
constexpr int32_t kToolFilterCombo = IDC_TOOL_FILTER;
constexpr int32_t kToolWholeNumberEdit = IDC_TOOL_WHOLE_NUMBER;
constexpr int32_t kToolFirstRealEdit = IDC_TOOL_FIRST_REAL;
constexpr int32_t kToolSecondRealEdit = IDC_TOOL_SECOND_REAL;
constexpr int32_t kToolFirstChoice = IDC_TOOL_FIRST_CHOICE;
constexpr int32_t kToolSecondChoice = IDC_TOOL_SECOND_CHOICE;
constexpr int32_t kToolClearLabel = IDC_TOOL_CLEAR_LABEL;
constexpr int32_t kToolHelpButton = IDC_DIALOG_HELP;
// The alerts the common checks show: no target column, no variable (a
// message number of the program's table), a box that holds no number.
constexpr int32_t kToolAlertNoTarget = IDS_TOOL_NO_TARGET;
constexpr int32_t kToolAlertNoVariable = 238;
constexpr int32_t kToolAlertNotANumber = IDS_ERROR_240;
// The program error of too few values (message 807).
// The undo operation of a block of cells written by a data tool.
constexpr int32_t kUndoDataToolBlock = 2;
// The dialog-position slot every tool dialog shares.
constexpr int32_t kDataToolDialogSlot = 44;

// Fills the target combo boxes firstId..lastId (lastId -1: only firstId)
// with the columns that may be written: every column, or with emptyOnly
// the empty columns inside the used extent and every column right of it.
// An entry is the column's letters, and for a column with a header a
// blank and the header's label in parentheses. Without the filter every
// box selects its first entry; with it the i-th box its i-th entry.
void FillTargetColumnCombos(HWND dialog, int32_t firstId, int32_t lastId, bool emptyOnly);
// The column named by a combo box text (its letters before the first
// character below 'A'); -1 for an empty or malformed text.
int32_t TargetColumnOfText(WideView text);
// The column chosen in the combo (-1 when none).
int32_t ChosenTargetColumn(HWND dialog, int32_t comboId);
// Takes the combo's column into ToolOptions.TargetColumn and shows that
// column's header in the edit box (empty for no column).
void ShowTargetColumnHeader(HWND dialog, int32_t comboId, int32_t editId);

// The variable and filter combo boxes (kind 1 variable, 2 filter): the
// procedure dialogs' combos when the hosts lend them; otherwise the text is
// limited to 254 characters and set, and the lists stay empty.
void InitToolVariableCombo(HWND dialog, int32_t kind, int32_t controlId, WideView text);
// Refills a variable or filter combo's list under the pattern its text
// holds, as it drops down; nothing without the procedure dialogs' combos
// or for a combo without a list kind.
void RefreshToolVariableCombo(HWND dialog, int32_t controlId);

// --- The dialog protocol --------------------------------------------------
// What a tool's dialog procedure does first: the common message handling
// (position, help, target selection, the empty-only check box, the variable
// combos' drop-down, Cancel, resizing, painting). True when the message is
// done, with the procedure's result; the tool handles the rest (its own
// WM_INITDIALOG after InitDataToolDialog, OK, its own controls).
bool RouteDataToolMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
// The common set-up of WM_INITDIALOG: the caption when ToolOptions holds
// one and withCaption is set, edits and combos enhanced, the Help button a
// hover button. The tool fills its lists and fields itself.
void InitDataToolDialog(HWND dialog, bool withCaption);
// Refills the target list(s) after the empty-only check box changed; the
// range of target combos the dialog has (lastId -1: one).
void SetDataToolTargetRange(HWND dialog, int32_t firstId, int32_t lastId);

// The common checks on OK, in order, for the controls the dialog has:
// a target chosen (alert 2906) and its header taken, the variable (not
// empty, alert 238) and the filter checked as expressions. False when one
// failed: its alert is shown and the dialog stays open.
enum DataToolCheck : uint32_t {
    kCheckTarget = 1u << 0,
    kCheckVariable = 1u << 1,
    kCheckFilter = 1u << 2,
    kCheckClearFirst = 1u << 3, // 7041 into ClearColumnFirst
};
bool CheckDataToolDialog(HWND dialog, uint32_t checks);
// One expression field (kind 1 variable, 2 filter) checked through the
// document's check, or while it is not lent, trimmed and, unless allowed,
// not empty (alert). The text goes into text; false after the alert.
bool CheckDataToolExpression(HWND dialog, int32_t kind, int32_t controlId, bool allowEmpty, int32_t alertId,
                             WideSpan text);
// A real box: the number, or alert 826 on it and false.
bool ReadToolReal(HWND dialog, int32_t controlId, double& value);

// Runs a tool's dialog under the main window: makes the help id current,
// loads ToolOptions, runs the template; on OK sets DataToolCommandAccepted
// and Used and stores ToolOptions. True when OK was accepted.
bool RunDataToolDialog(int32_t templateId, int32_t helpId, DLGPROC procedure);

// --- The run sequence -----------------------------------------------------
// One run of a tool after its dialog was accepted. The long operation
// begins with the object and ends on every way out, with the arrow cursor;
// the writes follow one undo step.
class DataToolRun {
public:
    // Brings the used extent up to date first when asked.
    explicit DataToolRun(bool rescanExtent);
    ~DataToolRun();
    DataToolRun(const DataToolRun&) = delete;
    DataToolRun& operator=(const DataToolRun&) = delete;

    // Reads ToolOptions' variable under its filter into elements 1..count
    // of the work vector (the rows in the work row numbers). False, with
    // nothing changed, when the read was stopped (Esc), when fewer than
    // minimum values were read (message 807) or when the statistics
    // support is not lent (box 29001).
    bool ReadVariable(int32_t vector, int32_t minimum, int32_t& count);
    // The undo step of the columns, rows 0 to lastRow. False when the
    // journal could not record it: the journal is then reset, so that no
    // half of the change is offered for undo, and the tool goes on.
    bool RecordUndo(int32_t firstColumn, int32_t lastColumn, int32_t lastRow);
    // Empties the column with its properties when asked and writes the
    // header into row 0 (an empty header clears it).
    void PrepareColumn(int32_t column, WideView header, bool clear);
    // Change counter, modified flag, refresh; true.
    bool Finish();
};

// The dialog of the procedures: choose a column and its header for values
// they save. caption becomes the title and helpId the current help id;
// column and header are the proposal and, when OK is accepted, the choice;
// clear tells the state of the clear check box, shown only with offerClear.
bool AskTargetColumn(WideView caption, int32_t helpId, int32_t& column, WideSpan header, bool offerClear,
                     bool& clear);
// The next AskTargetColumn shows these interface strings as the check box
// and its label in place of the clear choice (the report links ask there
// whether to standardise); used once, 0 for the clear choice.
void SetNextAskTargetCheckText(uint32_t checkId, uint32_t labelId);
