// The case-control matching tool's settings that belong to the document:
// made with their defaults when the tool first opens (or when a document
// file brings them), saved and read with the document, discarded with the
// worksheet.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/formula/formula_evaluation.h"

#include <cstdint>

// One matching variable: empty when the slot is unused; the tolerance is
// the largest double while unset; exact makes the values match equal.
struct MatchingCriterion
{
    WCHAR variable[kNameCapacity];
    double tolerance;
    uint8_t exact;
};

constexpr int32_t kMatchingCriteria = 4;
constexpr int32_t kDefaultMatchingPasses = 100;

struct MatchingSettings
{
    WCHAR statusVariable[kNameCapacity];
    WCHAR caseIdentification[kNameCapacity];
    WCHAR filter[kNameCapacity];
    int32_t passes;
    // 0 takes a fresh seed for every run.
    int32_t seed;
    MatchingCriterion criteria[kMatchingCriteria];
    // Turns the status variable's value into 1 (case) or 0 (control).
    ValueCodingTable statusCoding;
};

// The document's settings; nil while it has none.
MatchingSettings* CaseControlMatchingSettings();
// The document's settings, made with their defaults when it has none, or
// set back to the defaults; nil when no memory could be had.
MatchingSettings* ResetCaseControlMatchingSettings();
// The defaults: every text empty, tolerances unset, 100 passes, seed 0.
void SetDefaultMatchingSettings(MatchingSettings& settings);
void FreeCaseControlMatchingSettings();
