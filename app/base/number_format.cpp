// With given decimals and in exponent notation the formatters generate
// digits with plain double operations (additions of rounding terms,
// divisions by ten and by a table of powers, truncations). Reports and
// stored texts depend on the exact digits this produces, so the operations
// are done in double precision and in the order written here. Automatic
// decimals in fixed notation show the correctly rounded decimal of the
// double instead (to nearest, a tie to even): nine decimals below 10^6 and
// fifteen significant digits from there, without trailing zeros.
#include "app/base/number_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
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

namespace {
void FormatAutomaticFixed(double value, WideSpan destination);
} // namespace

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
    // Automatic: the exact digits, without trailing zeros. Most numbers of a
    // sheet come this way.
    FormatAutomaticFixed(value, destination);
}

namespace {

// FormatRealFixed's digit loop (the digit is the whole part, the rest is
// multiplied by ten and rounded to a double) done in integers, to the bit.
// A double from 2^-7 up is a whole number of 2^-59, so the value is w / 2^59
// with w below 2^63; the product of the rest by ten is exact in 64 bits and
// is rounded to 53 significant bits, to nearest and to even on a tie, as the
// double multiplication rounds it. Every product has one more low zero bit
// than the rest it came from, so after at most ten steps w is a multiple of
// 2^10, and from there every product fits 53 bits: no rounding is left, and
// the digits are those of the rest in units of 2^-49, four at a time.
constexpr double kSmallestLoopValue = 0x1p-7;
constexpr int kLoopPoint = 59;
constexpr uint64_t kLoopRest = (uint64_t{1} << kLoopPoint) - 1;
constexpr int kExactPoint = 49;
constexpr uint64_t kExactRest = (uint64_t{1} << kExactPoint) - 1;
constexpr uint64_t kExactTens[16] = {1,
                                     10,
                                     100,
                                     1000,
                                     10000,
                                     100000,
                                     1000000,
                                     10000000,
                                     100000000,
                                     1000000000,
                                     10000000000,
                                     100000000000,
                                     1000000000000,
                                     10000000000000,
                                     100000000000000,
                                     1000000000000000};
constexpr double kShortTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// One step of the loop on w: the digit, and w becomes the rest times ten
// rounded to 53 significant bits, to nearest and to even on a tie.
// Without a branch on the rounding, which goes either way at random: the
// dropped bits plus half less one, plus the last kept bit, carry into the
// kept ones exactly when the dropped part is above half, or half with the
// kept part odd.
inline uint8_t RoundedLoopStep(uint64_t& w)
{
    const uint64_t whole = w >> kLoopPoint;
    const uint64_t product = (w & kLoopRest) * 10;
    const int bits = 64 - std::countl_zero(product | 1);
    const int dropped = bits > 53 ? bits - 53 : 0;
    const uint64_t half = (uint64_t{1} << dropped) >> 1;
    const uint64_t odd = (product >> dropped) & 1;
    const uint64_t carry = (half - 1 + odd) & (uint64_t{0} - static_cast<uint64_t>(dropped > 0));
    w = ((product + carry) >> dropped) << dropped;
    return static_cast<uint8_t>(whole > 9 ? 9 : whole);
}

// The first counts[l] digits of each lane's value. A step on a w with k
// low zero bits gives one with at least k + 1, and from ten on every step is
// exact: a lane takes rounded steps only until then, which for a value of
// [1, 10) whose lowest mantissa bit lies at 2^-52 * 2^e is 3 - e at most.
// The rounded steps of the lanes, each of which waits on its own last, run
// side by side, as many for all as the longest needs (a step with nothing
// to round is exact), then each lane's exact rest. A lane of count 0 is
// given no digit.
constexpr int32_t kLaneDigits = 40;
void LoopDigitsSideBySide(const double* values, const int32_t* counts, uint8_t (*digits)[kLaneDigits])
{
    constexpr int32_t kExactFrom = kLoopPoint - kExactPoint;
    uint64_t w[kShownRealLanes];
    int32_t steps = 0;
    for (int32_t l = 0; l < kShownRealLanes; ++l) {
        w[l] = counts[l] > 0 ? static_cast<uint64_t>(values[l] * 0x1p59) : 0;
        const int32_t zeros = std::countr_zero(w[l]);
        int32_t rounded = zeros >= kExactFrom ? 0 : kExactFrom - zeros;
        if (rounded > counts[l]) rounded = counts[l];
        if (rounded > steps) steps = rounded;
    }
    static_assert(kShownRealLanes == 4);
    uint64_t w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
    for (int32_t j = 0; j < steps; ++j) {
        digits[0][j] = RoundedLoopStep(w0);
        digits[1][j] = RoundedLoopStep(w1);
        digits[2][j] = RoundedLoopStep(w2);
        digits[3][j] = RoundedLoopStep(w3);
    }
    w[0] = w0;
    w[1] = w1;
    w[2] = w2;
    w[3] = w3;
    for (int32_t l = 0; l < kShownRealLanes; ++l) {
        const int32_t count = counts[l];
        if (count <= steps) continue;
        uint8_t* out = digits[l];
        int32_t j = steps;
        // A value a hair below one can have scaled to exactly 10: it writes a 9.
        const uint64_t whole = w[l] >> kLoopPoint;
        out[j++] = static_cast<uint8_t>(whole > 9 ? 9 : whole);
        uint64_t rest = (w[l] & kLoopRest) >> kExactFrom;
        for (; j + 4 <= count; j += 4) {
            rest *= 10000;
            const uint32_t four = static_cast<uint32_t>(rest >> kExactPoint);
            rest &= kExactRest;
            out[j] = static_cast<uint8_t>(four / 1000);
            out[j + 1] = static_cast<uint8_t>(four / 100 % 10);
            out[j + 2] = static_cast<uint8_t>(four / 10 % 10);
            out[j + 3] = static_cast<uint8_t>(four % 10);
        }
        for (; j < count; ++j) {
            rest *= 10;
            out[j] = static_cast<uint8_t>(rest >> kExactPoint);
            rest &= kExactRest;
        }
    }
}

// The loop's first count digits (at most 15) of x, when they are provably
// the first count digits of x itself: the whole part of x * 10^(count - 1),
// had in one product of x's integer mantissa. Each rounded step of the loop
// moves the value its digits spell by at most 2^-50 units of that step's
// digit (half the spacing of doubles below ten), together less than 0.00987
// units of the last digit taken; a value of x * 10^(count - 1) whose
// fraction lies within 2^-6 of neither end has its whole part so far from
// either side that the rounding leaves it (a step that rounds up to ten
// lies there too). False for the others, which the loop takes.
inline bool ShortLaneUnits(double x, int32_t count, uint64_t& units)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // x lies in [2^-7, 10): a normal number, its point 49 to 59 bits up.
    const int32_t point = 1075 - static_cast<int32_t>(bits >> 52);
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kExactTens[count - 1];
    units = static_cast<uint64_t>(product >> point);
    const uint64_t edge = static_cast<uint64_t>(product >> (point - 6)) & 63;
    return edge != 0 && edge != 63;
}

// For x of ten or more, the count of integer digits the scaling loop
// finds and the first digits of the value it scales x to, as ShortLaneUnits
// would take them from that value, had from x itself without the loop's
// divisions; false where that is not proven, and the loop is asked.
// An x at least 2^-48 of itself from every power of ten takes one division
// for each integer digit past the first, each of which moves the value by
// at most 2^-53 of itself (so never across ten, 31 such moves away): the
// scaled value times ten to the digits past its first is x * 10^decimals
// within less than E = (digits - 1) * 1.2e-16 of it. Where the fraction of
// x * 10^decimals, exact from one product of x's mantissa, lies more than
// 2^-6 + E from either end (2^-40 more, for the roundings of the bound),
// the scaled value's has the same whole part and lies at least 2^-6 from
// either end, which is where ShortLaneUnits takes the whole part.
inline bool DirectLaneUnits(double x, int32_t decimals, int64_t& digits, uint64_t& units)
{
    if (!(x >= 10) || decimals < 0 || decimals > 13) return false;
    int32_t n = 2;
    while (n < 16 && x >= kShortTens[n]) ++n;
    if (n + decimals > 15) return false;
    constexpr double kApart = 1 + 0x1p-48;
    if (x < kShortTens[n - 1] * kApart || x * kApart >= kShortTens[n]) return false;
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // x lies in [10, 10^15): its point 3 to 49 bits up.
    const int32_t point = 1075 - static_cast<int32_t>(bits >> 52);
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kExactTens[decimals];
    const uint64_t fraction = static_cast<uint64_t>(product) & ((uint64_t{1} << point) - 1);
    const double edge = 0x1p-6 + 0x1p-40 + x * kShortTens[decimals] * static_cast<double>(n - 1) * 1.2e-16;
    if (edge >= 0.25) return false;
    // The bounds in units of 2^-point, a unit inside.
    const double one = static_cast<double>(uint64_t{1} << point);
    const uint64_t low = static_cast<uint64_t>(edge * one) + 1;
    const uint64_t high = static_cast<uint64_t>((1 - edge) * one) - 1;
    if (fraction < low || fraction > high) return false;
    digits = n;
    units = static_cast<uint64_t>(product >> point);
    return true;
}

// Two decimal digits of each value below 100, both units in one word in the
// order they lie in memory.
constexpr auto kDigitPairs = [] {
    std::array<uint32_t, 100> pairs{};
    for (uint32_t i = 0; i < 100; ++i) {
        const uint32_t first = u'0' + i / 10, second = u'0' + i % 10;
        pairs[i] = std::endian::native == std::endian::little ? first | second << 16 : first << 16 | second;
    }
    return pairs;
}();

// The 16 decimal digits of units below 10^16, zeros in front: split into
// halves, quarters and pairs, so that the divisions do not wait on each
// other one after another.
inline void WriteSixteenDigits(uint64_t units, WCHAR* out)
{
    const uint32_t halves[2] = {static_cast<uint32_t>(units / 100000000), static_cast<uint32_t>(units % 100000000)};
    for (int32_t h = 0; h < 2; ++h) {
        const uint32_t quarters[2] = {halves[h] / 10000, halves[h] % 10000};
        for (int32_t q = 0; q < 2; ++q) {
            const uint32_t pairs[2] = {kDigitPairs[quarters[q] / 100], kDigitPairs[quarters[q] % 100]};
            std::memcpy(out + 8 * h + 4 * q, pairs, sizeof pairs);
        }
    }
}

// The number the automatic format shows, as a whole number of units of its
// last decimal: the value rounded correctly (to nearest, a tie to even, as
// the C library and R print it) at nine decimals below 10^6 and at fifteen
// significant digits from there, had exactly from one product of the
// value's integer mantissa. Repeated multiplications by ten in doubles
// would carry a rounding into each digit and lose the last ones of large
// numbers (1000000000.5 would come out as 1000000000.49999). False from
// 10^15 on, where the units would not fit.
bool AutomaticUnits(double a, uint64_t& units, int32_t& decimals)
{
    if (!(a < 1e15)) return false;
    decimals = 9;
    if (a >= 1e6) {
        int32_t n = 7;
        while (a >= kShortTens[n]) ++n;
        decimals = 15 - n;
    }
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const int32_t biased = static_cast<int32_t>(bits >> 52);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    // a is m * 2^-point; below 10^15 the point lies at least 3 bits up.
    int32_t point = 1074;
    if (biased != 0) {
        mantissa |= uint64_t{1} << 52;
        point = 1075 - biased;
    }
    if (point > 127) {
        // The product stays below 2^83: less than half a unit.
        units = 0;
        return true;
    }
    using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(mantissa) * kExactTens[decimals];
    // To nearest, a tie to even, without a branch on the rest: half a unit
    // less one, and one more where the units below the rounding are odd,
    // carries into the units exactly where the rest rounds them up.
    const Wide half = Wide{1} << (point - 1);
    const uint64_t odd = static_cast<uint64_t>(product >> point) & 1;
    units = static_cast<uint64_t>((product + (half - 1) + odd) >> point);
    return true;
}

// The text of units of the last of the given decimals: the sign, the
// integer digits (at least one), and the decimals without trailing zeros,
// with the decimal symbol only when a decimal is left.
void WriteAutomaticUnits(bool negative, uint64_t units, int32_t decimals, WideSpan destination)
{
    WCHAR digits[16];
    WriteSixteenDigits(units, digits);
    const int32_t point = 16 - decimals;
    int32_t first = 0;
    while (first < point - 1 && digits[first] == u'0') ++first;
    int32_t last = 16;
    while (last > point && digits[last - 1] == u'0') --last;
    // Straight into the destination where it has room for any such text.
    WCHAR buffer[40];
    const bool straight = destination.capacity() >= std::size(buffer);
    WCHAR* const text = straight ? destination.data() : buffer;
    uint32_t length = 0;
    if (negative) text[length++] = u'-';
    std::memcpy(text + length, digits + first, static_cast<size_t>(point - first) * sizeof(WCHAR));
    length += static_cast<uint32_t>(point - first);
    if (last > point) {
        text[length++] = NumberFormat.DecimalSymbol;
        std::memcpy(text + length, digits + point, static_cast<size_t>(last - point) * sizeof(WCHAR));
        length += static_cast<uint32_t>(last - point);
    }
    text[length] = 0;
    if (!straight) CopyString(destination, WideView(text, length + 1));
}

// Fixed notation with automatic decimals. A tiny negative value keeps its
// sign ("-0"), as the rounding of its decimals leaves it; zero itself has
// none.
void FormatAutomaticFixed(double value, WideSpan destination)
{
    Appender out(destination);
    if (!std::isfinite(value)) {
        out.Put(kInfinite);
        out.End();
        return;
    }
    const double a = std::fabs(value);
    uint64_t units = 0;
    int32_t decimals = 0;
    if (AutomaticUnits(a, units, decimals)) {
        WriteAutomaticUnits(value < 0, units, decimals, destination);
        return;
    }
    // From 10^15 on: fifteen significant digits, then zeros to the point.
    char digits[40];
    const std::to_chars_result result =
        std::to_chars(digits, digits + sizeof digits, a, std::chars_format::scientific, 14);
    int32_t exponent = 0;
    // d.dddddddddddddde+XX: the exponent is positive here.
    std::from_chars(digits + 18, result.ptr, exponent);
    if (value < 0) out.Put(u'-');
    out.Put(static_cast<WCHAR>(digits[0]));
    for (int32_t j = 2; j < 16; ++j) out.Put(static_cast<WCHAR>(digits[j]));
    for (int32_t j = 14; j < exponent && !out.Full(); ++j) out.Put(u'0');
    out.End();
}

} // namespace

void FormatShownReals(const double* values, const int32_t* decimals, int32_t count, WideSpan* texts,
                      double* readBack)
{
    // The numbers FormatReal writes in plain digits with at most 20 given
    // decimals are scaled side by side, the divisions of one overlapping
    // those of the others; those of automatic decimals take their exact
    // digits at once; the others, and all of them past the lanes, go
    // through FormatReal one by one.
    struct Lane {
        int32_t index;
        int32_t decimals;
        bool negative;
    };
    Lane lanes[kShownRealLanes];
    double v[kShownRealLanes];
    int32_t used = 0;
    const WCHAR decimal = NumberFormat.DecimalSymbol;
    // The reading back below is the parser's only where the decimal symbol
    // cannot be taken for a digit or a sign.
    const bool plainSymbol = !(decimal >= u'0' && decimal <= u'9') && decimal != u'-';
    for (int32_t i = 0; i < count; ++i) {
        if (readBack != nullptr) readBack[i] = std::nan("");
        const double value = values[i];
        int32_t d = decimals[i];
        if (d == 255) d = 0;
        else if (d == 254) d = -1;
        const double a = std::fabs(value);
        const bool fixed = value != kMissingReal && value != -kMissingReal && std::isfinite(value) && value != 0 &&
                           a <= 1e14 && !(1e-18 < a && a < 1e-8);
        if (fixed && d < 0) {
            // Automatic decimals: the exact digits from one product, and
            // the units over ten to the decimals are the parser's reading.
            uint64_t units = 0;
            int32_t shown = 0;
            AutomaticUnits(a, units, shown);
            WriteAutomaticUnits(value < 0, units, shown, texts[i]);
            if (readBack != nullptr && plainSymbol) {
                const double back = static_cast<double>(units) / kShortTens[shown];
                readBack[i] = value < 0 ? -back : back;
            }
            continue;
        }
        const bool plain = fixed && i < kShownRealLanes && d <= 20;
        if (!plain) {
            FormatReal(2, value, decimals[i], texts[i]);
            continue;
        }
        Lane& lane = lanes[used];
        lane.index = i;
        lane.decimals = d;
        lane.negative = value < 0;
        // The rounding of FormatRealFixed, in its order.
        double r = lane.negative ? -value : value;
        r = r + HalfOfLastDecimal(lane.decimals);
        if (lane.decimals > 0 && lane.decimals < 15) r = r + 1e-16;
        v[used++] = r;
    }
    if (used == 0) return;
    // An unused lane scales a value of 1, which takes no step, so that no
    // lane's step waits on a branch of another.
    int64_t n[kShownRealLanes];
    for (int32_t l = used; l < kShownRealLanes; ++l) v[l] = 1.0;
    // A lane whose digits one product of its value gives scales a value of
    // 1 too.
    bool direct[kShownRealLanes] = {};
    int64_t directDigits[kShownRealLanes] = {};
    uint64_t shortUnits[kShownRealLanes] = {};
    for (int32_t l = 0; l < used; ++l) {
        direct[l] = DirectLaneUnits(v[l], lanes[l].decimals, directDigits[l], shortUnits[l]);
        if (direct[l]) v[l] = 1.0;
    }
    {
        // Held in registers: each lane's division waits only on its own last.
        double v0 = v[0], v1 = v[1], v2 = v[2], v3 = v[3];
        int64_t n0 = 1, n1 = 1, n2 = 1, n3 = 1;
        static_assert(kShownRealLanes == 4);
        auto step = [](double& value, int64_t& digits) {
            const double shorter = value / 10;
            const bool big = value >= 10;
            value = big ? shorter : value;
            digits += big ? 1 : 0;
        };
        while (v0 >= 10 || v1 >= 10 || v2 >= 10 || v3 >= 10) {
            step(v0, n0);
            step(v1, n1);
            step(v2, n2);
            step(v3, n3);
        }
        v[0] = v0, v[1] = v1, v[2] = v2, v[3] = v3;
        n[0] = n0, n[1] = n1, n[2] = n2, n[3] = n3;
    }
    for (int32_t l = 0; l < used; ++l)
        if (direct[l]) n[l] = directDigits[l];
    // Every digit of the lanes the loop takes, integer part then decimals;
    // a lane of at most 15 digits most often has them from one product.
    int32_t totals[kShownRealLanes] = {};
    bool looped = false;
    for (int32_t l = 0; l < used; ++l) {
        if (direct[l] || v[l] < kSmallestLoopValue) continue;
        const int32_t total = static_cast<int32_t>(n[l]) + lanes[l].decimals;
        if (total <= 15 && ShortLaneUnits(v[l], total, shortUnits[l])) continue;
        totals[l] = total;
        looped = true;
    }
    uint8_t laneDigits[kShownRealLanes][kLaneDigits];
    if (looped) LoopDigitsSideBySide(v, totals, laneDigits);
    for (int32_t l = 0; l < used; ++l) {
        const Lane& lane = lanes[l];
        if (v[l] < kSmallestLoopValue) {
            FormatReal(2, values[lane.index], decimals[lane.index], texts[lane.index]);
            continue;
        }
        if (n[l] + lane.decimals <= 15) {
            // Within the limits of significance every digit is written as
            // the loop gives it, and the digits make a number below 10^15:
            // the text, and the units it reads back as, straight.
            const int32_t integers = static_cast<int32_t>(n[l]);
            const int32_t total = integers + lane.decimals;
            uint64_t units = shortUnits[l];
            if (totals[l] != 0) {
                units = 0;
                for (int32_t j = 0; j < total; ++j) units = units * 10 + laneDigits[l][j];
            }
            // The sign, the integer digits, the decimal symbol and the
            // decimals, straight into the destination where it has room.
            WCHAR digits[16];
            WriteSixteenDigits(units, digits);
            const WCHAR* const first = digits + 16 - total;
            const int32_t shown = lane.decimals;
            WCHAR buffer[40];
            WideSpan& destination = texts[lane.index];
            const bool straight = destination.capacity() >= std::size(buffer);
            WCHAR* const text = straight ? destination.data() : buffer;
            uint32_t length = 0;
            if (lane.negative) text[length++] = u'-';
            std::memcpy(text + length, first, static_cast<size_t>(integers) * sizeof(WCHAR));
            length += static_cast<uint32_t>(integers);
            if (shown > 0) {
                text[length] = decimal;
                std::memcpy(text + length + 1, first + integers, static_cast<size_t>(shown) * sizeof(WCHAR));
                length += 1 + static_cast<uint32_t>(shown);
            }
            text[length] = 0;
            if (!straight) CopyString(destination, WideView(text, length + 1));
            if (readBack != nullptr && plainSymbol) {
                // The same rational number as the text's units over ten to
                // its decimals: the same correctly rounded division.
                const double back = static_cast<double>(units) / kShortTens[lane.decimals];
                readBack[lane.index] = lane.negative ? -back : back;
            }
            continue;
        }
        // Every digit, integer part then decimals, with FormatRealFixed's
        // limits of significance: 14 integer positions, the 15th on in zeros.
        const int32_t total = totals[l];
        uint8_t* digits = laneDigits[l];
        for (int32_t j = 14; j < total; ++j)
            if (j < n[l] || j >= 15) digits[j] = 0;
        const int32_t kept = total;
        const int32_t shown = lane.decimals;
        WCHAR text[48];
        uint32_t length = 0;
        if (lane.negative) text[length++] = u'-';
        for (int32_t j = 0; j < kept; ++j) {
            if (j == n[l]) text[length++] = decimal;
            text[length++] = static_cast<WCHAR>(u'0' + digits[j]);
        }
        text[length] = 0;
        CopyString(texts[lane.index], WideView(text, length + 1));
        if (readBack == nullptr || !plainSymbol) continue;
        // As a plain reading takes the text: a whole number of units of its
        // last decimal up to 2^53 and at most 22 decimals make one correctly
        // rounded division.
        constexpr uint64_t kExact = uint64_t{1} << 53;
        static constexpr double kTens[21] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                             1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
        uint64_t units = 0;
        bool exact = true;
        for (int32_t j = 0; j < kept && exact; ++j) {
            exact = units <= kExact / 10;
            units = units * 10 + digits[j];
        }
        if (!exact || units > kExact) continue;
        double back = static_cast<double>(units);
        if (shown > 0) back = back / kTens[shown];
        readBack[lane.index] = lane.negative ? -back : back;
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

namespace {

inline bool ShownNumberOf(double value, double& shown, int32_t& decimals)
{
    // Where the text is plain digits around a decimal symbol that the
    // parser takes for nothing else.
    const WCHAR symbol = NumberFormat.DecimalSymbol;
    if (symbol != u'.' && symbol != u',') return false;
    const double a = std::fabs(value);
    if (!(a > 0) || !(a <= 1e14) || a == kMissingReal || (1e-18 < a && a < 1e-8)) return false;
    uint64_t units = 0;
    int32_t places = 0;
    AutomaticUnits(a, units, places);
    // "0" and "-0" are left to the parser.
    if (units == 0) return false;
    // Units below 2^53 over an exact power of ten: one correctly rounded
    // division, which is the double nearest to the text's decimal value.
    // Below 10^15 the units convert as a signed count, in one instruction;
    // the sign is the value's, taken without a branch (numbers of both
    // signs come mixed).
    const double back = static_cast<double>(static_cast<int64_t>(units)) / kShortTens[places];
    shown = std::copysign(back, value);
    while (places > 0 && units % 10 == 0) {
        units /= 10;
        --places;
    }
    decimals = places;
    return true;
}

} // namespace

bool AutomaticShownNumber(double value, double& shown, int32_t& decimals)
{
    return ShownNumberOf(value, shown, decimals);
}

void AutomaticShownNumbers(const double* values, uint32_t count, double* shown, int8_t* decimals)
{
    // One loop of its own, so that the rows' divisions overlap.
    for (uint32_t i = 0; i < count; ++i) {
        int32_t d = 0;
        decimals[i] = ShownNumberOf(values[i], shown[i], d) ? static_cast<int8_t>(d) : int8_t{-1};
    }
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
