// The Coefficient of variation from duplicates procedure: the
// within-subject coefficient of variation in percent from two measurements
// of each case, by one of three methods, with the overall mean and (for
// the logarithmic and the root mean square methods) a 95% interval:
//   0: the within-subject SD sqrt(sum d^2 / 2n) over the mean of all 2n
//      values (no interval);
//   1: logarithmic: s = sqrt(sum (ln x1 - ln x2)^2 / 2n), CV = e^s - 1, the
//      interval e^(s -+ t s / sqrt(2n)) - 1 with t of n - 1 df;
//   2: root mean square: r_i = (d_i / mean_i)^2 / 2, CV = sqrt(mean r), the
//      interval sqrt(mean r -+ t se(r)) (a negative radicand gives 0).
// Work vectors: 1 holds the first measurements, 2 the second.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kCvDuplicatesType = 1100;
constexpr int32_t kCvDuplicatesDialogKind = 38;
constexpr int32_t kCvDuplicatesReportId = 1881;
constexpr int32_t kCvDuplicatesHelpId = 744;
constexpr int32_t kCvDuplicatesWidth = 400;

namespace CvDuplicatesBlob {
constexpr uint32_t FirstVariable = 0;
constexpr uint32_t SecondVariable = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Method = 33048; // i32
} // namespace CvDuplicatesBlob

struct CoefficientOfVariationFromDuplicatesParams {
    double cv;
    double cvLow, cvHigh;
    double standardError;
    double mean;
    double sdWithin;
    int32_t n;
    int32_t nSelected;
    int32_t method; // 0..2; larger stored values run as 2
    WCHAR firstVariable[kNameCapacity];
    WCHAR secondVariable[kNameCapacity];
    WCHAR filter[kNameCapacity];
};

// The remembered method byte (default 1): the field of the options the
// setting CvDuplicatesMethod is kept in.
uint8_t* GetCvDuplicatesMethodSetting();

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kCvDuplicatesSpec;

void RunCoefficientOfVariationFromDuplicates(bool fromScript);
HWND RerunCoefficientOfVariationFromDuplicates(SavedAnalysis*& item, bool withDialog);
void RegisterCoefficientOfVariationFromDuplicates();

bool AskCoefficientOfVariationFromDuplicatesVariables(CoefficientOfVariationFromDuplicatesParams& params);
bool ComputeCoefficientOfVariationFromDuplicates(CoefficientOfVariationFromDuplicatesParams& params);
void WriteCoefficientOfVariationFromDuplicatesReport(CoefficientOfVariationFromDuplicatesParams& params);
void NewCoefficientOfVariationFromDuplicatesAnalysis(const CoefficientOfVariationFromDuplicatesParams& params,
                                                     SavedAnalysis*& item);
void StoreCoefficientOfVariationFromDuplicatesSettings(WideSpan name, uint8_t* blob,
                                                       const CoefficientOfVariationFromDuplicatesParams& params);

bool LastCvDuplicatesDialogConfirmed();
