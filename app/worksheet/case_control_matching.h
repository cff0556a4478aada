// Case-control matching: every case of the worksheet (status code 1) is
// paired with one control (code 0) that agrees with it on up to four
// matching variables, each exactly or within a tolerance.
//
// Method: greedy passes. Each pass orders the accepted rows by a key (in
// pass 1 with a single matching variable that variable, largest first;
// otherwise a fresh uniform random number per row), then lets each case in
// turn take the first free control that fits every criterion. The pass
// with the most pairs is kept; among passes with as many pairs the one
// whose total distance (the sum over tolerance criteria of |d| over the
// variable's standard deviation) is smallest; an equal total keeps the
// earlier pass. One pass costs up to cases x controls x criteria
// comparisons.
//
// The accepted rows live in the statistics support's work vectors at
// positions 1..n (vector k = matching variable k, vector 5 the key of the
// pass, the row numbers and the group bytes alongside), reached through
// the data tools' statistics record.
//
// Texts in an exact criterion are compared as texts: each distinct text of
// a criterion gets its own id, in order of appearance, so two different
// texts never pair, whatever a hash of them would give.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/worksheet/matching_settings.h"
#include "platform/types.h"

#include <cstdint>

// The work vector that holds the key of the pass.
constexpr int32_t kMatchingKeyVector = 5;

// The working record of one opening of the tool, created zero-filled and
// freed by FreeMatchingRecords. The arrays hold positions 0..arrayCount-1
// once the passes have started (nil before).
struct MatchingState
{
    int32_t* bestPartners;    // partner position of each position, 0 none
    int32_t* currentPartners; // the same for the pass being formed
    uint8_t* bestGroups;      // 1 case, 0 control, in the best pass's order
    uint8_t* usedFlags;       // a control taken in the pass being formed
    int32_t arrayCount;
    // Per criterion: mean and standard deviation of the accepted values,
    // sum of the control-minus-case differences of the best pass and of
    // their squares.
    double mean[kMatchingCriteria];
    double deviation[kMatchingCriteria];
    double differenceSum[kMatchingCriteria];
    double squareSum[kMatchingCriteria];
    // The criteria of the reading, compacted: exact flag and tolerance.
    uint8_t exact[kMatchingCriteria];
    double tolerance[kMatchingCriteria];
    double bestDistance;
    int32_t criteriaUsed;
    int32_t accepted; // n
    int32_t controls;
    int32_t cases;
    int32_t pairs; // of the best pass
    int32_t bestPass;
    uint8_t failed; // the data do not allow matching: no pass runs
    HWND reportView;
    int32_t targetColumn;
    WCHAR targetHeading[kNameCapacity];
    uintptr_t timer;
    HWND dialog;
    int32_t pageNumber;
    HWND page;
};

// The menu command: makes the state and (when the document has none) the
// settings, runs the dialog, frees the state. False when memory was short
// (after its message) or the statistics support is not there (after the
// notice of a command not built).
bool RunCaseControlMatching();

// Zero-filled state; nil when no memory could be had.
MatchingState* CreateMatchingState();
// Frees each array that exists, then the state; clears the reference.
void FreeMatchingRecords(MatchingState*& state);

// The progress page's run, inside a long operation ended on every way out:
// the reading, then (when it completed and the data allow matching) the
// passes. False only when the user stopped the passes or their arrays could
// not be had; a stop during the reading gives true with the counts read so
// far and no pairs.
bool RunMatching(MatchingState& state, MatchingSettings& settings);

// Compacts the criteria in place (the used slots moved to the front, each
// with its tolerance and flag), compiles the expressions and reads every
// row that passes the filter, has status code 0 or 1 and gives a value for
// every matching variable. Sets the fail flag when matching is not
// possible. False when the user stopped.
bool ReadMatchingRows(MatchingState& state, MatchingSettings& settings);

// The passes over the rows read. False when the user stopped, or when the
// arrays could not be allocated (after the out-of-memory message).
bool MatchCasesToControls(MatchingState& state, MatchingSettings& settings);

// Moves the used criteria to the front of the four slots.
void CompactMatchingCriteria(MatchingSettings& settings);

// The two callbacks of the pass sort over positions 1..n: "a before b"
// means a's key is greater, so the sort orders the positions by descending
// key; the swap exchanges the positions in vectors 1..5, the group bytes
// and the row numbers.
bool IsMatchingKeyGreater(void* context, uint32_t a, uint32_t b);
void SwapMatchingRows(void* context, uint32_t a, uint32_t b);

// For tests: the nth allocation of the passes' arrays (1..4) fails.
void FailMatchingArrayAllocation(int32_t nth);
// For tests and benchmarks: the pause after the last pass (200 ms, so the
// last progress stays visible).
void SetMatchingProgressPause(uint32_t milliseconds);
// For tests: with exact criteria the passes find each case's controls
// through an index of the controls by their exact values (the default),
// or by the plain scan of every position; both give the same pairs.
void UseMatchingKeyIndex(bool use);
