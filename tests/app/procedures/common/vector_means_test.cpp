// The means of a work vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/procedures/common/vector_means.h"
#include "app/statsupport/work_vectors.h"

namespace {

class VectorMeansTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
        LongOperation.CancelRequested = false;
    }
    static void Put(const std::vector<double>& x)
    {
        for (size_t k = 0; k < x.size(); ++k) SetWorkValue(4, static_cast<int32_t>(k + 1), x[k]);
    }
};

TEST_F(VectorMeansTest, MeanAndMeanOfLogs)
{
    // R: x <- c(3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4, 12.9); mean(x); mean(log10(x))
    Put({3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4, 12.9});
    double m = 0;
    ASSERT_TRUE(ComputeVectorMean(4, 8, false, m));
    EXPECT_NEAR(m, 5.7, 1e-15);
    ASSERT_TRUE(ComputeVectorMean(4, 8, true, m));
    EXPECT_NEAR(m, 0.65904249926750824, 1e-10 * 0.659);
    ASSERT_TRUE(ComputeVectorMean(4, 0, false, m));
    EXPECT_EQ(m, kMissingReal);
    Put({2.0, 0.0, 3.0});
    EXPECT_FALSE(ComputeVectorMean(4, 3, true, m));
    ASSERT_TRUE(ComputeVectorMean(4, 3, false, m));
    EXPECT_NEAR(m, 5.0 / 3.0, 1e-15);
}

TEST_F(VectorMeansTest, MeanAndSdOfASortedVector)
{
    // R: x <- sort(c(3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4, 12.9)); mean(x); sd(x); sd(x)/sqrt(8)
    Put({1.4, 2.2, 3.1, 4.7, 5.5, 6.0, 9.8, 12.9});
    double mean, sd, se, first, last;
    ASSERT_TRUE(ComputeVectorMeanAndSd(4, 8, mean, sd, se, first, last));
    EXPECT_NEAR(mean, 5.7, 1e-15);
    EXPECT_NEAR(sd, 3.9148070560008814, 1e-10 * 3.9);
    EXPECT_NEAR(se, 1.3840933081675837, 1e-10 * 1.38);
    EXPECT_EQ(first, 1.4);
    EXPECT_EQ(last, 12.9);
    Put({7.5});
    ASSERT_TRUE(ComputeVectorMeanAndSd(4, 1, mean, sd, se, first, last));
    EXPECT_EQ(mean, 7.5);
    EXPECT_EQ(sd, 0.0);
    EXPECT_EQ(se, 0.0);
    ASSERT_TRUE(ComputeVectorMeanAndSd(4, 0, mean, sd, se, first, last));
    for (double v : {mean, sd, se, first, last}) EXPECT_EQ(v, kMissingReal);
    // NIST NumAcc3 (certified mean 1000000.2, sd 0.1 to the 8 digits the
    // doubles allow).
    std::vector<double> x(500, 1000000.1);
    x.push_back(1000000.2);
    x.insert(x.end(), 500, 1000000.3);
    Put(x);
    ASSERT_TRUE(ComputeVectorMeanAndSd(4, 1001, mean, sd, se, first, last));
    EXPECT_NEAR(mean, 1000000.2, 1e-13 * 1e6);
    EXPECT_NEAR(sd, 0.1000000000349246, 1e-10 * 0.1); // R: sd(x)
}

// Up to three vectors side by side give, field for field and bit for bit,
// what each gives alone, with the same steps of the throttle (the same
// words after, the same polls, a stop at the same poll): lengths on either
// side of a stretch of 4,096 and apart, none, one value, values all
// equal, a large offset that only the long sums keep, a sum past the
// largest double.
TEST_F(VectorMeansTest, VectorsSideBySideGiveWhatEachGivesAlone)
{
    std::mt19937_64 random(164);
    std::normal_distribution<double> normal(0, 1);
    const struct {
        int32_t k;
        int32_t n[3];
        int kind[3]; // 0 normal, 1 all equal, 2 offset 1e6, 3 near the largest double
    } cases[] = {{1, {5000}, {0}},
                 {2, {4096, 4097}, {0, 2}},
                 {3, {10000, 0, 1}, {2, 0, 0}},
                 {3, {9000, 12289, 4095}, {0, 2, 0}},
                 {3, {7000, 8193, 3}, {1, 0, 3}},
                 {3, {1, 2, 100000}, {0, 0, 2}},
                 {2, {20000, 20000}, {3, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.k << " vectors, " << c.n[0] << " " << c.n[1] << " " << c.n[2]);
        int32_t vectors[3] = {5, 6, 7};
        for (int32_t j = 0; j < c.k; ++j) {
            std::vector<double> x(static_cast<size_t>(c.n[j]));
            for (double& v : x) {
                v = normal(random);
                if (c.kind[j] == 1) v = 2.5;
                if (c.kind[j] == 2) v = 1e6 + v * 1e-3;
                if (c.kind[j] == 3) v = 1.7e308 * (1 + 0.01 * v);
            }
            std::sort(x.begin(), x.end());
            for (int32_t i = 1; i <= c.n[j]; ++i) SetWorkValue(vectors[j], i, x[size_t(i - 1)]);
        }
        for (uint64_t escAt : {uint64_t{0}, uint64_t{1}, uint64_t{3}}) {
            SCOPED_TRACE(testing::Message() << "Esc at poll " << escAt);
            VectorMeanAndSd alone[3];
            LongOperation.PollThrottle[0] = 0x8000000100000001ull;
            LongOperation.PollThrottle[1] = 0x8000000000000001ull;
            LongOperation.CancelRequested = false;
            PressEscAtPoll(escAt);
            uint64_t polls = LongOperationPollCount();
            bool aloneDone = true;
            for (int32_t j = 0; j < c.k && aloneDone; ++j) {
                VectorMeanAndSd& f = alone[j];
                aloneDone = ComputeVectorMeanAndSd(vectors[j], c.n[j], f.mean, f.sd, f.se, f.first, f.last);
            }
            const uint64_t alonePolls = LongOperationPollCount() - polls;
            const uint64_t words[2] = {LongOperation.PollThrottle[0], LongOperation.PollThrottle[1]};

            VectorMeanAndSd together[3];
            LongOperation.PollThrottle[0] = 0x8000000100000001ull;
            LongOperation.PollThrottle[1] = 0x8000000000000001ull;
            LongOperation.CancelRequested = false;
            PressEscAtPoll(escAt);
            polls = LongOperationPollCount();
            const bool togetherDone = ComputeVectorsMeanAndSd(vectors, c.n, c.k, together);
            EXPECT_EQ(togetherDone, aloneDone);
            EXPECT_EQ(LongOperationPollCount() - polls, alonePolls);
            PressEscAtPoll(0);
            LongOperation.CancelRequested = false;
            if (!aloneDone) continue;
            EXPECT_EQ(LongOperation.PollThrottle[0], words[0]);
            EXPECT_EQ(LongOperation.PollThrottle[1], words[1]);
            EXPECT_GT(alonePolls, 0u);
            for (int32_t j = 0; j < c.k; ++j)
                EXPECT_EQ(std::memcmp(&alone[j], &together[j], sizeof(VectorMeanAndSd)), 0) << "vector " << j;
        }
    }
    int32_t vectors[3] = {1, 2, 3}, counts[3] = {1, 1, 1};
    VectorMeanAndSd figures[4];
    EXPECT_FALSE(ComputeVectorsMeanAndSd(vectors, counts, 0, figures));
    EXPECT_FALSE(ComputeVectorsMeanAndSd(vectors, counts, 4, figures));
    vectors[1] = 30;
    EXPECT_FALSE(ComputeVectorsMeanAndSd(vectors, counts, 3, figures));
}

} // namespace
