// Text encodings, base64, the MD5 digest, a string hash and the e-mail
// address check.
#pragma once

#include <cstdint>
#include <string>

#include "support/exports.h"

QV_EXTERN_C_BEGIN

// Conversions between the system code page (or UTF-8) and UTF-16. The
// answer is the count of units (bytes) written before the terminator; a
// result that does not fit with its terminator is not written (out becomes
// empty) and the answer is 0, as for an empty text or a failed conversion.
QVSUPPORT_API INT ConvertToOleStr(LPCSTR text, LPWSTR out, INT size);
QVSUPPORT_API INT ConvertFromOleStr(LPCWSTR text, LPSTR out, INT size);
QVSUPPORT_API INT UTF8ToUnicode(LPCSTR text, LPWSTR out, INT size);
QVSUPPORT_API INT UnicodeToUTF8(LPCWSTR text, LPSTR out, INT size);
// Standard base64 with padding, CR LF after every 76 characters (also after
// a last line of exactly 76), terminated. out holds 4 characters per 3
// bytes, 2 per line and 1. Returns 1.
QVSUPPORT_API INT base64_encode(LPSTR out, const BYTE* data, INT count);
// The MD5 digest of the text's UTF-8 form: 32 lower-case hexadecimal digits
// and a terminator in out (33 units). Returns 1.
QVSUPPORT_API INT md5(LPCWSTR text, LPWSTR out);
QVSUPPORT_API UINT RSHash(LPCWSTR text, INT count);
QVSUPPORT_API INT EmailIsValid(LPCWSTR text);

QV_EXTERN_C_END

namespace qvsupport {

// The MD5 digest of bytes, as 32 lower-case hexadecimal digits.
std::string Md5Hex(const void* data, size_t count);

} // namespace qvsupport
