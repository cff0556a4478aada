#include "tools/englishui/language_reset.h"

#include "app/base/settings_key.h"
#include "platform/dialog.h"

namespace setup {

int RestoreEnglishLanguage()
{
    if (MessageBoxW(nullptr, u"Reset Quorvel language to English?", u"Quorvel", MB_YESNOCANCEL) == IDYES) {
        // The program reads both as integers kept as text; 0 is English.
        // Without a settings key nothing is written, and nothing is said.
        WriteSettingInt(WideView(u"UILanguage"), 0);
        WriteSettingInt(WideView(u"ReportsLanguage"), 0);
    }
    return 0;
}

} // namespace setup
