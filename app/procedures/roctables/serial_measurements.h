// Serial measurements: repeated measurements in long form (one row per
// measurement with its time, its value, the case it belongs to and an
// optional group) collected per case and ordered by time; each case's
// curve is reduced to one of thirteen summary measures, described per
// group and compared between the groups (serial_measurements_compute),
// and the report written (serial_measurements_report). It runs from the
// menu (the variables dialog of kind 19) and from a saved analysis of
// type 720; there is no script keyword.
//
// Every run opens the graph of the case curves beside its report
// (serial_measurements_graph); the report item and the graph item share
// one id and the report item's block keeps the graph record.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/procedures/common/summary_statistics.h"
#include "platform/types.h"

struct GraphRecord;
struct ProcedureSpec;

constexpr uint32_t kSerialMeasurementsType = 720;
constexpr int32_t kSerialMeasurementsDialogKind = 19;
constexpr int32_t kSerialMeasurementsHelpId = 202;
constexpr int32_t kSerialMeasurementsReportId = 240;
constexpr uint32_t kSerialMeasurementsBlockSize = 44744;
// Groups the procedure keeps apart; a further group value stops the read.
constexpr int32_t kSerialGroupLimit = 14;

// Offsets of the 44,744-byte block (zero elsewhere): names UTF-16 in 264
// units, integers 32-bit, reals 64-bit, little-endian.
namespace SerialMeasurementsBlob {
constexpr uint32_t TimeVariable = 0;
constexpr uint32_t ValueVariable = 528;
constexpr uint32_t CaseVariable = 1056;
constexpr uint32_t GroupVariable = 1584;
constexpr uint32_t Filter = 2112;
constexpr uint32_t Threshold = 32976;
constexpr uint32_t Measure = 33048;
constexpr uint32_t Baseline = 33052;
constexpr uint32_t Method = 33056;
constexpr uint32_t Comparison = 33060;
constexpr uint32_t NormalityTest = 33064;
// One byte, 1 when the times were taken relative to each case's first;
// blocks written before it was kept hold 0 and re-run with absolute times.
constexpr uint32_t RelativeTime = 33092;
// The graph's GraphRecord (11,632 bytes), zero while no graph was stored.
constexpr uint32_t Graph = 33112;
} // namespace SerialMeasurementsBlob

// Summary measures.
enum SerialMeasure : int32_t {
    kSerialMinimum = 1,
    kSerialTimeOfMinimum = 2,
    kSerialMaximum = 3,
    kSerialTimeOfMaximum = 4,
    kSerialFirstValue = 5,
    kSerialLastValue = 6,
    kSerialChange = 7,
    kSerialPercentChange = 8,
    kSerialArea = 9,
    kSerialDeviation = 10,
    kSerialPercentDeviation = 11,
    kSerialTimeWeightedAverage = 12,
    kSerialTimeBeyondThreshold = 13,
};

// Test methods.
constexpr int32_t kSerialMethodAutomatic = 0;
constexpr int32_t kSerialMethodParametric = 1;
constexpr int32_t kSerialMethodLogParametric = 2;
constexpr int32_t kSerialMethodNonParametric = 3;

// Test kinds the computation chooses.
constexpr uint8_t kSerialNoTest = 0;
constexpr uint8_t kSerialTTest = 1;
constexpr uint8_t kSerialAnova = 2;
constexpr uint8_t kSerialMannWhitney = 3;
constexpr uint8_t kSerialKruskalWallis = 4;

struct SerialGroup {
    double value;                  // kMissingReal for a text group
    WCHAR text[kNameCapacity];     // upper-cased and trimmed; empty for a number
    WCHAR label[kNameCapacity];    // the group variable's value label, or empty
    int32_t labelPosition;         // kNoValueLabelPosition without a label
};

struct SerialPoint {
    double time;
    double value;
};

// One case: its measurements (elements 1..n of times and values, in time
// order after the computation) and what the summary measures draw on.
struct SerialCase {
    double firstValue, maximumValue, minimumValue, lastValue, area;
    double firstTime, timeOfMaximum, timeOfMinimum, lastTime;
    double deviation;      // the largest deviation from the first value, signed
    double timeBeyond;     // the time spent beyond the threshold
    double measure;        // the summary measure; kMissingReal when it has none
    double idNumber;       // kMissingReal for a text identification
    WCHAR* idText;         // owned, zero-ended
    double* times;         // owned, 1..n
    double* values;        // owned, 1..n
    SerialPoint* points;   // owned, 1..n, in time order
    SerialCase* next;
    int32_t group;         // 1-based, in the final group order
    int32_t n;             // measurements
    int32_t number;        // 1-based order of first appearance
};

struct SerialTTestResult {
    double t;  // kMissingReal when the standard error is 0
    double difference, lower, upper;
    int32_t df;
};
struct SerialAnovaResult {
    double betweenSs, withinSs;
};
struct SerialMannWhitneyResult {
    double meanRank1, meanRank2, z, u, p;
    int32_t statisticId;
    int32_t code;
    WCHAR pText[32];
};
struct SerialKruskalWallisResult {
    double meanRank[kSerialGroupLimit + 1];
    double h, correctedH;
};
union SerialTestResults {
    SerialTTestResult t;
    SerialAnovaResult anova;
    SerialMannWhitneyResult mannWhitney;
    SerialKruskalWallisResult kruskalWallis;
};

struct SerialMeasurementsRecord {
    double xMinimum, yMinimum, xMaximum, yMaximum;
    double threshold;
    double normalityP;  // kMissingReal when no normality test ran
    SummaryStatisticsRecord groupStats[kSerialGroupLimit + 1];
    SerialGroup groups[kSerialGroupLimit + 1];
    int32_t groupOrder[kSerialGroupLimit + 1];
    SerialCase* firstCase;
    int32_t caseCount;
    int32_t baseline;
    int32_t groupCount;
    int32_t observationCount;
    int32_t shortCaseCount;
    int32_t largestCaseSize;
    int32_t measure;
    int32_t method;
    int32_t normalityTest;
    int32_t comparison;
    uint8_t testKind;
    SerialTestResults results;
    WCHAR timeName[kNameCapacity];
    WCHAR valueName[kNameCapacity];
    WCHAR caseName[kNameCapacity];
    WCHAR groupName[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR normalityText1[kNameCapacity];
    WCHAR normalityText2[kNameCapacity];
    uint8_t noGroupVariable;
    uint8_t noCaseVariable;
    uint8_t logTransformed;
    uint8_t normal;
    uint8_t relativeTime;
    int32_t reportWidth;
    // Set once the graph window told of a paint without memory.
    uint8_t graphMemoryMessageShown;
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kSerialMeasurementsSpec;

// Run entry: the menu command (the dialog first).
void RunSerialMeasurements();
// Re-run of a saved item of type 720: the results window, or none.
HWND RerunSerialMeasurements(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 720.
void RegisterSerialMeasurements();
// The dialog step: false when the user cancelled.
bool AskSerialMeasurementsVariables(SerialMeasurementsRecord& record);
// The rows into cases (work vectors 1 and 2 and the row numbers hold each
// observation's time, value and case number); false on an empty time or
// value name, a 15th group (after its warning), memory or Esc.
bool ReadSerialMeasurementsData(SerialMeasurementsRecord& record);
// The saved items of a result: the report item and the graph item, a copy
// of kind 1 with the same id and its own block (each none when memory ran
// out).
void MakeSerialMeasurementsItems(const SerialMeasurementsRecord& record, SavedAnalysis*& reportItem,
                                 SavedAnalysis*& graphItem);
// The record into the block (kSerialMeasurementsBlockSize bytes) and the
// item's name (at most 255 characters).
void StoreSerialMeasurementsSettings(WideSpan name, uint8_t* block, const SerialMeasurementsRecord& record);
// Frees every case with its arrays and text (the record itself stays with
// its owner).
void FreeSerialMeasurementsRecords(SerialMeasurementsRecord& record);

// The graph window the last run or re-run opened, or none.
HWND LastSerialMeasurementsGraph();

// The title of a summary measure (empty for an unknown code).
void GetSummaryMeasureTitle(const SerialMeasurementsRecord& record, int32_t measure, int32_t baseline,
                            WideSpan text);
// A group's value label, else its text, else its number.
void GetSerialGroupLabel(const SerialGroup& group, WideSpan text);

// Group order: labelled groups first by label position, then numbers by
// value, otherwise texts compared ignoring case (a number as its text).
bool LessSerialGroup(void* record, uint32_t i, uint32_t j);
void SwapSerialGroups(void* record, uint32_t i, uint32_t j);
// A case's measurements by time.
bool LessMeasurementTime(void* serialCase, uint32_t i, uint32_t j);
void SwapMeasurements(void* serialCase, uint32_t i, uint32_t j);

// Whether the last run from the menu confirmed its dialog.
bool LastSerialMeasurementsDialogConfirmed();
