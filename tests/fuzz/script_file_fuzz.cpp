// Any bytes as a script file: read into a script document as the editor
// reads a file, then written back as a save writes it. Bytes that are
// valid UTF-8 up to their first zero byte come back byte for byte but for
// their line ends, each CR, LF or CR LF an LF; any others come back as
// valid UTF-8 that reads as the same text again, line ends aside.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/script/script_editor.h"

namespace {

// UTF-8 as the standard defines it: no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool IsValidUtf8(const uint8_t* bytes, size_t size)
{
    size_t i = 0;
    while (i < size) {
        const uint8_t b = bytes[i];
        size_t following = 0;
        uint8_t low = 0x80, high = 0xBF;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            following = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            following = 2;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            following = 3;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + following >= size) return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (size_t k = 2; k <= following; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
        i += following + 1;
    }
    return true;
}

template <typename Text> Text WithLfLineEnds(const Text& text)
{
    Text out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    ScriptDocument document{};
    document.text = DecodeScriptFileBytes(data, size);
    document.hasText = true;
    const std::string written = EncodeScriptText(document.text);
    size_t end = 0;
    while (end < size && data[end] != 0) ++end;
    const auto* out = reinterpret_cast<const uint8_t*>(written.data());
    if (!IsValidUtf8(out, written.size())) std::abort();
    if (IsValidUtf8(data, end) && written != WithLfLineEnds(std::string(reinterpret_cast<const char*>(data), end)))
        std::abort();
    if (WithLfLineEnds(DecodeScriptFileBytes(out, written.size())) != WithLfLineEnds(document.text)) std::abort();
    if (written.find('\r') != std::string::npos) std::abort();
    return 0;
}
