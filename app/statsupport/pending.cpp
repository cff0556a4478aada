#include "app/statsupport/pending.h"

void InitStatisticalTables() {}
