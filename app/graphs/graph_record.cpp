#include "app/graphs/graph_record.h"

#include <bit>
#include <cstring>

#include "app/base/program_version.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/shared_routines.h"

const double kGraphMissingValue = std::bit_cast<double>(kGraphMissingBits);

bool IsUsableTickCount(int32_t count) { return count >= kMinimumTickCount && count <= kMaximumTickCount; }

namespace {

bool Fits(uint32_t offset, uint32_t width) { return offset <= kGraphRecordBytes && width <= kGraphRecordBytes - offset; }

uint64_t ReadLittle(const GraphRecord& record, uint32_t offset, uint32_t width)
{
    if (!Fits(offset, width)) return 0;
    uint64_t value = 0;
    for (uint32_t i = width; i-- > 0;) value = (value << 8) | record.bytes[offset + i];
    return value;
}

void WriteLittle(GraphRecord& record, uint32_t offset, uint32_t width, uint64_t value)
{
    if (!Fits(offset, width)) return;
    for (uint32_t i = 0; i < width; ++i) {
        record.bytes[offset + i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

} // namespace

uint8_t GetRecordByte(const GraphRecord& record, uint32_t offset)
{
    return static_cast<uint8_t>(ReadLittle(record, offset, 1));
}
void SetRecordByte(GraphRecord& record, uint32_t offset, uint8_t value) { WriteLittle(record, offset, 1, value); }
int32_t GetRecordInt32(const GraphRecord& record, uint32_t offset)
{
    return static_cast<int32_t>(static_cast<uint32_t>(ReadLittle(record, offset, 4)));
}
void SetRecordInt32(GraphRecord& record, uint32_t offset, int32_t value)
{
    WriteLittle(record, offset, 4, static_cast<uint32_t>(value));
}
uint32_t GetRecordUInt32(const GraphRecord& record, uint32_t offset)
{
    return static_cast<uint32_t>(ReadLittle(record, offset, 4));
}
void SetRecordUInt32(GraphRecord& record, uint32_t offset, uint32_t value) { WriteLittle(record, offset, 4, value); }
double GetRecordDouble(const GraphRecord& record, uint32_t offset)
{
    return std::bit_cast<double>(ReadLittle(record, offset, 8));
}
void SetRecordDouble(GraphRecord& record, uint32_t offset, double value)
{
    WriteLittle(record, offset, 8, std::bit_cast<uint64_t>(value));
}

void GetRecordText(const GraphRecord& record, uint32_t offset, uint32_t capacity, WideSpan destination)
{
    uint32_t n = 0;
    if (Fits(offset, capacity * 2)) {
        while (n < capacity && n < destination.capacity()) {
            const WCHAR unit = static_cast<WCHAR>(ReadLittle(record, offset + 2 * n, 2));
            if (unit == 0) break;
            destination.put(n++, unit);
        }
    }
    // The last unit of a full destination becomes the terminator.
    if (n == destination.capacity() && n > 0) --n;
    destination.terminate(n);
}

void SetRecordText(GraphRecord& record, uint32_t offset, uint32_t capacity, WideView text)
{
    if (capacity == 0 || !Fits(offset, capacity * 2)) return;
    const uint32_t length = text.length() < capacity - 1 ? text.length() : capacity - 1;
    for (uint32_t i = 0; i < capacity; ++i) WriteLittle(record, offset + 2 * i, 2, i < length ? text.at(i) : 0);
}

void GetRecordFont(const GraphRecord& record, uint32_t offset, LOGFONTW& font)
{
    font = LOGFONTW{};
    if (!Fits(offset, kLogFontBytes)) return;
    font.lfHeight = GetRecordInt32(record, offset + 0);
    font.lfWidth = GetRecordInt32(record, offset + 4);
    font.lfEscapement = GetRecordInt32(record, offset + 8);
    font.lfOrientation = GetRecordInt32(record, offset + 12);
    font.lfWeight = GetRecordInt32(record, offset + 16);
    font.lfItalic = GetRecordByte(record, offset + 20);
    font.lfUnderline = GetRecordByte(record, offset + 21);
    font.lfStrikeOut = GetRecordByte(record, offset + 22);
    font.lfCharSet = GetRecordByte(record, offset + 23);
    font.lfOutPrecision = GetRecordByte(record, offset + 24);
    font.lfClipPrecision = GetRecordByte(record, offset + 25);
    font.lfQuality = GetRecordByte(record, offset + 26);
    font.lfPitchAndFamily = GetRecordByte(record, offset + 27);
    GetRecordText(record, offset + kLogFontFaceOffset, kLogFontFaceCapacity, font.lfFaceName);
}

void SetRecordFont(GraphRecord& record, uint32_t offset, const LOGFONTW& font)
{
    if (!Fits(offset, kLogFontBytes)) return;
    SetRecordInt32(record, offset + 0, font.lfHeight);
    SetRecordInt32(record, offset + 4, font.lfWidth);
    SetRecordInt32(record, offset + 8, font.lfEscapement);
    SetRecordInt32(record, offset + 12, font.lfOrientation);
    SetRecordInt32(record, offset + 16, font.lfWeight);
    SetRecordByte(record, offset + 20, font.lfItalic);
    SetRecordByte(record, offset + 21, font.lfUnderline);
    SetRecordByte(record, offset + 22, font.lfStrikeOut);
    SetRecordByte(record, offset + 23, font.lfCharSet);
    SetRecordByte(record, offset + 24, font.lfOutPrecision);
    SetRecordByte(record, offset + 25, font.lfClipPrecision);
    SetRecordByte(record, offset + 26, font.lfQuality);
    SetRecordByte(record, offset + 27, font.lfPitchAndFamily);
    SetRecordText(record, offset + kLogFontFaceOffset, kLogFontFaceCapacity,
                  WideView(font.lfFaceName, kLogFontFaceCapacity));
}

GraphAxisFields ReadGraphAxis(const GraphRecord& record, GraphAxis axis)
{
    const GraphAxisOffsets& at = AxisOffsetsOf(axis);
    GraphAxisFields fields{};
    fields.dataMinimum = GetRecordDouble(record, at.dataMinimum);
    fields.dataMaximum = GetRecordDouble(record, at.dataMaximum);
    fields.step = GetRecordDouble(record, at.step);
    fields.start = GetRecordDouble(record, at.start);
    fields.end = GetRecordDouble(record, at.end);
    fields.decimals = GetRecordInt32(record, at.decimals);
    fields.tickCount = GetRecordInt32(record, at.tickCount);
    fields.minorTickCode = GetRecordInt32(record, at.minorTickCode);
    fields.scaleKind = GetRecordInt32(record, at.scaleKind);
    return fields;
}

void WriteGraphAxis(GraphRecord& record, GraphAxis axis, const GraphAxisFields& fields)
{
    const GraphAxisOffsets& at = AxisOffsetsOf(axis);
    SetRecordDouble(record, at.dataMinimum, fields.dataMinimum);
    SetRecordDouble(record, at.dataMaximum, fields.dataMaximum);
    SetRecordDouble(record, at.step, fields.step);
    SetRecordDouble(record, at.start, fields.start);
    SetRecordDouble(record, at.end, fields.end);
    SetRecordInt32(record, at.decimals, fields.decimals);
    SetRecordInt32(record, at.tickCount, fields.tickCount);
    SetRecordInt32(record, at.minorTickCode, fields.minorTickCode);
    SetRecordInt32(record, at.scaleKind, fields.scaleKind);
}

void WriteGraphRecordBytes(const GraphRecord& record, uint8_t* destination)
{
    if (destination != nullptr) std::memcpy(destination, record.bytes, kGraphRecordBytes);
}

bool ReadGraphRecordBytes(const uint8_t* source, uint32_t size, GraphRecord& record)
{
    std::memset(record.bytes, 0, kGraphRecordBytes);
    if (source == nullptr || size != kGraphRecordBytes) return false;
    std::memcpy(record.bytes, source, kGraphRecordBytes);
    ValidateGraphRecord(record);
    return true;
}

uint32_t ValidateGraphRecord(GraphRecord& record)
{
    (void)record;
    return 0;
}

void PrepareGraphRecord(int32_t graphType, GraphRecord& record, bool recalled)
{
    (void)graphType;
    (void)record;
    (void)recalled;
}
