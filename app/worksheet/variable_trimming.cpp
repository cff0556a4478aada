/*
 * Excludes the rows at both ends of a variable's sorted values. The numbers are collected with
 * their rows, the count per end is worked out and checked, and only then are rows marked, so each
 * early return leaves the exclusions alone.
 */
#include "app/worksheet/variable_trimming.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/worksheet_store.h"

int32_t TrimVariableCases(WideView name, double percentage)
{
    int32_t column = -1;
    if (!FindColumnByName(name, column) || column < 0) return 0;
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t length = 0;
    if (!CompileFormula(0, -1, -1, name, code, kFormulaCodeCapacity, length)) return 0;
    std::vector<std::pair<double, int32_t>> values;
    // The last used row is read again after every evaluation: a formula
    // of the column may run a script that changes the sheet.
    RowBlockReader rows;
    rows.Start(length, code, kFormulaCodeCapacity);
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        rows.Read(first, n);
        for (uint32_t i = 0; i < n && first + static_cast<int32_t>(i) <= LastUsedRow; ++i) {
            const int32_t row = first + static_cast<int32_t>(i);
            // Rows already excluded do not count, so a second call trims what the first one left.
            if (IsRowExcluded(row)) continue;
            double number = 0.0;
            NameString text;
            if (!rows.Number(i, number, text)) continue;
            values.emplace_back(number, row);
        }
    }
    const int64_t n = static_cast<int64_t>(values.size());
    // NaN would pass both range checks below, as its comparisons are false, and reach the integer
    // conversion.
    if (!std::isfinite(percentage)) return 0;
    // The percentage is for both ends together, hence 200. For n = 30 and 10 percent, 1.5 +
    // 0.499999999 truncates to 1, so an exact half rounds down.
    const double share = static_cast<double>(n) * percentage / 200.0 + 0.499999999;
    if (share < 1.0 || share > static_cast<double>(n)) return 0;
    const int64_t k = static_cast<int64_t>(std::trunc(share));
    // At least one value must remain between the ends: n = 5 with k = 2 passes, n = 4 with k = 2
    // does not.
    if (k <= 0 || n - k < k + 1) return 0;
    std::stable_sort(values.begin(), values.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int64_t i = 0; i < k; ++i) {
        SetRowExcluded(values[static_cast<size_t>(i)].second, true);
        SetRowExcluded(values[static_cast<size_t>(n - 1 - i)].second, true);
    }
    BumpChangeCounter();
    if (DocumentHooks().SetDocumentModified != nullptr) DocumentHooks().SetDocumentModified(true);
    RefreshDataWindow();
    return static_cast<int32_t>(2 * k);
}
