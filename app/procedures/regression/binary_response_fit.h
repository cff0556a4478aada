// The maximum-likelihood fit of a binary-response model, logit or probit,
// that logistic and probit regression run for the full model and for every
// candidate of their variable selection; and the check of the selection's
// p-to-enter and p-to-remove that the procedures with variable selection
// share.
//
// Method: each model column is standardised (mean and standard deviation,
// divisor n, from deviations about the mean, so a covariate near 10^9 with
// a spread of a few units keeps its digits); the constant starts at the
// constant-only estimate, the slopes at 0; Newton-Raphson with a step that
// grows from 0.1 of the Newton step by 0.1 per iteration to the full step
// from the tenth on, until two successive -2 log likelihoods differ by at
// most 1e-7. The logit uses the information matrix (observed and expected
// are the same), the probit the observed information. The coefficients are
// transformed back to the columns' own scale; their standard errors come
// from the inverse information of the last pass, which is taken before the
// last step (their error is of the order of that step), and the constant's
// from the whole inverse. P values are those of the two-sided Wald z test.
//
// A fit that fails says why in the record (failure, failedColumn) and
// leaves its numbers invalid; nothing non-finite is ever left as a result.
#pragma once

#include <cstdint>

enum class BinaryFitFailure : uint8_t {
    kNone = 0,
    // The user pressed Esc or Stop.
    kUserStop,
    // The work matrix could not be had (no message is shown).
    kNoWorkMatrix,
    // The column store reported a failed read or write.
    kStoreFailed,
    // Fewer than one case of each outcome: no constant-only model exists.
    kSingleOutcome,
    // A model column has the same value in every case (failedColumn).
    kConstantColumn,
    // A column's values (failedColumn), or the iteration's numbers
    // (failedColumn 0), went beyond what a double holds.
    kOutOfRange,
    // The information matrix has no inverse (a column that is a
    // combination of others).
    kSingularInformation,
    // The -2 log likelihood still moved after the iteration limit.
    kNoConvergence,
    // The outcomes are split exactly by a combination of the columns:
    // the estimates grow without bound.
    kCompleteSeparation,
};

struct LogisticFit {
    double chiSquared;
    double minus2LogLikelihood;
    // At the start values, the constant-only estimates.
    double minus2LogLikelihoodNull;
    // Each indexed 0..m+1 for m design columns: per model position j
    // (1..p) the column's mean (element 0 is 0) and standard deviation
    // (element 0 is 1); element 0 of the estimates is the constant's.
    double* means;
    double* standardDeviations;
    double* coefficients;
    double* standardErrors;
    double* pValues;
    // Per design column (1..m): 1 when in the model.
    uint8_t* included;
    // The design-column numbers of model positions 1..p, ascending.
    int32_t* modelColumns;
    // m, the design columns the arrays were made for.
    int32_t columnCapacity;
    // Newton steps the last fit took.
    int32_t iterations;
    // Why the last fit failed; never stored in a saved analysis.
    BinaryFitFailure failure;
    // The design column of a kConstantColumn or kOutOfRange failure.
    int32_t failedColumn;
    // A fit that converged with some fitted probability below 1e-8 or
    // above 1 - 1e-8 (quasi-separation: the estimates may be very large).
    uint8_t probabilityAtBound;
};

// The seven arrays for m design columns, zeroed; false after the
// out-of-memory message, with what was had released.
bool AllocateLogisticFit(LogisticFit& fit, int32_t m);
// The numbers and the seven arrays (of the smaller of the two sizes);
// false when the destination has no arrays.
bool CopyLogisticFit(LogisticFit& destination, const LogisticFit& source);
void FreeLogisticFit(LogisticFit& fit);

// Fits the model on the p columns that fit.modelColumns[1..p] name, read
// from the open column store (n values a column; the store is rewound
// first). n0 and n1: the cases with outcome 0 and 1. caseMatrix: room for
// n + 1 rows of p + 1 values (row i, case i from 1, at i x (p + 1)),
// overwritten. isOutcome0[i], isOutcome1[i]: case i's outcome flags, exactly
// one of them 1. True with the fit filled; false with fit.failure set.
bool FitBinaryResponseModel(bool probit, int32_t n, int32_t p, int32_t n0, int32_t n1, double* caseMatrix,
                            const uint8_t* isOutcome0, const uint8_t* isOutcome1, LogisticFit& fit);

// The standard normal distribution, with 0 and 1 moved in to 1e-7 and
// 0.9999999 so that its logarithms stay finite.
double ProbitProbability(double z);

// Resets both to 0.05 and 0.1 when either is 0 or p-to-enter is not below
// p-to-remove.
void ValidateStepwiseThresholds(double& pEnter, double& pRemove);

// The most Newton steps a fit takes.
constexpr int32_t kBinaryFitIterationLimit = 1000;
// For tests: a lower limit (0 restores the default).
void SetBinaryFitIterationLimit(int32_t limit);
