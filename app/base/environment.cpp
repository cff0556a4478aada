/*
 * Fills global option variables from an ini file and finds out whether the process runs under
 * Wine. InitEnvironmentModule does both in turn: ReadIniOptions builds the path of the file and
 * ReadIniOptionsFrom assigns each option, using a default where a key is missing.
 */
#include "app/base/environment.h"

#include <algorithm>

#include "app/base/program_folders.h"
#include "app/base/string_compare.h"
#include "platform/core.h"

bool AcceptFullWidthBrackets = false;
bool HideSplashScreen = false;
bool AutoUpdateAllowed = true;
bool PostHocUserAlpha = false;
uint8_t DefaultColumnAlignment = 0;
int32_t DefaultColumnWidth = 10;
int32_t DefaultGlobalPrecision = -1;
bool AutoRecoveryOn = false;
int32_t AutoRecoveryMinutes = 10;
bool RunningUnderWine = false;
WCHAR WineVersion[32] = {};

namespace {

constexpr char16_t kSection[] = u"Quorvel";

int32_t ReadInt(const WCHAR* key, int32_t defaultValue, const WCHAR* file)
{
    return static_cast<int32_t>(GetPrivateProfileIntW(kSection, key, defaultValue, file));
}

// Only the value 1 switches a flag on. A word is read as 0, so AutoUpdate=yes gives false although
// the default is 1.
bool ReadFlag(const WCHAR* key, int32_t defaultValue, const WCHAR* file)
{
    return ReadInt(key, defaultValue, file) == 1;
}

} // namespace

void ReadIniOptionsFrom(WideView iniFile)
{
    PathString path;
    CopyString(WideSpan(path.data(), kPathCapacity - 1), iniFile);
    const WCHAR* file = path.data();
    AcceptFullWidthBrackets = ReadFlag(u"AcceptFullWidthBrackets", 0, file);
    HideSplashScreen = ReadFlag(u"HideSplashScreen", 0, file);
    AutoUpdateAllowed = ReadFlag(u"AutoUpdate", 1, file);
    PostHocUserAlpha = ReadFlag(u"PostHocUserAlpha", 0, file);

    NameString alignment;
    GetPrivateProfileStringW(kSection, u"DefaultColumnAlignment", u"right", alignment.data(),
                             kNameCapacity - 1, file);
    // Any other word, a misspelt one included, gives 0.
    DefaultColumnAlignment = StringsEqualNoCase(alignment, WideView(u"left"))     ? 1
                             : StringsEqualNoCase(alignment, WideView(u"center")) ? 2
                                                                                   : 0;
    // A width or an interval out of range would make unusable worksheets or
    // a recovery timer without pause: both are held to their ranges.
    DefaultColumnWidth = std::clamp(ReadInt(u"DefaultColumnWidth", 10, file), kMinColumnWidth, kMaxColumnWidth);
    const int32_t precision = ReadInt(u"DefaultGlobalPrecision", 99, file);
    // 99 stands for a missing key, so 99 written in the file also means automatic, while 3 stays
    // 3.
    DefaultGlobalPrecision = precision == 99 ? -1 : precision;
    AutoRecoveryOn = ReadFlag(u"AutoRecovery", 0, file);
    AutoRecoveryMinutes =
        std::clamp(ReadInt(u"AutoRecoveryTime", 10, file), kMinRecoveryMinutes, kMaxRecoveryMinutes);
}

void ReadIniOptions()
{
    PathString path;
    GetProgramFolder(path);
    // The name is appended as it is, so the folder path has to end with a separator.
    AppendString(path, WideView(u"quorvel.ini"));
    ReadIniOptionsFrom(path);
}

void DetectWine()
{
    RunningUnderWine = false;
    WineVersion[0] = 0;
    // Only a library already in the process is asked; none is loaded here.
    HMODULE ntdll = GetModuleHandleW(u"ntdll.dll");
    if (!ntdll) return;
    using VersionCall = const char* (*)();
    auto call = reinterpret_cast<VersionCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (!call) return;
    RunningUnderWine = true;
    const char* version = call();
    uint32_t i = 0;
    // At most 31 characters are copied, which leaves the last element for the terminator. A null
    // version gives an empty text while RunningUnderWine stays true. The cast keeps bytes above
    // 127 from turning negative on the way to WCHAR.
    for (; version && version[i] && i < 31; ++i) WineVersion[i] = static_cast<unsigned char>(version[i]);
    WineVersion[i] = 0;
}

void InitEnvironmentModule()
{
    ReadIniOptions();
    DetectWine();
}
