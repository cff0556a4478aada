// Reading dialog templates: both the extended layout and the plain one,
// checked against the size of the memory they come in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"

namespace qvplatform {

// A name or an ordinal, as templates give classes, menus and texts.
struct NameOrOrdinal {
    bool present = false;
    WORD ordinal = 0; // nonzero: the ordinal form
    std::u16string name;
};

struct DialogItemTemplate {
    DWORD helpId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    NameOrOrdinal className;
    NameOrOrdinal text;
    std::vector<BYTE> creationData;
};

struct DialogTemplate {
    bool extended = false;
    DWORD helpId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal className;
    std::u16string caption;
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charSet = 0;
    std::u16string typeface;
    std::vector<DialogItemTemplate> items;
};

// Reads a template of at most `size` bytes; false for one that is cut short
// or malformed. Templates from memory without a known size pass SIZE_MAX.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate& out);

// The class name a template's class ordinal stands for ("Button" for
// 0x0080 ...); null for an unknown ordinal.
LPCWSTR ClassNameOfOrdinal(WORD ordinal);

// Writes an extended template in memory, for the dialogs the layer makes
// itself (message boxes, the file dialogs): words little-endian, items on
// four-byte bounds, classes by ordinal.
class DialogTemplateWriter {
public:
    void Word(WORD v);
    void Dword(DWORD v);
    // The text and its terminator.
    void Text(std::u16string_view text);
    void Align();
    // One item; r in dialog units. WS_CHILD and WS_VISIBLE are added.
    void Item(DWORD style, DWORD exStyle, RECT r, DWORD id, WORD classOrdinal, std::u16string_view text);
    void Item(DWORD style, short x, short y, short cx, short cy, DWORD id, WORD classOrdinal,
              std::u16string_view text)
    {
        Item(style, 0, RECT{x, y, x + cx, y + cy}, id, classOrdinal, text);
    }
    std::vector<BYTE>& Bytes() { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

} // namespace qvplatform
