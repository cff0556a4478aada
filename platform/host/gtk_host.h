// The parts of the GTK display host that the rest of the layer and the
// host's own tests reach.
#pragma once

#include "platform/host.h"

namespace qvplatform {

// True while the display host is installed and its display is there.
bool GtkHostRunning();
// Shows what the layer has painted, sends everything to the display and
// waits until the display has taken it, then feeds in what came back. For
// tests that look at the screen; false when the display host is not running.
bool GtkHostFlush();
// The virtual-key code of a key event: letters, digits and punctuation by
// their US-keyboard meaning, keys of other layouts by their place.
UINT VirtualKeyOfEvent(unsigned hardwareKeycode, unsigned keyval, int group);
// Ends the wait of the loop, from a GTK handler that changed something the
// loop looks at.
void GtkHostWake();
// The GtkWindow (as a pointer to it) that shows the window's top-level
// window; null when none does.
void* GtkWindowOf(HWND window);
// The desktop's own dialogs in place of the layer's common dialogs.
void InstallGtkDialogs();
// Shares the layer's clipboard with the desktop (or stops sharing it).
void SetGtkClipboardBridge(bool on);

} // namespace qvplatform
