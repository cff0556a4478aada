// The accurate forms of the formula functions at the sizes where the
// earlier ones failed: the singular value decomposition of random matrices
// of orders 50, 100 and 200, and CDFPOISSON( and PDFBINOMIAL( over 10^6
// arguments each, up to means of 3000 and 100,000 trials. The data are
// those of machine_accuracy_timing.R, which times R's svd, ppois and dbinom
// on them; read its figures beside these.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/formula/density_functions.h"
#include "app/formula/distribution_builtins.h"
#include "app/formula/math_error.h"
#include "app/matrix/singular_value_decomposition.h"

namespace {

constexpr int kArguments = 1000000;

// The minimal-standard generator, rows filled in turn, as R makes it in
// the timing script.
std::vector<double> UniformMatrix(uint64_t seed, int n)
{
    std::vector<double> a(static_cast<size_t>(n) * n);
    uint64_t x = seed;
    for (double& v : a) {
        x = (16807 * x) % 2147483647;
        v = static_cast<double>(x) / 2147483647.0 - 0.5;
    }
    return a;
}

void BM_SingularValueDecomposition(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a = UniformMatrix(4000 + n, n);
    std::vector<double> u(a.size()), s(a.size()), v(a.size());
    const uint64_t h = n - 1;
    SvdOutcome outcome;
    for (auto _ : state)
        benchmark::DoNotOptimize(FactorRealSVD(a.data(), h, h, n, n, u.data(), h, h, s.data(), h, h,
                                               v.data(), h, h, &outcome));
    state.SetItemsProcessed(state.iterations());
    state.counters["sweeps"] = outcome.passes;
    state.counters["converged"] = outcome.converged ? 1 : 0;
}
BENCHMARK(BM_SingularValueDecomposition)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

struct Arguments
{
    std::vector<double> x, a, b;
};

// CDFPOISSON(x, lambda): lambda = 0.5 + 3 (i mod 997), x a whole count
// from 0.8 to 1.2 lambda.
const Arguments& PoissonArguments()
{
    static const Arguments arguments = [] {
        Arguments g;
        for (int i = 0; i < kArguments; ++i) {
            const double lambda = 0.5 + (i % 997) * 3.0;
            g.a.push_back(lambda);
            g.x.push_back(std::floor(lambda * (0.8 + 0.04 * (i % 11))));
        }
        return g;
    }();
    return arguments;
}

// PDFBINOMIAL(x, n, p): n = 10 + 100 (i mod 1009), p from 0.05 to 0.95,
// x within two standard deviations of the mean.
const Arguments& BinomialArguments()
{
    static const Arguments arguments = [] {
        Arguments g;
        for (int i = 0; i < kArguments; ++i) {
            const double n = 10.0 + (i % 1009) * 100.0;
            const double p = 0.05 + 0.9 * (i % 13) / 12.0;
            const double sd = std::sqrt(n * p * (1.0 - p));
            const double x = std::floor(n * p + (i % 5 - 2) * sd);
            g.x.push_back(std::fmin(std::fmax(x, 0.0), n));
            g.a.push_back(n);
            g.b.push_back(p);
        }
        return g;
    }();
    return arguments;
}

void BM_CdfPoisson(benchmark::State& state)
{
    const Arguments& g = PoissonArguments();
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < kArguments; ++i) {
            ClearMathError();
            sum += PoissonAtMost(g.x[i], g.a[i]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kArguments);
}
BENCHMARK(BM_CdfPoisson)->Unit(benchmark::kMillisecond);

void BM_PdfBinomial(benchmark::State& state)
{
    const Arguments& g = BinomialArguments();
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < kArguments; ++i) {
            ClearMathError();
            sum += BuiltinPdfBinomial(g.x[i], g.a[i], g.b[i]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kArguments);
}
BENCHMARK(BM_PdfBinomial)->Unit(benchmark::kMillisecond);

} // namespace
