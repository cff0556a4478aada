// Line breaking, counting, reversing and title casing over ICU.

#include "textlib/unicode_text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

namespace {

// The ICU locale of an interface language number.
icu::Locale LocaleOfLanguage(INT languageCode) {
    switch (languageCode) {
    case 2: return icu::Locale::getSimplifiedChinese();
    case 3: return icu::Locale::getTraditionalChinese();
    case 4: return icu::Locale("nl");
    case 5: return icu::Locale::getFrench();
    case 6: return icu::Locale::getGerman();
    case 7: return icu::Locale::getItalian();
    case 8: return icu::Locale::getJapanese();
    case 9: return icu::Locale::getKorean();
    case 10: return icu::Locale("pl");
    case 11: return icu::Locale("pt", "BR");
    case 12: return icu::Locale("ru");
    case 13: return icu::Locale("es", "ES");
    case 14: return icu::Locale("ar");
    default: return icu::Locale::getEnglish();
    }
}

// White for line breaking: Unicode white space, control characters and
// non-spacing marks (a mark must not start the next line).
bool IsWrapWhite(UChar32 c) {
    if (u_isUWhiteSpace(c)) {
        return true;
    }
    int8_t category = u_charType(c);
    return category == U_CONTROL_CHAR || category == U_NON_SPACING_MARK;
}

bool IsWhiteAt(const UChar* text, int32_t length, int32_t at) {
    UChar32 c;
    U16_GET(text, 0, at, length, c);
    return IsWrapWhite(c);
}

// The number of white units that end text[from, to), not counting back past
// from + 1: a line keeps at least its first character.
int32_t TrailingWhite(const UChar* text, int32_t from, int32_t to) {
    int32_t at = to;
    while (at > from + 1) {
        int32_t previous = at;
        U16_BACK_1(text, from, previous);
        if (previous <= from || !IsWhiteAt(text, to, previous)) {
            break;
        }
        at = previous;
    }
    return to - at;
}

// Where a word longer than the width is cut: start + width, moved back off
// the middle of a surrogate pair, yet always at least one code point past
// start.
int32_t CutInsideWord(const UChar* text, int32_t length, int32_t start, int32_t width) {
    int32_t cut = start + std::min(width, length - start);
    if (cut < length) {
        U16_SET_CP_START(text, start, cut);
    }
    if (cut <= start) {
        cut = start;
        U16_FWD_1(text, cut, length);
    }
    return cut;
}

int32_t ClampLength(INT length) { return length < 0 ? 0 : length; }

// Copies a result into out when it fits capacity units, terminated when
// there is room; answers the result's length.
INT CopyWhenFits(const icu::UnicodeString& result, LPWSTR out, INT capacity) {
    int32_t length = result.length();
    if (out != nullptr && length <= capacity) {
        std::copy_n(result.getBuffer(), length, out);
        if (length < capacity) {
            out[length] = u'\0';
        }
    }
    return length;
}

}  // namespace

INT UCWrapString(LPCWSTR text, INT length, INT* lineStarts, INT* trailingWhite, INT maxLines,
                 INT width, INT languageCode) {
    int32_t end = ClampLength(length);
    if (text == nullptr || end == 0 || maxLines <= 0 || lineStarts == nullptr ||
        trailingWhite == nullptr) {
        return 0;
    }
    width = std::max<INT>(width, 1);

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> lines(
        icu::BreakIterator::createLineInstance(LocaleOfLanguage(languageCode), status));
    if (U_FAILURE(status) || !lines) {
        return 0;
    }
    icu::UnicodeString source(false, text, end);  // read-only alias, no copy
    lines->setText(source);

    INT count = 0;
    int32_t start = 0;
    while (count < maxLines && start < end) {
        // White space right after the width stays on this line.
        int32_t limit = start + std::min(width, end - start);
        while (limit < end && IsWhiteAt(text, end, limit)) {
            ++limit;
        }
        int32_t lineBreak = limit >= end ? end : lines->preceding(limit + 1);
        lineStarts[count] = start;
        if (lineBreak > start) {
            trailingWhite[count] = TrailingWhite(text, start, lineBreak);
            start = lineBreak;
        } else {
            trailingWhite[count] = 0;
            start = CutInsideWord(text, end, start, width);
        }
        ++count;
    }
    return count;
}

INT UCStringLength(LPCWSTR text, INT length) {
    if (text == nullptr) {
        return 0;
    }
    return icu::UnicodeString(false, text, ClampLength(length)).countChar32();
}

INT UCReverseString(LPCWSTR text, INT length, LPWSTR out, INT capacity) {
    if (text == nullptr) {
        return 0;
    }
    icu::UnicodeString result(text, ClampLength(length));
    result.reverse();
    return CopyWhenFits(result, out, capacity);
}

INT UCTitleString(LPCWSTR text, INT length, LPWSTR out, INT capacity) {
    if (text == nullptr) {
        return 0;
    }
    icu::UnicodeString result(text, ClampLength(length));
    result.toTitle(nullptr);
    return CopyWhenFits(result, out, capacity);
}
