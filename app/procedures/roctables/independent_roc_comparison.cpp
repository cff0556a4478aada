/*
 * Splits the worksheet's cases into the groups of a grouping variable and gives each group its own
 * ROC curve, area and standard error. ReadRows files each accepted row in parallel work vectors
 * and FindOrAddRocSample hands out the group codes; ComputeSample then works through the groups
 * one after another, because they share the same scratch vectors and pair array. The sort comes
 * last and moves only the group pointers, so from then on a group's slot and its code may differ.
 * The option table and the two specs at the end tie this computation to the shared dialog, saving,
 * report and graph code.
 */
#include "app/procedures/roctables/independent_roc_comparison.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/script_settings.h"
#include "app/framework/short_reports.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/value_coding_block.h"
#include "app/procedures/roctables/independent_roc_comparison_graph.h"
#include "app/procedures/roctables/independent_roc_comparison_report.h"
#include "app/statsupport/roc_curve.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/roctables_ids.h"

namespace {

using R = IndependentRocCurveComparisonRecord;
namespace B = IndependentRocComparisonBlob;
using S = ScriptSetting;

// The first three vectors run in parallel: index k, from 1 to caseCount, is the same accepted row
// in each. The positive, negative and placement vectors are overwritten for every group that
// reaches them.
constexpr int32_t kValueVector = 1;
constexpr int32_t kGroupVector = 2;
constexpr int32_t kClassVector = 29;
constexpr int32_t kPositiveVector = 27;
constexpr int32_t kNegativeVector = 28;
constexpr int32_t kPlacementVector = 25;
// The classes are stored as doubles in a work vector. SplitGroup may compare them with == because
// ReadRows writes exactly these two constants.
constexpr double kPositiveClass = 1.0;
constexpr double kNegativeClass = 2.0;

// The record the group sort works on: set just before the sort.
R* g_sorted = nullptr;

// The four expressions are read over the same block of rows, so an index i means the same
// worksheet row in each of them.
struct Expressions {
    FactorExpression filter;
    FactorExpression classification;
    FactorExpression variable;
    FactorExpression grouping;
};

// Takes the slot by reference and clears it, so a second call does nothing. A sample without
// label, text or points is fine too, since free ignores a null pointer.
void FreeSample(RocSample*& s)
{
    if (!s) return;
    std::free(s->points);
    std::free(s->groupText);
    std::free(s->label);
    std::free(s);
    s = nullptr;
}

// The 25th group value: the message page, and the reading stops.
bool RefuseTooManyGroups(const R& r)
{
    // The result is false in every case, which lets ReadRows return this call directly and so end
    // the whole computation.
    WriteMessageReport(kIndependentRocComparisonReportId, IDS_INDEPENDENT_ROC_TITLE, IDS_INDEPENDENT_ROC_GROUP_LIMIT,
                       WideView(r.groupingVariable), kRocSampleLimit);
    return false;
}

// A row must pass the filter, the classification, the value and the group, in that order. The
// group is looked up last, so a group is created only for a row that is then counted: no group is
// ever without a case, and rejected rows use up none of the 24 slots.
bool ReadRows(R& r, Expressions& e, const ListEntry* groupEntry)
{
    double* values = GetWorkVector(kValueVector);
    double* groups = GetWorkVector(kGroupVector);
    double* classes = GetWorkVector(kClassVector);
    WCHAR text[kNameCapacity] = {};
    // Rows are numbered from 1 and the last block is cut short. With a block size of 1000 and 2500
    // used rows, say, the blocks would start at 1, 1001 and 2001, the last with 500 rows. With no
    // used rows the loop does not run and the read succeeds with no cases.
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        e.filter.rows.Read(first, count);
        e.classification.rows.Read(first, count);
        e.variable.rows.Read(first, count);
        e.grouping.rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return false;
            if (!e.filter.rows.Condition(i)) continue;
            double value = 0.0;
            // One text buffer serves all three columns, so it is emptied before the classification
            // and again before the group; otherwise text from another column or row could be taken
            // for this one.
            text[0] = 0;
            const bool isNumber = e.classification.rows.Number(i, value, WideSpan(text));
            int32_t code = 0;
            // A classification value that the coding does not accept drops the row; it does not
            // count as negative.
            if (!CodeEvaluatedValue(&r.classificationCoding, isNumber, value, WideView(text), code)) continue;
            double x = 0.0;
            if (!e.variable.rows.Number(i, x, WideSpan(text))) continue;
            double groupValue = 0.0;
            text[0] = 0;
            const bool numericGroup = e.grouping.rows.Number(i, groupValue, WideSpan(text));
            // Only a text group can be blank: after trimming, an empty text means the row belongs
            // to no group and is left out. The terminator is set first so that the trim stays
            // inside the buffer.
            if (!numericGroup) {
                text[kNameLength] = 0;
                TrimSpaces(WideSpan(text));
                if (text[0] == 0) continue;
            }
            const int32_t g = FindOrAddRocSample(r, groupEntry, numericGroup, WideView(text), groupValue);
            if (g == 0) return RefuseTooManyGroups(r);
            if (g < 0) {
                ShowOutOfMemoryError(LongOperationWindow);
                return false;
            }
            // Counting before storing leaves index 0 unused. The three writes below must use the
            // same k, as SplitGroup matches value, group and class by index alone.
            const int32_t k = ++r.caseCount;
            values[k] = x;
            groups[k] = g;
            // Any accepted code other than 1 counts as negative, as in the
            // other ROC procedures.
            classes[k] = code == 1 ? kPositiveClass : kNegativeClass;
        }
    }
    return true;
}

// The group's values into vectors 27 and 28, its counts.
bool SplitGroup(const R& r, RocSample& s)
{
    const double* groups = GetWorkVector(kGroupVector);
    const double* classes = GetWorkVector(kClassVector);
    const double* values = GetWorkVector(kValueVector);
    double* positives = GetWorkVector(kPositiveVector);
    double* negatives = GetWorkVector(kNegativeVector);
    // Codes run from 1 to 24, which a double holds exactly, so the comparison with the stored
    // group code needs no tolerance.
    const double code = s.groupCode;
    int32_t n1 = 0, n2 = 0;
    for (int32_t i = 1; i <= r.caseCount; ++i) {
        if (PollThrottleStep()) return false;
        if (groups[i] != code) continue;
        if (classes[i] == kPositiveClass)
            positives[++n1] = values[i];
        else
            negatives[++n2] = values[i];
    }
    // The counts are set only after the full pass. After a stop they stay at the zero that calloc
    // gave them.
    s.positiveCount = n1;
    s.negativeCount = n2;
    return true;
}

// The curve's points for the graph; false on a stop or without memory
// (after its message, the graph then switched off).
bool CopyPoints(R& r, RocSample& s)
{
    // One pair more than there are points, since slot 0 carries the count: a curve of 5 points
    // takes 6 pairs, with FirstCount 5 in slot 0 and the points in 1 to 5.
    s.points = static_cast<WorkPair*>(std::calloc(static_cast<size_t>(s.pointCount) + 1, sizeof(WorkPair)));
    if (!s.points) {
        ShowOutOfMemoryError(LongOperationWindow);
        r.showGraph = 0;
        return false;
    }
    s.points[0].FirstCount = s.pointCount;
    for (int32_t i = 1; i <= s.pointCount; ++i) {
        if (PollThrottleStep()) return false;
        // The pair array is shared, and the next group's computation overwrites it, so the points
        // have to be copied before ComputeSample returns.
        s.points[i] = GetWorkPair(i);
    }
    return true;
}

// False ends the computation for all groups, while true only means that the next group may follow.
// A group with fewer than 1 positive or 2 negative cases therefore returns true: with 5 positives
// and 1 negative it keeps its counts, its area stays kMissingReal and the other groups are still
// computed.
bool ComputeSample(R& r, RocSample& s)
{
    if (!SplitGroup(r, s)) return false;
    if (s.positiveCount < 1 || s.negativeCount < 2) return true;
    // Only the group's copies are sorted. Vectors 1, 2 and 29 must keep their row order, because
    // SplitGroup goes through them again for the next group.
    if (!SortWorkVectorValuesOnly(kPositiveVector, s.positiveCount) ||
        !SortWorkVectorValuesOnly(kNegativeVector, s.negativeCount))
        return false;
    double youdenCriterion = kMissingReal, accuracyCriterion = kMissingReal, youdenIndex = 0.0;
    double weightedCriterion = kMissingReal;
    int32_t youdenPoint = kNoOptimalRocPoint;
    double area = kMissingReal, standardError = 0.0;
    // The point count and the direction go straight into the sample. Area, standard error and
    // optimal point pass through locals and are stored only on success, so a failed call leaves
    // the area at kMissingReal. The criteria and the Youden index are not kept.
    if (!ComputeRocArea(r.seMethod, s.positiveCount, s.negativeCount, kPositiveVector, kNegativeVector,
                        kPlacementVector, kPlacementVector, nullptr, nullptr, kMissingReal, s.pointCount, youdenPoint,
                        area, standardError, youdenCriterion, accuracyCriterion, youdenIndex, weightedCriterion,
                        WideSpan(s.direction, 4))) {
        // Only the overflow of the point array gets a message page here; the other failures return
        // false without one.
        if (RocPointsOverflowed())
            WriteMessageReport(kIndependentRocComparisonReportId, IDS_INDEPENDENT_ROC_TITLE, IDS_ROC_POINT_LIMIT,
                               WideView(r.variable), kRocPointLimit - 1);
        return false;
    }
    s.area = area;
    s.standardError = standardError;
    s.optimalPointIndex = youdenPoint;
    // With the graph off the points are not copied and s.points stays null.
    return !r.showGraph || CopyPoints(r, s);
}

} // namespace

// A number and a text never match, so the number 1 and the text "1" form two groups. Texts match
// ignoring case: "Male" and "male" share a group, which keeps the spelling met first.
int32_t FindOrAddRocSample(R& r, const ListEntry* groupEntry, bool isNumber, WideView text, double value)
{
    for (int32_t k = 1; k <= kRocSampleLimit; ++k) {
        const RocSample* s = r.samples[k];
        // Slots are filled from 1 without gaps, so the first empty one ends the search.
        if (!s) break;
        if (isNumber ? !s->groupText && s->groupValue == value
                     : s->groupText && StringsEqualNoCase(WideView(s->groupText), text))
            return s->groupCode;
    }
    // Tested after the search, so with all 24 slots taken, rows of known groups are still accepted
    // and only a new value is refused.
    if (r.sampleCount >= kRocSampleLimit) return 0;
    auto* s = static_cast<RocSample*>(std::calloc(1, sizeof(RocSample)));
    if (!s) return -1;
    s->groupValue = isNumber ? value : kMissingReal;
    // The sample enters the record only at the end of the function, so on a failure here it has to
    // be freed on the spot; nothing else points to it.
    if (!isNumber) {
        s->groupText = CopyGroupLabel(text.view());
        if (!s->groupText) {
            std::free(s);
            return -1;
        }
    }
    s->area = kMissingReal;
    s->labelPosition = kNoValueLabelPosition;
    if (groupEntry) {
        WCHAR label[kNameCapacity] = {};
        int32_t position = kNoValueLabelPosition;
        if (FindValueLabel(groupEntry, s->groupValue, isNumber ? WideView() : text, WideSpan(label), position) &&
            label[0] != 0) {
            // Running out of memory for the label is not an error: the group goes on without one.
            // The position is set only together with the label, so the two always agree.
            s->label = CopyGroupLabel(WideView(label).view());
            if (s->label) s->labelPosition = position;
        }
    }
    // Code and slot are equal at this moment, the third new group getting code 3 in slot 3. After
    // the sort only the code still matches the group vector.
    s->groupCode = ++r.sampleCount;
    r.samples[r.sampleCount] = s;
    return s->groupCode;
}

bool ReadIndependentRocCurveComparisonData(R& r)
{
    // Frees the groups of an earlier read first; clearing the counters alone would leak them and
    // leave old samples in the slots that FindOrAddRocSample searches.
    FreeIndependentRocCurveComparisonRecords(r);
    r.caseCount = 0;
    r.sampleCount = 0;
    AddVariableOrFilter(kVariablesList, WideView(r.variable));
    AddVariableOrFilter(kVariablesList, WideView(r.classificationVariable));
    AddVariableOrFilter(kVariablesList, WideView(r.groupingVariable));
    if (IsFactorTextUsed(WideView(r.filter))) AddVariableOrFilter(kFiltersList, WideView(r.filter));
    auto e = std::make_unique<Expressions>();
    // Each later call stands to the left of "&& compiled", so all four expressions are compiled
    // even when an earlier one failed.
    bool compiled = CompileFactorExpression(WideView(r.filter), e->filter);
    compiled = CompileFactorExpression(WideView(r.classificationVariable), e->classification) && compiled;
    compiled = CompileFactorExpression(WideView(r.variable), e->variable) && compiled;
    compiled = CompileFactorExpression(WideView(r.groupingVariable), e->grouping) && compiled;
    // A name missing or not compiling gives no usable row.
    if (!compiled || !IsFactorTextUsed(WideView(r.variable)) || !IsFactorTextUsed(WideView(r.classificationVariable)) ||
        !IsFactorTextUsed(WideView(r.groupingVariable)))
        return true;
    // The grouping variable's list entry supplies the value labels; without an entry the groups
    // simply get none.
    return ReadRows(r, *e, FindVariable(WideView(r.groupingVariable)));
}

// The indexes are used as slot numbers, so they have to run from 1 to sampleCount; slot 0 holds no
// group and would be a null pointer. Among groups of equal label position, the numbers 2 and 10
// and the text "A" come out in that order. Equal groups give false both ways, as a strict order
// requires.
bool RocSampleLess(void*, uint32_t i, uint32_t j)
{
    const RocSample& a = *g_sorted->samples[i];
    const RocSample& b = *g_sorted->samples[j];
    if (a.labelPosition != b.labelPosition) return a.labelPosition < b.labelPosition;
    const bool aText = a.groupText != nullptr, bText = b.groupText != nullptr;
    if (!aText && !bText) return a.groupValue < b.groupValue;
    if (aText && bText) return CompareStringsNoCase(WideView(a.groupText), WideView(b.groupText)) == kCompareLess;
    return !aText;
}

// Only the pointers change places. Each group keeps its code, texts and points, so nothing that
// points into a sample is disturbed.
void SwapRocSamples(void*, uint32_t i, uint32_t j) { std::swap(g_sorted->samples[i], g_sorted->samples[j]); }

// On false the groups read so far stay in the record until the next read or the release frees
// them.
bool ComputeIndependentRocCurveComparison(R& r)
{
    BeginLongOperation(-1, true);
    r.curvesComputed = 1;
    if (!ReadIndependentRocCurveComparisonData(r)) return false;
    for (int32_t k = 1; k <= r.sampleCount; ++k)
        if (!ComputeSample(r, *r.samples[k])) return false;
    // The previous pointer is put back after the sort, so that a computation started inside
    // another one does not leave the outer sort with the wrong record.
    R* outer = g_sorted;
    g_sorted = &r;
    const bool sorted = HeapSortIndexed(static_cast<uint32_t>(r.sampleCount), RocSampleLess, SwapRocSamples, &r);
    g_sorted = outer;
    // A stop requested during the sort also counts as a failure, even if the sort itself ran to
    // its end.
    return sorted && !LongOperation.CancelRequested;
}

void FreeIndependentRocCurveComparisonRecords(R& r)
{
    // Goes over the whole array, not just up to sampleCount. Empty slots are skipped, so the call
    // also suits a zeroed record or one already freed.
    for (RocSample*& s : r.samples) FreeSample(s);
    r.sampleCount = 0;
}

// --- the descriptor ------------------------------------------------------

namespace {

// After the dialog the coding is taken from the classification variable as it is now; after
// loading, ReadBlock takes it from the saved block instead.
void TakeCoding(R& r) { r.classificationCoding = ValueCodingOfVariable(WideView(r.classificationVariable)); }

void ReadBlock(R& r, SavedAnalysis& item)
{
    r.classificationCoding = LoadValueCoding(item.blob, item.blobSize, B::Coding);
}

void ReleaseRecord(R& r) { FreeIndependentRocCurveComparisonRecords(r); }

// The variable " - " the grouping variable, and ", " the filter when there
// is one, each by its label when it has one.
void ComposeName(const R& r, WideSpan name)
{
    WCHAR label[kNameCapacity] = {};
    // The name is emptied first because everything after it only appends. The result reads like
    // "Glucose - Sex, Adults", or "Glucose - Sex" without a filter.
    CopyString(name, WideView());
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variable), WideSpan(label));
    AppendString(name, WideView(label));
    AppendString(name, WideView(u" - "));
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.groupingVariable), WideSpan(label));
    AppendString(name, WideView(label));
    if (r.filter[0] != 0) {
        AppendString(name, WideView(u", "));
        GetVariableOrFilterLabel(kFiltersList, true, WideView(r.filter), WideSpan(label));
        AppendString(name, WideView(label));
    }
}

// Each row ties a field to its dialog control and to its offset in the block, and some also to a
// remembered setting; the four names are not remembered between runs. The offsets are the layout
// of saved analyses, so changing one makes older blocks read wrongly. The coding has no row here:
// StoreCoding and ReadBlock carry it.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable),
    Option<&R::classificationVariable>().Dialog(DialogSlot::Name7).Stored(B::Classification),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter),
    Option<&R::groupingVariable>().Dialog(DialogSlot::Name11).Stored(B::Grouping),
    Option<&R::showGraph>().Dialog(DialogSlot::Flag1).Stored(B::ShowGraph).Remembered(S::RocComparisonShowGraph),
    Option<&R::showMarkers>().Dialog(DialogSlot::Flag2).Stored(B::ShowMarkers).Remembered(S::RocMarkPoints),
    Option<&R::seMethod>().Dialog(DialogSlot::Option1).Stored(B::SeMethod).Remembered(S::RocMethod),
    Option<&R::ciMethod>().Dialog(DialogSlot::Option2).Stored(B::CiMethod).Remembered(S::RocCiMethod),
};

bool Compute(R& r) { return ComputeIndependentRocCurveComparison(r); }

void Write(R& r) { WriteIndependentRocCurveComparisonReport(r); }

} // namespace

constexpr ProcedureSpec kIndependentRocComparisonSpec =
    ProcedureSpecOf<IndependentRocCurveComparisonRecord>()
        .Type(kIndependentRocComparisonType)
        .Dialog(ProcedureDialog::Variables, kIndependentRocComparisonDialogKind)
        .Report(kIndependentRocComparisonReportId, IDS_INDEPENDENT_ROC_TITLE, kIndependentRocComparisonHelpId)
        .Block(kIndependentRocComparisonBlockSize)
        .Width<&R::reportWidth>()
        .Options(kOptions)
        .AfterDialog<TakeCoding>()
        .AfterLoad<ReadBlock>()
        .Computes<Compute>()
        .Writes<Write>()
        .Names<ComposeName>()
        .Releases<ReleaseRecord>();

bool AskIndependentRocCurveComparisonVariables(R& r)
{
    return AskProcedureSettings(kIndependentRocComparisonSpec, &r, false);
}

namespace {

// The curves are drawn when the computation ran and the user asked for
// them; a page that says there are too few cases gets no graph.
bool WantsGraph(const void* record)
{
    const R& r = *static_cast<const R*>(record);
    return r.curvesComputed && r.showGraph && HasEnoughRocCases(r);
}

// The coding follows the option table's fields.
void StoreCoding(uint8_t* block, uint32_t size, const void* record)
{
    // Must use the same offset as ReadBlock, which reads the coding back.
    StoreValueCoding(block, size, B::Coding, static_cast<const R*>(record)->classificationCoding);
}

// The graph record fills the end of the block exactly: offset 33112 plus 11,632 bytes is 44,744,
// the block size. If either size changes, the offset and the block size have to change with it.
constexpr ReportGraphProcedureSpec kReportAndGraph = [] {
    ReportGraphProcedureSpec s;
    s.graph = &kIndependentRocComparisonGraph;
    s.blockSize = kIndependentRocComparisonBlockSize;
    s.graphOffset = B::Graph;
    s.wantsGraph = WantsGraph;
    s.storeBlock = StoreCoding;
    return s;
}();

// Shared by the run and the re-run, so it stands for whichever of the two came last.
HWND g_lastGraph = nullptr;

} // namespace

void StoreIndependentRocCurveComparisonSettings(WideSpan name, uint8_t* block, const R& r)
{
    StoreReportGraphSettings(kReportAndGraph, name, block, &r);
}

void MakeIndependentRocCurveComparisonItems(const R& r, SavedAnalysis*& reportItem, SavedAnalysis*& graphItem)
{
    MakeReportGraphItems(kReportAndGraph, &r, reportItem, graphItem);
}

HWND LastIndependentRocCurveComparisonGraph() { return g_lastGraph; }

// The flag is ignored: this procedure has no script keyword, so each run takes the same path.
void RunIndependentRocCurveComparison(bool) { RunReportGraphProcedure(kReportAndGraph, g_lastGraph); }

HWND RerunIndependentRocCurveComparison(SavedAnalysis*& item, bool withDialog)
{
    return RerunReportGraphProcedure(kReportAndGraph, item, withDialog, g_lastGraph);
}

void RegisterIndependentRocCurveComparison()
{
    // Ties the re-run to the type number under which the items are saved; the number must stay the
    // same for existing analyses to find their handler.
    RegisterRecallProc(kIndependentRocComparisonType, RerunIndependentRocCurveComparison);
}

bool LastIndependentRocCurveComparisonDialogConfirmed()
{
    return LastProcedureDialogConfirmed(kIndependentRocComparisonSpec);
}
