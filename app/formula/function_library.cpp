#include "app/formula/function_library.h"

#include "app/formula/argument_lists.h"

void RegisterFormulaFunctions()
{
    RegisterArgumentListFunctions();
}
