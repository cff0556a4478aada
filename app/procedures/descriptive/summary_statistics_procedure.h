// The Summary statistics procedure: one numeric variable described, for
// all its values and then for each category of a grouping variable (at
// most 32), or the numbers of a block of cells selected in the data
// window. The statistics are those of the summary record
// (summary_statistics.h) over the analysed values (the values, or their
// base-10 logarithms), with the optional geometric, harmonic and trimmed
// means, a normality test and the remembered set of percentiles.
//
// Work vectors: 1 holds the values as read, 2 the analysed values in
// reading order, 3 the analysed values of the current pass, sorted. The
// row numbers of the values are kept (SaveRowNumbers) for the passes over
// the categories.
//
// A run of type 20 (menu command, script line, re-run) writes one page
// with one section for all values and one for each category whose compute
// succeeded; the type-25 run of a cell block writes the first section
// only, without links. The parameter record lives for one run; what a
// saved analysis keeps is its blob, laid out at the offsets below.
#pragma once

#include "app/base/messages.h"

#include <cstddef>
#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kSummaryStatisticsType = 20;
constexpr uint32_t kSelectionSummaryType = 25;
constexpr int32_t kSummaryStatisticsReportId = 1010;
constexpr int32_t kSummaryStatisticsHelpId = 158;
// The program error code of a block without numbers.
// The most categories a grouping variable may have here.
constexpr int32_t kSummaryMaxGroups = 32;
// What a stored percentage of 0 (an analysis saved before the option
// existed) runs with.
constexpr int32_t kDefaultTrimPercent = 10;

// Offsets of the blob of both types (33,112 bytes, zero elsewhere).
namespace SummaryBlob {
constexpr uint32_t Variable = 0;       // 528 bytes, UTF-16, zero-padded
constexpr uint32_t Filter = 528;       // 528 bytes
constexpr uint32_t GroupVariable = 1056; // type 20 only
constexpr uint32_t NormalityTest = 33048; // i32
constexpr uint32_t TrimPercent = 33052;   // type 20: i32; a stored 0 reads as 10
constexpr uint32_t FirstColumn = 33052;   // type 25: the block, i32 each
constexpr uint32_t FirstRow = 33056;
constexpr uint32_t LastColumn = 33060;
constexpr uint32_t LastRow = 33064;
constexpr uint32_t LogTransform = 33092; // u8 each
constexpr uint32_t TrimmedMeanOn = 33093; // type 20 only
constexpr uint32_t GeometricMeanOn = 33094;
constexpr uint32_t HarmonicMeanOn = 33095;
} // namespace SummaryBlob

struct SummaryStatisticsParams {
    // Index 0 all values, g the category g (1..32); untransformed.
    double minimum[kSummaryMaxGroups + 1];
    double maximum[kSummaryMaxGroups + 1];
    int32_t minimumRow[kSummaryMaxGroups + 1]; // first in reading order among equal values
    int32_t maximumRow[kSummaryMaxGroups + 1];
    double workSum;
    double median;
    double variance, mean, sd, se;
    double skewness, kurtosis; // G1 and the excess G2
    double skewnessZ, kurtosisZ, skewnessP, kurtosisP;
    double geometricMean, geometricLow, geometricHigh;
    double harmonicMean, harmonicLow, harmonicHigh;
    double trimmedMean, trimmedSe, trimmedLow, trimmedHigh;
    double normalityP;
    // Category (1..32) of each value in reading order, 1-based; owned,
    // none without a grouping variable or when it could not be allocated.
    uint8_t* groupOfValue;
    int32_t totalN;
    int32_t n;
    int32_t nSelected;
    int32_t groupCount;
    int32_t normalityTest;
    int32_t trimPercent;
    int32_t trimmedCount;
    WCHAR normalityText1[kNameCapacity];
    WCHAR normalityText2[kNameCapacity];
    WCHAR variable[kNameCapacity]; // or the title of the cell block
    WCHAR filter[kNameCapacity];
    WCHAR groupVariable[kNameCapacity];
    WCHAR groupNames[kSummaryMaxGroups + 1][kNameCapacity];
    bool trimmedMeanOn, logTransform, linksAvailable, geometricMeanOn, harmonicMeanOn;
    // Set when the skewness and kurtosis sums were formed (n > 1, not all
    // values equal): the spread rows and the relative SD exist only then.
    bool dispersionDone;
    int32_t tableWidth;
    WCHAR linkContextPath[kPathCapacity + 1];
    // Type 25: the block of cells, and whether it comes from a saved item.
    int32_t firstColumn, firstRow, lastColumn, lastRow;
    bool blockFromItem;
};

// The remembered settings the procedure reads and writes back after a
// confirmed dialog or a script parameter: the fields of the options the
// settings NormalityTest, TrimmedMean, TrimPercent, GeometricMean and
// HarmonicMean are kept in, and the percentile set of the percentiles
// dialog.
struct SummaryStatisticsSettings {
    uint16_t* normalityTest;  // shared with the other procedures' tests; 3
    uint8_t* trimmedMeanOn;   // 0
    uint32_t* trimPercent;    // 10
    uint8_t* geometricMeanOn; // 0
    uint8_t* harmonicMeanOn;  // 0
    int32_t* percentileSet;   // bit k for the k-th of twenty; 0xE970
};
SummaryStatisticsSettings GetSummaryStatisticsSettings();

// The descriptors of the two types on the shared road
// (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kSummaryStatisticsSpec;
extern const ProcedureSpec kSelectionSummarySpec;

// The twenty percentiles of the set, by bit.
constexpr int32_t kPercentileSetSize = 20;
extern const double kPercentileOfBit[kPercentileSetSize];

// Run entry of type 20: menu command (fromScript false, dialog first) or
// script line (the script arguments give the names and the log flag).
void RunSummaryStatistics(bool fromScript);
// Entry of type 25: the block of cells selected in the data window (any
// corner order; clamped to the used rows).
void RunSelectionSummaryStatistics(int32_t firstColumn, int32_t firstRow, int32_t lastColumn,
                                   int32_t lastRow);
// The re-run handlers: the results window, or none.
HWND RerunSummaryStatistics(SavedAnalysis*& item, bool withDialog);
HWND RerunSelectionSummaryStatistics(SavedAnalysis*& item, bool withDialog);
// Files both handlers under their types.
void RegisterSummaryStatistics();

// Group 0: all n values of work vector 1 (with their row numbers), which
// it also prepares (vector 2, the kept rows, the extremes); g >= 1 the
// values of category g. False when it wrote a page of its own (no data, a
// value the log cannot take), for a category without group bytes, or when
// the user stopped.
bool ComputeSummaryStatisticsOfGroup(SummaryStatisticsParams& params, int32_t group);
// One section of the report, into the page being written.
void WriteSummaryStatisticsReport(SummaryStatisticsParams& params, int32_t group);

// The saved items; the item is left null when memory runs out.
void NewSummaryStatisticsAnalysis(const SummaryStatisticsParams& params, SavedAnalysis*& item);
// The names and options into the type-20 blob and the item's name.
void StoreSummaryStatisticsSettings(WideSpan name, uint8_t* blob, const SummaryStatisticsParams& params);
void NewSelectionSummaryAnalysis(const SummaryStatisticsParams& params, int32_t firstColumn,
                                 int32_t firstRow, int32_t lastColumn, int32_t lastRow,
                                 SavedAnalysis*& item);

// Whether the last type-20 run confirmed its dialog (the frame records
// the command as a recent one only then).
bool LastSummaryDialogConfirmed();
// The results window of the last run, or none (no report).
HWND LastSummaryStatisticsWindow();

// For tests: the next allocation of the group bytes fails.
void FailNextGroupBytesAllocation();
// For tests: the next type-20 report finds its link context not written
// (the extremes plain numbers, no box-and-whisker link).
void FailNextSummaryLinkContext();
// For tests: called with the category (1..) before each category's
// section is computed, so that a test can press a key there; none calls
// nothing.
void SetSummarySectionObserver(void (*observer)(int32_t category));
