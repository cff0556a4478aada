// Locale-aware comparison over ICU collators. Opening a collator costs far
// more than a comparison, and sorting compares millions of times, so each
// (locale, flags) pair gets one collator, opened on first use and kept.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <unicode/ucol.h>

#include "platform/core.h"
#include "platform/core/last_error.h"
#include "platform/core/locale.h"
#include "platform/core/text.h"
#include "platform/text.h"

using qvplatform::FailWith;

namespace {

constexpr DWORD kKnownFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS |
                              SORT_STRINGSORT;

std::mutex g_collatorMutex;
// Kept for the life of the process and never destroyed, so that a
// comparison during exit still finds its collator.
std::map<std::pair<std::string, DWORD>, UCollator*>& g_collators =
    *new std::map<std::pair<std::string, DWORD>, UCollator*>;

// The ICU name of a locale: the locale's own name ("de-DE" -> "de_DE").
bool LocaleName(LCID locale, std::string* name)
{
    WCHAR buffer[86] = {};
    if (GetLocaleInfoW(locale, LOCALE_SNAME, buffer, 86) <= 0) return false;
    *name = qvplatform::ToUtf8(qvplatform::WideView(buffer));
    for (char& c : *name) {
        if (c == '-') c = '_';
    }
    return true;
}

// Collators are safe to share between threads for comparing once their
// attributes are set, which happens here under the lock.
UCollator* CollatorFor(const std::string& locale, DWORD flags)
{
    std::lock_guard lock(g_collatorMutex);
    const auto key = std::make_pair(locale, flags & ~static_cast<DWORD>(SORT_STRINGSORT));
    const auto found = g_collators.find(key);
    if (found != g_collators.end()) return found->second;

    UErrorCode error = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.c_str(), &error);
    if (U_FAILURE(error)) return nullptr;
    // Case differences count last (tertiary); ignoring case keeps accents
    // (secondary); ignoring accents keeps case through the case level.
    UColAttributeValue strength = UCOL_TERTIARY;
    if (flags & NORM_IGNORECASE) strength = UCOL_SECONDARY;
    if (flags & NORM_IGNORENONSPACE) {
        strength = UCOL_PRIMARY;
        if (!(flags & NORM_IGNORECASE))
            ucol_setAttribute(collator, UCOL_CASE_LEVEL, UCOL_ON, &error);
    }
    ucol_setStrength(collator, strength);
    if (flags & NORM_IGNORESYMBOLS) {
        ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &error);
    }
    if (U_FAILURE(error)) {
        ucol_close(collator);
        return nullptr;
    }
    g_collators[key] = collator;
    return collator;
}

// The collator of the last (locale, flags) this thread asked for: sorting
// asks for the same one every time.
struct RecentCollator {
    uint64_t generation = 0;
    LCID locale = 0;
    DWORD flags = 0;
    UCollator* collator = nullptr;
};
thread_local RecentCollator t_recent;

UCollator* CollatorOf(LCID locale, DWORD flags)
{
    const uint64_t generation = qvplatform::LocaleGeneration();
    if (t_recent.collator && t_recent.generation == generation && t_recent.locale == locale &&
        t_recent.flags == flags) {
        return t_recent.collator;
    }
    std::string name;
    if (!LocaleName(locale, &name)) return nullptr;
    UCollator* collator = CollatorFor(name, flags);
    if (collator) t_recent = {generation, locale, flags, collator};
    return collator;
}

int32_t UnitsOf(LPCWSTR text, int units)
{
    if (units >= 0) return units;
    int32_t n = 0;
    while (text[n]) ++n;
    return n;
}

} // namespace

QV_EXTERN_C int WINAPI CompareStringW(LCID locale, DWORD flags, LPCWSTR first, int firstUnits,
                                      LPCWSTR second, int secondUnits)
{
    if (!first || !second || firstUnits < -1 || secondUnits < -1) {
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    }
    if (flags & ~kKnownFlags) return FailWith(ERROR_INVALID_FLAGS, 0);
    UCollator* collator = CollatorOf(locale, flags);
    if (!collator) return FailWith(ERROR_INVALID_PARAMETER, 0);
    switch (ucol_strcoll(collator, first, UnitsOf(first, firstUnits), second,
                         UnitsOf(second, secondUnits))) {
    case UCOL_LESS: return CSTR_LESS_THAN;
    case UCOL_EQUAL: return CSTR_EQUAL;
    default: return CSTR_GREATER_THAN;
    }
}

QV_EXTERN_C int WINAPI CompareStringA(LCID locale, DWORD flags, LPCSTR first, int firstBytes,
                                      LPCSTR second, int secondBytes)
{
    if (!first || !second || firstBytes < -1 || secondBytes < -1) {
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    }
    auto widen = [](LPCSTR text, int bytes, std::u16string* out) {
        const int length = bytes >= 0 ? bytes : static_cast<int>(strlen(text));
        out->clear();
        if (length == 0) return true;
        const int units = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
        if (units <= 0) return false;
        out->resize(static_cast<size_t>(units));
        return MultiByteToWideChar(CP_ACP, 0, text, length, out->data(), units) == units;
    };
    std::u16string a, b;
    if (!widen(first, firstBytes, &a) || !widen(second, secondBytes, &b)) return 0;
    return CompareStringW(locale, flags, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                          static_cast<int>(b.size()));
}
