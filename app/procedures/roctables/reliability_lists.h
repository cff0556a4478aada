// What Cochran's Q test and Cronbach's alpha share: a list of 24 variable
// slots and a filter, the slots in use in their order, the saved item's
// name and the dialog of several variables.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

constexpr int32_t kReliabilitySlots = 24;

// The 0-based slots whose names are in use, in order; their number.
int32_t TakeUsedSlots(const WCHAR (*names)[kNameCapacity], int32_t (&slots)[kReliabilitySlots]);
// The labels of the used slots joined by ", ", then the filter's.
void ComposeVariableListName(const WCHAR (*names)[kNameCapacity], WideView filter, WideSpan name);
// The multi-variable dialog of the kind over the slots and the filter, with
// one real (alpha) and the first option byte; false on Cancel.
bool AskVariableList(int32_t kind, WCHAR (*names)[kNameCapacity], WCHAR (&filter)[kNameCapacity], double* real,
                     uint8_t* flag);
