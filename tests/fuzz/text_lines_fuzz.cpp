// Text files read line by line: any bytes, read as 8-bit and as UTF-16
// lines into small buffers, must give terminated lines within the buffer,
// consume at least one unit per line until the end, and then stay at the
// end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/base/file_layer.h"

namespace {

// The file the input is written to, removed when the run ends.
struct ScratchFile {
    std::string path;
    ScratchFile()
    {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder ? folder : "/tmp") + "/qvfuzz-lines-XXXXXX";
        const int fd = mkstemp(path.data());
        if (fd < 0) abort();
        close(fd);
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

template <typename Unit>
void ReadAll(const std::u16string& name, bool utf16, size_t size, uint32_t capacity)
{
    FileRecord* file = OpenDiskFile(WideView(name), 0, utf16);
    if (!file) abort();
    Unit line[16];
    for (size_t call = 0;; ++call) {
        if (call > size + 1) abort(); // a line that consumed nothing
        for (Unit& u : line) u = Unit(0x55);
        if constexpr (sizeof(Unit) == 2) {
            ReadTextLine(file, WideSpan(line, capacity));
        } else {
            ReadAnsiLine(file, AnsiSpan(line, capacity));
        }
        bool terminated = false;
        for (uint32_t i = 0; i < capacity; ++i) terminated |= line[i] == 0;
        if (!terminated) abort();
        for (uint32_t i = capacity; i < 16; ++i) {
            if (line[i] != Unit(0x55)) abort(); // written past the capacity
        }
        if (IsEndOfFile(file) && SeekDiskFile(file, 0, 1) >= size) break;
    }
    CloseDiskFile(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile scratch;
    const std::string& path = scratch.path;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) abort();
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
    const std::u16string name(path.begin(), path.end());
    const uint32_t capacity = size ? 1 + data[0] % 15 : 4;
    ReadAll<WCHAR>(name, false, size, capacity);
    ReadAll<WCHAR>(name, true, size, capacity);
    ReadAll<char>(name, false, size, capacity);
    return 0;
}
