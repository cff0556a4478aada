// Finding and reading the resources of bundle modules.
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/last_error.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/resources/module_resources.h"

using qvplatform::FailWith;
using qvplatform::resources::BundleEntry;
using qvplatform::resources::ResourceKey;

namespace qvplatform::resources {
namespace {

// Serves the Win32 resource calls from the entry list of a loaded bundle module. The Find calls
// pick an entry by type, name and language through FindEntry and hand out its address as the
// handle; LoadResource and SizeofResource turn that handle back into an entry with EntryOf.
// LoadStringW and LoadBitmapW use no handle: they look the entry up themselves and decode its
// bytes. The handle calls copy nothing, so handles and data pointers last only as long as the
// module's entries.
constexpr WORD kNeutralLanguage = 0;

// A name by number, or by text compared without regard to case ("#12"
// stands for number 12, as callers may write it).
bool KeyMatches(const ResourceKey& key, LPCWSTR wanted)
{
    // This test must come first: a number passed as a name is not an address and must not be read
    // as text.
    if (IS_INTRESOURCE(wanted)) {
        return !key.isName && key.id == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(wanted));
    }
    const WStringView text = WideView(wanted);
    if (text.size() > 1 && text[0] == u'#') {
        unsigned value = 0;
        for (char16_t c : text.substr(1)) {
            // The limit is tested before each digit is added, so value stays below 655360 and
            // cannot overflow. "#65536" is read to its end and then equals no 16-bit id.
            if (c < u'0' || c > u'9' || value > 0xFFFF) return false;
            value = value * 10 + (c - u'0');
        }
        return !key.isName && key.id == value;
    }
    return key.isName && EqualsIgnoreCase(key.name, text);
}

} // namespace

bool IsBundleFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, sizeof magic);
    // A file shorter than eight bytes fails the read and is turned down here. The version is left
    // to ReadBundle.
    return in && std::memcmp(magic, "QVRSBNDL", sizeof magic) == 0;
}

bool ReadBundleFile(const std::string& path, std::vector<BundleEntry>& entries)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    return ReadBundle(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), entries, error);
}

const BundleEntry* FindEntry(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    const std::vector<BundleEntry>* entries = ModuleResources(module);
    if (!entries || !type || !name) return nullptr;
    const BundleEntry* neutral = nullptr;
    const BundleEntry* first = nullptr;
    // An exact language ends the search at once; the other candidates are only remembered, as a
    // better match may still follow. Asked for 9 with entries in 7 and 0, the one in 0 is
    // returned.
    for (const BundleEntry& entry : *entries) {
        if (!KeyMatches(entry.type, type) || !KeyMatches(entry.name, name)) continue;
        if (entry.language == language) return &entry;
        if (entry.language == kNeutralLanguage && !neutral) neutral = &entry;
        if (!first) first = &entry;
    }
    return neutral ? neutral : first;
}

} // namespace qvplatform::resources

namespace {

// A resource handle is the entry itself; it is checked against the module's
// entries before use, so a stale or foreign handle is refused, not read.
const BundleEntry* EntryOf(HMODULE module, HRSRC resource)
{
    const auto* entries = qvplatform::resources::ModuleResources(module);
    if (!entries || !resource) return nullptr;
    for (const BundleEntry& entry : *entries) {
        if (reinterpret_cast<HRSRC>(const_cast<BundleEntry*>(&entry)) == resource) return &entry;
    }
    return nullptr;
}

} // namespace

QV_EXTERN_C HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    // A module without a resource list gets a different error from a list that lacks the name.
    if (!qvplatform::resources::ModuleResources(module)) {
        return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HRSRC{nullptr});
    }
    const BundleEntry* entry = qvplatform::resources::FindEntry(module, type, name, language);
    if (!entry) return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HRSRC{nullptr});
    return reinterpret_cast<HRSRC>(const_cast<BundleEntry*>(entry));
}

QV_EXTERN_C HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    return FindResourceExW(module, type, name, GetUserDefaultUILanguage());
}

QV_EXTERN_C HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource)
{
    const BundleEntry* entry = EntryOf(module, resource);
    if (!entry) return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HGLOBAL{nullptr});
    // The data stays in the module; the handle is its address.
    return const_cast<uint8_t*>(entry->data.data());
}

QV_EXTERN_C LPVOID WINAPI LockResource(HGLOBAL data)
{
    // LoadResource already returned the address of the bytes.
    return data;
}

QV_EXTERN_C BOOL WINAPI FreeResource(HGLOBAL)
{
    // LoadResource allocates nothing, so there is nothing to release.
    return FALSE;
}

QV_EXTERN_C DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource)
{
    const BundleEntry* entry = EntryOf(module, resource);
    if (!entry) return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, DWORD{0});
    return static_cast<DWORD>(entry->data.size());
}

QV_EXTERN_C int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size)
{
    if (!buffer || size < 0) return FailWith(ERROR_INVALID_PARAMETER, 0);
    // Leaves an empty string behind on each later failure. With size 0 the buffer is room for a
    // pointer, not for text, so no character is written.
    if (size > 0) buffer[0] = 0;
    const BundleEntry* entry = qvplatform::resources::FindEntry(
        instance, RT_STRING, MAKEINTRESOURCEW((id >> 4) + 1), GetUserDefaultUILanguage());
    // MAKEINTRESOURCEW keeps 16 bits, so a very large id could land on some other block; the
    // second test refuses it. Id 100 lies in block 100 / 16 + 1 = 7, slot 4.
    if (!entry || id > 0xFFFF) return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
    // Walk the block's counted strings up to the slot, trusting no count.
    const std::vector<uint8_t>& data = entry->data;
    size_t at = 0;
    size_t length = 0;
    for (UINT slot = 0; slot <= (id & 15); ++slot) {
        if (data.size() - at < 2) return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
        length = data[at] | (data[at + 1] << 8);
        at += 2;
        // Together with the test above, this keeps at within the data, so the subtractions cannot
        // wrap.
        if ((data.size() - at) / 2 < length) return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, 0);
        if (slot < (id & 15)) at += 2 * length;
    }
    // A block stores a count of zero both for an unused slot and for an empty string, so both end
    // here.
    if (length == 0) return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
    const auto* text = reinterpret_cast<const WCHAR*>(data.data() + at);
    // The caller gets a pointer into the module's own data. No zero ends that text; the returned
    // length is its only bound.
    if (size == 0) {
        *reinterpret_cast<const WCHAR**>(buffer) = text;
        return static_cast<int>(length);
    }
    const size_t copied = std::min(length, static_cast<size_t>(size - 1));
    std::memcpy(buffer, text, copied * sizeof(WCHAR));
    buffer[copied] = 0;
    return static_cast<int>(copied);
}

QV_EXTERN_C HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name)
{
    const BundleEntry* entry =
        qvplatform::resources::FindEntry(instance, RT_BITMAP, name, GetUserDefaultUILanguage());
    if (!entry) return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HBITMAP{nullptr});
    const std::vector<uint8_t>& data = entry->data;
    // The picture header, its colour table, then the pixel rows.
    if (data.size() < sizeof(BITMAPINFOHEADER)) return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HBITMAP{nullptr});
    BITMAPINFOHEADER header;
    std::memcpy(&header, data.data(), sizeof header);
    if (header.biSize < sizeof header || header.biSize > data.size()) {
        return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HBITMAP{nullptr});
    }
    size_t colors = header.biClrUsed;
    // No stated count means the full table for the depth: 4 bits give 16 colours, a table of 64
    // bytes.
    if (colors == 0 && header.biBitCount <= 8) colors = size_t{1} << header.biBitCount;
    size_t table = 4 * colors;
    // Three four-byte colour masks follow a plain header; a larger header holds them itself.
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof header) table += 12;
    if (colors > 256 || data.size() - header.biSize < table) {
        return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HBITMAP{nullptr});
    }
    const long long width = header.biWidth;
    // Widened before negating, as the lowest 32-bit value has no positive counterpart.
    const long long height = header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
    const WORD bits = header.biBitCount;
    const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000 || !knownDepth ||
        (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS)) {
        return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HBITMAP{nullptr});
    }
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, which gives 32 bytes.
    // Width and depth were checked above, so the division below never meets a zero stride.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    if ((data.size() - header.biSize - table) / stride < static_cast<size_t>(height)) {
        return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HBITMAP{nullptr});
    }
    // A copy keeps the header and table together for the BITMAPINFO view.
    std::vector<uint8_t> info(data.begin(), data.begin() + header.biSize + table);
    if (bits == 1) {
        // A two-colour picture stays a monochrome bitmap, so that a pattern
        // brush made of it paints in the device context's text and
        // background colours (dark pixels the text colour).
        HBITMAP bitmap = CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 1, nullptr);
        if (bitmap && SetDIBits(nullptr, bitmap, 0, static_cast<UINT>(height), data.data() + header.biSize + table,
                                reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS) == 0) {
            DeleteObject(bitmap);
            return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HBITMAP{nullptr});
        }
        return bitmap;
    }
    return CreateDIBitmap(nullptr, &header, CBM_INIT, data.data() + header.biSize + table,
                          reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
}
