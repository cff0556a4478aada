#include "app/shell/option_defaults.h"

#include "app/base/shell_folders.h"
#include "app/base/small_utilities.h"
#include "app/shell/application_record.h"
#include "platform/gdi.h"
#include "platform/shell.h"

void InitOptionDefaultsModule() { InitOptionDefaults(); }

void InitOptionDefaults()
{
    ScreenScalePercent = GetScreenDeviceCaps(LOGPIXELSX) > 0
                             ? MulDiv(100, GetScreenDeviceCaps(LOGPIXELSX), 96)
                             : 100;
    AppRecord = {};
    WCHAR documents[kPathCapacity] = {};
    GetSpecialFolderPath(CSIDL_PERSONAL, WideSpan(documents));
    CopyString(WideSpan(AppRecord.DocumentFolder), WideView(documents));
    FullScreenMode = 0;
    for (ScreenModeView& view : ModeViews) view = {true, true, true, true};
    for (auto& profile : Toolbar2Shown) profile[0] = profile[1] = false;
    DisplayProfileIndex = 0;
    RecentFilesShown = 4;
    EnterMovesDown = true;
    DataWindowWasOpen = false;
}
