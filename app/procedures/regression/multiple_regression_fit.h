// Multiple regression by weighted least squares: Y on up to 24 independent
// variables, with case weights from a weight variable or estimated
// automatically (1/SD^2 from a regression of the absolute residuals),
// variables that are almost linear combinations of the others left out
// (VIF above 10000), and the variables of the model entered all at once or
// selected forward, backward or stepwise.
//
// Every fit is made from one matrix of sums of squares and products taken
// about the weighted means (two passes over the cases), never from raw sums:
// a variable around 10^6 or a Y around 10^8 would otherwise lose nearly
// every digit. Index 0 of the matrix is the dependent variable, index v
// (1..k) variable v. The selection picks every candidate model from that
// one matrix, so the cases are read once per set of weights, not once per
// candidate; only the automatic weights read them again (twice).
//
// Work vectors, element i = case i (1..n): 1..k the independent variables,
// 26 the weights, 27 the predicted values, 28 the residuals, 29 Y.
// WorkRowNumbers[i] is the worksheet row of case i.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

constexpr int32_t kMultipleRegressionMaxVariables = 24;
constexpr int32_t kMultipleRegressionRows = 25;    // positions or variables 0..24
constexpr int32_t kMultipleRegressionColumns = 26; // right-hand side and 0..24
constexpr int32_t kMultipleRegressionWeightVector = 26;
constexpr int32_t kMultipleRegressionPredictedVector = 27;
constexpr int32_t kMultipleRegressionResidualVector = 28;
constexpr int32_t kMultipleRegressionDependentVector = 29;
// Above this VIF a variable is taken as a linear combination of the others.
constexpr double kMultipleRegressionVifLimit = 10000.0;
constexpr int32_t kMultipleRegressionReportId = 1160;

enum MultipleRegressionSelection : int32_t {
    kSelectEnter = 0,
    kSelectForward = 1,
    kSelectBackward = 2,
    kSelectStepwise = 3,
};

// The weighted means and the centred sums of squares and products of Y
// (index 0) and the independent variables (1..k) over the cases.
struct MultipleRegressionMoments {
    double sumWeights;
    double means[kMultipleRegressionRows];
    double products[kMultipleRegressionRows][kMultipleRegressionRows];
};

// What one fit produces; copied whole during the selection, so the model's
// positions, flags and statistics always move together. Position 0 is the
// constant, positions 1..m the variables of the model in ascending order.
// A statistic that could not be had is kMissingReal (the report leaves its
// cell blank).
struct MultipleRegressionResults {
    double weightedSumY2; // sum of w (y - weighted mean)^2 plus S_w times the mean squared
    double rSquared;
    double multipleR;
    double residualSd;
    double adjustedRSquared;
    double residualSS;
    double totalSS;
    double regressionSS;
    // The centred normal equations of the model: row r - 1 (position r =
    // 1..m), column 0 the sum of products with Y, column s the sum of
    // products with position s.
    double crossProducts[kMultipleRegressionRows][kMultipleRegressionColumns];
    double solverMatrix[kMultipleRegressionRows][kMultipleRegressionColumns];
    double coefficients[kMultipleRegressionRows];
    double standardErrors[kMultipleRegressionRows];
    double vif[kMultipleRegressionRows];
    double tValues[kMultipleRegressionRows];
    double pValues[kMultipleRegressionRows];
    double partialR[kMultipleRegressionRows];
    int32_t modelVariables[kMultipleRegressionRows];
    uint8_t solveOk;
    uint8_t inModel[kMultipleRegressionRows];  // by variable; 0 stays set
    uint8_t excluded[kMultipleRegressionRows]; // by variable: left out for collinearity
};

struct MultipleRegressionParameters {
    double pRemove;
    double pEnter;
    // Row i (variable i): column 0 its correlation with Y, column j that with
    // variable j; kMissingReal where there is none.
    double correlations[kMultipleRegressionRows][kMultipleRegressionColumns];
    int32_t selectionMethod;
    int32_t caseCount;
    int32_t variableCount;
    int32_t modelSize;
    int32_t normalityTest;
    int32_t reportWidth; // the tables'
    int32_t pageWidth;   // the page's: 20 more
    MultipleRegressionResults results;
    MultipleRegressionMoments moments;
    WCHAR dependentName[kNameCapacity];
    WCHAR filterText[kNameCapacity];
    WCHAR weightName[kNameCapacity];
    WCHAR linkFilePath[kPathCapacity + 1];
    WCHAR independentNames[kMultipleRegressionMaxVariables][kNameCapacity];
    uint8_t showVif;
    uint8_t showCorrelations;
    uint8_t hasWeights;
    uint8_t autoWeight;
};

// Reads the cases and fits; true when the report is to be written from the
// record (also for a fit the report explains: too few cases, no solution, a
// constant Y); false when a page of its own was written (no data, a weight
// of 0 or below), memory or a work vector failed (after the message) or the
// user stopped.
bool ComputeMultipleRegression(MultipleRegressionParameters& params);

// Steps after the reading, over the n cases already in the work vectors
// (params.caseCount, variableCount and the names set): the fit, the
// collinearity exclusion, the selection, the automatic weights, the
// predicted values and residuals and the values file. False only when the
// user stopped.
bool FitMultipleRegressionCases(MultipleRegressionParameters& params);

// The moments of the cases in the work vectors: Y from dependentVector,
// variables 1..k from vectors 1..k, weights from vector 26 when useWeights.
// False when the user stopped.
bool AccumulateRegressionMoments(bool useWeights, int32_t dependentVector, int32_t k, int32_t n,
                                 MultipleRegressionMoments& moments);

// Fits Y on the variables at positions 1..m of results.modelVariables from
// the moments over n cases. A failed solution of the normal equations
// clears solveOk and changes nothing else; a failed tolerance regression
// gives that position the largest VIF and every position from it on missing
// t, P and partial r. With correlations, fills the matrix indexed by
// variable (position i then holds variable i).
void FitMultipleRegressionModel(const MultipleRegressionMoments& moments, int32_t n, int32_t m,
                                MultipleRegressionResults& results, bool withCorrelations,
                                double (*correlations)[kMultipleRegressionColumns]);

// Removes the position of the largest VIF when it exceeds the limit
// (collinearityMode; the variable is marked excluded and never enters
// again), else the position of the largest P when it exceeds P-to-remove,
// and refits; the first of equal values goes. False when nothing was
// removed, or when the last variable was (no refit then).
bool RemoveRegressionVariable(MultipleRegressionParameters& params, bool collinearityMode);

// Solves the (m + 1)-unknown system whose column 0 is the right-hand side
// (rows 0..m of the 25 x 26 matrix); false on a zero pivot.
bool SolveRegressionSystem(const double (*matrix)[kMultipleRegressionColumns], int32_t m, double* solution);
