// What the metafile fuzz targets play onto: one small bitmap for the life
// of the process. Playing text reaches the font libraries, which keep caches
// for that life too; the leak checker is told so.
#pragma once

#include "platform/gdi.h"

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpango\nleak:libglib\nleak:libgobject\n"
           "leak:libcairo.so\nleak:libharfbuzz\nleak:libfreetype\nleak:libpixman\n";
}

namespace qvfuzz {

inline HDC Canvas()
{
    static HDC dc = [] {
        HDC memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, CreateCompatibleBitmap(memory, 64, 64));
        return memory;
    }();
    return dc;
}

} // namespace qvfuzz
