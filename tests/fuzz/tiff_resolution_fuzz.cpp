// The resolution patch works in place on files from outside: whatever the
// bytes, the file keeps its length, and at most the two 8-byte resolution
// values change, only in a file that begins as a TIFF and only when the
// patch answers true.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/base/tiff_resolution.h"

namespace {

struct ScratchFile {
    std::string path;
    ScratchFile()
    {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder ? folder : "/tmp") + "/qvfuzz-tiff-XXXXXX";
        const int fd = mkstemp(path.data());
        if (fd < 0) abort();
        close(fd);
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

std::string ReadBack(const std::string& path)
{
    std::string bytes;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) abort();
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, in)) bytes.append(buffer, n);
    std::fclose(in);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile scratch;
    FILE* out = std::fopen(scratch.path.c_str(), "wb");
    if (!out) abort();
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
    const std::u16string name(scratch.path.begin(), scratch.path.end());
    const bool patched = SetTiffResolution(WideView(name), 300);
    const std::string after = ReadBack(scratch.path);
    if (after.size() != size) abort();
    size_t changed = 0;
    for (size_t i = 0; i < size; ++i) {
        if (static_cast<uint8_t>(after[i]) == data[i]) continue;
        // Never the header, never more than two values.
        if (i < 8 || !patched) abort();
        ++changed;
    }
    if (changed > 16) abort();
    const bool tiff = size >= 4 && (memcmp(data, "II*\0", 4) == 0 || memcmp(data, "MM\0*", 4) == 0);
    if (patched && !tiff) abort();
    return 0;
}
