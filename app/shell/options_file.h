// The options file: every option the registry and the ini file do not
// keep, in one binary file per user (GetOptionsFilePath). The file is a u16
// signature 1956 and a u16 format version (16000, read and not checked),
// then records back to back, each a u16 data length L, a u16 tag and L
// bytes of data, ending with the end record 9999 (L = 2, data 0). Every
// integer is little-endian and every record is read and written field by
// field; which tag carries which variable is the catalogue's table
// (options_catalogue.h), walked here in its order.
//
// A record is applied only when all of its L bytes are there, and only
// when L fits the variable it feeds: a record of another length, an
// unknown tag, or a text longer than its buffer is skipped and the next
// record read as usual, so that files of older and newer versions load.
//
// A file that exists but cannot be used as a whole (a wrong signature, a
// read error, or records that stop without the end record) is damaged: the
// records before the damage are kept, every other option keeps its
// default, the file is moved aside under kDamagedOptionsFileName in its
// folder (replacing an earlier one), and ReportDamagedOptionsFile tells the
// user once. A missing file is a first run and says nothing; so is a file
// of the bare 4-byte header, which loads no record.
//
// Saving goes through the file layer's replacing create: the new file is
// written beside the old one and moved over it only after every write and
// the flush went through, so a full disk or a killed program leaves the
// previous file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/base/bounded_strings.h"

constexpr uint16_t kOptionsFileSignature = 1956;
constexpr uint16_t kOptionsFileFormat = 16000;
constexpr uint16_t kOptionsEndTag = 9999;
// The saver's largest record holds a graph style block.
constexpr uint32_t kLargestOptionRecordData = 4198;
constexpr WCHAR kDamagedOptionsFileName[] = u"Quorvel Options (damaged).dat";

// What the bytes of an options file turned out to be.
enum class OptionsFileState : uint8_t {
    // No file: the defaults stand, silently.
    kMissing,
    // Read to its end record, or only the header.
    kWhole,
    // Read up to the damage; the rest stays at the defaults.
    kDamaged,
};

// Loads the recent files from the registry, then the options file over the
// defaults already set. olderVersion is true when no usable file was read
// (missing or wrong signature) or the file was written by an older program
// version; the start-up then treats the run as a first run. A damaged file
// is moved aside and noted for ReportDamagedOptionsFile. Answers true when
// a file was read whole.
bool LoadOptionsFile(bool& olderVersion);
// Saves the recent files to the registry and every option into a new
// options file that replaces the old one. False, with the old file kept
// and no temporary file left, when the folder, the file, a write, the flush
// or the final move failed.
bool SaveOptionsFile();

// After the main window is shown: when the last load found the file
// damaged, one warning that names where its bytes were kept. Every later
// call (and the next start, which finds no damaged file) says nothing.
void ReportDamagedOptionsFile();
// Whether the last load found a damaged file that ReportDamagedOptionsFile
// has not told about yet.
bool IsDamagedOptionsFilePending();

// The bytes of the whole options file as the saver writes them.
std::vector<uint8_t> BuildOptionsBytes();
// Applies the records of the bytes of a whole options file to the options,
// as LoadOptionsFile does after reading the file (without the registry,
// the cursor and the moving aside). A read that stopped early is readFault:
// the bytes are what arrived, and the file counts as damaged.
OptionsFileState ApplyOptionsBytes(const uint8_t* data, size_t size, bool readFault, bool& olderVersion);
