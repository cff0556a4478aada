// What the console shares with the script window: the script font that all
// their rich edits use, the control that last had the keyboard focus (edit
// commands of the frame go to it), and the repaint of a pane's caption
// strip.
#pragma once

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
