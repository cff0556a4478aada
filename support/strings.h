// The library's own bounded UTF-16 strings and its printf engine.
//
// Bounded results: 0 when the whole text fitted; QV_E_INSUFFICIENT_BUFFER
// when it was cut (the buffer then holds the cut text, terminated);
// QV_E_INVALIDARG for a size of 0 or above 2,147,483,647, with nothing
// written. Sizes count units including the terminator.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "support/exports.h"

#define QV_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#define QV_E_INVALIDARG ((HRESULT)0x80070057L)

QV_EXTERN_C_BEGIN

QVSUPPORT_API HRESULT StrCopy(LPWSTR out, SIZE_T size, LPCWSTR text);
QVSUPPORT_API HRESULT StrAppend(LPWSTR buffer, SIZE_T size, LPCWSTR text);
QVSUPPORT_API HRESULT StrConcat(LPWSTR out, SIZE_T size, LPCWSTR a, LPCWSTR b);
// printf-style formatting: flags (- + space # 0), width and precision (also
// as *), the sizes h, l and ll, the conversions d i u x X o c s f e E g G
// and %%. %s takes a UTF-16 text, %hs an 8-bit text of the system code
// page, %c one UTF-16 unit. A conversion it does not know is written as it
// stands. The format is always a program literal.
QVSUPPORT_API HRESULT my_wsprintf(LPWSTR out, SIZE_T size, LPCWSTR format, ...);
QVSUPPORT_API INT StrLength(LPCWSTR text);
QVSUPPORT_API INT StrEqual(LPCWSTR a, LPCWSTR b);
// Equal when only the case of the letters A to Z differs.
QVSUPPORT_API INT StrEqualI(LPCWSTR a, LPCWSTR b);
QVSUPPORT_API INT StrPos(LPCWSTR text, WCHAR character);
QVSUPPORT_API INT StrPosA(LPCSTR text, CHAR character);
QVSUPPORT_API INT StrSearch(LPCWSTR text, LPCWSTR pattern);
// Copies count units from position start (fewer when a terminator comes
// first) and terminates; out holds count + 1 units.
QVSUPPORT_API void StrSlice(LPWSTR out, LPCWSTR text, INT start, INT count);
QVSUPPORT_API void StrDelete(LPWSTR text, INT position, INT count);
QVSUPPORT_API void StrDeleteA(LPSTR text, INT position, INT count);

QV_EXTERN_C_END

namespace qvsupport {

// The engine of my_wsprintf for the library's own callers.
HRESULT FormatV(LPWSTR out, SIZE_T size, LPCWSTR format, va_list arguments);
// The A-Z case fold used by every case-blind comparison of the library.
inline WCHAR FoldAZ(WCHAR c)
{
    return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c;
}

} // namespace qvsupport
