// The report procedures of the two t-tests of the two-sample module: the
// independent-samples test (pooled, Welch, chosen by the variance-ratio
// test, or both) and the paired test, each optionally on base-10
// logarithms (results then also back-transformed, as ratios of geometric
// means), with the interval of the difference at 90 or 95%, a normality
// test of the residuals or differences and a temporary file of them for
// the report's save link.
//
// Work vectors: 1 and 2 the samples; 3 the summary section's scratch; 5
// the residuals for the values file (sample 2 first, then sample 1) or the
// differences; 29 the residuals for the normality test (sample 1 first);
// 24 the normality test's own scratch.
#pragma once

#include <cstdint>

#include "app/procedures/descriptive/two_sample_tests.h"
#include "platform/types.h"

constexpr int32_t kTTestHelpId = 174;
constexpr int32_t kPairedTTestHelpId = 175;
// The most residuals one report keeps (values file, save link and their
// normality test): one per worksheet row, which is what the file and the
// row numbers can hold. Two samples with more get a note instead.
int32_t TTestResidualCapacity();

// The compute steps: both samples (or the pairs and their differences)
// read, false after a page of their own; the reports' bodies between
// BeginReport and EndReport.
bool ReadTTestSamples(TwoSampleTestRecord& record);
void WriteTTestReport(TwoSampleTestRecord& record);
bool ReadPairedTTestSamples(TwoSampleTestRecord& record);
void WritePairedTTestReport(TwoSampleTestRecord& record);
// One result table of the independent test from the summary records of
// the section just written: variant 0 pooled, 1 Welch; others nothing.
void WriteTTestResultTable(int32_t variant);

// For tests: the residual capacity (0 restores the worksheet's).
void SetTTestResidualCapacityForTests(int32_t capacity);
