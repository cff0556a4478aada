#include "app/procedures/comparisons/nonlinear_regression_dialog.h"

#include "app/base/number_parse.h"
#include "app/base/string_compare.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/model_parameters.h"
#include "lang/comparisons_ids.h"
#include "lang/framework_ids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

constexpr double kSmallestTolerance = 1e-16;
constexpr double kLargestTolerance = 0.1;
constexpr double kFewestIterations = 10;
constexpr double kMostIterations = 10000;

constexpr std::u16string_view kSeedModels[kNonlinearSeedModelCount] = {
    u"a+b*x+c*x^2+d*x^3", u"a+b*x+c*x^2", u"a+b*x", u"d+(a-d)/(1+(x/c)^b)", u"a+(d/(1+(x/c)^b)^e)",
};

NonlinearModelHistoryServices g_history{};

bool HistoryLent()
{
    return g_history.IsEmpty != nullptr && g_history.AddToFront != nullptr &&
           g_history.ForEach != nullptr;
}

void CopyRowText(WCHAR (&slot)[kModelParameterNameCapacity], WideView text)
{
    const size_t length = std::min<size_t>(text.length(), kModelParameterNameCapacity - 1);
    std::memset(slot, 0, sizeof(slot));
    std::copy(text.data(), text.data() + length, slot);
}

} // namespace

uint32_t CheckNonlinearTolerance(bool isNumber, double tolerance)
{
    if (!isNumber || !std::isfinite(tolerance)) return IDS_NLR_TOLERANCE_NOT_NUMBER;
    if (tolerance < kSmallestTolerance || tolerance > kLargestTolerance)
        return IDS_NLR_TOLERANCE_OUT_OF_RANGE;
    return 0;
}

uint32_t CheckNonlinearIterationLimit(bool isNumber, double limit)
{
    if (!isNumber || !std::isfinite(limit) || limit != std::floor(limit))
        return IDS_NLR_ITERATIONS_NOT_WHOLE;
    if (limit < kFewestIterations || limit > kMostIterations)
        return IDS_NLR_ITERATIONS_OUT_OF_RANGE;
    return 0;
}

uint32_t CheckNonlinearVariables(WideView x, WideView y)
{
    return x.length() > 0 && StringsEqualNoCase(x, y) ? IDS_VARS_SAME_VARIABLE : 0;
}

WideView NonlinearSeedModel(uint32_t index)
{
    if (index >= kNonlinearSeedModelCount) return WideView();
    return WideView(kSeedModels[index]);
}

void SetNonlinearModelHistoryServices(const NonlinearModelHistoryServices& services)
{
    g_history = services;
}

bool SeedNonlinearModelHistory()
{
    if (!HistoryLent()) return false;
    if (!g_history.IsEmpty()) return true;
    for (uint32_t i = 0; i < kNonlinearSeedModelCount; ++i)
        g_history.AddToFront(NonlinearSeedModel(i));
    return true;
}

bool AddNonlinearModelToHistory(WideView model)
{
    if (!HistoryLent()) return false;
    if (model.length() > 0) g_history.AddToFront(model);
    return true;
}

bool ForEachNonlinearModel(NonlinearModelHistoryCallback callback, void* context)
{
    if (!HistoryLent()) return false;
    g_history.ForEach(callback, context);
    return true;
}

uint32_t ReadNonlinearStartValue(WideView text, double& value)
{
    value = 0.0;
    if (text.length() == 0) return IDS_NLR_EMPTY_START_VALUE;
    bool ok = false;
    const double number = TextToReal(1, text, ok);
    if (ok && std::isfinite(number)) {
        value = number;
        return 0;
    }
    double evaluated = 0.0;
    if (EvaluateModelExpressionText(text, evaluated) && std::isfinite(evaluated)) {
        value = evaluated;
        return 0;
    }
    return IDS_NLR_START_VALUE_NOT_EVALUATED;
}

int32_t RelistParameterRows(WideView model, NonlinearParameterRow* rows, int32_t rowCount,
                            bool& changed)
{
    changed = false;
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length = 0;
    if (!CompileModelFormula(model, code, kFormulaCodeCapacity, length)) return 0;
    const int32_t count = std::min(ModelParameterCount(), kNonlinearRegressionParameters);
    if (count <= 0) return 0;
    std::array<NonlinearParameterRow, kNonlinearRegressionParameters> listed{};
    changed = count != rowCount;
    for (int32_t j = 0; j < count; ++j) {
        const WideView name(GetModelParameter(static_cast<uint32_t>(j))->Name);
        NonlinearParameterRow& row = listed[static_cast<size_t>(j)];
        CopyRowText(row.name, name);
        if (j >= rowCount || !StringsEqualNoCase(WideView(rows[j].name), name)) changed = true;
        for (int32_t k = 0; k < rowCount; ++k) {
            if (!StringsEqualNoCase(WideView(rows[k].name), name)) continue;
            CopyRowText(row.startText, WideView(rows[k].startText));
            break;
        }
    }
    std::copy(listed.begin(), listed.begin() + count, rows);
    return count;
}

int32_t FirstEmptyStartValue(const NonlinearParameterRow* rows, int32_t rowCount)
{
    for (int32_t i = 0; i < rowCount; ++i)
        if (rows[i].startText[0] == 0) return i;
    return -1;
}

NonlinearDialogCheck ValidateNonlinearRegressionEntries(NonlinearDialogEntries& entries,
                                                        double* startValues)
{
    if (entries.model.length() == 0) return {IDS_NLR_EMPTY_MODEL, IDC_NLR_MODEL, -1};
    bool changed = false;
    const int32_t count =
        RelistParameterRows(entries.model, entries.rows, entries.rowCount, changed);
    if (count == 0) return {IDS_NLR_INVALID_MODEL, IDC_NLR_MODEL, -1};
    entries.rowCount = count;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t alert =
            ReadNonlinearStartValue(WideView(entries.rows[i].startText), startValues[i]);
        if (alert != 0) return {alert, IDC_NLR_PARAMETER_LIST, i};
    }
    if (const uint32_t alert = CheckNonlinearVariables(entries.x, entries.y))
        return {alert, IDC_NLR_VARIABLE_X, -1};
    if (const uint32_t alert =
            CheckNonlinearTolerance(entries.toleranceIsNumber, entries.tolerance))
        return {alert, IDC_NLR_TOLERANCE, -1};
    if (const uint32_t alert = CheckNonlinearIterationLimit(entries.limitIsNumber, entries.limit))
        return {alert, IDC_NLR_ITERATION_LIMIT, -1};
    return {0, 0, -1};
}
