// Texts the support library reads from users, the registry and the command
// line: numbers, Roman numerals, e-mail addresses, day and month names,
// paths and command-line tokens. No input may read past its terminator or
// write past a buffer; a number read must be finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/calendar.h"
#include "support/encodings.h"
#include "support/numbers.h"
#include "support/shell_utils.h"
#include "support/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input as UTF-16 units, terminated, in an array of exactly that
    // size, so that a read past the terminator is a read past the
    // allocation.
    const size_t units = size / 2;
    std::vector<WCHAR> text(units + 1, 0);
    if (units) memcpy(text.data(), data, units * 2);
    text[units] = 0;
    const LPCWSTR input = text.data();

    double real = 0;
    if (StrToDouble(input, &real) && !std::isfinite(real)) abort();
    INT integer = 0;
    (void)StrToInteger(input, &integer);
    INT roman = 0;
    if (RomanToArabic(input, &roman) && (roman < 0 || roman > 4000 * 4)) abort();
    (void)EmailIsValid(input);
    const INT name = IsDayOrMonthName(input);
    if (name < -1 || name > 12) abort();

    std::vector<WCHAR> drive(3), folder(16), file(16), extension(8);
    (void)SplitPath(input, drive.data(), 3, folder.data(), 16, file.data(), 16, extension.data(), 8);
    std::vector<WCHAR> token(12);
    for (INT n = 1; n <= 4; ++n) (void)qvsupport::CommandLineToken(input, n, token.data(), 12);

    std::vector<WCHAR> out(9);
    if (my_wsprintf(out.data(), 9, u"%s|%5.2s", input, input) < 0 && out[8] != 0) abort();
    WCHAR digest[33];
    md5(input, digest);
    if (digest[32] != 0) abort();
    return 0;
}
