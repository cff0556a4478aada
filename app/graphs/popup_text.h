// The pop-up text window: the small box a graph shows over itself when the
// user clicks a data point (the case nearest the click, the values of a
// point or a category). It is a bordered child of the graph window, sized
// to its lines, in the system's tooltip colours, placed at a point of the
// graph window and moved to the left of the point when it would run past
// the right edge. It tells the graph window when it comes and goes
// (kPopupTextNotice), and while it is shown the graph window's renderer
// draws the same box into every printed or exported picture
// (DrawPopupIntoGraph).
//
// The text: lines separated by carriage returns; a line feed at the start
// of a line is dropped; a line is cut to kPopupLineLength characters; an
// empty last line is no line. The box of an empty text has only borders.
//
// A window owns its record from its creation to its destruction; a window
// that could not be made leaves no record behind. User-interface thread
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/base/bounded_strings.h"
#include "app/graphs/draw_context.h"
#include "platform/gdi.h"
#include "platform/user.h"

constexpr char16_t kPopupTextClassName[] = u"{6F7D6F90-65FF-413C-BC63-4231D49D9305}";
// Sent to the parent with the pop-up window as lParam when it is created,
// and with 0 when it is destroyed.
constexpr UINT kPopupTextNotice = 0x8048;
// The characters kept of one line.
constexpr uint32_t kPopupLineLength = 263;
// The font of the box on screen: 10-point Arial.
constexpr int32_t kPopupFontPoints = 10;

struct PopupTextRecord {
    // The requested place in the parent's client coordinates, after the
    // mirroring of a right-to-left interface and before the move to the
    // left of the point.
    int32_t x;
    int32_t y;
    // Characters of the text plus one.
    int32_t length;
    std::u16string text;
    // The text's lines as shown, each cut to kPopupLineLength.
    std::vector<std::u16string> lines;
};

// The lines of a text as the box shows them.
std::vector<std::u16string> SplitPopupText(WideView text);

// The new box, shown; none when the class cannot be registered or the
// window cannot be made.
HWND CreatePopupTextWindow(HWND parent, int32_t x, int32_t y, WideView text);
// Destroys the window when the variable holds one and clears it.
void DestroyPopupTextWindow(HWND& window);
// New text: measured again, moved to the stored place (not to the left of
// it) at its new size, and redrawn.
void SetPopupText(HWND window, WideView text);
// The window's record; none for a window that is not a pop-up.
const PopupTextRecord* GetPopupTextRecord(HWND window);
// The outer size of the box for the record's lines on the window's device
// context: the widest line plus two blanks, the lines' height, and the
// borders.
SIZE MeasurePopupText(HWND window, const PopupTextRecord& record);
void PaintPopupText(HWND window);
LRESULT CALLBACK PopupTextWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Draws the box of the pop-up window into the drawing context: its place
// over the graph area (left, top, right, bottom in the graph window's
// client coordinates) is mapped into the context's plot (clip) rectangle,
// its font is the graph's at one and a half times the size code. Nothing
// for a window without a record or without a line, a pop-up window or a
// graph area of no width or no height, or a context with no plot
// rectangle.
void DrawPopupIntoGraph(DrawContext* context, HWND graphWindow, HWND popupWindow, int32_t fontSizeCode,
                        const RECT& graphArea);

// Records alive, for the tests of who frees them.
int32_t PopupTextRecordCount();
