/*
 * Checks a Pearson correlation, its P value and its approximate 95% interval against precomputed
 * results, then the interval function by itself. The fixture's tests load two shared work vectors
 * and pass their numbers, not the data, to the computation, so each test must fill them before it
 * calls. Further cases cover input without spread, counts too small for a result, and a run over a
 * full vector stopped by the Esc key.
 */
#include "app/procedures/descriptive/correlation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/statsupport/work_vectors.h"
#include "platform/user.h"

// Expected values: r/correlation.R beside this file (cor.test and
// tanh(atanh(r) -/+ 1.96 / sqrt(n - 3))).

namespace {

constexpr int32_t kX = 3;
constexpr int32_t kY = 4;

class PearsonCorrelation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!WorkVectorsAllocated()) ASSERT_TRUE(AllocateWorkVectors());
    }
    // Values go in from index 1, so x[0] lands in element 1. Elements past the new data keep what
    // an earlier row left there, which is why callers pass the count. y must be at least as long
    // as x.
    static void Put(const std::vector<double>& x, const std::vector<double>& y)
    {
        for (size_t i = 0; i < x.size(); ++i) {
            SetWorkValue(kX, static_cast<int32_t>(i + 1), x[i]);
            SetWorkValue(kY, static_cast<int32_t>(i + 1), y[i]);
        }
    }
};

TEST_F(PearsonCorrelation, AgreesWithCorTest)
{
    struct Row {
        const char* name;
        std::vector<double> x;
        std::vector<double> y;
        double r;
        double p;
        double low;  // kMissingReal: not written
        double high;
    };
    const Row rows[] = {
        // cor.test(x, y)
        {"seven, negative values", {2.1, -0.4, 3.7, 1.2, 5.9, -1.8, 0.3}, {1.0, 0.2, 2.9, 2.2, 4.1, -0.7, 1.5},
         0.93234178973769311, 0.0022045982662809447, 0.60182880188342602, 0.99018449355096338},
        {"eight, negative r", {1, 2, 3, 4, 5, 6, 7, 8}, {8, 6, 7, 5, 3, 4, 1, 2}, -0.92857142857142871,
         0.00086296818289997781, -0.98724921932366516, -0.64773105541548037},
        // n = 3: P, but no interval.
        {"three", {1, 2, 3}, {2, 1, 4}, 0.65465367070797709, 0.54562894834299014, kMissingReal, kMissingReal},
        // A perfect line: P 0 from n = 4 on, the interval r itself.
        {"perfect, four", {1, 2, 3, 4}, {-2, -4, -6, -8}, -1.0, 0.0, -1.0, -1.0},
        // Two values: r is +1 or -1 and nothing else is known.
        {"two", {1, 2}, {5, 3}, -1.0, kMissingReal, kMissingReal, kMissingReal},
        // Values near the largest doubles: the products overflow a double.
        {"huge", {-1e300, 1e300, 5e299, -5e299}, {-1e300, 1e300, 5e299, -5e299}, 1.0, 0.0, 1.0, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Put(row.x, row.y);
        // 9 is no possible correlation or probability, so an output the function leaves unset
        // fails the checks below.
        double r = 9;
        double p = 9;
        double low = 9;
        double high = 9;
        ASSERT_TRUE(ComputePearsonCorrelation(kX, kY, static_cast<int32_t>(row.x.size()), r, p, low, high));
        EXPECT_NEAR(r, row.r, 1e-14);
        // The tolerance below is relative to P and would shrink to nothing at P = 0, so 0 and the
        // missing value are compared exactly.
        if (row.p == kMissingReal || row.p == 0.0)
            EXPECT_EQ(p, row.p);
        else
            EXPECT_NEAR(p, row.p, 1e-10 * row.p);
        if (row.low == kMissingReal) {
            EXPECT_EQ(low, kMissingReal);
            EXPECT_EQ(high, kMissingReal);
        } else {
            EXPECT_NEAR(low, row.low, 1e-13);
            EXPECT_NEAR(high, row.high, 1e-13);
        }
    }
}

TEST_F(PearsonCorrelation, NoCorrelationWithoutSpread)
{
    double r = 9;
    double p = 9;
    double low = 9;
    double high = 9;
    Put({4, 4, 4, 4, 4}, {1, 2, 3, 4, 5});
    EXPECT_FALSE(ComputePearsonCorrelation(kX, kY, 5, r, p, low, high));
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(p, kMissingReal);
    EXPECT_EQ(low, kMissingReal);
    // The constant column is now the second argument; lack of spread on either side must give
    // false.
    EXPECT_FALSE(ComputePearsonCorrelation(kY, kX, 5, r, p, low, high));
    for (int32_t n : {0, 1}) {
        EXPECT_FALSE(ComputePearsonCorrelation(kX, kY, n, r, p, low, high));
        EXPECT_EQ(r, 0.0);
        EXPECT_EQ(p, kMissingReal);
    }
}

TEST_F(PearsonCorrelation, EscStopsTheFullVector)
{
    constexpr int32_t kFull = 1048576;
    double* x = GetWorkVector(kX);
    double* y = GetWorkVector(kY);
    for (int32_t i = 1; i <= kFull; ++i) {
        x[i] = std::sin(0.01 * i);
        // The added term runs from 0 to 0.012 against a sine of amplitude 1, so r stays just below
        // 1.
        y[i] = x[i] + 0.001 * (i % 13);
    }
    double r = 0;
    double p = 0;
    double low = 0;
    double high = 0;
    // The uninterrupted run shows that this data succeeds, so the later false comes from the key.
    ASSERT_TRUE(ComputePearsonCorrelation(kX, kY, kFull, r, p, low, high));
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_GT(r, 0.99);
    EXPECT_LT(p, 1e-100);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvTestPearsonFrame";
    RegisterClassExW(&wc);
    HWND frame = CreateWindowExW(0, u"QvTestPearsonFrame", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    LongOperationWindow = frame;
    BeginLongOperation(1, false);
    // Posting only queues the key; the computation has to look at the message queue while it runs
    // to notice it.
    PostMessageW(frame, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(ComputePearsonCorrelation(kX, kY, kFull, r, p, low, high));
    EXPECT_TRUE(LongOperation.CancelRequested);
    // p held a tiny value from the first run, so the stopped call itself must have stored the
    // missing value.
    EXPECT_EQ(p, kMissingReal);
    EndLongOperation();
    // Cleared before the window is destroyed, so the global never holds a dead handle.
    LongOperationWindow = nullptr;
    DestroyWindow(frame);
}

TEST(CorrelationInterval, FisherZWithTheRoundedNormalPoint)
{
    // tanh(atanh(0.5) + c(-1, 1) * 1.96 / sqrt(25))
    double low = 0;
    double high = 0;
    // n = 28 gives sqrt(25) = 5 and a half-width of 0.392 around atanh(0.5) = 0.5493.
    CorrelationConfidenceInterval(0.5, 28, low, high);
    EXPECT_NEAR(low, 0.15602133478739186, 1e-14);
    EXPECT_NEAR(high, 0.73582178255671782, 1e-14);
    low = 7;
    high = 7;
    // At n = 3 the divisor sqrt(n - 3) is zero; both outputs must keep their 7.
    CorrelationConfidenceInterval(0.5, 3, low, high);
    EXPECT_EQ(low, 7);
    EXPECT_EQ(high, 7);
    // atanh(1) is infinite, so the expected interval shrinks to r itself.
    CorrelationConfidenceInterval(1.0, 10, low, high);
    EXPECT_EQ(low, 1.0);
    EXPECT_EQ(high, 1.0);
}

} // namespace
