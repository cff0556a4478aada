// The reader of icon and cursor pictures on arbitrary bytes: it must refuse
// or make an icon of the size the header gives, never read outside what it
// is given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/user.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    for (BOOL icon : {TRUE, FALSE}) {
        HICON made = CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), icon, 0x00030000, 0, 0, 0);
        if (!made) continue;
        ICONINFO info{};
        if (!GetIconInfo(made, &info)) __builtin_trap();
        BITMAP colour{};
        GetObjectW(info.hbmColor, sizeof colour, &colour);
        if (colour.bmWidth <= 0 || colour.bmWidth > 1024 || colour.bmHeight <= 0) __builtin_trap();
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(made);
    }
    return 0;
}
