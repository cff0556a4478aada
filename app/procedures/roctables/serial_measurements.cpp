/*
 * Reads the worksheet for a serial measurements analysis into groups, cases and work vectors, and
 * ties the procedure to its dialog, stored settings, report and graph. ReadSerialMeasurementsData
 * compiles the expressions; ReadRows then walks the rows in blocks, finds or adds the group and
 * case of each usable row and files the observation under the case's number. The record owns the
 * linked list of cases, and each new read begins by releasing the old one. The label and order
 * functions work on the filled record, while the descriptor and the entries at the end hand the
 * work to the shared procedure code.
 */
#include "app/procedures/roctables/serial_measurements.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/roctables/serial_measurements_compute.h"
#include "app/procedures/roctables/serial_measurements_graph.h"
#include "app/procedures/roctables/serial_measurements_report.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/roctables_ids.h"
#include "platform/text.h"
#include "platform/user.h"

namespace {

using R = SerialMeasurementsRecord;
namespace B = SerialMeasurementsBlob;
using S = ScriptSetting;

// Observation k has its time and its value at index k of these two vectors and its case number in
// WorkRowNumbers[k]; k counts from 1.
constexpr int32_t kTimeVector = 1;
constexpr int32_t kValueVector = 2;
// This limits the shown text only. Numeric identifications that differ beyond the sixth decimal
// remain separate cases, though their texts look alike.
constexpr int32_t kLabelDecimals = 6;

// --- reading -----------------------------------------------------------

void NumberText(double value, WideSpan text)
{
    FormatReal(2, value, kLabelDecimals, text);
    TrimTrailingZeros(text);
}

// A row's group or case identification: a number, or a text upper-cased
// and trimmed; false for an empty text (which an evaluation error gives
// too).
bool ReadKey(FactorExpression& e, uint32_t i, double& number, bool& numeric, WCHAR (&text)[kNameCapacity])
{
    text[0] = 0;
    numeric = e.rows.Number(i, number, WideSpan(text));
    if (numeric) return true;
    text[kNameLength] = 0;
    UpperString(WideSpan(text));
    // Trimming comes before the test, so a text of nothing but spaces counts as empty and its row
    // is skipped.
    TrimSpaces(WideSpan(text));
    return text[0] != 0;
}

// What one read carries from row to row. It lives only as long as ReadSerialMeasurementsData runs;
// the cases it points to belong to the record.
struct Reader {
    explicit Reader(R& record) : r(record) {}
    R& r;
    // The variable whose value labels name the groups; while it is null, new groups get no label.
    const ListEntry* groupEntry = nullptr;
    // The cases of each group by identification: a number by value, a text
    // ignoring case; so a row finds its case without a walk of the list.
    FactorGroupIndex caseIndex[kSerialGroupLimit + 1];
    // The tail of the record's list, so that appending needs no walk; null until the first case is
    // added.
    SerialCase* lastCase = nullptr;
};

// The group of the key among those met (a 15th is refused with -1 after
// the warning).
int32_t FindOrAddGroup(Reader& reader, bool numeric, double number, const WCHAR* text)
{
    R& r = reader.r;
    // A number matches only a group without text, and a text only a group with one, so the number
    // 1 and the text "1" are two groups. The group limit keeps this linear search short.
    for (int32_t g = 1; g <= r.groupCount; ++g) {
        const SerialGroup& group = r.groups[g];
        if (numeric ? group.text[0] == 0 && group.value == number
                    : group.text[0] != 0 && StringsEqualNoCase(WideView(group.text), WideView(text)))
            return g;
    }
    if (r.groupCount == kSerialGroupLimit) {
        WarnWithNumber(LongOperationWindow, kSerialGroupLimit);
        return -1;
    }
    const int32_t g = ++r.groupCount;
    SerialGroup& group = r.groups[g];
    // groupCount starts again at 0 for each read, so this element can still hold a group of an
    // earlier one.
    std::memset(&group, 0, sizeof group);
    group.value = numeric ? number : kMissingReal;
    if (!numeric) CopyString(WideSpan(group.text), WideView(text));
    group.labelPosition = kNoValueLabelPosition;
    if (reader.groupEntry &&
        !FindValueLabel(reader.groupEntry, group.value, WideView(group.text), WideSpan(group.label),
                        group.labelPosition)) {
        // Both fields are reset when no label is found, whatever the lookup left in them, because
        // LessSerialGroup sorts by the position first.
        group.label[0] = 0;
        group.labelPosition = kNoValueLabelPosition;
    }
    return g;
}

// A new case of the identification in the group, appended at the end of
// the list and filed in the group's index; none when memory ran out.
SerialCase* AddCase(Reader& reader, int32_t g, bool numeric, double number, const WCHAR* text)
{
    R& r = reader.r;
    // The zeroed memory matters: n is counted up from 0, and the array pointers are null, so
    // FreeSerialMeasurementsRecords can release a case whose arrays were never allocated.
    auto* c = static_cast<SerialCase*>(std::calloc(1, sizeof(SerialCase)));
    if (!c) return nullptr;
    WCHAR shown[kNameCapacity] = {};
    if (numeric)
        NumberText(number, WideSpan(shown));
    else
        CopyString(WideSpan(shown), WideView(text));
    // The text is made before the case is counted or linked, so on failure there is only c to free
    // and the record is unchanged.
    c->idText = CopyGroupLabel(WideView(shown).view());
    if (!c->idText) {
        std::free(c);
        return nullptr;
    }
    c->idNumber = numeric ? number : kMissingReal;
    // Numbers run through all groups from 1 and have to equal the case's position in
    // CaseTable::byNumber; ReadRows appends each new case there right after this call.
    c->number = ++r.caseCount;
    c->group = g;
    if (numeric)
        reader.caseIndex[g].AddNumber(number, c->number);
    else
        reader.caseIndex[g].AddText(c->idText, c->number);
    if (reader.lastCase)
        reader.lastCase->next = c;
    else
        r.firstCase = c;
    reader.lastCase = c;
    return c;
}

// The cases by number beside the list while the rows are read (the
// index answers case numbers).
struct CaseTable {
    // The null first element makes the index equal to the case number. The pointers are borrowed
    // from the record's list.
    std::vector<SerialCase*> byNumber{nullptr};
};

bool ReadRows(Reader& reader, CaseTable& table, FactorExpression& filter, FactorExpression& value,
              FactorExpression& time, FactorExpression* group, FactorExpression* id)
{
    R& r = reader.r;
    double* times = GetWorkVector(kTimeVector);
    double* values = GetWorkVector(kValueVector);
    WCHAR text[kNameCapacity] = {};
    WCHAR groupText[kNameCapacity] = {};
    WCHAR idText[kNameCapacity] = {};
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        // The last block may be short: with 2500 used rows and blocks of 1000, the third starts at
        // 2001 and has 2500 - 2001 + 1 = 500 rows.
        const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        filter.rows.Read(first, count);
        value.rows.Read(first, count);
        time.rows.Read(first, count);
        if (group) group->rows.Read(first, count);
        if (id) id->rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            // When the poll asks to stop, the cases read so far stay in the record's list until
            // that is released.
            if (PollThrottleStep()) return false;
            if (!filter.rows.Condition(i)) continue;
            double y = 0.0, t = 0.0;
            // Rows without a value or a time are dropped before their group is looked up, so such
            // rows alone never create a group or a case.
            if (!value.rows.Number(i, y, WideSpan(text))) continue;
            if (!time.rows.Number(i, t, WideSpan(text))) continue;
            // Without a group variable each row belongs to group 1, which
            // ReadSerialMeasurementsData has set up beforehand.
            int32_t g = 1;
            if (group) {
                double key = 0.0;
                bool numeric = false;
                if (!ReadKey(*group, i, key, numeric, groupText)) continue;
                g = FindOrAddGroup(reader, numeric, key, groupText);
                if (g < 0) return false;
            }
            // Without a case variable the key stays the number 1 for each row, so all observations
            // of a group form a single case.
            double idKey = 1.0;
            bool idNumeric = true;
            if (id && !ReadKey(*id, i, idKey, idNumeric, idText)) continue;
            // The search stays within the row's group, so identification 7 in groups 1 and 2 makes
            // two cases with two numbers.
            FactorGroupIndex& index = reader.caseIndex[g];
            int32_t number = idNumeric ? index.FindNumber(idKey) : index.FindText(std::u16string_view(idText));
            // -2 ends the read and has to be tested before the other negative results, which mean
            // that the case is new.
            if (number == -2) return false;
            if (number < 0) {
                SerialCase* added = AddCase(reader, g, idNumeric, idKey, idText);
                if (!added) {
                    ShowOutOfMemoryError(LongOperationWindow);
                    return false;
                }
                table.byNumber.push_back(added);
                number = added->number;
            }
            // n is raised for a new case as well as a known one, so the counts of all cases add up
            // to observationCount.
            ++table.byNumber[static_cast<size_t>(number)]->n;
            const int32_t k = ++r.observationCount;
            WorkRowNumbers[k] = number;
            times[k] = t;
            values[k] = y;
        }
    }
    return true;
}

} // namespace

// Returns false when the time or value is not given, an expression does not compile or the rows
// are not read to the end. The record may then hold part of the data, and its list still has to be
// released.
bool ReadSerialMeasurementsData(R& r)
{
    // This has to come first: the new Reader has no last case, so the first AddCase overwrites
    // firstCase and an old list would be lost.
    FreeSerialMeasurementsRecords(r);
    // Case numbers have to start again at 1, because the new CaseTable holds only its null
    // element.
    r.caseCount = 0;
    r.observationCount = 0;
    r.noGroupVariable = 0;
    r.noCaseVariable = 0;
    AddVariableOrFilter(1, WideView(r.timeName));
    AddVariableOrFilter(1, WideView(r.valueName));
    AddVariableOrFilter(1, WideView(r.caseName));
    AddVariableOrFilter(1, WideView(r.groupName));
    AddVariableOrFilter(2, WideView(r.filter));
    if (!IsFactorTextUsed(WideView(r.timeName)) || !IsFactorTextUsed(WideView(r.valueName))) return false;

    // Five compiled expressions are some 2.7 kB each: kept off the stack.
    std::vector<FactorExpression> e(5);
    FactorExpression& filter = e[0];
    FactorExpression& value = e[1];
    FactorExpression& time = e[2];
    if (!CompileFactorExpression(WideView(r.filter), filter) || !CompileFactorExpression(WideView(r.valueName), value) ||
        !CompileFactorExpression(WideView(r.timeName), time))
        return false;
    // Each stays null when its variable is not given, which tells ReadRows to use the fixed group
    // or case. When set, they point into e, so the vector must not be resized afterwards.
    FactorExpression* group = nullptr;
    FactorExpression* id = nullptr;
    Reader reader(r);
    r.noCaseVariable = IsFactorTextUsed(WideView(r.caseName)) ? 0 : 1;
    if (!r.noCaseVariable) {
        if (!CompileFactorExpression(WideView(r.caseName), e[3])) return false;
        id = &e[3];
    }
    r.noGroupVariable = IsFactorTextUsed(WideView(r.groupName)) ? 0 : 1;
    if (r.noGroupVariable) {
        // The single group has the value 1 and neither text nor label, in the form FindOrAddGroup
        // gives a numeric group.
        r.groupCount = 1;
        std::memset(&r.groups[1], 0, sizeof r.groups[1]);
        r.groups[1].value = 1.0;
        r.groups[1].labelPosition = kNoValueLabelPosition;
    } else {
        if (!CompileFactorExpression(WideView(r.groupName), e[4])) return false;
        group = &e[4];
        r.groupCount = 0;
        reader.groupEntry = FindVariable(WideView(r.groupName));
    }
    CaseTable table;
    return ReadRows(reader, table, filter, value, time, group, id);
}

// next is read before its case is freed. The members are released with std::free, so whoever fills
// them has to allocate with the malloc family. A second call finds an empty list and does nothing;
// the counts in the record are left as they are.
void FreeSerialMeasurementsRecords(R& r)
{
    SerialCase* c = r.firstCase;
    while (c) {
        SerialCase* next = c->next;
        std::free(c->idText);
        std::free(c->times);
        std::free(c->values);
        std::free(c->points);
        std::free(c);
        c = next;
    }
    r.firstCase = nullptr;
}

// --- texts ---------------------------------------------------------------

void GetSummaryMeasureTitle(const R& r, int32_t measure, int32_t baseline, WideSpan text)
{
    CopyString(text, WideView());
    // The id stays 0 for a measure that fits no branch below, and the text then remains empty.
    uint32_t id = 0;
    // The strings need consecutive ids in the order of the measures: measure 3 takes the first id
    // plus 2, and measure 11, further down, the deviation id plus 1.
    if (measure >= 1 && measure <= 8) id = IDS_SERIAL_MEASURE_MINIMUM + static_cast<uint32_t>(measure - 1);
    if (measure == kSerialArea)
        id = baseline == 1 ? IDS_SERIAL_MEASURE_AREA_FIRST : baseline == 2 ? IDS_SERIAL_MEASURE_AREA_MINIMUM
                                                                           : IDS_SERIAL_MEASURE_AREA;
    if (measure >= 10 && measure <= 12) id = IDS_SERIAL_MEASURE_DEVIATION + static_cast<uint32_t>(measure - 10);
    if (measure == kSerialTimeBeyondThreshold) {
        // Holding the comparison within 0 to 3 keeps the id among the four strings that start at
        // IDS_SERIAL_MEASURE_ABOVE. The threshold's number is then set into the loaded format.
        const int32_t comparison = std::clamp(r.comparison, 0, 3);
        WCHAR format[kNameCapacity] = {};
        LoadUiString(IDS_SERIAL_MEASURE_ABOVE + static_cast<uint32_t>(comparison), WideSpan(format));
        WCHAR number[kNameCapacity] = {};
        FormatReal(2, r.threshold, kAutomaticDecimals, WideSpan(number));
        TrimTrailingZeros(WideSpan(number));
        FormatWithText(text, WideView(format), WideView(number));
        return;
    }
    if (id != 0) LoadUiString(id, text);
}

// The value label has precedence, then the group's own text, and the number comes last, so a
// numeric group without a label shows its value.
void GetSerialGroupLabel(const SerialGroup& group, WideSpan text)
{
    if (group.label[0] != 0)
        CopyString(text, WideView(group.label));
    else if (group.text[0] != 0)
        CopyString(text, WideView(group.text));
    else
        NumberText(group.value, text);
}

// --- orders --------------------------------------------------------------

bool LessSerialGroup(void* record, uint32_t i, uint32_t j)
{
    const R& r = *static_cast<const R*>(record);
    const SerialGroup& a = r.groups[i];
    const SerialGroup& b = r.groups[j];
    // The order of the value labels decides first. Groups without a label share one position and
    // are ordered among themselves by the rules below.
    if (a.labelPosition != b.labelPosition) return a.labelPosition < b.labelPosition;
    // Two numeric groups compare by value, so 2 comes before 10; as texts they would be the other
    // way round.
    if (a.text[0] == 0 && b.text[0] == 0) return a.value < b.value;
    // At least one of the two has a text here, so both are compared as texts in the user's locale,
    // ignoring case, with a number written as its label would show it.
    WCHAR first[kNameCapacity] = {};
    WCHAR second[kNameCapacity] = {};
    if (a.text[0] != 0) CopyString(WideSpan(first), WideView(a.text)); else NumberText(a.value, WideSpan(first));
    if (b.text[0] != 0) CopyString(WideSpan(second), WideView(b.text)); else NumberText(b.value, WideSpan(second));
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, first, -1, second, -1) == CSTR_LESS_THAN;
}

// groupOrder moves together with the groups, so each group keeps its own entry through the sort.
// The group numbers stored in the cases are not changed here.
void SwapSerialGroups(void* record, uint32_t i, uint32_t j)
{
    R& r = *static_cast<R*>(record);
    std::swap(r.groups[i], r.groups[j]);
    std::swap(r.groupOrder[i], r.groupOrder[j]);
}

bool LessMeasurementTime(void* serialCase, uint32_t i, uint32_t j)
{
    const SerialCase& c = *static_cast<const SerialCase*>(serialCase);
    return c.times[i] < c.times[j];
}

// The time and the value of a measurement have to move together; otherwise sorting by time would
// attach values to the wrong times.
void SwapMeasurements(void* serialCase, uint32_t i, uint32_t j)
{
    SerialCase& c = *static_cast<SerialCase*>(serialCase);
    std::swap(c.times[i], c.times[j]);
    std::swap(c.values[i], c.values[j]);
}

// --- the descriptor ------------------------------------------------------

namespace {

// The name is built from the chosen measure's title, which for a threshold measure includes the
// number. Without a filter the second text stays empty.
void ComposeName(const R& r, WideSpan name)
{
    WCHAR title[kNameCapacity] = {};
    GetSummaryMeasureTitle(r, r.measure, r.baseline, WideSpan(title));
    WCHAR filter[kNameCapacity] = {};
    if (r.filter[0] != 0) GetVariableOrFilterLabel(kFiltersList, true, WideView(r.filter), WideSpan(filter));
    ComposeCriterionTitle(name, WideView(title), WideView(filter));
}

void ReleaseRecord(R& r) { FreeSerialMeasurementsRecords(r); }

// Each row ties a field of the record to its dialog control and its place in the stored block, so
// a new option needs its own slot and offset. Those with Remembered are also linked to a script
// setting; the variables, the filter, the threshold and the comparison are not.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::timeName>().Dialog(DialogSlot::Name1).Stored(B::TimeVariable),
    Option<&R::valueName>().Dialog(DialogSlot::Name2).Stored(B::ValueVariable),
    Option<&R::caseName>().Dialog(DialogSlot::Name3).Stored(B::CaseVariable),
    Option<&R::groupName>().Dialog(DialogSlot::Name4).Stored(B::GroupVariable),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter),
    Option<&R::threshold>().Dialog(DialogSlot::Value1).Stored(B::Threshold),
    Option<&R::measure>().Dialog(DialogSlot::Choice).Stored(B::Measure).Remembered(S::SerialMeasure),
    Option<&R::baseline>().Dialog(DialogSlot::Option2).Stored(B::Baseline).Remembered(S::SerialBaseline),
    Option<&R::method>().Dialog(DialogSlot::Option1).Stored(B::Method).Remembered(S::SerialTestMethod),
    Option<&R::comparison>().Dialog(DialogSlot::Option3).Stored(B::Comparison),
    Option<&R::normalityTest>().Dialog(DialogSlot::Option4).Stored(B::NormalityTest).Remembered(S::SerialNormalityTest),
    Option<&R::relativeTime>().Dialog(DialogSlot::Flag1).Stored(B::RelativeTime).Remembered(S::SerialRelativeTime),
};

} // namespace

// Joins the option table with the functions that compute, write, name and release the record, so
// the shared procedure code can run the analysis from this description alone. Releases has to name
// the function that frees the case list, since the record holds it by plain pointers.
constexpr ProcedureSpec kSerialMeasurementsSpec =
    ProcedureSpecOf<SerialMeasurementsRecord>()
        .Type(kSerialMeasurementsType)
        .Dialog(ProcedureDialog::Variables, kSerialMeasurementsDialogKind)
        .Report(kSerialMeasurementsReportId, IDS_SERIAL_TITLE, kSerialMeasurementsHelpId)
        .Block(kSerialMeasurementsBlockSize)
        .Width<&R::reportWidth>()
        .Options(kOptions)
        .Computes<ComputeSerialMeasurements>()
        .Writes<WriteSerialMeasurementsReport>()
        .Names<ComposeName>()
        .Releases<ReleaseRecord>();

bool AskSerialMeasurementsVariables(R& r) { return AskProcedureSettings(kSerialMeasurementsSpec, &r, false); }

namespace {

// Built in a constant expression so that fields can be set by name and the others keep their
// defaults. graphOffset places the graph's part within the stored block.
constexpr ReportGraphProcedureSpec kReportAndGraph = [] {
    ReportGraphProcedureSpec s;
    s.graph = &kSerialMeasurementsGraph;
    s.blockSize = kSerialMeasurementsBlockSize;
    s.graphOffset = B::Graph;
    return s;
}();

// Shared by the run and the re-run and read by LastSerialMeasurementsGraph; null at the start.
HWND g_lastGraph = nullptr;

} // namespace

void StoreSerialMeasurementsSettings(WideSpan name, uint8_t* block, const R& r)
{
    StoreReportGraphSettings(kReportAndGraph, name, block, &r);
}

void MakeSerialMeasurementsItems(const R& r, SavedAnalysis*& reportItem, SavedAnalysis*& graphItem)
{
    MakeReportGraphItems(kReportAndGraph, &r, reportItem, graphItem);
}

HWND LastSerialMeasurementsGraph() { return g_lastGraph; }

void RunSerialMeasurements() { RunReportGraphProcedure(kReportAndGraph, g_lastGraph); }

// The item is passed on by reference, so the shared code can replace the caller's pointer. The
// same description serves here as in a first run, which keeps the stored layout identical for
// both.
HWND RerunSerialMeasurements(SavedAnalysis*& item, bool withDialog)
{
    return RerunReportGraphProcedure(kReportAndGraph, item, withDialog, g_lastGraph);
}

// Files the re-run under the analysis type, the same one the descriptor carries, so that a saved
// item of this type finds its way back here.
void RegisterSerialMeasurements() { RegisterRecallProc(kSerialMeasurementsType, RerunSerialMeasurements); }

bool LastSerialMeasurementsDialogConfirmed() { return LastProcedureDialogConfirmed(kSerialMeasurementsSpec); }
