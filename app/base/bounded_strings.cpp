#include "app/base/bounded_strings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/base/code_page.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"

namespace {

// Whether [a, a + na) and [b, b + nb) share a unit.
bool Overlaps(const WCHAR* a, uint32_t na, const WCHAR* b, uint32_t nb)
{
    if (!a || !b || na == 0 || nb == 0) return false;
    const auto pa = reinterpret_cast<uintptr_t>(a);
    const auto pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + nb * sizeof(WCHAR) && pb < pa + na * sizeof(WCHAR);
}

// Units of a source copied to the destination at `at`, within its capacity;
// answers the position behind the last unit written.
uint32_t Put(WideSpan destination, uint32_t at, const WCHAR* units, uint32_t count)
{
    if (at >= destination.capacity()) return at;
    const uint32_t n = std::min(count, destination.capacity() - at);
    if (n) memmove(destination.data() + at, units, n * sizeof(WCHAR));
    return at + n;
}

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
    const uint32_t n = Put(destination, 0, source.data(), source.length());
    destination.terminate(n);
}

void CopyStringTerminated(WideSpan destination, WideView source)
{
    if (destination.capacity() == 0) return;
    const uint32_t n = std::min(source.length(), destination.capacity() - 1);
    Put(destination, 0, source.data(), n);
    destination.terminate(n);
}

void AppendString(WideSpan destination, WideView source)
{
    const uint32_t start = destination.length();
    const uint32_t n = Put(destination, start, source.data(), source.length());
    destination.terminate(n);
}

void ConcatStrings(WideSpan destination, WideView first, WideView second)
{
    const uint32_t n1 = first.length();
    const uint32_t n2 = second.length();
    const uint32_t capacity = destination.capacity();
    if (Overlaps(destination.data(), capacity, first.data(), n1) ||
        Overlaps(destination.data(), capacity, second.data(), n2)) {
        // Both sources are taken before the destination is written.
        std::u16string joined(first.view());
        joined += second.view();
        const uint32_t n = Put(destination, 0, joined.data(), static_cast<uint32_t>(joined.size()));
        destination.terminate(n);
        return;
    }
    uint32_t n = Put(destination, 0, first.data(), n1);
    n = Put(destination, n, second.data(), n2);
    destination.terminate(n);
}

void InsertString(WideSpan destination, WideView source, uint32_t position)
{
    const uint32_t length = destination.length();
    if (position >= length) {
        AppendString(destination, source);
        return;
    }
    const uint32_t capacity = destination.capacity();
    const uint32_t count = source.length();
    if (count == 0) return;
    std::u16string aliased;
    const WCHAR* units = source.data();
    if (Overlaps(destination.data(), capacity, units, count)) {
        aliased.assign(units, count);
        units = aliased.data();
    }
    // The tail moves right by count, losing what passes the capacity.
    const uint32_t tail = length - position;
    const uint32_t newLength =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{length} + count, capacity));
    if (uint64_t{position} + count < capacity) {
        const uint32_t kept = std::min(tail, capacity - position - count);
        memmove(destination.data() + position + count, destination.data() + position,
                kept * sizeof(WCHAR));
    }
    Put(destination, position, units, count);
    destination.terminate(newLength);
}

void DeleteChars(WideSpan text, uint32_t position, uint32_t count)
{
    const uint32_t length = text.length();
    if (count == 0 || position >= length) return;
    const uint32_t removed = std::min(count, length - position);
    const uint32_t tail = length - position - removed;
    memmove(text.data() + position, text.data() + position + removed, tail * sizeof(WCHAR));
    text.terminate(position + tail);
}

void ExtractSubstring(WideSpan destination, WideView source, uint32_t position, uint32_t count)
{
    const uint32_t length = source.length();
    uint32_t n = 0;
    if (position < length) {
        n = Put(destination, 0, source.data() + position, std::min(count, length - position));
    }
    destination.terminate(n);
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
    FillInt(destination, value);
    for (double real : reals) FillReal(destination, real);
}

bool FormatWithIntUtf8(AnsiSpan destination, WideView format, int32_t value)
{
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
