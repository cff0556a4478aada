// User-defined groups: a code written into every row of a target column
// by up to seven rules, each an expression, a comparison operator, a value
// and a code. The first rule that holds for a row gives its code; a row
// that no rule accepts gets the other code, and a row for which no active
// rule's expression gives a number or a non-empty text stays empty.
//
// Numbers are compared with a value text that reads as a number, texts
// with one that does not (ignoring case, weekday and month names by their
// place in the calendar); a rule without an operator never holds. The
// codes go in through SetCellText, so a code that reads as a number is
// stored as one.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

struct DataToolRule;

// Tool entry: true when the worksheet was changed.
bool CreateUserDefinedGroups();

// What a rule's expression gave for one row.
struct RuleOperand {
    enum Kind : uint8_t { kNothing, kNumber, kText };
    Kind kind;
    double number;
    WideView text;
};
// Whether the rule holds for that operand.
bool RuleHolds(const DataToolRule& rule, const RuleOperand& operand);
// Whether a three-way result (kCompareLess, kCompareEqual, kCompareGreater)
// satisfies the operator (0 "=", 1 "<", 2 "≤", 3 ">", 4 "≥", 5 "≠").
bool ComparisonHolds(int32_t comparison, uint8_t threeWay);
