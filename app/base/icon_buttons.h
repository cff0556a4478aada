// Flat icon buttons drawn from the shared icon strip, lit while the pointer
// is over them and kept as toggles; the flat frame and the etched line of
// the toolbars and popup panels; the popup panels that host the buttons.
//
// The strip is the whole of a BMP file: 32-bit pixels (blue, green, red,
// alpha), rows bottom-up, one row of kIconStripCount icons of the set icon
// size side by side. Until a strip is set, or while the one set does not
// hold kIconStripCount icons of the current size, no icon is drawn.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "support/custom_buttons.h"

constexpr int32_t kIconStripCount = 30;
constexpr int32_t kToggleButtonKind = 1;
constexpr int32_t kPushButtonKind = 2;

// Private messages a panel's owner sends to a panel; the low word of the
// word parameter is the button's id.
constexpr UINT PanelSetButtonCheck = 32837;    // checked := lParam != 0
constexpr UINT PanelGetButtonCheck = 32838;    // *(int32_t*)lParam := checked
constexpr UINT PanelToggleButtonCheck = 32839; // checked := !checked

constexpr int32_t kPanelTemplateFirst = 3131;
constexpr int32_t kPanelTemplateSecond = 3132;
constexpr UINT kRemoveIconsCommand = 2016;

// The record in an icon button's user data. It starts with the support
// library's hover record, so the dialogs' owner drawing reads the checked
// and hot flags of either kind the same way.
struct IconButtonRecord {
    HoverButtonRecord hover;
    int32_t controlId;
    int32_t iconIndex;
    int32_t kind; // kToggleButtonKind, or a push button
};
// The record of an icon button; null for any other window.
IconButtonRecord* FindIconButtonRecord(HWND button);

// Keeps a copy of the file's bytes as the strip (null or 0 bytes: none).
void SetIconStrip(const uint8_t* bytes, size_t size);
void SetIconSize(int32_t width, int32_t height);
void GetIconSize(int32_t& width, int32_t& height);
// Start-up: no strip, icons of 16 x 16.
void InitIconButtonModule();

// Subclasses item controlId of the dialog as an icon button showing icon
// iconIndex: a tooltip, its record, hover and leave tracking. Nothing when
// the dialog has no such item.
void InitHoverButton(HWND dialog, int32_t iconIndex, int32_t controlId, int32_t kind);
LRESULT CALLBACK HoverButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Paints one button: a frame when hot, pressed or checked, then the icon at
// stripColumn (icon index x icon width) blended over the fill by its alpha,
// grey when disabled, mirrored for a right-to-left interface. The icon is
// put with one BitBlt of the blended pixels.
void DrawIconButton(const DRAWITEMSTRUCT* item, int32_t stripColumn, int32_t iconWidth, int32_t iconHeight,
                    bool checked, bool hot, COLORREF background);
// The blend of one icon pixel over the fill, as DrawIconButton puts it.
COLORREF BlendIconPixel(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha, COLORREF fill, bool disabled);

// The background of panels and toolbars: the face brush, outlined in the
// face colour.
void DrawFrameRect(HWND window, HDC dc);
// A vertical etched line in the middle of the gap between two items, as
// high as the left one; none with a right-to-left interface.
void CreateEtchedLine(HWND dialog, int32_t leftId, int32_t rightId);
// Empties the shared popup menu and gives it "&Remove icons".
void BuildIconBarMenu();

// Opens the panel of template 3131 or 3132 at (x, 2) in the parent; null
// for any other template or when it cannot be made.
HWND OpenPopupPanel(HWND parent, int32_t templateId, int32_t x);
INT_PTR CALLBACK PopupPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
