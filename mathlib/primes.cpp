// Primes. The table holds the 227,664 odd primes from 3 to 3,162,557 in 459
// blocks of 496, made once by a sieve of Eratosthenes; a number up to the
// table's end is looked up in its block, a larger one tried by division by
// the table's primes (exact below 3,162,556^2, about 1.0e13).
#include "mathlib/primes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "mathlib/elementary.h"

namespace {

constexpr uint32_t kLargestTablePrime = 3162557;
constexpr uint32_t kSecondLargestTablePrime = 3162539;
constexpr int kTableSize = kPrimeBlocks * kPrimesPerBlock;  // 227,664
// Above these the answers would need primes beyond the table.
constexpr double kRealLimit = 1e12;
constexpr double kLargestPrimeBelowLimit = 999999999989.0;
constexpr uint64_t kRangeLimit = 1000000000000ull;

const std::vector<uint32_t>& Table()
{
    static const std::vector<uint32_t> table = [] {
        std::vector<bool> composite(kLargestTablePrime + 1, false);
        std::vector<uint32_t> primes;
        primes.reserve(kTableSize);
        for (uint32_t i = 3; i <= kLargestTablePrime; i += 2) {
            if (composite[i]) continue;
            primes.push_back(i);
            for (uint64_t m = static_cast<uint64_t>(i) * i; m <= kLargestTablePrime; m += 2 * i) {
                composite[m] = true;
            }
        }
        return primes;
    }();
    return table;
}

// The 15-bit linear congruential generator of the random start points, and
// the walking direction; both persist between calls.
uint32_t lcgState = 1;
bool walkUp = true;

uint32_t NextRandom15()
{
    lcgState = 214013u * lcgState + 2531011u;
    return (lcgState >> 16) & 0x7fffu;
}

}  // namespace

uint32_t PrimeBlockStart(int b) { return Table()[static_cast<size_t>(b) * kPrimesPerBlock]; }

uint32_t PrimeTableEntry(int b, int i)
{
    return Table()[static_cast<size_t>(b) * kPrimesPerBlock + i];
}

int IsPrime(uint64_t n)
{
    if (n <= 1) return 0;
    if (n == 2) return 1;
    if (n % 2 == 0) return 0;
    const std::vector<uint32_t>& table = Table();
    if (n <= kSecondLargestTablePrime) {
        // The block whose first prime is the largest not above n, then n
        // among its primes; both sorted, so searched by halving.
        int low = 0, high = kPrimeBlocks - 1;
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            if (PrimeBlockStart(middle) <= n) low = middle;
            else high = middle - 1;
        }
        const uint32_t* block = table.data() + static_cast<size_t>(low) * kPrimesPerBlock;
        return std::binary_search(block, block + kPrimesPerBlock, static_cast<uint32_t>(n)) ? 1 : 0;
    }
    const uint64_t s = static_cast<uint64_t>(std::sqrt(static_cast<double>(n))) + 1;
    for (uint32_t p : table) {
        if (p > s) return 1;
        if (n % p == 0) return 0;
    }
    return 0;
}

int IsPrimeR(double x, unsigned char* ok)
{
    *ok = 1;
    if (std::isnan(x)) {
        *ok = 0;
        return 0;
    }
    if (x < 2) return 0;
    if (x == 2) return 1;
    if (x >= kRealLimit) {
        *ok = 0;
        return 0;
    }
    const uint64_t k = static_cast<uint64_t>(x);
    // A value a few units in the last place above an integer counts as it.
    if (!AlmostEqual(static_cast<double>(k), x)) return 0;
    return IsPrime(static_cast<uint64_t>(std::floor(x + 0.1)));
}

double NextPrime(double x, unsigned char* ok)
{
    if (std::isnan(x) || x >= kLargestPrimeBelowLimit) {
        *ok = 0;
        return 0;
    }
    *ok = 1;
    if (x < 2) return 2;
    if (x < 3) return 3;
    uint64_t k = static_cast<uint64_t>(std::floor(x)) + 1;
    if (k % 2 == 0) ++k;
    while (!IsPrime(k)) k += 2;
    return static_cast<double>(k);
}

int RandomPrime(double lo, double hi, double* p)
{
    *p = 1.0;
    if (std::isnan(lo) || std::isnan(hi)) return 0;
    // Range checks before any conversion: the bounds may be negative,
    // infinite or far beyond 64 bits.
    if (!(hi >= 0) || !(hi < static_cast<double>(kRangeLimit))) return 0;
    if (lo >= static_cast<double>(kRangeLimit)) return 0;
    uint64_t a = lo < 2 ? 2 : static_cast<uint64_t>(lo);
    uint64_t b = static_cast<uint64_t>(hi);
    if (a < 2) a = 2;
    if (b < a || b >= kRangeLimit) return 0;

    while (!IsPrime(a)) {
        ++a;
        if (a > b) return 0;
    }
    while (!IsPrime(b)) --b;  // stops at a at the latest
    if (a == b) {
        *p = static_cast<double>(a);
        return 1;
    }
    const uint64_t width = b + 1 - a;
    uint64_t g = a + NextRandom15() % width;
    if (IsPrime(g)) {
        *p = static_cast<double>(g);
        return 1;
    }
    int failures = 0;
    for (uint64_t k = 1;; ++k) {
        if (walkUp) {
            g = (g + k <= b) ? g + k : a;
        } else {
            g = (g >= a + k) ? g - k : b;
        }
        if (IsPrime(g)) {
            *p = static_cast<double>(g);
            return 1;
        }
        if (++failures % 2 == 0) walkUp = !walkUp;
    }
}

void ResetRandomPrimeForTesting()
{
    lcgState = 1;
    walkUp = true;
}
