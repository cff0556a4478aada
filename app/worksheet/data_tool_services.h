// What the data tools take from the modules above the worksheet: the
// statistics support (work vectors, the reader of a variable under a
// filter, sorts, percentiles and the Box-Cox estimate) and the document
// and frame (the procedure options' section, the variables' labels, the
// expression check). The program's wiring fills both
// records at start-up; tests fill them with doubles.
//
// An unset statistics entry is a service not there: the tool that needs it
// shows the notice of a command not built (box 29001) before its dialog
// opens and records nothing. An unset host entry does the harmless thing
// written beside it.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

struct DataToolOptions;

// The work vector the tools read into, and a second one for their pairs.
constexpr int32_t kToolValueVector = 1;
constexpr int32_t kToolSecondVector = 2;

struct DataToolStatistics {
    // Every row 1..LastUsedRow that passes the criterion and whose variable
    // gives a number, in row order, into elements 1..count of the vector,
    // each element's row in the work row numbers; the variable and the
    // criterion go into the variables and filters lists. False when the
    // user stopped the read (count then tells how far it got).
    bool (*ReadVariableByGroups)(WideView variable, WideView criterion, int32_t vector, int32_t& count);
    // Element 0 of the vector's array; elements 1..n hold a series.
    double* (*GetWorkVector)(int32_t vector);
    // Element 0 of the work row numbers.
    int32_t* (*GetWorkRowNumbers)();
    // Sorts elements 1..n ascending, the row numbers moved along.
    bool (*SortWorkVector)(int32_t vector, int32_t n);
    // Sorts elements 1..n of a, moving those of b along; rows stay.
    bool (*SortWorkVectorPairValuesOnly)(int32_t a, int32_t b, int32_t n);
    // The p-th percentile of sorted elements 1..n.
    bool (*WorkVectorPercentile)(int32_t vector, int32_t n, double p, double& value);
    // values[1..n]; shift 0 when minimum > 1e-6, else |minimum| + 0.001.
    bool (*EstimateBoxCoxLambda)(const double* values, int32_t n, double minimum, double& lambda,
                                 double& shift);
    // Entries 0..n of the row numbers to their spare copy, and back.
    void (*SaveRowNumbers)(int32_t n);
    void (*RestoreRowNumbers)(int32_t n);
    // Element 0 of the work group bytes (the matching tool's case and
    // control codes).
    uint8_t* (*GetWorkGroupBytes)();
};
void SetDataToolStatistics(const DataToolStatistics& services);
bool IsDataToolStatisticsFilled();
const DataToolStatistics& DataToolStatisticsRecord();

// Which statistics entries a tool needs, for DataToolStatisticsReady.
enum DataToolNeed : uint32_t {
    kNeedRead = 1u << 0,       // ReadVariableByGroups, GetWorkVector, GetWorkRowNumbers
    kNeedSort = 1u << 1,       // SortWorkVector
    kNeedPairSort = 1u << 2,   // SortWorkVectorPairValuesOnly
    kNeedPercentile = 1u << 3, // WorkVectorPercentile
    kNeedBoxCox = 1u << 4,     // EstimateBoxCoxLambda
    kNeedRowCopy = 1u << 5,    // SaveRowNumbers, RestoreRowNumbers
    kNeedGroupBytes = 1u << 6, // GetWorkGroupBytes
};
// True when every entry of the needs is lent; otherwise the notice of a
// command not built with the title string, and false.
bool DataToolStatisticsReady(uint32_t needs, uint32_t titleStringId);

struct DataToolHosts {
    // The procedure options' section to the record and back. Unset: the
    // record stays as it is.
    void (*LoadOptions)(DataToolOptions& options);
    void (*StoreOptions)(const DataToolOptions& options);
    // The label of a variable of that name (kind 1), or the name itself.
    // Unset: the name.
    void (*GetVariableLabel)(WideView name, WideSpan label);
    // Checks an expression field (kind 1 variable, 2 filter) and takes its
    // trimmed text; false after its alert or problem dialog. Unset: the
    // field's text, trimmed, must not be empty when allowEmpty is false
    // (alert string), and is taken as it is.
    bool (*ValidateExpressionField)(HWND dialog, int32_t kind, int32_t controlId, bool allowEmpty,
                                    int32_t alertStringId, WideSpan text);
    // The variable and filter combos of the procedure dialogs: tied to a
    // list kind (1 variables, 2 filters) and filled with its names, and
    // refilled under the typed pattern when one drops down. Unset: the text
    // is limited and set, and the lists stay empty.
    void (*InitVariableCombo)(HWND dialog, int32_t kind, int32_t controlId, WideView text);
    void (*RefreshVariableCombo)(HWND dialog, int32_t controlId);
};
void SetDataToolHosts(const DataToolHosts& hosts);
bool IsDataToolHostsFilled();
const DataToolHosts& DataToolHostsRecord();
