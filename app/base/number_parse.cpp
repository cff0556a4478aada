// The parsers check the form of the text themselves and then let the
// standard library convert a plain ASCII copy, so that a typed number gives
// the same double as the nearest binary value ("1.15" must equal 1.15 read
// from a binary file), which summing each fraction digit over its power of
// ten does not.
#include "app/base/number_parse.h"

#include <charconv>
#include <limits>
#include <string>

#include "app/base/number_format.h"

namespace {

WCHAR NormalUnit(WCHAR c)
{
    if (c >= 0x0660 && c <= 0x0669) return static_cast<WCHAR>(u'0' + (c - 0x0660));
    if (c >= 0x06F0 && c <= 0x06F9) return static_cast<WCHAR>(u'0' + (c - 0x06F0));
    if (c == 0x2212) return u'-';
    return c;
}

bool IsDigit(WCHAR c)
{
    return c >= u'0' && c <= u'9';
}

// Largest exponent gathered; far beyond any double, so that saturating
// changes no result, and small enough for any sum below.
constexpr int64_t kExponentLimit = 1000000;

template <bool Normalise>
int32_t ParseInteger(WideView text, bool& ok)
{
    ok = false;
    const uint32_t length = text.length();
    auto at = [&](uint32_t i) -> WCHAR {
        if (i >= length) return 0;
        return Normalise ? NormalUnit(text.at(i)) : text.at(i);
    };
    uint32_t i = 0;
    while (at(i) == u' ') ++i;
    bool negative = false;
    if (at(i) == u'-') {
        negative = true;
        ++i;
    } else if (at(i) == u'+') {
        ++i;
    }
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t value = 0;
    uint32_t digits = 0;
    while (IsDigit(at(i))) {
        value = value * 10 + (at(i) - u'0');
        if (value > limit) return 0;
        ++digits;
        ++i;
    }
    if (digits == 0 || i < length) return 0;
    ok = true;
    return static_cast<int32_t>(negative ? -value : value);
}

template <typename T>
T ParseHex(WideView text, bool& ok, T limit)
{
    ok = false;
    const uint32_t length = text.length();
    T value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const WCHAR c = text.at(i);
        int digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else return 0;
        value = value * 16 + digit;
        if (value > limit) return 0;
    }
    ok = true;
    return value;
}

} // namespace

double TextToReal(uint8_t exponentAllowed, WideView text, bool& ok)
{
    ok = false;
    const uint32_t length = text.length();
    const WCHAR* units = text.data();
    auto at = [&](uint32_t i) -> WCHAR { return i < length ? NormalUnit(units[i]) : 0; };
    const WCHAR decimal = NumberFormat.DecimalSymbol;

    uint32_t i = 0;
    while (at(i) == u' ') ++i;
    if (i >= length || at(i) == u'E' || at(i) == u'e') return 0;
    bool negative = false;
    if (at(i) == u'-') {
        negative = true;
        ++i;
    } else if (at(i) == u'+') {
        ++i;
    }
    while (at(i) == u' ') ++i;
    if (i >= length) return 0;
    if (at(i) == decimal && i + 1 >= length) return 0; // a lone decimal symbol

    // The ASCII copy is never longer than the text plus an exponent's digits.
    char local[128];
    std::string heap;
    char* ascii = local;
    if (uint64_t{length} + 32 > sizeof local) {
        heap.resize(uint64_t{length} + 32);
        ascii = heap.data();
    }
    size_t size = 0;
    if (negative) ascii[size++] = '-';
    int64_t digits = 0;
    int64_t integerDigits = 0;
    int64_t firstSignificant = -1; // index of the first non-zero digit
    const uint32_t integerStart = i;
    for (WCHAR c; IsDigit(c = at(i)); ++i) {
        if (c != u'0' && firstSignificant < 0) firstSignificant = digits;
        ascii[size++] = static_cast<char>(c);
        ++digits;
    }
    integerDigits = digits;
    // Too many integer digits fail, as they always have: the check runs on
    // the integer part gathered digit by digit, which can only reach the
    // limit with some 308 significant digits.
    if (firstSignificant >= 0 && integerDigits - firstSignificant >= 300) {
        double integerPart = 0;
        for (uint32_t k = integerStart; k < i; ++k) {
            if (!(integerPart < 1.79e307)) return 0;
            integerPart = integerPart * 10 + (at(k) - u'0');
        }
    }
    if (at(i) == decimal && i < length) {
        ++i;
        ascii[size++] = '.';
        for (WCHAR c; IsDigit(c = at(i)); ++i) {
            if (c != u'0' && firstSignificant < 0) firstSignificant = digits;
            ascii[size++] = static_cast<char>(c);
            ++digits;
        }
    }
    int64_t exponent = 0;
    if (exponentAllowed && (at(i) == u'E' || at(i) == u'e')) {
        ++i;
        bool exponentNegative = false;
        if (at(i) == u'-') {
            exponentNegative = true;
            ++i;
        } else if (at(i) == u'+') {
            ++i;
        }
        // Saturates: an exponent of any length stays a large exponent.
        while (IsDigit(at(i))) {
            if (exponent < kExponentLimit) exponent = exponent * 10 + (at(i) - u'0');
            ++i;
        }
        if (exponentNegative) exponent = -exponent;
    }
    while (at(i) == u' ') ++i;
    if (i < length) return 0;

    ok = true;
    if (digits == 0 || firstSignificant < 0) return negative ? -0.0 : 0.0;
    if (exponent != 0) {
        ascii[size++] = 'e';
        size = static_cast<size_t>(std::to_chars(ascii + size, ascii + size + 24, exponent).ptr -
                                   ascii);
    }
    double value = 0;
    const std::from_chars_result result = std::from_chars(ascii, ascii + size, value);
    if (result.ec == std::errc::result_out_of_range) {
        // The decimal exponent of the first significant digit says which way.
        const int64_t scientific = exponent + integerDigits - firstSignificant - 1;
        value = scientific > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) value = -value;
    } else if (result.ec != std::errc() || result.ptr != ascii + size) {
        ok = false;
        return 0;
    }
    return value;
}

int32_t TextToInteger(WideView text, bool& ok)
{
    return ParseInteger<true>(text, ok);
}

int32_t TextToIntegerPlain(WideView text, bool& ok)
{
    return ParseInteger<false>(text, ok);
}

uint32_t HexToCardinal(WideView text, bool& ok)
{
    return static_cast<uint32_t>(ParseHex<uint64_t>(text, ok, 0xFFFFFFFFull));
}

double HexToReal(WideView text, bool& ok)
{
    return ParseHex<double>(text, ok, std::numeric_limits<double>::infinity());
}

void NormaliseDigits(WideSpan text)
{
    const uint32_t length = text.length();
    for (uint32_t i = 0; i < length; ++i) text.put(i, NormalUnit(text.at(i)));
}
