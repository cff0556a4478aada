// The date and time built-ins of the formula language. Dates are day
// serials (1 January 1801 is day 1, the time of day the fraction); a date
// argument is a serial or a date text, a time argument a serial or a time
// text, read in the user's date order and separators. The calendar and the
// texts are the base services'; here each function picks its routine and
// fails when the date module's flag ends false (an invalid date, time or
// serial met on the way).
//
// Every handler leaves exactly one value on the stack.
#pragma once

#include "app/formula/formula_machine.h"

// A routine of one part of a date: DAY( .. DATEFRAC(.
using DatePartRoutine = double (*)(double serial);

// DATE( (time false) and TIME(: the date or time text of a serial.
void EvalDateText(FormulaContext& context, bool time);
// TODAY(): today's date as a date text.
void EvalToday(FormulaContext& context);
// NOW(): the local date and time as a serial.
void EvalNow(FormulaContext& context);
// DAY( .. DATEFRAC(: the routine applied to the serial of the argument.
void EvalDatePart(FormulaContext& context, DatePartRoutine routine);
// TIMEFRAC(: the time of day of the argument in decimal hours.
void EvalTimeFrac(FormulaContext& context);
// DAYNAME( and MONTHNAME( (month true), with an optional language code
// (default "EN"); the empty text for a language without names.
void EvalDayMonthName(FormulaContext& context, bool month);
// DATEVAL( and TIMEVAL( (time true): the serial or day fraction of a text;
// a number is given back as it is.
void EvalDateValue(FormulaContext& context, bool time);

void RegisterDateFunctions();
