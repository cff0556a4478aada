// Matrix values: the real or complex matrices that formulas and scripts
// hold, each recorded in one module-wide list of live values from its
// constructor until FreeMatrixValue releases it.
//
// A value's element block is a matrix block whose highest indices are
// rows - 1 and cols - 1: exactly rows x cols elements, row by row, with no
// spare row or column, so the block is handed to the dense routines as a
// view unchanged. Values never share element blocks.
//
// Every value and work block obeys one size rule, computed in 64 bits before
// anything is allocated: each dimension at least 1 (0 is allowed for
// NewComplexMatrixValue alone), and a block of 16 + rows * cols * element
// size bytes below 2^31, the limit of the allocator. A value that breaks it
// is refused with nil or false and nothing written.
//
// A "reference" is the address of the caller's pointer variable, which the
// routine reads and may replace or clear. Not re-entrant: the list is not
// locked, and all calls come from the user-interface thread.
#pragma once

#include <cstdint>

#include "app/matrix/complex_number.h"

constexpr uint8_t kRealMatrixKind = 0;
constexpr uint8_t kComplexMatrixKind = 1;

struct MatrixValue {
    int32_t rows;
    int32_t cols;
    uint8_t kind;      // kRealMatrixKind: f64 elements; kComplexMatrixKind: ComplexNumber
    void* elements;    // element (0, 0) of the block; element (i, j) is number i * cols + j
    MatrixValue* next; // the next older live value
};

inline double* RealElements(const MatrixValue* m)
{
    return static_cast<double*>(m->elements);
}
inline ComplexNumber* ComplexElements(const MatrixValue* m)
{
    return static_cast<ComplexNumber*>(m->elements);
}
inline uint64_t ElementCount(const MatrixValue* m)
{
    return static_cast<uint64_t>(m->rows) * static_cast<uint64_t>(m->cols);
}
// The highest row and column indices of the value's block, as the dense
// routines take them (a value has at least one row and column there).
inline uint64_t HighRow(const MatrixValue* m)
{
    return static_cast<uint64_t>(m->rows) - 1;
}
inline uint64_t HighColumn(const MatrixValue* m)
{
    return static_cast<uint64_t>(m->cols) - 1;
}
// Element number k read as a complex number: a real one as (x, 0).
inline ComplexNumber ElementAsComplex(const MatrixValue* m, uint64_t k)
{
    if (m->kind == kComplexMatrixKind) return ComplexElements(m)[k];
    return ComplexNumber{RealElements(m)[k], 0.0};
}

// The byte count of a value's element block, header included; in 64 bits,
// so that no size wraps. Negative dimensions give -1; a count beyond 64
// bits, or a dimension beyond 32, gives INT64_MAX.
int64_t MatrixValueBlockBytes(int64_t rows, int64_t cols, uint8_t kind);
// The size rule for values and work blocks of the matrix values: both
// dimensions at least 1 and the block below 2^31 bytes.
bool IsMatrixValueSizeAllowed(int64_t rows, int64_t cols, uint8_t kind);

// Every element = value; nil when a dimension is below 1, the block is too
// large or memory runs out (the list is then unchanged).
MatrixValue* NewRealMatrixValue(int32_t rows, int32_t cols, double value);
// As above with complex elements; a dimension of 0 gives a value without
// elements (a block of the header alone), linked in like any other.
MatrixValue* NewComplexMatrixValue(int32_t rows, int32_t cols, const ComplexNumber* value);
MatrixValue* NewZeroMatrix(int32_t rows, int32_t cols);
MatrixValue* NewZeroComplexMatrix(int32_t rows, int32_t cols);
// Releases the value when it is in the list; always clears the reference,
// so freeing a value a second time through another reference is harmless.
void FreeMatrixValue(MatrixValue** value);
void FreeAllMatrixValues();
// The number of values in the list.
uint32_t CountLiveMatrixValues();

// Frees what the destination held, then makes it a new copy of the source;
// false (destination nil) when the source is nil or memory runs out. The
// source must not be the value the destination refers to.
bool CopyMatrixValue(MatrixValue** destination, const MatrixValue* source);
// A real value becomes complex in place (element x becomes x + 0i); a
// complex one is left alone. False when the reference holds nil or the new
// block cannot be had: the value then stays real and unchanged.
bool MakeMatrixComplex(MatrixValue** value);
// True when the value is real afterwards. A complex value becomes real when
// no valid element has an imaginary part above 1e-15 in magnitude; invalid
// elements get the error value as their real part on the way (also when
// the value then stays complex).
bool TryMakeMatrixReal(MatrixValue** value);
// 0-based indices; false for nil, a complex value or an index out of range.
bool SetMatrixValueElement(MatrixValue** value, int32_t row, int32_t col, double x);
bool GetMatrixValueElement(MatrixValue** value, int32_t row, int32_t col, double* x);
// True for nil and at the first invalid element.
bool MatrixHasInvalidElement(const MatrixValue* value);
// The same size and every element almost equal (four units in the last
// place); a real element matches a complex one whose imaginary part is at
// most 2.2204460494e-16 in magnitude.
bool MatrixValuesEqual(const MatrixValue* a, const MatrixValue* b);
