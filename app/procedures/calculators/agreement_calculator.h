// Inter-rater agreement from a typed table: how two raters classified the
// same subjects into up to 6 ordered categories gives Cohen's kappa, or
// the weighted kappa with linear or quadratic weights, with its standard
// error and 95% confidence interval.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SummaryDataInputs;

constexpr int32_t kAgreementCategories = 6;

// n[i][j] (1-based), the row totals in column 0, the column totals in row
// 0; categories the side of the square in use.
struct AgreementTable {
    double counts[kAgreementCategories + 1][kAgreementCategories + 1];
    double total;
    int32_t categories;
};

// quadratic: 1 - (|i - j| / (k - 1))^2, else 1 - |i - j| / (k - 1).
double AgreementWeight(int32_t i, int32_t j, int32_t k, bool quadratic);
double AgreementRowWeightMean(const AgreementTable& t, int32_t i, bool quadratic);
double AgreementColumnWeightMean(const AgreementTable& t, int32_t j, bool quadratic);

struct AgreementResult {
    double kappa;
    double se;
    double lower;
    double upper;
};
// False when the expected agreement is 1 (no kappa).
bool ComputeAgreement(const AgreementTable& t, bool weighted, bool quadratic, AgreementResult& r);

// The typed square under the headings of its dialog rows and columns.
void WriteAgreementDataTable(HWND dialog, int32_t rows, int32_t columns);

// Kind 9: the grid of items 12.. read here; the weighted and weights
// options as the frame read them.
void CalcInterRaterAgreement(HWND dialog, SummaryDataInputs& inputs);
