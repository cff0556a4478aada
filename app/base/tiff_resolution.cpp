// The TIFF resolution patch over a raw handle.
#include "app/base/tiff_resolution.h"

#include <string>

#include "platform/files.h"

namespace {

constexpr uint16_t kXResolution = 282;
constexpr uint16_t kYResolution = 283;
// A RATIONAL is two 32-bit numbers, numerator then denominator, 8 bytes in all.
constexpr uint16_t kRational = 5;
constexpr uint32_t kLargestDpi = 4294967; // dpi x 1000 stays within 32 bits
constexpr uint32_t kHeaderSize = 8;
// An entry holds the tag (2 bytes), the type (2), the count (4) and the value or its offset (4),
// which gives the positions 0, 2, 4 and 8 read in Patch.
constexpr uint32_t kEntrySize = 12;

// Owns the handle and closes it when it goes out of scope, unless Close has done so. Each
// operation answers true only when it was carried out in full.
class TiffFile {
public:
    explicit TiffFile(HANDLE handle) : handle_(handle) {}
    ~TiffFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    bool Close()
    {
        const bool ok = CloseHandle(handle_) != FALSE;
        // Marks the handle as gone, so that the destructor does not close it a second time.
        handle_ = INVALID_HANDLE_VALUE;
        return ok;
    }
    bool Size(uint64_t& size)
    {
        LARGE_INTEGER value{};
        if (!GetFileSizeEx(handle_, &value) || value.QuadPart < 0) return false;
        size = static_cast<uint64_t>(value.QuadPart);
        return true;
    }
    bool Seek(uint32_t offset)
    {
        LARGE_INTEGER distance{};
        distance.QuadPart = offset;
        LARGE_INTEGER landed{};
        return SetFilePointerEx(handle_, distance, &landed, FILE_BEGIN) && landed.QuadPart == offset;
    }
    bool Read(uint8_t* bytes, DWORD count)
    {
        DWORD got = 0;
        // ReadFile also succeeds at the end of the file with fewer bytes, so the count must be
        // compared too.
        return ReadFile(handle_, bytes, count, &got, nullptr) && got == count;
    }
    bool Write(const uint8_t* bytes, DWORD count)
    {
        DWORD put = 0;
        return WriteFile(handle_, bytes, count, &put, nullptr) && put == count;
    }

private:
    HANDLE handle_;
};

// Reads and writes numbers byte by byte in the file's order, whatever the order of the machine.
// Tag 282 is 01 1A in a big-endian file and 1A 01 in a little-endian one.
struct ByteOrder {
    bool big;
    uint16_t U16(const uint8_t* p) const
    {
        return big ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
    }
    uint32_t U32(const uint8_t* p) const
    {
        return big ? uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]
                   : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    void Put32(uint8_t* p, uint32_t v) const
    {
        // i = 0 takes the highest byte, which goes first in big-endian order and last otherwise:
        // 1000 is 00 00 03 E8 or E8 03 00 00.
        for (int i = 0; i < 4; ++i) p[big ? i : 3 - i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
    }
};

// Where a resolution entry's value is to be written; 0 for none.
struct Target {
    // 0 can stand for "no entry", since an accepted offset is at least kHeaderSize.
    uint32_t offset = 0;
    bool damaged = false;
};

// Works in two passes: the first collects and checks the targets, the second writes. The file
// position carries over between reads, so the order of the calls matters.
bool Patch(TiffFile& file, uint32_t dpi)
{
    uint64_t size = 0;
    uint8_t header[kHeaderSize];
    if (!file.Size(size) || size < kHeaderSize || !file.Read(header, kHeaderSize)) return false;
    const std::string_view magic(reinterpret_cast<const char*>(header), 4);
    // The length 4 is given because the signatures contain a zero byte, which would otherwise end
    // the text early.
    if (magic != std::string_view("II*\0", 4) && magic != std::string_view("MM\0*", 4)) return false;
    const ByteOrder order{header[0] == 'M'};
    const uint32_t directory = order.U32(header + 4);
    uint8_t two[2];
    // The sum is made in 64 bits, so that an offset near 4 GB cannot wrap round and pass the
    // check.
    if (directory < kHeaderSize || uint64_t{directory} + 2 > size || !file.Seek(directory) || !file.Read(two, 2)) {
        return false;
    }
    const uint32_t entries = order.U16(two);
    // The directory: its count, its entries and the offset of the next one.
    const uint64_t directoryEnd = uint64_t{directory} + 2 + uint64_t{kEntrySize} * entries + 4;
    if (directoryEnd > size) return false;
    Target targets[2];
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t entry[kEntrySize];
        // The entries follow the count directly, so each read continues where the last one
        // stopped. A seek inside this loop would break that.
        if (!file.Read(entry, kEntrySize)) return false;
        const uint16_t tag = order.U16(entry);
        if (tag != kXResolution && tag != kYResolution) continue;
        Target& target = targets[tag - kXResolution];
        const uint32_t value = order.U32(entry + 8);
        // The 8 bytes may touch the directory but not overlap it. For a directory from 8 to 134, a
        // value at 134 passes and one at 130 does not.
        const bool inside = value >= kHeaderSize && uint64_t{value} + 8 <= size &&
                            (uint64_t{value} + 8 <= directory || value >= directoryEnd);
        target.offset = value;
        target.damaged = order.U16(entry + 2) != kRational || order.U32(entry + 4) != 1 || !inside;
    }
    for (const Target& target : targets) {
        if (target.damaged) return false;
    }
    uint8_t rational[8];
    // 300 dpi is stored as 300000 / 1000. The product fits 32 bits because SetTiffResolution has
    // checked dpi against kLargestDpi.
    order.Put32(rational, dpi * 1000);
    order.Put32(rational + 4, 1000);
    for (const Target& target : targets) {
        if (target.offset == 0) continue;
        if (!file.Seek(target.offset) || !file.Write(rational, 8)) return false;
    }
    return true;
}

} // namespace

bool SetTiffResolution(WideView fileName, uint32_t dpi)
{
    if (dpi < 1 || dpi > kLargestDpi) return false;
    std::u16string path(fileName.view());
    // The result is not checked: if the file is missing or stays read-only, the open below fails
    // and gives the answer.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    TiffFile file(handle);
    const bool patched = Patch(file, dpi);
    // Close stands first so that it runs even when the patch failed. A failed close also turns the
    // answer to false.
    return file.Close() && patched;
}
