// The general linear model procedure: two-way analysis of variance (type
// 400, the variables dialog of kind 8, script keyword "2WAYANOVA") and
// analysis of covariance (type 395, the multi-variable dialog of kind 34,
// "ANCOVA"), one module over the fit (glm_fit.h) and the report
// (glm_report.h).
//
// The saved block is a stored format, 33,112 bytes: names as UTF-16 fields
// of 264 units in 528-byte slots, the normality test as an i32, the layout
// marker 1; every other byte 0.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/procedures/regression/glm_parameters.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kTwoWayAnovaType = 400;
constexpr uint32_t kAncovaType = 395;
constexpr int32_t kTwoWayAnovaDialogKind = 8;
constexpr int32_t kAncovaDialogKind = 34;
constexpr int32_t kTwoWayAnovaHelpId = 242;
constexpr int32_t kAncovaHelpId = 710;

namespace GeneralLinearModelBlock {
constexpr uint32_t Dependent = 0;
constexpr uint32_t Factor1 = 528;
constexpr uint32_t Factor2 = 1056;
constexpr uint32_t Filter = 1584;
constexpr uint32_t FirstCovariate = 6336; // covariate i (1..24) at 6336 + 528 (i - 1)
constexpr uint32_t CovariateStride = 528;
constexpr uint32_t NormalityTest = 33048; // i32
constexpr uint32_t LayoutMark = 33105;    // u8: 1
constexpr uint32_t Size = 33112;
} // namespace GeneralLinearModelBlock

extern const ProcedureSpec kTwoWayAnovaSpec;
extern const ProcedureSpec kAncovaSpec;

// The run entries: menu command (dialog first) or script line.
void RunTwoWayAnova(bool fromScript);
void RunAncova(bool fromScript);
void RunGeneralLinearModel(bool fromScript, bool twoWay);
// The dialog step of the record's analysis: false on Cancel.
bool AskGeneralLinearModelVariables(GeneralLinearModelParameters& p);
// reportCode, helpId and titleStringId from twoWay.
void SetGeneralLinearModelIds(GeneralLinearModelParameters& p);
// The saved item of a finished run; none when memory ran out.
void CreateGeneralLinearModelItem(const GeneralLinearModelParameters& p, SavedAnalysis*& item);
// The names and the option into the block and the item's name (the
// dependent, the factors and the criterion).
void StoreGeneralLinearModelSettings(WideSpan name, uint8_t* block, const GeneralLinearModelParameters& p);
// The re-run of a saved item of type 400 or 395: the results window, or
// none (a block shorter than 33,112 bytes runs nothing, after a message).
HWND RerunGeneralLinearModel(SavedAnalysis*& item, bool withDialog);
// Files the re-run under types 400 and 395.
void RegisterGeneralLinearModel();
