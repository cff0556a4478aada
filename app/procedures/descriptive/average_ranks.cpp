#include "app/procedures/descriptive/average_ranks.h"

bool AssignAverageRanks(int32_t, int32_t, int32_t) { return false; }
bool SolveLinearSystem(const double*, size_t, int32_t, int32_t, double*) { return false; }
