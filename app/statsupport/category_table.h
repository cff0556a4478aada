// The category table: the distinct values (numbers or texts) of a grouping
// variable, at most 127, in the order they first appeared, then sorted for
// the report (numbers ascending before texts in the user's order, ignoring
// case). Slot 0 holds the grouping variable's label.
//
// One table in the program, filled by the grouped readers and read by the
// procedure that called them until the next reset.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

constexpr int32_t kMaxCategories = 127;
// What FindOrAddCategory answers when the table is full.
constexpr uint8_t kCategoryTableFull = 255;

struct CategoryEntry {
    // The group value of a numeric category; the largest finite double for
    // a text category.
    double Number;
    // An owned copy of the text, or none for a numeric category.
    WCHAR* Text;
    // The count when the entry was made: 1 for the first distinct value.
    int32_t FirstAppearance;
};

// After SortCategories, entry f is the sorted position (1..count) of the
// category that appeared f-th.
extern uint8_t CategoryOrder[128];

// Releases every entry and sets the count to 0. A grouping text that is not
// empty is recorded in the document's variables list, and its label (the
// text itself when it has none) becomes slot 0.
void ResetCategoryTable(WideView grouping);
// The first-appearance number of the value's category, made when it is
// new; kCategoryTableFull when 127 other values fill the table. A text is
// first trimmed of spaces at both ends in the caller's buffer; texts match
// ignoring case, numbers exactly.
uint8_t FindOrAddCategory(bool isNumber, WideSpan text, double number);
// Sorts slots 1..count and fills CategoryOrder; false when the user
// stopped the sort.
bool SortCategories();
int32_t CountCategories();
// Sets the count to 0 and keeps the entries for the next reset (what a
// reader does when the groups overflow).
void DropCategoryCount();
// When there is at least one category: names 0..count, name 0 the label
// (empty without one), name k the category in sorted position k (its text,
// or its number with up to 6 decimals and no trailing zeros). At most
// capacity names are written.
void CopyCategoryNames(NameString* names, int32_t capacity);
// destination[k] = the sorted position of value k's category, k = 1..n,
// from WorkGroupBytes; indices at or above the capacity are not written.
void CopyGroupBytesMapped(int32_t n, uint8_t* destination, int32_t capacity);
void CopyGroupIndexesMapped(int32_t n, int32_t* destination, int32_t capacity);
// Forgets every slot without releasing it: the start-up state.
void ClearCategoryTable();
void InitCategoryTableModule();

// The entry in slot k (0..127), or none; for tests and reports.
const CategoryEntry* CategorySlot(int32_t k);
