// SVG text elements from any label and font face: the bytes are UTF-16
// units, the first byte choosing where the face ends and the label
// begins. Whatever they hold, the file must be valid UTF-8 with no
// character XML refuses, every "&" must open one of the five escapes, the
// face may hold no apostrophe (it stands in an apostrophe-quoted value)
// and the label no "<": the element's structure is exactly as written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/graphs/svg_writer.h"

namespace {

struct ScratchFile {
    std::string path;
    ScratchFile()
    {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder ? folder : "/tmp") + "/qvfuzz-svg-XXXXXX";
        const int fd = mkstemp(path.data());
        if (fd < 0) abort();
        close(fd);
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

// Valid UTF-8 of characters XML allows; "&" only as an escape.
void CheckCharacters(const std::string& text)
{
    static const char* const kEscapes[] = {"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"};
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        uint32_t code = c;
        size_t n = 1;
        if (c >= 0xF0) {
            n = 4;
            code = c & 0x07;
        } else if (c >= 0xE0) {
            n = 3;
            code = c & 0x0F;
        } else if (c >= 0xC0) {
            n = 2;
            code = c & 0x1F;
        } else if (c >= 0x80) {
            abort();
        }
        if (i + n > text.size()) abort();
        for (size_t k = 1; k < n; ++k) {
            if ((text[i + k] & 0xC0) != 0x80) abort();
            code = (code << 6) | (text[i + k] & 0x3F);
        }
        if (code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D) abort();
        if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF) abort();
        if (c == '&') {
            bool known = false;
            for (const char* e : kEscapes) known = known || text.compare(i, std::strlen(e), e) == 0;
            if (!known) abort();
        }
        i += n;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const size_t units = (size - 1) / 2;
    std::u16string all(units, u'\0');
    for (size_t i = 0; i < units; ++i) all[i] = static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
    const size_t split = std::min<size_t>(data[0] % 40, units);
    const std::u16string face = all.substr(0, split);
    const std::u16string label = all.substr(split);

    static ScratchFile scratch;
    const std::u16string name(scratch.path.begin(), scratch.path.end());
    if (!BeginSvgFile(WideView(name.data(), static_cast<uint32_t>(name.size())), 100, 100)) abort();
    WriteSvgText(10, 20, WideView(label.data(), static_cast<uint32_t>(label.size())),
                 WideView(face.data(), static_cast<uint32_t>(face.size())), 12, data[0] % 4, (data[0] % 3) * 450,
                 0x123456);
    if (!EndSvgFile()) abort();

    std::ifstream in(scratch.path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    const size_t faceStart = file.find("font-family:");
    if (faceStart == std::string::npos) abort();
    const size_t faceEnd = file.find('\'', faceStart);
    // The first apostrophe after the face is the one closing the value.
    if (faceEnd == std::string::npos || file.compare(faceEnd - 1, 3, ";'>") != 0) abort();
    const size_t textStart = faceEnd + 2;
    const size_t textEnd = file.find('<', textStart);
    if (textEnd == std::string::npos || file.substr(textEnd) != "</text>\r\n</svg>\r\n") abort();
    CheckCharacters(file.substr(faceStart, faceEnd - faceStart));
    CheckCharacters(file.substr(textStart, textEnd - textStart));
    return 0;
}
