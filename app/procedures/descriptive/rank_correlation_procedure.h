// The Rank correlation procedure: Spearman's rho with its P and 95%
// Fisher-z interval, Kendall's tau with its P and a bias-corrected and
// accelerated bootstrap interval, or both, for two numeric variables X and
// Y; the report offers the scatter diagram.
//
// Work vectors: 1 holds X, 2 holds Y. After Spearman they hold the ranks,
// on which tau is the same as on the values. A variable without spread
// has neither coefficient: the report shows a warning in its place.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kRankCorrelationType = 180;
constexpr int32_t kRankCorrelationDialogKind = 2;
constexpr int32_t kRankCorrelationReportId = 1120;
constexpr int32_t kRankCorrelationHelpId = 236;
// What a blob of version 0 or 1 (saved before the bootstrap settings
// existed) runs with.
constexpr int32_t kDefaultRankReplications = 500;
constexpr int32_t kDefaultRankSeed = 978;
constexpr int32_t kRankBlobVersion = 2;

namespace RankCorrelationBlob {
constexpr uint32_t VariableX = 0; // 528 bytes each
constexpr uint32_t VariableY = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Coefficients = 33048; // i32 each
constexpr uint32_t Replications = 33052;
constexpr uint32_t Seed = 33056;
constexpr uint32_t Version = 33084;
} // namespace RankCorrelationBlob

// 1 Spearman, 2 Kendall, 3 both; any other value runs as 1.
enum RankCoefficients : int32_t { kRankSpearman = 1, kRankKendall = 2, kRankBoth = 3 };

struct RankCorrelationParams {
    double rhoP;
    double rho;     // kMissingReal when rho does not exist
    double rhoLow, rhoHigh;
    double tau;
    double tauP;
    double tauLow, tauHigh;
    int32_t n;
    int32_t nSelected;
    int32_t coefficients;
    int32_t reportWidth;
    int32_t bootstrapReplications;
    int32_t randomSeed;
    WCHAR variableX[kNameCapacity];
    WCHAR variableY[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR linkContextPath[kPathCapacity + 1];
    uint8_t kendallOk;
    // Set when a variable has no spread (neither coefficient exists).
    uint8_t noSpread;
};

// The remembered settings: the coefficient choice (default 1) and the
// replications and seed of the bootstrap (500, 978), the fields of the
// options the settings RankCoefficients, RankBootstrapLoops and
// RankBootstrapSeed are kept in (the replications and the seed one pair of
// the options, as the program's wiring lends them).
struct RankCorrelationSettings {
    uint16_t* coefficients;
    uint32_t* bootstrap; // [0] replications, [1] seed
};
RankCorrelationSettings GetRankCorrelationSettings();

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kRankCorrelationSpec;

void RunRankCorrelation(bool fromScript);
HWND RerunRankCorrelation(SavedAnalysis*& item, bool withDialog);
void RegisterRankCorrelation();

bool AskRankCorrelationVariables(RankCorrelationParams& params);
bool ComputeRankCorrelation(RankCorrelationParams& params);
void WriteRankCorrelationReport(RankCorrelationParams& params);
void NewRankCorrelationAnalysis(const RankCorrelationParams& params, SavedAnalysis*& item);
void StoreRankCorrelationSettings(WideSpan name, uint8_t* blob, const RankCorrelationParams& params);

bool LastRankCorrelationDialogConfirmed();
