// Numbers typed by users and read from imported text, and 8-bit text of
// any code page: every input must give a value and ok without reading or
// writing past a capacity, what the round-trip writer produces must read
// back to the same double, and the number an automatic text reads back as,
// had without the text, must be the one the text reads as.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/base/code_page.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/text_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // The first byte picks the decimal symbol; the rest is the text, as
    // UTF-16 units and as bytes. The arrays are exactly the input's size, so
    // that a read past a capacity is a read past the allocation.
    NumberFormat = {(data[0] & 1) ? u',' : u'.', 0, u';'};
    const size_t units = (size - 1) / 2;
    std::u16string wide(units, u'\0');
    if (units) memcpy(wide.data(), data + 1, units * 2);
    const WideView text(wide.data(), static_cast<uint32_t>(units));

    bool ok = false;
    const double real = TextToReal(1, text, ok);
    if (!ok && real != 0) abort();
    (void)TextToReal(0, text, ok);
    (void)TextToInteger(text, ok);
    (void)HexToCardinal(text, ok);
    (void)HexToReal(text, ok);

    FixedString<64> written;
    FormatRealRoundTrip(real, written);
    bool back = false;
    const double again = TextToReal(1, written, back);
    if (std::isfinite(real) && std::fabs(real) != kMissingReal &&
        (!back || memcmp(&again, &real, sizeof real) != 0)) {
        abort();
    }
    // The number an automatic text reads back as, had without the text,
    // is the parser's reading of the text, with the text's decimals: for
    // the value read and for the first eight bytes taken as a double.
    double raw = real;
    if (size >= 9) memcpy(&raw, data + 1, sizeof raw);
    for (const double value : {real, raw}) {
        double shown = 0;
        int32_t shownDecimals = 0;
        if (!AutomaticShownNumber(value, shown, shownDecimals)) continue;
        FormatReal(2, value, kAutomaticDecimals, written);
        bool read = false;
        const double back = TextToReal(1, written, read);
        int32_t counted = 0;
        CountDecimals(written, counted);
        if (!read || memcmp(&back, &shown, sizeof back) != 0 || counted != shownDecimals) abort();
    }
    // A block's shown numbers are each value's own.
    const double pair[2] = {real, raw};
    double shownPair[2] = {};
    int8_t decimalsPair[2] = {};
    AutomaticShownNumbers(pair, 2, shownPair, decimalsPair);
    for (int k = 0; k < 2; ++k) {
        double one = 0;
        int32_t oneDecimals = 0;
        const bool has = AutomaticShownNumber(pair[k], one, oneDecimals);
        if (has != (decimalsPair[k] >= 0)) abort();
        if (has && (memcmp(&one, &shownPair[k], sizeof one) != 0 || oneDecimals != decimalsPair[k])) abort();
    }
    for (uint8_t kind = 0; kind < 4; ++kind)
        FormatReal(kind, real, static_cast<int32_t>(data[0]) - 128, written);

    FixedString<32> field;
    ExtractField(field, text, SeparatorSet{u';'}, data[0] % 4);
    ExtractKeywordValue(text, data[0] % 3, field);

    const AnsiView bytes(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(size - 1));
    FixedString<128> converted;
    Utf8ToWide(bytes, converted);
    FixedAnsiString<128> utf8;
    WideToUtf8(converted, utf8);
    AnsiToWide(bytes, converted);
    CodePageToWide(932, bytes, converted);
    FixedAnsiString<16> ansi;
    WideToAnsi(text, ansi, static_cast<char>(data[0]));
    return 0;
}
