// Old graph style tables: each fixture is a small table of hand-set bytes,
// and every expected byte of the current table was worked out by hand
// from the upgrade steps and the copy list (the comment beside it says
// from where).
#include "app/shell/old_style_table.h"

#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace {

constexpr uint8_t kUntouched = 0xEE;

struct Tables
{
    uint8_t old[kOldStyleTableSize] = {};
    uint8_t current[kElementStyleTableSize];
    Tables(std::initializer_list<std::pair<uint32_t, uint8_t>> bytes)
    {
        std::memset(current, kUntouched, sizeof(current));
        for (const auto& [at, value] : bytes)
            old[at] = value;
    }
};

using Expected = std::initializer_list<std::pair<uint32_t, uint8_t>>;

void ExpectCurrent(const Tables& t, Expected bytes)
{
    for (const auto& [at, value] : bytes)
        EXPECT_EQ(t.current[at], value) << "current byte " << at;
}

// A table of version 25 gets only the last step (the 16-bit value at 940
// becomes 0) and the check of byte 134, then the copies.
TEST(OldStyleTable, Version25GetsOnlyTheLastStepAndIsCopied)
{
    Tables t{{112, 25},   {1, 0x11},   {134, 3},         {935, 0x5A},      {936, 0x5B},
             {940, 0x77}, {941, 0x66}, {261 + 13, 0xA1}, {931 + 13, 0xB2}, {689 + 13, 0xC3}};
    ASSERT_TRUE(ConvertOldStyleTable(t.old, t.current));
    EXPECT_EQ(t.old[112], 26);
    EXPECT_EQ(t.old[940], 0);
    EXPECT_EQ(t.old[941], 0);
    ExpectCurrent(t, {
                         {4, 26},   // [112], the version
                         {1, 0x11}, // [1]
                         {5, 0},    // the constant
                         {72, 3},   // [134], 4 or less stays
                         {121, 0x5A},
                         {132, 0x5B}, // [935], [936]
                         {280, 0},
                         {281, 0}, // [940], [941] after the step
                         {208, 0}, // [227]: the version-24 step did not run
                         {255, 0}, // [683]: nor the version-14 step
                         {266, 0}, // [786]: nor the version-19 step
                         // Bytes no copy reaches keep what they held.
                         {0, kUntouched},
                         {2, kUntouched},
                         {3, kUntouched},
                         {282, kUntouched},
                         {299, kUntouched},
                         {2600, kUntouched},
                         {3000, kUntouched},
                     });
}

// The current arrays have 100 entries, the old ones 32: entry s takes old
// entry s mod 32, so series 13, 45 and 77 all take entry 13.
TEST(OldStyleTable, Series45TakesEntry13OfEachOldArray)
{
    Tables t{{112, 25}, {261 + 13, 0xA1}, {931 + 13, 0xB2}, {689 + 13, 0xC3}, {20 + 13, 0xD4}};
    ASSERT_TRUE(ConvertOldStyleTable(t.old, t.current));
    ExpectCurrent(t, {
                         {300 + 13, 0xA1},
                         {300 + 45, 0xA1},
                         {300 + 77, 0xA1},
                         {300 + 14, 0},
                         {2500 + 45, 0xB2},
                         {1700 + 45, 0xC3},
                         {800 + 45, 0xD4},
                         {800 + 46, 0},
                         {399, 0}, // series 99 takes entry 3
                     });
}

// Byte 134 above 4 becomes 0 at every version before the copies (current
// byte 72); a version-22 table also gets the steps 23 to 26.
TEST(OldStyleTable, Version22WithByte134At7ZeroesCurrentByte72)
{
    Tables t{{112, 22}, {134, 7}, {196, 0x21}, {198, 0x22}, {149, 0x23}};
    ASSERT_TRUE(ConvertOldStyleTable(t.old, t.current));
    ExpectCurrent(t, {
                         {72, 0},
                         {4, 26},
                         {277, 0x21},
                         {278, 0x22}, // [933] := [196], [934] := [198]
                         {208, 3},    // [227] := 3
                         {121, 0x23}, // [935] := [149]
                         {132, 0x00},
                         {143, 0x03}, // 768 at 936
                         {280, 0},
                         {281, 0},
                         {164, 0x21},
                         {166, 0x22},
                         {96, 0x23}, // the sources themselves
                         // 933 to 937 are entries 2 to 6 of the old array at 931.
                         {2502, 0x21},
                         {2534, 0x21},
                         {2503, 0x22},
                         {2504, 0x23},
                         {2505, 0},
                         {2506, 3},
                         {76, 0}, // [795]: the version-20 step did not run
                     });
}

// The oldest readable table goes through every step. From a table with
// nothing but its version: step 7 sets 90..97 to 2, which step 8 spreads
// into the colour series at 261, and step 22 copies those to 899.
TEST(OldStyleTable, Version6GoesThroughEveryStep)
{
    Tables t{{112, 6}};
    ASSERT_TRUE(ConvertOldStyleTable(t.old, t.current));
    EXPECT_EQ(t.old[112], 26);
    ExpectCurrent(t, {
                         {4, 26},   {17, 0x0B}, {175, 0x0E}, // 3595 at 256
                         {22, 4},                            // [106] := 4
                         {241, 2},  {242, 4},  // [249] := [106] halved, [250] := [106]
                         {33, 2},   {38, 3},   // [103] := 2, [104] := 3
                         {47, 2},              // [115] := [103]
                         {16, 4},              // [120] := 4
                         {28, 3},              // [192] := 3
                         {165, 6},             // [197] := 6 at version 16
                         {208, 3},             // [227] := 2, then 3 at version 24
                         {254, 2},  {255, 2},  // [682], [683]
                         {260, 2},             // [686] := [261]
                         {266, 2},  {267, 2},  // 514 at 786
                         {75, 0},   {77, 2},   // [794..796] := [133..135] = 0, 0, 2
                         {272, 2},  {275, 2},  // [799], [802] := [261]
                         {143, 3},             // 768 at 936
                         {300, 2},  {399, 2},  // [261 + k] = 2
                         {2400, 2}, {2499, 2}, // [899 + k] := [261 + k]
                         {2500, 0},
                     });
}

// A version the upgrade cannot read, or a table of zeros, is replaced by
// the built-in colour scheme: the answer is false and the old table is
// left as it was.
TEST(OldStyleTable, UnreadableTablesFallBackAndStayAsTheyWere)
{
    for (uint8_t version : {uint8_t{0}, uint8_t{5}, uint8_t{26}, uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(version));
        Tables t{{112, version}, {134, 7}, {261, 0xA1}};
        if (version == 0) t = Tables{};
        uint8_t before[kOldStyleTableSize];
        std::memcpy(before, t.old, sizeof(before));
        EXPECT_FALSE(UpgradeOldStyleTable(t.old));
        EXPECT_FALSE(ConvertOldStyleTable(t.old, t.current));
        EXPECT_EQ(std::memcmp(before, t.old, sizeof(before)), 0);
        // The table falls back to the built-in colour scheme on white.
        EXPECT_EQ(t.current[300], 3);
        EXPECT_EQ(t.current[4], 28);
    }
}

TEST(OldStyleTable, TheUpgradeAloneLeavesVersion26)
{
    for (uint8_t version = kOldestReadableStyleVersion; version <= kNewestReadableStyleVersion;
         ++version) {
        Tables t{{112, version}};
        EXPECT_TRUE(UpgradeOldStyleTable(t.old)) << static_cast<int>(version);
        EXPECT_EQ(t.old[112], kLastOldStyleVersion);
        EXPECT_FALSE(UpgradeOldStyleTable(t.old)) << "a table of version 26 is not upgraded again";
    }
}

} // namespace
