// Stand-ins for the document's modules that are not built yet. The
// modified flags and the recent-commands list already work (the list keeps
// no snapshots of the procedure options: there are none yet); opening and
// saving a document answer false after telling the user that they are not
// there yet. Each goes when its module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

void InitUndoJournalModule();
void InitProcedureOptionsModule();
void InitRecentCommandsModule();
void InitVariablesListModule();
void InitSelectionModule();
void InitModifiedFlagsModule();
void InitDocumentFileModule();
void InitNotesModule();

// Modified flags: the data's and the notes'.
void SetDocumentModified(bool modified);
bool IsDataModified();
void SetNotesModified(bool modified);
bool AreNotesModified();
// Recomputes the document's modified state from the two flags; the Save
// button that shows it is not built yet.
void UpdateModifiedIndicator();
bool IsDocumentModified();

// The recent-commands list: 15 slots, slot 0 the newest.
constexpr uint32_t kRecentCommandSlots = 15;
void PushRecentCommand(int32_t code, int32_t argument, bool noSnapshot);
bool GetRecentCommand(uint32_t index, int32_t& code, int32_t& argument);
void ClearRecentCommands();
// There are no snapshots to restore.
void RestoreRecentCommandOptions(int32_t code);

// The document file: not built yet. Opening and saving show interface
// string IDS_NOT_AVAILABLE_YET and answer false.
bool OpenDocumentFile(WideView path);
bool SaveDocument(bool recoveryMode, WideView path);
bool WriteDocumentFile(WideView path);
void CloseDocumentFile();
// Deletes the file named as this instance's recovery copy (when there is
// one) and forgets the name.
void DeleteRecoveryFile();
// The file's data-window-open flag as the last read restored it.
bool RestoredDataWindowOpen();
bool RestoredDocumentModified();
extern bool DocumentHasOwnFile;
// This instance's recovery copy: written by the recovery save, and the copy
// a restart loaded; empty when there is none.
extern WCHAR RecoveryFileName[kPathCapacity + 1];

// The windows of the document: not built yet, they do nothing.
void CloseAllNotes();
void KeepOnlyClipboardText();
void UpdateDocumentTitle(bool renew);
void SetCommandStatesForWindow(intptr_t windowOrKind, bool flag, bool third);
void ApplyCommandStates(bool force);
void ShowStartupDialog();
void InitUserWorkFolder();
void EditVariablesOrFiltersList(int32_t kind);
HWND GetLastActiveWindow();

// Sends the message to every direct child window of the parent.
void EnumMdiChildren(HWND parent, UINT message, WPARAM wParam);
// The answer of the MDI client's active child; 0 without sending when there
// is no child (or no client).
LRESULT SendToActiveChild(UINT message, WPARAM wParam, LPARAM lParam);
// The MDI client the two above talk to; set by the frame when it makes it.
void SetDocumentMdiClient(HWND client);
