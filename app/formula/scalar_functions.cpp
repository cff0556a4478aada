#include "app/formula/scalar_functions.h"

#include "app/formula/argument_lists.h"
#include "app/formula/arithmetic_builtins.h"
#include "app/formula/checked_math.h"
#include "app/formula/density_functions.h"
#include "app/formula/formula_code.h"
#include "app/formula/math_error.h"
#include "app/formula/numeric_program.h"
#include "app/formula/matrix_functions.h"
#include "app/formula/random_numbers.h"
#include "app/formula/special_builtins.h"
#include "app/formula/trig_builtins.h"
#include "app/formula/value_stack.h"
#include "app/matrix/matrix_value.h"
#include "mathlib/complex.h"

#include <cmath>

namespace {

const ComplexNumber kMissingComplex{kErrorValue, kErrorValue};

void FailCall(FormulaContext& context)
{
    FailWithZero(context);
}

bool NextByteIs(FormulaContext& context, uint8_t b)
{
    return !context.reader.AtEnd() && context.reader.PeekQuiet() == b;
}

// routine(x) on a clean maths error state; false when the routine recorded
// an error. A code recorded before (by an element that failed inside a
// matrix argument, which did not fail the run) stays the recorded one.
bool CallUnary(UnaryRoutine routine, double x, double& r)
{
    return CallUnaryRoutine(routine, x, r);
}

using ComplexLibraryRoutine = int (*)(const double*, double*);

struct ComplexForm
{
    UnaryRoutine routine;
    ComplexLibraryRoutine form;
};

// The routines whose complex form is the numeric library's.
const ComplexForm kComplexForms[] = {
    {CheckedSqrt, cSqrt},   {RealSqrtForCsqrt, cSqrt}, {CheckedExp, cExp},
    {CheckedLn, cLog},      {CheckedLog10, cLog10},    {BuiltinSin, cSin},
    {BuiltinCos, cCos},     {BuiltinTan, cTan},        {BuiltinSinh, cSinh},
    {BuiltinCosh, cCosh},   {BuiltinTanh, cTanh},      {BuiltinASin, cAsin},
    {BuiltinACos, cAcos},   {BuiltinATan, cAtan},      {BuiltinASinh, cAsinh},
    {BuiltinACosh, cAcosh}, {BuiltinATanh, cAtanh},
};

ComplexLibraryRoutine LibraryFormOf(UnaryRoutine routine)
{
    for (const ComplexForm& f : kComplexForms)
        if (f.routine == routine) return f.form;
    return nullptr;
}

// The library routine on z; a result that is not finite (the logarithm of
// 0, an overflowing exponential) counts as a failure, so that no stray
// infinity reaches a cell.
bool CallComplexLibrary(ComplexLibraryRoutine form, const ComplexNumber& z, ComplexNumber& w)
{
    double in[2] = {z.re, z.im};
    double out[2] = {0.0, 0.0};
    const bool ok = form(in, out) != 0 && std::isfinite(out[0]) && std::isfinite(out[1]);
    w = ok ? ComplexNumber{out[0], out[1]} : kMissingComplex;
    return ok;
}

bool IsComplexToReal(UnaryRoutine routine)
{
    return routine == BuiltinRe || routine == BuiltinIm || routine == PhaseOfReal ||
           routine == BuiltinAbs;
}

// The routine over every element of a matrix argument (a value or the
// cells of a range). Missing elements stay missing, failing ones become
// missing. The result is real where it can be; nil with the run failed
// when a complex routine of the library failed or memory ran out.
MatrixValue* ApplyToElements(FormulaContext& context, UnaryRoutine routine, const MatrixValue* m)
{
    const bool complexIn = m->kind == kComplexMatrixKind;
    const bool realOut = !complexIn || IsComplexToReal(routine);
    MatrixValue* result = realOut ? NewRealMatrixValue(m->rows, m->cols, kErrorValue)
                                  : NewComplexMatrixValue(m->rows, m->cols, &kMissingComplex);
    if (result == nullptr) {
        context.Fail();
        return nullptr;
    }
    const uint64_t n = ElementCount(m);
    for (uint64_t k = 0; k < n; ++k) {
        if (!complexIn) {
            const double x = RealElements(m)[k];
            if (IsInvalidReal(x)) continue; // already missing in either kind
            ComplexNumber w{kErrorValue, 0.0};
            bool isComplex = false;
            if (routine == RealSqrtForCsqrt && x < 0.0) {
                if (!CallComplexLibrary(cSqrt, {x, 0.0}, w)) {
                    context.Fail();
                    break;
                }
                isComplex = true;
            } else {
                double r = 0.0;
                w.re = CallUnary(routine, x, r) && std::isfinite(r) ? r : kErrorValue;
            }
            if (isComplex && result->kind != kComplexMatrixKind) {
                if (!MakeMatrixComplex(&result)) {
                    context.Fail();
                    break;
                }
                // Missing values so far get a missing imaginary part.
                for (uint64_t i = 0; i < k; ++i)
                    if (ComplexElements(result)[i].re == kErrorValue)
                        ComplexElements(result)[i].im = kErrorValue;
            }
            if (result->kind == kComplexMatrixKind)
                ComplexElements(result)[k] = w.re == kErrorValue ? kMissingComplex : w;
            else
                RealElements(result)[k] = w.re;
            continue;
        }
        const ComplexNumber z = ComplexElements(m)[k];
        if (IsInvalidComplex(&z)) continue;
        if (realOut) {
            double x = 0.0;
            ApplyComplexToReal(z, routine, x);
            RealElements(result)[k] = std::isfinite(x) ? x : kErrorValue;
            continue;
        }
        ComplexNumber w = kMissingComplex;
        ApplyComplexFunction(context, z, routine, w);
        if (!context.Ok()) break;
        ComplexElements(result)[k] = w;
    }
    if (!context.Ok()) {
        FreeMatrixValue(&result);
        return nullptr;
    }
    TryMakeMatrixReal(&result);
    return result;
}

void PushElementwise(FormulaContext& context, UnaryRoutine routine, const MatrixValue* m)
{
    MatrixValue* result = ApplyToElements(context, routine, m);
    if (result == nullptr) return FailCall(context);
    PushMatrix(result, false); // a 1 x 1 result is a scalar
}

void PushOfNumber(FormulaContext& context, UnaryRoutine routine, double x)
{
    if (routine == RealSqrtForCsqrt && x < 0.0) {
        ComplexNumber w{0.0, 0.0};
        if (!CallComplexLibrary(cSqrt, {x, 0.0}, w)) return FailCall(context);
        PushComplex(w);
        return;
    }
    double r = 0.0;
    if (!CallUnary(routine, x, r)) context.Fail();
    PushNumber(r);
}

void PushOfComplex(FormulaContext& context, UnaryRoutine routine, const ComplexNumber& z)
{
    double x = 0.0;
    if (ApplyComplexToReal(z, routine, x)) {
        PushNumber(x);
        return;
    }
    ComplexNumber w{0.0, 0.0};
    if (!ApplyComplexFunction(context, z, routine, w)) return FailCall(context);
    PushComplex(w); // a number when the imaginary part is 0
}

// --- registration ----------------------------------------------------------

template <UnaryRoutine R>
void OpUnary(FormulaContext& context)
{
    EvalUnaryFunction(context, R);
}

template <BinaryRoutine R>
void OpBinary(FormulaContext& context)
{
    EvalBinaryFunction(context, R);
}

const FormulaOperationEntry kScalarFunctions[] = {
    {false, 40, OpUnary<CheckedLog10>},      {false, 41, OpUnary<CheckedLn>},
    {false, 42, OpUnary<CheckedExp>},        {false, 43, OpUnary<CheckedSqrt>},
    {false, 44, OpUnary<BuiltinSin>},        {false, 45, OpUnary<BuiltinCos>},
    {false, 46, OpUnary<BuiltinTan>},        {false, 47, OpUnary<BuiltinATan>},
    {false, 48, OpUnary<BuiltinASin>},       {false, 49, OpUnary<BuiltinACos>},
    {false, 50, OpUnary<FloorReal>},         {false, 51, OpUnary<BuiltinRnd>},
    {false, 52, OpUnary<BuiltinSign>},       {false, 53, OpUnary<BuiltinOdd>},
    {false, 54, OpUnary<BuiltinFact>},       {false, 55, OpUnary<BuiltinAbs>},
    {false, 78, OpUnary<BuiltinLogit>},      {false, 79, OpUnary<BuiltinALogit>},
    {false, 101, OpUnary<TruncReal>},        {false, 123, OpUnary<BuiltinGamma>},
    {false, 124, OpUnary<CheckedGammaLn>},   {false, 125, OpUnary<BuiltinCosh>},
    {false, 126, OpUnary<BuiltinSinh>},      {false, 127, OpUnary<BuiltinTanh>},
    {false, 128, OpUnary<DegreesToRadians>}, {false, 129, OpUnary<RadiansToDegrees>},
    {true, 32, OpUnary<BuiltinACosh>},       {true, 33, OpUnary<BuiltinASinh>},
    {true, 34, OpUnary<BuiltinATanh>},       {true, 41, OpUnary<CeilReal>},
    {true, 42, OpUnary<FloorToWhole>},       {true, 44, OpUnary<BuiltinErf>},
    {true, 45, OpUnary<BuiltinErfc>},        {true, 46, OpUnary<BuiltinErfInv>},
    {true, 47, OpUnary<BuiltinErfcInv>},     {true, 48, OpUnary<BuiltinSinIntegral>},
    {true, 49, OpUnary<BuiltinCosIntegral>}, {true, 133, OpUnary<CheckedSqrt>},
    {true, 167, OpUnary<BuiltinIsPrime>},    {true, 169, OpUnary<CheckedSquare>},
    {true, 181, OpUnary<PhaseOfReal>},       {true, 183, OpUnary<BuiltinConj>},
    {true, 185, OpUnary<BuiltinIm>},         {true, 186, OpUnary<BuiltinRe>},
    {true, 188, OpUnary<RealSqrtForCsqrt>},  {true, 191, OpUnary<BuiltinNextPrime>},
    {true, 192, OpUnary<BuiltinEps>},        {true, 205, OpUnary<BuiltinSec>},
    {true, 206, OpUnary<BuiltinCsc>},        {true, 207, OpUnary<BuiltinCot>},
    {true, 208, OpUnary<BuiltinSech>},       {true, 209, OpUnary<BuiltinCsch>},
    {true, 210, OpUnary<BuiltinCoth>},       {true, 211, OpUnary<BuiltinASec>},
    {true, 212, OpUnary<BuiltinACsc>},       {true, 213, OpUnary<BuiltinACot>},
    {true, 214, OpUnary<BuiltinASech>},      {true, 215, OpUnary<BuiltinACsch>},
    {true, 216, OpUnary<BuiltinACoth>},      {true, 220, OpUnary<BuiltinFisherR2Z>},
    {true, 221, OpUnary<BuiltinFisherZ2R>},  {false, 56, OpBinary<RandomNormal>},
    {false, 57, OpBinary<CheckedMod>},       {false, 59, OpBinary<CheckedPower>},
    {false, 100, OpBinary<RoundToDecimals>}, {true, 35, OpBinary<BuiltinBesselJ>},
    {true, 36, OpBinary<BuiltinBesselY>},    {true, 37, OpBinary<BuiltinBesselI>},
    {true, 38, OpBinary<BuiltinBesselK>},    {true, 43, OpBinary<BuiltinATan2>},
    {true, 86, OpBinary<BuiltinBeta>},       {true, 168, OpBinary<BuiltinPrnd>},
};

// The handlers that are a plain routine of a number, for the translation
// into steps: every one of the table but the random numbers, CSQRT (a
// complex root of a negative number) and EPS (whose empty call is a
// constant).
struct NumericUnaryEntry {
    bool page;
    uint8_t opcode;
    FormulaOperation handler;
    UnaryRoutine routine;
};
template <UnaryRoutine R>
constexpr NumericUnaryEntry Unary(bool page, uint8_t opcode)
{
    return {page, opcode, OpUnary<R>, R};
}
struct NumericBinaryEntry {
    bool page;
    uint8_t opcode;
    FormulaOperation handler;
    BinaryRoutine routine;
};
template <BinaryRoutine R>
constexpr NumericBinaryEntry Binary(bool page, uint8_t opcode)
{
    return {page, opcode, OpBinary<R>, R};
}

const NumericUnaryEntry kNumericUnary[] = {
    Unary<CheckedLog10>(false, 40),      Unary<CheckedLn>(false, 41),
    Unary<CheckedExp>(false, 42),        Unary<CheckedSqrt>(false, 43),
    Unary<BuiltinSin>(false, 44),        Unary<BuiltinCos>(false, 45),
    Unary<BuiltinTan>(false, 46),        Unary<BuiltinATan>(false, 47),
    Unary<BuiltinASin>(false, 48),       Unary<BuiltinACos>(false, 49),
    Unary<FloorReal>(false, 50),         Unary<BuiltinSign>(false, 52),
    Unary<BuiltinOdd>(false, 53),        Unary<BuiltinFact>(false, 54),
    Unary<BuiltinAbs>(false, 55),        Unary<BuiltinLogit>(false, 78),
    Unary<BuiltinALogit>(false, 79),     Unary<TruncReal>(false, 101),
    Unary<BuiltinGamma>(false, 123),     Unary<CheckedGammaLn>(false, 124),
    Unary<BuiltinCosh>(false, 125),      Unary<BuiltinSinh>(false, 126),
    Unary<BuiltinTanh>(false, 127),      Unary<DegreesToRadians>(false, 128),
    Unary<RadiansToDegrees>(false, 129), Unary<BuiltinACosh>(true, 32),
    Unary<BuiltinASinh>(true, 33),       Unary<BuiltinATanh>(true, 34),
    Unary<CeilReal>(true, 41),           Unary<FloorToWhole>(true, 42),
    Unary<BuiltinErf>(true, 44),         Unary<BuiltinErfc>(true, 45),
    Unary<BuiltinErfInv>(true, 46),      Unary<BuiltinErfcInv>(true, 47),
    Unary<BuiltinSinIntegral>(true, 48), Unary<BuiltinCosIntegral>(true, 49),
    Unary<CheckedSqrt>(true, 133),       Unary<BuiltinIsPrime>(true, 167),
    Unary<CheckedSquare>(true, 169),     Unary<PhaseOfReal>(true, 181),
    Unary<BuiltinConj>(true, 183),       Unary<BuiltinIm>(true, 185),
    Unary<BuiltinRe>(true, 186),         Unary<BuiltinNextPrime>(true, 191),
    Unary<BuiltinSec>(true, 205),        Unary<BuiltinCsc>(true, 206),
    Unary<BuiltinCot>(true, 207),        Unary<BuiltinSech>(true, 208),
    Unary<BuiltinCsch>(true, 209),       Unary<BuiltinCoth>(true, 210),
    Unary<BuiltinASec>(true, 211),       Unary<BuiltinACsc>(true, 212),
    Unary<BuiltinACot>(true, 213),       Unary<BuiltinASech>(true, 214),
    Unary<BuiltinACsch>(true, 215),      Unary<BuiltinACoth>(true, 216),
    Unary<BuiltinFisherR2Z>(true, 220),  Unary<BuiltinFisherZ2R>(true, 221),
};
const NumericBinaryEntry kNumericBinary[] = {
    Binary<CheckedMod>(false, 57),     Binary<CheckedPower>(false, 59),
    Binary<RoundToDecimals>(false, 100), Binary<BuiltinBesselJ>(true, 35),
    Binary<BuiltinBesselY>(true, 36),  Binary<BuiltinBesselI>(true, 37),
    Binary<BuiltinBesselK>(true, 38),  Binary<BuiltinATan2>(true, 43),
    Binary<BuiltinBeta>(true, 86),
};

} // namespace

double RealSqrtForCsqrt(double x)
{
    return CheckedSqrt(x);
}

double PhaseOfReal(double x)
{
    // A negative number lies on the negative real axis.
    return x < 0.0 ? 3.14159265358979323846 : 0.0;
}

bool ApplyComplexToReal(const ComplexNumber& z, UnaryRoutine routine, double& x)
{
    x = 0.0;
    if (routine == BuiltinRe)
        x = z.re;
    else if (routine == BuiltinIm)
        x = z.im;
    else if (routine == PhaseOfReal) {
        const double pair[2] = {z.re, z.im};
        x = cArg(pair);
    } else if (routine == BuiltinAbs)
        x = AbsComplex(&z);
    else
        return false;
    return true;
}

bool ApplyComplexFunction(FormulaContext& context, const ComplexNumber& z, UnaryRoutine routine,
                          ComplexNumber& w)
{
    w = kMissingComplex;
    if (routine == BuiltinConj) {
        w = {z.re, -z.im};
        return true;
    }
    if (routine == CheckedSquare) {
        ComplexNumber r{0.0, 0.0};
        MultiplyComplex(&z, &z, &r);
        if (!std::isfinite(r.re) || !std::isfinite(r.im)) {
            context.Fail();
            return false;
        }
        w = r;
        return true;
    }
    if (routine == TruncReal) {
        w = {std::trunc(z.re), std::trunc(z.im)};
        return true;
    }
    if (const ComplexLibraryRoutine form = LibraryFormOf(routine)) {
        if (CallComplexLibrary(form, z, w)) return true;
        context.Fail();
        return false;
    }
    if (z.im != 0.0) return false;
    double r = 0.0;
    if (!CallUnary(routine, z.re, r) || !std::isfinite(r)) return false;
    w = {r, 0.0};
    return true;
}

void EvalUnaryFunction(FormulaContext& context, UnaryRoutine routine)
{
    FormulaCodeReader& r = context.reader;
    ClearMathError();
    r.Byte();
    if (routine == BuiltinEps && NextByteIs(context, fc::kCloseBracket)) {
        r.Byte();
        PushNumber(BuiltinEps(1.0));
        return;
    }
    int32_t column1 = 0, row1 = 0, column2 = 0, row2 = 0;
    bool isRange = false;
    const bool item = ReadRangeOrValueArgument(context, column1, row1, column2, row2, isRange);
    const bool range = item && isRange;
    if (NextByteIs(context, fc::kCloseBracket)) r.Byte();

    if (range) {
        if (!context.Ok()) return FailCall(context);
        MatrixValue* cells = MatrixFromCellRange(column1, row1, column2, row2);
        if (cells == nullptr) return FailCall(context);
        PushElementwise(context, routine, cells);
        FreeMatrixValue(&cells);
        return;
    }
    VmOperand value;
    value.Pop();
    if (!context.Ok()) return FailCall(context);
    switch (value.kind) {
    case kVmNumber: return PushOfNumber(context, routine, value.number);
    case kVmComplex: return PushOfComplex(context, routine, value.complex);
    case kVmMatrix:
        if (value.matrix == nullptr) return FailCall(context);
        return PushElementwise(context, routine, value.matrix);
    default: return FailCall(context); // a text
    }
}

void EvalBinaryFunction(FormulaContext& context, BinaryRoutine routine)
{
    FormulaCodeReader& r = context.reader;
    ClearMathError();
    r.Byte();
    struct Item
    {
        bool range = false;
        int32_t column1 = 0, row1 = 0, column2 = 0, row2 = 0;
    } items[2];
    int32_t read = 0;
    for (; read < 2; ++read) {
        if (read == 1) {
            if (!NextByteIs(context, fc::kSeparator)) break;
            r.Byte();
        }
        Item& it = items[read];
        const bool item =
            ReadRangeOrValueArgument(context, it.column1, it.row1, it.column2, it.row2, it.range);
        it.range = item && it.range;
    }
    // The operands from last to first: values come off the stack.
    VmOperand operands[2];
    for (int32_t i = read - 1; i >= 0; --i) {
        if (items[i].range) {
            operands[i].kind = kVmMatrix;
            if (context.Ok())
                operands[i].matrix = MatrixFromCellRange(items[i].column1, items[i].row1,
                                                         items[i].column2, items[i].row2);
        } else {
            operands[i].Pop();
        }
    }
    if (read != 2 || !context.Ok()) return FailCall(context);
    for (const VmOperand& o : operands)
        if (o.kind == kVmMatrix && o.matrix == nullptr) return FailCall(context);
    ApplyBinaryFunction(context, routine, operands[0].kind, operands[1].kind, operands[0].number,
                        operands[1].number, operands[0].matrix, operands[1].matrix,
                        operands[0].complex, operands[1].complex);
    if (NextByteIs(context, fc::kCloseBracket)) r.Byte();
}

void RegisterScalarFunctions()
{
    RegisterFormulaOperations(kScalarFunctions);
    SetBinaryRoutineIdentities(BuiltinATan2, BuiltinPrnd);
    for (const NumericUnaryEntry& e : kNumericUnary)
        RegisterNumericUnaryForm(e.page, e.opcode, e.handler, e.routine);
    for (const NumericBinaryEntry& e : kNumericBinary)
        RegisterNumericBinaryForm(e.page, e.opcode, e.handler, e.routine);
    RegisterDensityFunctions();
}
