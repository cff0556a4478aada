// Writes a resolution (dots per inch) into an existing TIFF file in place:
// the values of the horizontal and vertical resolution entries (tags 282
// and 283) of the first image file directory, and nothing else.
//
// The file is opened on a raw handle to read and write, alone, after its
// read-only attribute is cleared. Each entry must be a RATIONAL of count 1
// whose 8 value bytes lie inside the file, past the header and outside the
// directory; both are checked before either is written, so a file that is
// not as it claims stays byte for byte as it was.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// Writes dpi x 1000 / 1000 in the file's byte order. True when every
// resolution entry was patched, also when there is none; false when the
// file cannot be opened, is not a TIFF ("II*\0" or "MM\0*"), its directory
// or a resolution entry is damaged, dpi is outside 1..4,294,967, or a read,
// seek or write fails.
bool SetTiffResolution(WideView fileName, uint32_t dpi);
