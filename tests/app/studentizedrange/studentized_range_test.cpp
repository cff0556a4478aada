// The studentized range, Kolmogorov-Smirnov and Lilliefors probabilities
// against R and against the distribution's double integral evaluated with
// mpmath (the integral of scripts/make-studentized-range-table).
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "app/formula/checked_math.h"
#include "app/studentizedrange/studentized_range.h"
#include "app/statsupport/statistical_tables.h"

namespace {

// Infinite df as a formula passes it: the largest 32-bit count.
constexpr int32_t kInf = 2147483647;

// The values p[i] belong to kQs[i], so the two arrays must change order together. The rows put df
// before k, as the call StudentizedRangeProbability(q, df, k) does. The probabilities are those of
// the upper tail, so they fall from left to right within a row.
struct ProbabilityRow {
    int32_t df, k;
    double p[3]; // at q = 2, 3.5 and 5
};
constexpr double kQs[3] = {2.0, 3.5, 5.0};

// R: ptukey(c(2, 3.5, 5), k, df, lower.tail = FALSE), df Inf for kInf.
const ProbabilityRow kRProbabilities[] = {
    {5, 2, {0.21643723, 0.056193207, 0.016641443}},
    {5, 3, {0.40236243, 0.11927294, 0.037182692}},
    {5, 5, {0.6457231, 0.23375547, 0.078925486}},
    {5, 8, {0.82213686, 0.36527158, 0.13465205}},
    {5, 10, {0.88091564, 0.43183134, 0.1666515}},
    {5, 12, {0.91718578, 0.48626353, 0.1951213}},
    {5, 15, {0.94911618, 0.55134548, 0.23239729}},
    {5, 20, {0.97458505, 0.63033963, 0.28354286}},
    {10, 2, {0.18766987, 0.032829754, 0.0053967818}},
    {10, 3, {0.37054468, 0.077103311, 0.013615681}},
    {10, 5, {0.63308226, 0.17262466, 0.034206858}},
    {10, 8, {0.83260052, 0.30307081, 0.068620278}},
    {10, 10, {0.89735332, 0.37649498, 0.091648083}},
    {10, 12, {0.93525773, 0.43974977, 0.11402882}},
    {10, 15, {0.96594805, 0.51858436, 0.1459145}},
    {10, 20, {0.98695491, 0.61769498, 0.19418301}},
    {30, 2, {0.16759411, 0.01920269, 0.0013436584}},
    {30, 3, {0.34652141, 0.048960396, 0.0037340039}},
    {30, 5, {0.62361286, 0.12354835, 0.010890019}},
    {30, 8, {0.84363929, 0.24434399, 0.025728733}},
    {30, 10, {0.91315281, 0.32096028, 0.037422983}},
    {30, 12, {0.95141271, 0.39152808, 0.050065089}},
    {30, 15, {0.97925707, 0.48479715, 0.070186919}},
    {30, 20, {0.99466022, 0.6087608, 0.10526481}},
    {120, 2, {0.15988851, 0.01472503, 0.00057913465}},
    {120, 3, {0.3368238, 0.038833375, 0.0016672092}},
    {120, 5, {0.61977216, 0.10329104, 0.005157289}},
    {120, 8, {0.8490562, 0.21641659, 0.013081798}},
    {120, 10, {0.92053369, 0.29276357, 0.019806104}},
    {120, 12, {0.95855408, 0.36587476, 0.027467531}},
    {120, 15, {0.9845086, 0.46621087, 0.040401703}},
    {120, 20, {0.99699955, 0.60503012, 0.064875305}},
    {500, 2, {0.15792157, 0.013658854, 0.00044478445}},
    {500, 3, {0.33430152, 0.036337932, 0.001290887}},
    {500, 5, {0.61876899, 0.09801527, 0.0040496506}},
    {500, 8, {0.85056979, 0.20866284, 0.010454557}},
    {500, 10, {0.92256008, 0.28466682, 0.015991103}},
    {500, 12, {0.96046721, 0.35830248, 0.022385471}},
    {500, 15, {0.98583803, 0.46056061, 0.033350815}},
    {500, 20, {0.99751083, 0.60396139, 0.054573116}},
    {kInf, 2, {0.15729921, 0.013328329, 0.00040695202}},
    {kInf, 3, {0.33349933, 0.035557042, 0.0011839912}},
    {kInf, 5, {0.61844948, 0.096338464, 0.0037302738}},
    {kInf, 8, {0.85106078, 0.2061514, 0.0096825325}},
    {kInf, 10, {0.92321424, 0.28201644, 0.014857438}},
    {kInf, 12, {0.96108031, 0.35580096, 0.020859496}},
    {kInf, 15, {0.9862566, 0.45867322, 0.031202754}},
    {kInf, 20, {0.99766425, 0.603605, 0.051364663}},
};

// mpmath: upper_tail(q, k, df), the double integral over the range of k
// normals and the chi scale.
const ProbabilityRow kIntegralProbabilities[] = {
    {1, 2, {0.391826552, 0.2444634853, 0.1754796561}},
    {1, 3, {0.559288496, 0.3598752696, 0.2607078502}},
    {1, 5, {0.7147381685, 0.4808079966, 0.3531162204}},
    {1, 10, {0.8481830205, 0.6086558685, 0.456594725}},
    {1, 20, {0.9216340268, 0.7038907641, 0.5401527149}},
    {2, 2, {0.2928932188, 0.1317568579, 0.07152330911}},
    {2, 3, {0.4765605684, 0.2294715207, 0.1274234027}},
    {2, 5, {0.6766636021, 0.3596557295, 0.2066345305}},
    {2, 10, {0.8572174671, 0.5259536814, 0.3188404222}},
    {2, 20, {0.9456680543, 0.6630540215, 0.4259258558}},
    {3, 2, {0.2522154964, 0.08967614387, 0.03848644485}},
    {3, 3, {0.4386293775, 0.1717017602, 0.07626939354}},
    {3, 5, {0.6605263036, 0.2978948095, 0.1394341041}},
    {3, 10, {0.8671215305, 0.4817584758, 0.2453169099}},
    {3, 20, {0.9599431151, 0.6458311052, 0.3608042381}},
    {4, 2, {0.2301996411, 0.06858710562, 0.02411011055}},
    {4, 3, {0.4166932136, 0.1395539914, 0.0512557926}},
    {4, 5, {0.6515100585, 0.2597658301, 0.1020672328}},
    {4, 10, {0.8748998077, 0.4527774253, 0.1987719431}},
    {4, 20, {0.9687621201, 0.6363373667, 0.3164224197}},
};

// Four decimals in P from df 3 on. At df 1 and 2 the grid's 15 steps to
// either side of the chi scale's centre leave out the smallest scales, whose
// density falls only as s^df.
TEST(StudentizedRangeProbability, AgreesWithRAndTheIntegral)
{
    // The tolerance is absolute and depends on df alone: a row with df 1 may be off by 3e-3, one
    // with df 2 by 3e-4, the others by 1e-4. For the smallest expected values this is coarse: at
    // infinite df, k 2 and q 5 the expected 0.00040695 may be missed by a quarter of itself. Both
    // tables pass through this one lambda, so the source goes into the message to tell which
    // reference disagreed.
    auto check = [](const ProbabilityRow& row, const char* source) {
        const double tolerance = row.df == 1 ? 3e-3 : row.df == 2 ? 3e-4 : 1e-4;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(StudentizedRangeProbability(kQs[i], row.df, row.k), row.p[i], tolerance)
                << source << ": q " << kQs[i] << ", k " << row.k << ", df " << row.df;
    };
    // The rows from R start at df 5 and therefore run under the 1e-4 bound. Only the integral rows
    // below reach df 1 and 2, where the wider bounds apply.
    for (const ProbabilityRow& row : kRProbabilities) check(row, "R");
    for (const ProbabilityRow& row : kIntegralProbabilities) check(row, "integral");
}

// Walks q upwards for a fixed df and k and needs no reference values: the tail must start at
// exactly 1, not rise again and end near 0. This catches a jump between two neighbouring q that a
// table with three values of q would miss.
TEST(StudentizedRangeProbability, FallsFromOneAsQGrows)
{
    for (int32_t df : {1, 4, 30, 121, kInf}) {
        for (int32_t k : {2, 7, 20}) {
            // A range cannot be negative, so it exceeds a q of 0 or less with probability 1. The
            // comparison is exact, so an integral that comes out merely close to 1 at these
            // arguments would fail.
            EXPECT_EQ(StudentizedRangeProbability(0.0, df, k), 1.0);
            EXPECT_EQ(StudentizedRangeProbability(-2.0, df, k), 1.0);
            double previous = 1.0;
            // The step 0.25 is a power of two, so the sums are exact and the loop does reach q =
            // 40, after 160 steps.
            for (double q = 0.25; q <= 40.0; q += 0.25) {
                const double p = StudentizedRangeProbability(q, df, k);
                // The slack of 1e-12 is for rounding where two neighbouring probabilities are
                // practically equal. The lower bound just below is wider, -1e-4, because a
                // numerical integral may end slightly under 0 far out in the tail.
                EXPECT_LE(p, previous + 1e-12) << "q " << q << ", k " << k << ", df " << df;
                EXPECT_GE(p, -1e-4);
                previous = p;
            }
            // After the loop, previous holds the probability at q = 40. With df 1 the tail falls
            // only about as 1/q: for k 2 it is 1 - (2/pi) * atan(q / sqrt(2)), which is still
            // about 0.0225 at 40 and could not pass the bound of 1e-3 used for the other df.
            EXPECT_LT(previous, df == 1 ? 0.1 : 1e-3);
        }
    }
}

// The points q[i] belong to kAlphas[i], where alpha is the probability above the point. Since
// alpha falls along the row, q rises.
struct QuantileRow {
    int32_t df, k;
    double q[3]; // at alpha = 0.10, 0.05 and 0.01
};
constexpr double kAlphas[3] = {0.10, 0.05, 0.01};

// R: qtukey(c(0.10, 0.05, 0.01), k, df, lower.tail = FALSE), df Inf for kInf.
const QuantileRow kRQuantiles[] = {
    {5, 2, {2.8497087, 3.6353514, 5.7023112}},
    {5, 5, {4.6638271, 5.6731245, 8.4214949}},
    {5, 10, {5.815903, 6.9946978, 10.239281}},
    {5, 11, {5.9654927, 7.1674422, 10.479094}},
    {5, 15, {6.4394944, 7.7162688, 11.243844}},
    {5, 20, {6.8627689, 8.2080412, 11.932187}},
    {10, 2, {2.5632071, 3.1510642, 4.4820284}},
    {10, 5, {4.0180113, 4.6542931, 6.1360933}},
    {10, 10, {4.9132108, 5.5983865, 7.2133492}},
    {10, 11, {5.0291832, 5.7216719, 7.3558835}},
    {10, 15, {5.3970092, 6.1140638, 7.8121299}},
    {10, 20, {5.7262705, 6.466985, 8.2256381}},
    {30, 2, {2.4002894, 2.8882094, 3.8890811}},
    {30, 5, {3.6478915, 4.102079, 5.0476051}},
    {30, 10, {4.3806065, 4.8241413, 5.7562549}},
    {30, 11, {4.474298, 4.9170416, 5.8484872}},
    {30, 15, {4.7702712, 5.2113898, 6.1422954}},
    {30, 20, {5.0341637, 5.474957, 6.4073935}},
    {120, 2, {2.3442724, 2.8000444, 3.7015925}},
    {120, 5, {3.5197881, 3.9169377, 4.7085003}},
    {120, 10, {4.1914021, 4.559538, 5.2992139}},
    {120, 11, {4.2762907, 4.6410841, 5.3748043}},
    {120, 15, {4.5430871, 4.8978864, 5.613781}},
    {120, 20, {4.7793318, 5.1259429, 5.8271845}},
    {500, 2, {2.3304922, 2.7785334, 3.656729}},
    {500, 5, {3.4881893, 3.8717753, 4.6278613}},
    {500, 10, {4.1441974, 4.4944999, 5.1904182}},
    {500, 11, {4.2267849, 4.573154, 5.261995}},
    {500, 15, {4.4858439, 4.8202829, 5.4876562}},
    {500, 20, {4.7145858, 5.0390195, 5.6883599}},
    {kInf, 2, {2.3261743, 2.7718076, 3.6427727}},
    {kInf, 5, {3.4782806, 3.8576555, 4.602821}},
    {kInf, 10, {4.1293464, 4.4741245, 5.1566353}},
    {kInf, 11, {4.2112002, 4.5518636, 5.2269629}},
    {kInf, 15, {4.4677818, 4.7959239, 5.4484762}},
    {kInf, 20, {4.6941044, 5.0116888, 5.6452147}},
};

// The search itself; the 5% and 1% points for up to 10 means come from the
// table (below), which is linear in df between its grid points.
TEST(StudentizedRangeQuantile, SearchAgreesWithRToThreeDigits)
{
    // Dividing by the expected point makes the tolerance relative, which is what three digits
    // means for points between about 2.3 and 11.9. For df 5, k 20 and alpha 0.01 the bound of 1e-3
    // allows about 0.012 around 11.932. The search is called directly because
    // StudentizedRangeQuantile would answer some of these rows from the table.
    for (const QuantileRow& row : kRQuantiles)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(StudentizedRangeQuantileSearch(kAlphas[i], row.df, row.k) / row.q[i], 1.0, 1e-3)
                << "alpha " << kAlphas[i] << ", k " << row.k << ", df " << row.df;
}

// mpmath: the root in q of upper_tail(q, k, df) = alpha.
const struct {
    // Here a row carries its own alpha, unlike QuantileRow, since only one level is checked for a
    // pair of df and k. The columns stand in the order df, k, alpha, q, while the search takes
    // alpha first.
    int32_t df, k;
    double alpha, q;
} kIntegralQuantiles[] = {
    {2, 2, 0.10, 4.12948321},
    {2, 5, 0.10, 7.537531648},
    {2, 11, 0.05, 14.38863984},
    {2, 20, 0.01, 37.94346229},
    {3, 2, 0.10, 3.328158487},
    {3, 5, 0.10, 5.737575025},
    {3, 11, 0.05, 9.716564198},
    {3, 20, 0.01, 19.76480907},
    {4, 2, 0.10, 3.014886638},
    {4, 5, 0.10, 5.034799665},
    {4, 11, 0.05, 8.027102956},
    {4, 20, 0.01, 14.39393202},
};

// Far in the tail of a small df the probability's last 1e-4 moves q by
// more than a thousandth.
TEST(StudentizedRangeQuantile, SearchAgreesWithTheIntegralForSmallDf)
{
    // The bound is relative again, and twice as wide for df 2 and 3 as for df 4. At df 2, k 20 and
    // alpha 0.01 it allows about 0.076 around the point 37.943.
    for (const auto& c : kIntegralQuantiles)
        EXPECT_NEAR(StudentizedRangeQuantileSearch(c.alpha, c.df, c.k) / c.q, 1.0, c.df < 4 ? 2e-3 : 1e-3)
            << "alpha " << c.alpha << ", k " << c.k << ", df " << c.df;
}

// Fixes which of two sources answers: the table where it has the level and the number of means,
// the search elsewhere. The table is tested by exact equality, the search by putting its point
// back into the probability.
TEST(StudentizedRangeQuantile, ReadsTheTableFirstAndSearchesOtherwise)
{
    for (int32_t k = 2; k <= 10; ++k) {
        double tabled = 0.0;
        // The lookup has to succeed before its value is used as the expected one, hence ASSERT.
        // The equality after it is exact because a searched point would differ from the tabled one
        // in its last digits.
        ASSERT_TRUE(LookupStudentizedRange(0.05, 30, k, tabled));
        EXPECT_EQ(StudentizedRangeQuantile(0.05, 30, k), tabled) << k;
    }
    // Beyond the table the search settles on the probability asked for.
    for (int32_t df : {3, 12, 60, kInf}) {
        // The 5% level is tabled, but 11 and 16 means lie beyond the table's 10, so these calls
        // have to search. The found q must give back 0.05 to within 5e-7, which measures the
        // search against this program's own probability and not against R.
        for (int32_t k : {11, 16}) {
            const double q = StudentizedRangeQuantile(0.05, df, k);
            EXPECT_NEAR(StudentizedRangeProbability(q, df, k), 0.05, 5e-7) << k << ", " << df;
        }
        // Now the number of means, 4, is within the table's range but the 10% level is not tabled.
        // The exact equality with StudentizedRangeQuantileSearch shows that the point is handed on
        // without any change.
        const double q = StudentizedRangeQuantile(0.10, df, 4);
        EXPECT_NEAR(StudentizedRangeProbability(q, df, 4), 0.10, 5e-7) << df;
        EXPECT_EQ(q, StudentizedRangeQuantileSearch(0.10, df, 4));
    }
}

// The start value only has to lie near enough for the search to take over, so 15% is allowed. For
// df 5, k 2 and alpha 0.10, where the point is 2.8497, anything from about 2.42 to 3.28 passes.
TEST(StudentizedRangeStartValue, IsCloseEnoughToStartFrom)
{
    for (const QuantileRow& row : kRQuantiles)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(StudentizedRangeStartValue(kAlphas[i], row.df, row.k) / row.q[i], 1.0, 0.15)
                << "alpha " << kAlphas[i] << ", k " << row.k << ", df " << row.df;
}

TEST(KolmogorovSmirnovProbability, IsTheLimitDistributionsTail)
{
    // Traced for D 0.2 and n 20: sqrt(20) + 0.12 + 0.11 / sqrt(20) is 4.6167, so lambda is
    // 0.92335. The first term of the alternating series, 2 * exp(-2 * lambda^2), is 0.3635, the
    // second takes off 0.0022, and 0.3613 is left as the expected p.
    struct Case {
        double d;
        int32_t n;
        double p;
    };
    // lambda = (sqrt(n) + 0.12 + 0.11 / sqrt(n)) * D; R 4.2:
    // 1 - .Call(stats:::C_pKS2, lambda, tol = 1e-12). With the tolerance
    // ks.test passes, 1e-6, R's series for lambda below 1 stops early and is
    // off by up to 5e-5 (0.36131891 at D 0.2, n 20).
    const Case cases[] = {
        {0.1, 10, 0.99989795068854925},   {0.2, 20, 0.36131292028979001},
        {0.05, 100, 0.95960044586268645}, {0.3, 5, 0.6750781537165953},
        {0.15, 50, 0.19304165192469003},  {0.02, 1000, 0.81494803353316037},
        {0.5, 3, 0.31802835406213614},    {0.01, 30, 1.0},
        {0.25, 40, 0.010819023862574495},
    };
    // The ratio makes the tolerance relative, so the small p of 0.0108 is held to as many digits
    // as those near 1.
    for (const Case& c : cases) {
        double p = 0.0;
        KolmogorovSmirnovProbability(c.d, c.n, p);
        EXPECT_NEAR(p / c.p, 1.0, 1e-6) << c.d << ", " << c.n;
    }
}

// The function returns its result through p, including the error value, and p is reused from call
// to call. Each check therefore has to follow its own call directly.
TEST(KolmogorovSmirnovProbability, EdgesOfTheSeries)
{
    double p = 0.0;
    KolmogorovSmirnovProbability(0.3, 0, p);
    EXPECT_EQ(p, kErrorValue) << "no sample";
    KolmogorovSmirnovProbability(0.3, -5, p);
    EXPECT_EQ(p, kErrorValue);
    // Next to 0 the terms do not fall within 100 of them: 1, which is right.
    KolmogorovSmirnovProbability(0.0, 10, p);
    EXPECT_EQ(p, 1.0);
    // Lambda is about 3.3e-6 here, so even the hundredth term has lost only about 2e-7 of its
    // size. The series cannot settle, and the answer has to be exactly 1 as for D = 0.
    KolmogorovSmirnovProbability(1e-6, 10, p);
    EXPECT_EQ(p, 1.0);
    // With D 1 and n 100 lambda is 10.131, and the first term is about 1e-89. The second check
    // rejects a tiny negative sum.
    KolmogorovSmirnovProbability(1.0, 100, p);
    EXPECT_LT(p, 1e-80);
    EXPECT_GE(p, 0.0);
    // A D of 5 cannot come from a sample, but it must not upset the function. Lambda is about
    // 1582, the exponent is near minus five million, and exp underflows to exactly 0.
    KolmogorovSmirnovProbability(5.0, 100000, p);
    EXPECT_EQ(p, 0.0);
}

TEST(LillieforsProbability, IsDallalAndWilkinsonsFit)
{
    struct Case {
        int32_t n;
        double d, p;
    };
    // R, nortest: lillie.test(x)$statistic and $p.value, which reports this
    // fit wherever it gives at most 0.10.
    const Case cases[] = {
        {20, 0.23887577974229268, 0.0040058806620851426},
        {30, 0.15144602997821188, 0.077085258985331001},
        {50, 0.16131483416255077, 0.0023083450641476415},
        {100, 0.12707226983087178, 0.00041525001060120496},
        {101, 0.18249165418801161, 7.7416838572961698e-09}, // above 100: D scaled, n 100
        {250, 0.065575045072420513, 0.011164381425477661},
        {400, 0.1679517991011617, 1.0323445301158758e-30},
        {1000, 0.067143276209433611, 1.8074898449123842e-11},
    };
    // The expected values go down to 1e-30, where an absolute tolerance would accept 0 or nearly
    // anything else. The ratio holds even those to nine digits.
    for (const Case& c : cases) {
        double p = 0.0;
        LillieforsProbability(c.d, c.n, p);
        EXPECT_NEAR(p / c.p, 1.0, 1e-9) << c.n;
    }
    // n 400 is n 100 with D * 4^0.49.
    double p400 = 0.0, p100 = 0.0;
    // Above n 100 the statistic is scaled by (n / 100)^0.49 and n is set to 100. For D 0.05 the
    // factor 4^0.49 is 1.9725, so both calls work on a D of about 0.0986. EXPECT_DOUBLE_EQ leaves
    // four units in the last place for the rounding of the two ways to that product.
    LillieforsProbability(0.05, 400, p400);
    LillieforsProbability(0.05 * std::pow(4.0, 0.49), 100, p100);
    EXPECT_DOUBLE_EQ(p400, p100);
}

// Runs the fit far outside the data it is meant for, with D from 0 to 1 and n from 4 to 100000.
// What is checked is only that the result is a probability.
TEST(LillieforsProbability, StaysBetweenZeroAndOne)
{
    for (int32_t n : {4, 5, 20, 100, 400, 100000}) {
        for (double d : {0.0, 0.01, 0.05, 0.2, 0.5, 1.0}) {
            // Starting from -1 makes a call that leaves p unwritten fail the check against 0.
            double p = -1.0;
            LillieforsProbability(d, n, p);
            EXPECT_GE(p, 0.0) << d << ", " << n;
            EXPECT_LE(p, 1.0) << d << ", " << n;
        }
    }
    double p = 0.0;
    LillieforsProbability(0.0, 5, p);
    EXPECT_EQ(p, 1.0) << "the fit exceeds 1 at D = 0";
}

} // namespace
