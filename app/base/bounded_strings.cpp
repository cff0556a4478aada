/*
 * Implements the UTF-16 string primitives on the shared unit_strings templates and builds the
 * template formatter from them. A formatter copies the template into the destination, then fills
 * one placeholder per value by finding it, deleting it and inserting the value's text. The UTF-8
 * variants run the same formatter in a local wide buffer and convert at the end. Values that are
 * texts are copied before the destination is overwritten, and that order must stay.
 */
#include "app/base/bounded_strings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/base/code_page.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/base/unit_strings.h"

namespace {

using unit_strings::UnitEnding;

// Returns UINT32_MAX when nothing matches. An empty pattern counts as no match, since find would
// report it at 0 and ReplacePlaceholder would then insert text without removing any.
uint32_t FindUnits(std::u16string_view text, std::u16string_view pattern)
{
    if (pattern.empty()) return UINT32_MAX;
    const size_t found = text.find(pattern);
    return found == std::u16string_view::npos ? UINT32_MAX : static_cast<uint32_t>(found);
}

} // namespace

uint32_t StringLength(WideView text)
{
    return text.length();
}

void CopyString(WideSpan destination, WideView source)
{
    // A text may use the whole array: "abcd" fits into four units without a terminator, where
    // CopyStringTerminated would keep "abc".
    unit_strings::Copy(destination, source, UnitEnding::MayFill);
}

void CopyStringTerminated(WideSpan destination, WideView source)
{
    unit_strings::Copy(destination, source, UnitEnding::AlwaysTerminated);
}

void AppendString(WideSpan destination, WideView source)
{
    unit_strings::Append(destination, source);
}

void ConcatStrings(WideSpan destination, WideView first, WideView second)
{
    // Joins without a work limit, unlike the 8-bit form, so only the destination's capacity cuts
    // the result.
    unit_strings::Concat(destination, first, second, UnitEnding::MayFill, unit_strings::kUnlimited);
}

void InsertString(WideSpan destination, WideView source, uint32_t position)
{
    unit_strings::Insert(destination, source, position, UnitEnding::MayFill, unit_strings::kUnlimited);
}

void DeleteChars(WideSpan text, uint32_t position, uint32_t count)
{
    unit_strings::Delete(text, position, count);
}

void ExtractSubstring(WideSpan destination, WideView source, uint32_t position, uint32_t count)
{
    unit_strings::Extract(destination, source, position, count);
}

void AppendUiString(WideSpan destination, uint32_t id)
{
    NameString text;
    LoadUiString(id, text);
    text.units[kNameCapacity - 1] = 0; // at most 263 units, whatever the loader did
    AppendString(destination, text);
}

bool ReplacePlaceholder(WideSpan text, WideView placeholder, WideView replacement)
{
    if (text.length() == 0) return false;
    const uint32_t at = FindUnits(text.view(), placeholder.view());
    if (at == UINT32_MAX) return false;
    // Deleting first frees room, so less of the tail is pushed past the capacity by the insertion.
    // In "a%ib" with the value 12, the deletion at 1 leaves "ab" and the insertion at 1 gives
    // "a12b".
    DeleteChars(text, at, placeholder.length());
    InsertString(text, replacement, at);
    return true;
}

namespace {

void FillInt(WideSpan destination, int32_t value)
{
    NameString buffer;
    IntegerToText(value, buffer);
    ReplacePlaceholder(destination, u"%i", buffer);
}

void FillText(WideSpan destination, WideView text)
{
    NameString buffer;
    // The private copy keeps the value whole while the destination shifts, and cuts it at 264
    // units.
    CopyString(buffer, text);
    ReplacePlaceholder(destination, u"%s", buffer);
}

void FillReal(WideSpan destination, double value)
{
    NameString buffer;
    FormatReal(0, value, -1, buffer);
    ReplacePlaceholder(destination, u"%r", buffer);
}

// The UTF-8 forms: built in a 264-unit buffer, then converted.
template <typename Build>
bool BuildUtf8(AnsiSpan destination, Build build)
{
    NameString wide;
    // The builder sees a 264-unit destination whatever the caller's capacity, so a longer text is
    // cut here before the conversion. A completely full buffer has no terminator, which the
    // converter accepts because it measures within the capacity.
    build(WideSpan(wide));
    return WideToUtf8(wide, destination);
}

} // namespace

void FormatWithInt(WideSpan destination, WideView format, int32_t value)
{
    CopyString(destination, format);
    FillInt(destination, value);
}

void FormatWithTwoInts(WideSpan destination, WideView format, int32_t first, int32_t second)
{
    CopyString(destination, format);
    // Each fill removes the placeholder it used, so the next search finds the following one: "%i
    // of %i" with 3 and 10 becomes "3 of %i", then "3 of 10".
    FillInt(destination, first);
    FillInt(destination, second);
}

void FormatWithThreeInts(WideSpan destination, WideView format, int32_t first, int32_t second,
                         int32_t third)
{
    CopyString(destination, format);
    FillInt(destination, first);
    FillInt(destination, second);
    FillInt(destination, third);
}

void FormatWithSevenInts(WideSpan destination, WideView format, const int32_t (&values)[7])
{
    CopyString(destination, format);
    // Array order is placeholder order: values[0] goes to the leftmost "%i".
    for (int32_t value : values) FillInt(destination, value);
}

void FormatWithText(WideSpan destination, WideView format, WideView text)
{
    NameString value; // the value may live in the destination
    CopyString(value, text);
    CopyString(destination, format);
    FillText(destination, value);
}

void FormatWithTwoTexts(WideSpan destination, WideView format, WideView first, WideView second)
{
    NameString a, b;
    // Either value may lie in the destination, so both are saved before the template overwrites
    // it.
    CopyString(a, first);
    CopyString(b, second);
    CopyString(destination, format);
    FillText(destination, a);
    FillText(destination, b);
}

void FormatWithFourTexts(WideSpan destination, WideView format, WideView first, WideView second,
                         WideView third, WideView fourth)
{
    NameString values[4];
    CopyString(values[0], first);
    CopyString(values[1], second);
    CopyString(values[2], third);
    CopyString(values[3], fourth);
    CopyString(destination, format);
    // The fills run only after all four copies and the template are in place; the values go in
    // from left to right.
    for (const NameString& value : values) FillText(destination, value);
}

void FormatWithTextAndInt(WideSpan destination, WideView format, WideView text, int32_t value)
{
    NameString copy;
    CopyString(copy, text);
    CopyString(destination, format);
    FillText(destination, copy);
    FillInt(destination, value);
}

void FormatWithIntAndFiveReals(WideSpan destination, WideView format, int32_t value,
                               const double (&reals)[5])
{
    CopyString(destination, format);
    // Integers and reals look for different placeholders, so the template may mix "%i" and "%r" in
    // any order; only the order among the reals matters.
    FillInt(destination, value);
    for (double real : reals) FillReal(destination, real);
}

bool FormatWithIntUtf8(AnsiSpan destination, WideView format, int32_t value)
{
    // The lambda holds references to the arguments; this works because BuildUtf8 runs it before
    // returning and does not keep it.
    return BuildUtf8(destination, [&](WideSpan wide) { FormatWithInt(wide, format, value); });
}

bool FormatWithTextUtf8(AnsiSpan destination, WideView format, WideView text)
{
    return BuildUtf8(destination, [&](WideSpan wide) { FormatWithText(wide, format, text); });
}

bool FormatWithTwoTextsUtf8(AnsiSpan destination, WideView format, WideView first, WideView second)
{
    return BuildUtf8(destination,
                     [&](WideSpan wide) { FormatWithTwoTexts(wide, format, first, second); });
}

bool FormatWithTextAndIntUtf8(AnsiSpan destination, WideView format, WideView text, int32_t value)
{
    return BuildUtf8(destination,
                     [&](WideSpan wide) { FormatWithTextAndInt(wide, format, text, value); });
}
