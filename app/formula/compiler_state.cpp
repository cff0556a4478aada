#include "app/formula/compiler_state.h"

CompileErrorRecord CompileErrorState = {false, 0, 0};

namespace {

uint8_t gAcceptFullWidthBrackets = 0;

bool IsAsciiTerminator(WCHAR c)
{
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

void SetCompileError(int32_t code, int32_t position)
{
    if (CompileErrorState.Set) return;
    CompileErrorState = {true, code, position};
}

void ClearCompileError() { CompileErrorState = {false, 0, 0}; }

void ChooseIdentifierTerminators(uint8_t acceptFullWidthBrackets)
{
    gAcceptFullWidthBrackets = acceptFullWidthBrackets == 1 ? 1 : 0;
}

uint8_t AcceptFullWidthBrackets() { return gAcceptFullWidthBrackets; }

bool IsIdentifierTerminator(WCHAR c)
{
    if (IsAsciiTerminator(c) || c == 0x3000) return true;
    return (c == 0xFF08 || c == 0xFF09) && gAcceptFullWidthBrackets != 1;
}
