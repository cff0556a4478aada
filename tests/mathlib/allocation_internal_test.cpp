// The statistics that take work memory, when that memory cannot be had:
// they report it and write nothing. This test program replaces the global
// allocator with one that can be told to refuse large blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "mathlib/qvmath.h"

namespace {

size_t refuseAbove = std::numeric_limits<size_t>::max();

// Refuses blocks above a size while it lives.
class RefuseLargeBlocks {
public:
    explicit RefuseLargeBlocks(size_t limit) { refuseAbove = limit; }
    ~RefuseLargeBlocks() { refuseAbove = std::numeric_limits<size_t>::max(); }
};

}  // namespace

void* operator new(size_t size)
{
    if (size > refuseAbove) throw std::bad_alloc();
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    return block;
}

// The replacement pairs malloc with free; the compiler cannot see that the
// new above is that malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

TEST(ShapiroWilk, NoMemoryForTheCoefficientsIsCodeThree)
{
    std::vector<double> x(200);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i * i % 37) + i;
    std::sort(x.begin(), x.end());
    double w = -7, p = -7;
    {
        const RefuseLargeBlocks refuse(64);
        EXPECT_EQ(ShapiroWilk(x.data(), 200, &w, &p), 3);
    }
    EXPECT_EQ(w, -7);
    EXPECT_EQ(p, -7);
    EXPECT_EQ(ShapiroWilk(x.data(), 200, &w, &p), 0);
}

TEST(LoessSmoothing, NoMemoryForTheWorkArraysLeavesYAlone)
{
    std::vector<double> x(100), y(100);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<double>(i);
        y[i] = static_cast<double>(i * 7 % 11);
    }
    const auto before = y;
    {
        const RefuseLargeBlocks refuse(64);
        EXPECT_EQ(LoessSmoothing(x.data(), y.data(), 100, 0.5), 0);
    }
    EXPECT_EQ(y, before);
}

TEST(PairedWilcoxonSig, NoMemoryForTheCountsIsNaN)
{
    const RefuseLargeBlocks refuse(64);
    EXPECT_TRUE(std::isnan(PairedWilcoxonSig(500, 60)));
}
