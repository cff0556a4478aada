// The page every calculator writes into the report view of its dialog:
// six kinds of section, the markup of each row form, and how numbers,
// intervals and ratios become text.
//
// The view shows only the result tables. The typed data, the options, the
// comment and the section headings go into 'screenhidden' blocks, which the
// report style sheet hides on screen and shows in print and in a page saved
// for a word processor: the printed page documents the inputs that the
// dialog shows in its controls.
//
// Everything writes into the page being written (report_writer.h); every
// text is escaped by WriteReportText. kMissingReal prints as one blank.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

// The six kinds; the heading word of each is a fixed English word.
enum class CalculatorSection : int32_t {
    Data = 1,
    Results = 2,
    Options = 3,
    Comment = 4,
    Table = 5,
    Result = 6,
};

// Dialog-item texts are read into buffers of this many units.
constexpr uint32_t kCalculatorTextCapacity = 264;

// The heading in a hidden block and the table opened; Results and Table
// hide only their heading, the others their table too.
void BeginCalculatorSection(CalculatorSection kind);
// Closes the table and, for the kinds whose table is hidden, the block.
void EndCalculatorSection(CalculatorSection kind);

// The item's text with every '&' removed and then one final ':' (a
// caption's mnemonic and colon), at most 263 characters.
void GetDialogItemLabel(HWND dialog, int32_t itemId, WideSpan text);
// A Data row: the caption of labelItem and the text of valueItem.
void WriteDialogItemRow(HWND dialog, int32_t labelItem, int32_t valueItem);
// The comment edit as typed (its '&' and ':' kept), one line per line in a
// Comment section; nothing when it is empty.
void WriteCalculatorComment(HWND dialog);

// Decimals that show value with digits significant digits: the integer
// part of -log10|value| plus digits, never below 0; digits for 0.
int32_t DecimalsForSignificantDigits(double value, int32_t digits);
// The UI string; a text whose next-to-last character is '=' is cut there.
void LoadResultLabel(uint32_t id, WideSpan text);

// "<tr><th scope='row' class='l'>label</th><td class='r'>value</td></tr>"
// with the value in FormatSignificant(value, decimals), trailing zeros
// removed when trim.
void WriteCalculatorTextNumberRow(WideView label, double value, int32_t decimals, bool trim);
void WriteCalculatorNumberRow(uint32_t labelId, double value, int32_t decimals, bool trim);
// The unit text right after the number in the same cell ("%").
void WriteCalculatorNumberUnitRow(uint32_t labelId, double value, int32_t decimals, bool trim,
                                  WideView unit);
void WriteCalculatorTextRow(uint32_t labelId, WideView text);
// lower[unit] to upper[unit], trailing zeros always removed.
void WriteCalculatorIntervalRow(uint32_t labelId, double lower, double upper, int32_t decimals,
                                WideView unit);

// A rate as text. With the one-to-N option on and a value that is not 0,
// "1:" (or "-1:") and 1/|value|: whole from 1 up, with two significant
// digits below 1; otherwise the value with the decimals. Trailing zeros
// removed.
void FormatRatioValue(double value, int32_t decimals, bool oneToN, WideSpan text);
void WriteCalculatorRatioRow(uint32_t labelId, double value, int32_t decimals);
void WriteCalculatorRatioIntervalRow(uint32_t labelId, double lower, double upper, int32_t decimals);

// The Data section of two samples of two typed numbers each: under the two
// group captions, fields 1, 3 and 4, 6 with their labels.
void WriteTwoSampleDataSection(HWND dialog);
// The page of a comparison of two such samples: their Data section, the
// statistic and the P text (FormatPValue of pDigits), and the comment.
void WriteTwoSampleTestPage(HWND dialog, uint32_t statisticLabel, double statistic, int32_t decimals, double p,
                            int32_t pDigits);

// A sub-heading row from a group caption of the dialog.
void WriteDialogItemHeadingRow(HWND dialog, int32_t itemId);
// A 2x2 table of dialog-item texts: headings, cells and, when colTotal1 is
// above 0, the margin totals.
struct DialogItemTable {
    int32_t colHead1, colHead2, rowHead1, rowHead2;
    int32_t cell11, cell12, cell21, cell22;
    int32_t colTotal1, colTotal2, rowTotal1, rowTotal2;
};
void WriteDialogItemTable(HWND dialog, const DialogItemTable& items);
// A table of dialog-item texts of any size: a heading row of the column
// heading items, then per row its heading item and its cells (row-major,
// rows x columns items).
void WriteDialogItemGrid(HWND dialog, const int32_t* columnHeadings, int32_t columns, const int32_t* rowHeadings,
                         int32_t rows, const int32_t* cells);
// An Options section with one row: the check box's caption and "No", "Yes"
// (no option buttons) or the caption of the chosen option button.
void WriteCalculatorOptionSection(HWND dialog, int32_t checkItem, int32_t optionA, int32_t optionB);

// A Results section with the one warning row of the UI string, for a table
// whose statistics are not defined.
void WriteCalculatorWarningSection(uint32_t warningId);

// WM_SIZE and WM_SIZING of a calculator dialog: the controls are laid out
// again and the report view over its placeholder follows (view: its host,
// or none). False for every other message.
bool FollowCalculatorDialogSize(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, HWND view);
