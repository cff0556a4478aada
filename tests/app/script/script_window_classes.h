// The window classes of the script windows, registered for the tests and
// benchmarks that stand in for the program's frame: once, a class already
// registered (by an earlier test of the process) being kept.
#pragma once

#include <string>

#include "app/base/bounded_strings.h"
#include "platform/user.h"

namespace script_test {

// As the script window's services register a class.
inline bool RegisterWindowClassOnce(WideView className, WNDPROC procedure, HBRUSH background, LPCWSTR cursor)
{
    const std::u16string name(className.view());
    WNDCLASSW wc{};
    if (GetClassInfoW(GetModuleHandleW(nullptr), name.c_str(), &wc)) return true;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, cursor);
    wc.hbrBackground = background;
    wc.lpszClassName = name.c_str();
    return RegisterClassW(&wc) != 0;
}

// As the frame's services register a class: with the arrow.
inline bool RegisterArrowWindowClassOnce(WideView className, WNDPROC procedure, HBRUSH background)
{
    return RegisterWindowClassOnce(className, procedure, background, IDC_ARROW);
}

} // namespace script_test
