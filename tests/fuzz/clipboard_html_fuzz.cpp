// Clipboard text from any program as a results page's HTML, and any bytes
// as a "QuorvelCell" record: the conversion stays within the text, never
// grows it and keeps its header offsets in bounds; the record reader
// refuses what does not fit its fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/worksheet/clipboard_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t units = size / 2;
    // A guard after the text catches a write past its end.
    std::vector<WCHAR> text(units + 8, 0xABCD);
    for (size_t i = 0; i < units; ++i) text[i] = static_cast<WCHAR>(data[2 * i] | (data[2 * i + 1] << 8));
    size_t length = units;
    const std::vector<WCHAR> before(text);
    if (ConvertHtmlClipboardText(text.data(), length)) {
        if (length > units) abort();
    } else if (text != before || length != units) {
        abort();
    }
    for (size_t i = units; i < text.size(); ++i)
        if (text[i] != 0xABCD) abort();

    const int32_t offset = ReadHtmlHeaderOffset(before.data(), units, WideView(u"StartFragment:"));
    if (offset < -1) abort();

    CellClipboardRecord record;
    if (ReadCellClipboardRecord(data, size, record)) {
        if (size < kCellClipboardRecordSize || record.codeLength > kCellClipboardCodeBytes) abort();
        uint8_t bytes[kCellClipboardRecordSize];
        WriteCellClipboardRecord(record, bytes);
        CellClipboardRecord again;
        if (!ReadCellClipboardRecord(bytes, sizeof bytes, again)) abort();
        if (memcmp(again.code, record.code, record.codeLength) != 0) abort();
    }
    return 0;
}
