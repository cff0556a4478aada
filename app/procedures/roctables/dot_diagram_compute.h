// The interactive dot diagram, its data and computation: the values of a
// diagnostic variable in the two groups a classification defines (code 1
// positive, any other accepted code negative), optionally as base-10
// logarithms, sorted, with their ranges and the Youden-optimal criterion
// of their ROC curve, and the group labels of the classification.
//
// Work vectors: 1 the positive values, 2 the negative values (1-based);
// the ROC core uses its own scratch vectors and the pair array.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/formula_evaluation.h"
#include "platform/types.h"

// The procedure's graph type, which its report pages carry as their code.
constexpr int32_t kDotDiagramGraphType = 150;
constexpr int32_t kDotDiagramPositiveVector = 1;
constexpr int32_t kDotDiagramNegativeVector = 2;
// optimalPointIndex without a Youden point.
constexpr int32_t kNoDotDiagramPoint = 2147483647;

struct DotDiagramParams {
    double overallMinimum;  // may be lowered to a cut-off below it at a paint
    double overallMaximum;
    double positiveMinimum;
    double negativeMinimum;
    double positiveMaximum;
    double negativeMaximum;
    double optimalCriterion;
    // Sorted values in elements 1..count (element 0 unused); null until
    // computed.
    double* positiveValues;
    double* negativeValues;
    ValueCodingTable classificationCoding;
    WCHAR directionText[4];  // ">" or "<="
    int32_t positiveCount;
    int32_t negativeCount;
    int32_t pointCount;
    int32_t optimalPointIndex;
    // Plot area of the last paint, device pixels (bottom > top).
    int32_t plotLeft, plotBottom, plotRight, plotTop;
    int32_t negativeColumnX;
    int32_t positiveColumnX;
    int32_t textX;
    int32_t cutoffLineY;  // -1 while no line was drawn
    WCHAR variableName[kNameCapacity];
    WCHAR filterText[kNameCapacity];
    WCHAR classificationName[kNameCapacity];
    WCHAR negativeLabel[kNameCapacity];
    WCHAR positiveLabel[kNameCapacity];
    uint8_t computed;
    uint8_t logTransform;
};

// Frees the two value arrays (the record's release step).
void FreeInteractiveDotDiagramArrays(DotDiagramParams& p);

// Reads the accepted rows into work vectors 1 and 2 and sets the counts;
// false when the log transformation met a value of 0 or below (the
// invalid-row page naming that row was written) or the user stopped.
bool ReadInteractiveDotDiagramData(DotDiagramParams& p);
// The whole step: true when the diagram can be drawn. On false a page may
// have been written (too few cases in a group, an invalid row).
bool ComputeInteractiveDotDiagram(DotDiagramParams& p);
// The value labels of 0 and 1 of the classification, else "0" and "1".
void ReadInteractiveDotDiagramGroupLabels(DotDiagramParams& p);
