// What the common controls share: notifications to the parent, the font a
// control draws with, and bounded copies of item texts.
#pragma once

#include "platform/common_controls.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace qvplatform::comctl {

// Sends WM_NOTIFY with the header filled in (the control, its id, the
// code) to the control's parent, or to `to` when given.
LRESULT Notify(HWND control, UINT code, NMHDR* header, HWND to = nullptr);
// The font set with WM_SETFONT, or the GUI font.
HGDIOBJ FontOrDefault(HFONT font);
// A text given by pointer (null: empty).
std::u16string TextFrom(LPCWSTR text);
// Copies text into a caller's buffer of `capacity` units, cut to fit with
// its terminator; nothing for a null buffer or a capacity below 1. Answers
// the units copied.
int CopyTextOut(const std::u16string& text, LPWSTR buffer, int capacity);
// The width and height of a text in the font.
SIZE TextSize(HDC dc, const std::u16string& text);

// Orders items by an owner's comparison (negative: a before b) with a
// bottom-up merge sort. The owner's comparison need not be a consistent
// order (a text order that ranks month names by the calendar is not, nor
// one that answers at random), so the sort only ever moves items: each
// pass merges runs by index bounds alone and never reads past a run, every
// item comes out exactly once, and the number of comparisons is bounded by
// n log n whatever the answers. Equal items keep their order.
template <typename Item, typename Compare>
void MergeSortItems(std::vector<Item>& items, Compare compare)
{
    const std::size_t n = items.size();
    std::vector<Item> spare(n);
    std::vector<Item>* from = &items;
    std::vector<Item>* to = &spare;
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t low = 0; low < n; low += 2 * width) {
            const std::size_t middle = std::min(low + width, n), high = std::min(low + 2 * width, n);
            std::size_t a = low, b = middle, out = low;
            while (a < middle && b < high) {
                if (compare((*from)[b], (*from)[a]) < 0) (*to)[out++] = (*from)[b++];
                else (*to)[out++] = (*from)[a++];
            }
            while (a < middle) (*to)[out++] = (*from)[a++];
            while (b < high) (*to)[out++] = (*from)[b++];
        }
        std::swap(from, to);
    }
    if (from != &items) items.swap(spare);
}

} // namespace qvplatform::comctl
