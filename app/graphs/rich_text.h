// Graph labels: every text a graph shows (titles, axis and tick labels,
// legend and annotation texts) is a label text, either plain, its lines
// separated by CR, or rich text in RTF as the rich-edit control writes it.
// This module draws a label through a drawing context, measures it
// without drawing, counts its lines, turns rich text into plain text,
// appends one label to another and finds the box of the pixels a label
// actually paints (its ink box).
//
// The RTF is read by a small reader of this module, not by the rich-edit
// control: it understands fonts and their character sets, bold, italic,
// underline, superscript and subscript, paragraph and line breaks, \'hh
// bytes in the font's code page (double-byte pairs included), \uN with its
// \ucN fallback skipped, and the words that stand for one character
// (\bullet, \emdash, \ldblquote, \tab and the like). Control words are
// matched whole, so \bullet is never \b and \pararsid never \par.
// Destinations the reader does not draw (\*, the colour table, the style
// sheet, pictures, objects, field instructions) are skipped whole.
//
// A rich label is read twice: the first pass measures every line by text
// extent, the second draws each run of one formatting at the point the
// alignment gives that line, measuring each drawn run by its ink on an
// off-screen bitmap (the glyphs' ink, not their advance, is what lines the
// runs up on every output). Lines break only at \par and \line; nothing
// wraps. A label holding right-to-left letters anywhere in it lays its
// runs out from the right end of each line.
//
// Hostile text (from documents and the clipboard) is read within fixed
// bounds: 64 nested groups (deeper groups are counted, not kept: their
// text takes the formatting of the 64th), 256 lines (the rest is
// dropped), control words of 527 characters (letters past 32 and digits
// past 10 are read and ignored, numbers held within 32 bits), runs of 256
// characters (a longer run is drawn in pieces); \bin never reads past the
// text and a "}" without its "{" is ignored.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/draw_context.h"

// True when the text is at least 5 characters long and starts "{\rtf"
// (the three letters in any case).
bool IsRichText(WideView text);

// Draws the label; nothing for an empty text. Alignment 1 left, 2 centre,
// 3 right of x; y is the bottom of the first line. Plain text is drawn in
// the context's current font (DrawPlainTextLines), rich text from the size
// code (RenderRichText). The element code gives the text colour.
void DrawLabelText(DrawContext* context, int32_t alignment, int32_t sizeCode, int32_t x, int32_t y, WideView text,
                   int32_t code);

// Each CR-separated line of a plain text with DrawTextAt, one line height
// further down for each line (further right when the context is rotated);
// LF is ignored and a line is cut at 263 characters.
void DrawPlainTextLines(DrawContext* context, int32_t alignment, int32_t x, int32_t y, WideView text, int32_t code);

// Reads a rich text; draws it unless measureOnly. Answers the number of
// lines (the paragraph breaks read plus one); width is the widest line
// and height the line height of the base font times the lines. All three
// are 0 for an empty text, a text that is not rich, no context, or a text
// that drew no character. The context's font is the base font again
// afterwards.
int32_t RenderRichText(bool measureOnly, DrawContext* context, int32_t alignment, int32_t sizeCode, int32_t x,
                       int32_t y, WideView text, int32_t code, int32_t& width, int32_t& height);

// The extent of a label: answers the width, also written to width. Empty
// text 0 and 0; plain text the widest line and the line height times the
// lines, in the current font; rich text RenderRichText measuring at (0, 0).
int32_t MeasureLabelText(DrawContext* context, int32_t sizeCode, WideView text, int32_t& width, int32_t& height);

// One run of a rich label in the context's current font. When measuring
// only, or printing, its text extent; otherwise the ink of the run drawn
// off-screen (width = box width - 2, height = box height - 3, exchanged at
// a rotation of 900) plus one space width for each leading and trailing
// space, which paint nothing. An empty run is 0 by 0.
void MeasureTextRun(bool measureOnly, DrawContext* context, WideView run, int32_t rotation, int32_t sizeCode,
                    int32_t& width, int32_t& height);

// The index-th field (from 0) of the text between any of the separator
// characters; empty when the text has fewer fields; cut at the
// destination's capacity.
void GetSeparatedField(WideSpan destination, WideView text, WideView separators, int32_t index);

// 0 for an empty text, else 1 + the CRs of its plain form (rich text first
// turned into plain text of up to 1,024 characters).
int32_t CountLabelTextLines(WideView text);

// The plain form of a label, answering its length: plain text is copied;
// rich text gives its characters with a CR for every paragraph break but
// the last one at the end of the text (as the rich-edit control gives its
// text). Cut at the destination's capacity.
int32_t RichTextToPlainText(WideView text, WideSpan destination);

// Removes every CR and LF in place.
void RemoveLineBreaks(WideSpan text);

// Appends a label to another. Nothing for an empty text; an empty
// destination receives a copy. Two plain texts give destination + CR +
// text whatever the flag. Otherwise a hidden rich-edit control joins them
// (a paragraph break between them when newLine is set) and the result is
// rich text; when the control cannot be made or the result does not fit
// the destination, the destination stays as it was and the answer is
// false.
bool AppendLabelText(WideSpan destination, bool newLine, WideView text);

// The rectangle the label paints when drawn at (x, y) in the context's
// way; the point (x, y) (left = right = x, top = bottom = y) when the text
// is empty or paints nothing.
void GetLabelInkBox(DrawContext* context, int32_t alignment, int32_t sizeCode, WideView text, int32_t x, int32_t y,
                    RECT& box);

// A drawing procedure for DrawOffscreenInkBox: the off-screen context, the
// caller's eight values, and the element code of black (18) to draw in.
constexpr int32_t kOffscreenInkCode = 18;
using OffscreenDrawProc = void (*)(DrawContext* context, const intptr_t (&values)[8], int32_t code);

// Draws through the procedure on a white off-screen bitmap of width x
// height and writes the box of the pixels that are not white, the
// outermost row and column not examined, with the margins the measuring
// relies on: (x0 - 1, y0 - 1, x1 + 2, y1 + 3) for ink from column x0 to x1
// and row y0 to y1. With a source context the off-screen context draws as
// it would (style table, font, size code, rotation, alignment, metrics,
// arrows, output kind, shadow; SVG is drawn as a bitmap). When nothing is
// painted, or the bitmap cannot be made, the box is the point at the
// centre of values 4..7 read as a rectangle. SVG output is suspended
// meanwhile and put back as it was.
void DrawOffscreenInkBox(const DrawContext* source, int32_t width, int32_t height, OffscreenDrawProc procedure,
                         const intptr_t (&values)[8], RECT& box);

// The code page of a font character set, used to decode \'hh bytes and
// recognise double-byte lead bytes; 0 (the system's) for unknown sets.
uint32_t CharsetToCodePage(int32_t charset);
