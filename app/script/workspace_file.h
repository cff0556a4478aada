// The workspace variables in a file of tagged binary records: each record
// is a u32 data length, a u32 tag (1000 to 1999) and the data, little-
// endian, with no padding. A file is 1000 (u32 0), then per variable 1010
// name, 1014 number, 1018 text (only when not empty), 1022 complex, 1026
// list item, 1030 and 1034 the linked cell (-1 for none), 1038 kind (u8)
// and, for a matrix, 1050 rows, 1052 columns and 1059 real or 1056 complex
// elements in storage order; 1099 (u32 0) ends the variable and 1999 (u32
// 0) the file.
//
// The caller opens, positions and closes the file.
#pragma once

#include <cstdint>

#include "app/base/file_layer.h"

// Newest first; write failures stay in the record's WriteFailed flag.
void WriteScriptVariables(FileRecord* file);

// Adds each variable of the file at the head of the list, so that the
// order reverses and a variable read shadows an older one of its name. A
// damaged or cut file ends the reading where it stops making sense; what
// was read until then stays. Nothing read is trusted: a variable's kind
// follows the values it brought (a number when none fits), a matrix is
// allocated only when its record holds all its elements, and no variable
// comes back linked to a cell, so that no file can make a formula read a
// cell it names. Afterwards a variable x exists (0.0 when it was absent).
void ReadScriptVariables(FileRecord* file);
