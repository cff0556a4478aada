// The "Scripts" pane of the script window: a one-column report list view of
// the script files ("*.qvrs") of the scripts folder, filled once when the
// window is made, each row owning a ScriptFileItem. The rows come in the
// reverse of the order the directory search delivers the files; saving a
// script under a new name adds a row at the top (a name may then appear
// twice). A double click opens the row's script in the editor; the pane's
// menu opens or deletes the selected rows, and so does the Delete key.
//
// Deleting asks once (naming the file, or giving the count when several
// are selected); a file that cannot be deleted keeps its row and its tab,
// and the user is told. A row whose folder and name make a path longer
// than 260 characters opens nothing and says so: no cut path is ever
// opened or deleted.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/base/bounded_strings.h"
#include "platform/user.h"

struct ScriptFileItem {
    // Ends with a separator.
    WCHAR folder[kPathCapacity + 1];
    // With its extension, as the row shows it.
    WCHAR fileName[kNameCapacity];
};

constexpr std::u16string_view kScriptFilePattern = u"*.qvrs";

// The list (control id 1) as a child of the parent with its client size,
// filled from the scripts folder; null when it could not be made.
HWND CreateScriptFileList(HWND parent, WideView title);
HWND ScriptFileList();
void FillScriptFileList(int32_t columnWidth);
// A new row at the top with copies of both (cut to their widths).
void AddScriptFileItem(WideView folder, WideView fileName);
// The row's path; false (the path empty) when it would not fit 260
// characters or the row has no item.
bool ListedScriptPath(int32_t row, WideSpan path);
// A row below 0 opens nothing.
void OpenListedScript(int32_t row);
void OpenSelectedScripts();
// Deletes the row's file, closes its tab (asking to save a modified
// script) and removes the row; false, with the row kept and the user told,
// when the file could not be deleted. No question of its own.
bool DeleteListedScript(int32_t row);
// One question for the selected rows, then DeleteListedScript of each.
void DeleteSelectedScripts();
void SelectAllScriptFiles();
// The list's deletion notice: frees the row's item.
void FreeScriptFileItem(LPARAM item);
void AddScriptFileColumn(uint32_t headingId, int32_t column, int32_t width);
int32_t SelectedScriptFileCount();

LRESULT CALLBACK ScriptFileListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Start-up: no list.
void InitScriptFileListModule();
