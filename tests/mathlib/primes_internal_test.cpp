// The prime table's layout and the random prime's persistent state.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "mathlib/primes.h"

namespace {

TEST(PrimeTableTest, BlocksOfTheOddPrimes)
{
    // The table starts at 3, so 2 is not in it and has to be handled apart from it.
    EXPECT_EQ(PrimeTableEntry(0, 0), 3u);
    EXPECT_EQ(PrimeTableEntry(0, 1), 5u);
    EXPECT_EQ(PrimeTableEntry(0, 2), 7u);
    EXPECT_EQ(PrimeTableEntry(0, 3), 11u);
    EXPECT_EQ(PrimeBlockStart(1), 3557u);
    EXPECT_EQ(PrimeBlockStart(2), 7873u);
    EXPECT_EQ(PrimeBlockStart(458), 3154729u);
    EXPECT_EQ(PrimeTableEntry(458, 494), 3162539u);
    EXPECT_EQ(PrimeTableEntry(458, 495), 3162557u);
    // Rising entries within each block, and from the last entry of one block to the start of the
    // next, together make the whole table strictly increasing, without duplicates.
    for (int b = 0; b < kPrimeBlocks; ++b) {
        for (int i = 1; i < kPrimesPerBlock; ++i) {
            ASSERT_LT(PrimeTableEntry(b, i - 1), PrimeTableEntry(b, i));
        }
        if (b > 0) { ASSERT_LT(PrimeTableEntry(b - 1, kPrimesPerBlock - 1), PrimeBlockStart(b)); }
    }
}

TEST(RandomPrimeStateTest, SameCallsSamePrimesInEveryRun)
{
    auto run = [] {
        // The generator keeps its state between calls. Without this reset the second run would
        // carry on where the first one stopped and give other primes.
        ResetRandomPrimeForTesting();
        std::vector<double> out;
        for (int i = 0; i < 50; ++i) {
            double p;
            RandomPrime(2, 100000, &p);
            out.push_back(p);
        }
        return out;
    };
    const std::vector<double> first = run();
    EXPECT_EQ(run(), first);
    // The first start point: state 214013 + 2531011 = 2745024, whose bits
    // 16 to 30 give 41; 2 + 41 mod 99999 = 43, a prime.
    EXPECT_EQ(first[0], 43);
}

}  // namespace
