// The registry of the statistical graphs: one row per way into a procedure
// of this folder (app/framework/procedure_registry.h), and what the
// program's frame lends the family.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/framework/procedure_registry.h"

const ProcedureFamily& StatisticalGraphProcedures();

// The history lists of the frame (app/shell/history_lists.h), which a
// procedure cannot reach itself: the function plot seeds the formula list
// its dialog offers. Filled at start-up by the program's wiring; until
// then no list exists and nothing is stored.
struct StatisticalGraphServices {
    bool (*IsHistoryListEmpty)(int32_t id);
    bool (*CreateHistoryList)(int32_t id, bool allowDuplicates);
    void (*AddHistoryEntry)(int32_t id, WideView text, int32_t value, bool append);
};
void SetStatisticalGraphServices(const StatisticalGraphServices& services);
const StatisticalGraphServices& GetStatisticalGraphServices();
bool IsStatisticalGraphServicesFilled();
