// The graph record as a stored format: its fields little-endian at their
// offsets, a byte-exact round trip, the preparation of new graphs, the
// upgrade of records older versions stored (and none for a newer one), and
// the validation that makes a hostile record drawable.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/base/program_version.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"

namespace {

// Each test fills one graph record, runs the prepare, validate or store functions on it and checks
// the result through the accessors or against raw bytes. The fixture owns the record on the heap
// and sets the shared globals before each test: a fixed running version, the contrast mode and the
// remembered defaults. Most tests start from a prepared record, change the fields they are about
// and call the function under test, which works on the record in place. Records stored by older
// versions are built field by field instead, so that each upgrade step has a value to change.
constexpr int32_t kRunningVersion = 190101;

// ProgramVersionNumber, ContrastMode and the defaults are process-wide, so a test that changes
// them could affect the next one. SetUp sets them all again; TearDown puts back only the version
// number.
class GraphRecordTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Saved before it is overwritten, because TearDown restores it for the tests of other
        // fixtures in the same process.
        savedVersion_ = ProgramVersionNumber;
        ProgramVersionNumber = kRunningVersion;
        ContrastMode = 0;
        // Tests below write to the shared defaults through SetGraphRecordDefaults and directly
        // into DefaultStyleTables, so no test relies on what the one before it left there.
        ResetGraphFormattingDefaults();
        ResetGraphRecordDefaults();
        record_ = std::make_unique<GraphRecord>();
        std::memset(record_->bytes, 0, sizeof record_->bytes);
    }
    void TearDown() override { ProgramVersionNumber = savedVersion_; }

    // A record as the running program leaves a new graph of the type.
    void MakePrepared(int32_t graphType = 0)
    {
        // Cleared first because some tests call this more than once: a value left from the former
        // graph type would otherwise pass for one the preparation had set.
        std::memset(record_->bytes, 0, sizeof record_->bytes);
        // The last argument is false for a new graph; the tests pass true for a record recalled
        // from storage.
        PrepareGraphRecord(graphType, *record_, false);
    }
    // A copy, not a view, so it can be held as the state before a call that changes the record in
    // place.
    std::vector<uint8_t> Bytes() const { return {record_->bytes, record_->bytes + kGraphRecordBytes}; }
    std::u16string Text(uint32_t offset, uint32_t capacity) const
    {
        // One unit more than the field holds, and zero from the start, so a field filled to its
        // capacity still ends in a zero when the string is built from the pointer.
        std::vector<WCHAR> text(capacity + 1);
        GetRecordText(*record_, offset, capacity, WideSpan(text.data(), capacity + 1));
        return text.data();
    }

    int32_t savedVersion_ = 0;
    std::unique_ptr<GraphRecord> record_;
};

TEST_F(GraphRecordTest, FieldsAreLittleEndianAtTheirOffsets)
{
    GraphRecord& r = *record_;
    // Four different bytes, so that a swapped order shows: 0x01020304 must lie as 4, 3, 2, 1 from
    // offset 392.
    SetRecordInt32(r, kXTickCountOffset, 0x01020304);
    SetRecordDouble(r, kXReferenceValuesOffset, kGraphMissingValue);
    SetRecordUInt32(r, kLegendHashOffset, 0xA1B2C3D4u);
    // One character below 0x80 and one that needs both bytes of its unit: 41 00, then AC 20, then
    // the terminator 00 00.
    SetRecordText(r, kLabelText1Offset, kLabelTextCapacity, u"A\u20AC");
    EXPECT_EQ(std::vector<uint8_t>(r.bytes + 392, r.bytes + 396), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(std::vector<uint8_t>(r.bytes + 16, r.bytes + 24),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F}));
    EXPECT_EQ(std::vector<uint8_t>(r.bytes + 8296, r.bytes + 8300), (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_EQ(std::vector<uint8_t>(r.bytes + 424, r.bytes + 430), (std::vector<uint8_t>{0x41, 0, 0xAC, 0x20, 0, 0}));

    // The axis block decoded, against the offsets of its fields.
    GraphAxisFields y{1.5, 2.5, 0.5, -1, 3, 2, 9, 1, kScaleLogarithmic};
    // The nine values are chosen so that a field landing at another field's offset shows up in the
    // checks below; the fourth, -1, is the start read back through ReadGraphAxis.
    WriteGraphAxis(r, GraphAxis::Y, y);
    EXPECT_EQ(GetRecordDouble(r, 288), 1.5);
    EXPECT_EQ(GetRecordDouble(r, 328), 0.5);
    EXPECT_EQ(GetRecordDouble(r, 344), 3.0);
    EXPECT_EQ(GetRecordInt32(r, 396), 2);
    EXPECT_EQ(GetRecordInt32(r, 400), 9);
    EXPECT_EQ(GetRecordInt32(r, 412), 1);
    EXPECT_EQ(GetRecordInt32(r, 420), 2);
    EXPECT_EQ(ReadGraphAxis(r, GraphAxis::Y).start, -1.0);
    // X's tick count was written at offset 392 above, directly before Y's value at 396, so this
    // also shows that writing the Y axis leaves X alone.
    EXPECT_EQ(ReadGraphAxis(r, GraphAxis::X).tickCount, 0x01020304);

    // The font: weight at +16, the face at +28.
    LOGFONTW font{};
    font.lfHeight = -13;
    font.lfWeight = 700;
    font.lfItalic = 1;
    // Twelve bytes are the five letters and the terminator, at two bytes each.
    std::memcpy(font.lfFaceName, u"Serif", 12);
    SetRecordFont(r, kLegendFontOffset, font);
    // The font begins at 11528, so the weight is at 11528 + 16 = 11544, the italic byte at + 20 =
    // 11548 and the face at + 28 = 11556.
    EXPECT_EQ(GetRecordInt32(r, 11528), -13);
    EXPECT_EQ(GetRecordInt32(r, 11544), 700);
    EXPECT_EQ(GetRecordByte(r, 11548), 1);
    EXPECT_EQ(Text(11556, 32), u"Serif");
}

TEST_F(GraphRecordTest, AccessOutsideTheRecordReadsZeroAndWritesNothing)
{
    // A fill that is not zero: a stray write would show against it, and a zero read back can only
    // come from the bounds check, not from the bytes.
    std::memset(record_->bytes, 0x5A, sizeof record_->bytes);
    const std::vector<uint8_t> before = Bytes();
    // The field would straddle the end, with two of its four bytes inside. Nothing may be written,
    // not even the part that fits.
    SetRecordInt32(*record_, kGraphRecordBytes - 2, 7);
    // Offset plus size wraps in 32 bits: 0xFFFFFFFC + 8 is 4, which a plain comparison of the sum
    // with the record's size would let through.
    SetRecordDouble(*record_, UINT32_MAX - 3, 1.0);
    // The field's 16 bytes start 4 before the end, so the text is refused as a whole instead of
    // being cut to the room left.
    SetRecordText(*record_, kGraphRecordBytes - 4, 8, u"abcdef");
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(GetRecordInt32(*record_, kGraphRecordBytes - 2), 0);
    EXPECT_EQ(GetRecordDouble(*record_, UINT32_MAX), 0.0);
}

TEST_F(GraphRecordTest, TextsAreCutAndTheRestOfTheFieldCleared)
{
    std::u16string longText(600, u'x');
    // 600 letters into a field that keeps 527 of them and a terminator.
    SetRecordText(*record_, kLabelText2Offset, kLabelTextCapacity, WideView(longText));
    EXPECT_EQ(Text(kLabelText2Offset, kLabelTextCapacity), std::u16string(527, u'x'));
    SetRecordText(*record_, kLabelText2Offset, kLabelTextCapacity, u"ab");
    EXPECT_EQ(Text(kLabelText2Offset, kLabelTextCapacity), u"ab");
    // "ab" takes bytes 0 to 3, so everything from byte 4 on must be zero; otherwise letters of the
    // longer text would remain behind the terminator and be stored with the record. ASSERT stops
    // at the first wrong byte rather than reporting hundreds.
    for (uint32_t i = 4; i < 2 * kLabelTextCapacity; ++i) ASSERT_EQ(record_->bytes[kLabelText2Offset + i], 0) << i;
}

TEST_F(GraphRecordTest, RoundTripKeepsEveryByte)
{
    MakePrepared(230);
    GraphRecord& r = *record_;
    for (uint32_t i = 0; i < kGraphGuidBytes; ++i) r.bytes[i] = static_cast<uint8_t>(0xA0 + i);
    // The slots are eight bytes each, so this is the second Y reference value.
    SetRecordDouble(r, kYReferenceValuesOffset + 8, -2.75);
    // The end agrees with the ticks: 0 + 10 x (6 - 1) = 50.
    WriteGraphAxis(r, GraphAxis::X, GraphAxisFields{0.3, 47, 10, 0, 50, 0, 6, 1, kScaleLinear});
    SetRecordText(r, kLabelText3Offset, kLabelTextCapacity, u"{\\rtf1 Y axis}");
    SetRecordText(r, kLegendEntriesOffset + 3 * kLegendEntryBytes, kLegendEntryCapacity, u"Series 3");
    SetRecordInt32(r, kLegendCountOffset, 3);
    SetRecordByte(r, kPowerOfTenLabelsOffset, 1);
    SetRecordByte(r, kLegendSymbolKindOffset, 4);
    SetRecordDouble(r, kLegendXFractionOffset, 0.25);
    // Validation mends in place, so a result of 0 shows that the bytes compared below are exactly
    // those set above.
    ASSERT_EQ(ValidateGraphRecord(r), 0u);

    std::vector<uint8_t> stored(kGraphRecordBytes);
    WriteGraphRecordBytes(r, stored.data());
    auto read = std::make_unique<GraphRecord>();
    ASSERT_TRUE(ReadGraphRecordBytes(stored.data(), kGraphRecordBytes, *read));
    EXPECT_EQ(std::memcmp(read->bytes, r.bytes, kGraphRecordBytes), 0);
    // Preparing the recalled record again changes nothing: it is current.
    PrepareGraphRecord(230, *read, true);
    EXPECT_EQ(std::memcmp(read->bytes, r.bytes, kGraphRecordBytes), 0);

    // One byte short is refused, and the target does not keep its former contents: the next check
    // expects every byte of it to be zero.
    EXPECT_FALSE(ReadGraphRecordBytes(stored.data(), kGraphRecordBytes - 1, *read));
    EXPECT_EQ(std::count(read->bytes, read->bytes + kGraphRecordBytes, 0), static_cast<long>(kGraphRecordBytes));
}

TEST_F(GraphRecordTest, NewGraphStartsFromTheRememberedDefaults)
{
    // The first value is the text size; the other four go in the same order to the flag bytes 8289
    // to 8292.
    GraphRecordDefaults defaults{1500, 1, 1, 0, 1};
    SetGraphRecordDefaults(defaults);
    MakePrepared(230);
    const GraphRecord& r = *record_;
    std::vector<uint8_t> expectedTable(DefaultStyleTables[0], DefaultStyleTables[0] + kElementStyleTableSize);
    // A prepared record does not match the default table everywhere: entries 2000 to 2099 come out
    // as zero, and for type 230 entry 165 comes out as 6.
    std::fill(expectedTable.begin() + 2000, expectedTable.begin() + 2100, 0);
    expectedTable[165] = 6;
    EXPECT_EQ(std::vector<uint8_t>(GraphStyleTable(r), GraphStyleTable(r) + kElementStyleTableSize), expectedTable);
    EXPECT_EQ(GetRecordInt32(r, kTextSizeOffset), 1500);
    EXPECT_EQ(std::vector<uint8_t>(r.bytes + 8289, r.bytes + 8293), (std::vector<uint8_t>{1, 1, 0, 1}));
    EXPECT_EQ(Text(kGraphFontOffset + kLogFontFaceOffset, 32), GetDefaultGraphFont().lfFaceName);
    // Unused slots must hold the missing value, since the zero left by clearing the record would
    // read as a reference value of 0.
    for (uint32_t slot = 0; slot < 32; ++slot)
        EXPECT_EQ(GetRecordDouble(r, kXReferenceValuesOffset + 8 * slot), kGraphMissingValue) << slot;
    EXPECT_EQ(GetRecordInt32(r, kXLabelRotationOffset), 900); // control charts label X upright
    EXPECT_EQ(GetRecordInt32(r, kVersionStampOffset), kRunningVersion);

    // A type that is not a control chart, for contrast: its X labels stay at 0, where type 230 got
    // 900.
    MakePrepared(10);
    EXPECT_EQ(GetRecordInt32(*record_, kXLabelRotationOffset), 0);
}

TEST_F(GraphRecordTest, NewGraphTypesSetTheirOwnSeriesEntries)
{
    MakePrepared(1893);
    const uint8_t* table = GraphStyleTable(*record_);
    // Type 1893 copies entry 700 into the eight entries from 708, while the same eight places in
    // the 300s and 900s become 1.
    for (uint32_t e = 708; e < 716; ++e) EXPECT_EQ(table[e], table[700]) << e;
    for (uint32_t e = 308; e < 316; ++e) EXPECT_EQ(table[e], 1) << e;
    for (uint32_t e = 908; e < 916; ++e) EXPECT_EQ(table[e], 1) << e;

    // The polar plot's series markers come in rounds of distinct values.
    DefaultStyleTables[0][500] = 3;
    // Two neighbours made equal on purpose. The first keeps its 3, so the preparation has to
    // change the second to make the round distinct.
    DefaultStyleTables[0][501] = 3;
    MakePrepared(1882);
    table = GraphStyleTable(*record_);
    EXPECT_EQ(table[500], 3);
    EXPECT_NE(table[501], 3);
}

TEST_F(GraphRecordTest, AllZeroStyleTableAndEmptyFontAreReloaded)
{
    MakePrepared();
    GraphRecord& r = *record_;
    // The record carries the current stamp, so no version upgrade runs. What is restored below
    // comes from checks that preparation makes on any recalled record.
    std::memset(GraphStyleTable(r), 0, kElementStyleTableSize);
    SetRecordText(r, kGraphFontOffset + kLogFontFaceOffset, kLogFontFaceCapacity, u"");
    SetRecordInt32(r, kTextSizeOffset, 0);
    PrepareGraphRecord(0, r, true);
    // Only the first 2000 entries are compared, because the ones after them are cleared, as entry
    // 2050 shows. Entry 165 is included here: type 0 does not get the 6 that type 230 does.
    EXPECT_EQ(std::memcmp(GraphStyleTable(r), DefaultStyleTables[0], 2000), 0);
    EXPECT_EQ(GraphStyleTable(r)[2050], 0);
    EXPECT_EQ(Text(kGraphFontOffset + kLogFontFaceOffset, 32), GetDefaultGraphFont().lfFaceName);
    EXPECT_EQ(GetRecordInt32(r, kTextSizeOffset), kDefaultGraphTextSize);
}

// A record as a version before 7211 stored it, made field by field: grid
// lines and open axes as the booleans of entries 1 and 2, the text size in
// its old unit, an axis end that older versions did not keep in step.
void MakeVersion7000Record(GraphRecord& r)
{
    std::memset(r.bytes, 0, sizeof r.bytes);
    std::memcpy(GraphStyleTable(r), DefaultStyleTables[0], kElementStyleTableSize);
    GraphStyleTable(r)[1] = 1;
    GraphStyleTable(r)[2] = 1;
    // Any value but 6, so that the upgrade's change to this entry can be seen.
    GraphStyleTable(r)[165] = 2;
    // A font with a face keeps the reload for an empty font out of the upgrade tests.
    SetRecordFont(r, kGraphFontOffset, GetDefaultGraphFont());
    SetRecordInt32(r, kTextSizeOffset, 20);
    // All five flags are set and the axis offset is then cleared again, so each flag holds the
    // opposite of what the upgrade from version 7000 must leave.
    for (uint32_t offset : {8288u, 8289u, 8290u, 8291u, 8292u}) SetRecordByte(r, offset, 1);
    SetRecordByte(r, kAxisOffsetOffset, 0);
    SetRecordDouble(r, kXReferenceValuesOffset, 4.0);
    SetRecordInt32(r, kXLabelRotationOffset, 450);
    // The stored end, 99, disagrees with the ticks, which give 0 + 10 x (6 - 1) = 50, so the
    // upgrade has something to correct.
    WriteGraphAxis(r, GraphAxis::X, GraphAxisFields{0.3, 47, 10, 0, 99, 0, 6, 1, kScaleLinear});
    // This end disagrees too, as the ticks would give 0 + 0.2 x 5 = 1, not 7. With the scale not
    // set, the upgrade must leave it alone.
    WriteGraphAxis(r, GraphAxis::Y, GraphAxisFields{0, 1, 0.2, 0, 7, 1, 6, 1, kScaleNotSet});
    SetRecordInt32(r, kVersionStampOffset, 7000);
}

TEST_F(GraphRecordTest, OldRecordIsUpgradedStepByStep)
{
    MakeVersion7000Record(*record_);
    PrepareGraphRecord(230, *record_, true);
    const GraphRecord& r = *record_;
    EXPECT_EQ(GetRecordByte(r, 8288), 0);
    EXPECT_EQ(GetRecordByte(r, 8289), 0);
    // The two booleans become two bits of entry 1, and entry 2 is left at zero.
    EXPECT_EQ(GraphStyleTable(r)[1], kFrameGridLinesBit | kFrameOpenAxesBit);
    EXPECT_EQ(GraphStyleTable(r)[2], 0);
    // The old unit is a hundred times larger: 20 x 100 = 2000.
    EXPECT_EQ(GetRecordInt32(r, kTextSizeOffset), 2000);
    // Thousands separators off, axis offset on, power-of-ten labels off.
    EXPECT_EQ(std::vector<uint8_t>(r.bytes + 8290, r.bytes + 8293), (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(GetRecordDouble(r, kXReferenceValuesOffset), kGraphMissingValue);
    EXPECT_EQ(GetRecordInt32(r, kXLabelRotationOffset), 900);
    EXPECT_EQ(GraphStyleTable(r)[165], 6);
    EXPECT_EQ(GetRecordDouble(r, kXEndOffset), 50.0); // 10 x (6 - 1) + 0
    EXPECT_EQ(GetRecordDouble(r, kYEndOffset), 7.0);  // not set: left alone
    EXPECT_EQ(GetRecordInt32(r, kVersionStampOffset), kRunningVersion);
}

TEST_F(GraphRecordTest, UpgradesStopAtTheirVersions)
{
    struct Case {
        int32_t stamp;
        int32_t textSize;        // stored 20
        uint8_t thousands;       // stored 1
        int32_t rotation;        // stored 450; type 140 is not one of the upright ones
        uint8_t hiddenOfType140; // stored 0
    };
    // The stamps come in pairs on both sides of a limit. Text size is converted below 9740,
    // rotation reset below 11230, the legend hidden below 12400 and thousands separators cleared
    // below 150510. Stamp 11229, for example, keeps text size 20 but still gets rotation 0, a
    // hidden legend and no separators.
    const Case cases[] = {
        {9739, 2000, 0, 0, 1},    {9740, 20, 0, 0, 1},    {11229, 20, 0, 0, 1},    {11230, 20, 0, 450, 1},
        {12399, 20, 0, 450, 1},   {12400, 20, 0, 450, 0}, {150509, 20, 0, 450, 0}, {150510, 20, 1, 450, 0},
    };
    for (const Case& c : cases) {
        // Built afresh for each stamp, because the preparation upgrades the record in place and
        // stamps it with the running version.
        MakeVersion7000Record(*record_);
        SetRecordInt32(*record_, kVersionStampOffset, c.stamp);
        PrepareGraphRecord(140, *record_, true);
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(GetRecordInt32(*record_, kTextSizeOffset), c.textSize);
        EXPECT_EQ(GetRecordByte(*record_, kThousandsSeparatorsOffset), c.thousands);
        EXPECT_EQ(GetRecordInt32(*record_, kXLabelRotationOffset), c.rotation);
        EXPECT_EQ(GetRecordByte(*record_, kLegendHiddenOffset), c.hiddenOfType140);
    }
}

TEST_F(GraphRecordTest, StampFromANewerProgramGetsNoUpgradeAndKeepsIt)
{
    // Below, equal to and above the running version; the record holds what
    // a 15.5 program and later write, which the upgrades for older stamps
    // would overwrite.
    struct Case {
        int32_t stamp;
        uint8_t thousands;
        int32_t stampAfter;
    };
    // 150000 lies below the 150510 limit of the separators, so that one upgrade still applies to
    // it. INT32_MAX checks the far end of the stamp's range.
    const Case cases[] = {
        {150000, 0, kRunningVersion},
        {kRunningVersion, 1, kRunningVersion},
        {kRunningVersion + 1, 1, kRunningVersion + 1},
        {INT32_MAX, 1, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        MakePrepared(230);
        GraphRecord& r = *record_;
        SetRecordByte(r, kThousandsSeparatorsOffset, 1);
        SetRecordDouble(r, kXReferenceValuesOffset, 4.0);
        SetRecordInt32(r, kXLabelRotationOffset, 450);
        SetRecordInt32(r, kVersionStampOffset, c.stamp);
        // Taken after the stamp is set, so the comparison below covers the stamp as well.
        const std::vector<uint8_t> before = Bytes();
        PrepareGraphRecord(230, r, true);
        EXPECT_EQ(GetRecordByte(r, kThousandsSeparatorsOffset), c.thousands);
        EXPECT_EQ(GetRecordInt32(r, kVersionStampOffset), c.stampAfter);
        // This value and the rotation survive even stamp 150000, because the steps that reset them
        // belong to older stamps.
        EXPECT_EQ(GetRecordDouble(r, kXReferenceValuesOffset), 4.0);
        EXPECT_EQ(GetRecordInt32(r, kXLabelRotationOffset), 450);
        // From the running version upwards not one byte may change. Stamp 150000 is left out
        // because its separators and its stamp do change.
        if (c.stamp >= kRunningVersion) {
            EXPECT_EQ(Bytes(), before);
        }
    }
}

// --- Validation ---------------------------------------------------------------

TEST_F(GraphRecordTest, SoundRecordNeedsNoRepair)
{
    MakePrepared(230);
    const std::vector<uint8_t> before = Bytes();
    EXPECT_EQ(ValidateGraphRecord(*record_), 0u);
    EXPECT_EQ(Bytes(), before);
}

TEST_F(GraphRecordTest, HostileFieldsAreMended)
{
    // One row spoils one record and names the field to look at afterwards. The repair bits are
    // compared for equality, so a repair nobody asked for fails the row as well.
    struct Case {
        const char* name;
        void (*spoil)(GraphRecord&);
        uint32_t offset; // the i32 or byte that must come back
        bool isByte;
        int32_t expected;
        uint32_t repair;
    };
    // Values are either brought to the nearest limit, as 30 entries become 24, or reset to a
    // default, as rotation 451 becomes 0. A negative count means a reversed legend: -5 becomes 5
    // with the reversed flag set. INT32_MIN has no positive counterpart in 32 bits and ends at 24.
    // A step that is not a number costs the axis its ticks and reports two repairs.
    const Case cases[] = {
        {"count over 24", [](GraphRecord& r) { SetRecordInt32(r, kLegendCountOffset, 30); }, kLegendCountOffset,
         false, 24, kRepairedLegendCount},
        {"negative count", [](GraphRecord& r) { SetRecordInt32(r, kLegendCountOffset, -5); }, kLegendCountOffset,
         false, 5, kRepairedLegendCount},
        {"negative count reverses", [](GraphRecord& r) { SetRecordInt32(r, kLegendCountOffset, -5); },
         kLegendReversedOffset, true, 1, kRepairedLegendCount},
        {"most negative count", [](GraphRecord& r) { SetRecordInt32(r, kLegendCountOffset, INT32_MIN); },
         kLegendCountOffset, false, 24, kRepairedLegendCount},
        {"scale kind", [](GraphRecord& r) { SetRecordInt32(r, kXScaleKindOffset, 3); }, kXScaleKindOffset, false,
         kScaleNotSet, kRepairedEnum},
        {"placement", [](GraphRecord& r) { SetRecordByte(r, kLegendPlacementOffset, 5); }, kLegendPlacementOffset,
         true, 0, kRepairedEnum},
        {"anchor", [](GraphRecord& r) { SetRecordByte(r, kLegendAnchorOffset, 200); }, kLegendAnchorOffset, true, 4,
         kRepairedEnum},
        {"symbol kind", [](GraphRecord& r) { SetRecordByte(r, kLegendSymbolKindOffset, 9); },
         kLegendSymbolKindOffset, true, 0, kRepairedEnum},
        {"rotation", [](GraphRecord& r) { SetRecordInt32(r, kXLabelRotationOffset, 451); }, kXLabelRotationOffset,
         false, 0, kRepairedEnum},
        {"slider kind", [](GraphRecord& r) { SetRecordInt32(r, kSliderKindOffset, -1); }, kSliderKindOffset, false,
         0, kRepairedEnum},
        {"slider value", [](GraphRecord& r) {
             // Kind 1 is written along with the value; the value of 500 then comes back as 100.
             SetRecordInt32(r, kSliderKindOffset, 1);
             SetRecordInt32(r, kSliderValueOffset, 500);
         },
         kSliderValueOffset, false, 100, kRepairedEnum},
        {"negative text size", [](GraphRecord& r) { SetRecordInt32(r, kTextSizeOffset, -3); }, kTextSizeOffset,
         false, kDefaultGraphTextSize, kRepairedSizeCode},
        {"negative box size", [](GraphRecord& r) { SetRecordInt32(r, kLegendTextSizeOffset, -1); },
         kLegendTextSizeOffset, false, 0, kRepairedSizeCode},
        {"decimals over 15", [](GraphRecord& r) { SetRecordInt32(r, kYDecimalsOffset, 16); }, kYDecimalsOffset,
         false, 15, kRepairedDecimals},
        {"negative decimals", [](GraphRecord& r) { SetRecordInt32(r, kXDecimalsOffset, -1); }, kXDecimalsOffset,
         false, 0, kRepairedDecimals},
        {"tick count over 1,000", [](GraphRecord& r) { SetRecordInt32(r, kXTickCountOffset, 1001); },
         kXTickCountOffset, false, 0, kRepairedXTickCount},
        {"negative tick count", [](GraphRecord& r) { SetRecordInt32(r, kYTickCountOffset, -6); }, kYTickCountOffset,
         false, 0, kRepairedYTickCount},
        {"tick step not a number", [](GraphRecord& r) { SetRecordDouble(r, kYStepOffset, std::nan("")); },
         kYTickCountOffset, false, 0, kRepairedYTickCount | kRepairedNumber},
        {"unterminated label", [](GraphRecord& r) {
             // Only the low byte of each unit is written, which makes every unit a letter and
             // leaves no terminator. The mend must zero the last unit, at 2 x (capacity - 1).
             for (uint32_t i = 0; i < kLabelTextCapacity; ++i) SetRecordByte(r, kLabelText1Offset + 2 * i, 'A');
         },
         kLabelText1Offset + 2 * (kLabelTextCapacity - 1), true, 0, kRepairedText},
        {"unterminated box entry", [](GraphRecord& r) {
             // Entry 24 is the highest that the limit on the count allows. Its 96 bytes are all
             // set to 1, so the last unit, at byte 94, has to become the terminator.
             for (uint32_t i = 0; i < kLegendEntryBytes; ++i) SetRecordByte(r, kLegendEntriesOffset + 96 * 24 + i, 1);
         },
         kLegendEntriesOffset + 96 * 24 + 94, true, 0, kRepairedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakePrepared(230);
        // Both axes get sound ticks, 0 + 0.2 x 5 = 1, so the only repair bits are those of the
        // spoiled field. The count of 6 also gives the row with the bad step a count to lose.
        WriteGraphAxis(*record_, GraphAxis::X, GraphAxisFields{0, 1, 0.2, 0, 1, 1, 6, 1, kScaleLinear});
        WriteGraphAxis(*record_, GraphAxis::Y, GraphAxisFields{0, 1, 0.2, 0, 1, 1, 6, 1, kScaleLinear});
        // Spoiled after the axes are written, since writing them would overwrite a spoiled axis
        // field.
        c.spoil(*record_);
        EXPECT_EQ(ValidateGraphRecord(*record_), c.repair);
        EXPECT_EQ(c.isByte ? GetRecordByte(*record_, c.offset) : GetRecordInt32(*record_, c.offset), c.expected);
        // A second pass finds nothing, so no mended value is itself out of range.
        EXPECT_EQ(ValidateGraphRecord(*record_), 0u); // mended for good
    }
}

TEST_F(GraphRecordTest, TickCountsAtTheLimitsAreKept)
{
    for (int32_t count : {1, 1000}) {
        MakePrepared();
        // With 1000 ticks the end fits: 0 + 0.001 x 999 = 0.999. With 1 tick it does not, yet the
        // record passes: validation does not hold the end against the count.
        WriteGraphAxis(*record_, GraphAxis::X, GraphAxisFields{0, 1, 0.001, 0, 0.999, 3, count, 1, kScaleLinear});
        EXPECT_EQ(ValidateGraphRecord(*record_), 0u) << count;
        EXPECT_EQ(GetRecordInt32(*record_, kXTickCountOffset), count);
    }
    // The nearest counts outside the range on either side.
    EXPECT_FALSE(IsUsableTickCount(0));
    EXPECT_FALSE(IsUsableTickCount(1001));
}

TEST_F(GraphRecordTest, OldAxisWithAnOverflowingEndHasNoTicks)
{
    MakeVersion7000Record(*record_);
    // The upgrade works the end out from the ticks, and 1e308 x 899 is beyond the largest double,
    // about 1.8e308. The old stamp is needed for that step to run at all.
    WriteGraphAxis(*record_, GraphAxis::X, GraphAxisFields{0, 1, 1e308, 0, 1, 0, 900, 1, kScaleLinear});
    PrepareGraphRecord(0, *record_, true);
    EXPECT_EQ(GetRecordInt32(*record_, kXTickCountOffset), 0);
    // The preparation has already dropped the ticks, so validation has nothing left to mend.
    EXPECT_EQ(ValidateGraphRecord(*record_), 0u);
}

} // namespace
