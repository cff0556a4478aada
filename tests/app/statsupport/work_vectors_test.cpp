// The work vectors: the whole index ranges, the tolerance of vector
// numbers, overlapping copies, the sort family with its companions, and
// the allocation that stops at the first array it cannot have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "app/base/sorting.h"
#include "app/statsupport/work_vectors.h"

namespace {

// The arrays are global and keep their contents between tests, so each test fills the elements it
// reads. SetUp allocates them again if an earlier test released them.
class WorkVectorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
    }
    // Values go in from element 1; element 0 and the elements past the list keep what they held.
    // Get reads the same way, so neither helper shows element 0.
    static void Put(int32_t v, const std::vector<double>& values)
    {
        for (size_t k = 0; k < values.size(); ++k) SetWorkValue(v, static_cast<int32_t>(k + 1), values[k]);
    }
    static std::vector<double> Get(int32_t v, int32_t n)
    {
        std::vector<double> out;
        for (int32_t k = 1; k <= n; ++k) out.push_back(GetWorkValue(v, k));
        return out;
    }
};

TEST_F(WorkVectorsTest, EveryIndexOfEveryArrayHoldsItsOwnValue)
{
    // The first and the last vector over their whole range, the others at
    // both ends; the companions over theirs.
    for (int32_t v : {1, kWorkVectorCount}) {
        // The whole range is written before any of it is read, so two indices that shared storage
        // would show up as a wrong value.
        for (int32_t i = 0; i <= kWorkVectorHighestIndex; ++i) SetWorkValue(v, i, v * 1e7 + i);
        bool same = true;
        for (int32_t i = 0; i <= kWorkVectorHighestIndex; ++i) same = same && GetWorkValue(v, i) == v * 1e7 + i;
        EXPECT_TRUE(same) << "vector " << v;
    }
    // Both ends of all the middle vectors are written before the first is read. Vector 5 holds -5
    // and 5, so an array running into another would lose its mark.
    for (int32_t v = 2; v < kWorkVectorCount; ++v) {
        SetWorkValue(v, 0, -v);
        SetWorkValue(v, kWorkVectorHighestIndex, v);
    }
    for (int32_t v = 2; v < kWorkVectorCount; ++v) {
        EXPECT_EQ(GetWorkValue(v, 0), -v);
        EXPECT_EQ(GetWorkValue(v, kWorkVectorHighestIndex), v);
    }
    for (int32_t i = 0; i <= kWorkCompanionHighestIndex; ++i) {
        WorkRowNumbers[i] = i;
        SavedRowNumbers[i] = -i;
        // The byte keeps i modulo 256, so index 300 stores 44. The check below casts the same way.
        WorkGroupBytes[i] = static_cast<uint8_t>(i);
        WorkIncludedFlags[i] = static_cast<uint8_t>(i & 1);
        SetWorkPair(i, WorkPair{i, -i, i * 0.5});
    }
    bool same = true;
    for (int32_t i = 0; i <= kWorkCompanionHighestIndex; ++i) {
        const WorkPair p = GetWorkPair(i);
        same = same && WorkRowNumbers[i] == i && SavedRowNumbers[i] == -i &&
               WorkGroupBytes[i] == static_cast<uint8_t>(i) && WorkIncludedFlags[i] == (i & 1) &&
               p.FirstCount == i && p.SecondCount == -i && p.Value == i * 0.5;
    }
    EXPECT_TRUE(same);
    EXPECT_EQ(GetWorkValueAddress(5, 10), GetWorkVector(5) + 10);
}

TEST_F(WorkVectorsTest, VectorNumbersOutsideTheRangeReadZeroAndChangeNothing)
{
    Put(1, {4, 5, 6});
    for (int32_t v : {0, 30, -1}) {
        EXPECT_EQ(GetWorkValue(v, 1), 0.0);
        SetWorkValue(v, 1, 99);
        CopyWorkVector(v, 1, 3);
        CopyWorkVector(1, v, 3);
        CopyWorkVectorRange(v, 1, 1, 1, 3);
        // Copies include element 0, so a count of 3 needs four places. The -7 shows that a bad
        // vector number leaves the target untouched instead of filling it with zeros.
        std::vector<double> out(4, -7);
        CopyWorkVectorOut(v, out.data(), 3);
        EXPECT_EQ(out, std::vector<double>(4, -7));
    }
    // Vector 1 was the target of copies from bad numbers, which must not blank it.
    EXPECT_EQ(Get(1, 3), (std::vector<double>{4, 5, 6}));
}

TEST_F(WorkVectorsTest, CopiesMayOverlapAndIncludeElementZero)
{
    SetWorkValue(1, 0, 10);
    Put(1, {1, 2, 3, 4});
    CopyWorkVector(1, 2, 4);
    EXPECT_EQ(GetWorkValue(2, 0), 10);
    EXPECT_EQ(Get(2, 4), (std::vector<double>{1, 2, 3, 4}));
    // Elements 1..3 up by one place within the same vector.
    CopyWorkVectorRange(1, 1, 1, 2, 3);
    // Source and target overlap here. A plain forward loop would read elements it had just written
    // and leave 1, 1, 1, 1.
    EXPECT_EQ(Get(1, 4), (std::vector<double>{1, 1, 2, 3}));
    std::vector<double> out(5);
    CopyWorkVectorOut(2, out.data(), 4);
    EXPECT_EQ(out, (std::vector<double>{10, 1, 2, 3, 4}));

    for (int32_t k = 0; k <= 3; ++k) WorkRowNumbers[k] = 100 + k;
    SaveRowNumbers(3);
    // The live row numbers are wiped between save and restore, so the values checked below can
    // only come from the saved copy. Element 0 takes part too.
    for (int32_t k = 0; k <= 3; ++k) WorkRowNumbers[k] = 0;
    RestoreRowNumbers(3);
    EXPECT_EQ(WorkRowNumbers[0], 100);
    EXPECT_EQ(WorkRowNumbers[3], 103);
}

TEST_F(WorkVectorsTest, TheSortCarriesRowsAndGroupsWithTheirValues)
{
    Put(1, {3, 1, 2, 1, 5});
    for (int32_t k = 1; k <= 5; ++k) {
        WorkRowNumbers[k] = 9 + k;
        WorkGroupBytes[k] = static_cast<uint8_t>(k);
    }
    ASSERT_TRUE(SortWorkVector(1, 5));
    EXPECT_EQ(Get(1, 5), (std::vector<double>{1, 1, 2, 3, 5}));
    // The two 1s came from places 2 and 4, with rows 11 and 13. The test doesn't fix which comes
    // first, so it looks at the smaller and the larger of the pair.
    EXPECT_EQ(std::min(WorkRowNumbers[1], WorkRowNumbers[2]), 11);
    EXPECT_EQ(std::max(WorkRowNumbers[1], WorkRowNumbers[2]), 13);
    EXPECT_EQ(WorkRowNumbers[3], 12);
    EXPECT_EQ(WorkRowNumbers[4], 10);
    EXPECT_EQ(WorkRowNumbers[5], 14);
    // Row and group started out 9 apart at each place, so the difference survives only if both
    // moved together.
    for (int32_t k = 1; k <= 5; ++k) EXPECT_EQ(WorkGroupBytes[k], WorkRowNumbers[k] - 9);
}

// The sort of a vector with its rows and groups leaves exactly what the
// heap sort leaves, ties and the two zeros included, whichever road it
// takes: distinct values (sorted another way), ties, -0 beside 0, NaN;
// distinct values of every magnitude and both signs, subnormals and the
// infinities among them; values that differ only in their lowest bits, or
// only in their highest, of both signs; a lone -0 among them.
TEST_F(WorkVectorsTest, TheSortLeavesWhatTheHeapSortLeaves)
{
    std::mt19937_64 random(119);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_int_distribution<int> power(-320, 300);
    const int32_t n = 5000;
    for (int kind = 0; kind < 7; ++kind) {
        std::vector<double> keys(n + 1);
        for (int32_t k = 1; k <= n; ++k) {
            double x = normal(random);
            if (kind == 1) x = std::round(x * 3);                       // ties
            // Ten zeros among the 5000 values: +0 at 1000, 2000 and so on, -0 at 500, 1500 and so
            // on. They compare equal but differ in their bits.
            if (kind == 2 && k % 500 == 0) x = (k % 1000 == 0) ? 0.0 : -0.0;
            if (kind == 3 && k == 77) x = std::nan("");
            if (kind == 4) x *= std::pow(10.0, power(random));
            if (kind == 4 && k == 10) x = std::numeric_limits<double>::infinity();
            if (kind == 4 && k == 20) x = -std::numeric_limits<double>::infinity();
            if (kind == 4 && k == 30) x = std::numeric_limits<double>::denorm_min();
            // Between 1 and 2 doubles lie 2^-52 apart, so the sum is exact and the magnitudes
            // differ only in their lowest 17 bits. The remainders don't repeat for k up to 5000,
            // so there are no ties; odd places are positive, even ones negative.
            if (kind == 5) x = (k % 2 ? 1.0 : -1.0) * (1.0 + std::ldexp(static_cast<double>((k * 7919) % 100003), -52));
            // The exponent runs from -1000 to 999 and repeats after 2000 places: k = 1 and k =
            // 2001 both get -963. The small term k * 2^-40 keeps such values distinct.
            if (kind == 6) x = std::ldexp(1.0 + k * 0x1p-40, (k * 37) % 2000 - 1000) * (k % 3 ? 1 : -1);
            if (kind == 6 && k == 99) x = -0.0;
            keys[k] = x;
        }
        // The heap sort itself, on copies.
        std::vector<double> hk = keys;
        std::vector<int32_t> hr(n + 1);
        std::vector<uint8_t> hg(n + 1);
        for (int32_t k = 1; k <= n; ++k) {
            hr[k] = 1000 + k;
            hg[k] = static_cast<uint8_t>(k % 251);
        }
        // The comparison is written as !(b <= a) so that a NaN on either side answers true; a
        // plain a < b would answer false and could give another order. Equal values answer false.
        // The swap moves key, row and group together, and the final places of tied records become
        // part of the expected result.
        ASSERT_TRUE(HeapSortIndexedWith(
            static_cast<uint32_t>(n), [&](uint32_t i, uint32_t j) { return !(hk[j] <= hk[i]); },
            [&](uint32_t i, uint32_t j) {
                std::swap(hk[i], hk[j]);
                std::swap(hr[i], hr[j]);
                std::swap(hg[i], hg[j]);
            }));
        double* v = GetWorkVector(2);
        for (int32_t k = 1; k <= n; ++k) {
            v[k] = keys[k];
            WorkRowNumbers[k] = 1000 + k;
            WorkGroupBytes[k] = static_cast<uint8_t>(k % 251);
        }
        ASSERT_TRUE(SortWorkVector(2, n));
        for (int32_t k = 1; k <= n; ++k) {
            // Compared byte by byte: == would take -0 for 0, and would fail on a NaN even in its
            // right place.
            ASSERT_EQ(std::memcmp(&v[k], &hk[k], sizeof(double)), 0) << "kind " << kind << " at " << k;
            ASSERT_EQ(WorkRowNumbers[k], hr[k]) << "kind " << kind << " at " << k;
            ASSERT_EQ(WorkGroupBytes[k], hg[k]) << "kind " << kind << " at " << k;
        }
        // A pair: the second vector carried by the first (its values are
        // the rows, so that their order shows), and values alone.
        double* w = GetWorkVector(3);
        // The first sort left v in order, so the keys are loaded again. w gets the numbers the
        // rows started with, which lets hr serve as the expected order here as well.
        for (int32_t k = 1; k <= n; ++k) {
            v[k] = keys[k];
            w[k] = 1000 + k;
        }
        ASSERT_TRUE(SortWorkVectorPairValuesOnly(2, 3, n));
        for (int32_t k = 1; k <= n; ++k) {
            ASSERT_EQ(std::memcmp(&v[k], &hk[k], sizeof(double)), 0) << "pair, kind " << kind << " at " << k;
            ASSERT_EQ(w[k], hr[k]) << "pair, kind " << kind << " at " << k;
        }
        for (int32_t k = 1; k <= n; ++k) v[k] = keys[k];
        ASSERT_TRUE(SortWorkVectorValuesOnly(2, n));
        for (int32_t k = 1; k <= n; ++k)
            ASSERT_EQ(std::memcmp(&v[k], &hk[k], sizeof(double)), 0) << "values, kind " << kind << " at " << k;
    }
}

// The sort that carries the caller's rows leaves what the heap sort
// leaves, over series of several lengths one after the other (the quicker
// sort keeps its scratch from one to the next, longer and shorter) and of
// awkward values: distinct, ties, zeros of both signs, NaN, every
// magnitude with the infinities, differences in the lowest bits only, and
// a series longer than a worksheet column; and series whose values agree
// in their high bits in runs (the sort orders the runs by the low bits
// afterwards): two long runs that differ in the low 33 bits only, two in
// the low 20 with a tie, runs of 33 and of 32 values. The quicker sort
// makes every order without ties itself. WorkRowNumbers and the group
// bytes are not touched.
TEST_F(WorkVectorsTest, TheSortWithTheCallersRowsLeavesWhatTheHeapSortLeaves)
{
    std::mt19937_64 random(164);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_int_distribution<int> power(-320, 300);
    const struct {
        int kind;
        int32_t n;
        bool ties; // or NaN: the heap sort makes the order, not the quicker sort
    } cases[] = {{0, 70001, false},  {0, 4096, false},   {1, 9000, true},           {2, 5000, true},
                 {3, 6000, true},    {4, 20000, true},   {5, 4500, false},          {0, 3000, false},
                 {6, 100000, false}, {7, kWorkRows + 9, false}, {8, 100000, false}, {9, 100000, true},
                 {10, 20000, false}, {11, 20000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", n " << c.n);
        const int32_t n = c.n;
        std::vector<double> keys(static_cast<size_t>(n) + 1);
        for (int32_t k = 1; k <= n; ++k) {
            double x = normal(random);
            if (c.kind == 1) x = std::round(x * 3);
            if (c.kind == 2 && k % 500 == 0) x = (k % 1000 == 0) ? 0.0 : -0.0;
            if (c.kind == 3 && k == 4321) x = std::nan("");
            if (c.kind == 4) x *= std::pow(10.0, power(random));
            if (c.kind == 4 && k == 10) x = std::numeric_limits<double>::infinity();
            if (c.kind == 4 && k == 20) x = -std::numeric_limits<double>::infinity();
            if (c.kind == 4 && k == 30) x = std::numeric_limits<double>::denorm_min();
            if (c.kind == 5) x = (k % 2 ? 1.0 : -1.0) * (1.0 + std::ldexp(static_cast<double>((k * 7919) % 100003), -52));
            if (c.kind == 6) x = static_cast<double>((static_cast<int64_t>(k) * 7919) % 1000003) / 7.0 + 1.0;
            if (c.kind == 7) x = std::ldexp(1.0 + k * 0x1p-40, (k * 37) % 2000 - 1000) * (k % 3 ? 1 : -1);
            if (c.kind == 8) // the low 33 bits
                x = (k % 2 ? 1.0 : -1.0) *
                    (1.0 + std::ldexp(static_cast<double>((int64_t{k} * 2654435761) % (int64_t{1} << 33)), -52));
            if (c.kind == 9) // the low 20 bits
                x = (k % 2 ? 1.0 : -1.0) * (1.0 + std::ldexp(static_cast<double>((int64_t{k} * 7919) % 1000003), -52));
            if (c.kind == 9 && k == 60001) x = keys[1001];
            if (c.kind == 10 || c.kind == 11) {
                const int32_t m = c.kind == 10 ? 33 : 32;
                x = std::ldexp(1.0 + ((k * 7) % m) * 0x1p-50, k / m - 500);
            }
            keys[static_cast<size_t>(k)] = x;
        }
        std::vector<double> hk = keys;
        std::vector<int32_t> hr(static_cast<size_t>(n) + 1);
        for (int32_t k = 1; k <= n; ++k) hr[static_cast<size_t>(k)] = 3 * k + 1;
        std::vector<int32_t> rows = hr;
        ASSERT_TRUE(HeapSortIndexedWith(
            static_cast<uint32_t>(n), [&](uint32_t i, uint32_t j) { return !(hk[j] <= hk[i]); },
            [&](uint32_t i, uint32_t j) {
                std::swap(hk[i], hk[j]);
                std::swap(hr[i], hr[j]);
            }));
        double* v = GetWorkVector(4);
        for (int32_t k = 1; k <= n; ++k) v[k] = keys[static_cast<size_t>(k)];
        WorkRowNumbers[1] = -5;
        WorkGroupBytes[1] = 77;
        const uint64_t heapSorts = WorkSortsByTheHeap();
        ASSERT_TRUE(SortWorkVectorWithRows(4, rows.data(), n));
        EXPECT_EQ(WorkSortsByTheHeap() - heapSorts, c.ties ? 1u : 0u) << "the heap sort made it";
        for (int32_t k = 1; k <= n; ++k) {
            ASSERT_EQ(std::memcmp(&v[k], &hk[static_cast<size_t>(k)], sizeof(double)), 0) << k;
            ASSERT_EQ(rows[static_cast<size_t>(k)], hr[static_cast<size_t>(k)]) << k;
        }
        EXPECT_EQ(WorkRowNumbers[1], -5);
        EXPECT_EQ(WorkGroupBytes[1], 77);
    }
}

TEST_F(WorkVectorsTest, ShortSeriesAndBadVectorNumbers)
{
    Put(1, {2, 1});
    // Counts of 1 and 0 succeed and move nothing, as the unchanged 2, 1 shows.
    EXPECT_TRUE(SortWorkVector(1, 1));
    EXPECT_TRUE(SortWorkVector(1, 0));
    EXPECT_EQ(Get(1, 2), (std::vector<double>{2, 1}));
    EXPECT_TRUE(SortWorkVector(0, 1)) << "n < 2 answers before the vector is looked at";
    // With a count of 10 the vector numbers do matter. The bad one stands as the first key in some
    // calls and as a second key or carried vector in others; each place must be refused.
    EXPECT_FALSE(SortWorkVectorPair(0, 2, 10, false));
    EXPECT_FALSE(SortWorkVector(30, 10));
    EXPECT_FALSE(SortWorkVectorValuesOnly(0, 10));
    EXPECT_FALSE(SortWorkVectorPairValuesOnly(1, 30, 10));
    EXPECT_FALSE(SortWorkVectorPairByBoth(30, 1, 10));
    EXPECT_FALSE(SortWorkVectorTriple(1, 2, 0, 10));
    EXPECT_FALSE(SortWorkVectorTripleByTwo(1, 0, 2, 10));
    EXPECT_FALSE(SortWorkVectorTripleByTwoValuesOnly(0, 1, 2, 10));
}

TEST_F(WorkVectorsTest, TheSecondKeyOrdersTies)
{
    Put(1, {2, 1, 2});
    Put(2, {9, 8, 7});
    // The records are (2, 9), (1, 8), (2, 7). The first key puts 8 in front, and the second orders
    // the two 2s as 7, 9.
    ASSERT_TRUE(SortWorkVectorPairByBoth(1, 2, 3));
    EXPECT_EQ(Get(1, 3), (std::vector<double>{1, 2, 2}));
    EXPECT_EQ(Get(2, 3), (std::vector<double>{8, 7, 9}));

    Put(4, {2, 1, 2, 1});
    Put(5, {9, 8, 7, 6});
    Put(6, {1, 2, 3, 4});
    for (int32_t k = 1; k <= 4; ++k) WorkRowNumbers[k] = k;
    // The records (2, 9, 1), (1, 8, 2), (2, 7, 3), (1, 6, 4) have no two equal key pairs, so just
    // one order is right. Row numbers and the third vector both started as 1 to 4 and must end
    // alike.
    ASSERT_TRUE(SortWorkVectorTripleByTwo(4, 5, 6, 4));
    EXPECT_EQ(Get(4, 4), (std::vector<double>{1, 1, 2, 2}));
    EXPECT_EQ(Get(5, 4), (std::vector<double>{6, 8, 7, 9}));
    EXPECT_EQ(Get(6, 4), (std::vector<double>{4, 2, 3, 1}));
    EXPECT_EQ((std::vector<int32_t>(WorkRowNumbers + 1, WorkRowNumbers + 5)),
              (std::vector<int32_t>{4, 2, 3, 1}));
}

// Every member against a sort of records by the same keys: what each
// orders by and what it carries, and what it leaves alone.
TEST_F(WorkVectorsTest, EachMemberCarriesWhatItNamesAndNothingElse)
{
    // Being constexpr, n can be used in the sort lambdas without a capture, which they need to
    // convert to plain function pointers.
    constexpr int32_t n = 300;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> small(0, 9);
    // One member of the sort family and what it should do. A key2 of 0 means there is no second
    // key; a second key is listed among the carried vectors too. rows and groups say whether the
    // companions move with the values.
    struct Case {
        const char* name;
        bool (*sort)();
        int32_t key1, key2;
        std::vector<int32_t> carried;
        bool rows, groups;
    };
    const Case cases[] = {
        {"SortWorkVector", [] { return SortWorkVector(7, n); }, 7, 0, {}, true, true},
        {"SortWorkVectorValuesOnly", [] { return SortWorkVectorValuesOnly(7, n); }, 7, 0, {}, false, false},
        {"SortWorkVectorPair", [] { return SortWorkVectorPair(7, 8, n, false); }, 7, 0, {8}, true, false},
        {"SortWorkVectorPair groups", [] { return SortWorkVectorPair(7, 8, n, true); }, 7, 0, {8}, true, true},
        {"SortWorkVectorPairValuesOnly", [] { return SortWorkVectorPairValuesOnly(7, 8, n); }, 7, 0, {8}, false, false},
        {"SortWorkVectorPairByBoth", [] { return SortWorkVectorPairByBoth(7, 8, n); }, 7, 8, {8}, false, false},
        {"SortWorkVectorTriple", [] { return SortWorkVectorTriple(7, 8, 9, n); }, 7, 0, {8, 9}, true, true},
        {"SortWorkVectorTripleByTwo", [] { return SortWorkVectorTripleByTwo(7, 8, 9, n); }, 7, 8, {8, 9}, true, true},
        {"SortWorkVectorTripleByTwoValuesOnly", [] { return SortWorkVectorTripleByTwoValuesOnly(7, 8, 9, n); }, 7, 8, {8, 9}, false, false},
        {"SortWorkVectorsByLast", [] { return SortWorkVectorsByLast(n); }, 29, 0, {1, 2, 3, 4, 5, 6}, true, false},
    };
    for (const Case& c : cases) {
        // Each record: its keys, an identity in every other array.
        for (int32_t v = 1; v <= kWorkVectorCount; ++v) {
            // Each element names its vector and its record: record 37 of vector 8 holds 8037. The
            // remainder by 1000 gives the record back, which works while n stays below 1000.
            for (int32_t k = 1; k <= n; ++k) SetWorkValue(v, k, v * 1000 + k);
        }
        for (int32_t k = 1; k <= n; ++k) {
            // Ten possible values over 300 records guarantee many ties in the first key.
            SetWorkValue(c.key1, k, small(random));
            // The second key keeps the record number in its last three digits, so a random 4 for
            // record 37 becomes 4037. It orders ties and still tells where it came from, and no
            // two of its values are equal.
            if (c.key2 != 0) SetWorkValue(c.key2, k, small(random) * 1000 + k);
            WorkRowNumbers[k] = k;
            WorkGroupBytes[k] = static_cast<uint8_t>(k % 251);
        }
        std::vector<double> key1 = Get(c.key1, n);
        const std::vector<double> key2;
        ASSERT_TRUE(c.sort()) << c.name;
        for (int32_t k = 1; k < n; ++k) {
            const double a = GetWorkValue(c.key1, k), b = GetWorkValue(c.key1, k + 1);
            // The first key must not fall. Where it ties, the second key must not fall either;
            // without a second key, tied records may stand in any order.
            ASSERT_TRUE(a < b || (a == b && (c.key2 == 0 || GetWorkValue(c.key2, k) <= GetWorkValue(c.key2, k + 1))))
                << c.name << " at " << k;
        }
        // The origin of record k, from a carried array, the second key or
        // the row numbers; a sort of values alone tells none.
        const bool traced = !c.carried.empty() || c.key2 != 0 || c.rows;
        // key1 is sorted just below, so the original order is kept here for the lookup by origin.
        const std::vector<double> unsortedKey = key1;
        std::vector<double> sortedKey = Get(c.key1, n);
        std::sort(key1.begin(), key1.end());
        ASSERT_EQ(sortedKey, key1) << c.name << ": the same values";
        for (int32_t k = 1; k <= n; ++k) {
            // The row number is the fallback, and a carried vector or the second key replaces it
            // where there is one. When nothing traces the records, origin is left unused by the
            // checks below.
            int32_t origin = WorkRowNumbers[k];
            if (!c.carried.empty()) origin = static_cast<int32_t>(GetWorkValue(c.carried.back(), k)) % 1000;
            if (c.key2 != 0) origin = static_cast<int32_t>(GetWorkValue(c.key2, k)) % 1000;
            if (!c.rows) {
                // A member that doesn't carry rows must leave them as 1 to n.
                ASSERT_EQ(WorkRowNumbers[k], k) << c.name;
            }
            if (traced && c.rows) {
                ASSERT_EQ(WorkRowNumbers[k], origin) << c.name;
            }
            if (traced && c.groups) {
                ASSERT_EQ(WorkGroupBytes[k], origin % 251) << c.name;
            }
            if (!c.groups) {
                ASSERT_EQ(WorkGroupBytes[k], k % 251) << c.name;
            }
            for (int32_t v : c.carried) {
                // The second key is passed over because it was refilled and no longer follows the
                // v * 1000 + k pattern.
                if (v != c.key2) { ASSERT_EQ(GetWorkValue(v, k), v * 1000 + origin) << c.name; }
            }
            if (traced) {
                // Ties the key to its record: the value now at k must be the one its origin held
                // before the sort. Get returns a vector counted from 0, hence the minus one.
                ASSERT_EQ(GetWorkValue(c.key1, k), unsortedKey[origin - 1]) << c.name;
            }
            // A vector not named stays as it was.
            ASSERT_EQ(GetWorkValue(20, k), 20 * 1000 + k) << c.name;
        }
        (void)key2;
    }
}

TEST_F(WorkVectorsTest, AVectorNamedTwiceIsStillSorted)
{
    Put(3, {3, 1, 2});
    // The same vector is key and companion. Swapping it once in each role would undo the exchange
    // and leave the order as it was.
    ASSERT_TRUE(SortWorkVectorPairValuesOnly(3, 3, 3));
    EXPECT_EQ(Get(3, 3), (std::vector<double>{1, 2, 3}));
}

// A vector handed over keeps its elements 0..n + 1 with its highest index
// in front, and a fresh array, as writable over the whole range, takes its
// place; the others are not touched. A bad vector number or length, or a
// fresh array that cannot be had, hands nothing over and changes nothing.
TEST_F(WorkVectorsTest, AHandedOverVectorKeepsItsValuesAndAFreshOneTakesItsPlace)
{
    const struct {
        int32_t v;
        int32_t n;
    } cases[] = {{1, 0}, {7, 3}, {kWorkVectorCount, kWorkRows}, {12, kWorkVectorHighestIndex - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "vector " << c.v << ", n " << c.n);
        double* before = GetWorkVector(c.v);
        for (int32_t i = 0; i <= c.n + 1; ++i) before[i] = c.v * 1e7 + i;
        SetWorkValue(c.v == 1 ? 2 : 1, 3, -4.5);
        double* array = DetachWorkVector(c.v, c.n);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(WorkArraysHeld(), kWorkArrayCount);
        EXPECT_TRUE(WorkVectorsAllocated());
        EXPECT_NE(GetWorkVector(c.v), nullptr);
        int64_t highest = 0;
        std::memcpy(&highest, reinterpret_cast<const char*>(array) - 16, sizeof highest);
        EXPECT_EQ(highest, int64_t{c.n} + 1);
        bool same = true;
        for (int32_t i = 0; i <= c.n + 1; ++i) same = same && array[i] == c.v * 1e7 + i;
        EXPECT_TRUE(same);
        SetWorkValue(c.v, 0, 1);
        SetWorkValue(c.v, kWorkVectorHighestIndex, 2);
        EXPECT_EQ(GetWorkValue(c.v, 0), 1);
        EXPECT_EQ(GetWorkValue(c.v, kWorkVectorHighestIndex), 2);
        EXPECT_EQ(array[0], c.v * 1e7) << "the fresh array is not the one handed over";
        EXPECT_EQ(GetWorkValue(c.v == 1 ? 2 : 1, 3), -4.5);
        FreeWorkVectorArray(array);
        EXPECT_EQ(array, nullptr);
    }
    double* none = nullptr;
    FreeWorkVectorArray(none);
    EXPECT_EQ(none, nullptr);

    double* kept = GetWorkVector(5);
    kept[1] = 8;
    for (const auto& bad : {std::pair{0, 3}, std::pair{30, 3}, std::pair{5, -1}, std::pair{5, kWorkVectorHighestIndex}})
        EXPECT_EQ(DetachWorkVector(bad.first, bad.second), nullptr) << bad.first << " " << bad.second;
    FailWorkVectorAllocation(kWorkArrayCount + 1);
    EXPECT_EQ(DetachWorkVector(5, 3), nullptr);
    FailWorkVectorAllocation(0);
    EXPECT_EQ(GetWorkVector(5), kept);
    EXPECT_EQ(kept[1], 8);
    EXPECT_EQ(WorkArraysHeld(), kWorkArrayCount);
}

// The allocation stops at the array it cannot have and keeps the ones
// before it; the release gives back every one, whichever failed.
TEST(WorkVectorsAllocation, AFailureAtEachArrayKeepsWhatCameBeforeUntilReleased)
{
    InitWorkVectorsModule();
    for (int32_t nth = 1; nth <= kWorkArrayCount; ++nth) {
        FailWorkVectorAllocation(nth);
        EXPECT_FALSE(AllocateWorkVectors()) << nth;
        // The array that fails isn't counted: with nth = 3 two are held. A partial set doesn't
        // count as allocated, yet still has to be released.
        EXPECT_EQ(WorkArraysHeld(), nth - 1);
        EXPECT_FALSE(WorkVectorsAllocated());
        FreeWorkVectors();
        EXPECT_EQ(WorkArraysHeld(), 0);
        // The release also clears the pointers, so a later look at an array finds null and not
        // freed memory.
        EXPECT_EQ(WorkRowNumbers, nullptr);
        EXPECT_EQ(WorkPairs, nullptr);
        EXPECT_EQ(GetWorkVector(29), nullptr);
    }
    // Zero switches the failure off, so the full allocation can be checked.
    FailWorkVectorAllocation(0);
    ASSERT_TRUE(AllocateWorkVectors());
    EXPECT_EQ(WorkArraysHeld(), kWorkArrayCount);
    FreeWorkVectors();
    // A second release finds nothing to give back and must leave the count at 0.
    FreeWorkVectors();
    EXPECT_EQ(WorkArraysHeld(), 0);
}

} // namespace
