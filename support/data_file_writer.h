// A writer of small data files of the program's own format, for other
// programs: worksheet cells, column properties, the number of decimals and
// variable labels in the main stream of a compound file.
//
// The file is made under a temporary name and replaces an existing one only
// when CloseQuorvelFile has written everything: a writer that fails or is
// never closed leaves the previous file as it was.
#pragma once

#include <cstdint>

#include "support/exports.h"

typedef struct DataFileWriter DataFileWriter;

QV_EXTERN_C_BEGIN

QVSUPPORT_API DataFileWriter* CreateQuorvelFile(LPCWSTR path);
// FALSE for a null writer, or when any record, the end record or the commit
// of the file failed.
QVSUPPORT_API BOOL CloseQuorvelFile(DataFileWriter* writer);
QVSUPPORT_API void QVWriteGlobalPrecision(DataFileWriter* writer, uint16_t decimals);
QVSUPPORT_API void QVWriteColumnInfo(DataFileWriter* writer, uint16_t column, uint16_t width, uint8_t decimals,
                                     uint8_t flags, uint8_t alignment);
QVSUPPORT_API void QVWriteInteger(DataFileWriter* writer, uint32_t row, uint16_t column, int32_t value);
QVSUPPORT_API void QVWriteDouble(DataFileWriter* writer, uint32_t row, uint16_t column, double value);
// A cell holds at most 253 bytes of text; a longer text is cut.
QVSUPPORT_API void QVWriteLabelA(DataFileWriter* writer, uint32_t row, uint16_t column, LPCSTR text);
QVSUPPORT_API void QVWriteLabelW(DataFileWriter* writer, uint32_t row, uint16_t column, LPCWSTR text);

QV_EXTERN_C_END

// Exported under its C++ name, which encodes the parameter types.
QVSUPPORT_API void QVWriteVariableInfo(DataFileWriter* writer, uint16_t column, LPCSTR name, LPCSTR label);

namespace qvsupport {

// The decimals a number cell shows for a value that is not written as an
// integer cell.
uint8_t DecimalsToShow(double value);

} // namespace qvsupport
