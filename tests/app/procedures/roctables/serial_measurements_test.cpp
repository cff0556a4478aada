// The per-case kernels of serial measurements: the trapezoidal area over
// a baseline and the time a curve spends beyond a threshold.
#include <gtest/gtest.h>

#include <vector>

#include "app/procedures/roctables/serial_measurements_compute.h"

namespace {

// Elements 1..n as the kernels read them (element 0 unused).
std::vector<double> OneBased(std::vector<double> v)
{
    v.insert(v.begin(), 0.0);
    return v;
}

// auc <- function(t, y, b = 0) sum(diff(t) * ((head(y, -1) + tail(y, -1)) / 2 - b))
TEST(SerialArea, TrapezoidsOverTheBaseline)
{
    const struct {
        std::vector<double> t, y;
        double b, expected;
    } cases[] = {
        {{0, 1, 3}, {2, 4, 4}, 0, 11},                       // auc(c(0, 1, 3), c(2, 4, 4))
        {{0, 1, 3}, {2, 4, 4}, 2, 5},                        // auc(c(0, 1, 3), c(2, 4, 4), 2)
        {{0, 2, 4, 6}, {3, 1, 5, 2}, 1, 11},                 // auc(c(0, 2, 4, 6), c(3, 1, 5, 2), 1)
        // the first case of data/serial_groups.csv over its first value
        {{0, 1, 2, 4, 6}, {9.6, 12.5, 12.1, 10.9, 9.2}, 9.6, 8.850000000000005},
        {{5}, {3}, 0, 0},
    };
    for (const auto& c : cases) {
        const auto t = OneBased(c.t), y = OneBased(c.y);
        EXPECT_NEAR(SerialArea(t.data(), y.data(), static_cast<int32_t>(c.t.size()), c.b), c.expected, 1e-12);
    }
}

// The crossing written out: a segment wholly beyond counts whole, one that
// crosses counts the part beyond, by linear interpolation.
TEST(SerialTimeBeyond, CrossingsByInterpolation)
{
    const struct {
        std::vector<double> t, y;
        double threshold;
        int32_t comparison;
        double expected;
    } cases[] = {
        {{0, 2}, {4, 8}, 5, 0, 1.5},           // (8 - 5) * 2 / 4
        {{0, 2}, {8, 4}, 5, 0, 1.5},           // (5 - 8) * 2 / (4 - 8)
        {{0, 2}, {4, 8}, 5, 2, 0.5},           // below 5: up to the crossing
        {{0, 1, 2}, {5, 5, 5}, 5, 1, 2},       // at least 5 all along
        {{0, 1, 2}, {5, 5, 5}, 5, 0, 0},       // never above
        {{0, 1, 3, 4}, {0, 10, 10, 0}, 5, 3, 1}, // at most 5: 0.5 + 0.5
    };
    for (const auto& c : cases) {
        const auto t = OneBased(c.t), y = OneBased(c.y);
        EXPECT_NEAR(SerialTimeBeyondThreshold(t.data(), y.data(), static_cast<int32_t>(c.t.size()), c.threshold,
                                              c.comparison),
                    c.expected, 1e-12);
    }
}

} // namespace
