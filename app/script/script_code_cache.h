// Compiled code of the expression texts a run evaluates, kept so that a
// loop compiles its condition and body once. A text compiles the same for
// as long as nothing that decides how a name compiles has changed: the
// workspace variables that exist, the user functions, the column headings
// and types. The cache is emptied when any of those changes (the runner
// tells it at each run's start and when a script writes a heading), so a
// kept code always equals a fresh compilation.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// On by default; a test runs its cases both ways.
void SetScriptCodeCache(bool on);
bool IsScriptCodeCacheOn();
// Something a name may compile to changed.
void ForgetScriptCode();
// The text compiled (or taken from the cache) and run as EvaluateFormulaText
// runs it with no cell; false when it does not compile, which the caller
// then evaluates the ordinary way to have the compiler's error.
//
// A caller that evaluates the same text again and again may hold a handle:
// once the text was found, the handle names its code until the cache is
// emptied, so the text is not hashed and compared each time. A handle
// belongs to one text; a default handle names nothing.
struct KeptCodeHandle {
    uint64_t epoch = 0;
    uint32_t index = 0;
};
bool EvaluateKeptCode(WideView text, int32_t row, WideSpan out, bool format, double& number,
                      KeptCodeHandle* handle = nullptr);
