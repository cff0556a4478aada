/*
 * Runs the Kruskal-Wallis rank test, with pairwise comparisons and an optional Jonckheere trend
 * test, and writes the report. Accepted rows go into two parallel work vectors, value and group
 * number, while the groups are collected in a growing array in the order first met. Both vectors
 * are then sorted together by value; percentiles, ranks and the trend statistic are taken from
 * that order, so the sort must come before them. The groups are put in key order before the trend
 * test, which needs their positions, and the report prints them in that order. The specification
 * near the end hands these steps to the shared procedure framework.
 */
#include "app/procedures/anova/kruskal_wallis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_settings.h"
#include "app/framework/short_reports.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/anova/one_way_anova_groups.h"
#include "app/procedures/anova/rank_tables.h"
#include "app/probability/probability.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"

namespace {

// The value and group vectors are parallel and filled from entry 1: entry i of both belongs to the
// same accepted case. The third vector is scratch space that holds one group's sorted values at a
// time.
constexpr int32_t kValueVector = 1;
constexpr int32_t kGroupVector = 2;
constexpr int32_t kGroupValuesVector = 9;
constexpr int32_t kLabelDecimals = 6;
constexpr int32_t kStatisticDigits = 4;
constexpr int32_t kMeanRankDigits = 2;
constexpr int32_t kJonckheereDigits = 3;
constexpr int32_t kPDigits = 6;
constexpr int32_t kJonckheerePDigits = 5;
constexpr int32_t kOneGroupWidth = 400;
constexpr double kDefaultAlpha = 0.05;
// Comparisons are made a little above alpha, so that a test just short of
// significance still shows which pairs stand apart.
constexpr double kComparisonMargin = 1.1;
// Below this alpha the comparison column carries a footnote.
constexpr double kFootnoteAlpha = 0.01;

bool Cancelled() { return LongOperation.CancelRequested; }

bool ValidAlpha(double alpha) { return alpha > 0.0 && alpha <= 0.5; }

WideView LabelOf(const KruskalWallisGroup* g) { return WideView(std::u16string_view(g->label)); }

// --- reading ---------------------------------------------------------------

// A new group at the end of the array (which grows by doubling); its
// number, or -1 when memory ran out.
int32_t AddGroup(KruskalWallisParams& p, double value, WCHAR* label)
{
    if (p.g == p.groupCapacity) {
        const int32_t capacity = p.groupCapacity < 16 ? 16 : p.groupCapacity * 2;
        // The array may move when it grows, so reading keeps group numbers, not pointers. A failed
        // realloc leaves the old array in place for the later release.
        void* grown = std::realloc(p.groups, sizeof(KruskalWallisGroup) * static_cast<size_t>(capacity));
        if (grown == nullptr) return -1;
        p.groups = static_cast<KruskalWallisGroup*>(grown);
        p.groupCapacity = capacity;
    }
    KruskalWallisGroup& g = p.groups[p.g];
    std::memset(&g, 0, sizeof g);
    // A null label marks a numeric group until NameGroups fills it in; a text group gets
    // kMissingReal as its value. The count and rank sum cleared above are the starting points of
    // later sums.
    g.value = label != nullptr ? kMissingReal : value;
    g.label = label;
    // Numbers start at 1, so group m is at index m - 1, which is how later code reads the group
    // vector.
    g.number = ++p.g;
    return g.number;
}

// The number of a row's group, added when new; -1 when memory ran out, -2
// when the user stopped a walk of the labels.
int32_t GroupOf(KruskalWallisParams& p, FactorGroupIndex& index, bool numeric, double key, std::u16string_view label)
{
    if (numeric) {
        if (const int32_t found = index.FindNumber(key); found >= 0) return found;
        const int32_t number = AddGroup(p, key, nullptr);
        if (number > 0) index.AddNumber(key, number);
        return number;
    }
    const int32_t found = index.FindText(label);
    if (found >= 0 || found == -2) return found;
    // The copy belongs to the group once AddGroup succeeds; until then it must be freed here.
    WCHAR* copy = CopyGroupLabel(label);
    if (copy == nullptr) return -1;
    const int32_t number = AddGroup(p, 0.0, copy);
    if (number < 0) {
        std::free(copy);
        return -1;
    }
    index.AddText(copy, number);
    return number;
}

// One row: false when reading must stop (memory, Esc).
bool ReadRow(KruskalWallisParams& p, FactorGroupIndex& index, uint32_t i, FactorExpression& filter,
             FactorExpression& value, FactorExpression& factor)
{
    WCHAR text[kNameCapacity] = {};
    // A row that the filter refuses, or that has no usable value or factor, is skipped with true,
    // since false would end the whole reading.
    if (!filter.rows.Condition(i)) return true;
    double x = 0.0;
    if (!value.rows.Number(i, x, WideSpan(text, kNameCapacity))) return true;
    double key = 0.0;
    text[0] = 0;
    const bool numeric = factor.rows.Number(i, key, WideSpan(text, kNameCapacity));
    std::u16string_view label;
    if (!numeric) {
        // The text is cut to kNameLength, put in upper case and trimmed, so that " male" and
        // "Male" fall in one group; a text that is blank after this counts as missing.
        text[kNameLength] = 0;
        UpperString(WideSpan(text, kNameCapacity));
        TrimSpaces(WideSpan(text, kNameCapacity));
        label = WideView(text).view();
        if (label.empty()) return true;
    }
    // The group is looked up only after the value and the factor are accepted, so each group has
    // at least one case and the later divisions by its count do not meet zero.
    const int32_t number = GroupOf(p, index, numeric, key, label);
    if (number == -2) return false;
    if (number < 0) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    ++p.groups[number - 1].count;
    ++p.n;
    GetWorkVector(kValueVector)[p.n] = x;
    GetWorkVector(kGroupVector)[p.n] = number;
    p.minimum = std::min(p.minimum, x);
    p.maximum = std::max(p.maximum, x);
    return true;
}

bool ReadRows(KruskalWallisParams& p, FactorExpression& filter, FactorExpression& value, FactorExpression& factor)
{
    FactorGroupIndex index;
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        filter.rows.Read(first, count);
        value.rows.Read(first, count);
        factor.rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return false;
            if (!ReadRow(p, index, i, filter, value, factor)) return false;
        }
    }
    return true;
}

// --- computing -------------------------------------------------------------

// Names the numeric groups by their values (6 decimals, trailing zeros
// gone); the keys are numeric only when no group is a text.
bool NameGroups(KruskalWallisParams& p)
{
    // This must run once per reading: on a second pass every label would already be set, and all
    // groups would be taken for texts.
    p.allNumeric = 1;
    for (int32_t i = 0; i < p.g; ++i) {
        if (PollThrottleStep()) return false;
        KruskalWallisGroup& g = p.groups[i];
        if (g.label != nullptr) {
            p.allNumeric = 0;
            continue;
        }
        WCHAR text[kNameCapacity] = {};
        // The label is limited to six decimals, but the group keeps its full value, by which
        // numeric groups are ordered.
        FormatReal(2, g.value, kLabelDecimals, WideSpan(text, kNameCapacity));
        TrimTrailingZeros(WideSpan(text, kNameCapacity));
        g.label = CopyGroupLabel(WideView(text).view());
        if (g.label == nullptr) {
            ShowOutOfMemoryError(LongOperationWindow);
            return false;
        }
    }
    return true;
}

// Each group's values gathered in one pass over the cases in value order
// (so each group's run is sorted), then its percentiles.
bool ComputeGroupPercentiles(KruskalWallisParams& p)
{
    // start[i] is where the values of the group at index i begin in the gathered array, and
    // start[g] is n: counts of 3, 2 and 4 give 0, 3, 5, 9. next begins as a copy without the last
    // entry and moves on as each group is filled.
    std::vector<int32_t> start(static_cast<size_t>(p.g) + 1, 0);
    for (int32_t i = 0; i < p.g; ++i) start[static_cast<size_t>(i) + 1] = start[static_cast<size_t>(i)] + p.groups[i].count;
    std::vector<int32_t> next(start.begin(), start.end() - 1);
    std::vector<double> gathered(static_cast<size_t>(p.n));
    const double* x = GetWorkVector(kValueVector);
    const double* group = GetWorkVector(kGroupVector);
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        gathered[static_cast<size_t>(next[static_cast<size_t>(group[i]) - 1]++)] = x[i];
    }
    double* values = GetWorkVector(kGroupValuesVector);
    for (int32_t i = 0; i < p.g; ++i) {
        KruskalWallisGroup& g = p.groups[i];
        for (int32_t k = 0; k < g.count; ++k) {
            if (PollThrottleStep()) return false;
            values[k + 1] = gathered[static_cast<size_t>(start[static_cast<size_t>(i)] + k)];
        }
        g.minimum = values[1];
        g.maximum = values[g.count];
        WorkVectorPercentile(kGroupValuesVector, g.count, 50.0, g.median);
        WorkVectorPercentile(kGroupValuesVector, g.count, 25.0, g.p25);
        WorkVectorPercentile(kGroupValuesVector, g.count, 75.0, g.p75);
    }
    return true;
}

// The end of the run of values equal to the one at i (cases in value order).
int32_t RunEnd(const double* x, int32_t i, int32_t n)
{
    // Ties are exact equality. The test j < n comes first, so that the entry after the last case
    // is not compared.
    int32_t j = i;
    while (j < n && x[j + 1] == x[i]) ++j;
    return j;
}

// Average ranks over the sorted values, summed by group, and the tie sum.
bool RankCases(KruskalWallisParams& p)
{
    const double* x = GetWorkVector(kValueVector);
    const double* group = GetWorkVector(kGroupVector);
    for (int32_t i = 1; i <= p.n;) {
        const int32_t j = RunEnd(x, i, p.n);
        const double t = j - i + 1;
        // Tied cases share the mean of their places: places 3 to 5 each get rank 4, and with t = 3
        // the tie sum grows by 27 - 3 = 24.
        const double rank = (i + j) / 2.0;
        for (int32_t k = i; k <= j; ++k) {
            if (PollThrottleStep()) return false;
            p.groups[static_cast<int32_t>(group[k]) - 1].rankSum += rank;
        }
        if (t > 1) p.tieSum += t * t * t - t;
        i = j + 1;
    }
    return true;
}

void ComputeH(KruskalWallisParams& p)
{
    // h first gathers the squared rank sums over the counts. For the groups {1, 2} and {3, 4} the
    // rank sums 3 and 7 give 4.5 + 24.5 = 29, which the formula below turns into 12 x 29 / 20 - 15
    // = 2.4.
    p.h = 0.0;
    for (int32_t i = 0; i < p.g; ++i) p.h += p.groups[i].rankSum * p.groups[i].rankSum / p.groups[i].count;
    // When all values are equal the tie sum is n^3 - n and the tie correction would divide by
    // zero, so the test is left as not computed and p stays 1.
    p.computed = p.minimum != p.maximum;
    p.p = 1.0;
    if (!p.computed) return;
    const double n = p.n;
    p.h = 12.0 * p.h / (n * (n + 1.0)) - 3.0 * (n + 1.0);
    p.correctedH = p.tieSum == 0.0 ? p.h : p.h / (1.0 - p.tieSum / (n * n * n - n));
    if (!ChiSquaredUpperTail(p.g - 1, p.correctedH, p.p)) p.p = 1.0;
}

bool IsCalendarName(const KruskalWallisGroup* g)
{
    // The label is compared with itself because only the return value matters here: it tells
    // whether the comparison took the label for a day or month name.
    uint8_t result = kCompareEqual;
    return CompareDayMonthNames(LabelOf(g), LabelOf(g), result);
}

bool KeyLess(const KruskalWallisParams& p, const KruskalWallisGroup* a, const KruskalWallisGroup* b)
{
    // Once one group is a text, numeric groups are compared by the labels NameGroups gave them, so
    // that step must come first.
    if (p.allNumeric) return a->value < b->value;
    return CompareStringsNoCase(LabelOf(a), LabelOf(b)) == kCompareLess;
}

// The groups in the order of their keys, of equal keys the first met
// first. Labels mixing calendar names with other words compare in no
// consistent order; they are ordered by picking the first smallest again
// and again, which is what that order means.
bool OrderGroups(KruskalWallisParams& p)
{
    std::vector<KruskalWallisGroup*> items;
    items.reserve(static_cast<size_t>(p.g));
    size_t calendar = 0;
    for (int32_t i = 0; i < p.g; ++i) {
        items.push_back(&p.groups[i]);
        if (!p.allNumeric && IsCalendarName(&p.groups[i])) ++calendar;
    }
    auto less = [&p](const KruskalWallisGroup* a, const KruskalWallisGroup* b) { return KeyLess(p, a, b); };
    if (calendar != 0 && calendar != items.size()) {
        for (size_t i = 0; i < items.size(); ++i) {
            size_t best = i;
            for (size_t j = i + 1; j < items.size(); ++j) {
                if (PollThrottleStep()) return false;
                if (less(items[j], items[best])) best = j;
            }
            // The rotation keeps the groups passed over in their order, as a swap would not: C, D,
            // B becomes B, C, D and not B, D, C.
            std::rotate(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(best),
                        items.begin() + static_cast<std::ptrdiff_t>(best) + 1);
        }
    } else {
        std::stable_sort(items.begin(), items.end(), less);
    }
    p.ordered = static_cast<KruskalWallisGroup**>(std::malloc(sizeof(KruskalWallisGroup*) * items.size()));
    if (p.ordered == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        // These pointers lead into p.groups, so no group may be added from here on. The position
        // starts at 1 and agrees with the numbers printed in the mean ranks table.
        p.ordered[i] = items[i];
        items[i]->position = static_cast<int32_t>(i) + 1;
    }
    return true;
}

// Counts of the values passed so far by group position (a Fenwick tree):
// the number at positions below q in log g steps.
class PositionCounts {
public:
    explicit PositionCounts(int32_t g) : tree_(static_cast<size_t>(g) + 1, 0.0) {}
    void Add(int32_t q)
    {
        // i & (~i + 1) is the lowest set bit of i: with eight groups, Add(5) raises entries 5, 6
        // and 8. Positions must start at 1, since from 0 the loop would not advance.
        for (size_t i = static_cast<size_t>(q); i < tree_.size(); i += i & (~i + 1)) tree_[i] += 1.0;
    }
    double Below(int32_t q) const
    {
        double sum = 0.0;
        // Below(7) adds entries 6 and 4, which cover positions 5 to 6 and 1 to 4; Below(1) is 0.
        for (size_t i = static_cast<size_t>(q) - 1; i > 0; i -= i & (~i + 1)) sum += tree_[i];
        return sum;
    }

private:
    std::vector<double> tree_;
};

// J: over the pairs of groups A before B in key order, the pairs of values
// a in A, b in B with b > a, and half of those with b = a. Walking the
// cases in value order, each case of B meets the smaller values of the
// groups before it already counted; a run of equal values is one block,
// its pairs counted by the positions of its cases.
bool ComputeJonckheere(KruskalWallisParams& p)
{
    const double* x = GetWorkVector(kValueVector);
    const double* group = GetWorkVector(kGroupVector);
    PositionCounts passed(p.g);
    std::vector<int32_t> run;
    double j = 0.0;
    for (int32_t i = 1; i <= p.n;) {
        const int32_t end = RunEnd(x, i, p.n);
        run.clear();
        for (int32_t k = i; k <= end; ++k) {
            if (PollThrottleStep()) return false;
            const int32_t q = p.groups[static_cast<int32_t>(group[k]) - 1].position;
            // The tree holds only strictly smaller values here, because the cases of the present
            // run are added after the whole run has been counted.
            j += passed.Below(q);
            run.push_back(q);
        }
        if (run.size() > 1) {
            std::sort(run.begin(), run.end());
            // In the sorted run, first is the number of tied cases at lower positions. Positions
            // 1, 1, 2, 3 give 0, 0, 2, 3, so j grows by 2.5, half of the five pairs that join
            // different groups.
            for (size_t k = 0, first = 0; k < run.size(); ++k) {
                if (run[k] != run[first]) first = k;
                j += 0.5 * static_cast<double>(first);
            }
        }
        for (int32_t q : run) passed.Add(q);
        i = end + 1;
    }
    const double n = p.n;
    double squares = 0.0, weighted = 0.0;
    for (int32_t i = 0; i < p.g; ++i) {
        const double c = p.groups[i].count;
        squares += c * c;
        weighted += c * c * (2.0 * c + 3.0);
    }
    p.jonckheere = j;
    // The mean and the variance follow from the group sizes alone. Two groups of 2 give the mean
    // (16 - 8) / 4 = 2 and the variance (176 - 56) / 72 = 1.667; for {1, 2} and {3, 4}, j is 4 and
    // z about 1.55.
    p.jonckheereMean = (n * n - squares) / 4.0;
    p.jonckheereSd = std::sqrt((n * n * (2.0 * n + 3.0) - weighted) / 72.0);
    p.jonckheereZ = p.jonckheereP = kMissingReal;
    if (p.jonckheereSd != 0.0) {
        p.jonckheereZ = (j - p.jonckheereMean) / p.jonckheereSd;
        p.jonckheereP = 2.0 * NormalTailProbability(p.jonckheereZ);
    }
    return true;
}

// --- the report ------------------------------------------------------------

void WriteHeader(const KruskalWallisParams& p)
{
    BeginReportTable(kKruskalWallisWidth);
    WriteVariableRows(130, IDS_LABEL_VARIABLE, WideView(p.variable), false, IDS_LABEL_FACTOR, WideView(p.factor), false,
                      IDS_LABEL_FILTER, WideView(p.filter));
    EndReportTable();
    BeginReportTable(kKruskalWallisWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='l'>");
    WriteUiText(p.n);
    EndRankRow();
    EndReportTable();
}

void WriteDescriptiveTable(const KruskalWallisParams& p)
{
    WriteRankHeading(IDS_RANK_DESCRIPTIVE_HEADING);
    BeginReportTable(kKruskalWallisWidth);
    WriteRankSummaryHeader(IDS_LABEL_FACTOR);
    for (int32_t i = 0; i < p.g; ++i) {
        // Rows follow the key order, the same order that the numbers in the comparison column
        // refer to.
        const KruskalWallisGroup& g = *p.ordered[i];
        WriteRankSummaryRow(LabelOf(&g), g.count, g.minimum, g.p25, g.median, g.p75, g.maximum);
    }
    EndReportTable();
}

void WriteTestTable(const KruskalWallisParams& p)
{
    WriteRankHeading(IDS_TITLE_KRUSKAL_WALLIS);
    // With two or more groups this happens only when all values are equal, as ranks cannot then
    // tell the groups apart.
    if (!p.computed) {
        WriteRankWarningTable(kKruskalWallisWidth, IDS_TWOSAMPLE_TOO_FEW_VALUES);
        return;
    }
    BeginReportTable(kKruskalWallisWidth);
    BeginRankLabelRow(IDS_KW_STATISTIC_H, "<tr><th class='thll' width=160>");
    WriteNumberNowrap(p.h, kStatisticDigits);
    EndRankRow();
    BeginRankLabelRow(IDS_KW_CORRECTED_H);
    WriteNumberNowrap(p.correctedH, kStatisticDigits);
    EndRankRow();
    BeginRankLabelRow(IDS_TTEST_DF);
    WriteUiText(p.g - 1);
    EndRankRow();
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
    WriteHtml("</th>");
    WriteNumberCell(p.alpha, true, true, p.p, kPDigits, false, 1);
    WriteHtml("</tr>");
    EndReportTable();
}

// The critical value and the variance of the ranks of the comparisons.
struct Comparison {
    int32_t method = kConoverMethod;
    double critical = 0.0;
    double rankVariance = 0.0; // S^2, the variance of the ranks corrected for ties
    bool available = false;
};

Comparison PrepareComparison(const KruskalWallisParams& p)
{
    Comparison c;
    // Any stored method other than Dunn's is treated as Conover's.
    c.method = p.postHocMethod == kDunnMethod ? kDunnMethod : kConoverMethod;
    const double n = p.n;
    // h / correctedH is the tie factor 1 - tieSum / (n^3 - n). With n = 10 and one tie of three,
    // 110 / 12 x (1 - 24 / 990) is about 8.94. The division needs correctedH above zero, which
    // holds because the caller asks for comparisons only when p is small.
    c.rankVariance = n * (n + 1.0) / 12.0 * p.h / p.correctedH;
    bool ok = false;
    if (c.method == kDunnMethod)
        c.critical = std::fabs(NormalQuantile(p.alpha / (static_cast<double>(p.g) * (p.g - 1)), ok));
    else
        c.critical = TTwoSidedCriticalValue(p.alpha, p.n - p.g, ok);
    c.available = ok;
    return c;
}

bool PairDiffers(const KruskalWallisParams& p, const Comparison& c, const KruskalWallisGroup& a,
                 const KruskalWallisGroup& b)
{
    if (!c.available) return false;
    const double d = std::fabs(a.rankSum / a.count - b.rankSum / b.count);
    const double inverseCounts = 1.0 / a.count + 1.0 / b.count;
    if (c.method == kDunnMethod) return d / std::sqrt(c.rankVariance * inverseCounts) > c.critical;
    const double n = p.n;
    // The error variance shrinks as H grows, through n - 1 - H, so the clearer the overall
    // difference, the smaller the gap in mean ranks that marks a pair.
    return d > c.critical * std::sqrt(c.rankVariance * (n - 1.0 - p.correctedH) / (n - p.g)) * std::sqrt(inverseCounts);
}

void WriteMeanRanks(const KruskalWallisParams& p)
{
    // With alpha 0.05 the comparisons appear for p below 0.055. Two groups need none, as the test
    // itself compares them, and p.computed keeps PrepareComparison from dividing by a correctedH
    // of zero.
    const bool asked = p.computed && p.p < kComparisonMargin * p.alpha && p.g > 2;
    // The number of pairs grows with the square of g, so above kMostComparedGroups a note replaces
    // the comparisons and the table shows the mean ranks only.
    const bool compare = asked && p.g <= kMostComparedGroups;
    const bool footnote = compare && p.alpha < kFootnoteAlpha;
    Comparison c;
    if (asked) {
        c = PrepareComparison(p);
        BeginHeading(2);
        WriteUiStringHtml(IDS_RANK_POST_HOC_HEADING);
        WriteHtml("&nbsp;(");
        WriteUiStringHtml(c.method == kDunnMethod ? IDS_VARS_RANK_POST_HOC_SECOND : IDS_VARS_RANK_POST_HOC_FIRST);
        WriteHtml(")");
        EndHeading();
        if (!compare) WriteComparisonsLeftOutNote();
    }
    BeginReportTable(kKruskalWallisWidth);
    WriteHtml("<tr><th class='thtl' width=100>");
    WriteUiLabel(kNormalText, IDS_LABEL_FACTOR);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LABEL_N);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_RANK_AVERAGE_RANK);
    if (compare) {
        WriteHtml("</th><th class='thtl'>");
        WriteDifferentFromHeading(p.alpha, footnote);
    }
    WriteHtml("</th></tr>");
    for (int32_t i = 0; i < p.g && !Cancelled(); ++i) {
        const KruskalWallisGroup& a = *p.ordered[i];
        WriteHtml("<tr><th class='thll'>");
        WriteIntegerNowrap(i + 1);
        WriteHtml("&nbsp;");
        WriteReportText(kNormalText, LabelOf(&a));
        WriteHtml("</th><td class='r'>");
        WriteUiText(a.count);
        WriteHtml("</td><td class='r'>");
        WriteNumberNowrap(a.rankSum / a.count, kMeanRankDigits);
        WriteHtml("</td>");
        if (compare) {
            WriteHtml("<td class='l'>");
            for (int32_t j = 0; j < p.g; ++j) {
                // After a Stop the closing tags of this row are still written, and the outer
                // loop's test ends the table before the next row.
                if (PollThrottleStep()) break;
                if (j != i && PairDiffers(p, c, a, *p.ordered[j])) WriteIntegerNowrap(j + 1);
            }
            WriteHtml("</td>");
        }
        WriteHtml("</tr>");
    }
    EndReportTable();
    if (footnote) {
        WriteHtml("<p class='small' style='margin-left: 8px;'><sup>a</sup> ");
        WriteUiStringHtml(IDS_ONE_WAY_APPROXIMATE_NOTE);
        WriteHtml("</p>");
    }
}

void WriteJonckheereTable(const KruskalWallisParams& p)
{
    WriteRankHeading(IDS_KW_JONCKHEERE_HEADING);
    BeginReportTable(kKruskalWallisWidth);
    BeginRankLabelRow(IDS_KW_STATISTIC_H, "<tr><th class='thll' width=160>");
    WriteNumberNowrap(p.jonckheere, kJonckheereDigits);
    EndRankRow();
    BeginRankLabelRow(IDS_KW_JONCKHEERE_SD);
    WriteNumberNowrap(p.jonckheereSd, kJonckheereDigits);
    EndRankRow();
    BeginRankLabelRow(IDS_KW_JONCKHEERE_Z);
    // z is missing when the standard deviation is zero, and its cell then stays empty.
    if (p.jonckheereZ != kMissingReal) WriteNumberNowrap(p.jonckheereZ, kJonckheereDigits);
    EndRankRow();
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_KW_JONCKHEERE_P);
    WriteHtml("</th>");
    WriteNumberCell(p.alpha, true, true, p.jonckheereP == kMissingReal ? kMissingReal : p.jonckheereP,
                    kJonckheerePDigits, false, 1);
    WriteHtml("</tr>");
    EndReportTable();
    AddReportLineCount(1);
}

void WriteFooter(KruskalWallisParams& p)
{
    BeginReportFooter(kKruskalWallisWidth);
    if (RegisterReportLinkContext(p.linkContext, WideView(), WideView(p.variable), nullptr, WideView(p.filter),
                                  WideView(p.factor), WideView(), 0, 0, 0, -1, false, false)) {
        WriteHtml("<p><a href='cmd:MULTCOMPPLOT'>");
        WriteUiStringHtml(IDS_ONE_WAY_MULTIPLE_COMPARISON_LINK);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

// --- the descriptor --------------------------------------------------------

// The trend test is chosen for one run: its setting (the defaults' or a
// script's JONCKHEERE) starts a run, and the dialog's choice is not kept.
void PrepareRecord(KruskalWallisParams& p, ProcedureRoad road, int32_t)
{
    // On a rerun the flag of the saved item must hold, so the setting is read only for the other
    // ways of starting.
    if (road != ProcedureRoad::Rerun) p.jonckheereOption = ReadScriptSetting(ScriptSetting::Jonckheere) != 0.0;
}

void ReadBlockDefaults(KruskalWallisParams& p, SavedAnalysis&)
{
    // The calculation repeats this check, because an alpha can also come from the dialog or the
    // remembered setting.
    if (!ValidAlpha(p.alpha)) p.alpha = kDefaultAlpha;
}

void ComposeKruskalWallisName(const KruskalWallisParams& p, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(p.variable), false, WideView(p.factor), false, WideView(),
                             WideView(p.filter));
}

using P = KruskalWallisParams;
namespace B = KruskalWallisBlob;
using S = ScriptSetting;
// Each row ties one field to its dialog control, its place in the saved block and, where given, a
// script field or a remembered setting. The Jonckheere flag has no remembered setting, so a choice
// in the dialog lasts for one run. The stored places must not move, or items saved earlier would
// load wrongly.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&P::factor>().Dialog(DialogSlot::Name2).Stored(B::Factor).Script(ScriptField::Factor1),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::jonckheereOption>().Dialog(DialogSlot::Flag1).Stored(B::Jonckheere),
    Option<&P::postHocMethod>().Dialog(DialogSlot::Option1).Stored(B::PostHocMethod).Remembered(S::KruskalWallisPostHoc),
    Option<&P::alpha>().Dialog(DialogSlot::Value1).Stored(B::Alpha).Remembered(S::KruskalWallisAlpha),
};

} // namespace

// Joins the callbacks to the shared lifecycle, so that menu runs, scripts, reruns and saving all
// work from the same option table.
constexpr ProcedureSpec kKruskalWallisSpec = ProcedureSpecOf<KruskalWallisParams>()
                                                 .Type(kKruskalWallisType)
                                                 .Dialog(ProcedureDialog::Variables, kKruskalWallisDialogKind)
                                                 .Report(kKruskalWallisReportId, IDS_TITLE_KRUSKAL_WALLIS,
                                                         kKruskalWallisHelpId)
                                                 .Width<&KruskalWallisParams::width>()
                                                 .LinkContext<&KruskalWallisParams::linkContext>()
                                                 .Options(kOptions)
                                                 .Prepares<PrepareRecord>()
                                                 .AfterLoad<ReadBlockDefaults>()
                                                 .Computes<ComputeKruskalWallis>()
                                                 .Writes<WriteKruskalWallisReport>()
                                                 .Names<ComposeKruskalWallisName>()
                                                 .Releases<FreeKruskalWallisRecords>();

bool AskKruskalWallisVariables(KruskalWallisParams& p) { return AskProcedureSettings(kKruskalWallisSpec, &p, false); }

void MakeKruskalWallisAnalysis(const KruskalWallisParams& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kKruskalWallisSpec, &p);
}

void PackKruskalWallisAnalysis(WideSpan name, uint8_t* blob, const KruskalWallisParams& p)
{
    StoreProcedureSettings(kKruskalWallisSpec, name, blob, kParameterAreaSize, &p);
}

// The sort passes only indices, so this and the swap reach the data through the shared work
// vectors. Tied cases may end in any order, since the ranks and the trend count treat a run of
// equal values as one block.
bool KruskalWallisLess(uint32_t i, uint32_t j)
{
    const double* x = GetWorkVector(kValueVector);
    return x[i] < x[j];
}

// Both vectors must move together, or a value would lose its group.
void KruskalWallisSwap(uint32_t i, uint32_t j)
{
    double* x = GetWorkVector(kValueVector);
    double* group = GetWorkVector(kGroupVector);
    std::swap(x[i], x[j]);
    std::swap(group[i], group[j]);
}

bool ReadKruskalWallisData(KruskalWallisParams& p)
{
    // Groups are appended to the array, so those of an earlier reading must be released first.
    FreeKruskalWallisRecords(p);
    p.n = 0;
    // The limits start reversed so that the first value replaces both; if they are equal after
    // reading, all values are equal.
    p.minimum = std::numeric_limits<double>::max();
    p.maximum = -std::numeric_limits<double>::max();
    AddVariableOrFilter(kVariablesList, WideView(p.variable));
    AddVariableOrFilter(kVariablesList, WideView(p.factor));
    AddVariableOrFilter(kFiltersList, WideView(p.filter));
    // A variable and a factor are both required, and without them the run ends with no page; the
    // filter is not checked here.
    if (!IsFactorTextUsed(WideView(p.variable)) || !IsFactorTextUsed(WideView(p.factor))) return false;
    auto filter = std::make_unique<FactorExpression>();
    auto value = std::make_unique<FactorExpression>();
    auto factor = std::make_unique<FactorExpression>();
    // A text that does not compile reads no row: the page for no data.
    if (!CompileFactorExpression(WideView(p.variable), *value) || !CompileFactorExpression(WideView(p.factor), *factor) ||
        !CompileFactorExpression(WideView(p.filter), *filter))
        return true;
    try {
        return ReadRows(p, *filter, *value, *factor);
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
}

// False means that the main report is not to be written: the user stopped, memory ran out, a
// variable was not given, or the page for too few cases has already been written here.
bool ComputeKruskalWallis(KruskalWallisParams& p)
{
    BeginLongOperation(-1, true);
    if (!ValidAlpha(p.alpha)) p.alpha = kDefaultAlpha;
    p.width = kKruskalWallisWidth;
    // RankCases adds to tieSum, so a record used again must start from zero.
    p.h = p.correctedH = p.tieSum = 0.0;
    p.p = 1.0;
    p.computed = false;
    p.jonckheereZ = p.jonckheereP = kMissingReal;
    if (!ReadKruskalWallisData(p)) return false;
    if (p.n < 2) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.variable), IDS_LABEL_VARIABLE};
        rows[1] = {WideView(p.factor), IDS_LABEL_FACTOR};
        WriteNoDataReport(kKruskalWallisReportId, IDS_TITLE_KRUSKAL_WALLIS, p.n, false, 0, rows,
                          ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    if (!NameGroups(p)) return false;
    // One group leaves nothing to rank. p.ordered stays null, so the report must write its warning
    // and return before it reaches the tables that read it.
    if (p.g <= 1) {
        p.width = kOneGroupWidth;
        return !Cancelled();
    }
    try {
        // The order of the calls matters: percentiles and ranks need the sorted cases, and the
        // trend test also needs the positions set by OrderGroups. The standard vectors used in
        // these steps can throw, hence the handler.
        if (!HeapSortIndexedWith(static_cast<uint32_t>(p.n), KruskalWallisLess, KruskalWallisSwap)) return false;
        if (!ComputeGroupPercentiles(p) || !RankCases(p)) return false;
        ComputeH(p);
        if (!OrderGroups(p)) return false;
        if (p.jonckheereOption && !ComputeJonckheere(p)) return false;
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    return !Cancelled();
}

void WriteKruskalWallisReport(KruskalWallisParams& p)
{
    WriteHeader(p);
    if (p.g <= 1) {
        WriteRankWarningTable(kOneGroupWidth, IDS_KW_ONE_GROUP);
        return;
    }
    WriteDescriptiveTable(p);
    WriteTestTable(p);
    WriteMeanRanks(p);
    if (p.jonckheereOption) WriteJonckheereTable(p);
    AddReportLineCount(2);
    WriteFooter(p);
    // A Stop once the page has begun ends the comparisons of many groups,
    // not the analysis: the tables written so far are kept.
    LongOperation.CancelRequested = false;
}

void FreeKruskalWallisGroups(KruskalWallisParams& p)
{
    // Each label is a separate allocation, so the labels go before the array that holds them. The
    // resets let the function be called again on an empty record.
    for (int32_t i = 0; i < p.g; ++i) std::free(p.groups[i].label);
    std::free(p.groups);
    p.groups = nullptr;
    p.groupCapacity = 0;
    p.g = 0;
}

void FreeKruskalWallisRecords(KruskalWallisParams& p)
{
    // This array owns only its pointers; the groups they lead to are freed by the call below.
    std::free(p.ordered);
    p.ordered = nullptr;
    FreeKruskalWallisGroups(p);
}

void RunKruskalWallisTest(bool fromScript) { RunProcedure(kKruskalWallisSpec, fromScript); }

HWND RerunKruskalWallisTest(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kKruskalWallisSpec, item, withDialog);
}

void RegisterKruskalWallisTest() { RegisterRecallProc(kKruskalWallisType, RerunKruskalWallisTest); }

bool LastKruskalWallisDialogConfirmed() { return LastProcedureDialogConfirmed(kKruskalWallisSpec); }
