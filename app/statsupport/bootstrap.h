// Bias-corrected and accelerated (BCa) bootstrap intervals (Efron, 1987;
// Efron and Tibshirani, 1993, ch. 14) for any statistics of one sample, of
// paired samples or of two independent samples. The acceleration comes
// from the jackknife, a = sum (mean - t_i)^3 / (6 (sum (mean - t_i)^2)^1.5);
// the bias correction z0 = Phi^-1(share of replicates below the estimate,
// ties counting one half), +-16 when none or all are below; the limits are
// the percentiles Phi(z0 + (z0 -+ z) / (1 - a (z0 -+ z))) of the sorted
// replicates under the rank rule p c + 0.5 (R's quantile type 5).
//
// Draw order, fixed so that a seed reproduces a run: per case when paired
// (one draw takes x and y of that case); all of x, then all of y, when
// unpaired.
#pragma once

#include <cstdint>

// phase 0 the data, 1 a jackknife sample, 2 a resample. x and y are indexed
// from 1 and belong to the engine in phases 1 and 2 (y holds values only
// when the caller gave a y). ok false, or any statistic not finite, drops
// the call.
using BootstrapStatisticProc = void (*)(uint8_t phase, void* context, const double* x,
                                        const double* y, uint32_t n1, uint32_t n2, bool& ok,
                                        double* statistics);

// level in percent; B resamples; seed 0 takes a fresh seed from the clock.
// A nil y runs paired (paired callers pass n2 = n1). K statistics in each
// of the four output arrays. False, estimates not written and the other
// outputs kMissingReal, for K = 0, n1 = 0, an unpaired call with n2 = 0,
// more values than an array holds, working arrays not had, or the data
// rejected by the statistic. The replicate arrays grow as resamples are
// accepted, so any B runs as long as memory lasts (an array that cannot
// grow ends the run with false). The engine does not poll, but it reads
// the long operation's cancel flag after every call of the statistic (which
// may poll): once Esc was pressed the run ends with false. With no accepted
// resample (B = 0 among them) the centres and limits are kMissingReal and
// the run is true.
// The statistic is never called with an empty sample: a jackknife of one
// value is skipped (acceleration 0). The generator is re-seeded from the
// clock on every exit.
bool RunBootstrap(double level, uint32_t B, uint32_t seed, BootstrapStatisticProc statistic,
                  void* context, const double* x, const double* y, bool paired, uint32_t n1,
                  uint32_t n2, uint32_t K, double* estimates, double* centres, double* lows,
                  double* highs);

// The BCa centre and limits at the level (a fraction) from elements 1..c
// of array (sorted here), acceleration a and the below-count; all three
// kMissingReal for c = 0.
void ComputeBcaLimits(double level, double* array, int32_t c, double a, double below,
                      double& centre, double& low, double& high);

// Test seams. The n-th working array of the next runs is not had (0: all
// are had). The inspector sees, per statistic, the accepted jackknife
// values with the acceleration (phase 1), then the accepted replicates,
// unsorted, with the below-count (phase 2), just before the limits.
// The acceleration of the bias-corrected and accelerated interval: the
// third over the 1.5th power of the second sum of deviations of
// values[1..c] from their mean (sum is their sum), over 6; 0 for no values
// or no spread.
double BootstrapAcceleration(const double* values, int32_t c, double sum);
// Phi(z), through the tail beyond |z|.
double NormalProbability(double z);

void FailBootstrapArrayForTesting(int32_t nth);
struct BootstrapInspection {
    uint8_t Phase;
    uint32_t Statistic;
    const double* Values;  // 1..Count
    int32_t Count;
    double Below;
    double Acceleration;
};
using BootstrapInspector = void (*)(const BootstrapInspection& inspection);
void SetBootstrapInspectorForTesting(BootstrapInspector inspector);
