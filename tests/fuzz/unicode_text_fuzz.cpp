// Texts the Unicode text library gets from users: alert and help texts to
// wrap, formula texts to count, reverse and title-case. Any sequence of
// units may come, unpaired surrogates included. The first two bytes choose
// the wrap width and the language; the rest is the text. Lines must cover the
// text in order, never start inside a surrogate pair, and the copying
// exports must not write past their capacity.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "textlib/language_detect.h"
#include "textlib/unicode_text.h"

namespace {

bool IsLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const INT width = static_cast<int8_t>(data[0]);
    const INT language = data[1] % 16;
    const size_t units = (size - 2) / 2;
    // Exactly the text, unterminated, so that a read past its length is a
    // read past the allocation.
    std::vector<WCHAR> text(units);
    if (units) memcpy(text.data(), data + 2, units * 2);
    const INT length = static_cast<INT>(units);

    constexpr INT kMaxLines = 32;
    std::vector<INT> starts(kMaxLines), white(kMaxLines);
    const INT lines = UCWrapString(text.data(), length, starts.data(), white.data(), kMaxLines,
                                   width, language);
    if (lines < 0 || lines > kMaxLines || (length > 0 && lines == 0)) abort();
    for (INT i = 0; i < lines; ++i) {
        const INT next = i + 1 < lines ? starts[i + 1] : length;
        if (starts[i] < 0 || next <= starts[i] || next > length) abort();
        if (white[i] < 0 || white[i] >= next - starts[i]) abort();
        if (starts[i] > 0 && IsLowSurrogate(text[starts[i]]) && IsHighSurrogate(text[starts[i] - 1]))
            abort();
    }

    const INT points = UCStringLength(text.data(), length);
    if (points < (length + 1) / 2 || points > length) abort();

    // One unit of room more than the capacity, which must stay untouched.
    for (INT capacity : {0, length / 2, length, length + 1}) {
        std::vector<WCHAR> out(capacity + 1, 0x5A5A);
        (void)UCReverseString(text.data(), length, out.data(), capacity);
        if (out[capacity] != 0x5A5A) abort();
        std::fill(out.begin(), out.end(), 0x5A5A);
        (void)UCTitleString(text.data(), length, out.data(), capacity);
        if (out[capacity] != 0x5A5A) abort();
    }

    WCHAR code[QV_LANGUAGE_CODE_UNITS];
    (void)UCDetectLanguage(text.data(), length, code);
    bool terminated = false;
    for (WCHAR c : code) terminated = terminated || c == 0;
    if (!terminated) abort();
    return 0;
}
