// The worksheet store's memory as kinds of call for the shared fault loop
// (common/fault_loop.h): the allocations of its tables, page tables,
// pages, slot blocks and change sets, and those of its cell nodes.
#pragma once

#include "app/worksheet/cell_heap.h"
#include "app/worksheet/worksheet_store.h"
#include "common/fault_loop.h"

namespace worksheet_test {

inline const qvtest::FaultPoint kStoreMemory = {
    "store allocation", [](uint32_t nth) { FailWorksheetTableAllocation(nth); },
    [] { return FailWorksheetTableAllocation(0) == 0; }};
inline const qvtest::FaultPoint kNodeMemory = {
    "cell node", [](uint32_t nth) { FailCellHeapAllocation(nth); },
    [] { return FailCellHeapAllocation(0) == 0; }};
inline const qvtest::FaultPoint kStoreFaults[] = {kStoreMemory, kNodeMemory};

} // namespace worksheet_test
