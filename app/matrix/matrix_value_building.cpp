/*
 * Makes matrix values of a given pattern and changes the shape of existing ones. Deleting and
 * joining each have one routine for rows and columns, steered by a flag, which visits elements row
 * by row and writes them one after another into a new block. Filling, clearing and setting the
 * identity instead keep the caller's record and first turn its block into a real one through
 * MakeRealBlock.
 */
#include "app/matrix/matrix_value_building.h"

#include "app/base/memory_fill.h"
#include "app/matrix/matrix_storage.h"

namespace {

MatrixValue* NewValueOfKind(uint8_t kind, int32_t rows, int32_t cols)
{
    return kind == kComplexMatrixKind ? NewZeroComplexMatrix(rows, cols)
                                      : NewZeroMatrix(rows, cols);
}

// The real branch reads the source as real too, so a complex source needs a complex target.
// Callers ensure this by giving the target the source's kind, or the complex kind when either
// joined piece is complex.
void CopyElement(const MatrixValue* from, uint64_t k, MatrixValue* to, uint64_t t)
{
    if (to->kind == kComplexMatrixKind)
        ComplexElements(to)[t] = ElementAsComplex(from, k);
    else
        RealElements(to)[t] = RealElements(from)[k];
}

// The source without its row (byRows) or column k, counted from 1.
bool DeleteLine(MatrixValue** source, int32_t k, MatrixValue** result, bool byRows)
{
    // This happens before the source is read, so source and result must not refer to the same
    // value.
    FreeMatrixValue(result);
    MatrixValue* s = *source;
    if (s == nullptr) return false;
    const int32_t lines = byRows ? s->rows : s->cols;
    if (k <= 0 || k > lines) return false;
    // Removing the sole line would leave a value with no rows or no columns. The source is freed
    // instead, and true with a nil result stands for the empty matrix.
    if (lines == 1) {
        FreeMatrixValue(source);
        return true;
    }
    MatrixValue* r = byRows ? NewValueOfKind(s->kind, s->rows - 1, s->cols)
                            : NewValueOfKind(s->kind, s->rows, s->cols - 1);
    if (r == nullptr) return false;
    const int64_t skip = k - 1;
    uint64_t t = 0;
    for (int64_t i = 0; i < s->rows; ++i)
        for (int64_t j = 0; j < s->cols; ++j) {
            // The target index t moves on only for kept elements, which closes the gap. Deleting
            // column 2 of a 2 x 3 value gives skip = 1, and elements 0, 2, 3, 5 land at 0, 1, 2,
            // 3.
            if ((byRows ? i : j) == skip) continue;
            CopyElement(s, static_cast<uint64_t>(i * s->cols + j), r, t++);
        }
    *result = r;
    return true;
}

// a then b, side by side or (byRows) stacked.
bool AppendPiece(MatrixValue** a, const MatrixValue* b, bool byRows)
{
    if (*a == nullptr) return CopyMatrixValue(a, b);
    if (b == nullptr) return false;
    const MatrixValue* first = *a;
    if (byRows ? first->cols != b->cols : first->rows != b->rows) return false;
    // The sums are formed in 64 bits because two 32-bit counts could overflow; they are narrowed
    // only after the size check has passed.
    const int64_t rows = byRows ? int64_t{first->rows} + b->rows : first->rows;
    const int64_t cols = byRows ? first->cols : int64_t{first->cols} + b->cols;
    const uint8_t kind = first->kind == kComplexMatrixKind || b->kind == kComplexMatrixKind
                             ? kComplexMatrixKind
                             : kRealMatrixKind;
    if (!IsMatrixValueSizeAllowed(rows, cols, kind)) return false;
    MatrixValue* joined =
        NewValueOfKind(kind, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
    if (joined == nullptr) return false;
    uint64_t t = 0;
    for (int64_t i = 0; i < rows; ++i)
        for (int64_t j = 0; j < cols; ++j) {
            // Joining a 2 x 2 and a 2 x 1 value by columns takes j = 0, 1 from the first and j = 2
            // from b at index i * 1 + 2 - 2 = i. Stacking subtracts the first piece's rows from i
            // instead.
            const bool inFirst = byRows ? i < first->rows : j < first->cols;
            if (inFirst)
                CopyElement(first, static_cast<uint64_t>(i * first->cols + j), joined, t++);
            else if (byRows)
                CopyElement(b, static_cast<uint64_t>((i - first->rows) * b->cols + j), joined, t++);
            else
                CopyElement(b, static_cast<uint64_t>(i * b->cols + j - first->cols), joined, t++);
        }
    // The old value is freed only once the joined one is complete, so each earlier failure leaves
    // a as it was.
    FreeMatrixValue(a);
    *a = joined;
    return true;
}

// A complex value becomes real without keeping its numbers.
bool MakeRealBlock(MatrixValue* m)
{
    if (m->kind == kRealMatrixKind) return true;
    MatrixValue* fresh = NewZeroMatrix(m->rows, m->cols);
    if (fresh == nullptr) return false;
    // Exchange the blocks so that the caller's record keeps its place in
    // the list and the complex block leaves with the helper record.
    void* complexBlock = m->elements;
    m->elements = fresh->elements;
    // The kinds change along with the blocks, so that each record describes the block it holds
    // when the helper is freed.
    m->kind = kRealMatrixKind;
    fresh->elements = complexBlock;
    fresh->kind = kComplexMatrixKind;
    FreeMatrixValue(&fresh);
    return true;
}

} // namespace

bool DeleteMatrixColumn(MatrixValue** source, int32_t k, MatrixValue** result)
{
    return DeleteLine(source, k, result, false);
}

bool DeleteMatrixRow(MatrixValue** source, int32_t k, MatrixValue** result)
{
    return DeleteLine(source, k, result, true);
}

bool AppendMatrixColumns(MatrixValue** a, const MatrixValue* b)
{
    return AppendPiece(a, b, false);
}

bool AppendMatrixRows(MatrixValue** a, const MatrixValue* b)
{
    return AppendPiece(a, b, true);
}

MatrixValue* NewRandomMatrix(int32_t rows, int32_t cols)
{
    MatrixValue* m = NewZeroMatrix(rows, cols);
    if (m == nullptr) return nullptr;
    FillRealMatrixRandom(RealElements(m), HighRow(m), HighColumn(m), static_cast<uint32_t>(rows),
                         static_cast<uint32_t>(cols));
    return m;
}

bool FillMatrixValue(MatrixValue** value, double x)
{
    MatrixValue* m = *value;
    if (m == nullptr || !MakeRealBlock(m)) return false;
    // The element pointer must be fetched after MakeRealBlock, which may have replaced the block.
    double* e = RealElements(m);
    for (uint64_t k = 0, n = ElementCount(m); k < n; ++k) e[k] = x;
    return true;
}

bool ClearMatrixValue(MatrixValue** value)
{
    MatrixValue* m = *value;
    if (m == nullptr || !MakeRealBlock(m)) return false;
    // Below 2^31 bytes by the size rule.
    ZeroBytes(m->elements, static_cast<uint32_t>(ElementCount(m) * sizeof(double)));
    return true;
}

bool SetIdentityMatrixValue(MatrixValue** value)
{
    MatrixValue* m = *value;
    // The shape is tested before clearing, so a non-square value keeps its numbers. After
    // clearing, only the diagonal needs writing: for n = 3, elements 0, 4 and 8.
    if (m == nullptr || m->rows != m->cols || !ClearMatrixValue(value)) return false;
    double* e = RealElements(m);
    for (uint64_t i = 0, n = static_cast<uint64_t>(m->rows); i < n; ++i) e[i * n + i] = 1.0;
    return true;
}

bool DiagonalMatrixValue(const MatrixValue* a, MatrixValue** result)
{
    FreeMatrixValue(result);
    if (a == nullptr) return false;
    const int32_t r = a->rows;
    const int32_t c = a->cols;
    const uint64_t cols = static_cast<uint64_t>(c);
    MatrixValue* d = nullptr;
    // A 1 x 1 value is both square and a single row; it is handled here and gives a 1 x 1 value.
    if (r == c) {
        d = NewValueOfKind(a->kind, r, 1);
        if (d == nullptr) return false;
        for (uint64_t i = 0; i < static_cast<uint64_t>(r); ++i) CopyElement(a, i * cols + i, d, i);
    } else if (r == 1 || c == 1) {
        const int32_t n = r == 1 ? c : r;
        d = NewValueOfKind(a->kind, n, n);
        if (d == nullptr) return false;
        // A row of three puts its elements at 0, 4 and 8; the rest stay zero from the allocation.
        for (uint64_t i = 0; i < static_cast<uint64_t>(n); ++i)
            CopyElement(a, i, d, i * static_cast<uint64_t>(n) + i);
    } else {
        return false;
    }
    *result = d;
    return true;
}
