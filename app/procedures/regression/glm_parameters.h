// The record of one run of the general linear model (two-way analysis of
// variance and analysis of covariance), shared by the design, the
// estimation, the marginal means and the report.
//
// Design columns are numbered 0..p: 0 the constant (never stored), 1..c the
// covariates, then the level columns of factor 1 and factor 2 (every level
// but the last, which is the model's reference), then the interaction
// columns. Terms are numbered 0..T: the constant, each covariate, factor
// 1, factor 2, the interaction, each only when present.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/procedures/regression/factor_list.h"

struct MatrixValue;

constexpr int32_t kGlmMaxCovariates = 24;
constexpr int32_t kGlmCovariateSlots = 27;
constexpr int32_t kGlmMaxTerms = 28;
// A column set holds the column numbers 0..127; a design of more columns
// is refused before anything is read.
constexpr int32_t kGlmColumnSetSize = 128;
constexpr int32_t kGlmMaxColumns = kGlmColumnSetSize - 1;
// A factor of this many levels or more is refused.
constexpr int32_t kGlmLevelLimit = 64;
constexpr int32_t kGlmDependentVector = 29;
constexpr int32_t kGlmPredictedVector = 27;
constexpr int32_t kGlmResidualVector = 28;
constexpr int32_t kGlmTwoWayReportCode = 1200;
constexpr int32_t kGlmCovarianceReportCode = 1873;

// A set of design-column numbers 0..127.
struct GlmColumnSet {
    uint64_t bits[2];
};

inline void ClearColumnSet(GlmColumnSet& s)
{
    s.bits[0] = s.bits[1] = 0;
}
inline void AddToColumnSet(GlmColumnSet& s, int32_t column)
{
    s.bits[column >> 6] |= uint64_t{1} << (column & 63);
}
inline bool ColumnSetHas(const GlmColumnSet& s, int32_t column)
{
    return column >= 0 && column < kGlmColumnSetSize && ((s.bits[column >> 6] >> (column & 63)) & 1u) != 0;
}
int32_t ColumnSetCount(const GlmColumnSet& s);

struct GeneralLinearModelParameters {
    double residualMeanSquare;
    double sumY;
    double meanY;
    double sdY;
    double sumY2;
    double grandMarginalMean;
    double rSquared;
    double multipleR;
    double residualSd;
    double adjustedRSquared;
    double residualSS;
    double totalSS;
    double modelSS;
    double leveneF;
    double slopesF;
    double slopesSS;
    double slopesResidualSS;
    double termSS[kGlmMaxTerms];
    int32_t termDf[kGlmMaxTerms];
    WCHAR covariateNames[kGlmCovariateSlots][kNameCapacity];
    // Square, (c + 1) x (c + 1), row by row.
    double* covariateCorrelations;
    // [0..c]; element m belongs to covariate m.
    double* covariateMeans;
    double* covariateSds;
    CategoricalFactorList factorList;
    MatrixValue* withinCovariateInverse;
    // [X'y, X'X], (p + 2) x (p + 2), row by row.
    double* crossProducts;
    // [0..p] each.
    double* coefficients;
    double* coefficientSe;
    double* coefficientT;
    double* coefficientP;
    double* rowValues;
    double* columnSums;
    // [0..p] labels; element 0 holds none.
    WCHAR (*columnLabels)[kNameCapacity];
    // Factor 1's levels, factor 2's (the factor list's own arrays) and the
    // cells (L1 x L2, cell (i, j) at L2 i + j, owned by the record).
    FactorLevel* levels[3];
    int32_t levelCount[3];
    int32_t termOf[3];
    WCHAR factorNames[2][kNameCapacity];
    WCHAR interactionName[kNameCapacity];
    // Square, (L + 1) x (L + 1), row by row: the standard errors of the
    // differences between the marginal means of two levels.
    double* pairSe[3];
    WCHAR dependentName[kNameCapacity];
    WCHAR filterText[kNameCapacity];
    GlmColumnSet termColumns[kGlmMaxTerms];
    GlmColumnSet noColumns;
    int32_t filteredRows;
    int32_t columnCount;
    int32_t caseCount;
    int32_t termCount;
    int32_t factorCount;
    int32_t covariateCount;
    int32_t residualDf;
    int32_t leveneDf1;
    int32_t leveneDf2;
    int32_t slopesDf1;
    int32_t slopesDf2;
    int32_t matrixWidth;
    int32_t normalityTest;
    int32_t titleStringId;
    int32_t helpId;
    int32_t reportCode;
    // The report's table width, and the page's (20 more).
    int32_t reportWidth;
    int32_t pageWidth;
    WCHAR linkFilePath[kPathCapacity + 1];
    WCHAR linkContextText[kPathCapacity + 1];
    uint8_t twoWay;
    uint8_t hasInteraction;
    uint8_t emptyCells;
    uint8_t collinearCovariates;
};

// A zeroed record; nil when memory runs out.
GeneralLinearModelParameters* NewGeneralLinearModelParameters();
// Releases every array the record owns, the factor list and the column
// store, then the record itself; nothing for nil.
void FreeGeneralLinearModelRecords(GeneralLinearModelParameters* p);
// The arrays alone, the record kept and its pointers nil.
void FreeGeneralLinearModelArrays(GeneralLinearModelParameters& p);
