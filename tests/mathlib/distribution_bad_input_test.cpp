// Every double an export can be handed: no crash, no hang, no exception,
// and a success never carries a NaN; a failure leaves the outputs the
// contract names.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "mathlib/qvmath.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Stored in the output before a call, it shows whether the call wrote there. It is exactly
// representable, so comparing with == is reliable.
constexpr double kUntouched = -12345.5;

// Both zeros, the smallest and largest doubles, the infinities and NaN stand beside ordinary
// values. The 16 entries give 256 pairs and 4096 triples in the loops below.
const double kValues[] = {0,     -0.0, 1,    -1,    0.5,  2,       1e-300, 5e-324,
                          1e300, -1e300, DBL_MAX, kInf, -kInf, kNaN, 1e6, 0.999999999};

// What a call wrote: its result must be 0 or 1, a success must carry a
// number, and a failure one of the values the contract allows.
void ExpectSound(int result, double out, std::initializer_list<double> failureValues, const char* what)
{
    // A fatal assertion in a helper leaves only the helper, so the calling loop goes on with the
    // next input.
    ASSERT_TRUE(result == 0 || result == 1) << what;
    if (result == 1) {
        // Infinity is accepted as a successful result; only NaN is not.
        EXPECT_FALSE(std::isnan(out)) << what;
        return;
    }
    bool allowed = false;
    // NaN is unequal to itself, so an allowed NaN has to be matched with isnan.
    for (double v : failureValues) allowed = allowed || out == v || (std::isnan(v) && std::isnan(out));
    EXPECT_TRUE(allowed) << what << " wrote " << out;
}

}  // namespace

TEST(DistributionBadInput, OneAndTwoArgumentExports)
{
    for (double a : kValues) {
        for (double b : kValues) {
            double out = kUntouched;
            {
                const int result = TDist(a, b, &out);
                ExpectSound(result, out, {0}, "TDist");
            }
            // The marker is put back before the next call; otherwise a value left by the previous
            // export would look as if this one had written it.
            out = kUntouched;
            const int r = TDistInv(a, b, &out);
            // A failed search leaves the last value it tried: a number as well.
            if (r == 1 || out != kUntouched) {
                EXPECT_FALSE(std::isnan(out)) << "TDistInv " << a << " " << b;
            }
            out = kUntouched;
            {
                const int result = Chi2(a, b, &out);
                ExpectSound(result, out, {0}, "Chi2");
            }
            out = kUntouched;
            const int c = Chi2Inv(a, b, &out);
            // This is the same rule as for TDistInv: on failure the output may be untouched or
            // hold a number, but not NaN.
            if (c == 1 || out != kUntouched) {
                EXPECT_FALSE(std::isnan(out)) << "Chi2Inv " << a << " " << b;
            }
        }
        double out = kUntouched;
        {
            const int result = NormDist(a, &out);
            ExpectSound(result, out, {0}, "NormDist");
        }
        out = kUntouched;
        {
            const int result = NormDistInv(a, &out);
            // NormDistInv marks failure with NaN, where NormDist writes 0.
            ExpectSound(result, out, {kNaN}, "NormDistInv");
        }
    }
}

TEST(DistributionBadInput, ThreeArgumentExports)
{
    for (double a : kValues) {
        for (double b : kValues) {
            for (double c : kValues) {
                double out = kUntouched;
                {
                    const int result = FDist(a, b, c, &out);
                    ExpectSound(result, out, {0}, "FDist");
                }
                out = kUntouched;
                const int r = FDistInv(a, b, c, &out);
                // A failed search may leave its last trial value here too, so ExpectSound with a
                // fixed list of failure values would be too strict.
                if (r == 1 || out != kUntouched) {
                    EXPECT_FALSE(std::isnan(out)) << "FDistInv";
                }
                out = kUntouched;
                {
                    const int result = cdfBeta(a, b, c, &out);
                    ExpectSound(result, out, {0}, "cdfBeta");
                }
                out = kUntouched;
                {
                    const int result = cdfGamma(a, b, c, &out);
                    ExpectSound(result, out, {0}, "cdfGamma");
                }
            }
        }
    }
}

TEST(DistributionBadInput, NonCentralT)
{
    const double values[] = {0, -1, 0.5, 3, 1e300, kInf, -kInf, kNaN, 1e-300};
    for (double a : values) {
        for (double b : values) {
            for (double c : values) {
                double out = kUntouched;
                {
                    const int result = TDistNC(a, b, c, &out);
                    // The noncentral exports leave the output alone when they fail, so the marker
                    // itself is the one allowed value. The central ones above write 0 instead.
                    ExpectSound(result, out, {kUntouched}, "TDistNC");
                }
                out = kUntouched;
                {
                    const int result = TDistInvNC(a, b, c, &out);
                    ExpectSound(result, out, {kUntouched}, "TDistInvNC");
                }
            }
        }
    }
}

TEST(DistributionBadInput, IntegerArguments)
{
    // The extremes, negative numbers and zero are included, so sizes and table indices derived
    // from n must be checked before use.
    const int32_t ints[] = {INT32_MIN, -1, 0, 1, 2, 31, 62, 63, 200, 1000, INT32_MAX};
    for (int32_t n : ints) {
        for (double v : kValues) {
            double out = kUntouched;
            {
                const int result = ReadTTable(n, v, &out);
                ExpectSound(result, out, {0}, "ReadTTable");
            }
            out = kUntouched;
            {
                const int result = ReadTInvTable(v, n, &out);
                ExpectSound(result, out, {0}, "ReadTInvTable");
            }
            // The largest n is left out of this loop and gets two chosen arguments below.
            if (n <= 1000) {
                const double p = PairedWilcoxonSig(v, n);
                // For a NaN statistic nothing is required of the result; the call only has to
                // return.
                if (!std::isnan(v)) {
                    EXPECT_FALSE(std::isnan(p)) << v << " " << n;
                }
            }
        }
    }
    // Far from the centre the table is short whatever n is; at the centre of
    // a huge n it cannot be held.
    EXPECT_EQ(PairedWilcoxonSig(100, INT32_MAX), 0);
    // The centre for this n is n(n + 1) / 4, about 1.15e18, so 1e18 lies close to it. The failure
    // is reported as NaN, since the function returns its probability directly and has no status.
    EXPECT_TRUE(std::isnan(PairedWilcoxonSig(1e18, INT32_MAX)));
}

TEST(DistributionBadInput, SamplesWithNonFiniteValues)
{
    std::vector<double> x = {1, 2, kNaN, 4, 5, 6, kInf, 8, 9, 10};
    std::vector<double> y = {1, kNaN, 3, -kInf, 5, 6, 7, 8, 9, 10};
    double w = 0, p = 0;
    const int code = ShapiroWilk(x.data(), 10, &w, &p);
    // Any of these three codes will do; the values of w and p are not checked.
    EXPECT_TRUE(code == 0 || code == 6 || code == 7);
    EXPECT_EQ(LoessSmoothing(x.data(), y.data(), 10, 0.5), 1);
    double tau = 0, z = 0;
    // Only the first nine pairs are used, but they still contain NaN and both infinities, and the
    // call is expected to succeed.
    EXPECT_EQ(KendallTau(x.data(), y.data(), 9, &tau, &z, &p), 1);
    EXPECT_EQ(Mrqmin(), 1);
}
