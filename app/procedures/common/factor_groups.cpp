#include "app/procedures/common/factor_groups.h"

#include <cstring>

#include <cstdlib>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/string_compare.h"
#include "app/formula/formula_compiler.h"

namespace {

// Printable ASCII alone: two such labels are equal ignoring case exactly
// when their upper-case forms are the same units. Any other label may equal
// a label of other units (a decomposed accent, a full-width letter, an
// ignorable mark), which only the collation can tell.
bool IsPlainLabel(std::u16string_view label)
{
    for (char16_t c : label)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

} // namespace

WCHAR* CopyGroupLabel(std::u16string_view text)
{
    auto* label = static_cast<WCHAR*>(std::malloc((text.size() + 1) * sizeof(WCHAR)));
    if (label == nullptr) return nullptr;
    std::memcpy(label, text.data(), text.size() * sizeof(WCHAR));
    label[text.size()] = 0;
    return label;
}

bool IsFactorTextUsed(WideView text)
{
    for (uint32_t i = 0, n = text.length(); i < n; ++i)
        if (text.at(i) != u' ') return true;
    return false;
}

bool CompileFactorExpression(WideView text, FactorExpression& e)
{
    e.length = 0;
    e.code[0] = 0;
    bool compiled = true;
    if (IsFactorTextUsed(text)) compiled = CompileFormula(0, -1, -1, text, e.code, kFormulaCodeCapacity, e.length);
    e.rows.Start(e.length, e.code, kFormulaCodeCapacity);
    return compiled;
}

size_t FactorGroupIndex::NumberSlotOf(double key) const
{
    // -0 and 0 are one key, as == says.
    if (key == 0.0) key = 0.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &key, sizeof bits);
    // A 64-bit mix (the finaliser of MurmurHash3), so that whole numbers,
    // whose low bits are all zero, spread over the slots.
    bits ^= bits >> 33;
    bits *= 0xff51afd7ed558ccdull;
    bits ^= bits >> 33;
    bits *= 0xc4ceb9fe1a85ec53ull;
    bits ^= bits >> 33;
    const size_t mask = numberSlots_.size() - 1;
    size_t slot = static_cast<size_t>(bits) & mask;
    while (numberSlots_[slot].group >= 0 && !(numberSlots_[slot].key == key)) slot = (slot + 1) & mask;
    return slot;
}

int32_t FactorGroupIndex::FindNumber(double key) const
{
    if (numberSlots_.empty()) return -1;
    return numberSlots_[NumberSlotOf(key)].group;
}

void FactorGroupIndex::AddNumber(double key, int32_t group)
{
    if ((numberCount_ + 1) * 2 > numberSlots_.size()) {
        std::vector<NumberSlot> old(numberSlots_.empty() ? 16 : numberSlots_.size() * 2, NumberSlot{0.0, -1});
        old.swap(numberSlots_);
        for (const NumberSlot& s : old)
            if (s.group >= 0) numberSlots_[NumberSlotOf(s.key)] = s;
    }
    NumberSlot& slot = numberSlots_[NumberSlotOf(key)];
    if (slot.group >= 0) return;  // an existing key keeps its group
    slot = NumberSlot{key == 0.0 ? 0.0 : key, group};
    ++numberCount_;
}

int32_t FactorGroupIndex::FindText(std::u16string_view label) const
{
    if (const auto found = texts_.find(std::u16string(label)); found != texts_.end()) return found->second;
    const std::vector<Entry>& candidates = IsPlainLabel(label) ? otherTexts_ : allTexts_;
    for (const Entry& e : candidates) {
        if (PollThrottleStep()) return -2;
        if (StringsEqualNoCase(WideView(label), WideView(std::u16string_view(e.label)))) return e.group;
    }
    return -1;
}

void FactorGroupIndex::AddText(const WCHAR* label, int32_t group)
{
    const std::u16string_view text(label);
    texts_.emplace(std::u16string(text), group);
    allTexts_.push_back({group, label});
    if (!IsPlainLabel(text)) otherTexts_.push_back({group, label});
}
