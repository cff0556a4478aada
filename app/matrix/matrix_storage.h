// The storage of every dense real or complex matrix and vector.
//
// A matrix block holds its highest column index and highest row index (u64
// each, in that order) in front of its elements, which run row by row; the
// matrix is held as the address of element (0, 0). A routine receives a
// matrix as a view: that address and the two high bounds (the row stride is
// the highest column index + 1), with the rows and columns it works on
// passed apart. A vector block holds its highest index before element 0.
//
// Sizes are computed in 64 bits; a block of 2^31 bytes or more is beyond
// the allocator and refused with nil, nothing written. Counts of 0 are no
// fault: the loops run zero times.
#pragma once

#include <cstdint>

#include "app/matrix/complex_number.h"

// Byte sizes of the blocks the constructors ask for, header included.
uint64_t RealMatrixBlockBytes(uint32_t rows, uint32_t cols);
uint64_t ComplexMatrixBlockBytes(uint32_t rows, uint32_t cols);
uint64_t RealVectorBlockBytes(uint32_t n);
uint64_t ComplexVectorBlockBytes(uint32_t n);
// Whether the allocator can give a block of this many bytes.
bool IsAllocatableBlockSize(uint64_t bytes);

// The two header words of a matrix block, read from its element address.
uint64_t MatrixHighRow(const void* elements);
uint64_t MatrixHighColumn(const void* elements);
uint64_t VectorHighIndex(const void* elements);

// hr = rows and hc = cols: one spare row and one spare column.
double* NewRealMatrix(uint32_t rows, uint32_t cols);
ComplexNumber* NewComplexMatrix(uint32_t rows, uint32_t cols);
// The count arguments are not used: the size comes from the header words.
void FreeRealMatrix(double** matrix, uint32_t rows, uint32_t cols);
void FreeComplexMatrix(ComplexNumber** matrix, uint32_t rows, uint32_t cols);
// Highest index n: elements 0 .. n.
double* NewRealVector(uint32_t n);
ComplexNumber* NewComplexVector(uint32_t n);
void FreeRealVector(double** vector);
void FreeComplexVector(ComplexNumber** vector);

void CopyRealMatrix(const double* source, uint64_t sourceHr, uint64_t sourceHc, uint32_t rows,
                    uint32_t cols, double* destination, uint64_t destinationHr,
                    uint64_t destinationHc);
void CopyComplexMatrix(const ComplexNumber* source, uint64_t sourceHr, uint64_t sourceHc,
                       uint32_t rows, uint32_t cols, ComplexNumber* destination,
                       uint64_t destinationHr, uint64_t destinationHc);
void ZeroRealMatrix(double* a, uint64_t hr, uint64_t hc, uint32_t rows, uint32_t cols);
void ZeroComplexMatrix(ComplexNumber* a, uint64_t hr, uint64_t hc, uint32_t rows, uint32_t cols);
void SetRealIdentity(double* a, uint64_t hr, uint64_t hc, uint32_t n);
void SetComplexIdentity(ComplexNumber* a, uint64_t hr, uint64_t hc, uint32_t n);
// Rows outer, columns inner; a complex element draws its real part first.
void FillRealMatrixRandom(double* a, uint64_t hr, uint64_t hc, uint32_t rows, uint32_t cols);
void FillComplexMatrixRandom(ComplexNumber* a, uint64_t hr, uint64_t hc, uint32_t rows,
                             uint32_t cols);
