#include "app/shell/system_info.h"

#include "app/base/icon_buttons.h"
#include "app/base/number_format.h"
#include "app/base/temp_paths.h"
#include "app/shell/application_record.h"
#include "app/shell/language.h"
#include "support/system_utils.h"

namespace {

// "major.minor.build" of the system, as it was when the program started.
WCHAR g_startVersion[48] = {};

void NoteStartVersion()
{
    DWORD major = 0, minor = 0, build = 0;
    GetWindowsVersion(&major, &minor, &build);
    const DWORD parts[3] = {major, minor, build};
    g_startVersion[0] = 0;
    for (int i = 0; i < 3; ++i) {
        WCHAR number[16] = {};
        IntegerToText(static_cast<int32_t>(parts[i]), WideSpan(number));
        if (i > 0) AppendString(WideSpan(g_startVersion), u".");
        AppendString(WideSpan(g_startVersion), WideView(number));
    }
}

// The record's texts by code.
const WCHAR* RecordText(int32_t code)
{
    switch (code) {
    case 1064: return g_startVersion;
    case 1810: return AppRecord.DocumentFolder;
    case 1820: return AppRecord.CurrentGraphFolder;
    case 1830: return AppRecord.CurrentResultsFolder;
    case 1840: return AppRecord.CurrentScriptFolder;
    case 1880: return AppRecord.DefaultDataFolder;
    case 1890: return AppRecord.DefaultGraphFolder;
    case 1900: return AppRecord.DefaultResultsFolder;
    case 1960: return AppRecord.DocumentPath;
    case 1970: return AppRecord.UserWorkFolder;
    case 2000: return AppRecord.RecoveryPath;
    default: return nullptr;
    }
}

bool ApplicationText(int32_t code, WideSpan text)
{
    if (code == 1975) {
        GetOptionsFilePath(false, text);
        return true;
    }
    // The help file and the report icons wait for their modules.
    const WCHAR* field = RecordText(code);
    if (field == nullptr) return false;
    CopyString(text, WideView(field, kPathField));
    return true;
}

bool ApplicationNumber(int32_t code, double& number)
{
    switch (code) {
    case 1080: number = InterfaceLanguageCode; return true;
    case 2530: {
        int32_t width = 0, height = 0;
        GetIconSize(width, height);
        number = width;
        return true;
    }
    // The sheet's reset counter, the browser's version and the system
    // colours' value wait for their modules.
    default: return false;
    }
}

} // namespace

SystemInfoServices FrameSystemInfoServices()
{
    NoteStartVersion();
    return {ApplicationText, ApplicationNumber};
}
