// Graph style tables written by older versions of the program: 1,024
// bytes with the version at byte 112 (6 to 25 can be read) and per-series
// arrays of 32 entries. Found in old options files and in the saved graphs
// of old documents, they are brought to the last old layout (version 26)
// in place and then copied into a current element style table, whose
// series arrays of 100 entries repeat the 32 old ones. Plain bytes in and
// out, so that the document's reader and the options' reader share them.
#pragma once

#include <cstdint>

constexpr uint32_t kOldStyleTableSize = 1024;
// The current table: the colours, pen styles, widths, marker and fill
// choices of a graph's elements and of 100 series.
constexpr uint32_t kElementStyleTableSize = 3001;
constexpr uint32_t kOldStyleVersionByte = 112;
constexpr uint8_t kOldestReadableStyleVersion = 6;
constexpr uint8_t kNewestReadableStyleVersion = 25;
constexpr uint8_t kLastOldStyleVersion = 26;

// Applies, in order, every step from the table's version up to 26 and
// leaves 26 at byte 112. False, with the table untouched, for a version
// below 6 or above 25.
bool UpgradeOldStyleTable(uint8_t (&old)[kOldStyleTableSize]);

// Upgrades old in place and copies it into current; bytes of current that
// no copy reaches keep what they held. False, with current untouched, for
// an all-zero table or one whose version cannot be read. Any 1,024 bytes
// are safe: every offset read or written lies in one of the two tables.
bool CopyOldStyleTable(uint8_t (&old)[kOldStyleTableSize],
                       uint8_t (&current)[kElementStyleTableSize]);
