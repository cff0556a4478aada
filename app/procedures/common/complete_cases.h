// The cases of the procedures that take a list of variables measured on the
// same subjects (the Friedman test, the intraclass correlation): a case is a
// worksheet row that meets the filter and gives a number in every one of
// the variables. The expressions are compiled once and read a block of rows
// at a time; a text that does not compile reads no case.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "app/base/bounded_strings.h"
#include "app/base/long_operation.h"
#include "app/procedures/common/factor_groups.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/types.h"

constexpr int32_t kMostCaseVariables = 24;

struct CaseExpressions {
    FactorExpression filter;
    std::array<std::unique_ptr<FactorExpression>, kMostCaseVariables> values;
    int32_t k = 0;
    // Every text compiled.
    bool compiled = true;
};

// Compiles the filter and the k named variables (at most 24), and adds each
// to its history list.
void CompileCaseExpressions(WideView filter, const WideView* names, int32_t k, CaseExpressions& e);

namespace complete_cases_detail {

// Whether every expression gave a number on every row of the block.
inline bool TakesWholeBlock(CaseExpressions& e)
{
    if (!e.filter.rows.Whole()) return false;
    for (int32_t j = 0; j < e.k; ++j)
        if (!e.values[j]->rows.Whole()) return false;
    return true;
}

// Leaves the machine's state as the row-by-row reading would have left it
// at row i: the filter asked, then the values when a row was taken.
inline void SettleWholeBlock(CaseExpressions& e, uint32_t i, bool asked)
{
    e.filter.rows.Settle(i, false);
    for (int32_t j = 0; j < e.k; ++j) e.values[j]->rows.Settle(i, asked);
}

} // namespace complete_cases_detail

// Reads the rows in order: selectedRows counts the rows meeting the filter,
// and visit(x) is called with the k values of each case. Nothing is read
// when a text did not compile. False on Esc. A block whose every row gave a
// number to every expression is taken straight from the block's values.
template <typename Visit>
bool ReadCompleteCases(CaseExpressions& e, int32_t& selectedRows, Visit visit)
{
    if (!e.compiled) return true;
    WCHAR text[kNameCapacity] = {};
    double x[kMostCaseVariables] = {};
    const double* block[kMostCaseVariables] = {};
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        e.filter.rows.Read(first, count);
        for (int32_t j = 0; j < e.k; ++j) e.values[j]->rows.Read(first, count);
        if (complete_cases_detail::TakesWholeBlock(e)) {
            for (int32_t j = 0; j < e.k; ++j) block[j] = e.values[j]->rows.Values();
            bool asked = false;
            for (uint32_t i = 0; i < count; ++i) {
                if (PollThrottleStep()) {
                    if (i > 0) complete_cases_detail::SettleWholeBlock(e, i - 1, asked);
                    return false;
                }
                if (!e.filter.rows.Passes(i)) continue;
                ++selectedRows;
                asked = true;
                for (int32_t j = 0; j < e.k; ++j) x[j] = block[j][i];
                visit(static_cast<const double*>(x));
            }
            complete_cases_detail::SettleWholeBlock(e, count - 1, asked);
            continue;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return false;
            if (!e.filter.rows.Condition(i)) continue;
            ++selectedRows;
            bool complete = true;
            for (int32_t j = 0; j < e.k && complete; ++j)
                complete = e.values[j]->rows.Number(i, x[j], WideSpan(text, kNameCapacity));
            if (complete) visit(static_cast<const double*>(x));
        }
    }
    return true;
}
