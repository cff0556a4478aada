// Park-Miller minimal standard (multiplier 16807, modulus 2^31 - 1) with a
// 32-entry Bays-Durham shuffle, which removes the low-order serial
// correlations of the plain generator.
#include "mathlib/shuffled_generator.h"

namespace {

const int32_t kModulus = 2147483647;  // 2^31 - 1
const int32_t kMultiplier = 16807;
const int32_t kQuotient = 127773;     // kModulus / kMultiplier
const int32_t kRemainder = 2836;      // kModulus % kMultiplier
const int kTableSize = 32;
const int32_t kDivisor = 1 + (kModulus - 1) / kTableSize;  // 67108864
const double kToUnit = 4.656612875245797e-10;             // 1 / kModulus
const double kBelowOne = 0.9999999999999997;

struct ShuffleState {
    int32_t seed = 1956;
    int32_t last = 0;
    int32_t table[kTableSize] = {};
};

ShuffleState shuffle;

}  // namespace

int32_t MinimalStandardStep(int32_t s)
{
    const int32_t k = s / kQuotient;
    s = kMultiplier * (s - k * kQuotient) - kRemainder * k;
    if (s < 0) s += kModulus;
    return s;
}

double Random()
{
    ShuffleState& st = shuffle;
    if (st.seed <= 0 || st.last == 0) {
        // -seed written as 0 - seed in 64 bits: the most negative seed has no
        // 32-bit negation.
        const int64_t negated = -static_cast<int64_t>(st.seed);
        st.seed = negated < 1 ? 1 : static_cast<int32_t>(negated > kModulus - 1 ? kModulus - 1 : negated);
        for (int j = kTableSize + 7; j >= 0; --j) {
            st.seed = MinimalStandardStep(st.seed);
            if (j < kTableSize) st.table[j] = st.seed;
        }
        st.last = st.table[0];
    }
    st.seed = MinimalStandardStep(st.seed);
    const int j = st.last / kDivisor;
    st.last = st.table[j];
    st.table[j] = st.seed;
    const double value = st.last * kToUnit;
    return value < kBelowOne ? value : kBelowOne;
}

int Randomize(int seed)
{
    shuffle.seed = seed;
    return 1;
}

void ResetShuffledGeneratorForTesting() { shuffle = ShuffleState{}; }
