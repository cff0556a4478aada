/*
 * Runs a ROC curve analysis from the menu or a script line, and again from a saved item. A run
 * fills a record from defaults and from the dialog or script, computes on it, builds the saved
 * items, then shows the report and, if wanted, the graph window. A re-run loads the record from
 * the item's block and rewrites the block only after a confirmed dialog and a successful
 * computation. The spec joins the callbacks and the option table, while the classification's
 * coding is stored and loaded beside that table. The page takes the test item, a window may take
 * the record, and leftovers are freed last.
 */
#include "app/procedures/roctables/roc_curve_analysis.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/base/bounded_strings.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/framework/variables_dialog.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/value_coding_block.h"
#include "app/procedures/roctables/classified_values.h"
#include "app/procedures/roctables/roc_curve_analysis_graph.h"
#include "app/procedures/roctables/roc_curve_analysis_report.h"
#include "lang/roctables_ids.h"
#include "platform/user.h"

namespace {

using P = RocAnalysisParameters;
namespace B = RocCurveAnalysisBlob;
using S = ScriptSetting;

// --- the classification's coding in the block ----------------------------

// The coding's 1,028 bytes in order: 6 values (f64), the value and text
// counts (i32), 6 value codes and 6 text codes (u8), 6 texts of 80 units.
// The block's version lies inside the coding's slot; the coding's bytes
// flow around its 4 bytes.
constexpr uint32_t kCodingBytes = 1028;
// This is 32828 - 31944 = 884, so 884 coding bytes lie before the version and 144 after it. The
// values, counts and codes take 68 bytes and each text 160, so the split falls inside the sixth
// text, just before its unit 8 counted from 0.
constexpr uint32_t kVersionInCoding = B::Version - B::Coding;
// The number of value slots and of text slots, and so the highest count LoadCoding lets through.
constexpr int32_t kCodes = 6;
constexpr int32_t kCodeText = 80;

// Maps a position in the coding to its offset in the block. Byte 883 lands at 32827, the last one
// before the version, and byte 884 at 32832, the first one after it.
uint32_t CodingByteAt(uint32_t logical)
{
    return B::Coding + (logical < kVersionInCoding ? logical : logical + 4);
}

// Appends fields to the coding as if it were one unbroken run. The position it keeps is the
// logical one, so a field may straddle the version without the caller taking notice.
class CodingWriter {
public:
    CodingWriter(uint8_t* block, uint32_t size) : block_(block), size_(size) {}
    // Writes the lowest byte first whatever the machine's own byte order: 0x0102 with a count of 2
    // gives 02, then 01. Bytes beyond the 1,028th are dropped, so nothing after the coding is
    // touched.
    void Bytes(uint64_t value, uint32_t count)
    {
        for (uint32_t i = 0; i < count && at_ < kCodingBytes; ++i, ++at_)
            WriteBlobByte(block_, size_, CodingByteAt(at_), static_cast<uint8_t>(value >> (8 * i)));
    }

private:
    uint8_t* block_;
    uint32_t size_;
    uint32_t at_ = 0;
};

// Must be asked for the same widths in the same order as CodingWriter was given, because nothing
// in the block marks where one field ends and the next begins.
class CodingReader {
public:
    CodingReader(const uint8_t* block, uint32_t size) : block_(block), size_(size) {}
    // Puts the bytes together lowest first. At the end of the coding it stops reading, and the
    // bytes not read count as 0.
    uint64_t Bytes(uint32_t count)
    {
        uint64_t value = 0;
        for (uint32_t i = 0; i < count && at_ < kCodingBytes; ++i, ++at_)
            value |= static_cast<uint64_t>(ReadBlobByte(block_, size_, CodingByteAt(at_))) << (8 * i);
        return value;
    }

private:
    const uint8_t* block_;
    uint32_t size_;
    uint32_t at_ = 0;
};

// The order and widths here are the saved format: a change would shift the later fields of blocks
// already stored, and LoadCoding would have to change with it. The version's 4 bytes are stepped
// over, so the option table may store them before this runs.
void StoreCoding(uint8_t* block, uint32_t size, const ValueCodingTable& c)
{
    CodingWriter w(block, size);
    for (double v : c.values) {
        // The bits are copied with memcpy because reading a double through an integer pointer
        // would break the language's aliasing rules.
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        w.Bytes(bits, 8);
    }
    w.Bytes(static_cast<uint32_t>(c.valueCount), 4);
    w.Bytes(static_cast<uint32_t>(c.textCount), 4);
    for (uint8_t code : c.valueCodes) w.Bytes(code, 1);
    for (uint8_t code : c.textCodes) w.Bytes(code, 1);
    for (const auto& text : c.texts)
        for (WCHAR unit : text) w.Bytes(static_cast<uint16_t>(unit), 2);
}

void LoadCoding(const uint8_t* block, uint32_t size, ValueCodingTable& c)
{
    c = ValueCodingTable{};
    CodingReader r(block, size);
    for (double& v : c.values) {
        const uint64_t bits = r.Bytes(8);
        std::memcpy(&v, &bits, sizeof v);
    }
    // The counts come from stored bytes, so they are held to the slots that exist: a stored 9
    // becomes 6, and 0xFFFFFFFF, read as -1, becomes 0.
    c.valueCount = std::clamp(static_cast<int32_t>(static_cast<uint32_t>(r.Bytes(4))), 0, kCodes);
    c.textCount = std::clamp(static_cast<int32_t>(static_cast<uint32_t>(r.Bytes(4))), 0, kCodes);
    for (uint8_t& code : c.valueCodes) code = static_cast<uint8_t>(r.Bytes(1));
    for (uint8_t& code : c.textCodes) code = static_cast<uint8_t>(r.Bytes(1));
    for (auto& text : c.texts) {
        for (WCHAR& unit : text) unit = static_cast<WCHAR>(r.Bytes(2));
        // A text without its terminator is read to its capacity.
        text[kCodeText - 1] = 0;
    }
}

// --- the record ----------------------------------------------------------

// The defaults every road starts from (the remembered settings follow on
// the menu and script roads, the block on a re-run); the script's own
// values on the script road.
void StartRecord(P& p, ProcedureRoad road, int32_t)
{
    p.prevalencePercent = kMissingReal;
    p.popupWindow = nullptr;
    p.listSensSpec = p.listLikelihoodRatios = p.listPredictiveValues = true;
    // With these costs the cost factor in SetRocCostSlope is (1 - 0) / (1 - 0) = 1, so the slope
    // depends on the prevalence alone.
    p.costFalsePositive = 1.0;
    p.costFalseNegative = 1.0;
    p.costTruePositive = 0.0;
    p.costTrueNegative = 0.0;
    // 0 lies outside the range 1 to 3 that ReadBlock accepts as a stored source.
    p.prevalenceSource = 0;
    p.bootstrapSeed = kRocDefaultSeed;
    if (road != ProcedureRoad::Script) return;
    const ScriptArguments* a = CurrentScriptArguments();
    if (a == nullptr) return;
    p.listAllCriterionValues = false;
    p.prevalencePercent = a->Prevalence;
    // The ratio argument wins over a percentage given beside it. Otherwise the percentage must lie
    // strictly between 0 and 100: 25 is taken as given, while 0, 100 or a missing value selects
    // source 1.
    if (a->PrevalenceRatio)
        p.prevalenceSource = kPrevalenceFromSample;
    else if (a->Prevalence <= 0.0 || a->Prevalence >= 100.0 || a->Prevalence == kMissingReal)
        p.prevalenceSource = 1;
    else
        p.prevalenceSource = kPrevalenceGiven;
    p.listSensSpec = a->ListSensSpec != 0;
    p.listLikelihoodRatios = a->ListLikelihoodRatios != 0;
    p.listPredictiveValues = a->ListPredictiveValues != 0;
}

// What the block holds beyond the option table: the coding, the flags the
// table keeps inverted, the seed of older blocks, the prevalence source of
// older blocks and the costs of a block that holds none.
void ReadBlock(P& p, SavedAnalysis& item)
{
    const uint8_t* block = item.blob;
    const uint32_t size = item.blobSize;
    LoadCoding(block, size, p.classificationCoding);
    // The block keeps "off" bytes, so a 0 there means the list is on. The direct flags are
    // restored here because the rest of the code, the dialog included, works with those.
    p.listSensSpecCi = p.sensSpecCiOffStored == 0;
    p.criterionList = p.criterionListOffStored == 0;
    // These three have no row in the option table and no place in the block, so a re-run starts
    // with them on.
    p.listSensSpec = p.listLikelihoodRatios = p.listPredictiveValues = true;
    // A block of version 1 or less holds no seed, so what the table loaded from that offset is
    // replaced.
    if (ReadBlobInt32(block, size, B::Version) <= 1) p.bootstrapSeed = kRocDefaultSeed;
    p.bootstrapReplications = UsableRocReplications(p.bootstrapReplications);
    // A source outside 1 to 3 is worked out from what else the block holds. The sample byte is
    // asked first: with that byte at 1 and a percentage of 20, the prevalence still comes from the
    // sample.
    if (p.prevalenceSource < 1 || p.prevalenceSource > 3) {
        if (ReadBlobByte(block, size, B::OlderSamplePrevalence) != 0)
            p.prevalenceSource = kPrevalenceFromSample;
        else if (p.prevalencePercent != kMissingReal)
            p.prevalenceSource = kPrevalenceGiven;
        else
            p.prevalenceSource = 1;
    }
    // Two zero costs are taken as no costs at all, and the four defaults of StartRecord are put
    // in. A block where just one of the two is 0 keeps its costs as they are.
    if (p.costFalsePositive == 0.0 && p.costFalseNegative == 0.0) {
        p.costFalsePositive = p.costFalseNegative = 1.0;
        p.costTruePositive = p.costTrueNegative = 0.0;
    }
}

// The replications are brought into range whatever road gave them (the
// remembered settings, a script line, a block), and the block's forms of
// the inverted flags follow the record.
bool Compute(P& p)
{
    p.bootstrapReplications = UsableRocReplications(p.bootstrapReplications);
    // These two must be set before a block is written, since the option table stores only the
    // inverted forms. Both the run and the re-run store after computing, so a choice made in the
    // dialog reaches the block through here.
    p.sensSpecCiOffStored = p.listSensSpecCi ? 0 : 1;
    p.criterionListOffStored = p.criterionList ? 0 : 1;
    return ComputeRocCurveAnalysis(p);
}

// The curve was allocated with calloc in CopyCurve, so it goes back through free. The pointer is
// cleared so that a second release frees nothing.
void ReleaseRecord(P& p)
{
    std::free(p.curvePoints);
    p.curvePoints = nullptr;
    // The graph window closes its pop-up itself.
    p.popupWindow = nullptr;
}

// Variable " - " classification, and ", " filter when there is one, each by
// its label when it has one.
void ComposeName(const P& p, WideSpan name)
{
    ComposeClassifiedName(WideView(p.variableName), WideView(p.classificationName), WideView(p.filterText), name);
}

// The remembered bootstrap settings that the advanced sub-dialog edits in
// place.
struct BootstrapSettings {
    int32_t replications;
    int32_t seed;
    uint8_t youden;
    uint8_t summaryTable;
};

// Returns a copy of the four settings, so AskDialog can hold the old values while the sub-dialog
// changes the settings themselves.
BootstrapSettings ReadBootstrapSettings()
{
    return {*ScriptSettingField<int32_t>(S::RocBootstrapLoops), *ScriptSettingField<int32_t>(S::RocBootstrapSeed),
            *ScriptSettingField<uint8_t>(S::RocBootstrapYouden), *ScriptSettingField<uint8_t>(S::RocSummaryTable)};
}

void WriteBootstrapSettings(const BootstrapSettings& b)
{
    *ScriptSettingField<int32_t>(S::RocBootstrapLoops) = b.replications;
    *ScriptSettingField<int32_t>(S::RocBootstrapSeed) = b.seed;
    *ScriptSettingField<uint8_t>(S::RocBootstrapYouden) = b.youden;
    *ScriptSettingField<uint8_t>(S::RocSummaryTable) = b.summaryTable;
}

// The dialog of kind 17. The slots this procedure does not read get
// scratch values; what comes back in them is ignored.
bool AskDialog(P& p, bool)
{
    // The sub-dialog works on the remembered settings, so the record's values are put there first;
    // on a re-run it then shows the item's own numbers. Cancel puts the kept values back, while
    // after OK the edited ones stay remembered.
    const BootstrapSettings kept = ReadBootstrapSettings();
    WriteBootstrapSettings({p.bootstrapReplications, p.bootstrapSeed, static_cast<uint8_t>(p.bootstrapYouden ? 1 : 0),
                            static_cast<uint8_t>(p.showSummaryTable ? 1 : 0)});
    WCHAR scratch[11][kNameCapacity] = {};
    VariablesDialogEntries e;
    // Each of the eleven name slots gets a buffer first, then slots 0, 6 and 8 are pointed at the
    // record's own arrays. That is why the names, unlike the other entries, are not copied back
    // after the dialog.
    for (int32_t i = 0; i < 11; ++i) e.Names[i] = WideSpan(scratch[i]);
    e.Names[0] = WideSpan(p.variableName);
    e.Names[6] = WideSpan(p.classificationName);
    e.Names[8] = WideSpan(p.filterText);
    e.Choice = p.graphConfidenceBands ? 1 : 0;
    // The position in this array is the dialog's flag number and must match the indices read back
    // below. The unused place 2 has to stay, or the flags after it would move by one.
    const bool flags[9] = {p.showGraph,      p.criterionList,          false,
                           p.listSensSpecCi, p.listLikelihoodRatioCi,  p.listPredictiveValueCi,
                           p.listAllCriterionValues, p.markPoints,     p.optimalCostCriterion};
    for (int32_t i = 0; i < 9; ++i) e.Flags[i] = flags[i] ? 1 : 0;
    e.Options[0] = p.areaMethod;
    e.Options[1] = p.areaCiMethod;
    e.Options[2] = p.prevalenceSource;
    e.Values[0] = p.prevalencePercent;
    e.Values[1] = p.costFalsePositive;
    e.Values[2] = p.costFalseNegative;
    e.Values[3] = p.costTruePositive;
    e.Values[4] = p.costTrueNegative;
    if (!RunVariablesDialog(kRocCurveAnalysisDialogKind, e)) {
        WriteBootstrapSettings(kept);
        return false;
    }
    p.graphConfidenceBands = e.Choice != 0;
    p.showGraph = e.Flags[0] != 0;
    p.criterionList = e.Flags[1] != 0;
    p.listSensSpecCi = e.Flags[3] != 0;
    p.listLikelihoodRatioCi = e.Flags[4] != 0;
    p.listPredictiveValueCi = e.Flags[5] != 0;
    p.listAllCriterionValues = e.Flags[6] != 0;
    p.markPoints = e.Flags[7] != 0;
    p.optimalCostCriterion = e.Flags[8] != 0;
    p.areaMethod = e.Options[0];
    p.areaCiMethod = e.Options[1];
    p.prevalenceSource = e.Options[2];
    p.prevalencePercent = e.Values[0];
    p.costFalsePositive = e.Values[1];
    p.costFalseNegative = e.Values[2];
    p.costTruePositive = e.Values[3];
    p.costTrueNegative = e.Values[4];
    // The classification variable may have been changed in the dialog, so its coding is fetched
    // anew by name. On a re-run this replaces the coding that came from the block.
    p.classificationCoding = ValueCodingOfVariable(WideView(p.classificationName));
    const BootstrapSettings edited = ReadBootstrapSettings();
    p.bootstrapReplications = edited.replications;
    p.bootstrapSeed = edited.seed;
    p.bootstrapYouden = edited.youden != 0;
    p.showSummaryTable = edited.summaryTable != 0;
    return true;
}

// A row ties a field to its offset in the block, its remembered setting and its script argument; a
// part left out means the field does not travel that way. Prevalence and costs, for example, are
// stored but not remembered. The two inverted flags need two rows each, one for the stored form
// and one for the remembered direct form, and Compute and ReadBlock keep the pair in step.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::variableName>().Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&P::filterText>().Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::classificationName>().Stored(B::Classification).Script(ScriptField::Factor1),
    StoredConstant(BlockField::Int32, B::Version, kRocCurveAnalysisBlockVersion),
    Option<&P::prevalencePercent>().Stored(B::PrevalencePercent),
    Option<&P::costFalsePositive>().Stored(B::CostFalsePositive),
    Option<&P::costFalseNegative>().Stored(B::CostFalseNegative),
    Option<&P::costTruePositive>().Stored(B::CostTruePositive),
    Option<&P::costTrueNegative>().Stored(B::CostTrueNegative),
    Option<&P::areaMethod>().Stored(B::AreaMethod).Remembered(S::RocMethod),
    Option<&P::areaCiMethod>().Stored(B::AreaCiMethod).Remembered(S::RocCiMethod),
    Option<&P::bootstrapReplications>().Stored(B::Replications).Remembered(S::RocBootstrapLoops),
    Option<&P::prevalenceSource>().Stored(B::PrevalenceSource),
    Option<&P::bootstrapSeed>().Stored(B::Seed).Remembered(S::RocBootstrapSeed),
    Option<&P::showGraph>().Stored(B::ShowGraph).Remembered(S::RocShowGraph),
    Option<&P::listAllCriterionValues>().Stored(B::ListAllCriterionValues),
    Option<&P::graphConfidenceBands>().Stored(B::GraphConfidenceBands).Remembered(S::RocGraphCi),
    Option<&P::sensSpecCiOffStored>().Stored(B::SensSpecCiOff),
    Option<&P::listSensSpecCi>().Remembered(S::RocSensSpecCi),
    Option<&P::listLikelihoodRatioCi>().Stored(B::LikelihoodRatioCi).Remembered(S::RocLikelihoodRatioCi),
    Option<&P::listPredictiveValueCi>().Stored(B::PredictiveValueCi).Remembered(S::RocPredictiveValueCi),
    Option<&P::criterionListOffStored>().Stored(B::CriterionListOff),
    Option<&P::criterionList>().Remembered(S::RocCriterionList),
    Option<&P::markPoints>().Stored(B::MarkPoints).Remembered(S::RocMarkPoints),
    Option<&P::bootstrapYouden>().Stored(B::BootstrapYouden).Remembered(S::RocBootstrapYouden),
    Option<&P::showSummaryTable>().Stored(B::SummaryTable).Remembered(S::RocSummaryTable),
    Option<&P::optimalCostCriterion>().Stored(B::OptimalCost).Remembered(S::RocOptimalCost),
};

// The coding is no option of the table: it follows the other fields.
SavedAnalysis* NewTestItem(const P& p)
{
    SavedAnalysis* item = NewProcedureItem(kRocCurveAnalysisSpec, &p);
    if (item) StoreCoding(item->blob, item->blobSize, p.classificationCoding);
    return item;
}

// Run and re-run both clear this before anything can fail, so a cancelled or failed one leaves
// none instead of the window of an earlier run.
HWND g_lastGraph = nullptr;

// What a run or re-run leaves when no window took it.
void FreeLeftOvers(void* record, GraphRecord* graph, SavedAnalysis* graphItem)
{
    // Whatever a window has taken must be null by the time it gets here, or it would be freed a
    // second time.
    if (record) FreeProcedureRecord(kRocCurveAnalysisSpec, record);
    delete graph;
    FreeSavedAnalysis(graphItem);
}

// The graph record the block keeps for its graph; false when none was
// stored (its mark at 38,380 is 0) or the block cannot be read.
bool ReadStoredGraph(const SavedAnalysis& item, GraphRecord& graph)
{
    // The graph record runs from 33,112 over 11,632 bytes to 44,744, the very end of the block, so
    // the test for the full size covers it. A packed block cannot be read at fixed offsets.
    if (!item.blob || item.packed || item.blobSize < kRocCurveAnalysisBlockSize) return false;
    // The mark is part of the graph record itself, 38,380 - 33,112 = 5,268 bytes into it.
    if (ReadBlobInt32(item.blob, item.blobSize, B::GraphStoredMark) == 0) return false;
    return ReadGraphRecordBytes(item.blob + B::Graph, kGraphRecordSize, graph);
}

} // namespace

// The extern declaration in the header gives this constant external linkage, and it lets the
// functions above name the spec before it is defined here.
constexpr ProcedureSpec kRocCurveAnalysisSpec =
    ProcedureSpecOf<RocAnalysisParameters>()
        .Type(kRocCurveAnalysisType)
        .Dialog(ProcedureDialog::Own, kRocCurveAnalysisDialogKind)
        .Report(kRocCurveAnalysisReportId, IDS_ROC_ANALYSIS_TITLE, kRocCurveAnalysisHelpId)
        .Block(kRocCurveAnalysisBlockSize)
        .Width<&P::reportWidth>()
        .Options(kOptions)
        .Prepares<StartRecord>()
        .AfterLoad<ReadBlock>()
        .Asks<AskDialog>()
        .Computes<Compute>()
        .Writes<WriteRocCurveAnalysisReport>()
        .Names<ComposeName>()
        .Releases<ReleaseRecord>();

void NewRocCurveAnalysisRecord(P*& p)
{
    p = static_cast<P*>(NewProcedureRecord(kRocCurveAnalysisSpec, ProcedureRoad::Menu, 0));
}

void FreeRocCurveAnalysisRecords(P*& p)
{
    void* record = p;
    FreeProcedureRecord(kRocCurveAnalysisSpec, record);
    p = nullptr;
}

bool AskRocCurveAnalysisVariables(P& p) { return AskProcedureSettings(kRocCurveAnalysisSpec, &p, false); }

void StoreRocCurveAnalysisSettings(uint8_t* block, const P& p)
{
    // The composed name is needed only to satisfy the call and is dropped. The block must have its
    // full size, as both stores write at fixed offsets.
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    StoreProcedureSettings(kRocCurveAnalysisSpec, WideSpan(name), block, kRocCurveAnalysisBlockSize, &p);
    StoreCoding(block, kRocCurveAnalysisBlockSize, p.classificationCoding);
}

// The graph item is copied from the finished test item, so both start with the same settings and
// coding. Without a test item there is nothing to copy and both are null.
void CreateRocCurveAnalysisItems(const P& p, SavedAnalysis*& testItem, SavedAnalysis*& graphItem)
{
    testItem = NewTestItem(p);
    graphItem = testItem ? CopyAsGraphItem(*testItem, kRocCurveAnalysisType, kRocCurveAnalysisBlockSize) : nullptr;
}

HWND WriteRecalledRocCurveAnalysisReport(P& p, SavedAnalysis* item)
{
    return ShowProcedureReport(kRocCurveAnalysisSpec, &p, item);
}

HWND LastRocCurveAnalysisGraph() { return g_lastGraph; }

void RunRocCurveAnalysis(bool fromScript)
{
    BeginProcedureOutcome(kRocCurveAnalysisSpec);
    g_lastGraph = nullptr;
    void* record =
        NewProcedureRecord(kRocCurveAnalysisSpec, fromScript ? ProcedureRoad::Script : ProcedureRoad::Menu, 0);
    if (!record) return;
    P& p = *static_cast<P*>(record);
    // The script road shows no dialog; without current arguments the record goes on with what it
    // was prepared with.
    if (fromScript) {
        if (const ScriptArguments* arguments = CurrentScriptArguments())
            CopyProcedureScriptArguments(kRocCurveAnalysisSpec, *arguments, record);
    } else if (!AskRocCurveAnalysisVariables(p)) {
        FreeProcedureRecord(kRocCurveAnalysisSpec, record);
        SetCursorKind(0);
        return;
    } else {
        SetProcedureDialogConfirmed();
    }
    // A stop, too few cases or a failure ends here, before any item exists, so the record is all
    // there is to free.
    if (!kRocCurveAnalysisSpec.compute(record)) {
        FreeProcedureRecord(kRocCurveAnalysisSpec, record);
        SetCursorKind(0);
        return;
    }
    SavedAnalysis* testItem = nullptr;
    SavedAnalysis* graphItem = nullptr;
    // Both items are made before the report because the page takes the test item, and the graph
    // item has to be copied while that is still at hand.
    CreateRocCurveAnalysisItems(p, testItem, graphItem);
    // Kept so that the block can still be reached after the item has been handed over.
    SavedAnalysis* page = testItem;
    const HWND report = ShowProcedureReport(kRocCurveAnalysisSpec, record, testItem);
    SetProcedureOutcomeWindow(report);
    GraphRecord* graph = p.showGraph ? NewGraphRecord() : nullptr;
    if (graph) {
        // The window clears this second pointer when it takes the record. The record must then not
        // be freed below, as it lives on with the window.
        P* owned = &p;
        g_lastGraph = CreateRocCurveAnalysisWindow(owned, graph, graphItem);
        if (!owned) record = nullptr;
        // The test item keeps the graph's settings as the window started
        // them.
        GraphWindowState* state = g_lastGraph ? GetGraphWindowState(g_lastGraph) : nullptr;
        // The report is tested first: without a page the item may already have been freed, and its
        // address must not be followed. The block must also be unpacked and of full size, since
        // the graph goes to a fixed offset.
        if (report && page && page->blob && !page->packed && page->blobSize >= kRocCurveAnalysisBlockSize && state &&
            state->graph)
            WriteGraphRecordBytes(*state->graph, page->blob + B::Graph);
    }
    FreeLeftOvers(record, graph, graphItem);
    SetCursorKind(0);
}

// Up to the hand-over below, each way out leaves the item with the caller and its block unchanged:
// a block too small, no memory, Cancel or a failed computation.
HWND RerunRocCurveAnalysis(SavedAnalysis*& item, bool withDialog)
{
    BeginProcedureOutcome(kRocCurveAnalysisSpec);
    g_lastGraph = nullptr;
    if (!item || !item->blob || item->blobSize < kRocCurveAnalysisBlockSize) return nullptr;
    void* record = NewProcedureRecord(kRocCurveAnalysisSpec, ProcedureRoad::Rerun, 0);
    if (!record) return nullptr;
    P& p = *static_cast<P*>(record);
    LoadProcedureSettings(kRocCurveAnalysisSpec, *item, record);
    HWND window = nullptr;
    bool go = true;
    if (withDialog) {
        go = AskProcedureSettings(kRocCurveAnalysisSpec, record, true);
        if (go) SetProcedureDialogConfirmed();
    }
    if (go && kRocCurveAnalysisSpec.compute(record)) {
        // The block is rewritten only now that the computation has succeeded. The store leaves the
        // graph's area alone, so ReadStoredGraph below still finds the earlier graph. The item is
        // renamed because the dialog may have changed the variables.
        if (withDialog) {
            WCHAR name[kSavedAnalysisNameCapacity] = {};
            StoreProcedureSettings(kRocCurveAnalysisSpec, WideSpan(name), item->blob, item->blobSize, record);
            StoreCoding(item->blob, item->blobSize, p.classificationCoding);
            SetProcedureAnalysisName(*item, WideView(name));
        }
        // The graph's parts before the page takes the item: its stored
        // graph record and a graph item of its own.
        GraphRecord* graph = p.showGraph ? NewGraphRecord() : nullptr;
        const bool stored = graph && ReadStoredGraph(*item, *graph);
        // A read that failed may have filled part of the record, so a new graph starts from a
        // blank one.
        if (graph && !stored) *graph = GraphRecord{};
        SavedAnalysis* graphItem = graph ? CopyAsGraphItem(*item, kRocCurveAnalysisType, kRocCurveAnalysisBlockSize) : nullptr;
        SavedAnalysis* handed = item;
        item = nullptr; // the page owns it from here, or it was freed
        window = WriteRecalledRocCurveAnalysisReport(p, handed);
        SetProcedureOutcomeWindow(window);
        // Without a graph item no window is opened; the report stands alone and the graph record
        // is freed with the leftovers.
        if (graph && graphItem) {
            P* owned = &p;
            if (!stored) {
                g_lastGraph = CreateRocCurveAnalysisWindow(owned, graph, graphItem);
            } else {
                // A stored graph keeps its title and axes; an edit renews them.
                if (withDialog)
                    kRocCurveAnalysisGraph.resetScales(owned, graph);
                else
                    CompleteStoredRocAxes(*graph);
                g_lastGraph = OpenRecalledRocCurveAnalysisWindow(owned, graph, graphItem);
            }
            if (!owned) record = nullptr;
            // When a graph window opened, it replaces the report as the outcome and as the window
            // returned.
            if (g_lastGraph) {
                window = g_lastGraph;
                SetProcedureOutcomeWindow(window);
            }
        }
        FreeLeftOvers(record, graph, graphItem);
        SetCursorKind(0);
        return window;
    }
    // Reached on Cancel or when the computation gave no result; the window is still null here, so
    // the caller learns that the item remains its own.
    FreeProcedureRecord(kRocCurveAnalysisSpec, record);
    SetCursorKind(0);
    return window;
}

void RegisterRocCurveAnalysis() { RegisterRecallProc(kRocCurveAnalysisType, RerunRocCurveAnalysis); }

bool LastRocCurveAnalysisDialogConfirmed() { return LastProcedureDialogConfirmed(kRocCurveAnalysisSpec); }
