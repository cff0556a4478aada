// What every calculator on summary data repeats: the settings of the
// program options that the calculators share with the procedures, the
// checked reading of a typed number, count or table cell with its balloon
// alert, the integer part of a typed size, and the remembered inputs of
// the last calculation, kept in the procedure options by stream tag so
// that a calculator chosen again from the recent commands opens with them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/types.h"

// The options the frame keeps, lent at start-up: the number-needed-to-
// treat box (the relative-risk procedure's own setting), the weighted-kappa
// box and its weights (the inter-rater agreement procedure's), and the one
// byte the options file keeps for the calculators alone, whose bits are
// the one-to-N form of rates (1) and the diagnostic table's orientation
// (2). Unset: every option reads off and a change is kept nowhere.
struct CalculatorSettings {
    uint8_t* numberNeededToTreat;
    uint8_t* kappaWeighted;
    uint16_t* kappaWeights;
    uint8_t* calculatorValue;
};
void SetCalculatorSettings(const CalculatorSettings& settings);

bool CalcNntOption();
void SetCalcNntOption(bool on);
bool CalcKappaWeightedOption();
void SetCalcKappaWeightedOption(bool on);
int32_t CalcKappaWeights();
void SetCalcKappaWeights(int32_t weights);
bool CalcOneToNOption();
void SetCalcOneToNOption(bool on);
bool CalcDiagnosticOrientation();
void SetCalcDiagnosticOrientation(bool on);

// The integer part of a typed size, toward zero, held within the 32-bit
// range: a size beyond it saturates, never wraps; NaN gives 0.
int32_t IntegerPartOfSize(double n);

// One range check of the typed inputs: when bad, its alert on its item.
struct InputCheck {
    bool bad;
    int32_t item;
    int32_t alert;
};
// The checks in their order: the first that fails shows its alert (focus
// on the item) and the answer is false.
bool InputsPassChecks(HWND dialog, std::initializer_list<InputCheck> checks);

// A typed real: a number or a formula. False, after the item's alert
// (focus on the item), for an empty item, a text that gives no number, a
// value that is not finite or that reaches the missing marker; value is
// then kMissingReal. decimals: those typed, 4 for a formula.
bool ReadCalculatorReal(HWND dialog, int32_t item, int32_t alert, double& value, int32_t& decimals);
// A count cell: alert 232 for an empty item, 240 for a text that is no
// number, 236 for a negative number, 237 for one that is not whole and
// the alert that the count is too large beyond the 32-bit range.
bool ReadCalculatorCount(HWND dialog, int32_t item, int32_t& count);
// The count cells of a table in their order, each as ReadCalculatorCount
// reads it, and a total within the 32-bit range: the cell that takes the
// total past it gets the alert that the count is too large. False after
// the first alert.
bool ReadCalculatorCountTable(HWND dialog, const int32_t* items, int32_t cells, int32_t* counts);
// A table cell: alert 258 unless it holds a whole number that is not
// negative.
bool ReadCalculatorTableCell(HWND dialog, int32_t item, double& value);

// The remembered inputs of the last calculation (stream tags 4860-5010 of
// the procedure options, kept across initialisation).
constexpr int32_t kRememberedTableRows = 10;
constexpr int32_t kRememberedTableColumns = 12;
struct RememberedCalculatorInputs {
    uint8_t used;  // 1 once any calculation ran
    int32_t kind;
    double values[6]; // ValueA..ValueF
    double item7044;
    int32_t countA;
    int32_t countB;
    int32_t kappaWeights;
    uint8_t kappaWeighted;
    uint8_t numberNeededToTreat;
    uint8_t tableOption;
    uint8_t oneToN;
};
RememberedCalculatorInputs ReadRememberedCalculatorInputs();
// Every field but the table cells.
void WriteRememberedCalculatorInputs(const RememberedCalculatorInputs& inputs);
double RememberedTableCell(int32_t row, int32_t column);
// The typed table into the remembered cells: cell (r, c) from item
// firstItem + r * itemsPerRow + c; an empty or unreadable item is missing.
void RememberTypedTable(HWND dialog, int32_t firstItem, int32_t rows, int32_t columns, int32_t itemsPerRow);
void SetRememberedTableCell(int32_t row, int32_t column, double value);
