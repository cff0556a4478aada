/*
 * Runs elements through one accumulator that knows four reductions for both the real and the
 * complex kind. The whole-matrix routines check the kind and feed it everything column by column;
 * the row and column routines reset it before each line and store its state as one output element.
 * Its taken flag separates a real result from an untouched start value, and the success answers
 * come from it.
 */
#include "app/matrix/matrix_reductions.h"

#include "app/formula/checked_math.h"

namespace {

enum class Reduction { Sum, SumOfSquares, Maximum, Minimum };

// An extreme must beat its start value strictly, so a matrix holding nothing but minus the largest
// double has no maximum and answers false.
double RealStart(Reduction r)
{
    if (r == Reduction::Maximum) return -kErrorValue;
    if (r == Reduction::Minimum) return kErrorValue;
    return 0.0;
}

// One running reduction over elements taken one at a time.
class Reducer
{
public:
    // Keeps a bare pointer to the operand, which must outlive the reducer.
    Reducer(const MatrixValue* a, Reduction r) : a_(a), r_(r) { Reset(); }

    // Has to run before each new line, or the previous line's total and taken flag would carry
    // over.
    void Reset()
    {
        real_ = RealStart(r_);
        complex_ = ComplexNumber{0.0, 0.0};
        best_ = RealStart(r_);
        taken_ = false;
    }

    void Take(uint64_t k)
    {
        if (a_->kind == kComplexMatrixKind)
            TakeComplex(ComplexElements(a_)[k]);
        else
            TakeReal(RealElements(a_)[k]);
    }

    bool taken() const { return taken_; }
    double real() const { return real_; }
    const ComplexNumber& complex() const { return complex_; }

private:
    void TakeReal(double x)
    {
        // A NaN passes this test: it turns a sum into NaN, but fails both comparisons below, so an
        // extreme passes over it.
        if (x == kErrorValue) return;
        switch (r_) {
        case Reduction::Sum: real_ += x; break;
        case Reduction::SumOfSquares: real_ += x * x; break;
        case Reduction::Maximum:
            // Returns rather than breaks, so an element that changes nothing does not set the
            // taken flag.
            if (!(x > real_)) return;
            real_ = x;
            break;
        case Reduction::Minimum:
            if (!(x < real_)) return;
            real_ = x;
            break;
        }
        taken_ = true;
    }

    void TakeComplex(const ComplexNumber& z)
    {
        if (IsInvalidComplex(&z)) return;
        if (r_ == Reduction::Sum || r_ == Reduction::SumOfSquares) {
            ComplexNumber term = z;
            if (r_ == Reduction::SumOfSquares) MultiplyComplex(&z, &z, &term);
            // The running sum is operand and destination at once, so AddComplex has to allow that
            // overlap.
            AddComplex(&complex_, &term, &complex_);
            taken_ = true;
            return;
        }
        // Extremes compare squared moduli and keep the element itself. 3 + 4i and 5i both give 25,
        // and the strict comparison leaves whichever came first.
        const double m = CheckedSquare(z.re) + CheckedSquare(z.im);
        const bool better = r_ == Reduction::Maximum ? m > best_ : m < best_;
        if (!better) return;
        best_ = m;
        complex_ = z;
        taken_ = true;
    }

    const MatrixValue* a_;
    Reduction r_;
    // The kind of the operand decides which of real_ and complex_ is filled; the other keeps its
    // start value.
    double real_ = 0.0;
    ComplexNumber complex_{0.0, 0.0};
    // Squared modulus of the element in complex_, used by the complex extremes alone.
    double best_ = 0.0;
    bool taken_ = false;
};

// Every element, column by column, into one reducer.
void TakeAll(const MatrixValue* a, Reducer* reducer)
{
    // Storage is row by row, so a 2 x 3 value is visited at indices 0, 3, 1, 4, 2, 5.
    const uint64_t rows = static_cast<uint64_t>(a->rows), cols = static_cast<uint64_t>(a->cols);
    for (uint64_t j = 0; j < cols; ++j)
        for (uint64_t i = 0; i < rows; ++i) reducer->Take(i * cols + j);
}

bool ReduceReal(const MatrixValue* a, Reduction r, double* result)
{
    *result = RealStart(r);
    if (a == nullptr || a->kind != kRealMatrixKind) return false;
    Reducer reducer(a, r);
    TakeAll(a, &reducer);
    *result = reducer.real();
    return reducer.taken();
}

bool ReduceComplex(const MatrixValue* a, Reduction r, ComplexNumber* result)
{
    *result = ComplexNumber{0.0, 0.0};
    if (a == nullptr || a->kind != kComplexMatrixKind) return false;
    Reducer reducer(a, r);
    TakeAll(a, &reducer);
    *result = reducer.complex();
    return reducer.taken();
}

// One result element per column (byColumns) or per row.
bool ReduceLines(const MatrixValue* a, Reduction r, bool byColumns, MatrixValue** result)
{
    FreeMatrixValue(result);
    if (a == nullptr) return false;
    const bool complex = a->kind == kComplexMatrixKind;
    const int32_t outRows = byColumns ? 1 : a->rows, outCols = byColumns ? a->cols : 1;
    MatrixValue* out =
        complex ? NewZeroComplexMatrix(outRows, outCols) : NewZeroMatrix(outRows, outCols);
    // This false comes without a result, while the one at the end leaves a stored matrix for the
    // caller to free.
    if (out == nullptr) return false;
    const uint64_t rows = static_cast<uint64_t>(a->rows), cols = static_cast<uint64_t>(a->cols);
    const uint64_t lines = byColumns ? cols : rows, length = byColumns ? rows : cols;
    // Row sums keep their 0 for a row without values; the rest mark it missing.
    const bool keepEmpty = !byColumns && r == Reduction::Sum;
    Reducer reducer(a, r);
    bool any = false;
    for (uint64_t line = 0; line < lines; ++line) {
        reducer.Reset();
        // In a 2 x 3 value, column 1 reads indices 1 and 4, and row 1 reads 3, 4 and 5.
        for (uint64_t t = 0; t < length; ++t)
            reducer.Take(byColumns ? t * cols + line : line * cols + t);
        // Storing and succeeding are separate: row sums of a matrix with every element missing
        // give a column of zeros, yet the answer is false because no line took an element.
        const bool store = reducer.taken() || keepEmpty;
        any = any || reducer.taken();
        if (complex)
            ComplexElements(out)[line] =
                store ? reducer.complex() : ComplexNumber{kErrorValue, kErrorValue};
        else
            RealElements(out)[line] = store ? reducer.real() : kErrorValue;
    }
    *result = out;
    return any;
}

} // namespace

bool MatrixSum(const MatrixValue* a, double* result)
{
    return ReduceReal(a, Reduction::Sum, result);
}
bool MatrixSumOfSquares(const MatrixValue* a, double* result)
{
    return ReduceReal(a, Reduction::SumOfSquares, result);
}
bool MatrixMaximum(const MatrixValue* a, double* result)
{
    return ReduceReal(a, Reduction::Maximum, result);
}
bool MatrixMinimum(const MatrixValue* a, double* result)
{
    return ReduceReal(a, Reduction::Minimum, result);
}
bool ComplexMatrixSum(const MatrixValue* a, ComplexNumber* result)
{
    return ReduceComplex(a, Reduction::Sum, result);
}
bool ComplexMatrixSumOfSquares(const MatrixValue* a, ComplexNumber* result)
{
    return ReduceComplex(a, Reduction::SumOfSquares, result);
}
bool ComplexMatrixMaximum(const MatrixValue* a, ComplexNumber* result)
{
    return ReduceComplex(a, Reduction::Maximum, result);
}
bool ComplexMatrixMinimum(const MatrixValue* a, ComplexNumber* result)
{
    return ReduceComplex(a, Reduction::Minimum, result);
}

// The column routines pass true, giving one result element per column; the row routines below pass
// false.
bool ColumnSums(const MatrixValue* a, MatrixValue** result)
{
    return ReduceLines(a, Reduction::Sum, true, result);
}
bool ColumnSumsOfSquares(const MatrixValue* a, MatrixValue** result)
{
    return ReduceLines(a, Reduction::SumOfSquares, true, result);
}
bool ColumnMaxima(const MatrixValue* a, MatrixValue** result)
{
    return ReduceLines(a, Reduction::Maximum, true, result);
}
bool ColumnMinima(const MatrixValue* a, MatrixValue** result)
{
    return ReduceLines(a, Reduction::Minimum, true, result);
}
bool RowSums(const MatrixValue* a, MatrixValue** result)
{
    return ReduceLines(a, Reduction::Sum, false, result);
}
// Unlike RowSums, a row without a usable element gets the missing marker here, not 0.
bool RowSumsOfSquares(const MatrixValue* a, MatrixValue** result)
{
    return ReduceLines(a, Reduction::SumOfSquares, false, result);
}
bool RowMaxima(const MatrixValue* a, MatrixValue** result)
{
    return ReduceLines(a, Reduction::Maximum, false, result);
}
bool RowMinima(const MatrixValue* a, MatrixValue** result)
{
    return ReduceLines(a, Reduction::Minimum, false, result);
}
