#include "app/shell/pending.h"

#include "app/base/pending.h"
#include "app/shell/menus.h"
#include "platform/menu.h"

namespace {

// The menu's words for a command: its item text without the access-key
// marks, the shortcut and the closing dots.
void CommandTitle(uint32_t commandId, WideSpan title)
{
    title.terminate(0);
    WCHAR text[kNameCapacity] = {};
    if (!MainMenu || GetMenuStringW(MainMenu, commandId, text, kNameCapacity, MF_BYCOMMAND) <= 0) return;
    uint32_t out = 0;
    for (uint32_t i = 0; i < kNameCapacity && text[i] != 0 && text[i] != u'\t'; ++i) {
        if (text[i] == u'&') continue;
        title.put(out++, text[i]);
    }
    while (out > 0 && title.at(out - 1) == u'.') --out;
    title.terminate(out);
}

} // namespace

void ShowCommandNotAvailable(uint32_t commandId)
{
    WCHAR title[kNameCapacity] = {};
    CommandTitle(commandId, WideSpan(title));
    ShowNotAvailableYet(WideView(title));
}

bool GetPrintSetupPrinterName(WideSpan name)
{
    name.terminate(0);
    return false;
}

