// The window classes the tests make their own windows of: each registered
// the first time it is asked for, by its name.
#pragma once

#include "platform/user.h"

namespace qvtest {

inline HBRUSH WindowColourBrush() { return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)); }

// Gives back the name, for CreateWindowExW. A class already registered is
// left as it is, and the last error with it.
inline LPCWSTR TestWindowClass(LPCWSTR name, WNDPROC proc, HBRUSH background = nullptr, UINT style = 0)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(nullptr, name, &wc)) return name;
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
    return name;
}

} // namespace qvtest
