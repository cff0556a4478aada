#include "platform/browser/page_place.h"

#include <algorithm>

#include "platform/user.h"

namespace qvplatform {

namespace {

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// What the page shows of itself on the screen: its rectangle within the
// client areas of all its parents.
RECT VisiblePart(HWND page)
{
    RECT visible{};
    GetWindowRect(page, &visible);
    for (HWND parent = GetParent(page); parent; parent = GetParent(parent)) {
        RECT client{};
        GetClientRect(parent, &client);
        POINT origin{0, 0};
        ClientToScreen(parent, &origin);
        visible.left = std::max(visible.left, client.left + origin.x);
        visible.top = std::max(visible.top, client.top + origin.y);
        visible.right = std::min(visible.right, client.right + origin.x);
        visible.bottom = std::min(visible.bottom, client.bottom + origin.y);
        if (!(GetWindowLongW(parent, GWL_STYLE) & WS_CHILD)) break;
    }
    return visible;
}

// Whether a window above the page covers part of `visible`: at each level
// from the page up to its top-level window, a shown sibling before it in
// the z-order (another document window over a results window, say). One
// that lies over a whole edge of it only cuts that band off instead.
bool IsPartlyCovered(HWND page, RECT& visible)
{
    for (HWND w = page; w && (GetWindowLongW(w, GWL_STYLE) & WS_CHILD); w = GetParent(w)) {
        for (HWND above = GetWindow(w, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
            if (!IsWindowVisible(above)) continue;
            RECT r{};
            GetWindowRect(above, &r);
            const RECT cut{std::max(r.left, visible.left), std::max(r.top, visible.top),
                           std::min(r.right, visible.right), std::min(r.bottom, visible.bottom)};
            if (IsEmpty(cut)) continue;
            const bool wide = cut.left == visible.left && cut.right == visible.right;
            const bool tall = cut.top == visible.top && cut.bottom == visible.bottom;
            if (wide && cut.bottom == visible.bottom && cut.top > visible.top) visible.bottom = cut.top;
            else if (wide && cut.top == visible.top && cut.bottom < visible.bottom) visible.top = cut.bottom;
            else if (tall && cut.right == visible.right && cut.left > visible.left) visible.right = cut.left;
            else if (tall && cut.left == visible.left && cut.right < visible.right) visible.left = cut.right;
            else return true;
        }
    }
    return false;
}

} // namespace

bool ShownPartOfPage(HWND page, RECT& shown)
{
    shown = VisiblePart(page);
    return IsWindowVisible(page) && !IsEmpty(shown) && !IsPartlyCovered(page, shown) && !IsEmpty(shown);
}

} // namespace qvplatform
