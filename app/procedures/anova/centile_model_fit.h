// The regression engine of the covariate-dependent reference centiles
// (Altman, 1993, Construction of age-related reference centiles using
// absolute residuals, Statistics in Medicine 12, 917-924): a model is an
// intercept plus a chosen set of fractional-polynomial terms x^p, p from
// -2, -1, -0.5, 0 (log10 x), 0.5, 1, 2, 3, 4, fitted by (weighted) least
// squares through the normal equations, with the usual statistics of the
// coefficients, removal of nearly collinear terms (the largest variance
// inflation factor above 10000 first) and the two-stage weighted fit that
// both the mean and the SD model use: an unweighted fit, a model of its
// absolute residuals, and a refit weighted by the inverse squared fitted
// absolute residuals.
//
// Work vectors: 1..k the term columns of the model being fitted (row i =
// case i), 26 the weights, 28 the absolute residuals of the first stage.
// The normal equations are solved in the order they are built, without
// row exchanges (they are symmetric positive definite for a full-rank
// model); a zero pivot means a singular model.
#pragma once

#include <cstdint>

// Bit t of a term set selects the term with exponent kModelExponents[t].
using ModelTermSet = uint32_t;
constexpr int32_t kModelTermKinds = 9;
constexpr double kModelExponents[kModelTermKinds] = {-2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 2.0, 3.0, 4.0};
// The terms that cannot be evaluated at a covariate of 0: the negative
// powers and the logarithm (bits 0 to 3).
constexpr ModelTermSet kTermsUndefinedAtZero = 0x0F;
// A term whose variance inflation factor exceeds this is dropped.
constexpr double kCollinearityLimit = 10000.0;
constexpr int32_t kModelRows = 25;
constexpr int32_t kModelColumns = 26;
// The work vectors of the engine.
constexpr int32_t kWeightsVector = 26;
constexpr int32_t kAbsoluteResidualsVector = 28;

struct CentileModelFit {
    double sumWeightedSquares; // sum w y^2
    double rSquared;           // 1 - SSres/SStot
    double r;
    double residualSd;         // sqrt(SSres/df), R's sigma
    double adjustedRSquared;
    double ssResidual;
    double ssTotal;            // corrected total sum of squares
    double ssRegression;
    // Row j for term j (0 the intercept): column 0 sum w x_j y, column
    // c + 1 sum w x_j x_c.
    double normal[kModelRows][kModelColumns];
    double working[kModelRows][kModelColumns];
    // 1..k the exponents of the selected terms in bit order (0 unused).
    double exponents[kModelTermKinds + 1];
    ModelTermSet terms;
    int32_t termCount;    // k
    int32_t currentCount; // terms left after collinearity removal
    // By position in the current model: 0 the intercept, then the included
    // terms in list order.
    double coefficients[kModelRows];
    double standardErrors[kModelRows]; // 0 for the intercept
    double vif[kModelRows];
    double t[kModelRows];              // the largest double when SE = 0
    double p[kModelRows];
    int32_t termColumn[kModelRows];    // by position: the term's number = its work vector
    uint8_t included[kModelRows];      // by term number (0 the intercept)
    uint8_t coefficientsValid;         // cleared when the equations were singular
    uint8_t removed[kModelRows];       // by term number: dropped for collinearity
};

// The value of term kind t (0..8) at x; a failing power or logarithm
// gives 0 (and sets the maths error state).
double ModelTermValue(int32_t kind, double x);
// With initialise the term list from the set (exponents, k, every term
// in); in both cases the columns of the set's terms into work vectors
// 1, 2, ... for the cases x[1..n].
void BuildModelTerms(CentileModelFit& fit, int32_t n, const double* x, bool initialise);
// The included terms fitted to y[1..n], weighted by work vector 26 when
// asked. False only when the user stopped; singular equations clear the
// coefficients-valid flag and answer true.
bool FitModelLeastSquares(bool weighted, const double* y, int32_t n, CentileModelFit& fit);
// Drops the included term of the largest VIF when it exceeds 10000, and
// refits: false when nothing was dropped, no term is left, or the user
// stopped the refit.
bool DropCollinearTerm(CentileModelFit& fit, const double* y, int32_t n, bool weighted);
// The two-stage fit of model to y[1..n] at x[1..n], the absolute residuals
// modelled with the terms of sdTemplate; collinear terms are dropped when
// asked. False only when the user stopped.
bool FitWeightedModel(CentileModelFit& model, const double* x, const double* y, const CentileModelFit& sdTemplate,
                      int32_t n, bool collinearity);
// The fitted value at x.
double EvaluateModel(const CentileModelFit& fit, double x);
// Solves the augmented system of k + 1 unknowns (rows of 26, right-hand
// side in column 0); false on a zero pivot.
bool SolveModelEquations(const double (&matrix)[kModelRows][kModelColumns], int32_t k, double* solution);
