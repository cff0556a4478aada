// Average ranks over a work vector and the elimination solver.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/base/long_operation.h"
#include "app/procedures/common/average_ranks.h"
#include "app/statsupport/work_vectors.h"

namespace {

class AverageRanksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
        LongOperation.CancelRequested = false;
    }
};

TEST_F(AverageRanksTest, TiesShareTheAverageRank)
{
    // R: rank(x)
    const struct {
        std::vector<double> x, ranks;
    } rows[] = {
        {{3, 1, 3, 2}, {3.5, 1, 3.5, 2}},
        {{2.5, -1, 2.5, 7, -1, 2.5, 0, 7}, {5, 1.5, 5, 7.5, 1.5, 5, 3, 7.5}},
        {{4, 4, 4, 4, 4}, {3, 3, 3, 3, 3}},
        // Values one unit in the last place apart are not tied.
        {{1.0, std::nextafter(1.0, 2.0), 1.0}, {1.5, 3, 1.5}},
        {{9}, {1}},
    };
    for (const auto& r : rows) {
        const int32_t n = static_cast<int32_t>(r.x.size());
        for (int32_t i = 1; i <= n; ++i) SetWorkValue(5, i, r.x[i - 1]);
        ASSERT_TRUE(AssignAverageRanks(5, 6, n));
        for (int32_t i = 1; i <= n; ++i) EXPECT_EQ(GetWorkValue(6, i), r.ranks[i - 1]) << "element " << i;
        for (int32_t i = 2; i <= n; ++i) EXPECT_LE(GetWorkValue(5, i - 1), GetWorkValue(5, i)) << "source sorted";
    }
    EXPECT_TRUE(AssignAverageRanks(5, 6, 0));
    EXPECT_FALSE(AssignAverageRanks(0, 6, 3));
    EXPECT_FALSE(AssignAverageRanks(5, 30, 3));
}

// One system as the solver takes it: row i holds b_i, then a_i0 .. a_im.
std::vector<double> Augmented(const std::vector<std::vector<double>>& a, const std::vector<double>& b)
{
    std::vector<double> m;
    for (size_t i = 0; i < a.size(); ++i) {
        m.push_back(b[i]);
        m.insert(m.end(), a[i].begin(), a[i].end());
    }
    return m;
}

TEST(SolveLinearSystemTest, SmallSystemsMatchR)
{
    // R: solve(A, b)
    const struct {
        std::vector<std::vector<double>> a;
        std::vector<double> b, x;
    } rows[] = {
        {{{2, 1, -1}, {-3, -1, 2}, {-2, 1, 2}}, {8, -11, -3}, {2, 3.0000000000000004, -0.99999999999999989}},
        {{{4, -2, 1}, {3, 6, -4}, {2, 1, 8}}, {12, -25, 32}, {1, -2, 4}},
        {{{1e-3, 2, 3}, {4, 5, 6}, {7, 8, 10}}, {1, 2, 3},
         {-0.20008003201280516, 0.79991996798719522, -0.19987995198079256}},
        {{{4}}, {10}, {2.5}},
    };
    for (const auto& r : rows) {
        const std::vector<double> m = Augmented(r.a, r.b);
        const std::vector<double> before = m;
        const int32_t size = static_cast<int32_t>(r.b.size());
        std::vector<double> x(size, 0.0);
        ASSERT_TRUE(SolveLinearSystem(m.data(), m.size() * sizeof(double), size + 1, size - 1, x.data()));
        for (int32_t i = 0; i < size; ++i) EXPECT_NEAR(x[i], r.x[i], 1e-12 * std::fabs(r.x[i]) + 1e-15);
        EXPECT_EQ(m, before) << "the caller's matrix is not changed";
    }
}

TEST(SolveLinearSystemTest, ZeroPivotAndShortInputFail)
{
    double x[3] = {};
    // 1 x 1 with coefficient 0.
    const double zero[] = {5, 0};
    EXPECT_FALSE(SolveLinearSystem(zero, sizeof zero, 2, 0, x));
    // A first pivot of 0 fails, although the system (x0 = 2, x1 = 3) has
    // a unique solution with rows exchanged.
    const std::vector<double> swapped = Augmented({{0, 1}, {1, 0}}, {3, 2});
    EXPECT_FALSE(SolveLinearSystem(swapped.data(), swapped.size() * sizeof(double), 3, 1, x));
    // A singular system: the last diagonal element becomes 0.
    const std::vector<double> singular = Augmented({{1, 2}, {2, 4}}, {1, 2});
    EXPECT_FALSE(SolveLinearSystem(singular.data(), singular.size() * sizeof(double), 3, 1, x));
    // A size or row length that does not hold the rows is refused.
    const std::vector<double> fine = Augmented({{1, 0}, {0, 1}}, {1, 2});
    EXPECT_FALSE(SolveLinearSystem(fine.data(), 5 * sizeof(double), 3, 1, x));
    EXPECT_FALSE(SolveLinearSystem(fine.data(), fine.size() * sizeof(double), 2, 1, x));
    // Wider rows than needed are allowed.
    const double wide[] = {1, 1, 0, 99, 2, 0, 1, 99};
    ASSERT_TRUE(SolveLinearSystem(wide, sizeof wide, 4, 1, x));
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[1], 2.0);
}

} // namespace
