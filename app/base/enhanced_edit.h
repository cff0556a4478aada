// One editing behaviour for the text fields of the dialogs and the rich
// edits of the script editor, given by replacing the control's window
// procedure with EnhancedEditProc.
//
// Every enhanced control has an emulated overwrite mode: while the Insert
// key's toggle is on, the character after the caret is shown selected, so
// typing replaces it. Expression fields (a variable, a formula or a filter)
// also open the expression editor on F8 and complete variable names as they
// are typed. Rich edits (class "RICHEDIT50W") in addition get the edit
// context menu, paste plain text only, answer the Edit menu's questions
// (app/base/edit_messages.h) and, when asked for, keep an undo history.
//
// The history is a list of 33 snapshots of the whole text with its
// selection, taken before each word boundary, deletion and paste; Undo
// goes back one snapshot per step and there is no redo. The text at the
// history's start, and each text the program sets (WM_SETTEXT,
// EM_STREAMIN), is a base below which Undo never goes, so Undo never takes
// away a text the program put there. A snapshot whose copy cannot be had is
// not recorded.
#pragma once

#include <cstdint>

#include "platform/menu.h"
#include "platform/user.h"

// The enhanced control that received the focus last.
extern HWND LastFocusedEdit;
// The Insert key's toggle as last read: overwrite mode is on.
extern bool OverwriteMode;
// The option to complete variable names in expression fields (on by
// default; kept by the options file).
extern bool AutoCompleteNames;

constexpr uint32_t kUndoSnapshotSlots = 33;
constexpr uint32_t kNewestSnapshotSlot = kUndoSnapshotSlots - 1;
// The answer of an enhanced rich edit to the undo-label question.
constexpr int32_t kEditUndoLabel = 49;
// Expression-editor kinds: F8 opens the editor in fields of these kinds.
constexpr int32_t kVariableExpressionKind = 1;
constexpr int32_t kFilterExpressionKind = 2;

// A field of the dialog, or a rich edit; with the undo history when asked.
void EnhanceEdit(HWND control, bool history);
void EnhanceDialogEdit(HWND dialog, int32_t item);
void EnhanceExpressionEdit(HWND dialog, int32_t item, int32_t kind, bool expression);
void EnhanceExpressionCombo(HWND dialog, int32_t combo, int32_t kind, bool expression);
// The edit part of the dialog's combo box of that id (of the first argument
// itself for a negative id); null without a combo box or an edit part.
HWND GetComboEdit(HWND dialog, int32_t combo);
// Puts EnhancedEditProc in place; a null control and one already enhanced
// are left alone, so a control keeps one record.
void SubclassEnhancedEdit(HWND control, bool expression, bool history, int32_t kind);
LRESULT CALLBACK EnhancedEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool IsEnhancedEdit(HWND control);

// Clears the Insert key's toggle, switches overwrite mode off and refreshes
// the key indicators; every enhanced control's end does this.
void ResetInsertKeyState();
// Module start-up step.
void InitEditModule();
// The overwrite-mode caret after a key (0: refresh, VK_BACK, VK_LEFT,
// VK_RIGHT, VK_INSERT). True when the key was handled here (Left and Right
// are then not passed on). Also used by the data window's cell editing.
bool InsertTextAtCaret(HWND control, UINT key);
// Completes the typed text to the first variable name it begins, selecting
// the completed part; nothing without a match or with a selection.
void AutoCompleteVariableName(HWND control);
// Enables the context menu's commands by what the control answers.
void UpdateEditContextMenu(HWND control, HMENU menu);
// Tracks the edit context menu at (x, y) of the control's client area.
void ShowEditContextMenu(HWND parent, HWND control, int x, int y);
