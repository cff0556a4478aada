/*
 * Creates and releases the record of a run, including the arrays it owns and the column store that
 * goes with it. Zeroed memory is the starting state, so the release can tell what was allocated
 * from what was not.
 */
#include "app/procedures/regression/glm_parameters.h"

#include <bit>
#include <cstdlib>

#include "app/matrix/matrix_value.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/real_arrays.h"

int32_t ColumnSetCount(const GlmColumnSet& s)
{
    return std::popcount(s.bits[0]) + std::popcount(s.bits[1]);
}

GeneralLinearModelParameters* NewGeneralLinearModelParameters()
{
    return static_cast<GeneralLinearModelParameters*>(std::calloc(1, sizeof(GeneralLinearModelParameters)));
}

// Also works on a record only partly filled. The factor levels are merely borrowed from the list,
// so their pointers are cleared and not freed; freeing them here as well would release them twice.
void FreeGeneralLinearModelArrays(GeneralLinearModelParameters& p)
{
    double** arrays[] = {&p.covariateCorrelations, &p.covariateMeans, &p.covariateSds, &p.crossProducts,
                         &p.coefficients,          &p.coefficientSe,  &p.coefficientT, &p.coefficientP,
                         &p.rowValues,             &p.columnSums,     &p.pairSe[0],    &p.pairSe[1],
                         &p.pairSe[2]};
    for (double** a : arrays)
        if (*a != nullptr) FreeRealArray(a);
    std::free(p.columnLabels);
    p.columnLabels = nullptr;
    // The cells are the record's; the levels of the factors are the list's.
    FreeFactorLevels(p.levels[2], p.levelCount[2]);
    p.levels[0] = p.levels[1] = nullptr;
    FreeFactorList(p.factorList);
    if (p.withinCovariateInverse != nullptr) FreeMatrixValue(&p.withinCovariateInverse);
}

void FreeGeneralLinearModelRecords(GeneralLinearModelParameters* p)
{
    if (p == nullptr) return;
    FreeGeneralLinearModelArrays(*p);
    CloseColumnStore();
    std::free(p);
}
