// The colours a results window's page shows on the display: a drawn report
// shows its text, its shaded headings and cells and the background, a blank
// page one colour or two.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/user.h"

namespace qvtest {

// The distinct colours of the window's picture in the page's area (every
// third pixel, four pixels in from its edges); the picture is kept at the
// path. None when no picture could be taken.
inline size_t PageColours(HWND window, HWND page, const std::string& path)
{
    const std::u16string widePath(path.begin(), path.end());
    QvHostFlush();
    if (!QvSaveWindowPicture(window, widePath.c_str())) return 0;
    HBITMAP picture = QvLoadBitmapFile(widePath.c_str());
    if (!picture) return 0;
    RECT pageRect{}, windowRect{};
    GetWindowRect(page, &pageRect);
    GetWindowRect(window, &windowRect);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    std::vector<COLORREF> seen;
    for (int y = pageRect.top - windowRect.top + 4; y < pageRect.bottom - windowRect.top - 4; y += 3) {
        for (int x = pageRect.left - windowRect.left + 4; x < pageRect.right - windowRect.left - 4; x += 3) {
            const COLORREF c = GetPixel(dc, x, y);
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    return seen.size();
}

} // namespace qvtest
