// A normality test of a sample held in a work vector and its report
// pieces: the row, the section of a model's residuals (heading, one-row
// table, footnote) and a plain multi-line text of a result. The t-tests,
// the regressions, the analyses of variance and the normal plot share the
// argument orders and report fragments.
//
// The sample (elements 1..n of its vector) is left as it is: the test runs
// on a sorted copy in work vector 24, which every call overwrites.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/procedures/common/normality_tests.h"

// The scratch copy of the sample.
constexpr int32_t kNormalityScratchVector = 24;
// The report whose row speaks of differences in an English report.
constexpr int32_t kPairedTTestReportId = 1610;

// Runs the kind (1..5) on elements 1..n of the vector. False when the test
// could not run (too few values, no spread, too many for the Shapiro
// tests), for another kind (P missing) or after a stop; P and the texts
// are the test's.
bool TestVectorNormality(NormalityTestKind kind, int32_t vector, int32_t n, double& p, WideSpan text1,
                         WideSpan text2);
// One table row: the test's name (Kolmogorov-Smirnov with its footnote
// mark), what was tested and the result cell, shaded for P below 0.05.
// Nothing for kind 0. plain writes td label cells instead of row headers.
void WriteNormalityTestRow(int32_t reportId, bool plain, NormalityTestKind kind, double p, WideView text1,
                           WideView text2);
// The residuals' section of width units; nothing for kind 0 or when the
// test cannot run.
void WriteNormalityTestTable(int32_t reportId, NormalityTestKind kind, int32_t vector, int32_t n, int32_t width);
// The test's name, then text1 and a non-empty text2, one per line (CR LF).
void ComposeNormalityResultText(NormalityTestKind kind, WideView text1, WideView text2, WideSpan out);
// The text of a graph's info box that shows a test's result: the same
// lines, cut at the span (the box holds 399 units); empty for a kind
// outside 1..5.
void ComposeNormalityLegend(NormalityTestKind kind, WideView text1, WideView text2, WideSpan out);

// Where the reports' language lives and the code that means English;
// unset, the reports are taken to be English.
void SetNormalityReportsLanguageSource(const int32_t* language, int32_t englishCode);
