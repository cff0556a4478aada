// MT19937, the reference generator of Matsumoto and Nishimura (1998); its
// period is 2^19937 - 1 and it is equidistributed in 623 dimensions.
#include "mathlib/mersenne_twister.h"

#include <cstddef>
#include <deque>

#include "mathlib/tick_count.h"

namespace {

const int kWords = 624;
const int kOffset = 397;
const uint32_t kMatrix = 0x9908b0dfu;
const uint32_t kUpperMask = 0x80000000u;
const uint32_t kLowerMask = 0x7fffffffu;
const uint32_t kDefaultSeed = 5489u;
// An index past the words that also says "never seeded".
const int kUnseeded = kWords + 1;

struct TwisterState {
    uint32_t words[kWords];
    // Below kWords this is the next word to read, at kWords the block is used up, and kUnseeded,
    // one past that, asks for the default seed first.
    int index = kUnseeded;
};

void Seed(TwisterState& state, uint32_t seed)
{
    state.words[0] = seed;
    for (int i = 1; i < kWords; ++i) {
        const uint32_t previous = state.words[i - 1];
        state.words[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
    }
    // Marks the block as used up, so the first draw runs Regenerate and the raw seed words are not
    // handed out.
    state.index = kWords;
}

void Regenerate(TwisterState& state)
{
    uint32_t* mt = state.words;
    for (int k = 0; k < kWords; ++k) {
        const uint32_t y = (mt[k] & kUpperMask) | (mt[(k + 1) % kWords] & kLowerMask);
        // The renewal is in place and must run upward: from k = 227 on, (k + 397) % 624 wraps to
        // words this same pass has already renewed.
        mt[k] = mt[(k + kOffset) % kWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    state.index = 0;
}

uint32_t Next(TwisterState& state)
{
    if (state.index >= kWords) {
        if (state.index == kUnseeded) Seed(state, kDefaultSeed);
        Regenerate(state);
    }
    // The shifts work on a copy, because the next Regenerate needs the untempered words.
    uint32_t y = state.words[state.index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

TwisterState mtState;
TwisterState loadTimeTwister;
std::deque<uint32_t> scriptedLoadTimeOutputs;

// Seeds the load-time twister while the library loads.
struct LoadTimeSeeding {
    // Objects in one file are initialised in the order they are declared, so this must stay below
    // loadTimeTwister, whose own initialisation could otherwise put the index back to kUnseeded.
    LoadTimeSeeding() { Seed(loadTimeTwister, TickCount()); }
} loadTimeSeeding;

}  // namespace

int MTRandomize(uint32_t seed)
{
    Seed(mtState, seed);
    return 1;
}

double MTRndReal() { return Next(mtState) * 2.3283064365386963e-10; /* 2^-32 */ }

uint32_t MTRndCard(uint32_t n)
{
    // No value lies in [0, 0): answer 0 rather than divide by zero, and
    // leave the sequence where it is.
    if (n == 0) return 0;
    return Next(mtState) % n;
}

void SeedLoadTimeTwister(uint32_t seed) { Seed(loadTimeTwister, seed); }

uint32_t LoadTimeTwisterNext()
{
    if (!scriptedLoadTimeOutputs.empty()) {
        const uint32_t y = scriptedLoadTimeOutputs.front();
        scriptedLoadTimeOutputs.pop_front();
        return y;
    }
    return Next(loadTimeTwister);
}

double CanonicalUniform53()
{
    // Separate statements fix the order of the draws: the first output is the low half, the second
    // the high half.
    const double y1 = LoadTimeTwisterNext();
    const double y2 = LoadTimeTwisterNext();
    return (y1 + 4294967296.0 * y2) / 18446744073709551616.0;
}

void ResetTwistersForTesting()
{
    scriptedLoadTimeOutputs.clear();
    Seed(loadTimeTwister, TickCount());
    mtState.index = kUnseeded;
}

void ScriptLoadTimeTwisterForTesting(const std::vector<uint32_t>& outputs)
{
    scriptedLoadTimeOutputs.assign(outputs.begin(), outputs.end());
}
