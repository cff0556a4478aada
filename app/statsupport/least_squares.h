// Nonlinear least squares: the parameters p of a model h(p) that minimise
// |x - h(p)|^2, by Levenberg-Marquardt (Madsen, Nielsen and Tingleff,
// "Methods for non-linear least squares problems", 2004) with the damping
// update of Nielsen (1999), a forward-difference Jacobian refreshed by
// Broyden's rank-one update between full recomputations, and linear systems
// solved by Crout's LU decomposition with implicit row scaling and partial
// pivoting. The parameters are unconstrained.
//
// The covariance of the estimates is (J'J)^-1 |e|^2 / (n - m), with J
// formed afresh at the estimates by central differences (2m evaluations):
// the Jacobian of the iterations carries Broyden's updates and the error of
// forward differences, which would move the standard errors in their third
// digit. Their correlation is taken from it. The estimates themselves carry
// the forward differences' bias, about 2e-6 of their size.
//
// The damping is one multiple of the identity, so parameters of very
// different sizes converge slowly, and the step test (reason 2) can stop
// the run while the larger ones have hardly moved: rescale such models.
#pragma once

#include <cstdint>

// Fills hx[0..n-1] with the model's predictions at p[0..m-1].
using LeastSquaresModel = void (*)(const double* p, double* hx, int32_t m, int32_t n,
                                   void* callerData);

// The run's report: the indices of MinimizerInfo.
enum MinimizerInfoIndex : int32_t {
    kInfoStartError = 0,     // |e|^2 at the start values
    kInfoFinalError = 1,     // |e|^2 at the estimates
    kInfoGradient = 2,       // max |J'e| at the last Jacobian
    kInfoLastStep = 3,       // |dp|^2 of the last step; the largest double when none
    kInfoDamping = 4,        // mu / the largest diagonal element of J'J
    kInfoIterations = 5,
    kInfoReason = 6,
    kInfoEvaluations = 7,    // the covariance's included
    kInfoJacobians = 8,
    kInfoSystemsSolved = 9,
};
constexpr int32_t kMinimizerInfoSize = 10;

// The reasons for stopping (info[kInfoReason]).
enum MinimizerReason : int32_t {
    kStopSmallGradient = 1,
    kStopSmallStep = 2,
    kStopIterationLimit = 3,
    kStopSingular = 4,       // huge step, or a covariance that cannot be had
    kStopNoReduction = 5,    // the damping grew beyond its range
    kStopSmallError = 6,
    kStopInvalidValue = 7,   // a model value that is not finite
    kStopNoMemory = 9,
};

// Minimises from the start values in p, which receive the estimates (for
// reason 7 those of the last accepted step). Answers the iterations done,
// or -1: for n < m, m < 1, an iteration limit below 0, epsilon not above 0
// or an info capacity below 10 (the model not called, info untouched),
// for work arrays not had (reason 9; so is a Jacobian of more than 2^28
// doubles, beyond the allocator's 32-bit byte count), and for reasons 4
// and 7. With a
// covariance array (m * m, row-major) it receives the covariance; every
// entry is the missing value when none can be had (J'J not invertible,
// which also sets reason 4; n = m; reason 7 or 9).
int32_t MinimizeLeastSquares(LeastSquaresModel model, double* p, const double* x, int32_t m,
                             int32_t n, int32_t iterationLimit, double epsilon, double* info,
                             int32_t infoCapacity, double* covariance, void* callerData);

// Solves a x = b for the m x m row-major a; a and b are not changed. False
// for a row of zeros (a zero pivot is replaced by the machine epsilon
// instead) and when the work arrays are not had.
bool SolveLinearSystemLU(const double* a, const double* b, double* x, int32_t m);
// inverse = a^-1, column by column; false as above.
bool InvertMatrixLU(const double* a, double* inverse, int32_t m);
// C(i, j) / sqrt(C(i, i) C(j, j)); the missing value for a nil covariance;
// 0 with ok false when C(i, i) C(j, j) <= 0.
double CorrelationFromCovariance(const double* covariance, int32_t m, int32_t i, int32_t j,
                                 bool& ok);

// For tests: the allocations of this module fail after the next
// `successes` ones; a negative count switches the fault off.
void FailLeastSquaresAllocationsAfter(int32_t successes);
