// The library's small internet clients: a one-shot fetch of a short answer
// (the version check of the update service), a file download with progress,
// and the save of a whole page as one MHTML file.
#pragma once

#include "support/exports.h"

// Told of a download's progress; status is the binding's status code and
// text its status text (at most 1,023 units, empty when there is none). A
// failure answer (E_ABORT) cancels the download.
typedef HRESULT(CALLBACK* DownloadProgressCallback)(ULONG progress, ULONG maximum, ULONG status, LPCWSTR text);

QV_EXTERN_C_BEGIN

// Fetches the URL (no cache) and reads its answer once, at most `size`
// bytes, into `buffer`, which holds size + 1 bytes and is terminated after
// the bytes read. 1 when the answer was read; 0, with an empty buffer, for
// any failure.
QVSUPPORT_API INT DoUrl(LPCWSTR url, char* buffer, INT size);
// A secure GET of the URL's path, without its query, from its host on port
// 443 whatever the URL names; the answer, at most size - 1 bytes, into the
// buffer, terminated. 1 when the answer was received; 0 when the URL's
// parts are too long or anything failed, with what arrived before the
// failure left in the buffer.
QVSUPPORT_API INT DoUrlNoParameters(LPCWSTR url, char* buffer, INT size);
// Downloads the URL to the path, past the internet cache; the download's
// HRESULT, S_OK on success. A failed or cancelled download leaves no file.
QVSUPPORT_API HRESULT URLDownloadFile(LPCWSTR url, LPCWSTR path, DownloadProgressCallback callback);
// Saves the page at the URL (a file page) with its style sheets and
// pictures as one MHTML file at `path`, replacing one that is there. 1 when
// the file was written; 0 otherwise, the old file then left as it was.
QVSUPPORT_API INT SaveWholePage(LPCWSTR url, LPCWSTR path);

QV_EXTERN_C_END
