/*
 * Computes and reports the analysis with one grouping variable and m repeated variables. The
 * compute half turns the groups' running sums into cell means, walks the subjects a second time
 * for the error terms, and then forms the effects from the cell means. Its results stay in the
 * parameter record, where the write half reads them, so the computation must have finished before
 * any table is written. Groups are addressed in two orders: by index while computing, since each
 * subject carries its group's index, and sorted when listed.
 */
#include "app/procedures/anova/repeated_measures_groups.h"

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/base/long_operation.h"
#include "app/base/string_compare.h"
#include "app/document/variables_list.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/procedures/anova/repeated_measures_anova.h"
#include "app/procedures/anova/repeated_measures_effects.h"
#include "app/statsupport/work_vectors.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"

namespace {

using P = RepeatedMeasuresAnovaParameters;
using Group = RepeatedMeasuresAnovaGroup;

constexpr int32_t kMaxVariables = kRepeatedMeasuresMaxVariables;

// The groups by index (order of first appearance).
int32_t GroupsByIndex(const P& p, Group* (&groups)[kRepeatedMeasuresMaxGroups])
{
    // Slots are filled by each group's own index and not by its place in the list, so the group
    // number stored for a subject finds its group directly. The indices must therefore be distinct
    // and below the capacity.
    int32_t count = 0;
    for (Group* group = p.groups; group != nullptr && count < kRepeatedMeasuresMaxGroups; group = group->next)
        groups[group->index] = group, ++count;
    return count;
}

void ComputeCellMeans(P& p)
{
    // Runs before the second pass and the model, which both read variableMeans. A cell without
    // values gets mean 0 rather than a division by zero.
    for (Group* group = p.groups; group != nullptr; group = group->next)
        for (int32_t v = 0; v < p.m; ++v)
            group->variableMeans[v] =
                group->variableCounts[v] > 0 ? group->variableSums[v] / group->variableCounts[v] : 0.0;
}

// The second pass: the deviations of each value from its cell mean give the
// pooled within-groups products and the residual within the cells; those
// of each subject's mean from its group's mean the subjects within groups.
bool SumWithinGroups(P& p)
{
    Group* groups[kRepeatedMeasuresMaxGroups] = {};
    GroupsByIndex(p, groups);
    const int32_t m = p.m;
    const double* vectors[kMaxVariables] = {};
    // Variables count from 0 but their work vectors from 1. Subjects, too, start at 1 within each
    // vector.
    for (int32_t v = 0; v < m; ++v) vectors[v] = GetWorkVector(v + 1);
    const double* subjectMeans = GetWorkVector(kRepeatedMeasuresSubjectMeanVector);
    double groupMeans[kRepeatedMeasuresMaxGroups] = {};
    // The mean of all the group's values equals the mean of its subjects' means, because every
    // subject contributes the same m values.
    for (int32_t a = 0; a < p.g; ++a)
        groupMeans[a] = groups[a]->observations > 0 ? groups[a]->sum / groups[a]->observations : 0.0;
    double products[kMaxVariables][kMaxVariables] = {};
    double e[kMaxVariables] = {};
    double ssTotal = 0.0, ssCells = 0.0, ssSubjects = 0.0, ssWithin = 0.0;
    for (int32_t s = 1; s <= p.subjects; ++s) {
        // A stop leaves the record's sums and covariance untouched, since everything up to here is
        // gathered in locals and stored only after the last subject.
        if (PollThrottleStep()) return false;
        const int32_t a = WorkGroupBytes[s];
        const double* cell = groups[a]->variableMeans;
        const double subject = subjectMeans[s] - groupMeans[a];
        ssSubjects += subject * subject;
        for (int32_t i = 0; i < m; ++i) {
            e[i] = vectors[i][s] - cell[i];
            const double total = vectors[i][s] - p.grandMean;
            ssTotal += total * total;
            ssCells += e[i] * e[i];
            // Removing the subject's own deviation splits the cell residual in two. With cell
            // means 4 and 6 (group mean 5) and a subject with values 5 and 9 (mean 7), subject is
            // 2, e is 1 and 3, and within is -1 and 1. The squares agree: 1 + 9 = 10 is 2 * 4 from
            // the subject plus 2 from within.
            const double within = e[i] - subject;
            ssWithin += within * within;
            // Only pairs with j <= i are summed, and e[j] is already set for all of them at this
            // point. The copy into covariance below mirrors the triangle; the entries remain sums
            // of products, not divided by degrees of freedom.
            for (int32_t j = 0; j <= i; ++j) products[j][i] += e[j] * e[i];
        }
    }
    for (int32_t i = 0; i < m; ++i)
        for (int32_t j = i; j < m; ++j) p.covariance[i][j] = p.covariance[j][i] = products[i][j];
    p.ssTotal = ssTotal;
    p.ssFullResidual = ssCells;
    // Each subject's squared deviation was added once but applies to all m of its values, hence
    // the factor m.
    p.ssSubjectsWithinGroups = m * ssSubjects;
    p.ssWithinError = ssWithin;
    return true;
}

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

// The variables in their order, under a heading of their own (the means
// table's heading would promise means this design does not list).
void WriteLevelsTable(const P& p)
{
    WriteHeading(IDS_RM_LEVELS_HEADING);
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr> <th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_ONE_WAY_GROUPS_FACTOR);
    WriteHtml("</th></tr>");
    for (int32_t v = 0; v < p.m; ++v) {
        WriteHtml("<tr><td class='l'>");
        WriteReportText(kResultText, WideView(p.variableNames[v]));
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

void WriteGroupsTable(const P& p)
{
    WriteHeading(IDS_RM_GROUPS_HEADING);
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><th class='thtl' width=110>");
    WriteReportText(kResultText, WideView(p.grouping));
    NameString label;
    GetVariableOrFilterLabel(kVariablesList, false, WideView(p.grouping), label);
    // The second line of the header cell appears only when the variable has a label.
    if (label.view().length() > 0) {
        WriteHtml("<br>");
        WriteReportText(kResultText, label.view());
    }
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LABEL_N);
    WriteHtml("</th></tr>");
    Group* sorted[kRepeatedMeasuresMaxGroups] = {};
    const int32_t count = SortRepeatedMeasuresAnovaGroups(p.groups, sorted, kRepeatedMeasuresMaxGroups);
    for (int32_t k = 0; k < count; ++k) {
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteReportText(kResultText, WideView(sorted[k]->label));
        WriteHtml("</th><td class='r'>");
        WriteUiText(sorted[k]->subjects);
        WriteHtml("</td></tr>");
    }
    WriteHtml("<tr><th scope='row' class='thtl' style='border-top: 1px solid'>");
    WriteUiLabel(kNormalText, IDS_GROUPS_TOTAL);
    WriteHtml("</th><td class='r' style='border-top: 1px solid'>");
    WriteUiText(p.subjects);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteWarning(const P& p, uint32_t id)
{
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, id);
    WriteHtml("</td></tr>");
    EndReportTable();
}

bool Precedes(const Group& candidate, const Group& best, bool numeric)
{
    // Strictly less in both cases, so equal groups never precede each other and the sort can keep
    // their order.
    if (numeric) return candidate.key < best.key;
    return CompareStringsNoCase(WideView(candidate.label), WideView(best.label)) == kCompareLess;
}

} // namespace

int32_t SortRepeatedMeasuresAnovaGroups(RepeatedMeasuresAnovaGroup* list, RepeatedMeasuresAnovaGroup** sorted,
                                        int32_t capacity)
{
    int32_t count = 0;
    bool numeric = true;
    for (Group* group = list; group != nullptr && count < capacity; group = group->next) {
        sorted[count++] = group;
        // One group without a numeric key switches the whole list to comparison by label; keys and
        // labels are never mixed within one sort.
        numeric = numeric && group->numericKey;
    }
    // A selection that takes a later group only when it comes strictly
    // first: the comparison of names may not be a strict ordering, and equal
    // groups keep their order.
    for (int32_t k = 0; k < count; ++k) {
        int32_t best = k;
        for (int32_t j = k + 1; j < count; ++j)
            if (Precedes(*sorted[j], *sorted[best], numeric)) best = j;
        Group* chosen = sorted[best];
        // Shifting instead of swapping keeps ties in order. With keys 2 (first), 2 (second), 1,
        // the 1 moves to the front and both 2s slide right unchanged; a swap would put the second
        // 2 ahead of the first.
        for (int32_t j = best; j > k; --j) sorted[j] = sorted[j - 1];
        sorted[k] = chosen;
    }
    return count;
}

void ComputeRepeatedMeasuresAnovaModel(RepeatedMeasuresAnovaParameters& p)
{
    // Needs the cell means, the variables' means and the grand mean, with m and every group's
    // subject count above 0, as it divides by them.
    const int32_t m = p.m, g = p.g;
    Group* groups[kRepeatedMeasuresMaxGroups] = {};
    GroupsByIndex(p, groups);
    double ssGroups = 0.0, ssInteraction = 0.0, inverseCounts = 0.0;
    double unweighted[kMaxVariables] = {};
    for (int32_t a = 0; a < g; ++a) {
        const Group& group = *groups[a];
        double groupMean = 0.0;
        for (int32_t b = 0; b < m; ++b) groupMean += group.variableMeans[b];
        groupMean /= m;
        ssGroups += group.subjects * (groupMean - p.grandMean) * (groupMean - p.grandMean);
        for (int32_t b = 0; b < m; ++b) {
            const double d = group.variableMeans[b] - groupMean - p.variables[b].mean + p.grandMean;
            ssInteraction += group.subjects * d * d;
            unweighted[b] += group.variableMeans[b];
        }
        inverseCounts += 1.0 / group.subjects;
    }
    double mean = 0.0;
    // The inner assignment runs first: each column sum becomes the unweighted mean over the
    // groups, and that quotient is added to mean.
    for (int32_t b = 0; b < m; ++b) mean += unweighted[b] /= g;
    mean /= m;
    double ssFactor = 0.0;
    for (int32_t b = 0; b < m; ++b) ssFactor += (unweighted[b] - mean) * (unweighted[b] - mean);
    p.ssSubjects = m * ssGroups;
    // The divisor turns unequal group sizes into one effective count. Two groups of 10 give 0.2 /
    // 4 = 0.05, a factor of 20, the full number of subjects; groups of 4 and 12 give (1/3) / 4 =
    // 1/12, a factor of only 12.
    p.ssFactor = ssFactor / (inverseCounts / (static_cast<double>(g) * g));
    p.ssInteraction = ssInteraction;
}

bool ComputeRepeatedMeasuresGroupedDesign(RepeatedMeasuresAnovaParameters& p)
{
    if (p.g < 2) {
        p.reportWidth = kRepeatedMeasuresAnovaNarrowWidth;
        return true;
    }
    ComputeCellMeans(p);
    if (!SumWithinGroups(p)) return false;
    // Comes after the second pass, which fills the covariance sums the epsilons are formed from.
    ComputeRepeatedMeasuresEpsilons(p);
    // No variable: no effects (and no mean to form them from).
    if (p.m > 0) ComputeRepeatedMeasuresAnovaModel(p);
    return true;
}

bool WriteRepeatedMeasuresGroupedDesign(RepeatedMeasuresAnovaParameters& p)
{
    WriteLevelsTable(p);
    WriteGroupsTable(p);
    // Tested before the error sum, because with fewer than two groups the computation returns
    // early and never sets ssWithinError.
    if (p.g < 2) {
        WriteWarning(p, IDS_RM_TOO_FEW_GROUPS);
        return false;
    }
    // The factor and the interaction are tested against this sum, so at zero there is nothing to
    // divide by.
    if (p.ssWithinError == 0.0) {
        WriteWarning(p, IDS_TWOSAMPLE_TOO_FEW_VALUES);
        return false;
    }
    WriteRepeatedMeasuresAnovaSphericity(p);
    WriteRepeatedMeasuresAnovaEffects(p, kBetweenSubjectsEffects);
    WriteRepeatedMeasuresAnovaEffects(p, kWithinSubjectsEffectsGrouped);
    return true;
}
