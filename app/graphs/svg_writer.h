// The SVG back-end of graph drawing. A picture is written by opening the
// file with BeginSvgFile, rendering through a drawing context of output
// kind 6, whose primitives call the element writers below, and closing it
// with EndSvgFile. The file is UTF-8 without a byte-order mark, one
// element a line in drawing order, each line ended by CR LF, between an
// svg start tag with the view box in device pixels and "</svg>".
//
// Everything written is well-formed XML whatever the caller passes: text
// content and attribute values have "&", "<", ">", "'" and '"' escaped
// (the first three through the shared XML escaping routine), characters
// XML cannot hold (controls other than tab, line feed and carriage
// return, U+FFFE, U+FFFF, unpaired surrogates) are dropped, and the text
// element's attributes are written without a stray separator.
//
// Output goes through the file layer, buffered here in blocks, so a
// million elements are not a million system writes. The writer keeps one
// file at a time in its module state (user-interface thread only). Every
// element writer does nothing while no file is open or output is
// suspended. Coordinates, sizes and stroke widths are device pixels with
// the origin at the top left, y growing downwards.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/gdi.h"

// The namespace the start tag declares as its default.
inline constexpr char kSvgNamespace[] = "http://www.w3.org/2000/svg";

// Clears the suspended flag, creates (replaces) the file, keeps the size
// and writes the start tag. False, with the writer closed and the reason
// in LastFileError, when the file cannot be created; a file open before
// is abandoned first (its target left as it was).
bool BeginSvgFile(WideView fileName, int32_t width, int32_t height);
// Writes the end tag and closes the file. True when every byte reached
// the file and it was put in place; false when no file was open or any
// write failed (the target then stays as it was before).
bool EndSvgFile();
bool IsSvgFileOpen();
// Sets the suspended flag and answers its previous value, so callers that
// suspend and then restore nest.
bool SuspendSvgOutput(bool suspended);

// "#RRGGBB" in upper-case hexadecimal from a platform colour (red in the
// low byte, the top byte ignored), terminated: 8 characters of room.
constexpr uint32_t kSvgColourCapacity = 8;
void FormatSvgColor(COLORREF colour, AnsiSpan text);

// The dash style is not written: SVG lines are solid. A stroke colour of
// -1 (kNoColour) is written as white.
void WriteSvgLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dashStyle, int32_t strokeWidth,
                  COLORREF colour);
// The first count points, not filled; nothing for a count below 1 or no
// points.
void WriteSvgPolyline(const POINT* points, int32_t count, int32_t dashStyle, int32_t strokeWidth, COLORREF colour);
// A polyline filled and stroked in the colour at stroke width 0; the fill
// style (a pattern entry) is not written.
void WriteSvgPolygon(const POINT* points, int32_t count, int32_t fillStyle, COLORREF colour);
// The corners in either order; not filled when the fill colour is -1.
void WriteSvgRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strokeWidth, COLORREF fillColour,
                       COLORREF strokeColour);
void WriteSvgCircle(int32_t cx, int32_t cy, int32_t radius, int32_t strokeWidth, COLORREF fillColour,
                    COLORREF strokeColour);
// The ellipse in the box: rx = (x2 - x1) / 2, ry = (y2 - y1) / 2 after
// ordering the corners, the centre at (x1 + rx, y1 + ry).
void WriteSvgEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strokeWidth, COLORREF fillColour,
                     COLORREF strokeColour);
// One line of text with (x, y) on its baseline: alignment 1 starts, 3 ends
// and any other value centres the text there; the font size is written as
// size x 10 / 12 pixels; an angle (tenths of a degree) other than 0 turns
// the text counter-clockwise about the point, at 900 with x moved left by
// a quarter of the written size. The text is cut at 1,023 characters of
// escaped result.
void WriteSvgText(int32_t x, int32_t y, WideView text, WideView fontFamily, int32_t fontSize, int32_t alignment,
                  int32_t angle, COLORREF colour);
// The same in a weight (100..900; 400, the normal one, is not written),
// italic and underlined when asked.
struct SvgTextFace {
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
};
void WriteSvgText(int32_t x, int32_t y, WideView text, WideView fontFamily, int32_t fontSize, int32_t alignment,
                  int32_t angle, COLORREF colour, const SvgTextFace& face);
