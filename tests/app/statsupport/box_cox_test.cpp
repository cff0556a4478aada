// The Box-Cox power against the profile likelihood maximiser of R's MASS,
// the three shift rules, and the series that must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/statsupport/box_cox.h"

namespace {

struct Result {
    bool found;
    double lambda;
    double shift;
};

Result Estimate(const std::vector<double>& values)
{
    std::vector<double> x(values.size() + 2, 0.0);
    std::copy(values.begin(), values.end(), x.begin() + 1);
    const double minimum = values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
    Result r{false, -99.0, -99.0};
    r.found = EstimateBoxCoxLambda(x.data(), static_cast<int32_t>(values.size()), minimum, r.lambda,
                                   r.shift);
    return r;
}

// 30 left-skewed values between 10 and 20.
std::vector<double> LeftSkewed(double scale)
{
    std::vector<double> y;
    for (int i = 1; i <= 30; ++i) y.push_back((20.0 - 10.0 * std::pow(i / 30.0, 8)) * scale);
    return y;
}

TEST(BoxCox, PowerMatchesTheProfileLikelihoodMaximiser)
{
    // R: library(MASS); b <- boxcox(y ~ 1, data = data.frame(y = x + shift),
    //      lambda = seq(-3, 3, 1e-4), plotit = FALSE); b$x[which.max(b$y)]
    //    (the left-skewed set with seq(-15, 15, 1e-4))
    struct Case {
        const char* name;
        std::vector<double> x;
        double shift;
        double lambda;
    };
    const Case cases[] = {
        {"right", {1.2, 1.9, 2.1, 2.6, 3.3, 3.8, 4.4, 5.9, 7.5, 9.8, 13.1, 18.4, 26.0, 41.7}, 0.0, -0.1733},
        {"zeros", {0, 0, 1, 1, 2, 3, 3, 4, 6, 8, 11, 15, 22}, 0.001, 0.3024},
        {"negative", {-5, -3.5, -2, -1, 0, 0.5, 1.5, 4, 7, 12, 20}, 5.001, 0.3986},
        {"half", {0.5, 0.9, 1.3, 1.7, 2.4, 2.9, 3.3, 4.1, 5.2, 6.8, 7.7, 9.9}, 0.0, 0.2561},
        {"left", LeftSkewed(1.0), 0.0, 10.4502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Estimate(c.x);
        ASSERT_TRUE(r.found);
        EXPECT_NEAR(r.shift, c.shift, 1e-12);
        EXPECT_NEAR(r.lambda, c.lambda, 0.0025 + 1e-4);
    }
}

TEST(BoxCox, OverflowingPowersFailInsteadOfCountingAsZero)
{
    // The same series times 1e20: the likelihood rises toward lambda 10,
    // where the powers' squares no longer fit a double.
    const Result big = Estimate(LeftSkewed(1e20));
    EXPECT_FALSE(big.found);
    EXPECT_EQ(big.lambda, -99.0);
    EXPECT_EQ(big.shift, 0.0);
}

TEST(BoxCox, SeriesWithoutAnEstimate)
{
    struct Case {
        const char* name;
        std::vector<double> x;
        double shift;
    };
    const Case cases[] = {
        {"constant", {4, 4, 4, 4, 4}, 0.0},
        {"one value", {3}, 0.0},
        {"none", {}, 0.001},
        {"not a number", {1, 2, std::nan(""), 4}, 0.0},
        {"infinite", {1, 2, HUGE_VAL, 4}, 0.0},
        {"constant at zero", {0, 0, 0}, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Estimate(c.x);
        EXPECT_FALSE(r.found);
        EXPECT_EQ(r.lambda, -99.0);
        EXPECT_NEAR(r.shift, c.shift, 1e-15);
    }
    bool ok = true;
    BoxCoxLogLikelihood(1.0, ok);
    EXPECT_FALSE(ok) << "no estimate is running";
}

} // namespace
