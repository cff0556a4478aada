// The frame's toolbars: the standard toolbar (document, window, edit and
// help commands), the format toolbar (font name and size boxes and the
// text-format buttons), or both panels in one row. Each toolbar is a window
// in the toolbar pane holding popup panels of icon buttons; a button's
// click reaches the frame as WM_COMMAND with the command id. The toolbars
// are stacked from y = 1, each overlapping the one above by a pixel, and
// the Help button sits once, at the right end of its row.
//
// The pictures are one strip of the shared resource library chosen by the
// screen's scale (ToolbarStripFor). User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int32_t kStandardToolbarKind = 0;
constexpr int32_t kFormatToolbarKind = 1;
constexpr int32_t kCombinedToolbarKind = 2;
constexpr int32_t kToolbarKinds = 3;

struct ToolbarSlot
{
    HWND window = nullptr; // none while that kind is not shown
    int32_t top = 0;       // y inside the pane, set by the layout
    int32_t height = 0;    // its panel's height + 5
};
// The slot of a kind 0..2.
const ToolbarSlot& ToolbarSlotOf(int32_t kind);

// The strip of the screen's scale in percent of 96 dots per inch: its
// resource id (8010..8016) and its square pictures' size in pixels.
struct ToolbarStrip
{
    int32_t resourceId;
    int32_t size;
};
ToolbarStrip ToolbarStripFor(int32_t scalePercent);

// Makes the toolbar of the kind (0..2) and lays the pane out again; one
// already shown is only brought to the top.
void CreateToolbar(int32_t kind);
void DestroyToolbar(int32_t kind);
// The toolbar commands' worker: shows or hides the kind; showing the row
// replaces the two toolbars, hiding it brings back those the options show.
void ShowToolbar(int32_t kind, bool show);
// Makes the toolbars the options show again, in the current colours.
void RecreateToolbars();
void RebuildToolbars();
// The sum of the shown toolbars' heights (0 with none).
int32_t GetToolbarsHeight();
// Places every toolbar along the pane's width; LayoutToolbars also stacks
// them from the top.
void LayoutToolbars();
void ResizeToolbars();

// The panels and the recent-commands button; null while not shown.
HWND StandardToolbarPanel();
HWND FormatToolbarPanel();
HWND RecentCommandsButton();

// Start-up: the table cleared. InitToolbarModule clears the tooltip
// control, the pane and the table.
void InitToolbarsModule();
void InitToolbarModule();
// The frame's creation: the tooltip control and the pane with its
// toolbars.
void CreateToolbars(HWND frame);
