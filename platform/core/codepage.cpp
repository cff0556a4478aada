// Conversion between UTF-16 and 8-bit code pages, over ICU converters.
// A converter is opened once per code page and kept; converters carry state,
// so each conversion holds the table's lock while it runs.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include "platform/core.h"
#include "platform/core/last_error.h"
#include "platform/testing.h"
#include "platform/text.h"

using qvplatform::FailWith;

namespace {

// Used when neither the environment nor QvSetAnsiCodePage names another ANSI page.
constexpr UINT kDefaultAnsiCodePage = 1252;
constexpr UINT kOemCodePage = 437;
constexpr UINT kMacCodePage = 10000;

// Guards the converter table, each converter in it and g_ansiCodePage. Functions ending in Locked
// expect the caller to hold it; the mutex is not recursive, so they must not take it themselves.
std::mutex g_converterMutex;
// Kept for the life of the process and never destroyed, so that a
// conversion during exit still finds its converter.
std::map<UINT, UConverter*>& g_converters = *new std::map<UINT, UConverter*>;
UINT g_ansiCodePage = 0;                  // 0 until first asked

// The ICU names tried for a code page number, best first.
std::string IcuNameOf(UINT codePage, int attempt)
{
    // Pages listed here have a single name; the empty string for any later attempt is what ends
    // the search in ConverterLocked.
    switch (codePage) {
    case 65001: return attempt == 0 ? "UTF-8" : "";
    case 65000: return attempt == 0 ? "UTF-7" : "";
    case 20127: return attempt == 0 ? "US-ASCII" : "";
    case 20866: return attempt == 0 ? "KOI8-R" : "";
    case 21866: return attempt == 0 ? "KOI8-U" : "";
    case 10000: return attempt == 0 ? "macintosh" : "";
    case 50220: return attempt == 0 ? "ISO-2022-JP" : "";
    case 51932: return attempt == 0 ? "EUC-JP" : "";
    case 51949: return attempt == 0 ? "EUC-KR" : "";
    case 54936: return attempt == 0 ? "GB18030" : "";
    case 28603: return attempt == 0 ? "ISO-8859-13" : "";
    case 28605: return attempt == 0 ? "ISO-8859-15" : "";
    default: break;
    }
    // The ISO pages are numbered in step with their parts: 28591 gives "ISO-8859-1" and 28599
    // gives "ISO-8859-9".
    if (codePage >= 28591 && codePage <= 28599) {
        return attempt == 0 ? "ISO-8859-" + std::to_string(codePage - 28590) : "";
    }
    if (codePage < 100) return ""; // no real code page has such a number
    // Page 437, for example, is tried as "windows-437" and then as "cp437" before the search gives
    // up.
    switch (attempt) {
    case 0: return "windows-" + std::to_string(codePage);
    case 1: return "cp" + std::to_string(codePage);
    default: return "";
    }
}

UINT AnsiCodePageLocked()
{
    if (g_ansiCodePage == 0) {
        // The default goes in first, so a missing or unusable setting leaves it standing. "1250"
        // selects 1250, while "abc" parses as 0 and "70000" is out of range, and both keep 1252.
        // The result is cached, so later changes to the variable have no effect.
        g_ansiCodePage = kDefaultAnsiCodePage;
        if (const char* named = getenv("QV_ANSI_CODEPAGE")) {
            const unsigned long value = strtoul(named, nullptr, 10);
            if (value > 0 && value <= 65535) g_ansiCodePage = static_cast<UINT>(value);
        }
    }
    return g_ansiCodePage;
}

// Turns the symbolic page numbers into real ones, so that the table is keyed by actual pages and a
// change of the ANSI page takes effect at the next conversion.
UINT ResolveLocked(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP: return AnsiCodePageLocked();
    case CP_OEMCP: return kOemCodePage;
    case CP_MACCP: return kMacCodePage;
    default: return codePage;
    }
}

// The converter of a code page; null when ICU has none.
UConverter* ConverterLocked(UINT codePage)
{
    const auto found = g_converters.find(codePage);
    if (found != g_converters.end()) return found->second;
    UConverter* converter = nullptr;
    // Ends either with an open converter or at the first empty name, so each candidate is tried
    // once.
    for (int attempt = 0; !converter; ++attempt) {
        const std::string name = IcuNameOf(codePage, attempt);
        if (name.empty()) break;
        UErrorCode error = U_ZERO_ERROR;
        converter = ucnv_open(name.c_str(), &error);
        if (U_FAILURE(error)) converter = nullptr;
    }
    // Only successes are remembered; an unknown page goes through the names again on each request.
    // The table keeps ownership, so callers must not close what they get.
    if (converter) g_converters[codePage] = converter;
    return converter;
}

// Malformed input becomes U+FFFD (whatever substitute the code page has).
void ToUnicodeReplacing(const void* /*context*/, UConverterToUnicodeArgs* args,
                        const char* /*bytes*/, int32_t /*length*/, UConverterCallbackReason reason,
                        UErrorCode* error)
{
    if (reason > UCNV_IRREGULAR) return; // reset, close, clone: nothing to write
    // A single UTF-16 unit, which is why the write below passes a length of 1.
    static const UChar kReplacement = 0xFFFD;
    *error = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, error);
}

void ToUnicodeStopping(const void*, UConverterToUnicodeArgs*, const char*, int32_t,
                       UConverterCallbackReason, UErrorCode*)
{
    // Leaves the error set: the conversion fails.
}

// What the from-Unicode callback needs to know and what it reports back. One lives on the stack of
// each WideCharToMultiByte call and reaches the callback through ICU's untyped context pointer.
struct FromUnicodeContext {
    bool utf8 = false;
    // Set only together with utf8; other pages substitute even when the caller asks for errors.
    bool strict = false;
    char defaultChar = '?';
    bool usedDefault = false;
};

void FromUnicodeReplacing(const void* context, UConverterFromUnicodeArgs* args,
                          const UChar* /*units*/, int32_t /*length*/, UChar32 /*codePoint*/,
                          UConverterCallbackReason reason, UErrorCode* error)
{
    if (reason > UCNV_IRREGULAR) return;
    // ICU passes the context as const, but usedDefault has to be written, so the object behind it
    // must not itself be const.
    auto* state = static_cast<FromUnicodeContext*>(const_cast<void*>(context));
    if (state->strict) return; // leaves the error set
    *error = U_ZERO_ERROR;
    if (state->utf8) {
        // U+FFFD encoded in UTF-8, three bytes, written directly to the output.
        static const char kReplacement[] = "\xEF\xBF\xBD";
        ucnv_cbFromUWriteBytes(args, kReplacement, 3, 0, error);
    } else {
        // Recorded only for non-UTF-8 pages, the only ones whose callers may ask whether the
        // default character was used.
        state->usedDefault = true;
        ucnv_cbFromUWriteBytes(args, &state->defaultChar, 1, 0, error);
    }
}

// Copies a converted text into the caller's buffer by the platform's rules:
// size 0 asks for the size; a buffer too small receives nothing.
template <typename Unit>
int Deliver(const std::basic_string<Unit>& converted, Unit* destination, int size)
{
    const int needed = static_cast<int>(converted.size());
    if (size == 0) return needed;
    // Four units for a buffer of three fail here before anything is copied, so the caller's buffer
    // keeps its old content.
    if (needed > size) return FailWith(ERROR_INSUFFICIENT_BUFFER, 0);
    // Exactly the converted units are written. No terminator is added: the output ends in one only
    // if the source length included it.
    if (needed > 0) memcpy(destination, converted.data(), converted.size() * sizeof(Unit));
    return needed;
}

} // namespace

QV_EXTERN_C BOOL QvSetAnsiCodePage(UINT codePage)
{
    std::lock_guard lock(g_converterMutex);
    // Zero returns to the built-in default and does not consult the environment variable again.
    if (codePage == 0) {
        g_ansiCodePage = kDefaultAnsiCodePage;
        return TRUE;
    }
    // The page must have a converter before it is accepted. This also turns away the symbolic
    // values 1 to 3, since IcuNameOf has no name for numbers below 100.
    if (codePage == CP_UTF8 || !ConverterLocked(codePage)) return FALSE;
    g_ansiCodePage = codePage;
    return TRUE;
}

QV_EXTERN_C UINT WINAPI GetACP(void)
{
    std::lock_guard lock(g_converterMutex);
    return AnsiCodePageLocked();
}

QV_EXTERN_C UINT WINAPI GetOEMCP(void)
{
    return kOemCodePage;
}

QV_EXTERN_C BOOL WINAPI IsValidCodePage(UINT codePage)
{
    if (codePage <= CP_THREAD_ACP) return FALSE; // the symbolic values are not code pages
    std::lock_guard lock(g_converterMutex);
    // The check opens the converter and leaves it in the table, so a later conversion with that
    // page finds it ready.
    return ConverterLocked(codePage) ? TRUE : FALSE;
}

QV_EXTERN_C int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source,
                                           int sourceBytes, LPWSTR destination,
                                           int destinationUnits)
{
    // A length of -1 means null-terminated; zero and other negative lengths are errors. A null
    // destination is accepted only with size 0, the size query.
    if (!source || sourceBytes == 0 || sourceBytes < -1 || destinationUnits < 0 ||
        (destinationUnits > 0 && !destination)) {
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    }
    if (flags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) {
        return FailWith(ERROR_INVALID_FLAGS, 0);
    }
    // With -1 the terminator is counted and converted too, so "abc" yields 4 units; an explicit
    // length converts just those bytes.
    const int32_t length =
        sourceBytes == -1 ? static_cast<int32_t>(strlen(source)) + 1 : sourceBytes;

    std::u16string converted;
    {
        std::lock_guard lock(g_converterMutex);
        UConverter* converter = ConverterLocked(ResolveLocked(codePage));
        if (!converter) return FailWith(ERROR_INVALID_PARAMETER, 0);
        UErrorCode error = U_ZERO_ERROR;
        const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
        // Set for every call because the converter is shared: the previous user may have left the
        // other callback in place.
        ucnv_setToUCallBack(converter, strict ? ToUnicodeStopping : ToUnicodeReplacing, nullptr,
                            nullptr, nullptr, &error);
        // One unit per byte plus a terminator is enough for most input, so a second pass is rarely
        // needed.
        converted.resize(static_cast<size_t>(length) + 1);
        error = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(converter, converted.data(),
                                  static_cast<int32_t>(converted.size()), source, length, &error);
        // On overflow ICU still returns the full length needed, so one retry with that size
        // suffices. The error must be cleared first, as ICU calls do nothing when entered with a
        // failure code.
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            converted.resize(static_cast<size_t>(n) + 1);
            error = U_ZERO_ERROR;
            n = ucnv_toUChars(converter, converted.data(), static_cast<int32_t>(converted.size()),
                              source, length, &error);
        }
        if (U_FAILURE(error)) {
            return FailWith(strict ? ERROR_NO_UNICODE_TRANSLATION : ERROR_INVALID_PARAMETER, 0);
        }
        // Drops the spare room, so that Deliver sees the true length as the string's size.
        converted.resize(static_cast<size_t>(n));
    }
    return Deliver(converted, destination, destinationUnits);
}

QV_EXTERN_C int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source,
                                           int sourceUnits, LPSTR destination,
                                           int destinationBytes, LPCSTR defaultChar,
                                           LPBOOL usedDefault)
{
    if (!source || sourceUnits == 0 || sourceUnits < -1 || destinationBytes < 0 ||
        (destinationBytes > 0 && !destination)) {
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    }
    if (flags & ~static_cast<DWORD>(WC_NO_BEST_FIT_CHARS | WC_ERR_INVALID_CHARS)) {
        return FailWith(ERROR_INVALID_FLAGS, 0);
    }
    int32_t length = sourceUnits;
    if (length == -1) {
        // Counts up to the terminator and then includes it, matching the -1 case of
        // MultiByteToWideChar.
        length = 0;
        while (source[length]) ++length;
        ++length; // with the terminator
    }

    std::string converted;
    FromUnicodeContext context;
    {
        std::lock_guard lock(g_converterMutex);
        const UINT resolved = ResolveLocked(codePage);
        context.utf8 = resolved == CP_UTF8;
        // Tested on the resolved page, so a symbolic number that resolves to UTF-8 is held to the
        // same rule. UTF-7, just below, refuses these two arguments as well.
        if (context.utf8 && (defaultChar || usedDefault))
            return FailWith(ERROR_INVALID_PARAMETER, 0);
        if (resolved == 65000 && (defaultChar || usedDefault))
            return FailWith(ERROR_INVALID_PARAMETER, 0);
        UConverter* converter = ConverterLocked(resolved);
        if (!converter) return FailWith(ERROR_INVALID_PARAMETER, 0);
        context.strict = (flags & WC_ERR_INVALID_CHARS) != 0 && context.utf8;
        // Only the first byte is taken, so a double-byte default character is not supported in
        // full.
        if (defaultChar) context.defaultChar = defaultChar[0];
        UErrorCode error = U_ZERO_ERROR;
        ucnv_setFromUCallBack(converter, FromUnicodeReplacing, &context, nullptr, nullptr, &error);
        // ICU gives the most bytes one UTF-16 unit can need: for UTF-8 that is 3, so 5 units
        // reserve 16 bytes with the extra one.
        converted.resize(
            static_cast<size_t>(length) * static_cast<size_t>(ucnv_getMaxCharSize(converter)) + 1);
        error = U_ZERO_ERROR;
        int32_t n = ucnv_fromUChars(converter, converted.data(),
                                    static_cast<int32_t>(converted.size()), source, length, &error);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            converted.resize(static_cast<size_t>(n) + 1);
            error = U_ZERO_ERROR;
            // The first pass may have set this already; clearing it makes the answer describe the
            // pass whose output is kept.
            context.usedDefault = false;
            n = ucnv_fromUChars(converter, converted.data(), static_cast<int32_t>(converted.size()),
                                source, length, &error);
        }
        // The context lives on this stack: no later call may see it.
        UErrorCode ignored = U_ZERO_ERROR;
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                              &ignored);
        // Checked only after the callback has been put back, so the failing return leaves no
        // pointer to this stack frame in the shared converter.
        if (U_FAILURE(error)) {
            return FailWith(context.strict ? ERROR_NO_UNICODE_TRANSLATION : ERROR_INVALID_PARAMETER,
                            0);
        }
        converted.resize(static_cast<size_t>(n));
    }
    const int result = Deliver(converted, destination, destinationBytes);
    // Reported for a finished conversion or a size query; when the buffer was too small the
    // caller's variable stays untouched.
    if (usedDefault && (result > 0 || destinationBytes == 0))
        *usedDefault = context.usedDefault ? TRUE : FALSE;
    return result;
}
