#include "app/procedures/regression/factor_list.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/procedures/common/factor_groups.h"
#include "app/statsupport/real_arrays.h"
#include "app/worksheet/worksheet_store.h"
#include "support/memory.h"

namespace {

uint32_t g_failAllocation = 0;

bool AllocationFaultStrikes()
{
    if (g_failAllocation == 0) return false;
    return --g_failAllocation == 0;
}

template <typename T>
T* AllocateZeroed(T*& block, int32_t size)
{
    if (AllocationFaultStrikes()) {
        block = nullptr;
        return nullptr;
    }
    if (Allocate(block, size) != nullptr) std::memset(block, 0, static_cast<size_t>(size));
    return block;
}

// The array grows by doubling, so that many levels cost a linear number of
// copies. A failed growth gives the old array back (the allocator's rule),
// so the levels so far are lost with it: the count goes to 0 and the list
// stays releasable.
bool GrowLevels(FactorNode& node)
{
    if (node.levelCount < node.levelCapacity) return true;
    const int64_t capacity = node.levelCapacity == 0 ? 8 : int64_t{node.levelCapacity} * 2;
    const int64_t bytes = capacity * int64_t{sizeof(FactorLevel)};
    if (bytes > INT32_MAX || AllocationFaultStrikes()) {
        Deallocate(node.levels);
    } else {
        Reallocate(node.levels, static_cast<int32_t>(bytes));
    }
    if (node.levels == nullptr) {
        node.levelCount = 0;
        node.levelCapacity = 0;
        return false;
    }
    node.levelCapacity = static_cast<int32_t>(capacity);
    return true;
}

// What one categorical node needs during the pass: the index of the levels
// met so far, and their upper-cased texts, which the index points into
// (a deque keeps its elements where they are).
struct LevelIndex {
    FactorGroupIndex index;
    std::deque<std::u16string> keys;
};

// The level of the node's current row, made when new; -1 when memory ran
// out, -2 when the user stopped the walk of the labels.
int32_t FindOrAddLevel(FactorNode& node, LevelIndex& found)
{
    std::u16string key;
    if (node.isNumber) {
        if (const int32_t level = found.index.FindNumber(node.value); level >= 0) return level;
    } else {
        WCHAR upper[kNameCapacity];
        CopyString(WideSpan(upper, kNameCapacity), WideView(node.text));
        UpperString(WideSpan(upper, kNameCapacity));
        key = upper;
        const int32_t level = found.index.FindText(key);
        if (level >= 0 || level == -2) return level;
    }
    if (!GrowLevels(node)) return -1;
    const int32_t level = node.levelCount++;
    FactorLevel& l = node.levels[level];
    std::memset(&l, 0, sizeof l);
    l.isNumber = node.isNumber;
    l.value = node.isNumber ? node.value : 0.0;
    if (!node.isNumber) CopyString(WideSpan(l.text, kNameCapacity), WideView(node.text));
    if (node.isNumber) {
        found.index.AddNumber(node.value, level);
    } else {
        found.keys.push_back(std::move(key));
        found.index.AddText(found.keys.back().c_str(), level);
    }
    return level;
}

// The compiled expressions of one pass, each read a block of rows at a time.
struct Pass {
    std::unique_ptr<FactorExpression> criterion = std::make_unique<FactorExpression>();
    std::vector<std::unique_ptr<FactorExpression>> nodes;
    std::vector<FactorNode*> list;
    std::vector<std::unique_ptr<LevelIndex>> indexes;  // per node; none for the other kinds
};

// Whether every node evaluates for row i of the block; each node keeps its
// value or text.
bool EvaluateRow(Pass& pass, const ValueCodingTable* codes, uint32_t i, int32_t row)
{
    for (size_t k = 0; k < pass.list.size(); ++k) {
        FactorNode& node = *pass.list[k];
        if (node.kind == FactorKind::kCoded) {
            int32_t code = 0;
            if (!EvaluateCodedValue(codes, row, node.codeInfo, node.code, kFormulaCodeCapacity, code)) return false;
            continue;
        }
        node.text[0] = 0;
        node.isNumber = pass.nodes[k]->rows.Number(i, node.value, WideSpan(node.text, kNameCapacity));
        if (node.isNumber) continue;
        node.text[kNameLength] = 0;
        if (node.kind != FactorKind::kCategorical || node.text[0] == 0) return false;
    }
    return true;
}

enum class PassEnd { kDone, kStopped, kNoMemory };

PassEnd ReadRows(Pass& pass, const ValueCodingTable* codes)
{
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        pass.criterion->rows.Read(first, count);
        for (auto& e : pass.nodes) e->rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return PassEnd::kStopped;
            if (!pass.criterion->rows.Condition(i)) continue;
            if (!EvaluateRow(pass, codes, i, first + static_cast<int32_t>(i))) continue;
            for (size_t k = 0; k < pass.list.size(); ++k) {
                FactorNode& node = *pass.list[k];
                if (node.kind != FactorKind::kCategorical) continue;
                const int32_t level = FindOrAddLevel(node, *pass.indexes[k]);
                if (level == -2) return PassEnd::kStopped;
                if (level < 0) return PassEnd::kNoMemory;
                ++node.levels[level].count;
            }
        }
    }
    return PassEnd::kDone;
}

// The sort runs over an order of the levels, not the levels themselves: the
// exchanges are those a sort of the records would make, at the cost of two
// integers each instead of two whole levels; the comparisons read the
// numbers from an array of their own, which stays in the cache.
struct LevelSort {
    const FactorLevel* levels;
    std::vector<int32_t> order;  // element k: the level in place k + 1
    std::vector<double> values;
    std::vector<uint8_t> isNumber;
};

bool LevelBefore(const LevelSort& sort, int32_t a, int32_t b)
{
    const bool aNumber = sort.isNumber[static_cast<size_t>(a)] != 0;
    const bool bNumber = sort.isNumber[static_cast<size_t>(b)] != 0;
    if (aNumber && bNumber) return sort.values[static_cast<size_t>(a)] < sort.values[static_cast<size_t>(b)];
    if (aNumber != bNumber) return aNumber;
    return CompareStringsNoCase(WideView(sort.levels[a].text), WideView(sort.levels[b].text)) == kCompareLess;
}

// Sorts the node's levels and marks the reference.
PassEnd SortLevels(FactorNode& node, bool referenceIsFirst)
{
    const int32_t n = node.levelCount;
    LevelSort sort{node.levels, std::vector<int32_t>(static_cast<size_t>(n)), std::vector<double>(static_cast<size_t>(n)),
                   std::vector<uint8_t>(static_cast<size_t>(n))};
    for (int32_t k = 0; k < n; ++k) {
        sort.order[static_cast<size_t>(k)] = k;
        sort.values[static_cast<size_t>(k)] = node.levels[k].value;
        sort.isNumber[static_cast<size_t>(k)] = node.levels[k].isNumber;
    }
    if (!HeapSortIndexed(static_cast<uint32_t>(n), CompareFactorLevels, SwapFactorLevels, &sort))
        return PassEnd::kStopped;
    // Each level moves to its place along the cycles of the order, one
    // level held aside at a time: no second array of levels.
    FactorLevel* levels = node.levels;
    std::vector<uint8_t> placed(static_cast<size_t>(n), 0);
    for (int32_t start = 0; start < n; ++start) {
        if (placed[static_cast<size_t>(start)]) continue;
        const FactorLevel held = levels[start];
        int32_t k = start;
        for (;;) {
            placed[static_cast<size_t>(k)] = 1;
            const int32_t from = sort.order[static_cast<size_t>(k)];
            if (from == start) break;
            levels[k] = levels[from];
            k = from;
        }
        levels[k] = held;
    }
    FactorLevel* sorted = levels;

    int32_t reference = 0;
    if (!referenceIsFirst) {
        for (int32_t k = 1; k < n; ++k)
            if (sorted[k].count > sorted[reference].count) reference = k;
        // Ties go to the last level when it is among them.
        if (sorted[n - 1].count == sorted[reference].count) reference = n - 1;
    }
    for (int32_t k = 0; k < n; ++k) sorted[k].isReference = k == reference;
    return PassEnd::kDone;
}

bool Answer(PassEnd end)
{
    if (end == PassEnd::kNoMemory) ShowOutOfMemoryError(LongOperationWindow);
    return end == PassEnd::kDone;
}

bool HasQuote(WideView text, char16_t quote)
{
    for (uint32_t i = 0, n = text.length(); i < n; ++i)
        if (text.at(i) == quote) return true;
    return false;
}

// text in the quote character that does not occur in it: "text" or
// 'text'; false when it holds both.
bool Quoted(WideView text, std::u16string& out)
{
    const bool doubleQuote = HasQuote(text, u'"');
    if (doubleQuote && HasQuote(text, u'\'')) return false;
    const char16_t quote = doubleQuote ? u'\'' : u'"';
    out.assign(1, quote);
    out.append(text.view());
    out.push_back(quote);
    return true;
}

void WriteLevelTexts(const FactorNode& node, FactorLevel& level)
{
    const WideView name(node.name);
    std::u16string value;
    level.matchByValue = 0;
    level.formula[0] = 0;
    std::u16string formula = u"(" + std::u16string(name.view()) + u")=";
    if (level.isNumber) {
        FormatReal(2, level.value, 10, WideSpan(level.text, kNameCapacity));
        TrimTrailingZeros(WideSpan(level.text, kNameCapacity));
        value = level.text;
        WCHAR exact[64];
        FormatRealRoundTrip(level.value, WideSpan(exact, 64));
        formula += exact;
    } else {
        std::u16string quoted;
        if (Quoted(WideView(level.text), quoted)) {
            formula += quoted;
        } else {
            formula.clear();
        }
        // The label quotes as the formula would: single quotes only when
        // the text holds a double quote.
        value = HasQuote(WideView(level.text), u'"') ? u"'" + std::u16string(level.text) + u"'"
                                                     : u"\"" + std::u16string(level.text) + u"\"";
    }
    ConcatStrings(WideSpan(level.label, kNameCapacity), WideView(std::u16string(name.view()) + u"="),
                  WideView(value));
    if (formula.empty() || formula.size() > kFormulaTextMax) {
        level.matchByValue = 1;
    } else {
        CopyString(WideSpan(level.formula, kNameCapacity), WideView(formula));
    }
}

} // namespace

void FailFactorListAllocation(uint32_t nth) { g_failAllocation = nth; }

void InitFactorList(CategoricalFactorList& head) { head = nullptr; }

bool AddFactor(CategoricalFactorList& head, WideView name, FactorKind kind)
{
    if (name.length() == 0 || name.at(0) == 0) return true;
    FactorNode* node = nullptr;
    if (AllocateZeroed(node, static_cast<int32_t>(sizeof(FactorNode))) == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    CopyString(WideSpan(node->name, kNameCapacity), name);
    node->kind = kind;
    node->next = head;
    head = node;
    return true;
}

bool CompareFactorLevels(void* context, uint32_t i, uint32_t j)
{
    const auto& sort = *static_cast<const LevelSort*>(context);
    return LevelBefore(sort, sort.order[i - 1], sort.order[j - 1]);
}

void SwapFactorLevels(void* context, uint32_t i, uint32_t j)
{
    auto& sort = *static_cast<LevelSort*>(context);
    std::swap(sort.order[i - 1], sort.order[j - 1]);
}

bool ReadFactorLevels(const ValueCodingTable* codes, bool referenceIsFirst, CategoricalFactorList head,
                      WideView criterion)
{
    Pass pass;
    bool anyCategorical = false;
    for (FactorNode* node = head; node != nullptr; node = node->next) {
        anyCategorical = anyCategorical || node->kind == FactorKind::kCategorical;
        pass.list.push_back(node);
    }
    if (!anyCategorical) return true;

    // A text that does not compile fails every row, which is how the
    // procedures learn of it (no usable case).
    CompileFactorExpression(criterion, *pass.criterion);
    for (FactorNode* node : pass.list) {
        auto e = std::make_unique<FactorExpression>();
        CompileFactorExpression(WideView(node->name), *e);
        std::memcpy(node->code, e->code, sizeof node->code);
        node->codeInfo = e->length;
        pass.nodes.push_back(std::move(e));
        pass.indexes.push_back(node->kind == FactorKind::kCategorical ? std::make_unique<LevelIndex>() : nullptr);
    }

    if (PassEnd end = ReadRows(pass, codes); end != PassEnd::kDone) return Answer(end);
    for (FactorNode* node : pass.list) {
        if (node->kind != FactorKind::kCategorical || node->levelCount == 0) continue;
        if (PassEnd end = SortLevels(*node, referenceIsFirst); end != PassEnd::kDone) return Answer(end);
    }
    return true;
}

bool LevelMatches(const FactorLevel& level, bool isNumber, double value, WideView text)
{
    if (level.isNumber) return isNumber && value == level.value;
    return !isNumber && StringsEqualNoCase(text, WideView(level.text));
}

void GetFactorLevels(CategoricalFactorList head, WideView name, FactorLevel*& levels, int32_t& count)
{
    levels = nullptr;
    count = 0;
    for (FactorNode* node = head; node != nullptr; node = node->next) {
        if (!(WideView(node->name).view() == name.view())) continue;
        FactorLevel* l = node->levels;
        for (int32_t k = 0; k < node->levelCount; ++k) {
            WriteLevelTexts(*node, l[k]);
            // The formula language's = holds within a few units in the last
            // place: a number that close to its neighbour level would find
            // the neighbour's rows too (the levels are sorted, so only
            // neighbours can be that close).
            const bool closeBefore = k > 0 && l[k - 1].isNumber && IsAlmostEqual(l[k - 1].value, l[k].value);
            const bool closeAfter = k + 1 < node->levelCount && l[k + 1].isNumber && IsAlmostEqual(l[k + 1].value, l[k].value);
            if (l[k].isNumber && (closeBefore || closeAfter)) {
                l[k].matchByValue = 1;
                l[k].formula[0] = 0;
            }
        }
        levels = node->levels;
        count = node->levelCount;
        return;
    }
}

void FreeFactorLevels(FactorLevel*& levels, int32_t count)
{
    if (levels == nullptr) return;
    for (int32_t k = 0; k < count; ++k)
        if (levels[k].userArray != nullptr) FreeRealArray(&levels[k].userArray);
    Deallocate(levels);
}

void FreeFactorList(CategoricalFactorList& head)
{
    while (head != nullptr) {
        FactorNode* next = head->next;
        FreeFactorLevels(head->levels, head->levelCount);
        Deallocate(head);
        head = next;
    }
}
