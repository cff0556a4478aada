// The Kruskal-Wallis test: the distributions of one variable compared across
// the groups of a factor by their ranks. The report gives the groups'
// percentiles, H with its correction for ties and its chi-squared P, the
// mean ranks and, when P < 1.1 x alpha and there are more than two groups,
// the pairs that differ by Conover's or Dunn's method; on request the
// Jonckheere-Terpstra test for a trend across the groups in the order of
// their keys (no tie correction in its variance).
//
// Groups are numbered 1, 2 ... in the order their factor values first
// appear, found through the factor index of factor_groups.h (numbers by
// value, upper-cased trimmed texts ignoring case; 2 and "2" are two
// groups). The report lists them in the order of their keys: by value when
// every key is a number, else by label ignoring case with weekday and
// month names in calendar order; equal keys keep their first-appearance
// order.
//
// Work vectors, for case i = 1..n: 1 the value, 2 its group number (after
// the computation both in ascending order of value), 9 one group's sorted
// values at a time for its percentiles.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kKruskalWallisType = 420;
constexpr int32_t kKruskalWallisDialogKind = 9;
constexpr int32_t kKruskalWallisReportId = 1210;
constexpr int32_t kKruskalWallisHelpId = 181;
constexpr int32_t kKruskalWallisWidth = 520;

// The post-hoc methods (any value but Dunn's is Conover's).
constexpr int32_t kConoverMethod = 0;
constexpr int32_t kDunnMethod = 1;

// Offsets of the 33,112-byte block (zero elsewhere).
namespace KruskalWallisBlob {
constexpr uint32_t Variable = 0; // 528 bytes, UTF-16, zero-padded
constexpr uint32_t Factor = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Alpha = 32976;         // f64
constexpr uint32_t PostHocMethod = 33048; // u32
constexpr uint32_t Jonckheere = 33092;    // u8
} // namespace KruskalWallisBlob

struct KruskalWallisGroup {
    double value;     // the numeric key; kMissingReal for a text group
    double rankSum;
    double minimum, maximum, median, p25, p75;
    WCHAR* label;     // zero-terminated, owned by the group
    int32_t count;
    int32_t number;   // 1-based, in the order of first appearance
    int32_t position; // 1-based, in the order of the keys
};

struct KruskalWallisParams {
    double h;          // the sum of R^2 / n over the groups, then H
    double correctedH;
    double tieSum;     // the sum of t^3 - t over the runs of ties
    double minimum, maximum;
    double p;          // the chi-squared P of the corrected H (1 when not computed)
    KruskalWallisGroup* groups;   // g, by group number - 1
    int32_t groupCapacity;
    KruskalWallisGroup** ordered; // the groups in the order of their keys
    WCHAR variable[kNameCapacity];
    WCHAR factor[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR linkContext[kPathCapacity + 1];
    int32_t n;
    int32_t g;
    double alpha;
    int32_t postHocMethod;
    double jonckheere;      // J
    double jonckheereMean;  // E(J)
    double jonckheereSd;
    double jonckheereZ;     // kMissingReal when the SD is 0
    double jonckheereP;     // kMissingReal when the SD is 0
    int32_t width;          // of the page: narrower for the one-group warning
    uint8_t jonckheereOption;
    uint8_t allNumeric;
    bool computed;          // H was formed (the values are not all equal)
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kKruskalWallisSpec;

// Run entry: menu command (dialog first) or script line "KRUSKAL-WALLIS".
void RunKruskalWallisTest(bool fromScript);
// Re-run of a saved item of type 420: the results window, or none.
HWND RerunKruskalWallisTest(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 420.
void RegisterKruskalWallisTest();

// The dialog step (variables dialog kind 9): false when the user cancelled.
bool AskKruskalWallisVariables(KruskalWallisParams& params);
// The saved item of the result; none when memory ran out.
void MakeKruskalWallisAnalysis(const KruskalWallisParams& params, SavedAnalysis*& item);
// The names and options into the block and the item's title.
void PackKruskalWallisAnalysis(WideSpan name, uint8_t* blob, const KruskalWallisParams& params);
// The rows into work vectors 1 and 2 and the groups; false for an empty
// variable or factor, when memory ran out (after the message) and on Esc.
bool ReadKruskalWallisData(KruskalWallisParams& params);
// Reads, ranks and computes H, the group percentiles and the Jonckheere
// statistic; false when there is no report (the no-data page, Esc).
bool ComputeKruskalWallis(KruskalWallisParams& params);
// The body of the report, between BeginReport and EndReport.
void WriteKruskalWallisReport(KruskalWallisParams& params);
// The order of the cases by value for the sort (work vector 1), and the
// exchange that moves the group numbers along.
bool KruskalWallisLess(uint32_t i, uint32_t j);
void KruskalWallisSwap(uint32_t i, uint32_t j);
// Releases the groups with their labels.
void FreeKruskalWallisGroups(KruskalWallisParams& params);
// Releases everything the record holds (the record itself is the
// lifecycle's).
void FreeKruskalWallisRecords(KruskalWallisParams& params);

// Whether the last run from the menu confirmed its dialog.
bool LastKruskalWallisDialogConfirmed();
