// The kind of a data file, told by the extension of its name: which reader
// opens it and which writer saves it.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

enum DataFileType : int32_t {
    kDataFileOwn = 0,   // .qv1, the program's own document
    kDataFileXls = 1,
    kDataFileXlsx = 2,  // .xlsx and .xlsm
    kDataFileSav = 3,
    kDataFileDbf = 4,
    kDataFileWk1 = 5,
    kDataFileSlk = 6,
    kDataFileDif = 7,
    kDataFileTxt = 8,
    kDataFileCsv = 9,
    kDataFilePrn = 10,
    kDataFileDta = 11,
    kDataFileHtml = 12, // .htm and .html
    kDataFileOds = 13,
    kDataFileOther = 14,
};

// The extension runs from the last dot of the name part (after the last
// backslash, slash or colon); it is compared ignoring case. A name without
// one, or with any other, is kDataFileOther.
DataFileType GetFileTypeFromExtension(WideView path);
