// What the console shares with the script window: the script font that all
// their rich edits use, the control that last had the keyboard focus (edit
// commands of the frame go to it), and the repaint of a pane's caption
// strip.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/user.h"

// The caption strip above every pane of the script window.
constexpr int kPaneCaptionHeight = 20;

// Made from ScriptFontSetting by RecreateScriptFont; null before.
extern HFONT ScriptFont;
// The pane control of the script window or console that last received the
// focus; null when none has, or when it was destroyed.
extern HWND LastFocusedScriptControl;

// Deletes the previous script font and makes a new one from the setting.
void RecreateScriptFont();
// Invalidates the strip of kPaneCaptionHeight pixels directly above the
// pane in its parent, from the pane's left edge to the parent's right.
void RedrawInParent(HWND pane);
// Adds a left-aligned column to a list pane, its heading the interface
// string.
void AddListPaneColumn(HWND list, int32_t column, uint32_t headingId, int32_t width);
// What a list pane does with the focus and the mouse, for its window
// procedure to call with each message: the pane that takes the focus
// becomes LastFocusedScriptControl, its caption strip is redrawn as it
// takes and loses the focus, and a click with the left button gives it the
// focus. The message still goes on to the list's own procedure.
void FollowListPaneFocus(HWND pane, UINT message);
