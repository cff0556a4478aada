/*
 * Runs the formula functions that take a matrix: it decodes the call, fetches the operands, picks
 * the computation and pushes the answer. OpMatrixFunction finds the opcode in a table and passes
 * the shape of the call to EvalMatrixFunction, which reads the arguments in code order and fetches
 * the first operand last. Numbers and complex values go to small handlers of their own, and
 * matrices to ApplyMatrixFunction. The operands stay owned by EvalMatrixFunction, which frees them
 * after the computation, while results pass to the value stack. Cell ranges become matrices
 * through ReadCellRectangle, which the matrix constructors use as well.
 */
#include "app/formula/matrix_functions.h"

#include <cmath>
#include <memory>
#include <new>

#include "app/base/long_operation.h"
#include "app/formula/argument_lists.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_code.h"
#include "app/formula/machine_services.h"
#include "app/formula/math_error.h"
#include "app/formula/matrix_constructors.h"
#include "app/formula/random_numbers.h"
#include "app/matrix/complex_number.h"
#include "app/matrix/matrix_covariance.h"
#include "app/matrix/matrix_determinant.h"
#include "app/matrix/matrix_norm.h"
#include "app/matrix/matrix_rank.h"
#include "app/matrix/matrix_reductions.h"
#include "app/matrix/matrix_solve.h"
#include "app/matrix/matrix_value_arithmetic.h"
#include "app/matrix/matrix_value_balance.h"
#include "app/matrix/matrix_value_building.h"
#include "app/matrix/matrix_value_eigen.h"
#include "app/matrix/matrix_value_inverse.h"
#include "app/matrix/matrix_value_svd.h"

namespace {

using namespace matrix_code;

// Imaginary parts up to this size count as zero in the eigenvalues, as the
// engine decides whether they are real.
constexpr double kImaginaryZero = 1e-15;

// Describes the shape of a call, so that one evaluator can read all the functions in the table.
struct MatrixFunctionEntry {
    uint8_t opcode;
    uint8_t code;
    // True when a second matrix operand follows the first.
    bool secondOperand;
    // How many integer arguments follow the operands; EvalMatrixFunction reads at most two.
    int8_t integerCount;
};

// Used for registration and for lookup by opcode. The optional output names of kEigen and
// kSingularValues are not described here; EvalMatrixFunction decides them from the function code.
constexpr MatrixFunctionEntry kMatrixFunctions[] = {
    {136, kInverse, false, 0},           {182, kNorm, false, 0},
    {137, kTranspose, false, 0},         {138, kDeterminant, false, 0},
    {139, kIndex, false, 2},             {143, kColumnCount, false, 0},
    {142, kRowCount, false, 0},          {154, kMaximum, false, 0},
    {155, kMinimum, false, 0},           {156, kSum, false, 0},
    {157, kSumOfSquares, false, 0},      {170, kEigen, false, 0},
    {177, kKronecker, true, 0},          {193, kRank, false, 0},
    {179, kSingularValues, false, 0},    {194, kPseudoInverse, false, 0},
    {144, kColumnMaxima, false, 0},      {145, kColumnMinima, false, 0},
    {146, kColumnSums, false, 0},        {147, kColumnSumsOfSquares, false, 0},
    {148, kRowMaxima, false, 0},         {149, kRowMinima, false, 0},
    {150, kRowSums, false, 0},           {151, kRowSumsOfSquares, false, 0},
    {152, kCrossProducts, false, 0},     {153, kTrace, false, 0},
    {158, kDiagonal, false, 0},          {159, kCovariance, false, 0},
    {161, kCorrelation, false, 0},       {162, kHessenberg, false, 0},
    {163, kSolve, true, 0},              {164, kBalance, false, 0},
    {173, kDeleteColumn, false, 1},      {174, kDeleteRow, false, 1},
    {217, kResample, false, 0},          {218, kSubsample, false, 1},
};

// The algebra takes every element as a number, so a missing one would be
// computed with as the largest double; these functions refuse it instead.
bool RefusesMissingElements(uint8_t code)
{
    // Codes not listed, such as the sums, extremes and transposition, receive the matrix with its
    // missing elements still in it.
    switch (code) {
    case kInverse:
    case kDeterminant:
    case kSolve:
    case kEigen:
    case kSingularValues:
    case kRank:
    case kPseudoInverse:
    case kNorm:
    case kTrace:
    case kCrossProducts:
    case kKronecker:
    case kHessenberg:
    case kBalance: return true;
    default: return false;
    }
}

// The store behind a named output: found or added, then given a copy. No
// service, an empty name or a failed store fails.
bool StoreMatrixInVariable(const WCHAR* name, const MatrixValue* m)
{
    const ScriptVariableServices& services = GetScriptVariableServices();
    if (services.FindOrAddScriptVariable == nullptr || services.SetScriptVariableMatrix == nullptr)
        return false;
    // The view is bounded by the capacity of the name buffers in MatrixFunctionArguments.
    const WideView view(name, kVmTextCapacity);
    if (view.length() == 0) return false;
    ScriptVariable* variable = services.FindOrAddScriptVariable(view);
    if (variable == nullptr) return false;
    return services.SetScriptVariableMatrix(variable, m, 0, kScriptVariableUnlinked,
                                            kScriptVariableUnlinked);
}

// A name given as an empty text counts as not given.
bool HasName(const MatrixFunctionArguments& arguments, int32_t index)
{
    return arguments.nameCount > index && arguments.names[index][0] != 0;
}

// The engine's eigenvectors hold a conjugate pair's vector as its real and
// imaginary parts in the pair's two columns; the stored matrix has each
// eigenvalue's own vector, complex.
MatrixValue* ComplexEigenvectors(const MatrixValue* values, const MatrixValue* vectors)
{
    MatrixValue* out = nullptr;
    if (!CopyMatrixValue(&out, vectors) || !MakeMatrixComplex(&out)) {
        FreeMatrixValue(&out);
        return nullptr;
    }
    // Real eigenvalues mean that each column already is a vector of its own, so the converted copy
    // is complete.
    if (values->kind != kComplexMatrixKind) return out;
    const int32_t n = out->rows;
    // The parts are read from vectors and not from out, whose elements are already complex and are
    // overwritten in the loop.
    const double* v = RealElements(vectors);
    ComplexNumber* z = ComplexElements(out);
    // A pair needs columns k and k + 1, so the last column cannot start one. With eigenvalues 1,
    // 2+3i and 2-3i, k = 0 is passed over and k = 1 combines columns 1 and 2: a row holding 0.5
    // and 0.25 there becomes 0.5+0.25i and 0.5-0.25i.
    for (int32_t k = 0; k + 1 < n; ++k) {
        if (!(std::fabs(ComplexElements(values)[k].im) > kImaginaryZero)) continue;
        for (int32_t i = 0; i < n; ++i) {
            const double re = v[static_cast<uint64_t>(i) * n + k];
            const double im = v[static_cast<uint64_t>(i) * n + k + 1];
            z[static_cast<uint64_t>(i) * n + k] = ComplexNumber{re, im};
            z[static_cast<uint64_t>(i) * n + k + 1] = ComplexNumber{re, -im};
        }
        // Steps over the second column of the pair. Its eigenvalue is complex too and would
        // otherwise be taken as the start of another pair.
        ++k;
    }
    return out;
}

// Pushes the eigenvalues and, when a name is given, also stores the eigenvectors under it. A
// failed store fails the whole call, and the eigenvalues are then dropped.
void ApplyEigen(FormulaContext& context, const MatrixValue* a, const MatrixFunctionArguments& arguments)
{
    const bool named = HasName(arguments, 0);
    MatrixValue* values = nullptr;
    MatrixValue* vectors = nullptr;
    if (!MatrixValueEigen(a, &values, &vectors, !named)) {
        FreeMatrixValue(&values);
        FreeMatrixValue(&vectors);
        FailWithZero(context);
        return;
    }
    bool ok = true;
    if (named) {
        // With the vectors the eigenvalues come on a diagonal.
        MatrixValue* column = nullptr;
        // The diagonal has to be taken out before ComplexEigenvectors runs, because that function
        // indexes the eigenvalues as a plain list.
        ok = DiagonalMatrixValue(values, &column);
        FreeMatrixValue(&values);
        // Nil when the extraction failed; the later steps are then skipped through ok.
        values = column;
        MatrixValue* stored = ok ? ComplexEigenvectors(values, vectors) : nullptr;
        ok = stored != nullptr && StoreMatrixInVariable(arguments.names[0], stored);
        FreeMatrixValue(&stored);
    }
    FreeMatrixValue(&vectors);
    if (!ok) {
        FreeMatrixValue(&values);
        FailWithZero(context);
        return;
    }
    PushMatrix(values, false);
}

// Without a first name the result is the singular values alone, as a column. With one, U is stored
// under it, V under the second name if given, and the whole matrix S is the result.
void ApplySingularValues(FormulaContext& context, const MatrixValue* a,
                         const MatrixFunctionArguments& arguments)
{
    MatrixValue* u = nullptr;
    MatrixValue* s = nullptr;
    MatrixValue* v = nullptr;
    bool ok = MatrixValueSVD(a, &u, &s, &v);
    MatrixValue* result = nullptr;
    // The first name decides the form of the result: when it is empty, a second name is ignored
    // and nothing is stored.
    if (ok && HasName(arguments, 0)) {
        ok = StoreMatrixInVariable(arguments.names[0], u) &&
             (!HasName(arguments, 1) || StoreMatrixInVariable(arguments.names[1], v));
        result = s;
        // S now belongs to result; clearing s keeps the shared release below from freeing it.
        s = nullptr;
    } else if (ok) {
        ok = DiagonalMatrixValue(s, &result);
        // A single singular value: S is 1 x 1, its own diagonal.
        if (!ok && s->rows == 1 && s->cols == 1) ok = CopyMatrixValue(&result, s);
    }
    FreeMatrixValue(&u);
    FreeMatrixValue(&s);
    FreeMatrixValue(&v);
    if (!ok) {
        FreeMatrixValue(&result);
        FailWithZero(context);
        return;
    }
    PushMatrix(result, false);
}

// The diagonal of a matrix that is neither square nor a vector: its first
// min(rows, cols) diagonal elements as a column.
bool RectangularDiagonal(const MatrixValue* a, MatrixValue** result)
{
    const int32_t n = a->rows < a->cols ? a->rows : a->cols;
    FreeMatrixValue(result);
    *result = a->kind == kComplexMatrixKind ? NewZeroComplexMatrix(n, 1) : NewZeroMatrix(n, 1);
    if (*result == nullptr) return false;
    for (int32_t i = 0; i < n; ++i) {
        // Elements lie row by row, so the diagonal is cols + 1 apart: in a 2 x 3 matrix n is 2 and
        // the indices are 0 and 4.
        const uint64_t at = static_cast<uint64_t>(i) * a->cols + i;
        if (a->kind == kComplexMatrixKind) ComplexElements(*result)[i] = ComplexElements(a)[at];
        else RealElements(*result)[i] = RealElements(a)[at];
    }
    return true;
}

// The number of units drawn from: the rows, or the elements of a single row.
int32_t SampleUnits(const MatrixValue* a)
{
    // A 1 x 5 matrix has 5 units and so has a 5 x 1 matrix; a 3 x 4 matrix has 3, its rows.
    return a->rows == 1 ? a->cols : a->rows;
}

// Copies unit `from` of a into unit `to` of out (a row, or one element of a
// single row).
void CopySampleUnit(const MatrixValue* a, int32_t from, MatrixValue* out, int32_t to)
{
    // Kind and width come from a alone, so out must be of the same kind and have matching columns.
    // For a 3 x 4 matrix the width is 4, and unit 2 starts at element 8.
    const bool complex = a->kind == kComplexMatrixKind;
    const int32_t width = a->rows == 1 ? 1 : a->cols;
    const uint64_t source = static_cast<uint64_t>(from) * width;
    const uint64_t target = static_cast<uint64_t>(to) * width;
    for (int32_t j = 0; j < width; ++j) {
        if (complex) ComplexElements(out)[target + j] = ComplexElements(a)[source + j];
        else RealElements(out)[target + j] = RealElements(a)[source + j];
    }
}

// A zero-filled matrix of the same kind as a, so CopySampleUnit can copy elements without
// converting them.
MatrixValue* NewMatrixLike(const MatrixValue* a, int32_t rows, int32_t cols)
{
    return a->kind == kComplexMatrixKind ? NewZeroComplexMatrix(rows, cols) : NewZeroMatrix(rows, cols);
}

// Draws as many units as a has, with replacement, into a matrix of the same shape; a unit may come
// up several times or not at all.
void ApplyResample(FormulaContext& context, const MatrixValue* a)
{
    const int32_t n = SampleUnits(a);
    MatrixValue* out = NewMatrixLike(a, a->rows, a->cols);
    if (out == nullptr) {
        FailWithZero(context);
        return;
    }
    // RandomInt has to give an index below n, since it is used directly as the unit to copy.
    for (int32_t k = 0; k < n; ++k)
        CopySampleUnit(a, static_cast<int32_t>(RandomInt(static_cast<uint32_t>(n))), out, k);
    PushMatrix(out, false);
}

// Without replacement, in passes over the units in order: a unit not yet
// taken is taken with probability p, which starts at n / N and becomes
// (n - k) / N at each new pass, k the units taken so far.
void ApplySubsample(FormulaContext& context, const MatrixValue* a, int32_t wanted)
{
    const int32_t units = SampleUnits(a);
    // More units than there are could never be collected, and the loop below would not end; the
    // test also keeps the size of out at 1 or more.
    if (wanted < 1 || wanted > units) {
        FailWithZero(context);
        return;
    }
    // The trailing brackets set all flags to false, and nothrow turns a lack of memory into a nil
    // pointer, tested below together with out.
    std::unique_ptr<bool[]> taken(new (std::nothrow) bool[static_cast<size_t>(units)]());
    MatrixValue* out =
        a->rows == 1 ? NewMatrixLike(a, 1, wanted) : NewMatrixLike(a, wanted, a->cols);
    if (out == nullptr || taken == nullptr) {
        FreeMatrixValue(&out);
        FailWithZero(context);
        return;
    }
    int32_t k = 0;
    double p = static_cast<double>(wanted) / units;
    // With 10 units and 3 wanted, the first pass uses p = 0.3. If it takes 2, the next pass uses p
    // = (3 - 2) / 10 = 0.1. While units are wanted p stays above 0, so a further pass can still
    // succeed.
    while (k < wanted) {
        // The second condition ends a pass as soon as out is full; without it k could run past the
        // last unit of out.
        for (int32_t unit = 0; unit < units && k < wanted; ++unit) {
            // The number of passes is not fixed in advance, so the stop request is polled for
            // every unit looked at.
            if (PollThrottleStep()) {
                FreeMatrixValue(&out);
                FailWithZero(context);
                return;
            }
            // The flag is tested first, so a unit already taken uses up no random number.
            if (taken[unit] || !(RandomUniform() < p)) continue;
            taken[unit] = true;
            // Units are stored in the order they are taken: ascending within a pass, while a later
            // pass may append a lower one.
            CopySampleUnit(a, unit, out, k++);
        }
        p = static_cast<double>(wanted - k) / units;
    }
    PushMatrix(out, false);
}

// A number result of the engine, or a failure.
void PushNumberResult(FormulaContext& context, bool ok, double x)
{
    if (ok) PushNumber(x);
    else FailWithZero(context);
}
void PushComplexResult(FormulaContext& context, bool ok, const ComplexNumber& z)
{
    if (ok) PushComplex(z);
    else FailWithZero(context);
}
// A matrix result of the engine (nil for none), or a failure.
void PushMatrixResult(FormulaContext& context, bool ok, MatrixValue*& result)
{
    // Only ok decides about failure. With ok true and result nil, the push below gives the missing
    // value.
    if (!ok) {
        FreeMatrixValue(&result);
        FailWithZero(context);
        return;
    }
    PushMatrix(result, false);
    // The stack has the matrix now; clearing the caller's pointer, taken by reference, prevents a
    // second release.
    result = nullptr;
}

// The default branches compute the sum of squares, so the function may be called only with the
// four codes that ApplyMatrixFunction groups for it.
void ApplyReduction(FormulaContext& context, uint8_t code, const MatrixValue* a)
{
    if (a->kind == kComplexMatrixKind) {
        ComplexNumber z{0.0, 0.0};
        bool ok = false;
        switch (code) {
        case kMaximum: ok = ComplexMatrixMaximum(a, &z); break;
        case kMinimum: ok = ComplexMatrixMinimum(a, &z); break;
        case kSum: ok = ComplexMatrixSum(a, &z); break;
        default: ok = ComplexMatrixSumOfSquares(a, &z); break;
        }
        PushComplexResult(context, ok, z);
        return;
    }
    double x = 0.0;
    bool ok = false;
    switch (code) {
    case kMaximum: ok = MatrixMaximum(a, &x); break;
    case kMinimum: ok = MatrixMinimum(a, &x); break;
    case kSum: ok = MatrixSum(a, &x); break;
    default: ok = MatrixSumOfSquares(a, &x); break;
    }
    PushNumberResult(context, ok, x);
}

// A number operand: the few functions that take one as a 1 x 1 matrix.
void ApplyToNumber(FormulaContext& context, uint8_t code, double x)
{
    switch (code) {
    case kRowCount:
    // A plain number reports 0 rows and 0 columns, whereas a 1 x 1 matrix reports 1.
    case kColumnCount: PushInteger(0); return;
    case kTranspose: PushNumber(x); return;
    case kDeterminant:
    case kNorm:
        if (IsInvalidReal(x)) break;
        PushNumber(x);
        return;
    case kInverse:
        if (IsInvalidReal(x)) break;
        // Recorded before failing, so that the cause is known as a division by zero and not just a
        // failed run.
        if (x == 0.0) {
            SetMathError(kMathDivisionByZero);
            break;
        }
        PushNumber(1.0 / x);
        return;
    // The remaining functions, the sums among them, do not accept a plain number and fail.
    default: break;
    }
    FailWithZero(context);
}

void ApplyToComplex(FormulaContext& context, uint8_t code, const ComplexNumber& z)
{
    // A missing complex value skips both cases and falls to the failure at the end.
    if (!IsInvalidComplex(&z)) {
        if (code == kNorm) {
            // The modulus: 3+4i gives the square root of 9 + 16, which is 5.
            PushNumber(std::sqrt(z.re * z.re + z.im * z.im));
            return;
        }
        if (code == kInverse) {
            bool ok = false;
            ComplexNumber inverse{0.0, 0.0};
            InvertComplex(&z, &ok, &inverse);
            PushComplexResult(context, ok, inverse);
            return;
        }
    }
    FailWithZero(context);
}

// One operand as the code gives it: a range (corners known, nothing on the
// stack) or a value evaluated onto the stack.
struct MatrixOperand {
    bool isRange = false;
    int32_t column1 = 0, row1 = 0, column2 = 0, row2 = 0;
};

MatrixOperand ReadOperand(FormulaContext& context)
{
    MatrixOperand operand;
    bool isRange = false;
    const bool read = ReadRangeOrValueArgument(context, operand.column1, operand.row1,
                                               operand.column2, operand.row2, isRange);
    // A failed read counts as not being a range, so the callers pop the stack for it.
    operand.isRange = read && isRange;
    return operand;
}

// The second operand of SOLVE( and KRON(, taken at once: a number is a
// 1 x 1 matrix, a matrix is taken, a range is read as real; anything else
// is nil.
MatrixValue* TakeSecondOperand(FormulaContext& context, const MatrixOperand& operand)
{
    // A complex cell is read as missing here. SOLVE( and KRON( both refuse missing elements, so
    // one cell without a real number makes the call fail.
    if (operand.isRange)
        return ReadCellRectangle(operand.column1, operand.row1, operand.column2, operand.row2,
                                 false, nullptr);
    VmOperand value;
    value.Pop();
    // Tested after the pop, so that the stack is balanced on failure too.
    if (!context.Ok()) return nullptr;
    if (value.kind == kVmMatrix) return value.TakeMatrix();
    if (value.kind == kVmNumber) return NewRealMatrixValue(1, 1, value.number);
    return nullptr;
}

const MatrixFunctionEntry* FindEntry(uint8_t opcode)
{
    for (const MatrixFunctionEntry& entry : kMatrixFunctions)
        if (entry.opcode == opcode) return &entry;
    return nullptr;
}

void OpMatrixFunction(FormulaContext& context)
{
    // The opcode is only peeked at; EvalMatrixFunction steps over it.
    const MatrixFunctionEntry* entry = FindEntry(context.reader.PeekQuiet());
    if (entry == nullptr) {
        FailWithZero(context);
        return;
    }
    EvalMatrixFunction(context, entry->code, entry->secondOperand, entry->integerCount);
}

// The cell's value for a matrix: true with the number, or with the complex
// value when complex is given and the cell holds one.
bool ReadMatrixCell(const FormulaMachineSheet& sheet, int32_t column, int32_t row, double& number,
                    ComplexNumber* complex, bool& isComplex)
{
    bool excluded = false;
    WCHAR text[kVmTextCapacity];
    text[0] = 0;
    number = 0.0;
    isComplex = false;
    const uint8_t kind = sheet.EvaluateCell(column, row, excluded, number, WideSpan(text, kVmTextCapacity));
    // An excluded cell counts as holding nothing, even when it evaluates to a number.
    if (excluded) return false;
    if (kind == kVmNumber) return true;
    // EvaluateCell has no parameter for a complex result, so the value is fetched from
    // VmResultComplex straight after the call. With a nil complex pointer such a cell is reported
    // as holding no number.
    if (kind == kVmComplex && complex != nullptr) {
        *complex = VmResultComplex;
        isComplex = true;
        return true;
    }
    return false;
}

} // namespace

// Reads the cells row by row into a new matrix that the caller must free. It starts real and turns
// complex at the first complex cell. Nil means a refused size, a lack of memory, a stop request or
// no cell service. Cells without a usable value stay missing and are counted in otherCells when
// that is given.
MatrixValue* ReadCellRectangle(int32_t column1, int32_t row1, int32_t column2, int32_t row2,
                               bool allowComplex, uint64_t* otherCells)
{
    if (otherCells != nullptr) *otherCells = 0;
    // The corners may come in any order; the loops below need the smaller one first.
    OrderIntPair(column1, column2);
    OrderIntPair(row1, row2);
    const FormulaMachineSheet& sheet = GetFormulaMachineSheet();
    // Computed in 64 bits so that far-apart corners cannot overflow before the size test. Rows 3
    // to 5 give 3.
    const int64_t rows = static_cast<int64_t>(row2) - row1 + 1;
    const int64_t cols = static_cast<int64_t>(column2) - column1 + 1;
    if (sheet.EvaluateCell == nullptr || !IsMatrixValueSizeAllowed(rows, cols, kRealMatrixKind))
        return nullptr;
    // Filled with the missing value in advance, so a cell without a number needs no write while
    // the matrix is real.
    MatrixValue* m = NewRealMatrixValue(static_cast<int32_t>(rows), static_cast<int32_t>(cols), kErrorValue);
    if (m == nullptr) return nullptr;
    uint64_t k = 0;
    for (int32_t row = row1; row <= row2; ++row) {
        // k is advanced in the loop header, so the continue for a cell without a number still
        // moves on to the next element.
        for (int32_t column = column1; column <= column2; ++column, ++k) {
            if (PollThrottleStep()) {
                FreeMatrixValue(&m);
                return nullptr;
            }
            double number = 0.0;
            ComplexNumber z{0.0, 0.0};
            bool isComplex = false;
            if (!ReadMatrixCell(sheet, column, row, number, allowComplex ? &z : nullptr, isComplex)) {
                if (otherCells != nullptr) ++*otherCells;
                // In a complex matrix both parts have to be written; the conversion loop below
                // covers only the elements before the first complex cell.
                if (m->kind == kComplexMatrixKind) ComplexElements(m)[k] = {kErrorValue, kErrorValue};
                continue;
            }
            // For the cells 1, empty and 2+3i the conversion happens at k = 2: element 1 gets a
            // missing imaginary part, then 2+3i is stored at element 2. It happens at most once
            // for a matrix.
            if (isComplex && m->kind != kComplexMatrixKind) {
                if (!MakeMatrixComplex(&m)) {
                    FreeMatrixValue(&m);
                    return nullptr;
                }
                // The missing values so far get a missing imaginary part.
                for (uint64_t i = 0; i < k; ++i)
                    if (ComplexElements(m)[i].re == kErrorValue) ComplexElements(m)[i].im = kErrorValue;
            }
            if (m->kind == kComplexMatrixKind)
                ComplexElements(m)[k] = isComplex ? z : ComplexNumber{number, 0.0};
            else
                RealElements(m)[k] = number;
        }
    }
    return m;
}

MatrixValue* MatrixFromCellRange(int32_t column1, int32_t row1, int32_t column2, int32_t row2)
{
    MatrixValue* m = ReadCellRectangle(column1, row1, column2, row2, true, nullptr);
    // If no real form is possible, the complex matrix is returned as it is.
    if (m != nullptr) TryMakeMatrixReal(&m);
    return m;
}

// Reads a whole call and pushes one result. The first operand, when it is a value, waits on the
// stack while the later arguments are evaluated and popped above it, so each of those must be
// popped before the first can be reached.
void EvalMatrixFunction(FormulaContext& context, uint8_t code, bool secondOperand,
                        int32_t integerCount)
{
    FormulaCodeReader& r = context.reader;
    // The maths error state keeps the first failure, so an old one would hide a failure recorded
    // during this call.
    ClearMathError();
    r.Byte();
    const MatrixOperand first = ReadOperand(context);
    MatrixValue* b = nullptr;
    MatrixFunctionArguments arguments;
    bool ok = context.Ok();
    if (ok && secondOperand) {
        ok = Expect(context, fc::kSeparator);
        if (ok) {
            const MatrixOperand second = ReadOperand(context);
            // Taken off the stack at once, which leaves the first operand on top again.
            b = TakeSecondOperand(context, second);
            ok = b != nullptr && context.Ok();
        }
    }
    // The limit of 2 guards arguments.integers whatever count the caller passes.
    for (int32_t i = 0; ok && i < integerCount && i < 2; ++i) {
        ok = Expect(context, fc::kSeparator);
        if (!ok) break;
        EvaluateExpression(context);
        arguments.integers[i] = PopInteger();
        arguments.integerCount = i + 1;
        ok = context.Ok();
    }
    const int32_t names = code == kEigen ? 1 : code == kSingularValues ? 2 : 0;
    // The names are optional. The loop ends at the allowed number, so one name too many is refused
    // by the closing bracket test.
    while (ok && arguments.nameCount < names && NextIs(context, fc::kSeparator)) {
        r.Byte();
        EvaluateExpression(context);
        double number = 0.0;
        MatrixValue* matrix = nullptr;
        ComplexNumber complex{0.0, 0.0};
        uint8_t kind = 0;
        // The text goes directly into its name slot. An argument of another kind is popped as
        // well, a matrix is released, and the kind test below then fails the call.
        PopValue(number, WideSpan(arguments.names[arguments.nameCount], kVmTextCapacity), matrix,
                 complex, kind);
        FreeMatrixValue(&matrix);
        ++arguments.nameCount;
        ok = context.Ok() && kind == kVmText;
    }
    if (ok) ok = Expect(context, fc::kCloseBracket);

    // The first operand: a value waits on the stack below everything read
    // since, all popped by now.
    MatrixValue* a = nullptr;
    double number = 0.0;
    ComplexNumber complex{0.0, 0.0};
    // Preset to matrix because a range does not pass through PopValue, which sets the kind
    // otherwise.
    uint8_t kind = kVmMatrix;
    // A value is popped even when ok is already false; otherwise it would stay on the stack below
    // the failure result.
    if (!first.isRange) {
        WCHAR text[kVmTextCapacity];
        PopValue(number, WideSpan(text, kVmTextCapacity), a, complex, kind);
    } else if (ok) {
        // The cells are read only once the whole call has proved well formed. Complex cells are
        // not accepted and become missing elements.
        a = ReadCellRectangle(first.column1, first.row1, first.column2, first.row2, false, nullptr);
        ok = a != nullptr;
    }
    if (!ok || !context.Ok()) {
        FreeMatrixValue(&a);
        FreeMatrixValue(&b);
        FailWithZero(context);
        return;
    }
    switch (kind) {
    case kVmNumber: ApplyToNumber(context, code, number); break;
    case kVmComplex: ApplyToComplex(context, code, complex); break;
    case kVmMatrix:
        // A nil matrix is the missing value, which no function here accepts as its operand.
        if (a == nullptr) FailWithZero(context);
        else ApplyMatrixFunction(context, code, &a, b, arguments);
        break;
    default: FailWithZero(context); break;
    }
    // The pointer was passed by address, so this frees whatever ApplyMatrixFunction left in it.
    FreeMatrixValue(&a);
    FreeMatrixValue(&b);
}

// Computes one function of a matrix operand and pushes its result or a failure. It receives the
// address of the operand's pointer because deleting a column or row works on the caller's matrix;
// the caller keeps ownership of both operands.
void ApplyMatrixFunction(FormulaContext& context, uint8_t code, MatrixValue** a,
                         const MatrixValue* b, const MatrixFunctionArguments& arguments)
{
    const MatrixValue* m = *a;
    // b is nil for functions without a second operand, so it is tested before its elements are
    // looked at.
    if (m == nullptr || (RefusesMissingElements(code) &&
                         (MatrixHasInvalidElement(m) || (b != nullptr && MatrixHasInvalidElement(b))))) {
        FailWithZero(context);
        return;
    }
    const bool complex = m->kind == kComplexMatrixKind;
    MatrixValue* result = nullptr;
    double x = 0.0;
    switch (code) {
    // PushMatrixResult takes result by reference, so it sees what the engine call writes,
    // whichever argument is evaluated first. The number results pass x by value and therefore need
    // the engine call in a statement of its own beforehand.
    case kInverse: PushMatrixResult(context, InvertMatrixValue(m, &result), result); return;
    case kNorm: {
        // A complex matrix fails here, as it does for the determinant and the rank, without the
        // engine being called.
        const bool ok = !complex && MatrixNorm(m, &x);
        PushNumberResult(context, ok, x);
        return;
    }
    case kTranspose: PushMatrixResult(context, TransposeMatrixValue(m, &result), result); return;
    case kDeterminant: {
        const bool ok = !complex && MatrixDeterminant(*a, &x);
        PushNumberResult(context, ok, x);
        return;
    }
    case kIndex: PushMatrixElement(context, arguments.integers[0], arguments.integers[1], m); return;
    case kColumnCount: PushInteger(m->cols); return;
    case kRowCount: PushInteger(m->rows); return;
    case kMaximum:
    case kMinimum:
    case kSum:
    case kSumOfSquares: ApplyReduction(context, code, m); return;
    case kEigen: ApplyEigen(context, m, arguments); return;
    case kKronecker:
        // The test for nil lets a direct caller leave b out; the call then fails without reaching
        // the engine.
        PushMatrixResult(context, b != nullptr && KroneckerMatrixValues(m, b, &result), result);
        return;
    case kRank: {
        const bool ok = !complex && MatrixRank(m, &x);
        PushNumberResult(context, ok, x);
        return;
    }
    case kSingularValues: ApplySingularValues(context, m, arguments); return;
    case kPseudoInverse: PushMatrixResult(context, PseudoInvertMatrixValue(m, &result), result); return;
    case kColumnMaxima: PushMatrixResult(context, ColumnMaxima(m, &result), result); return;
    case kColumnMinima: PushMatrixResult(context, ColumnMinima(m, &result), result); return;
    case kColumnSums: PushMatrixResult(context, ColumnSums(m, &result), result); return;
    case kColumnSumsOfSquares: PushMatrixResult(context, ColumnSumsOfSquares(m, &result), result); return;
    case kRowMaxima: PushMatrixResult(context, RowMaxima(m, &result), result); return;
    case kRowMinima: PushMatrixResult(context, RowMinima(m, &result), result); return;
    case kRowSums: PushMatrixResult(context, RowSums(m, &result), result); return;
    case kRowSumsOfSquares: PushMatrixResult(context, RowSumsOfSquares(m, &result), result); return;
    case kCrossProducts: PushMatrixResult(context, CrossProductMatrix(m, &result), result); return;
    case kTrace:
        if (complex) {
            ComplexNumber z{0.0, 0.0};
            const bool ok = ComplexMatrixTrace(m, &z);
            PushComplexResult(context, ok, z);
        } else {
            const bool ok = RealMatrixTrace(m, &x);
            PushNumberResult(context, ok, x);
        }
        return;
    case kDiagonal: {
        // Vectors and square matrices go to DiagonalMatrixValue; other shapes, such as 2 x 3, need
        // RectangularDiagonal.
        const bool vector = m->rows == 1 || m->cols == 1;
        const bool ok = vector || m->rows == m->cols ? DiagonalMatrixValue(m, &result)
                                                     : RectangularDiagonal(m, &result);
        PushMatrixResult(context, ok, result);
        return;
    }
    case kCovariance: PushMatrixResult(context, CovarianceMatrix(m, &result), result); return;
    case kCorrelation: PushMatrixResult(context, CorrelationMatrix(m, &result), result); return;
    case kHessenberg: PushMatrixResult(context, HessenbergMatrixValue(m, &result), result); return;
    case kSolve:
        PushMatrixResult(context, b != nullptr && SolveMatrixValues(m, b, &result), result);
        return;
    case kBalance: PushMatrixResult(context, BalanceMatrixValue(m, &result), result); return;
    case kDeleteColumn:
        // Deleting the only column leaves no matrix: the missing value.
        PushMatrixResult(context, DeleteMatrixColumn(a, arguments.integers[0], &result), result);
        return;
    case kDeleteRow:
        // Passes a and not m, since the deletion takes the address of the caller's pointer; m
        // should not be used after it.
        PushMatrixResult(context, DeleteMatrixRow(a, arguments.integers[0], &result), result);
        return;
    case kResample: ApplyResample(context, m); return;
    case kSubsample: ApplySubsample(context, m, arguments.integers[0]); return;
    default: FailWithZero(context); return;
    }
}

// The constructors are registered from here as well, so one call sets up both groups.
void RegisterMatrixFunctions()
{
    for (const MatrixFunctionEntry& entry : kMatrixFunctions)
        RegisterFormulaOperation(true, entry.opcode, OpMatrixFunction);
    RegisterMatrixConstructors();
}
