#include "app/shell/window_classes.h"

#include "app/shell/language.h"
#include "platform/resources.h"
#include "platform/user.h"

bool RegisterWindowClass(WideView className, HINSTANCE instance, uint32_t classStyle, int32_t iconId,
                         int32_t cursorId, int32_t menuId, WNDPROC procedure, HBRUSH background,
                         int32_t extraWindowBytes)
{
    WCHAR name[kNameCapacity] = {};
    CopyString(WideSpan(name), className);
    WNDCLASSW existing{};
    if (GetClassInfoW(instance, name, &existing)) return true;
    WNDCLASSW wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = procedure;
    wc.cbWndExtra = extraWindowBytes;
    wc.hInstance = instance;
    wc.hIcon = iconId != 0 ? LoadIconW(SharedResourceLibrary, MAKEINTRESOURCEW(iconId)) : nullptr;
    wc.hCursor = cursorId != 0 ? LoadCursorW(SharedResourceLibrary, MAKEINTRESOURCEW(cursorId))
                               : LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszMenuName = menuId != 0 ? MAKEINTRESOURCEW(menuId) : nullptr;
    wc.lpszClassName = name;
    return RegisterClassW(&wc) != 0;
}

uint32_t AddRtlReadingStyle(uint32_t extendedStyle)
{
    return RightToLeftUi != 0 ? extendedStyle | WS_EX_RTLREADING : extendedStyle;
}
