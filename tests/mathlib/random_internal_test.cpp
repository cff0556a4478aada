// The random generators and variates, with the generators' test seams: a
// tick count set by the test, resets to the process's starting state, and
// scripted raw outputs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/distributions/uniform.hpp>
#include <boost/math/distributions/weibull.hpp>
#include <gtest/gtest.h>

#include "mathlib/random_testing.h"

namespace {

// Tests the random generators first as raw sequences and then through the variates built on them.
// The fixture replaces the clock with the variable tick, which TestTick hands to the generators,
// so seeds and draws repeat from run to run. Raw outputs are compared with std::mt19937 or
// hand-worked steps, and scripted outputs force rare cases such as a zero draw. The last tests
// take 100,000 draws per variate and compare moments, and for continuous variates the whole
// distribution, with closed forms. Setting the tick has to come before the reset.
uint32_t tick = 0;
uint32_t TestTick() { return tick; }

// The generators keep their state for the whole process, so the fixture resets it on both sides of
// a test. Tests that need another seed call StartWithTick again in mid-test.
class RandomTest : public testing::Test {
protected:
    void SetUp() override { StartWithTick(20261216); }
    // Leaves neither the test's generator state nor the pointer to TestTick to the next test.
    void TearDown() override
    {
        ResetRandomStatesForTesting();
        SetTickCountSourceForTesting(nullptr);
    }
    static void StartWithTick(uint32_t t)
    {
        // The tick and its source are in place before the reset, so the generators see t whether
        // they read the clock at the reset or at the first draw.
        tick = t;
        SetTickCountSourceForTesting(TestTick);
        ResetRandomStatesForTesting();
    }
};

// The bound 4294967295 shows the raw output almost unchanged: the result is the output modulo 2^32
// - 1, so just the output 4294967295 itself would come back as 0.
TEST_F(RandomTest, TwisterRepeatsTheReferenceSequence)
{
    // The reference generator's check values: with seed 5489 the first
    // output is 3499211612 and the 10,000th 4123659995.
    EXPECT_EQ(MTRndCard(4294967295u), 3499211612u);  // unseeded means 5489
    MTRandomize(5489);
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i) value = MTRndCard(4294967295u);
    EXPECT_EQ(value, 4123659995u);

    // The seeds include both ends of the 32-bit range, and 2,000 outputs pass several refills of
    // the 624-word state.
    for (uint32_t seed : {0u, 1u, 42u, 4294967295u}) {
        MTRandomize(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) {
            const uint32_t expected = reference();
            ASSERT_EQ(MTRndCard(4294967295u), expected % 4294967295u) << seed << " " << i;
        }
    }
}

TEST_F(RandomTest, TwisterRangesAndZeroBound)
{
    MTRandomize(7);
    // The reference is advanced once for each draw expected of the tested twister. A hidden or
    // missing draw would put the two out of step and fail a later line.
    std::mt19937 reference(7);
    // 0 has no value below it: the answer is 0 and nothing is drawn.
    EXPECT_EQ(MTRndCard(0), 0u);
    EXPECT_EQ(MTRndCard(1000), reference() % 1000);
    EXPECT_EQ(MTRndCard(0), 0u);
    // A bound of 1 can give 0 alone but still uses up one output; the comma expression advances
    // the reference and then yields 0.
    EXPECT_EQ(MTRndCard(1), (reference(), 0u));
    // One output is divided by 2^32, so the largest result is 4294967295 / 4294967296, just below
    // 1.
    EXPECT_DOUBLE_EQ(MTRndReal(), reference() / 4294967296.0);
    for (int i = 0; i < 10000; ++i) {
        const double r = MTRndReal();
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 1);
    }
}

TEST_F(RandomTest, LoadTimeTwisterIsSeededFromTheTick)
{
    // The ticks include 0 and the largest 32-bit value, which must be taken as seeds unchanged.
    for (uint32_t t : {123456u, 4294967295u, 0u}) {
        StartWithTick(t);
        std::mt19937 reference(t);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(LoadTimeTwisterNext(), reference()) << t;
    }
    // Independent of the other twister.
    StartWithTick(99);
    MTRandomize(99);
    std::mt19937 reference(99);
    EXPECT_EQ(LoadTimeTwisterNext(), reference());
}

TEST_F(RandomTest, CanonicalUniformFromTwoOutputs)
{
    // Two outputs make one uniform, the low word first: the pair 1, 2 gives (1 + 2 * 2^32) / 2^64.
    // The pair of largest words makes 2^64 - 1, which a double's 53 bits round to 2^64, hence the
    // exact 1.
    ScriptLoadTimeTwisterForTesting({0, 0, 4294967295u, 4294967295u, 1, 2});
    EXPECT_EQ(CanonicalUniform53(), 0);
    EXPECT_EQ(CanonicalUniform53(), 1);  // rounds up to exactly 1
    EXPECT_EQ(CanonicalUniform53(), (1 + 4294967296.0 * 2) / 18446744073709551616.0);
}

TEST_F(RandomTest, MultiplyWithCarrySeededFromTheTick)
{
    // Tick 0x12345678: w = 0x1234 = 4660, z = 305419896. First step:
    // z = 36969 * 22136 + 4660 = 818350444, w = 18000 * 4660 + 0 = 83880000,
    // x = (818350444 mod 65536 = 2412) * 65536 + 83880000 = 241952832.
    // Tick 0xFFFF0000 (negative): w = 0xFFFFFFFF (the shift keeps the sign),
    // z = 0xFFFF0000. Tick 0 keeps both initial words.
    const struct {
        uint32_t tick;
        uint32_t x[3];
    } rows[] = {
        {0x12345678u, {241952832u, 232593663u, 1106823546u}},
        {0xFFFF0000u, {1179629999u, 2727814912u, 1343054592u}},
        {0u, {820856226u, 2331188998u, 4033440000u}},
    };
    for (const auto& row : rows) {
        StartWithTick(row.tick);
        // The second value of the first row continues from the first state: z = 36969 * 2412 +
        // 12487 = 89181715 and w = 18000 * 59456 + 1279 = 1070209279. Then x = 52755 * 65536 +
        // 1070209279 = 4527560959, which wraps by 2^32 to 232593663.
        for (uint32_t x : row.x) EXPECT_EQ(RndUniform(), x * 2.328306435996595e-10) << row.tick;
    }
}

TEST_F(RandomTest, RndRandomizeRepeatsEveryVariate)
{
    // The seed stands for the tick count of the first use: the hand-worked
    // rows above hold again with the clock elsewhere.
    tick = 99;
    EXPECT_EQ(RndRandomize(0x12345678u), 1);
    for (uint32_t x : {241952832u, 232593663u, 1106823546u}) {
        EXPECT_EQ(RndUniform(), x * 2.328306435996595e-10);
    }
    // The binomial's twister takes the same seed as the reference generator.
    RndRandomize(5);
    std::mt19937 reference(5);
    EXPECT_EQ(LoadTimeTwisterNext(), reference());

    // A drawn-from state is reset: the same seed gives the same draws of
    // both generators again.
    const auto draws = [] {
        RndRandomize(4242);
        // A braced list is evaluated from left to right, so the order of the draws is fixed. The
        // calls cover both generators, the binomial ones drawing from the twister.
        return std::vector<double>{RndUniform(), RndNormal(0, 1), RndGamma(0.5, 2),
                                   RndPoisson(40), RndBinomial(100, 0.3), RndBinomial(5, 0.5)};
    };
    const std::vector<double> first = draws();
    // Moving the clock between the two runs shows that the second takes nothing from it.
    tick = 12345;
    EXPECT_EQ(draws(), first);
    RndRandomize(4243);
    // first[0] was also the first uniform after seeding, so the same draw is compared under
    // neighbouring seeds.
    EXPECT_NE(RndUniform(), first[0]);
}

// The factor is slightly below 2^-32, so even the largest output stays under 1, by about 4.7e-10.
// The output 0 is passed on as 0, which is why the variates that take a logarithm need their own
// guard.
TEST_F(RandomTest, UniformKeepsZeroAndStaysBelowOne)
{
    ScriptMwcForTesting({0, 4294967295u});
    EXPECT_EQ(RndUniform(), 0);
    EXPECT_LT(RndUniform(), 1);
}

TEST_F(RandomTest, MinimalStandardStepAndShuffle)
{
    // Park and Miller (1988): 10,000 steps from 1 reach 1043618065.
    int32_t s = 1;
    // A step's result is the next step's input, so one wrong step anywhere would spoil the final
    // value.
    for (int i = 0; i < 10000; ++i) s = MinimalStandardStep(s);
    EXPECT_EQ(s, 1043618065);

    // The first Random builds its table from seed 1, whatever the
    // starting seed; Randomize(-1) asks for the same rebuild.
    std::vector<double> first;
    for (int i = 0; i < 5; ++i) first.push_back(Random());
    // The rebuild comes after five draws, so the second five match the first only if the table and
    // the seed both start over.
    Randomize(-1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Random(), first[i]);
    // Both ends are excluded here, unlike RndUniform, which can return 0.
    for (int i = 0; i < 100000; ++i) {
        const double r = Random();
        ASSERT_GT(r, 0);
        ASSERT_LT(r, 1);
    }
    // The most negative seed has no 32-bit negation; it still rebuilds.
    EXPECT_EQ(Randomize(-2147483647 - 1), 1);
    EXPECT_GT(Random(), 0);
    EXPECT_LT(Random(), 1);
}

// Each rejected call sits between a reset and a uniform. If that uniform equals the first one
// after the same reset, the call drew nothing. RndLogNormal rejects with 1, so its row subtracts 1
// to share the expected 0.
TEST_F(RandomTest, ParameterChecksDrawNothing)
{
    const std::function<double()> rejected[] = {
        [] { return RndNormal(0, 0); },       [] { return RndLogNormal(0, 0) - 1; },
        [] { return RndGamma(0, 1); },        [] { return RndBeta(1, 0); },
        [] { return RndChiSquare(-1); },      [] { return RndStudentT(0); },
        [] { return RndExponential(0); },     [] { return RndWeibull(1, 0); },
        [] { return RndWeibull(0, 1); },
    };
    for (const auto& f : rejected) {
        StartWithTick(5);
        const double first = RndUniform();
        StartWithTick(5);
        EXPECT_EQ(f(), 0);
        EXPECT_EQ(RndUniform(), first);
    }
    StartWithTick(5);
    // The binomial draws from the other twister, so its check is that this twister's first output
    // is still unused.
    EXPECT_EQ(RndBinomial(0, 0.5), 0);
    EXPECT_EQ(RndBinomial(-3, 0.5), 0);
    std::mt19937 reference(5);
    EXPECT_EQ(LoadTimeTwisterNext(), reference());
    // Poisson(0) takes one draw.
    StartWithTick(5);
    RndUniform();
    // The second uniform from tick 5 is what must follow RndPoisson(0) if that call used exactly
    // one draw.
    const double second = RndUniform();
    StartWithTick(5);
    EXPECT_EQ(RndPoisson(0), 0);
    EXPECT_EQ(RndUniform(), second);
}

// The value of f after the script, from a fresh generator.
double WithScript(const std::vector<uint32_t>& script, const std::function<double()>& f)
{
    // Both runs of a comparison start from the same tick and state, which leaves the script as
    // their sole difference.
    tick = 777;
    ResetRandomStatesForTesting();
    ScriptMwcForTesting(script);
    return f();
}

// A uniform of 0 would make the logarithm infinite. When it is skipped, the next output takes its
// place, so a script with an extra zero must give exactly the result of the script without it.
TEST_F(RandomTest, ZeroDrawBeforeALogarithmIsSkipped)
{
    const uint32_t a = 123456789u, b = 987654321u, c = 2000000000u, d = 3000000000u;
    const std::vector<uint32_t> tail = {a, b, c, d, a, c, b, d};
    const struct {
        const char* name;
        std::function<double()> f;
        // zeroAt is the index of the draw to hit. For RndGamma(3, 1), 0 falls in the normal draw
        // and 2 in the acceptance draw that follows it.
        size_t zeroAt;
    } rows[] = {
        {"normal", [] { return RndNormal(0, 1); }, 0},
        {"log-normal", [] { return RndLogNormal(0, 1); }, 0},
        {"exponential", [] { return RndExponential(2); }, 0},
        {"Weibull", [] { return RndWeibull(1.5, 2); }, 0},
        {"gamma normal", [] { return RndGamma(3, 1); }, 0},
        {"gamma acceptance", [] { return RndGamma(3, 1); }, 2},
        {"Atkinson u", [] { return RndPoisson(50); }, 0},
        {"Atkinson v", [] { return RndPoisson(50); }, 1},
    };
    for (const auto& row : rows) {
        std::vector<uint32_t> withZero = tail;
        // With zeroAt = 2 the script becomes a, b, 0, c, d and so on; the other values keep their
        // order.
        withZero.insert(withZero.begin() + static_cast<long>(row.zeroAt), 0u);
        const double expected = WithScript(tail, row.f);
        const double actual = WithScript(withZero, row.f);
        // Finiteness is checked separately, since two equal infinities would pass the comparison
        // below.
        EXPECT_TRUE(std::isfinite(actual)) << row.name;
        EXPECT_EQ(actual, expected) << row.name;
    }
}

TEST_F(RandomTest, BinomialWaitingTimeStopsAtN)
{
    // Uniforms of exactly 1 would let the waiting time run for ever; the
    // count stops at N, and p >= 0.5 reflects it to N - 25 = 0.
    const std::vector<uint32_t> ones(200, 4294967295u);
    ScriptLoadTimeTwisterForTesting(ones);
    EXPECT_EQ(RndBinomial(25, 0.01), 25);
    // The script is set afresh so that the second call starts on outputs of 1 as well, whatever
    // the first call used.
    ScriptLoadTimeTwisterForTesting(ones);
    EXPECT_EQ(RndBinomial(25, 0.99), 0);
}

TEST_F(RandomTest, NonFiniteParametersEndQuickly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN makes comparisons false, which could keep a rejection loop from ending. These variates
    // return NaN instead, while a NaN count of trials gives 0.
    EXPECT_TRUE(std::isnan(RndGamma(nan, 1)));
    EXPECT_TRUE(std::isnan(RndPoisson(nan)));
    EXPECT_EQ(RndPoisson(inf), inf);
    // At this size the mean itself comes back, with no visible random part.
    EXPECT_EQ(RndPoisson(1.7e308), 1.7e308);
    EXPECT_EQ(RndPoisson(-inf), 0);
    EXPECT_TRUE(std::isnan(RndBeta(nan, 1)));
    EXPECT_TRUE(std::isnan(RndStudentT(nan)));
    EXPECT_EQ(RndBinomial(nan, 0.5), 0);
    EXPECT_TRUE(std::isnan(RndBinomial(30, nan)));
    EXPECT_EQ(RndGamma(inf, 1), inf);
    const double big = RndPoisson(1e12);
    // The standard deviation is sqrt(1e12) = 1e6, so the tolerance is ten of them.
    EXPECT_NEAR(big, 1e12, 1e7);
    const double b = RndBinomial(1e12, 0.5);  // n is capped to an int
    EXPECT_LE(b, 2147483647.0);
}

// Holds the exact moments a variate should have; ExpectMoments computes the sample's own.
struct Moments {
    double mean, variance;
};

// Mean and variance against closed forms within 4 standard errors, the
// variance's error estimated from the draws' fourth moment.
void ExpectMoments(const std::vector<double>& x, const Moments& expected, const char* name)
{
    const double n = static_cast<double>(x.size());
    double mean = 0;
    for (double v : x) mean += v;
    mean /= n;
    // The central moments need the finished mean, hence a second pass over the draws. Dividing by
    // n rather than n - 1 changes the variance by one part in 100,000 here.
    double m2 = 0, m4 = 0;
    for (double v : x) {
        const double d = (v - mean) * (v - mean);
        m2 += d;
        m4 += d * d;
    }
    m2 /= n;
    m4 /= n;
    // For variance 4 and 100,000 draws the error is sqrt(4 / 100000) = 0.0063, so the mean may be
    // off by about 0.025.
    const double meanError = std::sqrt(expected.variance / n);
    const double varianceError = std::sqrt((m4 - m2 * m2) / n);
    EXPECT_NEAR(mean, expected.mean, 4 * meanError) << name;
    EXPECT_NEAR(m2, expected.variance, 4 * varianceError) << name;
}

// The Kolmogorov-Smirnov statistic against a continuous distribution,
// below the 0.1% critical value 1.9495 / sqrt(n).
template <typename Distribution>
void ExpectFits(std::vector<double> x, const Distribution& dist, const char* name)
{
    // The sort works on the function's own copy, so callers keep their draws in the order drawn.
    std::sort(x.begin(), x.end());
    const double n = static_cast<double>(x.size());
    double d = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double f = boost::math::cdf(dist, x[i]);
        // The sample's step function jumps from i / n to (i + 1) / n at x[i], and the largest gap
        // can be on either side of the jump. With n = 4, i = 1 and f = 0.6 the gaps are 0.35 and
        // -0.1, so d becomes at least 0.35.
        d = std::max(d, std::max(f - i / n, (i + 1) / n - f));
    }
    // For 100,000 draws the limit is about 0.0062.
    EXPECT_LT(d, 1.9495 / std::sqrt(n)) << name;
}

std::vector<double> Draw(const std::function<double()>& f, int count = 100000)
{
    std::vector<double> x(count);
    for (double& v : x) v = f();
    return x;
}

// The same draws go through both checks. Moments catch a wrong scale or centre, and the fit
// catches a wrong shape with the right moments.
TEST_F(RandomTest, ContinuousVariatesFitTheirDistributions)
{
    namespace bm = boost::math;
    {
        auto x = Draw([] { return RndUniform(); });
        ExpectMoments(x, {0.5, 1.0 / 12}, "uniform");
        ExpectFits(x, bm::uniform_distribution<double>(0.0, 1.0), "uniform");
    }
    {
        auto x = Draw([] { return RndNormal(1.5, 2); });
        ExpectMoments(x, {1.5, 4}, "normal");
        ExpectFits(x, bm::normal_distribution<double>(1.5, 2), "normal");
    }
    {
        auto x = Draw([] { return RndLogNormal(0.2, 0.5); });
        const double m = std::exp(0.2 + 0.125);
        ExpectMoments(x, {m, (std::exp(0.25) - 1) * m * m}, "log-normal");
        ExpectFits(x, bm::lognormal_distribution<double>(0.2, 0.5), "log-normal");
    }
    {
        auto x = Draw([] { return RndGamma(2.5, 1.5); });
        // Shape 2.5 and scale 1.5 give mean 2.5 * 1.5 = 3.75 and variance 2.5 * 1.5^2 = 5.625.
        ExpectMoments(x, {3.75, 5.625}, "gamma");
        ExpectFits(x, bm::gamma_distribution<double>(2.5, 1.5), "gamma");
    }
    {
        auto x = Draw([] { return RndGamma(0.4, 2); });
        ExpectMoments(x, {0.8, 1.6}, "gamma below 1");
        ExpectFits(x, bm::gamma_distribution<double>(0.4, 2), "gamma below 1");
    }
    {
        auto x = Draw([] { return RndBeta(2, 3); });
        // The mean is 2 / 5, and the variance is 2 * 3 / (5^2 * 6) = 0.04.
        ExpectMoments(x, {0.4, 0.04}, "beta");
        ExpectFits(x, bm::beta_distribution<double>(2, 3), "beta");
    }
}

TEST_F(RandomTest, DerivedVariatesFitTheirDistributions)
{
    namespace bm = boost::math;
    {
        auto x = Draw([] { return RndChiSquare(5); });
        ExpectMoments(x, {5, 10}, "chi-square");
        ExpectFits(x, bm::chi_squared_distribution<double>(5), "chi-square");
    }
    {
        auto x = Draw([] { return RndStudentT(8); });
        // The variance is df / (df - 2), here 8 / 6.
        ExpectMoments(x, {0, 8.0 / 6}, "t");
        ExpectFits(x, bm::students_t_distribution<double>(8), "t");
    }
    {
        auto x = Draw([] { return RndExponential(2); });
        ExpectMoments(x, {2, 4}, "exponential");
        // RndExponential takes the mean, whereas Boost takes the rate, so a mean of 2 becomes 0.5.
        ExpectFits(x, bm::exponential_distribution<double>(0.5), "exponential");
    }
    {
        auto x = Draw([] { return RndF(5, 12); });
        // mean d2 / (d2 - 2); variance 2 d2^2 (d1 + d2 - 2) / (d1 (d2 - 2)^2 (d2 - 4))
        ExpectMoments(x, {1.2, 1.08}, "F");
        ExpectFits(x, bm::fisher_f_distribution<double>(5, 12), "F");
    }
    {
        auto x = Draw([] { return RndWeibull(1.5, 2); });
        // gamma(1 + 1/1.5) and gamma(1 + 2/1.5) in R
        const double g1 = 0.90274529295093364, g2 = 1.19063934875899879;
        // Scale 2 multiplies the mean by 2 and the variance by 4.
        ExpectMoments(x, {2 * g1, 4 * (g2 - g1 * g1)}, "Weibull");
        ExpectFits(x, bm::weibull_distribution<double>(1.5, 2), "Weibull");
    }
}

// The distribution fit assumes a continuous distribution, so counts are checked by moments and for
// being whole numbers. The binomial rows have variance n * p * (1 - p), for example 100 * 0.7 *
// 0.3 = 21, and lie on both sides of p = 0.5.
TEST_F(RandomTest, DiscreteVariatesHaveTheirMoments)
{
    const struct {
        const char* name;
        std::function<double()> f;
        Moments expected;
    } rows[] = {
        {"Poisson 4.5", [] { return RndPoisson(4.5); }, {4.5, 4.5}},
        {"Poisson 100", [] { return RndPoisson(100); }, {100, 100}},
        {"binomial 10 0.3", [] { return RndBinomial(10, 0.3); }, {3, 2.1}},
        {"binomial 100 0.7", [] { return RndBinomial(100, 0.7); }, {70, 21}},
        {"binomial 200 0.002", [] { return RndBinomial(200, 0.002); }, {0.4, 0.3992}},
        {"binomial 60 0.995", [] { return RndBinomial(60, 0.995); }, {59.7, 0.2985}},
    };
    for (const auto& row : rows) {
        const auto x = Draw(row.f);
        ExpectMoments(x, row.expected, row.name);
        for (double v : x) ASSERT_EQ(v, std::floor(v)) << row.name;
    }
    for (int i = 0; i < 1000; ++i) {
        const double b = RndBinomial(10, 0.3);
        ASSERT_GE(b, 0);
        ASSERT_LE(b, 10);
    }
}

TEST(LogFactorialTest, MatchesR)
{
    // lfactorial(n) in R
    EXPECT_EQ(LogFactorial(-1), 0);
    EXPECT_EQ(LogFactorial(0), 0);
    EXPECT_NEAR(LogFactorial(10), 15.104412573075519, 1e-14);
    EXPECT_NEAR(LogFactorial(254), 1156.170837573242125, 1e-12);
    // The accepted error widens from 1e-12 at 254 to 1e-9 from 255 on, so the two neighbours must
    // stay separate rows.
    EXPECT_NEAR(LogFactorial(255), 1161.712101118400597, 1e-9);
    EXPECT_NEAR(LogFactorial(300), 1414.905849945067757, 1e-9);
    EXPECT_NEAR(LogFactorial(10000), 82108.927836814356851, 1e-9);
}

}  // namespace
