// The frequency-table module: the chi-squared test, inter-rater agreement
// (kappa), Fisher's exact test, the McNemar test and relative risk with odds
// ratio all start from a table of counts of one or two classification
// variables. This module holds what the five share: their descriptors, the
// dialog step, the parameter record, counting the worksheet into the two
// category lists and the 200 x 100 table, value labels and sort order, the
// frame of the report (header rows, cross table, the mode's body, footer)
// and the saved analysis with its re-run. The five are told apart by a mode
// number 1 to 5.
//
// Numbers and texts are categories of their own ("1" and 1 are two); texts
// match ignoring case and keep the case first met. A worksheet row counts
// when it passes the filter and both values are a number or a text that is
// not blank once trimmed. Nothing in the worksheet changes.
//
// The record of the running test is reached by the report bodies through
// RunningFrequencyTable(); it lives from the entry to the end of the same
// call.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/formula/formula_code.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr int32_t kChiSquaredMode = 1;
constexpr int32_t kKappaMode = 2;
constexpr int32_t kFisherMode = 3;
constexpr int32_t kMcNemarMode = 4;
constexpr int32_t kRelativeRiskMode = 5;
constexpr int32_t kFrequencyTableModeCount = 5;

// The category limits: rows of the count table (the first variable, or the
// second for McNemar) and columns.
constexpr int32_t kFrequencyRowLimit = 200;
constexpr int32_t kFrequencyColumnLimit = 100;

// What FindOrAddCategory answers when the list is full.
constexpr int32_t kNoCategory = 2147483647;
// The order of a category without a value label.
constexpr int32_t kUnlabelledOrder = 2147483647;

// Offsets of the 33,112-byte blob (zero elsewhere).
namespace FrequencyTableBlob {
constexpr uint32_t FirstVariable = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t SecondVariable = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Mode = 33048;         // i32, 1..5
constexpr uint32_t DialogKind = 33052;   // i32
constexpr uint32_t KappaWeights = 33056; // i32, kappa only
constexpr uint32_t Flag1 = 33092;        // u8: kappa weighted; relative risk shown
constexpr uint32_t Flag2 = 33093;        // u8: odds ratio shown
constexpr uint32_t Flag3 = 33094;        // u8: number needed to treat shown
} // namespace FrequencyTableBlob

// The five procedures by mode 1..5 (index mode - 1).
struct FrequencyTableMode
{
    uint32_t typeId;
    int32_t dialogKind;
    int32_t reportCode;
    int32_t helpId;
    uint32_t titleId;
    uint32_t firstLabelId;
    uint32_t secondLabelId;
};
extern const FrequencyTableMode kFrequencyTableModes[kFrequencyTableModeCount];

// This module's own category entries and their lookup; the grouped readers'
// category table of app/statsupport is another thing of the same name.
namespace frequency_tables {

// One distinct value of a classification variable, owned by its list.
struct CategoryEntry
{
    // The number; the largest double for a text category.
    double value;
    // The text of a text category (case as first met), replaced by the value
    // label when one is found; none for a number without label.
    WCHAR* text;
    // The category count after the entry was added (1 for the first met).
    int32_t index;
    // Position of the category's value label; kUnlabelledOrder without.
    int32_t order;
};

// The category's index in list[1..capacity], the entry made when it is new
// (count then grows by 1); kNoCategory when the list is full or memory ran
// out. Numbers match equal numbers, texts equal texts ignoring case; a
// number never matches a text.
int32_t FindOrAddCategory(CategoryEntry** list, int32_t capacity, bool isNumber, WideView text, double value,
                          int32_t& count);

} // namespace frequency_tables

struct FrequencyTableParameters {
    double firstValue;
    double secondValue;
    double workValue; // scratch of the report bodies
    double total;     // caseCount as a real
    double statistic; // the chi-squared statistic
    double deviation;
    double observedAgreement;
    double expectedAgreement;
    double kappa;
    double kappaStandardError;
    int32_t degreesOfFreedom;
    int32_t rowCount;    // 1..200
    int32_t columnCount; // 1..100; 1 with one variable
    int32_t caseCount;
    int32_t currentRow;
    int32_t currentColumn;
    int32_t worksheetRow;
    int32_t kappaWeights; // 0 linear, 1 quadratic
    int32_t reportCode;
    int32_t dialogKind;
    int32_t mode;
    int32_t reportWidth;
    // Entries 1..200 and 1..100; entry 0 stays none.
    frequency_tables::CategoryEntry* rowCategories[kFrequencyRowLimit + 1];
    frequency_tables::CategoryEntry* columnCategories[kFrequencyColumnLimit + 1];
    // counts[r][c] of row category r and column category c; row 0 holds the
    // column totals, column 0 the row totals, counts[0][0] stays 0.
    int32_t counts[kFrequencyRowLimit + 1][kFrequencyColumnLimit + 1];
    WCHAR firstVariable[kNameCapacity];
    WCHAR secondVariable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    // The variables in the roles of rows and columns of the count table.
    WCHAR rowVariable[kNameCapacity];
    WCHAR columnVariable[kNameCapacity];
    uint16_t rowCodeLength;
    uint16_t columnCodeLength;
    uint16_t filterCodeLength;
    uint8_t rowCode[kFormulaCodeCapacity];
    uint8_t columnCode[kFormulaCodeCapacity];
    uint8_t filterCode[kFormulaCodeCapacity];
    WCHAR rowText[kNameCapacity];
    WCHAR columnText[kNameCapacity];
    bool rowNumeric;
    bool columnNumeric;
    bool rowUsable;
    bool columnUsable;
    bool twoVariables;
    bool kappaWeighted;
    bool showRelativeRisk;
    bool showOddsRatio;
    bool showNumberNeededToTreat;
    WCHAR linkContextKey[kPathCapacity + 1];
};

// The descriptors of the five on the shared road
// (app/framework/procedure_lifecycle.h), by mode - 1.
extern const ProcedureSpec kFrequencyTableSpecs[kFrequencyTableModeCount];

// The record of the run in progress; none between runs.
FrequencyTableParameters* RunningFrequencyTable();

// Run entries: menu command (dialog first) or script line. A procedure
// whose report body is not built yet says so and runs nothing.
void RunChiSquaredTest(bool fromScript);
void RunKappa(bool fromScript);
void RunFisherExactTest(bool fromScript);
void RunMcNemarTest(bool fromScript);
void RunRelativeRiskAndOddsRatio(bool fromScript);
// The re-run handler of the five types: the mode stored in the block says
// which procedure re-runs; the results window, or none.
HWND RerunFrequencyTableTest(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under 440, 443, 446, 520 and 1110.
void RegisterFrequencyTableTests();

// The dialog step over the record's dialog kind: false when cancelled.
bool AskFrequencyTableVariables(FrequencyTableParameters& params);
// Reads the worksheet into the count table; false when a page of its own
// was written (a limit passed, no case counted) or nothing is to be shown
// (no first variable, Stop or Esc).
bool ComputeFrequencyTable(FrequencyTableParameters& params);
// The report between BeginReport and EndReport: header rows, value labels
// and sort, cross table, the mode's body and the footer.
void WriteFrequencyTableReport(FrequencyTableParameters& params);
// The saved item of a result (none when memory ran out) and its blob.
void CreateFrequencyTableSavedItem(const FrequencyTableParameters& params, SavedAnalysis*& item);
void StoreFrequencyTableParameters(WideSpan name, uint8_t* blob, const FrequencyTableParameters& params);
// Frees both category lists with their texts (the record itself is the
// lifecycle's).
void FreeFrequencyTableRecords(FrequencyTableParameters& params);

// Each category of the list found among the variable's value labels gets
// the label as its text and the label's position as its order; nothing
// for a name that is no variable of the list.
void ApplyValueLabelsToCategories(WideView variable, frequency_tables::CategoryEntry** list, int32_t capacity,
                                  int32_t count);
// Sorts list[1..count] (labelled first in label order, then numbers
// ascending, then texts in the user's order with day and month names in
// calendar order), moving the whole rows (rows true) or columns of counts
// with their categories; false when the user stopped it.
bool SortFrequencyCategories(FrequencyTableParameters& params, bool rows);
// The category's text, or its number with six decimals at most and no
// trailing zeros.
void GetCategoryText(const frequency_tables::CategoryEntry* category, WideSpan buffer);

// Whether the last run was one of the five and confirmed its dialog.
bool LastFrequencyTableDialogConfirmed();
