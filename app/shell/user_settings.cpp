#include "app/shell/user_settings.h"

#include "app/base/bounded_strings.h"
#include "app/base/file_layer.h"
#include "app/base/settings_key.h"
#include "app/base/temp_paths.h"
#include "app/shell/application_record.h"

namespace {

// How often the update check runs after a reset, in days.
constexpr int32_t kDefaultAutoUpdateDays = 3;

// "File" and the slot's number counted from 1.
FixedString<16> RecentFileValueName(uint32_t slot)
{
    FixedString<16> name;
    FormatWithInt(name, WideView(u"File%i"), static_cast<int32_t>(slot + 1));
    return name;
}

} // namespace

void LoadRecentFiles()
{
    if (!OpenUserSettingsKey(false)) return;
    uint32_t next = 0;
    for (uint32_t slot = 0; slot < kRecentFileSlots; ++slot) {
        WCHAR path[kPathField] = {};
        ReadSettingString(RecentFileValueName(slot), WideSpan(path));
        // A value that was removed or emptied leaves no gap in the list.
        if (path[0] == 0) continue;
        CopyString(WideSpan(AppRecord.RecentFiles[next]), WideView(path));
        ++next;
    }
}

void SaveRecentFiles()
{
    if (!OpenUserSettingsKey(true)) return;
    for (uint32_t slot = 0; slot < kRecentFileSlots; ++slot) {
        WriteSettingString(RecentFileValueName(slot), WideView(AppRecord.RecentFiles[slot]));
    }
}

void ResetUserSettings()
{
    PathString optionsFile;
    GetOptionsFilePath(false, optionsFile);
    if (optionsFile.length() > 0) DeleteDiskFile(optionsFile);
    // The main window opens where the system places a new window.
    WriteSettingInt(WideView(u"windowx"), -1);
    WriteSettingInt(WideView(u"windoww"), -1);
    for (uint32_t slot = 0; slot < kRecentFileSlots; ++slot) {
        WriteSettingString(RecentFileValueName(slot), WideView(u""));
    }
    WriteSettingInt(WideView(u"UILanguage"), 0);
    WriteSettingInt(WideView(u"ReportsLanguage"), 0);
    WriteSettingBool(WideView(u"ShowSplashScreen"), true);
    WriteSettingBool(WideView(u"AutoUpdate"), false);
    WriteSettingInt(WideView(u"AutoUpdateDays"), kDefaultAutoUpdateDays);
}
