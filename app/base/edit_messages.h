// The private messages through which the frame's Edit menu, the toolbar's
// command states and the edit context menu ask a window what it can do now
// and have it act. Every document window answers them, and so do the
// program's enhanced edit controls.
#pragma once

#include "platform/types.h"

constexpr UINT kSelectAllMessage = 32793;
// The window notes that characters were typed since its last undo step.
constexpr UINT kMarkTypingMessage = 32797;
constexpr UINT kCanCutMessage = 32800;
constexpr UINT kCanCopyMessage = 32801;
constexpr UINT kCanPasteMessage = 32802;
constexpr UINT kCanUndoMessage = 32803;
// Has text (enables Select all; the data window: can clear).
constexpr UINT kCanClearMessage = 32804;
// The undo item's label is interface string kUndoLabelBase + the answer;
// asked only when the window can undo.
constexpr UINT kUndoOperationMessage = 32805;
constexpr uint32_t kUndoLabelBase = 1300;
// wParam (low byte) 1 stops the window's undo snapshots, 0 resumes them.
constexpr UINT kSuspendSnapshotsMessage = 32808;
// Has a selection (enables Delete).
constexpr UINT kCanSelectAllMessage = 32851;
