// The main program's random numbers: the seed from the clock, the uniform
// sequence after a seed, and the ranges of the integer routines.
#include <gtest/gtest.h>

#include <random>

#include "app/formula/random_numbers.h"
#include "platform/core.h"
#include "platform/testing.h"

namespace {

TEST(MakeRandomSeedTest, ClockValuesWorkedOutStepByStep)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 16;
    t.wHour = 10;
    t.wMinute = 20;
    t.wSecond = 30;
    t.wMilliseconds = 456;
    // 37230456 ms since midnight; x16 = 595687296; x12 = 2853280256 (mod 2^32);
    // x2026 = 4014785536; x1000 = 3286081536; x7 = 1527734272; the process id 0
    // counts as 1; x9821+1 = 1557520385; x9821+1 = 2029160030.
    EXPECT_EQ(MakeRandomSeedFrom(t, 1000, 7, 0), 2029160030u);
    // Midnight makes every product 0: 0 x9821+1 = 1, 1 x9821+1 = 9822.
    SYSTEMTIME midnight{};
    midnight.wYear = 2026;
    midnight.wMonth = 1;
    midnight.wDay = 1;
    EXPECT_EQ(MakeRandomSeedFrom(midnight, 0, 0, 0), 9822u);
}

TEST(MakeRandomSeedTest, ReadsTheClockTheThreadAndTheProcess)
{
    QvSetTestClock(123456, nullptr);
    SYSTEMTIME local{};
    GetLocalTime(&local);
    const uint32_t expected =
        MakeRandomSeedFrom(local, 123456, GetCurrentThreadId(), GetCurrentProcessId());
    // The wall clock keeps running; a second boundary between the two reads
    // is the only way the seeds differ.
    const uint32_t seed = MakeRandomSeed();
    SYSTEMTIME after{};
    GetLocalTime(&after);
    QvReleaseTestClock();
    if (after.wMilliseconds == local.wMilliseconds && after.wSecond == local.wSecond) {
        EXPECT_EQ(seed, expected);
    }
}

TEST(RandomUniformTest, SequenceOfTheTwisterAfterASeed)
{
    for (uint32_t seed : {1u, 978u, 4294967295u}) {
        SeedRandom(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 1000; ++i) {
            const double expected = (reference() % 4294967294u) / 4294967294.0;
            ASSERT_EQ(RandomUniform(), expected) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(RandomUniformTest, SeedZeroTakesAFreshSeed)
{
    SeedRandom(0);
    const double u = RandomUniform();
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
}

TEST(RandomIntegersTest, Ranges)
{
    SeedRandom(12345);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(RandomInt(1), 0u);
        EXPECT_LT(RandomInt(10), 10u);
        EXPECT_EQ(RandomIntBetween(3, 3), 3);
        const int32_t die = RandomIntBetween(1, 6);
        EXPECT_GE(die, 1);
        EXPECT_LE(die, 6);
        const int32_t negative = RandomIntBetween(-5, -2);
        EXPECT_GE(negative, -5);
        EXPECT_LE(negative, -2);
        const uint32_t card = RandomOneToN(6);
        EXPECT_GE(card, 1u);
        EXPECT_LE(card, 6u);
    }
    // n = 0 reaches the library with nothing to divide by: it answers 0.
    EXPECT_EQ(RandomOneToN(0), 1u);
    EXPECT_EQ(RandomOneToN(1), 1u);
}

double LargestUniform() { return 4294967293.0 / 4294967294.0; }
double SmallestUniform() { return 0.0; }

TEST(RandomIntegersTest, ExtremesOfTheUniform)
{
    SetUniformSourceForTesting(LargestUniform);
    EXPECT_LT(RandomUniform(), 1.0);
    EXPECT_EQ(RandomInt(0), 4294967294u);
    EXPECT_EQ(RandomInt(10), 9u);
    EXPECT_EQ(RandomIntBetween(1, 6), 6);
    EXPECT_EQ(RandomIntBetween(-2147483647 - 1, 2147483646), 2147483646);
    SetUniformSourceForTesting(SmallestUniform);
    EXPECT_EQ(RandomInt(0), 0u);
    EXPECT_EQ(RandomIntBetween(-7, 7), -7);
    SetUniformSourceForTesting(nullptr);
}

TEST(AngleConversionTest, Constants)
{
    EXPECT_EQ(DegreesToRadians(180), 180 * 0.017453292519943295);
    EXPECT_NEAR(DegreesToRadians(180), 3.141592653589793, 1e-15);
    EXPECT_NEAR(RadiansToDegrees(3.141592653589793), 180, 1e-12);
    EXPECT_EQ(RadiansToDegrees(1), 57.29577951308232);
}

}  // namespace
