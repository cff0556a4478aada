// A variable's coding into 0 and 1 (the end point of a survival model, the
// classification of a test) as a procedure takes it after its dialog and
// keeps it in a saved analysis's block.
//
// In the block the coding is 1,032 bytes, field by field little-endian in
// the coding's own order: 6 values (f64), 6 texts of 80 UTF-16 units, the
// number of values and of texts in use (i32), 6 value codes and 6 text
// codes (u8), 4 zero bytes.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/formula_evaluation.h"

constexpr uint32_t kValueCodingBlockBytes = 1032;

// The coding of the named variable from its properties (GetVariableProperties).
ValueCodingTable ValueCodingOfVariable(WideView name);
// Into / from the block at offset; the bytes that leave the block are not
// written and read as 0. Counts beyond 6 read as 6; a text without its
// terminator is cut at 79 characters.
void StoreValueCoding(uint8_t* block, uint32_t size, uint32_t offset, const ValueCodingTable& coding);
ValueCodingTable LoadValueCoding(const uint8_t* block, uint32_t size, uint32_t offset);
