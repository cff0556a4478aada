#include "app/document/legacy_saved_analyses.h"

#include "app/base/code_page.h"
#include "app/base/fonts.h"
#include "app/base/run_length.h"
#include "app/document/saved_analyses.h"
#include "support/memory.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <iterator>

namespace {

uint32_t g_unconverted = 0;
// The item this read added last: the next goes behind it, so the items keep
// the order of the file (the first goes to the head of the list, so a merge
// puts the read items ahead of the document's own). Only its address is
// kept; it is looked for in the list again before use, since the list may
// have been freed since.
const SavedAnalysisNode* g_lastLoaded = nullptr;

SavedAnalysisNode*& InsertionLink()
{
    for (SavedAnalysisNode* node = SavedAnalysisList; node && g_lastLoaded; node = node->next)
        if (node == g_lastLoaded) return node->next;
    return SavedAnalysisList;
}

// --- The old record --------------------------------------------------------
constexpr uint32_t kRecordTypeId = 4;
constexpr uint32_t kRecordName = 8;
constexpr uint32_t kRecordNameBytes = 256;
constexpr uint32_t kRecordKind = 264;
constexpr uint32_t kRecordBlobLength = 300;
constexpr uint32_t kRecordBlob = 304;

// Analysis types this version no longer has.
constexpr uint32_t kRetiredTypes[] = {454, 455, 560, 580, 660, 661, 700};

// A chain of steps ends after at most four; more would be a table fault.
constexpr int kMostSteps = 8;

// --- The old layouts -------------------------------------------------------
enum class Part : uint8_t { None, Area1, Area2, Area3, Graph1, Graph2, Graph3 };

// Where the packed form of a part lacks the aligned form's padding: count
// zero bytes go in before packed offset `before` (the packed size: at the
// end).
struct Insertion
{
    uint32_t before;
    uint32_t count;
};
struct PartLayout
{
    Part part;
    uint32_t packedSize;
    uint32_t alignedSize;
    Insertion insertions[3];
};
constexpr PartLayout kLayouts[] = {
    {Part::Area1, 1045, 1056, {{964, 4}, {1045, 7}}},
    {Part::Area2, 4873, 4880, {{4873, 7}}},
    {Part::Area3, 9630, 9640, {{9548, 4}, {9630, 6}}},
    {Part::Graph1, 984, 992, {{822, 2}, {980, 2}, {984, 4}}},
    {Part::Graph2, 2064, 2072, {{1902, 2}, {2060, 2}, {2064, 4}}},
    {Part::Graph3, 3592, 3592, {}},
};

const PartLayout& LayoutOf(Part part)
{
    for (const PartLayout& layout : kLayouts)
        if (layout.part == part) return layout;
    return kLayouts[0];
}

// --- The conversions of one part -------------------------------------------
enum class Move : uint8_t
{
    Bytes,        // size bytes as they stand
    Slot,         // an 8-bit text into a wider 8-bit slot, up to its zero
    Text,         // an 8-bit text of a size-byte slot into toSize UTF-16 units
    JoinedLines,  // two 8-bit lines of size bytes into toSize UTF-16 units
    Font,         // the older 60-byte font into the current 92-byte one
    Missing,      // the largest double into each of count reals
    SignedWord,   // an i16 into a u32, sign-extended
};
enum class When : uint8_t
{
    Always,
    ListInSharedArea,  // area layout 3: its flag byte is set
    RealsInSharedArea,
    OldTitles,         // graph layout 3 written before version 8110
    NewTitles,
    StateUpToFour,     // the byte is 0 to 4
};
struct FieldMove
{
    Move move;
    uint32_t from;
    uint32_t to;
    uint32_t size;
    uint16_t count = 1;
    uint32_t fromStride = 0;
    uint32_t toStride = 0;
    uint32_t toSize = 0;
    When when = When::Always;
};

constexpr uint32_t kArea3Flag = 9633;
constexpr uint32_t kGraph3Version = 1918;
constexpr int16_t kFirstVersionWithLongTitles = 8110;

constexpr FieldMove kArea1To2[] = {
    {Move::Slot, 0, 0, 84, 11, 84, 264, 264},  // name slots
    {Move::Bytes, 924, 4752, 36},              // 9 u32
    {Move::Bytes, 960, 4788, 4},               // 2 u16
    {Move::Bytes, 968, 4792, 72},              // 9 reals
    {Move::Bytes, 1040, 4864, 9},              // option bytes
};
// Slots 12 to 17 are not carried; the tenth u32 and the flag stay 0, so
// the shared area holds 33 zero reals.
constexpr FieldMove kArea2To3[] = {
    {Move::Bytes, 0, 0, 12 * 264},
    {Move::Bytes, 4752, 9504, 36},
    {Move::Bytes, 4788, 9544, 4},
    {Move::Bytes, 4792, 9552, 72},
    {Move::Bytes, 4864, 9624, 9},
};
constexpr FieldMove kArea3To4[] = {
    {Move::Text, 0, 0, 264, 12, 264, 528, 264},
    {Move::Text, 3168, 6336, 264, 24, 264, 528, 264, When::ListInSharedArea},
    {Move::Bytes, 3168, 31680, 264, 1, 0, 0, 0, When::RealsInSharedArea},
    {Move::Bytes, 9504, 33048, 40},  // 10 u32
    {Move::Bytes, 9544, 33088, 4},   // 2 u16
    {Move::Bytes, 9552, 32976, 72},  // 9 reals
    {Move::Bytes, 9624, 33092, 9},   // the first 9 of 13 option bytes
    {Move::Bytes, kArea3Flag, 33105, 1},
};
// Fields of layout 1 not named here are not carried; the version stays 0.
constexpr FieldMove kGraph1To2[] = {
    {Move::Bytes, 0, 0, 64},                    // 8 reals
    {Move::Bytes, 64, 64, 32},                  // 8 u32
    {Move::Slot, 96, 96, 84, 6, 84, 264, 264},  // title lines
    {Move::Bytes, 600, 1680, 60},               // older font
    {Move::Bytes, 660, 1740, 4},
    {Move::Bytes, 664, 1744, 128},              // style table
    {Move::Bytes, 820, 1900, 2},
    {Move::Bytes, 840, 1920, 2},
    {Move::Bytes, 842, 1922, 1},
};
// Everything up to byte 1,927 stays where it is; the two bytes at 1,900
// move to where layout 3 keeps them, and nothing beyond 1,927 is carried.
constexpr FieldMove kGraph2To3[] = {
    {Move::Bytes, 0, 0, 1928},
    {Move::Bytes, 1900, 3554, 2},
};
constexpr FieldMove kGraph3To4[] = {
    {Move::Bytes, 0, 272, 48},   // reals 0..5
    {Move::Bytes, 48, 328, 16},  // reals 6, 7
    {Move::Bytes, 64, 388, 16},  // u32 0..3
    {Move::Bytes, 80, 408, 16},  // u32 4..7
    {Move::JoinedLines, 96, 424, 264, 3, 528, 1056, 528, When::OldTitles},
    {Move::Text, 96, 424, 528, 3, 528, 1056, 528, When::NewTitles},
    {Move::Font, 1680, 5176, kAnsiStoredFontSize},
    {Move::Bytes, 1740, 5268, 4},
    {Move::Bytes, 1744, 5272, 128},  // the start of the 3,001-byte table
    // Both arrays are missing except the two entries the old record had.
    {Move::Missing, 0, 16, 8, 16, 0, 8},
    {Move::Missing, 0, 144, 8, 16, 0, 8},
    {Move::Bytes, 1872, 16, 16},
    {Move::Bytes, 1888, 144, 16},
    {Move::SignedWord, kGraph3Version, 8276, 2},
    {Move::Bytes, 1920, 8288, 2},
    {Move::Bytes, 1928, 8296, 8},   // 2 u32
    {Move::Bytes, 1936, 8304, 16},  // 2 reals
    {Move::Bytes, 1952, 8324, 2},
    {Move::Text, 1954, 8326, 48, 25, 48, 96, 48},
    {Move::Text, 3154, 10726, 400, 1, 0, 0, 400},
    {Move::Bytes, 3554, 11624, 5},
    {Move::Bytes, 3559, 11630, 1, 1, 0, 0, 0, When::StateUpToFour},
};

struct Conversion
{
    const FieldMove* moves;
    size_t count;
    uint32_t resultSize;
};
template <size_t N>
constexpr Conversion Of(const FieldMove (&moves)[N], uint32_t resultSize)
{
    return {moves, N, resultSize};
}
constexpr Conversion kKept = {nullptr, 0, 0};
constexpr Conversion kToArea2 = Of(kArea1To2, 4880);
constexpr Conversion kToArea3 = Of(kArea2To3, 9640);
constexpr Conversion kToArea4 = Of(kArea3To4, kParameterAreaSize);
constexpr Conversion kToGraph2 = Of(kGraph1To2, 2072);
constexpr Conversion kToGraph3 = Of(kGraph2To3, 3592);
constexpr Conversion kToGraph4 = Of(kGraph3To4, kGraphRecordSize);

// --- The steps -------------------------------------------------------------
struct Step
{
    uint32_t alignedSize;
    uint32_t packedSize;
    Part parts[3];
    const Conversion* conversions[3];
    uint32_t resultSize;
    bool final;
};
constexpr Step kSteps[] = {
    {1056, 1045, {Part::Area1}, {&kToArea2}, 4880, false},
    {2048, 2029, {Part::Area1, Part::Graph1}, {&kToArea2, &kToGraph2}, 6952, false},
    {3040, 3013, {Part::Area1, Part::Graph1, Part::Graph1}, {&kToArea2, &kToGraph2, &kToGraph2},
     9024, false},
    {4880, 4873, {Part::Area2}, {&kToArea3}, 9640, false},
    {6952, 6937, {Part::Area2, Part::Graph2}, {&kToArea3, &kKept}, 11712, false},
    {9024, 9001, {Part::Area2, Part::Graph2, Part::Graph2}, {&kToArea3, &kKept, &kKept}, 13784,
     false},
    {11712, 11694, {Part::Area3, Part::Graph2}, {&kKept, &kToGraph3}, 13232, false},
    // This packed form is four bytes longer than its aligned one: its
    // fields take the first 13,758 bytes, and the bytes after them are not
    // read.
    {13784, 13788, {Part::Area3, Part::Graph2, Part::Graph2}, {&kKept, &kToGraph3, &kToGraph3},
     16824, false},
    {9640, 9630, {Part::Area3}, {&kToArea4}, kTestBlobSize, true},
    {13232, 13222, {Part::Area3, Part::Graph3}, {&kToArea4, &kToGraph4}, kGraphBlobSize, true},
    {16824, 16814, {Part::Area3, Part::Graph3, Part::Graph3}, {&kToArea4, &kToGraph4, &kToGraph4},
     kTwoGraphBlobSize, true},
};

const Step* FindStep(uint32_t size, bool& packed)
{
    for (const Step& step : kSteps) {
        if (step.alignedSize == size || step.packedSize == size) {
            packed = step.packedSize == size;
            return &step;
        }
    }
    return nullptr;
}

// The aligned form of one packed part: its bytes with the padding put back.
void AlignPart(const PartLayout& layout, const uint8_t* packed, uint8_t* aligned)
{
    uint32_t from = 0;
    uint32_t to = 0;
    for (const Insertion& gap : layout.insertions) {
        if (gap.count == 0) break;
        std::memcpy(aligned + to, packed + from, gap.before - from);
        to += gap.before - from;
        std::memset(aligned + to, 0, gap.count);
        to += gap.count;
        from = gap.before;
    }
    std::memcpy(aligned + to, packed + from, layout.packedSize - from);
}

// An 8-bit text in a slot of `bytes` bytes: up to its first zero, at most
// the slot less its terminator.
uint32_t SlotLength(const uint8_t* slot, uint32_t bytes)
{
    uint32_t n = 0;
    while (n + 1 < bytes && slot[n] != 0)
        ++n;
    return n;
}

AnsiView SlotView(const uint8_t* slot, uint32_t bytes)
{
    return AnsiView(reinterpret_cast<const char*>(slot), SlotLength(slot, bytes));
}

constexpr uint32_t kLongestText = 528;

// Converts into a buffer of its own first: a slot of the blob is no array
// of code units.
void PutWide(uint8_t* at, uint32_t units, AnsiView text, bool joined, AnsiView second)
{
    WCHAR wide[kLongestText] = {};
    units = std::min(units, kLongestText);
    const WideSpan out(wide, units);
    if (joined)
        JoinTitleLines(out, text, second);
    else
        AnsiToWide(text, out);
    std::memcpy(at, wide, 2 * units);
}

bool Applies(When when, const uint8_t* from, const FieldMove& f)
{
    switch (when) {
    case When::Always: return true;
    case When::ListInSharedArea: return from[kArea3Flag] != 0;
    case When::RealsInSharedArea: return from[kArea3Flag] == 0;
    case When::OldTitles:
    case When::NewTitles: {
        int16_t version = 0;
        std::memcpy(&version, from + kGraph3Version, 2);
        return (version < kFirstVersionWithLongTitles) == (when == When::OldTitles);
    }
    case When::StateUpToFour: return from[f.from] <= 4;
    }
    return false;
}

void ApplyMove(const FieldMove& f, const uint8_t* from, uint8_t* to)
{
    for (uint32_t i = 0; i < f.count; ++i) {
        const uint8_t* source = from + f.from + i * f.fromStride;
        uint8_t* target = to + f.to + i * f.toStride;
        switch (f.move) {
        case Move::Bytes: std::memcpy(target, source, f.size); break;
        case Move::Slot: std::memcpy(target, source, SlotLength(source, f.size)); break;
        case Move::Text: PutWide(target, f.toSize, SlotView(source, f.size), false, {}); break;
        case Move::JoinedLines:
            PutWide(target, f.toSize, AnsiView(reinterpret_cast<const char*>(source), f.size), true,
                    AnsiView(reinterpret_cast<const char*>(source + f.size), f.size));
            break;
        case Move::Font: {
            uint8_t old[kAnsiStoredFontSize];
            std::memcpy(old, source, kAnsiStoredFontSize);
            AnsiStoredFont ansi;
            ReadAnsiStoredFont(old, ansi);
            StoredFont font;
            AnsiStoredFontToStoredFont(ansi, font);
            uint8_t bytes[kStoredFontSize];
            WriteStoredFont(font, bytes);
            std::memcpy(target, bytes, kStoredFontSize);
            break;
        }
        case Move::Missing: {
            const double missing = DBL_MAX;
            std::memcpy(target, &missing, 8);
            break;
        }
        case Move::SignedWord: {
            int16_t word = 0;
            std::memcpy(&word, source, 2);
            const auto wide = static_cast<uint32_t>(static_cast<int32_t>(word));
            std::memcpy(target, &wide, 4);
            break;
        }
        }
    }
}

void Convert(const Conversion& conversion, const uint8_t* from, uint8_t* to)
{
    for (size_t r = 0; r < conversion.count; ++r) {
        const FieldMove& f = conversion.moves[r];
        if (Applies(f.when, from, f)) ApplyMove(f, from, to);
    }
}

bool IsRetired(uint32_t typeId)
{
    return std::find(std::begin(kRetiredTypes), std::end(kRetiredTypes), typeId) !=
           std::end(kRetiredTypes);
}

bool IsCurrentSize(uint32_t size)
{
    return size == kTestBlobSize || size == kGraphBlobSize || size == kTwoGraphBlobSize;
}

template <typename T>
T Read(const uint8_t* body, uint32_t at)
{
    T v{};
    std::memcpy(&v, body + at, sizeof v);
    return v;
}

// The item's packed blob, converted to a current size and packed again;
// false when it cannot be, the item then as it was.
bool UpgradeItem(SavedAnalysis& item)
{
    if (!UnpackSavedAnalysisBlob(item)) return false;
    int steps = 0;
    while (UpgradeSavedAnalysisBlob(item.blob, item.blobSize) && ++steps < kMostSteps) {
    }
    if (!IsCurrentSize(item.blobSize)) return false;
    // A blob that does not shrink stays unpacked; the item says so.
    PackSavedAnalysisBlob(item);
    return true;
}

} // namespace

void JoinTitleLines(WideSpan destination, AnsiView first, AnsiView second)
{
    const auto present = [](AnsiView line) {
        const auto lead = static_cast<uint8_t>(line.at(0));
        return lead != 0 && lead != 255;
    };
    const auto length = [](AnsiView line) {
        uint32_t n = 0;
        while (n + 1 < line.capacity() && line.at(n) != 0)
            ++n;
        return n;
    };
    char joined[2 * 264 + 1] = {};
    uint32_t n = 0;
    const auto append = [&](AnsiView line) {
        const uint32_t k = std::min<uint32_t>(length(line), sizeof joined - 1 - n);
        std::memcpy(joined + n, line.data(), k);
        n += k;
    };
    const bool withFirst = present(first);
    const bool withSecond = present(second);
    if (withFirst) append(first);
    if (withFirst && withSecond && n + 1 < sizeof joined) joined[n++] = '\r';
    if (withSecond) append(second);
    AnsiToWide(AnsiView(joined, n), destination);
}

bool UpgradeSavedAnalysisBlob(uint8_t*& blob, uint32_t& size)
{
    bool packed = false;
    const Step* step = blob ? FindStep(size, packed) : nullptr;
    if (!step) return false;
    uint8_t* result = nullptr;
    if (!Allocate(result, static_cast<int32_t>(step->resultSize))) return false;
    std::memset(result, 0, step->resultSize);
    // The aligned form of the largest old part.
    uint8_t aligned[9640];
    uint32_t from = 0;
    uint32_t to = 0;
    for (int p = 0; p < 3 && step->parts[p] != Part::None; ++p) {
        const PartLayout& layout = LayoutOf(step->parts[p]);
        const uint8_t* source = blob + from;
        if (packed) {
            AlignPart(layout, source, aligned);
            source = aligned;
        }
        from += packed ? layout.packedSize : layout.alignedSize;
        const Conversion& conversion = *step->conversions[p];
        if (conversion.moves == nullptr) {
            std::memcpy(result + to, source, layout.alignedSize);
            to += layout.alignedSize;
        } else {
            Convert(conversion, source, result + to);
            to += conversion.resultSize;
        }
    }
    Deallocate(blob);
    blob = result;
    size = step->resultSize;
    return !step->final;
}

void LoadLegacySavedAnalysis(const uint8_t* body, uint32_t length)
{
    if (length >= kRecordTypeId + 4 && IsRetired(Read<uint32_t>(body, kRecordTypeId))) return;
    // The blob must lie within the record whole.
    if (length < kRecordBlob || Read<uint32_t>(body, kRecordBlobLength) > length - kRecordBlob ||
        Read<uint32_t>(body, kRecordBlobLength) == 0) {
        ++g_unconverted;
        return;
    }
    SavedAnalysis item{};
    item.typeId = Read<uint32_t>(body, kRecordTypeId);
    item.kind = Read<uint16_t>(body, kRecordKind);
    item.id = NewSavedAnalysisId();
    AnsiToWide(SlotView(body + kRecordName, kRecordNameBytes),
               WideSpan(item.name, kSavedAnalysisNameCapacity));
    item.blobSize = Read<uint32_t>(body, kRecordBlobLength);
    if (!Allocate(item.blob, static_cast<int32_t>(item.blobSize))) {
        ++g_unconverted;
        return;
    }
    std::memcpy(item.blob, body + kRecordBlob, item.blobSize);
    item.packed = true;
    const uint32_t unpacked = GetUnpackedLength(item.blob, item.blobSize);
    bool kept = false;
    if (item.kind == kSavedAnalysisOtherKind || IsCurrentSize(unpacked)) {
        // Kept as it is, but only when it unpacks: a blob that does not
        // would fail every later save of the document.
        SavedAnalysis trial = item;
        trial.blob = nullptr;
        if (Allocate(trial.blob, static_cast<int32_t>(item.blobSize))) {
            std::memcpy(trial.blob, item.blob, item.blobSize);
            kept = UnpackSavedAnalysisBlob(trial);
            Deallocate(trial.blob);
        }
    } else {
        kept = UpgradeItem(item);
    }
    SavedAnalysisNode* node = kept ? AddSavedAnalysisAt(InsertionLink(), true, false, item) : nullptr;
    if (node)
        g_lastLoaded = node;
    else
        ++g_unconverted;
    Deallocate(item.blob);
}

void ResetUnconvertedSavedAnalyses()
{
    g_unconverted = 0;
    g_lastLoaded = nullptr;
}

uint32_t UnconvertedSavedAnalyses()
{
    return g_unconverted;
}
