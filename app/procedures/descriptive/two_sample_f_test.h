// The report procedure of the F-test of the two-sample module: whether two
// independent samples have equal variances, by the ratio of the larger to
// the smaller sample variance with its two-sided P; under the log option
// the variances of the base-10 logarithms. The samples are described by
// the parametric summary, and a link opens the data comparison graph.
//
// Work vectors: 1 and 2 the samples; 3 the summary section's scratch.
#pragma once

#include "app/procedures/descriptive/two_sample_tests.h"
#include "platform/types.h"

#include <cstdint>

constexpr int32_t kFTestReportId = 1640;
constexpr int32_t kFTestHelpId = 178;

// The compute step: both samples read (false after a page of its own);
// the report's body between BeginReport and EndReport.
bool ReadFTestSamples(TwoSampleTestRecord& record);
void WriteFTestReport(TwoSampleTestRecord& record);
