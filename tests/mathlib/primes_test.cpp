// The prime functions through the exports.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "mathlib/primes.h"

namespace {

// Checks IsPrime, IsPrimeR, NextPrime and RandomPrime against answers found by other means: a
// sieve to 10^7, trial division and a listed run of primes just below 10^12. The random-prime test
// judges its draws with IsPrime, so its verdict rests on the IsPrime tests. The functions on
// doubles also answer through an output argument, which the table loops preset to a value that no
// row accepts, so that a missed write shows.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Serves as the independent answer for odd samples. With 2 handled first, the loop tries odd
// divisors up to the square root: for 9 it tests d = 3, since 3 * 3 <= 9, and rejects it. Near
// 10^12 that is about 500,000 divisions, which limits how many samples the caller can afford.
bool TrialDivision(uint64_t n)
{
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (uint64_t d = 3; d * d <= n; d += 2) {
        if (n % d == 0) return false;
    }
    return true;
}

// The numbers to 10^7 in four shards, so that each stays short.
class IsPrimeSieveTest : public testing::TestWithParam<uint32_t> {};

// Each shard sieves from 0 up to its own last number, because composites in its range have small
// factors, and then compares its own range alone. Shard 1 sieves to 5,000,000 and compares
// 2,500,000 to 5,000,000.
TEST_P(IsPrimeSieveTest, AgreesWithASieveToTenMillion)
{
    const uint32_t limit = 10000000, shard = limit / 4;
    // Both ends are included, so neighbouring shards share a boundary number and the last one
    // reaches 10,000,000 itself.
    const uint32_t first = GetParam() * shard, last = first + shard;  // [first, last]
    std::vector<bool> composite(last + 1, false);
    composite[0] = composite[1] = true;
    for (uint64_t i = 2; i * i <= last; ++i) {
        if (composite[i]) continue;
        // Starting at i * i is enough: a smaller multiple of i has a smaller prime factor and is
        // already marked.
        for (uint64_t m = i * i; m <= last; m += i) composite[m] = true;
    }
    for (uint32_t n = first; n <= last; ++n) {
        ASSERT_EQ(IsPrime(n), composite[n] ? 0 : 1) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, IsPrimeSieveTest, testing::Values(0u, 1u, 2u, 3u));

TEST(IsPrimeTest, AgreesWithTrialDivisionBelowTenToTheTwelve)
{
    // The fixed engine seed keeps the samples the same from run to run with one standard library.
    std::mt19937_64 random(12);
    std::uniform_int_distribution<uint64_t> below(1, 999999999999ull);
    for (int i = 0; i < 400; ++i) {
        // Setting the low bit skips the trivial even numbers. The upper bound is odd, so the
        // result stays within it.
        const uint64_t n = below(random) | 1;
        ASSERT_EQ(IsPrime(n), TrialDivision(n) ? 1 : 0) << n;
    }
}

TEST(IsPrimeTest, AgreesWithFactorNearTenToTheTwelve)
{
    // The primes among 999999999000..999999999999 by coreutils factor.
    const uint64_t primes[] = {999999999091ull, 999999999101ull, 999999999133ull, 999999999143ull, 999999999161ull, 999999999247ull, 999999999253ull, 999999999269ull, 999999999277ull, 999999999287ull, 999999999293ull, 999999999301ull, 999999999331ull, 999999999359ull, 999999999391ull, 999999999457ull, 999999999497ull, 999999999517ull, 999999999529ull, 999999999571ull, 999999999577ull, 999999999589ull, 999999999599ull, 999999999611ull, 999999999617ull, 999999999673ull, 999999999697ull, 999999999707ull, 999999999767ull, 999999999847ull, 999999999857ull, 999999999863ull, 999999999877ull, 999999999899ull, 999999999937ull, 999999999959ull, 999999999961ull, 999999999989ull, };
    // next is the first listed prime not yet met. The list must ascend, as n does, for the two to
    // stay in step.
    size_t next = 0;
    for (uint64_t n = 999999999000ull; n <= 999999999999ull; ++n) {
        const bool listed = next < std::size(primes) && primes[next] == n;
        if (listed) ++next;
        ASSERT_EQ(IsPrime(n), listed ? 1 : 0) << n;
    }
    // An entry that is out of order or outside the range would hold next back, and this catches
    // it.
    EXPECT_EQ(next, std::size(primes));
}

TEST(IsPrimeTest, EdgeCases)
{
    // The square of 3162557 has no divisor above 1 smaller than 3162557 itself, so a division
    // search that ends one candidate early would call it prime.
    const struct {
        uint64_t n;
        int expected;
    } rows[] = {
        {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0},
        {3162557, 1},                       // largest table prime, by division
        {3162539, 1},                       // the table's last looked-up prime
        {3162559, 0},                       // 311 * 10169
        {999999999989ull, 1},
        {3162557ull * 3162557ull, 0},
        {10000000000037ull, 1},             // factor: prime, below the exact limit
        {18446744073709551615ull, 0},       // 3 * 5 * 17 * ...
    };
    for (const auto& r : rows) EXPECT_EQ(IsPrime(r.n), r.expected) << r.n;
}

TEST(IsPrimeRTest, IntegersOnlyBelowTheLimit)
{
    // ok tells "not prime" from "no answer": 9 gives 0 with ok 1, while 1e12 gives 0 with ok 0.
    // Minus infinity still has an answer, as it lies below 2.
    const struct {
        double x;
        int expected;
        unsigned char ok;
    } rows[] = {
        {7.5, 0, 1}, {1e12, 0, 0}, {2, 1, 1}, {7, 1, 1}, {9, 0, 1},
        {1, 0, 1}, {-7, 0, 1}, {0, 0, 1},
        {7 + 4 * 8.881784197001252e-16, 1, 1},  // 4 units above 7 count as 7
        {7 - 8.881784197001252e-16, 0, 1},      // just below does not
        {999999999989.0, 1, 1},
        {kNaN, 0, 0}, {kInf, 0, 0}, {-kInf, 0, 1},
    };
    for (const auto& r : rows) {
        unsigned char ok = 9;
        EXPECT_EQ(IsPrimeR(r.x, &ok), r.expected) << r.x;
        EXPECT_EQ(ok, r.ok) << r.x;
    }
}

TEST(NextPrimeTest, SmallestPrimeAbove)
{
    // The answer is strictly above x, so 3 gives 5. From 999999999989 no prime is left below
    // 10^12, and the result is 0 with ok 0.
    const struct {
        double x, expected;
        unsigned char ok;
    } rows[] = {
        {7, 11, 1}, {-5, 2, 1}, {2.5, 3, 1}, {2, 3, 1}, {1.99, 2, 1}, {3, 5, 1},
        {8, 11, 1}, {3162539, 3162557, 1},
        {999999999988.0, 999999999989.0, 1}, {999999999989.0, 0, 0},
        {kNaN, 0, 0}, {kInf, 0, 0}, {-kInf, 2, 1},
    };
    for (const auto& r : rows) {
        unsigned char ok = 9;
        EXPECT_EQ(NextPrime(r.x, &ok), r.expected) << r.x;
        EXPECT_EQ(ok, r.ok) << r.x;
    }
}

TEST(RandomPrimeTest, PrimeInRangeOrFailure)
{
    double p = 0;
    // No prime lies in 24..28. Failure is reported by the return value 0 together with p = 1.
    EXPECT_EQ(RandomPrime(24, 28, &p), 0);
    EXPECT_EQ(p, 1.0);
    EXPECT_EQ(RandomPrime(13, 13, &p), 1);
    EXPECT_EQ(p, 13);
    p = 0;
    // The range is full of primes, yet an upper bound of 10^12 itself is refused.
    EXPECT_EQ(RandomPrime(0, 1e12, &p), 0);
    EXPECT_EQ(p, 1.0);
    const struct {
        double lo, hi;
    } failures[] = {{kNaN, 10}, {2, kNaN}, {2, kInf}, {2, -5}, {kInf, kInf}, {30, 20},
                    {1e300, 1e301}, {-kInf, -1}};
    for (const auto& f : failures) {
        p = 0;
        EXPECT_EQ(RandomPrime(f.lo, f.hi, &p), 0) << f.lo << " " << f.hi;
        EXPECT_EQ(p, 1.0);
    }
    // A negative or infinitely low bound counts as 2.
    EXPECT_EQ(RandomPrime(-kInf, 2, &p), 1);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(RandomPrime(-100, 2.5, &p), 1);
    EXPECT_EQ(p, 2);

    // The range 90..97 holds the single prime 97, so each of its draws must return the upper end.
    const struct {
        double lo, hi;
    } ranges[] = {{2, 100}, {90, 97}, {1000, 1100}, {1e6, 1e6 + 1000}, {999999999000.0, 999999999999.0},
                  {0, 50000}, {3, 5}};
    for (const auto& r : ranges) {
        for (int i = 0; i < 200; ++i) {
            p = 0;
            ASSERT_EQ(RandomPrime(r.lo, r.hi, &p), 1) << r.lo;
            ASSERT_GE(p, r.lo);
            ASSERT_LE(p, r.hi);
            // p is a whole number far below 2^53, so the cast loses nothing.
            ASSERT_EQ(IsPrime(static_cast<uint64_t>(p)), 1) << p;
        }
    }
}

}  // namespace
