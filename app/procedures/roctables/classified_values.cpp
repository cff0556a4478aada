/*
 * Sorts the values of one variable into a positive and a negative work vector, using a filter and
 * a coded classification, and supplies the names, warning pages and stored coding that go with
 * such data. ReadClassifiedValues does the reading, and ReadClassifiedValuesOrReport wraps it to
 * add a page for a value that has no logarithm. ReportShortClassifiedGroup judges the resulting
 * counts in a separate step, because a reading that finds no case still succeeds. The last two
 * functions go through the state of a graph window to reach its parameters and its saved item.
 */
#include "app/procedures/roctables/classified_values.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/base/long_operation.h"
#include "app/document/variables_list.h"
#include "app/framework/short_reports.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/common/value_coding_block.h"
#include "app/procedures/common/factor_groups.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"

namespace {

// A log transformation met a value of 0 or below.
constexpr int32_t kInvalidLogProblem = 1;

// The three compiled expressions of one reading, allocated together on the heap and released when
// the reading returns.
struct Expressions {
    FactorExpression filter;
    FactorExpression classification;
    FactorExpression variable;
};

} // namespace

ClassifiedReading ReadClassifiedValues(WideView variable, WideView classification, WideView filter,
                                       const ValueCodingTable& coding, bool logTransform, int32_t positiveVector,
                                       int32_t negativeVector, ClassifiedValues& read)
{
    // Cleared before anything can return, so a reading that stops early never shows counts from a
    // previous call.
    read = ClassifiedValues{};
    AddVariableOrFilter(kVariablesList, variable);
    AddVariableOrFilter(kVariablesList, classification);
    if (IsFactorTextUsed(filter)) AddVariableOrFilter(kFiltersList, filter);
    auto e = std::make_unique<Expressions>();
    bool compiled = CompileFactorExpression(filter, e->filter);
    // The compile call stands before "&& compiled" so that it runs even when an earlier expression
    // failed; the other order would skip it.
    compiled = CompileFactorExpression(classification, e->classification) && compiled;
    compiled = CompileFactorExpression(variable, e->variable) && compiled;
    if (!compiled || !IsFactorTextUsed(variable) || !IsFactorTextUsed(classification)) return ClassifiedReading::Done;
    double* positives = GetWorkVector(positiveVector);
    double* negatives = GetWorkVector(negativeVector);
    WCHAR text[kNameCapacity];
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        // The last block may be shorter than the rest. If a block held 256 rows and 600 were in
        // use, the third would start at 513 and take 600 - 513 + 1 = 88. The subtraction is done
        // in 64 bits.
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        e->filter.rows.Read(first, count);
        e->classification.rows.Read(first, count);
        e->variable.rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            // Polled for each row, so a stop takes effect inside a block. The counts then cover
            // only the rows read so far.
            if (PollThrottleStep()) return ClassifiedReading::Stopped;
            // Rows the filter rejects, and below them rows without a code or a number, are skipped
            // before the logarithm test, so a value of 0 in such a row does not end the reading.
            if (!e->filter.rows.Condition(i)) continue;
            double value = 0.0;
            text[0] = 0;
            // The classification may yield a number or a text. Both results go to the coding
            // together with isNumber, and the text is emptied for each row so that nothing from
            // the row before can match.
            const bool isNumber = e->classification.rows.Number(i, value, WideSpan(text, kNameCapacity));
            int32_t code = 0;
            if (!CodeEvaluatedValue(&coding, isNumber, value, WideView(text, kNameCapacity), code)) continue;
            double x = 0.0;
            if (!e->variable.rows.Number(i, x, WideSpan(text, kNameCapacity))) continue;
            if (logTransform) {
                // The value itself decides, never what an earlier row left.
                if (!(x > 0.0)) {
                    // Index i counts from 0 within the block, so the worksheet row is first + i.
                    // The negated comparison above also catches NaN.
                    read.invalidRow = first + static_cast<int32_t>(i);
                    return ClassifiedReading::NotPositive;
                }
                x = std::log10(x);
            }
            // The count is raised before it is used as index, so the first value lands in element
            // 1 and element 0 is not written. If all rows fall in one group, its vector needs
            // LastUsedRow + 1 elements.
            if (code == 1)
                positives[++read.positiveCount] = x;
            else
                negatives[++read.negativeCount] = x;
        }
    }
    return ClassifiedReading::Done;
}

void ComposeClassifiedName(WideView variable, WideView classification, WideView filter, WideSpan name)
{
    WCHAR label[kNameCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, classification, WideSpan(label));
    ComposeVariableItemName(variable, WideView(label), filter, name);
}

void ComposeVariableItemName(WideView variable, WideView part, WideView filter, WideSpan name)
{
    // One buffer serves both labels in turn. The name is emptied first because the later steps
    // append to it: labels "Age" and "Site" with the part "Sex" give "Age - Sex, Site".
    WCHAR label[kNameCapacity] = {};
    CopyString(name, WideView());
    GetVariableOrFilterLabel(kVariablesList, true, variable, WideSpan(label));
    AppendString(name, WideView(label));
    AppendString(name, WideView(u" - "));
    AppendString(name, part);
    // Emptied before the second use, so that the variable's label cannot be taken for a filter
    // label by the test below.
    label[0] = 0;
    GetVariableOrFilterLabel(kFiltersList, true, filter, WideSpan(label));
    if (label[0] == 0) return;
    AppendString(name, WideView(u", "));
    AppendString(name, WideView(label));
}

bool ReadClassifiedValuesOrReport(WideView variable, WideView classification, WideView filter,
                                  const ValueCodingTable& coding, bool logTransform, int32_t positiveVector,
                                  int32_t negativeVector, int32_t reportId, uint32_t titleId, ClassifiedValues& read)
{
    const ClassifiedReading outcome = ReadClassifiedValues(variable, classification, filter, coding, logTransform,
                                                           positiveVector, negativeVector, read);
    // Only a non-positive value gets a page. A stopped reading returns false without one, and a
    // reading with no cases returns true, which leaves the group sizes for the caller to check.
    if (outcome == ClassifiedReading::NotPositive)
        WriteInvalidRowReportFor(kInvalidLogProblem, reportId, titleId, variable, WideView(), read.invalidRow);
    return outcome == ClassifiedReading::Done;
}

bool ReportShortClassifiedGroup(WideView variable, WideView classification, WideView filter, int32_t positiveCount,
                                int32_t negativeCount, int32_t reportId, uint32_t titleId)
{
    // The positive group is looked at first: counts of 1 and 0 give a page about the positive
    // group with its count of 1. A return of true means that a page was written.
    const bool positivesShort = positiveCount < 2;
    if (!positivesShort && negativeCount >= 2) return false;
    ShortReportRow rows[8] = {};
    rows[0] = {variable, IDS_LABEL_VARIABLE};
    WriteNoDataReport(reportId, titleId, positivesShort ? positiveCount : negativeCount, true, 0, rows,
                      ShortReportRow{filter, IDS_LABEL_FILTER},
                      ShortReportRow{classification,
                                     uint32_t(positivesShort ? IDS_ILR_NO_POSITIVE_CASE : IDS_ILR_NO_NEGATIVE_CASE)});
    return true;
}

const void* ClassifiedWindowRecord(HWND window)
{
    GraphWindowState* state = window ? GetGraphWindowState(window) : nullptr;
    return state ? state->parameters : nullptr;
}

void StoreCodingOfWindowItem(HWND window, uint32_t offset, const ValueCodingTable& coding)
{
    GraphWindowState* state = window ? GetGraphWindowState(window) : nullptr;
    SavedAnalysis* item = state ? state->savedAnalysis : nullptr;
    // Nothing is stored unless the window has an item with an unpacked block, since the offset
    // refers to the unpacked layout.
    if (!item || !item->blob || item->packed) return;
    StoreValueCoding(item->blob, item->blobSize, offset, coding);
}
