/*
 * Wraps the system's code page calls so that they work on bounded arrays. The public conversions
 * measure their source, then go through one of two helpers that clamp the sizes, skip empty input
 * and end the result behind the units written. The sizing functions ask the same calls for a
 * length only, and the UTF-8 lead check works without the system.
 */
#include "app/base/code_page.h"

#include <algorithm>
#include <climits>

#include "platform/text.h"

namespace {

// The system calls take int sizes, and a count of -1 means a terminated string, so a large
// unsigned size must not wrap to a negative one.
int ClampToInt(uint32_t n)
{
    return static_cast<int>(std::min<uint32_t>(n, INT_MAX));
}

// The system reports the units it wrote; 0 means that the text did not fit
// or could not be converted. Either way the destination ends behind them.
void ToWide(uint32_t codePage, const char* bytes, uint32_t count, WideSpan destination)
{
    int written = 0;
    // The system call rejects a count of zero, so an empty source skips it and still gets its
    // terminator below.
    if (count > 0 && destination.capacity() > 0) {
        written = MultiByteToWideChar(codePage, 0, bytes, ClampToInt(count), destination.data(),
                                      ClampToInt(destination.capacity()));
    }
    destination.terminate(static_cast<uint32_t>(std::max(written, 0)));
}

// defaultChar must be null for UTF-8, because the system call fails when it is given one for that
// code page.
int FromWide(uint32_t codePage, WideView source, AnsiSpan destination, const char* defaultChar)
{
    const uint32_t count = source.length();
    int written = 0;
    if (count > 0 && destination.capacity() > 0) {
        written =
            WideCharToMultiByte(codePage, 0, source.data(), ClampToInt(count), destination.data(),
                                ClampToInt(destination.capacity()), defaultChar, nullptr);
    }
    destination.terminate(static_cast<uint32_t>(std::max(written, 0)));
    return written;
}

} // namespace

void AnsiToWide(AnsiView source, WideSpan destination)
{
    ToWide(CP_ACP, source.data(), source.length(), destination);
}

void AnsiBytesToWide(AnsiView source, uint32_t count, WideSpan destination)
{
    // Limits by capacity, not by length(), which would stop at the first zero byte.
    ToWide(CP_ACP, source.data(), std::min(count, source.capacity()), destination);
}

void CodePageToWide(uint32_t codePage, AnsiView source, WideSpan destination)
{
    ToWide(codePage, source.data(), source.length(), destination);
}

void Utf8ToWide(AnsiView source, WideSpan destination)
{
    ToWide(CP_UTF8, source.data(), source.length(), destination);
}

void WideToAnsi(WideView source, AnsiSpan destination, char defaultChar)
{
    FromWide(CP_ACP, source, destination, &defaultChar);
}

bool WideToUtf8(WideView source, AnsiSpan destination)
{
    const uint32_t count = source.length();
    const int written = FromWide(CP_UTF8, source, destination, nullptr);
    if (count == 0) return destination.capacity() > 0; // the terminator alone
    // A text that fills the destination exactly leaves no room for the
    // terminator: a caller must not take it for a whole text either.
    if (written > 0 && static_cast<uint32_t>(written) < destination.capacity()) return true;
    // Three bytes in a capacity of 3 fail the test above (3 < 3) and are wiped here.
    destination.terminate(0);
    return false;
}

uint32_t Utf8SizeOf(WideView source)
{
    const uint32_t count = source.length();
    int needed = 0;
    if (count > 0) {
        // An output size of 0 asks for the length only. A single euro sign needs 3 bytes, so the
        // result is 7.
        needed = WideCharToMultiByte(CP_UTF8, 0, source.data(), ClampToInt(count), nullptr, 0,
                                     nullptr, nullptr);
    }
    return static_cast<uint32_t>(std::max(needed, 0)) + 4;
}

uint32_t Utf16SizeOfUtf8(AnsiView source)
{
    const uint32_t count = source.length();
    int needed = 0;
    if (count > 0) {
        needed = MultiByteToWideChar(CP_UTF8, 0, source.data(), ClampToInt(count), nullptr, 0);
    }
    return static_cast<uint32_t>(std::max(needed, 0)) + 4;
}

bool ReadUtf8Lead(uint8_t lead, Utf8Lead& rule)
{
    // The reset keeps a narrowed range from an earlier lead byte out of this answer, also when the
    // result is false.
    rule = Utf8Lead{};
    if (lead >= 0xC2 && lead <= 0xDF) {
        rule.following = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        rule.following = 2;
        // E0 needs A0 or more next, as lower values encode below U+0800; ED A0 would begin the
        // surrogates at U+D800.
        if (lead == 0xE0) rule.low = 0xA0;
        if (lead == 0xED) rule.high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        rule.following = 3;
        // F0 90 80 80 is U+10000, the first code point that needs four bytes, and F4 8F BF BF is
        // U+10FFFF, the last one.
        if (lead == 0xF0) rule.low = 0x90;
        if (lead == 0xF4) rule.high = 0x8F;
    } else {
        return false;
    }
    return true;
}
