/*
 * Allocates dense matrices and vectors with their highest indices stored just ahead of element 0,
 * and copies, clears and fills them through views. The constructors hand out the address past the
 * header, so a pointer from them must go back to the free routine of its own shape, which steps
 * back over that header to find the block. The view routines never read the header and rely on the
 * bounds passed in, so they also work on elements laid out with another stride. They check neither
 * pointers nor bounds.
 */
#include "app/matrix/matrix_storage.h"

#include <cstring>

#include "app/formula/random_numbers.h"
#include "support/memory.h"

namespace {

constexpr uint64_t kAllocationLimit = uint64_t{1} << 31;

// Takes a block of the given size and writes the header words; nil when the
// size is beyond the allocator or memory runs out.
uint64_t* NewBlock(uint64_t bytes)
{
    // Tested first because the cast to int32_t below keeps the value only for sizes under 2^31.
    if (!IsAllocatableBlockSize(bytes)) return nullptr;
    void* block = nullptr;
    return static_cast<uint64_t*>(ALLOCATE(&block, static_cast<int32_t>(bytes)));
}

void FreeBlock(void* start)
{
    DEALLOCATE(&start, 0);
}

} // namespace

uint64_t RealMatrixBlockBytes(uint32_t rows, uint32_t cols)
{
    // Two header words take 16 bytes, and the spare row and column add one to each count: 2 x 3
    // gives 16 + 3 * 4 * 8 = 112.
    return 16 + (uint64_t{rows} + 1) * (uint64_t{cols} + 1) * 8;
}

uint64_t ComplexMatrixBlockBytes(uint32_t rows, uint32_t cols)
{
    return 16 + (uint64_t{rows} + 1) * (uint64_t{cols} + 1) * 16;
}

uint64_t RealVectorBlockBytes(uint32_t n)
{
    // One header word and n + 1 elements: n = 3 gives 8 * 3 + 16 = 40, which is 8 + 4 * 8.
    return 8 * uint64_t{n} + 16;
}

uint64_t ComplexVectorBlockBytes(uint32_t n)
{
    return 16 * (uint64_t{n} + 1) + 8;
}

bool IsAllocatableBlockSize(uint64_t bytes)
{
    return bytes < kAllocationLimit;
}

uint64_t MatrixHighRow(const void* elements)
{
    // The highest row is the word next to element 0 and the highest column the one before it,
    // matching block[1] and block[0] in the constructors.
    return static_cast<const uint64_t*>(elements)[-1];
}

uint64_t MatrixHighColumn(const void* elements)
{
    return static_cast<const uint64_t*>(elements)[-2];
}

uint64_t VectorHighIndex(const void* elements)
{
    return static_cast<const uint64_t*>(elements)[-1];
}

double* NewRealMatrix(uint32_t rows, uint32_t cols)
{
    uint64_t* block = NewBlock(RealMatrixBlockBytes(rows, cols));
    if (block == nullptr) return nullptr;
    // Only the header is written here; the elements stay as ALLOCATE left them, so a caller must
    // fill them before reading.
    block[0] = cols;
    block[1] = rows;
    return reinterpret_cast<double*>(block + 2);
}

ComplexNumber* NewComplexMatrix(uint32_t rows, uint32_t cols)
{
    uint64_t* block = NewBlock(ComplexMatrixBlockBytes(rows, cols));
    if (block == nullptr) return nullptr;
    block[0] = cols;
    block[1] = rows;
    return reinterpret_cast<ComplexNumber*>(block + 2);
}

void FreeRealMatrix(double** matrix, uint32_t, uint32_t)
{
    if (*matrix == nullptr) return;
    FreeBlock(reinterpret_cast<uint64_t*>(*matrix) - 2);
    *matrix = nullptr;
}

void FreeComplexMatrix(ComplexNumber** matrix, uint32_t, uint32_t)
{
    if (*matrix == nullptr) return;
    FreeBlock(reinterpret_cast<uint64_t*>(*matrix) - 2);
    *matrix = nullptr;
}

double* NewRealVector(uint32_t n)
{
    uint64_t* block = NewBlock(RealVectorBlockBytes(n));
    if (block == nullptr) return nullptr;
    block[0] = n;
    return reinterpret_cast<double*>(block + 1);
}

ComplexNumber* NewComplexVector(uint32_t n)
{
    uint64_t* block = NewBlock(ComplexVectorBlockBytes(n));
    if (block == nullptr) return nullptr;
    block[0] = n;
    return reinterpret_cast<ComplexNumber*>(block + 1);
}

void FreeRealVector(double** vector)
{
    if (*vector == nullptr) return;
    // A vector has one header word, so the step back is one word here and two for a matrix.
    FreeBlock(reinterpret_cast<uint64_t*>(*vector) - 1);
    *vector = nullptr;
}

void FreeComplexVector(ComplexNumber** vector)
{
    if (*vector == nullptr) return;
    FreeBlock(reinterpret_cast<uint64_t*>(*vector) - 1);
    *vector = nullptr;
}

void CopyRealMatrix(const double* source, uint64_t, uint64_t sourceHc, uint32_t rows,
                    uint32_t cols, double* destination, uint64_t, uint64_t destinationHc)
{
    // Each side uses its own stride: with sourceHc = 3 and destinationHc = 2, element (1, 2) moves
    // from index 1 * 4 + 2 = 6 to 1 * 3 + 2 = 5.
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j)
            destination[i * (destinationHc + 1) + j] = source[i * (sourceHc + 1) + j];
}

void CopyComplexMatrix(const ComplexNumber* source, uint64_t, uint64_t sourceHc, uint32_t rows,
                       uint32_t cols, ComplexNumber* destination, uint64_t,
                       uint64_t destinationHc)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j)
            destination[i * (destinationHc + 1) + j] = source[i * (sourceHc + 1) + j];
}

void ZeroRealMatrix(double* a, uint64_t, uint64_t hc, uint32_t rows, uint32_t cols)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j) a[i * (hc + 1) + j] = 0.0;
}

void ZeroComplexMatrix(ComplexNumber* a, uint64_t, uint64_t hc, uint32_t rows, uint32_t cols)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j) std::memset(&a[i * (hc + 1) + j], 0, sizeof(ComplexNumber));
}

void SetRealIdentity(double* a, uint64_t hr, uint64_t hc, uint32_t n)
{
    ZeroRealMatrix(a, hr, hc, n, n);
    // Diagonal elements lie one stride plus one apart: with hc = 3 the ones land at 0, 5, 10.
    for (uint64_t i = 0; i < n; ++i) a[i * (hc + 1) + i] = 1.0;
}

void SetComplexIdentity(ComplexNumber* a, uint64_t hr, uint64_t hc, uint32_t n)
{
    ZeroComplexMatrix(a, hr, hc, n, n);
    for (uint64_t i = 0; i < n; ++i) a[i * (hc + 1) + i] = ComplexNumber{1.0, 0.0};
}

void FillRealMatrixRandom(double* a, uint64_t, uint64_t hc, uint32_t rows, uint32_t cols)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j) a[i * (hc + 1) + j] = RandomUniform();
}

void FillComplexMatrixRandom(ComplexNumber* a, uint64_t, uint64_t hc, uint32_t rows,
                             uint32_t cols)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j) {
            // Each element uses up two random numbers, so changing the loop order or swapping
            // these draws gives another matrix from the same generator state.
            const double re = RandomUniform();
            const double im = RandomUniform();
            a[i * (hc + 1) + j] = ComplexNumber{re, im};
        }
}
