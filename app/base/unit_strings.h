// The bounded string routines written once over the code unit: UTF-16 for
// the program's texts (bounded_strings, string_compare, text_fields) and
// 8-bit for the edges (ansi_strings) are both these, instantiated for WCHAR
// and char in unit_strings.cpp. The public routines of those modules call
// them with what differs between them, and nothing else.
//
// Where the two families differ, the difference is a parameter:
// - UnitEnding: whether a result may fill the whole array unterminated
//   (the UTF-16 routines) or always keeps room for its terminator (the
//   8-bit ones and CopyStringTerminated).
// - a limit on the units taken through a work buffer (the 8-bit routines
//   join and copy aliased sources through 1,024 bytes);
// - the test of a space character and the case folding of a search.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

namespace unit_strings {

enum class UnitEnding : uint8_t {
    MayFill,          // a result of the whole capacity stays unterminated
    AlwaysTerminated, // a result keeps its last unit for the terminator
};

// No limit on the units taken through a work buffer.
constexpr uint32_t kUnlimited = UINT32_MAX;

// destination := source, cut to the room the ending leaves.
template <typename Unit>
void Copy(BoundedSpan<Unit> destination, BoundedView<Unit> source, UnitEnding ending);

// Appends what fits within the capacity; terminated when room remains.
template <typename Unit>
void Append(BoundedSpan<Unit> destination, BoundedView<Unit> source);

// destination := first + second, each source taken at most up to `limit`
// units in all; either source may be the destination.
template <typename Unit>
void Concat(BoundedSpan<Unit> destination, BoundedView<Unit> first, BoundedView<Unit> second, UnitEnding ending,
            uint32_t limit);

// Inserts before the unit at position (at or past the end: appends); units
// pushed past the room are lost. A source inside the destination is taken
// first, at most `aliasLimit` units of it.
template <typename Unit>
void Insert(BoundedSpan<Unit> destination, BoundedView<Unit> source, uint32_t position, UnitEnding ending,
            uint32_t aliasLimit);

template <typename Unit>
void Delete(BoundedSpan<Unit> text, uint32_t position, uint32_t count);

template <typename Unit>
void Extract(BoundedSpan<Unit> destination, BoundedView<Unit> source, uint32_t position, uint32_t count);

// The first occurrence of the pattern at or after start, comparing units
// after `fold` (null: as they are); an empty pattern is never found.
template <typename Unit>
using UnitFold = Unit (*)(Unit c);
template <typename Unit>
void FindNext(BoundedView<Unit> pattern, BoundedView<Unit> text, uint32_t start, bool& found, uint32_t& position,
              UnitFold<Unit> fold);

// Every occurrence that `find` finds is replaced by deleting it and calling
// `insert`; the next search starts behind each inserted replacement, so a
// replacement that holds the pattern is never replaced again.
template <typename Unit>
using FindRoutine = void (*)(BoundedView<Unit> pattern, BoundedView<Unit> text, uint32_t start, bool& found,
                             uint32_t& position);
template <typename Unit>
using InsertRoutine = void (*)(BoundedSpan<Unit> destination, BoundedView<Unit> source, uint32_t position);
template <typename Unit>
void ReplaceAll(BoundedSpan<Unit> text, BoundedView<Unit> pattern, BoundedView<Unit> replacement,
                FindRoutine<Unit> find, InsertRoutine<Unit> insert);

template <typename Unit>
using SpaceTest = bool (*)(Unit c);
template <typename Unit>
void TrimLeading(BoundedSpan<Unit> text, SpaceTest<Unit> isSpace);
template <typename Unit>
void TrimTrailing(BoundedSpan<Unit> text, SpaceTest<Unit> isSpace);

} // namespace unit_strings
