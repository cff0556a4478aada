// The pane along the top of the frame's client area that holds the
// toolbars. It is one pixel wider than the client area on each side, so
// that the toolbars' own edges fall outside it, and exactly as high as the
// toolbars it holds (0 with none).
#pragma once

#include <cstdint>

#include "platform/types.h"

// Private messages of the pane: fit yourself to the frame, answered with
// the y just below the toolbars (kFrameResizedMessage of the frame), and
// your height.
constexpr UINT kFitToolbarPaneMessage = 32827;
constexpr UINT kToolbarPaneHeightMessage = 32828;

// The pane; null until it is made or when its class could not be
// registered.
HWND ToolbarPaneWindow();
// Makes the pane in the frame (height 0); its creation makes the toolbars
// the options ask for. Null, with nothing shown, when the class cannot be
// registered.
HWND CreateToolbarPane(HWND frame);
// Fits the pane to the frame and lays the navigator panel out again;
// answers the height the toolbars take (the pane's top being 0).
int32_t UpdateToolbarPane();
// Start-up: no pane.
void InitToolbarContainerModule();

// The frame's names for the pane: made with the frame's panes (once; a
// second call keeps the first), and its window.
void CreatePanePanel(HWND frame);
HWND PanePanelWindow();
