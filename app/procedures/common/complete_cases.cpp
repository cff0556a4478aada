#include "app/procedures/common/complete_cases.h"

#include "app/document/variables_list.h"

void CompileCaseExpressions(WideView filter, const WideView* names, int32_t k, CaseExpressions& e)
{
    AddVariableOrFilter(kFiltersList, filter);
    e.k = std::min(k, kMostCaseVariables);
    for (int32_t j = 0; j < e.k; ++j) AddVariableOrFilter(kVariablesList, names[j]);
    e.compiled = CompileFactorExpression(filter, e.filter);
    for (int32_t j = 0; j < e.k; ++j) {
        e.values[j] = std::make_unique<FactorExpression>();
        if (!CompileFactorExpression(names[j], *e.values[j])) e.compiled = false;
    }
}
