/*
 * Keeps the rule for where a name ends in formula text, with a private flag for the full-width
 * brackets, and sets or clears the shared compile error.
 */
#include "app/formula/compiler_state.h"

#include "app/base/environment.h"

namespace {

bool gFullWidthBracketsAreNameCharacters = false;

bool IsAsciiTerminator(WCHAR c)
{
    // Includes U+0000, so a scan for a terminator also stops at a closing zero.
    if (c <= 0x20) return true;
    switch (c) {
    case u'#': case u'&': case u'(': case u')': case u'*': case u'+': case u',': case u'-':
    case u'/': case u':': case u';': case u'<': case u'=': case u'>': case u'?': case u'[':
    case u']': case u'^': case u'{': case u'|': case u'}':
        return true;
    default:
        return false;
    }
}

} // namespace

void SetCompileError(int32_t number, int32_t position)
{
    if (CompileError.Failed) return;
    CompileError = {1, number, position};
}

void ClearCompileError() { CompileError = {0, 0, 0}; }

// Takes a copy of the option, so later changes to it have no effect until this runs again.
void InitIdentifierTerminators() { gFullWidthBracketsAreNameCharacters = AcceptFullWidthBrackets; }

bool FullWidthBracketsAreNameCharacters() { return gFullWidthBracketsAreNameCharacters; }

bool IsIdentifierTerminator(WCHAR c)
{
    if (IsAsciiTerminator(c) || c == 0x3000) return true;
    return (c == 0xFF08 || c == 0xFF09) && !gFullWidthBracketsAreNameCharacters;
}
