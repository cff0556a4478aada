#include "app/script/script_errors.h"

#include <string_view>

#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/formula/compile_error.h"
#include "app/formula/math_error.h"

namespace {

struct ErrorRow {
    int32_t code;
    std::u16string_view message;
};

// Code 15 is built apart: it names the user's list separator.
constexpr ErrorRow kMessages[] = {
    {1, u"Function name must start with a letter"},
    {3, u"Must evaluate to a number"},
    {4, u"Unknown data type"},
    {5, u"Expected '=' or ':='"},
    {6, u"Invalid argument"},
    {7, u"Variable name expected"},
    {8, u"Expected '='"},
    {9, u"Expected '('"},
    {10, u"Expected '{'"},
    {11, u"Expected ';'"},
    {12, u"Expected ')'"},
    {13, u"Expected 'while'"},
    {14, u"Expected ']'"},
    {16, u"Expected index(es) or ']'"},
    {20, u"Undefined variable"},
    {21, u"Row index out of range"},
    {22, u"Column index out of range"},
    {23, u"Row index cannot be negative"},
    {24, u"Column index cannot be negative"},
    {25, u"Index cannot be negative"},
    {30, u"Missing argument"},
    {31, u"Missing function parameter"},
    {32, u"Invalid variable name"},
    {33, u"Invalid value"},
    {34, u"Spreadsheet column already exists"},
    {35, u"Unknown variable; not a matrix"},
    {37, u"Variable is not a matrix"},
    {kScriptErrorUnexpectedEnd, u"Unexpected end of script"},
    {kScriptErrorNestedTooDeeply, u"Script nested too deeply"},
    {kScriptErrorCellInEvaluation, u"Cell is being evaluated"},
    {kScriptErrorProcedureNotAvailable, u"Procedure not available yet"},
    {kScriptErrorUnknownCommand, u"Unknown command"},
};

// The compiler describes the error it recorded last, so the number is put
// in its record for the call and the record given back afterwards.
void DescribeCompilerError(int32_t number, WideSpan message)
{
    const CompileErrorState saved = CompileError;
    CompileError.Number = number;
    CompileError.Position = 0;
    NameString marked;
    FormatExpressionError(WideView(u""), marked, message);
    CompileError = saved;
    if (message.at(0) >= u'a' && message.at(0) <= u'z') message.put(0, WCHAR(message.at(0) - 32));
}

} // namespace

void GetScriptErrorMessage(int32_t code, WideSpan text)
{
    NameString message;
    if (code >= kScriptMathErrorBase) {
        // A failed evaluation that recorded no maths code (2000 itself) is
        // the plain maths error, not a compiler error that does not exist.
        const int32_t mathCode = code == kScriptMathErrorBase ? kMathError : code - kScriptMathErrorBase;
        GetMathErrorMessage(mathCode, message.units, static_cast<int32_t>(message.capacity()) - 1);
    } else if (code > kScriptCompilerErrorBase) {
        DescribeCompilerError(code - kScriptCompilerErrorBase, message);
    } else if (code == 15) {
        const WCHAR separator[2] = {NumberFormat.ListSeparator, 0};
        ConcatStrings(message, WideView(u"Expected '"), WideView(separator));
        AppendString(message, WideView(u"]']"));
    } else {
        for (const ErrorRow& row : kMessages)
            if (row.code == code) CopyString(message, WideView(row.message));
    }
    if (message.length() == 0) return;
    FormatWithText(text, WideView(u" [Error: %s]"), message);
}
