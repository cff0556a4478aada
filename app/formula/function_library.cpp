/*
 * Fills the machine's dispatch by running the registration of one function family after another,
 * and has the buffers of the list aggregates released at exit.
 */
#include "app/formula/function_library.h"

#include "app/base/module_exit.h"
#include "app/formula/argument_lists.h"
#include "app/formula/date_functions.h"
#include "app/formula/list_aggregates.h"
#include "app/formula/matrix_functions.h"
#include "app/formula/scalar_functions.h"
#include "app/formula/script_calls.h"
#include "app/formula/system_functions.h"
#include "app/formula/statistical_functions.h"
#include "app/formula/text_functions.h"
#include "app/formula/variable_aggregates.h"

void RegisterFormulaFunctions()
{
    // The aggregates keep their work buffers between calls; they go at exit.
    static bool exitRegistered = false;
    // The flag guards the exit step alone. A second run goes through the family registrations
    // again, so each of them has to stand being repeated.
    if (!exitRegistered) {
        RegisterModuleExit(ReleaseListAggregateBuffers);
        exitRegistered = true;
    }
    RegisterArgumentListFunctions();
    RegisterListAggregateFunctions();
    RegisterVariableAggregateFunctions();
    RegisterMatrixFunctions();
    RegisterSystemFunctions();
    RegisterScriptCallFunctions();
    RegisterScalarFunctions();
    RegisterTextFunctions();
    RegisterStatisticalFunctions();
    RegisterDateFunctions();
}
