// The means of a work vector.
#include <gtest/gtest.h>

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

} // namespace
