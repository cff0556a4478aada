// What the formula machine asks of the worksheet and the script language,
// which sit above it. The program's wiring fills each at start-up.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/matrix/complex_number.h"
#include "app/matrix/matrix_value.h"

// The worksheet's cells. While it is empty a cell reference fails (no cell
// is known) and the sheet has no used column or row.
struct FormulaMachineSheet {
    // The value of a cell for a running evaluation (never outermost): the
    // result kind, with matrix and complex results in the result slots.
    uint8_t (*EvaluateCell)(int32_t column, int32_t row, bool& excluded, double& value,
                            WideSpan text);
    // Brings a cell up to date (nested); true for a number result.
    bool (*RecalculateCell)(int32_t column, int32_t row, double& value);
    // The display text of a cell; empty when it has none.
    void (*GetCellText)(int32_t column, int32_t row, WideSpan text);
    // The used extents of the sheet.
    int32_t (*LastUsedColumn)();
    int32_t (*LastUsedRow)();
    // A cell read without running anything: true with its number for a
    // number cell that no exclusion marks, which EvaluateCell would give as
    // that number and nothing else; false for every other cell.
    bool (*PeekNumberCell)(int32_t column, int32_t row, double& value) = nullptr;
    // The same for rows firstRow .. firstRow + count - 1 of a column, all
    // in the sheet: numbers[i] 1 with values[i] where PeekNumberCell is true.
    void (*PeekNumberCells)(int32_t column, int32_t firstRow, uint32_t count, double* values,
                            uint8_t* numbers) = nullptr;
};
void SetFormulaMachineSheet(const FormulaMachineSheet& sheet);
const FormulaMachineSheet& GetFormulaMachineSheet();
bool IsFormulaMachineSheetFilled();

// A workspace variable of the script language. state: 0 never refreshed,
// kScriptVariableRefreshing while its cell is being recalculated, else the
// sheet's change generation at its last refresh.
constexpr uint64_t kScriptVariableRefreshing = UINT64_MAX;
constexpr int32_t kScriptVariableUnlinked = 2147483647;
struct ScriptVariable {
    double number;
    WCHAR text[kNameCapacity];
    MatrixValue* matrix;
    ComplexNumber complex;
    uint8_t kind; // 3 matrix, 4 complex, other: number or text
    int32_t linkedColumn;
    int32_t linkedRow;
    uint64_t state;
};
// A value handed to or returned by the script language: a user-defined
// function's argument or result, or what a SCRIPT{ block leaves. The
// record owns its matrix.
struct UserFunctionValue {
    double number;
    ComplexNumber complex;
    MatrixValue* matrix;
    WCHAR text[kNameCapacity];
    uint8_t kind;    // 1 number, 2 text, 3 matrix, 4 complex; 0 in a zeroed record
};
// The script language's workspace and functions. While it is empty no
// workspace variable exists, so nothing ever reads as computed, and calls of
// user-defined functions and SCRIPT{ blocks fail.
struct ScriptVariableServices {
    ScriptVariable* (*FindScriptVariable)(WideView name);
    void (*ClearScriptVariable)(ScriptVariable* variable);
    // The variable of that (non-empty) name, added with the number 0.0 when
    // there is none; nil when memory runs out.
    ScriptVariable* (*FindOrAddScriptVariable)(WideView name) = nullptr;
    // Makes a copy of the matrix the variable's value, with the stamp and
    // the linked cell given (kScriptVariableUnlinked for none); false when
    // the copy cannot be had, the variable then unchanged.
    bool (*SetScriptVariableMatrix)(ScriptVariable* variable, const MatrixValue* matrix,
                                    uint64_t stamp, int32_t column, int32_t row) = nullptr;
    // Runs a function the user's own scripts defined, with the arguments in
    // written order; true when it ran and left its result. The script
    // language looks the name up among those functions alone: a formula
    // reaches nothing else through it. Nested evaluations it starts run on
    // the same stack above the caller's values.
    bool (*CallUserFunction)(WideView name, const UserFunctionValue* arguments, int32_t count,
                             UserFunctionValue& result) = nullptr;
    // Runs the text of a SCRIPT{ block, its braces included; false when the
    // script language could not run it. A block that sets no result leaves
    // the record zeroed.
    bool (*RunScriptText)(WideView text, int32_t length, UserFunctionValue& result) = nullptr;
    // A SCRIPT{ block was refused because its document is not trusted:
    // the script language may ask the user, later, outside the evaluation.
    void (*ScriptBlockRefused)() = nullptr;
};
void SetScriptVariableServices(const ScriptVariableServices& services);
const ScriptVariableServices& GetScriptVariableServices();
bool IsScriptVariableServicesFilled();
