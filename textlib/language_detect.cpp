// Language guessing over ICU's character-set detector.

#include "textlib/language_detect.h"

#include "platform/dialog.h"
#include "platform/text.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Shows an ICU error of one detector step; the status is cleared afterwards
// so that the next step reports its own error, not this one again.
void ReportStep(const char* function, UErrorCode& status) {
    if (U_SUCCESS(status)) {
        return;
    }
    char message[128];
    std::snprintf(message, sizeof message, "%s status %i", function, static_cast<int>(status));
    WCHAR text[128] = {};
    MultiByteToWideChar(CP_ACP, 0, message, -1, text, 127);
    MessageBoxW(nullptr, text, u"qvtext", MB_OK);
    status = U_ZERO_ERROR;
}

// Puts the language code into out (terminated, at most 79 characters).
void CopyLanguage(const char* language, LPWSTR out) {
    out[0] = u'\0';
    if (language == nullptr || language[0] == '\0') {
        return;
    }
    int length = static_cast<int>(strnlen(language, QV_LANGUAGE_CODE_UNITS - 1));
    int written = MultiByteToWideChar(CP_ACP, 0, language, length, out, QV_LANGUAGE_CODE_UNITS - 1);
    out[written > 0 ? written : 0] = u'\0';
}

}  // namespace

INT UCDetectLanguage(LPCWSTR text, INT length, LPWSTR out) {
    if (out == nullptr) {
        return 0;
    }
    out[0] = u'\0';
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    if (U_FAILURE(status) || detector == nullptr) {
        ReportStep("ucsdet_open", status);
        return 0;
    }
    ucsdet_setDeclaredEncoding(detector, "UTF-16", -1, &status);
    ReportStep("ucsdet_setDeclaredEncoding", status);

    // A negative count would make ICU look for a terminating zero byte.
    int32_t bytes = (text == nullptr || length <= 0) ? 0 : std::min(length, INT32_MAX / 2) * 2;
    static const char kNothing[1] = {};
    ucsdet_setText(detector, bytes > 0 ? reinterpret_cast<const char*>(text) : kNothing, bytes,
                   &status);
    ReportStep("ucsdet_setText", status);

    const UCharsetMatch* match = ucsdet_detect(detector, &status);
    const char* language = nullptr;
    if (match != nullptr) {
        language = ucsdet_getLanguage(match, &status);
        ReportStep("ucsdet_getLanguage", status);
    }
    // With nothing detected the language stays empty.
    CopyLanguage(language, out);
    ucsdet_close(detector);
    return 0;
}
