// The script interpreter: runs script text straight from its characters.
// A run keeps one position in the text; the executor recognises a statement
// by its first characters and calls its handler, which reads its own
// arguments and leaves the position behind the statement. Blocks, branches
// and loops run the executor again on a part of the same text with an end
// mark and a skip flag; a part that must not run is read in skip mode.
// Expressions are copied out as texts and handed to the formula language.
//
// Runs nest (a formula evaluated during a run may run a script); each has
// its own state, and the scanning operations below work on the innermost.
// Only the first error of a run is recorded while its flag stands.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/base/bounded_strings.h"
#include "app/formula/machine_services.h"
#include "app/script/script_code_cache.h"

// Put before a statement, it lets a bare expression stand there.
constexpr std::u16string_view kScriptExpressionMarker = u"<*kq71m-w3rb9*>";
// Blocks nested deeper than this in all running scripts together end the
// run with "Script nested too deeply" instead of exhausting the stack.
constexpr int32_t kMaxScriptNesting = 1024;
// Runs nested inside runs (user functions calling themselves, SCRIPT{
// blocks of cells that scripts read): the same error past this depth.
constexpr int32_t kMaxNestedScriptRuns = 256;
// A number that cannot be an index or a count: NaN, infinities and values
// beyond 32 bits read as this, never converted.
constexpr int64_t kScriptIntegerOutOfRange = INT64_MAX;

// Set when the console window is destroyed: every running block stops.
extern bool ConsoleClosed;

struct ScriptRunState {
    WCHAR* text;
    int32_t length;
    int32_t position;
    bool console;
    bool errorFlag;
    int32_t errorCode;
    int32_t errorPosition;
    WCHAR errorMessage[kNameCapacity];
    bool stopped;
    bool ended;
    uint64_t pollPattern[2];
    UserFunctionValue* result;
    // Different for every run, so that what one run kept about its text is
    // never taken for another's.
    uint64_t serial;
    // The error came from a nested run that has reported it already.
    bool errorReported;
};

// One executor call: whether it skips, the text that ends it (empty for the
// whole text), the broke flag of the innermost loop, and where the current
// statement began.
struct ScriptBlock {
    bool skip;
    std::u16string_view endMark;
    bool* broke;
    bool markerSeen;
    int32_t statementStart;
};

// The three roads into a run. The editor's text stays the caller's (its
// TABs become blanks in place).
// true when the run ended by exit, by return or at the end of its text;
// false when it ended on an error or a stop.
bool RunScript(bool console, WCHAR* text, int32_t length, UserFunctionValue& result);
// As the script window's Run button does; the same answer (an empty text
// ran to its end).
bool RunEditorScript(WCHAR* text, int32_t length);
// Cut at 1,024 characters.
void RunConsoleLine(WideView line);
// A nested run of its own; only an outermost one forgets a Stop pressed
// before it.
bool RunScriptForFormula(WideView text, int32_t length, UserFunctionValue& result);

// True when the block ended normally or a run flag ended it; false when the
// user stopped it, a break ended it or it failed.
bool ExecuteBlock(bool skip, std::u16string_view endMark, bool& broke);

// A run is going on (possibly a formula's nested one).
bool IsScriptRunning();
// The innermost run; every handler works on it.
ScriptRunState& CurrentScriptRun();
WCHAR ScriptCharAt(int32_t index);
// An error, a stop or an end of the run, or a closed console.
bool IsScriptRunDone();
// The error flag without a code: shown as " [*ERR*] ".
void SetScriptErrorFlag();
void ClearScriptError();

// The one road from statements to the formula language: the number, with
// the result kind in LastScriptResultKind (and the matrix in the machine's
// result slot until the next evaluation). Unless quiet a compile error
// raises 1000 + its number and a failed result 2000 + the maths code.
double EvaluateScriptText(WideView text, WideSpan out, bool format, bool quiet,
                          KeptCodeHandle* handle = nullptr);
uint8_t LastScriptResultKind();
void RaiseScriptError(int32_t code, int32_t position);

// Scanning at the run's position.
bool MatchText(std::u16string_view literal);
bool MatchKeyword(std::u16string_view word);
bool MatchTextNoCase(std::u16string_view upperLiteral);
bool SkipBlanks(int32_t n);
bool AdvanceRaw(int32_t n);
void SkipSemicolons();
void SkipComment();
void SkipBalanced(WCHAR open, WCHAR close);
// The argument up to a character of the stop set, not passed. Blanks
// outside groups are dropped; a bracketed or parenthesised group whose
// opening character is no stop character is copied whole, its nesting
// counted outside quotes and comments.
bool ReadArgument(std::u16string_view stops, WideSpan buffer);
bool ReadBalancedArgument(WideSpan buffer);
// false when an error was raised; value kScriptIntegerOutOfRange for a
// number no 32-bit integer holds.
bool EvaluateInteger(WideView text, int64_t& value, KeptCodeHandle* handle = nullptr);
void MarkDataChanged();
bool CheckScriptStop();
bool IsScriptBlank(WCHAR c);

void BuildErrorLine(WideSpan buffer, int32_t errorPosition);
bool EvaluateAndPrintExpression(ScriptBlock& block);

void InitScriptInterpreterModule();
