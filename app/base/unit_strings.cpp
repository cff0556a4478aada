/*
 * Builds, edits and searches text held in arrays of fixed size, written once for both code units.
 * The routines that build a result measure their texts before writing, because a source may lie in
 * the destination; Put then copies what fits and terminate() closes the text at its final length.
 * ReplaceAll works on top of the others, alternating a search and an insertion passed in by the
 * caller with Delete. Nothing is kept between calls, and units that do not fit are dropped without
 * a report.
 */
#include "app/base/unit_strings.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace unit_strings {

namespace {

// Whether [a, a + na) and [b, b + nb) share a unit.
template <typename Unit>
bool Overlaps(const Unit* a, uint32_t na, const Unit* b, uint32_t nb)
{
    // Without this test a zero-length range lying inside the other one would count as an overlap.
    if (!a || !b || na == 0 || nb == 0) return false;
    // Compared as integers, since < between pointers into different arrays gives no dependable
    // order. Ranges that only touch are separate: ten WCHARs at address 100 end at 120, so a
    // source at 120 does not overlap.
    const auto pa = reinterpret_cast<uintptr_t>(a);
    const auto pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + nb * sizeof(Unit) && pb < pa + na * sizeof(Unit);
}

// The units a result may take: the capacity, less the terminator's unit
// when the result always ends with one.
template <typename Unit>
uint32_t Room(BoundedSpan<Unit> destination, UnitEnding ending)
{
    const uint32_t capacity = destination.capacity();
    // The capacity test keeps an empty array at room 0; 0 - 1 would wrap to the largest uint32_t.
    return ending == UnitEnding::AlwaysTerminated && capacity > 0 ? capacity - 1 : capacity;
}

// Units copied to the destination at `at`, within the room; answers the
// position behind the last unit written.
template <typename Unit>
uint32_t Put(BoundedSpan<Unit> destination, uint32_t at, uint32_t room, const Unit* units, uint32_t count)
{
    // Has to come before the subtraction below, which would wrap for a position behind the room.
    if (at >= room) return at;
    const uint32_t n = std::min(count, room - at);
    // memmove, because Copy and Append hand over sources that may overlap the destination.
    if (n) memmove(destination.data() + at, units, n * sizeof(Unit));
    return at + n;
}

} // namespace

// With capacity 8 and a source of 10 units, AlwaysTerminated copies 7 and ends the text at 7;
// MayFill copies 8 and leaves no unit for a terminator.
template <typename Unit>
void Copy(BoundedSpan<Unit> destination, BoundedView<Unit> source, UnitEnding ending)
{
    const uint32_t n = Put(destination, 0, Room(destination, ending), source.data(), source.length());
    destination.terminate(n);
}

// Both lengths are read before Put overwrites the old terminator, so a text can be appended to
// itself. A destination already at its capacity gets nothing, as Put returns the start unchanged.
template <typename Unit>
void Append(BoundedSpan<Unit> destination, BoundedView<Unit> source)
{
    const uint32_t start = destination.length();
    const uint32_t n = Put(destination, start, destination.capacity(), source.data(), source.length());
    destination.terminate(n);
}

template <typename Unit>
void Concat(BoundedSpan<Unit> destination, BoundedView<Unit> first, BoundedView<Unit> second, UnitEnding ending,
            uint32_t limit)
{
    // The limit covers both sources together: with a limit of 1,024, a first of 1,000 units leaves
    // 24 for the second. As n1 never exceeds the limit, the subtraction cannot wrap.
    const uint32_t n1 = std::min(first.length(), limit);
    const uint32_t n2 = std::min(second.length(), limit - n1);
    const uint32_t capacity = destination.capacity();
    const uint32_t room = Room(destination, ending);
    // Tested against the whole capacity, not just the present text, since the result may be
    // written anywhere in the array.
    if (Overlaps(destination.data(), capacity, first.data(), n1) ||
        Overlaps(destination.data(), capacity, second.data(), n2)) {
        // Both sources are taken before the destination is written.
        std::basic_string<Unit> joined(first.data(), n1);
        joined.append(second.data(), n2);
        const uint32_t n = Put(destination, 0, room, joined.data(), static_cast<uint32_t>(joined.size()));
        destination.terminate(n);
        return;
    }
    uint32_t n = Put(destination, 0, room, first.data(), n1);
    n = Put(destination, n, room, second.data(), n2);
    destination.terminate(n);
}

template <typename Unit>
void Insert(BoundedSpan<Unit> destination, BoundedView<Unit> source, uint32_t position, UnitEnding ending,
            uint32_t aliasLimit)
{
    // Built in place within the room: the same text as joining the three
    // parts in a separate buffer.
    const uint32_t capacity = destination.capacity();
    if (capacity == 0) return;
    const uint32_t room = Room(destination, ending);
    // A text that fills the array is first cut to the room, so with AlwaysTerminated its last unit
    // is given up.
    const uint32_t length = std::min(destination.length(), room);
    const uint32_t at = std::min(position, length);
    uint32_t count = source.length();
    const Unit* units = source.data();
    std::basic_string<Unit> aliased;
    // Moving the tail would shift the units of a source inside the destination, so they are copied
    // out first. Only this path applies aliasLimit.
    if (Overlaps(destination.data(), capacity, units, count)) {
        count = std::min(count, aliasLimit);
        aliased.assign(units, count);
        units = aliased.data();
    }
    // Summed in 64 bits, as length + count could pass the range of uint32_t.
    const uint32_t result = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{length} + count, room));
    // The tail moves right by count, losing what passes the room.
    if (uint64_t{at} + count < room) {
        // Inserting XYZ at 2 into abcdef with room 8: three of the four tail units fit, cde moves
        // to 5, f is lost and the result is abXYZcde.
        const uint32_t tail = std::min(length - at, room - at - count);
        if (tail) memmove(destination.data() + at + count, destination.data() + at, tail * sizeof(Unit));
    }
    // Only after the tail has moved, because these units land where it stood.
    Put(destination, at, room, units, count);
    destination.terminate(result);
}

// Deleting 3 units at 2 from abcdef moves f to 2 and ends the text at 3. The count is clamped by
// subtraction, so a huge count removes the rest without overflowing.
template <typename Unit>
void Delete(BoundedSpan<Unit> text, uint32_t position, uint32_t count)
{
    const uint32_t length = text.length();
    if (count == 0 || position >= length) return;
    const uint32_t removed = std::min(count, length - position);
    const uint32_t tail = length - position - removed;
    if (tail) memmove(text.data() + position, text.data() + position + removed, tail * sizeof(Unit));
    text.terminate(position + tail);
}

// A position at or past the source's end gives an empty text. The result may fill the whole
// destination, leaving no terminator.
template <typename Unit>
void Extract(BoundedSpan<Unit> destination, BoundedView<Unit> source, uint32_t position, uint32_t count)
{
    const uint32_t length = source.length();
    uint32_t n = 0;
    if (position < length) {
        n = Put(destination, 0, destination.capacity(), source.data() + position, std::min(count, length - position));
    }
    destination.terminate(n);
}

template <typename Unit>
void FindNext(BoundedView<Unit> pattern, BoundedView<Unit> text, uint32_t start, bool& found, uint32_t& position,
              UnitFold<Unit> fold)
{
    found = false;
    position = 0;
    const uint32_t m = pattern.length();
    if (m == 0) return;
    const uint32_t length = text.length();
    // The loop's index has 64 bits, so i + m - 1 cannot wrap for a start near the top of uint32_t.
    const Unit* t = text.data();
    const Unit* p = pattern.data();
    const auto same = [fold](Unit a, Unit b) { return fold ? fold(a) == fold(b) : a == b; };
    // The last unit first: most candidates fail there.
    for (uint64_t i = start; i + m - 1 < length; ++i) {
        if (!same(t[i + m - 1], p[m - 1])) continue;
        // Only the first m - 1 units are left to compare; a pattern of one unit has already
        // matched here.
        uint32_t k = 0;
        while (k + 1 < m && same(t[i + k], p[k])) ++k;
        if (k + 1 == m) {
            found = true;
            position = static_cast<uint32_t>(i);
            return;
        }
    }
}

// The find routine must not report an empty pattern: with an empty replacement too, neither the
// start nor the text would change and the loop would not end.
template <typename Unit>
void ReplaceAll(BoundedSpan<Unit> text, BoundedView<Unit> pattern, BoundedView<Unit> replacement,
                FindRoutine<Unit> find, InsertRoutine<Unit> insert)
{
    const uint32_t patternLength = pattern.length();
    const uint32_t replacementLength = replacement.length();
    uint32_t start = 0;
    for (;;) {
        bool found = false;
        uint32_t position = 0;
        find(pattern, text, start, found, position);
        if (!found) return;
        // Replacing a by aa in aXa: the match at 0 sets the start to 2, the text becomes aaXa, and
        // the next match is the a at 3.
        start = position + replacementLength;
        Delete(text, position, patternLength);
        insert(text, replacement, position);
    }
}

// Counts the spaces first and deletes them in one move; a text of spaces alone becomes empty.
template <typename Unit>
void TrimLeading(BoundedSpan<Unit> text, SpaceTest<Unit> isSpace)
{
    const uint32_t length = text.length();
    uint32_t first = 0;
    while (first < length && isSpace(text.at(first))) ++first;
    if (first > 0) Delete(text, 0, first);
}

// Each trailing space is overwritten with a zero, so the text ends correctly without a call to
// terminate().
template <typename Unit>
void TrimTrailing(BoundedSpan<Unit> text, SpaceTest<Unit> isSpace)
{
    uint32_t length = text.length();
    while (length > 0 && isSpace(text.at(length - 1))) text.put(--length, Unit(0));
}

// Both code units.
#define QV_UNIT_STRINGS(Unit)                                                                                      \
    template void Copy<Unit>(BoundedSpan<Unit>, BoundedView<Unit>, UnitEnding);                                    \
    template void Append<Unit>(BoundedSpan<Unit>, BoundedView<Unit>);                                              \
    template void Concat<Unit>(BoundedSpan<Unit>, BoundedView<Unit>, BoundedView<Unit>, UnitEnding, uint32_t);     \
    template void Insert<Unit>(BoundedSpan<Unit>, BoundedView<Unit>, uint32_t, UnitEnding, uint32_t);              \
    template void Delete<Unit>(BoundedSpan<Unit>, uint32_t, uint32_t);                                             \
    template void Extract<Unit>(BoundedSpan<Unit>, BoundedView<Unit>, uint32_t, uint32_t);                         \
    template void FindNext<Unit>(BoundedView<Unit>, BoundedView<Unit>, uint32_t, bool&, uint32_t&, UnitFold<Unit>); \
    template void ReplaceAll<Unit>(BoundedSpan<Unit>, BoundedView<Unit>, BoundedView<Unit>, FindRoutine<Unit>,     \
                                   InsertRoutine<Unit>);                                                           \
    template void TrimLeading<Unit>(BoundedSpan<Unit>, SpaceTest<Unit>);                                           \
    template void TrimTrailing<Unit>(BoundedSpan<Unit>, SpaceTest<Unit>);

// The template bodies are visible in this source file alone, so callers elsewhere can link only
// against the units instantiated here.
QV_UNIT_STRINGS(char)
QV_UNIT_STRINGS(WCHAR)

#undef QV_UNIT_STRINGS

} // namespace unit_strings
