// The workspace list of the script window: a two-column report list view
// (name, value) with one row per workspace variable, newest at the top.
// Each row carries an identifier as its application value; a variable
// keeps the identifier of its row, so that its value column follows every
// change of the variable. While no list view exists (the script window is
// closed) every row operation does nothing and answers 0 or -1; the
// variables made meanwhile get their rows when FillWorkspaceList runs on a
// new list view. The identifiers count from 1 on each new list view.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/machine_services.h"
#include "platform/user.h"

// The list view as a child of the parent, at (0, 0) with the parent's
// client size, with the caption as its window text; null when it could not
// be made. The identifiers start again from 1.
HWND CreateWorkspaceListView(HWND parent, WideView caption);
// One row for each named variable, inserted at the top in list order, so
// that the newest ends at the top; each variable keeps its row's
// identifier, a variable without a name gets 0.
void FillWorkspaceList();
// Destroys the list view; later changes touch no window.
void DestroyWorkspaceListView();
HWND WorkspaceListView();

// Row operations, by identifier. A new row goes to the top with the text
// in the name column; 0 when there is no list view.
uint32_t InsertWorkspaceRow(WideView name);
// The row's index, -1 when no row has the identifier.
int32_t FindWorkspaceRow(uint32_t item);
void SetWorkspaceRowValue(uint32_t item, WideView value);
void DeleteWorkspaceRow(uint32_t item);

// The value column of the variable's row as the variable's kind shows it:
// a text as it stands, a number in the number formatter's kind 3, a matrix
// and a complex number in their text forms; a cleared value is empty. The
// text is put in when the list is next painted or read, so a loop of
// assignments costs the list one text per row and repaint.
void ShowWorkspaceValue(const ScriptVariable* variable);
// The text of the value column for the variable (at most 263 units).
void FormatWorkspaceValue(const ScriptVariable* variable, WideSpan text);

LRESULT CALLBACK WorkspaceListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Start-up: no list view.
void InitWorkspaceListModule();
