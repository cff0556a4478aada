/*
 * Reads and writes typed registry values under one current key, kept as a root and a path in
 * file-level state. InitRegistry sets that pair and must come first, since without a root
 * OpenCurrent gives null and the reads and writes answer 0. Each of them opens the key with just
 * the access it needs and closes it before returning. INT and flag values travel as text, while
 * the two removals take their own root and path and ignore the current key.
 */
#include "support/registry_access.h"

#include <cstring>
#include <vector>

#include "platform/registry.h"
#include "support/numbers.h"
#include "support/strings.h"

namespace {

constexpr SIZE_T kPathUnits = 255; // 254 units and the terminator

HKEY g_root = nullptr;
WCHAR g_path[kPathUnits] = {};

// The current key, opened for the access; null when it cannot be.
HKEY OpenCurrent(REGSAM access)
{
    HKEY key = nullptr;
    if (!g_root || RegOpenKeyExW(g_root, g_path, 0, access, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

// Reads a value of the type into bytes, at most `limit` bytes; the count.
bool QueryValue(LPCWSTR name, DWORD wantedType, void* data, DWORD limit, DWORD* count)
{
    HKEY key = OpenCurrent(KEY_QUERY_VALUE);
    if (!key) return false;
    DWORD type = 0;
    // Goes in as the room in bytes and comes back as the bytes stored; a value larger than the
    // room fails instead of being cut.
    DWORD size = limit;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    // The type is checked after the read, so a value of another type may already have filled data;
    // QueryText therefore empties its buffer again on failure.
    if (status != ERROR_SUCCESS || type != wantedType) return false;
    *count = size;
    return true;
}

// Reads a text value of at most `units` units into text, terminated. A
// value stored without its terminator gets one when it fits; a value that
// does not fit is refused.
bool QueryText(LPCWSTR name, LPWSTR text, DWORD units)
{
    if (!text || units == 0) return false;
    text[0] = 0;
    DWORD bytes = 0;
    if (!QueryValue(name, REG_SZ, text, units * sizeof(WCHAR), &bytes)) {
        text[0] = 0;
        return false;
    }
    DWORD length = bytes / sizeof(WCHAR);
    if (length > 0 && text[length - 1] == 0) --length;
    // With 16 units of room, 15 stored units without a terminator get theirs at text[15]; 16 such
    // units leave no place for it and are refused.
    if (length >= units) {
        text[0] = 0;
        return false;
    }
    text[length] = 0;
    return true;
}

INT SetValue(LPCWSTR name, DWORD type, const void* data, DWORD size)
{
    HKEY key = OpenCurrent(KEY_SET_VALUE);
    if (!key) return 0;
    const LSTATUS status = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

INT SetText(LPCWSTR name, LPCWSTR text)
{
    if (!text) text = u"";
    const DWORD units = static_cast<DWORD>(StrLength(text)) + 1;
    return SetValue(name, REG_SZ, text, units * sizeof(WCHAR));
}

} // namespace

QV_EXTERN_C INT InitRegistry(HKEY root, LPCWSTR path, INT create)
{
    g_root = root;
    StrCopy(g_path, kPathUnits, path ? path : u"");
    HKEY key = nullptr;
    if (create) {
        // An existing key is opened first, so creation, which asks for full access, is tried only
        // when opening for writing fails.
        if (RegOpenKeyExW(g_root, g_path, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
            key = nullptr;
            if (RegCreateKeyExW(g_root, g_path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr) != ERROR_SUCCESS) {
                return 0;
            }
        }
    } else {
        key = OpenCurrent(KEY_QUERY_VALUE);
        if (!key) return 0;
    }
    // The handle only proved that the key can be reached; later calls open their own.
    RegCloseKey(key);
    return 1;
}

QV_EXTERN_C INT ReadRegString(LPCWSTR name, LPWSTR buffer, INT size)
{
    if (size <= 0) return 0;
    return QueryText(name, buffer, static_cast<DWORD>(size)) ? 1 : 0;
}

QV_EXTERN_C INT ReadRegStringA(LPCSTR name, LPSTR buffer, INT size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    HKEY key = OpenCurrent(KEY_QUERY_VALUE);
    if (!key) return 0;
    DWORD type = 0;
    // The ANSI call counts bytes, so size serves directly as the room, without the WCHAR factor of
    // QueryText.
    DWORD bytes = static_cast<DWORD>(size);
    const LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        buffer[0] = 0;
        return 0;
    }
    DWORD length = bytes;
    if (length > 0 && buffer[length - 1] == 0) --length;
    if (length >= static_cast<DWORD>(size)) {
        buffer[0] = 0;
        return 0;
    }
    buffer[length] = 0;
    return 1;
}

QV_EXTERN_C INT ReadRegInt(LPCWSTR name, INT* out)
{
    WCHAR text[256];
    if (!QueryText(name, text, 256)) return 0;
    // StrToInteger takes the whole text or nothing: "12a" gives 0 and leaves out as it was.
    return StrToInteger(text, out);
}

QV_EXTERN_C INT ReadRegBool(LPCWSTR name, INT* out)
{
    WCHAR text[16];
    if (!QueryText(name, text, 16)) return 0;
    *out = text[0] == u'1' ? 1 : 0;
    return 1;
}

QV_EXTERN_C INT ReadRegDWord(LPCWSTR name, DWORD* out)
{
    DWORD bytes = 0;
    return QueryValue(name, REG_DWORD, out, sizeof(DWORD), &bytes) && bytes == sizeof(DWORD) ? 1 : 0;
}

QV_EXTERN_C INT ReadRegBin(LPCWSTR name, void* buffer, INT size)
{
    if (size < 0) return 0;
    DWORD bytes = 0;
    // A shorter value has already filled part of the buffer when the count check answers 0, so the
    // buffer is meaningful only after a 1.
    return QueryValue(name, REG_BINARY, buffer, static_cast<DWORD>(size), &bytes) &&
                   bytes == static_cast<DWORD>(size)
               ? 1
               : 0;
}

QV_EXTERN_C INT WriteRegString(LPCWSTR name, LPCWSTR text)
{
    return SetText(name, text);
}

QV_EXTERN_C INT WriteRegStringA(LPCSTR name, LPCSTR text)
{
    HKEY key = OpenCurrent(KEY_SET_VALUE);
    if (!key) return 0;
    if (!text) text = "";
    const LSTATUS status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                          static_cast<DWORD>(strlen(text) + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

QV_EXTERN_C INT WriteRegInt(LPCWSTR name, INT value)
{
    // The longest text, "-2147483648", takes 11 units and the terminator, so 16 are enough.
    WCHAR text[16];
    my_wsprintf(text, 16, u"%i", value);
    return SetText(name, text);
}

QV_EXTERN_C INT WriteRegBool(LPCWSTR name, INT flag)
{
    return SetText(name, flag ? u"1" : u"0");
}

QV_EXTERN_C INT WriteRegDWord(LPCWSTR name, DWORD value)
{
    return SetValue(name, REG_DWORD, &value, sizeof value);
}

QV_EXTERN_C INT WriteRegBin(LPCWSTR name, const void* data, INT size)
{
    // Null data passes only with size 0, which stores an empty value.
    if (size < 0 || (!data && size > 0)) return 0;
    return SetValue(name, REG_BINARY, data, static_cast<DWORD>(size));
}

QV_EXTERN_C LONG RemoveRegDir(HKEY root, LPCWSTR path)
{
    return SHDeleteKeyW(root, path);
}

QV_EXTERN_C LONG RemoveRegEmptyDir(HKEY root, LPCWSTR path)
{
    return SHDeleteEmptyKeyW(root, path);
}
