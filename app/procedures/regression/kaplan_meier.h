// Kaplan-Meier survival analysis as a procedure: the run from the menu (the
// variables dialog of kind 13) or the script line "KAPLAN-MEIER", its two
// saved items (the report and the graph, one id and one name), the saved
// analysis of type 453 and its re-run, over the computation
// (kaplan_meier_tables, kaplan_meier_comparison) and the report
// (kaplan_meier_report).
//
// After the report a run opens the survival graph (kaplan_meier_graph.h)
// over the record and the graph item, unless a script line said "no
// graph"; the report's item keeps the graph record as the window started
// it. A re-run opens the graph with its stored scales (set up again after
// an edit) and answers the graph's window.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/procedures/regression/kaplan_meier_parameters.h"
#include "platform/types.h"

struct GraphRecord;
struct ProcedureSpec;

constexpr uint32_t kKaplanMeierSurvivalType = 453;
constexpr int32_t kKaplanMeierSurvivalDialogKind = 13;
constexpr int32_t kKaplanMeierSurvivalHelpId = 247;
constexpr uint32_t kKaplanMeierSurvivalBlockSize = kGraphBlobSize;

// The 44,744-byte block (zero elsewhere): names UTF-16 in 264 units, flags
// bytes 0/1, little-endian.
namespace KaplanMeierStoredBlock {
constexpr uint32_t Time = 0;
constexpr uint32_t Endpoint = 528;
constexpr uint32_t Factor = 1056;
constexpr uint32_t Filter = 1584;
// The end point's coding in its stored form: six f64 values, six texts of
// 80 units, the value and text counts (u32), six value codes and six text
// codes (u8), four bytes of padding.
constexpr uint32_t Coding = 31944;
constexpr uint32_t CodingTexts = Coding + 48;
constexpr uint32_t CodingValueCount = Coding + 1008;
constexpr uint32_t CodingTextCount = Coding + 1012;
constexpr uint32_t CodingValueCodes = Coding + 1016;
constexpr uint32_t CodingTextCodes = Coding + 1022;
constexpr uint32_t CodingSize = 1032;
constexpr uint32_t TrendTest = 33092;
constexpr uint32_t ConfidenceBand = 33093;
constexpr uint32_t HundredMinusSurvival = 33094;
constexpr uint32_t MarkCensored = 33095;
constexpr uint32_t NumberAtRiskTable = 33096;
constexpr uint32_t Graph = 33112;
} // namespace KaplanMeierStoredBlock

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kKaplanMeierSurvivalSpec;

// Run entry: menu command (dialog first) or script line.
void RunKaplanMeierSurvival(bool fromScript);
// The dialog step: false when the user cancelled (the remembered options
// then unchanged). After OK the end point's coding is its variable's.
bool AskKaplanMeierSurvivalVariables(KaplanMeierParameters& p);
// The names, option bytes and coding into the block (at least
// kKaplanMeierSurvivalBlockSize bytes; the graph's part is left as it was)
// and the item's name: the end point's label, " (" the factor's label ")"
// when there is a factor, then the criterion's.
void StoreKaplanMeierSurvivalSettings(WideSpan name, uint8_t* block, const KaplanMeierParameters& p);
// The report item and the graph item of a result: one id, one name, each
// its own copy of the block. Either is none when memory ran out.
void CreateKaplanMeierSurvivalItems(const KaplanMeierParameters& p, SavedAnalysis*& reportItem,
                                    SavedAnalysis*& graphItem);
// Re-run of a saved item of type 453: the last window shown, or none. It
// owns the item: a re-run that shows nothing releases it (item none).
HWND RerunKaplanMeierSurvival(SavedAnalysis*& item, bool edit);
// Files the re-run handler under type 453.
void RegisterKaplanMeierSurvival();
