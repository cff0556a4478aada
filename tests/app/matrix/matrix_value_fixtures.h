// Matrix values for the tests: making them from element lists, reading them
// back, and a fixture that holds every test to the live-value count (values
// forgotten in the list are invisible to the leak checker, since the list
// still reaches them).
#pragma once

#include "app/matrix/matrix_value.h"
#include "test_matrices.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace matrix_test {

inline MatrixValue* RealValue(int32_t rows, int32_t cols, std::initializer_list<double> values)
{
    MatrixValue* m = NewZeroMatrix(rows, cols);
    if (m == nullptr) return nullptr;
    uint64_t k = 0;
    for (double x : values)
        if (k < ElementCount(m)) RealElements(m)[k++] = x;
    return m;
}

inline MatrixValue* ComplexValue(int32_t rows, int32_t cols,
                                 std::initializer_list<ComplexNumber> values)
{
    MatrixValue* m = NewZeroComplexMatrix(rows, cols);
    if (m == nullptr) return nullptr;
    uint64_t k = 0;
    for (const ComplexNumber& z : values)
        if (k < ElementCount(m)) ComplexElements(m)[k++] = z;
    return m;
}

inline std::vector<double> RealsOf(const MatrixValue* m)
{
    if (m == nullptr || m->kind != kRealMatrixKind) return {};
    return std::vector<double>(RealElements(m), RealElements(m) + ElementCount(m));
}

// The random matrix of data/reference_values.R's generator as a value.
inline MatrixValue* RandomValue(uint64_t seed, int32_t rows, int32_t cols)
{
    const Dense d = RandomMatrix(seed, static_cast<uint32_t>(rows), static_cast<uint32_t>(cols));
    MatrixValue* m = NewZeroMatrix(rows, cols);
    if (m == nullptr) return nullptr;
    for (size_t k = 0; k < d.v.size(); ++k) RealElements(m)[k] = d.v[k];
    return m;
}

// The random matrix of seed plus i times that of seed + 2, as R's
// random_matrix(seed, ...) + 1i * random_matrix(seed + 2, ...).
inline MatrixValue* RandomComplexValue(uint64_t seed, int32_t rows, int32_t cols)
{
    const Dense re = RandomMatrix(seed, static_cast<uint32_t>(rows), static_cast<uint32_t>(cols));
    const Dense im =
        RandomMatrix(seed + 2, static_cast<uint32_t>(rows), static_cast<uint32_t>(cols));
    MatrixValue* m = NewZeroComplexMatrix(rows, cols);
    if (m == nullptr) return nullptr;
    for (size_t k = 0; k < re.v.size(); ++k) ComplexElements(m)[k] = {re.v[k], im.v[k]};
    return m;
}

// Real and imaginary parts in turn.
inline std::vector<double> PartsOf(const MatrixValue* m)
{
    std::vector<double> parts;
    if (m == nullptr || m->kind != kComplexMatrixKind) return parts;
    for (uint64_t k = 0; k < ElementCount(m); ++k) {
        parts.push_back(ComplexElements(m)[k].re);
        parts.push_back(ComplexElements(m)[k].im);
    }
    return parts;
}

// A record outside the list that claims a size no block could have, for
// the refusals that must come before any element is read or allocated.
struct OversizedValue
{
    double dummy[2] = {0, 0};
    MatrixValue value;
    OversizedValue(int32_t rows, int32_t cols, uint8_t kind)
        : value{rows, cols, kind, dummy, nullptr}
    {
    }
};

// Every test starts and ends with no live value.
class MatrixValueFixture : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(CountLiveMatrixValues(), 0u); }
    void TearDown() override
    {
        EXPECT_EQ(CountLiveMatrixValues(), 0u) << "a value was left in the list";
        FreeAllMatrixValues();
    }
};

} // namespace matrix_test
