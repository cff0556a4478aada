/*
 * Converts text between UTF-16 and the system code page or UTF-8, encodes bytes as base64,
 * computes MD5 digests and a string hash, and checks the form of e-mail addresses. The four
 * exported conversions differ only in direction and in the code page they hand to ToWide or
 * ToNarrow, which measure first and write only what fits. The digest of a wide text goes through
 * its UTF-8 bytes to Md5Hex, which uses a fresh Md5 object for each message.
 */
#include "support/encodings.h"

#include <cstring>
#include <vector>

#include "platform/text.h"

namespace {

// Measures with the terminator included, then converts: "abc" needs 4 units, so size 4 gives 3,
// while size 3 gives 0 and an empty out. out is emptied before text is read, so the two buffers
// must not overlap.
INT ToWide(UINT codePage, LPCSTR text, LPWSTR out, INT size)
{
    if (!out || size <= 0) return 0;
    out[0] = 0;
    if (!text || text[0] == 0) return 0;
    const int needed = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (needed <= 1 || needed > size) return 0;
    if (MultiByteToWideChar(codePage, 0, text, -1, out, size) != needed) {
        out[0] = 0;
        return 0;
    }
    return needed - 1;
}

// size counts bytes, not characters: under CP_UTF8 one U+00E9 takes two bytes and the terminator a
// third. Under CP_ACP a character that the code page lacks becomes a substitute and still counts
// as success.
INT ToNarrow(UINT codePage, LPCWSTR text, LPSTR out, INT size)
{
    if (!out || size <= 0) return 0;
    out[0] = 0;
    if (!text || text[0] == 0) return 0;
    const int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1 || needed > size) return 0;
    if (WideCharToMultiByte(codePage, 0, text, -1, out, size, nullptr, nullptr) != needed) {
        out[0] = 0;
        return 0;
    }
    return needed - 1;
}

// MD5 of R. Rivest, RFC 1321 (April 1992): 64-byte blocks, four rounds of
// sixteen steps, the sine table T[i] = floor(2^32 |sin(i)|).
class Md5 {
public:
    // Between calls used_ stays in 0..63, because a full block is transformed and emptied at once;
    // a message may therefore arrive in pieces of any size.
    void Add(const uint8_t* data, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            block_[used_++] = data[i];
            if (used_ == 64) {
                Transform();
                used_ = 0;
            }
        }
        bytes_ += count;
    }

    // Pads and ends the message, so an object serves one digest. A 3-byte message gets 0x80, 52
    // zeros and 8 length bytes, 64 in all, while one of 60 bytes spills into a second block.
    std::string Finish()
    {
        // Taken before the padding, because Add counts the padding bytes too.
        const uint64_t bits = bytes_ * 8;
        const uint8_t one = 0x80;
        Add(&one, 1);
        const uint8_t zero = 0;
        while (used_ != 56) Add(&zero, 1);
        uint8_t length[8];
        for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (8 * i));
        Add(length, 8);
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        // Each word goes out lowest byte first: 0x67452301 would print as 01234567.
        for (uint32_t word : state_) {
            for (int i = 0; i < 4; ++i) {
                const uint8_t byte = static_cast<uint8_t>(word >> (8 * i));
                hex += kHex[byte >> 4];
                hex += kHex[byte & 15];
            }
        }
        return hex;
    }

private:
    // n runs from 4 to 23 here; 0 would shift by 32, which is undefined.
    static uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

    void Transform()
    {
        static const uint32_t kT[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
            0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
            0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
            0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
            0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
            0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
            0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
        static const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
        uint32_t x[16];
        // Assembled byte by byte, so the words do not depend on the byte order of the machine.
        for (int i = 0; i < 16; ++i) {
            x[i] = static_cast<uint32_t>(block_[4 * i]) | static_cast<uint32_t>(block_[4 * i + 1]) << 8 |
                   static_cast<uint32_t>(block_[4 * i + 2]) << 16 | static_cast<uint32_t>(block_[4 * i + 3]) << 24;
        }
        uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
        for (int i = 0; i < 64; ++i) {
            const int round = i / 16;
            uint32_t f;
            int g;
            // g picks the message word, and each round takes all sixteen in another order: round 1
            // starts with words 1, 6 and 11, round 2 with 5, 8 and 11.
            switch (round) {
            case 0: f = (b & c) | (~b & d); g = i; break;
            case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) % 16; break;
            case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
            }
            const uint32_t next = b + Rotate(a + f + x[g] + kT[i], kShift[round][i % 4]);
            a = d;
            d = c;
            c = b;
            b = next;
        }
        state_[0] += a;
        state_[1] += b;
        state_[2] += c;
        state_[3] += d;
    }

    uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint8_t block_[64] = {};
    size_t used_ = 0;
    uint64_t bytes_ = 0;
};

bool IsSpecial(WCHAR c)
{
    return c == u'(' || c == u')' || c == u'<' || c == u'>' || c == u'@' || c == u',' || c == u';' ||
           c == u':' || c == u'\\' || c == u'"' || c == u'[' || c == u']';
}

// Visible ASCII only, so a space, a control character or an accented letter fails.
bool Printable(WCHAR c)
{
    return c >= 33 && c <= 126;
}

} // namespace

std::string qvsupport::Md5Hex(const void* data, size_t count)
{
    Md5 digest;
    digest.Add(static_cast<const uint8_t*>(data), count);
    return digest.Finish();
}

QV_EXTERN_C INT ConvertToOleStr(LPCSTR text, LPWSTR out, INT size)
{
    return ToWide(CP_ACP, text, out, size);
}

QV_EXTERN_C INT ConvertFromOleStr(LPCWSTR text, LPSTR out, INT size)
{
    return ToNarrow(CP_ACP, text, out, size);
}

QV_EXTERN_C INT UTF8ToUnicode(LPCSTR text, LPWSTR out, INT size)
{
    return ToWide(CP_UTF8, text, out, size);
}

QV_EXTERN_C INT UnicodeToUTF8(LPCWSTR text, LPSTR out, INT size)
{
    return ToNarrow(CP_UTF8, text, out, size);
}

// Each group of up to three bytes becomes four characters, a short one filled up with zero bits
// and equals signs: the single byte 0x4D gives TQ==. A count of 0 writes just the terminator.
QV_EXTERN_C INT base64_encode(LPSTR out, const BYTE* data, INT count)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t at = 0;
    int line = 0;
    auto put = [&](char c) {
        out[at++] = c;
        if (++line == 76) {
            out[at++] = '\r';
            out[at++] = '\n';
            line = 0;
        }
    };
    for (INT i = 0; i < count; i += 3) {
        const INT left = count - i;
        const uint32_t group = static_cast<uint32_t>(data[i]) << 16 |
                               (left > 1 ? static_cast<uint32_t>(data[i + 1]) << 8 : 0) |
                               (left > 2 ? static_cast<uint32_t>(data[i + 2]) : 0);
        put(kAlphabet[(group >> 18) & 63]);
        put(kAlphabet[(group >> 12) & 63]);
        put(left > 1 ? kAlphabet[(group >> 6) & 63] : '=');
        put(left > 2 ? kAlphabet[group & 63] : '=');
    }
    out[at] = 0;
    return 1;
}

QV_EXTERN_C INT md5(LPCWSTR text, LPWSTR out)
{
    std::vector<char> bytes;
    if (text && text[0] != 0) {
        const int needed = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        if (needed > 0) {
            bytes.resize(static_cast<size_t>(needed));
            WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), needed, nullptr, nullptr);
            // The terminator is not part of the digested text.
            bytes.pop_back();
        }
    }
    const std::string hex = qvsupport::Md5Hex(bytes.data(), bytes.size());
    for (size_t i = 0; i < hex.size(); ++i) out[i] = static_cast<WCHAR>(hex[i]);
    out[hex.size()] = 0;
    return 1;
}

// Reads exactly count units without stopping at a terminator. The multiplier changes at each step
// and the arithmetic wraps at 32 bits; "A" alone gives 65.
QV_EXTERN_C UINT RSHash(LPCWSTR text, INT count)
{
    uint32_t hash = 0;
    uint32_t a = 63689;
    for (INT i = 0; i < count; ++i) {
        hash = hash * a + text[i];
        a *= 378551;
    }
    return hash;
}

QV_EXTERN_C INT EmailIsValid(LPCWSTR text)
{
    if (!text || text[0] == 0) return 0;
    size_t i = 0;
    // The local part, up to the first at sign outside quotes.
    size_t localLength = 0;
    WCHAR previous = 0;
    for (; text[i] != 0 && text[i] != u'@'; ++i) {
        const WCHAR c = text[i];
        if (c == u'"') {
            if (!(localLength == 0 || previous == u'.' || previous == u'"')) return 0;
            for (++i; text[i] != 0 && text[i] != u'"'; ++i) {
                // Inside quotes a space passes only behind a backslash.
                if (text[i] == u'\\' && text[i + 1] == u' ') {
                    ++i;
                    continue;
                }
                if (!Printable(text[i])) return 0;
            }
            if (text[i] != u'"') return 0;
            if (text[i + 1] != u'@' && text[i + 1] != u'.') return 0;
            previous = u'"';
            ++localLength;
            continue;
        }
        if (!Printable(c) || IsSpecial(c)) return 0;
        previous = c;
        ++localLength;
    }
    if (text[i] != u'@' || localLength == 0 || previous == u'.') return 0;
    ++i;
    // The domain.
    if (text[i] == 0) return 0;
    bool sawStop = false;
    // The at sign stands in for a preceding character, so a domain that starts with a dot fails
    // like one with two dots in a row.
    previous = u'@';
    for (; text[i] != 0; ++i) {
        const WCHAR c = text[i];
        if (c == u'.') {
            if (previous == u'@' || previous == u'.') return 0;
            sawStop = true;
        } else if (!Printable(c) || IsSpecial(c)) {
            return 0;
        }
        previous = c;
    }
    return sawStop ? 1 : 0;
}
