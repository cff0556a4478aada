// Reading a value by the groups of a factor, shared by the procedures that
// compare groups (the one-way analysis of variance, the Kruskal-Wallis
// test) and the categorical factors of the model procedures: the compiled
// expressions read a block of rows at a time, and the index that finds a
// row's group among those met so far.
//
// A group's key is a number, matched by value, or a text (upper-cased and
// trimmed by the reader), matched by a label equal to it ignoring case
// (StringsEqualNoCase). A text found by its exact units is that group
// (groups are never equal to each other, so it is the one the collation
// would find); otherwise the collation is asked of the labels that could
// still equal it: those that are not printable ASCII for a plain text,
// every label for another. Numbers and texts never match each other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/base/bounded_strings.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_evaluation.h"
#include "platform/types.h"

// One expression compiled once per read, its rows read a block at a time.
struct FactorExpression {
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length = 0;
    RowBlockReader rows;
};

// A group's own zero-terminated copy of its label (free it with
// std::free); none when memory ran out.
WCHAR* CopyGroupLabel(std::u16string_view text);

// A text of blanks alone is no expression.
bool IsFactorTextUsed(WideView text);
// An empty text compiles to the empty code every row passes as a
// criterion; false when the text does not compile.
bool CompileFactorExpression(WideView text, FactorExpression& e);

class FactorGroupIndex {
public:
    // The group of a numeric key; -1 when it is new.
    int32_t FindNumber(double key) const;
    void AddNumber(double key, int32_t group);
    // The group of a text key; -1 when it is new, -2 when the user stopped
    // the walk of the labels.
    int32_t FindText(std::u16string_view label) const;
    // label: the group's own zero-terminated copy, which outlives the index.
    void AddText(const WCHAR* label, int32_t group);

private:
    struct Entry {
        int32_t group;
        const WCHAR* label;
    };
    // Numbers by open addressing (linear probing over a power of two of
    // slots, at most half of them used): a factor of very many groups costs
    // one or two cache misses a row, not a walk along a chain of nodes.
    struct NumberSlot {
        double key;
        int32_t group;  // -1: empty
    };
    size_t NumberSlotOf(double key) const;
    std::vector<NumberSlot> numberSlots_;
    size_t numberCount_ = 0;
    std::unordered_map<std::u16string, int32_t> texts_;
    std::vector<Entry> otherTexts_;
    std::vector<Entry> allTexts_;
};
