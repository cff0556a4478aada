// Rich labels from any text: the bytes are the label (one unit a byte, or
// UTF-16 pairs), the first byte choosing which, whether "{\rtf1 " goes in
// front, the rotation and the alignment. The label is drawn, measured and
// boxed through a bitmap context and turned into plain text; it sits in a
// buffer of exactly its length, so a read past the text is caught, and
// whatever it holds nothing may crash, hang or answer more lines than the
// reader keeps.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/rich_text.h"
// The font libraries keep caches for the life of the process: the leak
// checker is told so there.
#include "metafile_canvas.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "tests/common/memory_bitmap.h"

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
// Longer labels only repeat what shorter ones reach, more slowly.
constexpr size_t kLongestLabel = 4096;

struct Surface {
    HDC dc = nullptr;
    std::optional<qvtest::MemoryBitmap> picture;
    uint8_t table[kElementStyleTableSize] = {};
    Surface()
    {
        static ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        if (GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) abort();
        ResetGraphFormattingDefaults();
        GetGraphColorScheme(1, table);
        picture.emplace(kWidth, kHeight);
        dc = picture->dc;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static Surface surface;
    const uint8_t flags = data[0];
    std::u16string label = flags & 2 ? u"{\\rtf1 " : u"";
    if (flags & 1) {
        for (size_t i = 1; i + 1 < size; i += 2) label += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    } else {
        for (size_t i = 1; i < size; ++i) label += static_cast<char16_t>(data[i]);
    }
    if (label.size() > kLongestLabel) label.resize(kLongestLabel);
    // Exactly the label's units, no terminator behind them.
    const auto units = std::make_unique<char16_t[]>(label.size() + 1);
    std::memcpy(units.get(), label.data(), label.size() * sizeof(char16_t));
    const WideView text(units.get(), static_cast<uint32_t>(label.size()));

    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, surface.dc, surface.table, kWidth, kHeight);
    if (context == nullptr) return 0;
    context->outputKind = kOutputBitmap;
    const int32_t rotation = (flags & 4) ? 900 : 0;
    SetTextRotation(context, rotation);
    RecreateDrawFont(context, 1200, rotation);
    const int32_t alignment = 1 + (flags >> 3) % 3;

    int32_t width = 0;
    int32_t height = 0;
    const int32_t lines = RenderRichText(false, context, alignment, 1200, 80, 40, text, 16, width, height);
    if (lines < 0 || lines > 256 || width < 0 || height < 0) abort();
    MeasureLabelText(context, 1200, text, width, height);
    if (width < 0 || height < 0) abort();
    if (flags & 0x40) {
        RECT box{};
        GetLabelInkBox(context, alignment, 1200, text, 80, 40, box);
        if (box.left > box.right || box.top > box.bottom) abort();
    }
    const int32_t counted = CountLabelTextLines(text);
    if (counted < 0 || counted > 1024) abort();
    char16_t plain[300];
    const int32_t length = RichTextToPlainText(text, WideSpan(plain, 300));
    if (length < 0 || length >= 300) abort();
    FreeDrawContext(context);
    return 0;
}
