// The document's windows: the MDI children of the frame (data, results,
// graph, notes, navigator and script windows) and the helpers that the
// frame and the children share to reach the active child, to broadcast to
// them, to place new ones, to keep the last active one, to invalidate
// safely, to set the frame's caption from the document's name and to leave
// only text on the clipboard at the end. Every helper does nothing (or
// answers 0, false or CW_USEDEFAULT) without a frame, client or window.
#pragma once

#include "app/base/bounded_strings.h"
#include "platform/gdi.h"
#include "platform/types.h"

#include <cstdint>

// The MDI client the helpers talk to; set by the frame when it makes it.
void SetDocumentMdiClient(HWND client);
// The client the notes' windows are made in; none before the frame.
HWND GetDocumentMdiClient();
// The navigator of saved analyses: spared by the close broadcast and not
// counted for the cascade. None until the navigator makes its window.
void SetDocumentNavigatorWindow(HWND navigator);

// Equal in all 16 bytes.
bool IsSameGuid(const GUID& a, const GUID& b);
// Whether the MDI client's active child is maximised.
bool IsActiveChildMaximized();
// Bits per pixel of the desktop.
int32_t GetScreenColorDepth();

// InvalidateRect only for a handle that is still a window; a null rectangle
// is the whole client area.
void InvalidateWindow(HWND window, const RECT* rectangle, bool erase);
// The rectangle's corners in either order, grown by 20 pixels on every side
// (what a moving marker may have painted around it), without erasing.
void InvalidateWindowRect(HWND window, const RECT& rectangle);

// The answer of the MDI client's active child; 0 without sending when there
// is no child (or no client).
LRESULT SendToActiveChild(UINT message, WPARAM wParam, LPARAM lParam);
// Sends the message to every direct child window of the parent. WM_CLOSE
// spares the navigator, so that closing all document windows keeps it.
void EnumMdiChildren(HWND parent, UINT message, WPARAM wParam);
// Destroys every descendant of the window but the status bars, track bars
// and buttons, which the window keeps across a rebuild.
void DestroyChildWindows(HWND window);

// The window kinds GetNewChildPosition places in cascade.
constexpr int32_t kResultsChildKind = 1;
constexpr int32_t kGraphChildKind = 2;
// Where a new results or graph window goes: one step down and right of the
// last for every document window shown (not minimised, not the navigator,
// of a kind above the data window's); CW_USEDEFAULT for any other kind.
void GetNewChildPosition(int32_t kind, int32_t& x, int32_t& y);

struct ChildPlacement
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
// A child's stored placement fitted into the parent's client area: at the
// margin when it was stored maximised, never at a negative coordinate, and
// never wider or higher than the client area less a margin on each side.
// A stored size not above a minimised window's gives CW_USEDEFAULT for all
// four: the stored placement is not used.
ChildPlacement FitChildWindowRect(HWND parent, bool atMargin, int32_t margin,
                                  const ChildPlacement& stored);

// Where the caption takes the document's name from, owned by the frame:
// its path (the unnamed document's name when it has none of its own) and
// its title property, which the first caption with a name fills.
void SetDocumentCaptionSource(WideSpan documentPath, WideSpan titleProperty);
// The document's path as the caption source holds it; the empty text
// before the frame wires it.
WideView GetDocumentFileName();
void SetDocumentFileName(WideView path);
// The caption the frame shows for the document: the program title, and
// behind it the document's file name, marked when it was taken from a
// recovery copy.
void MakeDocumentCaption(bool recovered, WideSpan caption);
// Sets the frame's caption (MakeDocumentCaption); nothing before the frame
// exists.
void UpdateDocumentTitle(bool recovered);

// The document window activated last; every document window sets it on
// activation and it is not cleared when that window goes (readers check
// the handle).
void SetLastActiveWindow(HWND window);
HWND GetLastActiveWindow();

// At program end: leaves only the clipboard's text, in its 8-bit and its
// UTF-16 forms, so that no format the program would have to render stays.
void KeepOnlyClipboardText();

// A sunken frame: highlight along the bottom and right, shadow along the
// left and top; the device context's pen is put back.
void DrawEtchedFrame(HDC dc, int32_t left, int32_t right, int32_t top, int32_t bottom);
