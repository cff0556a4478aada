// Means of many draws of the variate built-ins, from a fixed seed of the
// library's variate generator.
#include <gtest/gtest.h>

#include <cmath>

#include "app/formula/math_error.h"
#include "app/formula/variate_builtins.h"
#include "mathlib/random_testing.h"

namespace {

uint32_t FixedTick() { return 20261216u; }

struct Moments {
    double mean = 0, sd = 0;
};

template <class Draw>
Moments MeanOf(int n, Draw draw)
{
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
        const double v = draw();
        sum += v;
        sum2 += v * v;
    }
    Moments m;
    m.mean = sum / n;
    m.sd = std::sqrt((sum2 - sum * sum / n) / (n - 1));
    return m;
}

class VariateMeansTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTickCountSourceForTesting(FixedTick);
        ResetRandomStatesForTesting();
    }
    void TearDown() override
    {
        SetTickCountSourceForTesting(nullptr);
        ResetRandomStatesForTesting();
    }
};

TEST_F(VariateMeansTest, WithinFourStandardErrors)
{
    const int n = 100000;
    const double se = 1 / std::sqrt(static_cast<double>(n));
    // The exponential's lambda is its mean: mean 2, sd 2.
    EXPECT_NEAR(MeanOf(n, [] { return BuiltinRndExponential(2); }).mean, 2, 4 * 2 * se);
    // Uniform on (1, 3): mean 2, sd 2/sqrt(12).
    EXPECT_NEAR(MeanOf(n, [] { return BuiltinRndUniform(3, 1); }).mean, 2, 4 * (2 / std::sqrt(12.0)) * se);
    // Binomial(10, 0.3): mean 3, sd sqrt(2.1).
    EXPECT_NEAR(MeanOf(n, [] { return BuiltinRndBinomial(10, 0.3); }).mean, 3, 4 * std::sqrt(2.1) * se);
    EXPECT_TRUE(IsMathOk());
}

TEST_F(VariateMeansTest, TheInjectedSeedRepeatsTheDraws)
{
    const double first = BuiltinRndExponential(2);
    const double binomial = BuiltinRndBinomial(10, 0.3);
    ResetRandomStatesForTesting();
    EXPECT_EQ(BuiltinRndExponential(2), first);
    EXPECT_EQ(BuiltinRndBinomial(10, 0.3), binomial);
}

}  // namespace
