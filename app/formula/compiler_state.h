// What every part of the expression compiler shares across compilations:
// the first error of the last compilation (CompileError) and the characters
// that end a name in formula text. One compilation at a time, on the
// interface thread.
#pragma once

#include <cstdint>

#include "app/formula/compile_error.h"
#include "platform/types.h"

// Keeps the first error: stores number and position only while none is set.
void SetCompileError(int32_t number, int32_t position);
void ClearCompileError();

// Chooses the terminator set from the ini option "AcceptFullWidthBrackets";
// the worksheet runs it once at start-up, after the ini file is read. With
// the option on, the full-width brackets U+FF08 and U+FF09 are name
// characters and stay as typed; otherwise they end a name and the compiler
// reads them as "(" and ")". Before it runs the option counts as off.
void InitIdentifierTerminators();
bool FullWidthBracketsAreNameCharacters();

// True for the characters that end a name: U+0000 to U+0020, # & ( ) * + ,
// - / : ; < = > ? [ ] ^ { | }, U+3000 and, unless they are name
// characters, the full-width brackets.
bool IsIdentifierTerminator(WCHAR c);
