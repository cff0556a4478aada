// The Concordance correlation procedure: the agreement of two measurements
// X and Y of one quantity by Lin's concordance correlation coefficient
// rho_c with its 95% interval (Fisher's z with Lin's asymptotic variance),
// Pearson's r (precision) and the bias correction factor C_b = rho_c / r
// (accuracy), optionally after base-10 logarithms of either variable; the
// report offers the scatter diagram with the line of equality.
//
// Work vectors: 1 holds X, 2 holds Y. Where the interval does not exist
// (perfect concordance, r = 0, a variance that is not positive) the report
// leaves its row out; with r = 0 the C_b cell is empty.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kConcordanceCorrelationType = 510;
constexpr int32_t kConcordanceDialogKind = 36;
constexpr int32_t kConcordanceReportId = 1870;
constexpr int32_t kConcordanceHelpId = 828;

namespace ConcordanceBlob {
constexpr uint32_t VariableX = 0;
constexpr uint32_t VariableY = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t LogX = 33092;
constexpr uint32_t LogY = 33093;
} // namespace ConcordanceBlob

struct ConcordanceCorrelationParams {
    double r;
    double biasCorrection; // kMissingReal when r = 0
    double rhoC;           // kMissingReal when it cannot be computed
    double rhoCLow, rhoCHigh;
    double seZ;
    int32_t n;
    int32_t nSelected;
    int32_t reportWidth;
    WCHAR variableX[kNameCapacity];
    WCHAR variableY[kNameCapacity];
    WCHAR filter[kNameCapacity];
    uint8_t logX;
    uint8_t logY;
    WCHAR linkContextPath[kPathCapacity + 1];
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kConcordanceCorrelationSpec;

void RunConcordanceCorrelation(bool fromScript);
HWND RerunConcordanceCorrelation(SavedAnalysis*& item, bool withDialog);
void RegisterConcordanceCorrelation();

bool AskConcordanceCorrelationVariables(ConcordanceCorrelationParams& params);
bool ComputeConcordanceCorrelation(ConcordanceCorrelationParams& params);
void WriteConcordanceCorrelationReport(ConcordanceCorrelationParams& params);
void NewConcordanceCorrelationAnalysis(const ConcordanceCorrelationParams& params, SavedAnalysis*& item);
void StoreConcordanceCorrelationSettings(WideSpan name, uint8_t* blob, const ConcordanceCorrelationParams& params);

bool LastConcordanceDialogConfirmed();
