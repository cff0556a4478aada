/*
 * Runs the analysis from dialog to windows and keeps its settings in saved items. A run or re-run
 * makes a record, fills it from settings or a stored block, optionally asks the user, and then
 * passes it to ComputeAndShow, which computes, stores the graphs in the items, writes the report
 * and opens the graph windows. Ownership moves along the way: a window that opens takes its
 * record, graph record and item and clears the pointers, and what remains is freed afterwards. The
 * arrays in the record carry their length in front of their first element, so they need the
 * allocation and freeing routines defined here.
 */
#include "app/procedures/anova/covariate_reference_interval.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/pending.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/procedure_options.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/one_variable_dialog.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/procedure_spec.h"
#include "app/framework/script_settings.h"
#include "app/procedures/anova/covariate_reference_computation.h"
#include "app/procedures/anova/covariate_reference_graphs.h"
#include "app/procedures/anova/covariate_reference_report.h"
#include "app/framework/report_links.h"
#include "app/framework/report_writer.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/common/graph_procedure.h"
#include "lang/anova_ids.h"

// --- counted arrays ------------------------------------------------------------

namespace {

// The count takes 8 bytes in front of the elements, which also keeps doubles after it aligned.
constexpr size_t kCountBytes = 8;
// Countdown for a forced allocation failure; 0 means that none is pending.
int32_t g_failCountedAt = 0;

// Allocates a zeroed array with valid indices 0..count, one element more than the count, so it
// serves zero-based and one-based users alike. A count of 300 doubles takes 8 + 301 * 8 = 2416
// bytes. The returned pointer lies behind the count, so std::free must not be called on it
// directly; FreeCounted steps back first.
void* NewCounted(int64_t count, size_t elementSize)
{
    // The countdown stops at 0 when it fires, so exactly one allocation fails and later ones go
    // ahead.
    if (g_failCountedAt > 0 && --g_failCountedAt == 0) return nullptr;
    if (count < 0) return nullptr;
    const size_t elements = static_cast<size_t>(count) + 1;
    auto* block = static_cast<uint8_t*>(std::calloc(1, kCountBytes + elements * elementSize));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &count, sizeof count);
    return block + kCountBytes;
}

} // namespace

double* NewCountedReals(int64_t count) { return static_cast<double*>(NewCounted(count, sizeof(double))); }
int32_t* NewCountedRows(int64_t count) { return static_cast<int32_t*>(NewCounted(count, sizeof(int32_t))); }
CovariatePoint* NewCountedPoints(int64_t count)
{
    return static_cast<CovariatePoint*>(NewCounted(count, sizeof(CovariatePoint)));
}

// With 1 the next counted allocation fails, with 3 the third from now; 0 cancels a pending
// failure.
void FailCountedAllocationAt(int32_t nth) { g_failCountedAt = nth; }

// Reads the count in front of the first element. Null gives 0, the same as an array made with
// count 0, so a caller that must tell them apart has to test the pointer. Only pointers from the
// counted allocators may be passed.
int64_t CountedLength(const void* elements)
{
    int64_t count = 0;
    if (elements != nullptr) std::memcpy(&count, static_cast<const uint8_t*>(elements) - kCountBytes, sizeof count);
    return count;
}

// Accepts null, which lets the record's arrays be freed without testing which of them were made.
void FreeCounted(void* elements)
{
    if (elements != nullptr) std::free(static_cast<uint8_t*>(elements) - kCountBytes);
}

// --- the record --------------------------------------------------------------

void FreeCovariateReferenceIntervalArrays(CovariateReferenceIntervalParams& p)
{
    FreeCounted(p.caseRows);
    FreeCounted(p.points);
    FreeCounted(p.coarseTicks);
    FreeCounted(p.fineTicks);
    FreeCounted(p.grid);
    FreeCounted(p.lowerLimits);
    FreeCounted(p.upperLimits);
    // Cleared so that a second release of the same record does nothing; the framework's release
    // hook and the record's own freeing may both come through here.
    p.caseRows = nullptr;
    p.points = nullptr;
    p.coarseTicks = p.fineTicks = p.grid = p.lowerLimits = p.upperLimits = nullptr;
}

// Frees the arrays before the struct that holds their pointers. The struct goes to std::free, so
// it must have come from the malloc family and not from new.
void FreeCovariateReferenceIntervalRecords(CovariateReferenceIntervalParams* p)
{
    if (p == nullptr) return;
    FreeCovariateReferenceIntervalArrays(*p);
    std::free(p);
}

namespace {

using P = CovariateReferenceIntervalParams;
using S = ScriptSetting;
namespace B = CovariateReferenceBlob;

// Narrows the setting to its low 32 bits by way of an unsigned type, so a negative value stored in
// those bits comes back negative.
int32_t Setting(S setting) { return static_cast<int32_t>(static_cast<uint32_t>(ReadScriptSetting(setting))); }

// What every road starts from; the remembered settings follow from the
// option table.
void PrepareRecord(P& p, ProcedureRoad, int32_t)
{
    // No pop-up and no case arrays exist yet; the computation supplies the arrays later.
    p.popupWindow = nullptr;
    p.caseRows = nullptr;
    p.points = nullptr;
    p.popupRow = -1;
    // Power 1, shift 0 and sign 1 together with the log flag off are the neutral state, in which
    // the measurement is left as it is.
    p.lambda = 1.0;
    p.shift = 0.0;
    p.sign = 1.0;
    p.logTransformation = 0;
    p.centileGraphWanted = p.zScoreGraphWanted = 1;
    // Exponent slots start as missing rather than 0, since 0 is itself a number that could be
    // taken for a real exponent.
    for (CentileModelFit* fit : {&p.meanModel, &p.sdModel})
        for (double& exponent : fit->exponents) exponent = kMissingReal;
}

// A block written without bootstrap settings keeps 0 replications: the
// current settings run it.
void AfterLoad(P& p, SavedAnalysis&)
{
    // Seed and replications are replaced together; a block that has replications keeps its own
    // seed, so its re-run draws with the stored settings.
    if (p.bootstrapReplications != 0) return;
    p.bootstrapReplications = Setting(S::CovariateBootstrapLoops);
    p.bootstrapSeed = Setting(S::CovariateBootstrapSeed);
}

// The item's name is made of the two variables, the log flag and the filter; the other settings do
// not appear in it.
void ComposeName(const P& p, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(p.covariate), false, WideView(p.measurement), p.logTransformation != 0,
                             WideView(), WideView(p.filter));
}

bool Ask(P& p, bool) { return AskCovariateReferenceIntervalVariables(p); }

// The computation without any graph, hence no z-score record. Run and re-run do not come this way:
// ComputeAndShow calls the computation itself, with the graphs wanted.
bool Compute(P& p) { return ComputeCovariateReferenceInterval(p, nullptr, false, false); }

// Frees the arrays only; the record itself stays valid, with null array pointers.
void Release(P& p) { FreeCovariateReferenceIntervalArrays(p); }

// Ties each setting to its place in the stored block. Rows marked Remembered are also linked to a
// script setting; the others, such as the variables, lambda, shift and the log flag, start from
// PrepareRecord's values. Changing an offset would make existing blocks load wrong values. The
// last row writes a fixed 1 instead of a field.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::measurement>().Stored(B::Measurement),
    Option<&P::covariate>().Stored(B::Covariate),
    Option<&P::filter>().Stored(B::Filter),
    Option<&P::lambda>().Stored(B::Lambda),
    Option<&P::shift>().Stored(B::Shift),
    Option<&P::normalityTest>().Stored(B::NormalityTest).Remembered(S::NormalityTest),
    Option<&P::centileSelection>().Stored(B::CentileSelection).Remembered(S::CovariateCentiles),
    Option<&P::bootstrapLevel>().Stored(B::BootstrapLevel).Remembered(S::CovariateBootstrapLevel),
    Option<&P::outlierMethod>().Stored(B::OutlierMethod).Remembered(S::ReferenceOutlierTest),
    Option<&P::meanTerms>().Stored(B::MeanTerms).Remembered(S::CovariateMeanTerms),
    Option<&P::sdTerms>().Stored(B::SdTerms).Remembered(S::CovariateSdTerms),
    Option<&P::bootstrapSeed>().Stored(B::BootstrapSeed).Remembered(S::CovariateBootstrapSeed),
    Option<&P::bootstrapReplications>().Stored(B::BootstrapReplications).Remembered(S::CovariateBootstrapLoops),
    Option<&P::logTransformation>().Stored(B::LogTransformation),
    Option<&P::centileGraphWanted>().Stored(B::CentileGraphWanted),
    Option<&P::zScoreGraphWanted>().Stored(B::ZScoreGraphWanted),
    Option<&P::powerTransformation>().Stored(B::PowerTransformation).Remembered(S::BoxCoxTransform),
    StoredConstant(BlockField::Byte, B::Packed, 1),
};

} // namespace

// Joins the option table with the routines above, so the framework can prepare, load, ask, name
// and release a record without knowing its type.
const ProcedureSpec kCovariateReferenceSpec = ProcedureSpecOf<P>()
                                                  .Type(kCovariateReferenceType)
                                                  .Dialog(ProcedureDialog::Own, kCovariateReferenceKind)
                                                  .Report(kCovariateReferenceReportId, IDS_TITLE_COVARIATE_REFERENCE,
                                                          kCovariateReferenceHelpId)
                                                  .Block(kCovariateReferenceBlobSize)
                                                  .Width(kCovariateReferenceWidth)
                                                  .Options(kOptions)
                                                  .Prepares<PrepareRecord>()
                                                  .AfterLoad<AfterLoad>()
                                                  .Asks<Ask>()
                                                  .Computes<Compute>()
                                                  .Names<ComposeName>()
                                                  .Releases<Release>();

void StartCovariateReferenceIntervalParams(P& p)
{
    // Clearing must come first, because PrepareRecord sets only some of the fields and would
    // otherwise have its values wiped.
    std::memset(&p, 0, sizeof p);
    PrepareRecord(p, ProcedureRoad::Menu, 0);
    // The same settings as the Remembered rows of the option table, read by hand. A row added
    // there needs its line here too, or records started this way would keep 0 for it.
    p.centileSelection = Setting(S::CovariateCentiles);
    p.meanTerms = Setting(S::CovariateMeanTerms);
    p.sdTerms = Setting(S::CovariateSdTerms);
    p.outlierMethod = Setting(S::ReferenceOutlierTest);
    p.powerTransformation = static_cast<uint8_t>(Setting(S::BoxCoxTransform));
    p.bootstrapLevel = Setting(S::CovariateBootstrapLevel);
    p.bootstrapReplications = Setting(S::CovariateBootstrapLoops);
    p.bootstrapSeed = Setting(S::CovariateBootstrapSeed);
    p.normalityTest = Setting(S::NormalityTest);
}

void PackCovariateReferenceIntervalAnalysis(WideSpan name, uint8_t* blob, const P& p)
{
    StoreProcedureSettings(kCovariateReferenceSpec, name, blob, kCovariateReferenceBlobSize, &p);
}

void UnpackCovariateReferenceIntervalAnalysis(const uint8_t* blob, uint32_t size, P& p)
{
    // A borrowed item around the caller's block, on the stack and never freed. The const is cast
    // away only because the item type has a writable pointer.
    SavedAnalysis view{};
    view.blob = const_cast<uint8_t*>(blob);
    view.blobSize = size;
    view.typeId = kCovariateReferenceType;
    LoadProcedureSettings(kCovariateReferenceSpec, view, &p);
}

void MakeCovariateReferenceIntervalAnalysis(const P& p, SavedAnalysis*& report, SavedAnalysis*& centileGraph,
                                            SavedAnalysis*& zScoreGraph)
{
    // All three are cleared first, so after a failed allocation the items made so far are valid,
    // the others are null, and the caller can release them all alike.
    report = centileGraph = zScoreGraph = nullptr;
    SavedAnalysis** items[] = {&report, &centileGraph, &zScoreGraph};
    // The kind doubles as the index into the array above, so the three codes must stay 0, 1 and 2
    // with the report first; the graphs read its id.
    for (uint16_t kind = kCovariateReportItem; kind <= kCovariateZScoreGraphItem; ++kind) {
        SavedAnalysis* item = NewProcedureItem(kCovariateReferenceSpec, &p);
        if (item == nullptr) return;
        item->kind = kind;
        // One run's three items are one analysis: the graphs share the
        // report's id.
        if (kind != kCovariateReportItem) item->id = report->id;
        *items[kind] = item;
    }
}

bool AskCovariateReferenceIntervalVariables(P& p)
{
    // The bootstrap settings travel through the shared procedure options instead of the dialog
    // entries, so they are put there before the dialog and fetched after it.
    SetOptionInt(ProcedureOptions, BootstrapField::Choice, p.bootstrapLevel);
    SetOptionInt(ProcedureOptions, BootstrapField::RandomSeed, p.bootstrapSeed);
    SetOptionInt(ProcedureOptions, BootstrapField::Replications, p.bootstrapReplications);
    OneVariableEntries e{};
    CopyString(WideSpan(e.Variable), WideView(p.measurement));
    CopyString(WideSpan(e.Criterion), WideView(p.filter));
    CopyString(WideSpan(e.Second), WideView(p.covariate));
    // The positions in Flags, Values and Options are an agreement with the dialog of this kind.
    // Each value has to be read back below from the position it was written to.
    e.Flags[1] = p.logTransformation;
    e.Flags[3] = p.powerTransformation;
    e.Flags[4] = p.dialogScratch[0];
    e.Flags[5] = p.dialogScratch[1];
    e.Values[0] = p.lambda;
    e.Values[1] = p.shift;
    e.Choice = p.normalityTest;
    e.Options[0] = p.centileSelection;
    e.Options[3] = p.outlierMethod;
    e.Options[4] = p.meanTerms;
    e.Options[5] = p.sdTerms;
    // When the user cancels, the record is left exactly as it was.
    if (!RunOneVariableDialog(kCovariateReferenceKind, e)) return false;
    CopyString(WideSpan(p.measurement), WideView(e.Variable));
    CopyString(WideSpan(p.filter), WideView(e.Criterion));
    CopyString(WideSpan(p.covariate), WideView(e.Second));
    // Flags are brought to 0 or 1 before they are kept.
    p.logTransformation = e.Flags[1] ? 1 : 0;
    p.powerTransformation = e.Flags[3] ? 1 : 0;
    p.lambda = e.Values[0];
    p.shift = e.Values[1];
    p.normalityTest = e.Choice;
    p.centileSelection = e.Options[0];
    p.outlierMethod = e.Options[3];
    p.meanTerms = e.Options[4];
    p.sdTerms = e.Options[5];
    p.bootstrapLevel = GetOptionInt(ProcedureOptions, BootstrapField::Choice);
    p.bootstrapSeed = GetOptionInt(ProcedureOptions, BootstrapField::RandomSeed);
    p.bootstrapReplications = GetOptionInt(ProcedureOptions, BootstrapField::Replications);
    return true;
}

namespace {

// A copy of the item with its own block, of the kind; none without memory.
SavedAnalysis* CopyItemAs(const SavedAnalysis& item, uint16_t kind)
{
    SavedAnalysis* copy = NewProcedureAnalysis(kCovariateReferenceType, kCovariateReferenceBlobSize);
    if (copy == nullptr) return nullptr;
    // Copies no more than both blocks hold. If the source is shorter, the rest of the new block
    // stays as it was allocated.
    if (item.blob != nullptr) std::memcpy(copy->blob, item.blob, std::min(item.blobSize, copy->blobSize));
    SetProcedureAnalysisName(*copy, WideView(item.name));
    // The copy keeps the id, so the items of a re-run belong together like those of a first run.
    copy->id = item.id;
    copy->kind = kind;
    return copy;
}

// The graph record a re-run finds stored in the item's block at the
// offset, or none.
bool ReadStoredGraph(const SavedAnalysis* item, uint32_t offset, GraphRecord& graph)
{
    // The size is checked before anything is read at the offset, so a block too short for a whole
    // graph record counts as having none.
    if (item == nullptr || item->blob == nullptr || item->packed ||
        item->blobSize < offset + static_cast<uint32_t>(kGraphRecordSize))
        return false;
    // A zero in this word means that the block was saved without this graph, for example because
    // it was not wanted.
    if (ReadBlobInt32(item->blob, item->blobSize, offset + B::GraphPresentWord) == 0) return false;
    return ReadGraphRecordBytes(item->blob + offset, kGraphRecordSize, graph);
}

// One graph of a run: its record, its graph record (stored or set up
// afresh) and its item.
struct RunGraph {
    P* record = nullptr;
    GraphRecord* graph = nullptr;
    SavedAnalysis* item = nullptr;
    // True after Prepare only when the stored graph settings were kept.
    bool restored = false;

    // Sets up the graph record before any window exists, because the items are to store it first.
    // Stored settings are kept only on a re-run without edit; after an edit the variables may have
    // changed, so scales and titles are made anew.
    void Prepare(P* r, SavedAnalysis* incoming, uint32_t offset, bool edited)
    {
        record = r;
        graph = NewGraphRecord();
        // Without memory graph stays null, and StoreGraph and Open then skip this graph.
        if (graph == nullptr) return;
        restored = ReadStoredGraph(incoming, offset, *graph);
        UseInterfaceLanguageForGraph();
        if (restored && !edited) {
            RestoreCovariateReferenceIntervalAxes(*graph, *record);
        } else {
            // A new graph's defaults first, as its window would give them:
            // the items store the record as the window shows it.
            *graph = GraphRecord{};
            PrepareGraphRecord(record->graphKind == 2 ? kCovariateZScoreGraphCode : kCovariateCentileGraphCode, *graph,
                               false);
            SetCovariateReferenceIntervalTitles(record, graph);
            restored = false;
        }
    }
    // Opens only when record, graph record and item are all present. Passing true keeps the window
    // from choosing scales and titles a second time.
    HWND Open()
    {
        if (record == nullptr || graph == nullptr || item == nullptr) return nullptr;
        // The graph record was set up already, stored or afresh.
        return CreateCovariateReferenceIntervalWindow(record, graph, item, true);
    }
    // What no window took: the graph record, the item and (when owned) the
    // record.
    void Release(bool ownsRecord)
    {
        // Pointers taken by a window are null by now, so only what is left over is freed. The
        // centile record belongs to the caller and is merely forgotten here.
        if (ownsRecord) FreeCovariateReferenceIntervalRecords(record);
        record = nullptr;
        delete graph;
        graph = nullptr;
        FreeSavedAnalysis(item);
    }
};

void StoreGraph(SavedAnalysis* item, const RunGraph& g, uint32_t offset)
{
    // Skips a graph that was not prepared, leaving the item's block as it is, and refuses a block
    // too short to hold the record.
    if (item == nullptr || item->blob == nullptr || g.graph == nullptr) return;
    if (item->blobSize < offset + static_cast<uint32_t>(kGraphRecordSize)) return;
    WriteGraphRecordBytes(*g.graph, item->blob + offset);
}

HWND WriteReport(P& p, SavedAnalysis*& item)
{
    // Links and files are set up only after the report has begun. The item is passed by reference,
    // so the report can take it over.
    if (!BeginReport(kCovariateReferenceReportId, kCovariateReferenceHelpId, IDS_TITLE_COVARIATE_REFERENCE, item))
        return nullptr;
    // Registered before the report is written, as its links refer to this context; the resulting
    // path is handed over with the files at the end.
    RegisterReportLinkContext(WideSpan(p.linkContextPath), WideView(p.covariate), WideView(p.measurement), nullptr,
                              WideView(p.filter), WideView(), WideView(), 0, -1, -1, -1, p.logTransformation != 0,
                              false);
    WriteCovariateReferenceIntervalReport(p);
    ReportFiles files{};
    CopyString(files.Path[0], WideView(p.linkValuesPath));
    CopyString(files.Path[1], WideView(p.linkContextPath));
    CopyString(files.Path[2], WideView(p.workbookPath));
    return EndReport(kCovariateReferenceWidth, files);
}

// The windows of the latest run, cleared at the start of each run and re-run so that an old handle
// is not mistaken for a new one.
HWND g_lastCentileWindow = nullptr;
HWND g_lastZScoreWindow = nullptr;

// Compute over the record, then the items, the report and the two graph
// windows. The record is the caller's until a window takes it (then the
// pointer comes back none). incoming: the re-run's item, which becomes the
// centile graph's (or is freed); none on a run. The results window, else a
// graph window, or none.
HWND ComputeAndShow(P*& record, SavedAnalysis* incoming, bool edited)
{
    P& p = *record;
    // The z-score graph has a record of its own, because each window frees its record when it
    // closes; a shared one would be freed twice.
    P* z = p.zScoreGraphWanted ? NewProcedureParams<P>() : nullptr;
    if (p.zScoreGraphWanted && z == nullptr) {
        FreeSavedAnalysis(incoming);
        return nullptr;
    }
    SetCursorKind(1);
    const bool shown = ComputeCovariateReferenceInterval(p, z, p.centileGraphWanted != 0, p.zScoreGraphWanted != 0);
    // Nothing is to be reported, so the z-score record and the incoming item are freed here; the
    // main record remains with the caller.
    if (!shown) {
        FreeCovariateReferenceIntervalRecords(z);
        FreeSavedAnalysis(incoming);
        return nullptr;
    }
    SavedAnalysis* report = nullptr;
    RunGraph centile, zScore;
    if (incoming == nullptr) {
        // A first run makes three new items. A re-run makes copies for the report and the z-score
        // graph and gives the incoming item itself to the centile graph.
        MakeCovariateReferenceIntervalAnalysis(p, report, centile.item, zScore.item);
    } else {
        report = CopyItemAs(*incoming, kCovariateReportItem);
        zScore.item = CopyItemAs(*incoming, kCovariateZScoreGraphItem);
        centile.item = incoming;
        centile.item->kind = kCovariateCentileGraphItem;
    }
    // Set even if the graph is not prepared below, so that the final Release frees the z-score
    // record in that case too.
    zScore.record = z;
    centile.record = record;
    // When the data allowed no fit, no graph is prepared or opened, but the report is still
    // written.
    const bool fitted = p.computed != 0;
    if (fitted && p.zScoreGraphWanted && z != nullptr && z->points != nullptr)
        zScore.Prepare(z, incoming, B::ZScoreGraph, edited);
    if (fitted && p.centileGraphWanted && p.points != nullptr)
        centile.Prepare(record, incoming, B::CentileGraph, edited);
    // Each item stores both graphs, so a re-run from any of the three finds both. The writing must
    // wait until both Prepare calls are done, because they read the incoming block that the
    // centile item now holds.
    for (SavedAnalysis* item : {report, centile.item, zScore.item}) {
        StoreGraph(item, centile, B::CentileGraph);
        StoreGraph(item, zScore, B::ZScoreGraph);
    }
    // The report comes before the windows: it reads the record, which the centile window takes
    // over when it opens, and after that p must not be used.
    const HWND window = WriteReport(p, report);
    SetProcedureOutcomeWindow(window);
    g_lastZScoreWindow = zScore.Open();
    g_lastCentileWindow = centile.Open();
    // A window took its record when its pointer came back none.
    if (centile.record == nullptr) record = nullptr;
    // The z-score record is owned here and freed if no window took it; the centile record is left
    // to the caller.
    zScore.Release(true);
    centile.Release(false);
    // The results window is preferred; without it the centile window is returned, then the z-score
    // window.
    if (window != nullptr) return window;
    return g_lastCentileWindow != nullptr ? g_lastCentileWindow : g_lastZScoreWindow;
}

} // namespace

HWND LastCovariateCentileWindow() { return g_lastCentileWindow; }
HWND LastCovariateZScoreWindow() { return g_lastZScoreWindow; }

void RunCovariateReferenceInterval()
{
    BeginProcedureOutcome(kCovariateReferenceSpec);
    g_lastCentileWindow = g_lastZScoreWindow = nullptr;
    void* record = NewProcedureRecord(kCovariateReferenceSpec, ProcedureRoad::Menu, 0);
    if (record == nullptr) return;
    if (AskProcedureSettings(kCovariateReferenceSpec, record, false)) {
        SetProcedureDialogConfirmed();
        P* p = static_cast<P*>(record);
        ComputeAndShow(p, nullptr, false);
        // Takes back the pointer, which is null if the centile window now owns the record; freeing
        // the old value would pull the record from under an open window.
        record = p;
    }
    FreeProcedureRecord(kCovariateReferenceSpec, record);
    // ComputeAndShow switches the cursor, and it is set back here on the way out, also after a
    // cancelled dialog.
    SetCursorKind(0);
}

HWND RerunCovariateReferenceInterval(SavedAnalysis*& item, bool withDialog)
{
    BeginProcedureOutcome(kCovariateReferenceSpec);
    g_lastCentileWindow = g_lastZScoreWindow = nullptr;
    // An item without a block has no settings to load; it stays with the caller, as it does when
    // no record can be made.
    if (item == nullptr || item->blob == nullptr) return nullptr;
    void* record = NewProcedureRecord(kCovariateReferenceSpec, ProcedureRoad::Rerun, 0);
    if (record == nullptr) return nullptr;
    LoadProcedureSettings(kCovariateReferenceSpec, *item, record);
    if (withDialog) {
        if (!AskProcedureSettings(kCovariateReferenceSpec, record, true)) {
            FreeProcedureRecord(kCovariateReferenceSpec, record);
            // Cancelling the dialog also gives up the item.
            FreeSavedAnalysis(item);
            return nullptr;
        }
        SetProcedureDialogConfirmed();
        WCHAR name[kSavedAnalysisNameCapacity] = {};
        // The edited settings go into the item's block before the computation, because
        // ComputeAndShow copies that block into the other two items.
        StoreProcedureSettings(kCovariateReferenceSpec, WideSpan(name), item->blob, item->blobSize, record);
        SetProcedureAnalysisName(*item, WideView(name));
    }
    SavedAnalysis* incoming = item;
    item = nullptr; // the centile graph takes it, or it is freed
    P* p = static_cast<P*>(record);
    const HWND window = ComputeAndShow(p, incoming, withDialog);
    // As on a first run, null when the centile window has taken the record.
    record = p;
    FreeProcedureRecord(kCovariateReferenceSpec, record);
    SetCursorKind(0);
    return window;
}

void RegisterCovariateReferenceInterval()
{
    // One recall routine serves the type. It does not look at the item's kind, so recalling a
    // graph item runs the whole analysis again, report included.
    RegisterRecallProc(kCovariateReferenceType, RerunCovariateReferenceInterval);
}
