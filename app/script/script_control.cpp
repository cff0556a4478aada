/*
 * Runs the compound statements by moving the current run's one read position over the script text.
 * Each routine reads its head, lets ChooseBodyEnd pick the end mark and hands the body to
 * ExecuteBlock. The loops remember where their body starts and set the position back there before
 * a pass, so the same text is read again. Conditions are cut out as text, trimmed and given to
 * Holds; an error at any step leaves the statement at once.
 */
#include "app/script/script_control.h"

#include "app/base/long_operation.h"
#include "app/script/script_errors.h"

namespace {

// A reference into the current run, so assigning to Pos() moves the run itself.
int32_t& Pos() { return CurrentScriptRun().position; }
WCHAR At(int32_t i) { return ScriptCharAt(i); }

// After the head of a statement: "{" opens a block ended by "}", anything
// else is a single statement ended by ";".
std::u16string_view ChooseBodyEnd()
{
    // The position moves past the brace here, so a caller takes the start of the body only after
    // this call.
    if (At(Pos()) == u'{') {
        Pos() += 1;
        return u"}";
    }
    return u";";
}

// Blanks at both ends dropped.
void Trim(NameString& text)
{
    // Shifts the text left in place, which works because k never passes i: " a b " has from 1 and
    // n 4 and ends as "a b". Blanks alone leave an empty text, which Holds takes as true.
    uint32_t n = text.length();
    uint32_t from = 0;
    while (from < n && IsScriptBlank(text.units[from])) ++from;
    while (n > from && IsScriptBlank(text.units[n - 1])) --n;
    uint32_t k = 0;
    for (uint32_t i = from; i < n; ++i) text.units[k++] = text.units[i];
    text.units[k] = 0;
}

// False when evaluating raised an error. An empty condition holds.
// The handle keeps the condition's code found across the passes of a loop.
bool Holds(const NameString& condition, bool& holds, KeptCodeHandle* handle = nullptr)
{
    holds = false;
    if (condition.length() == 0) {
        holds = true;
        return true;
    }
    int64_t value = 0;
    if (!EvaluateInteger(condition, value, handle)) return false;
    // A condition giving 2 or -1 therefore fails just as 0 does.
    holds = value == 1;
    return true;
}

bool Expect(WCHAR c, int32_t code)
{
    // The character is only tested, not consumed; stepping over it is left to the caller.
    if (At(Pos()) == c) return true;
    RaiseScriptError(code, Pos());
    return false;
}

// The position past blanks, without raising anything at the end.
int32_t PeekPastBlanks()
{
    int32_t p = Pos();
    while (p < CurrentScriptRun().length && IsScriptBlank(At(p))) ++p;
    return p;
}

bool ElseFollows()
{
    const int32_t p = PeekPastBlanks();
    // The character after the word decides: "else{" is an else, while "elsewhere" begins the next
    // statement.
    const WCHAR after = At(p + 4);
    if (!(At(p) == u'e' && At(p + 1) == u'l' && At(p + 2) == u's' && At(p + 3) == u'e')) return false;
    return after == 0 || IsScriptBlank(after) || after == u'{' || after == u'(' || after == u';' ||
           after == u'"' || after == u'\'';
}

} // namespace

void ExecuteIfStatement(ScriptBlock& block)
{
    if (!SkipBlanks(2) || !Expect(u'(', 9)) return;
    Pos() += 1;
    NameString condition;
    if (!ReadBalancedArgument(condition)) return;
    std::u16string_view mark = ChooseBodyEnd();
    Trim(condition);
    bool holds = false;
    if (!block.skip && !Holds(condition, holds)) return;
    // An if passes on the flag of the block around it, so a break in its body reaches the
    // enclosing loop; the loops below keep a flag of their own.
    ExecuteBlock(block.skip || !holds, mark, *block.broke);
    if (IsScriptRunDone() || !ElseFollows()) return;
    Pos() = PeekPastBlanks();
    if (!SkipBlanks(4)) return;
    mark = ChooseBodyEnd();
    // While skipping, holds is still false, so block.skip has to be tested too or the else part
    // would run.
    ExecuteBlock(block.skip || holds, mark, *block.broke);
}

void ExecuteWhileStatement(ScriptBlock& block)
{
    if (!SkipBlanks(5) || !Expect(u'(', 9)) return;
    Pos() += 1;
    NameString condition;
    if (!ReadArgument(u")", condition) || !Expect(u')', 12)) return;
    if (!SkipBlanks(1)) return;
    const std::u16string_view mark = ChooseBodyEnd();
    Trim(condition);
    const int32_t bodyStart = Pos();
    bool broke = false;
    KeptCodeHandle conditionCode;
    for (;;) {
        Pos() = bodyStart;
        bool holds = false;
        if (!block.skip && !Holds(condition, holds, &conditionCode)) return;
        // The pass whose condition fails still scans the body in skip mode, which carries the
        // position past it. With results 1, 1, 0 the body runs twice and is scanned a third time.
        const bool skipping = block.skip || !holds;
        if (!ExecuteBlock(skipping, mark, broke)) return;
        if (skipping || broke || IsScriptRunDone()) return;
    }
}

void ExecuteDoStatement(ScriptBlock& block)
{
    if (!SkipBlanks(2)) return;
    const std::u16string_view mark = ChooseBodyEnd();
    const int32_t bodyStart = Pos();
    bool broke = false;
    for (;;) {
        Pos() = bodyStart;
        ExecuteBlock(block.skip, mark, broke);
        if (IsScriptRunDone()) return;
        NameString word;
        // The tail is read after a break too, so that the position ends behind the closing
        // parenthesis.
        if (!ReadArgument(u"(", word)) return;
        if (std::u16string_view(word.view()) != u"while") {
            RaiseScriptError(13, Pos());
            return;
        }
        if (!Expect(u'(', 9)) return;
        Pos() += 1;
        NameString condition;
        if (!ReadArgument(u")", condition) || !Expect(u')', 12)) return;
        Pos() += 1;
        Trim(condition);
        bool holds = false;
        if (!block.skip && !Holds(condition, holds)) return;
        if (block.skip || !holds || broke || IsScriptRunDone()) return;
    }
}

void ExecuteForStatement(ScriptBlock& block)
{
    if (!SkipBlanks(3) || !Expect(u'(', 9)) return;
    Pos() += 1;
    bool broke = false;
    ExecuteBlock(block.skip, u";", broke);
    if (IsScriptRunDone()) return;
    NameString condition;
    if (!ReadArgument(u";", condition) || !SkipBlanks(0) || !Expect(u';', 11)) return;
    Pos() += 1;
    // The steps are written before the body but run after it. The read below only finds the
    // closing parenthesis; each pass comes back to stepStart and runs them as a block ended by
    // ")".
    const int32_t stepStart = Pos();
    NameString steps;
    if (!ReadArgument(u")", steps) || !Expect(u')', 12)) return;
    if (!SkipBlanks(1)) return;
    const std::u16string_view mark = ChooseBodyEnd();
    Trim(condition);
    const int32_t bodyStart = Pos();
    // An empty body, ";" or "{}", is not given to ExecuteBlock; the last pass steps over its end
    // mark by hand.
    const bool emptyBody = At(bodyStart) == mark[0];
    KeptCodeHandle conditionCode;
    for (;;) {
        Pos() = bodyStart;
        bool holds = false;
        if (!block.skip && !Holds(condition, holds, &conditionCode)) return;
        const bool skipping = block.skip || !holds;
        if (!emptyBody) {
            if (!ExecuteBlock(skipping, mark, broke)) return;
        } else if (skipping) {
            Pos() = bodyStart + 1;
        }
        if (skipping || broke || IsScriptRunDone()) return;
        Pos() = stepStart;
        ExecuteBlock(block.skip, u")", broke);
        if (broke || IsScriptRunDone()) return;
    }
}

void ExecuteLoopStatement(ScriptBlock& block)
{
    if (!SkipBlanks(4)) return;
    const std::u16string_view mark = ChooseBodyEnd();
    if (!SkipBlanks(0)) return;
    // An empty body has nothing that could end the loop, so it is passed over instead of repeated.
    if (At(Pos()) == mark[0]) {
        Pos() += 1;
        return;
    }
    const int32_t bodyStart = Pos();
    bool broke = false;
    for (;;) {
        // There is no condition to end this loop, so a cancel request is looked for before each
        // pass.
        if (LongOperation.CancelRequested) {
            CurrentScriptRun().stopped = true;
            return;
        }
        Pos() = bodyStart;
        if (!ExecuteBlock(block.skip, mark, broke)) return;
        if (block.skip || broke || IsScriptRunDone()) return;
    }
}
