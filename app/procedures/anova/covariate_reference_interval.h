// The reference interval that depends on a covariate: centiles of a
// measurement (optionally after a log10 or power transformation) as
// functions of a covariate such as age, c_p(x) = mean(x) + z_p SD(x)
// transformed back, with the mean and the SD each a fractional polynomial
// in x fitted by the absolute-residual method (centile_model_fit.h,
// covariate_reference_computation.h). A run makes three saved items of
// type 1120 with one block: kind 0 the report, 1 the centile graph and 2
// the z-score graph.
//
// This module is the procedure's record, its block and items, the dialog
// step, the run and the re-run; the report is covariate_reference_report.h,
// the two graph windows covariate_reference_graphs.h.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/procedures/anova/centile_model_fit.h"
#include "app/procedures/common/summary_statistics.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kCovariateReferenceType = 1120;
constexpr uint32_t kCovariateReferenceFolder = 1130;
constexpr int32_t kCovariateReferenceReportId = 1893;
constexpr int32_t kCovariateReferenceHelpId = 814;
constexpr int32_t kCovariateReferenceWidth = 500;
constexpr int32_t kCovariateCentileGraphCode = 1893;
constexpr int32_t kCovariateZScoreGraphCode = 1894;
constexpr uint32_t kCovariateReferenceBlobSize = kTwoGraphBlobSize;
static_assert(kCovariateReferenceBlobSize == 56376, "the stored block of a covariate reference interval");

// The item kinds of one run.
constexpr uint16_t kCovariateReportItem = 0;
constexpr uint16_t kCovariateCentileGraphItem = 1;
constexpr uint16_t kCovariateZScoreGraphItem = 2;

// The eight centiles a selection bit picks, and their normal deviates as
// the centile table rounds them.
constexpr int32_t kCovariateCentileCount = 8;
constexpr double kCovariateCentileZ[kCovariateCentileCount] = {-2.326348, -1.959964, -1.644854, -1.281552,
                                                               1.281552,  1.644854,  1.959964,  2.326348};

// Offsets of the 56,376-byte block (zero elsewhere).
namespace CovariateReferenceBlob {
constexpr uint32_t Measurement = 0; // 528 bytes, UTF-16, zero-terminated
constexpr uint32_t Covariate = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Lambda = 32976;  // f64
constexpr uint32_t Shift = 32984;   // f64
constexpr uint32_t NormalityTest = 33048; // u32 each
constexpr uint32_t CentileSelection = 33052;
constexpr uint32_t BootstrapLevel = 33056;
constexpr uint32_t OutlierMethod = 33064;
constexpr uint32_t MeanTerms = 33068;
constexpr uint32_t SdTerms = 33072;
constexpr uint32_t BootstrapSeed = 33076;
constexpr uint32_t BootstrapReplications = 33080; // 0: the current settings
constexpr uint32_t LogTransformation = 33092; // u8 each
constexpr uint32_t CentileGraphWanted = 33093;
constexpr uint32_t ZScoreGraphWanted = 33094;
constexpr uint32_t PowerTransformation = 33095;
constexpr uint32_t Packed = 33105; // always 1
constexpr uint32_t CentileGraph = 33112; // GraphRecord, 11,632 bytes
constexpr uint32_t ZScoreGraph = 44744;
// A stored graph record counts as present when this word of it is not 0.
constexpr uint32_t GraphPresentWord = 5268;
} // namespace CovariateReferenceBlob

// The outlier methods of the report.
namespace CovariateOutlierMethod {
constexpr uint32_t None = 0;
constexpr uint32_t Reed = 1;
constexpr uint32_t Tukey = 2;
} // namespace CovariateOutlierMethod

// A plotted point.
struct CovariatePoint {
    double x;
    double y;
};

// A counted array: a heap block of an 8-byte count and then the elements
// 0..count (for the tick tables, the grid and the limits the count is the
// highest index; for rows and points it is n). The pointer is to element
// 0; none is null.
double* NewCountedReals(int64_t count);
int32_t* NewCountedRows(int64_t count);
CovariatePoint* NewCountedPoints(int64_t count);
int64_t CountedLength(const void* elements);
void FreeCounted(void* elements);
// Tests: the nth counted array allocated from now on (1: the next) cannot
// be had; 0 none.
void FailCountedAllocationAt(int32_t nth);

struct CovariateReferenceIntervalParams {
    double transformedSmallest; // transformed values of the cases of the smallest and largest raw measurement
    double transformedLargest;
    double transformedSecondSmallest;
    double transformedSecondLargest;
    double percentile25; // of the transformed measurements
    double percentile75;
    double smallestMeasurement; // raw
    double largestMeasurement;
    double smallestCovariate;
    double largestCovariate;
    double xAxisMinimum;
    double xAxisMaximum;
    double yAxisMinimum;
    double yAxisMaximum;
    double lambda; // 1 at every start
    double shift;  // 0 at every start
    double sign;   // -1 for a power transformation with lambda < 0
    HWND popupWindow;
    uint64_t computationStamp;
    int32_t popupRow; // -1 at start
    int32_t* caseRows;       // counted, n
    CovariatePoint* points;  // counted, n
    SummaryStatisticsRecord zStatistics;
    double* coarseTicks;     // counted, highest index
    double* fineTicks;
    double* grid;            // 301 values
    double* lowerLimits;     // one per bootstrap statistic
    double* upperLimits;
    // The settings are kept as the block keeps them, in 32-bit words.
    int32_t centileSelection;
    // The term sets the settings give the two models (the fits take them
    // at the start of the computation).
    int32_t meanTerms;
    int32_t sdTerms;
    uint32_t graphKind; // 1 centile graph, 2 z-score graph
    int32_t n;
    int32_t passCount;
    int32_t normalityTest;
    int32_t outlierMethod;
    int32_t smallestRow; // rows of the smallest and largest measurement
    int32_t largestRow;
    int32_t legendCount;
    int32_t countAbove; // z > 1.645
    int32_t countBelow; // z < -1.645
    int32_t coarseDecimals;
    int32_t fineDecimals;
    // Cases that have a z-score: those where the fitted SD is positive.
    int32_t zCount;
    WCHAR legendTexts[5][kNameCapacity];
    CentileModelFit meanModel;
    CentileModelFit sdModel;
    WCHAR covariate[kNameCapacity];
    WCHAR measurement[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR normalityText[kNameCapacity];
    WCHAR normalityText2[kNameCapacity];
    uint8_t logTransformation;
    uint8_t computed;
    uint8_t centileGraphWanted;
    uint8_t zScoreGraphWanted;
    uint8_t powerTransformation;
    int32_t bootstrapLevel; // 0 none, 1 90%, 2 95%
    int32_t bootstrapSeed;
    int32_t bootstrapReplications;
    uint8_t bootstrapDone;
    // Scratch of the dialog: its flags that this procedure does not use.
    uint8_t dialogScratch[2];
    WCHAR workbookPath[kPathCapacity + 1];
    WCHAR linkValuesPath[kPathCapacity + 1];
    WCHAR linkContextPath[kPathCapacity + 1];
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h):
// the record, the dialog of kind 13 with its bootstrap options, the block.
extern const ProcedureSpec kCovariateReferenceSpec;

// The menu command's entry.
void RunCovariateReferenceInterval();
// The re-run of a saved item of type 1120 (edit: the dialog first): the
// results window, or none. The item is taken (the pointer comes back none):
// it becomes the centile graph's item or is freed.
HWND RerunCovariateReferenceInterval(SavedAnalysis*& item, bool withDialog);
// The graph windows the last run or re-run opened, or none.
HWND LastCovariateCentileWindow();
HWND LastCovariateZScoreWindow();
// Files the re-run handler under type 1120.
void RegisterCovariateReferenceInterval();
// The dialog step: false on Cancel.
bool AskCovariateReferenceIntervalVariables(CovariateReferenceIntervalParams& params);
// The three items of a run with their blobs (kinds 0, 1, 2); a failed
// allocation leaves that item and the later ones none.
void MakeCovariateReferenceIntervalAnalysis(const CovariateReferenceIntervalParams& params, SavedAnalysis*& report,
                                            SavedAnalysis*& centileGraph, SavedAnalysis*& zScoreGraph);
// The settings into a blob of 56,376 bytes, and the item's name.
void PackCovariateReferenceIntervalAnalysis(WideSpan name, uint8_t* blob,
                                            const CovariateReferenceIntervalParams& params);
// The settings from a blob (a replication count of 0 takes the current
// settings); the arrays and results untouched.
void UnpackCovariateReferenceIntervalAnalysis(const uint8_t* blob, uint32_t size,
                                              CovariateReferenceIntervalParams& params);
// The record's start: zeroed, no pop-up, row -1, lambda 1, shift 0, both
// graphs wanted, both exponent lists missing, the remembered settings.
void StartCovariateReferenceIntervalParams(CovariateReferenceIntervalParams& params);
// Frees the arrays and then the record; null is ignored.
void FreeCovariateReferenceIntervalRecords(CovariateReferenceIntervalParams* params);
// Frees the arrays only (a record that is not on the heap).
void FreeCovariateReferenceIntervalArrays(CovariateReferenceIntervalParams& params);
