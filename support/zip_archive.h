// Compression of byte blocks (zlib) and entries of zip archives (minizip).
// Archives are opened through the platform's file calls, so their paths
// are converted as every other path of the program.
#pragma once

#include "support/exports.h"

typedef void* ZipArchiveHandle;

QV_EXTERN_C_BEGIN

// zlib's compress at the default level and uncompress. *size is the room in
// bytes on entry and the bytes used on return. zlib's result: 0 success,
// -5 destination too small, -4 no memory, -3 damaged data.
QVSUPPORT_API INT Zip(BYTE* destination, DWORD* size, const BYTE* source, DWORD sourceSize);
QVSUPPORT_API INT UnZip(BYTE* destination, DWORD* size, const BYTE* source, DWORD sourceSize);

// Opens an existing archive for adding and begins an entry of that name
// (UTF-8 in the archive, marked as such when it is not plain ASCII).
QVSUPPORT_API ZipArchiveHandle createFileInZipFile(LPCWSTR archive, LPCWSTR entry);
QVSUPPORT_API INT writeFileInZipFile(ZipArchiveHandle handle, const void* bytes, UINT count);
QVSUPPORT_API INT closeFileInZipFile(ZipArchiveHandle handle);
QVSUPPORT_API INT closeZipFile(ZipArchiveHandle handle);
// 1 when the entry was added whole and the archive closed; else 0.
QVSUPPORT_API INT addFileToZipFile(LPCWSTR archive, LPCWSTR entry, const void* bytes, UINT count);
// Writes the entry's bytes to a new file at the output path (the name is
// found without regard to case). 1 on success; 0, with no file made, when
// the archive, the entry or the output cannot be opened, or the entry's
// data are damaged.
QVSUPPORT_API INT extractFileFromZipFile(LPCWSTR archive, LPCWSTR entry, LPCWSTR output);
// The same for an entry of at most `largest` bytes inflated: 2, with no
// file made, when the entry says it is larger. An entry is never inflated
// past the size it says (one whose data run on fails as damaged, 0), and
// nothing past the bound is ever written.
QVSUPPORT_API INT extractFileFromZipFileUpTo(LPCWSTR archive, LPCWSTR entry, LPCWSTR output, ULONGLONG largest);

QV_EXTERN_C_END
