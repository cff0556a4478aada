// The categories of a factor as the clustered comparison graph and the
// frequency chart keep them: a number or a text read from the rows, with
// the factor's value label when it has one, and their display order
// (labelled categories first in the labels' order, then numbers ascending,
// then texts ascending ignoring case).
//
// A table is an array of slots 1..n (slot 0 unused); a nil slot is free.
// Texts are matched ignoring case (StringsEqualNoCase), numbers exactly.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

struct ListEntry;

constexpr int32_t kNoComparisonCategory = 2147483647;

struct ComparisonCategory {
    double number;         // kMissingReal for a text category
    WCHAR* text;           // the raw text (spaces trimmed) of a text category, else none
    WCHAR* label;          // the factor's value label, or none
    int32_t labelPosition; // its place in the factor's label list; kNoValueLabelPosition without one
    int32_t index;         // order of first appearance, from 1
};

// The slot of the category among slots 1..slots, a new one made in the
// first free slot (count grows, the new index is count). entry: the
// factor's variable entry, for its value labels (none for an expression).
// kNoComparisonCategory when every slot holds another category, 0 when
// memory ran out.
int32_t FindOrAddComparisonCategory(ComparisonCategory** table, int32_t slots, const ListEntry* entry, bool isNumber,
                                    WideView text, double value, int32_t& count);

// The label, else the raw text, else the number with up to 6 decimals and
// no trailing zeros.
void GetComparisonCategoryText(const ComparisonCategory& category, WideSpan out);

// The display order as a strict order: true when a stands before b.
bool ComparisonCategoryAscending(const ComparisonCategory& a, const ComparisonCategory& b);
// The same order reversed.
bool ComparisonCategoryDescending(const ComparisonCategory& a, const ComparisonCategory& b);

// Frees the category and its texts (safe on none) and clears the slot.
void FreeComparisonCategory(ComparisonCategory*& category);
