#include "support/numbers.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "support/startup.h"
#include "support/strings.h"

namespace {

// The text as ASCII, or empty when it holds any other unit.
bool NarrowAscii(LPCWSTR text, size_t limit, std::string& out)
{
    out.clear();
    for (size_t i = 0; text[i] != 0 && i < limit; ++i) {
        if (text[i] > 0x7E || text[i] < 0x20) return false;
        out += static_cast<char>(text[i]);
    }
    return true;
}

// A plain decimal number: sign, digits, one point, exponent with digits.
bool IsPlainDecimal(const std::string& text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++exponent;
        if (exponent == 0) return false;
    }
    return i == text.size();
}

WCHAR DecimalSymbol()
{
    const INT symbol = GetsDecimal();
    return symbol != 0 ? static_cast<WCHAR>(symbol) : u'.';
}

} // namespace

QV_EXTERN_C HRESULT IntegerToStr(INT value, INT /*unused*/, LPWSTR out, SIZE_T size)
{
    return my_wsprintf(out, size, u"%i", value);
}

QV_EXTERN_C HRESULT DoubleToStr(LPWSTR out, SIZE_T size, double value, INT decimals)
{
    char text[400];
    if (decimals >= 0) {
        snprintf(text, sizeof text, "%.*f", decimals > 340 ? 340 : decimals, value);
    } else {
        snprintf(text, sizeof text, "%.12f", value);
        std::string trimmed(text);
        if (trimmed.find('.') != std::string::npos) {
            while (!trimmed.empty() && trimmed.back() == '0') trimmed.pop_back();
            if (!trimmed.empty() && trimmed.back() == '.') trimmed.pop_back();
        }
        snprintf(text, sizeof text, "%s", trimmed.c_str());
    }
    std::u16string wide;
    bool replaced = false;
    for (const char* p = text; *p != 0; ++p) {
        if (*p == '.' && !replaced) {
            wide += DecimalSymbol();
            replaced = true;
        } else {
            wide += static_cast<char16_t>(*p);
        }
    }
    return StrCopy(out, size, wide.c_str());
}

QV_EXTERN_C INT StrToInteger(LPCWSTR text, INT* out)
{
    if (!text || !out || text[0] == 0) return 0;
    std::string narrow;
    if (!NarrowAscii(text, 255, narrow) || text[narrow.size()] != 0) return 0;
    const char* begin = narrow.c_str();
    const char* end = begin + narrow.size();
    // from_chars takes no plus sign; a sign must be followed by a digit.
    if (*begin == '+') {
        ++begin;
        if (begin < end && *begin == '-') return 0;
    }
    INT value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end) return 0;
    *out = value;
    return 1;
}

QV_EXTERN_C INT StrToDouble(LPCWSTR text, double* out)
{
    if (!text || !out || text[0] == 0) return 0;
    std::string narrow;
    // A longer text is not read to its end: refused, not cut.
    if (!NarrowAscii(text, 255, narrow) || text[narrow.size()] != 0) return 0;
    const WCHAR decimal = DecimalSymbol();
    if (decimal != u'.') {
        // A point is not a decimal symbol here: "1.5" with a decimal comma
        // is not one and a half.
        if (narrow.find('.') != std::string::npos) return 0;
        const size_t at = decimal < 0x80 ? narrow.find(static_cast<char>(decimal)) : std::string::npos;
        if (at != std::string::npos) narrow[at] = '.';
    }
    if (!IsPlainDecimal(narrow)) return 0;
    const char* begin = narrow.c_str();
    if (*begin == '+') ++begin;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, narrow.c_str() + narrow.size(), value);
    if (error != std::errc() || stop != narrow.c_str() + narrow.size()) return 0;
    *out = value;
    return 1;
}

QV_EXTERN_C INT Int(double value)
{
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    if (rounded >= 2147483647.0) return 2147483647;
    if (rounded <= -2147483648.0) return -2147483647 - 1;
    return static_cast<INT>(rounded);
}

QV_EXTERN_C void IntSwap(INT* a, INT* b)
{
    const INT t = *a;
    *a = *b;
    *b = t;
}

QV_EXTERN_C void IntSort(INT* a, INT* b)
{
    if (*b < *a) IntSwap(a, b);
}

QV_EXTERN_C void DateSort(INT* a, INT* b)
{
    if (*a <= 0) {
        if (*b > 0) IntSwap(a, b);
    } else if (*b > 0 && *b < *a) {
        IntSwap(a, b);
    }
}

// Quick-select after Press, Teukolsky, Vetterling and Flannery, Numerical
// Recipes in C, 2nd ed., section 8.5 (select). The median of three leaves
// values[l] <= pivot <= values[ir], which stop the two scans, so they never
// leave l..ir; a NaN compares false both ways and stops them as well.
QV_EXTERN_C double ArraySelect(double* values, INT n, INT k)
{
    if (!values || n < 1 || k < 1 || k > n) return DBL_MAX;
    auto swap = [values](INT i, INT j) {
        const double t = values[i];
        values[i] = values[j];
        values[j] = t;
    };
    INT l = 1;
    INT ir = n;
    for (;;) {
        if (ir <= l + 1) {
            if (ir == l + 1 && values[ir] < values[l]) swap(l, ir);
            return values[k];
        }
        const INT mid = l + (ir - l) / 2;
        swap(mid, l + 1);
        if (values[l] > values[ir]) swap(l, ir);
        if (values[l + 1] > values[ir]) swap(l + 1, ir);
        if (values[l] > values[l + 1]) swap(l, l + 1);
        INT i = l + 1;
        INT j = ir;
        const double a = values[l + 1];
        for (;;) {
            do ++i; while (values[i] < a);
            do --j; while (values[j] > a);
            if (j < i) break;
            swap(i, j);
        }
        values[l + 1] = values[j];
        values[j] = a;
        if (j >= k) ir = j - 1;
        if (j <= k) l = i;
    }
}
