#include "app/procedures/statgraphs/comparison_category.h"

#include <cstdlib>

#include "app/base/number_format.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/document/variables_list.h"
#include "app/procedures/common/factor_groups.h"

namespace {

constexpr int32_t kCategoryDecimals = 6;

// The same units are the same text: the collation is asked only when no
// slot holds the text unit for unit (categories never equal each other).
bool Matches(const ComparisonCategory& c, bool isNumber, WideView text, double value, bool collate)
{
    if (isNumber) return !c.text && c.number == value;
    if (!c.text) return false;
    return collate ? StringsEqualNoCase(WideView(c.text), text) : WideView(c.text).view() == text.view();
}

// 0 labelled, 1 number, 2 text.
int32_t ClassOf(const ComparisonCategory& c)
{
    if (c.labelPosition != kNoValueLabelPosition) return 0;
    return c.text ? 2 : 1;
}

} // namespace

int32_t FindOrAddComparisonCategory(ComparisonCategory** table, int32_t slots, const ListEntry* entry, bool isNumber,
                                    WideView text, double value, int32_t& count)
{
    int32_t k = 1;
    for (; k <= slots && table[k]; ++k)
        if (Matches(*table[k], isNumber, text, value, false)) return table[k]->index;
    if (!isNumber)
        for (int32_t i = 1; i < k; ++i)
            if (Matches(*table[i], false, text, value, true)) return table[i]->index;
    if (k > slots) return kNoComparisonCategory;
    auto* c = static_cast<ComparisonCategory*>(std::calloc(1, sizeof(ComparisonCategory)));
    if (!c) return 0;
    c->number = isNumber ? value : kMissingReal;
    c->labelPosition = kNoValueLabelPosition;
    if (!isNumber) {
        c->text = CopyGroupLabel(text.view());
        if (!c->text) {
            std::free(c);
            return 0;
        }
    }
    if (entry) {
        WCHAR label[kNameCapacity] = {};
        int32_t position = kNoValueLabelPosition;
        if (FindValueLabel(entry, c->number, isNumber ? WideView() : text, WideSpan(label, kNameCapacity), position) &&
            label[0]) {
            c->label = CopyGroupLabel(WideView(label).view());
            if (c->label) c->labelPosition = position;
        }
    }
    c->index = ++count;
    table[k] = c;
    return c->index;
}

void GetComparisonCategoryText(const ComparisonCategory& c, WideSpan out)
{
    if (c.label) {
        CopyString(out, WideView(c.label));
    } else if (c.text) {
        CopyString(out, WideView(c.text));
    } else {
        FormatReal(2, c.number, kCategoryDecimals, out);
        TrimTrailingZeros(out);
    }
}

bool ComparisonCategoryAscending(const ComparisonCategory& a, const ComparisonCategory& b)
{
    const int32_t ka = ClassOf(a), kb = ClassOf(b);
    if (ka != kb) return ka < kb;
    if (ka == 0) return a.labelPosition < b.labelPosition;
    if (ka == 1) return a.number < b.number;
    return CompareStringsNoCase(WideView(a.text), WideView(b.text)) == kCompareLess;
}

bool ComparisonCategoryDescending(const ComparisonCategory& a, const ComparisonCategory& b)
{
    return ComparisonCategoryAscending(b, a);
}

void FreeComparisonCategory(ComparisonCategory*& category)
{
    if (!category) return;
    std::free(category->text);
    std::free(category->label);
    std::free(category);
    category = nullptr;
}
