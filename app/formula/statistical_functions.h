// The statistical built-ins of the formula language: tail probabilities,
// critical values and confidence limits of the common test distributions
// (TDIST( .. NCTINV(), the exact binomial limits, the internal table
// functions @HMTABLE(, @KSTABLE( and @MWTABLE( and the text-valued
// @BASAMPLESIZE(. Each evaluates a fixed number of numeric arguments, hands
// them to one routine of the statistics layer or the numeric library and
// pushes one value.
//
// Every handler leaves exactly one value on the stack: its result, or a
// placeholder with the run failed. A routine's missing result (the largest
// double) is pushed as the empty text, so that a cell shows nothing.
#pragma once

#include <cstdint>

#include "app/formula/formula_machine.h"

// Function codes of EvalDistributionFunction.
namespace distribution_code {
constexpr uint8_t kTDist = 1;
constexpr uint8_t kFDist = 2;
constexpr uint8_t kChiDist = 3;
constexpr uint8_t kRocAreaTable = 4;
constexpr uint8_t kNormsDist = 5;
constexpr uint8_t kTInv = 6;
constexpr uint8_t kNormsInv = 7;
constexpr uint8_t kKolmogorovTable = 8;
constexpr uint8_t kBinomial = 9;
constexpr uint8_t kMannWhitneyTable = 10;
constexpr uint8_t kPoisson = 11;
constexpr uint8_t kFInv = 12;
constexpr uint8_t kChiInv = 13;
constexpr uint8_t kTukeyQuantile = 14;
constexpr uint8_t kTukeyProbability = 15;
constexpr uint8_t kNonCentralTDist = 16;
constexpr uint8_t kNonCentralTInv = 17;
} // namespace distribution_code

// Routines of the statistics layer and the calculators that the formula
// machine cannot link: the program's wiring fills them at start-up with
// those of the modules that own them. While the record is empty (those
// modules are not built yet) @HMTABLE(, @KSTABLE(, the studentized range
// and @BASAMPLESIZE( fail; nothing is computed in their place.
struct StatisticalTableServices {
    // P(Q > q), the upper tail of the studentized range of k means with df
    // degrees of freedom.
    double (*StudentizedRangeProbability)(double q, int32_t df, int32_t k) = nullptr;
    // q with P(Q > q) = alpha.
    double (*StudentizedRangeQuantile)(double alpha, int32_t df, int32_t k) = nullptr;
    // The Kolmogorov-Smirnov tail probability of D for n observations; p
    // is left alone (the caller presets the missing value) when n < 1.
    void (*KolmogorovSmirnovProbability)(double d, int32_t n, double& p) = nullptr;
    // The correlation of two ROC areas from the same cases, for the mean
    // correlation r of the two tests and the mean area A.
    double (*LookupRocAreaCorrelation)(double r, double area) = nullptr;
    // The sample size of the Bland-Altman sample-size calculation for the
    // two error levels and its three inputs; false when it cannot be had.
    bool (*BlandAltmanSampleSize)(double level1, double level2, double a, double b, double c,
                                  int32_t& n) = nullptr;
};
void SetStatisticalTableServices(const StatisticalTableServices& services);
const StatisticalTableServices& GetStatisticalTableServices();
bool IsStatisticalTableServicesFilled();

// With the position on the function's opcode: evaluates argumentCount
// arguments, pops them and pushes the routine's value.
void EvalDistributionFunction(FormulaContext& context, uint8_t code, int32_t argumentCount);
// BINOMIALLOW( (lower) and BINOMIALHIGH(: the exact limit of k / n at a
// level in per cent.
void EvalBinomialLimit(FormulaContext& context, bool lower);
// @BASAMPLESIZE(a; b; c): the sixteen sample sizes of the outer and inner
// error levels 0.20, 0.10, 0.05, 0.01, each followed by ";" (" ;" for one
// that cannot be computed).
void EvalBaSampleSize(FormulaContext& context);

void RegisterStatisticalFunctions();
