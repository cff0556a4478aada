#include "app/worksheet/document_hooks.h"

#include "app/base/service_record.h"
#include "platform/user.h"

HWND WorksheetMdiClient = nullptr;
// While this is null, ShowGridContextMenu makes the data window the owner of its menu instead.
HWND WorksheetMainWindow = nullptr;

namespace {

void NoModified(bool) {}
void NoSync(WideView, int32_t) {}
void NoClearList(int32_t) {}
bool NoColumnNames(bool) { return true; }
void Nothing() {}
void NoTitle(bool) {}
// Ends the text at position 0, so the caller does not read whatever its buffer held before.
void NoExpression(WideSpan text) { text.terminate(0); }
int32_t NoColumnType(WideView) { return 0; }

// The entries are matched by position, so their order must follow the members of
// WorksheetDocumentHooks. A trailing member without an entry here would be null, and Keep would
// then have only null to put in.
constexpr WorksheetDocumentHooks kNoDocument = {
    NoModified, NoSync,  NoClearList, NoColumnNames, Nothing, Nothing,     Nothing, NoTitle,
    Nothing,    Nothing, Nothing,     Nothing,       NoExpression, Nothing, NoColumnType,
};

template <typename F>
void Keep(F& entry, F standIn)
{
    if (entry == nullptr) entry = standIn;
}

// A missing entry keeps the harmless stand-in.
void CompleteHooks(WorksheetDocumentHooks& hooks)
{
    Keep(hooks.SetDocumentModified, kNoDocument.SetDocumentModified);
    Keep(hooks.SyncVariableWithColumn, kNoDocument.SyncVariableWithColumn);
    Keep(hooks.ClearVariablesList, kNoDocument.ClearVariablesList);
    Keep(hooks.AddColumnNamesToVariables, kNoDocument.AddColumnNamesToVariables);
    Keep(hooks.ClearSelection, kNoDocument.ClearSelection);
    Keep(hooks.CloseAllNotes, kNoDocument.CloseAllNotes);
    Keep(hooks.RebuildNavigator, kNoDocument.RebuildNavigator);
    Keep(hooks.UpdateDocumentTitle, kNoDocument.UpdateDocumentTitle);
    Keep(hooks.FreeGraphObjects, kNoDocument.FreeGraphObjects);
    Keep(hooks.FreeCellFormulaCache, kNoDocument.FreeCellFormulaCache);
    Keep(hooks.DiscardMatchingSettings, kNoDocument.DiscardMatchingSettings);
    Keep(hooks.ResetDocumentRecord, kNoDocument.ResetDocumentRecord);
    Keep(hooks.GetCaseIdentificationExpression, kNoDocument.GetCaseIdentificationExpression);
    Keep(hooks.ShowDataWindow, kNoDocument.ShowDataWindow);
    Keep(hooks.GetColumnTypeByName, kNoDocument.GetColumnTypeByName);
}

// constinit demands constant initialisation, so the record exists before dynamic initialisers in
// other files run.
constinit ServiceRecord<WorksheetDocumentHooks> gHooksRecord(kNoDocument, CompleteHooks);
constinit const WorksheetDocumentHooks& gHooks = gHooksRecord.Get();

// False means that nothing was recorded. DeleteCellContents ignores this result, so the cells are
// cleared even with no journal. The array must have exactly six values; OpenUndoStep pads its four
// with two zeros.
bool CannotRecordStep(int32_t, const int32_t (&)[6]) { return false; }
bool CannotRecordCell(int32_t, int32_t) { return false; }
bool CannotRecordFormula(int32_t, int32_t, uint16_t, const uint8_t*, uint16_t) { return false; }

constexpr WorksheetUndoJournal kNoJournal = {CannotRecordStep, CannotRecordCell,
                                             CannotRecordFormula, Nothing};
void CompleteJournal(WorksheetUndoJournal& journal)
{
    Keep(journal.RecordUndoStep, kNoJournal.RecordUndoStep);
    Keep(journal.RecordCellForUndo, kNoJournal.RecordCellForUndo);
    Keep(journal.RecordFormulaForUndo, kNoJournal.RecordFormulaForUndo);
    Keep(journal.DropNewestUndoStep, kNoJournal.DropNewestUndoStep);
}

constinit ServiceRecord<WorksheetUndoJournal> gJournalRecord(kNoJournal, CompleteJournal);
constinit const WorksheetUndoJournal& gJournal = gJournalRecord.Get();

} // namespace

void SetWorksheetDocumentHooks(const WorksheetDocumentHooks& hooks) { gHooksRecord.Set(hooks); }

bool IsWorksheetDocumentHooksFilled() { return gHooksRecord.IsFilled(); }

const WorksheetDocumentHooks& DocumentHooks() { return gHooksRecord.Get(); }

void SetWorksheetUndoJournal(const WorksheetUndoJournal& journal) { gJournalRecord.Set(journal); }

bool IsWorksheetUndoJournalFilled() { return gJournalRecord.IsFilled(); }

const WorksheetUndoJournal& UndoJournal() { return gJournalRecord.Get(); }

void BroadcastToMdiChildren(UINT message, WPARAM wParam)
{
    if (WorksheetMdiClient == nullptr || !IsWindow(WorksheetMdiClient)) return;
    // Each child's successor is taken before the child hears the message, so
    // a child that closes itself does not end the walk.
    HWND child = GetWindow(WorksheetMdiClient, GW_CHILD);
    while (child != nullptr) {
        HWND next = GetWindow(child, GW_HWNDNEXT);
        // SendMessageW returns only after the child has handled the message, so the children react
        // one after another.
        SendMessageW(child, message, wParam, 0);
        child = next;
    }
}

// A result of 0 can mean no client window, no active child, or the child's own answer of 0.
LRESULT SendToActiveMdiChild(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (WorksheetMdiClient == nullptr || !IsWindow(WorksheetMdiClient)) return 0;
    HWND active = reinterpret_cast<HWND>(SendMessageW(WorksheetMdiClient, WM_MDIGETACTIVE, 0, 0));
    if (active == nullptr) return 0;
    return SendMessageW(active, message, wParam, lParam);
}
