/*
 * Runs the script statements that write to the console or ask the user for something. They share
 * the interpreter's current run: parsing starts at its position and moves it past what was
 * consumed, and trouble is mostly reported through the run's error or stop state. Print cuts its
 * list into items, evaluates each and writes a text or a matrix; input finds its target first,
 * then reads a line and stores it. In a skipped block the statement text is still parsed, so that
 * the position ends up behind it, but output, prompts and stores are left out.
 */
#include "app/script/script_output.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/base/dialog_keyboard.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/string_compare.h"
#include "app/formula/cell_address.h"
#include "app/formula/checked_math.h"
#include "app/formula/value_stack.h"
#include "app/matrix/matrix_value_text.h"
#include "app/script/console_services.h"
#include "app/script/script_assignment.h"
#include "app/script/script_code_cache.h"
#include "app/script/script_parameters.h"
#include "app/script/script_variables.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// Below this a printed matrix element is rounding noise and shows as 0.
constexpr double kPrintedZero = 2.2204460494e-16;

// Gives a reference, so an assignment to Pos() moves the interpreter itself.
int32_t& Pos() { return CurrentScriptRun().position; }
WCHAR At(int32_t i) { return ScriptCharAt(i); }
bool AtEnd() { return At(Pos()) == 0 || Pos() >= CurrentScriptRun().length; }

// Terminates after each character, so the buffer is a complete string at every step. A full buffer
// is left as it was and reported with false.
bool Put(WideSpan buffer, uint32_t& n, WCHAR c)
{
    if (n >= kNameLength) return false;
    buffer.put(n++, c);
    buffer.terminate(n);
    return true;
}

void PrintItems(ScriptBlock& block)
{
    bool parenthesised = false;
    if (At(Pos()) == u'(') {
        parenthesised = true;
        Pos() += 1;
    }
    NameString item;
    while (ReadListItem(item, parenthesised)) {
        // Items of a skipped or finished run are dropped after reading, since the reading is what
        // moves the position on.
        if (IsScriptRunDone() || block.skip) continue;
        int32_t column = 0, row = 0;
        NameString expression;
        // A bare cell address is turned into a formula, A1 into =A1, before it is evaluated;
        // everything else goes in as written.
        const bool cell = ParseCellAddress(item, column, row);
        if (cell) ConcatStrings(expression, WideView(u"="), item);
        else CopyString(expression, item);
        NameString text;
        EvaluateScriptText(expression, text, true, false);
        const uint8_t kind = LastScriptResultKind();
        // Result kind 0 from a cell prints nothing, whereas other items have their text written
        // whatever it is.
        if (kind == kScriptMatrix) PrintMatrixValue(VmResultMatrix);
        else if (!(kind == 0 && cell)) WriteConsoleText(text);
    }
}

// k counts elements row by row. An invalid element leaves the text untouched, so callers pass a
// fresh, empty one and get a blank field.
void ElementText(const MatrixValue* m, uint64_t k, WideSpan text)
{
    const int32_t decimals = StoreDefaultDecimals;
    if (m->kind == kComplexMatrixKind) {
        const ComplexNumber z = ComplexElements(m)[k];
        if (IsInvalidReal(z.re)) return;
        FormatComplex(&z, static_cast<uint32_t>(decimals), text.data(), text.capacity());
        return;
    }
    double x = RealElements(m)[k];
    if (IsInvalidReal(x)) return;
    if (std::fabs(x) < kPrintedZero) x = 0.0;
    FormatReal(2, x, decimals, text);
}

// A count of zero or less writes an empty text. No terminator is set here, so the blanks rely on
// NameString starting out zeroed.
void WriteSpaces(int32_t count)
{
    NameString spaces;
    uint32_t n = 0;
    while (count-- > 0 && n < kNameLength) spaces.units[n++] = u' ';
    WriteConsoleText(spaces);
}

} // namespace

// Copies one item and leaves the position behind its separator. Groups in quotes or brackets are
// copied whole, so a separator inside them does not split the item: max(1,2),3 gives max(1,2) and
// then 3.
bool ReadListItem(WideSpan buffer, bool parenthesised)
{
    buffer.terminate(0);
    if (!SkipBlanks(0)) return false;
    WCHAR c = At(Pos());
    // A semicolon ends the list even where it is the ListSeparator; the last step of this function
    // leaves it unread for that reason.
    if (c == u';' || c == 0) return false;
    if (parenthesised && c == u')') {
        Pos() += 1;
        return false;
    }
    const WCHAR separator = NumberFormat.ListSeparator;
    uint32_t n = 0;
    bool tooLong = false;
    while (!AtEnd() && !IsScriptRunDone()) {
        c = At(Pos());
        if (c == separator || c == u',' || c == u';' || (parenthesised && c == u')')) break;
        // A comment between the parts of an item is passed over and does not reach the buffer.
        if (c == u'/' && At(Pos() + 1) == u'*') {
            Pos() += 2;
            SkipComment();
            if (!IsScriptRunDone()) SkipBlanks(0);
            continue;
        }
        // A matrix literal in braces is one item too.
        if (c == u'"' || c == u'\'' || c == u'(' || c == u'[' || c == u'{') {
            const WCHAR close = c == u'(' ? u')' : c == u'[' ? u']' : c == u'{' ? u'}' : c;
            // Opening and closing quotes are the same character, so nesting cannot be counted and
            // the next equal quote ends the group.
            const bool quoted = c == close;
            int32_t depth = 0;
            const uint32_t groupStart = n;
            for (;;) {
                const WCHAR d = At(Pos());
                if (!Put(buffer, n, d)) {
                    tooLong = true;
                    break;
                }
                // Advances one character without skipping blanks, which keeps the blanks inside a
                // string or bracket.
                if (!AdvanceRaw(1)) return false;
                if (quoted) {
                    // The length test stops the opening quote, just copied, from closing its own
                    // group.
                    if (n > groupStart + 1 && d == close) break;
                    continue;
                }
                // Only brackets of the opening kind are counted: ((1)+2) goes through depth 1, 2,
                // 1 and ends at 0.
                if (d == c) ++depth;
                if (d == close && --depth == 0) break;
            }
            if (tooLong) break;
            if (!SkipBlanks(0)) return false;
            continue;
        }
        if (!Put(buffer, n, c)) {
            tooLong = true;
            break;
        }
        if (!SkipBlanks(1)) return false;
    }
    if (tooLong) {
        RaiseScriptError(parenthesised ? 12 : 15, Pos());
        return false;
    }
    // A separator that is also the statement's end stays for the executor.
    if (At(Pos()) == u',' || (separator != u';' && At(Pos()) == separator)) Pos() += 1;
    return n > 0;
}

void ExecuteOutputStatement(ScriptBlock& block, int32_t mode, int32_t keywordLength)
{
    Pos() += keywordLength;
    // A missing console is an error only when the statement would really run.
    if (!ConsoleExists() && !block.skip) {
        SetScriptErrorFlag();
        return;
    }
    switch (mode) {
    case kOutputPrint:
        if (!SkipBlanks(0)) return;
        PrintItems(block);
        break;
    case kOutputLineEnd:
        if (!block.skip) WriteConsoleLineEnd();
        break;
    case kOutputInput:
        if (!SkipBlanks(0)) return;
        ExecuteInputStatement(block);
        break;
    case kOutputVariables:
        if (!block.skip) ListWorkspaceVariables();
        break;
    default: break;
    }
    if (!IsScriptRunDone()) SkipBlanks(0);
}

void ListWorkspaceVariables()
{
    for (const ScriptVariable* v = FirstScriptVariable(); v != nullptr; v = NextScriptVariable(v)) {
        const WideView name = ScriptVariableName(v);
        // The program's own helper variables begin with "BC.".
        if (name.at(0) == u'B' && name.at(1) == u'C' && name.at(2) == u'.') continue;
        WriteConsoleText(name);
        WriteConsoleText(WideView(u" = "));
        ScriptWriteVariableValue(v);
        WriteConsoleLineEnd();
    }
}

// The order of the tests decides what shows: matrix, complex number, nothing at all, text, then
// number. Text wins when the number is missing or 0, so "abc" with 0 prints abc, while "12" with
// 12 prints the formatted number.
void ScriptWriteVariableValue(const ScriptVariable* variable)
{
    if (variable == nullptr) return;
    NameString text;
    if (variable->kind == kScriptMatrix && variable->matrix != nullptr) {
        FormatMatrixValue(variable->matrix, StoreDefaultDecimals, text);
    } else if (variable->kind == kScriptComplex) {
        FormatComplex(&variable->complex, static_cast<uint32_t>(kAutomaticDecimals), text.units,
                      text.capacity());
    } else if (variable->text[0] == 0 && variable->number == kMissingReal) {
        return;
    } else if (variable->text[0] != 0 && (variable->number == kMissingReal || variable->number == 0.0)) {
        CopyString(text, WideView(variable->text));
    } else {
        FormatReal(2, variable->number, kAutomaticDecimals, text);
    }
    WriteConsoleText(text);
}

// Works in two passes, because a column's width is known only after all its elements have been
// formatted. Columns are at least 2 wide and right-aligned.
void PrintMatrixValue(const MatrixValue* matrix)
{
    if (matrix == nullptr) return;
    std::vector<int32_t> widths(static_cast<size_t>(matrix->cols), 2);
    for (int32_t i = 0; i < matrix->rows; ++i)
        for (int32_t j = 0; j < matrix->cols; ++j) {
            NameString text;
            // The row is widened to 64 bits before multiplying, so the index of a large matrix
            // does not overflow.
            ElementText(matrix, static_cast<uint64_t>(i) * matrix->cols + j, text);
            widths[static_cast<size_t>(j)] =
                std::max(widths[static_cast<size_t>(j)], static_cast<int32_t>(text.length()));
        }
    for (int32_t i = 0; i < matrix->rows; ++i) {
        WriteConsoleText(WideView(u"\u2502 "));
        for (int32_t j = 0; j < matrix->cols; ++j) {
            NameString text;
            ElementText(matrix, static_cast<uint64_t>(i) * matrix->cols + j, text);
            // In a second column 5 wide, a one-character text gets 5 - 1 + 2 = 6 blanks.
            WriteSpaces(widths[static_cast<size_t>(j)] - static_cast<int32_t>(text.length()) + (j > 0 ? 2 : 0));
            WriteConsoleText(text);
        }
        WriteConsoleText(WideView(u" \u2502"));
        WriteConsoleLineEnd();
    }
}

void ExecuteInputStatement(ScriptBlock& block)
{
    ScriptTarget target{};
    // The target is parsed before the skip test so that a skipped statement is passed as well.
    if (!ClassifyTarget(block, target)) {
        RaiseScriptError(7, Pos());
        return;
    }
    if (block.skip) return;
    FixedString<1025> line;
    // Without a line the run stops and the target keeps its value.
    if (!ReadConsoleLine(line)) {
        CurrentScriptRun().stopped = true;
        return;
    }
    NameString value;
    CopyString(value, line);
    switch (target.kind) {
    case kTargetCell:
    case kTargetColumn:
        if (!CheckTargetCell(target.column, target.row, Pos())) return;
        if (target.row == 0) ForgetScriptCode();
        SetCellText(static_cast<int32_t>(target.column), static_cast<int32_t>(target.row), value);
        MarkDataChanged();
        break;
    case kTargetVariable: {
        ScriptVariable* variable = FindOrAddScriptVariable(target.name);
        bool ok = false;
        const double number = TextToReal(1, value, ok);
        // A number is stored with empty text, other input as text with the missing-number mark,
        // the pairing ScriptWriteVariableValue tests for.
        if (ok) SetScriptVariableValue(variable, number, WideView());
        else SetScriptVariableValue(variable, kMissingReal, value);
        break;
    }
    case kTargetParameter:
        // The typed text, read as a number where the parameter takes one.
        SetScriptParameter(target.parameterCode, value, kNoParameterNumber, value);
        break;
    default: SetScriptErrorFlag(); break;
    }
}

int32_t ShowScriptAlert(ScriptBlock& block)
{
    const WCHAR separatorStops[3] = {NumberFormat.ListSeparator, u')', 0};
    NameString message;
    if (!ReadArgument(WideView(separatorStops).view(), message)) return 0;
    NameString messageText;
    if (!block.skip) EvaluateScriptText(message, messageText, true, false);
    // An unknown button word keeps this plain OK box.
    uint32_t buttons = MB_OK;
    if (At(Pos()) == NumberFormat.ListSeparator) {
        Pos() += 1;
        NameString argument;
        if (!ReadBalancedArgument(argument)) return 0;
        NameString buttonText;
        if (!block.skip) EvaluateScriptText(argument, buttonText, true, true);
        struct Set {
            std::u16string_view word;
            uint32_t flags;
        };
        constexpr Set kSets[] = {
            {u"OK", MB_OK}, {u"OKCANCEL", MB_OKCANCEL}, {u"YESNO", MB_YESNO}, {u"YESNOCANCEL", MB_YESNOCANCEL}};
        for (const Set& set : kSets)
            if (StringsEqualNoCase(buttonText, WideView(set.word))) {
                buttons = set.flags;
                break;
            }
    } else {
        // Without a second argument the closing parenthesis is still ahead, so it is checked and
        // passed here.
        if (At(Pos()) != u')') {
            RaiseScriptError(12, Pos());
            return 0;
        }
        Pos() += 1;
        while (Pos() < CurrentScriptRun().length && IsScriptBlank(At(Pos()))) ++Pos();
    }
    // Returns only after the whole call was parsed, so the position is right in a skipped block
    // too.
    if (block.skip) return 0;
    // The script window does not exist yet: the frame owns the box.
    const auto mainWindow = GetDialogShellServices().MainWindow;
    const HWND owner = mainWindow != nullptr ? mainWindow() : nullptr;
    return ShowMessageBox(owner, messageText, buttons);
}

// 750 is the pitch in hertz and 100 the length in milliseconds.
void SoundScriptBeep() { Beep(750, 100); }
