// The multiple frequency tables: for each variable of a list in turn, the
// frequency table of its distinct values (numbers or texts), or, with a
// grouping variable, the contingency table of the grouping variable's
// categories against the variable's with the chi-squared test of
// independence; all of them on one page.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

// A variable has at most this many categories, the grouping variable at
// most the second.
constexpr uint32_t kFrequencyVariableCategories = 200;
constexpr uint32_t kFrequencyGroupingCategories = 100;
// What FindOrAddFrequencyCategory answers when every slot is taken.
constexpr uint32_t kFrequencyCategoriesFull = 2147483647;
constexpr uint32_t kFrequencyUnlabelled = 2147483647;

struct FrequencyCategory
{
    // The largest double for a text category.
    double value;
    // Zero-terminated and owned (std::malloc), or nil for a number; after
    // the value labels are applied, the label.
    WCHAR* text;
    // 1-based, in the order the categories were first met.
    uint32_t index;
    // The position of the category's value label in the variable's list,
    // kFrequencyUnlabelled without one.
    uint32_t sortKey;
};

// The counts of one table, reused for every variable. Slot 0 of the
// categories is not used; counts[i][0] is the total of variable category i,
// counts[0][j] that of grouping category j. Without a grouping variable
// every row counts in column 1, which has no category.
struct FrequencyTableStore
{
    FrequencyCategory* rows[kFrequencyVariableCategories + 1];
    FrequencyCategory* columns[kFrequencyGroupingCategories + 1];
    uint32_t counts[kFrequencyVariableCategories + 1][kFrequencyGroupingCategories + 1];
};

// The store of the running computation (the sort callbacks read it); nil
// between runs.
extern FrequencyTableStore* FrequencyTables;

// The index of the category equal to the value among slots 1..limit (up to
// the first empty one): a number equals a category of the same number; a
// text one whose text is equal ignoring case, the first spelling kept. A
// value met for the first time takes the first empty slot and count grows
// by one; kFrequencyCategoriesFull when every slot is taken, and 0 when the
// memory for a new category could not be had.
uint32_t FindOrAddFrequencyCategory(FrequencyCategory** slots, uint32_t limit, bool isNumber, WideView text,
                                    double number, uint32_t& count);
// The value labels of the named variable on its categories: the label
// replaces the text and its position becomes the sort key. Nothing for an
// empty text or one that names no variable.
void ApplyFrequencyValueLabels(WideView variable, FrequencyCategory** slots, uint32_t count);
// The display order: labelled categories first in the labels' order, then
// numbers ascending, then texts ignoring case. For HeapSortIndexed over the
// store's variable (rows) or grouping (columns) categories; a swap moves
// the counts with the categories.
bool FrequencyRowLess(void* context, uint32_t i, uint32_t j);
bool FrequencyColumnLess(void* context, uint32_t i, uint32_t j);
void SwapFrequencyRows(void* context, uint32_t i, uint32_t j);
void SwapFrequencyColumns(void* context, uint32_t i, uint32_t j);
// The text, or the number with up to 6 decimals and no trailing zeros.
void GetFrequencyCategoryName(const FrequencyCategory& category, WideSpan name);
void WriteFrequencyCategoryHeader(const FrequencyCategory& category, bool bottomRule, bool rightAligned);
// Zeroes the counts and frees the categories; with release also the store.
void ClearFrequencyTable(bool release);
