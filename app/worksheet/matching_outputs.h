// What the matching tool's results page shows and writes: the report of
// counts and per-variable differences, the match column (each matched row
// gets its partner's row number or identification) and the matched-pairs
// data file (one row per pair, the case's cells on the left, the control's
// on the right). All read the best pass of the MatchingState.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/worksheet/case_control_matching.h"
#include "platform/types.h"

#include <cstdint>

// The figures of one matching variable over the P pairs of the best pass,
// from the sum S of the control-minus-case differences and the sum Q of
// their squares: the paired t-test of the differences.
struct MatchingFigures
{
    double mean;       // S / P
    double deviation;  // sqrt((Q - S^2/P) / (P - 1)); with P >= 2
    double low, high;  // mean -/+ t(0.975, P - 1) s / sqrt(P); with a test
    double p;          // two-sided P of mean / (s / sqrt(P)); with a test
    bool hasDeviation; // P >= 2
    // P >= 2 and s > 0: all differences 0 (always so for an exact
    // criterion) leave no test, as the t statistic is then undefined.
    bool hasTest;
};
MatchingFigures ComputeMatchingFigures(int32_t pairs, double sum, double squares);

// The report writer of the dialog pages, lent by the procedure framework.
// While Show is unset (or answers nil) the page has no report; the
// outputs work all the same.
struct MatchingReportWriter
{
    bool (*Begin)();
    HWND (*Show)(HWND placeholder, int32_t titleStringId);
    void (*Init)();
    void (*Html)(WideView html);
    void (*Label)(uint32_t stringId);
    void (*Text)(WideView text);
    void (*Integer)(int32_t value);
    void (*BeginTable)(int32_t width);
    void (*EndTable)();
    void (*NumberNowrap)(double value, int32_t digits);
    void (*ConfidenceInterval)(double low, double high, int32_t digits);
    // A P value, marked when below the level.
    void (*NumberCell)(double p, double level, int32_t digits);
    void (*Load)(HWND view);
    void (*Resize)(HWND view);
    void (*Destroy)(HWND& view);
    void (*Print)(HWND view);
    void (*Save)(HWND view);
};
void SetMatchingReportWriter(const MatchingReportWriter& writer);
bool IsMatchingReportWriterFilled();
const MatchingReportWriter& MatchingReportWriterRecord();

// The simple data-file writer of the import and export layer, lent at
// start-up. Unset: a save shows the file-create error and writes nothing.
struct MatchedFileWriter
{
    void* (*Create)(WideView path);
    bool (*NumberCell)(void* file, int32_t column, int32_t row, double value, int32_t decimals);
    bool (*LabelCell)(void* file, int32_t column, int32_t row, WideView text);
    bool (*DefaultDecimals)(void* file, int32_t decimals);
    bool (*DefaultWidth)(void* file, int32_t width);
    bool (*ColumnDecimals)(void* file, int32_t column, int32_t decimals);
    bool (*ColumnWidth)(void* file, int32_t column, int32_t width);
    // False when any write, the flush or the rename failed.
    bool (*Close)(void*& file);
};
void SetMatchedFileWriter(const MatchedFileWriter& writer);
bool IsMatchedFileWriterFilled();

// The report in the placeholder of the results page; the view (nil when
// none) goes into the state.
void WriteMatchingReport(MatchingState& state, const MatchingSettings& settings, HWND placeholder);

// The match column: the target column (cleared, its heading the target
// heading) gets, at the row of every paired position, the partner's row
// number, or with a case identification variable that variable's value for
// the partner's row.
void WriteMatchColumn(const MatchingState& state, const MatchingSettings& settings);
// The match column dialog's check: a column chosen (alert 2906) and a
// heading given (alert 2907); true with both in the state.
bool AcceptMatchColumnDialog(HWND dialog, MatchingState& state);
// Runs the match column dialog; true when it ended with OK.
bool RunMatchColumnDialog(HWND owner, MatchingState& state);

// The file name offered for the matched file: the document's file part
// without extension followed by "_matched.qv1".
void MatchedFileName(WideView documentPath, WideSpan name);
// Asks for the path (the save dialog of the own data file, owned by the
// page) and writes the matched file; false when cancelled or refused.
bool SaveMatchedDataFile(HWND owner, const MatchingState& state);
// The file itself: false after ShowFileCreateError when it cannot be made
// or written, or after error 36 when the pairs' columns would pass the
// worksheet's last column (more than 8,191 used columns); nothing is then
// left on disk.
bool WriteMatchedDataFile(HWND owner, const MatchingState& state, WideView path);

// The state and settings the results page and its outputs work on while
// the dialog is open; nil, nil after it.
void BindMatchingResults(MatchingState* state, const MatchingSettings* settings);
// The results page's procedure (template 3250).
INT_PTR CALLBACK MatchingResultsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
