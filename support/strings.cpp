/*
 * Builds, compares, searches and cuts text, with a printf engine among the builders. The engine
 * walks the format, gathers each conversion into a Conversion and appends its result to a growing
 * string; only at the end does PutBounded cut that to the caller's buffer. Copying, appending and
 * joining end in the same PutBounded, so truncation and result codes agree. They refuse an
 * unusable size first, because PutBounded subtracts 1 from it. StrSlice takes no buffer size and
 * relies on the room its caller provides.
 */
#include "support/strings.h"

#include <cstdio>
#include <string>

#include "platform/text.h"

namespace {

// The largest signed 32-bit value. Refusing anything above it also catches a negative number that
// was turned into a SIZE_T.
constexpr SIZE_T kLargestSize = 2147483647;

SIZE_T Length(LPCWSTR text)
{
    SIZE_T n = 0;
    if (text) {
        while (text[n] != 0) ++n;
    }
    return n;
}

// Writes the units into out of size units, cut to size - 1 and terminated.
HRESULT PutBounded(LPWSTR out, SIZE_T size, const WCHAR* units, SIZE_T count)
{
    // Needs a size of at least 1: with 0 the subtraction would wrap and nothing would be cut. With
    // size 4 and five units, three are copied and the terminator goes into out[3].
    const bool cut = count > size - 1;
    if (cut) count = size - 1;
    for (SIZE_T i = 0; i < count; ++i) out[i] = units[i];
    out[count] = 0;
    return cut ? QV_E_INSUFFICIENT_BUFFER : 0;
}

bool BadSize(SIZE_T size)
{
    return size == 0 || size > kLargestSize;
}

// One conversion: %[flags][width][.precision][size]type.
struct Conversion {
    // Holds each flag character once, in the order met, ready to go into the C format.
    std::string flags;
    int width = -1;
    // -1 means not given, which differs from 0: "%.0f" prints no decimals, while a missing
    // precision leaves the C library's default of six.
    int precision = -1;
    enum { None, Short, Long, LongLong } length = None;
    // Repeats the "-" flag for texts and characters, which are padded here and not by the C
    // library.
    bool leftAlign = false;
};

// The width never cuts: a body that fills the field is appended whole. Padding is made of spaces,
// so the 0 flag has no effect here. "ab" in a width of 5 becomes three spaces and ab, or ab and
// three spaces when left-aligned.
void AppendPadded(std::u16string& out, const std::u16string& body, const Conversion& spec)
{
    const SIZE_T width = spec.width > 0 ? static_cast<SIZE_T>(spec.width) : 0;
    if (body.size() >= width) {
        out += body;
        return;
    }
    const std::u16string pad(width - body.size(), u' ');
    out += spec.leftAlign ? body + pad : pad + body;
}

// Numbers are ASCII: they are formatted by the C library and widened.
void AppendNumber(std::u16string& out, const Conversion& spec, char type, va_list& arguments)
{
    std::string format = "%" + spec.flags;
    if (spec.width >= 0) format += std::to_string(spec.width);
    if (spec.precision >= 0) format += "." + std::to_string(spec.precision);
    char text[512];
    int written = 0;
    if (type == 'f' || type == 'e' || type == 'E' || type == 'g' || type == 'G') {
        // The list is held by reference, so the argument taken here is also used up for the
        // conversions that follow.
        const double value = va_arg(arguments, double);
        format += type;
        written = snprintf(text, sizeof text, format.c_str(), value);
    } else {
        const bool isSigned = type == 'd' || type == 'i';
        // Integers of each size are handed on as 64 bits, so the rebuilt format says ll whatever
        // the caller wrote: "%5hd" becomes "%5lld".
        format += "ll";
        format += type;
        long long value = 0;
        if (spec.length == Conversion::LongLong) {
            value = va_arg(arguments, long long);
        } else if (spec.length == Conversion::Long) {
            // A 64-bit long on this system; the program's longs are 32 bits.
            value = isSigned ? static_cast<long long>(va_arg(arguments, long))
                             : static_cast<long long>(static_cast<unsigned long>(va_arg(arguments, long)));
        } else {
            // Variadic arguments shorter than int arrive promoted to int, so a short is read as
            // int and then cut back to 16 bits: 65535 prints as -1 with %hd and as 65535 with %hu.
            const int raw = va_arg(arguments, int);
            if (spec.length == Conversion::Short) {
                value = isSigned ? static_cast<short>(raw) : static_cast<unsigned short>(raw);
            } else {
                // The step through unsigned keeps -1 at 4294967295 for %u and ffffffff for %x;
                // widened directly it would print as a 64-bit number.
                value = isSigned ? raw : static_cast<long long>(static_cast<unsigned>(raw));
            }
        }
        written = isSigned ? snprintf(text, sizeof text, format.c_str(), value)
                           : snprintf(text, sizeof text, format.c_str(), static_cast<unsigned long long>(value));
    }
    if (written < 0) return;
    // snprintf returns the length it wanted, not what it stored, so a longer result is limited to
    // the 511 characters that text holds.
    if (written >= static_cast<int>(sizeof text)) written = sizeof text - 1;
    for (int i = 0; i < written; ++i) out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
}

void AppendText(std::u16string& out, const Conversion& spec, va_list& arguments)
{
    std::u16string body;
    if (spec.length == Conversion::Short) {
        const char* narrow = va_arg(arguments, const char*);
        if (!narrow) narrow = "(null)";
        // With a length of -1 the count includes the terminator, which the second resize drops
        // again. An empty text gives 1 and a failure 0; both leave the body empty.
        const int units = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
        if (units > 1) {
            body.resize(static_cast<size_t>(units));
            MultiByteToWideChar(CP_ACP, 0, narrow, -1, body.data(), units);
            body.resize(static_cast<size_t>(units - 1));
        }
    } else {
        LPCWSTR wide = va_arg(arguments, LPCWSTR);
        body = wide ? std::u16string(wide) : std::u16string(u"(null)");
    }
    // The precision cuts before the width pads: "%5.2s" of abcd gives three spaces and ab. The
    // text has already been read up to its terminator, so a precision does not excuse a missing
    // one.
    if (spec.precision >= 0 && body.size() > static_cast<size_t>(spec.precision)) body.resize(spec.precision);
    AppendPadded(out, body, spec);
}

} // namespace

HRESULT qvsupport::FormatV(LPWSTR out, SIZE_T size, LPCWSTR format, va_list arguments)
{
    if (BadSize(size)) return QV_E_INVALIDARG;
    if (!format) format = u"";
    va_list args;
    // The helpers take a va_list by reference. Where that type is an array, the parameter has
    // decayed to a pointer and could not be bound, but this local copy can.
    va_copy(args, arguments);
    std::u16string text;
    for (LPCWSTR p = format; *p != 0;) {
        if (*p != u'%') {
            text += *p++;
            continue;
        }
        // Stays at the "%" so that an unknown conversion can be copied out from its beginning.
        LPCWSTR start = p++;
        Conversion spec;
        // A leading 0 is taken as a flag, not as part of the width: "%08x" gives the flag 0 and
        // the width 8.
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            if (*p == u'-') spec.leftAlign = true;
            if (spec.flags.find(static_cast<char>(*p)) == std::string::npos) spec.flags += static_cast<char>(*p);
            ++p;
        }
        if (*p == u'*') {
            spec.width = va_arg(args, int);
            // As in C, a negative width argument asks for left alignment: -6 acts like "%-6".
            if (spec.width < 0) {
                spec.leftAlign = true;
                if (spec.flags.find('-') == std::string::npos) spec.flags += '-';
                spec.width = -spec.width;
            }
            ++p;
        } else {
            for (; *p >= u'0' && *p <= u'9'; ++p) {
                // The first digit replaces the -1 of "not given" by 0. Limiting the value after
                // each digit keeps a long run of digits from overflowing the int.
                spec.width = (spec.width < 0 ? 0 : spec.width) * 10 + (*p - u'0');
                if (spec.width > 4096) spec.width = 4096;
            }
        }
        if (*p == u'.') {
            ++p;
            // A dot without digits means a precision of 0, not a missing one.
            spec.precision = 0;
            if (*p == u'*') {
                spec.precision = va_arg(args, int);
                // A negative precision argument counts as not given, again the C rule.
                if (spec.precision < 0) spec.precision = -1;
                ++p;
            } else {
                for (; *p >= u'0' && *p <= u'9'; ++p) {
                    spec.precision = spec.precision * 10 + (*p - u'0');
                    if (spec.precision > 4096) spec.precision = 4096;
                }
            }
        }
        if (*p == u'h') {
            spec.length = Conversion::Short;
            ++p;
        } else if (*p == u'l' && p[1] == u'l') {
            spec.length = Conversion::LongLong;
            p += 2;
        } else if (*p == u'l') {
            spec.length = Conversion::Long;
            ++p;
        }
        const WCHAR type = *p;
        switch (type) {
        case u'd': case u'i': case u'u': case u'x': case u'X': case u'o':
        case u'f': case u'e': case u'E': case u'g': case u'G':
            AppendNumber(text, spec, static_cast<char>(type), args);
            ++p;
            break;
        case u'c':
            AppendPadded(text, std::u16string(1, static_cast<char16_t>(va_arg(args, int))), spec);
            ++p;
            break;
        case u's':
            AppendText(text, spec, args);
            ++p;
            break;
        case u'%':
            // Flags and width read before the second "%" are dropped: "%5%" gives a single "%".
            text += u'%';
            ++p;
            break;
        default:
            // Not a conversion of ours: the characters stand as written, and
            // no argument is taken.
            if (type == 0) {
                // The format ended inside a conversion. Its tail is copied, and p stays on the
                // terminator so that the loop stops there.
                text.append(start, p);
            } else {
                text.append(start, p + 1);
                ++p;
            }
            break;
        }
    }
    va_end(args);
    return PutBounded(out, size, text.data(), text.size());
}

QV_EXTERN_C HRESULT my_wsprintf(LPWSTR out, SIZE_T size, LPCWSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const HRESULT result = qvsupport::FormatV(out, size, format, arguments);
    va_end(arguments);
    return result;
}

QV_EXTERN_C HRESULT StrCopy(LPWSTR out, SIZE_T size, LPCWSTR text)
{
    if (BadSize(size)) return QV_E_INVALIDARG;
    return PutBounded(out, size, text ? text : u"", Length(text));
}

QV_EXTERN_C HRESULT StrAppend(LPWSTR buffer, SIZE_T size, LPCWSTR text)
{
    if (BadSize(size)) return QV_E_INVALIDARG;
    // A buffer without a terminator inside its size is cut to size - 1.
    SIZE_T used = 0;
    while (used < size - 1 && buffer[used] != 0) ++used;
    // At least one unit is left, because used stops at size - 1. With size 8 and "abc" in the
    // buffer, five units remain: four more characters and the terminator.
    return PutBounded(buffer + used, size - used, text ? text : u"", Length(text));
}

QV_EXTERN_C HRESULT StrConcat(LPWSTR out, SIZE_T size, LPCWSTR a, LPCWSTR b)
{
    if (BadSize(size)) return QV_E_INVALIDARG;
    // Both texts are copied before out is written, so out may be the same buffer as a or b.
    std::u16string joined(a ? a : u"");
    joined += b ? b : u"";
    return PutBounded(out, size, joined.data(), joined.size());
}

QV_EXTERN_C INT StrLength(LPCWSTR text)
{
    return static_cast<INT>(Length(text));
}

QV_EXTERN_C INT StrEqual(LPCWSTR a, LPCWSTR b)
{
    if (!a) a = u"";
    if (!b) b = u"";
    for (; *a == *b; ++a, ++b) {
        // The units are equal at this point, so a 0 in a is the end of b as well.
        if (*a == 0) return 1;
    }
    return 0;
}

QV_EXTERN_C INT StrEqualI(LPCWSTR a, LPCWSTR b)
{
    if (!a) a = u"";
    if (!b) b = u"";
    for (; qvsupport::FoldAZ(*a) == qvsupport::FoldAZ(*b); ++a, ++b) {
        if (*a == 0) return 1;
    }
    return 0;
}

QV_EXTERN_C INT StrPos(LPCWSTR text, WCHAR character)
{
    if (!text) return -1;
    for (INT i = 0; text[i] != 0; ++i) {
        if (text[i] == character) return i;
    }
    return -1;
}

QV_EXTERN_C INT StrPosA(LPCSTR text, CHAR character)
{
    if (!text) return -1;
    for (INT i = 0; text[i] != 0; ++i) {
        if (text[i] == character) return i;
    }
    return -1;
}

QV_EXTERN_C INT StrSearch(LPCWSTR text, LPCWSTR pattern)
{
    // Tested before the text, so an empty pattern is found at 0 even in a null text.
    if (!pattern || pattern[0] == 0) return 0;
    if (!text) return -1;
    const std::u16string_view haystack(text);
    const size_t at = haystack.find(pattern);
    return at == std::u16string_view::npos ? -1 : static_cast<INT>(at);
}

QV_EXTERN_C void StrSlice(LPWSTR out, LPCWSTR text, INT start, INT count)
{
    if (!out) return;
    const SIZE_T length = Length(text);
    INT n = 0;
    // A start at or past the end (or before the beginning) gives an empty
    // slice: nothing after the terminator is read.
    if (start >= 0 && static_cast<SIZE_T>(start) < length) {
        // Copies forward and reads at or ahead of the place it writes, so out may be text itself.
        // A count of 0 or less leaves n at 0 and gives an empty result.
        for (; n < count && text[start + n] != 0; ++n) out[n] = text[start + n];
    }
    out[n] = 0;
}

namespace {

template <typename Char>
void DeleteUnits(Char* text, INT position, INT count)
{
    if (!text || position < 0 || count <= 0) return;
    SIZE_T length = 0;
    while (text[length] != 0) ++length;
    if (static_cast<SIZE_T>(position) >= length) return;
    // Added as SIZE_T, so a large count cannot overflow an INT, then limited to the terminator's
    // place. For "abcdef", position 1 and count 2, units move from 3 to 1 and "adef" remains.
    SIZE_T from = static_cast<SIZE_T>(position) + static_cast<SIZE_T>(count);
    if (from > length) from = length;
    SIZE_T to = static_cast<SIZE_T>(position);
    // The terminator is copied too, and copying it ends the loop.
    while ((text[to++] = text[from++]) != 0) {
    }
}

} // namespace

QV_EXTERN_C void StrDelete(LPWSTR text, INT position, INT count)
{
    DeleteUnits(text, position, count);
}

QV_EXTERN_C void StrDeleteA(LPSTR text, INT position, INT count)
{
    DeleteUnits(text, position, count);
}
