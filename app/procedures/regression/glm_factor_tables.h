// The tables of the general linear model report organised by factor
// level: the cases per level and per cell (on the failure pages), the
// estimated marginal means with their 95% intervals, the Bonferroni
// pairwise comparisons of a factor's levels and the means of the cells.
// Each writes nothing for a factor (or cells) the record does not have;
// tables take the record's reportWidth.
#pragma once

#include <cstdint>

#include "app/procedures/regression/glm_parameters.h"

// The numbered factor headings start again at "1. " (every report).
void ResetGlmHeadingCounter();

void WriteLevelCountTables(const GeneralLinearModelParameters& p);
// f = 0 or 1.
void WriteMarginalMeansTable(const GeneralLinearModelParameters& p, WideView factorName, int32_t f);
// Every ordered pair of levels, the P value c times the unadjusted one
// (shown at most 1) for the c distinct pairs, the interval at 0.05 / c.
void WritePairwiseComparisonTable(const GeneralLinearModelParameters& p, int32_t f);
void WriteCellMeansTable(const GeneralLinearModelParameters& p);
