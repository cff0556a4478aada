/*
 * Drives a script from its raw characters to its outcome. The three entry functions prepare a text
 * and hand it to RunScript, which installs a fresh state as the current run, calls ExecuteBlock,
 * writes the outcome and puts the outer run back. ExecuteBlock loops over statements: it polls for
 * a stop, passes blanks, and lets RunStatement pick a handler that moves the shared position on
 * and may call ExecuteBlock again. Errors, stops and exits are flags in the run's state that
 * unwind the nested calls through IsScriptRunDone. The scanning helpers dereference the current
 * run, so they need one to be active.
 */
#include "app/script/script_interpreter.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/compile_error.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/math_error.h"
#include "app/formula/value_stack.h"
#include "app/matrix/matrix_value.h"
#include "app/script/console_services.h"
#include "app/script/script_code_cache.h"
#include "app/script/script_assignment.h"
#include "app/script/script_commands.h"
#include "app/script/script_control.h"
#include "app/script/script_errors.h"
#include "app/script/script_functions.h"
#include "app/script/script_names.h"
#include "app/script/script_output.h"
#include "app/script/script_procedures.h"
#include "app/script/script_stop.h"
#include "app/script/script_variables.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/worksheet_store.h"

// IsScriptRunDone reads this flag, so it ends the nested runs as well as the outer one. It stays
// set until RunEditorScript or InitScriptInterpreterModule clears it.
bool ConsoleClosed = false;

namespace {

constexpr int32_t kConsoleLineCapacity = 1024;
// Compared with the whole run length, which for a console line includes the blank and semicolon
// RunConsoleLine appends, so a typed expression may have 253 characters.
constexpr int32_t kBareExpressionMax = 255;
constexpr int32_t kScriptEvaluationRow = 1;
// The stack a chain of nested runs may take before the run is refused, a
// backstop behind the nesting limit for frames the limit does not count.
constexpr uintptr_t kScriptStackBudget = 4u << 20;

// Points to a state that lives in a RunScript stack frame, and is null between runs. RunScript
// must restore it before returning.
ScriptRunState* gRun = nullptr;
// Collects the need for a data window refresh, so that many changes in one run cost a single
// refresh at its end.
bool gDataChanged = false;
uint8_t gLastKind = 0;
// Counts open ExecuteBlock calls across all nested runs, not per run, because they share one
// stack.
int32_t gNesting = 0;
int32_t gRunDepth = 0;
// The frame address of the outermost RunScript, and zero when none is active. Zero is also how
// RunScript recognises that it is the outermost.
uintptr_t gStackBase = 0;
// Set when a nested run ended on an error it reported, so that the run
// whose evaluation it failed does not report the same failure again.
bool gNestedRunFailed = false;

ScriptRunState& Run() { return *gRun; }
int32_t& Pos() { return gRun->position; }
// The scanner's hot path; the same answer as ScriptCharAt.
inline WCHAR At(int32_t i)
{
    // Any index outside the text reads as zero, so look-ahead such as At(Pos() + 1) needs no
    // bounds check of its own.
    return gRun != nullptr && i >= 0 && i < gRun->length ? gRun->text[i] : WCHAR(0);
}

bool IsKeywordDelimiter(WCHAR c)
{
    // `=` is deliberately absent from the set: `print=3` is therefore not the print statement and
    // falls through to the assignment test. Zero counts, so a keyword may be the last thing in the
    // text.
    return c == 0 || c == u'\n' || c == u'\r' || c == u' ' || c == u'"' || c == u'\'' ||
           c == u'(' || c == u';' || c == u'{';
}

// A zero character ends the text even when it stands before the given length.
bool AtTextEnd() { return Pos() >= Run().length || At(Pos()) == 0; }

// An end-of-text error the top level forgives: the text ended between
// statements or inside a top-level brace block.
void DropEndError()
{
    if (Run().errorFlag && Run().errorCode == kScriptErrorUnexpectedEnd) ClearScriptError();
}

bool StackTooDeep()
{
    // The comparison assumes a stack that grows downwards; a frame at or above the base is taken
    // as not deep at all.
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return gStackBase != 0 && gStackBase > here && gStackBase - here > kScriptStackBudget;
}

// --- the statements the executor handles itself ---------------------------

void NestedBlock(ScriptBlock& block)
{
    // An empty end mark means the enclosing block is the whole text, the only place where a
    // missing closing brace is forgiven.
    const bool topLevel = block.endMark.empty();
    Pos() += 1;
    // The enclosing broke flag is passed on, so a break inside plain braces still reaches the loop
    // around them.
    ExecuteBlock(block.skip, u"}", *block.broke);
    if (!Run().errorFlag || Run().stopped) return;
    if (topLevel && Run().errorCode == kScriptErrorUnexpectedEnd && AtTextEnd()) {
        DropEndError();
        return;
    }
    // Skipped text must not be evaluated, and after a nesting error another evaluation would only
    // go deeper, so in both cases the error stands.
    if (block.skip || Run().errorCode == kScriptErrorNestedTooDeeply) return;
    // A console line such as a matrix literal in braces is an expression.
    const ScriptRunState saved = Run();
    const int32_t failedAt = Pos();
    ClearScriptError();
    Pos() = block.statementStart;
    if (EvaluateAndPrintExpression(block)) return;
    // The attempt as an expression may have recorded a different error, or returned without one
    // after the flag was cleared. Putting the block's own error and position back reports the
    // first failure. The stopped flag is not restored, so a stop during the attempt still counts.
    std::memcpy(Run().errorMessage, saved.errorMessage, sizeof saved.errorMessage);
    Run().errorFlag = saved.errorFlag;
    Run().errorCode = saved.errorCode;
    Run().errorPosition = saved.errorPosition;
    Pos() = failedAt;
}

void BreakStatement(ScriptBlock& block)
{
    Pos() += 5;
    // Only marks the loop as broken. ExecuteBlock sees the flag after the statement and reads the
    // remainder in skip mode to find its end mark.
    if (!block.skip) *block.broke = true;
}

void ExitStatement(ScriptBlock& block)
{
    Pos() += 4;
    // Ends this run only, since an outer run has its own state. RunScript still counts it as
    // completed.
    if (!block.skip) Run().ended = true;
}

void ClearStatement(ScriptBlock& block)
{
    Pos() += 3;
    if (!block.skip) ClearConsoleOutput();
}

void BeepStatement(ScriptBlock& block)
{
    Pos() += 4;
    if (!block.skip) SoundScriptBeep();
}

void AlertStatement(ScriptBlock& block)
{
    Pos() += 6;
    ShowScriptAlert(block);
}

void BlockComment(ScriptBlock&)
{
    Pos() += 2;
    SkipComment();
}

void LineComment(ScriptBlock&)
{
    while (!AtTextEnd() && At(Pos()) != u'\n' && At(Pos()) != u'\r') ++Pos();
}

// proc=KEYWORD; (or proc KEYWORD;, proc2=KEYWORD;, p.proc2=KEYWORD;) runs
// the procedure of the keyword from the script.
void ProcStatement(ScriptBlock& block, int32_t passed)
{
    Pos() += passed;
    ExecuteProcStatement(block);
}

// The count includes the one character after the word: 4 for `proc` plus either the `=` of the
// literal row or the delimiter that MatchKeyword accepted. The counts 6 and 8 below cover `proc2=`
// and `p.proc2=` in the same way.
void ProcKeyword(ScriptBlock& block) { ProcStatement(block, 5); }
void Proc2Keyword(ScriptBlock& block) { ProcStatement(block, 6); }
void ParameterProc2Keyword(ScriptBlock& block) { ProcStatement(block, 8); }

void DeleteKeyword(ScriptBlock& b) { ExecuteDeleteStatement(b, kScriptDelete, 6); }
void ClearKeyword(ScriptBlock& b) { ExecuteDeleteStatement(b, kScriptClear, 5); }
void InsertKeyword(ScriptBlock& b) { ExecuteDeleteStatement(b, kScriptInsert, 6); }
void ReadKeyword(ScriptBlock& b) { ExecuteDocumentStatement(b, kScriptRead, 4); }
void SaveKeyword(ScriptBlock& b) { ExecuteDocumentStatement(b, kScriptSave, 4); }
void ResetKeyword(ScriptBlock& b) { ExecuteDocumentStatement(b, kScriptReset, 5); }
// Here the count includes the opening parenthesis because the table's text does: 10 for
// `randomize(`, and 8 for `trimvar(` below.
void RandomizeKeyword(ScriptBlock& b) { ExecuteRandomizeOrTrim(b, kScriptRandomize, 10); }
void TrimKeyword(ScriptBlock& b) { ExecuteRandomizeOrTrim(b, kScriptTrimVariable, 8); }
void ImportKeyword(ScriptBlock& b)
{
    Pos() += 7;
    ExecuteImportStatement(b);
}

// Last resort when no other row took the statement. It tries the text as an expression, either
// after the marker or as a console line from its very start, and otherwise raises an error.
// Skipped text is not evaluated but can still raise the error.
void Unrecognised(ScriptBlock& block)
{
    // Starts again from the statement's first character, wherever the call and assignment tests
    // left the position.
    Pos() = block.statementStart;
    if (!block.skip) {
        if (block.markerSeen && EvaluateAndPrintExpression(block)) return;
        if (Run().console && block.statementStart == 0 && EvaluateAndPrintExpression(block)) return;
    }
    // If the expression attempt already raised an error, the calls to RaiseScriptError from here
    // on change nothing, so the expression's own error is the one reported.
    if (!SkipBlanks(0)) {
        if (block.endMark.empty() && AtTextEnd()) DropEndError();
        return;
    }
    if (At(Pos()) == u'=') {
        RaiseScriptError(20, Pos());
        return;
    }
    while (!AtTextEnd() && !IsScriptWordDelimiter(At(Pos()))) ++Pos();
    // The position now stands behind the unknown word, which is what BuildErrorLine needs to show
    // the line up to and including that word.
    RaiseScriptError(kScriptErrorUnknownCommand, Pos());
}

void Print(ScriptBlock& b) { ExecuteOutputStatement(b, kOutputPrint, 5); }
void Ask(ScriptBlock& b) { ExecuteOutputStatement(b, kOutputPrint, 1); }
void LineEnd(ScriptBlock& b) { ExecuteOutputStatement(b, kOutputLineEnd, 7); }
void Vars(ScriptBlock& b) { ExecuteOutputStatement(b, kOutputVariables, 4); }
void Input(ScriptBlock& b) { ExecuteOutputStatement(b, kOutputInput, 5); }

// --- the table of statement tests ----------------------------------------

enum class Test : uint8_t { Literal, Keyword, Call, Assignment, None };

// `text` is used only by Literal and Keyword rows. Call and Assignment rows have no `run` because
// their test function executes the statement itself, and RunStatement returns before reaching the
// pointer.
struct StatementTest {
    Test test;
    std::u16string_view text;
    void (*run)(ScriptBlock& block);
};

// The settled order: earlier tests win.
constexpr StatementTest kStatementTests[] = {
    {Test::Literal, u"{", NestedBlock},
    {Test::Keyword, u"break", BreakStatement},
    {Test::Keyword, u"println", LineEnd},
    {Test::Keyword, u"print", Print},
    {Test::Literal, u"?", Ask},
    {Test::Keyword, u"cls", ClearStatement},
    {Test::Keyword, u"for", ExecuteForStatement},
    {Test::Keyword, u"if", ExecuteIfStatement},
    {Test::Keyword, u"while", ExecuteWhileStatement},
    {Test::Keyword, u"do", ExecuteDoStatement},
    {Test::Keyword, u"loop", ExecuteLoopStatement},
    {Test::Keyword, u"set", ExecuteSetStatement},
    {Test::Keyword, u"delete", DeleteKeyword},
    {Test::Keyword, u"read", ReadKeyword},
    {Test::Keyword, u"save", SaveKeyword},
    {Test::Keyword, u"reset", ResetKeyword},
    {Test::Keyword, u"vars", Vars},
    {Test::Keyword, u"beep", BeepStatement},
    {Test::Keyword, u"input", Input},
    {Test::Keyword, u"clear", ClearKeyword},
    {Test::Keyword, u"insert", InsertKeyword},
    {Test::Keyword, u"new", ExecuteNewStatement},
    {Test::Literal, u"alert(", AlertStatement},
    {Test::Keyword, u"import ", ImportKeyword},
    {Test::Keyword, u"return", ExecuteReturnStatement},
    {Test::Keyword, u"function", ExecuteFunctionDefinition},
    {Test::Keyword, u"exit", ExitStatement},
    {Test::Literal, u"randomize(", RandomizeKeyword},
    {Test::Literal, u"trimvar(", TrimKeyword},
    {Test::Keyword, u"proc", ProcKeyword},
    {Test::Literal, u"proc=", ProcKeyword},
    {Test::Literal, u"proc2=", Proc2Keyword},
    {Test::Literal, u"p.proc2=", ParameterProc2Keyword},
    {Test::Call, u"", nullptr},
    {Test::Literal, u"/*", BlockComment},
    {Test::Literal, u"//", LineComment},
    {Test::Assignment, u"", nullptr},
    {Test::None, u"", Unrecognised},
};

constexpr size_t kTestCount = sizeof kStatementTests / sizeof kStatementTests[0];
// Row numbers are stored in a byte and 255 marks the end of a list, so no row may have that
// number.
static_assert(kTestCount < 255);

// For each ASCII first character, the rows that can match a statement
// beginning with it, in the table's order and ended by 255; a keyword or
// literal with another first character cannot match, so it is not tried.
// Any other first character takes the list of character 0, which no row's
// text begins with.
struct FirstCharacterRows {
    // The extra column leaves room for the end mark even if every row were a candidate.
    uint8_t rows[128][kTestCount + 1];
    constexpr FirstCharacterRows() : rows{}
    {
        for (size_t c = 0; c < 128; ++c) {
            size_t n = 0;
            for (size_t k = 0; k < kTestCount; ++k) {
                const StatementTest& row = kStatementTests[k];
                const bool worded = row.test == Test::Literal || row.test == Test::Keyword;
                // The wordless rows go into every list, so each list ends with a row that accepts
                // anything. They must be tested first, as their empty text has no character 0. For
                // `p` the list is println, print, proc, `proc=`, `proc2=`, `p.proc2=`, call,
                // assignment and the fallback.
                if (!worded || row.text[0] == static_cast<WCHAR>(c))
                    rows[c][n++] = static_cast<uint8_t>(k);
            }
            rows[c][n] = 255;
        }
    }
};
constexpr FirstCharacterRows kFirstCharacterRows{};

void RunStatement(ScriptBlock& block)
{
    const WCHAR first = At(Pos());
    const uint8_t* candidates = kFirstCharacterRows.rows[first < 128 ? first : 0];
    // `continue` inside the switch moves to the next candidate row, while `break` leaves the
    // switch and runs the row's handler.
    for (; *candidates != 255; ++candidates) {
        const StatementTest& row = kStatementTests[*candidates];
        switch (row.test) {
        case Test::Literal:
            if (!MatchText(row.text)) continue;
            break;
        case Test::Keyword:
            if (!MatchKeyword(row.text)) continue;
            break;
        case Test::Call:
            if (!ExecuteFunctionCall(block)) continue;
            return;
        case Test::Assignment:
            if (!ExecuteAssignment(block)) continue;
            return;
        case Test::None: break;
        }
        row.run(block);
        return;
    }
}

void WriteRunOutcome(bool nested)
{
    // An exit is silent, and so is an error that a nested run has already shown.
    if (!ConsoleExists() || Run().ended || Run().errorReported) return;
    // A stop ends every run at once; the outermost says so.
    if (Run().stopped && nested) return;
    if (Run().stopped) {
        WriteConsoleLineEnd();
        WriteConsoleText(WideView(StopRequested ? u"[Stop] button pressed" : u"[Esc] pressed"));
        WriteConsoleLineEnd();
    } else if (Run().errorFlag) {
        // SetScriptErrorFlag records no message, so this text stands in for it.
        if (Run().errorMessage[0] == 0) CopyString(WideSpan(Run().errorMessage), WideView(u" [*ERR*] "));
        NameString line;
        BuildErrorLine(line, Run().errorPosition);
        WriteConsoleLineEnd();
        WriteConsoleText(line);
        WriteConsoleText(WideView(Run().errorMessage));
        WriteConsoleLineEnd();
    }
}

} // namespace

// --- runs ------------------------------------------------------------------

bool RunScript(bool console, WCHAR* text, int32_t length, UserFunctionValue& result)
{
    // An empty text counts as a completed run and leaves `result` untouched.
    if (text == nullptr || length <= 0) return true;
    if (gRunDepth >= kMaxNestedScriptRuns || StackTooDeep()) {
        // The refused run has no state of its own, so the error goes to the run that tried to
        // start it.
        if (gRun != nullptr) RaiseScriptError(kScriptErrorNestedTooDeeply, gRun->position);
        return false;
    }
    // IsScriptBlank does not know the TAB, so it is replaced before scanning. One character
    // replaces one, so positions in the caller's text stay valid.
    for (int32_t i = 0; i < length; ++i)
        if (text[i] == u'\t') text[i] = u' ';
    ScriptRunState state{};
    state.text = text;
    state.length = length;
    state.console = console;
    state.pollPattern[0] = state.pollPattern[1] = 1;
    state.result = &result;
    static uint64_t serials = 0;
    // Incremented before use, so the first run gets 1 and zero is never given out.
    state.serial = ++serials;
    ScriptRunState* outer = gRun;
    const bool outermost = gStackBase == 0;
    if (outermost) {
        gStackBase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        // Headings, column types and functions may have changed since.
        ForgetScriptCode();
    }
    gRun = &state;
    ++gRunDepth;
    // A break outside every loop sets this flag. The rest of the text is then read in skip mode,
    // and the run still counts as completed unless that reading raises an error.
    bool broke = false;
    ExecuteBlock(false, u"", broke);
    // Must come before gRun is restored, because it reads the flags and message of the run that
    // just ended.
    WriteRunOutcome(outer != nullptr);
    --gRunDepth;
    gRun = outer;
    if (outermost) gStackBase = 0;
    const bool completed = !state.errorFlag && !state.stopped;
    // Read by the EvaluateScriptText call whose formula started this run, if there was one; it
    // turns the failure into an error marked as already reported.
    if (!completed) gNestedRunFailed = true;
    return completed;
}

bool RunEditorScript(WCHAR* text, int32_t length)
{
    if (text == nullptr || length <= 0 || text[0] == 0) return true;
    BeginLongOperation(27, true);
    // These flags are cleared before the run because they may still hold the outcome of an earlier
    // one.
    gDataChanged = false;
    ConsoleClosed = false;
    StopRequested = false;
    UserFunctionValue result{};
    const bool ran = RunScript(false, text, length, result);
    // The editor has no use for a returned value, so the matrix it may carry is released here.
    FreeMatrixValue(&result.matrix);
    if (gDataChanged) RefreshDataWindow();
    EndLongOperation();
    FreeTemporaryUserFunctions();
    return ran;
}

void RunConsoleLine(WideView line)
{
    // Room for 1,024 characters, the appended blank and semicolon, and a closing zero that is not
    // counted in the length. `2+3` is run as `2+3 ;` with length 5.
    std::vector<WCHAR> buffer(kConsoleLineCapacity + 3, 0);
    int32_t n = 0;
    while (n < kConsoleLineCapacity && line.at(static_cast<uint32_t>(n)) != 0) {
        buffer[static_cast<size_t>(n)] = line.at(static_cast<uint32_t>(n));
        ++n;
    }
    buffer[static_cast<size_t>(n++)] = u' ';
    buffer[static_cast<size_t>(n++)] = u';';
    gDataChanged = false;
    StopRequested = false;
    UserFunctionValue result{};
    BeginLongOperation(27, true);
    RunScript(true, buffer.data(), n, result);
    FreeMatrixValue(&result.matrix);
    EndLongOperation();
    if (gDataChanged) RefreshDataWindow();
}

bool RunScriptForFormula(WideView text, int32_t length, UserFunctionValue& result)
{
    // A Stop pressed during the outer run's poll must reach the outer run.
    if (gRun == nullptr) StopRequested = false;
    result = UserFunctionValue{};
    // A negative length becomes 0, and one beyond the view is cut to it. With 0, RunScript returns
    // true at once.
    const int32_t n = length < 0 ? 0 : std::min<int32_t>(length, static_cast<int32_t>(text.length()));
    // RunScript rewrites TABs in place, so it gets a copy and the formula's own text is left
    // alone.
    std::vector<WCHAR> copy(text.data(), text.data() + n);
    copy.push_back(0);
    return RunScript(false, copy.data(), n, result);
}

// --- the executor ------------------------------------------------------------

bool ExecuteBlock(bool skip, std::u16string_view endMark, bool& broke)
{
    // A run that is already over reads nothing more, which lets nested calls unwind without each
    // caller checking first.
    if (IsScriptRunDone()) return true;
    if (gNesting >= kMaxScriptNesting || StackTooDeep()) {
        RaiseScriptError(kScriptErrorNestedTooDeeply, Pos());
        return false;
    }
    ++gNesting;
    // Lowers the count on every return path below, which a plain decrement at the end would miss.
    struct Leave {
        ~Leave() { --gNesting; }
    } leave;
    ScriptBlock block{skip, endMark, &broke, false, 0};
    for (;;) {
        if (CheckScriptStop()) {
            Run().stopped = true;
            return false;
        }
        // SkipBlanks raises an error at the end of the text. For the whole-text block that is the
        // normal end, so the error is dropped; a block still waiting for its end mark keeps it.
        if (!SkipBlanks(0)) {
            if (AtTextEnd() && endMark.empty()) {
                DropEndError();
                return true;
            }
            return false;
        }
        // When the end mark is itself a semicolon, skipping semicolons here would swallow it and
        // the block would run on into the following statement.
        if (endMark != u";") {
            SkipSemicolons();
            if (AtTextEnd()) {
                if (endMark.empty()) return true;
                RaiseScriptError(kScriptErrorUnexpectedEnd, Pos());
                return false;
            }
        }
        block.markerSeen = false;
        if (MatchText(kScriptExpressionMarker)) {
            Pos() += static_cast<int32_t>(kScriptExpressionMarker.size());
            block.markerSeen = true;
        }
        // Taken after the marker, so a handler that goes back to the start does not meet the
        // marker again.
        block.statementStart = Pos();
        // The end mark is consumed here, so the caller goes on directly behind the block. The test
        // comes before RunStatement, which would otherwise treat the mark as an unknown statement.
        if (!endMark.empty() && MatchText(endMark)) {
            Pos() += static_cast<int32_t>(endMark.size());
            return !broke;
        }
        RunStatement(block);
        if (IsScriptRunDone()) return true;
        // A handler that read nothing would let the text loop for ever.
        if (Pos() == block.statementStart) {
            RaiseScriptError(kScriptErrorUnknownCommand, Pos());
            return false;
        }
        if (broke) block.skip = true;
    }
}

// --- the run's state ---------------------------------------------------------

ScriptRunState& CurrentScriptRun() { return *gRun; }

// Worth asking before CurrentScriptRun, which dereferences the pointer unchecked.
bool IsScriptRunning() { return gRun != nullptr; }

WCHAR ScriptCharAt(int32_t index)
{
    return gRun != nullptr && index >= 0 && index < gRun->length ? gRun->text[index] : WCHAR(0);
}

bool IsScriptRunDone()
{
    return gRun == nullptr || gRun->errorFlag || gRun->stopped || gRun->ended || ConsoleClosed;
}

void SetScriptErrorFlag()
{
    if (gRun != nullptr) gRun->errorFlag = true;
}

void ClearScriptError()
{
    // Needs an active run, unlike SetScriptErrorFlag and RaiseScriptError, which do nothing
    // without one.
    gRun->errorFlag = false;
    gRun->errorCode = 0;
    gRun->errorMessage[0] = 0;
}

void RaiseScriptError(int32_t code, int32_t position)
{
    if (gRun == nullptr || gRun->errorFlag) return;
    gRun->errorFlag = true;
    gRun->errorCode = code;
    gRun->errorPosition = position;
    // Emptied first, so that a code for which no message is written shows the default text of
    // WriteRunOutcome rather than an old message.
    gRun->errorMessage[0] = 0;
    GetScriptErrorMessage(code, WideSpan(gRun->errorMessage));
}

double EvaluateScriptText(WideView text, WideSpan out, bool format, bool quiet,
                          KeptCodeHandle* handle)
{
    // Errors left by an earlier evaluation would otherwise be taken for this one's below.
    CompileError = {};
    ClearMathError();
    // A script has no cell of its own; the machine reads a written
    // reference where it stands only from a data row, so the text is
    // evaluated as from row 1 of no column.
    double number = 0.0;
    // The evaluation may itself run scripts that call this function again. Saving the flag,
    // clearing it and restoring it lets each level see only the nested failures of its own text.
    const bool nestedFailedBefore = gNestedRunFailed;
    gNestedRunFailed = false;
    if (!EvaluateKeptCode(text, kScriptEvaluationRow, out, format, number, handle))
        number = EvaluateFormulaText(-1, kScriptEvaluationRow, text, out, format);
    // Set after the evaluation, because scripts run by the formula pass through here too and
    // overwrite it on the way.
    gLastKind = VmResultKind;
    const bool nestedFailed = gNestedRunFailed;
    gNestedRunFailed = nestedFailedBefore;
    if (gRun != nullptr && StopRequested) {
        gRun->stopped = true;
        return 0.0;
    }
    // Has to precede the general checks: it raises the same kind of error but marks it as
    // reported, so the outer run fails without writing a second message.
    if (!quiet && gLastKind == 0 && nestedFailed && gRun != nullptr && !gRun->errorFlag) {
        RaiseScriptError(kScriptMathErrorBase + GetMathErrorCode(), Pos());
        gRun->errorReported = true;
        return 0.0;
    }
    if (!quiet) {
        // Tested before the result kind, so a text that does not compile is reported with its
        // compiler error and not as a failed calculation.
        if (CompileError.Failed) {
            RaiseScriptError(kScriptCompilerErrorBase + CompileError.Number, Pos());
            return 0.0;
        }
        if (gLastKind == 0) {
            RaiseScriptError(kScriptMathErrorBase + GetMathErrorCode(), Pos());
            return 0.0;
        }
    }
    // Text, matrix and complex results also give 0.0 here, so a caller must check
    // LastScriptResultKind before trusting the number.
    return gLastKind == kScriptNumber ? number : 0.0;
}

uint8_t LastScriptResultKind() { return gLastKind; }

// --- scanning ------------------------------------------------------------------

bool IsScriptBlank(WCHAR c) { return c == u' ' || c == u'\r' || c == u'\n'; }

bool MatchText(std::u16string_view literal)
{
    // Compares without moving the position; passing the matched text is the caller's task.
    // Characters beyond the text read as zero and so fail the comparison.
    for (size_t i = 0; i < literal.size(); ++i)
        if (At(Pos() + static_cast<int32_t>(i)) != literal[i]) return false;
    return true;
}

bool MatchKeyword(std::u16string_view word)
{
    return MatchText(word) && IsKeywordDelimiter(At(Pos() + static_cast<int32_t>(word.size())));
}

bool MatchTextNoCase(std::u16string_view upperLiteral)
{
    for (size_t i = 0; i < upperLiteral.size(); ++i) {
        WCHAR c = At(Pos() + static_cast<int32_t>(i));
        // Only ASCII letters of the script are folded, `a` (97) to `A` (65) for example. The
        // literal is compared as it is and must already be in capitals.
        if (c >= u'a' && c <= u'z') c = WCHAR(c - 32);
        if (c != upperLiteral[i]) return false;
    }
    return true;
}

bool SkipBlanks(int32_t n)
{
    ScriptRunState& run = Run();
    // Moves by n before looking for blanks. A position below zero skips the loop, which would
    // index in front of the text, and ends in the error below.
    int32_t p = run.position + n;
    if (p >= 0)
        while (p < run.length && IsScriptBlank(run.text[p])) ++p;
    run.position = p;
    if (p >= run.length || At(p) == 0) {
        RaiseScriptError(kScriptErrorUnexpectedEnd, Pos());
        return false;
    }
    return true;
}

bool AdvanceRaw(int32_t n)
{
    // Unlike SkipBlanks, it leaves blanks at the new position in place.
    Pos() += n;
    if (AtTextEnd()) {
        RaiseScriptError(kScriptErrorUnexpectedEnd, Pos());
        return false;
    }
    return true;
}

void SkipSemicolons()
{
    // Raises no error at the end of the text, so callers test for that themselves.
    for (;;) {
        while (Pos() < Run().length && IsScriptBlank(At(Pos()))) ++Pos();
        if (At(Pos()) != u';') return;
        ++Pos();
    }
}

namespace {

// Passes a quoted string whose opening quote stands at the position.
void PassString()
{
    // There is no escape character: the next quote of the same kind ends the string, and the other
    // kind is ordinary text. An unclosed string leaves the position at the end of the text, where
    // the caller's loop stops and raises the error.
    const WCHAR quote = At(Pos());
    ++Pos();
    while (!AtTextEnd() && At(Pos()) != quote) ++Pos();
    if (!AtTextEnd()) ++Pos();
}

bool PollFromSkipper()
{
    // A long comment or skipped group contains no statement boundary at which ExecuteBlock could
    // poll, so the skipping loops poll for themselves.
    if (PollThrottleStep() || StopRequested) {
        Run().stopped = true;
        return true;
    }
    return false;
}

} // namespace

void SkipComment()
{
    while (!AtTextEnd()) {
        if (PollFromSkipper()) return;
        const WCHAR c = At(Pos());
        if (c == u'"' || c == u'\'') {
            PassString();
        } else if (c == u'*' && At(Pos() + 1) == u'/') {
            Pos() += 2;
            return;
        } else {
            ++Pos();
        }
    }
    RaiseScriptError(kScriptErrorUnexpectedEnd, Pos());
}

void SkipBalanced(WCHAR open, WCHAR close)
{
    // Starts at 1 because the caller has already passed the opening character. Standing behind the
    // first `(` of `(a(b)c)d`, the depth goes 2, 1, 0 and the position ends on `d`.
    int32_t depth = 1;
    while (!AtTextEnd()) {
        if (PollFromSkipper()) return;
        const WCHAR c = At(Pos());
        if (c == u'"' || c == u'\'') {
            PassString();
            continue;
        }
        if (c == u'/' && At(Pos() + 1) == u'*') {
            Pos() += 2;
            SkipComment();
            continue;
        }
        ++Pos();
        if (c == open) ++depth;
        if (c == close && --depth == 0) return;
    }
    RaiseScriptError(kScriptErrorUnexpectedEnd, Pos());
}

namespace {

struct ArgumentWriter {
    WideSpan buffer;
    uint32_t n = 0;
    bool Put(WCHAR c)
    {
        // Keeps one place for the terminator, which is written after each character so that the
        // buffer holds a valid string at any moment. An overlong argument sets the error flag
        // without a code.
        if (n + 1 >= buffer.capacity() || n >= kNameLength) {
            SetScriptErrorFlag();
            return false;
        }
        buffer.put(n++, c);
        buffer.terminate(n);
        return true;
    }
};

// Copies a string or a bracketed group unchanged, its closing character
// included; nesting of the group's own brackets is counted outside quotes.
bool CopyGroup(ArgumentWriter& out, WCHAR open, WCHAR close)
{
    int32_t depth = 0;
    WCHAR quote = 0;
    for (;;) {
        if (AtTextEnd()) {
            RaiseScriptError(kScriptErrorUnexpectedEnd, Pos());
            return false;
        }
        const WCHAR c = At(Pos());
        if (!out.Put(c)) return false;
        ++Pos();
        if (quote != 0) {
            if (c == quote) quote = 0;
            // Equal opening and closing characters mean a quoted string: its first quote sets
            // `quote` below, and the next equal one ends the copy here.
            if (open == close && quote == 0) return true;
            continue;
        }
        if (open == close) {
            quote = c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == open) {
            // The opening character is itself copied by this loop, which raises the depth from 0
            // to 1. Only the group's own kind of bracket is counted.
            ++depth;
        } else if (c == close && --depth == 0) {
            return true;
        }
    }
}

} // namespace

bool ReadArgument(std::u16string_view stops, WideSpan buffer)
{
    buffer.terminate(0);
    if (!SkipBlanks(0)) return false;
    ArgumentWriter out{buffer};
    auto isStop = [&](WCHAR c) { return stops.find(c) != std::u16string_view::npos; };
    while (!Run().errorFlag) {
        const WCHAR c = At(Pos());
        // Stop characters are tested before groups, so `(` in the stop set ends the argument
        // instead of opening a group. With the stop set `,` the text `f (1, 2) , x` gives `f(1,
        // 2)` and the position rests on the second comma.
        if (c == 0 || isStop(c)) break;
        if (c == u'/' && At(Pos() + 1) == u'*') {
            Pos() += 2;
            SkipComment();
            if (Run().stopped) return false;
            if (!Run().errorFlag && !SkipBlanks(0)) break;
            continue;
        }
        bool copied = false;
        if ((c == u'(' || c == u'[') && !isStop(c)) {
            copied = CopyGroup(out, c, c == u'(' ? u')' : u']');
        } else if (c == u'"' || c == u'\'') {
            copied = CopyGroup(out, c, c);
        } else if (c == u'{') {
            copied = CopyGroup(out, u'{', u'}');
        } else {
            copied = out.Put(c);
            if (copied) ++Pos();
        }
        if (!copied) break;
        // Blanks outside groups are dropped.
        if (!SkipBlanks(0)) break;
    }
    return !Run().errorFlag;
}

bool ReadBalancedArgument(WideSpan buffer)
{
    buffer.terminate(0);
    ArgumentWriter out{buffer};
    // The opening parenthesis is already passed. From `a, (b)) ;` the buffer receives `a, (b)`
    // with its blanks, the closing parenthesis is passed but not copied, and the position ends on
    // the semicolon.
    int32_t depth = 1;
    WCHAR quote = 0;
    for (;;) {
        if (AtTextEnd()) {
            RaiseScriptError(kScriptErrorUnexpectedEnd, Pos());
            return false;
        }
        const WCHAR c = At(Pos());
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth == 0) {
            Pos() += 1;
            while (Pos() < Run().length && IsScriptBlank(At(Pos()))) ++Pos();
            return true;
        }
        if (!out.Put(c)) return false;
        ++Pos();
    }
}

bool EvaluateInteger(WideView text, int64_t& value, KeptCodeHandle* handle)
{
    value = 0;
    // A plain integer is read without the formula language.
    const std::u16string_view t = text.view();
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    if (i < t.size()) {
        size_t j = i;
        int64_t n = 0;
        bool fits = true;
        while (j < t.size() && t[j] >= u'0' && t[j] <= u'9') {
            // Growth stops once n exceeds the 32-bit maximum, so no digit string can overflow n.
            // For 99999999999, n stays at 9999999999 and the value reads as out of range.
            if (n <= INT32_MAX) n = n * 10 + (t[j] - u'0');
            if (n > INT32_MAX) fits = false;
            ++j;
        }
        // Only a text of digits alone after an optional sign is settled here. A lone sign, or
        // `12+1`, goes on to the formula language.
        if (j == t.size()) {
            value = !fits ? kScriptIntegerOutOfRange : negative ? -n : n;
            return true;
        }
    }
    WCHAR out[kNameCapacity];
    out[0] = 0;
    // Evaluated quietly, so a text that yields no number raises the one error 3 below instead of a
    // compiler or maths code.
    const double x = EvaluateScriptText(text, WideSpan(out), false, true, handle);
    if (LastScriptResultKind() != kScriptNumber) {
        RaiseScriptError(3, Pos());
        return false;
    }
    // Has to precede the cast, since converting a NaN or a value too large for the integer type is
    // undefined.
    if (!std::isfinite(x) || std::fabs(x) >= 2147483648.0) {
        value = kScriptIntegerOutOfRange;
        return true;
    }
    // Cuts towards zero: 3.9 gives 3 and -3.9 gives -3.
    value = static_cast<int64_t>(std::trunc(x));
    return true;
}

void MarkDataChanged()
{
    BumpChangeCounter();
    gDataChanged = true;
}

bool CheckScriptStop()
{
    if (StopRequested) return true;
    uint64_t* pattern = Run().pollPattern;
    // Each pattern is a single set bit rotated by one place, so bit 0 returns every 64 calls. The
    // second pattern moves only then, which makes PollCancel run once in 64 × 64 = 4,096 calls of
    // a run.
    pattern[0] = (pattern[0] << 1) | (pattern[0] >> 63);
    if (pattern[0] & 1) {
        pattern[1] = (pattern[1] << 1) | (pattern[1] >> 63);
        // The script window does not exist yet: the frame's messages are
        // the ones served.
        if ((pattern[1] & 1) && PollCancel(LongOperationWindow)) return true;
    }
    if (LongOperation.CancelRequested) return true;
    if (PollThrottleStep()) return true;
    // Read again in case one of the polls above has set it meanwhile.
    return StopRequested;
}

void BuildErrorLine(WideSpan buffer, int32_t errorPosition)
{
    buffer.terminate(0);
    if (errorPosition < 1 || gRun == nullptr) return;
    // The error position stands behind the offending text, hence the step back by one. For the
    // console text `foo ;` and position 3, p is 2, end becomes 3 and the line shown is `foo`.
    int32_t p = std::min(errorPosition - 1, Run().length - 2);
    if (p < 0) return;
    while (p > 0 && IsScriptBlank(At(p))) --p;
    const int32_t end = p + 1;
    while (p > 0 && At(p - 1) != u'\r' && At(p - 1) != u'\n' && end - p < 80) --p;
    int32_t from = p;
    bool marker = end - from >= static_cast<int32_t>(kScriptExpressionMarker.size());
    for (size_t i = 0; marker && i < kScriptExpressionMarker.size(); ++i)
        marker = At(from + static_cast<int32_t>(i)) == kScriptExpressionMarker[i];
    // The marker is internal to the interpreter, so it is left out of the line shown to the user.
    if (marker) from += static_cast<int32_t>(kScriptExpressionMarker.size());
    uint32_t n = 0;
    for (int32_t i = from; i < end; ++i) buffer.put(n++, At(i));
    buffer.terminate(n);
}

bool EvaluateAndPrintExpression(ScriptBlock& block)
{
    NameString expression;
    uint32_t n = 0;
    if (block.markerSeen) {
        for (int32_t i = Pos(); i < Run().length - 1 && n < kNameLength; ++i) expression.units[n++] = At(i);
    } else {
        // Returns without raising an error, so the caller goes on to report its own.
        if (Run().length > kBareExpressionMax) return false;
        for (int32_t i = 0; i < Run().length; ++i) expression.units[n++] = At(i);
    }
    while (n > 0 && IsScriptBlank(expression.units[n - 1])) --n;
    if (n > 0 && expression.units[n - 1] == u';') --n;
    expression.units[n] = 0;
    NameString text;
    const double number = EvaluateScriptText(expression, text, true, false);
    const uint8_t kind = LastScriptResultKind();
    // The evaluation was not quiet, so the reason for a failed result is normally recorded in the
    // run already.
    if (kind == 0) return false;
    ClearScriptError();
    // The matrix is still in the machine's result slot, so printing and storing it must come
    // before the next evaluation.
    if (kind == kScriptMatrix) PrintMatrixValue(VmResultMatrix);
    else WriteConsoleText(text);
    WriteConsoleLineEnd();
    // The value is kept in x.
    ScriptVariable* x = FindOrAddScriptVariable(WideView(u"x"));
    switch (kind) {
    case kScriptNumber: SetScriptVariableNumber(x, number); break;
    case kScriptText: SetScriptVariableText(x, text); break;
    case kScriptMatrix: SetScriptVariableMatrix(x, VmResultMatrix, 0, kScriptVariableUnlinked, kScriptVariableUnlinked); break;
    case kScriptComplex: SetScriptVariableComplex(x, VmResultComplex); break;
    default: return false;
    }
    // The expression took the rest of the text, so moving to the end keeps ExecuteBlock from
    // running the same characters as statements.
    Pos() = Run().length;
    return true;
}

void InitScriptInterpreterModule()
{
    gDataChanged = false;
    ConsoleClosed = false;
}
