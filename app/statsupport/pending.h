// Stand-ins for the statistics support's modules that are not built yet;
// each goes when its module lands.
#pragma once

void InitStatisticalTables();
