// What the worksheet asks of the formula machine, which the formula
// language fills at start-up. Until then the constant-only evaluator
// stands in: it gives the values of cells and codes that hold a single
// constant (numbers 199, 200, 203, 204; texts 250, 221) and fails on
// everything else (result type 0), so that no formula ever reads as
// computed.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// Result types.
constexpr uint8_t kResultNone = 0;
constexpr uint8_t kResultNumber = 1;
constexpr uint8_t kResultText = 2;
constexpr uint8_t kResultMatrix = 3;
constexpr uint8_t kResultComplex = 4;

struct WorksheetEvaluator {
    // The value of a cell; the result type is returned. value starts as the
    // missing real and text as empty; row 0 gives the column's name.
    uint8_t (*EvaluateCell)(bool display, bool topLevel, int32_t column, int32_t row,
                            bool& excluded, bool& fromColumnFormula, double& value, WideSpan text);
    // True when the cell's result is a number.
    bool (*RecalculateCell)(bool display, int32_t column, int32_t row, double& value);
    // A selection code for a row; an empty code gives true.
    bool (*EvaluateCondition)(int32_t row, uint16_t length, const uint8_t* code);
    // A code's value for a row as text; numbers shown as dates (type 2),
    // times (3) or both (4).
    void (*EvaluateToText)(uint8_t type, int32_t row, uint16_t length, const uint8_t* code,
                           WideSpan text);
};
void SetWorksheetEvaluator(const WorksheetEvaluator& evaluator);
const WorksheetEvaluator& Evaluator();
// The stand-in, for tests that put it back.
const WorksheetEvaluator& ConstantOnlyEvaluator();

// Shorthands.
uint8_t EvaluateCell(bool display, bool topLevel, int32_t column, int32_t row, bool& excluded,
                     bool& fromColumnFormula, double& value, WideSpan text);
bool EvaluateCondition(int32_t row, uint16_t length, const uint8_t* code);
