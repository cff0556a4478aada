/*
 * Factors a matrix value into U, S and V cut down to its rank, or finds the rank alone. Kind
 * supplies the allocation and factorisation calls for an element type, Factorisation owns the work
 * blocks and runs the solver in its constructor, and FactorValue copies the leading part of those
 * blocks into new values. Work blocks carry a spare element in each row while values are packed
 * tightly, so the two are indexed differently. The rank routine skips the full factorisation and
 * works on plain real blocks.
 */
#include "app/matrix/matrix_value_svd.h"

#include <algorithm>

#include "app/matrix/gram_schmidt.h"
#include "app/matrix/matrix_storage.h"
#include "app/matrix/singular_value_decomposition.h"

namespace {

// The element type's blocks, values and factorisation.
template <typename T>
struct Kind;

// The members here and in the complex specialisation carry the same names, so that Factorisation
// and FactorValue need no test of the kind. A member added to one is needed in the other as soon
// as the templates use it.
template <>
struct Kind<double>
{
    static constexpr uint8_t kValueKind = kRealMatrixKind;
    static double* NewBlock(uint32_t rows, uint32_t cols) { return NewRealMatrix(rows, cols); }
    static void FreeBlock(double** block) { FreeRealMatrix(block, 0, 0); }
    static MatrixValue* NewValue(int32_t rows, int32_t cols) { return NewZeroMatrix(rows, cols); }
    static double* Elements(const MatrixValue* m) { return RealElements(m); }
    // The bounds of a come from its record, those of u, s and v from the blocks themselves, so
    // these three must be blocks made by NewBlock.
    static uint32_t Factor(const MatrixValue* a, double* u, double* s, double* v,
                           SvdOutcome* outcome)
    {
        return FactorRealSVD(RealElements(a), HighRow(a), HighColumn(a),
                             static_cast<uint32_t>(a->rows), static_cast<uint32_t>(a->cols), u,
                             MatrixHighRow(u), MatrixHighColumn(u), s, MatrixHighRow(s),
                             MatrixHighColumn(s), v, MatrixHighRow(v), MatrixHighColumn(v),
                             outcome);
    }
};

template <>
struct Kind<ComplexNumber>
{
    static constexpr uint8_t kValueKind = kComplexMatrixKind;
    static ComplexNumber* NewBlock(uint32_t rows, uint32_t cols)
    {
        return NewComplexMatrix(rows, cols);
    }
    static void FreeBlock(ComplexNumber** block) { FreeComplexMatrix(block, 0, 0); }
    static MatrixValue* NewValue(int32_t rows, int32_t cols)
    {
        return NewZeroComplexMatrix(rows, cols);
    }
    static ComplexNumber* Elements(const MatrixValue* m) { return ComplexElements(m); }
    static uint32_t Factor(const MatrixValue* a, ComplexNumber* u, ComplexNumber* s,
                           ComplexNumber* v, SvdOutcome* outcome)
    {
        return FactorComplexSVD(ComplexElements(a), HighRow(a), HighColumn(a),
                                static_cast<uint32_t>(a->rows), static_cast<uint32_t>(a->cols), u,
                                MatrixHighRow(u), MatrixHighColumn(u), s, MatrixHighRow(s),
                                MatrixHighColumn(s), v, MatrixHighRow(v), MatrixHighColumn(v),
                                outcome);
    }
};

// One factorisation of a value into work blocks that live as long as it.
template <typename T>
class Factorisation
{
public:
    // With k the smaller dimension, U is rows x k, S is k x k and V is k x cols: a 5 x 3 operand
    // gets 5 x 3, 3 x 3 and 3 x 3. If a block cannot be had the solver is not run and the rank
    // stays 0, which FactorValue refuses.
    explicit Factorisation(const MatrixValue* a)
    {
        const uint32_t rows = static_cast<uint32_t>(a->rows), cols = static_cast<uint32_t>(a->cols);
        const uint32_t k = std::min(rows, cols);
        u_ = Kind<T>::NewBlock(rows, k);
        s_ = Kind<T>::NewBlock(k, k);
        v_ = Kind<T>::NewBlock(k, cols);
        if (u_ != nullptr && s_ != nullptr && v_ != nullptr)
            rank_ = Kind<T>::Factor(a, u_, s_, v_, &outcome_);
    }
    ~Factorisation()
    {
        Kind<T>::FreeBlock(&u_);
        Kind<T>::FreeBlock(&s_);
        Kind<T>::FreeBlock(&v_);
    }
    // A copy would hold the same three pointers, and both destructors would free them.
    Factorisation(const Factorisation&) = delete;
    Factorisation& operator=(const Factorisation&) = delete;

    bool converged() const { return outcome_.done && outcome_.converged; }
    uint32_t rank() const { return rank_; }
    // Element (i, j) of a work block, whose rows have a spare element.
    static const T& At(const T* block, uint64_t i, uint64_t j)
    {
        // The row length is the high column plus 1: with a high column of 3, element (2, 1) is at
        // 2 * 4 + 1 = 9.
        return block[i * (MatrixHighColumn(block) + 1) + j];
    }
    const T* u() const { return u_; }
    const T* s() const { return s_; }
    const T* v() const { return v_; }

private:
    T* u_ = nullptr;
    T* s_ = nullptr;
    T* v_ = nullptr;
    uint32_t rank_ = 0;
    SvdOutcome outcome_;
};

// The factors keep just the first r columns of U, the leading r x r corner of S and the first r
// rows of V. A 4 x 3 operand of rank 2 is factored in blocks of 4 x 3, 3 x 3 and 3 x 3 and returns
// values of 4 x 2, 2 x 2 and 2 x 3.
template <typename T>
bool FactorValue(const MatrixValue* a, MatrixValue** u, MatrixValue** s, MatrixValue** v)
{
    FreeMatrixValue(u);
    FreeMatrixValue(s);
    FreeMatrixValue(v);
    // The kind is compared before the elements are touched, because the solver reads the block as
    // type T.
    if (a == nullptr || a->kind != Kind<T>::kValueKind || a->rows < 1 || a->cols < 1 ||
        MatrixHasInvalidElement(a))
        return false;
    const Factorisation<T> f(a);
    // A rank of 0 would call for values with no columns or no rows, so it counts as failure.
    if (!f.converged() || f.rank() == 0) return false;
    const int32_t r = static_cast<int32_t>(f.rank());
    MatrixValue* fu = Kind<T>::NewValue(a->rows, r);
    MatrixValue* fs = Kind<T>::NewValue(r, r);
    MatrixValue* fv = Kind<T>::NewValue(r, a->cols);
    // All three are requested before the test, so one failure has to release whichever were
    // obtained. The caller's references are still nil at this point.
    if (fu == nullptr || fs == nullptr || fv == nullptr) {
        FreeMatrixValue(&fu);
        FreeMatrixValue(&fs);
        FreeMatrixValue(&fv);
        return false;
    }
    const uint64_t rows = static_cast<uint64_t>(a->rows), cols = static_cast<uint64_t>(a->cols);
    const uint64_t rank = f.rank();
    T* eu = Kind<T>::Elements(fu);
    T* es = Kind<T>::Elements(fs);
    T* ev = Kind<T>::Elements(fv);
    // The target index uses the rank as row length, whereas At adds the spare element of the work
    // block.
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < rank; ++j) eu[i * rank + j] = f.At(f.u(), i, j);
    // The off-diagonal rounding the passes leave in S is dropped.
    for (uint64_t i = 0; i < rank; ++i) es[i * rank + i] = f.At(f.s(), i, i);
    for (uint64_t i = 0; i < rank; ++i)
        for (uint64_t j = 0; j < cols; ++j) ev[i * cols + j] = f.At(f.v(), i, j);
    *u = fu;
    *s = fs;
    *v = fv;
    return true;
}

} // namespace

bool MatrixValueSVD(const MatrixValue* a, MatrixValue** u, MatrixValue** s, MatrixValue** v)
{
    // A nil operand goes to the real routine, which frees the three references and returns false.
    if (a != nullptr && a->kind == kComplexMatrixKind) return ComplexMatrixValueSVD(a, u, s, v);
    return RealMatrixValueSVD(a, u, s, v);
}

bool RealMatrixValueSVD(const MatrixValue* a, MatrixValue** u, MatrixValue** s, MatrixValue** v)
{
    return FactorValue<double>(a, u, s, v);
}

bool ComplexMatrixValueSVD(const MatrixValue* a, MatrixValue** u, MatrixValue** s,
                           MatrixValue** v)
{
    return FactorValue<ComplexNumber>(a, u, s, v);
}

bool RealMatrixValueSvdRank(const MatrixValue* a, uint32_t* rank)
{
    *rank = 0;
    if (a == nullptr || a->kind != kRealMatrixKind || a->rows < 1 || a->cols < 1) return false;
    // The factorisation's rank is settled by its complete orthogonal
    // decomposition and the bidiagonalisation of the middle factor, whose
    // rank is that of the middle factor's own complete orthogonal
    // decomposition (at least 1): only those two decompositions are taken,
    // never the reflections or the rotations.
    const uint32_t rows = static_cast<uint32_t>(a->rows), cols = static_cast<uint32_t>(a->cols);
    // The work blocks have the same shapes as in Factorisation; the middle one, l, is all that is
    // read afterwards.
    const uint32_t k = std::min(rows, cols);
    double* q = NewRealMatrix(rows, k);
    double* l = NewRealMatrix(k, k);
    double* x = NewRealMatrix(k, cols);
    bool ok = q != nullptr && l != nullptr && x != nullptr;
    uint32_t r = 0;
    if (ok)
        r = FactorRealQLX(RealElements(a), HighRow(a), HighColumn(a), rows, cols, q,
                          MatrixHighRow(q), MatrixHighColumn(q), l, MatrixHighRow(l),
                          MatrixHighColumn(l), x, MatrixHighRow(x), MatrixHighColumn(x), &ok);
    // A rank of 0 or 1 is final: the second decomposition cannot take the answer below 1, so there
    // is nothing for it to change.
    if (ok && r >= 2) {
        double* left = NewRealMatrix(r, r);
        double* middle = NewRealMatrix(r, r);
        double* right = NewRealMatrix(r, r);
        ok = left != nullptr && middle != nullptr && right != nullptr;
        // Only the leading r x r corner of l is decomposed, but its own bounds are passed so that
        // rows are still stepped over at full length. With k = 3 and r = 2 the call sees the 2 x 2
        // corner. The new rank replaces r, raised to 1 if it comes out as 0.
        if (ok)
            r = std::max(FactorRealQLX(l, MatrixHighRow(l), MatrixHighColumn(l), r, r, left,
                                       MatrixHighRow(left), MatrixHighColumn(left), middle,
                                       MatrixHighRow(middle), MatrixHighColumn(middle), right,
                                       MatrixHighRow(right), MatrixHighColumn(right), &ok),
                         1u);
        FreeRealMatrix(&left, 0, 0);
        FreeRealMatrix(&middle, 0, 0);
        FreeRealMatrix(&right, 0, 0);
    }
    FreeRealMatrix(&q, 0, 0);
    FreeRealMatrix(&l, 0, 0);
    FreeRealMatrix(&x, 0, 0);
    // Tested after all blocks are released; the caller's rank is still the 0 set at the start.
    if (!ok) return false;
    *rank = r;
    return true;
}
