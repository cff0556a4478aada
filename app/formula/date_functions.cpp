/*
 * Evaluates the date and time built-ins in two layers. The Op handlers run with the reader still
 * on the opcode byte; those that serve several opcodes peek at it to choose a variant, then the
 * Eval routines consume the code, pop the argument and push the result. Invalid dates and times
 * are signalled through the shared flag DateResultOk: the routines that take an argument set it
 * true before evaluating, read it after converting, and turn false into a failure of the context.
 */
#include "app/formula/date_functions.h"

#include <cmath>

#include "app/base/bounded_strings.h"
#include "app/base/date_time.h"
#include "app/base/text_fields.h"
#include "app/formula/formula_code.h"
#include "app/formula/value_stack.h"

namespace {

constexpr uint8_t kDateOpcode = 132;
constexpr uint8_t kDayOpcode = 133;
constexpr uint8_t kMonthOpcode = 134;
constexpr uint8_t kYearOpcode = 135;
constexpr uint8_t kWeekdayOpcode = 136;
constexpr uint8_t kWeekNumberOpcode = 137;
constexpr uint8_t kDateFracOpcode = 138;
constexpr uint8_t kTimeOpcode = 139;
constexpr uint8_t kTimeValOpcode = 140;
constexpr uint8_t kTimeFracOpcode = 141;
constexpr uint8_t kDayNameOpcode = 142;
constexpr uint8_t kMonthNameOpcode = 143;
constexpr uint8_t kDateValOpcode = 147;
constexpr uint8_t kTodayOpcode = 183;
constexpr uint8_t kNowOpcode = 184;

// The wrappers down to DecimalYearOfSerial give base routines the double(double) shape of
// DatePartRoutine, so that OpDatePart can choose among them by pointer.
double WeekdayOfSerial(double serial) { return DayOfWeek(serial); }
double WeekNumberOfSerial(double serial) { return WeekOfYear(serial); }
double DecimalYearOfSerial(double serial) { return SerialToDecimalYear(serial); }
double TimeAsDecimalHours(double value) { return TimeOfDayInHours(value); }

void StepOverByte(FormulaContext& context)
{
    // Used for opcodes and closing brackets alike. Code that ends too early fails the formula here
    // instead of being read further.
    context.reader.Byte();
    if (context.reader.Malformed()) context.Fail();
}

// The one argument of a date or time function as a serial: a number as it
// is, a text read as a date (or a time); anything else has no serial.
// Leaves the date module's flag false when there is none.
double PopDateArgument(bool time)
{
    // The caller must have evaluated the argument and set DateResultOk to true, because the text
    // conversion reports a bad date or time through that flag alone.
    WCHAR text[kVmTextCapacity] = {};
    double number = 0.0;
    if (PopNumberAndText(number, WideSpan(text, kVmTextCapacity))) return number;
    const WideView view(text, kVmTextCapacity);
    return time ? TextToTime(view) : TextToDate(view);
}

void PushTextResult(FormulaContext& context, WideView text, bool ok)
{
    // The value is pushed even on failure, so the stack keeps its one result for the call;
    // PushNumberResult does the same.
    PushText(text);
    if (!ok) context.Fail();
}

void PushNumberResult(FormulaContext& context, double value, bool ok)
{
    PushNumber(value);
    if (!ok) context.Fail();
}

void OpDateOrTime(FormulaContext& context)
{
    EvalDateText(context, context.reader.PeekQuiet() == kTimeOpcode);
}
void OpToday(FormulaContext& context) { EvalToday(context); }
void OpNow(FormulaContext& context) { EvalNow(context); }
void OpTimeFrac(FormulaContext& context) { EvalTimeFrac(context); }
void OpDayMonthName(FormulaContext& context)
{
    EvalDayMonthName(context, context.reader.PeekQuiet() == kMonthNameOpcode);
}
void OpTextFunction(FormulaContext& context)
{
    EvalDateValue(context, context.reader.PeekQuiet() == kTimeValOpcode);
}

void OpDatePart(FormulaContext& context)
{
    DatePartRoutine routine = nullptr;
    switch (context.reader.PeekQuiet()) {
    case kDayOpcode: routine = DayOfSerial; break;
    case kMonthOpcode: routine = MonthOfSerial; break;
    case kYearOpcode: routine = YearOfSerial; break;
    case kWeekdayOpcode: routine = WeekdayOfSerial; break;
    case kWeekNumberOpcode: routine = WeekNumberOfSerial; break;
    case kDateFracOpcode: routine = DecimalYearOfSerial; break;
    default: break;
    }
    // Reached only for an opcode without a case above.
    if (routine == nullptr) {
        FailWithZero(context);
        return;
    }
    EvalDatePart(context, routine);
}

} // namespace

void EvalDateText(FormulaContext& context, bool time)
{
    // The flag is shared by the date routines, so a false left by an earlier call would fail this
    // one if it were not reset.
    DateResultOk = true;
    EvaluateArguments(context, 1);
    const double x = PopNumber();
    WCHAR text[kVmTextCapacity] = {};
    const WideSpan out(text, kVmTextCapacity);
    if (time) {
        // A value without a time of day (infinite, NaN) has no time text.
        if (std::isfinite(x)) FormatTime(x, out);
        else DateResultOk = false;
    } else {
        FormatDate(x, out);
    }
    // Both tests are needed: the context tells whether the argument could be evaluated, the flag
    // whether its value could be written as text.
    PushTextResult(context, WideView(text, kVmTextCapacity), context.Ok() && DateResultOk);
}

void EvalToday(FormulaContext& context)
{
    // A one-byte instruction: the empty brackets leave nothing in the code.
    StepOverByte(context);
    WCHAR text[kVmTextCapacity] = {};
    FormatDate(GetTodaySerial(), WideSpan(text, kVmTextCapacity));
    PushTextResult(context, WideView(text, kVmTextCapacity), DateResultOk);
}

void EvalNow(FormulaContext& context)
{
    StepOverByte(context);
    PushNumber(GetCurrentDateTime());
}

void EvalDatePart(FormulaContext& context, DatePartRoutine routine)
{
    DateResultOk = true;
    EvaluateArguments(context, 1);
    const double serial = PopDateArgument(false);
    bool ok = DateResultOk;
    double value = 0.0;
    // The routine runs only on a serial that was read correctly; otherwise 0 is pushed with the
    // failure. The flag is read again afterwards because the routine can reject the serial itself.
    if (ok) {
        value = routine(serial);
        ok = DateResultOk;
    }
    PushNumberResult(context, value, ok);
}

void EvalTimeFrac(FormulaContext& context)
{
    DateResultOk = true;
    EvaluateArguments(context, 1);
    const double value = PopDateArgument(true);
    // Infinity and NaN have no time of day and give 0 with a failure. A value of 2.75 has the day
    // fraction 0.75, which is 18 hours.
    bool ok = DateResultOk && std::isfinite(value);
    PushNumberResult(context, ok ? TimeAsDecimalHours(value) : 0.0, ok);
}

void EvalDayMonthName(FormulaContext& context, bool month)
{
    DateResultOk = true;
    WCHAR language[kVmTextCapacity] = u"EN";
    // The arguments are evaluated one by one here, not through EvaluateArguments, because the
    // second is optional. This passes the opcode.
    StepOverByte(context);
    EvaluateExpression(context);
    const double serial = PopDateArgument(false);
    // Saved before the language argument is evaluated: a date function inside that argument sets
    // DateResultOk back to true and would hide a bad date found here.
    bool ok = DateResultOk;
    FormulaCodeReader& r = context.reader;
    if (!r.AtEnd() && r.PeekQuiet() == fc::kSeparator) {
        r.Byte();
        EvaluateExpression(context);
        VmOperand code;
        code.Pop();
        if (code.kind == kVmText) CopyString(WideSpan(language, kVmTextCapacity), code.Text());
        else ok = false;
    }
    // Passes the closing bracket even when ok is already false, so the reader still ends up behind
    // the whole call.
    StepOverByte(context);
    WCHAR name[kVmTextCapacity] = {};
    // After a failure the lookup is skipped and the name stays empty, but it is still pushed
    // below.
    if (ok && context.Ok()) {
        const WideView code(language, kVmTextCapacity);
        const WideSpan out(name, kVmTextCapacity);
        if (month) GetMonthNameOfSerial(code, serial, out);
        else GetDayNameOfSerial(code, serial, out);
        ok = DateResultOk;
    }
    PushTextResult(context, WideView(name, kVmTextCapacity), ok);
}

void EvalDateValue(FormulaContext& context, bool time)
{
    DateResultOk = true;
    EvaluateArguments(context, 1);
    VmOperand argument;
    argument.Pop();
    if (argument.kind == kVmNumber) {
        // A number is a serial (or a day fraction) already, in a date
        // column or not.
        PushNumber(argument.number);
        return;
    }
    if (argument.kind != kVmText) {
        FailWithZero(context);
        return;
    }
    // Works in place on the popped operand, so it must come before Text() is handed to the
    // conversion.
    CollapseSpaces(WideSpan(argument.text, kVmTextCapacity));
    const double value = time ? TextToTime(argument.Text()) : TextToDate(argument.Text());
    PushNumberResult(context, value, DateResultOk);
}

// Opcodes that share a handler are told apart by the handler peeking at the opcode again. One
// added to the loop below therefore also needs a case in OpDatePart, or its calls fail with zero.
void RegisterDateFunctions()
{
    RegisterFormulaOperation(false, kDateOpcode, OpDateOrTime);
    RegisterFormulaOperation(false, kTimeOpcode, OpDateOrTime);
    RegisterFormulaOperation(false, kTodayOpcode, OpToday);
    RegisterFormulaOperation(false, kNowOpcode, OpNow);
    for (uint8_t op : {kDayOpcode, kMonthOpcode, kYearOpcode, kWeekdayOpcode, kWeekNumberOpcode,
                       kDateFracOpcode})
        RegisterFormulaOperation(false, op, OpDatePart);
    RegisterFormulaOperation(false, kTimeFracOpcode, OpTimeFrac);
    RegisterFormulaOperation(false, kDayNameOpcode, OpDayMonthName);
    RegisterFormulaOperation(false, kMonthNameOpcode, OpDayMonthName);
    RegisterFormulaOperation(false, kDateValOpcode, OpTextFunction);
    RegisterFormulaOperation(false, kTimeValOpcode, OpTextFunction);
}
