// The frame's commands on the document's file: New, Open, the recent
// files, Save, Save as, Export and Merge, and the list of the 20 most
// recent files that the File menu shows. The formats themselves belong to
// the document file (app/document) and to the worksheet's dispatch by file
// type (app/worksheet/file_dispatch); the names are chosen in RunFileDialog.
//
// Only the program's own format (.qv1) becomes the document's file: a save
// or save as to any other type writes that file and nothing more, so the
// document keeps its name, its file and its modified flag, and closing it
// still asks, since notes, analyses and formulas live only in a .qv1.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// Whether the data window opens after a document was opened (an option of
// the options file, on until that file is read).
extern bool ShowDataWindowAfterOpen;
// The file type Export proposes: the type last exported to (not kept in
// the options file; a new run starts from the own format).
extern int32_t RememberedExportType;

// Empties the document: with ask, the save question first (false: nothing
// happens); with showDataWindow the data window opens on the new sheet.
void NewDocument(bool ask, bool showDataWindow);
// Opens the file by the type of its extension: the program's own format
// becomes the document, a foreign one is imported into an emptied sheet.
// On success the document is named after the path, unmodified, the caption
// shows it and it heads the recent files. False when the file could not be
// read (its reader has said why): a sheet emptied on the way stays
// untitled, so that no Save writes it over the file it replaced.
bool OpenDocumentByPath(WideView path);
// File > Open: the save question, the Open dialog on the remembered filter,
// then OpenDocumentByPath.
void RunOpenCommand();
// A File menu recent-file command (slot 0..19): the save question, then
// the slot's file; an empty slot does nothing.
void OpenRecentFile(int32_t slot);
// Save (false, false), Save as (false, true), Export (true, true). Save of
// a document with its own file writes it in place; otherwise the dialog
// asks for a name and comes back while the chosen type cannot hold the
// sheet. True when the file was written.
bool SaveOrExportDocument(bool exportFile, bool askName);
// File > Merge (mode 1 over the cells, 2 below the used rows, 3 right of
// the used columns): a .qv1 file picked in the merge dialog goes into the
// worksheet. True when it was merged.
bool RunMergeCommand(int32_t mode);
// Opens or shows the data window of the document.
void ShowDocumentDataWindow();
// Puts the path first in the recent files: an entry spelt exactly so moves
// up (on Linux two spellings are two files), a new one pushes the others
// down and the 20th out. The list is written to the settings key.
void AddRecentFile(WideView path);
// Moves one entry (1..19) to slot 0, the ones above it one down.
void MoveRecentFileToTop(int32_t slot);
// The caption, the broadcast to the modeless dialogs and document windows,
// the data window when asked, the command states and the navigator.
void RefreshAfterDocumentChange(bool showDataWindow);
// The filter index of the save and export dialogs (kinds 2 and 8) for a
// DataFileType: its own filter, the own format's (1) for a type without.
uint32_t SaveFilterForFileType(int32_t type);
