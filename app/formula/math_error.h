// The maths error state: the one record of the first maths failure since it
// was last cleared, and the English texts of its codes.
#pragma once

#include <cstdint>

// True while no failure has been recorded since the last clear.
bool IsMathOk();
void ClearMathError();
// Records code unless a failure is already recorded: the first error wins.
void SetMathError(int32_t code);
// The recorded code, 0 when ok.
int32_t GetMathErrorCode();
// Writes the English message of code into text[0..lastIndex], cut to fit and
// always terminated; "Math error" for a code without a text of its own.
void GetMathErrorMessage(int32_t code, char16_t* text, int32_t lastIndex);
// Module initialiser: ok with no code.
void InitMathErrorState();
