// The graph record: the 11,632-byte settings record every graph carries (its
// identity, reference lines, axis block, label texts, font and text size,
// element style table, options, slider and info box). It is stored byte for
// byte in saved analyses, undo snapshots and the format dialogs' working
// copies, so it is a format: the offsets below are fixed, and every field is
// read and written little-endian through the accessors here, never through
// a C++ view of the bytes.
//
// A record is prepared for a new graph, or upgraded when an older program
// stored it, by PrepareGraphRecord. A recalled record is hostile input:
// ValidateGraphRecord, run on every recall before the preparation, makes
// every field one the drawing code can use.
//
// User-interface thread only (the remembered defaults are module state).
#pragma once

#include <bit>
#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/element_style_table.h"
#include "platform/gdi.h"

constexpr uint32_t kGraphRecordBytes = 11632;
static_assert(kGraphRecordBytes == kGraphRecordSize, "the saved analyses keep graph records of this size");

struct GraphRecord {
    uint8_t bytes[kGraphRecordBytes];
};
static_assert(sizeof(GraphRecord) == 11632, "a graph record is a stored format of 11,632 bytes");

// --- Field offsets (bytes from the start of the record) ------------------
constexpr uint32_t kGraphGuidOffset = 0; // 16 bytes
constexpr uint32_t kGraphGuidBytes = 16;
// 16 x f64 each; an empty slot holds kGraphMissingValue.
constexpr uint32_t kReferenceValueSlots = 16;
constexpr uint32_t kXReferenceValuesOffset = 16;
constexpr uint32_t kYReferenceValuesOffset = 144;

// The axis block: f64 fields.
constexpr uint32_t kXDataMinimumOffset = 272;
constexpr uint32_t kXDataMaximumOffset = 280;
constexpr uint32_t kYDataMinimumOffset = 288;
constexpr uint32_t kYDataMaximumOffset = 296;
constexpr uint32_t kXStepOffset = 304;
// First tick value; log10 of it on a logarithmic axis.
constexpr uint32_t kXStartOffset = 312;
// start + step x (tick count - 1).
constexpr uint32_t kXEndOffset = 320;
constexpr uint32_t kYStepOffset = 328;
constexpr uint32_t kYStartOffset = 336;
constexpr uint32_t kYEndOffset = 344;
constexpr uint32_t kAxisReservedOffset = 352; // 3 x f64, written by nobody
constexpr uint32_t kElement181ValueOffset = 376;
// The axis block: i32 fields.
constexpr uint32_t kXLabelRotationOffset = 384; // tenths of a degree: 0, 450, 900
constexpr uint32_t kXDecimalsOffset = 388;
constexpr uint32_t kXTickCountOffset = 392;
constexpr uint32_t kYDecimalsOffset = 396;
constexpr uint32_t kYTickCountOffset = 400;
constexpr uint32_t kSecondYDecimalsOffset = 404;
constexpr uint32_t kXMinorTickCodeOffset = 408;
constexpr uint32_t kYMinorTickCodeOffset = 412;
constexpr uint32_t kXScaleKindOffset = 416; // AxisScaleKindCode
constexpr uint32_t kYScaleKindOffset = 420;

// Label texts (UTF-16, zero-terminated within the capacity in units).
constexpr uint32_t kLabelTextCapacity = 528;
constexpr uint32_t kLabelText1Offset = 424;
constexpr uint32_t kLabelText2Offset = 1480;
constexpr uint32_t kLabelText3Offset = 2536;
constexpr uint32_t kShortTextCapacity = 264;
constexpr uint32_t kElement262TextOffset = 3592;
constexpr uint32_t kElement263TextOffset = 4120;
constexpr uint32_t kExpressionTextOffset = 4648;

// The graph font: a LOGFONTW of 92 bytes (face name of 32 units at +28).
constexpr uint32_t kLogFontBytes = 92;
constexpr uint32_t kLogFontFaceOffset = 28;
constexpr uint32_t kLogFontFaceCapacity = 32;
constexpr uint32_t kGraphFontOffset = 5176;
// Relative text size code; the size commands keep it within 1000..3500.
constexpr uint32_t kTextSizeOffset = 5268;
constexpr int32_t kMinimumTextSize = 1000;
constexpr int32_t kMaximumTextSize = 3500;

// The element style table, entries 0..3000.
constexpr uint32_t kStyleTableOffset = 5272;
static_assert(kStyleTableOffset + kElementStyleTableSize == 8273, "the style table ends before its reserved bytes");
// Entry 1: frame flag bits.
constexpr uint8_t kFrameGridLinesBit = 1;
constexpr uint8_t kFrameOpenAxesBit = 2;
constexpr uint8_t kFrameInsetBit = 4;

constexpr uint32_t kVersionStampOffset = 8276;
constexpr uint32_t kSliderKindOffset = 8280;
constexpr uint32_t kSliderValueOffset = 8284;
// Option bytes.
constexpr uint32_t kGraphTypeOptionOffset = 8288;
constexpr uint32_t kTextShadowOffset = 8289;
constexpr uint32_t kThousandsSeparatorsOffset = 8290;
constexpr uint32_t kAxisOffsetOffset = 8291;
constexpr uint32_t kPowerOfTenLabelsOffset = 8292;
constexpr uint32_t kYAxisReversedOffset = 8293;
constexpr uint32_t kNoInsertionOffset = 8294;

// The info box (LegendSpec) block.
constexpr uint32_t kLegendSpecOffset = 8296;
constexpr uint32_t kLegendHashOffset = 8296;
constexpr uint32_t kLegendCountOffset = 8300;
constexpr int32_t kLegendMaximumEntries = 24;
constexpr uint32_t kLegendXFractionOffset = 8304;
constexpr uint32_t kLegendYFractionOffset = 8312;
constexpr uint32_t kLegendWidthEntryOffset = 8320;
constexpr uint32_t kLegendPlacementOffset = 8324; // 0 right, 1 left, 2 top, 3 bottom, 4 free
constexpr uint32_t kLegendAnchorOffset = 8325;    // 1..4 corner
constexpr uint32_t kLegendEntriesOffset = 8326;   // 25 x 96 bytes
constexpr uint32_t kLegendEntryBytes = 96;
constexpr uint32_t kLegendEntryCapacity = 48; // 47 units and the terminator
constexpr uint32_t kLegendEntrySlots = 25;    // title and 24 labels
constexpr uint32_t kLegendFreeTextOffset = 10726;
constexpr uint32_t kLegendFreeTextCapacity = 400;
constexpr uint32_t kLegendFontOffset = 11528;
constexpr uint32_t kLegendTextSizeOffset = 11620;
constexpr uint32_t kLegendPresentOffset = 11624;
constexpr uint32_t kLegendHiddenOffset = 11625;
constexpr uint32_t kLegendTextModeOffset = 11626;
constexpr uint32_t kLegendReversedOffset = 11627;
constexpr uint32_t kLegendInitialisedOffset = 11628;
constexpr uint32_t kLegendSelectedOffset = 11629;
constexpr uint32_t kLegendSymbolKindOffset = 11630; // 0..8
constexpr uint8_t kLegendMaximumSymbolKind = 8;

// The largest finite double: an unset bound, slot or position.
constexpr uint64_t kGraphMissingBits = 0x7FEFFFFFFFFFFFFFull;
inline constexpr double kGraphMissingValue = std::bit_cast<double>(kGraphMissingBits);

// Scale kinds at 416 and 420.
enum AxisScaleKindCode : int32_t {
    kScaleNotSet = 0,
    kScaleLinear = 1,
    kScaleLogarithmic = 2,
};

// A tick count the tick tables accept; a recalled axis outside it is drawn
// without its table (its count is set to 0 by the validation).
constexpr int32_t kMinimumTickCount = 1;
constexpr int32_t kMaximumTickCount = 1000;
constexpr int32_t kMaximumAxisDecimals = 15;
bool IsUsableTickCount(int32_t count);

// --- Field access -----------------------------------------------------------
// Little-endian reads and writes at an offset; an access that would leave
// the record reads 0 and writes nothing.
uint8_t GetRecordByte(const GraphRecord& record, uint32_t offset);
void SetRecordByte(GraphRecord& record, uint32_t offset, uint8_t value);
int32_t GetRecordInt32(const GraphRecord& record, uint32_t offset);
void SetRecordInt32(GraphRecord& record, uint32_t offset, int32_t value);
uint32_t GetRecordUInt32(const GraphRecord& record, uint32_t offset);
void SetRecordUInt32(GraphRecord& record, uint32_t offset, uint32_t value);
double GetRecordDouble(const GraphRecord& record, uint32_t offset);
void SetRecordDouble(GraphRecord& record, uint32_t offset, double value);
// The text field of capacity units at the offset into the destination (cut
// at both capacities, terminated); the setter clears the rest of the field
// and always leaves a terminator in it.
void GetRecordText(const GraphRecord& record, uint32_t offset, uint32_t capacity, WideSpan destination);
void SetRecordText(GraphRecord& record, uint32_t offset, uint32_t capacity, WideView text);
// The LOGFONTW field at the offset (kGraphFontOffset or kLegendFontOffset).
void GetRecordFont(const GraphRecord& record, uint32_t offset, LOGFONTW& font);
void SetRecordFont(GraphRecord& record, uint32_t offset, const LOGFONTW& font);

// The style table lives in the record as plain bytes: these point at entry 0.
inline uint8_t* GraphStyleTable(GraphRecord& record) { return record.bytes + kStyleTableOffset; }
inline const uint8_t* GraphStyleTable(const GraphRecord& record) { return record.bytes + kStyleTableOffset; }

// One axis of the axis block, decoded.
enum class GraphAxis : uint8_t { X, Y };
struct GraphAxisFields {
    double dataMinimum;
    double dataMaximum;
    double step;
    double start;
    double end;
    int32_t decimals;
    int32_t tickCount;
    int32_t minorTickCode;
    int32_t scaleKind;
};
struct GraphAxisOffsets {
    uint32_t dataMinimum;
    uint32_t dataMaximum;
    uint32_t step;
    uint32_t start;
    uint32_t end;
    uint32_t decimals;
    uint32_t tickCount;
    uint32_t minorTickCode;
    uint32_t scaleKind;
};
constexpr GraphAxisOffsets kXAxisOffsets{kXDataMinimumOffset, kXDataMaximumOffset, kXStepOffset,
                                         kXStartOffset,       kXEndOffset,         kXDecimalsOffset,
                                         kXTickCountOffset,   kXMinorTickCodeOffset, kXScaleKindOffset};
constexpr GraphAxisOffsets kYAxisOffsets{kYDataMinimumOffset, kYDataMaximumOffset, kYStepOffset,
                                         kYStartOffset,       kYEndOffset,         kYDecimalsOffset,
                                         kYTickCountOffset,   kYMinorTickCodeOffset, kYScaleKindOffset};
constexpr const GraphAxisOffsets& AxisOffsetsOf(GraphAxis axis)
{
    return axis == GraphAxis::X ? kXAxisOffsets : kYAxisOffsets;
}
GraphAxisFields ReadGraphAxis(const GraphRecord& record, GraphAxis axis);
void WriteGraphAxis(GraphRecord& record, GraphAxis axis, const GraphAxisFields& fields);

// --- Serialisation ----------------------------------------------------------
// The record to and from its stored bytes (exactly kGraphRecordBytes); the
// reader runs ValidateGraphRecord on what it read. False when the size is
// not that of a record (the record is then left zeroed).
void WriteGraphRecordBytes(const GraphRecord& record, uint8_t* destination);
bool ReadGraphRecordBytes(const uint8_t* source, uint32_t size, GraphRecord& record);

// --- Validation of a recalled record ---------------------------------------
// What ValidateGraphRecord had to mend; 0 when the record was sound.
enum GraphRecordRepair : uint32_t {
    kRepairedText = 1u << 0,
    kRepairedLegendCount = 1u << 1,
    kRepairedEnum = 1u << 2,
    kRepairedSizeCode = 1u << 3,
    kRepairedXTickCount = 1u << 4,
    kRepairedYTickCount = 1u << 5,
    kRepairedDecimals = 1u << 6,
    kRepairedNumber = 1u << 7,
};
// Makes a recalled record safe to prepare and draw: every text field is
// terminated within its capacity; the legend entry count is held within
// 0..24 (a negative count becomes its magnitude and sets the reversed
// flag, as the info box stores it); enumerations (scale kinds, placement,
// anchor, symbol kind, slider kind, rotation) out of range take their
// default; size codes of 0 or below take the default (0 where 0 means "the
// graph's own"); a tick count outside 1..1000 becomes 0, so the axis is
// drawn without its tick table; decimals are held within 0..15. Returns
// the GraphRecordRepair bits of what it changed.
uint32_t ValidateGraphRecord(GraphRecord& record);

// --- Preparation ----------------------------------------------------------
// The values a new graph starts from besides the graph font (the drawing
// context's default font) and the style table (the colour schemes' default
// table of the current contrast mode), which the Format dialog and the font
// commands remember: the text size and the option bytes 8289..8292.
struct GraphRecordDefaults {
    int32_t textSize;
    uint8_t textShadow;
    uint8_t thousandsSeparators;
    uint8_t axisOffset;
    uint8_t powerOfTenLabels;
};
constexpr int32_t kDefaultGraphTextSize = 2043;
const GraphRecordDefaults& GetGraphRecordDefaults();
// A size code of 0 or below is taken as kDefaultGraphTextSize.
void SetGraphRecordDefaults(const GraphRecordDefaults& defaults);
// Back to the defaults of a first start: size 2043, no shadow, no
// thousands separators, the axis offset on, no power-of-ten labels.
void ResetGraphRecordDefaults();

// Prepares the record for a new graph (recalled false: defaults, cleared
// working entries) or upgrades a stored one (recalled true) to the running
// program's version, then stamps it with ProgramVersionNumber. A record
// stamped by a newer program is one this program cannot upgrade: it gets
// none of the old-version upgrades and keeps its stamp.
void PrepareGraphRecord(int32_t graphType, GraphRecord& record, bool recalled);
