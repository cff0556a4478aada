// The real arrays: what the aggregates rely on when they take and give
// back their work storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "app/statsupport/real_arrays.h"

namespace {

TEST(RealArrays, AnArrayHasItsSparePlacesAndIsFreedOnce)
{
    double* empty = NewRealArray(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(RealArrayHighestIndex(empty), 1);
    empty[0] = empty[1] = 1.0; // both indices are there
    double* a = NewRealArray(5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(RealArrayHighestIndex(a), 6);
    a[6] = 2.0;
    double* copy = a;
    EXPECT_TRUE(FreeRealArray(&a));
    EXPECT_EQ(a, nullptr);
    EXPECT_FALSE(FreeRealArray(&a));
    // The same block again is not this module's any more.
    EXPECT_FALSE(FreeRealArray(&copy));
    EXPECT_TRUE(FreeRealArray(&empty));
    EXPECT_FALSE(FreeRealArray(nullptr));
    EXPECT_EQ(NewRealArray(-1), nullptr);
}

TEST(RealArrays, AStrangerIsNotReleased)
{
    double own[4] = {};
    double* p = own;
    EXPECT_FALSE(FreeRealArray(&p));
    EXPECT_EQ(p, own);
}

TEST(RealArrays, SortingUsesElementsOneToN)
{
    double* a = NewRealArray(3);
    a[0] = 99;
    a[1] = 4;
    a[2] = 2;
    a[3] = 3;
    a[4] = -99;
    EXPECT_TRUE(SortRealArray(a, 3));
    EXPECT_EQ(a[0], 99);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(a[2], 3);
    EXPECT_EQ(a[3], 4);
    EXPECT_EQ(a[4], -99);
    a[1] = 7;
    EXPECT_TRUE(SortRealArray(a, 1));
    EXPECT_EQ(a[1], 7);
    FreeRealArray(&a);
}

// Every sign, both zeros, both infinities, subnormals and many ties: the
// order is that of a stable sort (the zeros keep the order they came in),
// bit for bit; with a NaN among them every value is still there.
TEST(RealArrays, SortingIsStableOverEveryKindOfValue)
{
    std::mt19937_64 random(9);
    std::vector<double> values = {0.0, -0.0, INFINITY, -INFINITY, 4.9e-324, -4.9e-324, -0.0, 0.0,
                                  1e308, -1e308, 2.5, -2.5};
    for (int i = 0; i < 3000; ++i)
        values.push_back(static_cast<double>(static_cast<int64_t>(random() % 41) - 20) * 0.75);
    for (int i = 0; i < 3000; ++i) values.push_back(std::ldexp(static_cast<double>(random() >> 11), -40) - 4096.0);
    const int32_t n = static_cast<int32_t>(values.size());
    std::vector<double> expected = values;
    std::stable_sort(expected.begin(), expected.end());
    double* a = NewRealArray(n);
    ASSERT_NE(a, nullptr);
    std::copy(values.begin(), values.end(), a + 1);
    ASSERT_TRUE(SortRealArray(a, n));
    EXPECT_EQ(std::memcmp(a + 1, expected.data(), sizeof(double) * n), 0);
    values[17] = std::nan("");
    std::copy(values.begin(), values.end(), a + 1);
    ASSERT_TRUE(SortRealArray(a, n));
    EXPECT_EQ(std::count_if(a + 1, a + 1 + n, [](double v) { return std::isnan(v); }), 1);
    FreeRealArray(&a);
}

TEST(RealArrays, APairIsOrderedByTheFirstWithTheSecondAlong)
{
    double a[] = {99, 4, 2, 3, 2};
    double b[] = {-1, 40, 20, 30, 21};
    EXPECT_TRUE(SortRealArrayPair(a, b, 4));
    EXPECT_EQ(std::vector<double>(a, a + 5), (std::vector<double>{99, 2, 2, 3, 4}));
    EXPECT_EQ(b[0], -1);
    EXPECT_EQ(b[3], 30);
    EXPECT_EQ(b[4], 40);
    EXPECT_EQ(std::min(b[1], b[2]), 20);
    EXPECT_EQ(std::max(b[1], b[2]), 21);
    EXPECT_TRUE(SortRealArrayPair(a, b, 1));
    // One array given twice is still sorted.
    double c[] = {0, 3, 1, 2};
    EXPECT_TRUE(SortRealArrayPair(c, c, 3));
    EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{0, 1, 2, 3}));
}

} // namespace
