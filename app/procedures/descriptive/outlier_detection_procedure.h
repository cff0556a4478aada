// The Outlier detection procedure: one numeric variable described (the
// extremes, mean, median, SD, skewness and kurtosis with their tests, an
// optional normality test) and searched for outlying values with up to
// three methods: the Grubbs test of a single outlier (the smallest value,
// the largest or either), the Tukey fences of the interquartile range, and
// Rosner's generalized extreme studentized deviate (ESD) test of several
// outliers (Rosner 1983, Technometrics 25:165). The analysis may work on
// the base-10 logarithms of the values; the values listed are always the
// values as read, each a link to its worksheet row.
//
// Work vectors: 1 holds the values as read, then sorted and (under the log
// option) transformed; 9 keeps the sorted values untransformed for the
// report. The rows of the sorted values are kept (SaveRowNumbers).
//
// A run of type 30 (menu command, script line, re-run) writes one page.
// The parameter record lives for one run; a saved analysis keeps its
// blob, laid out at the offsets below.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/procedures/common/outlier_tests.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kOutlierDetectionType = 30;
constexpr int32_t kOutlierDetectionReportId = 1883;
constexpr int32_t kOutlierDetectionHelpId = 749;
constexpr int32_t kOutlierReportWidth = 400;

// The method bits of outlierMethods; several may be set. Of the three
// Grubbs bits the first set (2, 4, 8) chooses the one Grubbs table.

// Offsets of the blob (33,112 bytes, zero elsewhere).
namespace OutlierBlob {
constexpr uint32_t Variable = 0;   // 528 bytes, UTF-16, zero-padded
constexpr uint32_t Filter = 528;   // 528 bytes
constexpr uint32_t NormalityTest = 33048; // i32
constexpr uint32_t MaxOutliers = 33052;   // i32
constexpr uint32_t LevelIndex = 33056;    // i32
constexpr uint32_t Methods = 33064;       // i32
constexpr uint32_t LogTransform = 33092;  // u8
} // namespace OutlierBlob

struct OutlierDetectionParams {
    double median;
    double minimum, maximum; // always of the values as read
    double p75, p25;
    double variance, mean, sd; // divisor n - 1
    double skewness, kurtosis; // G1 and the excess G2
    double skewnessZ, kurtosisZ;
    double skewnessP, kurtosisP; // missing when not computed
    double normalityP;           // missing without a test
    int32_t n;
    int32_t normalityTest; // 0 none, 1..5
    int32_t minimumRow, maximumRow;
    int32_t outlierMethods;
    int32_t outlierLevelIndex; // 0..7
    int32_t maxOutliers;
    WCHAR variable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR normalityText1[kNameCapacity];
    WCHAR normalityText2[kNameCapacity];
    bool logTransform;
    bool linksAvailable;
    WCHAR linkContextPath[kPathCapacity + 1];
};

// The remembered settings: the fields of the options the settings
// NormalityTest, OutlierMethods, OutlierLevelIndex and MaxOutliers are
// kept in.
struct OutlierDetectionSettings {
    uint16_t* normalityTest;   // shared with the other procedures' tests; 3
    uint32_t* outlierMethods;  // 16, Tukey only
    uint32_t* levelIndex;      // 1, alpha 0.05
    uint32_t* maxOutliers;     // 10
};
OutlierDetectionSettings GetOutlierDetectionSettings();

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kOutlierDetectionSpec;

// For tests: the next report finds its link context not written (the
// listed values and the extremes plain numbers, no box-and-whisker link).
void FailNextOutlierLinkContext();

// --- The run ---------------------------------------------------------------
// Menu command (fromScript false, dialog first) or script line (the
// script arguments give the variable, the filter and the log flag).
void RunOutlierDetection(bool fromScript);
// The re-run handler of type 30: the results window, or none.
HWND RerunOutlierDetection(SavedAnalysis*& item, bool withDialog);
void RegisterOutlierDetection();

// The steps of a run. The dialog: false when cancelled.
bool AskOutlierDetectionVariables(OutlierDetectionParams& params);
// False when it wrote a page of its own (no data, a value the log cannot
// take) or the user cancelled.
bool ComputeOutlierDetection(OutlierDetectionParams& params);
void WriteOutlierDetectionReport(OutlierDetectionParams& params);
void FreeOutlierDetectionRecords(OutlierDetectionParams*& params);

// The report's pieces.
void WriteOutlierStatisticRow(uint32_t labelId);
void WriteOutlierTestsSection(OutlierDetectionParams& params);
void WriteOutlierTestHeading(uint32_t methodStringId, int32_t levelIndex);
void WriteGrubbsOutlier(OutlierDetectionParams& params);
void WriteTukeyOutliers(OutlierDetectionParams& params);
void WriteGeneralizedEsdOutliers(OutlierDetectionParams& params);
void WriteOutlierValue(const OutlierDetectionParams& params, int32_t position);

// The saved item; left null when memory runs out.
void NewOutlierDetectionAnalysis(const OutlierDetectionParams& params, SavedAnalysis*& item);
// The names and options into the blob and the item's name.
void StoreOutlierDetectionSettings(WideSpan name, uint8_t* blob, const OutlierDetectionParams& params);

// Whether the last menu run confirmed its dialog; the results window of
// the last run, or none.
bool LastOutlierDialogConfirmed();
HWND LastOutlierDetectionWindow();
