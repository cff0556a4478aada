/*
 * Computes bias-corrected and accelerated bootstrap limits for K statistics at once. RunBootstrap
 * calls the statistic with phase 0 on the full sample, 1 on each sample with one case left out,
 * and 2 on each random resample. The leave-one-out values give the acceleration, the resampled
 * ones the bias correction, and ComputeBcaLimits turns both into three percentiles. Both phases
 * fill the same replicate arrays, so the accelerations must be computed before resampling starts.
 * Data and replicates are indexed from 1, the K results from 0, and each exit of a run goes
 * through EndBootstrap.
 */
#include "app/statsupport/bootstrap.h"

#include <cmath>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/formula/random_numbers.h"
#include "app/probability/probability.h"
#include "app/statsupport/percentiles.h"
#include "app/statsupport/real_arrays.h"

namespace {

// The number, from 1, of the array request that is to fail in a run; 0 lets them all through.
// Arrays taken by MakeRoom count too.
int32_t FailingArray = 0;
BootstrapInspector Inspector = nullptr;

// The working state of one run; everything is given back by EndBootstrap.
struct BootstrapState {
    std::vector<double*> Replicates;  // one per statistic
    int32_t Room = 0;                 // the values each replicate array holds
    double* ResampleX = nullptr;
    double* ResampleY = nullptr;
    int32_t ArraysTaken = 0;
};

double* TakeArray(BootstrapState& state, int32_t n)
{
    ++state.ArraysTaken;
    if (FailingArray > 0 && state.ArraysTaken == FailingArray) return nullptr;
    return NewRealArray(n);
}

// Can be called at any stage, since arrays not yet taken are null and skipped. Seeding again keeps
// later draws from continuing the run's sequence.
bool EndBootstrap(BootstrapState& state, bool result)
{
    SeedRandom(0);
    for (double*& array : state.Replicates) {
        if (array) FreeRealArray(&array);
    }
    if (state.ResampleX) FreeRealArray(&state.ResampleX);
    if (state.ResampleY) FreeRealArray(&state.ResampleY);
    return result;
}

// One value that is not finite rejects the whole replicate, so that all K statistics keep the same
// count.
bool AllFinite(const double* s, uint32_t K)
{
    for (uint32_t j = 0; j < K; ++j) {
        if (!std::isfinite(s[j])) return false;
    }
    return true;
}

// The replicate arrays are taken for the jackknife and the first resamples
// and grow as accepted resamples arrive, so that a replication count far
// beyond what memory holds runs until the user stops it.
constexpr int32_t kFirstRoom = 65536;
// Every array index stays within int32, the real arrays' count.
constexpr int32_t kMostRoom = 0x7FFFFFF0 / 2;

// Room for one value more than count in every replicate array; false when
// an array cannot grow.
bool MakeRoom(BootstrapState& state, int32_t count)
{
    if (count < state.Room) return true;
    if (state.Room >= kMostRoom) return false;
    // Doubles the room, 65536 to 131072, but tests against half the limit first, so the product
    // cannot overflow.
    const int32_t room = state.Room > kMostRoom / 2 ? kMostRoom : 2 * state.Room;
    for (double*& array : state.Replicates) {
        double* larger = TakeArray(state, room);
        // Arrays already exchanged stay larger while Room keeps its old value; that is harmless
        // because the caller then ends the run and each array is freed.
        if (!larger) return false;
        for (int32_t i = 1; i <= count; ++i) larger[i] = array[i];
        FreeRealArray(&array);
        array = larger;
    }
    state.Room = room;
    return true;
}

// The user pressed Esc (a statistic or a sort polled); the run gives up.
bool Stopped() { return LongOperation.CancelRequested; }

// x without its element `left` (1-based) into target.
void CopyWithout(const double* x, uint32_t n, uint32_t left, double* target)
{
    // With left 0 no index matches and the whole sample is copied, which the two-sample jackknife
    // uses.
    uint32_t k = 0;
    for (uint32_t i = 1; i <= n; ++i) {
        if (i != left) target[++k] = x[i];
    }
}

}  // namespace

// The sum must be that of the same c values. For 1, 2 and 6 the mean is 3 and the differences are
// 2, 1 and -3, so s2 is 14, s3 is -18 and the result about -0.057. Equal values give 0 instead of
// a division by zero.
double BootstrapAcceleration(const double* values, int32_t c, double sum)
{
    if (c < 1) return 0.0;
    const double mean = sum / c;
    double s2 = 0.0;
    double s3 = 0.0;
    for (int32_t i = 1; i <= c; ++i) {
        const double d = mean - values[i];
        s2 += d * d;
        s3 += d * d * d;
    }
    return s2 > 0.0 ? s3 / CheckedPower(s2, 1.5) / 6.0 : 0.0;
}

// The tail is taken on z's own side: 1.96 has a tail of 0.025 and gives 0.975, while -1.96 gives
// 0.025 directly.
double NormalProbability(double z)
{
    const double p = NormalTailProbability(z);
    return z > 0.0 ? 1.0 - p : p;
}

void FailBootstrapArrayForTesting(int32_t nth) { FailingArray = nth; }
void SetBootstrapInspectorForTesting(BootstrapInspector inspector) { Inspector = inspector; }

// The level is a fraction here, and the array is sorted in place. At 0.95 z is 1.96; with a of 0
// and half the replicates below the estimate z0 is 0, giving the percentiles 2.5, 97.5 and 50.
// With z0 of 0.1 they move to about 3.9, 98.5 and 57.9.
void ComputeBcaLimits(double level, double* array, int32_t c, double a, double below,
                      double& centre, double& low, double& high)
{
    centre = low = high = kMissingReal;
    if (c < 1 || !array) return;
    bool ok = true;
    const double z = NormalQuantile(1.0 - (1.0 - level) / 2.0, ok);
    SortRealArray(array, c);
    double z0 = 0.0;
    // The quantile of 0 or 1 would be infinite; 16 is finite and already far out in the tail.
    if (below <= 0.0) z0 = -16.0;
    else if (below >= c) z0 = 16.0;
    else z0 = NormalQuantile(below / c, ok);
    const double zL = z0 + (z0 - z) / (1.0 - a * (z0 - z));
    const double zU = z0 + (z0 + z) / (1.0 - a * (z0 + z));
    const double zM = z0 + z0 / (1.0 - a * z0);
    SortedArrayPercentile(array, c, 100.0 * NormalProbability(zL), low);
    SortedArrayPercentile(array, c, 100.0 * NormalProbability(zU), high);
    SortedArrayPercentile(array, c, 100.0 * NormalProbability(zM), centre);
}

bool RunBootstrap(double level, uint32_t B, uint32_t seed, BootstrapStatisticProc statistic,
                  void* context, const double* x, const double* y, bool paired, uint32_t n1,
                  uint32_t n2, uint32_t K, double* estimates, double* centres, double* lows,
                  double* highs)
{
    // Seeded before any draw, so the same seed and input repeat the same resamples.
    SeedRandom(seed);
    BootstrapState state;
    if (K == 0 || !estimates || !centres || !lows || !highs) return EndBootstrap(state, false);
    for (uint32_t j = 0; j < K; ++j) centres[j] = lows[j] = highs[j] = kMissingReal;
    if (!y) paired = true;
    // Two samples of at most this size add up to no more than 0x7FFFFFF0, so jackknifeCount still
    // fits int32.
    constexpr uint32_t kMost = kMostRoom;
    if (!statistic || !x || n1 == 0 || n1 > kMost || (!paired && (n2 == 0 || n2 > kMost)) ||
        (paired && y && n2 != n1)) {
        return EndBootstrap(state, false);
    }
    const double fraction = level / 100.0;
    const uint32_t jackknifeCount = paired ? n1 : n1 + n2;
    const uint32_t first = B < uint32_t(kFirstRoom) ? B : uint32_t(kFirstRoom);
    // The jackknife stores its values without calling MakeRoom, so the first room must hold them
    // all: 27 cases with B of 10 take 27, not 10.
    const int32_t room = int32_t(first > jackknifeCount ? first : jackknifeCount);
    state.Room = room;
    state.Replicates.assign(K, nullptr);
    for (uint32_t j = 0; j < K; ++j) {
        state.Replicates[j] = TakeArray(state, room);
        if (!state.Replicates[j]) return EndBootstrap(state, false);
    }
    state.ResampleX = TakeArray(state, int32_t(n1));
    if (!state.ResampleX) return EndBootstrap(state, false);
    if (y) {
        state.ResampleY = TakeArray(state, int32_t(n2));
        if (!state.ResampleY) return EndBootstrap(state, false);
    }
    double* rx = state.ResampleX;
    double* ry = state.ResampleY;
    const uint32_t m2 = y ? n2 : 0;

    std::vector<double> s(K, 0.0);
    bool ok = true;
    statistic(0, context, x, y, n1, y ? n2 : 0, ok, s.data());
    // A failure on the full sample ends the run; in the later phases it only drops that replicate.
    if (Stopped() || !ok || !AllFinite(s.data(), K)) return EndBootstrap(state, false);
    for (uint32_t j = 0; j < K; ++j) estimates[j] = s[j];

    std::vector<double> sums(K, 0.0);
    int32_t c = 0;
    auto accept = [&](bool accepted) {
        if (!accepted || !AllFinite(s.data(), K)) return false;
        ++c;
        for (uint32_t j = 0; j < K; ++j) state.Replicates[j][c] = s[j];
        return true;
    };
    if (paired) {
        // Leaving out case i + 1 instead of case i changes one element.
        if (n1 > 1) {
            CopyWithout(x, n1, 1, rx);
            if (y) CopyWithout(y, n2, 1, ry);
        }
        for (uint32_t i = 1; n1 > 1 && i <= n1; ++i) {
            if (i > 1) {
                // With four cases rx starts as x2, x3, x4; i of 2 makes it x1, x3, x4, and i of 3
                // x1, x2, x4. This relies on the statistic leaving rx and ry unchanged.
                rx[i - 1] = x[i - 1];
                if (y) ry[i - 1] = y[i - 1];
            }
            ok = true;
            statistic(1, context, rx, ry, n1 - 1, y ? m2 - 1 : 0, ok, s.data());
            if (Stopped()) return EndBootstrap(state, false);
            if (accept(ok)) {
                for (uint32_t j = 0; j < K; ++j) sums[j] += s[j];
            }
        }
    } else {
        CopyWithout(x, n1, 1, rx);
        CopyWithout(y, n2, 0, ry);
        for (uint32_t i = 1; n1 > 1 && i <= n1; ++i) {
            if (i > 1) rx[i - 1] = x[i - 1];
            ok = true;
            statistic(1, context, rx, ry, n1 - 1, n2, ok, s.data());
            if (Stopped()) return EndBootstrap(state, false);
            if (accept(ok)) {
                for (uint32_t j = 0; j < K; ++j) sums[j] += s[j];
            }
        }
        // The first sample is made whole again, since the loop above left it without its last
        // case. The values of both loops are pooled under one count and sum.
        CopyWithout(x, n1, 0, rx);
        CopyWithout(y, n2, 1, ry);
        for (uint32_t i = 1; n2 > 1 && i <= n2; ++i) {
            if (i > 1) ry[i - 1] = y[i - 1];
            ok = true;
            statistic(1, context, rx, ry, n1, n2 - 1, ok, s.data());
            if (Stopped()) return EndBootstrap(state, false);
            if (accept(ok)) {
                for (uint32_t j = 0; j < K; ++j) sums[j] += s[j];
            }
        }
    }
    std::vector<double> accelerations(K, 0.0);
    for (uint32_t j = 0; j < K; ++j) {
        accelerations[j] = BootstrapAcceleration(state.Replicates[j], c, sums[j]);
        if (Inspector) Inspector({1, j, state.Replicates[j], c, 0.0, accelerations[j]});
    }

    std::vector<double> below(K, 0.0);
    c = 0;
    // The counter is wider than B, because a 32-bit one would wrap to 0 at the largest B and never
    // end.
    for (uint64_t b = 1; b <= B; ++b) {
        if (paired) {
            for (uint32_t i = 1; i <= n1; ++i) {
                // One index serves both arrays, which keeps each pair together.
                const uint32_t r = RandomOneToN(n1);
                rx[i] = x[r];
                if (y) ry[i] = y[r];
            }
        } else {
            for (uint32_t i = 1; i <= n1; ++i) rx[i] = x[RandomOneToN(n1)];
            for (uint32_t i = 1; i <= n2; ++i) ry[i] = y[RandomOneToN(n2)];
        }
        ok = true;
        statistic(2, context, rx, ry, n1, m2, ok, s.data());
        if (Stopped()) return EndBootstrap(state, false);
        if (ok && AllFinite(s.data(), K) && !MakeRoom(state, c)) return EndBootstrap(state, false);
        // A rejected resample is not drawn again, so c can end below B.
        if (!accept(ok)) continue;
        for (uint32_t j = 0; j < K; ++j) {
            // A tie counts half: 480 below and 40 equal out of 1000 give 500, which means no bias
            // correction.
            if (s[j] == estimates[j]) below[j] += 0.5;
            else if (s[j] < estimates[j]) below[j] += 1.0;
        }
    }
    for (uint32_t j = 0; j < K; ++j) {
        // Called before ComputeBcaLimits sorts the array, so the inspector sees the replicates in
        // the order drawn.
        if (Inspector) Inspector({2, j, state.Replicates[j], c, below[j], accelerations[j]});
        ComputeBcaLimits(fraction, state.Replicates[j], c, accelerations[j], below[j], centres[j],
                         lows[j], highs[j]);
    }
    return EndBootstrap(state, true);
}
