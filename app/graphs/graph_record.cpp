/*
 * Turns a fixed-size block of bytes into typed graph settings and back, and brings stored blocks
 * up to the running program's version. The typed accessors go through two little-endian helpers
 * that check bounds, so the stored layout does not depend on structure packing or the machine's
 * byte order. Bytes read from storage are validated as soon as they are copied in. Preparation
 * validates a recalled record again and upgrades it by its version stamp, or loads defaults into a
 * new one, then fills fields still empty and writes the stamp last. The remembered defaults are
 * module state that the setter changes and preparation reads.
 */
#include "app/graphs/graph_record.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <climits>
#include <cstring>

#include "app/base/program_version.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/shared_routines.h"

// Both ends are inclusive: 1 and 1000 pass, 0 and 1001 do not. ValidateAxis also lets 0 stand, as
// an axis without a tick table, so it tests for 0 separately.
bool IsUsableTickCount(int32_t count) { return count >= kMinimumTickCount && count <= kMaximumTickCount; }

namespace {

// The width is compared with the room left, because offset + width could wrap round in 32 bits and
// pass. A 4-byte field at 11628 just fits; at 11629 only 3 bytes remain and it is refused.
bool Fits(uint32_t offset, uint32_t width) { return offset <= kGraphRecordBytes && width <= kGraphRecordBytes - offset; }

// Width may be at most 8, the size of the result. A refused read gives 0, which the caller cannot
// tell from a stored zero.
uint64_t ReadLittle(const GraphRecord& record, uint32_t offset, uint32_t width)
{
    if (!Fits(offset, width)) return 0;
    uint64_t value = 0;
    // Goes from the highest byte down, so the first byte stored ends up lowest: bytes 10 27 (hex)
    // give 27, then 2710, which is 10000.
    for (uint32_t i = width; i-- > 0;) value = (value << 8) | record.bytes[offset + i];
    return value;
}

void WriteLittle(GraphRecord& record, uint32_t offset, uint32_t width, uint64_t value)
{
    // A field that does not fit wholly is not written at all, so no half-written value is left at
    // the end of the record.
    if (!Fits(offset, width)) return;
    for (uint32_t i = 0; i < width; ++i) {
        // The cast keeps the low 8 bits and the shift brings the next byte down, the mirror of
        // ReadLittle.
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
    // Narrowing to 32 unsigned bits first keeps the stored bit pattern, so four FF bytes read as
    // -1.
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
    // The 64 bits are taken unchanged, so a stored NaN or infinity comes out as such.
    // MissingIfNotFinite is what removes them.
    return std::bit_cast<double>(ReadLittle(record, offset, 8));
}
void SetRecordDouble(GraphRecord& record, uint32_t offset, double value)
{
    WriteLittle(record, offset, 8, std::bit_cast<uint64_t>(value));
}

void GetRecordText(const GraphRecord& record, uint32_t offset, uint32_t capacity, WideSpan destination)
{
    uint32_t n = 0;
    // Capacity counts 16-bit units, hence the doubling. If the whole field does not fit in the
    // record, nothing is copied and the result is an empty text.
    if (Fits(offset, capacity * 2)) {
        while (n < capacity && n < destination.capacity()) {
            const WCHAR unit = static_cast<WCHAR>(ReadLittle(record, offset + 2 * n, 2));
            if (unit == 0) break;
            destination.put(n++, unit);
        }
    }
    // The last unit of a full destination becomes the terminator.
    if (n == destination.capacity() && n > 0) --n;
    // A field of 32 nonzero units read into 32 units of room gives n = 32, cut to 31 here. With
    // more room than the field has, n stops at the field's capacity and nothing is lost.
    destination.terminate(n);
}

void SetRecordText(GraphRecord& record, uint32_t offset, uint32_t capacity, WideView text)
{
    // Capacity 0 must be refused before the next line, where capacity - 1 would wrap to a huge
    // length.
    if (capacity == 0 || !Fits(offset, capacity * 2)) return;
    const uint32_t length = text.length() < capacity - 1 ? text.length() : capacity - 1;
    // Writes the whole field, not just the text, so no remains of a longer earlier text stay in
    // the stored bytes. A text of 60 units in a field of 48 stores 47 units and one zero.
    for (uint32_t i = 0; i < capacity; ++i) WriteLittle(record, offset + 2 * i, 2, i < length ? text.at(i) : 0);
}

void GetRecordFont(const GraphRecord& record, uint32_t offset, LOGFONTW& font)
{
    // Cleared before the bounds check, so a refused offset gives a zeroed font and not the
    // caller's old values.
    font = LOGFONTW{};
    // The 92 bytes are five 4-byte numbers (20), eight single bytes (up to 28) and 32 face name
    // units of 2 bytes each.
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
    // Checked once for the whole font. The setters below check only their own field, so near the
    // end of the record they would store some fields and drop others.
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

// The X and Y fields are interleaved in the record, so the axis is chosen through its offset
// table. The values come out as stored; a bound may hold kGraphMissingValue.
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

// Overwrites all nine fields. To change one, start from ReadGraphAxis and alter the result, as
// UpgradeLayout does.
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
    // No size is passed, so the destination must have room for all kGraphRecordBytes.
    if (destination != nullptr) std::memcpy(destination, record.bytes, kGraphRecordBytes);
}

bool ReadGraphRecordBytes(const uint8_t* source, uint32_t size, GraphRecord& record)
{
    // Cleared before the checks so that a refused read leaves no earlier graph behind. For the
    // same reason the source must not point into this record: it would be zeroed before the copy.
    std::memset(record.bytes, 0, kGraphRecordBytes);
    if (source == nullptr || size != kGraphRecordBytes) return false;
    std::memcpy(record.bytes, source, kGraphRecordBytes);
    // The repair bits are dropped here, so a true result means the size matched, not that the
    // record was sound.
    ValidateGraphRecord(record);
    return true;
}

// --- Validation -----------------------------------------------------------

namespace {

// The offset is in bytes but the capacity in 16-bit units: the first label text starts at 424 and
// takes 528 units, 1056 bytes, up to 1480.
struct TextField {
    uint32_t offset;
    uint32_t capacity;
};

// Every text field but the legend entries, which are a table of their own.
constexpr TextField kTextFields[] = {
    {kLabelText1Offset, kLabelTextCapacity},
    {kLabelText2Offset, kLabelTextCapacity},
    {kLabelText3Offset, kLabelTextCapacity},
    {kElement262TextOffset, kShortTextCapacity},
    {kElement263TextOffset, kShortTextCapacity},
    {kExpressionTextOffset, kShortTextCapacity},
    {kGraphFontOffset + kLogFontFaceOffset, kLogFontFaceCapacity},
    {kLegendFreeTextOffset, kLegendFreeTextCapacity},
    {kLegendFontOffset + kLogFontFaceOffset, kLogFontFaceCapacity},
};

// True when the field had no zero unit and its last unit was made one.
bool TerminateText(GraphRecord& record, uint32_t offset, uint32_t capacity)
{
    // One zero unit anywhere in the field is enough; whatever follows it is left alone.
    for (uint32_t i = 0; i < capacity; ++i)
        if (ReadLittle(record, offset + 2 * i, 2) == 0) return false;
    // The last character is given up for the terminator, as there is no room to add one.
    WriteLittle(record, offset + 2 * (capacity - 1), 2, 0);
    return true;
}

// An i32 held within lo..hi; outside it takes the fallback.
bool ClampInt(GraphRecord& record, uint32_t offset, int32_t lo, int32_t hi, int32_t fallback)
{
    // The fallback need not be the nearest bound. Callers that want the nearest pass a clamped
    // copy of the stored value: decimals of 40 become 15, while a scale kind of 7 becomes 0.
    const int32_t value = GetRecordInt32(record, offset);
    if (value >= lo && value <= hi) return false;
    SetRecordInt32(record, offset, fallback);
    return true;
}

// The byte is unsigned, so only the upper bound needs a test.
bool ClampByte(GraphRecord& record, uint32_t offset, uint8_t hi, uint8_t fallback)
{
    if (GetRecordByte(record, offset) <= hi) return false;
    SetRecordByte(record, offset, fallback);
    return true;
}

// A non-finite double becomes the missing value (an empty slot, a centred
// box, an unset bound).
bool MissingIfNotFinite(GraphRecord& record, uint32_t offset)
{
    // kGraphMissingValue is itself finite, so a slot already marked missing passes and is not
    // reported as a repair.
    if (std::isfinite(GetRecordDouble(record, offset))) return false;
    SetRecordDouble(record, offset, kGraphMissingValue);
    return true;
}

// The caller passes the bit to report for a refused tick count, since X and Y have separate ones.
uint32_t ValidateAxis(GraphRecord& record, GraphAxis axis, uint32_t tickCountRepair)
{
    const GraphAxisOffsets& at = AxisOffsetsOf(axis);
    uint32_t repairs = 0;
    if (ClampInt(record, at.scaleKind, kScaleNotSet, kScaleLogarithmic, kScaleNotSet)) repairs |= kRepairedEnum;
    if (ClampInt(record, at.decimals, 0, kMaximumAxisDecimals, std::clamp(GetRecordInt32(record, at.decimals), 0,
                                                                          kMaximumAxisDecimals)))
        repairs |= kRepairedDecimals;
    // The minor ticks between two ticks: 0 or 1 as the scales write it; a
    // few more are harmless, a count without bound is not.
    if (ClampInt(record, at.minorTickCode, 0, 9, 0)) repairs |= kRepairedEnum;
    // A bad data bound is only marked missing and the tick table stays, unlike a bad step, start
    // or end further down.
    for (uint32_t offset : {at.dataMinimum, at.dataMaximum})
        if (MissingIfNotFinite(record, offset)) repairs |= kRepairedNumber;
    const int32_t count = GetRecordInt32(record, at.tickCount);
    const double step = GetRecordDouble(record, at.step);
    const double start = GetRecordDouble(record, at.start);
    const double end = GetRecordDouble(record, at.end);
    // Count 0 is an axis drawn without its tick table (a zeroed record, or
    // one mended before); any other count outside 1..1000 becomes that.
    if (count != 0 && !IsUsableTickCount(count)) {
        SetRecordInt32(record, at.tickCount, 0);
        repairs |= tickCountRepair;
    }
    // One bad value of the three costs the axis its tick count, but only the values that are not
    // finite are replaced.
    if (!std::isfinite(step) || !std::isfinite(start) || !std::isfinite(end)) {
        // Ticks at a step that is no number cannot be laid out.
        for (uint32_t offset : {at.step, at.start, at.end}) MissingIfNotFinite(record, offset);
        // Read again because the count may have been zeroed just above. An axis that came with
        // count 0 gets no tick count repair bit.
        if (GetRecordInt32(record, at.tickCount) != 0) {
            SetRecordInt32(record, at.tickCount, 0);
            repairs |= tickCountRepair;
        }
        repairs |= kRepairedNumber;
    }
    return repairs;
}

} // namespace

// Each repair leaves a value that passes its own check, so a second run changes nothing and
// returns 0. This matters because PrepareGraphRecord validates records that ReadGraphRecordBytes
// may already have mended.
uint32_t ValidateGraphRecord(GraphRecord& record)
{
    uint32_t repairs = 0;
    for (const TextField& field : kTextFields)
        if (TerminateText(record, field.offset, field.capacity)) repairs |= kRepairedText;
    // Slot 24 starts at 8326 + 96 * 24 = 10630 and ends at 10726, where the free text begins.
    for (uint32_t i = 0; i < kLegendEntrySlots; ++i)
        if (TerminateText(record, kLegendEntriesOffset + kLegendEntryBytes * i, kLegendEntryCapacity))
            repairs |= kRepairedText;

    // The Y table follows the X table directly (16 + 16 * 8 = 144), so one run over 32 slots
    // covers both.
    for (uint32_t slot = 0; slot < 2 * kReferenceValueSlots; ++slot)
        if (MissingIfNotFinite(record, kXReferenceValuesOffset + 8 * slot)) repairs |= kRepairedNumber;
    repairs |= ValidateAxis(record, GraphAxis::X, kRepairedXTickCount);
    repairs |= ValidateAxis(record, GraphAxis::Y, kRepairedYTickCount);
    if (ClampInt(record, kSecondYDecimalsOffset, 0, kMaximumAxisDecimals,
                 std::clamp(GetRecordInt32(record, kSecondYDecimalsOffset), 0, kMaximumAxisDecimals)))
        repairs |= kRepairedDecimals;
    // Only three separate values are valid, so a range check will not do: 300 lies between them
    // and becomes 0.
    const int32_t rotation = GetRecordInt32(record, kXLabelRotationOffset);
    if (rotation != 0 && rotation != 450 && rotation != 900) {
        SetRecordInt32(record, kXLabelRotationOffset, 0);
        repairs |= kRepairedEnum;
    }

    // Size codes divide the drawing size: 0 or below would divide by zero
    // or turn the text over. The graph's 0 is filled in by the preparation.
    if (GetRecordInt32(record, kTextSizeOffset) < 0) {
        SetRecordInt32(record, kTextSizeOffset, kDefaultGraphTextSize);
        repairs |= kRepairedSizeCode;
    }
    if (GetRecordInt32(record, kLegendTextSizeOffset) < 0) {
        SetRecordInt32(record, kLegendTextSizeOffset, 0); // the graph's own size
        repairs |= kRepairedSizeCode;
    }

    // The kind is mended before the value is looked at. A kind of 5 becomes 0, and the value is
    // then left as it is, since it is only held to 1..100 when a slider is on.
    if (ClampInt(record, kSliderKindOffset, 0, 2, 0)) repairs |= kRepairedEnum;
    if (GetRecordInt32(record, kSliderKindOffset) != 0 &&
        ClampInt(record, kSliderValueOffset, 1, 100, std::clamp(GetRecordInt32(record, kSliderValueOffset), 1, 100)))
        repairs |= kRepairedEnum;

    // The info box stores a negative count as its magnitude with the
    // entries reversed; more than 24 entries do not exist.
    int32_t count = GetRecordInt32(record, kLegendCountOffset);
    // A count of -5 becomes 5 with the reversed flag set, and -30 becomes 24 with the flag set. A
    // count of 40 becomes 24 and leaves the flag alone.
    if (count < 0 || count > kLegendMaximumEntries) {
        if (count < 0) {
            SetRecordByte(record, kLegendReversedOffset, 1);
            // INT32_MIN has no positive counterpart, so negating it would overflow; it goes
            // straight to the maximum.
            count = count == INT32_MIN ? kLegendMaximumEntries : -count;
        }
        SetRecordInt32(record, kLegendCountOffset, std::min(count, kLegendMaximumEntries));
        repairs |= kRepairedLegendCount;
    }
    // The value is an index into the style table, so the last entry is one below the table's size.
    if (ClampInt(record, kLegendWidthEntryOffset, 0, static_cast<int32_t>(kElementStyleTableSize) - 1, 0))
        repairs |= kRepairedEnum;
    for (uint32_t offset : {kLegendXFractionOffset, kLegendYFractionOffset})
        if (MissingIfNotFinite(record, offset)) repairs |= kRepairedNumber;
    if (ClampByte(record, kLegendPlacementOffset, 4, 0)) repairs |= kRepairedEnum;
    // The anchor falls back to 4, unlike the placement and the symbol kind, which fall back to 0.
    if (ClampByte(record, kLegendAnchorOffset, 4, 4)) repairs |= kRepairedEnum;
    if (ClampByte(record, kLegendSymbolKindOffset, kLegendMaximumSymbolKind, 0)) repairs |= kRepairedEnum;
    return repairs;
}

// --- Preparation ------------------------------------------------------------

namespace {

// ResetGraphRecordDefaults spells out the same five values, so the two must be changed together.
GraphRecordDefaults g_defaults{kDefaultGraphTextSize, 0, 0, 1, 0};

void LoadDefaultStyleTable(GraphRecord& record)
{
    // Any mode other than 1 selects table 0, so the index is only ever 0 or 1.
    const int32_t mode = ContrastMode == 1 ? 1 : 0;
    std::memcpy(GraphStyleTable(record), DefaultStyleTables[mode], kElementStyleTableSize);
}

void ClearWorkingEntries(GraphRecord& record)
{
    // Covers entries 2000..2099. It has to follow LoadDefaultStyleTable, which would otherwise
    // fill them again.
    std::memset(GraphStyleTable(record) + 2000, 0, 100);
}

bool StyleTableIsEmpty(const GraphRecord& record)
{
    const uint8_t* table = GraphStyleTable(record);
    // A single nonzero entry marks the table as in use and keeps it from being replaced.
    return std::all_of(table, table + kElementStyleTableSize, [](uint8_t entry) { return entry == 0; });
}

void ApplyNewGraphDefaults(int32_t graphType, GraphRecord& record)
{
    // Loaded first because it replaces the whole table; the changes to single entries below would
    // be lost if it came later.
    LoadDefaultStyleTable(record);
    SetRecordFont(record, kGraphFontOffset, GetDefaultGraphFont());
    SetRecordInt32(record, kTextSizeOffset, g_defaults.textSize);
    SetRecordByte(record, kTextShadowOffset, g_defaults.textShadow);
    SetRecordByte(record, kThousandsSeparatorsOffset, g_defaults.thousandsSeparators);
    SetRecordByte(record, kAxisOffsetOffset, g_defaults.axisOffset);
    SetRecordByte(record, kPowerOfTenLabelsOffset, g_defaults.powerOfTenLabels);
    SetRecordByte(record, kLegendHiddenOffset, 0);
    ClearWorkingEntries(record);
    uint8_t* table = GraphStyleTable(record);
    if (graphType == 1882) MakeSeriesStylesDistinct(record);
    if (graphType == 1893) {
        // The end of a fill is exclusive: entries 708..715 take the value of entry 700, and
        // 308..315 and 908..915 become 1.
        std::fill(table + 708, table + 716, table[700]);
        std::fill(table + 308, table + 316, uint8_t{1});
        std::fill(table + 908, table + 916, uint8_t{1});
    }
}

// Upgrades of a record an older program stored, by the stamp it carries.
void UpgradeStoredRecord(GraphRecord& record, int32_t version)
{
    uint8_t* table = GraphStyleTable(record);
    // The steps add up, all tested against the stamp as it was on recall: a record of version 9000
    // skips the first three and takes the last two. This first limit is inclusive, the others are
    // not.
    if (version <= 7211) SetRecordByte(record, kGraphTypeOptionOffset, 0);
    if (version < 8000) SetRecordByte(record, kTextShadowOffset, 0);
    // Only the value 1 counts as on. Entries 1 and 2 both holding 1 give 1 + 2 = 3; an entry 1
    // holding 2 counts as off.
    if (version < 8120) {
        // Grid lines and open axes were two booleans before they became
        // the bits of entry 1.
        table[1] = static_cast<uint8_t>((table[1] == 1 ? kFrameGridLinesBit : 0) |
                                        (table[2] == 1 ? kFrameOpenAxesBit : 0));
        // Cleared only after it has been read into entry 1 above.
        table[2] = 0;
    }
    if (version < 9740) {
        // Sizes were stored in hundredths of today's unit.
        const int64_t size = int64_t{GetRecordInt32(record, kTextSizeOffset)} * 100;
        // A stored 25 becomes 2500. The product is formed in 64 bits because a large stored size
        // times 100 would overflow 32, and it is held at INT32_MAX before it is narrowed.
        SetRecordInt32(record, kTextSizeOffset, static_cast<int32_t>(std::clamp<int64_t>(size, 0, INT32_MAX)));
    }
    // These are fixed values and not g_defaults, so a stored graph does not change with the
    // options remembered at the moment.
    if (version < 150510) {
        SetRecordByte(record, kThousandsSeparatorsOffset, 0);
        SetRecordByte(record, kAxisOffsetOffset, 1);
        SetRecordByte(record, kPowerOfTenLabelsOffset, 0);
    }
}

// The steps a record of an older version and a new one both go through.
void UpgradeLayout(int32_t graphType, GraphRecord& record, int32_t version)
{
    // A zeroed new record has stamp 0 and passes through every step here. Its reference slots hold
    // 0.0, which would count as real values at zero until they are marked missing.
    if (version < 11210)
        for (uint32_t slot = 0; slot < 2 * kReferenceValueSlots; ++slot)
            SetRecordDouble(record, kXReferenceValuesOffset + 8 * slot, kGraphMissingValue);
    if (version < 11230)
        SetRecordInt32(record, kXLabelRotationOffset, graphType == 230 || graphType == 1872 ? 900 : 0);
    // Runs after the default table is loaded, so in a new record with a low stamp it replaces what
    // that table put in entry 165.
    if (version < 12520) GraphStyleTable(record)[165] = 6;
    if (version < 12800) {
        for (GraphAxis axis : {GraphAxis::X, GraphAxis::Y}) {
            GraphAxisFields fields = ReadGraphAxis(record, axis);
            // An axis whose table was refused keeps the end it has.
            if (fields.scaleKind <= 0 || !IsUsableTickCount(fields.tickCount)) continue;
            // The count includes the first tick, hence the - 1: start 10, step 5 and 6 ticks end
            // at 35, and a single tick ends at its start.
            fields.end = fields.step * (fields.tickCount - 1) + fields.start;
            // A huge step overflows: such an axis has no ticks to draw.
            if (!std::isfinite(fields.end)) {
                fields.end = kGraphMissingValue;
                fields.tickCount = 0;
            }
            WriteGraphAxis(record, axis, fields);
        }
    }
}

} // namespace

// Refers to the live module state, so a later set or reset shows through it. Copy the value to
// keep a snapshot.
const GraphRecordDefaults& GetGraphRecordDefaults() { return g_defaults; }

void SetGraphRecordDefaults(const GraphRecordDefaults& defaults)
{
    g_defaults = defaults;
    // Keeps the remembered size above 0, which PrepareGraphRecord relies on when it uses it to
    // replace a size of 0.
    if (g_defaults.textSize <= 0) g_defaults.textSize = kDefaultGraphTextSize;
}

void ResetGraphRecordDefaults() { g_defaults = GraphRecordDefaults{kDefaultGraphTextSize, 0, 0, 1, 0}; }

void PrepareGraphRecord(int32_t graphType, GraphRecord& record, bool recalled)
{
    // Comes first because the upgrades below compute with the stored numbers.
    if (recalled) ValidateGraphRecord(record);
    const int32_t version = GetRecordInt32(record, kVersionStampOffset);
    // A newer program wrote this record: it already has every field this
    // program knows right, and the old-version upgrades would rewrite them.
    // It is left as it is and keeps its stamp, so that the newer program
    // still finds its own record when it reads it again.
    const bool newer = version > ProgramVersionNumber;

    // Has to run before the empty size is filled in further down. A stored 0 stays 0 when
    // multiplied by 100 and then takes the default; filled in first, 2043 would be scaled to
    // 204300.
    if (recalled && !newer) UpgradeStoredRecord(record, version);
    if (!recalled) ApplyNewGraphDefaults(graphType, record);

    // Type 60 joins the types listed below only when its text mode byte is set.
    const bool textModeBox = graphType == 60 && GetRecordByte(record, kLegendTextModeOffset) != 0;
    if ((graphType == 120 || graphType == 270 || graphType == 140 || textModeBox) && recalled && !newer &&
        version < 12400)
        SetRecordByte(record, kLegendHiddenOffset, 1);

    // This fill and the two after it run for a newer program's record too, but they change only
    // what is empty.
    if (StyleTableIsEmpty(record)) {
        LoadDefaultStyleTable(record);
        ClearWorkingEntries(record);
    }
    // Only the first unit of the face name is tested, but an empty name replaces the whole font,
    // height and weight included.
    if (ReadLittle(record, kGraphFontOffset + kLogFontFaceOffset, 2) == 0)
        SetRecordFont(record, kGraphFontOffset, GetDefaultGraphFont());
    if (GetRecordInt32(record, kTextSizeOffset) <= 0) SetRecordInt32(record, kTextSizeOffset, g_defaults.textSize);

    // Leaves before the stamp is written, which would otherwise lower it to this program's
    // version.
    if (newer) return;
    UpgradeLayout(graphType, record, version);
    // Written last, since the steps above depend on the old version. Without it the next recall
    // would upgrade again, and a size of 25 that became 2500 would become 250000.
    SetRecordInt32(record, kVersionStampOffset, ProgramVersionNumber);
}
