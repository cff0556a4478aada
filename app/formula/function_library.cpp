#include "app/formula/function_library.h"

#include "app/formula/argument_lists.h"
#include "app/formula/matrix_functions.h"

void RegisterFormulaFunctions()
{
    RegisterArgumentListFunctions();
    RegisterMatrixFunctions();
}
