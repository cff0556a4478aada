/*
 * Wraps system queries so that a failure comes back as a plain answer such as false or 0. The
 * wrappers for optional functions resolve their function by name through LookUp on each call and
 * keep no pointer between calls. The others read the registry, format a system message or probe a
 * file directly. No state is shared between the calls, so they can be made in any order.
 */
#include "app/base/system_wrappers.h"

#include "app/base/string_compare.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/registry.h"
#include "support/registry_access.h"

namespace {

template <typename Function>
Function LookUp(const char16_t* library, const char* name)
{
    // GetModuleHandleW adds no reference to the module, so there is nothing to free afterwards.
    HMODULE module = GetModuleHandleW(library);
    if (!module) return nullptr;
    // Through the generic function type, which every function type converts to.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

bool GetDefaultBrowserPath(WideSpan destination)
{
    // Emptied first, so that each early return below leaves the empty text.
    destination.terminate(0);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"HTTP\\shell\\open\\command", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    // 261 bytes, and one more unit so that the text always ends.
    WCHAR value[132] = {};
    DWORD type = 0;
    // The size is in bytes, not units. A longer value makes the query fail with ERROR_MORE_DATA,
    // and the answer is then false rather than a cut path.
    DWORD size = 261;
    const LSTATUS status =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return false;
    WideView text(value);
    // Skips an opening quote. The closing one needs no step of its own, because the cut behind
    // ".exe" drops it with the arguments.
    if (text.at(0) == u'"') text = WideView(value + 1, static_cast<uint32_t>(std::size(value) - 1));
    const int32_t at = FindTextNoCase(text, u".exe");
    if (at < 0) return false;
    // The 4 keeps ".exe" itself: for C:\b\web.exe the match is at 8 and 12 units are copied.
    CopyString(destination, WideView(text.data(), static_cast<uint32_t>(at) + 4));
    return true;
}

uint8_t GetSystemUiLanguageId()
{
    using Query = LANGID(WINAPI*)();
    Query query = LookUp<Query>(u"kernel32", "GetSystemDefaultUILanguage");
    const LANGID id = query ? query() : GetSystemDefaultLangID();
    // For example, 0x0407 (German, Germany) gives 0x07, the same as the other German variants.
    return static_cast<uint8_t>(id & 0xFF);
}

bool TrySetProcessDefaultLayout(uint32_t layout)
{
    using Set = BOOL(WINAPI*)(DWORD);
    Set set = LookUp<Set>(u"user32", "SetProcessDefaultLayout");
    return set && set(layout);
}

bool TryGetProcessDefaultLayout(uint32_t& layout)
{
    using Get = BOOL(WINAPI*)(DWORD*);
    Get get = LookUp<Get>(u"user32", "GetProcessDefaultLayout");
    DWORD value = 0;
    // On failure the caller's layout keeps its old value.
    if (!get || !get(&value)) return false;
    layout = value;
    return true;
}

uint32_t TryGetLayout(HDC dc)
{
    using Get = DWORD(WINAPI*)(HDC);
    Get get = LookUp<Get>(u"gdi32", "GetLayout");
    // 0 is also the value of the normal left-to-right layout, so a missing function looks like
    // that layout.
    return get ? get(dc) : 0;
}

bool TrySetMenuInfo(HMENU menu, const tagMENUINFO* info)
{
    using Set = BOOL(WINAPI*)(HMENU, const tagMENUINFO*);
    Set set = LookUp<Set>(u"user32", "SetMenuInfo");
    return set && set(menu, info);
}

void NotifyShellChange(LONG event, UINT flags, LPCVOID item1, LPCVOID item2)
{
    using Notify = void(WINAPI*)(LONG, UINT, LPCVOID, LPCVOID);
    Notify notify = LookUp<Notify>(u"shell32", "SHChangeNotify");
    if (notify) notify(event, flags, item1, item2);
}

void ShowSystemErrorBox(uint32_t code)
{
    WCHAR text[kMessageCapacity] = {};
    // No arguments are passed, so inserts such as %1 must stay as they are in the text. For a code
    // the system does not know, the zeroed buffer shows an empty message.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                   kMessageCapacity, nullptr);
    MessageBoxW(nullptr, text, u"Error", MB_OK);
}

bool CanLoadAsDataFile(WideView path)
{
    PathString name;
    CopyString(name, path);
    // Mapped as data only: none of the file's code runs and its imports are not resolved.
    HMODULE module = LoadLibraryExW(name.data(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return false;
    FreeLibrary(module);
    return true;
}

bool IsNetFramework3Installed()
{
    if (!InitRegistry(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.0\\Setup",
                      0)) {
        return false;
    }
    DWORD value = 0;
    return ReadRegDWord(u"InstallSuccess", &value) && value == 1;
}
