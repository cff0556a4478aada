// The partial-likelihood fit of one Cox proportional-hazards model, with
// Breslow's handling of tied event times, that Cox regression runs for the
// full model and for every model its variable selection tries.
//
// The cases come in descending time order (censored cases before events at
// one time), so every case's risk set is the prefix of the cases seen so
// far and one pass accumulates all risk-set sums. The model columns are
// read from the column store once per call and standardised with the
// means and standard deviations the caller gives; Newton-Raphson starts
// from 0 and moves by a tenth of the Newton step, a tenth more each
// iteration up to the full step, until two successive -2 log partial
// likelihoods differ by at most 1e-4. The -2LL, the standard errors and the
// baseline factors belong to the last completed pass; the coefficients are
// one step further.
//
// A fit that fails says why (failure) and never leaves a non-finite number
// or a standard error of 0 as a result.
#pragma once

#include <cstdint>

enum class CoxFitFailure : uint8_t {
    kNone = 0,
    kUserStop,
    // A model column has standard deviation 0.
    kConstantColumn,
    // A pivot of the information matrix vanished (collinear columns, or no
    // event at all), or its inverse has a diagonal that is not positive.
    kSingularInformation,
    // A risk set whose sum of risks is 0.
    kEmptyRiskSet,
    // An exponent above 700, in this fit or an earlier one of the run.
    kOverflow,
    // 1,000 iterations without meeting the tolerance.
    kNoConvergence,
    // The column store reported a failed read.
    kStoreFailed,
    // The iteration stopped where the likelihood flattened, but it still
    // rises as a coefficient grows without bound: a covariate (or a
    // combination of covariates) orders the events perfectly.
    kMonotoneLikelihood,
};

struct CoxFit {
    double minus2LogLikelihood;
    double nullMinus2LogLikelihood;
    double chiSquared;
    // By model position 0..p-1; each array has elements 0..m+1.
    double* coefficients;
    double* standardErrors;
    double* pValues;
    // Design column (from 0) of each model position, ascending.
    int32_t* modelColumns;
    // By design column (from 0): 1 when in the model.
    uint8_t* included;
    // Newton passes of the last fit.
    int32_t iterations;
    CoxFitFailure failure;
    // The design column (from 0) a constant-column or monotone-likelihood
    // failure names; -1 otherwise.
    int32_t failedColumn;
};

// The work arrays of the fits of one run, sized for n cases and m columns.
struct CoxFitWork {
    double* groupSums;
    double* s1;
    double* s2;
    double* augmented;
    double* design;
    double* diagonal;
    int32_t caseCount;
    int32_t columnCount;
};

// What the driver prepares, by sorted position (descending time): the
// status codes (1 event, +2 first event of its tie group, +4 last), and per
// case number (reading order, from 0) its sorted position.
struct CoxFitInput {
    int32_t caseCount;
    const int32_t* status;
    const int32_t* position;
    // By design column from 0.
    const double* columnMean;
    const double* columnSD;
};

// exp(x), with x above 700 taken as 700 and the overflow flag set.
double CappedExp(double x);
bool CoxOverflowFlag();
void ClearCoxOverflowFlag();

// The five arrays with elements 0..m+1; false after the out-of-memory
// message.
bool AllocateCoxFit(CoxFit& fit, int32_t m);
void CopyCoxFit(CoxFit& destination, const CoxFit& source, int32_t m);
void FreeCoxFit(CoxFit& fit);
// False after the out-of-memory message.
bool AllocateCoxFitWork(CoxFitWork& work, int32_t n, int32_t m);
void FreeCoxFitWork(CoxFitWork& work);

// Fits the p model columns fit.modelColumns[0..p-1]; alpha (by sorted
// position) receives the factor by which the baseline survival at the
// covariate means drops at each case: 1 except at the last event of a tie
// group. True when the iteration converged; false with fit.failure set.
bool FitCoxModel(const CoxFitInput& input, int32_t p, CoxFit& fit, CoxFitWork& work, double* alpha);

// Whether a converged coefficient looks infinite, all in standardised
// units: the last full Newton step (information inverse times score), the
// coefficient and its standard error.
bool CoxStepLooksMonotone(double step, double coefficient, double standardError);

// For tests: the iteration limit (0 restores 1,000).
void SetCoxIterationLimit(int32_t limit);

// A zeroed block of the given size for the Cox modules' own arrays; false
// (block nil) when the size is out of range or the memory is not there.
bool AllocateCoxBlock(void** block, int64_t bytes);
// For tests: the nth of these allocations from now on fails (1 = the
// next); 0 clears the fault.
void FailCoxAllocation(uint32_t nth);
