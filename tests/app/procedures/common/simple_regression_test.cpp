// The simple regression fit against R's lm on one small fixture:
//   x <- c(1.2, 2.5, 3.1, 4.8, 5.0, 6.7, 7.3, 8.9, 9.4, 10.2)
//   y <- c(2.9, 5.1, 7.4, 9.0, 11.8, 12.1, 15.6, 16.0, 19.9, 20.3)
//   w <- c(1, 2, 0.5, 1.5, 3, 1, 2.5, 0.8, 1.2, 2)
// coef(fit), summary(fit)$coefficients[, 2], summary(fit)$sigma,
// rss <- sum(w * residuals(fit)^2) and the centred R^2
// 1 - rss / sum(w * (y - weighted.mean(y, w))^2).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/procedures/common/simple_regression.h"
#include "app/statsupport/work_vectors.h"

namespace {

// Fits straight lines and parabolas to data held in numbered work vectors and compares the results
// with constants from R. A test hands x and y to the fixture, which stores them, calls
// FitSimpleRegression and returns the outputs in a struct whose starting values show what the fit
// left unwritten. Weights have to be stored before that call; residuals, predicted values and
// automatic weights are read from their vectors after it. The vectors are allocated once and
// shared, so old contents stay until overwritten.
constexpr int32_t kX = 4, kY = 5, kW = 6, kResidual = 7, kPredicted = 8;

const std::vector<double> kFixtureX = {1.2, 2.5, 3.1, 4.8, 5.0, 6.7, 7.3, 8.9, 9.4, 10.2};
const std::vector<double> kFixtureY = {2.9, 5.1, 7.4, 9.0, 11.8, 12.1, 15.6, 16.0, 19.9, 20.3};
const std::vector<double> kFixtureW = {1, 2, 0.5, 1.5, 3, 1, 2.5, 0.8, 1.2, 2};

// The starting values are marks: a field still at -1, or df at -99, was not written by the fit.
// result is the function's return value and turns false on a cancel, while ok is false when the
// data allow no fit.
struct Fit {
    bool result = false;
    int32_t df = -99;
    bool ok = false;
    double meanX = -1, meanY = -1, sxx = -1, syy = -1, seSlope = -1, seIntercept = -1, rSquared = -1;
    double slope = -1, intercept = -1, quadratic = -1, residualSd = -1, ssResidual = -1, ssRegression = -1;
};

class SimpleRegressionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
        // The flag is global; left true by an earlier test, it would make the next fit return
        // false.
        LongOperation.CancelRequested = false;
    }
    // Work vectors count from 1, so values[0] lands at position 1. Positions beyond the given
    // values keep what they held.
    static void Put(int32_t vector, const std::vector<double>& values)
    {
        for (size_t k = 0; k < values.size(); ++k) SetWorkValue(vector, static_cast<int32_t>(k + 1), values[k]);
    }
    // The count comes from x alone, so a shorter y would let the fit read leftovers of an earlier
    // call. A weights number of -1 means unweighted; a caller passing kW has to fill that vector
    // first.
    static Fit Run(bool origin, int32_t model, const std::vector<double>& x, const std::vector<double>& y,
                   bool autoWeight = false, int32_t weights = -1)
    {
        Put(kX, x);
        Put(kY, y);
        Fit f;
        f.result = FitSimpleRegression(origin, model, static_cast<int32_t>(x.size()), kX, kY, autoWeight, weights,
                                       kResidual, kPredicted, f.df, f.ok, f.meanX, f.meanY, f.sxx, f.syy,
                                       f.seSlope, f.seIntercept, f.rSquared, f.slope, f.intercept, f.quadratic,
                                       f.residualSd, f.ssResidual, f.ssRegression);
        return f;
    }
};

// The allowance scales with the expected value: 320.889 may be off by about 3.2e-8. For an
// expected 0 the floor leaves 1e-310, in effect equality, so results that rounding can move off
// zero need an absolute tolerance instead.
void ExpectRelative(double actual, double expected, double tolerance = 1e-10)
{
    EXPECT_NEAR(actual, expected, tolerance * std::max(std::fabs(expected), 1e-300)) << "expected " << expected;
}

struct FitCase {
    const char* call;
    bool origin;
    int32_t model;
    bool weighted, autoWeight;
    // A 0 for intercept or quadratic marks a term the model does not have; the fit has to return
    // it as exactly 0.
    double intercept, slope, quadratic;
    double seIntercept, seSlope; // -1: not written by the model
    double sigma, rSquared, rss, syy;
    // Parabola rows expect the same df as the straight line, while sigma divides by one less: with
    // df 8, sqrt(11.2156 / 7) = 1.2658.
    int32_t df;
};

// syy is centred in the origin rows too, so their R^2 is 1 - 12.4347 / 320.889 = 0.96125, not the
// uncentred figure that R's summary prints for a model without intercept.
const FitCase kCases[] = {
    {"lm(y ~ x)", false, kStraightLineModel, false, false, 0.78541275961280643, 1.8992533401670375, 0,
     0.84303904665439444, 0.12780215493870234, 1.1841474854882263, 0.96504198604780866, 11.217642139104713,
     320.88900000000001, 8},
    {"lm(y ~ x, weights = w)", false, kStraightLineModel, true, false, 0.82463564665304667, 1.9348788418023239, 0,
     0.87016472777511333, 0.13099991756242194, 1.419814232148169, 0.9646260571542884, 16.126979630483959,
     455.89997419354836, 8},
    {"lm(y ~ 0 + x)", true, kStraightLineModel, false, false, 0, 2.0059292625192473, 0, 0, 0.056349093206739101,
     1.1754291179867671, 0.96124920921969792, 12.434702502700345, 320.88900000000001, 9},
    {"lm(y ~ x + I(x^2))", false, kParabolaModel, false, false, 0.83530783001323949, 1.8762144173060396,
     0.0019825101396838572, -1, -1, 1.2657910060326452, 0.96504838714735641, 11.215588096671953,
     320.88900000000001, 8},
    {"lm(y ~ x + I(x^2), weights = w)", false, kParabolaModel, true, false, -0.0084707958057896639,
     2.2861717119314333, -0.029248416541870999, -1, -1, 1.4841225875187629, 0.96618043462108649,
     15.418338983483716, 455.89997419354836, 8},
    {"lm(y ~ 0 + x + I(x^2))", true, kParabolaModel, false, false, 0, 2.1816356204084149, -0.021420334568685317,
     -1, -1, 1.2052758231309741, 0.96378336908216744, 11.621518478592378, 320.88900000000001, 9},
    // AutoWeight written out: f1 <- lm(y ~ x); r <- abs(residuals(f1));
    // p <- fitted(lm(r ~ x)); aw <- 1/p^2; lm(y ~ x, weights = aw)
    {"lm(y ~ x, weights = aw)", false, kStraightLineModel, false, true, 0.75262010571811089, 1.9052827273943571, 0,
     0.63185089187460997, 0.11715140272490213, 1.233692107942677, 0.97064208361059323, 12.175969737600369,
     414.74229901389873, 8},
};

TEST_F(SimpleRegressionTest, FitsAgainstR)
{
    for (const FitCase& c : kCases) {
        SCOPED_TRACE(c.call);
        Put(kW, kFixtureW);
        const Fit f = Run(c.origin, c.model, kFixtureX, kFixtureY, c.autoWeight, c.weighted ? kW : -1);
        ASSERT_TRUE(f.result);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.df, c.df);
        if (c.intercept == 0) EXPECT_EQ(f.intercept, 0.0);
        else ExpectRelative(f.intercept, c.intercept);
        ExpectRelative(f.slope, c.slope);
        if (c.quadratic == 0) EXPECT_EQ(f.quadratic, 0.0);
        else ExpectRelative(f.quadratic, c.quadratic);
        // A seSlope of -1 in the row means the model leaves both errors alone, so the marks from
        // Fit have to survive. Through the origin the slope has an error, but the intercept's is
        // written as 0.
        if (c.seSlope >= 0) {
            ExpectRelative(f.seSlope, c.seSlope);
            if (c.seIntercept == 0) EXPECT_EQ(f.seIntercept, 0.0);
            else ExpectRelative(f.seIntercept, c.seIntercept);
        } else {
            EXPECT_EQ(f.seSlope, -1.0);
            EXPECT_EQ(f.seIntercept, -1.0);
        }
        ExpectRelative(f.residualSd, c.sigma);
        ExpectRelative(f.rSquared, c.rSquared);
        ExpectRelative(f.ssResidual, c.rss);
        ExpectRelative(f.syy, c.syy);
        // With an intercept, total minus residual sum is the regression sum: 320.889 - 11.2176 =
        // 309.6714. Origin rows are left out, because the centred split does not hold for them.
        if (!c.origin) ExpectRelative(f.ssRegression, c.syy - c.rss);
        // The residuals and the predicted values add up to y.
        for (int32_t i = 1; i <= 10; ++i)
            EXPECT_NEAR(GetWorkValue(kResidual, i) + GetWorkValue(kPredicted, i), kFixtureY[i - 1], 1e-12);
    }
}

// The weights are 1/p^2, with p the absolute residual predicted from x: the first, 2.7724, belongs
// to a p of about 0.6006.
TEST_F(SimpleRegressionTest, AutoWeightLeavesTheWeightsInTheScratchVector)
{
    // aw from the AutoWeight row above.
    const double aw[] = {2.7724259329446599, 2.1083947433499164, 1.8798332947979972, 1.4019040258542108,
                         1.3579632121220364, 1.0554903588562239, 0.97252835740911681, 0.7936885910510697,
                         0.74784950860888377, 0.68235680788115982};
    ASSERT_TRUE(Run(false, kStraightLineModel, kFixtureX, kFixtureY, true).ok);
    for (int32_t i = 1; i <= 10; ++i) ExpectRelative(GetWorkValue(kAutoWeightVector, i), aw[i - 1]);
}

// For these x, x^2 is almost a straight-line function of x, and large terms cancel: at 2010 the
// fit is -80301.12 + 160412.76 - 80105.62 = 6.02. Sums of raw powers would lose many digits, and
// the tolerance is 1e-8 instead of 1e-10.
TEST_F(SimpleRegressionTest, ParabolaOfYearsKeepsItsDigits)
{
    // xa <- 2000:2020; ya as below; coef(lm(ya ~ xa + I(xa^2))), sigma
    std::vector<double> x, y;
    const double ya[] = {3.1,  3.28, 3.97, 4.62, 4.58, 5.2,  4.98, 5.67, 5.72, 5.83, 6.1,
                         6.28, 5.97, 6.17, 5.88, 6.1,  6.13, 5.62, 5.57, 5.23, 5.1};
    for (int32_t k = 0; k <= 20; ++k) {
        x.push_back(2000 + k);
        y.push_back(ya[k]);
    }
    const Fit f = Run(false, kParabolaModel, x, y);
    ASSERT_TRUE(f.ok);
    ExpectRelative(f.intercept, -80301.121933624847, 1e-8);
    ExpectRelative(f.slope, 79.807341675659728, 1e-8);
    ExpectRelative(f.quadratic, -0.019827632322238452, 1e-8);
    ExpectRelative(f.residualSd, 0.16789163199199877, 1e-8);
    ExpectRelative(f.rSquared, 0.97027059190569409, 1e-8);
    ExpectRelative(f.ssResidual, 0.50737680167286137, 1e-8);
}

TEST_F(SimpleRegressionTest, EdgeCases)
{
    // An exact line: lm(c(2, 4, 6, 8) ~ c(1, 2, 3, 4)).
    Fit f = Run(false, kStraightLineModel, {1, 2, 3, 4}, {2, 4, 6, 8});
    ASSERT_TRUE(f.ok);
    EXPECT_NEAR(f.slope, 2.0, 1e-15);
    EXPECT_NEAR(f.intercept, 0.0, 1e-14);
    EXPECT_NEAR(f.rSquared, 1.0, 1e-15);
    EXPECT_NEAR(f.ssResidual, 0.0, 1e-28);
    EXPECT_NEAR(f.residualSd, 0.0, 1e-14);
    EXPECT_NEAR(f.seSlope, 0.0, 1e-14);

    // No spread in x, or in y: no fit, but no failure either.
    for (const auto& y : {std::vector<double>{1, 2, 3}, std::vector<double>{4, 4, 4}}) {
        // The y starting with 1 gets the constant x and the constant y gets a varying x, so each
        // round lacks spread on one side.
        const std::vector<double> x = y[0] == 1 ? std::vector<double>{5, 5, 5} : std::vector<double>{1, 2, 3};
        f = Run(false, kStraightLineModel, x, y);
        EXPECT_TRUE(f.result);
        EXPECT_FALSE(f.ok);
        EXPECT_EQ(f.slope, -1.0);
    }

    // Through the origin: df = m - 1 and no intercept error.
    f = Run(true, kStraightLineModel, {1, 2, 3}, {1.1, 1.9, 3.2});
    EXPECT_EQ(f.df, 2);
    EXPECT_EQ(f.seIntercept, 0.0);
}

TEST_F(SimpleRegressionTest, APairWithAMissingValueIsSkipped)
{
    SetWorkValue(kResidual, 3, 123.0);
    SetWorkValue(kPredicted, 3, 456.0);
    // lm(y ~ x) on the fixture without its third pair.
    std::vector<double> x = kFixtureX, y = kFixtureY;
    x[2] = kMissingReal;
    const Fit f = Run(false, kStraightLineModel, x, y);
    // These two checks have to come before the second Run, whose nine pairs fill position 3 again.
    EXPECT_EQ(GetWorkValue(kResidual, 3), 123.0);
    EXPECT_EQ(GetWorkValue(kPredicted, 3), 456.0);
    std::vector<double> x9 = kFixtureX, y9 = kFixtureY;
    x9.erase(x9.begin() + 2);
    y9.erase(y9.begin() + 2);
    const Fit g = Run(false, kStraightLineModel, x9, y9);
    ASSERT_TRUE(f.ok);
    // The fit was told of ten pairs but counts nine: 9 - 2 = 7.
    EXPECT_EQ(f.df, 7);
    ExpectRelative(f.slope, g.slope);
    ExpectRelative(f.residualSd, g.residualSd);
    // A missing y is skipped the same way.
    y = kFixtureY;
    x = kFixtureX;
    y[2] = kMissingReal;
    EXPECT_EQ(Run(false, kStraightLineModel, x, y).df, 7);
}

TEST_F(SimpleRegressionTest, NoResidualDegreesOfFreedomLeaveTheErrorsMissing)
{
    // The line through (1, 2), (2, 5): coef(lm(c(2, 5) ~ c(1, 2))) = -1, 3;
    // R's standard errors are NaN.
    Fit f = Run(false, kStraightLineModel, {1, 2}, {2, 5});
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.df, 0);
    EXPECT_NEAR(f.slope, 3.0, 1e-14);
    EXPECT_NEAR(f.intercept, -1.0, 1e-14);
    // With df 0 the residual variance would be a division by zero. The fit reports the missing
    // mark instead, and ok stays true because the line itself is determined.
    EXPECT_EQ(f.residualSd, kMissingReal);
    EXPECT_EQ(f.seSlope, kMissingReal);
    EXPECT_EQ(f.seIntercept, kMissingReal);

    // The parabola through three points: coef(lm(yp ~ xp + I(xp^2))) with
    // xp <- c(1, 2, 4), yp <- c(1, 3, 2).
    f = Run(false, kParabolaModel, {1, 2, 4}, {1, 3, 2});
    ASSERT_TRUE(f.ok);
    ExpectRelative(f.intercept, -2.66666666666667362, 1e-12);
    ExpectRelative(f.slope, 4.50000000000000444, 1e-12);
    ExpectRelative(f.quadratic, -0.83333333333333393, 1e-12);
    // Three points less three coefficients leave nothing to estimate the spread from. The two
    // standard errors are not checked, as this model does not write them.
    EXPECT_EQ(f.residualSd, kMissingReal);
}

TEST_F(SimpleRegressionTest, AParabolaNeedsThreeDistinctX)
{
    // There are five points, but x takes just the values 1 and 2, so many parabolas fit equally
    // well.
    const Fit f = Run(false, kParabolaModel, {1, 1, 2, 2, 2}, {1, 2, 3, 5, 4});
    EXPECT_TRUE(f.result);
    EXPECT_FALSE(f.ok);
    // The mark was -1, so this 0 was written even though there is no fit, while the slope was left
    // alone.
    EXPECT_EQ(f.quadratic, 0.0);
    EXPECT_EQ(f.slope, -1.0);
}

TEST_F(SimpleRegressionTest, ACancelReturnsFalse)
{
    std::vector<double> x(20000), y(20000);
    for (size_t k = 0; k < x.size(); ++k) {
        x[k] = static_cast<double>(k);
        y[k] = std::sin(static_cast<double>(k));
    }
    LongOperation.CancelRequested = true;
    const Fit f = Run(false, kStraightLineModel, x, y);
    // Lowered again because the flag is global and would cancel later fits in the same program.
    LongOperation.CancelRequested = false;
    EXPECT_FALSE(f.result);
}

} // namespace
