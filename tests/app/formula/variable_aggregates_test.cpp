// The V-functions on the machine over a fake sheet: the statistics against
// R, the edge cases, the mended faults, NIST's accuracy data sets, and the
// count of sheet reads that shows one pass per data change.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/formula/formula_compiler.h"
#include "app/formula/formula_value_cache.h"
#include "tests/app/formula/machine_fixture.h"

namespace {

using namespace machine_test;

int32_t gRows = 0;
int32_t UsedRows() { return gRows; }
std::array<int64_t, 16> gColumnFetches{};

uint8_t CountingEvaluateCell(int32_t column, int32_t row, bool& excluded, double& value, WideSpan text)
{
    if (column >= 0 && column < static_cast<int32_t>(gColumnFetches.size())) ++gColumnFetches[column];
    return FakeEvaluateCell(column, row, excluded, value, text);
}

int32_t FindColumn(WideView name)
{
    const std::u16string_view n = name.view();
    if (n == u"Weight") return 3;
    if (n == u"Height") return 4;
    if (n == u"Sex") return 5;
    if (n == u"Class") return 6;
    if (n == u"Centred") return 12;
    return -1;
}

// The cells holding the V-formulas lie in column N, outside the data.
constexpr int32_t kFormulaColumn = 13;

// R: x, y and sex below are Weight, Height and Sex of rows 1 to 10.
//   x <- c(61, 72.5, 58, 90, 66, 81, 70, 55, 77, 68)
//   y <- c(160, 175, 158, 182, 165, 178, 170, 155, 180, 172)
//   sex <- c(1, 2, 1, 2, 1, 2, 1, 1, 2, 2)
const double kWeight[] = {61, 72.5, 58, 90, 66, 81, 70, 55, 77, 68};
const double kHeight[] = {160, 175, 158, 182, 165, 178, 170, 155, 180, 172};
const double kSex[] = {1, 2, 1, 2, 1, 2, 1, 1, 2, 2};

class VariableAggregatesTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        FormulaCompilerServices services = GetFormulaCompilerServices();
        services.FindColumnByName = FindColumn;
        SetFormulaCompilerServices(services);
        SetFormulaMachineSheet({CountingEvaluateCell, FakeRecalculate, FakeCellText, FakeUsedColumn, UsedRows});
        ClearFormulaValueCache();
        gColumnFetches.fill(0);
        Sheet().clear();
        for (int32_t i = 0; i < 10; ++i) {
            Sheet()[{3, i + 1}] = Number(kWeight[i]);
            Sheet()[{4, i + 1}] = Number(kHeight[i]);
            Sheet()[{5, i + 1}] = Number(kSex[i]);
        }
        // Rows that never count: a text, an empty cell, an excluded one.
        Sheet()[{3, 11}] = Text(u"n/a");
        FakeCell excluded = Number(500);
        excluded.excluded = true;
        Sheet()[{3, 13}] = excluded;
        for (int32_t row = 11; row <= 13; ++row) {
            Sheet()[{4, row}] = Number(150 + row);
            Sheet()[{5, row}] = Number(1);
        }
        // Classes 1 and 2 of rows 1 to 10, and a variable of mean 0.
        for (int32_t i = 0; i < 10; ++i) Sheet()[{6, i + 1}] = Number(kSex[i]);
        const double centred[] = {-2, -1, 0, 1, 2};
        for (int32_t i = 0; i < 5; ++i) Sheet()[{12, i + 1}] = Number(centred[i]);
        gRows = 13;
    }
    void TearDown() override
    {
        ClearFormulaValueCache();
        MachineTest::TearDown();
    }
};

struct Case {
    const char16_t* text;
    uint8_t kind; // 0 a failure
    double value;
    double tolerance = 1e-13; // relative
};

std::string Name(const char16_t* text)
{
    const std::u16string_view t(text);
    return std::string(t.begin(), t.end());
}

void ExpectCases(const std::vector<Case>& cases, int32_t row = 10)
{
    for (const Case& c : cases) {
        const Outcome o = MachineTest::Run(c.text, kFormulaColumn, row);
        EXPECT_EQ(o.kind, c.kind) << Name(c.text);
        if (c.kind != 0) {
            EXPECT_NEAR(o.number, c.value, c.tolerance * std::fmax(1.0, std::fabs(c.value))) << Name(c.text);
        }
    }
}

TEST_F(VariableAggregatesTest, StatisticsOfOneVariable)
{
    ExpectCases({
        {u"VSUM(Weight)", 1, 698.5},                    // R: sum(x)
        {u"VAVG(Weight)", 1, 69.849999999999994},       // R: mean(x)
        {u"VAVERAGE(Weight, Sex=1)", 1, 62},            // R: mean(x[sex == 1])
        {u"VCOUNT(Weight)", 1, 10},
        {u"VMIN(Weight)", 1, 55},
        {u"VMAX(Weight)", 1, 90},
        {u"VSTD(Weight)", 1, 10.780769916847312},       // R: sd(x)
        {u"VSTDEV(Weight, Sex=2)", 1, 8.423182296495785}, // R: sd(x[sex == 2])
        {u"VVAR(Weight)", 1, 116.22499999999999},       // R: var(x)
        {u"VSEM(Weight)", 1, 3.4091787867461569},       // R: sd(x) / sqrt(10)
        {u"VAVEDEV(Weight)", 1, 8.25},                  // R: mean(abs(x - mean(x)))
        {u"VCOEFVAR(Weight)", 1, 15.434173109301808},   // R: 100 * sd(x) / mean(x)
        {u"VGEOMEAN(Weight)", 1, 69.116663747719969},   // R: exp(mean(log(x)))
        {u"VGEOMEAN(Weight-54)", 1, 11.202509284087485}, // R: exp(mean(log(x - 54)))
        {u"VHARMEAN(Weight)", 1, 68.40101617274911},    // R: 1 / mean(1 / x)
        {u"VSUMSQ(Weight)", 1, 49836.25},               // R: sum(x^2)
        {u"VSUMNEG(Centred)", 1, -3},
        {u"VSUMPOS(Centred)", 1, 3},
        {u"VCOUNTNEG(Centred)", 1, 2},
        {u"VCOUNTPOS(Centred)", 1, 2},
        {u"1+VSUM(Weight, Sex=2)", 1, 389.5},
    });
}

TEST_F(VariableAggregatesTest, PercentilesRanksAndTrimmedMeans)
{
    ExpectCases({
        {u"VMEDIAN(Weight)", 1, 69},                    // R: median(x)
        {u"VPERCENTILE(50, Weight)", 1, 69},
        {u"VPERCENTILE(25, Weight)", 1, 61},            // R: quantile(x, 0.25, type = 5)
        {u"VPERCENTILE(90, Weight)", 1, 85.5},          // R: quantile(x, 0.9, type = 5)
        {u"VPERCENTILE(5, Weight)", 1, 55},             // R: quantile(x, 0.05, type = 5)
        {u"VPERCENTILE(1, Weight)", 0, 0},              // rank 0.6 is below 1
        {u"VPERCENTILE(100, Weight)", 0, 0},
        {u"VPERCENTILE(0, Weight)", 0, 0},
        {u"VPERCRANK(66, Weight)", 1, 35},              // R: 100 * (rank(x) - 0.5) / 10
        {u"VPERCRANK(67, Weight)", 1, 40},              // R: 100 * (approx(sort(x), 1:10, 67)$y - 0.5) / 10
        {u"VPERCRANK(90, Weight)", 1, 95},
        {u"VPERCRANK(40, Weight)", 1, 0},
        {u"VPERCRANK(100, Weight)", 1, 100},
        {u"VTRIMMEAN(0.2, Weight)", 1, 69.1875},        // R: mean(x, trim = 0.1)
        {u"VTRIMMEAN(2, Weight)", 1, 69.083333333333329}, // R: mean(x, trim = 0.2)
        // R, Yuen's winsorized standard error with 2 cut from each end:
        //   xs <- sort(x); xw <- c(rep(xs[3], 2), xs[3:8], rep(xs[8], 2))
        //   se <- sqrt(sum((xw - mean(xw))^2)) / sqrt(6 * 5)
        {u"VTRIMMEANSEM(2, Weight)", 1, 3.6843135950495132},
        // The limits carry the ten digits of the t critical value.
        {u"VTRIMMEANLOW(2, 95, Weight)", 1, 59.612503729111125, 1e-10},  // R: m - qt(0.975, 5) * se
        {u"VTRIMMEANHIGH(2, 90, Weight)", 1, 76.507403449886596, 1e-10}, // R: m + qt(0.95, 5) * se
        {u"VTRIMMEANLOW(2, 0, Weight)", 0, 0},
        {u"VTRIMMEANHIGH(2, 100, Weight)", 0, 0},
        {u"VTRIMMEAN(0, Weight)", 0, 0},
        {u"VTRIMMEAN(5, Weight)", 0, 0},                // nothing left
        {u"VTRIMMEAN(2, Weight, Sex=1)", 1, 61},        // one value left
    });
}

// The edge cases: filters accept exactly 1, empty and one-row selections,
// values the logarithms and reciprocals refuse, a mean of 0.
TEST_F(VariableAggregatesTest, SelectionsAndDomains)
{
    ExpectCases({
        {u"VCOUNT(Weight, Sex=3)", 1, 0},
        {u"VSUM(Weight, Sex=3)", 0, 0},
        {u"VMEDIAN(Weight, Sex=3)", 0, 0},
        {u"1+VAVG(Weight, Sex=3)", 0, 0},
        {u"VCOUNT(Weight, Sex)", 1, 5},                 // 2 rejects
        {u"VCOUNT(Weight, Sex/2)", 1, 5},               // 0.5 rejects
        {u"VSTD(Weight, Weight=90)", 0, 0},
        {u"VVAR(Weight, Weight=90)", 0, 0},
        {u"VSEM(Weight, Weight=90)", 0, 0},
        {u"VCOEFVAR(Weight, Weight=90)", 0, 0},
        {u"VAVEDEV(Weight, Weight=90)", 1, 0},
        {u"VMEDIAN(Weight, Weight=90)", 1, 90},
        {u"VGEOMEAN(Weight-55)", 0, 0},                 // a zero
        {u"VHARMEAN(Weight-55)", 0, 0},
        {u"VGEOMEAN(Weight-60)", 0, 0},                 // negatives
        {u"VHARMEAN(Weight-60)", 0, 0},
        {u"VAVG(Centred)", 1, 0},
        {u"VCOEFVAR(Centred)", 0, 0},
        {u"VCOUNT(Height)", 1, 13},
        {u"VAVG(\"a\")", 0, 0},                         // no row gives a number
        {u"VCOUNT(\"a\")", 1, 0},
    });
}

TEST_F(VariableAggregatesTest, RanksWithinTheGroupOfTheRow)
{
    // R: 100 * (rank(x[sex == 1]) - 0.5) / 5 and likewise for sex == 2.
    const double expected[] = {50, 30, 30, 90, 70, 70, 90, 10, 50, 10};
    for (int32_t row = 1; row <= 10; ++row) {
        const Outcome o = Run(u"VPERCRANKR(Weight, Class)", kFormulaColumn, row);
        EXPECT_EQ(o.kind, kVmNumber) << row;
        EXPECT_DOUBLE_EQ(o.number, expected[row - 1]) << row;
    }
    // Rows whose own value is no number have no rank; nor has a group
    // that is no number.
    for (int32_t row : {11, 12, 13}) EXPECT_EQ(Run(u"VPERCRANKR(Weight, Sex)", kFormulaColumn, row).kind, 0) << row;
    EXPECT_EQ(Run(u"VPERCRANKR(Weight, \"a\")", kFormulaColumn, 1).kind, 0);
}

TEST_F(VariableAggregatesTest, TwoVariables)
{
    ExpectCases({
        {u"VCORREL(Weight, Height)", 1, 0.9503931179025088},         // R: cor(x, y)
        {u"VSLOPE(Weight, Height)", 1, 0.84582108458210681},         // R: coef(lm(y ~ x))[2]
        {u"VCOVAR(Weight, Height)", 1, 88.474999999999994},          // R: cov(x, y) * 9 / 10
        {u"VCOVAR(Weight, Weight)", 1, 104.60249999999999},          // R: var(x) * 9 / 10
        {u"VCORREL(Weight, Height, Sex=1)", 1, 0.99596083633060872}, // R: cor(x[sex == 1], y[sex == 1])
        {u"VSLOPE(Weight, Height, Sex=1)", 1, 0.97945205479452069},  // R: coef(lm(y[s] ~ x[s]))[2], s = sex == 1
        {u"VCORREL(Weight, Sex*0+1)", 0, 0},                         // no spread
        {u"VSLOPE(Sex*0, Weight)", 0, 0},
        {u"VCOVAR(Weight, Height, Sex=3)", 0, 0},                    // no pair
        {u"2*VCOVAR(Weight, Weight)", 1, 209.20499999999998},
    });
}

// VTESTNORM answers the P value of the Shapiro-Wilk test where the test
// is defined, and fails elsewhere with one value left.
TEST_F(VariableAggregatesTest, NormalityTestGivesItsPValue)
{
    ExpectCases({
        {u"VTESTNORM(Weight)", 1, 0.94126303594508121},       // R: shapiro.test(x)$p.value
        {u"VTESTNORM(Weight, Sex=1)", 1, 0.8753046861101168}, // R: shapiro.test(x[sex == 1])$p.value
        {u"VTESTNORM(Weight, Weight>80)", 0, 0},              // two values
        {u"VTESTNORM(Sex, Sex=1)", 0, 0},                     // all equal
        {u"1+VTESTNORM(Weight, Sex=3)", 0, 0},
    });
    gRows = 5000;
    const Outcome large = Run(u"VTESTNORM(ROW)", kFormulaColumn, 1);
    EXPECT_EQ(large.kind, kVmNumber);
    EXPECT_NEAR(large.number, 9.4126815084198069e-37, 1e-9 * 9.4126815084198069e-37); // R: shapiro.test(1:5000)$p.value
    gRows = 5001;
    EXPECT_EQ(Run(u"VTESTNORM(ROW)", kFormulaColumn, 1).kind, 0);
}

// Leading numbers that are no numbers fail the call instead of reading as 0.
TEST_F(VariableAggregatesTest, WrongKindsFail)
{
    ExpectCases({
        {u"VPERCRANK(\"a\", Weight)", 0, 0},
        {u"VPERCENTILE(\"a\", Weight)", 0, 0},
        {u"VTRIMMEANLOW(2, \"a\", Weight)", 0, 0},
        {u"VPERCRANK(1/0, Weight)", 0, 0},
    });
}

// With one value left the trimmed mean stands but has no standard error,
// so neither the error nor the limits are answered.
TEST_F(VariableAggregatesTest, TrimmedMeanWithOneValueLeftHasNoError)
{
    ExpectCases({
        {u"VTRIMMEANSEM(2, Weight, Sex=1)", 0, 0},
        {u"VTRIMMEANLOW(2, 95, Weight, Sex=1)", 0, 0},
        {u"VTRIMMEANHIGH(2, 95, Weight, Sex=1)", 0, 0},
    });
}

// Rows that fail are skipped: a successful answer leaves no maths error
// behind, and an earlier error of the formula stays the one reported.
TEST_F(VariableAggregatesTest, SkippedRowsLeaveNoMathError)
{
    const Outcome o = Run(u"VAVG(Weight)", kFormulaColumn, 10);
    EXPECT_EQ(o.kind, kVmNumber);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(Run(u"VGEOMEAN(Weight-60)", kFormulaColumn, 10).code, 0);
    // The missing value itself is never a value.
    Sheet()[{3, 12}] = Number(kErrorValue);
    ++gGeneration;
    ExpectCases({{u"VCOUNT(Weight)", 1, 10}, {u"VMAX(Weight)", 1, 90}});
}

// A key that names the evaluating row cannot be kept, yet its order
// statistics are still answered, from the values of the pass.
TEST_F(VariableAggregatesTest, UncachedKeysStillAnswerOrderStatistics)
{
    ExpectCases({
        {u"VMEDIAN(ROW)", 1, 7},                 // R: median(1:13)
        {u"VPERCENTILE(25, ROW)", 1, 3.75},      // R: quantile(1:13, 0.25, type = 5)
        {u"VPERCRANK(7, ROW)", 1, 50},
        {u"VTRIMMEAN(3, ROW)", 1, 7},
    });
}

TEST_F(VariableAggregatesTest, DataChangesReachEveryCell)
{
    EXPECT_DOUBLE_EQ(Run(u"VAVG(Weight)", kFormulaColumn, 1).number, 69.85);
    EXPECT_DOUBLE_EQ(Run(u"VAVG(Weight)", kFormulaColumn, 2).number, 69.85);
    Sheet()[{3, 1}] = Number(161);
    // Until the sheet reports the change the kept answer holds.
    EXPECT_DOUBLE_EQ(Run(u"VAVG(Weight)", kFormulaColumn, 1).number, 69.85);
    ++gGeneration;
    EXPECT_DOUBLE_EQ(Run(u"VAVG(Weight)", kFormulaColumn, 1).number, 79.85);
    EXPECT_DOUBLE_EQ(Run(u"VAVG(Weight)", kFormulaColumn, 2).number, 79.85);
    // Different filters are different keys.
    EXPECT_DOUBLE_EQ(Run(u"VAVG(Weight, Sex=1)", kFormulaColumn, 2).number, 82);
    EXPECT_DOUBLE_EQ(Run(u"VAVG(Weight, Sex=2)", kFormulaColumn, 2).number, 77.7);
}

// Every one-variable function of the same expression is answered from one
// pass; the two-variable ones make their own.
TEST_F(VariableAggregatesTest, OnePassServesEveryStatistic)
{
    Run(u"VAVG(Weight, Sex=1)", kFormulaColumn, 1);
    EXPECT_EQ(gColumnFetches[3], 13);
    for (const char16_t* text : {u"VSTD(Weight, Sex=1)", u"VMEDIAN(Weight, Sex=1)", u"VTESTNORM(Weight, Sex=1)",
                                 u"VPERCENTILE(30, Weight, Sex=1)", u"VTRIMMEANLOW(1, 90, Weight, Sex=1)"})
    {
        EXPECT_EQ(Run(text, kFormulaColumn, 1).kind, kVmNumber) << Name(text);
        EXPECT_EQ(gColumnFetches[3], 13) << Name(text);
    }
    // An empty selection is kept too.
    Run(u"VCOUNT(Weight, Sex=3)", kFormulaColumn, 1);
    EXPECT_EQ(Run(u"VCOUNT(Weight, Sex=3)", kFormulaColumn, 2).number, 0);
    EXPECT_EQ(gColumnFetches[3], 2 * 13);
    Run(u"VCORREL(Weight, Height)", kFormulaColumn, 1);
    Run(u"VCORREL(Weight, Height)", kFormulaColumn, 1);
    EXPECT_EQ(gColumnFetches[3], 2 * 13 + 2 * 13);
}

// A column of cells holding VAVG(Weight, Sex=1) reads Weight once for every
// row when the data change, not once for every cell.
TEST_F(VariableAggregatesTest, ColumnOfCellsReadsEachRowOncePerChange)
{
    constexpr int32_t kRows = 100000;
    Sheet().clear();
    for (int32_t row = 1; row <= kRows; ++row) {
        Sheet()[{3, row}] = Number(50 + row % 37);
        Sheet()[{5, row}] = Number(1 + row % 2);
    }
    gRows = kRows;
    const Compiled c = Compile(u"=VAVG(Weight, Sex=1)", 0, kFormulaColumn, 1);
    ASSERT_TRUE(c.ok);
    // R: r <- 1:100000; mean((50 + r %% 37)[r %% 2 == 0])
    const double expected = 67.998959999999997;
    for (int32_t change = 1; change <= 2; ++change) {
        for (int32_t row = 1; row <= kRows; ++row) {
            const Outcome o = RunCode(c.code, kFormulaColumn, row);
            if (o.kind != kVmNumber || std::fabs(o.number - expected) > 1e-12 * expected) {
                ADD_FAILURE() << "row " << row << " gives " << o.number;
                break;
            }
        }
        EXPECT_EQ(gColumnFetches[3], static_cast<int64_t>(change) * kRows);
        EXPECT_EQ(gColumnFetches[5], static_cast<int64_t>(change) * kRows);
        ++gGeneration;
    }
}

// NIST StRD univariate data sets of lower and higher difficulty, generated
// from their published definitions, against the certified mean and
// standard deviation.
struct NistCase {
    const char* name;
    std::vector<double> values;
    double mean;
    double standardDeviation;
    int32_t meanDigits;
    int32_t deviationDigits;
};

std::vector<double> Alternating(double first, double low, double high, int32_t count)
{
    std::vector<double> v{first};
    for (int32_t i = 1; i < count; ++i) v.push_back(i % 2 == 1 ? low : high);
    return v;
}

double CorrectDigits(double value, double certified)
{
    if (value == certified) return 16.0;
    return -std::log10(std::fabs(value - certified) / std::fabs(certified));
}

TEST_F(VariableAggregatesTest, NistNumericalAccuracy)
{
    const std::vector<NistCase> cases = {
        // NIST StRD NumAcc1: certified mean 10000002, sd 1.
        {"NumAcc1", {10000001, 10000003, 10000002}, 10000002, 1, 13, 9},
        // NumAcc2: certified mean 1.2, sd 0.1.
        {"NumAcc2", Alternating(1.2, 1.1, 1.3, 1001), 1.2, 0.1, 13, 9},
        // NumAcc3: certified mean 1000000.2, sd 0.1.
        {"NumAcc3", Alternating(1000000.2, 1000000.1, 1000000.3, 1001), 1000000.2, 0.1, 13, 8},
        // NumAcc4: certified mean 10000000.2, sd 0.1.
        {"NumAcc4", Alternating(10000000.2, 10000000.1, 10000000.3, 1001), 10000000.2, 0.1, 13, 6},
    };
    for (const NistCase& c : cases) {
        ClearFormulaValueCache();
        Sheet().clear();
        for (size_t i = 0; i < c.values.size(); ++i) Sheet()[{3, static_cast<int32_t>(i) + 1}] = Number(c.values[i]);
        gRows = static_cast<int32_t>(c.values.size());
        ++gGeneration;
        const Outcome mean = Run(u"VAVG(Weight)", kFormulaColumn, 1);
        const Outcome sd = Run(u"VSTD(Weight)", kFormulaColumn, 1);
        ASSERT_EQ(mean.kind, kVmNumber) << c.name;
        ASSERT_EQ(sd.kind, kVmNumber) << c.name;
        EXPECT_GE(CorrectDigits(mean.number, c.mean), c.meanDigits) << c.name << " mean " << mean.number;
        EXPECT_GE(CorrectDigits(sd.number, c.standardDeviation), c.deviationDigits) << c.name << " sd " << sd.number;
        EXPECT_EQ(Run(u"VCOUNT(Weight)", kFormulaColumn, 1).number, static_cast<double>(c.values.size())) << c.name;
    }
}

} // namespace
