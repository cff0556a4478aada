// The test-value intervals dialog of the interval likelihood ratios
// (interval_likelihood_ratios.h): the intervals of the test values in 12
// rows of a lower and an upper box, each row's count of cases beside it.
// The user may type up to 12 intervals, or up to 12 single values (upper
// boxes only). Recount and OK read the table, check it against the range
// of the data and against itself, and count the cases; every input error
// is a balloon on its box, and the dialog stays open with the table as
// typed. OK ends the dialog only when every case lies in an interval.
// Typing in any box clears the counts at once. A bound shared by two rows
// belongs to the lower one.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct IntervalLikelihoodRatiosParams;

constexpr int32_t kTestValueIntervalsHelpId = 628;
constexpr int32_t kTestValueIntervalsDialogSlot = 45;
// Each box takes at most this many characters.
constexpr int32_t kIntervalBoxCharacters = 12;

// Runs the dialog over the record (kept for it while it is open), with
// help id 628; true when it ended with OK.
bool AskTestValueIntervals(IntervalLikelihoodRatiosParams& params);
INT_PTR CALLBACK IntervalsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Clears the count labels once the dialog is ready and, while the counts
// are valid, shows each row's count of cases.
void ShowIntervalCounts(HWND dialog);
// A balloon on the control with the UI string whose first "%s" is the
// number (9 decimals, trailing zeros removed).
void AlertDialogItemWithNumber(HWND dialog, int32_t control, uint32_t stringId, double number);
