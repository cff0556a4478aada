/*
 * Checks five normality tests and their dispatcher against values computed in R, both the
 * probability and the texts written for the user. A typical case puts a sample into one work
 * vector, works out mean and SD with local helpers, passes them to the test and compares P and the
 * two text buffers. The work vector is shared by the cases and Shapiro-Wilk reorders it, so a
 * sample has to be put in again before a test that needs its original order. Refusals, the 5
 * percent limit, very large values and a full vector are covered as well.
 */
#include "app/procedures/common/normality_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/studentizedrange/studentized_range.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "lang/procedures_common_ids.h"
#include "tests/common/english_bundle.h"

// Expected values: r/normality_tests.R beside this file
// (shapiro.test, nortest::sf.test and lillie.test, the chi-squared classes
// written out with pnorm and pchisq).

namespace {

constexpr int32_t kSample = 1;

const std::vector<double> kSeven = {2.1, -0.4, 3.7, 1.2, 5.9, -1.8, 0.3};
// The value 15 occurs four times and 12 twice. Sorted, the 15s take ranks 9 to 12, mean 10.5, and
// the 12s ranks 5 and 6, mean 5.5; the mean ranks of the Shapiro-Francia case rest on this.
const std::vector<double> kTwentyTied = {12, 15, 15, 9, 22, 18, 15, 11, 30, 14,
                                         16, 13, 19, 21, 10, 17, 15, 25, 8, 12};
// Three values are the fewest Shapiro-Wilk accepts here; the refusals below show two being turned
// down.
const std::vector<double> kThree = {1, 2, 4};
const std::vector<double> kEight = {3.1, 4.5, 2.2, 6.8, 5.0, 3.9, 4.1, 9.7};
// round(10 + 2 * qnorm(ppoints(25)), 1): close to normal, so that several
// classes fit within half a count.
const std::vector<double> kTwentyFive = {5.9,  6.9,  7.4,  7.8,  8.2,  8.5,  8.7,  9.0,  9.2,
                                         9.4,  9.6,  9.8,  10.0, 10.2, 10.4, 10.6, 10.8, 11.0,
                                         11.3, 11.5, 11.8, 12.2, 12.6, 13.1, 14.1};

// sin(1:1000) + 0.5 * cos(2.7 * (1:1000)), the same doubles in R.
std::vector<double> Thousand()
{
    // The index starts at 1 as in R; starting at 0 would shift the sample and the reference values
    // would no longer apply.
    std::vector<double> x;
    for (int i = 1; i <= 1000; ++i) x.push_back(std::sin(i) + 0.5 * std::cos(2.7 * i));
    return x;
}

double Mean(const std::vector<double>& x)
{
    long double s = 0;
    for (double v : x) s += v;
    return static_cast<double>(s / x.size());
}

// Sample SD with the divisor n - 1, as in R's sd. For 1, 2, 4 the squared deviations add up to
// 4.667, half of that is 2.333 and the root 1.528. It needs at least two values, since one would
// give 0 / 0.
double Sd(const std::vector<double>& x)
{
    const double m = Mean(x);
    long double s = 0;
    for (double v : x) s += (v - m) * (v - m);
    return static_cast<double>(std::sqrt(s / (x.size() - 1)));
}

// Fixture that fixes the language and the decimal symbol, because the expected strings are English
// and written with a point.
class NormalityTests : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!WorkVectorsAllocated()) { ASSERT_TRUE(AllocateWorkVectors()); }
    }
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        // The symbol is global state that outlives the test, so it is kept here and put back in
        // TearDown.
        savedSymbol_ = NumberFormat.DecimalSymbol;
        NumberFormat.DecimalSymbol = u'.';
    }
    void TearDown() override
    {
        NumberFormat.DecimalSymbol = savedSymbol_;
        SetUiStringLibrarySource(nullptr);
    }
    // Elements 1..n, row numbers 101.., group bytes 1, 2, 3, ...
    static void Put(const std::vector<double>& x)
    {
        // Each element gets a row number and a group byte that can be recognised after a
        // reordering. The group runs from 1 to 7 and starts over: element 8 has row 108 and group
        // 1.
        for (size_t i = 0; i < x.size(); ++i) {
            SetWorkValue(kSample, static_cast<int32_t>(i + 1), x[i]);
            WorkRowNumbers[i + 1] = static_cast<int32_t>(101 + i);
            WorkGroupBytes[i + 1] = static_cast<uint8_t>(i % 7 + 1);
        }
    }
    static std::u16string Ui(uint32_t id) { return qvtest::UiText(id); }

    HMODULE english_ = nullptr;
    WCHAR savedSymbol_ = u'.';
    // Both buffers are reused by successive calls within a test, so a text left over from the row
    // before shows up if a call does not overwrite it.
    WCHAR text1_[263] = {};
    WCHAR text2_[263] = {};
};

struct ShapiroRow {
    const char* name;
    std::vector<double> values;
    double w;
    double p;
    // The text carries the statistic to four decimals: 0.96428571 is expected as W=0.9643.
    std::u16string statistic;
};

TEST_F(NormalityTests, ShapiroWilkAgreesWithR)
{
    // shapiro.test(x)
    const ShapiroRow rows[] = {
        {"three", kThree, 0.96428571428571419, 0.6368868450289632, u"W=0.9643"},
        {"seven, negative values", kSeven, 0.97692841167683819, 0.94334531264358445, u"W=0.9769"},
        {"eight", kEight, 0.8999454572734592, 0.28863217439122713, u"W=0.8999"},
        {"twenty with ties", kTwentyTied, 0.94031088992936274, 0.24304565188869792, u"W=0.9403"},
        {"thousand", Thousand(), 0.97166400080446236, 4.6669492505979714e-13, u"W=0.9717"},
    };
    for (const ShapiroRow& row : rows) {
        SCOPED_TRACE(row.name);
        Put(row.values);
        const int32_t n = static_cast<int32_t>(row.values.size());
        double p = 0;
        // The flag is false for a sample in the order Put left it and true once SortWorkVector has
        // run, as in the Shapiro-Francia case.
        ASSERT_TRUE(TestNormalityShapiroWilk(kSample, false, n, Sd(row.values), p, text1_, text2_));
        // The tolerance is relative to P. With a fixed 1e-9 the thousand-value row, whose P is
        // about 4.7e-13, would pass even with a P of 0.
        EXPECT_NEAR(p, row.p, 1e-9 * row.p);
        EXPECT_EQ(std::u16string(text1_), row.statistic);
        EXPECT_EQ(std::u16string(text2_).substr(0, 6), row.p >= 0.05 ? u"accept" : u"reject");
        // Called with an unsorted sample, the test leaves the vector itself in ascending order.
        // Ties are allowed, hence less or equal.
        for (int32_t i = 2; i <= n; ++i) ASSERT_LE(GetWorkValue(kSample, i - 1), GetWorkValue(kSample, i));
    }
}

TEST_F(NormalityTests, ShapiroFranciaAgreesWithR)
{
    // nortest::sf.test(x) on the untied samples; on the tied one the same
    // statistic written out with mean ranks:
    // y <- qnorm((rank(x) - 0.375) / (n + 0.25)); W <- cor(x, y)^2 and
    // Royston's pnorm((log(1 - W) - mu) / sigma, lower.tail = FALSE).
    const ShapiroRow rows[] = {
        {"seven, negative values", kSeven, 0.97754575258896381, 0.97919513668982883, u"W'=0.9775"},
        {"eight", kEight, 0.88872256173303332, 0.19603266716010379, u"W'=0.8887"},
        {"twenty with ties", kTwentyTied, 0.94211941746887096, 0.22573648337753116, u"W'=0.9421"},
        {"thousand", Thousand(), 0.97303573762739359, 1.6365318439848246e-11, u"W'=0.9730"},
    };
    for (const ShapiroRow& row : rows) {
        SCOPED_TRACE(row.name);
        Put(row.values);
        const int32_t n = static_cast<int32_t>(row.values.size());
        ASSERT_TRUE(SortWorkVector(kSample, n));
        // The snapshot is taken after the sort, so the checks below measure what the test does and
        // not what sorting did. The copies count from 0, the work arrays from 1.
        std::vector<double> sorted(n);
        std::vector<int32_t> rowNumbers(n);
        std::vector<uint8_t> groups(n);
        for (int32_t i = 1; i <= n; ++i) {
            sorted[i - 1] = GetWorkValue(kSample, i);
            rowNumbers[i - 1] = WorkRowNumbers[i];
            groups[i - 1] = WorkGroupBytes[i];
        }
        double p = 0;
        ASSERT_TRUE(TestNormalityShapiroFrancia(kSample, true, n, Sd(row.values), p, text1_, text2_));
        EXPECT_NEAR(p, row.p, 1e-10 * row.p);
        EXPECT_EQ(std::u16string(text1_), row.statistic);
        for (int32_t i = 1; i <= n; ++i) {
            ASSERT_EQ(GetWorkValue(kSample, i), sorted[i - 1]) << "the sample stays as it was";
            ASSERT_EQ(WorkRowNumbers[i], rowNumbers[i - 1]) << "its rows too";
            ASSERT_EQ(WorkGroupBytes[i], groups[i - 1]) << "and its groups";
        }
    }
}

TEST_F(NormalityTests, KolmogorovSmirnovAgreesWithLillieTest)
{
    // nortest::lillie.test(x): D always, P where it is at most 0.10 (above,
    // the text reads P>0.10 and lillie.test uses another fit).
    struct Row {
        const char* name;
        std::vector<double> values;
        double d;
        double p; // 0: above 0.10
        std::u16string statistic;
    };
    const Row rows[] = {
        {"seven, negative values", kSeven, 0.13373168347578257, 0, u"D=0.1337"},
        {"eight", kEight, 0.23521238974871106, 0, u"D=0.2352"},
        {"twenty with ties", kTwentyTied, 0.16142076554986257, 0, u"D=0.1614"},
        {"thousand", Thousand(), 0.054827854686028077, 1.7594644585860128e-07, u"D=0.0548"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Put(row.values);
        const int32_t n = static_cast<int32_t>(row.values.size());
        double p = 0;
        ASSERT_TRUE(TestNormalityKolmogorovSmirnov(kSample, false, n, Mean(row.values), Sd(row.values), p,
                                                   text1_, text2_));
        EXPECT_EQ(std::u16string(text1_), row.statistic);
        // A 0 in the table is a marker and not an expected P: only the bound and its text are
        // checked then, because the two fits differ above 0.10.
        if (row.p == 0) {
            EXPECT_GT(p, 0.10);
            EXPECT_EQ(std::u16string(text2_), u"accept Normality (P>0.10)");
        } else {
            EXPECT_NEAR(p, row.p, 1e-8 * row.p);
            // A P of about 1.8e-07 would print as 0.0000 with four decimals, so the text gives a
            // bound instead.
            EXPECT_EQ(std::u16string(text2_), u"reject Normality (P<0.0001)");
        }
        // D itself, from the distinct values the test leaves in vector 27:
        // the text shows four decimals, the test's D is checked through P.
        double fromD = 0;
        // P is worked out again from R's D and must match the test's P almost to the last digits,
        // which ties D down far more closely than its four printed decimals.
        LillieforsProbability(row.d, n, fromD);
        EXPECT_NEAR(p, fromD, 1e-12 * fromD);
    }
}

TEST_F(NormalityTests, ChiSquaredClassesAgreeWithTheWrittenOutTest)
{
    // r/normality_tests.R, classes(x): chi2 and df after merging,
    // pchisq(chi2, df, lower.tail = FALSE).
    struct Row {
        const char* name;
        std::vector<double> values;
        double p;
        std::u16string statistic;
    };
    // DF is the number of classes left less three: one for the fixed total and two for the mean
    // and SD estimated from the sample.
    const Row rows[] = {
        // Several classes fit within half a count: they add nothing (with
        // the correction squared as it stands chi2 would be larger).
        {"twenty-five near normal", kTwentyFive, 0.9932417375772522, u"(Chi-squared = 0.088 DF = 3)"},
        // Five classes left: df 2.
        {"twenty with ties", kTwentyTied, 0.8735873185470826, u"(Chi-squared = 0.270 DF = 2)"},
        {"thousand", Thousand(), 4.2900449793481259e-31, u"(Chi-squared = 197.060 DF = 20)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Put(row.values);
        const int32_t n = static_cast<int32_t>(row.values.size());
        // The test takes the extremes from its caller and they bound its classes, so they are
        // found here first.
        double minimum = row.values[0];
        double maximum = row.values[0];
        for (double v : row.values) {
            minimum = std::fmin(minimum, v);
            maximum = std::fmax(maximum, v);
        }
        double p = 0;
        ASSERT_TRUE(TestNormalityChiSquared(kSample, n, Mean(row.values), Sd(row.values), minimum, maximum,
                                            p, text1_, text2_));
        // With DF 2 the upper tail is exp(-chi2 / 2), which allows a check by hand: 0.270 gives
        // exp(-0.135), about 0.874, as in the row with ties.
        EXPECT_NEAR(p, row.p, 1e-10 * row.p);
        // The texts are the other way round from the Shapiro tests: the conclusion comes first and
        // the statistic second.
        EXPECT_EQ(std::u16string(text2_), row.statistic);
        EXPECT_EQ(std::u16string(text1_).substr(0, 6), row.p >= 0.05 ? u"accept" : u"reject");
    }
}

TEST_F(NormalityTests, DAgostinoPearsonIsTheChiSquaredOfTheTwoZ)
{
    // pchisq(zs^2 + zk^2, 2, lower.tail = FALSE)
    double p = 0;
    // 1.5 squared plus 0.8 squared is 2.89, and exp(-2.89 / 2) is 0.2357. The signs of the two z
    // do not matter. Eight is also the smallest count accepted, as 7 is refused below.
    ASSERT_TRUE(TestNormalityDAgostinoPearson(8, 1.0, 1.5, -0.8, p, text1_, text2_));
    EXPECT_NEAR(p, 0.23574607655586352, 1e-12);
    EXPECT_EQ(std::u16string(text1_), u"accept Normality (P=0.2357)");
    EXPECT_EQ(std::u16string(text2_), u"");
    // Here the sum is 8.41 + 1.21 = 9.62, so P is exp(-4.81), about 0.0081, and the conclusion
    // turns to reject.
    ASSERT_TRUE(TestNormalityDAgostinoPearson(50, 1.0, 2.9, 1.1, p, text1_, text2_));
    EXPECT_NEAR(p, 0.0081478596976799818, 1e-14);
    EXPECT_EQ(std::u16string(text1_), u"reject Normality (P=0.0081)");
}

TEST_F(NormalityTests, RefusalsNameTheirReason)
{
    const std::u16string allEqual = Ui(IDS_NORMALITY_ALL_EQUAL);
    const std::u16string tooFew = Ui(IDS_NORMALITY_TOO_FEW_VALUES);
    const std::u16string notDone = Ui(IDS_NORMALITY_NOT_PERFORMED);
    const std::u16string tooMany = Ui(IDS_NORMALITY_TOO_MANY_VALUES);
    const std::u16string classes = Ui(IDS_NORMALITY_TOO_FEW_CLASSES);
    // The vector really holds 5001 values with spread, so the rows that pass that count do not run
    // past the sample.
    std::vector<double> many(5001);
    for (int32_t i = 0; i < 5001; ++i) many[i] = std::sin(i);
    Put(many);
    std::vector<double> seven(kSeven);
    struct Row {
        const char* name;
        int kind;
        int32_t n;
        // The SD is handed over as given and not taken from the vector. An SD of 0 is therefore
        // refused although the stored sines differ.
        double sd;
        std::u16string first;
        std::u16string second;
    };
    // Rows with two faults at once fix the order of the checks: with SD 0, chi-squared at n = 3
    // reports equal values, but Kolmogorov-Smirnov at n = 4 reports too few. Refusals for equal
    // values leave the second text empty.
    const Row rows[] = {
        {"chi-squared n = 7", 1, 7, 1.0, tooFew, notDone},
        {"chi-squared tests SD first", 1, 3, 0.0, allEqual, u""},
        {"Kolmogorov-Smirnov n = 4", 2, 4, 1.0, tooFew, notDone},
        {"Kolmogorov-Smirnov SD 0", 2, 5, 0.0, allEqual, u""},
        {"Kolmogorov-Smirnov tests n first", 2, 4, 0.0, tooFew, notDone},
        {"D'Agostino-Pearson n = 7", 3, 7, 1.0, tooFew, notDone},
        {"D'Agostino-Pearson SD 0", 3, 8, 0.0, allEqual, u""},
        {"Shapiro-Wilk n = 2", 4, 2, 1.0, tooFew, notDone},
        {"Shapiro-Wilk n = 5001", 4, 5001, 1.0, tooMany, notDone},
        {"Shapiro-Wilk SD 0", 4, 5000, 0.0, allEqual, u""},
        {"Shapiro-Francia n = 4", 5, 4, 1.0, tooFew, notDone},
        {"Shapiro-Francia n = 5001", 5, 5001, 1.0, tooMany, notDone},
        {"Shapiro-Francia SD 0", 5, 5, 0.0, allEqual, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double p = 0;
        // P and the result start at values a refusal must change, so a call that sets neither
        // fails the checks below.
        bool result = true;
        switch (row.kind) {
        case 1: result = TestNormalityChiSquared(kSample, row.n, 0, row.sd, -1, 1, p, text1_, text2_); break;
        case 2: result = TestNormalityKolmogorovSmirnov(kSample, false, row.n, 0, row.sd, p, text1_, text2_); break;
        case 3: result = TestNormalityDAgostinoPearson(row.n, row.sd, 1, 1, p, text1_, text2_); break;
        case 4: result = TestNormalityShapiroWilk(kSample, false, row.n, row.sd, p, text1_, text2_); break;
        default: result = TestNormalityShapiroFrancia(kSample, false, row.n, row.sd, p, text1_, text2_); break;
        }
        EXPECT_FALSE(result);
        EXPECT_EQ(p, 1.0);
        EXPECT_EQ(std::u16string(text1_), row.first);
        EXPECT_EQ(std::u16string(text2_), row.second);
    }
    // Shapiro-Wilk takes exactly 5000.
    double p = 0;
    // Only the return value counts here, because 1.0 is not the SD of the stored sines.
    EXPECT_TRUE(TestNormalityShapiroWilk(kSample, false, 5000, 1.0, p, text1_, text2_));

    // Eight values clustered at one end leave two classes.
    const std::vector<double> clustered = {0, 0, 0, 0, 0, 0, 0, 100};
    Put(clustered);
    // The count of 8 is accepted and the SD is about 35.4 around a mean of 12.5, so neither of the
    // earlier checks applies and the shortage of classes decides.
    EXPECT_FALSE(TestNormalityChiSquared(kSample, 8, Mean(clustered), Sd(clustered), 0, 100, p, text1_, text2_));
    EXPECT_EQ(p, 1.0);
    EXPECT_EQ(std::u16string(text1_), classes);
    EXPECT_EQ(std::u16string(text2_), u"");
}

TEST_F(NormalityTests, ConclusionTurnsAtFivePercent)
{
    WCHAR out[263] = {};
    // The limit itself still accepts: 0.05 is not below 5 percent, while 0.0499 is.
    FormatNormalityConclusion(0.05, WideView(), out);
    EXPECT_EQ(std::u16string(out), u"accept Normality (P=0.0500)");
    FormatNormalityConclusion(0.0499, WideView(), out);
    EXPECT_EQ(std::u16string(out), u"reject Normality (P=0.0499)");
    // A text passed in replaces the printed P, but the number still decides between accept and
    // reject.
    FormatNormalityConclusion(0.5, std::u16string_view(u"P>0.10"), out);
    EXPECT_EQ(std::u16string(out), u"accept Normality (P>0.10)");
    // A missing P gives no conclusion at all, and the text of the call before has to be cleared.
    FormatNormalityConclusion(kMissingReal, WideView(), out);
    EXPECT_EQ(std::u16string(out), u"");
}

TEST_F(NormalityTests, DispatcherRunsTheRecordsTest)
{
    std::vector<double> x(kEight);
    Put(x);
    // The dispatcher has no argument that tells whether the vector is sorted, so the sample is
    // sorted before it is called.
    ASSERT_TRUE(SortWorkVector(kSample, 8));
    // The empty braces set the remaining fields to zero, so the flags for the two z tests and for
    // the log transform start out false.
    SummaryStatisticsRecord record{};
    record.n = 8;
    record.mean = Mean(x);
    record.sd = Sd(x);
    record.minimum = 2.2;
    record.maximum = 9.7;
    record.skewnessZ = 1.5;
    record.kurtosisZ = -0.8;

    // No test for kinds outside 1..5, nor for kind 3 without both z.
    for (NormalityTestKind kind : {0, 6, 3}) {
        // P and both texts get leftovers on purpose of the check: a refused kind must replace them
        // with the missing value and empty strings.
        record.normalityP = 0.5;
        text1_[0] = u'x';
        text2_[0] = u'x';
        EXPECT_FALSE(TestNormality(kSample, kind, record, text1_, text2_)) << kind;
        EXPECT_EQ(record.normalityP, kMissingReal);
        EXPECT_EQ(std::u16string(text1_), u"");
        EXPECT_EQ(std::u16string(text2_), u"");
    }
    record.skewnessTestDone = true;
    record.kurtosisTestDone = true;
    // Same z values as in the direct D'Agostino-Pearson case, so the same P is expected once both
    // flags are set.
    EXPECT_TRUE(TestNormality(kSample, 3, record, text1_, text2_));
    EXPECT_NEAR(record.normalityP, 0.23574607655586352, 1e-12);
    // shapiro.test(x)
    EXPECT_TRUE(TestNormality(kSample, 4, record, text1_, text2_));
    EXPECT_NEAR(record.normalityP, 0.28863217439122713, 1e-9);
    EXPECT_TRUE(TestNormality(kSample, 5, record, text1_, text2_));
    EXPECT_NEAR(record.normalityP, 0.19603266716010379, 1e-10);
    // A failed test stores the missing value, not the test's 1.
    record.n = 2;
    EXPECT_FALSE(TestNormality(kSample, 4, record, text1_, text2_));
    EXPECT_EQ(record.normalityP, kMissingReal);

    // With log10 values in the vector the classes run over the logs of the
    // record's untransformed extremes: the same as the test on the logs.
    std::vector<double> logs;
    // The sample is in ascending order and log10 keeps that order, so the first and last logs are
    // the extremes used in the direct call below.
    for (double v : kTwentyFive) logs.push_back(std::log10(v));
    Put(logs);
    record.n = 25;
    record.mean = Mean(logs);
    record.sd = Sd(logs);
    // Mean and SD belong to the logs, but the extremes stay on the original scale: 5.9 and 14.1
    // have to become about 0.771 and 1.149 before the classes are laid out.
    record.minimum = 5.9;
    record.maximum = 14.1;
    record.logTransformed = true;
    ASSERT_TRUE(TestNormality(kSample, 1, record, text1_, text2_));
    double p = 0;
    ASSERT_TRUE(TestNormalityChiSquared(kSample, 25, record.mean, record.sd, logs.front(), logs.back(), p,
                                        text1_, text2_));
    EXPECT_NEAR(record.normalityP, p, 1e-12);
}

TEST_F(NormalityTests, HugeValuesAndAFullVectorGiveNoNaN)
{
    // Squares of such values lie far above the largest double, about 1.8e308, so a sum of squares
    // kept in double would become infinite.
    std::vector<double> huge = {-1e300, 1e300, -5e299, 5e299, 0, 2e299, -2e299, 1e299, 3e299};
    Put(huge);
    const int32_t n = static_cast<int32_t>(huge.size());
    const double mean = Mean(huge);
    const double sd = Sd(huge); // in long double: R overflows to Inf here
    double p = 0;
    for (int kind = 1; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        bool result = false;
        switch (kind) {
        case 1: result = TestNormalityChiSquared(kSample, n, mean, sd, -1e300, 1e300, p, text1_, text2_); break;
        case 2: result = TestNormalityKolmogorovSmirnov(kSample, false, n, mean, sd, p, text1_, text2_); break;
        case 3: result = TestNormalityDAgostinoPearson(n, sd, 0.1, 0.2, p, text1_, text2_); break;
        case 4: result = TestNormalityShapiroWilk(kSample, false, n, sd, p, text1_, text2_); break;
        default: result = TestNormalityShapiroFrancia(kSample, false, n, sd, p, text1_, text2_); break;
        }
        EXPECT_TRUE(std::isfinite(p));
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1.0);
        // Nine values may leave too few classes for chi-squared, so its result is left open. Its P
        // must still be a finite number from 0 to 1, which the 1 of a refusal satisfies.
        if (kind != 1) { EXPECT_TRUE(result); }
    }

    // Every row of the work vectors: the two one-pass tests.
    constexpr int32_t kFull = 1048576;
    // The vector is filled through its pointer, which also counts from 1, so v[0] is left alone
    // and the loops run up to and including kFull.
    double* v = GetWorkVector(kSample);
    for (int32_t i = 1; i <= kFull; ++i) v[i] = std::sin(0.001 * i) + 0.01 * (i % 97);
    // Mean and SD follow the same steps as the helpers above, but read the work vector directly
    // and need no second copy of a million values.
    long double s = 0;
    for (int32_t i = 1; i <= kFull; ++i) s += v[i];
    const double fullMean = static_cast<double>(s / kFull);
    long double q = 0;
    for (int32_t i = 1; i <= kFull; ++i) q += (v[i] - fullMean) * (v[i] - fullMean);
    const double fullSd = static_cast<double>(std::sqrt(q / (kFull - 1)));
    double lo = v[1];
    double hi = v[1];
    for (int32_t i = 1; i <= kFull; ++i) {
        lo = std::fmin(lo, v[i]);
        hi = std::fmax(hi, v[i]);
    }
    // The Shapiro tests are left out at this size because they refuse more than 5000 values.
    EXPECT_TRUE(TestNormalityChiSquared(kSample, kFull, fullMean, fullSd, lo, hi, p, text1_, text2_));
    EXPECT_TRUE(std::isfinite(p));
    EXPECT_TRUE(TestNormalityKolmogorovSmirnov(kSample, false, kFull, fullMean, fullSd, p, text1_, text2_));
    EXPECT_TRUE(std::isfinite(p));
}

} // namespace
