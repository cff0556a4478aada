/*
 * Numbers the groups of the analysis and writes their table, with a column of post-hoc comparisons
 * when the F-test calls for it. OrderOneWayAnovaGroups goes first: it ranks the groups by mean,
 * then sorts them by key, each time relinking the one shared list. The table rows, the position
 * numbers and the comparison column all follow that final list. WriteOneWayAnovaGroups then
 * settles the critical values once, and PairDiffers applies them to each pair while the rows are
 * written. Long loops poll for a stop, which ends the output early but leaves the table closed.
 */
#include "app/procedures/anova/one_way_anova_groups.h"

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "app/studentizedrange/studentized_range.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"

namespace {

constexpr int32_t kMeanDigits = 4;
// Comparisons are made a little above alpha, so that an F-test just short
// of significance still shows which pairs stand apart.
constexpr double kComparisonMargin = 1.1;
// Beyond these the critical values are the search's, not the table's.
constexpr double kTabledAlpha = 0.01;
constexpr int32_t kTabledGroups = 20;

bool Cancelled() { return LongOperation.CancelRequested; }

// The view runs to the terminating zero, so the group must already have a label. A numeric key has
// none until it is named, which is why the numeric sort compares keys and does not come here.
WideView LabelOf(const OneWayAnovaGroup* g) { return WideView(std::u16string_view(g->label)); }

bool IsCalendarName(const OneWayAnovaGroup* g)
{
    // The label is compared with itself only to learn whether the calendar rule applies to it. The
    // answer is the return value; the comparison result is needed by the call and then dropped.
    uint8_t result = kCompareEqual;
    return CompareDayMonthNames(LabelOf(g), LabelOf(g), result);
}

// The nodes of the list in its order, from item 1 (item 0 unused, as the
// program's sort numbers its items).
std::vector<OneWayAnovaGroup*> ListItems(const OneWayAnovaParameters& p)
{
    std::vector<OneWayAnovaGroup*> items;
    items.reserve(static_cast<size_t>(p.k) + 1);
    items.push_back(nullptr);
    for (OneWayAnovaGroup* g = p.groupList; g != nullptr; g = g->next) items.push_back(g);
    return items;
}

// The list relinked in the order of the items.
void Relink(OneWayAnovaParameters& p, const std::vector<OneWayAnovaGroup*>& items)
{
    p.groupList = nullptr;
    // Walks from the last item to the first, putting each at the head, so the list ends up in item
    // order. It stops before item 0, the null placeholder; with no groups the loop does not run at
    // all.
    for (size_t i = items.size() - 1; i >= 1; --i) {
        items[i]->next = p.groupList;
        p.groupList = items[i];
    }
}

// Orders items 1..k by better(a, b) (a strict weak order), the earlier in
// the list first among equals: exactly what picking the first best group
// again and again gives, in k log k steps.
template <typename Better>
bool SortLikePicking(std::vector<OneWayAnovaGroup*>& items, Better better)
{
    // Item 0 is not counted. The work is done on a copy, so a sort that gives up leaves the
    // caller's items as they were.
    const uint32_t n = static_cast<uint32_t>(items.size() - 1);
    std::vector<uint32_t> place(items.size());
    for (uint32_t i = 1; i <= n; ++i) place[i] = i;
    std::vector<OneWayAnovaGroup*> sorted = items;
    // Heap sort does not keep equal elements in order by itself. When neither group is better, the
    // original place decides, so two groups with equal means stay in list order.
    auto less = [&](uint32_t i, uint32_t j) {
        if (better(sorted[i], sorted[j])) return true;
        if (better(sorted[j], sorted[i])) return false;
        return place[i] < place[j];
    };
    // The place has to travel with its group; otherwise the tie rule would compare the places of
    // other groups.
    auto swap = [&](uint32_t i, uint32_t j) {
        std::swap(sorted[i], sorted[j]);
        std::swap(place[i], place[j]);
    };
    if (!HeapSortIndexedWith(n, less, swap)) return false;
    items = std::move(sorted);
    return true;
}

// The picking itself, for a comparison that is no order: each round walks
// the groups left, a later one replacing the best only when it is better.
template <typename Better>
bool SortByPicking(std::vector<OneWayAnovaGroup*>& items, Better better)
{
    // Makes k(k-1)/2 comparisons, 6 for four groups, so it is kept for labels that a proper sort
    // cannot handle.
    std::vector<OneWayAnovaGroup*> left(items.begin() + 1, items.end());
    std::vector<OneWayAnovaGroup*> sorted(1, nullptr);
    while (!left.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < left.size(); ++i) {
            if (PollThrottleStep()) return false;
            if (better(left[i], left[best])) best = i;
        }
        sorted.push_back(left[best]);
        // Erasing closes the gap without reordering the rest, so in later rounds the earlier of
        // two equal groups is still met first and wins.
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
    }
    items = std::move(sorted);
    return true;
}

bool RankByMean(OneWayAnovaParameters& p)
{
    // Has to run before OrderByKey. The list it leaves, largest mean first, is what makes the
    // better-ranked group come first when two keys compare equal.
    std::vector<OneWayAnovaGroup*> items = ListItems(p);
    if (!SortLikePicking(items, [](const OneWayAnovaGroup* a, const OneWayAnovaGroup* b) { return a->mean > b->mean; }))
        return false;
    for (size_t i = 1; i < items.size(); ++i) items[i]->rankByMean = static_cast<int32_t>(i);
    Relink(p, items);
    return true;
}

bool OrderByKey(OneWayAnovaParameters& p)
{
    std::vector<OneWayAnovaGroup*> items = ListItems(p);
    bool sorted = false;
    if (p.allKeysNumeric) {
        sorted = SortLikePicking(items, [](const OneWayAnovaGroup* a, const OneWayAnovaGroup* b) { return a->key < b->key; });
    } else {
        auto smaller = [](const OneWayAnovaGroup* a, const OneWayAnovaGroup* b) {
            return CompareStringsNoCase(LabelOf(a), LabelOf(b)) == kCompareLess;
        };
        // The calendar rule orders weekday and month names among
        // themselves, the collation every other pair; the two together are
        // no order when both kinds of label are present.
        size_t calendar = 0;
        for (size_t i = 1; i < items.size(); ++i)
            if (IsCalendarName(items[i])) ++calendar;
        // One less than the size is the number of groups. With Monday, Tuesday and Control the
        // count is 2 of 3, so the labels are mixed; 0 of 3 or 3 of 3 can be sorted the fast way.
        const bool mixed = calendar != 0 && calendar != items.size() - 1;
        sorted = mixed ? SortByPicking(items, smaller) : SortLikePicking(items, smaller);
    }
    if (!sorted) return false;
    for (size_t i = 1; i < items.size(); ++i) items[i]->position = static_cast<int32_t>(i);
    Relink(p, items);
    return true;
}

// The critical values of one run's pairs: q by the span of the pair for
// Student-Newman-Keuls (each formed when first needed), one q for
// Tukey-Kramer, the F for Scheffe.
struct CriticalValues {
    int32_t method = kTukeyKramer;
    double alpha = 0.05;
    int32_t df = 0;
    int32_t k = 0;
    double single = 0.0;
    bool scheffeAvailable = false;
    std::vector<double> bySpan;

    double QForSpan(int32_t r)
    {
        // The table is set up on first use, so the other two methods never allocate it. It has k +
        // 1 places because the span itself is the index and can reach k; -1 marks a value not yet
        // formed. Alpha, df and k must be set before the first call.
        if (bySpan.empty()) bySpan.assign(static_cast<size_t>(k) + 1, -1.0);
        double& q = bySpan[static_cast<size_t>(r)];
        if (q < 0.0) q = StudentizedRangeQuantile(alpha, df, r);
        return q;
    }
};

bool PairDiffers(const OneWayAnovaParameters& p, CriticalValues& c, const OneWayAnovaGroup& a,
                 const OneWayAnovaGroup& b)
{
    // The absolute difference and the symmetric count term give the same answer from either side,
    // so if group 2 lists group 5, group 5 lists group 2. Under the log option the means are means
    // of logarithms, and the test is made on that scale.
    const double d = std::fabs(a.mean - b.mean);
    const double inverseCounts = 1.0 / a.count + 1.0 / b.count;
    switch (c.method) {
    case kStudentNewmanKeuls: {
        // The span counts both ends: ranks 2 and 5 give 4. Two different groups have different
        // ranks, even with equal means, so the span is at least 2.
        const int32_t r = std::abs(a.rankByMean - b.rankByMean) + 1;
        return d > c.QForSpan(r) * std::sqrt(p.msWithin / 2.0 * inverseCounts);
    }
    // With MS within 8 and two groups of 4 cases the root is sqrt(8 / 2 x 0.5) = 1.414, so a q of
    // 3.5 asks for a difference above 4.95.
    case kTukeyKramer: return d > c.single * std::sqrt(p.msWithin / 2.0 * inverseCounts);
    default:
        // Without a critical F no pair is marked. Otherwise, for three groups and an F of 3.5 the
        // limit is sqrt(2 x 3.5) = 2.646; a difference of 6 with MS within 8 and counts of 4 gives
        // 6 / 2 = 3 and passes.
        if (!c.scheffeAvailable) return false;
        return d / std::sqrt(inverseCounts * p.msWithin) > std::sqrt((p.k - 1) * c.single);
    }
}

uint32_t MethodHeading(int32_t method)
{
    switch (method) {
    case kStudentNewmanKeuls: return IDS_ONE_WAY_SNK_HEADING;
    case kTukeyKramer: return IDS_ONE_WAY_TUKEY_KRAMER_HEADING;
    default: return IDS_ONE_WAY_SCHEFFE_HEADING;
    }
}

void WriteTableHeader(const OneWayAnovaParameters& p, bool compare)
{
    // The columns must match the cells of WriteGroupRow: no SD under the log option, and the last
    // column only when comparisons are made. The footnote mark is read from the record, so it must
    // be settled beforehand.
    WriteHtml("<tr> <th class='thtl' width=130>");
    WriteUiLabel(kNormalText, IDS_ONE_WAY_GROUPS_FACTOR);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LABEL_N);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, p.logTransformation ? IDS_LABEL_GEOMETRIC_MEAN : IDS_ONE_WAY_MEAN);
    if (!p.logTransformation) {
        WriteHtml("</th><th class='thtr'>");
        WriteUiLabel(kNormalText, IDS_LABEL_SD);
    }
    if (compare) {
        WriteHtml("</th><th class='thtl'>");
        WriteDifferentFromHeading(p.alpha, p.footnoteA != 0);
    }
    WriteHtml("</th></tr>");
}

// One group's row; false when the user stopped its comparisons (the row is
// closed where it stands).
bool WriteGroupRow(const OneWayAnovaParameters& p, const OneWayAnovaGroup& g, CriticalValues* critical)
{
    WriteHtml("<tr><td class='l'>");
    WriteIntegerNowrap(g.position);
    WriteHtml("&nbsp;");
    WriteReportText(kNormalText, LabelOf(&g));
    WriteHtml("</td><td class='r'>");
    WriteUiText(g.count);
    WriteHtml("</td><td class='r'>");
    WriteFormattedNumberNowrap(p.logTransformation != 0, g.mean, kMeanDigits);
    if (!p.logTransformation) {
        WriteHtml("</td><td class='r'>");
        // A group of one case has 0 / 0, which shows as "?".
        WriteNumberNowrap(std::sqrt(g.ss / (g.count - 1)), kMeanDigits);
    }
    bool whole = true;
    if (critical != nullptr) {
        WriteHtml("</td><td class='l'>");
        // Goes through the whole list for each row, so the positions come out in ascending order
        // and the full table takes k x k steps.
        for (const OneWayAnovaGroup* other = p.groupList; other != nullptr; other = other->next) {
            if (PollThrottleStep()) {
                whole = false;
                break;
            }
            if (other != &g && PairDiffers(p, *critical, g, *other)) WriteIntegerNowrap(other->position);
        }
    }
    WriteHtml("</td></tr>");
    return whole;
}

} // namespace

bool OrderOneWayAnovaGroups(OneWayAnovaParameters& p)
{
    // Ranking comes first because the key sort breaks its ties by it. No groups at all counts as
    // success.
    return p.k < 1 || (RankByMean(p) && OrderByKey(p));
}

void WriteOneWayAnovaGroups(OneWayAnovaParameters& p, bool fTestComputed)
{
    if (!OrderOneWayAnovaGroups(p)) return;
    // At alpha 0.05 the limit is 0.055, so a P of 0.052 still brings comparisons. The P is 0 when
    // the F-test was not computed, hence the separate flag.
    const bool asked = fTestComputed && p.k > 1 && p.p < kComparisonMargin * p.alpha;
    const bool compare = asked && p.k <= kMostComparedGroups;
    CriticalValues critical;
    if (compare) {
        critical.method = p.postHocMethod;
        critical.alpha = p.alpha;
        critical.df = p.n - p.k;
        critical.k = p.k;
        // Tukey-Kramer and Scheffe use one critical value for all pairs, so it is formed here
        // once. Student-Newman-Keuls needs one for each span and leaves this to QForSpan.
        if (p.postHocMethod == kTukeyKramer) {
            critical.single = StudentizedRangeQuantile(p.alpha, p.n - p.k, p.k);
            p.criticalValue = critical.single;
        } else if (p.postHocMethod == kScheffe) {
            critical.scheffeAvailable = FCriticalValue(p.k - 1, p.n - p.k, p.alpha, critical.single);
            p.criticalValue = critical.single;
        }
    }
    if (asked) {
        BeginHeading(2);
        WriteUiStringHtml(MethodHeading(p.postHocMethod));
        EndHeading();
        if (!compare) WriteComparisonsLeftOutNote();
    }
    // Set before the header, which prints the mark. Alpha 0.01 with 20 groups gets no footnote;
    // alpha 0.005 or 21 groups does, provided there is a comparison column.
    p.footnoteA = compare && (p.alpha < kTabledAlpha || p.k > kTabledGroups) ? 1 : 0;
    BeginReportTable(kOneWayAnovaWidth);
    WriteTableHeader(p, compare);
    for (const OneWayAnovaGroup* g = p.groupList; g != nullptr; g = g->next) {
        // A null pointer for the critical values tells the row to leave out the comparison cell.
        // After a stop the remaining rows are skipped, but the table is still closed below.
        if (!WriteGroupRow(p, *g, compare ? &critical : nullptr)) break;
    }
    EndReportTable();
    if (p.footnoteA && !Cancelled()) {
        WriteHtml("<p class='small' style='margin-left: 8px;'><sup>a</sup> ");
        WriteUiStringHtml(IDS_ONE_WAY_APPROXIMATE_NOTE);
        WriteHtml("</p>");
    }
}

void WriteComparisonsLeftOutNote()
{
    WCHAR format[kNameCapacity] = {}, text[kNameCapacity] = {};
    LoadUiString(IDS_COMPARISONS_LEFT_OUT, format);
    FormatWithInt(text, format, kMostComparedGroups);
    WriteHtml("<p class='small' style='margin-left: 8px;'>");
    WriteHtml(WideView(text));
    WriteHtml("</p>");
}

void WriteDifferentFromHeading(double alpha, bool footnoteA)
{
    WriteDifferentFromHeading(IDS_ONE_WAY_DIFFERENT_FROM, alpha, footnoteA);
}

void WriteDifferentFromHeading(uint32_t formatId, double alpha, bool footnoteA)
{
    WCHAR format[kNameCapacity] = {}, alphaText[64] = {};
    LoadUiString(formatId, format);
    FormatReal(2, alpha, kAutomaticDecimals, alphaText);
    TrimTrailingZeros(alphaText);
    const std::u16string text(WideView(format).view());
    const size_t first = text.find(u"%s");
    // The search resumes two characters on, past the first mark. If the first is missing the
    // second counts as missing too, and the format is then written whole, without alpha or
    // footnote.
    const size_t second = first == std::u16string::npos ? first : text.find(u"%s", first + 2);
    if (second == std::u16string::npos) {
        WriteReportText(kNormalText, WideView(format));
        return;
    }
    WriteReportText(kNormalText, WideView(std::u16string_view(text).substr(0, first)));
    WriteReportText(kNormalText, WideView(alphaText));
    // The text between the marks: in "A %s B %s C" the marks stand at 2 and 7, so this takes 3
    // characters from 4 and the last piece starts at 9.
    WriteReportText(kNormalText, WideView(std::u16string_view(text).substr(first + 2, second - first - 2)));
    if (footnoteA) WriteHtml("<sup>a</sup>");
    WriteReportText(kNormalText, WideView(std::u16string_view(text).substr(second + 2)));
}
