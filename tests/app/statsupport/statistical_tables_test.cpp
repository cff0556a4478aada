// The constant tables of the statistics: the t table as its reader sees it,
// the ROC-area correlation lookup, the studentized range points and the
// orthogonal polynomial contrasts.
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "app/probability/probability.h"
#include "app/statsupport/statistical_tables.h"

namespace {

// Checks constant statistical tables and the functions that read them: critical t values,
// correlations between ROC areas, studentized range points and orthogonal contrasts. The tests
// take two paths, one looking at raw cells for their layout and monotone order, the other calling
// the lookups at grid points, between them and outside their range. Expected numbers are published
// rows, R results or interpolations worked by hand. The tables are read without any start-up call,
// and the last test runs the life-cycle functions and then reads them again.
TEST(StudentTTable, IsTheOneTableTheCriticalValueReads)
{
    EXPECT_EQ(StatisticalTables.TCriticalTable, kTCriticalValueTable);
    // The entries are single precision widened to double.
    EXPECT_EQ(static_cast<double>(StatisticalTables.TCriticalTable[9].t), 2.2279999256134033);
    // At both places checked the df is the index plus one. That spacing does not go on for ever:
    // the entry after df 40 is df 45, so a reader has to look at the df field and not compute the
    // index.
    EXPECT_EQ(StatisticalTables.TCriticalTable[9].df, 10);
    // This is 2.021f widened. The double literal 2.021 is a different number and would fail this
    // exact comparison.
    EXPECT_EQ(static_cast<double>(StatisticalTables.TCriticalTable[39].t), 2.0209999084472656);
    EXPECT_EQ(StatisticalTables.TCriticalTable[39].df, 40);
}

TEST(StudentTTable, ReadingRuleBetweenAndBeyondTheEntries)
{
    struct Case {
        int32_t df;
        double t;
    };
    // Between entries the value is linear in df. For 41 it lies a fifth of the way from 2.021 at
    // 40 to 2.014 at 45, which gives 2.0196; 350 is half-way between 1.972 and 1.960, which gives
    // 1.966. A df below 1 gives 0.
    const Case cases[] = {
        {41, 2.0195999145507812},  // between 40 and 45
        {350, 1.9660000205039978}, // between 200 and 500
        {10, 2.2279999256134033},  // an entry
        {1, 12.706000328063965},
        {500, 1.959963984540054},  // the normal limit, not the table
        {100000, 1.959963984540054},
        {0, 0.0},
        {-4, 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TCriticalValue95FromTable(c.df), c.t) << c.df;
    // df 499 still leans on the df-500 entry, 1.960, not on the limit:
    // 1.960 + 0.012 / 300 in single-precision entries.
    const double t200 = 1.972f, t500 = 1.960f;
    // The result is about 1.96004, so the value drops by a small step to 1.959964 when df reaches
    // 500. Literals with the f suffix are needed to reproduce the widened entries.
    EXPECT_DOUBLE_EQ(TCriticalValue95FromTable(499), t500 + (t200 - t500) / 300);
}

TEST(RocAreaCorrelationTable, HoldsTheGridsAndTheOuterColumns)
{
    // Cells are whole numbers. Row 0 holds r times 100, column 0 the area times 1000, and the body
    // the correlation times 100. Column j stands for r = 0.02 (j - 1) up to 0.90 in column 46;
    // column 47 jumps to r = 1.
    const auto& table = StatisticalTables.RocAreaCorrelationTable;
    for (int j = 1; j <= 46; ++j) EXPECT_EQ(table[0][j], 2 * (j - 1));
    EXPECT_EQ(table[0][47], 100);
    for (int i = 1; i < kRocAreaTableRows; ++i) {
        EXPECT_EQ(table[i][0], 700 + 25 * (i - 1));
        EXPECT_EQ(table[i][1], 0) << "r = 0 gives no correlation";
        EXPECT_EQ(table[i][47], 100) << "r = 1 gives full correlation";
        // Rounding to whole hundredths lets neighbouring cells be equal, so the correlation may
        // stay level as r grows but may not fall.
        for (int j = 2; j <= 47; ++j) EXPECT_LE(table[i][j - 1], table[i][j]) << i << ", " << j;
    }
    // Hanley and McNeil (1983), Table 1: the corners of the body and a
    // middle cell.
    EXPECT_EQ(table[12][46], 82); // area 0.975, r 0.90
    EXPECT_EQ(table[1][46], 88);  // area 0.700, r 0.90
    EXPECT_EQ(table[1][2], 2);    // area 0.700, r 0.02
    EXPECT_EQ(table[5][26], 45);  // area 0.800, r 0.50
}

TEST(RocAreaCorrelation, InterpolatesInsideTheTableAndExtrapolatesOutside)
{
    struct Case {
        double r, area, expected;
    };
    // Inside the grid the lookup is linear in both directions: for r 0.31 the 0.800 row gives 27
    // and the 0.825 row 26, and half-way between them is 26.5, or 0.265. Outside the area range it
    // is r * r^(A - 0.5), so area 0.5 returns r itself and area 0.99 gives r^1.49. Both arguments
    // are limited to 1 first, which turns area 1.4 into the exponent 1.5.
    const Case cases[] = {
        {0.0, 0.70, 0.0},   {0.0, 0.8125, 0.0}, {0.0, 0.975, 0.0},
        {1.0, 0.70, 1.0},   {1.0, 0.8125, 1.0}, {1.0, 0.975, 1.0},
        {0.90, 0.700, 0.88}, // a grid point
        {0.90, 0.975, 0.82},
        {0.90, 0.7125, 0.88}, // half-way between two rows that both hold 88
        {0.31, 0.8125, 0.265}, // 26/28 at 0.800 and 25/27 at 0.825
        {0.95, 0.70, 0.94},   // between r 0.90 and the added r = 1 column
        {0.40, 0.5, 0.40},    // below the table: r * r^0
        {0.5, 0.99, 0.35601254889926792}, // above it: R 0.5^1.49
        {0.3, 0.99, 0.16630705365393159}, // R 0.3^1.49
        {1.3, 0.8125, 1.0}, // r above 1 is 1
        {-0.2, 0.8125, 0.0}, // below 0 is 0
        {0.90, 1.4, 0.85381496824546244}, // an area above 1 is 1: R 0.9 * 0.9^0.5
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(LookupRocAreaCorrelation(c.r, c.area), c.expected, 1e-12)
            << "r " << c.r << ", A " << c.area;
    }
}

// Rows of the published tables of the upper 5% and 1% points, df then k = 2..10.
struct RangeRow {
    int32_t df;
    // Indexed by k - 2: q[0] is the point for two means and q[8] the one for ten.
    double q[9];
};
const RangeRow kPublished05[] = {
    {1, {18.0, 27.0, 32.8, 37.1, 40.4, 43.1, 45.4, 47.4, 49.1}},
    {2, {6.085, 8.331, 9.798, 10.881, 11.734, 12.435, 13.027, 13.539, 13.988}},
    {3, {4.501, 5.910, 6.825, 7.502, 8.037, 8.478, 8.852, 9.177, 9.462}},
    {10, {3.151, 3.877, 4.327, 4.654, 4.912, 5.124, 5.304, 5.460, 5.598}},
    {20, {2.950, 3.578, 3.958, 4.232, 4.445, 4.620, 4.768, 4.895, 5.008}},
    {30, {2.888, 3.486, 3.845, 4.102, 4.301, 4.464, 4.601, 4.720, 4.824}},
    {120, {2.800, 3.356, 3.685, 3.917, 4.096, 4.241, 4.363, 4.468, 4.560}},
    {240, {2.786, 3.335, 3.659, 3.887, 4.063, 4.205, 4.324, 4.427, 4.517}},
    {10000, {2.772, 3.314, 3.633, 3.858, 4.030, 4.170, 4.286, 4.387, 4.474}},
};
// Must list the same number of rows as the 5% set, because one loop with a fixed bound of 9 walks
// both. A row added to either needs that bound changed as well.
const RangeRow kPublished01[] = {
    {1, {90, 134, 164, 186, 202, 216, 227, 237, 246}},
    {2, {14.036, 19.019, 22.294, 24.717, 26.629, 28.201, 29.530, 30.679, 31.689}},
    {3, {8.260, 10.619, 12.170, 13.324, 14.241, 14.998, 15.641, 16.199, 16.691}},
    {10, {4.482, 5.270, 5.769, 6.136, 6.428, 6.669, 6.875, 7.054, 7.213}},
    {20, {4.024, 4.639, 5.018, 5.293, 5.510, 5.688, 5.839, 5.970, 6.086}},
    {30, {3.889, 4.455, 4.799, 5.048, 5.242, 5.401, 5.536, 5.653, 5.756}},
    {120, {3.702, 4.200, 4.497, 4.709, 4.872, 5.005, 5.118, 5.214, 5.299}},
    {240, {3.672, 4.160, 4.450, 4.655, 4.814, 4.943, 5.052, 5.145, 5.227}},
    {10000, {3.643, 4.120, 4.403, 4.603, 4.757, 4.882, 4.987, 5.078, 5.157}},
};

TEST(StudentizedRangeTable, GivesThePublishedRows)
{
    const struct {
        double p;
        const RangeRow* rows;
    } sets[] = {{0.05, kPublished05}, {0.01, kPublished01}};
    for (const auto& set : sets) {
        for (int i = 0; i < 9; ++i) {
            const RangeRow& row = set.rows[i];
            for (int32_t k = 2; k <= 10; ++k) {
                // A studentized range is never negative, so -1 cannot pass for a result if the
                // lookup returns true without writing q.
                double q = -1.0;
                ASSERT_TRUE(LookupStudentizedRange(set.p, row.df, k, q));
                // Exact equality: at a df the table holds, the stored value must come back without
                // any rounding from interpolation.
                EXPECT_EQ(q, row.q[k - 2]) << "p " << set.p << ", df " << row.df << ", k " << k;
            }
        }
    }
}

TEST(StudentizedRangeTable, FallsAsDfGrowsAndRisesWithK)
{
    // The fill functions write into storage the caller owns. Index 0 is the 5% table and index 1
    // the 1% table, an order the last loop of this test depends on.
    StudentizedRangeWorkTable tables[2];
    FillStudentizedRange05(tables[0]);
    FillStudentizedRange01(tables[1]);
    for (const StudentizedRangeWorkTable& table : tables) {
        // Row 0 is the df header and must rise strictly: two equal neighbours would make the df
        // interpolation between them divide by zero.
        for (int column = 1; column < kStudentizedRangeColumns; ++column)
            EXPECT_LT(table.cells[0][column - 1], table.cells[0][column]);
        EXPECT_EQ(table.cells[0][0], 1.0);
        EXPECT_EQ(table.cells[0][49], 50.0);
        EXPECT_EQ(table.cells[0][kStudentizedRangeColumns - 1], 10000.0);
        for (int row = 1; row < kStudentizedRangeRows; ++row) {
            for (int column = 1; column < kStudentizedRangeColumns; ++column) {
                // Rows from 1 on hold the points for k = row + 1. More degrees of freedom give a
                // smaller point, as with 18.0 at df 1 and 6.085 at df 2 for k = 2.
                EXPECT_LT(table.cells[row][column], table.cells[row][column - 1])
                    << "k " << row + 1 << ", df " << table.cells[0][column];
                // Row 1 has only the df header above it, so the comparison in k starts at row 2.
                // Without the condition, 2.772 in the last column would be compared with the df
                // 10000.
                if (row > 1) { EXPECT_GT(table.cells[row][column], table.cells[row - 1][column]); }
            }
        }
    }
    // Each 1% point lies above the 5% point.
    for (int row = 1; row < kStudentizedRangeRows; ++row)
        for (int column = 0; column < kStudentizedRangeColumns; ++column)
            EXPECT_GT(tables[1].cells[row][column], tables[0].cells[row][column]);
}

TEST(StudentizedRangeTable, InterpolatesLinearlyInDf)
{
    struct Case {
        double p;
        int32_t df, k;
        double q;
    };
    // Linear in df itself, not in its reciprocal: df 200 is 80/120 of the way from 120 to 240, so
    // 4.200 - 0.04 * 2/3 = 4.17333. From 10000 upwards the last column is used as it stands, even
    // for the largest int32_t.
    const Case cases[] = {
        {0.05, 10, 3, 3.877},
        {0.01, 1, 10, 246},
        {0.01, 20, 5, 5.293},
        {0.05, 180, 2, 2.793}, // half-way between 120 and 240
        {0.01, 200, 3, 4.173333333333333},
        {0.05, 150, 10, 4.54925},
        {0.01, 150, 10, 5.281},
        {0.05, 9999, 2, 2.772001434426229}, // between 240 and 10000
        {0.05, 10000, 2, 2.772},
        {0.05, 2147483647, 2, 2.772},
    };
    for (const Case& c : cases) {
        double q = 0.0;
        ASSERT_TRUE(LookupStudentizedRange(c.p, c.df, c.k, q));
        EXPECT_NEAR(q, c.q, 1e-12) << "p " << c.p << ", df " << c.df << ", k " << c.k;
    }
}

TEST(StudentizedRangeTable, DeclinesWhatItDoesNotHold)
{
    struct Case {
        double p;
        int32_t df, k;
    };
    const Case cases[] = {
        {0.05, 10, 1}, {0.05, 10, 11}, {0.01, 10, 0}, {0.05, 10, -3}, {0.10, 10, 3},
        {0.025, 10, 3}, {0.05, 0, 3},  {0.01, -7, 3}, {std::nan(""), 10, 3},
    };
    for (const Case& c : cases) {
        // Starts at a value other than 0, so the check below proves that a refusal clears q. A
        // caller that ignores the return value therefore reads 0 and not its old number.
        double q = 7.0;
        EXPECT_FALSE(LookupStudentizedRange(c.p, c.df, c.k, q)) << c.p << ", " << c.df << ", " << c.k;
        EXPECT_EQ(q, 0.0);
    }
    // A p a few units in the last place off 0.05 is still 0.05.
    double p = 0.05;
    // Four steps add about 2.8e-17, which would already defeat a plain == against 0.05. The
    // tolerance must still be narrow enough to refuse 0.025 and 0.10 above.
    for (int i = 0; i < 4; ++i) p = std::nextafter(p, 1.0);
    double q = 0.0;
    EXPECT_TRUE(LookupStudentizedRange(p, 10, 3, q));
    EXPECT_EQ(q, 3.877);
}

// Copies the n levels in use so that they compare as a vector. The parameter is a reference to a
// full-size array, so a shorter one does not compile; n itself is not checked.
std::vector<double> Levels(const double (&a)[kOrthogonalLevelsMax], int n)
{
    return std::vector<double>(a, a + n);
}

TEST(OrthogonalPolynomials, GiveThePublishedRows)
{
    struct Case {
        int32_t n;
        std::vector<double> linear, quadratic, cubic;
    };
    // A contrast of degree d needs at least d + 1 levels. Two levels therefore have zeros for
    // quadratic and cubic, and three levels zeros for cubic, while the call still succeeds.
    const Case cases[] = {
        {2, {-1, 1}, {0, 0}, {0, 0}},
        {3, {-1, 0, 1}, {1, -2, 1}, {0, 0, 0}},
        {4, {-3, -1, 1, 3}, {1, -1, -1, 1}, {-1, 3, -3, 1}},
        {5, {-2, -1, 0, 1, 2}, {2, -1, -2, -1, 2}, {-1, 2, 0, -2, 1}},
        {6, {-5, -3, -1, 1, 3, 5}, {5, -1, -4, -4, -1, 5}, {-5, 7, 4, -4, -7, 5}},
        {7, {-3, -2, -1, 0, 1, 2, 3}, {5, 0, -3, -4, -3, 0, 5}, {-1, 1, 1, 0, -1, -1, 1}},
        {10, {-9, -7, -5, -3, -1, 1, 3, 5, 7, 9}, {6, 2, -1, -3, -4, -4, -3, -1, 2, 6},
         {-42, 14, 35, 31, 12, -12, -31, -35, -14, 42}},
        {26,
         {-25, -23, -21, -19, -17, -15, -13, -11, -9, -7, -5, -3, -1,
          1,   3,   5,   7,   9,   11,  13,  15,  17,  19,  21, 23, 25},
         {50, 38, 27, 17, 8, 0, -7, -13, -18, -22, -25, -27, -28,
          -28, -27, -25, -22, -18, -13, -7, 0, 8, 17, 27, 38, 50},
         {-1150, -598, -161, 171, 408, 560, 637, 649, 606, 518, 395, 247, 84,
          -84, -247, -395, -518, -606, -649, -637, -560, -408, -171, 161, 598, 1150}},
    };
    for (const Case& c : cases) {
        double linear[kOrthogonalLevelsMax], quadratic[kOrthogonalLevelsMax], cubic[kOrthogonalLevelsMax];
        std::fill(std::begin(linear), std::end(linear), 99.0);
        std::fill(std::begin(quadratic), std::end(quadratic), 99.0);
        std::fill(std::begin(cubic), std::end(cubic), 99.0);
        ASSERT_TRUE(GetOrthogonalPolynomialCoefficients(c.n, linear, quadratic, cubic));
        EXPECT_EQ(Levels(linear, c.n), c.linear) << c.n;
        EXPECT_EQ(Levels(quadratic, c.n), c.quadratic) << c.n;
        EXPECT_EQ(Levels(cubic, c.n), c.cubic) << c.n;
        // The places past n were filled with 99, so zeros here show that the function clears the
        // rest of each array. For n = 26 there is no rest and the loop does not run.
        for (int i = c.n; i < kOrthogonalLevelsMax; ++i) {
            EXPECT_EQ(linear[i], 0.0);
            EXPECT_EQ(quadratic[i], 0.0);
            EXPECT_EQ(cubic[i], 0.0);
        }
    }
}

// For each n the degree-d vector is, level by level, a polynomial of degree
// d in the level (its d-th differences are one positive constant, so the
// leading term is positive), orthogonal to every lower degree, in whole
// numbers without a common divisor: which fixes it.
TEST(OrthogonalPolynomials, AreTheSmallestWholeOrthogonalPolynomials)
{
    for (int32_t n = 2; n <= kOrthogonalLevelsMax; ++n) {
        double v[3][kOrthogonalLevelsMax];
        ASSERT_TRUE(GetOrthogonalPolynomialCoefficients(n, v[0], v[1], v[2]));
        for (int d = 1; d <= 3; ++d) {
            const double* c = v[d - 1];
            // With too few levels the vector is all zeros. Its greatest common divisor would be 0
            // and not 1, and it has no d-th difference, so the checks below cannot apply.
            if (d >= n) {
                for (int i = 0; i < n; ++i) EXPECT_EQ(c[i], 0.0) << n << ", " << d;
                continue;
            }
            // Orthogonal to the constant and to each lower degree.
            double sum = 0.0;
            for (int i = 0; i < n; ++i) sum += c[i];
            // Exact comparison with 0 works because sums and products of whole numbers of this
            // size carry no rounding error in a double.
            EXPECT_EQ(sum, 0.0) << n << ", " << d;
            for (int e = 1; e < d; ++e) {
                double product = 0.0;
                for (int i = 0; i < n; ++i) product += c[i] * v[e - 1][i];
                EXPECT_EQ(product, 0.0) << n << ", " << d << " with " << e;
            }
            // The d-th differences.
            std::vector<double> diff(c, c + n);
            // Differences are formed in place, and each step leaves one valid entry fewer, hence
            // size() - step. For n = 4 the cubic -1, 3, -3, 1 becomes 4, -6, 4, then -10, 10, then
            // 20.
            for (int step = 0; step < d; ++step)
                for (size_t i = 0; i + 1 < diff.size() - step; ++i) diff[i] = diff[i + 1] - diff[i];
            // Only the first n - d entries are d-th differences; those after them are left over
            // from earlier steps and must not be read.
            const size_t left = n - d;
            for (size_t i = 0; i < left; ++i) {
                EXPECT_GT(diff[i], 0.0) << n << ", " << d;
                EXPECT_EQ(diff[i], diff[0]) << n << ", " << d;
            }
            // gcd(0, x) is x, so starting from 0 takes over the first nonzero coefficient, and
            // zero coefficients leave the result alone.
            int64_t g = 0;
            for (int i = 0; i < n; ++i) {
                // The cast on the next line drops any fraction, so wholeness has to be checked
                // separately.
                EXPECT_EQ(c[i], std::round(c[i]));
                g = std::gcd(g, static_cast<int64_t>(std::fabs(c[i])));
            }
            // Settles the scale: -4, -2, 0, 2, 4 would pass all the checks above just as -2, -1,
            // 0, 1, 2 does, but its divisor is 2.
            EXPECT_EQ(g, 1) << n << ", " << d;
        }
    }
}

TEST(OrthogonalPolynomials, AreRsContrastsScaled)
{
    struct Column {
        int32_t n, degree;
        std::vector<double> values;
    };
    // R: contr.poly(n)[, degree], unit-length columns.
    const Column columns[] = {
    {5, 1, {-0.63245553203367588, -0.31622776601683777, -3.5108334685767005e-17, 0.31622776601683783, 0.63245553203367588}},
    {5, 2, {0.53452248382484879, -0.2672612419124244, -0.53452248382484868, -0.2672612419124244, 0.53452248382484879}},
    {5, 3, {-0.31622776601683777, 0.63245553203367577, 1.7554167342883514e-16, -0.63245553203367599, 0.31622776601683783}},
    {8, 1, {-0.54006172486732162, -0.38575837490522968, -0.23145502494313783, -0.077151674981045915, 0.077151674981045984, 0.23145502494313788, 0.3857583749052298, 0.54006172486732162}},
    {8, 2, {0.54006172486732162, 0.077151674981046012, -0.23145502494313797, -0.38575837490522985, -0.3857583749052298, -0.23145502494313791, 0.077151674981045928, 0.54006172486732162}},
    {8, 3, {-0.43082021842766444, 0.30772872744833163, 0.43082021842766483, 0.18463723646899918, -0.18463723646899891, -0.43082021842766444, -0.30772872744833191, 0.43082021842766455}},
    {13, 1, {-0.4447495899966607, -0.37062465833055053, -0.29649972666444047, -0.22237479499833035, -0.14824986333222023, -0.07412493166611013, -1.645904116689636e-17, 0.074124931666110117, 0.14824986333222021, 0.22237479499833035, 0.29649972666444047, 0.37062465833055053, 0.4447495899966607}},
    {13, 2, {0.49168917189444167, 0.24584458594722081, 0.044699015626767397, -0.11174753906691849, -0.22349507813383701, -0.29054360157398823, -0.31289310938737191, -0.29054360157398829, -0.22349507813383709, -0.11174753906691856, 0.044699015626767397, 0.24584458594722081, 0.49168917189444156}},
    {13, 3, {-0.45993310550389993, -1.8568302673373857e-16, 0.25087260300212733, 0.33449680400283649, 0.29268470350248188, 0.16724840200141813, -2.4757736897831812e-17, -0.16724840200141824, -0.29268470350248188, -0.33449680400283643, -0.25087260300212716, 1.4854642138699087e-16, 0.45993310550389982}},
    };
    for (const Column& column : columns) {
        double v[3][kOrthogonalLevelsMax];
        ASSERT_TRUE(GetOrthogonalPolynomialCoefficients(column.n, v[0], v[1], v[2]));
        const double* c = v[column.degree - 1];
        double length = 0.0;
        for (int i = 0; i < column.n; ++i) length += c[i] * c[i];
        // Dividing by the Euclidean length turns whole-number coefficients into unit columns. For
        // five levels the linear squares sum to 10, and -2 / sqrt(10) = -0.632456, the first value
        // listed. R's residues near 1e-16, where the coefficient is exactly 0, fall within the
        // tolerance.
        length = std::sqrt(length);
        for (int i = 0; i < column.n; ++i)
            EXPECT_NEAR(c[i] / length, column.values[i], 1e-14) << column.n << ", " << column.degree;
    }
}

TEST(OrthogonalPolynomials, WriteNothingOutsideTwoToTwentySix)
{
    // 1 and 27 are the nearest values outside the accepted range. Unlike the studentized range
    // lookup, which clears its result, a refusal here must leave the caller's arrays as they were.
    for (int32_t n : {1, 0, -3, 27, 1000}) {
        double linear[kOrthogonalLevelsMax], quadratic[kOrthogonalLevelsMax], cubic[kOrthogonalLevelsMax];
        // Each array gets its own fill value, so a write that lands in the wrong array, or a copy
        // from one to another, is noticed too.
        std::fill(std::begin(linear), std::end(linear), 7.0);
        std::fill(std::begin(quadratic), std::end(quadratic), 8.0);
        std::fill(std::begin(cubic), std::end(cubic), 9.0);
        EXPECT_FALSE(GetOrthogonalPolynomialCoefficients(n, linear, quadratic, cubic)) << n;
        for (int i = 0; i < kOrthogonalLevelsMax; ++i) {
            EXPECT_EQ(linear[i], 7.0);
            EXPECT_EQ(quadratic[i], 8.0);
            EXPECT_EQ(cubic[i], 9.0);
        }
    }
}

TEST(StatisticalTables, LifeCycleLeavesTheTablesInPlace)
{
    // Built into the program: start-up and exit change nothing a reader sees.
    InitStatisticalTables();
    BuildStatisticalTables();
    // The reads that follow come after the release call on purpose: the table must still be the
    // same one and a lookup must still find its cells.
    FreeStatisticalTables();
    EXPECT_EQ(StatisticalTables.TCriticalTable, kTCriticalValueTable);
    EXPECT_NEAR(LookupRocAreaCorrelation(0.90, 0.975), 0.82, 1e-15);
}

} // namespace
