// Matrices the tests of the solvers and factorisations share: a
// deterministic generator that data/reference_values.R repeats to make the
// stored reference values, a reader of those files, and the comparison of
// eigenvalues as multisets.
#pragma once

#include "app/matrix/complex_number.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace matrix_test {

// The minimal-standard generator 16807 * x mod (2^31 - 1), as the values
// x / (2^31 - 1) - 0.5; R gives the same doubles.
class UniformStream
{
public:
    explicit UniformStream(uint64_t seed) : x_(seed) {}
    double Next()
    {
        x_ = (16807 * x_) % 2147483647;
        return static_cast<double>(x_) / 2147483647.0 - 0.5;
    }

private:
    uint64_t x_;
};

// A dense rows x cols matrix stored row by row without spare elements; its
// view is (data(), Hr(), Hc()).
struct Dense
{
    uint32_t rows = 0;
    uint32_t cols = 0;
    std::vector<double> v;

    Dense(uint32_t r, uint32_t c) : rows(r), cols(c), v(size_t{r} * c, 0.0) {}
    Dense(uint32_t r, uint32_t c, std::vector<double> values)
        : rows(r), cols(c), v(std::move(values))
    {
    }
    double& operator()(uint32_t i, uint32_t j) { return v[size_t{i} * cols + j]; }
    double operator()(uint32_t i, uint32_t j) const { return v[size_t{i} * cols + j]; }
    double* data() { return v.data(); }
    const double* data() const { return v.data(); }
    uint64_t Hr() const { return rows == 0 ? 0 : rows - 1; }
    uint64_t Hc() const { return cols == 0 ? 0 : cols - 1; }
};

// Rows filled in turn, as R's matrix(..., byrow = TRUE).
inline Dense RandomMatrix(uint64_t seed, uint32_t rows, uint32_t cols)
{
    UniformStream stream(seed);
    Dense a(rows, cols);
    for (double& x : a.v)
        x = stream.Next();
    return a;
}

inline std::string DataPath(const char* name)
{
    return std::string(QV_TEST_DATA_DIR) + "/" + name;
}

// The lines of a reference file split into words.
inline std::vector<std::vector<std::string>> ReadWords(const char* name)
{
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(DataPath(name));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        std::string word;
        while (words >> word)
            row.push_back(word);
        if (!row.empty()) lines.push_back(row);
    }
    return lines;
}

// The largest distance between an expected eigenvalue and the computed one
// it is matched with, relative to max(|expected|, floor); each computed value
// is used once, taking the nearest unused one.
inline double MultisetDistance(const std::vector<ComplexNumber>& expected,
                               const std::vector<ComplexNumber>& computed, double floor)
{
    if (expected.size() != computed.size()) return INFINITY;
    std::vector<bool> used(computed.size(), false);
    double worst = 0.0;
    for (const ComplexNumber& e : expected) {
        size_t best = computed.size();
        double bestDistance = INFINITY;
        for (size_t k = 0; k < computed.size(); ++k) {
            if (used[k]) continue;
            const double d = std::hypot(computed[k].re - e.re, computed[k].im - e.im);
            if (d < bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        if (best == computed.size()) return INFINITY;
        used[best] = true;
        worst = std::max(worst, bestDistance / std::max(std::hypot(e.re, e.im), floor));
    }
    return worst;
}

} // namespace matrix_test
