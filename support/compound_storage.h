// Compound files for the library's writers and for other programs: storages
// and streams, class ids and the summary information.
//
// Storages are opened transacted and committed when they are closed: until
// then the file on disk is the one that was there, and a close whose commit
// fails answers FALSE and leaves that file as it was (a file that this
// library had only just made is removed again).
#pragma once

#include "platform/storage.h"
#include "support/exports.h"

QV_EXTERN_C_BEGIN

QVSUPPORT_API IStorage* CreateStorage(LPCWSTR path);
// isStorage receives 1 when the file is a compound file.
QVSUPPORT_API IStorage* OpenStorage(LPCWSTR path, BYTE* isStorage);
QVSUPPORT_API INT IsStorageFile(LPCWSTR path);
QVSUPPORT_API IStream* CreateStream(IStorage* storage, LPCWSTR name);
QVSUPPORT_API IStream* OpenStream(IStorage* storage, LPCWSTR name);
// Commits what was written and releases the storage; FALSE when the commit
// failed. The variable becomes null either way.
QVSUPPORT_API BOOL CloseStorage(IStorage** storage);
QVSUPPORT_API BOOL CloseStream(IStream** stream);
QVSUPPORT_API DWORD FIOLERead(IStream* stream, void* buffer, DWORD count);
QVSUPPORT_API DWORD FIOLEWrite(IStream* stream, const void* buffer, DWORD count);
QVSUPPORT_API DWORD FIOLESeek(IStream* stream, DWORD offset, INT origin);
QVSUPPORT_API DWORD FIOLEFileSize(IStream* stream);
QVSUPPORT_API INT ReadClassStorage(IStorage* storage, CLSID* clsid);
QVSUPPORT_API INT WriteClassStorage(IStorage* storage, REFCLSID clsid);

// The ten summary properties, always in this order: application name,
// author, last author, comments, title, subject, keywords (each a buffer and
// its size in units), then the creation, last save and last printed times.
QVSUPPORT_API INT ReadSummaryInformationW(IStorage* storage, LPWSTR application, INT applicationSize, LPWSTR author,
                                          INT authorSize, LPWSTR lastAuthor, INT lastAuthorSize, LPWSTR comments,
                                          INT commentsSize, LPWSTR title, INT titleSize, LPWSTR subject,
                                          INT subjectSize, LPWSTR keywords, INT keywordsSize, FILETIME* created,
                                          FILETIME* saved, FILETIME* printed);
QVSUPPORT_API INT ReadSummaryInformation(IStorage* storage, LPSTR application, INT applicationSize, LPSTR author,
                                         INT authorSize, LPSTR lastAuthor, INT lastAuthorSize, LPSTR comments,
                                         INT commentsSize, LPSTR title, INT titleSize, LPSTR subject, INT subjectSize,
                                         LPSTR keywords, INT keywordsSize, FILETIME* created, FILETIME* saved,
                                         FILETIME* printed);
// 1 when the set was opened or created and every property was written.
QVSUPPORT_API INT WriteSummaryInformationW(IStorage* storage, LPCWSTR application, LPCWSTR author, LPCWSTR lastAuthor,
                                           LPCWSTR comments, LPCWSTR title, LPCWSTR subject, LPCWSTR keywords,
                                           const FILETIME* created, const FILETIME* saved, const FILETIME* printed);
QVSUPPORT_API INT WriteSummaryInformation(IStorage* storage, LPCSTR application, LPCSTR author, LPCSTR lastAuthor,
                                          LPCSTR comments, LPCSTR title, LPCSTR subject, LPCSTR keywords,
                                          const FILETIME* created, const FILETIME* saved, const FILETIME* printed);

QV_EXTERN_C_END

namespace qvsupport {

// Releases the storage without committing it, for a writer that failed: the
// file stays as it was before the storage was made (a new one is removed).
void DiscardStorage(IStorage** storage);

} // namespace qvsupport
