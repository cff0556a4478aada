#include "app/formula/function_library.h"

#include "app/formula/argument_lists.h"
#include "app/formula/list_aggregates.h"

void RegisterFormulaFunctions()
{
    RegisterArgumentListFunctions();
    RegisterListAggregateFunctions();
}
