/*
 * Connects C++ routines of one to four doubles to the operations of the formula machine.
 * RegisterDensityFunctions hands over a table of template wrappers, each with its routine built
 * in, and a wrapper calls the evaluator for its argument count. The evaluator has the arguments
 * evaluated, pops them into an array, runs the routine and pushes one number. A routine sees no
 * context, so it signals failure through the maths error state, which PushResult turns into a
 * failed context.
 */
#include "app/formula/density_functions.h"

#include "app/formula/arithmetic_builtins.h"
#include "app/formula/checked_math.h"
#include "app/formula/distribution_builtins.h"
#include "app/formula/math_error.h"
#include "app/formula/trig_builtins.h"
#include "app/formula/value_stack.h"
#include "app/formula/variate_builtins.h"
#include "app/probability/fisher_exact.h"

#include <cmath>

namespace {

// The arguments come off the stack last first; a value that is not a number
// fails the run there.
template <int N>
bool PopArguments(FormulaContext& context, double (&x)[N])
{
    // The loop does not stop at a failed pop. With N = 2, x[1] is filled first and x[0] second, so
    // the array ends in argument order.
    for (int i = N - 1; i >= 0; --i)
        x[i] = PopNumber();
    return context.Ok();
}

void PushResult(FormulaContext& context, double r)
{
    // The number is pushed even after a failure, such as the 0.0 of PoissonAtMost, so the stack
    // still receives one result for the call.
    if (!IsMathOk() || GetMathErrorCode() != 0) context.Fail();
    PushNumber(r);
}

// A count of the table: a whole number a 32-bit count can hold.
bool IsCount(double x)
{
    // NaN fails both comparisons and so is no count. Wholeness is not tested here; the caller
    // truncates first.
    return x >= 0.0 && x <= 2147483647.0;
}

template <ScalarRoutine1 R>
void Op1(FormulaContext& context)
{
    EvalScalarFunction1(context, R);
}
template <ScalarRoutine2 R>
void Op2(FormulaContext& context)
{
    EvalScalarFunction2(context, R);
}
template <ScalarRoutine3 R>
void Op3(FormulaContext& context)
{
    EvalScalarFunction3(context, R);
}
template <ScalarRoutine4 R>
void Op4(FormulaContext& context)
{
    EvalScalarFunction4(context, R);
}

// Code 58 stands with false for BuiltinNot and with true for BuiltinCdfChi2, so only flag and
// number together identify an entry.
const FormulaOperationEntry kDensityFunctions[] = {
    {false, 58, Op1<BuiltinNot>},           {true, 68, Op1<BuiltinRndExponential>},
    {true, 73, Op1<BuiltinRndStudentT>},    {true, 75, Op1<BuiltinRndChi2>},
    {true, 76, Op1<BuiltinRndPoisson>},     {true, 51, Op2<BuiltinPdfStudentT>},
    {true, 56, Op2<BuiltinCdfStudentT>},    {true, 53, Op2<BuiltinPdfChi2>},
    {true, 58, Op2<BuiltinCdfChi2>},        {true, 54, Op2<BuiltinPdfPoisson>},
    {true, 59, Op2<PoissonAtMost>},         {true, 66, Op2<BuiltinPdfExponential>},
    {true, 67, Op2<BuiltinCdfExponential>}, {true, 71, Op2<BuiltinRndWeibull>},
    {true, 72, Op2<BuiltinRndNormal>},      {true, 74, Op2<BuiltinRndF>},
    {true, 77, Op2<BuiltinRndUniform>},     {true, 78, Op2<BuiltinRndBinomial>},
    {true, 79, Op2<BuiltinRndLogNormal>},   {true, 82, Op2<BuiltinRndBeta>},
    {true, 85, Op2<BuiltinRndGamma>},       {true, 122, Op2<BuiltinHypot>},
    {true, 50, Op3<BuiltinPdfNormal>},      {true, 55, Op3<BuiltinCdfNormal>},
    {true, 64, Op3<BuiltinPdfLogNormal>},   {true, 65, Op3<BuiltinCdfLogNormal>},
    {true, 52, Op3<BuiltinPdfF>},           {true, 57, Op3<BuiltinCdfF>},
    {true, 60, Op3<BuiltinPdfUniform>},     {true, 61, Op3<BuiltinCdfUniform>},
    {true, 62, Op3<BuiltinPdfBinomial>},    {true, 63, Op3<BuiltinCdfBinomial>},
    {true, 69, Op3<BuiltinPdfWeibull>},     {true, 70, Op3<BuiltinCdfWeibull>},
    {true, 80, Op3<BuiltinPdfBeta>},        {true, 81, Op3<BuiltinCdfBeta>},
    {true, 83, Op3<BuiltinPdfGamma>},       {true, 84, Op3<BuiltinCdfGamma>},
    {true, 219, Op4<FisherTestOfCells>},
};

} // namespace

double PoissonAtMost(double x, double lambda)
{
    // The domain is that of the count itself, before the shift.
    if (x < 0.0) {
        // An x of -0.5 would reach BuiltinCdfPoisson as 0.5 and pass the test there, so it has to
        // be refused here.
        ClearMathError();
        SetMathError(kMathCdfPoissonXNegative);
        return 0.0;
    }
    return BuiltinCdfPoisson(x + 1.0, lambda);
}

double FisherTestOfCells(double a, double b, double c, double d)
{
    // Truncation comes before the range test: 3.9 counts as 3 and -0.5 becomes an accepted zero,
    // while -1 gives kErrorValue.
    const double cells[4] = {std::trunc(a), std::trunc(b), std::trunc(c), std::trunc(d)};
    for (double x : cells)
        if (!IsCount(x)) return kErrorValue;
    const double p = FisherExactTestOfCounts(cells[0], cells[1], cells[2], cells[3]);
    return std::isfinite(p) ? p : kErrorValue;
}

void EvalScalarFunction1(FormulaContext& context, ScalarRoutine1 routine)
{
    ClearMathError();
    context.reader.Byte();
    EvaluateOneArgument(context);
    double x[1];
    if (!PopArguments(context, x)) {
        PushNumber(0.0);
        return;
    }
    PushResult(context, routine(x[0]));
}

void EvalScalarFunction2(FormulaContext& context, ScalarRoutine2 routine)
{
    EvaluateArguments(context, 2);
    double x[2];
    // A failed argument keeps its own code.
    if (!PopArguments(context, x)) {
        PushNumber(0.0);
        return;
    }
    ClearMathError();
    PushResult(context, routine(x[0], x[1]));
}

void EvalScalarFunction3(FormulaContext& context, ScalarRoutine3 routine)
{
    EvaluateArguments(context, 3);
    double x[3];
    // A failed argument keeps its own code.
    if (!PopArguments(context, x)) {
        PushNumber(0.0);
        return;
    }
    // The routine needs a clean state, since not every one clears it: BuiltinPdfGamma can return a
    // value without touching it, and PushResult would then take an argument's leftover code for a
    // failure.
    ClearMathError();
    PushResult(context, routine(x[0], x[1], x[2]));
}

void EvalScalarFunction4(FormulaContext& context, ScalarRoutine4 routine)
{
    // The count must equal the size of x, because PopArguments pops as many values as the array
    // has elements.
    EvaluateArguments(context, 4);
    double x[4];
    // A failed argument keeps its own code.
    if (!PopArguments(context, x)) {
        PushNumber(0.0);
        return;
    }
    ClearMathError();
    PushResult(context, routine(x[0], x[1], x[2], x[3]));
}

void RegisterDensityFunctions()
{
    RegisterFormulaOperations(kDensityFunctions);
}
