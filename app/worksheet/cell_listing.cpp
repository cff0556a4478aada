#include "app/worksheet/cell_listing.h"

#include <bit>
#include <cstring>

#include "app/base/number_format.h"
#include "app/formula/formula_code.h"

// SEAM(formula listing): until the formula language's listing is linked in,
// only the constant forms are listed here; every other code reads "+ERR",
// never a made-up text.
void ListCellCode(int32_t column, int32_t row, uint16_t length, const uint8_t* code,
                  WideSpan text)
{
    (void)column;
    text.terminate(0);
    if (length == 0 || code == nullptr || code[0] == fc::kEmpty) return;
    if (code[0] == fc::kLiteralText) {
        // In a data cell the closing zero character and the byte 0 follow.
        const uint32_t units = row == 0 ? (length - 1u) / 2u : (length >= 2 ? (length - 2u) / 2u : 0u);
        uint32_t n = 0;
        for (; n < units && n + 1 < text.capacity(); ++n) {
            const WCHAR c = static_cast<WCHAR>(code[1 + 2 * n] | (code[2 + 2 * n] << 8));
            if (c == 0) break;
            text.put(n, c);
        }
        text.terminate(n);
        return;
    }
    if ((code[0] == fc::kOldReal || code[0] == fc::kReal) && length >= 10) {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(code[2 + i]) << (8 * i);
        FormatReal(0, std::bit_cast<double>(bits), code[1], text);
        return;
    }
    CopyString(text, WideView(std::u16string_view(u"+ERR")));
}
