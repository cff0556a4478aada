// The one record of a run of logistic or probit regression: the settings
// from the dialog or the saved analysis, the design and cases that the data
// reading builds, the fits of the full model and of the variable
// selection, the goodness-of-fit summaries, and what the report and the
// dose-response graph read. Allocated zeroed by the run entry or the re-run
// handler; every pointer owns its array, and FreeLogisticRegressionRecords
// releases them all.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_evaluation.h"
#include "app/procedures/regression/binary_response_fit.h"
#include "app/procedures/regression/factor_list.h"
#include "platform/types.h"

// The independent-variable slots of the dialog.
constexpr int32_t kLogisticNameSlots = 24;
constexpr int32_t kLogisticTitleId = 694;
constexpr int32_t kProbitTitleId = 21300;

// One group of the Hosmer-Lemeshow test.
struct HosmerLemeshowGroup {
    // Cases with outcome 1.
    double observed;
    // The sum of the cases' predicted probabilities.
    double expected;
    int32_t count;
};

using FormulaCodeBuffer = uint8_t[kFormulaCodeCapacity];
using NameSlot = WCHAR[kNameCapacity];

struct LogisticParameters {
    // The fit's work array: n + 1 rows of the design columns and the
    // constant.
    double* caseMatrix;
    // Per case (1..n): outcome 0 / outcome 1.
    uint8_t* isOutcome0;
    uint8_t* isOutcome1;
    // The graph's observation markers (only with keepPlotData), 1..count:
    // x (a NewRealArray) and, for logistic regression the outcome, for
    // probit the cases at the marker.
    double* plotX;
    int32_t* plotCount;
    // Per design column j in element j - 1 (columnValue: element 0 is 1).
    FormulaCodeBuffer* columnCode;
    uint16_t* columnCodeInfo;
    double* columnValue;
    NameSlot* columnLabel;
    // Per categorical variable: its reference level's label.
    NameSlot* referenceLabel;
    // Per design column: -1 continuous, else its categorical variable.
    int32_t* columnSource;
    double rocArea;
    double rocAreaStandardError;
    double pRemove;
    double pEnter;
    double classificationCutoff;
    // The probit dose groups' weighted sums.
    double sumWeights;
    double sumSquaresX;
    double sumProductsXY;
    double sumSquaresY;
    double sumWeightedX;
    double sumWeightedY;
    double meanX;
    double meanY;
    // At least 1.
    double heterogeneityFactor;
    // Added to the dose before its base-10 logarithm.
    double logOffset;
    double minDose;
    double maxDose;
    // The data range of the graph's x axis.
    double minValue;
    double maxValue;
    LogisticFit currentFit;
    LogisticFit candidateFit;
    LogisticFit bestFit;
    CategoricalFactorList factors;
    // The coding of the dependent variable, from its properties.
    ValueCodingTable dependentCoding;
    int32_t caseCount;
    // The independent variables; after the reading, the design columns.
    int32_t columnCount;
    int32_t modelColumnCount;
    int32_t outcome0Count;
    int32_t outcome1Count;
    // 0 enter, 1 forward, 2 backward, 3 stepwise (probit: always 0).
    int32_t selectionMethod;
    int32_t titleId;
    int32_t doseGroupCount;
    // [observed 0/1][predicted 0/1] at classificationCutoff.
    int32_t classification[2][2];
    int32_t hosmerLemeshowGroupCount;
    // The largest double when there is no test.
    double hosmerLemeshowChiSquared;
    // Groups 1..hosmerLemeshowGroupCount; the grouping makes the table as
    // large as its tied blocks need (ReserveHosmerLemeshowGroups), not a
    // fixed number of groups.
    HosmerLemeshowGroup* hosmerLemeshowGroups;
    int32_t hosmerLemeshowGroupCapacity;
    // The file behind the report's save links; empty when none.
    WCHAR linkValuesPath[260];
    // Case data: the 0/1 dependent variable; probit grouped data: the
    // cases of each row.
    NameSlot dependentName;
    NameSlot filterText;
    // Probit grouped data: the responses of each row.
    NameSlot responsesName;
    // Slots 1..24 (element 0 unused); probit: slot 1 is the dose.
    NameSlot independentNames[kLogisticNameSlots + 1];
    uint8_t isProbit;
    // 0 logit, 1 probit (the same as isProbit).
    uint8_t probitLink;
    uint8_t modelFitted;
    uint8_t logDose;
    uint8_t showGraph;
    uint8_t referenceIsFirst;
    // 1: a row per case with a 0/1 dependent variable; 0: probit grouped
    // rows.
    uint8_t caseData;
    uint8_t keepPlotData;
    uint8_t fiellerFailed;
    // The logistic dialog's three-way choice, 1..3.
    int32_t dialogChoice;
};

// A zeroed record, the fits without arrays; nil after the out-of-memory
// message.
LogisticParameters* NewLogisticParameters();
// Room for groups 1..count in hosmerLemeshowGroups, zeroed (what was there
// is dropped); false after the out-of-memory message.
bool ReserveHosmerLemeshowGroups(LogisticParameters& params, int32_t count);
// Releases the arrays of the record and keeps the record (nils them).
void FreeLogisticParameterArrays(LogisticParameters& params);
// Closes the column store, releases every array, the three fits, the
// factor list and the record, and nils the reference.
void FreeLogisticRegressionRecords(LogisticParameters*& params);
