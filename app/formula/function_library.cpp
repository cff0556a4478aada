#include "app/formula/function_library.h"

#include "app/formula/argument_lists.h"
#include "app/formula/list_aggregates.h"
#include "app/formula/matrix_functions.h"
#include "app/formula/variable_aggregates.h"

void RegisterFormulaFunctions()
{
    RegisterArgumentListFunctions();
    RegisterListAggregateFunctions();
    RegisterVariableAggregateFunctions();
    RegisterMatrixFunctions();
}
