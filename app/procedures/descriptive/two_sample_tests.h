// The two-sample tests module: the independent-samples and paired t-tests,
// the Mann-Whitney and Wilcoxon tests and the F-test for two variances
// share one parameter record (allocated at start-up and zeroed by every
// run), one dialog procedure with five templates, one saved-analysis blob,
// one re-run handler and the frame of their report procedures. Each test's
// report procedure reads the data, computes, writes the whole page, makes
// the saved item and returns the results window.
//
// Work vectors: 1 and 2 hold the two samples (or the two variables of the
// pairs) in reading order; the row numbers of sample 1 are kept
// (SaveRowNumbers) while sample 2 is read.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

using TwoSampleTestKind = int32_t;
constexpr TwoSampleTestKind kIndependentTTestKind = 1;
constexpr TwoSampleTestKind kPairedTTestKind = 2;
constexpr TwoSampleTestKind kMannWhitneyKind = 3;
constexpr TwoSampleTestKind kWilcoxonKind = 4;
constexpr TwoSampleTestKind kFTestKind = 5;

// Analysis types by saved kind 0..4 (the test kind minus one).
constexpr uint32_t kTwoSampleAnalysisTypes[5] = {305, 310, 325, 330, 340};
constexpr int32_t kTTestReportId = 1600;
constexpr int32_t kPairedTTestReportIdOfModule = 1610;

// Offsets of the blob (33,112 bytes, zero elsewhere).
namespace TwoSampleBlob {
constexpr uint32_t Variable1 = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Variable2 = 528;
constexpr uint32_t Filter1 = 1056;
constexpr uint32_t Filter2 = 1584;
constexpr uint32_t SavedKind = 33048;      // i32; its low byte is read
constexpr uint32_t TTestVariant = 33052;   // i32, saved kind 0 only
constexpr uint32_t NormalityTest = 33056;  // i32
constexpr uint32_t ConfidenceLevel = 33060; // i32
constexpr uint32_t LogTransform = 33092;   // u8
} // namespace TwoSampleBlob

// The t-test variants.
constexpr int32_t kPooledVariant = 0;
constexpr int32_t kWelchVariant = 1;
constexpr int32_t kAutomaticVariant = 2;
constexpr int32_t kBothVariants = 3;

struct TwoSampleTestRecord {
    int32_t testKind;
    int32_t count1;
    int32_t count2; // the pairs' count again for the paired tests
    int32_t tTestVariant;
    int32_t confidenceLevel; // 90 or 95
    WCHAR variable1[kNameCapacity];
    WCHAR variable2[kNameCapacity];
    WCHAR filter1[kNameCapacity];
    WCHAR filter2[kNameCapacity];
    WCHAR scratchText[kNameCapacity];
    bool logTransform;
    bool linkContextWritten;
    int32_t normalityTest;
    WCHAR valuesFilePath[kPathCapacity + 1];
    WCHAR linkContextPath[kPathCapacity + 1];
    int32_t tableWidth;
};

// Remembered across the dialogs while the program runs, shared with the
// data comparison graph's dialog.
struct TwoSampleSelectionMemory {
    WCHAR variable1[kNameCapacity];
    WCHAR variable2[kNameCapacity];
    WCHAR filter1[kNameCapacity];
    WCHAR filter2[kNameCapacity];
    bool hasSelection;
    int32_t graphOption1; // -1 at start-up: none
    bool logTransform;
    int32_t graphOption2;
    int32_t graphOption3;
    int32_t normalityTest;
};

// The record of the running test; none when the start-up allocation
// failed (every entry then shows the out-of-memory message).
TwoSampleTestRecord* TwoSampleRecord();
TwoSampleSelectionMemory& TwoSampleMemory();

// The descriptors of the five tests on the shared road
// (app/framework/procedure_lifecycle.h), by saved kind 0..4. The record is
// the module's; the remembered variant and normality test are the settings
// TTestVariant and NormalityTest.
extern const ProcedureSpec kTwoSampleTestSpecs[5];

// Run entries: menu commands (fromScript false: the dialog first) and
// script lines (no dialog; nothing runs before a script set a parameter).
void RunTTest(bool fromScript, bool paired);
void RunMannWhitneyWilcoxonTest(bool fromScript, bool paired);
void RunFTest(bool fromScript);
// The re-run handler of the five types: the results window, or none.
HWND RerunTwoSampleTest(SavedAnalysis*& item, bool withDialog);
void RegisterTwoSampleTests();
void InitTwoSampleTestsModule();
void ExitTwoSampleTestsModule();

// The dialog step: runs the kind's dialog over the module's record; true
// on OK.
bool AskTwoSampleTestVariables(TwoSampleTestKind kind, bool fromRerun);
INT_PTR CALLBACK TwoSampleTestsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The saved item of a result (none when memory runs out) and its blob.
void NewTwoSampleTestAnalysis(int32_t savedKind, SavedAnalysis*& item);
void StoreTwoSampleTestSettings(WideSpan name, int32_t savedKind, uint8_t* blob);

// Whether the last menu run confirmed its dialog, and its window.
bool LastTwoSampleDialogConfirmed();
HWND LastTwoSampleReportWindow();

// --- the common frame of the report procedures ---
// Steps 1-4 for independent samples: the long operation, the table width,
// both samples read (sample 1's rows kept), the no-data page and, with
// withLogCheck, the invalid-value page. False when the procedure ends
// with none.
bool ReadIndependentSamples(int32_t reportId, uint32_t titleId, bool withLogCheck, bool cancelHint);
// The same for the pairs.
bool ReadPairedSamples(int32_t reportId, uint32_t titleId);
// Step 6: the link context with the test's integers.
void RegisterTwoSampleLinkContext(int32_t n1, int32_t n2, int32_t n3, int32_t n4);

