// Stored formula code back to the text the user typed: the cell editor,
// the entry bar, the data window and text columns show a cell through it.
// Relative references are written for the listed cell, function names in
// their one fixed form, numbers with the current decimal symbol and
// arguments with the current list separator.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// Room of a listing: 263 characters and the terminator.
constexpr uint32_t kFormulaListingCapacity = kNameCapacity;

// column and row: the listed cell (a column formula is listed with row 1;
// row 0 is the heading row). A formula whose text would not fit in the
// output, a reference outside the sheet and malformed code give "+ERR";
// a literal text longer than the output is cut.
void FormulaCodeToText(int32_t column, int32_t row, uint16_t length, const uint8_t* code,
                       uint32_t codeCapacity, WideSpan output);

// The same for the code of a document of format version below 3, whose
// references in two 16-bit words carry kOldReferenceBias in place of kReferenceBias.
void OldFormulaCodeToText(int32_t column, int32_t row, uint16_t length, const uint8_t* code,
                          uint32_t codeCapacity, WideSpan output);
