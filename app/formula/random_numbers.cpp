#include "app/formula/random_numbers.h"

#include "mathlib/qvmath.h"
#include "platform/core.h"

namespace {

// The generator's output is taken modulo this, so that dividing by it never
// gives 1.
constexpr uint32_t kUniformModulus = 4294967294u;

UniformSourceForTesting uniformSource = nullptr;

uint32_t NonZero(uint32_t t) { return t == 0 ? 1u : t; }

}  // namespace

uint32_t MakeRandomSeedFrom(const SYSTEMTIME& local, uint32_t tickCount, uint32_t threadId,
                            uint32_t processId)
{
    uint32_t s = ((static_cast<uint32_t>(local.wHour) * 60u + local.wMinute) * 60u + local.wSecond)
                     * 1000u
                 + local.wMilliseconds;
    s *= local.wDay;
    s *= local.wMonth;
    s *= local.wYear;
    s *= NonZero(tickCount);
    s *= NonZero(threadId);
    s *= NonZero(processId);
    s = s * 9821u + 1u;
    s = s * 9821u + 1u;
    return s;
}

uint32_t MakeRandomSeed()
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return MakeRandomSeedFrom(local, GetTickCount(), GetCurrentThreadId(), GetCurrentProcessId());
}

void SeedRandom(uint32_t seed)
{
    if (seed == 0) seed = MakeRandomSeed();
    MTRandomize(seed);
}

double RandomUniform()
{
    if (uniformSource != nullptr) return uniformSource();
    return MTRndCard(kUniformModulus) / 4294967294.0;
}

uint32_t RandomInt(uint32_t n)
{
    const double width = n == 0 ? 4294967295.0 : static_cast<double>(n);
    return static_cast<uint32_t>(RandomUniform() * width);
}

uint32_t RandomOneToN(uint32_t n) { return MTRndCard(n) + 1u; }

int32_t RandomIntBetween(int32_t lo, int32_t hi)
{
    const uint32_t width = static_cast<uint32_t>(hi) + 1u - static_cast<uint32_t>(lo);
    const uint32_t offset = static_cast<uint32_t>(RandomUniform() * static_cast<double>(width));
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + offset);
}

double DegreesToRadians(double x) { return x * 0.017453292519943295; }
double RadiansToDegrees(double x) { return x * 57.29577951308232; }

void SetUniformSourceForTesting(UniformSourceForTesting source) { uniformSource = source; }
