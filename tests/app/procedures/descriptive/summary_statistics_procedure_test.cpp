// The Summary statistics procedure's computation and saved items: the
// values it leaves in its parameter record for all values and for each
// category against R, the passes over spread-less samples, and the bytes
// of the blobs of both saved types at their offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/document/saved_analyses.h"
#include "app/procedures/descriptive/summary_statistics_procedure.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "tests/app/procedures/descriptive/summary_thousands_fixture.h"

namespace {

constexpr double kRel = 1e-10;

// x <- c(12.5, -3.25, 7, 7, 0, 15.75, 4.5, -1, 9.25, 7, 22, 3.5, 11, -6.5, 8)
// g <- rep(c("b", "a", "c"), 5)   (categories in sorted order: a 1, b 2, c 3)
const std::vector<double> kMixed = {12.5, -3.25, 7, 7, 0, 15.75, 4.5, -1, 9.25, 7, 22, 3.5, 11, -6.5, 8};
const uint8_t kMixedGroup[3] = {2, 1, 3}; // by (i - 1) % 3

struct Expected {
    int32_t n;
    double minimum;
    int32_t minimumIndex; // which.min, 1-based
    double maximum;
    int32_t maximumIndex; // which.max
    double mean, median, variance, sd, se, skewness, kurtosis;
};

// desc <- function(x) { n <- length(x); m <- mean(x); s <- sd(x); d <- x - m
//   c(n, min(x), which.min(x), max(x), which.max(x), m, median(x), var(x), s, s / sqrt(n),
//     n / ((n - 1) * (n - 2)) * sum(d^3) / s^3,
//     n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * sum(d^4) / s^4 - 3 * (n - 1)^2 / ((n - 2) * (n - 3))) }
// desc(x); tapply(x, g, desc)
const Expected kAll = {15, -6.5, 14, 22, 11, 6.45, 7, 54.867857142857140, 7.4072840598195731, 1.9125525202872580,
                       0.22445926018774764, 0.23375611236032423};
const Expected kByGroup[3] = {
    {5, -6.5, 5, 22, 4, 2.25, -1, 128.125, 11.319231422671772, 5.0621141828291467, 1.9598902426429774,
     4.1118631766805454},
    {5, 4.5, 3, 12.5, 1, 8.4, 7, 10.675, 3.2672618505409083, 1.4611639196202457, 0.25911734479332099,
     -1.7771720351671991},
    {5, 3.5, 4, 15.75, 2, 8.7, 8, 20.10625, 4.4839993309544548, 2.0053054630155476, 0.94606416266452842,
     1.9260796771580591},
};

void ExpectRel(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kRel * std::fabs(expected) + 1e-14) << what;
}

class SummaryProcedureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
        LongOperation.CancelRequested = false;
        p = static_cast<SummaryStatisticsParams*>(std::calloc(1, sizeof(SummaryStatisticsParams)));
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        std::free(p->groupOfValue);
        std::free(p);
    }
    // The values into work vector 1 as a read leaves them, row i + 100.
    void Read(const std::vector<double>& x, bool grouped = false)
    {
        const int32_t n = static_cast<int32_t>(x.size());
        for (int32_t i = 1; i <= n; ++i) {
            SetWorkValue(1, i, x[i - 1]);
            WorkRowNumbers[i] = i + 100;
        }
        p->n = n;
        if (!grouped) return;
        p->groupCount = 3;
        p->groupOfValue = static_cast<uint8_t*>(std::calloc(n + 1, 1));
        for (int32_t i = 1; i <= n; ++i) p->groupOfValue[i] = kMixedGroup[(i - 1) % 3];
    }
    // A category's k-th value is value first + 3 (k - 1) of all (first 0:
    // all values), in row that + 100.
    void ExpectSection(const Expected& e, int32_t g, int32_t first = 0)
    {
        const auto row = [first](int32_t k) { return (first ? first + 3 * (k - 1) : k) + 100; };
        EXPECT_EQ(p->n, e.n);
        EXPECT_EQ(p->minimum[g], e.minimum);
        EXPECT_EQ(p->minimumRow[g], row(e.minimumIndex));
        EXPECT_EQ(p->maximum[g], e.maximum);
        EXPECT_EQ(p->maximumRow[g], row(e.maximumIndex));
        ExpectRel(p->mean, e.mean, "mean");
        ExpectRel(p->median, e.median, "median");
        ExpectRel(p->variance, e.variance, "variance");
        ExpectRel(p->sd, e.sd, "sd");
        ExpectRel(p->se, e.se, "se");
        ExpectRel(p->skewness, e.skewness, "skewness");
        ExpectRel(p->kurtosis, e.kurtosis, "kurtosis");
    }
    SummaryStatisticsParams* p = nullptr;
};

TEST_F(SummaryProcedureTest, AllValuesMatchR)
{
    Read(kMixed, true);
    p->trimmedMeanOn = true;
    p->trimPercent = 20;
    p->normalityTest = 3;
    ASSERT_TRUE(ComputeSummaryStatisticsOfGroup(*p, 0));
    EXPECT_EQ(p->totalN, 15);
    ExpectSection(kAll, 0);
    // D'Agostino's skewness z and the Anscombe-Glynn kurtosis z written out
    // in R (m2, m3, m4 the central moments), 2 * pnorm(-abs(z)), and
    // pchisq(Zs^2 + Zk^2, 2, lower.tail = FALSE).
    ExpectRel(p->skewnessZ, 0.40803470445695733, "skewness z");
    ExpectRel(p->skewnessP, 0.68324819633254241, "skewness P");
    ExpectRel(p->kurtosisZ, 0.44110031673572320, "kurtosis z");
    ExpectRel(p->kurtosisP, 0.65914037421904814, "kurtosis P");
    ExpectRel(p->normalityP, 0.83482688019658680, "D'Agostino-Pearson P");
    // mean(x, trim = 20 / 200); Yuen's SE from the winsorized sample w:
    // sqrt(sum((w - mean(w))^2)) / sqrt(h * (h - 1)), h = 13; +- qt(0.975, h - 1) * se.
    EXPECT_EQ(p->trimmedCount, 13);
    ExpectRel(p->trimmedMean, 6.25, "trimmed mean");
    ExpectRel(p->trimmedSe, 1.8581507901605723, "trimmed SE");
    ExpectRel(p->trimmedLow, 2.2014372189418472, "trimmed low");
    ExpectRel(p->trimmedHigh, 10.298562781058152, "trimmed high");
    // quantile(x, c(2.5, 5, 10, 25, 75, 90, 95, 97.5) / 100, type = 5) over the pass vector.
    const double percent[8] = {2.5, 5, 10, 25, 75, 90, 95, 97.5};
    const double expected[8] = {-6.5, -5.6875, -3.25, 0.875, 10.5625, 15.75, 20.4375, 22};
    for (int k = 0; k < 8; ++k) {
        double value = 0;
        WorkVectorPercentile(3, p->n, percent[k], value);
        ExpectRel(value, expected[k], "percentile");
    }
}

TEST_F(SummaryProcedureTest, EachCategoryMatchesTapply)
{
    Read(kMixed, true);
    p->trimmedMeanOn = true;
    p->trimPercent = 20;
    ASSERT_TRUE(ComputeSummaryStatisticsOfGroup(*p, 0));
    for (int32_t g = 1; g <= 3; ++g) {
        SCOPED_TRACE(g);
        ASSERT_TRUE(ComputeSummaryStatisticsOfGroup(*p, g));
        const int32_t first[3] = {2, 1, 3}; // a, b, c
        ExpectSection(kByGroup[g - 1], g, first[g - 1]);
        // The trimmed mean describes all values only.
        EXPECT_EQ(p->trimmedMean, kMissingReal);
    }
}

// The fixture of a few thousand rows as the reader leaves it: the numbers
// in row order with their worksheet rows, the categories a, b, c as 1, 2,
// 3. Every statistic the record keeps for each of the four sections equals
// R's to 1e-10 relative; the percentiles and their intervals are read as
// the report reads them.
TEST_F(SummaryProcedureTest, AFewThousandRowsInFourSectionsMatchR)
{
    std::vector<double> x;
    std::vector<int32_t> rows;
    std::vector<uint8_t> groups;
    int32_t row = 0;
    for (const summary_thousands::Row& r : summary_thousands::Rows()) {
        ++row;
        if (r.kind != summary_thousands::Row::kNumber) continue;
        x.push_back(r.value);
        rows.push_back(row);
        groups.push_back(static_cast<uint8_t>(r.category - 'a' + 1));
    }
    const int32_t n = static_cast<int32_t>(x.size());
    for (int32_t i = 1; i <= n; ++i) {
        SetWorkValue(1, i, x[i - 1]);
        WorkRowNumbers[i] = rows[i - 1];
    }
    p->n = n;
    p->groupCount = 3;
    p->groupOfValue = static_cast<uint8_t*>(std::calloc(n + 1, 1));
    for (int32_t i = 1; i <= n; ++i) p->groupOfValue[i] = groups[i - 1];
    p->normalityTest = 3;
    p->trimmedMeanOn = true;
    p->trimPercent = 10;
    const double percent[8] = {2.5, 5, 10, 25, 75, 90, 95, 97.5};
    for (int32_t g = 0; g <= 3; ++g) {
        const summary_thousands::ExpectedSection& e = summary_thousands::kThousands[g];
        SCOPED_TRACE(e.what);
        ASSERT_TRUE(ComputeSummaryStatisticsOfGroup(*p, g));
        EXPECT_EQ(p->n, e.n);
        EXPECT_EQ(p->minimum[g], e.minimum);
        EXPECT_EQ(p->minimumRow[g], e.minimumRow);
        EXPECT_EQ(p->maximum[g], e.maximum);
        EXPECT_EQ(p->maximumRow[g], e.maximumRow);
        ExpectRel(p->mean, e.mean, "mean");
        ExpectRel(p->median, e.median, "median");
        ExpectRel(p->variance, e.variance, "variance");
        ExpectRel(p->sd, e.sd, "sd");
        ExpectRel(p->se, e.se, "se");
        ExpectRel(p->sd / p->mean, e.relativeSd, "relative sd");
        ExpectRel(p->skewness, e.skewness, "skewness");
        ExpectRel(p->skewnessP, e.skewnessP, "skewness P");
        ExpectRel(p->kurtosis, e.kurtosis, "kurtosis");
        ExpectRel(p->kurtosisP, e.kurtosisP, "kurtosis P");
        ExpectRel(p->normalityP, e.normalityP, "D'Agostino-Pearson P");
        // The interpolated limits stand within the ranks' solving from R's.
        auto expectLimit = [](double actual, double expected, const char* what) {
            EXPECT_NEAR(actual, expected, 1e-9 * std::fabs(expected) + 1e-12) << what;
        };
        double low = 0, high = 0;
        ASSERT_TRUE(ComputePercentileCI(3, 95, 50.0, p->n, true, low, high));
        expectLimit(low, e.medianLow, "median low");
        expectLimit(high, e.medianHigh, "median high");
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(percent[k]);
            double value = 0;
            WorkVectorPercentile(3, p->n, percent[k], value);
            ExpectRel(value, e.percentile[k], "percentile");
            ASSERT_TRUE(ComputePercentileCI(3, 95, percent[k], p->n, true, low, high));
            expectLimit(low, e.percentileLow[k], "percentile low");
            expectLimit(high, e.percentileHigh[k], "percentile high");
        }
        if (g == 0) {
            const summary_thousands::Trimmed& t = summary_thousands::kTrimmed10;
            EXPECT_EQ(p->trimmedCount, t.kept);
            ExpectRel(p->trimmedMean, t.mean, "trimmed mean");
            ExpectRel(p->trimmedLow, t.low, "trimmed low");
            ExpectRel(p->trimmedHigh, t.high, "trimmed high");
        } else {
            EXPECT_EQ(p->trimmedMean, kMissingReal);
        }
    }
}

TEST_F(SummaryProcedureTest, CategoryWithoutGroupBytesIsNotComputed)
{
    Read(kMixed);
    p->groupCount = 3;
    ASSERT_TRUE(ComputeSummaryStatisticsOfGroup(*p, 0));
    EXPECT_FALSE(ComputeSummaryStatisticsOfGroup(*p, 1));
}

TEST_F(SummaryProcedureTest, GeometricHarmonicAndLogMatchR)
{
    // y <- c(2.5, 3.1, 4.7, 1.2, 8.9, 3.1, 5.5, 2.2, 6.4, 7.3); ly <- log10(y); n <- 10
    const std::vector<double> y = {2.5, 3.1, 4.7, 1.2, 8.9, 3.1, 5.5, 2.2, 6.4, 7.3};
    Read(y);
    p->geometricMeanOn = p->harmonicMeanOn = true;
    ASSERT_TRUE(ComputeSummaryStatisticsOfGroup(*p, 0));
    // 10^mean(ly), 10^(mean(ly) -+ qt(0.975, n - 1) * sd(ly) / sqrt(n))
    ExpectRel(p->geometricMean, 3.8314403723405741, "geometric mean");
    ExpectRel(p->geometricLow, 2.4542778734637958, "geometric low");
    ExpectRel(p->geometricHigh, 5.9813664481614071, "geometric high");
    // iy <- 1 / y: 1 / mean(iy), 1 / (mean(iy) +- qt(0.975, n - 1) * sd(iy) / sqrt(n))
    ExpectRel(p->harmonicMean, 3.1916047320357182, "harmonic mean");
    ExpectRel(p->harmonicLow, 2.1360662621366062, "harmonic low");
    ExpectRel(p->harmonicHigh, 6.3093973511405936, "harmonic high");

    // Under the log option the statistics describe ly; the extremes stay raw.
    std::memset(p, 0, sizeof *p);
    Read(y);
    p->logTransform = true;
    p->geometricMeanOn = true;
    ASSERT_TRUE(ComputeSummaryStatisticsOfGroup(*p, 0));
    EXPECT_EQ(p->minimum[0], 1.2);
    EXPECT_EQ(p->maximum[0], 8.9);
    // mean(ly), median(ly), sd(ly), sd(ly) / sqrt(n)
    ExpectRel(p->mean, 0.58336207113896310, "mean of logs");
    ExpectRel(p->median, 0.58172977588499508, "median of logs");
    ExpectRel(p->sd, 0.27040815221980635, "sd of logs");
    ExpectRel(p->se, 0.085510565889210410, "se of logs");
    // The geometric mean is the back-transformed mean here, not a row of its own.
    EXPECT_EQ(p->geometricMean, kMissingReal);
}

TEST_F(SummaryProcedureTest, SamplesWithoutSpreadHaveNoSpreadOrShape)
{
    struct Case {
        const char* what;
        std::vector<double> x;
    };
    const Case cases[] = {
        {"all equal", {5, 5, 5}},
        {"one value", {1e300}},
        {"two equal", {-2, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(p, 0, sizeof *p);
        Read(c.x);
        p->normalityTest = 4;
        ASSERT_TRUE(ComputeSummaryStatisticsOfGroup(*p, 0));
        EXPECT_FALSE(p->dispersionDone);
        EXPECT_EQ(p->variance, kMissingReal);
        EXPECT_EQ(p->sd, kMissingReal);
        EXPECT_EQ(p->se, kMissingReal);
        EXPECT_EQ(p->skewnessP, kMissingReal);
        EXPECT_EQ(p->kurtosisP, kMissingReal);
        EXPECT_EQ(p->mean, c.x[0]);
        EXPECT_EQ(p->median, c.x[0]);
    }
}

TEST_F(SummaryProcedureTest, CancelEndsTheCompute)
{
    Read(kMixed);
    LongOperation.CancelRequested = true;
    EXPECT_FALSE(ComputeSummaryStatisticsOfGroup(*p, 0));
    LongOperation.CancelRequested = false;
}

// --- the blobs ---

std::u16string ReadSlot(const uint8_t* blob, uint32_t offset)
{
    std::u16string text;
    for (uint32_t i = 0; i < 264; ++i) {
        const char16_t unit = static_cast<char16_t>(blob[offset + 2 * i] | (blob[offset + 2 * i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

int32_t ReadInt(const uint8_t* blob, uint32_t offset)
{
    return static_cast<int32_t>(blob[offset] | (blob[offset + 1] << 8) | (blob[offset + 2] << 16) |
                                (static_cast<uint32_t>(blob[offset + 3]) << 24));
}

void Put(WCHAR (&slot)[kNameCapacity], const std::u16string& text)
{
    std::memset(slot, 0, sizeof slot);
    std::memcpy(slot, text.data(), std::min<size_t>(text.size(), kNameCapacity - 1) * sizeof(WCHAR));
}

TEST_F(SummaryProcedureTest, TypeTwentyBlobHoldsTheSettingsAtTheirOffsets)
{
    const std::u16string longName(263, u'x');
    Put(p->variable, longName);
    Put(p->filter, u"AGE>40");
    Put(p->groupVariable, u"SEX");
    p->normalityTest = 4;
    p->trimPercent = 15;
    p->logTransform = true;
    p->trimmedMeanOn = true;
    p->harmonicMeanOn = true;
    SavedAnalysis* item = nullptr;
    NewSummaryStatisticsAnalysis(*p, item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->typeId, kSummaryStatisticsType);
    ASSERT_EQ(item->blobSize, 33112u);
    const uint8_t* b = item->blob;
    EXPECT_EQ(ReadSlot(b, 0), longName);
    EXPECT_EQ(ReadSlot(b, 528), u"AGE>40");
    EXPECT_EQ(ReadSlot(b, 1056), u"SEX");
    EXPECT_EQ(ReadInt(b, 33048), 4);
    EXPECT_EQ(ReadInt(b, 33052), 15);
    EXPECT_EQ(b[33092], 1);
    EXPECT_EQ(b[33093], 1);
    EXPECT_EQ(b[33094], 0);
    EXPECT_EQ(b[33095], 1);
    // Nothing else is written.
    size_t nonZero = 0;
    for (uint32_t i = 1584; i < 33048; ++i) nonZero += b[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    FreeSavedAnalysis(item);
}

TEST_F(SummaryProcedureTest, TypeTwentyFiveBlobHoldsTheBlock)
{
    Put(p->variable, u"Cells B2 to C9");
    p->normalityTest = 2;
    p->geometricMeanOn = true;
    p->trimmedMeanOn = true; // not part of a block's blob
    SavedAnalysis* item = nullptr;
    NewSelectionSummaryAnalysis(*p, 2, 2, 3, 9, item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->typeId, kSelectionSummaryType);
    const uint8_t* b = item->blob;
    EXPECT_EQ(ReadSlot(b, 0), u"Cells B2 to C9");
    EXPECT_EQ(ReadSlot(b, 528), u"");
    EXPECT_EQ(ReadInt(b, 33048), 2);
    EXPECT_EQ(ReadInt(b, 33052), 2);
    EXPECT_EQ(ReadInt(b, 33056), 2);
    EXPECT_EQ(ReadInt(b, 33060), 3);
    EXPECT_EQ(ReadInt(b, 33064), 9);
    EXPECT_EQ(b[33092], 0);
    EXPECT_EQ(b[33093], 0);
    EXPECT_EQ(b[33094], 1);
    EXPECT_EQ(std::u16string(item->name), u"Cells B2 to C9");
    FreeSavedAnalysis(item);
}

} // namespace
