// Line breaking, code-point counting, reversing and title casing of UTF-16
// texts, by ICU's rules. Texts come with an explicit length in units and need
// not be terminated; a negative length counts as 0.
#pragma once

#include "textlib/exports.h"

QV_EXTERN_C_BEGIN

// Splits text into lines of about `width` units at the line-break
// opportunities of the interface language `languageCode` (2 Simplified
// Chinese, 3 Traditional Chinese, 4 Dutch, 5 French, 6 German, 7 Italian,
// 8 Japanese, 9 Korean, 10 Polish, 11 Brazilian Portuguese, 12 Russian,
// 13 Spanish, 14 Arabic, anything else English). For line i, lineStarts[i]
// is where it starts and trailingWhite[i] how many white units end it; a line
// runs to the next one's start. White space that follows the width stays on
// the line it follows. A word longer than the width is cut, on a code-point
// boundary. Answers the number of lines (at most maxLines), 0 when ICU
// cannot make a line iterator. A width below 1 works as 1.
QVTEXT_API INT UCWrapString(LPCWSTR text, INT length, INT* lineStarts, INT* trailingWhite,
                            INT maxLines, INT width, INT languageCode);

// The number of code points of the text: a surrogate pair counts once.
QVTEXT_API INT UCStringLength(LPCWSTR text, INT length);

// The text reversed by code points (a surrogate pair keeps its order), into
// out. The result is copied only when it fits `capacity` units and is then
// terminated when there is room; otherwise out is left as it was. Answers
// the length of the result in units, so a caller can tell that it did not
// fit.
QVTEXT_API INT UCReverseString(LPCWSTR text, INT length, LPWSTR out, INT capacity);

// The text in title case (ICU's default word breaks, the process's default
// locale), into out on the same terms as UCReverseString.
QVTEXT_API INT UCTitleString(LPCWSTR text, INT length, LPWSTR out, INT capacity);

QV_EXTERN_C_END
