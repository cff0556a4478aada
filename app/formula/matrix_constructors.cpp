/*
 * Turns the formula codes for joined, filled, spaced and literal matrices into matrix values on
 * the value stack. A registered handler starts with the reader on its own opcode, and the
 * evaluating functions step over it. Constructors collect their arguments first and then branch on
 * a function code, the joining functions append piece by piece, and a literal takes one of three
 * routes chosen by looking ahead. A matrix belongs to the function holding it until PushMatrix
 * hands it over. Failures end in FailWithZero, while a nil matrix pushed without failing stands
 * for the missing value.
 */
#include "app/formula/matrix_constructors.h"

#include <cmath>
#include <new>
#include <vector>

#include "app/base/long_operation.h"
#include "app/formula/argument_lists.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_code.h"
#include "app/formula/machine_services.h"
#include "app/formula/matrix_functions.h"
#include "app/formula/value_stack.h"
#include "app/matrix/magic_square.h"
#include "app/matrix/matrix_value.h"
#include "app/matrix/matrix_value_building.h"

namespace {

using namespace matrix_code;

// Columns a column-name literal can name.
constexpr int32_t kLiteralColumnsMax = 256;
// The mark the compiler may put before a literal element besides 233.
constexpr uint8_t kOtherExpressionMark = 234;

// Ties an opcode in the formula code to the function code used in the switch, with the inclusive
// range of argument counts the call accepts.
struct ConstructorEntry {
    uint8_t opcode;
    uint8_t code;
    int8_t fewest;
    int8_t most;
};

// Searched by opcode in OpMatrixConstructor, by function code in EvalMatrixConstructor, and walked
// for registration. A new row also needs a case in the switch of EvalMatrixConstructor, or its
// calls end in the default failure.
constexpr ConstructorEntry kConstructors[] = {
    {134, kUnit, 1, 1},  {135, kZero, 1, 2},   {178, kOnes, 1, 2},
    {141, kMake, 2, 3},  {165, kMagic, 1, 1},  {166, kRandom, 2, 2},
    {175, kColumnVector, 3, 3}, {176, kRowVector, 3, 3},
};

// One popped argument; the matrix is owned.
struct Arguments {
    // One slot more than the largest count in kConstructors, which is 3, so a fourth argument is
    // still stored and then refused by the count check.
    VmOperand item[4];
    int32_t count = 0;
};

// Plain expressions separated by 25, then the closing bracket; false when
// the code is not of that form or holds more than four.
bool ReadPlainArguments(FormulaContext& context, Arguments& arguments)
{
    // Evaluates and pops one argument per turn, so the stack never holds more than one of them at
    // a time.
    for (;;) {
        EvaluateExpression(context);
        VmOperand spare;
        (arguments.count < 4 ? arguments.item[arguments.count] : spare).Pop();
        // Arguments past the fourth are popped into spare to keep the stack balanced and are
        // released at once; for the first four, spare holds nothing.
        FreeMatrixValue(&spare.matrix);
        // The count runs on past the array: five arguments give 5, the closing bracket is still
        // consumed, and the last line then returns false.
        ++arguments.count;
        if (!NextIs(context, fc::kSeparator)) break;
        context.reader.Byte();
    }
    if (!NextIs(context, fc::kCloseBracket)) return false;
    context.reader.Byte();
    return arguments.count <= 4;
}

// A number of absolute value up to 2147483647, truncated toward zero.
bool ToInteger(const VmOperand& a, int32_t& n)
{
    // The comparison is written negated so that NaN, which compares false with everything, is
    // refused too. The bound keeps the cast below in range: 2.9 gives 2 and -2.9 gives -2, while
    // 3e9 is refused.
    if (a.kind != kVmNumber || !(std::fabs(a.number) <= 2147483647.0)) return false;
    n = static_cast<int32_t>(std::trunc(a.number));
    return true;
}

// Applies the size rule for real elements, the kind that NewFilledMatrix allocates.
bool SizeAllowed(int32_t rows, int32_t cols)
{
    return IsMatrixValueSizeAllowed(rows, cols, kRealMatrixKind);
}

// rows x cols of value; nil when the size is refused or memory runs out.
MatrixValue* NewFilledMatrix(int32_t rows, int32_t cols, double value)
{
    return SizeAllowed(rows, cols) ? NewRealMatrixValue(rows, cols, value) : nullptr;
}

// Nil means failure here. A caller whose valid answer is the missing value must call
// PushMatrix(nullptr, false) itself. The caller does not free m afterwards.
void PushOrFail(FormulaContext& context, MatrixValue* m)
{
    if (m == nullptr) FailWithZero(context);
    else PushMatrix(m, false);
}

// UNIT(n) or UNIT(square matrix).
void MakeUnit(FormulaContext& context, VmOperand& a)
{
    MatrixValue* m = nullptr;
    int32_t n = 0;
    if (a.kind == kVmMatrix && a.matrix != nullptr) {
        // The operand's own matrix is reused and overwritten; whether its shape suits an identity
        // matrix is left to SetIdentityMatrixValue.
        m = a.TakeMatrix();
    } else if (ToInteger(a, n) && n >= 1) {
        m = NewFilledMatrix(n, n, 0.0);
    }
    // A failed fill frees m, and the nil pointer then makes PushOrFail fail the call. A size below
    // 1 also arrives here as nil, so UNIT(0) fails where ZERO(0) gives the missing value.
    if (m != nullptr && !SetIdentityMatrixValue(&m)) FreeMatrixValue(&m);
    PushOrFail(context, m);
}

// ZERO( and ONES(: a matrix is filled in its own shape; a number gives the
// rows and, without a second argument, the columns; a size below 1 gives
// the missing value.
void MakeFilled(FormulaContext& context, Arguments& arguments, double value)
{
    VmOperand& first = arguments.item[0];
    if (first.kind == kVmMatrix && first.matrix != nullptr) {
        MatrixValue* m = first.TakeMatrix();
        if (!FillMatrixValue(&m, value)) FreeMatrixValue(&m);
        PushOrFail(context, m);
        return;
    }
    int32_t rows = 0;
    // A text is let through with rows still 0, so it ends as the missing value below instead of
    // failing. A nil matrix is refused by ToInteger.
    if (first.kind == kVmComplex || (first.kind != kVmText && !ToInteger(first, rows))) {
        FailWithZero(context);
        return;
    }
    // With one number the result is square: ZERO(3) is 3 x 3, ZERO(3, 2) is 3 x 2.
    int32_t cols = rows;
    if (arguments.count > 1 && !ToInteger(arguments.item[1], cols)) {
        FailWithZero(context);
        return;
    }
    // Tested only after both arguments have converted, so a second argument that is no number
    // fails the call even when the first is 0.
    if (rows < 1 || cols < 1) {
        PushMatrix(nullptr, false);
        return;
    }
    PushOrFail(context, NewFilledMatrix(rows, cols, value));
}

// Rows, columns and an optional fill value, 0.0 when left out. Unlike in MakeFilled, a size below
// 1 is a failure and not the missing value.
void MakeMatrix(FormulaContext& context, const Arguments& arguments)
{
    int32_t rows = 0, cols = 0;
    double value = 0.0;
    bool ok = ToInteger(arguments.item[0], rows) && ToInteger(arguments.item[1], cols) &&
              rows >= 1 && cols >= 1;
    if (ok && arguments.count > 2) {
        // The fill value must be a real number and is used as it is, without truncation.
        ok = arguments.item[2].kind == kVmNumber;
        value = arguments.item[2].number;
    }
    PushOrFail(context, ok ? NewFilledMatrix(rows, cols, value) : nullptr);
}

// An argument that is no integer fails, but an integer below 1 gives the missing value.
void MakeMagic(FormulaContext& context, const VmOperand& a)
{
    int32_t n = 0;
    if (!ToInteger(a, n)) {
        FailWithZero(context);
        return;
    }
    if (n < 1) {
        PushMatrix(nullptr, false);
        return;
    }
    MatrixValue* m = nullptr;
    // The size is tested first, so a refused n never reaches NewMagicSquare. In both failing cases
    // m ends as nil and PushOrFail reports it.
    if (!SizeAllowed(n, n) || !NewMagicSquare(n, &m)) FreeMatrixValue(&m);
    PushOrFail(context, m);
}

// NewRandomMatrix is called directly and not through NewFilledMatrix, so the size rule has to be
// tested here.
void MakeRandom(FormulaContext& context, const Arguments& arguments)
{
    int32_t rows = 0, cols = 0;
    const bool ok = ToInteger(arguments.item[0], rows) && ToInteger(arguments.item[1], cols) &&
                    rows >= 1 && cols >= 1 && SizeAllowed(rows, cols);
    PushOrFail(context, ok ? NewRandomMatrix(rows, cols) : nullptr);
}

// n equally spaced values from a to b, as a column or a row.
void MakeSpacedVector(FormulaContext& context, const Arguments& arguments, bool column)
{
    int32_t n = 0;
    const VmOperand& a = arguments.item[0];
    const VmOperand& b = arguments.item[1];
    // n must be at least 2 because the step below divides by n - 1.
    if (a.kind != kVmNumber || b.kind != kVmNumber || !ToInteger(arguments.item[2], n) || n < 2) {
        FailWithZero(context);
        return;
    }
    MatrixValue* m = column ? NewFilledMatrix(n, 1, 0.0) : NewFilledMatrix(1, n, 0.0);
    // The product is formed in double before the division, so it cannot overflow an integer. With
    // a = 0, b = 1 and n = 5, i = 2 gives 1 * 2 / 4 + 0 = 0.5, and i = 4 gives 1.
    if (m != nullptr)
        for (int32_t i = 0; i < n; ++i)
            RealElements(m)[i] = (b.number - a.number) * i / (n - 1) + a.number;
    PushOrFail(context, m);
}

const ConstructorEntry* FindConstructor(uint8_t opcode)
{
    for (const ConstructorEntry& entry : kConstructors)
        if (entry.opcode == opcode) return &entry;
    return nullptr;
}

void OpMatrixConstructor(FormulaContext& context)
{
    // Only peeks, because EvalMatrixConstructor steps over the opcode itself.
    const ConstructorEntry* entry = FindConstructor(context.reader.PeekQuiet());
    if (entry == nullptr) {
        FailWithZero(context);
        return;
    }
    EvalMatrixConstructor(context, entry->code);
}

void OpMatrixBind(FormulaContext& context)
{
    // Registered for 171 and 172 alone, so everything but 171 here means joining rows.
    EvalMatrixBind(context, context.reader.PeekQuiet() == 171 ? kColumnBind : kRowBind);
}

// One piece of CBIND( or RBIND(; nil when it cannot be joined.
MatrixValue* ReadBindPiece(FormulaContext& context)
{
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    bool isRange = false;
    const bool read = ReadRangeOrValueArgument(context, c1, r1, c2, r2, isRange);
    if (read && isRange) {
        // A range leaves nothing on the stack, so this path returns without popping.
        if (!context.Ok()) return nullptr;
        // Cells without a number join as the missing value, as every
        // reshaping function carries it.
        return ReadCellRectangle(c1, r1, c2, r2, true, nullptr);
    }
    // Whatever was not read as a range is expected on the stack and must be popped, even after a
    // failure.
    VmOperand a;
    a.Pop();
    switch (a.kind) {
    case kVmMatrix: {
        // The matrix is detached from the operand, so the caller owns the piece and frees it.
        MatrixValue* m = a.matrix;
        a.matrix = nullptr;
        return m;
    }
    case kVmNumber: return NewRealMatrixValue(1, 1, a.number);
    case kVmComplex: return NewComplexMatrixValue(1, 1, &a.complex);
    default: return nullptr;
    }
}

// A staged element of a literal: its place and its value.
struct LiteralElement {
    // Row and column count from 0.
    int32_t row;
    int32_t column;
    // A real element carries an imaginary part of 0.0, so it can go unchanged into a complex
    // matrix.
    ComplexNumber value;
    bool complex;
};

// Accepts an optional argument mark, the column code, a 16-bit integer and a closing bracket. On
// false the reader stays where the form broke; the caller then fails the whole literal.
bool ReadColumnName(FormulaContext& context, int32_t& column)
{
    FormulaCodeReader& r = context.reader;
    if (NextIs(context, fc::kExpressionArgument)) r.Byte();
    if (!NextIs(context, fc::kColumnVariable)) return false;
    r.Byte();
    if (!NextIs(context, fc::kInteger16)) return false;
    r.Byte();
    const uint32_t low = r.Byte();
    const uint32_t high = r.Byte();
    // The low byte comes first: bytes 44 and 1 give 44 + 256 = 300. The result cannot be negative,
    // so only the upper bound is tested.
    column = static_cast<int32_t>(low | (high << 8));
    if (column >= kSheetColumns || !NextIs(context, fc::kCloseBracket)) return false;
    r.Byte();
    return !r.Malformed();
}

// {Height, Weight}: the rows in which every named column holds a number.
void ColumnNameLiteral(FormulaContext& context)
{
    int32_t columns[kLiteralColumnsMax];
    int32_t count = 0;
    bool ok = true;
    for (;;) {
        int32_t column = 0;
        // The count is tested before the next name is read, so columns is never written past its
        // end.
        if (count == kLiteralColumnsMax || !ReadColumnName(context, column)) {
            ok = false;
            break;
        }
        columns[count++] = column;
        if (!NextIs(context, fc::kSeparator)) break;
        context.reader.Byte();
    }
    const FormulaMachineSheet& sheet = GetFormulaMachineSheet();
    if (!ok || !NextIs(context, fc::kMatrixEnd) || sheet.EvaluateCell == nullptr ||
        sheet.LastUsedRow == nullptr) {
        FailWithZero(context);
        return;
    }
    context.reader.Byte();
    std::vector<double> staged;
    std::vector<double> row(static_cast<size_t>(count));
    int32_t rows = 0;
    const int32_t lastRow = sheet.LastUsedRow();
    // Memory running out while the staged rows grow becomes a failed formula instead of an
    // exception leaving the handler.
    try {
        for (int32_t r = 1; r <= lastRow; ++r) {
            if (PollThrottleStep()) {
                FailWithZero(context);
                return;
            }
            bool numbers = true;
            // Stops at the first cell without a usable number. The partly filled row is then
            // skipped and overwritten by the next one.
            for (int32_t k = 0; k < count && numbers; ++k) {
                bool excluded = false;
                WCHAR text[kVmTextCapacity];
                text[0] = 0;
                const uint8_t kind = sheet.EvaluateCell(columns[k], r, excluded, row[k],
                                                        WideSpan(text, kVmTextCapacity));
                numbers = kind == kVmNumber && !excluded;
            }
            if (!numbers) continue;
            // Tested for the row about to be added, so staged never grows beyond what one matrix
            // may hold.
            if (!IsMatrixValueSizeAllowed(static_cast<int64_t>(rows) + 1, count, kRealMatrixKind)) {
                FailWithZero(context);
                return;
            }
            // Appending whole rows keeps staged in row order, the order the matrix elements use,
            // so the final copy is one to one.
            staged.insert(staged.end(), row.begin(), row.end());
            ++rows;
        }
    } catch (const std::bad_alloc&) {
        FailWithZero(context);
        return;
    }
    if (rows == 0) {
        // No complete row is not an error: the result is the missing value.
        PushMatrix(nullptr, false);
        return;
    }
    MatrixValue* m = NewRealMatrixValue(rows, count, 0.0);
    if (m != nullptr)
        for (size_t k = 0; k < staged.size(); ++k) RealElements(m)[k] = staged[k];
    PushOrFail(context, m);
}

// {a, b | c}: the elements one by one, staged until the shape is known.
void ExpressionLiteral(FormulaContext& context)
{
    FormulaCodeReader& r = context.reader;
    std::vector<LiteralElement> staged;
    int32_t row = 0, column = 0, widest = 0;
    bool complex = false;
    bool ok = true;
    try {
        for (;;) {
            if (NextIs(context, fc::kRangeArgument)) {
                // A range among other elements.
                ok = false;
                break;
            }
            if (NextIs(context, fc::kExpressionArgument) || NextIs(context, kOtherExpressionMark))
                r.Byte();
            EvaluateExpression(context);
            VmOperand a;
            a.Pop();
            if (!context.Ok()) {
                ok = false;
                break;
            }
            // An element of another kind, such as a text, is not staged, so its place keeps the
            // missing value the matrix is created with.
            if (a.kind == kVmNumber) staged.push_back({row, column, {a.number, 0.0}, false});
            else if (a.kind == kVmComplex) staged.push_back({row, column, a.complex, true});
            // One complex element makes the whole matrix complex.
            complex = complex || a.kind == kVmComplex;
            // The widest row sets the column count. In {1, 2 | 3} widest becomes 2, the result is
            // 2 x 2, and the place after 3 stays missing.
            if (column + 1 > widest) widest = column + 1;
            if (NextIs(context, fc::kSeparator)) {
                r.Byte();
                ++column;
            } else if (NextIs(context, fc::kMatrixRow)) {
                r.Byte();
                ++row;
                column = 0;
            } else {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    const uint8_t kind = complex ? kComplexMatrixKind : kRealMatrixKind;
    const int32_t rows = row + 1;
    if (!ok || !NextIs(context, fc::kMatrixEnd) || !IsMatrixValueSizeAllowed(rows, widest, kind)) {
        FailWithZero(context);
        return;
    }
    r.Byte();
    const ComplexNumber missing{kErrorValue, kErrorValue};
    MatrixValue* m = complex ? NewComplexMatrixValue(rows, widest, &missing)
                             : NewRealMatrixValue(rows, widest, kErrorValue);
    if (m != nullptr) {
        for (const LiteralElement& e : staged) {
            // Widened to 64 bits before multiplying. In a literal two columns wide, row 1, column
            // 0 goes to index 2.
            const uint64_t at = static_cast<uint64_t>(e.row) * widest + e.column;
            if (complex) ComplexElements(m)[at] = e.value;
            else RealElements(m)[at] = e.value.re;
        }
    }
    PushOrFail(context, m);
}

} // namespace

void EvalMatrixBind(FormulaContext& context, uint8_t code)
{
    FormulaCodeReader& r = context.reader;
    r.Byte();
    // Starts as nil; the first appended piece gives it its shape.
    MatrixValue* joined = nullptr;
    bool ok = true;
    for (;;) {
        MatrixValue* piece = ReadBindPiece(context);
        const bool appended = piece != nullptr && (code == kColumnBind ? AppendMatrixColumns(&joined, piece)
                                                                       : AppendMatrixRows(&joined, piece));
        // The append receives the pointer by value and the piece is freed here either way, so the
        // joined matrix must hold its own copy of the elements.
        FreeMatrixValue(&piece);
        // A piece that cannot be joined only clears ok, and reading goes on; a failed run ends the
        // loop.
        ok = ok && appended && context.Ok();
        if (!context.Ok() || !NextIs(context, fc::kSeparator)) break;
        r.Byte();
    }
    if (!NextIs(context, fc::kCloseBracket)) ok = false;
    else r.Byte();
    if (!ok || joined == nullptr) {
        FreeMatrixValue(&joined);
        FailWithZero(context);
        return;
    }
    PushMatrix(joined, false);
}

void EvalMatrixConstructor(FormulaContext& context, uint8_t code)
{
    const ConstructorEntry* entry = nullptr;
    for (const ConstructorEntry& e : kConstructors)
        if (e.code == code) entry = &e;
    context.reader.Byte();
    Arguments arguments;
    // Read before the entry and the count are judged, so the arguments have left the stack when
    // the call fails. The count test then lets the cases below index the items they need.
    const bool read = ReadPlainArguments(context, arguments);
    if (entry == nullptr || !read || !context.Ok() || arguments.count < entry->fewest ||
        arguments.count > entry->most) {
        FailWithZero(context);
        return;
    }
    switch (code) {
    case kUnit: MakeUnit(context, arguments.item[0]); break;
    case kZero: MakeFilled(context, arguments, 0.0); break;
    case kOnes: MakeFilled(context, arguments, 1.0); break;
    case kMake: MakeMatrix(context, arguments); break;
    case kMagic: MakeMagic(context, arguments.item[0]); break;
    case kRandom: MakeRandom(context, arguments); break;
    case kColumnVector: MakeSpacedVector(context, arguments, true); break;
    case kRowVector: MakeSpacedVector(context, arguments, false); break;
    default: FailWithZero(context); break;
    }
}

void EvalMatrixLiteral(FormulaContext& context)
{
    FormulaCodeReader& r = context.reader;
    r.Byte();
    // Looks past an optional argument mark to see whether a column name follows, then goes back,
    // because ReadColumnName and ExpressionLiteral step over that mark themselves.
    const uint32_t start = r.Position();
    if (NextIs(context, fc::kExpressionArgument)) r.Byte();
    const bool columnNames = NextIs(context, fc::kColumnVariable);
    r.Seek(start);
    if (columnNames) ColumnNameLiteral(context);
    else if (NextIs(context, fc::kRangeArgument)) {
        // A single range; a range among other elements fails.
        int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        bool isRange = false;
        ReadRangeOrValueArgument(context, c1, r1, c2, r2, isRange);
        if (!context.Ok() || !NextIs(context, fc::kMatrixEnd)) {
            FailWithZero(context);
            return;
        }
        r.Byte();
        // Cells holding complex numbers are accepted on this route, unlike the operands of the
        // matrix functions.
        PushOrFail(context, MatrixFromCellRange(c1, r1, c2, r2));
    } else {
        ExpressionLiteral(context);
    }
}

void RegisterMatrixConstructors()
{
    for (const ConstructorEntry& entry : kConstructors)
        RegisterFormulaOperation(true, entry.opcode, OpMatrixConstructor);
    RegisterFormulaOperation(true, 171, OpMatrixBind);
    RegisterFormulaOperation(true, 172, OpMatrixBind);
    RegisterFormulaOperation(true, fc::kMatrixLiteral, EvalMatrixLiteral);
}
