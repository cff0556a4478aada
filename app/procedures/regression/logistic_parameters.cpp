/*
 * Creates, resizes and releases the parameter record of a regression run. The record starts
 * zeroed, its arrays are attached later, and release goes through the arrays before the record
 * that holds their pointers.
 */
#include "app/procedures/regression/logistic_parameters.h"

#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/real_arrays.h"
#include "support/memory.h"

LogisticParameters* NewLogisticParameters()
{
    LogisticParameters* params = nullptr;
    if (Allocate(params, static_cast<int32_t>(sizeof(LogisticParameters))) == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        return nullptr;
    }
    // Leaves the array pointers null, which the release code relies on when it tests plotX.
    std::memset(params, 0, sizeof *params);
    return params;
}

bool ReserveHosmerLemeshowGroups(LogisticParameters& params, int32_t count)
{
    Deallocate(params.hosmerLemeshowGroups);
    params.hosmerLemeshowGroupCapacity = 0;
    // One element more than count, as groups are numbered from 1; computed in 64 bits so a large
    // count is caught by the limit check instead of overflowing.
    const int64_t bytes = (int64_t{count} + 1) * int64_t{sizeof(HosmerLemeshowGroup)};
    if (count < 0 || bytes > INT32_MAX ||
        Allocate(params.hosmerLemeshowGroups, static_cast<int32_t>(bytes)) == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    std::memset(params.hosmerLemeshowGroups, 0, static_cast<size_t>(bytes));
    params.hosmerLemeshowGroupCapacity = count;
    return true;
}

// Frees what the record owns but not the record itself.
void FreeLogisticParameterArrays(LogisticParameters& params)
{
    Deallocate(params.caseMatrix);
    Deallocate(params.isOutcome0);
    Deallocate(params.isOutcome1);
    if (params.plotX != nullptr) FreeRealArray(&params.plotX);
    Deallocate(params.plotCount);
    Deallocate(params.columnCode);
    Deallocate(params.columnCodeInfo);
    Deallocate(params.columnValue);
    Deallocate(params.columnLabel);
    Deallocate(params.referenceLabel);
    Deallocate(params.columnSource);
    Deallocate(params.hosmerLemeshowGroups);
    params.hosmerLemeshowGroupCapacity = 0;
    FreeLogisticFit(params.currentFit);
    FreeLogisticFit(params.candidateFit);
    FreeLogisticFit(params.bestFit);
    FreeFactorList(params.factors);
}

// Takes the pointer by reference and closes the column store too, so no column can be read
// afterwards; a null record leaves the store untouched.
void FreeLogisticRegressionRecords(LogisticParameters*& params)
{
    if (params == nullptr) return;
    CloseColumnStore();
    FreeLogisticParameterArrays(*params);
    Deallocate(params);
}
