// The categorical factor list of the model procedures (logistic and probit
// regression, Cox regression, the general linear model): their variables
// read once under the selection criterion, each categorical one with its
// distinct levels, sorted, counted, one of them the reference.
//
// The list is singly linked from a head the caller's record keeps, in the
// reverse order of the AddFactor calls. After ReadFactorLevels the levels
// of each categorical node are distinct (numbers by exact equality, texts
// equal ignoring case as StringsEqualNoCase says, the form met first kept),
// sorted (numbers ascending, then texts by CompareStringsNoCase), each
// counted at least once, and exactly one of them is the reference. Nodes of
// the other kinds never have levels. The list sets no limit on the number
// of levels; a caller that has one tests the count GetFactorLevels gives.
//
// A row is counted only when its criterion holds and every node evaluates:
// a number or a text that is not empty for a categorical node, a number for
// a continuous one, a code of the coding table for a coded one.
//
// Memory that cannot be had (a node, a level array) shows the out-of-memory
// message and answers false, as a stop does: the caller gives up; what was
// read stays in the list and goes with FreeFactorList.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/formula_code.h"
#include "platform/types.h"

struct ValueCodingTable;

enum class FactorKind : uint8_t {
    kContinuous = 0,
    kCategorical = 1,
    // Coded through the procedure's ValueCodingTable (a dependent variable).
    kCoded = 2,
};

struct FactorLevel {
    // The user fields: the list sets userValue to 0 and userArray to none
    // when it makes a level and reads none of them.
    double userMean;
    double userError;
    double userValue;
    double userFactor;
    // The level's number (numeric levels).
    double value;
    // A counted array of doubles (NewRealArray); released by
    // FreeFactorLevels.
    double* userArray;
    // A text level's text as first met; a numeric level's formatted number,
    // written by GetFactorLevels.
    WCHAR text[kNameCapacity];
    // name=value as the report shows it, written by GetFactorLevels.
    WCHAR label[kNameCapacity];
    // What a design compiles to test a row for this level, written by
    // GetFactorLevels: "(name)=" and the number in its shortest round-trip
    // form, or the text in quotes. The label cannot serve: a number shown
    // with 10 decimals (1/3, 0.1 + 0.2) equals no row. Empty, with
    // matchByValue set, when no formula can say it (a text holding both
    // quote characters, a name too long for the compiler, or a number so
    // close to the next level that the formula language's = takes both):
    // the design then compares each row's value with the level itself.
    WCHAR formula[kNameCapacity];
    int32_t count;
    int32_t userIndex;
    uint8_t isNumber;
    uint8_t isReference;
    uint8_t matchByValue;
};

struct FactorNode {
    // Nil until the first level is met.
    FactorLevel* levels;
    int32_t levelCount;
    // Elements the level array has room for (it grows by doubling).
    int32_t levelCapacity;
    // The current row's number (written during the pass).
    double value;
    // The variable's name or expression as the dialog holds it.
    WCHAR name[kNameCapacity];
    // The length CompileFormula gave beside the code.
    uint16_t codeInfo;
    uint8_t code[kFormulaCodeCapacity];
    FactorKind kind;
    // Whether the current row gave a number; its text when not.
    uint8_t isNumber;
    WCHAR text[kNameCapacity];
    FactorNode* next;
};

// The head of a list; nil when empty.
using CategoricalFactorList = FactorNode*;

void InitFactorList(CategoricalFactorList& head);
// Pushes a node for the name (at most 263 characters of it) at the front;
// nothing for an empty name. False after the out-of-memory message when
// the node cannot be had.
bool AddFactor(CategoricalFactorList& head, WideView name, FactorKind kind);
// One pass over the worksheet's used rows (see the top of this file).
// codes: the procedure's coding table for the coded nodes (nil: the codes
// 0 and 1 of the numbers themselves). referenceIsFirst:
// the lowest level is the reference; otherwise the first with the highest
// count, or the last level when it ties for the highest. True at once,
// reading nothing, without a categorical node; false when the user stopped
// the pass or a sort, or after the out-of-memory message.
bool ReadFactorLevels(const ValueCodingTable* codes, bool referenceIsFirst, CategoricalFactorList head,
                      WideView criterion);
// The levels of the first node, in list order, whose name is exactly the
// given one, with their texts, labels and formulas written; nil and 0 when
// no node has that name. The array is the node's own.
void GetFactorLevels(CategoricalFactorList head, WideView name, FactorLevel*& levels, int32_t& count);
// Whether a row's value of a categorical variable is the level, for a level
// whose test no formula can say (matchByValue): a number by its value, a
// text ignoring case; numbers and texts never match each other.
bool LevelMatches(const FactorLevel& level, bool isNumber, double value, WideView text);
// Releases each level's userArray, then the array, and nils the pointer.
void FreeFactorLevels(FactorLevel*& levels, int32_t count);
void FreeFactorList(CategoricalFactorList& head);

// The sort's two callbacks over item numbers from 1, on the level sort
// under way (one at a time): whether level i comes before level j, and
// their exchange.
bool CompareFactorLevels(void* context, uint32_t i, uint32_t j);
void SwapFactorLevels(void* context, uint32_t i, uint32_t j);

// For tests: the nth allocation of the list from now on (1 = the next, a
// node or a level array's growth) fails; 0 clears the fault.
void FailFactorListAllocation(uint32_t nth);
