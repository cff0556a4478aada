// The exports of libqvmath64.so: plain C functions that report failure by a
// result of 0 (1 = success) or, for ShapiroWilk, by an error code. Output
// pointers are never null; the caller owns every array it passes.
#pragma once

#include <cstdint>

#include "mathlib/qvmath_api.h"

extern "C" {

// Distribution functions. TDist, FDist and Chi2 give the upper tail,
// NormDist the tail away from 0, cdfBeta, cdfGamma and TDistNC the lower
// tail, ReadTTable the two-sided probability; the inverses mirror them.
QVMATH_API int TDist(double df, double t, double* q);
QVMATH_API int TDistInv(double df, double q, double* t);
QVMATH_API int FDist(double df1, double df2, double f, double* q);
QVMATH_API int FDistInv(double df1, double df2, double q, double* f);
QVMATH_API int Chi2(double df, double x, double* q);
QVMATH_API int Chi2Inv(double df, double q, double* x);
QVMATH_API int NormDist(double z, double* p);
QVMATH_API int NormDistInv(double p, double* z);
QVMATH_API int cdfBeta(double a, double b, double x, double* p);
QVMATH_API int cdfGamma(double shape, double rate, double x, double* p);
QVMATH_API int TDistNC(double df, double t, double delta, double* p);
QVMATH_API int TDistInvNC(double p, double df, double delta, double* t);
QVMATH_API int ReadTTable(int32_t df, double t, double* p);
QVMATH_API int ReadTInvTable(double p, int32_t df, double* t);

// Rank and smoothing statistics.
QVMATH_API double PairedWilcoxonSig(double w, int32_t n);
QVMATH_API int KendallTau(const double* x, const double* y, uint32_t n, double* tau,
                          double* z, double* p);
QVMATH_API int ShapiroWilk(const double* x, int32_t n, double* w, double* p);
QVMATH_API int LoessSmoothing(const double* x, double* y, int32_t n, double span);

// Kept for callers of an older interface; it does nothing.
QVMATH_API int Mrqmin();

}  // extern "C"

// The other families of the library, each with its own header.
#include "mathlib/bessel.h"
#include "mathlib/complex.h"
#include "mathlib/determinant.h"
#include "mathlib/eigen.h"
#include "mathlib/elementary.h"
#include "mathlib/gamma.h"
#include "mathlib/mersenne_twister.h"
#include "mathlib/primes.h"
#include "mathlib/shuffled_generator.h"
#include "mathlib/sine_cosine_integrals.h"
#include "mathlib/variates.h"
