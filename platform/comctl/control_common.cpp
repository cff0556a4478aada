#include "platform/comctl/control_common.h"

#include <algorithm>

namespace qvplatform::comctl {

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
    if (size.cy == 0) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        size.cy = metrics.tmHeight;
    }
    return size;
}

} // namespace qvplatform::comctl
