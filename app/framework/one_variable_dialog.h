// The one-variable dialog: the shared dialog in which summary statistics,
// the histogram, the cumulative distribution, the box-and-whisker plot,
// the normal plot, the reference interval, the one-sample t-test, the
// signed-rank test, outlier detection and the covariate-dependent
// reference intervals ask for their variable, criterion and options. Its
// dialog procedure also serves three small dialogs: the subgroup variable
// of a procedure dialog, the case-identification variable of the program
// and the criterion of the next data export.
//
// The dialog works on the procedure options record: its opener copies the
// caller's values in, the dialog reads and writes only the record, and the
// opener copies the values back when the user accepts. Each acceptance
// also writes the one-variable memory, which F7 recalls into the next
// one-variable dialog by the rules of the kind that is open, so that a
// user who runs several procedures on one variable types it once.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/dialog.h"

// The dialog kinds (the record's DialogKind while the dialog is open).
constexpr int32_t kSummaryStatisticsKind = 1;
constexpr int32_t kHistogramKind = 2;
constexpr int32_t kCumulativeDistributionKind = 3;
constexpr int32_t kBoxAndWhiskerKind = 4;
constexpr int32_t kNormalPlotKind = 6;
constexpr int32_t kReferenceIntervalKind = 7;
constexpr int32_t kOneSampleTTestKind = 8;
constexpr int32_t kSignedRankKind = 9;
constexpr int32_t kCaseIdentificationKind = 10;
constexpr int32_t kSubgroupKind = 11;
constexpr int32_t kOutlierDetectionKind = 12;
constexpr int32_t kCovariateReferenceKind = 13;
constexpr int32_t kExportFilterKind = 14;

// The subgroup option of a caller that wants none.
constexpr int32_t kNoSubgroupOption = 2147483647;

// The stream tags of the one-variable memory (section 3 of the procedure
// options record): the remembered flag, the copies of the fields by the
// kinds that write them, and the valid flags of the copies that have one.
namespace OneVariableMemoryField {
constexpr uint16_t Remembered = 1760;       // u8 at 30248
constexpr uint16_t Name1 = 1770;            // at 30250
constexpr uint16_t Name9 = 1780;            // at 30778
constexpr uint16_t Name11 = 1790;           // kinds 1 and 3, at 31306
constexpr uint16_t Choice = 1800;           // kinds 1, 7, 13, at 31836
constexpr uint16_t Flag1 = 1810;            // kinds 2 and 3
constexpr uint16_t Flag2 = 1820;            // kinds 1, 4, 7, 8, 12, 13
constexpr uint16_t Flag3 = 1830;            // kinds 3 and 4
constexpr uint16_t CumulativeFlag2 = 1840;  // kind 3
constexpr uint16_t BoxFlag1 = 1850;         // kind 4
constexpr uint16_t ReferenceOption1 = 1860; // kind 7, at 31848
constexpr uint16_t ReferenceOption2 = 1870; // kind 7
constexpr uint16_t TestValue1 = 1880;       // f64, kinds 8 and 9, at 31856
constexpr uint16_t TestOption1 = 1890;      // kinds 8 and 9, at 31864
constexpr uint16_t SummaryOption3 = 1900;   // kind 1
constexpr uint16_t Option4 = 1910;          // kinds 7 and 13, at 31872
constexpr uint16_t Transform = 1920;        // u8, kinds 7 and 13
constexpr uint16_t Value1 = 1930;           // f64, kinds 7 and 13, at 31880
constexpr uint16_t Value2 = 1940;           // f64, at 31888
constexpr uint16_t ReferenceOption3 = 1950; // kind 7, restored in 7 and 13, at 31896
constexpr uint16_t ReferenceFlag1 = 1960;   // kind 7
constexpr uint16_t ReferenceFlag3 = 1970;   // kind 7
constexpr uint16_t CovariateName2 = 1980;   // kind 13, at 31902
constexpr uint16_t CovariateFlag6 = 1990;   // kind 13, at 32430
constexpr uint16_t CovariateOption5 = 2000; // at 32432
constexpr uint16_t CovariateOption6 = 2010;
constexpr uint16_t CovariateOption1 = 2020;
constexpr uint16_t OutlierOption4 = 2030; // kind 12, at 32444
constexpr uint16_t OutlierOption1 = 2040;
constexpr uint16_t OutlierOption2 = 2050;
constexpr uint16_t NormalChoice = 2090;  // kind 6, at 32468
constexpr uint16_t NormalOption1 = 1812; // kind 6, at 32472
// Valid flags, at 32476 to 32483.
constexpr uint16_t ChoiceValid = 2100;
constexpr uint16_t Flag1Valid = 2110;
constexpr uint16_t Flag2Valid = 2120;
constexpr uint16_t Flag3Valid = 2130;
constexpr uint16_t CumulativeFlag2Valid = 2140;
constexpr uint16_t BoxFlag1Valid = 2150;
constexpr uint16_t ReferenceOptionsValid = 2160;
constexpr uint16_t TestValuesValid = 2170;
constexpr uint16_t SummaryFlag4 = 2180; // kind 1, at 32484
constexpr uint16_t SummaryFlag5 = 2182;
constexpr uint16_t SummaryFlag6 = 2184;
constexpr uint16_t HistogramFlag5 = 2190; // kind 2, at 32487
constexpr uint16_t HistogramFlag5Valid = 2200;
} // namespace OneVariableMemoryField

// What the caller of the one-variable dialog gives and gets back. A choice
// or one of the first four options of -1 keeps the record's value.
struct OneVariableEntries {
    WCHAR Variable[kNameCapacity];  // Name1
    WCHAR Criterion[kNameCapacity]; // Name9
    WCHAR Second[kNameCapacity];    // Name2
    WCHAR Subgroup[kNameCapacity];  // Name11
    uint8_t Flags[6];               // Flag1..Flag6
    double Values[2];               // Value1, Value2
    int32_t Choice;
    int32_t Options[6]; // Option1..Option6
};

// Runs the kind's dialog over the main window; true when the user
// accepted, the entries then holding what was accepted. Kinds 5, 10, 11
// and any kind outside 1..13 show nothing and answer false. While a recent
// command is repeated the record keeps what its snapshot restored instead
// of taking the entries; the repeat ends with the dialog either way.
bool RunOneVariableDialog(int32_t kind, OneVariableEntries& entries);
INT_PTR CALLBACK OneVariableDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the open kind's controls from the record (and enables them).
void ShowOneVariableOptions(HWND dialog);
// The expression editor for the variable field (7038) or the criterion
// field (7039): an accepted expression joins its list and the field shows
// it.
void EditFieldExpression(HWND dialog, int32_t control);
// Kind 12, a click on one of the test boxes: three of them exclude each
// other, and the significance and count fields follow the boxes.
void HandleOutlierTestBoxes(HWND dialog, int32_t box);
// The power of the Box-Cox transformation of the variable under the
// criterion: shows lambda (rounded for the dialog) and the shift in the
// transformation fields and keeps them in Value1 and Value2. A read that
// the user stopped, too few values or no estimate leave both untouched.
void EstimateBoxCoxForDialog(HWND dialog);
// Lambda as the dialog shows it: 3 decimals below 1 in magnitude, else 2.
double RoundBoxCoxLambda(double lambda);

// The subgroup variable of a procedure dialog, with its option (0 to 2)
// when option is not null. True, with the name and option, when accepted.
bool RunSubgroupDialog(HWND owner, WideSpan name, int32_t* option);
// The case-identification variable of the program (the text the reports
// name cases by); true when accepted, the text then holding the variable.
bool RunCaseIdentificationDialog(WideSpan variable);
// The criterion that selects the rows of the next data export; true when
// accepted.
bool RunExportFilterDialog(HWND owner, WideSpan criterion);
