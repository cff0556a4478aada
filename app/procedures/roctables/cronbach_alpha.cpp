/*
 * Computes Cronbach's alpha over a set of items, for the raw and the standardized values, with
 * alpha again after leaving out each item, and writes the report. The procedure specification
 * hands the steps to the framework, and the entry points at the end pass that specification on.
 * ComputeCronbachAlpha reads complete cases into shared work vectors, describes the items, turns
 * negative ones round if asked, and forms the raw tables before standardizing. This order is
 * binding, because reversal and standardization overwrite the vectors in place. The report works
 * from the record alone.
 */
#include "app/procedures/roctables/cronbach_alpha.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/probability/probability.h"
#include "app/procedures/common/complete_cases.h"
#include "app/procedures/roctables/reliability_lists.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/roctables_ids.h"

namespace {

using R = CronbachAlphaRecord;

// Items take the work vectors from 1 upwards, so both totals vectors must stay above the last
// item's. They must also differ from each other, since CronbachAlphaWithout reads the full totals
// while it writes its own.
constexpr int32_t kTotalsVector = 29;
constexpr int32_t kFullTotalsVector = 28;
constexpr int32_t kAlphaDigits = 4;
// The one-sided lower limit is at 95%.
constexpr double kLowerLimitTail = 0.05;

bool Cancelled() { return LongOperation.CancelRequested; }

// Items are packed while names keep their slots, so an item reaches its name through its slot:
// with slots 0 and 2 filled, item 1 has slot 2.
WideView NameOf(const R& r, int32_t j) { return WideView(r.names[r.items[j].slot]); }

double* ItemValues(int32_t j) { return GetWorkVector(j + 1); }

// --- reading and computing -------------------------------------------------

bool ReadCases(R& r)
{
    int32_t slots[kReliabilitySlots] = {};
    r.k = TakeUsedSlots(r.names, slots);
    WideView names[kReliabilitySlots];
    double* vectors[kReliabilitySlots] = {};
    for (int32_t j = 0; j < r.k; ++j) {
        // Clears the sum that the reading below adds to.
        r.items[j] = CronbachAlphaItem{};
        r.items[j].slot = slots[j];
        names[j] = NameOf(r, j);
        vectors[j] = ItemValues(j);
    }
    r.rows = LastUsedRow;
    auto e = std::make_unique<CaseExpressions>();
    CompileCaseExpressions(WideView(r.filter), names, r.k, *e);
    return ReadCompleteCases(*e, r.selectedRows, [&](const double* x) {
        // Cases are stored from index 1, as the loops over them expect. The count must be 0 on
        // entry, which ComputeCronbachAlpha sees to.
        const int32_t n = ++r.n;
        for (int32_t j = 0; j < r.k; ++j) {
            vectors[j][n] = x[j];
            r.items[j].sum += x[j];
        }
    });
}

// Each item's mean, variance and standard deviation. False on Esc.
bool DescribeItems(R& r)
{
    for (int32_t j = 0; j < r.k; ++j) {
        CronbachAlphaItem& item = r.items[j];
        const double* x = ItemValues(j);
        // From here on the field named sum holds the mean.
        item.sum /= r.n;
        double squares = 0.0;
        for (int32_t i = 1; i <= r.n; ++i) {
            const double d = x[i] - item.sum;
            squares += d * d;
        }
        // The caller has already turned away fewer than two cases, so the divisor is at least 1.
        item.variance = squares / (r.n - 1);
        item.deviation = std::sqrt(item.variance);
        item.reversed = 0;
        if (Cancelled()) return false;
    }
    return true;
}

// Whether item j correlates negatively with item 1 (no correlation when
// either has no spread).
bool NegativeWithFirst(const R& r, int32_t j)
{
    // Written as negated comparisons so that a variance that is not a number also gives false.
    if (!(r.items[0].variance > 0.0) || !(r.items[j].variance > 0.0)) return false;
    const double* x = ItemValues(0);
    const double* y = ItemValues(j);
    double products = 0.0;
    // The sum of cross products has the sign of the correlation, so it need not be divided by the
    // deviations.
    for (int32_t i = 1; i <= r.n; ++i) products += (x[i] - r.items[0].sum) * (y[i] - r.items[j].sum);
    return products < 0.0;
}

// The items against the first: those below 0 are marked, and when they
// are the majority the marks are turned round (the first and the others
// marked instead); every marked item changes sign.
void ReverseItems(R& r)
{
    r.reversedCount = 0;
    if (!r.reverseItems || r.k < 2) return;
    int32_t marked = 0;
    // Item 0 is the reference and starts unmarked; it can be marked only when the marks are turned
    // round.
    for (int32_t j = 1; j < r.k; ++j) {
        r.items[j].reversed = NegativeWithFirst(r, j) ? 1 : 0;
        marked += r.items[j].reversed;
    }
    if (marked == 0) return;
    // Turning round keeps the number of reversed items small: 3 marked of 5 become 2, while 2 of 4
    // are no majority and stay.
    if (2 * marked > r.k)
        for (int32_t j = 0; j < r.k; ++j) r.items[j].reversed = r.items[j].reversed ? 0 : 1;
    for (int32_t j = 0; j < r.k; ++j) {
        CronbachAlphaItem& item = r.items[j];
        if (!item.reversed) continue;
        ++r.reversedCount;
        // The mean must follow the values, as StandardizeItems subtracts it later. Variance and
        // deviation do not change with the sign, and alpha rests on variances, so the values need
        // no shift back to their old range.
        item.sum = -item.sum;
        double* x = ItemValues(j);
        for (int32_t i = 1; i <= r.n; ++i) x[i] = -x[i];
    }
}

void FormTables(const R& r, CronbachAlphaTables& tables)
{
    // The totals of all items once; each item's drop is then one
    // subtraction a case instead of a sum over the other items.
    double* totals = GetWorkVector(kFullTotalsVector);
    // Work vectors are reused, so the sums have to start from 0.
    for (int32_t i = 1; i <= r.n; ++i) totals[i] = 0.0;
    for (int32_t j = 0; j < r.k; ++j) {
        const double* x = ItemValues(j);
        for (int32_t i = 1; i <= r.n; ++i) totals[i] += x[i];
    }
    tables.alpha = CronbachAlphaWithout(r, -1, totals);
    tables.lowerLimit = kMissingReal;
    double f = 0.0;
    // The limit exists for a positive alpha and when the F value can be found; otherwise it stays
    // missing. With alpha 0.8 and F 1.5 it is 1 - 0.2 * 1.5 = 0.7.
    if (tables.alpha != kMissingReal && tables.alpha > 0.0 &&
        FCriticalValue(r.n - 1.0, (r.k - 1.0) * (r.n - 1.0), kLowerLimitTail, f))
        tables.lowerLimit = 1.0 - (1.0 - tables.alpha) * f;
    for (int32_t j = 0; j < r.k; ++j) tables.without[j] = CronbachAlphaWithout(r, j, totals);
}

// Every item as (x - mean) / standard deviation, its variance taken again
// from the new values.
void StandardizeItems(R& r)
{
    // Divides by each deviation, so no item may be constant. The raw values are lost here, and the
    // raw tables must have been formed before.
    for (int32_t j = 0; j < r.k; ++j) {
        CronbachAlphaItem& item = r.items[j];
        double* x = ItemValues(j);
        double squares = 0.0;
        for (int32_t i = 1; i <= r.n; ++i) {
            x[i] = (x[i] - item.sum) / item.deviation;
            squares += x[i] * x[i];
        }
        // The standardized values have mean 0, and the field is kept in step with them.
        item.sum = 0.0;
        item.variance = squares / (r.n - 1);
        item.deviation = std::sqrt(item.variance);
    }
}

// --- the report ------------------------------------------------------------

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

void WriteWarningTable(uint32_t id)
{
    BeginReportTable(kCronbachAlphaWidth);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, id);
    WriteHtml("</td></tr>");
    EndReportTable();
}

// A missing alpha is "-".
void WriteAlpha(double alpha)
{
    // Missing is a marker value, compared exactly, and must not reach the number writer.
    if (alpha == kMissingReal)
        WriteHtml("-");
    else
        WriteNumberNowrap(alpha, kAlphaDigits);
}

// A note and the names of the items it is about, one to a row.
void WriteItemNote(const R& r, const char* start, uint32_t id, bool (*about)(const R&, int32_t))
{
    // The start text must open the table, a row and a cell, because the lines below close all
    // three.
    WriteHtml(start);
    WriteUiLabel(kNormalText, id);
    WriteHtml("</td></tr>");
    for (int32_t j = 0; j < r.k; ++j) {
        if (!about(r, j)) continue;
        WriteHtml("<tr><td style='padding: 0px 0px 0px 6px'>");
        WriteReportText(kResultText, NameOf(r, j));
        WriteHtml("</td></tr>");
    }
    WriteHtml("</table>");
}

bool IsReversed(const R& r, int32_t j) { return r.items[j].reversed != 0; }
// An exact zero is meant: such an item would make the standardization divide by zero.
bool IsConstant(const R& r, int32_t j) { return r.items[j].variance == 0.0; }

// A script line's COVARIATE1..24 go to the slots of their numbers; a
// number the line did not give leaves its slot empty.
void PrepareRecord(R& r, ProcedureRoad road, int32_t)
{
    // On other roads the names already in the record are left alone.
    if (road == ProcedureRoad::Script) CopyScriptVariableList(r.names, kCronbachAlphaSlots);
}

bool AskDialog(R& r, bool)
{
    return AskVariableList(kCronbachAlphaDialogKind, r.names, r.filter, nullptr, &r.reverseItems);
}

void ComposeName(const R& r, WideSpan name) { ComposeVariableListName(r.names, WideView(r.filter), name); }

namespace B = CronbachAlphaBlob;
using S = ScriptSetting;

// Lists the stored options: three fixed rows, then one for each variable slot at evenly spaced
// offsets, which is why the size is 3 plus the slot count. The offsets are the layout of the saved
// block, so changing them would misread blocks already saved.
template <size_t... I>
constexpr std::array<ProcedureOptionRow, 3 + sizeof...(I)> MakeOptions(std::index_sequence<I...>)
{
    return {{
        Option<&R::filter>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&R::reverseItems>().Stored(B::ReverseItems).Remembered(S::CronbachScaleReversal),
        StoredConstant(BlockField::Byte, B::ListMark, 1),
        OptionAt<&R::names, I>().Stored(B::FirstVariable + B::VariableStride * static_cast<uint32_t>(I))...,
    }};
}
// Needs to outlive the specification below, which holds a pointer to its rows.
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kCronbachAlphaSlots>());

} // namespace

// The one description that running, rerunning, asking, storing and naming go through. A step takes
// part because it is named here, so a replaced function must be changed here too.
constexpr ProcedureSpec kCronbachAlphaSpec = ProcedureSpecOf<CronbachAlphaRecord>()
                                                 .Type(kCronbachAlphaType)
                                                 .Dialog(ProcedureDialog::Own, kCronbachAlphaDialogKind)
                                                 .Report(kCronbachAlphaReportId, IDS_CRONBACH_TITLE, kCronbachAlphaHelpId)
                                                 .Width(kCronbachAlphaWidth)
                                                 .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
                                                 .Prepares<PrepareRecord>()
                                                 .Asks<AskDialog>()
                                                 .Computes<ComputeCronbachAlpha>()
                                                 .Writes<WriteCronbachAlphaReport>()
                                                 .Names<ComposeName>()
                                                 .Releases<FreeCronbachAlphaRecords>();

// Alpha of the items but one, or of all when excluded is negative. Full totals save adding up the
// items again; with null they are summed here. The item variances must belong to the values now in
// the work vectors, and the vector for the reduced totals is overwritten at each call.
double CronbachAlphaWithout(const R& r, int32_t excluded, const double* fullTotals)
{
    const int32_t used = excluded >= 0 ? r.k - 1 : r.k;
    // With two items in all, leaving one out gives a missing alpha for both.
    if (used < 2 || r.n < 2) return kMissingReal;
    double s = 0.0;
    for (int32_t j = 0; j < r.k; ++j)
        if (j != excluded) s += r.items[j].variance;
    double* totals = GetWorkVector(kTotalsVector);
    const double* dropped = excluded >= 0 ? ItemValues(excluded) : nullptr;
    double sum = 0.0;
    for (int32_t i = 1; i <= r.n; ++i) {
        double t = 0.0;
        if (fullTotals) {
            t = dropped ? fullTotals[i] - dropped[i] : fullTotals[i];
        } else {
            for (int32_t j = 0; j < r.k; ++j)
                if (j != excluded) t += ItemValues(j)[i];
        }
        totals[i] = t;
        sum += t;
    }
    const double mean = sum / r.n;
    double squares = 0.0;
    for (int32_t i = 1; i <= r.n; ++i) {
        const double d = mean - totals[i];
        squares += d * d;
    }
    const double v = squares / (r.n - 1);
    // Totals without spread would mean dividing by zero; the negated test catches a value that is
    // not a number as well.
    if (!(v > 0.0)) return kMissingReal;
    const double k = used;
    // Two items with variances 2 and 3 and a total variance of 8 give 2 / 1 * (1 - 5 / 8) = 0.75.
    // The result is negative when the item variances add up to more than the variance of the
    // totals.
    return k / (k - 1.0) * (1.0 - s / v);
}

bool AskCronbachAlphaVariables(R& r) { return AskProcedureSettings(kCronbachAlphaSpec, &r, false); }

void MakeCronbachAlphaItem(const R& r, SavedAnalysis*& item) { item = NewProcedureItem(kCronbachAlphaSpec, &r); }

// The block must have room for kParameterAreaSize bytes.
void StoreCronbachAlphaSettings(WideSpan name, uint8_t* block, const R& r)
{
    StoreProcedureSettings(kCronbachAlphaSpec, name, block, kParameterAreaSize, &r);
}

bool ComputeCronbachAlpha(R& r)
{
    BeginLongOperation(-1, true);
    // The record may come from an earlier run, and the reading counts on from what it finds.
    r.n = r.selectedRows = r.reversedCount = r.constantCount = 0;
    try {
        if (!ReadCases(r)) return false;
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    // Too few cases or items is no failure: the result is true unless cancelled, and the report
    // then writes a warning in place of the tables.
    if (r.n < 2 || r.k < 2) return !Cancelled();
    if (!DescribeItems(r)) return false;
    ReverseItems(r);
    FormTables(r, r.raw);
    if (Cancelled()) return false;
    // Reversal does not affect this count, since a changed sign leaves a variance of zero at zero.
    for (int32_t j = 0; j < r.k; ++j)
        if (IsConstant(r, j)) ++r.constantCount;
    // With a constant item the standardized tables are not formed, and the report must not read
    // them; it names the constant items instead.
    if (r.constantCount == 0) {
        StandardizeItems(r);
        FormTables(r, r.standardized);
    }
    return !Cancelled();
}

void WriteCronbachAlphaTables(const R& r, const CronbachAlphaTables& tables)
{
    BeginReportTable(kCronbachAlphaWidth);
    WriteHtml("<tr><th class='thll' style='width: 33ex;'>");
    WriteUiLabel(kNormalText, IDS_CRONBACH_ALPHA);
    WriteHtml("</th><td class='l'>");
    WriteAlpha(tables.alpha);
    WriteHtml("</td></tr>");
    // The same condition as in FormTables, so an alpha of 0 or below has no row for the limit. A
    // positive alpha whose limit could not be found keeps the row with an empty cell.
    if (tables.alpha != kMissingReal && tables.alpha > 0.0) {
        WriteHtml("<tr><th class='thll'>");
        WriteUiLabel(kNormalText, IDS_CRONBACH_LOWER_LIMIT);
        WriteHtml("</th><td class='l'>");
        if (tables.lowerLimit == kMissingReal)
            WriteHtml("&nbsp;");
        else
            WriteNumberNowrap(tables.lowerLimit, kAlphaDigits);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    WriteHeading(IDS_CRONBACH_ITEM_DELETED);
    BeginReportTable(kCronbachAlphaWidth);
    WriteHtml("<tr><th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_CRONBACH_ITEM);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_CRONBACH_ALPHA_WITHOUT);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_CRONBACH_CHANGE);
    WriteHtml("</th></tr>");
    for (int32_t j = 0; j < r.k; ++j) {
        const double without = tables.without[j];
        WriteHtml("<tr><td class='l'>");
        WriteReportText(kNormalText, NameOf(r, j));
        WriteHtml("</td><td class='r'>");
        WriteAlpha(without);
        WriteHtml("</td><td class='r'>");
        // A positive change means that alpha rises without the item. If either alpha is missing
        // there is no difference to take, and the marker must not enter the subtraction.
        WriteAlpha(without == kMissingReal || tables.alpha == kMissingReal ? kMissingReal : without - tables.alpha);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

void WriteCronbachAlphaReport(R& r)
{
    WriteSignificanceLegend(kCronbachAlphaWidth, WideView(r.filter), r.rows, r.selectedRows, r.n);
    // These tests mirror the early return in ComputeCronbachAlpha: below two items or two cases
    // the tables were not filled. Too few items is reported first when both apply.
    if (r.k < 2) {
        WriteWarningTable(IDS_RELIABILITY_TWO_VARIABLES);
    } else if (r.n < 2) {
        WriteWarningTable(IDS_RM_TOO_FEW_SUBJECTS);
    } else {
        if (r.reversedCount > 0)
            WriteItemNote(r, "<table><tr><td style='padding: 6px 0px 0px 6px'>",
                          r.reversedCount == 1 ? IDS_CRONBACH_REVERSED_ONE : IDS_CRONBACH_REVERSED_SEVERAL, IsReversed);
        WriteHeading(IDS_CRONBACH_RAW);
        WriteCronbachAlphaTables(r, r.raw);
        WriteHeading(IDS_CRONBACH_STANDARDIZED);
        // The count chooses between the note and the tables just as it decided whether they were
        // formed.
        if (r.constantCount > 0)
            WriteItemNote(r, "<table><tr><td style='padding: 0px 0px 0px 6px'>",
                          r.constantCount == 1 ? IDS_CRONBACH_CONSTANT_ONE : IDS_CRONBACH_CONSTANT_SEVERAL, IsConstant);
        else
            WriteCronbachAlphaTables(r, r.standardized);
    }
    BeginReportFooter(kCronbachAlphaWidth);
    EndReportFooter(-1);
}

// There is nothing to release, as the values lie in the shared work vectors, but the specification
// names a release step.
void FreeCronbachAlphaRecords(R&) {}

void RunCronbachAlpha(bool fromScript) { RunProcedure(kCronbachAlphaSpec, fromScript); }

HWND RerunCronbachAlpha(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kCronbachAlphaSpec, item, withDialog);
}

// Ties the saved type to its rerun function, so that recalling a saved item of this type leads
// back here.
void RegisterCronbachAlpha() { RegisterRecallProc(kCronbachAlphaType, RerunCronbachAlpha); }

bool LastCronbachAlphaDialogConfirmed() { return LastProcedureDialogConfirmed(kCronbachAlphaSpec); }
