// The real arrays: what the aggregates rely on when they take and give
// back their work storage.
#include <gtest/gtest.h>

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

} // namespace
