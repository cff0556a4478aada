// The frame of Passing-Bablok regression (passing_bablok.h): the run from
// the menu or a script line, the dialog step, the three saved items (the
// report, kind 0; the scatter diagram, kind 1; the residual plot, kind 2),
// each with the same 56,376-byte block (the parameter area and the two
// graph records), the re-run of a saved item, and the HTML report.
//
// Remembered: the scatter diagram, the residual plot, residuals by rank,
// perpendicular residuals, Spearman's rho, both bootstrap options, the
// replications and the seed. The dialog shows residuals by rank and
// perpendicular residuals from the record but does not store them back;
// the script's PB_RESIDUALSBYRANK and PB_PERPENDICULARRESIDUALS set them.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct PassingBablokRecord;
struct ProcedureSpec;

// The report's code and width.
constexpr int32_t kPassingBablokReportCode = 120;
constexpr int32_t kPassingBablokReportWidth = 480;
constexpr int32_t kPassingBablokBlockVersion = 2;

// Offsets of the 56,376-byte block (zero elsewhere).
namespace PassingBablokBlock {
constexpr uint32_t VariableX = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t VariableY = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Subgroup = 1584;
constexpr uint32_t PredictionX = 32976; // 4 x f64; missing = the largest double
constexpr uint32_t Replications = 33048; // i32 each
constexpr uint32_t Seed = 33052;
constexpr uint32_t Version = 33084;
constexpr uint32_t Scatter = 33092; // u8 each
constexpr uint32_t Residuals = 33093;
constexpr uint32_t LogDisplay = 33094;
constexpr uint32_t ByRank = 33095;
constexpr uint32_t Perpendicular = 33096;
constexpr uint32_t Spearman = 33097;
constexpr uint32_t BootstrapLimits = 33098;
constexpr uint32_t BootstrapPredictions = 33099;
constexpr uint32_t ScatterGraph = 33112;
constexpr uint32_t ResidualGraph = 44744;
// A stored graph record counts as present when this 32-bit field of it is
// not zero.
constexpr uint32_t GraphPresentField = 5268;
} // namespace PassingBablokBlock

extern const ProcedureSpec kPassingBablokSpec;

void RunPassingBablokRegression(bool fromScript);
void RunPassingBablokRegressionEntry(bool fromScript, int32_t variant);
// The re-run of an item of type 500: the last window or page opened, or
// none (item then none when it was freed).
HWND RerunPassingBablokRegression(SavedAnalysis*& item, bool edit);
void RegisterPassingBablokRegression();
// The dialog step (kind 18 with its bootstrap sub-dialog); false on Cancel.
bool AskPassingBablokRegressionVariables(PassingBablokRecord& record, bool ofItem);
// The three items; one that cannot be had is left none, and the later
// ones are not made.
void CreatePassingBablokItems(const PassingBablokRecord& record, SavedAnalysis*& reportItem,
                              SavedAnalysis*& scatterItem, SavedAnalysis*& residualItem);
// The record's texts and options into the block's parameter area, version
// 2, and the item's name.
void StorePassingBablokSettings(WideSpan name, uint8_t* block, uint32_t blockSize, const PassingBablokRecord& record);

void WritePassingBablokRegressionReport(PassingBablokRecord& record);
void WritePassingBablokSpearmanTable(double rho, double p, double low, double high);

// The free callback of both graph windows: the record's arrays and the
// record; null is accepted.
void FreePassingBablokRegressionRecords(void* record);
// A zeroed record as a run starts it; none when memory ran out.
PassingBablokRecord* NewPassingBablokRecord();

// The windows the last run or re-run opened (none when none): the page,
// the scatter diagram and the residual plot.
HWND LastPassingBablokReport();
HWND LastPassingBablokScatter();
HWND LastPassingBablokResiduals();
