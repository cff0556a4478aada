#include "app/worksheet/document_hooks.h"

#include "platform/user.h"

HWND WorksheetMdiClient = nullptr;
HWND WorksheetMainWindow = nullptr;

namespace {

void NoModified(bool) {}
void NoSync(WideView, int32_t) {}
void NoClearList(int32_t) {}
bool NoColumnNames(bool) { return true; }
void Nothing() {}
void NoTitle(bool) {}
void NoExpression(WideSpan text) { text.terminate(0); }
int32_t NoColumnType(WideView) { return 0; }

constexpr WorksheetDocumentHooks kNoDocument = {
    NoModified, NoSync,  NoClearList, NoColumnNames, Nothing, Nothing,     Nothing, NoTitle,
    Nothing,    Nothing, Nothing,     Nothing,       NoExpression, Nothing, NoColumnType,
};
WorksheetDocumentHooks gHooks = kNoDocument;

bool CannotRecordStep(int32_t, const int32_t (&)[6]) { return false; }
bool CannotRecordCell(int32_t, int32_t) { return false; }
bool CannotRecordFormula(int32_t, int32_t, uint16_t, const uint8_t*, uint16_t) { return false; }

constexpr WorksheetUndoJournal kNoJournal = {CannotRecordStep, CannotRecordCell,
                                             CannotRecordFormula};
WorksheetUndoJournal gJournal = kNoJournal;

// A missing entry keeps the harmless default.
template <typename F>
void Fill(F& target, F source, F fallback)
{
    target = source != nullptr ? source : fallback;
}

} // namespace

void SetWorksheetDocumentHooks(const WorksheetDocumentHooks& hooks)
{
    Fill(gHooks.SetDocumentModified, hooks.SetDocumentModified, kNoDocument.SetDocumentModified);
    Fill(gHooks.SyncVariableWithColumn, hooks.SyncVariableWithColumn,
         kNoDocument.SyncVariableWithColumn);
    Fill(gHooks.ClearVariablesList, hooks.ClearVariablesList, kNoDocument.ClearVariablesList);
    Fill(gHooks.AddColumnNamesToVariables, hooks.AddColumnNamesToVariables,
         kNoDocument.AddColumnNamesToVariables);
    Fill(gHooks.ClearSelection, hooks.ClearSelection, kNoDocument.ClearSelection);
    Fill(gHooks.CloseAllNotes, hooks.CloseAllNotes, kNoDocument.CloseAllNotes);
    Fill(gHooks.RebuildNavigator, hooks.RebuildNavigator, kNoDocument.RebuildNavigator);
    Fill(gHooks.UpdateDocumentTitle, hooks.UpdateDocumentTitle, kNoDocument.UpdateDocumentTitle);
    Fill(gHooks.FreeGraphObjects, hooks.FreeGraphObjects, kNoDocument.FreeGraphObjects);
    Fill(gHooks.FreeCellFormulaCache, hooks.FreeCellFormulaCache,
         kNoDocument.FreeCellFormulaCache);
    Fill(gHooks.DiscardMatchingSettings, hooks.DiscardMatchingSettings,
         kNoDocument.DiscardMatchingSettings);
    Fill(gHooks.ResetDocumentRecord, hooks.ResetDocumentRecord, kNoDocument.ResetDocumentRecord);
    Fill(gHooks.GetCaseIdentificationExpression, hooks.GetCaseIdentificationExpression,
         kNoDocument.GetCaseIdentificationExpression);
    Fill(gHooks.ShowDataWindow, hooks.ShowDataWindow, kNoDocument.ShowDataWindow);
    Fill(gHooks.GetColumnTypeByName, hooks.GetColumnTypeByName, kNoDocument.GetColumnTypeByName);
}

const WorksheetDocumentHooks& DocumentHooks() { return gHooks; }

void SetWorksheetUndoJournal(const WorksheetUndoJournal& journal)
{
    Fill(gJournal.RecordUndoStep, journal.RecordUndoStep, kNoJournal.RecordUndoStep);
    Fill(gJournal.RecordCellForUndo, journal.RecordCellForUndo, kNoJournal.RecordCellForUndo);
    Fill(gJournal.RecordFormulaForUndo, journal.RecordFormulaForUndo,
         kNoJournal.RecordFormulaForUndo);
}

const WorksheetUndoJournal& UndoJournal() { return gJournal; }

void BroadcastToMdiChildren(UINT message, WPARAM wParam)
{
    if (WorksheetMdiClient == nullptr || !IsWindow(WorksheetMdiClient)) return;
    // Each child's successor is taken before the child hears the message, so
    // a child that closes itself does not end the walk.
    HWND child = GetWindow(WorksheetMdiClient, GW_CHILD);
    while (child != nullptr) {
        HWND next = GetWindow(child, GW_HWNDNEXT);
        SendMessageW(child, message, wParam, 0);
        child = next;
    }
}

LRESULT SendToActiveMdiChild(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (WorksheetMdiClient == nullptr || !IsWindow(WorksheetMdiClient)) return 0;
    HWND active = reinterpret_cast<HWND>(SendMessageW(WorksheetMdiClient, WM_MDIGETACTIVE, 0, 0));
    if (active == nullptr) return 0;
    return SendMessageW(active, message, wParam, lParam);
}
