/*
 * Keeps the functions written in scripts in one linked list and carries out the statements that
 * define them, call them and return from them. A definition is read from the current run's text,
 * split into names and body, and put at the head of the list. A call evaluates its arguments into
 * records; CallUserFunction binds them to variables and starts a nested run, in which the return
 * statement writes to the run's result record. The statement functions share the run's position,
 * moving it forward as they read and raising errors at a position in the text.
 */
#include "app/script/script_functions.h"

#include <new>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/formula/value_stack.h"
#include "app/matrix/matrix_value.h"
#include "app/script/script_code_cache.h"
#include "app/script/script_errors.h"
#include "app/script/script_names.h"
#include "app/script/script_variables.h"
#include "app/worksheet/worksheet_store.h"

struct UserFunction {
    std::u16string body;
    std::vector<std::u16string> parameters;
    // The next older definition, possibly one of the same name.
    UserFunction* next = nullptr;
    std::u16string name;
    bool temporary = false;
};

namespace {

UserFunction* gHead = nullptr;

// Maps a to z and nothing else: 'a' (97) becomes 'A' (65), while an accented letter stays as it
// is. Names that differ in the case of such a letter are therefore two names.
WCHAR UpperUnit(WCHAR c) { return c >= u'a' && c <= u'z' ? WCHAR(c - 32) : c; }

std::u16string UpperName(WideView name)
{
    std::u16string upper;
    for (WCHAR c : name.view()) upper += UpperUnit(c);
    return upper;
}

UserFunction* Find(WideView name)
{
    // Stored names went through the same conversion, so an exact comparison is enough.
    const std::u16string upper = UpperName(name);
    if (upper.empty()) return nullptr;
    for (UserFunction* f = gHead; f != nullptr; f = f->next)
        if (f->name == upper) return f;
    return nullptr;
}

bool IsListSeparator(WCHAR c) { return c == u',' || c == NumberFormat.ListSeparator; }

int32_t& Pos() { return CurrentScriptRun().position; }

// Results that called a function, and code kept for a name, may stand
// for something else now.
void FunctionsChanged()
{
    BumpChangeCounter();
    ForgetScriptCode();
}

// A workspace variable's value from a record, as an argument binds it.
void BindArgument(ScriptVariable* variable, const UserFunctionValue& argument)
{
    if (variable == nullptr) return;
    // A record marked as a matrix but holding none falls through to the last branch and is bound
    // by its number and text.
    if (argument.kind == kScriptMatrix && argument.matrix != nullptr) {
        SetScriptVariableMatrix(variable, argument.matrix, 0, kScriptVariableUnlinked, kScriptVariableUnlinked);
    } else if (argument.kind == kScriptComplex) {
        SetScriptVariableComplex(variable, argument.complex);
    } else {
        WCHAR text[kNameCapacity];
        CopyString(WideSpan(text), WideView(argument.text, kNameCapacity));
        SetScriptVariableValue(variable, argument.number, WideView(text));
    }
}

// The record of an evaluated argument or return value: the number, the text
// and a copy of a matrix or the complex result.
void TakeEvaluation(UserFunctionValue& record, double number, WideView text, uint8_t kind)
{
    record.number = number;
    CopyString(WideSpan(record.text, kNameCapacity), text);
    record.kind = kind;
    // The matrix and the complex value come from the machine's result variables, not from the
    // parameters, so this has to run before another evaluation replaces them.
    if (kind == kScriptMatrix && VmResultMatrix != nullptr) CopyMatrixValue(&record.matrix, VmResultMatrix);
    if (kind == kScriptComplex) record.complex = VmResultComplex;
}

} // namespace

bool DefineUserFunction(WideView name, WideView body, int32_t parameterCount,
                        const WideView* parameterNames, bool temporary)
{
    if (parameterCount < 0 || parameterCount > kMaxUserFunctionParameters) return false;
    UserFunction* f = new (std::nothrow) UserFunction;
    if (f == nullptr) return false;
    // The strings can throw when memory runs out. The function is not linked into the list yet, so
    // deleting it leaves the list as it was.
    try {
        f->name = UpperName(name);
        f->body = std::u16string(body.view());
        for (int32_t i = 0; i < parameterCount; ++i) f->parameters.emplace_back(parameterNames[i].view());
    } catch (const std::bad_alloc&) {
        delete f;
        return false;
    }
    f->temporary = temporary;
    f->next = gHead;
    gHead = f;
    FunctionsChanged();
    return true;
}

bool FindUserFunction(WideView name, int32_t& parameterCount)
{
    const UserFunction* f = Find(name);
    parameterCount = f != nullptr ? static_cast<int32_t>(f->parameters.size()) : 0;
    return f != nullptr;
}

bool FindUserFunctionForCompiler(WideView name, uint8_t& parameterCount)
{
    int32_t count = 0;
    const bool found = FindUserFunction(name, count);
    parameterCount = static_cast<uint8_t>(count);
    return found;
}

bool CallUserFunction(WideView name, const UserFunctionValue* arguments, int32_t count,
                      UserFunctionValue& result)
{
    const UserFunction* f = Find(name);
    if (f == nullptr) return false;
    // The body may delete or redefine its own function: the run works on
    // copies.
    const std::u16string body = f->body;
    const std::vector<std::u16string> parameters = f->parameters;
    for (size_t i = 0; i < parameters.size(); ++i) {
        ScriptVariable* variable = FindOrAddScriptVariable(WideView(std::u16string_view(parameters[i])));
        // A parameter without an argument starts at 0: when f(a, b) gets one record, a is bound to
        // it and b is 0. Records beyond the parameters are ignored.
        if (static_cast<int32_t>(i) < count && arguments != nullptr) BindArgument(variable, arguments[i]);
        else SetScriptVariableNumber(variable, 0.0);
    }
    const bool ran = RunScriptForFormula(WideView(std::u16string_view(body)), static_cast<int32_t>(body.size()), result);
    // Done whether or not the body succeeded, and from the copied names, as the function itself
    // may be gone by now.
    for (const std::u16string& p : parameters) DeleteScriptVariable(WideView(std::u16string_view(p)));
    return ran;
}

bool DeleteUserFunction(WideView name)
{
    const std::u16string upper = UpperName(name);
    // link is the address of the pointer that leads to the node, so removing the head needs no
    // special case. The first match is the newest definition; with two of one name, a call removes
    // the newer and the older one is found again.
    for (UserFunction** link = &gHead; *link != nullptr; link = &(*link)->next) {
        if ((*link)->name != upper) continue;
        UserFunction* f = *link;
        *link = f->next;
        delete f;
        FunctionsChanged();
        return true;
    }
    return false;
}

void FreeTemporaryUserFunctions()
{
    UserFunction** link = &gHead;
    while (*link != nullptr) {
        UserFunction* f = *link;
        // The link advances only past a function that stays. After a removal it already leads to
        // the next node, and advancing it as well would skip one.
        if (!f->temporary) {
            link = &f->next;
            continue;
        }
        *link = f->next;
        delete f;
        FunctionsChanged();
    }
}

uint32_t CountUserFunctions()
{
    uint32_t n = 0;
    for (const UserFunction* f = gHead; f != nullptr; f = f->next) ++n;
    return n;
}

bool RunScriptText(WideView text, int32_t length, UserFunctionValue& result)
{
    return RunScriptForFormula(text, length, result);
}

bool SplitParameterNames(WideView text, int32_t position, NameString* names, int32_t count)
{
    const std::u16string_view t = text.view();
    size_t start = 0;
    for (int32_t k = 0; k < count; ++k) {
        size_t end = start;
        while (end < t.size() && !IsListSeparator(t[end]) && t[end] != u' ') ++end;
        const std::u16string_view name = t.substr(start, end - start);
        // Errors point into the script, not into the parameter text: for "a,b" at position 10, a
        // is at 10 and b at 12.
        const int32_t at = position + static_cast<int32_t>(start);
        if (name.empty()) {
            RaiseScriptError(31, at);
            return false;
        }
        if (name.size() > kUserFunctionNameLength || !IsValidVariableName(WideView(name))) {
            RaiseScriptError(32, at);
            return false;
        }
        CopyString(names[k], WideView(name));
        // Steps over the separator but never past the end, so substr stays in range. For "a," and
        // a count of 2, the second name starts at offset 2, is empty and raises 31.
        start = end < t.size() ? end + 1 : end;
    }
    return true;
}

void ExecuteFunctionDefinition(ScriptBlock& block)
{
    // Steps over the eight letters of "function".
    Pos() += 8;
    // Block comments may stand between the keyword and the name.
    for (;;) {
        if (!SkipBlanks(0)) return;
        if (!MatchText(u"/*")) break;
        Pos() += 2;
        SkipComment();
        if (IsScriptRunDone()) return;
    }
    const int32_t nameAt = Pos();
    NameString name;
    // The "{" among the stops ends the name when the parentheses were left out; the test for "("
    // below then raises 9.
    if (!ReadArgument(u" ({", name)) return;
    const WCHAR first = UpperUnit(name.units[0]);
    if (first < u'A' || first > u'Z') {
        RaiseScriptError(1, nameAt);
        return;
    }
    if (name.length() > kUserFunctionNameLength) {
        RaiseScriptError(32, nameAt);
        return;
    }
    if (!SkipBlanks(0)) return;
    if (!MatchText(u"(")) {
        RaiseScriptError(9, Pos());
        return;
    }
    Pos() += 1;
    const int32_t parametersAt = Pos();
    NameString parameterText;
    if (!ReadArgument(u")", parameterText)) return;
    int32_t count = 0;
    // The names are counted first because the array is sized by them: "a,b,c" has two separators
    // and so three names. An empty text means no parameters.
    if (parameterText.length() > 0) {
        count = 1;
        for (WCHAR c : WideView(parameterText).view())
            if (IsListSeparator(c)) ++count;
    }
    if (count > kMaxUserFunctionParameters) {
        RaiseScriptError(6, parametersAt);
        return;
    }
    std::vector<NameString> names(static_cast<size_t>(count));
    if (!SplitParameterNames(parameterText, parametersAt, names.data(), count)) return;
    // The ")" and whatever stands before the body's "{".
    while (ScriptCharAt(Pos()) != u'{') {
        // Without this test a definition that has no body would be searched past the end of the
        // text.
        if (ScriptCharAt(Pos()) == 0 || Pos() >= CurrentScriptRun().length) {
            RaiseScriptError(kScriptErrorUnexpectedEnd, Pos());
            return;
        }
        ++Pos();
    }
    // The body is kept from its "{" on, but the balanced skip starts one character later, inside
    // the brace. For "{return a;}" at 20 the position ends at 31, which gives a body of 11
    // characters.
    const int32_t bodyAt = Pos();
    Pos() += 1;
    SkipBalanced(u'{', u'}');
    if (IsScriptRunDone()) return;
    // In a skipped block the definition is still read and checked, so the position moves past it,
    // but nothing is defined.
    if (block.skip) return;
    const WideView body(CurrentScriptRun().text + bodyAt, static_cast<uint32_t>(Pos() - bodyAt));
    // These views point into names, which outlives the call; DefineUserFunction makes its own
    // copies.
    std::vector<WideView> views;
    for (const NameString& n : names) views.push_back(WideView(n));
    if (!DefineUserFunction(name, body, count, views.data(), true)) SetScriptErrorFlag();
}

bool ExecuteFunctionCall(ScriptBlock& block)
{
    const int32_t start = Pos();
    // The search for "(" uses its own index, so returning false leaves the run's position alone. A
    // character from the list below ends it: "x = f(1)" stops at the blank after x and is no call.
    int32_t p = start;
    for (;;) {
        const WCHAR c = ScriptCharAt(p);
        if (c == u'(') break;
        switch (c) {
        case 0: case u'\n': case u'\r': case u' ': case u'"': case u'\'': case u')':
        case u'+': case u',': case u'-': case u':': case u';': case u'=':
            return false;
        default: break;
        }
        ++p;
    }
    if (p == start) return false;
    const std::u16string name(CurrentScriptRun().text + start, CurrentScriptRun().text + p);
    int32_t count = 0;
    // From here on the statement counts as a call, and the function answers true even after
    // raising an error.
    if (!FindUserFunction(WideView(std::u16string_view(name)), count)) return false;
    Pos() = p + 1;
    std::vector<UserFunctionValue> arguments(static_cast<size_t>(count) + 1);
    // Frees the matrix copies on every way out, as the code below returns from many places.
    struct FreeArguments {
        std::vector<UserFunctionValue>& records;
        ~FreeArguments()
        {
            for (UserFunctionValue& r : records) FreeMatrixValue(&r.matrix);
        }
    } freeArguments{arguments};
    if (count == 0) {
        if (!SkipBlanks(0)) return true;
        if (!MatchText(u")")) {
            RaiseScriptError(12, Pos());
            return true;
        }
        Pos() += 1;
    }
    // Arguments are split at the list separator alone, while definitions take a comma too. Where
    // the comma is the decimal sign, 1,5 can so stay one argument.
    const WCHAR separatorStops[2] = {NumberFormat.ListSeparator, 0};
    for (int32_t k = 0; k < count; ++k) {
        NameString argument;
        if (!SkipBlanks(0)) return true;
        const int32_t argumentAt = Pos();
        const bool last = k == count - 1;
        if (last ? !ReadBalancedArgument(argument) : !ReadArgument(WideView(separatorStops).view(), argument)) {
            return true;
        }
        if (argument.length() == 0) {
            RaiseScriptError(30, argumentAt);
            return true;
        }
        if (!last) {
            if (ScriptCharAt(Pos()) != NumberFormat.ListSeparator) {
                RaiseScriptError(12, Pos());
                return true;
            }
            Pos() += 1;
        }
        // A skipped call still reads its arguments to move the position past them, but evaluates
        // none.
        if (block.skip) continue;
        NameString text;
        const double number = EvaluateScriptText(argument, text, false, false);
        if (IsScriptRunDone()) return true;
        TakeEvaluation(arguments[static_cast<size_t>(k)], number, text, LastScriptResultKind());
    }
    if (block.skip) return true;
    UserFunctionValue result{};
    // A failed call does not stop the statement's script: its body reported
    // the error itself.
    CallUserFunction(WideView(std::u16string_view(name)), arguments.data(), count, result);
    // A call that stands as a statement has no use for the value, but a matrix returned in it
    // still has to be freed.
    FreeMatrixValue(&result.matrix);
    return true;
}

void ExecuteReturnStatement(ScriptBlock& block)
{
    Pos() += 6;
    NameString expression;
    if (!ReadArgument(u";", expression)) return;
    if (block.skip) return;
    UserFunctionValue* result = CurrentScriptRun().result;
    // The old matrix is freed before the record is overwritten, or its pointer would be lost. The
    // number starts as missing, so a bare "return;" or a failed expression gives back a missing
    // value.
    if (result != nullptr) {
        FreeMatrixValue(&result->matrix);
        *result = UserFunctionValue{};
        result->number = kMissingReal;
    }
    SkipBlanks(0);
    // A return may be the last thing in the text, where skipping blanks runs into the end. That
    // one error is taken back; others stay.
    if (CurrentScriptRun().errorFlag && CurrentScriptRun().errorCode == kScriptErrorUnexpectedEnd) ClearScriptError();
    if (expression.length() == 0) {
        CurrentScriptRun().ended = true;
        return;
    }
    NameString text;
    const double number = EvaluateScriptText(expression, text, true, false);
    if (IsScriptRunDone()) return;
    const uint8_t kind = LastScriptResultKind();
    if (result != nullptr) {
        TakeEvaluation(*result, number, text, kind);
        // For a text, matrix or complex result the number is set to missing, so the value is
        // carried by the other fields: a returned text "abc" leaves text "abc" and no number.
        if (kind != kScriptNumber) result->number = kMissingReal;
    }
    // Ends the run, so statements after the return are not carried out. An expression that failed
    // has already left above.
    CurrentScriptRun().ended = true;
}

void InitUserFunctionsModule()
{
    // The head moves on before each delete, so no freed node is read. Permanent functions go as
    // well as temporary ones.
    while (gHead != nullptr) {
        UserFunction* f = gHead;
        gHead = f->next;
        delete f;
    }
}
