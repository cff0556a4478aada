// Saturating arithmetic on device coordinates and lengths. Coordinates come
// from callers and from stored pictures and may lie anywhere in the 32-bit
// range; a sum or product that leaves it sticks at the nearest end instead
// of wrapping to the far side of the surface.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace qvplatform::gdi {

constexpr int ClampToInt(int64_t value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}
constexpr int AddSat(int64_t a, int64_t b) { return ClampToInt(a + b); }
constexpr int SubSat(int64_t a, int64_t b) { return ClampToInt(a - b); }
constexpr int MulSat(int a, int b) { return ClampToInt(static_cast<int64_t>(a) * b); }

// A computed edge kept inside [low, high] (NaN gives low).
inline int ClampEdge(double value, int low, int high)
{
    if (std::isnan(value)) return low;
    return static_cast<int>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

} // namespace qvplatform::gdi
