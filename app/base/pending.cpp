#include "app/base/pending.h"

#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/ui_strings.h"
#include "platform/dialog.h"

void InitIconButtonModule() {}
void InitFontModule() {}
void FreeCachedFonts() {}
HFONT GetMessageFont(int32_t) { return nullptr; }

void GetIconSize(int32_t& width, int32_t& height)
{
    width = 16;
    height = 16;
}

void DrawIconButton(const DRAWITEMSTRUCT*, int32_t, int32_t, int32_t, bool, bool, COLORREF) {}

void ShowNotAvailableYet(WideView title)
{
    WCHAR pattern[kNotAvailableCapacity] = {};
    LoadUiString(kNotAvailableString, WideSpan(pattern));
    WCHAR text[kNotAvailableCapacity] = {};
    FormatWithText(WideSpan(text), WideView(pattern), title);
    ShowMessageBox(nullptr, WideView(text), MB_OK | MB_ICONINFORMATION);
}
