// Guesses the language of a UTF-16 text with ICU's character-set detector.
#pragma once

#include "textlib/exports.h"

QV_EXTERN_C_BEGIN

// The size of UCDetectLanguage's output buffer, terminator included.
#define QV_LANGUAGE_CODE_UNITS 80

// Writes the language code the detector reports for the text (such as "en")
// into out, which holds QV_LANGUAGE_CODE_UNITS units; empty when it reports
// none. An error of ICU is shown in a message box titled "qvtext" and leaves
// the output empty or partial. Answers 0.
QVTEXT_API INT UCDetectLanguage(LPCWSTR text, INT length, LPWSTR out);

QV_EXTERN_C_END
