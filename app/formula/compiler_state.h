// What every part of the expression compiler shares across compilations:
// the first error of the last compilation and the characters that end a
// name in formula text. One compilation at a time, on the interface thread.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct CompileErrorRecord {
    bool Set;
    int32_t Code;     // 1 to 21
    int32_t Position; // character index into the compiled text
};
// The one instance; read after a failed compilation.
extern CompileErrorRecord CompileErrorState;

// Keeps the first error: stores code and position only while none is set.
void SetCompileError(int32_t code, int32_t position);
void ClearCompileError();

// Chooses the terminator set once at start-up from the ini option
// "AcceptFullWidthBrackets" (the worksheet's start-up step passes it in):
// at 1 the full-width brackets U+FF08 and U+FF09 are name characters and
// stay as typed; at any other value they end a name and the compiler reads
// them as "(" and ")". Until it is called the option counts as 0.
void ChooseIdentifierTerminators(uint8_t acceptFullWidthBrackets);
uint8_t AcceptFullWidthBrackets();

// True for the characters that end a name: U+0000 to U+0020, # & ( ) * + ,
// - / : ; < = > ? [ ] ^ { | }, U+3000 and, unless accepted as name
// characters, the full-width brackets.
bool IsIdentifierTerminator(WCHAR c);
