#include "app/worksheet/case_control_matching.h"

#include "app/base/long_operation.h"
#include "app/base/memory_fill.h"
#include "app/base/messages.h"
#include "app/base/sorting.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/random_numbers.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/matching_dialog.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "support/memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kLargestDouble = std::numeric_limits<double>::max();
// The last progress stays visible this long before page 3 replaces it.
constexpr uint32_t kLastProgressPause = 200;

int32_t FailingArray = 0;
uint32_t ProgressPause = kLastProgressPause;
bool KeyIndexInUse = true;

// The compiled expressions of one reading.
struct CompiledExpressions
{
    uint8_t variable[kMatchingCriteria][kFormulaCodeCapacity];
    uint16_t variableLength[kMatchingCriteria];
    uint8_t filter[kFormulaCodeCapacity];
    uint16_t filterLength;
    uint8_t status[kFormulaCodeCapacity];
    uint16_t statusLength;
};
CompiledExpressions Compiled;

// Each distinct text of an exact criterion, numbered from 1 in order of
// appearance. The number is stored as a quiet NaN whose payload carries it,
// so no number a formula gives (a NaN is no number there) equals a text.
std::unordered_map<std::u16string, uint32_t> TextIds[kMatchingCriteria];
constexpr uint64_t kTextIdBits = 0x7FFC000000000000ull;

double TextIdValue(int32_t criterion, WideView text)
{
    auto& ids = TextIds[criterion];
    auto [at, added] = ids.try_emplace(std::u16string(text.data(), text.length()),
                                       static_cast<uint32_t>(ids.size() + 1));
    const uint64_t bits = kTextIdBits | at->second;
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool SameValue(double a, double b)
{
    if (a == b) return true;
    uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y && (x & kTextIdBits) == kTextIdBits;
}

// The arrays the swap of the pass sort moves along.
struct SortArrays
{
    double* vectors[kMatchingKeyVector + 1];
    uint8_t* groups;
    int32_t* rows;
};

SortArrays WorkArrays()
{
    const DataToolStatistics& statistics = DataToolStatisticsRecord();
    SortArrays a{};
    for (int32_t k = 1; k <= kMatchingKeyVector; ++k)
        a.vectors[k] = statistics.GetWorkVector(k);
    a.groups = statistics.GetWorkGroupBytes();
    a.rows = statistics.GetWorkRowNumbers();
    return a;
}

template <typename T>
bool AllocateArray(T*& array, int32_t count, int32_t which)
{
    if (FailingArray == which) return false;
    return Allocate(array, static_cast<int32_t>(sizeof(T)) * count) != nullptr;
}

void FreeArrays(MatchingState& state)
{
    if (state.bestPartners) Deallocate(state.bestPartners);
    if (state.currentPartners) Deallocate(state.currentPartners);
    if (state.bestGroups) Deallocate(state.bestGroups);
    if (state.usedFlags) Deallocate(state.usedFlags);
    state.arrayCount = 0;
}

bool AllocateArrays(MatchingState& state, int32_t count)
{
    FreeArrays(state);
    if (!AllocateArray(state.bestPartners, count, 1) ||
        !AllocateArray(state.currentPartners, count, 2) ||
        !AllocateArray(state.bestGroups, count, 3) || !AllocateArray(state.usedFlags, count, 4)) {
        FreeArrays(state);
        return false;
    }
    std::memset(state.bestPartners, 0, sizeof(int32_t) * count);
    std::memset(state.currentPartners, 0, sizeof(int32_t) * count);
    std::memset(state.bestGroups, 0, count);
    std::memset(state.usedFlags, 0, count);
    state.arrayCount = count;
    return true;
}

bool Compile(WideView text, uint8_t* code, uint16_t& length)
{
    length = 0;
    if (text.length() == 0) return true;
    return CompileFormula(0, -1, -1, text, code, kFormulaCodeCapacity, length);
}

// One row's value of matching variable k; false when the row is skipped.
bool ReadCriterionValue(const MatchingSettings& settings, int32_t k, int32_t row, double& value)
{
    WCHAR text[kNameCapacity] = {};
    if (EvaluateNumber(row, Compiled.variableLength[k], Compiled.variable[k], kFormulaCodeCapacity,
                       value, WideSpan(text, kNameCapacity)))
        return true;
    if (text[0] == 0 || !settings.criteria[k].exact) return false;
    value = TextIdValue(k, WideView(text));
    return true;
}

// Whether control j fits case i on the tolerance criteria (the exact ones
// checked by the caller), and the candidate's distance and differences.
bool FitsTolerances(const MatchingState& state, const SortArrays& a, int32_t i, int32_t j,
                    double& candidate, double (&d)[kMatchingCriteria])
{
    candidate = 0.0;
    for (int32_t k = 0; k < state.criteriaUsed; ++k) {
        d[k] = 0.0;
        if (state.exact[k]) continue;
        d[k] = a.vectors[k + 1][j] - a.vectors[k + 1][i];
        if (!(std::fabs(d[k]) <= state.tolerance[k])) return false;
        candidate += std::fabs(d[k]) / state.deviation[k];
    }
    return true;
}

bool FitsExact(const MatchingState& state, const SortArrays& a, int32_t i, int32_t j)
{
    for (int32_t k = 0; k < state.criteriaUsed; ++k)
        if (state.exact[k] && !SameValue(a.vectors[k + 1][i], a.vectors[k + 1][j])) return false;
    return true;
}

struct PassTotals
{
    double differences[kMatchingCriteria] = {};
    double squares[kMatchingCriteria] = {};
    double distance = 0.0;
    int32_t pairs = 0;
};

void TakePair(MatchingState& state, int32_t i, int32_t j, double candidate,
              const double (&d)[kMatchingCriteria], PassTotals& totals)
{
    state.usedFlags[j] = 1;
    totals.distance += candidate;
    for (int32_t k = 0; k < state.criteriaUsed; ++k) {
        totals.differences[k] += d[k];
        totals.squares[k] += d[k] * d[k];
    }
    ++totals.pairs;
    state.currentPartners[i] = j;
    state.currentPartners[j] = i;
}

// The plain rule: each case in order scans every position in order for the
// first free control that fits.
void FormPairsByScan(MatchingState& state, const SortArrays& a, int32_t n, PassTotals& totals)
{
    double d[kMatchingCriteria];
    for (int32_t i = 1; i <= n; ++i) {
        if (a.groups[i] != 1) continue;
        for (int32_t j = 1; j <= n; ++j) {
            if (a.groups[j] != 0 || state.usedFlags[j]) continue;
            double candidate = 0.0;
            if (!FitsExact(state, a, i, j) || !FitsTolerances(state, a, i, j, candidate, d))
                continue;
            TakePair(state, i, j, candidate, d, totals);
            break;
        }
    }
}

// The exact values of a position as bits, so that equal keys sort
// together; 0 and -0 are one value.
struct ExactKey
{
    uint64_t bits[kMatchingCriteria];
    bool operator<(const ExactKey& o) const
    {
        return std::lexicographical_compare(bits, bits + kMatchingCriteria, o.bits,
                                            o.bits + kMatchingCriteria);
    }
    bool operator==(const ExactKey& o) const
    {
        return std::equal(bits, bits + kMatchingCriteria, o.bits);
    }
};

ExactKey KeyOf(const MatchingState& state, const SortArrays& a, int32_t i)
{
    ExactKey key{};
    for (int32_t k = 0; k < state.criteriaUsed; ++k) {
        if (!state.exact[k]) continue;
        double v = a.vectors[k + 1][i];
        if (v == 0.0) v = 0.0;
        std::memcpy(&key.bits[k], &v, sizeof v);
    }
    return key;
}

// The same pairs as the scan, faster: the controls are grouped by their
// exact values, each group in position order, so a case scans only the
// controls that agree with it exactly, in the order the scan meets them.
void FormPairsByKey(MatchingState& state, const SortArrays& a, int32_t n, PassTotals& totals)
{
    struct Entry
    {
        ExactKey key;
        int32_t position;
    };
    std::vector<Entry> controls;
    controls.reserve(static_cast<size_t>(n));
    for (int32_t j = 1; j <= n; ++j)
        if (a.groups[j] == 0) controls.push_back({KeyOf(state, a, j), j});
    std::stable_sort(controls.begin(), controls.end(),
                     [](const Entry& x, const Entry& y) { return x.key < y.key; });
    // Per group, the first entry that may still be free.
    std::vector<uint32_t> firstFree(controls.size());
    for (size_t e = 0; e < controls.size(); ++e)
        firstFree[e] = static_cast<uint32_t>(e);
    double d[kMatchingCriteria];
    for (int32_t i = 1; i <= n; ++i) {
        if (a.groups[i] != 1) continue;
        const Entry probe{KeyOf(state, a, i), 0};
        auto range = std::equal_range(controls.begin(), controls.end(), probe,
                                      [](const Entry& x, const Entry& y) { return x.key < y.key; });
        if (range.first == range.second) continue;
        const size_t begin = static_cast<size_t>(range.first - controls.begin());
        const size_t end = static_cast<size_t>(range.second - controls.begin());
        size_t e = firstFree[begin];
        while (e < end && state.usedFlags[controls[e].position])
            ++e;
        firstFree[begin] = static_cast<uint32_t>(e);
        for (; e < end; ++e) {
            const int32_t j = controls[e].position;
            if (state.usedFlags[j]) continue;
            double candidate = 0.0;
            if (!FitsTolerances(state, a, i, j, candidate, d)) continue;
            TakePair(state, i, j, candidate, d, totals);
            break;
        }
    }
}

void FormPairs(MatchingState& state, const SortArrays& a, int32_t n, PassTotals& totals)
{
    bool anyExact = false;
    for (int32_t k = 0; k < state.criteriaUsed; ++k)
        anyExact = anyExact || state.exact[k];
    if (anyExact && KeyIndexInUse)
        FormPairsByKey(state, a, n, totals);
    else
        FormPairsByScan(state, a, n, totals);
}

} // namespace

void FailMatchingArrayAllocation(int32_t nth)
{
    FailingArray = nth;
}
void SetMatchingProgressPause(uint32_t milliseconds)
{
    ProgressPause = milliseconds;
}
void UseMatchingKeyIndex(bool use)
{
    KeyIndexInUse = use;
}

MatchingState* CreateMatchingState()
{
    MatchingState* state = nullptr;
    if (!Allocate(state, static_cast<int32_t>(sizeof(MatchingState)))) return nullptr;
    std::memset(static_cast<void*>(state), 0, sizeof(MatchingState));
    return state;
}

void FreeMatchingRecords(MatchingState*& state)
{
    if (!state) return;
    FreeArrays(*state);
    Deallocate(state);
}

void CompactMatchingCriteria(MatchingSettings& settings)
{
    MatchingCriterion* c = settings.criteria;
    for (int32_t i = 0; i < kMatchingCriteria - 1; ++i) {
        if (c[i].variable[0] != 0) continue;
        int32_t j = i + 1;
        while (j < kMatchingCriteria - 1 && c[j].variable[0] == 0)
            ++j;
        c[i] = c[j];
        c[j].variable[0] = 0;
    }
}

bool IsMatchingKeyGreater(void* context, uint32_t a, uint32_t b)
{
    const double* key = static_cast<const SortArrays*>(context)->vectors[kMatchingKeyVector];
    return key[a] > key[b];
}

void SwapMatchingRows(void* context, uint32_t a, uint32_t b)
{
    SortArrays& arrays = *static_cast<SortArrays*>(context);
    for (int32_t k = 1; k <= kMatchingKeyVector; ++k)
        std::swap(arrays.vectors[k][a], arrays.vectors[k][b]);
    std::swap(arrays.groups[a], arrays.groups[b]);
    std::swap(arrays.rows[a], arrays.rows[b]);
}

bool ReadMatchingRows(MatchingState& state, MatchingSettings& settings)
{
    CompactMatchingCriteria(settings);
    state.criteriaUsed = 0;
    for (const MatchingCriterion& c : settings.criteria)
        if (c.variable[0] != 0) ++state.criteriaUsed;
    state.accepted = state.cases = state.controls = 0;
    if (state.criteriaUsed == 0) {
        state.failed = 1;
        return true;
    }
    // Page 1 checked every expression, so only a sheet changed since can
    // make one fail here; its code then is its literal text and reads no
    // number, which skips every row.
    for (int32_t k = 0; k < state.criteriaUsed; ++k) {
        Compile(WideView(settings.criteria[k].variable), Compiled.variable[k],
                Compiled.variableLength[k]);
        TextIds[k].clear();
        state.exact[k] = settings.criteria[k].exact;
        state.tolerance[k] = settings.criteria[k].tolerance;
    }
    Compile(WideView(settings.filter), Compiled.filter, Compiled.filterLength);
    Compile(WideView(settings.statusVariable), Compiled.status, Compiled.statusLength);

    const SortArrays a = WorkArrays();
    double sums[kMatchingCriteria] = {};
    double values[kMatchingCriteria] = {};
    for (int32_t row = 1; row <= LastUsedRow; ++row) {
        if (PollThrottleStep()) return false;
        if (Compiled.filterLength != 0 &&
            !EvaluateCondition(row, Compiled.filterLength, Compiled.filter, kFormulaCodeCapacity))
            continue;
        int32_t code = -1;
        if (!EvaluateCodedValue(&settings.statusCoding, row, Compiled.statusLength, Compiled.status,
                                kFormulaCodeCapacity, code))
            continue;
        // A code other than case or control takes no part in the passes;
        // skipping it keeps the counts in line with what they pair.
        if (code != 0 && code != 1) continue;
        bool accepted = true;
        for (int32_t k = 0; k < state.criteriaUsed && accepted; ++k)
            accepted = ReadCriterionValue(settings, k, row, values[k]);
        if (!accepted) continue;
        const int32_t n = ++state.accepted;
        if (code == 1)
            ++state.cases;
        else
            ++state.controls;
        a.groups[n] = static_cast<uint8_t>(code);
        a.rows[n] = row;
        for (int32_t k = 0; k < state.criteriaUsed; ++k) {
            a.vectors[k + 1][n] = values[k];
            if (!state.exact[k]) sums[k] += values[k];
        }
    }
    const int32_t n = state.accepted;
    if (n < 2 || state.cases < 2 || state.controls < 2) {
        state.failed = 1;
        return true;
    }
    for (int32_t k = 0; k < state.criteriaUsed; ++k) {
        if (state.exact[k]) {
            state.mean[k] = 0.0;
            state.deviation[k] = 1.0;
            continue;
        }
        const double mean = sums[k] / n;
        double ss = 0.0;
        for (int32_t i = 1; i <= n; ++i)
            ss += (mean - a.vectors[k + 1][i]) * (mean - a.vectors[k + 1][i]);
        state.mean[k] = mean;
        if (ss == 0.0) {
            state.deviation[k] = kLargestDouble;
            state.failed = 1;
        } else {
            state.deviation[k] = CheckedSqrt(ss / (n - 1));
        }
    }
    return true;
}

bool MatchCasesToControls(MatchingState& state, MatchingSettings& settings)
{
    if (settings.passes < 1) settings.passes = 1;
    const int32_t n = state.accepted;
    if (!AllocateArrays(state, n + 1)) {
        ShowOutOfMemoryError(state.dialog);
        return false;
    }
    const DataToolStatistics& statistics = DataToolStatisticsRecord();
    statistics.SaveRowNumbers(n);
    SortArrays a = WorkArrays();
    state.pairs = 0;
    state.bestPass = 0;
    state.bestDistance = kLargestDouble;
    for (int32_t pass = 1; pass <= settings.passes; ++pass) {
        if (PollThrottleStep()) return false;
        if (PollCancel(state.dialog)) return false;
        double* key = a.vectors[kMatchingKeyVector];
        if (pass == 1 && state.criteriaUsed == 1) {
            for (int32_t i = 1; i <= n; ++i)
                key[i] = a.vectors[1][i];
        } else {
            for (int32_t i = 1; i <= n; ++i)
                key[i] = RandomUniform();
        }
        if (!HeapSortIndexed(static_cast<uint32_t>(n), IsMatchingKeyGreater, SwapMatchingRows, &a))
            return false;
        std::memset(state.usedFlags, 0, n + 1);
        std::memset(state.currentPartners, 0, sizeof(int32_t) * (n + 1));
        PassTotals totals;
        FormPairs(state, a, n, totals);
        const int32_t pairs = totals.pairs;
        const double distance = totals.distance;
        if (pairs > state.pairs || (pairs == state.pairs && distance < state.bestDistance)) {
            std::memcpy(state.bestPartners, state.currentPartners, sizeof(int32_t) * (n + 1));
            std::memcpy(state.bestGroups, a.groups, n + 1);
            statistics.SaveRowNumbers(n);
            state.pairs = pairs;
            state.bestPass = pass;
            state.bestDistance = distance;
            for (int32_t k = 0; k < kMatchingCriteria; ++k) {
                state.differenceSum[k] = totals.differences[k];
                state.squareSum[k] = totals.squares[k];
            }
        }
        ShowMatchingProgress(state, pass, state.pairs, state.bestPass);
    }
    if (state.pairs > 0) statistics.RestoreRowNumbers(n);
    BusyWait(ProgressPause);
    return true;
}

bool RunMatching(MatchingState& state, MatchingSettings& settings)
{
    BeginLongOperation(-1, true);
    bool finished = true;
    if (ReadMatchingRows(state, settings) && !state.failed) {
        SeedRandom(static_cast<uint32_t>(settings.seed));
        finished = MatchCasesToControls(state, settings);
    }
    EndLongOperation();
    return finished;
}

bool RunCaseControlMatching()
{
    if (!DataToolStatisticsReady(kNeedRead | kNeedRowCopy | kNeedGroupBytes,
                                 IDS_TITLE_TOOLS_CASE_CONTROL_MATCHING))
        return false;
    MatchingState* state = CreateMatchingState();
    if (!state) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    MatchingSettings* settings = CaseControlMatchingSettings();
    if (!settings) settings = ResetCaseControlMatchingSettings();
    if (!settings) {
        FreeMatchingRecords(state);
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    state->failed = 0;
    const bool used = RunMatchingDialog(*state, *settings);
    FreeMatchingRecords(state);
    return used;
}
