// The Shapiro-Wilk W test (AS R94) and its codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mathlib/qvmath.h"
#include "near.h"

namespace {

// Samples both sides can form exactly: sort(((i * k) %% 1009) / 13 + (i %% 7)^3 / 5)
// for i = 1..n, and the skewed sort(exp(((i * 37) %% 101) / 25)).
std::vector<double> Sample(int n, int k, bool skewed)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const int r = i % 7;
        // The numerators are whole numbers, at most about two million for the sizes used, so they
        // are exact in int. For i = 1 and k = 389 the plain value is 389 / 13 + 1 / 5, about
        // 30.12.
        x[i - 1] = skewed ? std::exp(((i * 37) % 101) / 25.0)
                          : ((i * k) % 1009) / 13.0 + static_cast<double>(r * r * r) / 5;
    }
    // ShapiroWilk expects ascending data and answers 7 when the order is broken.
    std::sort(x.begin(), x.end());
    return x;
}

// The skewed formula does not use k, so those rows carry 0 there.
struct Row {
    int n, k;
    bool skewed;
    double w, p;
};

// shapiro.test(x): statistic, p.value
const Row kRows[] = {
    {3, 389, false, 0.94263759271066039, 0.53809007918446783},
    {4, 389, false, 0.91920023603957846, 0.53247304514797711},
    {11, 389, false, 0.98019528719947868, 0.96723884047385233},
    {12, 389, false, 0.97692524315447093, 0.96835232762770762},
    {20, 389, false, 0.97627795523256078, 0.87760399868615324},
    {50, 389, false, 0.97620297720891058, 0.4051314899786771},
    {5000, 389, false, 0.98503040603909953, 1.2931243389626326e-22},
    {4, 0, true, 0.8573411344425339, 0.25083214626772093},
    {8, 0, true, 0.85241166630477549, 0.10077142608381681},
    {11, 0, true, 0.81979108682774771, 0.017138163243979845},
    {30, 0, true, 0.81589782923360765, 0.00012955453936027477},
    {400, 0, true, 0.81111388778740556, 2.6816178568549021e-21},
};

}  // namespace

TEST(ShapiroWilk, MatchesReference)
{
    for (const Row& row : kRows) {
        const auto x = Sample(row.n, row.k, row.skewed);
        double w = -1, p = -1;
        ASSERT_EQ(ShapiroWilk(x.data(), row.n, &w, &p), 0) << row.n;
        EXPECT_TRUE(RelNear(w, row.w, 1e-10)) << row.n;
        // p goes down to 1e-22, where an absolute tolerance of 1e-10 would accept even 0.
        EXPECT_TRUE(RelNear(p, row.p, 1e-10)) << row.n;
    }
}

TEST(ShapiroWilk, EquallySpacedThreeIsPerfectlyNormal)
{
    // shapiro.test(c(1, 2, 3))
    const double x[] = {1, 2, 3};
    double w = -1, p = -1;
    ASSERT_EQ(ShapiroWilk(x, 3, &w, &p), 0);
    EXPECT_NEAR(w, 1, 1e-10);
    // For three values p depends on the arcsine of sqrt(W), which is infinitely steep at W = 1. An
    // error of 1e-15 in W moves p by about 6e-8, so p gets a wider tolerance.
    EXPECT_NEAR(p, 0.99999999999999334, 1e-7);
}

TEST(ShapiroWilk, TooFewValuesWriteNothing)
{
    const double x[] = {1, 2};
    // Neither W nor p can be -7, so finding it afterwards proves that nothing was written.
    double w = -7, p = -7;
    EXPECT_EQ(ShapiroWilk(x, 2, &w, &p), 1);
    EXPECT_EQ(ShapiroWilk(x, 0, &w, &p), 1);
    EXPECT_EQ(ShapiroWilk(x, -3, &w, &p), 1);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(p, -7);
}

TEST(ShapiroWilk, AllEqualGivesCodeSixWithPOne)
{
    const std::vector<double> x(10, 4.25);
    double w = -7, p = -7;
    EXPECT_EQ(ShapiroWilk(x.data(), 10, &w, &p), 6);
    EXPECT_EQ(p, 1);
    // With zero range p is written but W is left alone, so callers must look at the code before
    // reading W.
    EXPECT_EQ(w, -7);
}

TEST(ShapiroWilk, OutOfOrderGivesCodeSevenAndStillComputes)
{
    // Two pairs are out of order, 3.5 before 2 and 7 before 6, but last minus first is still 8, so
    // the calculation goes ahead.
    const double x[] = {1, 3.5, 2, 4, 4.5, 7, 6, 9};
    double w = -7, p = -7;
    EXPECT_EQ(ShapiroWilk(x, 8, &w, &p), 7);
    EXPECT_GT(w, 0);
    EXPECT_LE(w, 1);
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 1);
    // A fully descending sample has a negative range, below the smallest
    // range the test accepts: code 6.
    const double down[] = {9, 7, 6, 4, 2, 1};
    EXPECT_EQ(ShapiroWilk(down, 6, &w, &p), 6);
}

TEST(ShapiroWilk, MoreThan5000GivesCodeTwoAndStillComputes)
{
    // This is one value more than the largest sample accepted with code 0 in the reference rows.
    const auto x = Sample(5001, 389, false);
    double w = -7, p = -7;
    EXPECT_EQ(ShapiroWilk(x.data(), 5001, &w, &p), 2);
    EXPECT_GT(w, 0.9);
    EXPECT_LE(w, 1);
    EXPECT_GE(p, 0);
}
