// The record of one Cox proportional-hazards regression run, which the
// reading, the fit, the report and the graph share, and the reading of the
// data: the survival time, the 0/1 end point and up to 24 covariates read
// under the criterion, categorical covariates expanded into dummy columns
// (every level but the reference), the values of the design columns
// written case by case into the column store.
//
// Work vectors after the reading: 1 the time of each case, 2 its status (0
// or 1); the row-number array the worksheet row of each case.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/formula_evaluation.h"
#include "app/procedures/regression/cox_fit.h"
#include "app/procedures/regression/factor_list.h"
#include "platform/types.h"

constexpr int32_t kCoxCovariateSlots = 24;
constexpr int32_t kCoxMaximumCurveLevels = 8;
constexpr int32_t kCoxReportId = 1810;
constexpr int32_t kCoxNoDataReportId = 1820;

struct BaselineSurvivalRow {
    double time;
    // The cumulative hazard of a case with every covariate 0; the largest
    // double once the survival reached 0.
    double cumulativeHazard;
    // The survival of a case with every covariate at its mean.
    double survival;
};

using CoxNameSlot = WCHAR[kNameCapacity];

struct CoxParameters {
    // The curve factor's own level array in the factor list.
    FactorLevel* curveFactorLevels;
    // 0 enter, 1 forward, 2 backward, 3 stepwise.
    int32_t selectionMethod;
    double minTime;
    double maxTime;
    // The range of the plotted curves, in percent.
    double curveMin;
    double curveMax;
    double meanRisk;
    double pRemove;
    double pEnter;
    CoxFit currentFit;
    CoxFit savedFit;
    CoxFit bestFit;
    // By design column from 0.
    double* columnMean;
    double* columnSD;
    CategoricalFactorList factors;
    // Rows 0..baselineRowCount-1, one per distinct event time, ascending.
    BaselineSurvivalRow* baselineTable;
    ValueCodingTable endpointCoding;
    int32_t caseCount;
    // The named covariates; after the reading the design columns m.
    int32_t columnCount;
    int32_t modelColumnCount;
    int32_t eventCount;
    int32_t baselineRowCount;
    // The covariate slot (1..24) of the curve factor; 0: none.
    int32_t curveFactorIndex;
    // 0 usable, 1 more than 8 levels, 2 some column of it left the model.
    int32_t curveFactorState;
    int32_t curveFactorLevelCount;
    CoxNameSlot curveFactorName;
    CoxNameSlot timeName;
    CoxNameSlot endpointName;
    // Element j-1: the label of design column j.
    CoxNameSlot* columnLabels;
    // Slots 1..24 (element 0 unused).
    CoxNameSlot covariateNames[kCoxCovariateSlots + 1];
    // By design column from 1 (element 0 unused): the covariate slot that
    // owns it. A set per covariate as large as the design, so a
    // categorical covariate after many other columns keeps its columns.
    int32_t* columnOwner;
    CoxNameSlot filterText;
    WCHAR linkFilePath[260];
    // Why the full fit (or the run's last fit) failed; never stored.
    CoxFitFailure fitFailure;
    uint8_t curvesPerLevel;
    uint8_t curveFactorIsCategorical;
    uint8_t fitFailed;
    uint8_t referenceIsFirst;
    uint8_t plotHundredMinusSurvival;
};

// A zeroed record; nil after the out-of-memory message.
CoxParameters* NewCoxParameters();
// Closes the column store, releases the arrays, the fits, the factor list
// and the record, and nils the reference; nothing for nil.
void FreeCoxRegressionRecords(CoxParameters*& p);
// The same for a record someone else allocated: everything it owns, the
// record itself kept (its arrays nil).
void ReleaseCoxParameterArrays(CoxParameters& p);

// Whether design column j (from 1) belongs to covariate slot s.
bool CoxColumnOfSlot(const CoxParameters& p, int32_t j, int32_t s);

// The reading. False when nothing more is to be shown: the user stopped,
// or the curve factor has more than 8 levels (after its message page).
// True otherwise; caseCount 0 after the out-of-memory message or when a
// categorical covariate has no levels.
bool ReadCoxData(CoxParameters& p);
