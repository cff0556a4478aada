// The option dialogs of single procedures: the control-chart dialog with
// its rules, the bootstrap options of Passing-Bablok regression, the
// advanced options of ROC curve analysis and the advanced settings
// (bootstrap or matching) that several procedure dialogs open with a
// button. They all work on the procedure options record; the rules and
// the ROC options are also kept with the program options (the two records
// below, which the options file saves field by field).
//
// Every opener but the control-chart dialog's sets its dialog's help id for
// as long as the dialog is open. A check that fails shows a balloon on the
// field and keeps the dialog open; what was read before the failing check
// stays in the record.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/dialog.h"

// The stream tags of the option dialogs' fields of the procedure options
// record: the control-chart memory (section 4) and the bootstrap settings
// (section 20).
namespace ChartMemoryField {
constexpr uint16_t Remembered = 2230; // u8 at 32496
constexpr uint16_t ChartFlag = 2240;  // u8 at 32497
constexpr uint16_t Name9 = 2250;      // at 32498
constexpr uint16_t Name1 = 2260;      // at 33026
constexpr uint16_t Name2 = 2270;      // at 33554
constexpr uint16_t ChartType = 2280;  // u16 at 34082
constexpr uint16_t Subgroup = 2290;   // u16 at 34084
constexpr uint16_t Value1 = 2300;     // f64 at 34088
constexpr uint16_t Value2 = 2310;     // f64 at 34096
constexpr uint16_t Limits = 2320;     // five f64 at 34104, as a block
} // namespace ChartMemoryField
namespace BootstrapField {
constexpr uint16_t Remembered = 5075;   // u8 at 102312
constexpr uint16_t RandomSeed = 5080;   // i32 at 102316
constexpr uint16_t Replications = 5081; // i32 at 102320
constexpr uint16_t Choice = 5082;       // i32 at 102324
constexpr uint16_t Flag1 = 5083;        // u8 at 102328
constexpr uint16_t Flag2 = 5084;        // u8 at 102329
// BootstrapValues 1..4 and RememberedBootstrapValues 1..4 (tags 5085 to
// 5088 and 5090 to 5093), by number.
constexpr uint16_t Value(int32_t n) { return static_cast<uint16_t>(5084 + n); }
constexpr uint16_t RememberedValue(int32_t n) { return static_cast<uint16_t>(5089 + n); }
} // namespace BootstrapField

// The rules of the control charts, kept with the program options: rules 1
// to 5 on or off and the run length of rule 5 (a whole number from 1 to
// 32,767). Default: rules 4 and 5 on, run length 10.
struct ControlChartRuleRecord {
    uint8_t RuleFlags[5];
    int16_t RunLength;
};
extern ControlChartRuleRecord ControlChartRuleSettings;
// The bootstrap of ROC curve analysis, kept with the program options: two
// flags that ask for it, its replications and its seed. Default: both
// off, 1,000 replications, seed 978.
struct AdvancedRocRecord {
    uint8_t Flags[2];
    int32_t Replications;
    int32_t Seed;
};
extern AdvancedRocRecord AdvancedRocOptions;
// Sets both records to their defaults (the options' reset).
void SetOptionDialogDefaults();

// The balloon of a failed check on a procedure dialog's field, with the
// interface string of the id.
void AlertProcedureField(HWND dialog, int32_t control, uint32_t stringId);

// The bounds of the fields.
constexpr int32_t kFewestReplications = 100;
constexpr int32_t kMostReplications = 1048576;
constexpr int32_t kLongestRun = 32767;
constexpr int32_t kLargestSubgroup = 32767;

// The five limits of a type-3 chart, in field order: upper 2, upper 1,
// centre, lower 1, lower 2.
constexpr int32_t kControlLimitCount = 5;

// What the caller of the control-chart dialog gives and gets back.
struct ControlChartEntries {
    WCHAR Variable[kNameCapacity];  // Name1
    WCHAR Subgroups[kNameCapacity]; // Name2, required
    WCHAR Criterion[kNameCapacity]; // Name9
    int32_t ChartType;              // 1 subgroup size, 2 mean and SD given, 3 limits given
    int32_t SubgroupSize;
    double Values[2];
    uint8_t ChartFlag;
    uint8_t RuleFlags[5];
    int32_t RunLength;
    double Limits[kControlLimitCount];
};
// Copies the entries into the record (unless a recent command is being
// repeated), runs the dialog over the main window and, when the user
// accepts, hands everything back, keeps the rules with the options, writes
// the control-chart memory that F7 restores, and answers true.
bool RunControlChartDialog(ControlChartEntries& entries);
INT_PTR CALLBACK ControlChartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The first failing rule over the record's five limits: 1 for a missing
// limit (the centre, or one of a pair), 2 for limits that do not strictly
// decrease from upper 2 to lower 2, 0 when they are sound; index names the
// field (0 to 4) the alert goes to.
int32_t CheckControlLimits(int32_t& index);
// The rules dialog; it writes the record's rule fields itself when
// accepted. True when it was accepted.
bool RunControlChartRulesDialog(HWND owner);

bool RunPassingBablokBootstrapDialog(HWND owner);
// Works on AdvancedRocOptions directly; a click on either check box is kept
// even when the dialog is cancelled.
bool RunAdvancedRocDialog(HWND owner);
INT_PTR CALLBACK AdvancedRocDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Bootstrap settings, matching settings or the covariate-dependent
// intervals' bootstrap, chosen by the help id of the dialog that opens it;
// false without a dialog for any other help id.
bool RunAdvancedOptionsDialog(HWND owner);
