/*
 * Creates, converts, compares and releases matrix values, which are all threaded on one singly
 * linked list. A constructor checks the size, allocates the record and its element block, and
 * links the record in only when both exist; FreeMatrixValue reverses this, unlinking before it
 * releases. Conversions between real and complex keep the record and swap only its block, so every
 * pointer to the value sees the new kind. Code that reads elements must therefore look at the kind
 * again after a conversion and must not keep an old element pointer.
 */
#include "app/matrix/matrix_value.h"

#include <cmath>
#include <cstdint>

#include "app/base/memory_fill.h"
#include "app/formula/checked_math.h"
#include "support/memory.h"

namespace {

// The head of the list of live values, newest first.
MatrixValue* MatrixValueListHead = nullptr;

constexpr int64_t kAllocationLimit = int64_t{1} << 31;
// The two u64 words that hold the highest column and row index.
constexpr int64_t kHeaderBytes = 16;
// Imaginary parts that TryMakeMatrixReal may drop.
constexpr double kDroppableImaginary = 1e-15;
// The bound on imaginary parts when a real value meets a complex one: the
// double nearest to 2.2204460494e-16, a little above the double epsilon.
constexpr double kMixedImaginaryBound = 2.2204460494e-16;

int64_t ElementBytes(uint8_t kind)
{
    return kind == kComplexMatrixKind ? 16 : 8;
}

// A block for rows x cols elements of the kind with its two header words
// (highest column index, then highest row index); dimensions of 0 are
// accepted here, the constructors decide whether they may occur. Nil when
// the block breaks the size limit or memory runs out.
void* NewElementBlock(int64_t rows, int64_t cols, uint8_t kind)
{
    const int64_t bytes = MatrixValueBlockBytes(rows, cols, kind);
    // Catches both special answers of MatrixValueBlockBytes, -1 and INT64_MAX, before the size is
    // narrowed to 32 bits.
    if (bytes < 0 || bytes >= kAllocationLimit) return nullptr;
    void* block = nullptr;
    if (ALLOCATE(&block, static_cast<int32_t>(bytes)) == nullptr) return nullptr;
    uint64_t* header = static_cast<uint64_t*>(block);
    // With 0 columns this wraps to the largest u64, and the stride, highest column + 1, wraps back
    // to 0.
    header[0] = static_cast<uint64_t>(cols - 1);
    header[1] = static_cast<uint64_t>(rows - 1);
    return header + 2;
}

void FreeElementBlock(void** elements)
{
    if (*elements == nullptr) return;
    void* block = static_cast<uint64_t*>(*elements) - 2;
    DEALLOCATE(&block, 0);
    *elements = nullptr;
}

// Replaces the value's block by a new one of the kind; false, the value
// unchanged, when it cannot be had. The caller fills the new block from the
// old one, which it receives and must release.
bool SwapElementBlock(MatrixValue* m, uint8_t kind, void** old)
{
    // The new block is taken before the value is touched, so a failed allocation leaves it whole.
    void* fresh = NewElementBlock(m->rows, m->cols, kind);
    if (fresh == nullptr) return false;
    *old = m->elements;
    // Elements and kind change together, because RealElements and ComplexElements cast the pointer
    // without checking the kind.
    m->elements = fresh;
    m->kind = kind;
    return true;
}

MatrixValue* NewLinkedValue(int32_t rows, int32_t cols, uint8_t kind)
{
    MatrixValue* m = nullptr;
    if (Allocate(m, static_cast<int32_t>(sizeof(MatrixValue))) == nullptr) return nullptr;
    m->rows = rows;
    m->cols = cols;
    m->kind = kind;
    m->next = MatrixValueListHead;
    m->elements = NewElementBlock(rows, cols, kind);
    // The list head has not moved yet, so dropping the record is enough to undo everything.
    if (m->elements == nullptr) {
        Deallocate(m);
        return nullptr;
    }
    MatrixValueListHead = m;
    return m;
}

// Does not touch the list: the caller must unlink the value first, or the list would keep a
// dangling pointer.
void ReleaseValue(MatrixValue* m)
{
    FreeElementBlock(&m->elements);
    Deallocate(m);
}

} // namespace

int64_t MatrixValueBlockBytes(int64_t rows, int64_t cols, uint8_t kind)
{
    if (rows < 0 || cols < 0) return -1;
    if (rows > INT32_MAX || cols > INT32_MAX) return INT64_MAX;
    // Dimensions of 32 bits keep the product below 2^62; only the bytes of
    // an element can take the count past 64 bits.
    const int64_t count = rows * cols;
    // Dividing the limit avoids overflow in the test itself: two dimensions of 2^31 - 1 give
    // nearly 2^62 elements, and 16 bytes for each would pass 2^63.
    if (count > (INT64_MAX - kHeaderBytes) / ElementBytes(kind)) return INT64_MAX;
    return kHeaderBytes + count * ElementBytes(kind);
}

bool IsMatrixValueSizeAllowed(int64_t rows, int64_t cols, uint8_t kind)
{
    if (rows < 1 || cols < 1) return false;
    // The largest real value allowed has 268435453 elements, 16 + 8 * 268435453 = 2147483640
    // bytes; one more reaches 2^31 and is refused.
    return MatrixValueBlockBytes(rows, cols, kind) < kAllocationLimit;
}

MatrixValue* NewRealMatrixValue(int32_t rows, int32_t cols, double value)
{
    // Needed in addition to the check in NewElementBlock, which would let a dimension of 0
    // through.
    if (!IsMatrixValueSizeAllowed(rows, cols, kRealMatrixKind)) return nullptr;
    MatrixValue* m = NewLinkedValue(rows, cols, kRealMatrixKind);
    if (m == nullptr) return nullptr;
    double* e = RealElements(m);
    for (uint64_t k = 0, n = ElementCount(m); k < n; ++k) e[k] = value;
    return m;
}

MatrixValue* NewComplexMatrixValue(int32_t rows, int32_t cols, const ComplexNumber* value)
{
    if (rows < 0 || cols < 0) return nullptr;
    // The size rule refuses a dimension of 0, so it is applied only when both are positive; a 0 x
    // 5 value gets a 16-byte block.
    if (rows > 0 && cols > 0 && !IsMatrixValueSizeAllowed(rows, cols, kComplexMatrixKind))
        return nullptr;
    MatrixValue* m = NewLinkedValue(rows, cols, kComplexMatrixKind);
    if (m == nullptr) return nullptr;
    ComplexNumber* e = ComplexElements(m);
    for (uint64_t k = 0, n = ElementCount(m); k < n; ++k) e[k] = *value;
    return m;
}

MatrixValue* NewZeroMatrix(int32_t rows, int32_t cols)
{
    return NewRealMatrixValue(rows, cols, 0.0);
}

MatrixValue* NewZeroComplexMatrix(int32_t rows, int32_t cols)
{
    ComplexNumber zero;
    return NewComplexMatrixValue(rows, cols, MakeComplex(0.0, 0.0, &zero));
}

void FreeMatrixValue(MatrixValue** value)
{
    if (*value == nullptr) return;
    MatrixValue* previous = nullptr;
    // Searches by address alone, so *value is not dereferenced unless it is found in the list. The
    // cost grows with the number of live values.
    for (MatrixValue* m = MatrixValueListHead; m != nullptr; previous = m, m = m->next) {
        if (m != *value) continue;
        if (previous == nullptr)
            MatrixValueListHead = m->next;
        else
            previous->next = m->next;
        ReleaseValue(m);
        break;
    }
    *value = nullptr;
}

void FreeAllMatrixValues()
{
    while (MatrixValueListHead != nullptr) {
        // Read before the release, since the record is gone afterwards. Pointers that callers
        // still hold are not cleared here.
        MatrixValue* next = MatrixValueListHead->next;
        ReleaseValue(MatrixValueListHead);
        MatrixValueListHead = next;
    }
}

uint32_t CountLiveMatrixValues()
{
    uint32_t count = 0;
    for (const MatrixValue* m = MatrixValueListHead; m != nullptr; m = m->next) ++count;
    return count;
}

bool CopyMatrixValue(MatrixValue** destination, const MatrixValue* source)
{
    FreeMatrixValue(destination);
    if (source == nullptr) return false;
    // The complex constructor also accepts a dimension of 0, so an empty complex value can be
    // copied.
    MatrixValue* copy = source->kind == kComplexMatrixKind
                            ? NewZeroComplexMatrix(source->rows, source->cols)
                            : NewZeroMatrix(source->rows, source->cols);
    if (copy == nullptr) return false;
    // Below 2^31 bytes by the size rule the source was made under.
    MoveBytes(source->elements, copy->elements,
              static_cast<uint32_t>(ElementCount(source) * ElementBytes(source->kind)));
    *destination = copy;
    return true;
}

bool MakeMatrixComplex(MatrixValue** value)
{
    MatrixValue* m = *value;
    if (m == nullptr) return false;
    if (m->kind == kComplexMatrixKind) return true;
    void* old = nullptr;
    if (!SwapElementBlock(m, kComplexMatrixKind, &old)) return false;
    const double* from = static_cast<const double*>(old);
    ComplexNumber* to = ComplexElements(m);
    // The old block is still needed as the source here, so it is freed only after the loop.
    for (uint64_t k = 0, n = ElementCount(m); k < n; ++k) to[k] = ComplexNumber{from[k], 0.0};
    FreeElementBlock(&old);
    return true;
}

bool TryMakeMatrixReal(MatrixValue** value)
{
    MatrixValue* m = *value;
    if (m == nullptr) return false;
    if (m->kind == kRealMatrixKind) return true;
    ComplexNumber* e = ComplexElements(m);
    const uint64_t n = ElementCount(m);
    // A full pass over the elements comes before any conversion, so one imaginary part that is too
    // large stops it: (2, 1e-16) can become 2, while (2, 1e-14) returns false.
    for (uint64_t k = 0; k < n; ++k) {
        // An invalid element does not block the conversion; its real part is set so that the copy
        // below carries the error value over.
        if (IsInvalidComplex(&e[k]))
            e[k].re = kErrorValue;
        else if (std::fabs(e[k].im) > kDroppableImaginary)
            return false;
    }
    void* old = nullptr;
    // Also ends in false when no real block can be had, and the value then stays complex.
    if (!SwapElementBlock(m, kRealMatrixKind, &old)) return false;
    const ComplexNumber* from = static_cast<const ComplexNumber*>(old);
    double* to = RealElements(m);
    for (uint64_t k = 0; k < n; ++k) to[k] = from[k].re;
    FreeElementBlock(&old);
    return true;
}

namespace {

double* RealElementAt(MatrixValue* m, int32_t row, int32_t col)
{
    if (m == nullptr || m->kind != kRealMatrixKind) return nullptr;
    if (row < 0 || row >= m->rows || col < 0 || col >= m->cols) return nullptr;
    // Row by row without a spare column: in a value with 3 columns, (1, 2) is element 1 * 3 + 2 =
    // 5.
    return &RealElements(m)[static_cast<uint64_t>(row) * static_cast<uint64_t>(m->cols) +
                            static_cast<uint64_t>(col)];
}

// A real against a complex element.
bool MixedAlmostEqual(double x, const ComplexNumber& z)
{
    // A NaN imaginary part fails the bound.
    if (!(std::fabs(z.im) <= kMixedImaginaryBound)) return false;
    return IsAlmostEqual(z.re, x);
}

} // namespace

bool SetMatrixValueElement(MatrixValue** value, int32_t row, int32_t col, double x)
{
    double* e = RealElementAt(*value, row, col);
    if (e == nullptr) return false;
    *e = x;
    return true;
}

bool GetMatrixValueElement(MatrixValue** value, int32_t row, int32_t col, double* x)
{
    const double* e = RealElementAt(*value, row, col);
    // On failure *x is left as it was.
    if (e == nullptr) return false;
    *x = *e;
    return true;
}

bool MatrixHasInvalidElement(const MatrixValue* value)
{
    // Counting null as invalid lets a caller reject both cases with one test.
    if (value == nullptr) return true;
    const uint64_t n = ElementCount(value);
    for (uint64_t k = 0; k < n; ++k) {
        if (value->kind == kComplexMatrixKind ? IsInvalidComplex(&ComplexElements(value)[k])
                                              : IsInvalidReal(RealElements(value)[k]))
            return true;
    }
    return false;
}

bool MatrixValuesEqual(const MatrixValue* a, const MatrixValue* b)
{
    if (a == nullptr || b == nullptr) return false;
    // Equal sizes let one index k walk both blocks; two empty values of the same size compare as
    // equal.
    if (a->rows != b->rows || a->cols != b->cols) return false;
    const bool aComplex = a->kind == kComplexMatrixKind;
    const bool bComplex = b->kind == kComplexMatrixKind;
    const uint64_t n = ElementCount(a);
    for (uint64_t k = 0; k < n; ++k) {
        bool same;
        // The kind is settled for each operand apart, so a real and a complex value are compared
        // without converting either.
        if (aComplex && bComplex) {
            const ComplexNumber& x = ComplexElements(a)[k];
            const ComplexNumber& y = ComplexElements(b)[k];
            same = IsAlmostEqual(x.re, y.re) && IsAlmostEqual(x.im, y.im);
        } else if (aComplex) {
            same = MixedAlmostEqual(RealElements(b)[k], ComplexElements(a)[k]);
        } else if (bComplex) {
            same = MixedAlmostEqual(RealElements(a)[k], ComplexElements(b)[k]);
        } else {
            same = IsAlmostEqual(RealElements(a)[k], RealElements(b)[k]);
        }
        if (!same) return false;
    }
    return true;
}
