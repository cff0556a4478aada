// Fixed-capacity strings and the primitive operations on them.
//
// The program keeps its texts in fixed arrays: UTF-16 for everything it shows
// and stores, 8-bit only at the edges (file formats, 8-bit settings). A text
// is the units before the first zero unit; a text that fills the whole array
// has no terminator. Every routine takes the array together with its
// capacity (never a bare pointer), writes only within that capacity and cuts
// a longer result silently.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/types.h"

// A writable fixed-capacity array.
template <typename Unit>
class BoundedSpan {
public:
    constexpr BoundedSpan() = default;
    constexpr BoundedSpan(Unit* data, uint32_t capacity)
        : data_(capacity ? data : nullptr), capacity_(data ? capacity : 0)
    {
    }
    template <size_t N>
    constexpr BoundedSpan(Unit (&array)[N]) : data_(array), capacity_(static_cast<uint32_t>(N))
    {
    }

    constexpr Unit* data() const { return data_; }
    constexpr uint32_t capacity() const { return capacity_; }
    // Units before the first zero, or the capacity when there is none.
    uint32_t length() const
    {
        uint32_t n = 0;
        while (n < capacity_ && data_[n] != 0) ++n;
        return n;
    }
    // The unit at i, or 0 at and beyond the capacity: reading never leaves
    // the array, and an unterminated text reads as if it ended there.
    Unit at(uint32_t i) const { return i < capacity_ ? data_[i] : Unit(0); }
    // Writes the unit when i is within the capacity; drops it otherwise.
    void put(uint32_t i, Unit c) const
    {
        if (i < capacity_) data_[i] = c;
    }
    // Ends the text at n when n is within the capacity (a text of exactly
    // the capacity stays unterminated).
    void terminate(uint32_t n) const { put(n, Unit(0)); }
    std::basic_string_view<Unit> view() const { return {data_ ? data_ : empty(), length()}; }

private:
    static const Unit* empty()
    {
        static const Unit kEmpty[1] = {0};
        return kEmpty;
    }
    Unit* data_ = nullptr;
    uint32_t capacity_ = 0;
};

// A read-only fixed-capacity array (a source). A string literal is an array
// whose capacity includes its terminator; a string view is an array of
// exactly its size.
template <typename Unit>
class BoundedView {
public:
    constexpr BoundedView() = default;
    constexpr BoundedView(const Unit* data, uint32_t capacity)
        : data_(capacity ? data : nullptr), capacity_(data ? capacity : 0)
    {
    }
    template <size_t N>
    constexpr BoundedView(const Unit (&array)[N])
        : data_(array), capacity_(static_cast<uint32_t>(N))
    {
    }
    constexpr BoundedView(BoundedSpan<Unit> span) : data_(span.data()), capacity_(span.capacity())
    {
    }
    constexpr BoundedView(std::basic_string_view<Unit> text)
        : data_(text.empty() ? nullptr : text.data()), capacity_(static_cast<uint32_t>(text.size()))
    {
    }

    constexpr const Unit* data() const { return data_; }
    constexpr uint32_t capacity() const { return capacity_; }
    uint32_t length() const
    {
        uint32_t n = 0;
        while (n < capacity_ && data_[n] != 0) ++n;
        return n;
    }
    Unit at(uint32_t i) const { return i < capacity_ ? data_[i] : Unit(0); }
    std::basic_string_view<Unit> view() const { return {data_ ? data_ : empty(), length()}; }

private:
    static const Unit* empty()
    {
        static const Unit kEmpty[1] = {0};
        return kEmpty;
    }
    const Unit* data_ = nullptr;
    uint32_t capacity_ = 0;
};

// An owning array of N units, zero-filled (the empty text).
template <typename Unit, size_t N>
struct FixedArray {
    static_assert(N > 0 && N < 0x7FFFFFFF, "a fixed string holds at least one unit");
    Unit units[N] = {};

    operator BoundedSpan<Unit>() { return BoundedSpan<Unit>(units); }
    operator BoundedView<Unit>() const { return BoundedView<Unit>(units); }
    BoundedSpan<Unit> span() { return BoundedSpan<Unit>(units); }
    BoundedView<Unit> source() const { return BoundedView<Unit>(units); }
    static constexpr uint32_t capacity() { return static_cast<uint32_t>(N); }
    uint32_t length() const { return source().length(); }
    std::basic_string_view<Unit> view() const { return source().view(); }
    Unit* data() { return units; }
    const Unit* data() const { return units; }
};

using WideSpan = BoundedSpan<WCHAR>;
using WideView = BoundedView<WCHAR>;
using AnsiSpan = BoundedSpan<char>;
using AnsiView = BoundedView<char>;
template <size_t N>
using FixedString = FixedArray<WCHAR, N>;
template <size_t N>
using FixedAnsiString = FixedArray<char, N>;

// The text capacities the whole program uses, stated here once.
// Names, labels, cell texts, formulas, expressions and interface strings:
// at most 263 characters, held with their terminator in 264 units.
constexpr uint32_t kNameLength = 263;
constexpr uint32_t kNameCapacity = kNameLength + 1;
// Paths: at most 260 characters. kPathCapacity is the array the system's
// file functions take (terminator included); a record that keeps a full
// 260-character path with its terminator takes kPathCapacity + 1 units.
constexpr uint32_t kPathCapacity = 260;
// Message-box and status-bar texts: at most 260 characters and the terminator.
constexpr uint32_t kMessageCapacity = 261;
using NameString = FixedString<kNameCapacity>;
using PathString = FixedString<kPathCapacity>;

uint32_t StringLength(WideView text);

// destination := source, cut at the capacity; terminated when room remains.
void CopyString(WideSpan destination, WideView source);
// Copies up to and including the terminator; when the destination fills up
// its last unit becomes the terminator.
void CopyStringTerminated(WideSpan destination, WideView source);
void AppendString(WideSpan destination, WideView source);
// destination := first + second; the destination may be one of the sources.
void ConcatStrings(WideSpan destination, WideView first, WideView second);
// Inserts before the unit at position; at or past the end it appends. Units
// pushed past the capacity are lost.
void InsertString(WideSpan destination, WideView source, uint32_t position);
void DeleteChars(WideSpan text, uint32_t position, uint32_t count);
void ExtractSubstring(WideSpan destination, WideView source, uint32_t position, uint32_t count);

// Appends the interface string of the id (at most 263 units); an id
// without text appends nothing.
void AppendUiString(WideSpan destination, uint32_t id);

// Replaces the first occurrence of the placeholder (case-sensitive); false,
// with the text unchanged, when there is none or the text is empty.
bool ReplacePlaceholder(WideSpan text, WideView placeholder, WideView replacement);

// Templates: destination := template, then each value fills the first
// remaining placeholder of its kind ("%i" integers, "%s" texts, "%r" reals),
// searched again from the start each time. A missing placeholder drops its
// value; extra placeholders stay.
void FormatWithInt(WideSpan destination, WideView format, int32_t value);
void FormatWithTwoInts(WideSpan destination, WideView format, int32_t first, int32_t second);
void FormatWithThreeInts(WideSpan destination, WideView format, int32_t first, int32_t second,
                         int32_t third);
void FormatWithSevenInts(WideSpan destination, WideView format, const int32_t (&values)[7]);
void FormatWithText(WideSpan destination, WideView format, WideView text);
void FormatWithTwoTexts(WideSpan destination, WideView format, WideView first, WideView second);
void FormatWithFourTexts(WideSpan destination, WideView format, WideView first, WideView second,
                         WideView third, WideView fourth);
void FormatWithTextAndInt(WideSpan destination, WideView format, WideView text, int32_t value);
void FormatWithIntAndFiveReals(WideSpan destination, WideView format, int32_t value,
                               const double (&reals)[5]);
// The same, built in a 264-unit buffer and converted to UTF-8; the result is
// that of WideToUtf8 (false, with the empty text, when it does not fit).
bool FormatWithIntUtf8(AnsiSpan destination, WideView format, int32_t value);
bool FormatWithTextUtf8(AnsiSpan destination, WideView format, WideView text);
bool FormatWithTwoTextsUtf8(AnsiSpan destination, WideView format, WideView first, WideView second);
bool FormatWithTextAndIntUtf8(AnsiSpan destination, WideView format, WideView text, int32_t value);
