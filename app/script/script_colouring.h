// Syntax colouring of script text in a rich-edit control: keywords and the
// characters "{", "}" and "?" blue, comments green, quoted strings dark
// red, everything else black. Only the control's character formats change;
// its text, selection, caret and scroll position are as before the call,
// its change notices are held back while it works (event mask none), and
// its undo snapshots are suspended around the work (kSuspendSnapshotsMessage
// 1 before, 0 after), so colouring never becomes an undo step.
//
// A word is a run of the letters that occur in the keywords (and "v");
// it is looked up when a separator ends it, so a keyword followed by an
// operator that is no separator (print+1) stays black. Strings and comments
// are passed over whole; an unterminated one runs to the end of the text.
#pragma once

#include <string_view>

#include "platform/types.h"

// Each keyword framed by blanks; a word is a keyword when " word " occurs
// here (exact case).
constexpr std::u16string_view kScriptKeywords = u" function while do for else loop if break cls print println ";
// The word buffer keeps at most this many letters of a word.
constexpr int kMaxColouredWordLetters = 261;
// In visible-range mode the walk ends once it has run this long.
constexpr unsigned kColouringTimeCapMs = 1000;
// Visible-range mode colours from the first string or comment boundary this
// many characters before the first visible one; a first visible character
// up to kWholeTextBelow colours from the start.
constexpr int kColouringLeadIn = 80;
constexpr int kWholeTextBelow = 256;

constexpr COLORREF kPlainScriptColour = 0x000000;   // RGB(0, 0, 0)
constexpr COLORREF kKeywordScriptColour = 0xFF0000; // RGB(0, 0, 255)
constexpr COLORREF kCommentScriptColour = 0x008000; // RGB(0, 128, 0)
constexpr COLORREF kStringScriptColour = 0x1515A3;  // RGB(163, 21, 21)

// With wholeText the whole text is coloured; otherwise from shortly before
// the first visible character to the end, and for at most a second of the
// layer's clock.
void HighlightScriptSyntax(HWND control, bool wholeText);
