#include "app/formula/formula_machine.h"

#include <cmath>

#include "app/base/code_page.h"
#include "app/base/service_record.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/formula/cell_ref.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/machine_services.h"
#include "app/formula/math_error.h"
#include "app/formula/numeric_program.h"
#include "app/matrix/matrix_value_arithmetic.h"
#include "app/matrix/matrix_value_inverse.h"

namespace {

// Deeper bracket nesting than any compiled formula holds; stops hostile
// code from running the C++ stack out.
constexpr uint32_t kMaxNesting = 300;

FormulaOperation gFirstPage[256];
FormulaOperation gSecondPage[256];
// The machine's own operations as it installs them, before any family
// registers over them.
FormulaOperation gBuiltInFirst[256];
FormulaOperation gBuiltInSecond[256];
BinaryRoutine gAtan2 = nullptr;
BinaryRoutine gPrnd = nullptr;

constinit ServiceRecord<FormulaMachineSheet> gSheetRecord;
constinit const FormulaMachineSheet& gSheet = gSheetRecord.Get();
constinit ServiceRecord<ScriptVariableServices> gScriptRecord;
constinit const ScriptVariableServices& gScript = gScriptRecord.Get();

bool Finite(double x)
{
    return std::isfinite(x);
}

// An operation on finite operands whose result is not finite overflowed.
bool Overflowed(double a, double b, double r)
{
    return Finite(a) && Finite(b) && !Finite(r);
}
bool OverflowedComplex(const ComplexNumber& a, const ComplexNumber& b, const ComplexNumber& r)
{
    return Finite(a.re) && Finite(a.im) && Finite(b.re) && Finite(b.im) &&
           (!Finite(r.re) || !Finite(r.im));
}

void FailWith(FormulaContext& context, int32_t code)
{
    if (code != 0) SetMathError(code);
    context.Fail();
}

void PushComplexResult(FormulaContext& context, const ComplexNumber& a, const ComplexNumber& b,
                       const ComplexNumber& r)
{
    if (OverflowedComplex(a, b, r)) {
        FailWith(context, kMathOverflow);
        PushNumber(0.0);
        return;
    }
    PushComplex(r);
}

void PushNumberResult(FormulaContext& context, double a, double b, double r)
{
    if (Overflowed(a, b, r)) {
        FailWith(context, kMathOverflow);
        PushNumber(0.0);
        return;
    }
    PushNumber(r);
}

// Pushes a new matrix result, failing for nil.
void PushNewMatrix(FormulaContext& context, bool done, MatrixValue*& result)
{
    if (!done || result == nullptr) {
        FreeMatrixValue(&result);
        FailWithZero(context);
        return;
    }
    PushMatrix(result, false);
    result = nullptr;
}

// Matrix algebra cannot carry the missing marker through: a product or an
// inverse of a matrix that holds it fails.
bool HasMissing(const MatrixValue* m)
{
    return m != nullptr && MatrixHasInvalidElement(m);
}

bool InRange(uint8_t b)
{
    return b == fc::kBlank || b == fc::kIdeographicBlank || b == fc::kMarkPopDirectional ||
           b == fc::kMarkLeftToRight || b == fc::kMarkRightToLeft;
}

// Steps over one expected byte; past the length the run fails.
void StepOver(FormulaContext& context)
{
    context.reader.Byte();
    if (context.reader.Malformed()) context.Fail();
}

// --- comparison -----------------------------------------------------------

void Compare(FormulaContext& context, uint8_t op)
{
    VmOperand right, left;
    right.Pop();
    left.Pop();
    bool result = false;
    bool fails = false;
    if (left.kind != right.kind) {
        if (op == fc::kEqual) result = false;
        else if (op == fc::kNotEqual) result = true;
        else fails = true;
    } else if (left.kind == kVmNumber) {
        const double a = left.number, b = right.number;
        switch (op) {
        case fc::kEqual: result = IsAlmostEqual(a, b); break;
        case fc::kNotEqual: result = a != b; break;
        case fc::kLess: result = a < b; break;
        case fc::kGreater: result = a > b || std::isnan(a) || std::isnan(b); break;
        case fc::kLessOrEqual: result = a < b || IsAlmostEqual(a, b); break;
        case fc::kGreaterOrEqual:
            result = a > b || IsAlmostEqual(a, b) || std::isnan(a) || std::isnan(b);
            break;
        case fc::kAnd: result = a == 1.0 && b == 1.0; break;
        case fc::kOr: result = a == 1.0 || b == 1.0; break;
        default: fails = true; break;
        }
    } else if (left.kind == kVmMatrix) {
        if (op == fc::kEqual) result = MatrixValuesEqual(left.matrix, right.matrix);
        else if (op == fc::kNotEqual) result = !MatrixValuesEqual(left.matrix, right.matrix);
        else fails = true;
    } else if (left.kind == kVmComplex) {
        const bool same = left.complex.re == right.complex.re && left.complex.im == right.complex.im;
        if (op == fc::kEqual) result = same;
        else if (op == fc::kNotEqual) result = !same;
        else fails = true;
    } else {
        const int32_t c = CompareTexts(left.Text(), right.Text());
        switch (op) {
        case fc::kEqual: result = c == 1; break;
        case fc::kNotEqual: result = c != 1; break;
        case fc::kLess: result = c == 0; break;
        case fc::kGreater: result = c == 2; break;
        case fc::kLessOrEqual: result = c == 0 || c == 1; break;
        case fc::kGreaterOrEqual: result = c == 1 || c == 2; break;
        default: fails = true; break;
        }
    }
    if (op == fc::kEqual && left.Empty() != right.Empty()) fails = true;
    if (fails) {
        context.Fail();
        result = false;
    }
    PushNumber(result ? 1.0 : 0.0);
}

// --- addition -------------------------------------------------------------

void Add(FormulaContext& context, bool subtract)
{
    VmOperand right, left;
    right.Pop();
    left.Pop();
    const uint8_t k1 = left.kind, k2 = right.kind;
    MatrixValue* result = nullptr;
    if (k1 == kVmNumber && k2 == kVmNumber) {
        const double a = left.number, b = right.number;
        PushNumberResult(context, a, b, subtract ? a - b : a + b);
    } else if (k1 == kVmMatrix && k2 == kVmMatrix) {
        const bool done = subtract ? SubtractMatrixValues(left.matrix, right.matrix, &result)
                                   : AddMatrixValues(left.matrix, right.matrix, &result);
        PushNewMatrix(context, done, result);
    } else if (k1 == kVmMatrix && k2 == kVmNumber) {
        const bool done = AddRealToMatrixValue(&left.matrix, subtract ? -right.number : right.number);
        PushNewMatrix(context, done, left.matrix);
    } else if (k1 == kVmNumber && k2 == kVmMatrix) {
        bool done = true;
        if (subtract) done = ScaleMatrixValue(&right.matrix, -1.0);
        done = done && AddRealToMatrixValue(&right.matrix, left.number);
        PushNewMatrix(context, done, right.matrix);
    } else if (k1 == kVmComplex && k2 == kVmComplex) {
        ComplexNumber r;
        if (subtract) SubtractComplex(&left.complex, &right.complex, &r);
        else AddComplex(&left.complex, &right.complex, &r);
        PushComplexResult(context, left.complex, right.complex, r);
    } else if (k1 == kVmComplex && k2 == kVmNumber) {
        ComplexNumber r;
        AddRealToComplex(&left.complex, subtract ? -right.number : right.number, &r);
        PushComplexResult(context, left.complex, {right.number, 0.0}, r);
    } else if (k1 == kVmNumber && k2 == kVmComplex) {
        ComplexNumber r;
        if (subtract) r = {left.number - right.complex.re, -right.complex.im};
        else AddRealToComplex(&right.complex, left.number, &r);
        PushComplexResult(context, {left.number, 0.0}, right.complex, r);
    } else if (k1 == kVmText && k2 == kVmText && !subtract) {
        WCHAR joined[kVmTextCapacity];
        uint32_t n = 0;
        for (uint32_t i = 0; left.text[i] != 0 && n < kVmTextCapacity - 1; ++i) joined[n++] = left.text[i];
        for (uint32_t i = 0; right.text[i] != 0 && n < kVmTextCapacity - 1; ++i) joined[n++] = right.text[i];
        joined[n] = 0;
        PushText(WideView(joined, kVmTextCapacity));
    } else {
        context.Fail();
        PushText(WideView(u""));
    }
}

// --- products -------------------------------------------------------------

void Multiply(FormulaContext& context, uint8_t op)
{
    VmOperand right, left;
    right.Pop();
    left.Pop();
    const uint8_t k1 = left.kind, k2 = right.kind;
    const bool divide = op == fc::kDivide || op == fc::kElementQuotient;
    const bool elementwise = op == fc::kElementProduct || op == fc::kElementQuotient;
    MatrixValue* result = nullptr;
    if (k1 == kVmNumber && k2 == kVmNumber) {
        const double a = left.number, b = right.number;
        if (divide) {
            if (b == 0.0) {
                FailWith(context, kMathDivisionByZero);
                PushNumber(0.0);
            } else {
                PushNumberResult(context, a, b, a / b);
            }
        } else if (a == 0.0 || b == 0.0) {
            PushNumber(0.0);
        } else {
            PushNumberResult(context, a, b, a * b);
        }
    } else if (k1 == kVmMatrix && k2 == kVmMatrix) {
        bool done = false;
        if (elementwise) {
            done = divide ? DivideMatrixElements(left.matrix, right.matrix, &result)
                          : MultiplyMatrixElements(left.matrix, right.matrix, &result);
        } else if (!HasMissing(left.matrix) && !HasMissing(right.matrix)) {
            if (divide) {
                MatrixValue* inverse = nullptr;
                done = InvertMatrixValue(right.matrix, &inverse) && inverse != nullptr &&
                       MultiplyMatrixValues(left.matrix, inverse, &result);
                FreeMatrixValue(&inverse);
            } else {
                done = MultiplyMatrixValues(left.matrix, right.matrix, &result);
            }
        }
        PushNewMatrix(context, done, result);
    } else if (k1 == kVmNumber && k2 == kVmMatrix) {
        bool done = false;
        if (divide) {
            if (!HasMissing(right.matrix)) {
                done = InvertMatrixValue(right.matrix, &result) && result != nullptr &&
                       ScaleMatrixValue(&result, left.number);
            }
            PushNewMatrix(context, done, result);
        } else {
            done = ScaleMatrixValue(&right.matrix, left.number);
            PushNewMatrix(context, done, right.matrix);
        }
    } else if (k1 == kVmMatrix && k2 == kVmNumber) {
        if (divide && right.number == 0.0) {
            FailWith(context, kMathDivisionByZero);
            PushNumber(0.0);
        } else {
            const bool done = ScaleMatrixValue(&left.matrix, divide ? 1.0 / right.number : right.number);
            PushNewMatrix(context, done, left.matrix);
        }
    } else if (k1 == kVmComplex && k2 == kVmComplex) {
        ComplexNumber r;
        if (divide) {
            if (right.complex.re == 0.0 && right.complex.im == 0.0) {
                FailWith(context, kMathDivisionByZero);
                PushNumber(0.0);
                return;
            }
            DivideComplex(&left.complex, &right.complex, &r);
        } else {
            MultiplyComplex(&left.complex, &right.complex, &r);
        }
        PushComplexResult(context, left.complex, right.complex, r);
    } else if (k1 == kVmComplex && k2 == kVmNumber) {
        if (divide && right.number == 0.0) {
            FailWith(context, kMathDivisionByZero);
            PushNumber(0.0);
            return;
        }
        ComplexNumber r;
        ScaleComplex(divide ? 1.0 / right.number : right.number, &left.complex, &r);
        PushComplexResult(context, left.complex, {right.number, 0.0}, r);
    } else if (k1 == kVmNumber && k2 == kVmComplex) {
        ComplexNumber r;
        if (divide) {
            bool ok = false;
            ComplexNumber inverse;
            InvertComplex(&right.complex, &ok, &inverse);
            if (!ok || (right.complex.re == 0.0 && right.complex.im == 0.0)) {
                FailWith(context, kMathDivisionByZero);
                PushNumber(0.0);
                return;
            }
            ScaleComplex(left.number, &inverse, &r);
        } else {
            ScaleComplex(left.number, &right.complex, &r);
        }
        PushComplexResult(context, {left.number, 0.0}, right.complex, r);
    } else {
        FailWithZero(context);
    }
}

// --- literals -------------------------------------------------------------

bool FollowedByImaginary(FormulaContext& context)
{
    if (context.reader.PeekQuiet() == fc::kImaginary && !context.reader.AtEnd()) {
        context.reader.Byte();
        return true;
    }
    return false;
}

void PushReal(FormulaContext& context, double x, bool imaginaryForm)
{
    if (context.reader.Malformed()) {
        FailWithZero(context);
        return;
    }
    if (imaginaryForm && FollowedByImaginary(context)) {
        PushComplex({0.0, x});
        return;
    }
    PushNumber(x);
}

void ReadUtf16Text(FormulaContext& context, WCHAR (&text)[kVmTextCapacity])
{
    uint32_t n = 0;
    for (;;) {
        const uint16_t unit = context.reader.Word();
        if (context.reader.Malformed()) {
            context.Fail();
            break;
        }
        if (unit == 0) break;
        if (n < kVmTextCapacity - 1) text[n++] = unit;
    }
    text[n] = 0;
}

void Read8BitText(FormulaContext& context, WCHAR (&text)[kVmTextCapacity])
{
    char bytes[kVmTextCapacity];
    uint32_t n = 0;
    for (;;) {
        const uint8_t b = context.reader.Byte();
        if (context.reader.Malformed()) {
            context.Fail();
            break;
        }
        if (b == 0) break;
        if (n < kVmTextCapacity - 1) bytes[n++] = static_cast<char>(b);
    }
    bytes[n] = 0;
    AnsiToWide(AnsiView(bytes, n), WideSpan(text, kVmTextCapacity));
}

void ReadCountedName(FormulaContext& context, WCHAR (&text)[kVmTextCapacity])
{
    const uint16_t count = context.reader.Word();
    uint32_t n = 0;
    for (uint32_t i = 0; i < count && !context.reader.Malformed(); ++i) {
        const uint16_t unit = context.reader.Word();
        if (n < kVmTextCapacity - 1) text[n++] = unit;
    }
    if (context.reader.Malformed()) context.Fail();
    text[n] = 0;
}

// --- constants ------------------------------------------------------------

void PushConstant(FormulaContext& context, double value)
{
    context.reader.Byte();
    PushNumber(value);
}

void OpParenthesis(FormulaContext& context)
{
    StepOver(context);
    EvaluateExpression(context);
    StepOver(context);
}

void OpLiteral(FormulaContext& context)
{
    FormulaCodeReader& r = context.reader;
    const uint8_t op = r.Byte();
    switch (op) {
    case fc::kOldReal:
    case fc::kReal: {
        r.Byte();
        const double x = r.Real();
        PushReal(context, x, true);
        break;
    }
    case fc::kInteger32: {
        const int32_t v = r.Int32();
        PushReal(context, v, true);
        break;
    }
    case fc::kInteger16: {
        const int16_t v = static_cast<int16_t>(r.Word());
        PushReal(context, v, true);
        break;
    }
    case fc::kOldColumnNumber: {
        const int16_t v = static_cast<int16_t>(r.Word());
        PushReal(context, v, false);
        break;
    }
    case fc::kExponentReal: {
        r.Byte();
        const double mantissa = r.Real();
        const int16_t exponent = static_cast<int16_t>(r.Word());
        if (r.Malformed()) {
            PushReal(context, 0.0, false);
            break;
        }
        const int32_t saved = GetMathErrorCode();
        const double scale = CheckedPower(10.0, exponent);
        const bool failed = !IsMathOk();
        ClearMathError();
        if (saved != 0) SetMathError(saved);
        else if (failed) SetMathError(kMathPowerFailed);
        if (failed) context.Fail();
        PushReal(context, mantissa * scale, true);
        break;
    }
    default:
        break;
    }
}

void OpText(FormulaContext& context)
{
    const uint8_t op = context.reader.Byte();
    WCHAR text[kVmTextCapacity];
    if (op == fc::kTextDoubleQuoted || op == fc::kTextApostrophes) ReadUtf16Text(context, text);
    else if (op == fc::kOutputVariable) ReadCountedName(context, text);
    else Read8BitText(context, text);
    PushText(WideView(text, kVmTextCapacity));
}

void OpFirstPageConstant(FormulaContext& context)
{
    const uint8_t op = context.reader.PeekQuiet();
    switch (op) {
    case fc::kRowKeyword: PushConstant(context, context.row); break;
    case fc::kColumnKeyword: PushConstant(context, context.column == 17000 ? 0 : context.column); break;
    case 177: PushConstant(context, gSheet.LastUsedColumn ? gSheet.LastUsedColumn() : 0); break;
    case 178: PushConstant(context, gSheet.LastUsedRow ? gSheet.LastUsedRow() : 0); break;
    case fc::kTrue: PushConstant(context, 1.0); break;
    case fc::kFalse: PushConstant(context, 0.0); break;
    case 182: PushConstant(context, 3.141592653589793); break;
    case fc::kVariableX: {
        const auto getX = GetFormulaCompilerServices().GetFormulaX;
        PushConstant(context, getX != nullptr ? getX() : 0.0);
        break;
    }
    default:
        FailWithZero(context);
        break;
    }
}

void OpSecondPageConstant(FormulaContext& context)
{
    double value = 0.0;
    SecondPageConstantValue(context.reader.PeekQuiet(), value);
    PushConstant(context, value);
}

struct BuiltIns {
    BuiltIns()
    {
        gFirstPage[fc::kOpenBracket] = OpParenthesis;
        for (uint8_t op : {fc::kOldReal, fc::kReal, fc::kInteger32, fc::kInteger16,
                           fc::kOldColumnNumber, fc::kExponentReal})
            gFirstPage[op] = OpLiteral;
        for (uint8_t op : {fc::kTextDoubleQuoted, fc::kTextApostrophes, fc::kOldText8,
                           fc::kOldText8Apostrophes})
            gFirstPage[op] = OpText;
        for (uint8_t op : {uint8_t(174), uint8_t(175), uint8_t(177), uint8_t(178), uint8_t(180),
                           uint8_t(181), uint8_t(182), uint8_t(185)})
            gFirstPage[op] = OpFirstPageConstant;
        for (int op = 195; op <= 204; ++op) gSecondPage[op] = OpSecondPageConstant;
        gSecondPage[87] = OpSecondPageConstant;
        gFirstPage[27] = PushColumnValueRef;
        gFirstPage[28] = PushCellValueRef;
        gFirstPage[29] = PushNamedValue;
        gFirstPage[36] = PushNamedValue;
        gFirstPage[205] = PushStaticCellRef;
        gFirstPage[207] = PushStaticCellRef;
        gFirstPage[208] = PushStaticCellRef;
        for (int op = 0; op < 256; ++op) {
            gBuiltInFirst[op] = gFirstPage[op];
            gBuiltInSecond[op] = gSecondPage[op];
        }
    }
};
const BuiltIns gBuiltIns;

// --- references -----------------------------------------------------------

int32_t MakeRelative(int32_t value, int32_t current, uint8_t mark)
{
    if (value < 0 || mark != 0) return static_cast<int32_t>(static_cast<int64_t>(value) + current);
    return value;
}

// The optional index list behind a reference: up to want indices.
bool ReadIndexList(FormulaContext& context, int32_t (&index)[3], int32_t want)
{
    index[0] = index[1] = index[2] = 0;
    FormulaCodeReader& r = context.reader;
    if (r.AtEnd() || r.PeekQuiet() != fc::kOpenIndex) return false;
    r.Byte();
    int32_t slot = 0;
    while (!r.AtEnd() && context.Ok()) {
        const uint8_t b = r.PeekQuiet();
        if (b == fc::kCloseIndex) {
            r.Byte();
            break;
        }
        if (b == 0) break;
        if (b == fc::kSeparator) {
            r.Byte();
            ++slot;
            continue;
        }
        const uint32_t before = r.Position();
        EvaluateExpression(context);
        const int32_t v = PopInteger();
        if (slot < want && slot < 3) index[slot] = v;
        if (r.Position() == before) {
            context.Fail();
            break;
        }
    }
    if (r.AtEnd() && r.Malformed()) context.Fail();
    return true;
}

void PushFetched(FormulaContext& context, bool number, double value, const WideSpan& text,
                 bool withObjects)
{
    if (!context.Ok()) {
        PushNumber(0.0);
    } else if (number) {
        PushNumber(value);
    } else if (withObjects && VmResultKind == kVmComplex) {
        PushComplex(VmResultComplex);
    } else if (withObjects && VmResultKind == kVmMatrix) {
        PushMatrix(VmResultMatrix, true);
    } else if (VmResultKind == kVmText) {
        PushText(text);
    } else {
        FailWithZero(context);
    }
}

} // namespace

void SetFormulaMachineSheet(const FormulaMachineSheet& sheet) { gSheetRecord.Set(sheet); }
const FormulaMachineSheet& GetFormulaMachineSheet() { return gSheetRecord.Get(); }
bool IsFormulaMachineSheetFilled() { return gSheetRecord.IsFilled(); }
void SetScriptVariableServices(const ScriptVariableServices& services)
{
    gScriptRecord.Set(services);
}
const ScriptVariableServices& GetScriptVariableServices() { return gScriptRecord.Get(); }
bool IsScriptVariableServicesFilled() { return gScriptRecord.IsFilled(); }

void RegisterFormulaOperation(bool secondPage, uint8_t opcode, FormulaOperation operation)
{
    (secondPage ? gSecondPage : gFirstPage)[opcode] = operation;
    ForgetNumericPrograms();
}

void FailWithZero(FormulaContext& context)
{
    context.Fail();
    PushNumber(0.0);
}

bool NextIs(const FormulaContext& context, uint8_t byte)
{
    return !context.reader.AtEnd() && context.reader.PeekQuiet() == byte;
}

bool Expect(FormulaContext& context, uint8_t byte)
{
    if (!NextIs(context, byte)) {
        context.Fail();
        return false;
    }
    context.reader.Byte();
    return true;
}

namespace {
uint64_t gScriptCalls = 0;
} // namespace

bool SecondPageConstantValue(uint8_t opcode, double& value)
{
    switch (opcode) {
    case 87: value = 2.718281828459045; return true;
    case 195: value = 299792458.0; return true;
    case 196: value = 6.022140857e23; return true;
    case 197: value = 96485.33289; return true;
    case 198: value = 6.626070040e-34; return true;
    case 199: value = 10973731.568508; return true;
    case 200: value = 5.2917721067e-11; return true;
    case 201: value = 1.660539040e-27; return true;
    case 202: value = 8.3144598; return true;
    case 203: value = 1.38064852e-23; return true;
    case 204: value = 9.274009994e-24; return true;
    default: value = 0.0; return false;
    }
}

bool CallUnaryRoutine(double (*routine)(double), double x, double& r)
{
    const int32_t saved = GetMathErrorCode();
    ClearMathError();
    r = routine(x);
    const bool ok = IsMathOk() && GetMathErrorCode() == 0;
    if (saved != 0) {
        ClearMathError();
        SetMathError(saved);
    }
    return ok;
}

bool CallBinaryRoutine(BinaryRoutine routine, double a, double b, double& r)
{
    const int32_t saved = GetMathErrorCode();
    ClearMathError();
    r = routine(a, b);
    const int32_t code = GetMathErrorCode();
    if (saved != 0) {
        ClearMathError();
        SetMathError(saved);
    }
    return code == 0;
}

void NoteScriptCall() { ++gScriptCalls; }
uint64_t ScriptCallCount() { return gScriptCalls; }

FormulaOperation FormulaOperationAt(bool secondPage, uint8_t opcode)
{
    return (secondPage ? gSecondPage : gFirstPage)[opcode];
}

bool IsLiteralOperation(FormulaOperation operation)
{
    return operation == OpLiteral;
}

bool IsMachineBuiltInOperation(bool secondPage, uint8_t opcode, FormulaOperation operation)
{
    return operation != nullptr && operation == (secondPage ? gBuiltInSecond : gBuiltInFirst)[opcode];
}

bool IsFormulaOperation(bool secondPage, uint8_t opcode)
{
    return (secondPage ? gSecondPage : gFirstPage)[opcode] != nullptr;
}

void SetBinaryRoutineIdentities(BinaryRoutine atan2, BinaryRoutine prnd)
{
    gAtan2 = atan2;
    gPrnd = prnd;
}

void SkipFillerBytes(FormulaContext& context)
{
    while (!context.reader.AtEnd() && InRange(context.reader.PeekQuiet())) context.reader.Byte();
}

bool NextComparisonOperator(FormulaContext& context, uint8_t& op)
{
    if (context.reader.AtEnd()) return false;
    const uint8_t b = context.reader.PeekQuiet();
    if (b < 1 || b > 8) return false;
    op = b;
    return true;
}

int32_t CompareTexts(WideView a, WideView b)
{
    WCHAR trimmed[kVmTextCapacity];
    uint32_t n = 0;
    for (; n < a.length() && n < kVmTextCapacity - 1; ++n) trimmed[n] = a.at(n);
    trimmed[n] = 0;
    TrimSpaces(WideSpan(trimmed, kVmTextCapacity));
    const WideView left(trimmed, kVmTextCapacity);
    const uint32_t la = left.length(), lb = b.length();
    for (uint32_t i = 0; i < kNameLength; ++i) {
        const WCHAR x = i < la ? UpperChar(left.at(i)) : 0;
        const WCHAR y = i < lb ? UpperChar(b.at(i)) : 0;
        if (x != y) return x < y ? 0 : 2;
        if (x == 0) return 1;
    }
    return 1;
}

void EvaluateExpression(FormulaContext& context)
{
    if (++context.nesting > kMaxNesting) {
        FailWithZero(context);
        --context.nesting;
        return;
    }
    EvaluateAdditiveLevel(context);
    uint8_t op = 0;
    while (context.Ok() && NextComparisonOperator(context, op)) {
        context.reader.Byte();
        EvaluateAdditiveLevel(context);
        Compare(context, op);
    }
    if (context.reader.Malformed()) context.Fail();
    --context.nesting;
}

void EvaluateAdditiveLevel(FormulaContext& context)
{
    EvaluateMultiplicativeLevel(context);
    while (context.Ok() && !context.reader.AtEnd()) {
        const uint8_t op = context.reader.PeekQuiet();
        if (op != fc::kAdd && op != fc::kSubtract) break;
        context.reader.Byte();
        EvaluateMultiplicativeLevel(context);
        Add(context, op == fc::kSubtract);
    }
}

void EvaluateMultiplicativeLevel(FormulaContext& context)
{
    EvaluatePowerLevel(context);
    while (!context.reader.AtEnd() && !context.reader.Malformed()) {
        const uint8_t op = context.reader.PeekQuiet();
        const bool plain = op == fc::kMultiply || op == fc::kDivide;
        const bool element = op == fc::kElementProduct || op == fc::kElementQuotient;
        if (!plain && !(element && context.Ok())) break;
        context.reader.Byte();
        EvaluatePowerLevel(context);
        Multiply(context, op);
    }
}

void EvaluatePowerLevel(FormulaContext& context)
{
    double sign = 1.0;
    const uint8_t first = context.reader.AtEnd() ? 0 : context.reader.PeekQuiet();
    if (first == fc::kNegate || first == fc::kPlus) {
        if (first == fc::kNegate) sign = -1.0;
        context.reader.Byte();
        context.run.signMark = 1;
    } else {
        context.run.signMark = 0;
    }
    EvaluatePrimary(context);
    while (!context.reader.AtEnd() && context.reader.PeekQuiet() == fc::kPower && context.Ok()) {
        context.reader.Byte();
        EvaluatePrimary(context);
        VmOperand exponent, base;
        exponent.Pop();
        base.Pop();
        ApplyBinaryFunction(context, CheckedPower, base.kind, exponent.kind, base.number,
                            exponent.number, base.matrix, exponent.matrix, base.complex,
                            exponent.complex);
    }
    // A number is signed where it stands, without its pop and push.
    if (context.Ok() && !ScaleTopNumber(sign)) {
        VmOperand value;
        value.Pop();
        switch (value.kind) {
        case kVmNumber: PushNumber(sign * value.number); break;
        case kVmMatrix:
            if (sign < 0.0) ScaleMatrixValue(&value.matrix, -1.0);
            PushMatrix(value.matrix, false);
            value.matrix = nullptr;
            break;
        case kVmComplex: {
            ComplexNumber z = value.complex;
            if (sign < 0.0) z = {-z.re, -z.im};
            PushComplex(z);
            break;
        }
        default: PushText(value.Text()); break;
        }
    }
}

void EvaluatePrimary(FormulaContext& context)
{
    SkipFillerBytes(context);
    FormulaCodeReader& r = context.reader;
    if (r.AtEnd()) {
        r.MarkMalformed();
        FailWithZero(context);
        return;
    }
    const uint32_t start = r.Position();
    const uint8_t op = r.PeekQuiet();
    FormulaOperation operation = nullptr;
    if (op == fc::kSecondPage) {
        r.Byte();
        if (r.AtEnd()) {
            r.MarkMalformed();
            FailWithZero(context);
            return;
        }
        operation = gSecondPage[r.PeekQuiet()];
    } else {
        operation = gFirstPage[op];
    }
    if (operation == nullptr) {
        r.Seek(start);
        FailWithZero(context);
        return;
    }
    const uint32_t depth = StackDepth();
    operation(context);
    // Every operation leaves one value; one that does not (a bad handler,
    // a failed push) fails the run, and the stack is put right.
    if (StackDepth() != depth + 1) {
        context.Fail();
        if (StackDepth() > depth + 1) SetStackDepth(depth + 1);
        else if (StackDepth() <= depth) {
            SetStackDepth(depth);
            PushNumber(0.0);
        }
    }
    if (r.Malformed()) context.Fail();
    SkipFillerBytes(context);
}

void EvaluateArguments(FormulaContext& context, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        StepOver(context);
        EvaluateExpression(context);
    }
    StepOver(context);
}

void EvaluateOneArgument(FormulaContext& context)
{
    const auto type = GetFormulaSheetServices().GetColumnType;
    context.columnType = type != nullptr ? static_cast<uint8_t>(type(context.column)) : 0;
    EvaluateExpression(context);
    StepOver(context);
}

int32_t EvaluateArgumentList(FormulaContext& context)
{
    StepOver(context);
    EvaluateExpression(context);
    int32_t n = 1;
    while (!context.reader.AtEnd() && context.reader.PeekQuiet() == fc::kSeparator &&
           !context.reader.Malformed() && n < 64) {
        context.reader.Byte();
        EvaluateExpression(context);
        ++n;
    }
    StepOver(context);
    return n;
}

// --- two-operand functions ------------------------------------------------

namespace {

enum class Complexity { Power, Round, Other };

// A scalar routine on two reals; false when the routine recorded a maths
// error. The first error of the run stays the recorded one.
bool CallRoutine(BinaryRoutine routine, double a, double b, double& r)
{
    return CallBinaryRoutine(routine, a, b, r);
}

// Complex forms: the power and ROUND; false when the routine failed or has
// no complex form.
bool ComplexRoutine(Complexity c, BinaryRoutine routine, const ComplexNumber& a, bool aComplex,
                    const ComplexNumber& b, bool bComplex, ComplexNumber& r)
{
    if (c == Complexity::Power) {
        if (aComplex && bComplex) return PowComplexComplex(&a, &b, &r) != 0;
        if (aComplex) return PowComplexReal(&a, b.re, &r) != 0;
        return PowRealComplex(a.re, &b, &r) != 0;
    }
    if (c == Complexity::Round && aComplex && !bComplex) {
        double re = 0.0, im = 0.0;
        const bool ok1 = CallRoutine(routine, a.re, b.re, re);
        const bool ok2 = CallRoutine(routine, a.im, b.re, im);
        r = {re, im};
        return ok1 && ok2;
    }
    return false;
}

} // namespace

void ApplyBinaryFunction(FormulaContext& context, BinaryRoutine routine, uint8_t kind1,
                         uint8_t kind2, double number1, double number2,
                         const MatrixValue* matrix1, const MatrixValue* matrix2,
                         const ComplexNumber& complex1, const ComplexNumber& complex2)
{
    const Complexity c = routine == CheckedPower     ? Complexity::Power
                         : routine == RoundToDecimals ? Complexity::Round
                                                      : Complexity::Other;
    const bool realMatricesOnly =
        routine == CheckedMod || (routine == gAtan2 && gAtan2 != nullptr) ||
        (routine == gPrnd && gPrnd != nullptr);
    auto error = [&]() {
        FailWithZero(context);
    };
    // A complex operand with a zero imaginary part is a number.
    if (kind1 == kVmComplex && complex1.im == 0.0) {
        kind1 = kVmNumber;
        number1 = complex1.re;
    }
    if (kind2 == kVmComplex && complex2.im == 0.0) {
        kind2 = kVmNumber;
        number2 = complex2.re;
    }
    if ((kind1 == kVmMatrix && matrix1 == nullptr) || (kind2 == kVmMatrix && matrix2 == nullptr))
        return error();
    const bool scalar1 = kind1 == kVmNumber || kind1 == kVmComplex;
    const bool scalar2 = kind2 == kVmNumber || kind2 == kVmComplex;
    if ((!scalar1 && kind1 != kVmMatrix) || (!scalar2 && kind2 != kVmMatrix)) return error();

    if (scalar1 && scalar2) {
        if (kind1 == kVmNumber && kind2 == kVmNumber) {
            double r = 0.0;
            if (!CallRoutine(routine, number1, number2, r)) context.Fail();
            PushNumber(r);
            return;
        }
        const ComplexNumber a = kind1 == kVmComplex ? complex1 : ComplexNumber{number1, 0.0};
        const ComplexNumber b = kind2 == kVmComplex ? complex2 : ComplexNumber{number2, 0.0};
        if (c == Complexity::Other || (c == Complexity::Round && kind2 == kVmComplex))
            return error();
        ComplexNumber r{0.0, 0.0};
        if (!ComplexRoutine(c, routine, a, kind1 == kVmComplex, b, kind2 == kVmComplex, r))
            context.Fail();
        PushComplex(r);
        return;
    }

    // At least one matrix.
    const MatrixValue* shape = kind1 == kVmMatrix ? matrix1 : matrix2;
    const bool bothMatrices = kind1 == kVmMatrix && kind2 == kVmMatrix;
    if (bothMatrices) {
        if (matrix1->rows != matrix2->rows || matrix1->cols != matrix2->cols) return error();
        if (realMatricesOnly &&
            (matrix1->kind != kRealMatrixKind || matrix2->kind != kRealMatrixKind))
            return error();
        if (c == Complexity::Round && matrix2->kind != kRealMatrixKind) return error();
    }
    const bool complex1Elements =
        kind1 == kVmComplex || (kind1 == kVmMatrix && matrix1->kind == kComplexMatrixKind);
    const bool complex2Elements =
        kind2 == kVmComplex || (kind2 == kVmMatrix && matrix2->kind == kComplexMatrixKind);
    const bool complexResult = complex1Elements || complex2Elements;
    if (complexResult) {
        if (c == Complexity::Other) return error();
        if (c == Complexity::Round && complex2Elements) return error();
    }
    MatrixValue* result = complexResult ? NewZeroComplexMatrix(shape->rows, shape->cols)
                                        : NewRealMatrixValue(shape->rows, shape->cols, 0.0);
    if (result == nullptr) return error();
    const uint64_t n = ElementCount(shape);
    bool failed = false;
    for (uint64_t k = 0; k < n; ++k) {
        const ComplexNumber a = kind1 == kVmMatrix   ? ElementAsComplex(matrix1, k)
                                : kind1 == kVmComplex ? complex1
                                                      : ComplexNumber{number1, 0.0};
        const ComplexNumber b = kind2 == kVmMatrix   ? ElementAsComplex(matrix2, k)
                                : kind2 == kVmComplex ? complex2
                                                      : ComplexNumber{number2, 0.0};
        if (!complexResult) {
            double r = 0.0;
            // The missing marker stays where it was.
            if (IsInvalidReal(a.re) || IsInvalidReal(b.re) || !CallRoutine(routine, a.re, b.re, r))
                r = kErrorValue;
            RealElements(result)[k] = r;
        } else {
            ComplexNumber r{0.0, 0.0};
            if (IsInvalidComplex(&a) || IsInvalidComplex(&b) ||
                !ComplexRoutine(c, routine, a, complex1Elements, b, complex2Elements, r)) {
                // Among two matrices a failed element is marked; with a
                // scalar operand a failed complex power fails the call.
                if (!bothMatrices && !IsInvalidComplex(&a) && !IsInvalidComplex(&b) &&
                    c == Complexity::Power)
                    failed = true;
                r = {kErrorValue, kErrorValue};
            }
            ComplexElements(result)[k] = r;
        }
    }
    if (failed) context.Fail();
    PushMatrix(result, false);
}

// --- references -----------------------------------------------------------

bool IsValidCellPosition(int32_t column, int32_t row)
{
    return column >= 0 && column < kSheetColumns && row >= 0 && row < kSheetRows;
}

bool FetchCellValue(FormulaContext& context, int32_t column, int32_t row, double& number,
                    WideSpan text)
{
    number = 0.0;
    text.terminate(0);
    if (!IsValidCellPosition(column, row)) {
        SetMathError(kMathCellOutsideSheet);
        context.Fail();
        return false;
    }
    if (!context.Ok()) return false;
    bool excluded = false;
    uint8_t kind = 0;
    if (gSheet.EvaluateCell != nullptr) {
        kind = gSheet.EvaluateCell(column, row, excluded, number, text);
    } else {
        VmResultKind = 0;
    }
    VmResultKind = kind;
    const auto type = GetFormulaSheetServices().GetColumnType;
    context.columnType = type != nullptr ? static_cast<uint8_t>(type(column)) : 0;
    if (excluded) {
        context.excluded = true;
        SetMathError(kMathCellExcluded);
        context.Fail();
        text.terminate(0);
        return false;
    }
    switch (kind) {
    case kVmNumber: return true;
    case kVmText:
    case kVmMatrix:
    case kVmComplex: return false;
    default:
        if (gSheet.GetCellText != nullptr) gSheet.GetCellText(column, row, text);
        context.Fail();
        return false;
    }
}

void PushColumnValueRef(FormulaContext& context)
{
    const int32_t n = EvaluateArgumentList(context);
    int32_t column = PopInteger();
    const uint8_t mark = context.run.signMark;
    for (int32_t i = 1; i < n; ++i) {
        // The compiler writes one or two arguments, the first one 0.
        const int32_t first = PopInteger();
        if (first != 0 || n > 2) context.Fail();
    }
    column = MakeRelative(column, context.column, mark);
    double number = 0.0;
    WCHAR text[kVmTextCapacity];
    text[0] = 0;
    bool isNumber = false;
    if (context.Ok()) isNumber = FetchCellValue(context, column, context.row, number, WideSpan(text, kVmTextCapacity));
    PushFetched(context, isNumber, number, WideSpan(text, kVmTextCapacity), false);
}

// The column of a column variable as the compiler writes it, 204, the
// column (16 bits) and 22, read without the pass through the grammar that
// EvaluateOneArgument makes: that pass would push the literal and pop it
// again, leave the sign mark of an unsigned value (0) and note the column
// type. False, with nothing read, for any other form, for a run that has
// failed, or where the pass could fail (the nesting or the run's share of
// the stack at its limit); the pass then runs.
bool ReadPlainColumnArgument(FormulaContext& context, int32_t& column)
{
    FormulaCodeReader& r = context.reader;
    if (!context.Ok() || r.PeekQuiet() != fc::kInteger16 || r.PeekQuiet(3) != fc::kCloseBracket ||
        gFirstPage[fc::kInteger16] != OpLiteral || context.nesting + 1 > kMaxNesting ||
        StackDepth() + 2 >= CurrentRun().floor + kValuesPerRun)
        return false;
    const auto type = GetFormulaSheetServices().GetColumnType;
    context.columnType = type != nullptr ? static_cast<uint8_t>(type(context.column)) : 0;
    r.Byte();
    column = static_cast<int16_t>(r.Word());
    r.Byte();
    context.run.signMark = 0;
    CurrentRun().signMark = 0;
    return true;
}

void PushCellValueRef(FormulaContext& context)
{
    StepOver(context);
    int32_t column = 0;
    if (!ReadPlainColumnArgument(context, column)) {
        EvaluateOneArgument(context);
        column = PopInteger();
    }
    column = MakeRelative(column, context.column, context.run.signMark);
    int32_t row = context.row;
    if (!context.reader.AtEnd() && context.reader.PeekQuiet() == fc::kOpenIndex) {
        context.reader.Byte();
        EvaluateOneArgument(context);
        const int32_t r = PopInteger();
        row = MakeRelative(r, context.row, context.run.signMark);
    }
    double number = 0.0;
    WCHAR text[kVmTextCapacity];
    text[0] = 0;
    bool isNumber = false;
    if (context.Ok()) isNumber = FetchCellValue(context, column, row, number, WideSpan(text, kVmTextCapacity));
    PushFetched(context, isNumber, number, WideSpan(text, kVmTextCapacity), true);
}

namespace {

// The stored coordinates of 205, 207 and 208, made absolute.
void ReadStoredReference(FormulaContext& context, int32_t& column, int32_t& row)
{
    FormulaCodeReader& r = context.reader;
    const uint8_t op = r.Byte();
    if (op == fc::kOldCellRef) {
        const uint16_t c = r.Word();
        const uint16_t w = r.Word();
        const int32_t cv = static_cast<int32_t>(c & 0x7FFF) - kReferenceBias;
        const int32_t rv = static_cast<int32_t>(w & 0x7FFF) - kReferenceBias;
        column = (c & 0x8000) ? cv : cv + context.column;
        row = (w & 0x8000) ? rv : rv + context.row;
    } else {
        const uint8_t flags = r.Byte();
        const int16_t c = static_cast<int16_t>(r.Word());
        const int32_t rv = op == fc::kCellRefShort ? static_cast<int16_t>(r.Word()) : r.Int32();
        column = (flags & kCellRefColumnAbsolute) ? c : c + context.column;
        row = (flags & kCellRefRowAbsolute) ? rv
                                            : static_cast<int32_t>(static_cast<int64_t>(rv) + context.row);
    }
    if (r.Malformed()) context.Fail();
}

} // namespace

void PushStaticCellRef(FormulaContext& context)
{
    int32_t column = 0, row = 0;
    ReadStoredReference(context, column, row);
    int32_t index[3];
    const bool indexed = ReadIndexList(context, index, 3);
    if (indexed && (index[0] < 0 || index[1] < 0)) {
        FailWithZero(context);
        return;
    }
    double number = 0.0;
    WCHAR text[kVmTextCapacity];
    text[0] = 0;
    const bool isNumber = FetchCellValue(context, column, row, number, WideSpan(text, kVmTextCapacity));
    if (!context.Ok()) {
        PushNumber(0.0);
    } else if (isNumber) {
        if (indexed && (index[0] >= 2 || index[1] >= 2)) {
            FailWithZero(context);
        } else {
            PushNumber(number);
        }
    } else if (VmResultKind == kVmMatrix) {
        if (indexed) PushMatrixElement(context, index[0], index[1], VmResultMatrix);
        else PushMatrix(VmResultMatrix, true);
    } else if (indexed) {
        // An index list means nothing on a text or a complex value.
        FailWithZero(context);
    } else if (VmResultKind == kVmComplex) {
        PushComplex(VmResultComplex);
    } else {
        PushText(WideView(text, kVmTextCapacity));
    }
}

void PushNamedValue(FormulaContext& context)
{
    const uint8_t op = context.reader.Byte();
    WCHAR name[kVmTextCapacity];
    ReadCountedName(context, name);
    const WideView nameView(name, kVmTextCapacity);
    if (op == fc::kOutputVariable) {
        PushText(nameView);
        return;
    }
    ScriptVariable* variable =
        gScript.FindScriptVariable != nullptr ? gScript.FindScriptVariable(nameView) : nullptr;
    int32_t index[3];
    ReadIndexList(context, index, 2);
    if (variable == nullptr || !context.Ok()) {
        FailWithZero(context);
        return;
    }
    const auto generation = GetFormulaSheetServices().GetChangeGeneration;
    const uint64_t now = generation != nullptr ? generation() : 0;
    if (variable->linkedColumn != kScriptVariableUnlinked && variable->state != 0 &&
        variable->state != now) {
        if (variable->linkedColumn < 0 || variable->linkedRow < 0 ||
            variable->state == kScriptVariableRefreshing) {
            PushText(nameView);
            return;
        }
        const int32_t column = variable->linkedColumn, row = variable->linkedRow;
        if (gScript.ClearScriptVariable != nullptr) gScript.ClearScriptVariable(variable);
        variable->state = kScriptVariableRefreshing;
        variable->linkedColumn = column;
        variable->linkedRow = row;
        double value = 0.0;
        if (gSheet.RecalculateCell != nullptr) gSheet.RecalculateCell(column, row, value);
        if (variable->state != 0 && variable->state != now) {
            PushText(nameView);
            return;
        }
    }
    if (variable->kind == kVmMatrix && variable->matrix != nullptr) {
        if (index[0] == 0 && index[1] == 0) PushMatrix(variable->matrix, true);
        else PushMatrixElement(context, index[0], index[1], variable->matrix);
    } else if (variable->kind == kVmComplex) {
        PushComplex(variable->complex);
    } else if (variable->text[0] != 0 &&
               (IsInvalidReal(variable->number) || variable->number == 0.0)) {
        PushText(WideView(variable->text, kNameCapacity));
    } else {
        PushNumber(variable->number);
    }
}

void PushMatrixElement(FormulaContext& context, int32_t i, int32_t j, const MatrixValue* m)
{
    if (m == nullptr || i < 0 || j < 0 || i > m->rows || j > m->cols || (i == 0 && j == 0)) {
        FailWithZero(context);
        return;
    }
    const bool complex = m->kind == kComplexMatrixKind;
    if (i == 0 || j == 0) {
        const int32_t rows = i == 0 ? m->rows : 1;
        const int32_t cols = i == 0 ? 1 : m->cols;
        MatrixValue* part = complex ? NewZeroComplexMatrix(rows, cols) : NewZeroMatrix(rows, cols);
        if (part == nullptr) {
            FailWithZero(context);
            return;
        }
        for (int32_t k = 0; k < rows * cols; ++k) {
            const int32_t r = i == 0 ? k : i - 1;
            const int32_t c = i == 0 ? j - 1 : k;
            const uint64_t from = static_cast<uint64_t>(r) * m->cols + c;
            if (complex) ComplexElements(part)[k] = ComplexElements(m)[from];
            else RealElements(part)[k] = RealElements(m)[from];
        }
        PushMatrix(part, false);
        return;
    }
    const uint64_t at = static_cast<uint64_t>(i - 1) * m->cols + (j - 1);
    if (complex) PushComplex(ComplexElements(m)[at]);
    else PushNumber(RealElements(m)[at]);
}

bool ReadCellAddress(FormulaContext& context, int32_t& column, int32_t& row)
{
    column = context.column;
    row = context.row;
    FormulaCodeReader& r = context.reader;
    if (r.AtEnd()) return true;
    const uint8_t op = r.PeekQuiet();
    if (op == 27) {
        const int32_t n = EvaluateArgumentList(context);
        int32_t c = PopInteger();
        const uint8_t mark = context.run.signMark;
        for (int32_t i = 1; i < n; ++i)
            if (PopInteger() != 0 || n > 2) context.Fail();
        column = MakeRelative(c, context.column, mark);
    } else if (op == 28) {
        StepOver(context);
        EvaluateOneArgument(context);
        column = MakeRelative(PopInteger(), context.column, context.run.signMark);
        if (!r.AtEnd() && r.PeekQuiet() == fc::kOpenIndex) {
            r.Byte();
            EvaluateOneArgument(context);
            row = MakeRelative(PopInteger(), context.row, context.run.signMark);
        }
    } else if (op == fc::kOldCellRef || op == fc::kCellRefShort || op == fc::kCellRef) {
        ReadStoredReference(context, column, row);
    } else {
        return true;
    }
    if (!IsValidCellPosition(column, row)) {
        SetMathError(kMathCellOutsideSheet);
        context.Fail();
    }
    return true;
}

bool ReadRefOrNumberArgument(FormulaContext& context, int32_t& column, int32_t& row)
{
    const uint8_t op = context.reader.AtEnd() ? 0 : context.reader.PeekQuiet();
    if (op == fc::kOldReal || op == fc::kReal || op == fc::kInteger32 || op == fc::kInteger16 ||
        op == fc::kExponentReal) {
        column = context.column;
        row = context.row;
        OpLiteral(context);
        return false;
    }
    return ReadCellAddress(context, column, row);
}
