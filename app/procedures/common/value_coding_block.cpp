#include "app/procedures/common/value_coding_block.h"

#include <algorithm>
#include <cstring>

#include "app/document/variables_list.h"
#include "app/framework/procedure_items.h"

namespace {

constexpr int32_t kCodes = 6;
constexpr int32_t kCodeText = 80;

// Writes or reads the coding's bytes one after the other from an offset.
class Cursor {
public:
    Cursor(uint32_t size, uint32_t offset) : size_(size), at_(offset) {}
    void Put(uint8_t* block, uint64_t value, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i, ++at_) WriteBlobByte(block, size_, at_, static_cast<uint8_t>(value >> (8 * i)));
    }
    uint64_t Take(const uint8_t* block, uint32_t count)
    {
        uint64_t value = 0;
        for (uint32_t i = 0; i < count; ++i, ++at_)
            value |= static_cast<uint64_t>(ReadBlobByte(block, size_, at_)) << (8 * i);
        return value;
    }

private:
    uint32_t size_;
    uint32_t at_;
};

} // namespace

ValueCodingTable ValueCodingOfVariable(WideView name)
{
    VariableProperties properties{};
    GetVariableProperties(name, properties);
    ValueCodingTable coding{};
    coding.valueCount = static_cast<int32_t>(std::min<uint32_t>(properties.numericCount, kPropertyCodeCount));
    coding.textCount = static_cast<int32_t>(std::min<uint32_t>(properties.textCount, kPropertyCodeCount));
    for (int32_t i = 0; i < coding.valueCount; ++i) {
        coding.values[i] = properties.numericCodes[i];
        coding.valueCodes[i] = properties.numericFlags[i];
    }
    for (int32_t i = 0; i < coding.textCount; ++i) {
        CopyString(WideSpan(coding.texts[i]), WideView(properties.textCodes[i]));
        coding.textCodes[i] = properties.textFlags[i];
    }
    return coding;
}

void StoreValueCoding(uint8_t* block, uint32_t size, uint32_t offset, const ValueCodingTable& c)
{
    Cursor w(size, offset);
    for (double v : c.values) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        w.Put(block, bits, 8);
    }
    for (const auto& text : c.texts)
        for (WCHAR unit : text) w.Put(block, static_cast<uint16_t>(unit), 2);
    w.Put(block, static_cast<uint32_t>(c.valueCount), 4);
    w.Put(block, static_cast<uint32_t>(c.textCount), 4);
    for (uint8_t code : c.valueCodes) w.Put(block, code, 1);
    for (uint8_t code : c.textCodes) w.Put(block, code, 1);
    w.Put(block, 0, 4);
}

ValueCodingTable LoadValueCoding(const uint8_t* block, uint32_t size, uint32_t offset)
{
    ValueCodingTable c{};
    Cursor r(size, offset);
    for (double& v : c.values) {
        const uint64_t bits = r.Take(block, 8);
        std::memcpy(&v, &bits, sizeof v);
    }
    for (auto& text : c.texts) {
        for (WCHAR& unit : text) unit = static_cast<WCHAR>(r.Take(block, 2));
        text[kCodeText - 1] = 0;
    }
    c.valueCount = std::clamp(static_cast<int32_t>(static_cast<uint32_t>(r.Take(block, 4))), 0, kCodes);
    c.textCount = std::clamp(static_cast<int32_t>(static_cast<uint32_t>(r.Take(block, 4))), 0, kCodes);
    for (uint8_t& code : c.valueCodes) code = static_cast<uint8_t>(r.Take(block, 1));
    for (uint8_t& code : c.textCodes) code = static_cast<uint8_t>(r.Take(block, 1));
    return c;
}
