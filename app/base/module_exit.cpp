/*
 * Keeps exit callbacks on a stack that registration fills and the final run drains.
 */
#include "app/base/module_exit.h"

#include <vector>

namespace {

std::vector<ModuleExitStep>& ExitSteps()
{
    static std::vector<ModuleExitStep> steps;
    return steps;
}

} // namespace

void RegisterModuleExit(ModuleExitStep step)
{
    if (step) ExitSteps().push_back(step);
}

void RunModuleExits()
{
    auto& steps = ExitSteps();
    while (!steps.empty()) {
        const ModuleExitStep step = steps.back();
        // Removed before the call, because the step may itself push another.
        steps.pop_back();
        step();
    }
}
