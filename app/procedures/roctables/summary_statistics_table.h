// The summary statistics table: a chosen set of up to 20 statistics for
// each of a list of variables, optionally by the categories of a grouping
// variable, with a base-10 logarithmic transformation tried where the
// values fail the normality test.
#pragma once

#include "app/procedures/common/normality_tests.h"
#include "app/procedures/common/summary_statistics.h"

#include <cstdint>

// The work vector a logarithmic attempt works on, so that the values the
// geometric and harmonic means are taken from stay the variable's own.
constexpr int32_t kSummaryTableLogVector = 5;

// What the summary of one variable (or one category) asks for.
struct SummaryTableRequest
{
    NormalityTestKind normalityTest = kNormalityShapiroWilk;
    // Try the logarithmic transformation when the values fail the test.
    bool tryLogarithm = false;
    bool geometricMean = false;
    bool harmonicMean = false;
};

// Summarises elements 1..n of the work vector (sorted in place) into the
// summary: the descriptive kernels, the normality test, the logarithmic
// attempt when asked for, n > 2 and the test's P below 0.05 (kept when its
// P is higher), and the geometric and harmonic means with their intervals
// when the summary stays untransformed and every value is positive. n = 0
// leaves every statistic missing. False when the user pressed Esc.
bool SummariseTableValues(int32_t vector, int32_t n, const SummaryTableRequest& request,
                          SummaryStatisticsRecord& summary);

struct MultiVariableTableRecord;
struct MultiVariableTableRun;
struct SavedAnalysis;
struct HWND__;

constexpr int32_t kSummaryTableReportId = 1876;
constexpr int32_t kSummaryTableHelpId = 594;

constexpr int32_t kSummaryStatisticCount = 20;
// The order the statistics are shown in, headings and cells alike.
extern const int32_t kSummaryStatisticOrder[kSummaryStatisticCount];

// The number of statistics among bits 0..19 of the mask.
int32_t CountSelectedSummaryStatistics(uint32_t mask);
// One heading cell for every statistic of the mask, in display order.
void WriteSummaryStatisticHeaders(uint32_t mask);
// The cell of statistic k, or with k = -1 of every statistic of the mask
// in display order. marked: set when a back-transformed value was written.
void WriteSummaryStatisticCells(const SummaryStatisticsRecord& summary, uint32_t mask, int32_t k, bool& marked);
// Both limits, or "&nbsp;" when either is missing.
void WriteSummaryInterval(bool antilog, double lower, double upper);

// The steps of the shared road. Compute reads the data and summarises
// every variable (by category with a grouping variable) into the run;
// false when the user pressed Esc or a message was shown (a full category
// table). Write is the page's body. Release frees what compute kept.
bool ComputeSummaryTableCells(MultiVariableTableRun& run);
void WriteSummaryTableReport(MultiVariableTableRun& run);
void ReleaseSummaryTableCells(MultiVariableTableRun& run);

// Reads the data, summarises every variable (by category with a grouping
// variable) and writes the page; the window of the page, or nil when no
// page was shown. The item goes to the page (or is freed with it).
HWND__* ComputeSummaryTable(const MultiVariableTableRecord& record, SavedAnalysis*& item);
