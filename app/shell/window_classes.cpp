/*
 * Registers window classes, fills the font name and size combo boxes, and finds out the versions
 * of the common controls, the browser and the office suite. The font functions share one walk over
 * the screen's families, which hands a record on the caller's stack to a callback. The registry
 * probes choose a key with InitRegistry and then read values by name alone, so that order must
 * hold. Until InitWindowUtilitiesModule has run, the version globals are zero and
 * CommonControlsAtLeast answers false for any major version above 0.
 */
#include "app/shell/window_classes.h"

#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/shell/language.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/core.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/user.h"
#include "support/registry_access.h"
#include "support/system_utils.h"

bool RegisterWindowClass(WideView className, HINSTANCE instance, uint32_t classStyle, int32_t iconId,
                         int32_t cursorId, int32_t menuId, WNDPROC procedure, HBRUSH background,
                         int32_t extraWindowBytes)
{
    WCHAR name[kNameCapacity] = {};
    CopyString(WideSpan(name), className);
    WNDCLASSW existing{};
    // A class that exists is left as it was registered, even when the style, procedure or icon
    // asked for now differs.
    if (GetClassInfoW(instance, name, &existing)) return true;
    WNDCLASSW wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = procedure;
    wc.cbWndExtra = extraWindowBytes;
    wc.hInstance = instance;
    wc.hIcon = iconId != 0 ? LoadIconW(SharedResourceLibrary, MAKEINTRESOURCEW(iconId)) : nullptr;
    wc.hCursor = cursorId != 0 ? LoadCursorW(SharedResourceLibrary, MAKEINTRESOURCEW(cursorId))
                               : LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszMenuName = menuId != 0 ? MAKEINTRESOURCEW(menuId) : nullptr;
    wc.lpszClassName = name;
    return RegisterClassW(&wc) != 0;
}

uint32_t AddRtlReadingStyle(uint32_t extendedStyle)
{
    return RightToLeftUi != 0 ? extendedStyle | WS_EX_RTLREADING : extendedStyle;
}

ModuleVersion CommonControlsVersion = {0, 0, 0};
int32_t BrowserMajorVersion = 0;
bool BrowserIsModern = false;

namespace {

// Face names are kept to what a LOGFONTW face can hold without its
// terminator.
constexpr uint32_t kFaceNameCapacity = 32;
constexpr uint32_t kRegistryTextCapacity = 264;

// The callback gets its address as the LPARAM; EnumFontFamiliesW returns only after the last
// callback, so a record on the stack lives long enough.
struct FontWalk {
    HWND combo;
    bool fixedPitchOnly;
};

int CALLBACK AddFamilyToCombo(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM data)
{
    const FontWalk& walk = *reinterpret_cast<const FontWalk*>(data);
    if (!(fontType & TRUETYPE_FONTTYPE)) return 1;
    // The low two bits are the pitch and the higher ones the family, hence the mask: 0x31, a
    // modern fixed-pitch face, gives 1, which is FIXED_PITCH.
    if (walk.fixedPitchOnly && (font->lfPitchAndFamily & 3) != FIXED_PITCH) return 1;
    WCHAR face[kFaceNameCapacity] = {};
    // The span leaves out the last element, which keeps its zero, so even a name of 31 characters
    // is terminated.
    CopyString(WideSpan(face, kFaceNameCapacity - 1), WideView(font->lfFaceName));
    AddUniqueComboString(walk.combo, WideView(face));
    return 1;
}

struct FamilySearch {
    WideView wanted;
    bool found;
};

int CALLBACK MatchFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data)
{
    auto& search = *reinterpret_cast<FamilySearch*>(data);
    if (!StringsEqualNoCase(WideView(font->lfFaceName), search.wanted)) return 1;
    search.found = true;
    // Zero ends the enumeration at the first match; the 1 above asks for the next family.
    return 0;
}

// Walks the screen's families; the screen's context is given back at once.
void WalkScreenFamilies(FONTENUMPROCW procedure, LPARAM data)
{
    HDC screen = GetDC(nullptr);
    // Without a screen context no callback runs: the combo box stays empty and FontFamilyExists
    // answers false.
    if (!screen) return;
    EnumFontFamiliesW(screen, nullptr, procedure, data);
    ReleaseDC(nullptr, screen);
}

} // namespace

void AddUniqueComboString(HWND combo, WideView text)
{
    WCHAR item[kNameCapacity] = {};
    CopyString(WideSpan(item), text);
    if (item[0] == u'@') return;
    // Starting at -1 searches the list from its first item. The message ignores case, so ARIAL is
    // not added beside Arial.
    if (SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item)) != CB_ERR)
        return;
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

void FillFontNameCombo(HWND combo, bool fixedPitchOnly)
{
    if (!combo) return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    FontWalk walk{combo, fixedPitchOnly};
    WalkScreenFamilies(AddFamilyToCombo, reinterpret_cast<LPARAM>(&walk));
}

void FillFontSizeCombo(HWND combo)
{
    if (!combo) return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // The step depends on the size just added: 11 goes to 12, 12 to 14, and 28 to 30, which ends
    // the loop after 13 entries.
    for (int32_t size = 8; size <= 28; size += size < 12 ? 1 : 2) {
        WCHAR text[16] = {};
        IntegerToText(size, WideSpan(text));
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

bool FontFamilyExists(WideView faceName)
{
    FamilySearch search{faceName, false};
    WalkScreenFamilies(MatchFamily, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool GetDllVersion(WideView libraryName, int32_t& major, int32_t& minor, int32_t& build)
{
    major = minor = build = 0;
    WCHAR name[kPathCapacity] = {};
    CopyString(WideSpan(name), libraryName);
    HMODULE module = GetModuleHandleW(name);
    if (!module) module = LoadLibraryW(name);
    if (!module) return false;
    auto getVersion = qvsupport::EntryPointAs<DLLGETVERSIONPROC>(GetProcAddress(module, "DllGetVersion"));
    if (!getVersion) return false;
    // The larger record: a library that knows only the smaller one refuses
    // it, which counts as no version.
    DLLVERSIONINFO2 info{};
    // The size tells the library which record it was given; info1 is the first member, so its
    // address is also that of the whole record.
    info.info1.cbSize = sizeof info;
    if (FAILED(getVersion(&info.info1))) return false;
    major = static_cast<int32_t>(info.info1.dwMajorVersion);
    minor = static_cast<int32_t>(info.info1.dwMinorVersion);
    build = static_cast<int32_t>(info.info1.dwBuildNumber);
    return true;
}

bool CommonControlsAtLeast(int32_t major, int32_t minor)
{
    // The minor version counts only when the major ones are equal: 5.80 does not satisfy 5.82,
    // while 6.0 does although 0 is below 82.
    if (CommonControlsVersion.Major == major) return CommonControlsVersion.Minor >= minor;
    return CommonControlsVersion.Major >= major;
}

bool GetProgIdVersion(WideView progId, int32_t& version)
{
    version = 0;
    WCHAR key[kRegistryTextCapacity] = {};
    ConcatStrings(WideSpan(key), WideView(u"SOFTWARE\\Classes\\"), progId);
    AppendString(WideSpan(key), WideView(u"\\CurVer"));
    if (!InitRegistry(HKEY_LOCAL_MACHINE, key, 0)) return false;
    WCHAR current[kRegistryTextCapacity] = {};
    if (!ReadRegString(u"", current, static_cast<INT>(kRegistryTextCapacity))) return false;
    uint32_t digit = 0;
    // Skips to the first digit: Word.Application.16 is read from the 1 on and gives 16. Stopping
    // at the terminator or the buffer's end means there is no number.
    while (digit < kRegistryTextCapacity && current[digit] != 0 && (current[digit] < u'0' || current[digit] > u'9'))
        ++digit;
    if (digit >= kRegistryTextCapacity || current[digit] == 0) return false;
    bool ok = false;
    const int32_t value = TextToInteger(WideView(current + digit, kRegistryTextCapacity - digit), ok);
    if (!ok) return false;
    version = value;
    return true;
}

int32_t GetOfficeVersion()
{
    // The first ProgID that yields a version decides, so the order matters when the programs are
    // of different versions.
    for (const WCHAR* progId : {u"PowerPoint.Application", u"Word.Application", u"Excel.Application"}) {
        int32_t version = 0;
        if (GetProgIdVersion(WideView(std::u16string_view(progId)), version))
            return version;
    }
    return 0;
}

void ReadCommonControlsVersion()
{
    // The result can be ignored: on failure GetDllVersion has already set all three numbers to 0.
    GetDllVersion(WideView(u"comctl32.dll"), CommonControlsVersion.Major, CommonControlsVersion.Minor,
                  CommonControlsVersion.Build);
}

void ReadBrowserVersion()
{
    ReadBrowserVersionFrom(HKEY_LOCAL_MACHINE, WideView(u"SOFTWARE\\Microsoft\\Internet Explorer"));
}

void ReadBrowserVersionFrom(HKEY root, WideView keyPath)
{
    // The flag follows the version it was read from: a value that cannot be
    // read leaves neither a number nor a flag of an earlier reading behind.
    BrowserMajorVersion = 0;
    BrowserIsModern = false;
    WCHAR path[kRegistryTextCapacity] = {};
    CopyString(WideSpan(path), keyPath);
    if (!InitRegistry(root, path, 0)) return;
    WCHAR text[kRegistryTextCapacity] = {};
    // Internet Explorer 10 and later keep a number beginning with 9 in Version and their real one
    // in svcVersion, so svcVersion has to be tried first.
    if (!ReadRegString(u"svcVersion", text, static_cast<INT>(kRegistryTextCapacity)) &&
        !ReadRegString(u"Version", text, static_cast<INT>(kRegistryTextCapacity))) {
        return;
    }
    WCHAR field[kRegistryTextCapacity] = {};
    ExtractField(WideSpan(field), WideView(text), SeparatorSet{u'.'}, 0);
    bool ok = false;
    const int32_t major = TextToInteger(WideView(field), ok);
    // A version below 0 is no version either.
    if (!ok || major < 0) return;
    BrowserMajorVersion = major;
    BrowserIsModern = major >= 9;
}

void InitWindowUtilitiesModule()
{
    ReadCommonControlsVersion();
    ReadBrowserVersion();
}
