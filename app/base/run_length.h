// Run-length packing of stored blocks: long runs of equal bytes (mostly the
// zeros of fixed-size records) shrink to three-byte codes.
//
// A packed block is an 8-byte header, the packed length P (the whole block)
// and the unpacked length N, little-endian, then codes up to offset P: a
// byte other than 255 stands for itself; 255, a count c and a value v stand
// for c copies of v.
#pragma once

#include <cstdint>

// Packs n bytes into the destination (room for n bytes is enough) and gives
// P. False, with nothing to keep, when the block is 8 bytes or shorter or
// the packed form would not be shorter than n.
bool PackRunLength(const uint8_t* source, uint32_t n, uint8_t* destination, uint32_t& packedLength);

// The unpacked length N of a packed block of `available` bytes; 0 when
// there is no block or no whole header.
uint32_t GetUnpackedLength(const uint8_t* packed, uint32_t available = 8);

// Restores the bytes of a packed block of `available` bytes into a
// destination of `room` bytes. False, without writing beyond N or `room` or
// reading beyond P or `available`, for a damaged block: P below 8 or beyond
// the bytes there, a code cut off before P, more or less output than N, or N beyond
// the room. A run of count 0 writes nothing.
bool UnpackRunLength(uint8_t* destination, uint32_t room, const uint8_t* packed, uint32_t available);
