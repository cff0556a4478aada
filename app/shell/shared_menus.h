// Two small menu services of the main window: the numbered list of recent
// documents at the end of the File menu, followed by Exit, and the one
// shared context menu that document windows and calculators pop up, filled
// again for each use by the kind of the window that asks.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The shown paths are cut to this many characters (their file name, after
// the drive when they have one).
constexpr uint32_t kRecentFileShownLength = 32;

// Rebuilds the File menu from the recent files' position on: at most
// RecentFilesShown of the twenty slots, skipping empty ones, numbered from
// 1 with the digit as access key for the first nine; a separator when any
// was listed; then Exit. A "&" of a path is doubled, so it shows as itself.
void BuildRecentFilesMenu();

// Fills SharedPopupMenu for the window kind (nothing for a kind without
// items) and tracks it at the screen point packed as WM_CONTEXTMENU packs
// it. The chosen command goes to the given window for a calculator, to the
// main window for every other kind; greyRunAsNew greys the results
// window's Next view item. Answers what the tracking answers.
BOOL TrackSharedPopupMenu(HWND window, int32_t kind, LPARAM position, bool greyRunAsNew);
