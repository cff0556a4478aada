// The MDI client window of the frame, between the navigator panel on the
// left, the toolbars on top and the status bar at the bottom, with an
// optional tiled background picture and its own context menu.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "lang/shell_ids.h"

constexpr UINT kFirstMdiChildId = 2200;

// Creates the client with those insets (navigator width, toolbar height,
// status bar height) and keeps it as MdiClientWindow.
void CreateMdiClient(HWND frame, int32_t left, int32_t top, int32_t bottom);
// Each inset of 0 or more replaces the stored one, a negative one keeps it;
// then the client (when it exists) is moved to the frame's client area less
// the insets.
void ResizeMdiClient(int32_t left, int32_t top, int32_t bottom);
// The picture file as the client's tiled background; an empty path or a
// picture that cannot be read gives the application-workspace colour.
void SetMdiBackground(WideView path);
// One of the plain backgrounds the script's set BACKGROUND names: 0 the
// system's application-workspace colour, 1 white, 2 black, 3 gray; it
// replaces a background picture until the next SetMdiBackground. False,
// nothing changed, for another number.
bool SetMdiBackgroundColour(int32_t choice);
// The context menu (IDM_MDI_CLIENT_POPUP) at screen point x, y; x = -1 (menu key) a
// third into the client's width and height.
void ShowMdiClientMenu(HWND client, int32_t x, int32_t y);
// The rectangle ResizeMdiClient gives for the stored insets, in the
// frame's client coordinates.
RECT MdiClientRectangle(HWND frame);
// The background brush (null: the system colour).
HBRUSH MdiBackgroundBrush();

void InitMdiClientModule();
LRESULT CALLBACK MdiClientProc(HWND client, UINT message, WPARAM wParam, LPARAM lParam);
