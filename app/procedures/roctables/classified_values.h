// The values of a diagnostic variable in the two groups of a
// classification, as the ROC procedures read them: the rows a filter
// accepts, whose classification the coding turns into a code (1 positive,
// any other code negative; a value matching no code skips the row) and
// whose variable is a number, in row order into two work vectors
// (elements 1..count). With the log transformation each value is replaced
// by its base-10 logarithm, and the first value of 0 or below ends the
// reading.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/formula_evaluation.h"
#include "platform/types.h"

enum class ClassifiedReading : uint8_t {
    Done,
    Stopped,      // the user stopped the reading
    NotPositive,  // a value of 0 or below met the log transformation
};

struct ClassifiedValues {
    int32_t positiveCount = 0;
    int32_t negativeCount = 0;
    // The row of the value that ended a reading as NotPositive.
    int32_t invalidRow = 0;
};

// The variable and the classification are recorded as variables, a filter
// in use as a filter. A name that is empty or does not compile reads no
// row (both counts 0, Done).
ClassifiedReading ReadClassifiedValues(WideView variable, WideView classification, WideView filter,
                                       const ValueCodingTable& coding, bool logTransform, int32_t positiveVector,
                                       int32_t negativeVector, ClassifiedValues& read);

// The name of a saved analysis over such values: the variable " - " the
// classification, each by its label, and ", " the filter's label when that
// is not empty (each label falling back to the text).
void ComposeClassifiedName(WideView variable, WideView classification, WideView filter, WideSpan name);
// The same with a given text in place of the classification's label.
void ComposeVariableItemName(WideView variable, WideView part, WideView filter, WideSpan name);

// The reading step of a graph over such values: ReadClassifiedValues, and
// when a value of 0 or below met the log transformation, the invalid-row
// page naming its row under the report code and title. True when the
// reading got through.
bool ReadClassifiedValuesOrReport(WideView variable, WideView classification, WideView filter,
                                  const ValueCodingTable& coding, bool logTransform, int32_t positiveVector,
                                  int32_t negativeVector, int32_t reportId, uint32_t titleId, ClassifiedValues& read);
// The no-data page of a group with fewer than 2 cases: the first of the
// positive and negative counts below 2, under the report code and title;
// false when both groups have 2 cases or more (no page).
bool ReportShortClassifiedGroup(WideView variable, WideView classification, WideView filter, int32_t positiveCount,
                                int32_t negativeCount, int32_t reportId, uint32_t titleId);
// The parameter record of a graph window; none without one.
const void* ClassifiedWindowRecord(HWND window);
// The coding into the block of the saved item a graph window keeps, at
// the offset (nothing without an item or for a packed one).
void StoreCodingOfWindowItem(HWND window, uint32_t offset, const ValueCodingTable& coding);
// The record's own coding, or that of the window's record when none is
// given.
template <typename Record>
void StoreRecordCodingOfWindow(HWND window, uint32_t offset, const Record* record)
{
    if (!record) record = static_cast<const Record*>(ClassifiedWindowRecord(window));
    if (record) StoreCodingOfWindowItem(window, offset, record->classificationCoding);
}
