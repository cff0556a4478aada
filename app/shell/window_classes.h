// Window classes registered once, and right-to-left reading for the
// windows that show interface texts.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/user.h"

// True at once when the class exists for the instance; otherwise registers
// it with the icon and cursor of those ids from the shared resource library
// (icon 0: none; cursor 0: the standard arrow) and the menu of menu id (0:
// none), and answers whether that worked.
bool RegisterWindowClass(WideView className, HINSTANCE instance, uint32_t classStyle, int32_t iconId,
                         int32_t cursorId, int32_t menuId, WNDPROC procedure, HBRUSH background,
                         int32_t extraWindowBytes);

// The extended style with WS_EX_RTLREADING when the interface language is
// written from right to left.
uint32_t AddRtlReadingStyle(uint32_t extendedStyle);
