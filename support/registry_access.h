// The library's registry layer: one current key (a root and a path), opened
// and closed again inside every call, so no handle outlives a call. The key
// is shared by the whole process: select it right before each group of
// reads or writes.
#pragma once

#include "support/exports.h"

QV_EXTERN_C_BEGIN

// Makes root and path (cut to 254 units) the current key, whatever the
// answer. With create: 1 when the key can be opened for writing or was
// created. Without: 1 when it can be opened for reading.
QVSUPPORT_API INT InitRegistry(HKEY root, LPCWSTR path, INT create);
// Text values (REG_SZ) of at most size units, terminator included. A value
// stored without its terminator is read terminated when it fits; a longer
// value, another type or a missing value gives an empty buffer and 0.
QVSUPPORT_API INT ReadRegString(LPCWSTR name, LPWSTR buffer, INT size);
QVSUPPORT_API INT ReadRegStringA(LPCSTR name, LPSTR buffer, INT size);
// A decimal text of at most 255 units, all of it a number.
QVSUPPORT_API INT ReadRegInt(LPCWSTR name, INT* out);
// A text of at most 15 units; out is 1 when it begins with "1", else 0.
QVSUPPORT_API INT ReadRegBool(LPCWSTR name, INT* out);
QVSUPPORT_API INT ReadRegDWord(LPCWSTR name, DWORD* out);
// A REG_BINARY value of exactly size bytes.
QVSUPPORT_API INT ReadRegBin(LPCWSTR name, void* buffer, INT size);
QVSUPPORT_API INT WriteRegString(LPCWSTR name, LPCWSTR text);
QVSUPPORT_API INT WriteRegStringA(LPCSTR name, LPCSTR text);
QVSUPPORT_API INT WriteRegInt(LPCWSTR name, INT value);
QVSUPPORT_API INT WriteRegBool(LPCWSTR name, INT flag);
QVSUPPORT_API INT WriteRegDWord(LPCWSTR name, DWORD value);
QVSUPPORT_API INT WriteRegBin(LPCWSTR name, const void* data, INT size);
// Deletes a key with everything below it; the system's error code.
QVSUPPORT_API LONG RemoveRegDir(HKEY root, LPCWSTR path);
// Deletes a key that holds neither values nor subkeys; the error code.
QVSUPPORT_API LONG RemoveRegEmptyDir(HKEY root, LPCWSTR path);

QV_EXTERN_C_END
