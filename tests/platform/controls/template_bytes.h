// Dialog templates in memory (the DLGTEMPLATEEX layout) for the control
// tests: a captioned dialog in the 8-point shell font holding the given
// controls of the standard classes.
#pragma once

#include <vector>

#include "platform/controls.h"

namespace qvtest {

struct TemplateItem {
    DWORD style; // WS_CHILD | WS_VISIBLE are added
    short x, y, cx, cy;
    DWORD id;
    WORD classOrdinal; // 0x80 Button, 0x81 Edit, ...
    const char16_t* text;
};

inline std::vector<BYTE> DialogTemplateBytes(const char16_t* caption, const std::vector<TemplateItem>& items,
                                             short cx, short cy)
{
    std::vector<BYTE> b;
    auto word = [&](WORD v) { b.push_back(static_cast<BYTE>(v)), b.push_back(static_cast<BYTE>(v >> 8)); };
    auto dword = [&](DWORD v) { word(static_cast<WORD>(v)), word(static_cast<WORD>(v >> 16)); };
    auto text = [&](const char16_t* s) {
        for (; *s; ++s) word(*s);
        word(0);
    };
    word(1), word(0xFFFF), dword(0), dword(0);
    dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE);
    word(static_cast<WORD>(items.size()));
    word(10), word(10), word(static_cast<WORD>(cx)), word(static_cast<WORD>(cy));
    word(0), word(0), text(caption);
    word(8), word(FW_NORMAL), b.push_back(0), b.push_back(1), text(u"MS Shell Dlg");
    for (const TemplateItem& i : items) {
        while (b.size() % 4) b.push_back(0);
        dword(0), dword(0), dword(i.style | WS_CHILD | WS_VISIBLE);
        word(static_cast<WORD>(i.x)), word(static_cast<WORD>(i.y)), word(static_cast<WORD>(i.cx)),
            word(static_cast<WORD>(i.cy));
        dword(i.id), word(0xFFFF), word(i.classOrdinal), text(i.text), word(0);
    }
    while (b.size() % 4) b.push_back(0);
    return b;
}

} // namespace qvtest
