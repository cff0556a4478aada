/*
 * Small helpers the controls call while handling messages and painting, and the machinery of
 * in-place label editing. CreateLabelEdit makes a child edit, puts LabelEditProc in front of its
 * window procedure and records the old procedure and the owner's callbacks in one map keyed by
 * window. LabelEditProc looks the edit up there on each message and the entry goes at
 * WM_NCDESTROY. The edit is created hidden, so ShowLabelEdit has to follow.
 */
#include "platform/comctl/control_common.h"

#include <algorithm>
#include <unordered_map>

namespace qvplatform::comctl {

// The answer is the target's own, so callers can read a non-zero result as a refusal; without a
// target it is 0. The header may be the first member of a larger notification structure, whose
// address the target then receives.
LRESULT Notify(HWND control, UINT code, NMHDR* header, HWND to)
{
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header->code = code;
    HWND target = to ? to : GetParent(control);
    if (!target) return 0;
    return SendMessageW(target, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

HGDIOBJ FontOrDefault(HFONT font)
{
    return font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT);
}

std::u16string TextFrom(LPCWSTR text)
{
    return text ? std::u16string(text) : std::u16string();
}

// One unit is kept back for the terminator: "Name" with a capacity of 3 gives "Na" and answers 2.
int CopyTextOut(const std::u16string& text, LPWSTR buffer, int capacity)
{
    if (!buffer || capacity < 1) return 0;
    const int n = std::min<int>(static_cast<int>(text.size()), capacity - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = u'\0';
    return n;
}

SIZE TextSize(HDC dc, const std::u16string& text)
{
    SIZE size{0, 0};
    if (!text.empty())
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // An empty text still gets the height of a line, so a layout built on it does not collapse.
    if (size.cy == 0) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        size.cy = metrics.tmHeight;
    }
    return size;
}

COLORREF Colour(COLORREF set, int system)
{
    return set == CLR_DEFAULT || set == CLR_NONE ? GetSysColor(system) : set;
}

namespace {

struct LabelEdit
{
    WNDPROC own;
    LabelEditOwner owner;
};

// The edits over labels, the procedures they had and their controls' side,
// kept until each edit is gone: the owner may subclass an edit in its turn,
// so the edit's own procedure is called to its end even after the edit
// stopped editing.
std::unordered_map<HWND, LabelEdit>& LabelEdits()
{
    static auto* edits =
        new std::unordered_map<HWND, LabelEdit>; // never deleted: windows outlive exit
    return *edits;
}

LRESULT CALLBACK LabelEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto found = LabelEdits().find(edit);
    if (found == LabelEdits().end()) return DefWindowProcW(edit, message, wParam, lParam);
    // A copy, not a reference: ending the edit may destroy it, and WM_NCDESTROY then erases the
    // map entry while this call is still running.
    const LabelEdit known = found->second;
    const WNDPROC own = known.own;
    if (message == WM_NCDESTROY) {
        LabelEdits().erase(edit);
        return CallWindowProcW(own, edit, message, wParam, lParam);
    }
    HWND control = GetParent(edit);
    // Once the owner no longer counts this edit as the one going on, messages pass straight
    // through, so a focus loss that follows Enter or Escape does not end the edit a second time.
    if (!known.owner.editing(control, edit))
        return CallWindowProcW(own, edit, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE:
        // Asks for all keys, so that a dialog's keyboard handling leaves Enter and Escape to the
        // edit.
        return CallWindowProcW(own, edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            known.owner.end(control, wParam == VK_ESCAPE);
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters that follow the two keys handled above are swallowed too.
        if (wParam == u'\r' || wParam == 0x1B) return 0;
        break;
    case WM_KILLFOCUS: {
        // The edit's own procedure runs first, because the owner may destroy the edit when told to
        // end.
        const LRESULT r = CallWindowProcW(own, edit, message, wParam, lParam);
        known.owner.end(control, false);
        return r;
    }
    default: break;
    }
    return CallWindowProcW(own, edit, message, wParam, lParam);
}

} // namespace

HWND CreateLabelEdit(HWND control, const std::u16string& text, int x, int y, int width,
                     int height, HFONT font, int limit, const LabelEditOwner& owner)
{
    HWND edit = CreateWindowExW(0, u"Edit", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL,
                                x, y, width, height, control, nullptr, nullptr, nullptr);
    if (!edit) return nullptr;
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(FontOrDefault(font)), FALSE);
    SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    const auto own = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditProc)));
    LabelEdits()[edit] = LabelEdit{own, owner};
    return edit;
}

void ShowLabelEdit(HWND edit)
{
    SendMessageW(edit, EM_SETSEL, 0, -1);
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
}

} // namespace qvplatform::comctl
