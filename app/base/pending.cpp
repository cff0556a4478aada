/*
 * Tells the user that something is not available: loads a pattern, puts the title into it and
 * shows an information box without an owner window.
 */
#include "app/base/pending.h"

#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/ui_strings.h"
#include "platform/dialog.h"



void ShowNotAvailableYet(WideView title)
{
    WCHAR pattern[kNotAvailableCapacity] = {};
    LoadUiString(kNotAvailableString, WideSpan(pattern));
    WCHAR text[kNotAvailableCapacity] = {};
    FormatWithText(WideSpan(text), WideView(pattern), title);
    ShowMessageBox(nullptr, WideView(text), MB_OK | MB_ICONINFORMATION);
}
