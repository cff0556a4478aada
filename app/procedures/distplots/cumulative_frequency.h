// The cumulative frequency distribution of one variable under an optional
// filter, for the whole sample or for each value of a subgroup variable
// (at most 32): the polygon through the points (value, cumulative
// percentage) and markers at every observation on a fixed 0-100 axis, and
// the normal distribution function of the sample's (or the subgroup's)
// mean and standard deviation beside it. A click on a point shows the case
// it belongs to.
//
// The k-th smallest of a sample of n stands at 100 (k - offset) / n, the
// offset 0.5 when the normal curve is drawn (so that the two curves can be
// compared), else 0. A subgroup or sample whose standard deviation is 0 or
// missing draws no normal curve.
//
// Work vector 1 holds the values while they are read and sorted, with
// their rows and group bytes; the record keeps what the paint needs.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kCumulativeFrequencyType = 80;
constexpr int32_t kCumulativeFrequencyGraphTypeCode = 20;
constexpr int32_t kCumulativeFrequencyHelpId = 32;
constexpr int32_t kCumulativeFrequencyMaximumSubgroups = 32;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace CumulativeFrequencyBlock {
constexpr uint32_t Variable = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Filter = 528;
constexpr uint32_t Subgroups = 1056;
constexpr uint32_t NormalCurve = 33092; // u8 each
constexpr uint32_t Polygon = 33093;
constexpr uint32_t AllPoints = 33094;
} // namespace CumulativeFrequencyBlock

struct CumulativeSubgroupStatistics {
    double mean;
    double sd; // divisor count - 1; 0 for fewer than two values
    double sum; // working sum, 0 once the statistics are done
    int32_t count;
};

struct CumulativeFrequencyParameters {
    double mean;
    double sd; // divisor n - 1
    double xMin, xMax; // the values' range, made usable for the axis
    double lowest, highest;
    double rankOffset; // 0, or 0.5 with the normal curve
    HWND popup;
    WCHAR variable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR subgroupVariable[kNameCapacity];
    double* sortedValues; // 1..n ascending; none: no polygon, points or pop-ups
    int32_t* valueRows;   // 1..n: the worksheet row of each
    // Entry g - 1 for subgroup g.
    CumulativeSubgroupStatistics subgroupStatistics[kCumulativeFrequencyMaximumSubgroups + 1];
    // 0 the subgroup variable's label, 1.. the subgroups' values in order.
    NameString* subgroupNames;
    uint8_t* pointSubgroups; // 1..n: the subgroup 1..subgroupCount of each sorted value
    int32_t subgroupCount;
    int32_t n;
    int32_t selected; // rows that passed the filter
    uint64_t dataStamp;
    int32_t pointedRow; // -1 at first, 0 after a click on no point
    uint8_t normalCurve;
    uint8_t polygon;
    uint8_t allPoints;
    uint8_t normalUsable; // sd is neither missing nor 0
    uint8_t hasSubgroups;
};

extern const ProcedureSpec kCumulativeFrequencySpec;
extern const GraphProcedureSpec kCumulativeFrequencyGraph;

// The entry: the menu (false) or a script line (true).
void RunCumulativeFrequencyDistribution(bool fromScript);
HWND RerunCumulativeFrequencyDistribution(SavedAnalysis*& item, bool withDialog);
void RegisterCumulativeFrequencyDistribution();
// The registry's form of the entry.
void RunCumulativeFrequencyEntry(bool fromScript, int32_t variant);

bool AskCumulativeFrequencyVariables(CumulativeFrequencyParameters& p);
// Reads, sorts and computes the statistics; false when nothing is to be
// shown (a page of its own was written or the user stopped).
bool ComputeCumulativeFrequency(CumulativeFrequencyParameters& p);
HWND CreateCumulativeFrequencyWindow(CumulativeFrequencyParameters*& p, GraphRecord*& graph);
void NewCumulativeFrequencySavedItem(const CumulativeFrequencyParameters& p, SavedAnalysis*& item);
void StoreCumulativeFrequencySettings(WideSpan name, uint8_t* block, const CumulativeFrequencyParameters& p);
void FreeCumulativeFrequencyRecords(void* record);

// The window's callbacks.
void ResetCumulativeFrequencyGraph(void* record, GraphRecord* graph);
void DrawCumulativeFrequency(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
bool ShowCumulativeFrequencyPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                                  int32_t y);
HWND WriteCumulativeFrequencyGraphInfo(HWND window, void* record);

// The sorted value at index 1..n.
double CumulativeFrequencyValueAt(const CumulativeFrequencyParameters& p, int32_t index);
// The cumulative percentage of the k-th value (from 1) of a group of count.
double CumulativePercentage(const CumulativeFrequencyParameters& p, int32_t k, int32_t count);
// The normal distribution function in percent at x (the whole sample for
// subgroup 0, else subgroup s's mean and SD); false when that group has no
// usable SD.
bool CumulativeNormalPercentage(const CumulativeFrequencyParameters& p, int32_t subgroup, double x, double& percent);
// The device point of (value, percentage) in a plot whose axes start at
// xStart and yStart with the given device units per unit.
POINT CumulativeFrequencyDevicePoint(const RECT& plot, double xStart, double yStart, double xScale, double yScale,
                                     double value, double percent);
