// The Reference interval procedure: from one variable under an optional
// filter, optionally log- or power-transformed, the limits that enclose the
// central 90 % to 99.99 % of a population (two-sided, or one limit) by the
// parametric method (mean and SD), the non-parametric method (percentiles,
// by the plain or the CLSI rank rule) and, on request, the robust method
// (Tukey's biweight), each limit with its 90 % confidence interval; summary
// statistics, skewness and kurtosis tests, a normality test and Reed's or
// Tukey's outlier check. The report is reference_interval_report.h, the
// optional graph reference_interval_graph.h.
//
// Everything is computed on the analysed scale (the transformed values
// when a transformation is on); what the report shows on the measurement
// scale goes through BackTransformReferenceValue. The largest double marks
// a missing value, its negative an end of the graph range not yet set.
//
// Work vectors: 1 the analysed values (sorted, then transformed in place),
// 9 the sorted measured values, 2 one bootstrap resample, 3 and 4 the
// bootstrap upper and lower limits, 29 the absolute deviations.
//
// A run makes two saved items of type 459 that carry the same block: the
// report (kind 0) and the graph (kind 1), the graph item kept only when a
// graph window took it. Blocks of version 1 keep no graph settings, blocks
// of versions 1 and 2 no bootstrap settings; any other version reads as 3.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kReferenceIntervalType = 459;
constexpr int32_t kReferenceIntervalReportId = 1400;
constexpr int32_t kReferenceIntervalGraphType = 1400;
constexpr int32_t kReferenceIntervalHelpId = 159;
constexpr int32_t kReferenceIntervalWidth = 400;
constexpr int32_t kReferenceBlockVersion = 3;
constexpr int32_t kReferenceDefaultReplications = 10000;
constexpr int32_t kReferenceDefaultSeed = 978;
constexpr int32_t kReferenceFewestReplications = 100;
constexpr int32_t kReferenceMostReplications = 1048576;
// The biweight location gives up after this many steps.
constexpr int32_t kBiweightStepLimit = 100000;

// Graph flags.
namespace ReferenceGraph {
constexpr int32_t Create = 0x0002;
constexpr int32_t Parametric = 0x0004;
constexpr int32_t NonParametric = 0x0008;
constexpr int32_t Robust = 0x0010;
constexpr int32_t DataPoints = 0x0020;
constexpr int32_t CentralLine = 0x0040;
constexpr int32_t AtMean = 0x0080;
constexpr int32_t AtMedian = 0x0100;
constexpr int32_t Default = 0x0109;
} // namespace ReferenceGraph

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace ReferenceBlock {
constexpr uint32_t Variable = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Filter = 528;
constexpr uint32_t Lambda = 32976; // f64 each
constexpr uint32_t Shift = 32984;
constexpr uint32_t NormalityTest = 33048; // i32 each
constexpr uint32_t Level = 33052;
constexpr uint32_t Sides = 33056;
constexpr uint32_t GraphFlags = 33060;
constexpr uint32_t OutlierMethod = 33064;
constexpr uint32_t Replications = 33068;
constexpr uint32_t Seed = 33072;
constexpr uint32_t Version = 33084;
constexpr uint32_t LogTransform = 33092; // u8 each
constexpr uint32_t Clsi = 33093;
constexpr uint32_t Robust = 33094;
constexpr uint32_t PowerTransform = 33095;
constexpr uint32_t GraphRecord = 33112;
} // namespace ReferenceBlock

// One limit: the limit and its confidence interval, analysed scale.
struct ReferenceLimitTriple {
    double limit;
    double low;
    double high;
};

// The triples of ReferenceIntervalRecord::limits.
namespace ReferenceLimit {
constexpr int32_t ParametricLower = 0;
constexpr int32_t ParametricUpper = 1;
constexpr int32_t NonParametricLower = 2;
constexpr int32_t NonParametricUpper = 3;
constexpr int32_t RobustLower = 4;
constexpr int32_t RobustUpper = 5;
} // namespace ReferenceLimit

// The parameter record of one run, fields in the order of the procedure's
// description; plain data, 2,728 bytes.
struct ReferenceIntervalRecord {
    // Counted arrays (the count in the 8 bytes before element 0; element 0
    // unused): the sorted values the graph draws and their worksheet rows.
    double* graphValues;
    int32_t* graphRows;
    double median;
    double minimum, maximum; // measured
    // Analysed; in the order 75, 25, 10, 90, 0.5, 99.5, 2.5, 1, 97.5, 5, 95,
    // 99, 0.05, 0.1, 0.005, 0.01, 99.95, 99.9, 99.995, 99.99.
    double percentiles[20];
    double variance, mean, sd, se;
    double first, last, second, secondToLast;
    double skewness, kurtosis, skewnessZ, kurtosisZ, skewnessP, kurtosisP;
    double robustUpper, robustLower;
    double robustUpperLow, robustUpperHigh, robustLowerLow, robustLowerHigh;
    double lambda, shift;
    double normalityP;
    double graphLow, graphHigh;
    ReferenceLimitTriple limits[6];
    HWND popup;
    int32_t graphFlags;
    uint32_t stamp;
    int32_t lastPopupRow;
    int32_t seed, replications;
    int32_t n;
    int32_t normalityTest;
    int32_t level;
    int32_t sides;
    int32_t minimumRow, maximumRow;
    int32_t selected;
    int32_t outlierMethod;
    WCHAR variable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR normalityText1[kNameCapacity];
    WCHAR normalityText2[kNameCapacity];
    uint8_t logTransform;
    // The spare byte: whether the dialog offers the graph settings (a block
    // of version 1 keeps none).
    uint8_t graphOptions;
    uint8_t linksRegistered;
    uint8_t clsi;
    uint8_t robust;
    uint8_t robustResult;
    uint8_t powerTransform;
};
static_assert(sizeof(ReferenceIntervalRecord) == 2728, "the record keeps the size of its description");

// The percentile p of slot i of ReferenceIntervalRecord::percentiles.
extern const double kReferencePercentiles[20];
// The slot of a percentile, or -1.
int32_t ReferencePercentileSlot(double p);

extern const ProcedureSpec kReferenceIntervalSpec;

// --- the computation ---
bool ComputeReferenceInterval(ReferenceIntervalRecord& record);
bool ComputeRobustReferenceInterval(ReferenceIntervalRecord& record);
// x[1..n]; false only on a stop. Missing limits when the location does not
// converge or the scale is 0.
bool ComputeBiweightReferenceLimits(double* x, int32_t n, double median, double t, double& upper, double& lower);
// The measurement-scale value of y, or the missing value when y has no
// preimage under the power transformation.
double BackTransformReferenceValue(const ReferenceIntervalRecord& record, double y);
// The one-tail proportion of a level (0..4) and sides; 0 outside the table.
double ReferenceTailProportion(int32_t level, int32_t sides);
// z of the parametric limits: two-sided or one limit; 0 outside the table.
double ReferenceZ(int32_t level, int32_t sides);
// The percentile of the non-parametric lower (upper false) or upper limit;
// -1 outside the table.
double ReferenceLimitPercentile(int32_t level, int32_t sides, bool upper);

// --- the run ---
void RunReferenceInterval(bool fromScript);
void RunReferenceIntervalEntry(bool fromScript, int32_t variant);
HWND RerunReferenceInterval(SavedAnalysis*& item, bool edit);
void RegisterReferenceInterval();
bool AskReferenceIntervalVariables(ReferenceIntervalRecord& record, bool graphOptions);
void FillReferenceIntervalBlock(WideSpan name, uint8_t* block, uint32_t blockSize,
                                const ReferenceIntervalRecord& record);
void CreateReferenceIntervalItems(const ReferenceIntervalRecord& record, SavedAnalysis*& reportItem,
                                  SavedAnalysis*& graphItem);
// The record's graph arrays and the record.
void FreeReferenceIntervalRecords(void* record);
// The window of the last run's report, and of its graph (none when none).
HWND LastReferenceIntervalWindow();
HWND LastReferenceIntervalGraph();
