// What the worksheet asks of the document, the undo journal and the windows
// above it. The program's wiring fills these at start-up with the
// document's; a hook left out does nothing (the lists stay as they are, the
// column names are taken as added, there is no case identification and no
// column type by name), and while the undo journal is empty it answers that
// it cannot record, so nothing is offered for undo.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

struct WorksheetDocumentHooks {
    void (*SetDocumentModified)(bool modified);
    // After a column's name changed or was removed.
    void (*SyncVariableWithColumn)(WideView oldName, int32_t column);
    // 1 the named variables, 2 the named filters.
    void (*ClearVariablesList)(int32_t kind);
    bool (*AddColumnNamesToVariables)(bool ask);
    void (*ClearSelection)();
    void (*CloseAllNotes)();
    void (*RebuildNavigator)();
    void (*UpdateDocumentTitle)(bool flag);
    void (*FreeGraphObjects)();
    void (*FreeCellFormulaCache)();
    void (*DiscardMatchingSettings)();
    // The per-document record: no file of its own, the document's times,
    // author, texts and case identification emptied, the data window's
    // editing flag off and its split position 100 without split.
    void (*ResetDocumentRecord)();
    // The case identification expression of the document (empty: none).
    void (*GetCaseIdentificationExpression)(WideSpan text);
    // The data window for the document, shown without resetting its view.
    void (*ShowDataWindow)();
    // The data type of the column of that name; 0 when there is none.
    int32_t (*GetColumnTypeByName)(WideView name);
};
void SetWorksheetDocumentHooks(const WorksheetDocumentHooks& hooks);
bool IsWorksheetDocumentHooksFilled();
const WorksheetDocumentHooks& DocumentHooks();

// Undo operation codes of the worksheet.
constexpr int32_t kUndoReset = 0;
constexpr int32_t kUndoSortRows = 18;

struct WorksheetUndoJournal {
    // Opens a step; false when it cannot record.
    bool (*RecordUndoStep)(int32_t operation, const int32_t (&values)[6]);
    bool (*RecordCellForUndo)(int32_t column, int32_t row);
    bool (*RecordFormulaForUndo)(int32_t column, int32_t row, uint16_t attributes,
                                 const uint8_t* code, uint16_t length);
    // Drops the newest step without undoing it: the operation it recorded
    // was taken back whole.
    void (*DropNewestUndoStep)();
};
void SetWorksheetUndoJournal(const WorksheetUndoJournal& journal);
bool IsWorksheetUndoJournalFilled();
const WorksheetUndoJournal& UndoJournal();

// The frame's MDI client, whose children hear the document-wide broadcasts,
// and the main window that owns the worksheet's messages; set by the frame.
extern HWND WorksheetMdiClient;
extern HWND WorksheetMainWindow;

// Document-wide broadcasts to every MDI child.
constexpr UINT kMessageDocumentOpened = 32771;
constexpr UINT kMessageWorksheetClearing = 32796;
constexpr UINT kMessageShowCase = 32807;
// Sends the message to every direct child of the MDI client.
void BroadcastToMdiChildren(UINT message, WPARAM wParam);
// Sends to the active MDI child; 0 when there is none.
LRESULT SendToActiveMdiChild(UINT message, WPARAM wParam, LPARAM lParam);
