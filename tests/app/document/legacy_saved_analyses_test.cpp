// Saved analyses of older files: every older blob size, in its aligned and
// its packed form, steps through the sizes of its chain to one current
// blob that holds the old values at their current places and nothing
// else; title lines are joined before version 8110 and taken whole after;
// an old document's records give their items, retired types silently
// dropped and the rest that cannot be converted told in one message.
//
// The old layouts below are written out from the format's own tables:
// aligned offsets as they are given, packed offsets as the same fields
// directly one after another.
#include "app/document/legacy_saved_analyses.h"
#include "app/base/run_length.h"
#include "app/document/document_save.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/document/stream_document_fixture.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace document_test {
namespace {

using Blob = std::vector<uint8_t>;
constexpr uint32_t kNone = 0xFFFFFFFFu;

enum class Kind {
    Bytes,   // pattern bytes, carried as they stand
    Text,    // 8-bit text slots, carried as UTF-16 slots of `units`
    Title,   // six title lines, carried joined in pairs
    Font,    // the older 60-byte font, carried as the 92-byte one
    Version, // the writer's version (i16), carried sign-extended
    State,   // a byte of 0 to 4
};

// One field (or `count` like fields, each `size` bytes) of an old layout
// and where a current blob holds it (kNone: nowhere); a field may be read
// into two places.
struct OldField {
    uint32_t aligned;
    uint32_t packed;
    uint32_t size;
    uint16_t count;
    Kind kind;
    uint32_t place = kNone;
    uint32_t also = kNone;
    uint32_t stride = 0;
    uint32_t units = 0;
};

struct OldLayout {
    const char* name;
    uint32_t alignedSize;
    uint32_t packedSize;
    bool graph;
    std::vector<OldField> fields;
    int16_t version = 0;
};

const OldLayout kArea1{"area 1", 1056, 1045, false, {
    {0, 0, 84, 11, Kind::Text, 0, kNone, 528, 264},
    {924, 924, 36, 1, Kind::Bytes, 33048},   // 9 u32
    {960, 960, 4, 1, Kind::Bytes, 33088},    // 2 u16
    {968, 964, 72, 1, Kind::Bytes, 32976},   // 9 reals
    {1040, 1036, 9, 1, Kind::Bytes, 33092},  // option bytes
}};
const OldLayout kArea2{"area 2", 4880, 4873, false, {
    {0, 0, 264, 12, Kind::Text, 0, kNone, 528, 264},
    {3168, 3168, 264, 6, Kind::Text},  // slots 12..17 are not carried
    {4752, 4752, 36, 1, Kind::Bytes, 33048},
    {4788, 4788, 4, 1, Kind::Bytes, 33088},
    {4792, 4792, 72, 1, Kind::Bytes, 32976},
    {4864, 4864, 9, 1, Kind::Bytes, 33092},
}};
const std::vector<OldField> kArea3Common = {
    {0, 0, 264, 12, Kind::Text, 0, kNone, 528, 264},
    {9504, 9504, 40, 1, Kind::Bytes, 33048},  // 10 u32
    {9544, 9544, 4, 1, Kind::Bytes, 33088},
    {9552, 9548, 72, 1, Kind::Bytes, 32976},
    {9624, 9620, 9, 1, Kind::Bytes, 33092},
};
std::vector<OldField> With(std::vector<OldField> fields, std::vector<OldField> more)
{
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}
// The shared area holding 24 names (flag set) or 33 reals (flag clear).
const OldLayout kArea3List{"area 3, list", 9640, 9630, false, With(kArea3Common, {
    {3168, 3168, 264, 24, Kind::Text, 6336, kNone, 528, 264},
    {9633, 9629, 1, 1, Kind::Bytes, 33105},
})};
const OldLayout kArea3Reals{"area 3, reals", 9640, 9630, false, With(kArea3Common, {
    {3168, 3168, 264, 1, Kind::Bytes, 31680},
})};

// Graph layout 1, packed: 2 bytes less from 822 and 2 more from 980.
const OldLayout kGraph1{"graph 1", 992, 984, true, {
    {0, 0, 48, 1, Kind::Bytes, 272},   // reals 0..5
    {48, 48, 16, 1, Kind::Bytes, 328}, // reals 6, 7
    {64, 64, 16, 1, Kind::Bytes, 388}, // u32 0..3
    {80, 80, 16, 1, Kind::Bytes, 408}, // u32 4..7
    {96, 96, 84, 6, Kind::Title},
    {600, 600, 60, 1, Kind::Font, 5176},
    {660, 660, 4, 1, Kind::Bytes, 5268},
    {664, 664, 128, 1, Kind::Bytes, 5272},
    {792, 792, 28, 1, Kind::Bytes},  // fields that are not carried
    // The two bytes become layout 3's legend bytes, and stay in its
    // second real of the second array.
    {820, 820, 2, 1, Kind::Bytes, 11624, 156},
    {824, 822, 16, 1, Kind::Bytes},
    {840, 838, 2, 1, Kind::Bytes, 8288},
    {842, 840, 1, 1, Kind::Bytes},  // carried into layout 3 at 1,922, no further
    {843, 841, 139, 1, Kind::Bytes},
    {984, 980, 4, 1, Kind::Bytes},
}};
// Graph layout 2, packed: 2 bytes less from 1,902 and 2 more from 2,060.
OldLayout Graph2(int16_t version)
{
    return {"graph 2", 2072, 2064, true, {
        {0, 0, 48, 1, Kind::Bytes, 272},
        {48, 48, 16, 1, Kind::Bytes, 328},
        {64, 64, 16, 1, Kind::Bytes, 388},
        {80, 80, 16, 1, Kind::Bytes, 408},
        {96, 96, 264, 6, Kind::Title},
        {1680, 1680, 60, 1, Kind::Font, 5176},
        {1740, 1740, 4, 1, Kind::Bytes, 5268},
        {1744, 1744, 128, 1, Kind::Bytes, 5272},
        {1872, 1872, 16, 1, Kind::Bytes, 16},
        {1888, 1888, 8, 1, Kind::Bytes, 144},
        {1900, 1900, 2, 1, Kind::Bytes, 11624, 156},
        {1904, 1902, 14, 1, Kind::Bytes},
        {1918, 1916, 2, 1, Kind::Version, 8276},
        {1920, 1918, 2, 1, Kind::Bytes, 8288},
        {1922, 1920, 6, 1, Kind::Bytes},
        {1928, 1926, 134, 1, Kind::Bytes},  // nothing beyond 1,927 is carried
        {2064, 2060, 4, 1, Kind::Bytes},
    }, version};
}
// Graph layout 3 has no padding: its packed form is the aligned one.
OldLayout Graph3(int16_t version)
{
    const bool lines = version < 8110;
    std::vector<OldField> fields = {
        {0, 0, 48, 1, Kind::Bytes, 272},
        {48, 48, 16, 1, Kind::Bytes, 328},
        {64, 64, 16, 1, Kind::Bytes, 388},
        {80, 80, 16, 1, Kind::Bytes, 408},
        lines ? OldField{96, 96, 264, 6, Kind::Title}
              : OldField{96, 96, 528, 3, Kind::Text, 424, kNone, 1056, 528},
        {1680, 1680, 60, 1, Kind::Font, 5176},
        {1740, 1740, 4, 1, Kind::Bytes, 5268},
        {1744, 1744, 128, 1, Kind::Bytes, 5272},
        {1872, 1872, 16, 1, Kind::Bytes, 16},
        {1888, 1888, 16, 1, Kind::Bytes, 144},
        {1904, 1904, 14, 1, Kind::Bytes},
        {1918, 1918, 2, 1, Kind::Version, 8276},
        {1920, 1920, 2, 1, Kind::Bytes, 8288},
        {1922, 1922, 6, 1, Kind::Bytes},
        {1928, 1928, 8, 1, Kind::Bytes, 8296},
        {1936, 1936, 16, 1, Kind::Bytes, 8304},
        {1952, 1952, 2, 1, Kind::Bytes, 8324},
        {1954, 1954, 48, 25, Kind::Text, 8326, kNone, 96, 48},
        {3154, 3154, 400, 1, Kind::Text, 10726, kNone, 0, 400},
        {3554, 3554, 5, 1, Kind::Bytes, 11624},
        {3559, 3559, 1, 1, Kind::State, 11630},
        {3560, 3560, 32, 1, Kind::Bytes},
    };
    return {"graph 3", 3592, 3592, true, fields, version};
}

// The bytes of element i of a field; `seed` tells the parts of one blob
// apart. Pattern bytes are never 0 or 255; the last of several text slots
// (and a lone text) is filled to its end without a terminator.
Blob Content(const OldField& f, uint32_t row, uint32_t seed, uint32_t i, int16_t version)
{
    Blob bytes(f.size, 0);
    const auto text = [&](const std::string& s) { std::memcpy(bytes.data(), s.data(), std::min<size_t>(s.size(), f.size)); };
    switch (f.kind) {
    case Kind::Bytes:
        for (uint32_t k = 0; k < f.size; ++k)
            bytes[k] = static_cast<uint8_t>((seed * 13 + row * 31 + i * 17 + k * 7) % 251 + 1);
        break;
    case Kind::Text:
        if (i + 1 == f.count) std::memset(bytes.data(), 'x', f.size);
        else text("F" + std::to_string(row) + "." + std::to_string(i) + " s" + std::to_string(seed) + " caf\xE9");
        break;
    case Kind::Title:
        // Line 2 is absent, line 4 is absent by its lead byte 255.
        if (i == 4) text("\xFFjunk");
        else if (i == 5) std::memset(bytes.data(), 'x', f.size);
        else if (i != 2) text("Line " + std::to_string(i) + " s" + std::to_string(seed) + " \xE9");
        break;
    case Kind::Font:
        for (uint32_t k = 0; k < 28; ++k)
            bytes[k] = static_cast<uint8_t>(seed + k + 1);
        std::memcpy(bytes.data() + 28, "Arial", 5);
        break;
    case Kind::Version: std::memcpy(bytes.data(), &version, 2); break;
    case Kind::State: bytes[0] = 3; break;
    }
    return bytes;
}

std::u16string Wide(const Blob& slot)
{
    std::u16string out;
    for (size_t k = 0; k + 1 < slot.size() && slot[k] != 0; ++k)
        out += slot[k] == 0xE9 ? u'é' : static_cast<char16_t>(slot[k]);
    return out;
}

void PutWide(Blob& blob, uint32_t at, const std::u16string& text)
{
    std::memcpy(blob.data() + at, text.data(), 2 * text.size());
}

// The old part in its aligned and its packed form.
void Synthesise(const OldLayout& layout, uint32_t seed, Blob& aligned, Blob& packed)
{
    Blob a(layout.alignedSize, 0);
    Blob p(layout.packedSize, 0);
    for (uint32_t r = 0; r < layout.fields.size(); ++r) {
        const OldField& f = layout.fields[r];
        for (uint32_t i = 0; i < f.count; ++i) {
            const Blob bytes = Content(f, r, seed, i, layout.version);
            ASSERT_LE(f.aligned + (i + 1) * f.size, a.size()) << layout.name << " row " << r;
            ASSERT_LE(f.packed + (i + 1) * f.size, p.size()) << layout.name << " row " << r;
            std::memcpy(a.data() + f.aligned + i * f.size, bytes.data(), f.size);
            std::memcpy(p.data() + f.packed + i * f.size, bytes.data(), f.size);
        }
    }
    aligned.insert(aligned.end(), a.begin(), a.end());
    packed.insert(packed.end(), p.begin(), p.end());
}

// The current part that holds the old part's values.
Blob Expected(const OldLayout& layout, uint32_t seed)
{
    Blob out(layout.graph ? kGraphRecordSize : kParameterAreaSize, 0);
    if (layout.graph) {
        const double missing = DBL_MAX;
        for (uint32_t i = 2; i < 16; ++i) {
            std::memcpy(out.data() + 16 + 8 * i, &missing, 8);
            std::memcpy(out.data() + 144 + 8 * i, &missing, 8);
        }
    }
    for (uint32_t r = 0; r < layout.fields.size(); ++r) {
        const OldField& f = layout.fields[r];
        if (f.kind == Kind::Title) {
            std::u16string lines[6];
            for (uint32_t i = 0; i < 6; ++i) {
                const Blob line = Content(f, r, seed, i, layout.version);
                if (line[0] != 0 && line[0] != 255) lines[i] = Wide(line);
            }
            for (uint32_t pair = 0; pair < 3; ++pair) {
                const std::u16string& a = lines[2 * pair];
                const std::u16string& b = lines[2 * pair + 1];
                PutWide(out, 424 + 1056 * pair, a.empty() || b.empty() ? a + b : a + u"\r" + b);
            }
            continue;
        }
        if (f.place == kNone) continue;
        for (uint32_t i = 0; i < f.count; ++i) {
            const Blob bytes = Content(f, r, seed, i, layout.version);
            for (const uint32_t place : {f.place, f.also}) {
                if (place == kNone) continue;
                const uint32_t at = place + i * f.stride;
                switch (f.kind) {
                case Kind::Bytes:
                case Kind::State: std::memcpy(out.data() + at, bytes.data(), f.size); break;
                case Kind::Text: PutWide(out, at, Wide(bytes)); break;
                case Kind::Font:
                    std::memcpy(out.data() + at, bytes.data(), 28);
                    PutWide(out, at + 28, u"Arial");
                    break;
                case Kind::Version: {
                    const int32_t wide = layout.version;
                    std::memcpy(out.data() + at, &wide, 4);
                    break;
                }
                case Kind::Title: break;
                }
            }
        }
    }
    return out;
}

struct StepRow {
    std::vector<const OldLayout*> parts;
    uint32_t packedSize;
    // The sizes a blob of the row passes through, its own first.
    std::vector<uint32_t> chain;
};

const OldLayout kGraph2Old = Graph2(8109);
const OldLayout kGraph3Old = Graph3(8109);

// Every row of the step table: the sizes of its aligned and packed forms,
// and the chain each goes through.
const StepRow kRows[] = {
    {{&kArea1}, 1045, {1056, 4880, 9640, 33112}},
    {{&kArea1, &kGraph1}, 2029, {2048, 6952, 11712, 13232, 44744}},
    {{&kArea1, &kGraph1, &kGraph1}, 3013, {3040, 9024, 13784, 16824, 56376}},
    {{&kArea2}, 4873, {4880, 9640, 33112}},
    {{&kArea2, &kGraph2Old}, 6937, {6952, 11712, 13232, 44744}},
    {{&kArea2, &kGraph2Old, &kGraph2Old}, 9001, {9024, 13784, 16824, 56376}},
    {{&kArea3List, &kGraph2Old}, 11694, {11712, 13232, 44744}},
    {{&kArea3Reals, &kGraph2Old, &kGraph2Old}, 13788, {13784, 16824, 56376}},
    {{&kArea3Reals}, 9630, {9640, 33112}},
    {{&kArea3List, &kGraph3Old}, 13222, {13232, 44744}},
    {{&kArea3List, &kGraph3Old, &kGraph3Old}, 16814, {16824, 56376}},
};

void Build(const std::vector<const OldLayout*>& parts, Blob& aligned, Blob& packed, Blob& expected)
{
    for (uint32_t p = 0; p < parts.size(); ++p) {
        Synthesise(*parts[p], p + 1, aligned, packed);
        const Blob e = Expected(*parts[p], p + 1);
        expected.insert(expected.end(), e.begin(), e.end());
    }
}

// Steps a copy of the blob to its end; the sizes it passed through.
std::vector<uint32_t> StepToEnd(const Blob& old, Blob& result)
{
    uint8_t* blob = nullptr;
    if (!old.empty() && Allocate(blob, static_cast<int32_t>(old.size())))
        std::memcpy(blob, old.data(), old.size());
    uint32_t size = static_cast<uint32_t>(old.size());
    std::vector<uint32_t> sizes{size};
    for (int step = 0; step < 8; ++step) {
        const uint32_t before = size;
        const bool again = UpgradeSavedAnalysisBlob(blob, size);
        if (size != before) sizes.push_back(size);
        if (!again) break;
    }
    if (blob) result.assign(blob, blob + size);
    else result.clear();
    Deallocate(blob);
    return sizes;
}

Blob Packed(const Blob& blob)
{
    Blob out(blob.size() + 16);
    uint32_t n = 0;
    if (!PackRunLength(blob.data(), static_cast<uint32_t>(blob.size()), out.data(), n)) return {};
    out.resize(n);
    return out;
}

Blob Unpacked(const SavedAnalysis& item)
{
    if (!item.packed) return Blob(item.blob, item.blob + item.blobSize);
    Blob out(GetUnpackedLength(item.blob, item.blobSize));
    if (!UnpackRunLength(out.data(), static_cast<uint32_t>(out.size()), item.blob, item.blobSize)) return {};
    return out;
}

// The body of an old main-stream record around a blob as it is stored.
std::string Record(uint32_t typeId, const std::string& name, uint16_t kind, const Blob& stored)
{
    std::string body(304, '\0');
    std::memcpy(body.data() + 4, &typeId, 4);
    std::memcpy(body.data() + 8, name.data(), std::min<size_t>(name.size(), 256));
    std::memcpy(body.data() + 264, &kind, 2);
    const auto m = static_cast<uint32_t>(stored.size());
    std::memcpy(body.data() + 300, &m, 4);
    body.append(stored.begin(), stored.end());
    return body;
}

struct MainStream {
    std::string bytes;
    MainStream()
    {
        Word(kDocumentStartWord);
        Add(919, std::string("\x05\0\0\0", 4));
    }
    void Word(uint16_t w) { bytes.append(reinterpret_cast<const char*>(&w), 2); }
    void Add(uint16_t tag, const std::string& data)
    {
        Word(static_cast<uint16_t>(data.size()));
        Word(tag);
        bytes += data;
    }
};

const SavedAnalysis* FindType(uint32_t typeId)
{
    for (const SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->item && node->item->typeId == typeId) return node->item;
    return nullptr;
}

size_t ListSize()
{
    size_t n = 0;
    for (const SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        ++n;
    return n;
}

std::u16string g_boxText;
void ReadBox(HWND box, void*)
{
    WCHAR text[512] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    g_boxText = text;
}

class LegacySavedAnalyses : public StreamDocumentTest
{
protected:
    LegacySavedAnalyses() : StreamDocumentTest("legacy_saved", true, false) {}
    void SetUp() override
    {
        StreamDocumentTest::SetUp();
        ASSERT_TRUE(QvSetAnsiCodePage(1252));
    }
    void TearDown() override
    {
        QvSetAnsiCodePage(0);
        StreamDocumentTest::TearDown();
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
};

TEST_F(LegacySavedAnalyses, EveryOldSizeInBothFormsStepsToTheCurrentBlobWithTheOldValues)
{
    for (const StepRow& row : kRows) {
        SCOPED_TRACE(testing::Message() << "blob of " << row.chain.front() << " bytes");
        Blob aligned, packed, expected;
        Build(row.parts, aligned, packed, expected);
        ASSERT_EQ(aligned.size(), row.chain.front());
        if (packed.size() < row.packedSize) packed.resize(row.packedSize, 0xAB); // bytes after the fields
        ASSERT_EQ(packed.size(), row.packedSize);
        Blob fromAligned, fromPacked;
        EXPECT_EQ(StepToEnd(aligned, fromAligned), row.chain);
        std::vector<uint32_t> packedChain = row.chain;
        packedChain.front() = row.packedSize;
        EXPECT_EQ(StepToEnd(packed, fromPacked), packedChain);
        ASSERT_EQ(fromAligned.size(), expected.size());
        EXPECT_TRUE(fromAligned == expected) << "the aligned form";
        EXPECT_TRUE(fromPacked == expected) << "the packed form";
        for (size_t k = 0; k < expected.size() && fromAligned.size() == expected.size(); ++k)
            if (fromAligned[k] != expected[k]) {
                ADD_FAILURE() << "first difference at byte " << k;
                break;
            }
    }
}

TEST_F(LegacySavedAnalyses, ASizeNoStepTakesIsLeftAsItIs)
{
    for (const uint32_t size : {0u, 1u, 1044u, 1057u, 9639u, 13758u, kTestBlobSize, kGraphBlobSize}) {
        Blob old(size, 7);
        Blob result;
        EXPECT_EQ(StepToEnd(old, result), std::vector<uint32_t>{size}) << size;
        EXPECT_TRUE(result == old) << size;
    }
}

TEST_F(LegacySavedAnalyses, TitlesBeforeVersion8110AreJoinedLinesAndAfterItWholeTexts)
{
    struct Case {
        int16_t version;
        std::string at96, at360, at624;
        std::u16string first;
    };
    const std::string longText(500, 'w');
    const Case cases[] = {
        {8109, "Weight", "by group", "", u"Weight\rby group"},
        {8109, "", "by group", "", u"by group"},
        {8109, "\xFFold", "by group", "", u"by group"},
        {8109, "Weight", "", "", u"Weight"},
        {-3, "Weight", "by group", "", u"Weight\rby group"},
        // From 8110 the first text is 528 bytes: the bytes at 360 are its
        // middle, not a second line.
        {8110, longText, "", "", std::u16string(500, u'w')},
        {8110, "Caf\xE9", "ignored", "Second", u"Caf\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.at96.substr(0, 8));
        Blob blob(kArea3Reals.alignedSize + 3592, 0);
        uint8_t* graph = blob.data() + kArea3Reals.alignedSize;
        std::memcpy(graph + 96, c.at96.data(), c.at96.size());
        if (!c.at360.empty()) std::memcpy(graph + 360, c.at360.data(), c.at360.size());
        std::memcpy(graph + 624, c.at624.data(), c.at624.size());
        std::memcpy(graph + 1918, &c.version, 2);
        Blob result;
        ASSERT_EQ(StepToEnd(blob, result).back(), kGraphBlobSize);
        const uint8_t* current = result.data() + kParameterAreaSize;
        std::u16string first(reinterpret_cast<const char16_t*>(current + 424));
        EXPECT_EQ(first, c.first);
        int32_t version = 0;
        std::memcpy(&version, current + 8276, 4);
        EXPECT_EQ(version, c.version) << "sign-extended";
        const std::u16string second(reinterpret_cast<const char16_t*>(current + 1480));
        EXPECT_EQ(second, c.version >= 8110 && !c.at624.empty() ? u"Second" : u"");
    }
}

TEST_F(LegacySavedAnalyses, JoinedTitleLinesKeepWithinTheirText)
{
    struct Case {
        std::string first, second;
        uint32_t capacity;
        std::u16string expected;
    };
    const Case cases[] = {
        {"A", "B", 528, u"A\rB"},
        {"", "", 528, u""},
        {"\xFF", "\xFF", 528, u""},
        {std::string(264, 'a'), std::string(264, 'b'), 528,
         std::u16string(263, u'a') + u"\r" + std::u16string(263, u'b')},
        // A text that does not fit leaves the empty text, never a part.
        {"Weight", "by group", 8, u""},
    };
    for (const Case& c : cases) {
        char first[264] = {};
        char second[264] = {};
        std::memcpy(first, c.first.data(), c.first.size());
        std::memcpy(second, c.second.data(), c.second.size());
        std::vector<WCHAR> out(c.capacity, u'?');
        JoinTitleLines(WideSpan(out.data(), c.capacity), AnsiView(first), AnsiView(second));
        EXPECT_EQ(std::u16string(out.data()), c.expected) << c.first.substr(0, 8);
    }
}

// A document of an older version, its saved analyses in main-stream
// records: the items it gives, the records it drops without a word and
// those it counts in its one message.
class OldDocument : public LegacySavedAnalyses
{
protected:
    void SetUp() override
    {
        LegacySavedAnalyses::SetUp();
        Build({&kArea1}, testAligned_, testPacked_, testExpected_);
        Build({&kArea2, &kGraph2Old}, graphAligned_, graphPacked_, graphExpected_);
        Build({&kArea3List, &kGraph3Old, &kGraph3Old}, twoAligned_, twoPacked_, twoExpected_);
        other_.assign(300, 0);
        for (size_t k = 0; k < other_.size(); ++k)
            other_[k] = static_cast<uint8_t>(k / 40);
        current_ = Blob(kParameterAreaSize, 0);
        current_[0] = 'Q';
        current_[33092] = 5;
    }
    std::string Document(bool withFaults) const
    {
        MainStream s;
        s.Add(540, Record(101, "Mean of caf\xE9", 0, Packed(testAligned_)));
        s.Add(541, Record(202, "Scatter", 1, Packed(graphPacked_)));
        s.Add(542, Record(303, std::string(256, 'n'), 2, Packed(twoAligned_)));
        s.Add(550, Record(404, "Own bytes", 9, Packed(other_)));
        s.Add(552, Record(505, "Current", 0, Packed(current_)));
        for (const uint32_t retired : {454u, 455u, 560u, 580u, 660u, 661u, 700u})
            s.Add(540, Record(retired, "Retired", 0, Packed(testAligned_)));
        if (withFaults) {
            // A blob longer than its record.
            std::string beyond = Record(601, "Beyond", 0, Packed(testAligned_));
            const uint32_t m = static_cast<uint32_t>(beyond.size() - 304 + 1);
            std::memcpy(beyond.data() + 300, &m, 4);
            s.Add(540, beyond);
            // Runs that would write past the header's unpacked length.
            Blob runs = Packed(testAligned_);
            const uint32_t shorter = 1000;
            std::memcpy(runs.data() + 4, &shorter, 4);
            s.Add(540, Record(602, "Runs", 0, runs));
            // A size no step takes.
            s.Add(540, Record(603, "Odd size", 0, Packed(Blob(testAligned_.begin(), testAligned_.begin() + 1000))));
            // Too short to hold a saved analysis at all.
            s.Add(541, std::string(20, '\x01'));
            // A procedure's own bytes that do not unpack.
            Blob cut = Packed(other_);
            cut.resize(cut.size() - 2);
            s.Add(550, Record(604, "Cut", 9, cut));
        }
        s.Add(999, "");
        return s.bytes;
    }
    Blob testAligned_, testPacked_, testExpected_;
    Blob graphAligned_, graphPacked_, graphExpected_;
    Blob twoAligned_, twoPacked_, twoExpected_;
    Blob other_, current_;
};

TEST_F(OldDocument, ItsRecordsGiveTheItemsConvertedAndTheRetiredTypesNone)
{
    Write("old.qv1", Document(false));
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("old.qv1"))));
    EXPECT_EQ(QuietDocumentMessageCount(), 0u) << "retired types are dropped without a word";
    EXPECT_EQ(ListSize(), 5u);
    struct Want {
        uint32_t typeId;
        std::u16string name;
        uint16_t kind;
        const Blob* blob;
    };
    const Want wants[] = {
        {101, u"Mean of caf\xE9", 0, &testExpected_},
        {202, u"Scatter", 1, &graphExpected_},
        {303, std::u16string(255, u'n'), 2, &twoExpected_},
        {404, u"Own bytes", 9, &other_},
        {505, u"Current", 0, &current_},
    };
    std::set<uint32_t> ids;
    for (const Want& w : wants) {
        SCOPED_TRACE(w.typeId);
        const SavedAnalysis* item = FindType(w.typeId);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(std::u16string(item->name), w.name);
        EXPECT_EQ(item->kind, w.kind);
        EXPECT_EQ(item->auxiliary, 0u);
        EXPECT_TRUE(Unpacked(*item) == *w.blob);
        ids.insert(item->id);
    }
    EXPECT_EQ(ids.size(), 5u) << "each item has an id of its own";
    const auto order = [] {
        std::vector<uint32_t> types;
        for (const SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
            if (!node->folder && node->item) types.push_back(node->item->typeId);
        return types;
    };
    const std::vector<uint32_t> fileOrder{101, 202, 303, 404, 505};
    EXPECT_EQ(order(), fileOrder) << "the items keep the order of the file";
    // Saved, the items are in the current stream and come back whole.
    const std::u16string saved = Path("saved.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(saved)));
    CloseDocumentFile();
    ClearWorksheet(true);
    ASSERT_EQ(SavedAnalysisList, nullptr);
    ASSERT_TRUE(OpenDocumentFile(WideView(saved)));
    EXPECT_EQ(ListSize(), 5u);
    EXPECT_EQ(order(), fileOrder);
    for (const Want& w : wants) {
        const SavedAnalysis* item = FindType(w.typeId);
        ASSERT_NE(item, nullptr) << w.typeId;
        EXPECT_TRUE(Unpacked(*item) == *w.blob) << w.typeId;
    }
}

TEST_F(OldDocument, RecordsThatCannotBeConvertedAreToldInOneMessage)
{
    Write("faults.qv1", Document(true));
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("faults.qv1"))));
    EXPECT_EQ(QuietDocumentMessageCount(), 1u);
    EXPECT_EQ(ListSize(), 5u) << "the rest of the file is read as usual";
    for (const uint32_t typeId : {601u, 602u, 603u, 604u})
        EXPECT_EQ(FindType(typeId), nullptr) << typeId;
    CloseDocumentFile();

    QuietDocumentMessages(false);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(ReadBox, nullptr);
    QvAnswerPress(IDOK);
    g_boxText.clear();
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("faults.qv1"))));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(g_boxText.substr(0, 28), u"Saved analyses left out: 5. ");
    CloseDocumentFile();
    // The next file starts its count afresh.
    Write("old.qv1", Document(false));
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("old.qv1"))));
    UINT failed[4] = {};
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "no message for a file without faults";
    QuietDocumentMessages(true);
}

} // namespace
} // namespace document_test
