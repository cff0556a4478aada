// The export option dialogs: the size, proportions and resolution of
// exported graphs, opened from the options button of the graph-export file
// dialog.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int32_t kExportGraphOptionsHelpId = 575;
constexpr int32_t kExportGraphOptionsSlot = 38;
// Exported resolutions outside this range are stored as the default.
constexpr uint32_t kLowestExportResolution = 96;
constexpr uint32_t kHighestExportResolution = 9600;
constexpr uint32_t kDefaultExportResolution = 600;

// The graph's recorded size in pixels (width, height), which the graph
// window sets before its export dialog opens; their quotient is the
// proportion kept in size mode 1.
extern int32_t GraphRecordedSize[2];

// The graph export options over the owner (the file dialog whose options
// button opened it); the answer is not used by its callers.
void RunExportGraphOptionsDialog(HWND owner);
INT_PTR CALLBACK ExportGraphOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Keeps width and height of the open options dialog consistent after a
// change of the control (the width or height edit, or a mode button):
// mode 1 keeps the graph's proportions (nothing while a recorded side is
// 0), mode 2 keeps 4:3, mode 3 couples nothing. A size that is no whole
// number couples nothing; results saturate.
void CoupleExportSize(HWND dialog, int32_t controlId);
