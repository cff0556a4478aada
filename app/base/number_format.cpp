// The formatters generate digits with plain double operations (additions of
// rounding terms, divisions by ten and by a table of powers, truncations).
// Reports and stored texts depend on the exact digits this produces, so the
// operations are done in double precision and in the order written here.
#include "app/base/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "app/base/number_parse.h"
#include "platform/core.h"

NumberFormatSettings NumberFormat = {u'.', 0, u','};
uint8_t UseSystemNumberSymbols = 1;
WCHAR CustomDecimalSymbol = 0;
WCHAR CustomListSeparator = 0;
WCHAR CustomThousandsSeparator = 0;

namespace {

// Writes one unit at a time at the next position while it is within the
// capacity and drops it otherwise; the terminator is appended the same way.
class Appender {
public:
    explicit Appender(WideSpan destination) : destination_(destination) {}
    void Put(WCHAR c)
    {
        destination_.put(count_, c);
        if (count_ < UINT32_MAX) ++count_;
    }
    void Put(std::u16string_view text)
    {
        for (WCHAR c : text) Put(c);
    }
    void End() { destination_.put(count_, 0); }
    // Nothing more can be written: loops that only produce units may stop.
    bool Full() const { return count_ >= destination_.capacity(); }

private:
    WideSpan destination_;
    uint32_t count_ = 0;
};

// The whole part of a digit loop's value, which lies in [0, 100): the same
// as std::trunc there, without its call in every digit of every number.
inline double WholePart(double value)
{
    return value >= 0 && value < 1e18 ? static_cast<double>(static_cast<int64_t>(value)) : std::trunc(value);
}

// The digit of the integer part of a value in [0, 10). A value a hair below
// one can scale to exactly 10.0; it still writes a digit.
WCHAR DigitOf(double value)
{
    double digit = WholePart(value);
    if (digit > 9) digit = 9;
    if (digit < 0) digit = 0;
    return static_cast<WCHAR>(u'0' + static_cast<int>(digit));
}

// Rounding terms at the d-th significant digit: 5 x 10^-d, with 1e-16 added
// for d = 2..15 so that a value stored just below a half still rounds up.
const double kRounding[18] = {
    0.0,
    0.5,
    0.0500000000000001,
    0.0050000000000001,
    0.0005000000000001,
    5.00000000001e-05,
    5.0000000001e-06,
    5.000000001e-07,
    5.00000001e-08,
    5.0000001e-09,
    5.000001e-10,
    5.00001e-11,
    5.0001e-12,
    5.001e-13,
    5.01e-14,
    5.1e-15,
    5e-16,
    5e-17,
};

const double kPowers[9] = {1e256, 1e128, 1e64, 1e32, 1e16, 1e8, 1e4, 100, 10};
const int kPowerExponents[9] = {256, 128, 64, 32, 16, 8, 4, 2, 1};

constexpr std::u16string_view kInfinite = u"Infinite";

bool IsExponentLetter(WCHAR c)
{
    return c == u'E' || c == u'e';
}

size_t FindExponent(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsExponentLetter(text[i])) return i;
    }
    return std::u16string_view::npos;
}

// Removes the zeros right before the exponent letter at q, then a decimal
// symbol right before it.
void TrimMantissa(WideSpan text, uint32_t q)
{
    uint32_t start = q;
    while (start > 0 && text.at(start - 1) == u'0') --start;
    if (start > 0 && text.at(start - 1) == NumberFormat.DecimalSymbol) --start;
    DeleteChars(text, start, q - start);
}

WCHAR SymbolFromSystem(LCTYPE type, const char16_t* profileKey, const char16_t* profileDefault)
{
    WCHAR answer[4] = {};
    WCHAR symbol = 0;
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, answer, 4) > 0) symbol = answer[0];
    if (symbol == 0) {
        WCHAR profile[2] = {};
        GetProfileStringW(u"Intl", profileKey, profileDefault, profile, 2);
        symbol = profile[0];
    }
    return symbol;
}

} // namespace

void LoadNumberFormatSettings()
{
    NumberFormat.ThousandsSeparator = SymbolFromSystem(LOCALE_STHOUSAND, u"sThousand", u" ");
    if (UseSystemNumberSymbols) {
        NumberFormat.DecimalSymbol = SymbolFromSystem(LOCALE_SDECIMAL, u"sDecimal", u".");
        NumberFormat.ListSeparator = SymbolFromSystem(LOCALE_SLIST, u"sList", u",");
    } else {
        NumberFormat.DecimalSymbol = CustomDecimalSymbol;
        NumberFormat.ListSeparator = CustomListSeparator;
        NumberFormat.ThousandsSeparator = CustomThousandsSeparator;
    }
    if (NumberFormat.DecimalSymbol == 0) NumberFormat.DecimalSymbol = u'.';
    if (NumberFormat.ListSeparator == 0) NumberFormat.ListSeparator = u',';
    // Lists of numbers must stay readable: the separator never equals the
    // decimal symbol.
    if (NumberFormat.ListSeparator == NumberFormat.DecimalSymbol) {
        NumberFormat.ListSeparator = NumberFormat.DecimalSymbol == u',' ? u';' : u',';
    }
}

void InitStringModule()
{
    NumberFormat = {u'.', 0, u','};
    LoadNumberFormatSettings();
}

namespace {

// Half a unit of the last decimal, 0.5 divided by ten once per decimal as
// the rounding has always been made: the usual counts come from a table
// made by the same divisions, so the figures are the same to the bit.
constexpr int32_t kTabledDecimals = 24;
constexpr auto kHalves = [] {
    std::array<double, kTabledDecimals + 1> halves{};
    double r = 0.5;
    for (int32_t k = 0; k <= kTabledDecimals; ++k) {
        halves[k] = r;
        r = r / 10;
    }
    return halves;
}();

double HalfOfLastDecimal(int32_t decimals)
{
    if (decimals <= 0) return 0.5;
    if (decimals <= kTabledDecimals) return kHalves[decimals];
    double r = kHalves[kTabledDecimals];
    for (int32_t k = kTabledDecimals + 1; k <= decimals && r != 0; ++k) r = r / 10;
    return r;
}

} // namespace

void FormatRealFixed(double value, int32_t decimals, WideSpan destination)
{
    Appender out(destination);
    const WCHAR decimal = NumberFormat.DecimalSymbol;
    if (!std::isfinite(value)) {
        out.Put(kInfinite);
        out.End();
        return;
    }
    if (value == 0) {
        out.Put(u'0');
        if (decimals > 0) {
            out.Put(decimal);
            for (int32_t i = 0; i < decimals && !out.Full(); ++i) out.Put(u'0');
        }
        out.End();
        return;
    }
    if (value < 0) {
        out.Put(u'-');
        value = -value;
    }
    value = value + HalfOfLastDecimal(decimals);
    if (decimals > 0 && decimals < 15) value = value + 1e-16;

    int64_t n = 1;
    while (value >= 10) {
        value = value / 10;
        ++n;
    }
    // At most 14 integer digits are significant; further positions are zeros.
    for (int64_t i = 1; i <= n && !out.Full(); ++i) {
        out.Put(i < 15 ? DigitOf(value) : u'0');
        value = (value - WholePart(value)) * 10;
    }
    if (decimals > 0) {
        out.Put(decimal);
        for (int64_t c = n; c < n + decimals && !out.Full(); ++c) {
            out.Put(c < 15 ? DigitOf(value) : u'0');
            value = (value - WholePart(value)) * 10;
        }
    }
    out.End();
}

void ConvertRealToDigits(double value, uint32_t digits, bool mantissaBelowOne, WideSpan destination)
{
    Appender out(destination);
    const WCHAR decimal = NumberFormat.DecimalSymbol;
    if (value == 0) {
        out.Put(u'0');
        out.Put(decimal);
        for (uint32_t i = 1; i < digits && !out.Full(); ++i) out.Put(u'0');
        out.Put(u"E+000");
        out.End();
        return;
    }
    if (!std::isfinite(value)) {
        out.Put(kInfinite);
        out.End();
        return;
    }
    if (digits == 0) digits = 15;
    if (value < 0) {
        out.Put(u'-');
        value = -value;
    }
    int e = 0;
    if (value >= 1000) {
        // Engineering form: a mantissa in [1, 1000) and an exponent that is
        // a multiple of three.
        do {
            if (value >= 1e7) {
                value = value / 1e4;
                e += 4;
            } else if (value >= 1e5) {
                value = value / 100;
                e += 2;
            } else {
                value = value / 10;
                e += 1;
            }
        } while (!(value < 1000 && e % 3 == 0));
    } else if (value < 1) {
        for (int j = 0; j < 9; ++j) {
            if (value <= 1 / kPowers[j]) {
                value = value * kPowers[j];
                e -= kPowerExponents[j];
            }
        }
        if (mantissaBelowOne) {
            while (value > 1) {
                value = value / 10;
                e += 1;
            }
            while (value < 0.1) {
                value = value * 10;
                e -= 1;
            }
        } else if (value < 1) {
            value = value * 10;
            e -= 1;
        }
    }
    uint32_t n = 1;
    while (value >= 10) {
        value = value / 10;
        ++n;
    }
    if (digits <= 17) value = value + kRounding[digits];
    // A carry gives the mantissa one more integer digit; the exponent stays.
    if (value >= 10) {
        value = value / 10;
        ++n;
    }
    for (uint32_t i = 1; i <= n; ++i) {
        out.Put(i <= digits ? DigitOf(value) : u'0');
        value = (value - WholePart(value)) * 10;
    }
    if (digits > n) {
        out.Put(decimal);
        for (uint32_t k = 0; k < digits - n && !out.Full(); ++k) {
            out.Put(DigitOf(value));
            value = (value - WholePart(value)) * 10;
        }
    }
    out.Put(u'E');
    out.Put(e < 0 ? u'-' : u'+');
    const int magnitude = e < 0 ? -e : e;
    out.Put(static_cast<WCHAR>(u'0' + magnitude / 100 % 10));
    out.Put(static_cast<WCHAR>(u'0' + magnitude / 10 % 10));
    out.Put(static_cast<WCHAR>(u'0' + magnitude % 10));
    out.End();
}

void FormatRealExponent(double value, int32_t decimals, WideSpan destination)
{
    // Built whole in a work buffer, then cut to the destination.
    FixedString<512> work;
    ConvertRealToDigits(value, 14, false, work);
    std::u16string_view text = work.view();
    size_t p = text.find(NumberFormat.DecimalSymbol);
    size_t q = FindExponent(text);
    if (p == std::u16string_view::npos || q == std::u16string_view::npos || p > q) {
        CopyString(destination, work);
        return;
    }
    const int64_t mantissaDecimals = static_cast<int64_t>(q - p - 1);
    if (decimals != -1 && decimals != 254 && decimals != 0 && decimals < mantissaDecimals) {
        // Round the mantissa to fewer decimals; a negative count rounds it
        // to a whole number. The exponent stays.
        FixedString<512> mantissaText;
        ExtractSubstring(mantissaText, work, 0, static_cast<uint32_t>(q));
        bool ok = false;
        const double mantissa = TextToReal(0, mantissaText, ok);
        FixedString<512> rebuilt;
        FormatRealFixed(mantissa, decimals, rebuilt);
        FixedString<16> exponent;
        ExtractSubstring(exponent, work, static_cast<uint32_t>(q), 16);
        AppendString(rebuilt, exponent);
        CopyString(work, rebuilt);
        text = work.view();
        p = text.find(NumberFormat.DecimalSymbol);
        q = FindExponent(text);
        if (p == std::u16string_view::npos || q == std::u16string_view::npos || p > q) {
            CopyString(destination, work);
            return;
        }
    }
    TrimMantissa(work, static_cast<uint32_t>(q));
    CopyString(destination, work);
}

void FormatReal(uint8_t kind, double value, int32_t decimals, WideSpan destination)
{
    if (value == kMissingReal || value == -kMissingReal) {
        destination.terminate(0);
        return;
    }
    if (kind == 1) {
        FormatRealExponent(value, decimals, destination);
        return;
    }
    if (kind != 0) {
        const double a = std::fabs(value);
        const bool exponent = !(a <= 1e14) || (kind == 3 && 1e-300 < a && a < 1e-8) ||
                              (1e-18 < a && a < 1e-8);
        if (exponent) {
            FormatRealExponent(value, decimals, destination);
            return;
        }
    }
    if (decimals == 255) decimals = 0;
    else if (decimals == 254) decimals = -1;
    if (decimals >= 0) {
        FormatRealFixed(value, decimals, destination);
        return;
    }
    // Automatic: nine decimals without their trailing zeros. The text always
    // holds the decimal symbol, so 100 is never cut to 1.
    // The work text is left unfilled: a number of at most 309 integer digits
    // and nine decimals always ends well inside it, and only what it was
    // given is read back. Most numbers of a sheet come this way.
    WCHAR work[512];
    work[511] = 0;
    FormatRealFixed(value, 9, WideSpan(work));
    uint32_t length = WideView(work).length();
    while (length > 0 && work[length - 1] == u'0') --length;
    if (length > 0 && work[length - 1] == NumberFormat.DecimalSymbol) --length;
    work[length] = 0;
    CopyString(destination, WideView(work, length + 1));
}

void FormatShownReals(const double* values, const int32_t* decimals, int32_t count, WideSpan* texts)
{
    // The numbers FormatReal writes in plain digits with at most 20
    // decimals go side by side; the others, and all of them past the
    // lanes, go through FormatReal one by one.
    struct Lane {
        int32_t index;
        double value;
        int64_t n;        // integer digits
        int32_t decimals; // written
        bool automatic;   // nine decimals, trailing zeros dropped
        bool negative;
    };
    Lane lanes[kShownRealLanes];
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        const double value = values[i];
        int32_t d = decimals[i];
        if (d == 255) d = 0;
        else if (d == 254) d = -1;
        const double a = std::fabs(value);
        const bool plain = i < kShownRealLanes && value != kMissingReal && value != -kMissingReal &&
                           std::isfinite(value) && value != 0 && a <= 1e14 && !(1e-18 < a && a < 1e-8) && d <= 20;
        if (!plain) {
            FormatReal(2, value, decimals[i], texts[i]);
            continue;
        }
        Lane& lane = lanes[used++];
        lane.index = i;
        lane.automatic = d < 0;
        lane.decimals = d < 0 ? 9 : d;
        lane.negative = value < 0;
        // The rounding of FormatRealFixed, in its order.
        double v = lane.negative ? -value : value;
        v = v + HalfOfLastDecimal(lane.decimals);
        if (lane.decimals > 0 && lane.decimals < 15) v = v + 1e-16;
        lane.value = v;
        lane.n = 1;
    }
    if (used == 0) return;
    // The loops run over every lane, an unused one on a value of 1 whose
    // digits nobody reads, so that the lanes' values stay in registers and
    // no step waits on a branch.
    double v[kShownRealLanes];
    int64_t n[kShownRealLanes];
    int64_t total[kShownRealLanes];
    for (int32_t l = 0; l < kShownRealLanes; ++l) {
        v[l] = l < used ? lanes[l].value : 1.0;
        n[l] = 1;
    }
    for (bool scaling = true; scaling;) {
        scaling = false;
        for (int32_t l = 0; l < kShownRealLanes; ++l) {
            const bool big = v[l] >= 10;
            v[l] = big ? v[l] / 10 : v[l];
            n[l] += big ? 1 : 0;
            scaling = scaling || big;
        }
    }
    int64_t longest = 0;
    for (int32_t l = 0; l < kShownRealLanes; ++l) {
        total[l] = n[l] + (l < used ? lanes[l].decimals : 0);
        longest = std::max(longest, total[l]);
    }
    // Every lane's digits, integer part then decimals, with FormatRealFixed's
    // limits of significance: 14 integer positions, the 15th on in zeros.
    WCHAR digits[kShownRealLanes][40];
    for (int64_t j = 0; j < longest; ++j)
        for (int32_t l = 0; l < kShownRealLanes; ++l) {
            const bool significant = j < n[l] ? j + 1 < 15 : j < 15;
            const WCHAR digit = DigitOf(v[l]);
            digits[l][j] = significant ? digit : u'0';
            v[l] = (v[l] - WholePart(v[l])) * 10;
        }
    for (int32_t l = 0; l < used; ++l) lanes[l].n = n[l];
    const WCHAR decimal = NumberFormat.DecimalSymbol;
    for (int32_t l = 0; l < used; ++l) {
        const Lane& lane = lanes[l];
        WCHAR text[48];
        uint32_t length = 0;
        if (lane.negative) text[length++] = u'-';
        for (int64_t j = 0; j < lane.n; ++j) text[length++] = digits[l][j];
        if (lane.decimals > 0) {
            text[length++] = decimal;
            for (int64_t j = lane.n; j < lane.n + lane.decimals; ++j) text[length++] = digits[l][j];
        }
        if (lane.automatic) {
            while (length > 0 && text[length - 1] == u'0') --length;
            if (length > 0 && text[length - 1] == decimal) --length;
        }
        text[length] = 0;
        CopyString(texts[lane.index], WideView(text, length + 1));
    }
}

void FormatRealGrouped(double value, int32_t decimals, bool trimZeros, bool group,
                       WideSpan destination)
{
    FixedString<512> work;
    FormatReal(2, value, decimals, work);
    if (trimZeros) TrimTrailingZeros(work);
    uint32_t length = work.length();
    if (length > 0 && work.units[length - 1] == NumberFormat.DecimalSymbol)
        work.units[--length] = 0;

    const WCHAR separator = NumberFormat.ThousandsSeparator;
    if (group && separator != 0 && FindExponent(work.view()) == std::u16string_view::npos) {
        const WideView mark(&separator, 1);
        const size_t found = work.view().find(NumberFormat.DecimalSymbol);
        const uint32_t d =
            found == std::u16string_view::npos ? work.length() : static_cast<uint32_t>(found);
        // Fraction digits in threes from the decimal symbol on.
        if (found != std::u16string_view::npos) {
            for (uint32_t p = d + 4; p < work.length(); p += 4) InsertString(work, mark, p);
        }
        // Integer digits in threes back from the decimal symbol, only between
        // two digits (never behind a sign).
        for (int64_t p = static_cast<int64_t>(d) - 3; p > 0; p -= 3) {
            const WCHAR before = work.units[p - 1];
            if (before >= u'0' && before <= u'9')
                InsertString(work, mark, static_cast<uint32_t>(p));
        }
    }
    CopyString(destination, work);
}

void FormatRealPadZero(double value, WideSpan destination)
{
    FixedString<512> work;
    FormatReal(0, value, -1, work);
    // Only a one-digit fraction gets its second digit: a whole 1 stays 1.
    if (work.length() < 4 &&
        work.view().find(NumberFormat.DecimalSymbol) != std::u16string_view::npos) {
        AppendString(work, u"0");
    }
    CopyString(destination, work);
}

void FormatRealRoundTrip(double value, WideSpan destination)
{
    if (value == kMissingReal || value == -kMissingReal) {
        destination.terminate(0);
        return;
    }
    Appender out(destination);
    if (!std::isfinite(value)) {
        out.Put(kInfinite);
        out.End();
        return;
    }
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    for (const char* c = text; c < result.ptr; ++c) {
        out.Put(*c == '.' ? NumberFormat.DecimalSymbol : static_cast<WCHAR>(*c));
    }
    out.End();
}

void TrimTrailingZeros(WideSpan text)
{
    const std::u16string_view view = text.view();
    const WCHAR decimal = NumberFormat.DecimalSymbol;
    const size_t q = FindExponent(view);
    if (q != std::u16string_view::npos) {
        if (view.find(decimal) != std::u16string_view::npos)
            TrimMantissa(text, static_cast<uint32_t>(q));
        return;
    }
    if (view.find(decimal) == std::u16string_view::npos) return;
    uint32_t length = static_cast<uint32_t>(view.size());
    while (length > 2 && text.at(length - 1) == u'0') --length;
    if (text.at(length - 1) == decimal) --length;
    text.terminate(length);
}

void CountDecimals(WideView text, int32_t& count)
{
    count = 0;
    bool passed = false;
    const uint32_t length = text.length();
    for (uint32_t i = 0; i < length && text.at(i) != u'E'; ++i) {
        if (passed) ++count;
        else if (text.at(i) == NumberFormat.DecimalSymbol) passed = true;
    }
}

void IntegerToText(int32_t value, WideSpan destination)
{
    Appender out(destination);
    if (value == kMissingInteger) {
        out.End();
        return;
    }
    int64_t magnitude = value;
    if (magnitude < 0) {
        out.Put(u'-');
        magnitude = -magnitude;
    }
    WCHAR digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<WCHAR>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    while (n > 0) out.Put(digits[--n]);
    out.End();
}

void FormatHex8(uint32_t value, WideSpan destination)
{
    static const char16_t kHexDigits[] = u"0123456789ABCDEF";
    Appender out(destination);
    for (int shift = 28; shift >= 0; shift -= 4) out.Put(kHexDigits[(value >> shift) & 0xF]);
    out.End();
}
