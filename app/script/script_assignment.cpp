#include "app/script/script_assignment.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "app/base/number_format.h"
#include "app/base/sheet_dimensions.h"
#include "app/formula/cell_address.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/value_stack.h"
#include "app/matrix/matrix_value.h"
#include "app/matrix/matrix_value_building.h"
#include "app/script/script_code_cache.h"
#include "app/script/script_errors.h"
#include "app/script/script_names.h"
#include "app/script/script_output.h"
#include "app/script/script_parameters.h"
#include "app/script/script_variables.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/worksheet_store.h"

namespace {

constexpr uint8_t kValueEmpty = 0;

int32_t& Pos() { return CurrentScriptRun().position; }
WCHAR At(int32_t i) { return ScriptCharAt(i); }

bool IsLetter(WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

bool EndsTargetName(WCHAR c)
{
    switch (c) {
    case 0: case u'\n': case u'\r': case u' ': case u')': case u'+': case u'-': case u':':
    case u';': case u'=': case u'[': return true;
    default: return false;
    }
}

// The texts are plain arrays, set only as far as they are used: an
// assignment runs once per loop pass, and clearing two whole name buffers
// each time cost more than the rest of a simple assignment.
struct AssignedValue {
    uint8_t kind = 0;
    double number = 0.0;
    ComplexNumber complex{};
    const MatrixValue* matrix = nullptr;
    WCHAR text[kNameCapacity];
    // "=" and the expression as written, for a cell that is to compute it.
    WCHAR formula[kNameCapacity];
    AssignedValue()
    {
        text[0] = 0;
        formula[0] = 0;
    }
};

// Reads one index of an index part; an empty text is 0.
bool ReadIndex(ScriptBlock& block, std::u16string_view stops, int64_t& value)
{
    NameString text;
    value = 0;
    if (!ReadArgument(stops, text)) return false;
    if (text.length() == 0 || block.skip) return true;
    return EvaluateInteger(text, value);
}

void StoreInCell(int32_t column, int32_t row, const AssignedValue& value)
{
    // A new heading may name what a kept code took for something else.
    if (row == 0) ForgetScriptCode();
    NameString text;
    switch (value.kind) {
    case kScriptNumber: SetCellNumber(column, row, value.number, kAutomaticDecimals); return;
    case kScriptComplex:
        FormatComplex(&value.complex, static_cast<uint32_t>(kAutomaticDecimals), text.units, text.capacity());
        break;
    case kScriptText: CopyString(text, value.text); break;
    case kScriptMatrix: CopyString(text, value.formula); break;
    default: break;
    }
    SetCellText(column, row, text);
}

void StoreInColumn(int32_t column, const AssignedValue& value)
{
    const MatrixValue* m = value.matrix;
    const bool vector = value.kind == kScriptMatrix && m != nullptr && (m->rows == 1 || m->cols == 1);
    if (!vector) {
        for (int32_t row = 1; row <= LastUsedRow; ++row) StoreInCell(column, row, value);
        return;
    }
    const int64_t count = static_cast<int64_t>(ElementCount(m));
    const int64_t last = std::max<int64_t>(LastUsedRow, std::min<int64_t>(count, kLastRow));
    for (int64_t k = 0; k < last; ++k) {
        const int32_t row = static_cast<int32_t>(k + 1);
        if (k >= count) {
            ClearCell(column, row);
            continue;
        }
        AssignedValue element;
        if (m->kind == kComplexMatrixKind) {
            element.kind = kScriptComplex;
            element.complex = ComplexElements(m)[k];
        } else {
            element.kind = kScriptNumber;
            element.number = RealElements(m)[k];
        }
        StoreInCell(column, row, element);
    }
}

bool Fail(int32_t code)
{
    RaiseScriptError(code, Pos());
    return false;
}

ComplexNumber AsComplex(const AssignedValue& value)
{
    if (value.kind == kScriptComplex) return value.complex;
    if (value.kind == kScriptNumber) return {value.number, 0.0};
    return {kMissingReal, 0.0};
}

// One element of the variable's own matrix, which it holds alone, set in
// place.
void PutElement(MatrixValue* m, int64_t k, const ComplexNumber& z)
{
    if (m->kind == kComplexMatrixKind) ComplexElements(m)[k] = z;
    else RealElements(m)[k] = z.re;
}

// The target's variable as FindScriptVariable would find it now: the one
// found when the target was read, unless a variable came or went since.
ScriptVariable* FoundVariable(const ScriptTarget& target)
{
    if (target.variable != nullptr && target.generation == ScriptVariableListGeneration())
        return target.variable;
    return FindScriptVariable(target.name);
}

ScriptVariable* FoundOrAddedVariable(const ScriptTarget& target)
{
    if (ScriptVariable* found = FoundVariable(target)) return found;
    return FindOrAddScriptVariable(target.name);
}

bool StoreInMatrixVariable(const ScriptTarget& target, const AssignedValue& value)
{
    ScriptVariable* variable = FoundVariable(target);
    if (variable == nullptr) return Fail(35);
    if (variable->kind != kScriptMatrix || variable->matrix == nullptr) return Fail(37);
    const int64_t i = target.index[0] == kWholeIndex ? 0 : target.index[0];
    const int64_t j = target.index[1] == kWholeIndex ? 0 : target.index[1];
    if (i < 0) return Fail(23);
    if (j < 0) return Fail(24);
    MatrixValue* m = variable->matrix;
    if (i > m->rows) return Fail(21);
    if (j > m->cols) return Fail(22);
    const bool complexValue = value.kind == kScriptComplex ||
                              (value.kind == kScriptMatrix && value.matrix->kind == kComplexMatrixKind);
    if (value.kind == kScriptMatrix && i != 0 && j != 0) return Fail(33);
    if (value.kind == kValueEmpty && (i == 0 || j == 0)) {
        MatrixValue* result = nullptr;
        const bool deleted = i != 0 ? DeleteMatrixRow(&variable->matrix, static_cast<int32_t>(i), &result)
                                    : DeleteMatrixColumn(&variable->matrix, static_cast<int32_t>(j), &result);
        if (!deleted) {
            SetScriptErrorFlag();
            return false;
        }
        if (variable->matrix == nullptr) SetScriptVariableValue(variable, kMissingReal, WideView());
        else AdoptScriptVariableMatrix(variable, result);
        return true;
    }
    if (value.kind == kScriptMatrix) {
        const MatrixValue* source = value.matrix;
        if (i != 0 ? source->cols != m->cols : source->rows != m->rows) return Fail(33);
    }
    if (complexValue && m->kind != kComplexMatrixKind) {
        if (!MakeMatrixComplex(&variable->matrix)) {
            SetScriptErrorFlag();
            return false;
        }
        m = variable->matrix;
    }
    const int64_t cols = m->cols;
    if (i != 0 && j != 0) {
        PutElement(m, (i - 1) * cols + (j - 1), AsComplex(value));
    } else if (i != 0) {
        for (int64_t c = 0; c < cols; ++c)
            PutElement(m, (i - 1) * cols + c,
                       value.kind == kScriptMatrix ? ElementAsComplex(value.matrix, static_cast<uint64_t>(c))
                                                   : AsComplex(value));
    } else {
        const int64_t sourceCols = value.kind == kScriptMatrix ? value.matrix->cols : 1;
        for (int64_t r = 0; r < m->rows; ++r)
            PutElement(m, r * cols + (j - 1),
                       value.kind == kScriptMatrix
                           ? ElementAsComplex(value.matrix, static_cast<uint64_t>(r * sourceCols))
                           : AsComplex(value));
    }
    NoteScriptVariableMatrixChanged(variable);
    return true;
}

bool StoreInVariable(const ScriptTarget& target, const AssignedValue& value)
{
    const bool indexed = target.indexed && !(target.index[0] == 0 && target.index[1] == 0) &&
                         !(target.index[0] == kWholeIndex && target.index[1] == kWholeIndex);
    if (indexed) return StoreInMatrixVariable(target, value);
    ScriptVariable* variable = FoundOrAddedVariable(target);
    if (variable == nullptr) {
        SetScriptErrorFlag();
        return false;
    }
    switch (value.kind) {
    case kValueEmpty: SetScriptVariableValue(variable, kMissingReal, WideView()); break;
    case kScriptNumber: SetScriptVariableNumber(variable, value.number); break;
    case kScriptText: SetScriptVariableText(variable, value.text); break;
    case kScriptComplex: SetScriptVariableComplex(variable, value.complex); break;
    case kScriptMatrix:
        if (!SetScriptVariableMatrix(variable, value.matrix, 0, kScriptVariableUnlinked,
                                     kScriptVariableUnlinked)) {
            SetScriptErrorFlag();
            return false;
        }
        break;
    default: break;
    }
    return true;
}

// A parameter takes the value as a text and as a number (0 for a text,
// which its reader then does not read as a number), with "=" and the
// expression as written; a matrix or complex value passes as it was
// written. What the parameter does not take is dropped without a word, as
// the line goes on either way.
void StoreInParameter(const ScriptTarget& target, const AssignedValue& value)
{
    std::u16string text;
    double number = 0.0;
    switch (value.kind) {
    case kScriptNumber: {
        char digits[32];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value.number);
        if (error == std::errc()) text.assign(digits, end);
        number = value.number;
        break;
    }
    case kScriptText: text = WideView(value.text).view(); break;
    case kScriptComplex:
    case kScriptMatrix:
        text = WideView(value.formula).view();
        if (!text.empty() && text.front() == u'=') text.erase(0, 1);
        break;
    default: break;
    }
    SetScriptParameter(target.parameterCode, WideView(std::u16string_view(text)), number, WideView(value.formula));
}

void Store(const ScriptTarget& target, const AssignedValue& value)
{
    switch (target.kind) {
    case kTargetCell:
        if (CheckTargetCell(target.column, target.row, Pos()))
            StoreInCell(static_cast<int32_t>(target.column), static_cast<int32_t>(target.row), value);
        break;
    case kTargetColumn:
        if (target.row == kWholeIndex) StoreInColumn(static_cast<int32_t>(target.column), value);
        else if (CheckTargetCell(target.column, target.row, Pos()))
            StoreInCell(static_cast<int32_t>(target.column), static_cast<int32_t>(target.row), value);
        break;
    case kTargetVariable: StoreInVariable(target, value); break;
    case kTargetParameter: StoreInParameter(target, value); break;
    default: SetScriptErrorFlag(); break;
    }
}

void StepBy(const ScriptTarget& target, double step)
{
    // A parameter has no value to step.
    if (target.kind == kTargetParameter) return;
    if (target.kind == kTargetCell || target.kind == kTargetColumn) {
        if (target.row == kWholeIndex || !CheckTargetCell(target.column, target.row, Pos())) return;
        const int32_t column = static_cast<int32_t>(target.column), row = static_cast<int32_t>(target.row);
        double value = 0.0;
        if (Evaluator().RecalculateCell(false, column, row, value))
            SetCellNumber(column, row, value + step, kAutomaticDecimals);
        return;
    }
    ScriptVariable* variable = FoundOrAddedVariable(target);
    if (variable == nullptr) {
        SetScriptErrorFlag();
        return;
    }
    if (variable->kind == kScriptNumber && variable->number != kMissingReal)
        SetScriptVariableNumber(variable, variable->number + step);
    else
        SetScriptVariableValue(variable, 0.0, WideView());
}

} // namespace

void ResetScriptTarget(ScriptTarget& target)
{
    target.kind = 0;
    target.column = 0;
    target.row = 0;
    target.index[0] = target.index[1] = 0;
    target.indexed = false;
    target.name[0] = 0;
    target.variable = nullptr;
    target.generation = 0;
    target.parameterCode = 0;
}

bool CheckTargetCell(int64_t column, int64_t row, int32_t position)
{
    if (column < 0 || column > kLastColumn) {
        RaiseScriptError(22, position);
        return false;
    }
    if (row < 0 || row > kLastRow) {
        RaiseScriptError(21, position);
        return false;
    }
    // The formula being evaluated for the cell holds the cell's state.
    if (IsEvaluationRunning() && IsCellInEvaluation(static_cast<int32_t>(column), static_cast<int32_t>(row))) {
        RaiseScriptError(kScriptErrorCellInEvaluation, position);
        return false;
    }
    return true;
}

bool ReadCellFunctionTarget(ScriptBlock& block, ScriptTarget& target)
{
    if (!AdvanceRaw(5)) return false;
    const WCHAR stops[3] = {u',', NumberFormat.ListSeparator, 0};
    NameString columnText, rowText;
    if (!ReadArgument(WideView(stops).view(), columnText)) return false;
    if (At(Pos()) != u',' && At(Pos()) != NumberFormat.ListSeparator) {
        RaiseScriptError(12, Pos());
        return false;
    }
    if (!AdvanceRaw(1) || !ReadBalancedArgument(rowText)) return false;
    target.kind = kTargetCell;
    if (block.skip) return true;
    return EvaluateInteger(columnText, target.column) && EvaluateInteger(rowText, target.row);
}

bool ReadCellNameTarget(ScriptTarget& target)
{
    int32_t p = Pos();
    while (IsLetter(At(p))) ++p;
    const int32_t letters = p - Pos();
    if (letters < 1 || letters > 3 || !IsDigit(At(p))) return false;
    int64_t row = 0;
    while (IsDigit(At(p))) {
        if (row <= kSheetRows) row = row * 10 + (At(p) - u'0');
        ++p;
    }
    if (!IsScriptWordDelimiter(At(p))) return false;
    WCHAR name[4] = {};
    for (int32_t i = 0; i < letters; ++i) name[i] = At(Pos() + i);
    const int32_t column = ScriptColumnIndex(WideView(name, 4));
    // XFE, one past the sheet, still reads as a cell name, so that the
    // range check reports it rather than a new variable appearing.
    if (column < 0 || column > kSheetColumns) return false;
    target.kind = kTargetCell;
    target.column = column;
    target.row = row > kSheetRows ? kScriptIntegerOutOfRange : row;
    Pos() = p;
    return SkipBlanks(0);
}

namespace {
// What the name of a target read stands for now.
bool ClassifyName(ScriptTarget& target);
} // namespace

bool ReadTarget(ScriptBlock& block, ScriptTarget& target)
{
    const int32_t start = Pos();
    int32_t p = start;
    while (!EndsTargetName(At(p)) && p - start <= static_cast<int32_t>(kNameLength)) ++p;
    if (p == start || p - start > static_cast<int32_t>(kNameLength)) return false;
    for (int32_t i = start; i < p; ++i) target.name[i - start] = At(i);
    target.name[p - start] = 0;
    Pos() = p;
    if (!SkipBlanks(0)) return false;
    if (At(Pos()) == u'[') {
        target.indexed = true;
        if (!SkipBlanks(1)) return false;
        if (At(Pos()) == u']') {
            target.index[0] = target.index[1] = kWholeIndex;
        } else {
            const WCHAR first[3] = {NumberFormat.ListSeparator, u']', 0};
            if (!ReadIndex(block, WideView(first).view(), target.index[0])) return false;
            if (At(Pos()) == NumberFormat.ListSeparator) {
                Pos() += 1;
                if (!ReadIndex(block, u"]", target.index[1])) return false;
            }
            if (target.index[0] < 0 || target.index[1] < 0) {
                RaiseScriptError(25, Pos());
                return false;
            }
            if (At(Pos()) != u']') {
                RaiseScriptError(16, Pos());
                return false;
            }
        }
        if (!SkipBlanks(1)) return false;
    }
    return ClassifyName(target);
}

namespace {

bool ClassifyName(ScriptTarget& target)
{
    const WideView name(target.name);
    if (IsParameterName(name, target.parameterCode)) {
        target.kind = kTargetParameter;
        return true;
    }
    if (ScriptVariable* found = FindScriptVariable(name)) {
        target.kind = kTargetVariable;
        target.variable = found;
        target.generation = ScriptVariableListGeneration();
        return true;
    }
    int32_t column = -1;
    if (FindColumnByName(name, column) && column >= 0) {
        target.kind = kTargetColumn;
        target.column = column;
        target.row = target.indexed ? target.index[0] : 0;
        return true;
    }
    if (IsValidVariableName(name)) {
        target.kind = kTargetVariable;
        return true;
    }
    return false;
}

} // namespace

bool ClassifyTarget(ScriptBlock& block, ScriptTarget& target)
{
    ResetScriptTarget(target);
    if (MatchTextNoCase(u"CELL(")) return ReadCellFunctionTarget(block, target);
    if (ReadCellNameTarget(target)) return true;
    if (IsScriptRunDone()) return false;
    return ReadTarget(block, target);
}

namespace {

// What reading a plain assignment or step found in the text, kept by the
// position where the statement begins: a loop body reads the same text
// every pass, and the text does not change while its run lasts. Only the
// reading is kept; what the name stands for is asked again each time, as
// variables and headings may change between passes. Kept only for a plain
// name (no cell, index or parameter), no alert and no comment, so that
// reading it again could have raised nothing and polled nothing.
struct KeptRead {
    uint64_t run = 0;
    int32_t start = -1;
    bool parenthesisStops = false;
    WCHAR op = 0;
    int32_t opPosition = 0;
    int32_t end = 0;
    std::u16string name;
    // "=" and the expression as read, and where its compiled code is kept.
    std::u16string formula;
    KeptCodeHandle code;
};
constexpr size_t kKeptReadSlots = 256;
KeptRead gKeptReads[kKeptReadSlots];

KeptRead& KeptReadSlot(int32_t start)
{
    return gKeptReads[static_cast<uint32_t>(start) % kKeptReadSlots];
}

KeptRead* FindKeptRead(const ScriptBlock& block, int32_t start)
{
    KeptRead& kept = KeptReadSlot(start);
    if (kept.run != CurrentScriptRun().serial || kept.start != start ||
        kept.parenthesisStops != (block.endMark == u")"))
        return nullptr;
    return &kept;
}

bool HasComment(int32_t from, int32_t to)
{
    for (int32_t i = from; i + 1 < to; ++i)
        if (At(i) == u'/' && At(i + 1) == u'*') return true;
    return false;
}

void KeepRead(const ScriptBlock& block, int32_t start, const ScriptTarget& target,
              int32_t opPosition, WCHAR op, WideView formula)
{
    const int32_t end = Pos();
    if (target.indexed || HasComment(start, end)) return;
    KeptRead& kept = KeptReadSlot(start);
    kept.run = CurrentScriptRun().serial;
    kept.start = start;
    kept.parenthesisStops = block.endMark == u")";
    kept.op = op;
    kept.opPosition = opPosition;
    kept.end = end;
    kept.name.assign(WideView(target.name).view());
    kept.formula.assign(formula.view());
    kept.code = KeptCodeHandle{};
}

} // namespace

bool ExecuteAssignment(ScriptBlock& block)
{
    const int32_t start = Pos();
    ScriptTarget target;
    WCHAR expression[kNameCapacity];
    expression[0] = 0;
    AssignedValue value;
    WCHAR op = 0;
    KeptCodeHandle code;
    const KeptRead* kept = IsScriptRunDone() ? nullptr : FindKeptRead(block, start);
    if (kept != nullptr) {
        ResetScriptTarget(target);
        const size_t n = kept->name.size();
        std::copy(kept->name.begin(), kept->name.end(), target.name);
        target.name[n] = 0;
        if (!ClassifyName(target)) kept = nullptr;
    }
    if (kept != nullptr) {
        op = kept->op;
        Pos() = kept->opPosition;
        if (op == u'=') {
            Pos() = kept->end;
            if (block.skip) return true;
            const size_t n = kept->formula.size();
            std::copy(kept->formula.begin(), kept->formula.end(), value.formula);
            value.formula[n] = 0;
            code = kept->code;
        } else {
            Pos() += 2;
        }
    } else {
        if (!ClassifyTarget(block, target)) {
            if (IsScriptRunDone()) return true;
            Pos() = start;
            return false;
        }
        const bool plain = target.kind != kTargetCell && target.kind != kTargetParameter && Pos() > start &&
                           target.name[0] != 0;
        if (!SkipBlanks(0)) return true;
        const int32_t opPosition = Pos();
        op = At(Pos());
        if ((op == u'+' || op == u'-') && At(Pos() + 1) == op) {
            Pos() += 2;
            if (plain) KeepRead(block, start, target, opPosition, op, WideView());
        } else if (op != u'=') {
            RaiseScriptError(5, Pos());
            Pos() = start;
            return false;
        } else {
            if (!SkipBlanks(1)) return true;
            if (MatchText(u"alert(")) {
                Pos() += 6;
                value.kind = kScriptNumber;
                value.number = ShowScriptAlert(block);
                if (block.skip || IsScriptRunDone()) return true;
                Store(target, value);
                if (!IsScriptRunDone() || CurrentScriptRun().errorCode == 0) MarkDataChanged();
                return true;
            }
            if (!ReadArgument(block.endMark == u")" ? u";)" : u";", expression)) return true;
            const bool empty = WideView(expression).view() == u"[]";
            if (!empty) ConcatStrings(value.formula, WideView(u"="), WideView(expression));
            if (plain && !empty)
                KeepRead(block, start, target, opPosition, op, WideView(value.formula));
            if (block.skip) return true;
            if (empty) value.kind = kValueEmpty;
        }
    }
    if (op != u'=') {
        if (!block.skip) {
            StepBy(target, op == u'+' ? 1.0 : -1.0);
            MarkDataChanged();
        }
        return true;
    }
    if (value.formula[0] != 0) {
        value.number =
            EvaluateScriptText(WideView(value.formula), WideSpan(value.text), false, false, &code);
        // A run the evaluation started keeps its reads under its own
        // serial, so a read still found here is this statement's.
        if (KeptRead* again = FindKeptRead(block, start)) again->code = code;
        value.kind = LastScriptResultKind();
        if (value.kind == 0 || IsScriptRunDone()) return true;
        value.complex = VmResultComplex;
        value.matrix = VmResultMatrix;
        if (value.kind == kScriptMatrix && value.matrix == nullptr) {
            SetScriptErrorFlag();
            return true;
        }
    }
    Store(target, value);
    if (!IsScriptRunDone() || CurrentScriptRun().errorCode == 0) MarkDataChanged();
    return true;
}
