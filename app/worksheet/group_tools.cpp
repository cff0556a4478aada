#include "app/worksheet/group_tools.h"

#include "app/base/long_operation.h"

int32_t QuantileGroupOf(double x, const double* cuts, int32_t groupCount)
{
    // The cut points ascend, so the first one x does not exceed names the
    // group; a value on a cut point stays in the lower group.
    for (int32_t j = 1; j < groupCount; ++j)
        if (x <= cuts[j]) return j;
    return groupCount;
}

void DealGroupNumbers(double* groups, int32_t count, int32_t groupCount)
{
    int32_t g = 1;
    for (int32_t i = 1; i <= count; ++i) {
        groups[i] = g;
        g = g == groupCount ? 1 : g + 1;
    }
}
