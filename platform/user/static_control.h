// The "Static" class, as the dialog manager meets it.
#pragma once

#include "platform/user.h"

namespace qvplatform {

// True when a class name names the "Static" class.
bool IsStaticClassName(LPCWSTR className);
// True when the control is a static that shows a label with mnemonics.
bool IsStaticWithoutMnemonic(HWND control);

} // namespace qvplatform
