// Formula code of documents of format version below 3 stores the cell
// references of aggregate arguments (token 205) with the bias 16000; the
// current format uses 16384.
#pragma once

#include <cstdint>

// Re-biases the references in place for the owning cell. False when the
// code cannot be converted: a 205 reference outside an aggregate's
// arguments, a token the old format does not hold, code that runs past its
// length. Texts and empty contents answer true untouched.
bool RelocateOldFormulaCode(int32_t column, int32_t row, uint8_t* code, uint32_t codeCapacity,
                            uint16_t length);

// For a cell whose code RelocateOldFormulaCode refused: replaces the code
// by the literal text that OldFormulaCodeToText lists for it, so the cell
// keeps what it showed. length is updated.
void KeepOldFormulaAsText(int32_t column, int32_t row, uint8_t* code, uint32_t codeCapacity,
                          uint16_t& length);
