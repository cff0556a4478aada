// The one entry through which every evaluated text becomes formula code:
// cell contents, column formulas, variables, filters, criteria, script
// expressions, models and plotted curves. A text that does not compile
// still gives code, its literal text, and the first error is kept in
// CompileError.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// Mode bits.
constexpr uint32_t kCompileModelMode = 1; // unknown names become model parameters
constexpr uint32_t kCompileXMode = 2;     // a bare X is the plotted or fitted variable
constexpr uint32_t kCompileMacroMode = 4; // &X, &Y and &FILTER stand for the macro texts

// Column data types that change how a cell's text is stored.
constexpr int32_t kColumnTypeText = 1;
constexpr int32_t kColumnTypeDate = 2;
constexpr int32_t kColumnTypeTime = 3;
constexpr int32_t kColumnTypeDateTime = 4;

// column and row: the owning cell, -1 for none; row 0 is the heading row.
// code must hold kFormulaCodeCapacity bytes; length counts every byte.
bool CompileFormula(uint32_t mode, int32_t column, int32_t row, WideView text, uint8_t* code,
                    uint32_t codeCapacity, uint16_t& length);

// What the compiler asks of the worksheet and the script language, which
// sit above it; the program's wiring fills it at start-up. Each entry the
// lenders leave out keeps its stand-in: a name is unknown to them (until
// the script language is built, no workspace variable or user function is
// found), X is the missing value, every column is a number column, no
// column has a name and headings are cleaned by CleanHeadingName.
struct FormulaCompilerServices {
    // The script's workspace variables and user functions.
    bool (*FindScriptVariable)(WideView name);
    bool (*IsValidVariableName)(WideView name);
    bool (*FindUserFunction)(WideView name, uint8_t& parameterCount);
    // The current X of function plots and fitted models (read when run).
    double (*GetFormulaX)();
    // The worksheet: a column's data type, the column whose heading is the
    // name (-1 for none), and the cleaning of a typed heading.
    int32_t (*GetColumnType)(int32_t column);
    int32_t (*FindColumnByName)(WideView name);
    void (*CleanVariableName)(WideSpan name);
};
void SetFormulaCompilerServices(const FormulaCompilerServices& services);
const FormulaCompilerServices& GetFormulaCompilerServices();
bool IsFormulaCompilerServicesFilled();

// The cleaning used until the worksheet provides its own: blanks (U+0020,
// U+00A0, U+3000) trimmed at both ends, every remaining name-ending
// character, the full-width brackets included, replaced by "_".
void CleanHeadingName(WideSpan name);
