/*
 * Converts text between UTF-16, UTF-8 and windows-1252, and compares and copies UTF-16 text. The
 * UTF converters go through whole code points: surrogate pairs or byte sequences are decoded,
 * checked and encoded again, and broken input becomes U+FFFD instead of an error. The windows-1252
 * pair shares one table for the range where that code page departs from Latin-1. The functions
 * keep no state between calls.
 */
#include "platform/core/text.h"

namespace qvplatform {

// Counts UTF-16 units, not characters, so a surrogate pair counts as two.
size_t WideLength(LPCWSTR text)
{
    if (!text) return 0;
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// The view borrows the caller's memory. Null and empty text look the same afterwards, so a caller
// to whom null means something must test the pointer first.
WStringView WideView(LPCWSTR text)
{
    return text ? WStringView(text, WideLength(text)) : WStringView();
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(WString& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The remaining 20 bits are split in two halves of 10: 0x1F600 leaves 0xF600, which gives
        // D83D and DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

} // namespace

std::string ToUtf8(WStringView text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                // Only the lone unit is replaced; the one after it is looked at on its own in the
                // next round.
                c = kReplacement;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

WString FromUtf8(std::string_view text)
{
    WString out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        size_t need = 0;
        char32_t c = 0;
        // The smallest code point that needs this many bytes. It rejects overlong forms such as C0
        // 80, which would otherwise decode to zero.
        char32_t min = 0;
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            need = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            need = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            need = 3, c = b & 0x07, min = 0x10000;
        } else {
            out += static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        // Counts the bytes that fit, the lead byte included. In E2 82 41 it stops at 2, so one
        // replacement is written and 41 is then read as "A".
        size_t k = 1;
        for (; k <= need && i + k < text.size(); ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) break;
            c = (c << 6) | (t & 0x3F);
        }
        if (k <= need || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // A broken sequence stands for one replacement; resume at the
            // first byte that did not belong to it.
            out += static_cast<char16_t>(kReplacement);
            i += k;
            continue;
        }
        AppendUtf16(out, c);
        i += need + 1;
    }
    return out;
}

// Maps one unit to one unit without regard to locale, so EqualsIgnoreCase may compare lengths
// first. Letters outside these ranges match only themselves.
char16_t FoldCase(char16_t c)
{
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    // Latin-1 capitals (but the multiplication sign) and the Greek and
    // Cyrillic basic capitals fold by a fixed offset.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

bool EqualsIgnoreCase(WStringView a, WStringView b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

bool CopyToBuffer(WStringView text, LPWSTR buffer, size_t size)
{
    // One unit more than the text is needed for the zero. On failure the buffer is left untouched.
    if (!buffer || size < text.size() + 1) return false;
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return true;
}

// windows-1252 bytes 0x80..0x9F; the five undefined ones map to themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

WString FromAnsi(std::string_view bytes)
{
    WString out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) {
        // Only 0x80 to 0x9F need the table, as byte 0x80 becomes 0x20AC; other bytes equal their
        // code points.
        out += (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

std::string ToAnsi(WStringView text)
{
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        // Searches the table backwards, from character to byte: 0x20AC at index 0 gives 0x80. A
        // character not found stays `?`, and a surrogate pair gives two of them.
        for (int i = 0; i < 32; ++i) {
            if (kCp1252High[i] == c) mapped = static_cast<char>(0x80 + i);
        }
        out += mapped;
    }
    return out;
}

} // namespace qvplatform
