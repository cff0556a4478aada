// Elementary real functions. The wrappers with an ok flag always set it: a
// domain error shows as NaN and an overflow as an infinity, which the
// callers test themselves.
#include "mathlib/elementary.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The bit pattern of a double mapped to an unsigned integer whose order is
// the order of the numbers (-0 and +0 meet at 2^63).
uint64_t OrderedBits(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const uint64_t top = uint64_t{1} << 63;
    return (bits & top) ? (~bits + 1) : (bits | top);
}

}  // namespace

double Eps(double x)
{
    const double ax = std::fabs(x);
    return std::nextafter(ax, std::numeric_limits<double>::infinity()) - ax;
}

int AlmostEqual(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) return 0;
    const uint64_t ia = OrderedBits(a), ib = OrderedBits(b);
    const uint64_t distance = ia > ib ? ia - ib : ib - ia;
    return distance <= 4 ? 1 : 0;
}

double Ceil(double x) { return std::ceil(x); }
double Floor(double x) { return std::floor(x); }
double Mod(double a, double b) { return std::fmod(a, b); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double Hypot(double a, double b) { return std::hypot(a, b); }

double Pow(double x, double y, int* ok)
{
    *ok = 1;
    return std::pow(x, y);
}

double ACos(double x, int* ok)
{
    *ok = 1;
    return std::acos(x);
}

double ASin(double x, int* ok)
{
    *ok = 1;
    return std::asin(x);
}

double ATan(double x, int* ok)
{
    *ok = 1;
    return std::atan(x);
}

double Cosh(double x, int* ok)
{
    *ok = 1;
    return std::cosh(x);
}

double Sinh(double x, int* ok)
{
    *ok = 1;
    return std::sinh(x);
}

double Tanh(double x, int* ok)
{
    *ok = 1;
    return std::tanh(x);
}

double ACosh(double x, int* ok)
{
    *ok = 1;
    return std::log(x + std::sqrt(x * x - 1));
}

double ASinh(double x, int* ok)
{
    *ok = 1;
    return std::log(x + std::sqrt(x * x + 1));
}

double ATanh(double x, int* ok)
{
    *ok = 1;
    return (std::log(1 + x) - std::log(1 - x)) / 2;
}
