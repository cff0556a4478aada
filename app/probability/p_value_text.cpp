/*
 * Builds the text of a P value in a work buffer and copies it to the caller's span at the end.
 * Missing input leaves early with its own text; other values are limited to 0..1, written in
 * exponent or fixed form behind a prefix, then stripped of letter and spaces as asked. The choice
 * of form depends on a flag owned by the caller of the setter.
 */
#include "app/probability/p_value_text.h"

#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "lang/framework_ids.h"

namespace {

// The byte is read anew on each FormatPValue call, so it must outlive those calls; null means off.
const uint8_t* g_scientificSmallPValues = nullptr;
constexpr double kSmallestShownInExponentForm = 1e-14;

bool IsSpace(WCHAR unit) { return unit == u' ' || unit == 0x00A0 || unit == 0x3000; }

void RemoveSpaces(WideSpan text)
{
    const uint32_t n = text.length();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (!IsSpace(text.at(i))) text.put(kept++, text.at(i));
    text.terminate(kept);
}

// 10^-(digits - 1) by repeated multiplication, exact for the small counts
// reports use.
double ExponentFormLimit(int32_t digits)
{
    // 4 digits give 1 / 1000 = 0.001; 0 digits give 10, which puts every limited p below it.
    double power = 1.0;
    for (int32_t i = 1; i < digits; ++i) power *= 10.0;
    for (int32_t i = digits; i < 1; ++i) power /= 10.0;
    return 1.0 / power;
}

bool OnlyZerosAndSeparator(WideView number)
{
    const uint32_t n = number.length();
    // Empty text answers false, so the caller can index the last character after a true result.
    if (n == 0) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const WCHAR c = number.at(i);
        if (c != u'0' && c != NumberFormat.DecimalSymbol) return false;
    }
    return true;
}

} // namespace

void SetScientificSmallPValuesSource(const uint8_t* flag) { g_scientificSmallPValues = flag; }

void FormatPValue(bool withLetterP, bool keepSpaces, double p, int32_t digits, WideSpan text)
{
    text.terminate(0);
    // A NaN is no P value at all: limited to 0 it would read as the most
    // significant result there is.
    if (p == kMissingReal || p != p) {
        LoadUiString(IDS_P_VALUE_MISSING, text);
        return;
    }
    if (p < 0.0) p = 0.0;
    if (p > 1.0) p = 1.0;
    WCHAR work[kNameCapacity] = {};
    WCHAR number[kNameCapacity] = {};
    const bool scientific = g_scientificSmallPValues != nullptr && *g_scientificSmallPValues != 0;
    if (scientific && p < ExponentFormLimit(digits)) {
        if (p < kSmallestShownInExponentForm) {
            CopyString(WideSpan(work), WideView(u"P < 1.0E-14"));
        } else {
            ConvertRealToDigits(p, digits > 0 ? static_cast<uint32_t>(digits) : 1u, true, WideSpan(number));
            LoadUiString(IDS_P_VALUE_EQUALS, WideSpan(work));
            AppendString(WideSpan(work), WideView(number));
        }
    } else {
        FormatReal(0, p, digits, WideSpan(number));
        if (OnlyZerosAndSeparator(WideView(number))) {
            // 0.00002 at 4 decimals comes out as "0.0000"; raising the last digit gives the bound
            // 0.0001.
            number[StringLength(WideView(number)) - 1] = u'1';
            LoadUiString(IDS_P_VALUE_BELOW, WideSpan(work));
        } else {
            LoadUiString(IDS_P_VALUE_EQUALS, WideSpan(work));
        }
        AppendString(WideSpan(work), WideView(number));
    }
    if (!withLetterP) {
        // Spaces go first so that the letter and then the sign stand at index 0: "P = 0.0346"
        // shrinks to "P=0.0346", "=0.0346" and "0.0346", while "P < 0.0001" ends as "<0.0001".
        RemoveSpaces(WideSpan(work));
        DeleteChars(WideSpan(work), 0, 1);
        if (work[0] == u'=') DeleteChars(WideSpan(work), 0, 1);
    }
    if (!keepSpaces) RemoveSpaces(WideSpan(work));
    CopyStringTerminated(text, WideView(work));
}
