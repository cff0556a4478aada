// Reading and writing property-set streams, field by field, little-endian.
#include "platform/storage/property_set.h"

#include <cstring>

namespace qvplatform {

namespace {

// The casts to uint8_t keep a byte above 0x7F from being sign-extended where char is signed. None
// of the getters checks bounds: the caller must already know that the bytes from `at` on exist.
uint16_t Get16(std::string_view b, size_t at) { return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8); }
uint32_t Get32(std::string_view b, size_t at) { return Get16(b, at) | static_cast<uint32_t>(Get16(b, at + 2)) << 16; }
uint64_t Get64(std::string_view b, size_t at) { return Get32(b, at) | static_cast<uint64_t>(Get32(b, at + 4)) << 32; }

// Built from shifts, low byte first, so the output does not depend on the machine's own byte
// order: 0xFFFE goes out as FE FF.
void Add16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
}
void Add32(std::string& out, uint32_t v)
{
    Add16(out, static_cast<uint16_t>(v));
    Add16(out, static_cast<uint16_t>(v >> 16));
}
void Add64(std::string& out, uint64_t v)
{
    Add32(out, static_cast<uint32_t>(v));
    Add32(out, static_cast<uint32_t>(v >> 32));
}
// Data1 to Data3 are integers and go out little-endian, while Data4 is an array of bytes and is
// copied unchanged. GetGuid has to mirror this split.
void AddGuid(std::string& out, const GUID& g)
{
    Add32(out, g.Data1);
    Add16(out, g.Data2);
    Add16(out, g.Data3);
    out.append(reinterpret_cast<const char*>(g.Data4), 8);
}
GUID GetGuid(std::string_view b, size_t at)
{
    GUID g{};
    g.Data1 = Get32(b, at);
    g.Data2 = Get16(b, at + 4);
    g.Data3 = Get16(b, at + 6);
    memcpy(g.Data4, b.data() + at + 8, 8);
    return g;
}
// Aligns the size of the whole buffer, not of one value. That aligns values within the section
// only because SerializePropertySet collects them in a buffer of their own, placed at a multiple
// of 8.
void Pad(std::string& out)
{
    while (out.size() % 4 != 0) out += '\0';
}

// For code page 1200 the bytes are UTF-16 units, and an odd last byte is dropped by the division.
// Trailing zeros are cut in either form, so a terminator or padding counted into the length does
// not end up in the text.
WString DecodeText(std::string_view bytes, int codePage)
{
    if (codePage == 1200) {
        WString text(bytes.size() / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i) text[i] = Get16(bytes, 2 * i);
        while (!text.empty() && text.back() == 0) text.pop_back();
        return text;
    }
    while (!bytes.empty() && bytes.back() == 0) bytes.remove_suffix(1);
    return codePage == 65001 ? FromUtf8(bytes) : FromAnsi(bytes);
}

// The terminator is part of the result, so the length WriteValue stores counts it: "ab" gives 6
// bytes in code page 1200 and 3 in an 8-bit one.
std::string EncodeText(WStringView text, int codePage)
{
    std::string out;
    if (codePage == 1200) {
        for (char16_t c : text) Add16(out, c);
        Add16(out, 0);
        return out;
    }
    out = codePage == 65001 ? ToUtf8(text) : ToAnsi(text);
    out += '\0';
    return out;
}

// Reads one value at `at` of the section; false when it does not fit.
bool ReadValue(std::string_view section, size_t at, int codePage, PropertyValue& value)
{
    // A value starts with four bytes of header, of which only the first two, the type, are looked
    // at. Once this check has passed, `left` below cannot wrap around.
    if (at + 4 > section.size()) return false;
    value.vt = Get16(section, at);
    const size_t data = at + 4;
    const size_t left = section.size() - data;
    switch (value.vt) {
    case VT_I2:
    case VT_BOOL:
        if (left < 2) return false;
        // Goes through int16_t so that the sign survives in the 64-bit field: FFFF reads as -1,
        // where VT_UI2 below gives 65535.
        value.integer = static_cast<int16_t>(Get16(section, data));
        return true;
    case VT_UI2:
        if (left < 2) return false;
        value.integer = Get16(section, data);
        return true;
    case VT_I4:
        if (left < 4) return false;
        value.integer = static_cast<int32_t>(Get32(section, data));
        return true;
    case VT_UI4:
        if (left < 4) return false;
        value.integer = Get32(section, data);
        return true;
    case VT_I8:
    case VT_UI8:
    case VT_FILETIME:
        if (left < 8) return false;
        value.integer = static_cast<int64_t>(Get64(section, data));
        return true;
    case VT_R4: {
        if (left < 4) return false;
        const uint32_t bits = Get32(section, data);
        float f;
        memcpy(&f, &bits, 4);
        value.real = f;
        return true;
    }
    case VT_R8: {
        if (left < 8) return false;
        const uint64_t bits = Get64(section, data);
        memcpy(&value.real, &bits, 8);
        return true;
    }
    case VT_LPSTR: {
        if (left < 4) return false;
        const uint32_t count = Get32(section, data);
        // The count comes from the file. Comparing it with what is left, instead of adding it to
        // an offset, leaves no sum that could overflow.
        if (count > left - 4) return false;
        value.text = DecodeText(section.substr(data + 4, count), codePage);
        return true;
    }
    case VT_LPWSTR: {
        if (left < 4) return false;
        const uint32_t count = Get32(section, data);
        // This count is in 16-bit units, so the room is halved rather than the count doubled,
        // which could overflow in 32 bits.
        if (count > (left - 4) / 2) return false;
        value.text = DecodeText(section.substr(data + 4, static_cast<size_t>(count) * 2), 1200);
        return true;
    }
    case VT_BLOB: {
        if (left < 4) return false;
        const uint32_t count = Get32(section, data);
        if (count > left - 4) return false;
        value.bytes = std::string(section.substr(data + 4, count));
        return true;
    }
    case VT_CLSID:
        if (left < 16) return false;
        value.clsid = GetGuid(section, data);
        return true;
    default:
        return false;
    }
}

// Counterpart of ReadValue: a type added to one needs its case in the other, or the property is
// lost when the stream is read back.
void WriteValue(std::string& out, const PropertyValue& value, int codePage)
{
    Add16(out, value.vt);
    Add16(out, 0);
    switch (value.vt) {
    case VT_I2:
    case VT_BOOL:
    case VT_UI2: Add16(out, static_cast<uint16_t>(value.integer)); break;
    case VT_I4:
    case VT_UI4: Add32(out, static_cast<uint32_t>(value.integer)); break;
    case VT_I8:
    case VT_UI8:
    case VT_FILETIME: Add64(out, static_cast<uint64_t>(value.integer)); break;
    case VT_R4: {
        const float f = static_cast<float>(value.real);
        uint32_t bits;
        memcpy(&bits, &f, 4);
        Add32(out, bits);
        break;
    }
    case VT_R8: {
        uint64_t bits;
        memcpy(&bits, &value.real, 8);
        Add64(out, bits);
        break;
    }
    case VT_LPSTR: {
        const std::string bytes = EncodeText(value.text, codePage);
        Add32(out, static_cast<uint32_t>(bytes.size()));
        out += bytes;
        break;
    }
    case VT_LPWSTR:
        // Counts units including the terminator, unlike VT_LPSTR, which counts bytes: "ab" stores
        // 3, then 6 bytes, then 2 bytes of padding.
        Add32(out, static_cast<uint32_t>(value.text.size() + 1));
        for (char16_t c : value.text) Add16(out, c);
        Add16(out, 0);
        break;
    case VT_BLOB:
        Add32(out, static_cast<uint32_t>(value.bytes.size()));
        out += value.bytes;
        break;
    case VT_CLSID: AddGuid(out, value.clsid); break;
    default: break;
    }
    Pad(out);
}

} // namespace

HRESULT ParsePropertySet(std::string_view bytes, PropertySet& set)
{
    // 48 bytes are the fixed header: 28 up to the format id, 16 for the id and 4 for the section's
    // offset. The getters below rely on this check.
    if (bytes.size() < 48 || Get16(bytes, 0) != 0xFFFE) return STG_E_DOCFILECORRUPT;
    set.osVersion = Get32(bytes, 4);
    set.clsid = GetGuid(bytes, 8);
    if (Get32(bytes, 24) < 1) return STG_E_DOCFILECORRUPT;
    set.fmtid = GetGuid(bytes, 28);
    const uint32_t offset = Get32(bytes, 44);
    // The order matters: the subtraction is only meaningful once the offset is known to lie inside
    // the bytes. The 8 bytes asked for hold the section's size and its property count.
    if (offset > bytes.size() || bytes.size() - offset < 8) return STG_E_DOCFILECORRUPT;
    const uint32_t size = Get32(bytes, offset);
    if (size < 8 || size > bytes.size() - offset) return STG_E_DOCFILECORRUPT;
    const std::string_view section = bytes.substr(offset, size);
    const uint32_t count = Get32(section, 4);
    // Each index entry takes 8 bytes after the 8 of the section header. A section of 40 bytes can
    // thus hold at most 4 entries, and the loops below stay inside it.
    if (count > (section.size() - 8) / 8) return STG_E_DOCFILECORRUPT;
    // The code page first: it decides how the 8-bit texts read.
    for (uint32_t i = 0; i < count; ++i) {
        if (Get32(section, 8 + 8 * i) != PID_CODEPAGE) continue;
        PropertyValue page;
        if (ReadValue(section, Get32(section, 12 + 8 * i), 1200, page) && page.vt == VT_I2) {
            // The code page is stored as a signed 16-bit value, so 65001 arrives as -535 and the
            // cast restores it. Without a readable entry the set keeps the code page it came with.
            set.codePage = static_cast<uint16_t>(page.integer);
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const PROPID id = Get32(section, 8 + 8 * i);
        if (id == PID_DICTIONARY || id == PID_CODEPAGE) continue;
        PropertyValue value;
        // A value that does not fit or has an unknown type is skipped without failing the whole
        // set. If an id occurs twice, the last readable value wins.
        if (ReadValue(section, Get32(section, 12 + 8 * i), set.codePage, value)) set.values[id] = std::move(value);
    }
    return S_OK;
}

std::string SerializePropertySet(const PropertySet& set)
{
    std::string values;
    std::string index;
    // One more than the map holds, for the code page, which is kept outside it.
    const size_t count = set.values.size() + 1;
    // Value offsets count from the start of the section, past its header and index. With one VT_I4
    // property, count is 2 and first is 24: the code page takes 24 to 31, the property starts at
    // 32, and the section is 40 bytes long.
    const size_t first = 8 + 8 * count;
    const auto add = [&](PROPID id, const PropertyValue& value) {
        Add32(index, id);
        // Must be taken before WriteValue extends the buffer, since the present size is where this
        // value will begin.
        Add32(index, static_cast<uint32_t>(first + values.size()));
        WriteValue(values, value, set.codePage);
    };
    PropertyValue page;
    page.vt = VT_I2;
    page.integer = static_cast<int16_t>(set.codePage);
    add(PID_CODEPAGE, page);
    for (const auto& [id, value] : set.values) add(id, value);

    std::string out;
    Add16(out, 0xFFFE);
    Add16(out, 0);
    Add32(out, set.osVersion);
    AddGuid(out, set.clsid);
    Add32(out, 1);
    AddGuid(out, set.fmtid);
    Add32(out, 48);
    Add32(out, static_cast<uint32_t>(first + values.size()));
    Add32(out, static_cast<uint32_t>(count));
    out += index;
    out += values;
    return out;
}

WString PropertySetStreamName(REFFMTID fmtid)
{
    if (IsEqualGUID(fmtid, FMTID_SummaryInformation)) return WString(u"\x0005SummaryInformation");
    // The literal is split because D is a hexadecimal digit: in one piece, the escape would
    // swallow it and name another character. The S above is no such digit and needs no split.
    if (IsEqualGUID(fmtid, FMTID_DocSummaryInformation)) return WString(u"\x0005" u"DocumentSummaryInformation");
    return WString();
}

} // namespace qvplatform
