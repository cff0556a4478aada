/*
 * Ties the worksheet's data tools to the rest of the program. The tools' settings live in a tagged
 * section of the ProcedureOptions record; one pair of functions copies them out and back, and both
 * must use the same tags or a value returns in the wrong field. The connecting function first
 * hands the tools tables of statistics, document and dialog functions and the addresses of their
 * switches, then puts them into the dispatcher's menu entries. Case-control matching has its own
 * table and adapters, which translate between its settings and the dialogs it borrows.
 */
#include "app/shell/data_tool_link.h"

#include <cstring>

#include "app/document/expression_check.h"
#include "app/document/procedure_options.h"
#include "app/document/variables_list.h"
#include "app/framework/dialog_controls.h"
#include "app/shell/command_dispatcher.h"
#include "app/shell/options_area.h"
#include "app/statsupport/box_cox.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/random_column.h"
#include "app/worksheet/power_transform.h"
#include "app/worksheet/stack_columns.h"
#include "platform/dialog.h"
#include "app/worksheet/group_tools.h"
#include "app/worksheet/rank_tools.h"
#include "app/worksheet/user_groups.h"
#include "app/document/define_status.h"
#include "app/document/document_file.h"
#include "app/document/variable_dialog_services.h"
#include "app/framework/option_dialogs.h"
#include "app/io/simple_data_file.h"
#include "app/shell/application_record.h"
#include "app/shell/file_dialogs.h"
#include "app/worksheet/case_control_matching.h"
#include "app/worksheet/matching_dialog.h"
#include "app/worksheet/matching_outputs.h"
#include "lang/shell_ids.h"

namespace {

// The tags of the data tools' section, in its order.
constexpr uint16_t kTargetColumnTag = 1530;
constexpr uint16_t kTargetHeaderTag = 1540;
constexpr uint16_t kStackTargetsTag = 1550; // 1550..1552
constexpr uint16_t kStackHeadersTag = 1570; // 1570..1572
constexpr uint16_t kParametersTag = 1590;   // 1590, 1600, 1610, 1620
constexpr uint16_t kGroupCountTag = 1630;
constexpr uint16_t kValueCountTag = 1640;
constexpr uint16_t kOfferClearTag = 1650;
constexpr uint16_t kClearTag = 1660;
constexpr uint16_t kUseReferenceTag = 1670;
constexpr uint16_t kProposedHeaderTag = 1680;
constexpr uint16_t kCaptionTag = 1690;
constexpr uint16_t kVariableTag = 1700;
constexpr uint16_t kFilterTag = 1710;
constexpr uint16_t kOtherCodeTag = 1720;
constexpr uint16_t kRulesTag = 1730;
constexpr uint32_t kToolSection = 2;

// One rule in the rules block: 800 bytes, its fields at these offsets.
constexpr uint32_t kRuleBytes = 800;
// The offsets leave 8 bytes for the value, 528 for the expression, 128 for each of the two short
// texts and 4 for each of the last two fields: 792 + 4 + 4 = 800. A field that outgrows its room
// would overwrite the next one, and a moved offset would misread rules already stored.
constexpr uint32_t kRuleValueAt = 0;
constexpr uint32_t kRuleExpressionAt = 8;
constexpr uint32_t kRuleValueTextAt = 536;
constexpr uint32_t kRuleCodeTextAt = 664;
constexpr uint32_t kRuleOperatorAt = 792;
constexpr uint32_t kRuleIsNumberAt = 796;

// Copies bytes instead of casting the pointer, so the field needs no alignment in the block. The
// width written is the size of T, so a change of the member's type changes the stored layout.
template <typename T>
void Put(uint8_t* at, const T& value)
{
    std::memcpy(at, &value, sizeof(T));
}
template <typename T>
void Take(const uint8_t* at, T& value)
{
    std::memcpy(&value, at, sizeof(T));
}

// Tags of a numbered group lie ten apart: Tag(1590, 3) gives 1590 + 10 * 3 = 1620, the fourth
// parameter. The stack targets and headers do not use this; their tags are consecutive.
uint16_t Tag(uint16_t first, uint32_t index) { return static_cast<uint16_t>(first + 10 * index); }

// Writes the rules straight into the record's block, rule i at byte 800 * i, so rule 2 starts at
// byte 1600. Nothing is written when the block is absent or too narrow for the full set, which
// keeps the copies inside the block.
void StoreRules(const DataToolOptions& options)
{
    uint32_t width = 0;
    uint8_t* block = OptionBlock(ProcedureOptions, kRulesTag, width);
    if (!block || width < kRuleBytes * kDataToolRuleCount) return;
    for (int32_t i = 0; i < kDataToolRuleCount; ++i) {
        const DataToolRule& rule = options.Rules[i];
        uint8_t* at = block + kRuleBytes * static_cast<uint32_t>(i);
        Put(at + kRuleValueAt, rule.Value);
        std::memcpy(at + kRuleExpressionAt, rule.Expression, sizeof(rule.Expression));
        std::memcpy(at + kRuleValueTextAt, rule.ValueText, sizeof(rule.ValueText));
        std::memcpy(at + kRuleCodeTextAt, rule.CodeText, sizeof(rule.CodeText));
        Put(at + kRuleOperatorAt, rule.Operator);
        Put(at + kRuleIsNumberAt, rule.ValueIsNumber);
    }
}

// Reads back what StoreRules wrote, with the same offsets and the same width test. When the test
// fails the rules keep what the caller had in them, so a caller who needs empty rules must clear
// them beforehand.
void LoadRules(DataToolOptions& options)
{
    uint32_t width = 0;
    const uint8_t* block = OptionBlock(ProcedureOptions, kRulesTag, width);
    if (!block || width < kRuleBytes * kDataToolRuleCount) return;
    for (int32_t i = 0; i < kDataToolRuleCount; ++i) {
        DataToolRule& rule = options.Rules[i];
        const uint8_t* at = block + kRuleBytes * static_cast<uint32_t>(i);
        Take(at + kRuleValueAt, rule.Value);
        std::memcpy(rule.Expression, at + kRuleExpressionAt, sizeof(rule.Expression));
        std::memcpy(rule.ValueText, at + kRuleValueTextAt, sizeof(rule.ValueText));
        std::memcpy(rule.CodeText, at + kRuleCodeTextAt, sizeof(rule.CodeText));
        // A stored text always ends within its field.
        rule.Expression[kToolTextCapacity - 1] = 0;
        rule.ValueText[kToolShortTextCapacity - 1] = 0;
        rule.CodeText[kToolShortTextCapacity - 1] = 0;
        Take(at + kRuleOperatorAt, rule.Operator);
        Take(at + kRuleIsNumberAt, rule.ValueIsNumber);
    }
}

// Fits the grouped reader to the signature the tools expect. The reader's firstNonPositive and
// passCount results land in locals and are dropped; the tools see the count and the return value.
bool ReadVariableForTools(WideView variable, WideView criterion, int32_t vector, int32_t& count)
{
    int32_t firstNonPositive = -1;
    int32_t passCount = 0;
    return ReadVariableByGroups(variable, criterion, WideView(u""), kNoGroupLimit, vector, count,
                                firstNonPositive, passCount, true);
}

void VariableLabel(WideView name, WideSpan label)
{
    if (!GetVariableOrFilterLabel(1, true, name, label)) CopyString(label, name);
}

bool ValidateToolExpression(HWND dialog, int32_t kind, int32_t controlId, bool allowEmpty, int32_t alertId,
                            WideSpan text)
{
    // The check works on the text it is given: the field's own first.
    GetDlgItemTextW(dialog, controlId, text.data(), static_cast<int>(text.capacity()));
    return ValidateExpressionField(dialog, kind, controlId, allowEmpty, alertId, -1, text);
}

// Every tool entry sets DataToolCommandAccepted once its dialog is
// accepted; the dispatcher files the command on CommandCompleted.
template <bool (*Tool)()>
void RunTool(const ProcedureCommand&)
{
    // The tool's own result is not used: completion follows DataToolCommandAccepted, which has to
    // be read after the tool returns because the tool sets it while it runs.
    Tool();
    CommandCompleted = DataToolCommandAccepted;
}

// The define-status dialog keeps its codes in the variables' properties
// record; the matching settings keep the formula language's coding table.
VariableProperties PropertiesOfCoding(const ValueCodingTable& coding)
{
    VariableProperties p{};
    // Counts are clamped to 0..6 before they drive the loops below: -1 becomes 0 and 9 becomes 6.
    // The test for negative counts must come before the cast, since -1 as uint32_t would be
    // 4294967295.
    p.numericCount = static_cast<uint32_t>(coding.valueCount < 0 ? 0 : coding.valueCount > 6 ? 6 : coding.valueCount);
    p.textCount = static_cast<uint32_t>(coding.textCount < 0 ? 0 : coding.textCount > 6 ? 6 : coding.textCount);
    for (uint32_t i = 0; i < p.numericCount; ++i) {
        p.numericCodes[i] = coding.values[i];
        p.numericFlags[i] = coding.valueCodes[i];
    }
    for (uint32_t i = 0; i < p.textCount; ++i) {
        CopyString(WideSpan(p.textCodes[i]), WideView(coding.texts[i]));
        p.textFlags[i] = coding.textCodes[i];
    }
    return p;
}

// The way back from PropertiesOfCoding. The table is reset first, so codes beyond the new counts
// do not survive: going from four values to two leaves the third and fourth at their defaults. The
// record's counts are unsigned, so only the upper bound needs a test.
void CodingOfProperties(const VariableProperties& p, ValueCodingTable& coding)
{
    coding = ValueCodingTable{};
    coding.valueCount = static_cast<int32_t>(p.numericCount > 6 ? 6 : p.numericCount);
    coding.textCount = static_cast<int32_t>(p.textCount > 6 ? 6 : p.textCount);
    for (int32_t i = 0; i < coding.valueCount; ++i) {
        coding.values[i] = p.numericCodes[i];
        coding.valueCodes[i] = p.numericFlags[i];
    }
    for (int32_t i = 0; i < coding.textCount; ++i) {
        CopyString(WideSpan(coding.texts[i]), WideView(p.textCodes[i]));
        coding.textCodes[i] = p.textFlags[i];
    }
}

// The matching tool's calling kind of the define-status dialog.
constexpr int32_t kMatchingStatusKind = 52;

// The dialog edits a converted copy. Cancelling returns before the copy is converted back, so the
// caller's coding stays exactly as it was.
bool DefineMatchingStatus(HWND owner, WideView variable, ValueCodingTable& coding)
{
    VariableProperties record = PropertiesOfCoding(coding);
    if (!RunDefineStatusDialog(kMatchingStatusKind, owner, variable, record)) return false;
    CodingOfProperties(record, coding);
    return true;
}

void StatusCodingOfVariable(WideView variable, ValueCodingTable& coding)
{
    VariableProperties record{};
    GetVariableProperties(variable, record);
    CodingOfProperties(record, coding);
}

bool AskMatchedFilePath(HWND owner, WideSpan path)
{
    uint32_t filter = 1;
    return RunFileDialog(owner, kSaveOwnDataFile, WideSpan(AppRecord.DefaultDataFolder), path, filter);
}

// The framework's advanced settings dialog picks its fields by the help id
// of the dialog that opens it (the matching dialog's), and shows and keeps
// the passes and the seed in the bootstrap fields of the procedure options
// record: the page's values go in first and come back out once accepted.
// The matching settings keep their own passes and seed, so the fields are
// put back afterwards: a bootstrap dialog opened later shows its own
// replications, never a count of passes below its least.
bool RunMatchingAdvancedSettings(HWND owner, int32_t, int32_t& passes, int32_t& seed)
{
    uint8_t* record = ProcedureOptions;
    if (!record) return false;
    // Both fields are saved before the page's values go in. With 1000 replications stored and 20
    // passes on the page, the dialog opens with 20; if 50 is accepted, passes becomes 50 and the
    // record goes back to 1000.
    const int32_t replications = GetOptionInt(record, BootstrapField::Replications);
    const int32_t bootstrapSeed = GetOptionInt(record, BootstrapField::RandomSeed);
    SetOptionInt(record, BootstrapField::Replications, passes);
    SetOptionInt(record, BootstrapField::RandomSeed, seed);
    bool accepted = false;
    {
        const ScopedDialogHelpId caller(kMatchingHelpId);
        accepted = RunAdvancedOptionsDialog(owner);
    }
    if (accepted) {
        passes = GetOptionInt(record, BootstrapField::Replications);
        seed = GetOptionInt(record, BootstrapField::RandomSeed);
    }
    // Runs after a cancel too. It has to follow the reading above: restored earlier, the fields
    // would hand the bootstrap's numbers back as passes and seed.
    SetOptionInt(record, BootstrapField::Replications, replications);
    SetOptionInt(record, BootstrapField::RandomSeed, bootstrapSeed);
    return accepted;
}

void RunMatchingTool(const ProcedureCommand&) { CommandCompleted = RunCaseControlMatching(); }

void ConnectCaseControlMatching()
{
    MatchingHosts hosts{};
    hosts.RunAdvancedOptionsDialog = RunMatchingAdvancedSettings;
    hosts.RunDefineStatusDialog = DefineMatchingStatus;
    hosts.GetStatusCoding = StatusCodingOfVariable;
    // Asked anew at each call, so the matching tool gets the file name as it is then, not as it
    // was when the hosts were connected.
    hosts.DocumentFileName = [] { return WideView(DocumentFileName()); };
    hosts.AskMatchedFilePath = AskMatchedFilePath;
    SetMatchingHosts(hosts);

    SetMatchedFileWriter(SimpleDataFileMatchedWriter());

    ReplaceProcedureEntry(ID_TOOLS_CASE_CONTROL_MATCHING, RunMatchingTool);
}

} // namespace

// Without a record the function returns with the caller's values untouched. Each read has its
// counterpart in StoreDataToolOptions under the same tag; a new field needs a line in both.
void LoadDataToolOptions(DataToolOptions& o)
{
    uint8_t* record = ProcedureOptions;
    if (!record) return;
    // Used is not a tagged field: it mirrors the section's in-use mark, so it comes back as 0 or 1
    // whatever non-zero value was set when storing.
    o.Used = ProcedureOptionSectionInUse(record, kToolSection) ? 1 : 0;
    o.TargetColumn = GetOptionInt(record, kTargetColumnTag);
    GetOptionText(record, kTargetHeaderTag, o.TargetHeader);
    for (uint32_t i = 0; i < kStackTargetCount; ++i) {
        o.StackTargets[i] = GetOptionInt(record, static_cast<uint16_t>(kStackTargetsTag + i));
        GetOptionText(record, static_cast<uint16_t>(kStackHeadersTag + i), o.StackHeaders[i]);
    }
    for (uint32_t i = 0; i < 4; ++i) o.Parameters[i] = GetOptionReal(record, Tag(kParametersTag, i));
    o.GroupCount = GetOptionInt(record, kGroupCountTag);
    o.ValueCount = GetOptionInt(record, kValueCountTag);
    o.OfferClear = GetOptionByte(record, kOfferClearTag);
    o.Clear = GetOptionByte(record, kClearTag);
    o.UseReferenceValues = GetOptionByte(record, kUseReferenceTag);
    GetOptionText(record, kProposedHeaderTag, o.ProposedHeader);
    GetOptionText(record, kCaptionTag, o.Caption);
    GetOptionText(record, kVariableTag, o.Variable);
    GetOptionText(record, kFilterTag, o.Filter);
    GetOptionText(record, kOtherCodeTag, o.OtherCode);
    LoadRules(o);
}

void StoreDataToolOptions(const DataToolOptions& o)
{
    uint8_t* record = ProcedureOptions;
    if (!record) return;
    // The mark is raised here but not lowered. Storing with Used at 0 leaves a mark already set in
    // place, and the fields below are written in both cases.
    if (o.Used) SetProcedureOptionSectionInUse(record, kToolSection, true);
    SetOptionInt(record, kTargetColumnTag, o.TargetColumn);
    SetOptionText(record, kTargetHeaderTag, o.TargetHeader);
    for (uint32_t i = 0; i < kStackTargetCount; ++i) {
        SetOptionInt(record, static_cast<uint16_t>(kStackTargetsTag + i), o.StackTargets[i]);
        SetOptionText(record, static_cast<uint16_t>(kStackHeadersTag + i), o.StackHeaders[i]);
    }
    for (uint32_t i = 0; i < 4; ++i) SetOptionReal(record, Tag(kParametersTag, i), o.Parameters[i]);
    SetOptionInt(record, kGroupCountTag, o.GroupCount);
    SetOptionInt(record, kValueCountTag, o.ValueCount);
    SetOptionByte(record, kOfferClearTag, o.OfferClear);
    SetOptionByte(record, kClearTag, o.Clear);
    SetOptionByte(record, kUseReferenceTag, o.UseReferenceValues);
    SetOptionText(record, kProposedHeaderTag, o.ProposedHeader);
    SetOptionText(record, kCaptionTag, o.Caption);
    SetOptionText(record, kVariableTag, o.Variable);
    SetOptionText(record, kFilterTag, o.Filter);
    SetOptionText(record, kOtherCodeTag, o.OtherCode);
    StoreRules(o);
}

// The services and switches are handed over before the menu entries are replaced, so a tool
// started from the menu finds them in place.
void ConnectDataTools()
{
    DataToolStatistics statistics{};
    statistics.ReadVariableByGroups = ReadVariableForTools;
    statistics.GetWorkVector = GetWorkVector;
    // A lambda rather than the pointer's present value: WorkRowNumbers is read again at each call,
    // so a buffer moved after this connection is still found. WorkGroupBytes below is treated the
    // same way.
    statistics.GetWorkRowNumbers = [] { return WorkRowNumbers; };
    statistics.SortWorkVector = SortWorkVector;
    statistics.SortWorkVectorPairValuesOnly = SortWorkVectorPairValuesOnly;
    statistics.WorkVectorPercentile = WorkVectorPercentile;
    statistics.EstimateBoxCoxLambda = EstimateBoxCoxLambda;
    statistics.SaveRowNumbers = SaveRowNumbers;
    statistics.RestoreRowNumbers = RestoreRowNumbers;
    statistics.GetWorkGroupBytes = [] { return WorkGroupBytes; };
    SetDataToolStatistics(statistics);

    DataToolHosts hosts{};
    hosts.LoadOptions = LoadDataToolOptions;
    hosts.StoreOptions = StoreDataToolOptions;
    hosts.GetVariableLabel = VariableLabel;
    hosts.ValidateExpressionField = ValidateToolExpression;
    hosts.InitVariableCombo = InitVariableCombo;
    hosts.RefreshVariableCombo = RefreshVariableCombo;
    SetDataToolHosts(hosts);

    // The tools get addresses, not values, so they work on the live settings in Options. The list
    // is matched by position; its order must follow that of the structure it fills.
    BindDataToolSwitches({&Options.ToolEmptyColumnsOnly, &Options.RandomValuesKind, &Options.ToolClearColumnFirst,
                          &Options.PowerBoxCoxForm, &Options.StackNumbersFromNames});

    // Each tool is a template argument, which gives the dispatcher a separate plain function for
    // each one without a hand-written wrapper.
    ReplaceProcedureEntry(ID_TOOLS_RANDOM_NUMBERS, RunTool<CreateRandomColumn>);
    ReplaceProcedureEntry(ID_TOOLS_POWER_TRANSFORMATION, RunTool<CreatePowerTransformation>);
    ReplaceProcedureEntry(ID_TOOLS_STACK_COLUMNS, RunTool<StackColumns>);
    ReplaceProcedureEntry(ID_TOOLS_CREATE_GROUPS_FROM_QUANTILES, RunTool<CreateGroupsFromQuantiles>);
    ReplaceProcedureEntry(ID_TOOLS_CREATE_RANDOM_GROUPS, RunTool<CreateRandomGroups>);
    ReplaceProcedureEntry(ID_TOOLS_CREATE_USER_DEFINED_GROUPS, RunTool<CreateUserDefinedGroups>);
    ReplaceProcedureEntry(ID_TOOLS_RANK_CASES, RunTool<RankCases>);
    ReplaceProcedureEntry(ID_TOOLS_PERCENTILE_RANKS, RunTool<CreatePercentileRanks>);
    ReplaceProcedureEntry(ID_TOOLS_Z_SCORES, RunTool<CreateZScores>);
    ConnectCaseControlMatching();
}
