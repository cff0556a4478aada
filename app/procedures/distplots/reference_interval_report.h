// The report of the reference interval procedure: the variable, the
// transformation, the summary statistics with the moment and normality
// tests, the outlier check, and one table per method with each limit and
// its 90 % confidence interval. While it writes the limit rows it computes
// the parametric and non-parametric limits, stores the six limit triples
// in the record and widens the graph's value range, so the graph is made
// after the report. Numbers on the measurement scale are back-transformed;
// one without a measured value is an empty cell.
#pragma once

#include <cstdint>

struct ReferenceIntervalRecord;
struct ReferenceLimitTriple;

void WriteReferenceIntervalReport(ReferenceIntervalRecord& record);
void WriteReferenceStatRow(uint32_t labelId, const ReferenceIntervalRecord& record, double analysed);
void WriteParametricLimitRows(ReferenceIntervalRecord& record, double z, ReferenceLimitTriple& triple);
void WriteNonParametricLimitRows(ReferenceIntervalRecord& record, double p, double value,
                                 ReferenceLimitTriple& triple);
void WriteRobustLimitRows(ReferenceIntervalRecord& record, double limit, double low, double high,
                          ReferenceLimitTriple& triple, bool& footnote);
// Widens the graph range by an analysed value (a missing one is ignored):
// the ends stay the analysed values with the smallest and the largest
// back-transform seen.
void ExtendReferenceGraphRange(ReferenceIntervalRecord& record, double value);
void WriteReferenceOutlierSection(const ReferenceIntervalRecord& record);
// The measured value of sorted element i of work vector 9 as the link to
// its row, and a blank.
void WriteOutlierCaseLink(const ReferenceIntervalRecord& record, int32_t element, double value);
