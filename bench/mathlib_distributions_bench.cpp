// Calls per second of the distribution exports the procedures and
// calculators call most, over one fixed grid of arguments (the same grid as
// mathlib_distributions_timing.R, which times the reference functions).
// items_per_second in the output is calls per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "mathlib/qvmath.h"

namespace {

// These vectors have static storage duration, so the captureless lambdas below can read them.
// Changing an entry changes the mix of arguments behind each rate, and the figures then no longer
// compare with the R script unless its grid changes too.
const std::vector<double> kDf = {1, 2.5, 5, 10, 30, 100};
const std::vector<double> kT = {-3, -1, 0.5, 2, 4};
const std::vector<double> kQ = {0.001, 0.01, 0.05, 0.2, 0.5};
const std::vector<double> kDf1 = {1, 3, 8};
const std::vector<double> kDf2 = {5, 20, 100};
const std::vector<double> kChiDf = {1, 4, 10, 50};
const std::vector<double> kDelta = {-2, 0.5, 3};

// The body runs the whole grid once and returns the number of calls it made, so the rate is per
// call and not per pass: a body of 30 calls run for 1,000 iterations reports 30,000 items. The
// body is a template parameter, so the compiler can inline it into the timed loop.
template <typename Body>
void RunGrid(benchmark::State& state, Body body)
{
    int64_t calls = 0;
    for (auto _ : state) calls += body();
    state.SetItemsProcessed(calls);
}

}  // namespace

static void BM_TDist(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        double q = 0;
        for (double df : kDf)
            for (double t : kT) {
                // The returned value is kept in use so that the call cannot be dropped; q is
                // overwritten by each call and never read here.
                benchmark::DoNotOptimize(TDist(df, t, &q));
                ++n;
            }
        return n;
    });
}
BENCHMARK(BM_TDist);

static void BM_TDistInv(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        double t = 0;
        for (double df : kDf)
            for (double q : kQ) {
                benchmark::DoNotOptimize(TDistInv(df, q, &t));
                ++n;
            }
        return n;
    });
}
BENCHMARK(BM_TDistInv);

// One pass makes 3 * 3 * 5 = 45 calls, each pair of d1 and d2 with each q.
static void BM_FDistInv(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        double f = 0;
        for (double d1 : kDf1)
            for (double d2 : kDf2)
                for (double q : kQ) {
                    benchmark::DoNotOptimize(FDistInv(d1, d2, q, &f));
                    ++n;
                }
        return n;
    });
}
BENCHMARK(BM_FDistInv);

static void BM_Chi2Inv(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        double x = 0;
        for (double df : kChiDf)
            for (double q : kQ) {
                benchmark::DoNotOptimize(Chi2Inv(df, q, &x));
                ++n;
            }
        return n;
    });
}
BENCHMARK(BM_Chi2Inv);

// One pass makes 6 * 5 * 3 = 90 calls, three times those of BM_TDist, as each df and t is repeated
// for each delta.
static void BM_TDistNC(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        double p = 0;
        for (double df : kDf)
            for (double t : kT)
                for (double delta : kDelta) {
                    benchmark::DoNotOptimize(TDistNC(df, t, delta, &p));
                    ++n;
                }
        return n;
    });
}
BENCHMARK(BM_TDistNC);

static void BM_TDistInvNC(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        double t = 0;
        for (double df : kDf)
            for (double q : kQ)
                for (double delta : kDelta) {
                    // The lower-tail probability 1 - q, as the calculators ask.
                    benchmark::DoNotOptimize(TDistInvNC(1 - q, df, delta, &t));
                    // The probability comes before df in this call, the reverse of TDistInv; both
                    // are doubles, so swapping them would still compile.
                    ++n;
                }
        return n;
    });
}
BENCHMARK(BM_TDistInvNC);

static void BM_NormDistInv(benchmark::State& state)
{
    RunGrid(state, [] {
        int64_t n = 0;
        double z = 0;
        for (double q : kQ) {
            // Each q is asked with its complement, 0.001 with 0.999, so both tails are timed; 0.5
            // is its own complement and is asked twice. Hence n grows by 2, to 10 a pass.
            benchmark::DoNotOptimize(NormDistInv(q, &z));
            benchmark::DoNotOptimize(NormDistInv(1 - q, &z));
            n += 2;
        }
        return n;
    });
}
BENCHMARK(BM_NormDistInv);
