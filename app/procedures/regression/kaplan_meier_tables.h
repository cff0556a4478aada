// Kaplan-Meier survival tables: the cases read under the criterion and
// split into at most six groups by the factor, the groups ordered, and per
// group the product-limit survival with its Greenwood standard error at
// every distinct time, the median survival time with its 95% interval and
// the mean survival time with its standard error. With two or more groups
// the same passes accumulate the comparison of the curves
// (kaplan_meier_comparison.h).
//
// Work vectors during the reading: 1 the times, 2 the end-point codes, and
// the row-number array the group of each case.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/procedures/regression/kaplan_meier_parameters.h"

struct ListEntry;

// Reads the data and fills the whole record, the comparison included. False
// when nothing more is to be shown: a name missing, the user stopped, a
// seventh factor value (after its message page), no usable case (after the
// no-data page), or memory that could not be had (after its message).
bool ComputeKaplanMeierSurvival(KaplanMeierParameters& p);
// The reading alone: the cases into the work vectors and the time rows.
// True with timeRowCount 0 when no case was usable.
bool ReadKaplanMeierSurvivalData(KaplanMeierParameters& p);
// The group of a case whose factor gave the number (isNumber) or the
// text: 1..6, made when new; 0 to leave the case out (an empty text, or a
// seventh value, which sets tooManyGroups). entry: the factor's variable,
// whose value labels name the groups (nil for an expression).
int32_t FindKaplanMeierGroup(KaplanMeierParameters& p, const ListEntry* entry, bool isNumber, double value,
                             WideView text);
// The order of groups 1..k: labelled values first by their place in the
// label list, then numbers ascending, then texts ignoring case. The sort's
// callbacks over the record given as context; the exchange moves
// everything of the two groups, their columns of the time rows included.
bool CompareKaplanMeierGroups(void* record, uint32_t i, uint32_t j);
void SwapKaplanMeierGroups(void* record, uint32_t i, uint32_t j);
// Releases the time rows, the event-time arrays, the matrices and the
// record, and nils the reference; nothing for nil.
void FreeKaplanMeierSurvivalRecords(KaplanMeierParameters*& p);
// The same for a record whoever made it keeps: what it holds is released
// and nilled, the record stays.
void ReleaseKaplanMeierSurvivalArrays(KaplanMeierParameters& p);
// A zeroed record (nil when memory runs out).
KaplanMeierParameters* NewKaplanMeierParameters();
// A zeroed block of count elements of size bytes for the record's arrays,
// released with std::free; nil when memory runs out.
void* NewKaplanMeierBlock(int64_t count, int64_t size);
// For tests: the nth block from now on (1 = the next) cannot be had; 0
// clears the fault.
void FailKaplanMeierAllocation(uint32_t nth);

constexpr int32_t kKaplanMeierReportId = 1800;
