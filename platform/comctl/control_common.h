// What the common controls share: notifications to the parent, the font a
// control draws with, colours left to the system, bounded copies of item
// texts and the edit put over a label to edit it in place.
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
// A colour the owner set, or the system's colour where it set none
// (CLR_DEFAULT, CLR_NONE).
COLORREF Colour(COLORREF set, int system);

// The control's side of an edit over one of its labels.
struct LabelEditOwner
{
    // Whether `edit` is the edit the control has going on.
    bool (*editing)(HWND control, HWND edit);
    // Ends the edit going on, keeping its text unless cancelled.
    void (*end)(HWND control, bool cancel);
};
// Makes the hidden edit over a label, child of `control`, holding `text`
// in the control's font and limited to `limit` units; null when it could
// not be made. Enter and Escape end the edit through `owner` (Escape
// cancelling), and so does the edit's loss of the focus.
HWND CreateLabelEdit(HWND control, const std::u16string& text, int x, int y, int width,
                     int height, HFONT font, int limit, const LabelEditOwner& owner);
// Shows the edit with all its text selected and gives it the focus.
void ShowLabelEdit(HWND edit);

// Orders items by an owner's comparison (negative: a before b) with a
// bottom-up merge sort over short runs put in order by insertion. The
// owner's comparison need not be a consistent order (a text order that
// ranks month names by the calendar is not, nor one that answers at
// random), so the sort only ever moves items: every step works within
// index bounds fixed before it and never reads past a run, every item comes
// out exactly once, and the comparisons number at most n (7 + log2 n)
// whatever the answers. Equal items keep their order.
template <typename Item, typename Compare>
void MergeSortItems(std::vector<Item>& items, Compare compare)
{
    const std::size_t n = items.size();
    // Short runs are first put in order by insertion, each shift bounded by
    // the run's start.
    constexpr std::size_t kRun = 8;
    for (std::size_t low = 0; low < n; low += kRun) {
        const std::size_t high = std::min(low + kRun, n);
        for (std::size_t i = low + 1; i < high; ++i) {
            Item moving = items[i];
            std::size_t j = i;
            for (; j > low && compare(moving, items[j - 1]) < 0; --j)
                items[j] = items[j - 1];
            items[j] = moving;
        }
    }
    std::vector<Item> spare(n);
    Item* from = items.data();
    Item* to = spare.data();
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t low = 0; low < n; low += 2 * width) {
            const std::size_t middle = std::min(low + width, n),
                              high = std::min(low + 2 * width, n);
            const Item* a = from + low;
            const Item* const aEnd = from + middle;
            const Item* b = aEnd;
            const Item* const bEnd = from + high;
            Item* out = to + low;
            while (a != aEnd && b != bEnd) {
                if (compare(*b, *a) < 0)
                    *out++ = *b++;
                else
                    *out++ = *a++;
            }
            out = std::copy(a, aEnd, out);
            std::copy(b, bEnd, out);
        }
        std::swap(from, to);
    }
    if (from != items.data()) items.swap(spare);
}

} // namespace qvplatform::comctl
