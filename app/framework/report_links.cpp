/*
 * Writes the temporary files that stand behind a report's links, and carries out a link when it is
 * clicked. A procedure saves per-case values or a context record and keeps the returned path; an
 * empty path means failure. On a click, DispatchReportLink splits the URL into command and
 * argument, then prints, saves a column or file, shows a case or starts a graph. The dispatch
 * state is shared through file-level variables: LoadReportLinkContext reads g_dispatchContext, so
 * it works only while a dispatch is under way. The 64-bit ticks live in memory only, so context
 * files from an earlier run count as outdated.
 */
#include "app/framework/report_links.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/base/dialog_runner.h"
#include "app/base/file_copy.h"
#include "app/base/file_layer.h"
#include "app/base/input_alerts.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/service_record.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/string_compare.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/document/recent_commands.h"
#include "app/formula/checked_math.h"
#include "app/framework/results_window.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/framework_ids.h"
#include "platform/core.h"
#include "platform/user.h"

namespace {

// constinit makes the compiler initialise the record and the reference below at compile time, so
// neither depends on the start-up order of other files.
constinit ServiceRecord<ReportLinkServices> g_servicesRecord{};
constinit const ReportLinkServices& g_services = g_servicesRecord.Get();

// The longest URL the dispatcher acts on; a longer one would have to be
// cut, and a cut link could name another command or argument than the one
// the page meant.
constexpr uint32_t kLinkUrlUnits = 260;
constexpr uint32_t kHeaderBytes = sizeof(LinkValuesHeader);
constexpr uint32_t kFileOrigin = 0;  // FILE_BEGIN
constexpr uint32_t kSeekFailed = 0xFFFFFFFFu;
// Saved values show the decimals each needs, as the data tools' columns do:
// a residual of -6.58 is -6.58, not -6.58000000.
constexpr int32_t kAutomaticDecimals = -1;
// The kinds of the columns the save links write.
constexpr int32_t kColumnKindResiduals = 110;
constexpr int32_t kColumnKindPredicted = 111;
constexpr int32_t kColumnKindZScores = 112;
constexpr int32_t kColumnKindDifferences = 113;
// The messages for a scale that cannot be divided by: this one for mode 1, the next for the other
// modes.
constexpr uint32_t kZeroScaleResiduals = 2915;
constexpr uint32_t kZeroScalePredicted = 2916;

// The context of the dispatch under way, and the record it read.
WideView g_dispatchContext;
// Set at the start of DispatchReportLink and null again at its end; Alert places its balloons over
// this window.
HWND g_dispatchWindow = nullptr;
// Keeps the last record read even after the dispatch ends. A follow-up graph receives it by
// non-const reference and so may change it.
ReportLinkContext g_context{};

// The full millisecond tick of every context file this run wrote: the file
// has room for the low 32 bits only, which wrap after 49 days, while the
// worksheet's change stamp is 64-bit. A context file the run did not write
// has no tick to trust and counts as older than any change.
std::unordered_map<std::u16string, uint64_t>& RegisteredTicks()
{
    static std::unordered_map<std::u16string, uint64_t> ticks;
    return ticks;
}

// Keeps at most 263 units: a text of 300 loses its last 37. The whole field is zeroed first, so
// the text is terminated and no leftover memory is written to the file.
void CopyName(WCHAR (&destination)[kLinkNameUnits], WideView source)
{
    std::memset(destination, 0, sizeof(destination));
    const uint32_t n = std::min(source.length(), kLinkNameUnits - 1);
    for (uint32_t i = 0; i < n; ++i) destination[i] = source.at(i);
}

// A field read from disk may hold 264 non-zero units. Ending it here keeps later readers inside
// the field, at the cost of its last unit.
void TerminateName(WCHAR (&name)[kLinkNameUnits]) { name[kLinkNameUnits - 1] = 0; }

// A short write counts as a failure, which makes the callers delete the file.
bool WriteAll(FileRecord* file, const void* data, uint32_t bytes)
{
    return WriteFileBlock(file, data, bytes) == bytes;
}

// A follow-up graph link: its recent command and argument.
struct GraphLink {
    const char16_t* Command;
    uint32_t RecentCommand;
    int32_t Argument;
};
// Commands are compared whole, so SCATTERPLOT does not catch SCATTERPLOT2 and the order of the
// rows does not matter.
constexpr GraphLink kGraphLinks[] = {
    {u"cmd:BOXWHISKERPLOT", 1822, 10004},   {u"cmd:MULTCOMPPLOT", 1850, 10035},
    {u"cmd:CLUSTMULTCOMPPLOT", 1929, 10036}, {u"cmd:SCATTERPLOT", 1825, 10007},
    {u"cmd:SCATTERPLOT2", 1831, 10014},     {u"cmd:MULTVARPLOT", 1851, 10037},
    {u"cmd:CLUSTMULTVARPLOT", 1930, 10038}, {u"cmd:DATACOMPPLOT", 1849, 10034},
    {u"cmd:FREQUENCYCHART", 1905, 10026},
};

bool Is(std::u16string_view url, const char16_t* command)
{
    return StringsEqualNoCase(WideView(url), WideView(std::u16string_view(command)));
}

// A whole number of decimal digits with an optional sign; anything else
// (empty, a fraction, trailing text, out of range) is none.
bool ReadWholeNumber(std::u16string_view text, int32_t& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // Refuses an empty text and a lone sign.
    if (i == text.size()) return false;
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        n = n * 10 + (text[i] - u'0');
        // Checked after every digit, so n never gets near the 64-bit limit however long the text
        // is. The limit applies before the sign: "2147483647" passes, while "2147483648" and
        // "-2147483648" are both refused.
        if (n > 0x7FFFFFFFLL) return false;
    }
    value = static_cast<int32_t>(negative ? -n : n);
    return true;
}

// A balloon at the mouse cursor, over the results window.
void Alert(uint32_t stringId) { AlertDialogItem(g_dispatchWindow, 0, static_cast<int32_t>(stringId), -1); }

// What a link-values file holds, checked.
struct LinkValues {
    LinkValuesHeader Header{};
    // Rows[i], A[i] and B[i] belong to the same case i, counted from 1. An array the file does not
    // have stays empty.
    std::vector<uint32_t> Rows;
    std::vector<double> A;
    std::vector<double> B;
};

bool ReadArray(FileRecord* file, uint32_t fileSize, uint32_t offset, uint32_t count, std::vector<double>& values)
{
    // Added in 64 bits, because a large offset could wrap in 32 bits and seem to lie inside the
    // file: 0xFFFFFFF8 plus 16 would give 8.
    const uint64_t end = uint64_t(offset) + uint64_t(count) * sizeof(double);
    // An offset inside the header would read header bytes as values.
    if (offset < kHeaderBytes || end > fileSize) return false;
    if (SeekDiskFile(file, static_cast<int32_t>(offset), kFileOrigin) == kSeekFailed) return false;
    values.resize(count);
    return ReadFileBlock(file, values.data(), count * sizeof(double)) == count * sizeof(double);
}

// Reads and checks the whole file: the count within the worksheet's rows,
// every array inside the file, every row a data row. False writes nothing.
bool ReadLinkValues(WideView path, LinkValues& values)
{
    if (path.length() == 0) return false;
    FileRecord* file = OpenDiskFile(path, 0, false);
    if (!file) return false;
    bool ok = false;
    const uint32_t fileSize = GetDiskFileSize(file);
    // A block that runs once: every failed check breaks out to the one CloseDiskFile below, so the
    // file is closed on each path.
    do {
        if (ReadFileBlock(file, &values.Header, kHeaderBytes) != kHeaderBytes) break;
        const LinkValuesHeader& h = values.Header;
        // Must come before the addition below: it bounds the memory asked for and keeps Count + 1
        // from overflowing.
        if (h.Count < 0 || h.Count > kLinkMaxCases) break;
        const uint32_t count = static_cast<uint32_t>(h.Count) + 1;
        // Compares the row table with the real file size before the vector grows, so a damaged
        // count does not allocate memory for rows the file lacks.
        if (uint64_t(kHeaderBytes) + uint64_t(count) * 4 > fileSize) break;
        values.Rows.resize(count);
        if (ReadFileBlock(file, values.Rows.data(), count * 4) != count * 4) break;
        bool rowsOk = true;
        // Entry 0 is unused and not checked. Row 0 of the sheet holds the column headers, so a
        // case that named it would overwrite the header.
        for (uint32_t i = 1; i < count && rowsOk; ++i)
            rowsOk = values.Rows[i] >= 1 && values.Rows[i] <= static_cast<uint32_t>(kSheetRows);
        if (!rowsOk) break;
        // An offset of 0 leaves the vector empty. That is no error here; PlanSave refuses later if
        // the chosen mode needs the array.
        if (h.OffsetA != 0 && !ReadArray(file, fileSize, h.OffsetA, count, values.A)) break;
        if (h.OffsetB != 0 && !ReadArray(file, fileSize, h.OffsetB, count, values.B)) break;
        ok = true;
    } while (false);
    CloseDiskFile(file);
    return ok;
}

// What one mode saves.
struct SavePlan {
    const char16_t* Suffix;
    int32_t ColumnKind;
    uint32_t TitleId;
    // Points into the LinkValues given to PlanSave, which must outlive the plan.
    const std::vector<double>* Values;
    bool OfferStandardise;
    int32_t Decimals;
};

// Chooses array, column kind, name suffix and dialog title from the mode and the analysis code.
// Within a mode the special code is tested before the general case, which would otherwise take it.
// Z-scores thus come from array B although mode 1 otherwise reads A.
bool PlanSave(int32_t mode, const LinkValues& v, SavePlan& plan)
{
    const LinkValuesHeader& h = v.Header;
    plan.Decimals = kAutomaticDecimals;
    if (mode == 1 && h.AnalysisCode == kLinkCodeZScores) {
        plan = {u"zscores", kColumnKindZScores, IDS_LINK_ZSCORES_TITLE, &v.B, false, kAutomaticDecimals};
    } else if (mode == 1) {
        plan = {u"Resid", kColumnKindResiduals, IDS_LINK_RESIDUALS_TITLE, &v.A, h.FlagA == 1, kAutomaticDecimals};
    } else if (mode == 2 && h.AnalysisCode == kLinkCodePrognosticIndex) {
        plan = {u"PI", kColumnKindPredicted, IDS_LINK_PROGNOSTIC_TITLE, &v.B, h.FlagB == 1, kAutomaticDecimals};
    } else if (mode == 2) {
        plan = {u"Pred", kColumnKindPredicted, IDS_LINK_PREDICTED_TITLE, &v.B, h.FlagB == 1, kAutomaticDecimals};
    } else if (mode == 3) {
        plan = {u"Diff", kColumnKindDifferences, IDS_LINK_DIFFERENCES_TITLE, &v.A, false, kAutomaticDecimals};
    } else {
        return false;
    }
    // A file without the array the mode reads has nothing to save.
    return plan.Values->size() == v.Rows.size();
}

// Numbers the name from 1 until no column has it: with prefix "BMI" and suffix "Resid" it tries
// BMI_Resid1, then BMI_Resid2 if the first is taken.
void ProposeColumnName(const LinkValuesHeader& h, const char16_t* suffix, WideSpan name)
{
    // One unit longer than the stored prefix, which may fill all 32 units and then has no
    // terminator of its own.
    WCHAR prefix[33] = {};
    for (uint32_t i = 0; i < 32; ++i) prefix[i] = h.NamePrefix[i];
    std::u16string base = std::u16string(WideView(prefix).view()) + u"_" + suffix;
    for (int32_t k = 1;; ++k) {
        const std::string digits = std::to_string(k);
        const std::u16string candidate = base + std::u16string(digits.begin(), digits.end());
        // The second test ends the loop at the largest int32_t, before k would overflow.
        if (!ColumnHeaderExists(WideView(candidate)) || k == 0x7FFFFFFF) {
            CopyString(name, WideView(candidate));
            return;
        }
    }
}

// Is the path inside the program's temporary folder: below it, and with
// no component that climbs out of it?
bool IsInsideTempFolder(std::u16string_view given)
{
    // The layer takes both separators; the folder's own path may be
    // written with either.
    const auto forward = [](std::u16string_view text) {
        std::u16string out(text);
        std::replace(out.begin(), out.end(), u'\\', u'/');
        return out;
    };
    WCHAR folder[kPathCapacity + 1] = {};
    GetTempFolder(WideSpan(folder));
    const std::u16string root = forward(WideView(folder).view());
    const std::u16string path = forward(given);
    // The comparison is case-sensitive, so a path that spells the folder in another case is
    // refused. The folder itself is refused too, since something must follow the root.
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return false;
    const std::u16string_view rest = std::u16string_view(path).substr(root.size());
    size_t start = 0;
    // The <= lets a path ending in a separator yield one last empty part, which is refused. With
    // root "C:/T/", the path "C:/T/a/../b.txt" gives the parts "a" and "..", and fails at the
    // second.
    while (start <= rest.size()) {
        size_t end = rest.find(u'/', start);
        if (end == std::u16string_view::npos) end = rest.size();
        const std::u16string_view part = rest.substr(start, end - start);
        if (part == u".." || part == u"." || part.empty()) return false;
        start = end + 1;
    }
    return true;
}

void FileNamePart(std::u16string_view path, WideSpan name)
{
    const size_t slash = path.find_last_of(u"/\\");
    CopyString(name, WideView(slash == std::u16string_view::npos ? path : path.substr(slash + 1)));
}

}  // namespace

void SetReportLinkServices(const ReportLinkServices& services) { g_servicesRecord.Set(services); }
bool IsReportLinkServicesFilled() { return g_servicesRecord.IsFilled(); }

// --- the files ---
void SaveLinkValuesArrays(WideSpan path, uint32_t analysisCode, WideView namePrefix, int32_t n,
                          const int32_t* rowNumbers, const double* arrayA, const double* arrayB, bool flagA,
                          bool flagB, double scale)
{
    // Emptied before any check, so each early return already reports failure to the caller.
    CopyString(path, WideView(u""));
    if (n < 0 || n > kLinkMaxCases || !rowNumbers) return;
    GetTempFileNameInFolder(path);
    if (path.length() == 0) return;
    FileRecord* file = CreateScratchFile(WideView(path), false, false);
    if (!file) {
        DeleteDiskFile(WideView(path));
        CopyString(path, WideView(u""));
        return;
    }
    // The header is written twice. This first copy reserves its 96 bytes with both offsets 0; the
    // final one replaces it once the arrays have their places.
    LinkValuesHeader header{};
    header.AnalysisCode = analysisCode;
    header.Count = n;
    header.Scale = scale;
    header.FlagA = flagA ? 1 : 0;
    header.FlagB = flagB ? 1 : 0;
    // A prefix of 32 units fills the field without a terminator; ProposeColumnName adds one when
    // reading.
    const uint32_t prefixUnits = std::min(namePrefix.length(), 32u);
    for (uint32_t i = 0; i < prefixUnits; ++i) header.NamePrefix[i] = namePrefix.at(i);
    header.Generation = WorksheetGeneration;
    const uint32_t count = static_cast<uint32_t>(n) + 1;
    bool ok = WriteAll(file, &header, kHeaderBytes) && WriteAll(file, rowNumbers, count * 4);
    // For n = 10 the rows take 11 * 4 = 44 bytes, so array A starts at 96 + 44 = 140 and, with its
    // 88 bytes, puts array B at 228. Without A, B starts at 140.
    uint32_t position = kHeaderBytes + count * 4;
    if (ok && arrayA) {
        header.OffsetA = position;
        ok = WriteAll(file, arrayA, count * sizeof(double));
        position += count * sizeof(double);
    }
    if (ok && arrayB) {
        header.OffsetB = position;
        ok = WriteAll(file, arrayB, count * sizeof(double));
    }
    // Goes back to the start to store the offsets. If this fails the file is deleted, since its
    // header would still claim to have no arrays.
    ok = ok && SeekDiskFile(file, 0, kFileOrigin) == 0 && WriteAll(file, &header, kHeaderBytes);
    // CloseDiskFile stands first so that it runs even when ok is already false; a failed close
    // also discards the file.
    ok = CloseDiskFile(file) && ok;
    if (!ok) {
        DeleteDiskFile(WideView(path));
        CopyString(path, WideView(u""));
    }
}

void SaveLinkValuesFile(WideSpan path, uint32_t analysisCode, WideView namePrefix, int32_t n,
                        const int32_t* rowNumbers, int32_t vectorA, int32_t vectorB, bool flagA, bool flagB,
                        double scale)
{
    const auto vector = [](int32_t number) -> const double* {
        return number >= 1 && number <= kWorkVectorCount ? GetWorkVector(number) : nullptr;
    };
    const double* a = vector(vectorA);
    const double* b = vector(vectorB);
    // A number of 0 or less means no array, but a positive one that yields no vector is an error.
    // Without this test the file would be written as if the array had never been asked for.
    if ((vectorA > 0 && !a) || (vectorB > 0 && !b)) {
        CopyString(path, WideView(u""));
        return;
    }
    SaveLinkValuesArrays(path, analysisCode, namePrefix, n, rowNumbers, a, b, flagA, flagB, scale);
}

void WriteReportLinkContextFile(const ReportLinkContext& record, WideSpan path)
{
    GetTempFileNameInFolder(path);
    if (path.length() == 0) return;
    FileRecord* file = CreateScratchFile(WideView(path), false, false);
    // The record in memory is the file's exact layout: it is packed, and the header asserts its
    // size.
    bool ok = file && WriteAll(file, &record, kLinkContextBytes);
    ok = CloseDiskFile(file) && ok;
    if (!ok) {
        DeleteDiskFile(WideView(path));
        CopyString(path, WideView(u""));
    }
}

bool RegisterReportLinkContext(WideSpan path, WideView first, WideView second, const WideView* list,
                               WideView criterion, WideView optionText1, WideView optionText2, int32_t number1,
                               int32_t number2, int32_t number3, int32_t number4, bool flag1, bool flag2)
{
    CopyString(path, WideView(u""));
    ReportLinkContext record{};
    // Read once, so that the low half in the file and the full value in the map come from the same
    // moment; LoadReportLinkContext compares the two.
    const uint64_t tick = GetTickCount64();
    record.Tick = static_cast<uint32_t>(tick);
    record.Generation = WorksheetGeneration;
    CopyName(record.FirstVariable, first);
    CopyName(record.SecondVariable, second);
    // Without a list the names keep the zeros of the fresh record. A list given must have
    // kLinkListNames entries, as all of them are read.
    if (list) {
        for (uint32_t i = 0; i < kLinkListNames; ++i) CopyName(record.VariableList[i], list[i]);
    }
    CopyName(record.Criterion, criterion);
    CopyName(record.OptionText1, optionText1);
    CopyName(record.OptionText2, optionText2);
    record.OptionNumber[0] = number1;
    record.OptionNumber[1] = number2;
    record.OptionNumber[2] = number3;
    record.OptionNumber[3] = number4;
    record.OptionFlag1 = flag1 ? 1 : 0;
    record.OptionFlag2 = flag2 ? 1 : 0;
    WriteReportLinkContextFile(record, path);
    if (path.length() == 0) return false;
    // Noted only after the file is written. If a path is used again, the new tick replaces the old
    // one.
    RegisteredTicks()[std::u16string(WideView(path).view())] = tick;
    return true;
}

bool ReadReportLinkContextFile(WideView path, ReportLinkContext& record)
{
    if (path.length() == 0) return false;
    FileRecord* file = OpenDiskFile(path, 0, false);
    if (!file) return false;
    // Read into a local record, so the caller's record stays unchanged when the file is refused.
    ReportLinkContext read{};
    const bool ok = GetDiskFileSize(file) == kLinkContextBytes &&
                    ReadFileBlock(file, &read, kLinkContextBytes) == kLinkContextBytes;
    CloseDiskFile(file);
    if (!ok) return false;
    TerminateName(read.FirstVariable);
    TerminateName(read.SecondVariable);
    for (auto& name : read.VariableList) TerminateName(name);
    TerminateName(read.Criterion);
    TerminateName(read.OptionText1);
    TerminateName(read.OptionText2);
    record = read;
    return true;
}

// --- the links ---
bool LoadReportLinkContext(bool skipDataCheck, bool skipDocumentCheck)
{
    // This replaces g_context before the checks below, so after a refusal CurrentReportLinkContext
    // returns the refused record.
    if (!ReadReportLinkContextFile(g_dispatchContext, g_context)) return false;
    if (!skipDocumentCheck && g_context.Generation != WorksheetGeneration) {
        Alert(IDS_LINK_OTHER_DOCUMENT);
        return false;
    }
    if (!skipDataCheck) {
        const auto& ticks = RegisteredTicks();
        const auto found = ticks.find(std::u16string(g_dispatchContext.view()));
        // The file must be known to this run, carry the low 32 bits of the noted tick, and be
        // newer than the last data change. A tick of 4294967301 is stored in the file as 5, so
        // only the map's full value can be compared with the change stamp.
        const bool current = found != ticks.end() && static_cast<uint32_t>(found->second) == g_context.Tick &&
                             IsNewerThanDataChange(found->second);
        if (!current) {
            Alert(IDS_LINK_DATA_CHANGED);
            return false;
        }
    }
    return true;
}

const ReportLinkContext& CurrentReportLinkContext() { return g_context; }

bool ColumnHeaderExists(WideView name)
{
    // Brings LastUsedColumn up to date first; with an old extent, a header in a newly filled
    // column could be missed.
    UpdateUsedExtent();
    for (int32_t column = 0; column <= LastUsedColumn; ++column) {
        WCHAR header[kNameCapacity] = {};
        uint16_t attributes = 0;
        GetCellText(column, 0, WideSpan(header), attributes);
        // Columns without a header are passed over, so an empty name never matches.
        if (header[0] != 0 && StringsEqualNoCase(WideView(header), name)) return true;
    }
    return false;
}

void SaveLinkValuesToColumn(int32_t mode, WideSpan valuesFile)
{
    LinkValues v;
    if (!ReadLinkValues(WideView(valuesFile), v)) return;
    // A file of another document names rows of data that are gone; its
    // values would land in the new document's unrelated cases.
    if (v.Header.Generation != WorksheetGeneration) {
        Alert(IDS_LINK_OTHER_DOCUMENT);
        return;
    }
    SavePlan plan{};
    // Without the dialog service nothing is saved, as the user could not confirm the column.
    if (!PlanSave(mode, v, plan) || !g_services.AskSaveColumn) return;
    WCHAR name[kNameCapacity] = {};
    ProposeColumnName(v.Header, plan.Suffix, WideSpan(name));
    UpdateUsedExtent();
    // The extent of an empty sheet is column A: its first column is free.
    int32_t column = LastUsedColumn == 0 && !IsColumnUsed(0) ? 0 : std::min(LastUsedColumn + 1, kSheetColumns - 1);
    bool standardise = false;
    WCHAR title[kMessageCapacity] = {};
    LoadUiString(plan.TitleId, WideSpan(title));
    if (!g_services.AskSaveColumn(WideView(title), plan.ColumnKind, column, WideSpan(name), plan.OfferStandardise,
                                  standardise))
        return;
    // The dialog can change the column, so it is checked again before anything is cleared.
    if (column < 0 || column >= kSheetColumns) return;
    // The choice counts only where standardising was offered, whatever the dialog returns.
    standardise = standardise && plan.OfferStandardise;
    const int32_t n = v.Header.Count;
    const std::vector<double>& values = *plan.Values;
    // Pearson residuals need the predicted probabilities beside them.
    const bool pearson = standardise && mode == 1 && v.Header.AnalysisCode == kLinkCodeLogistic;
    if (pearson && v.B.size() != v.Rows.size()) return;
    // The matching EndLongOperation stands at the end of DispatchReportLink, which also covers the
    // early return below.
    BeginLongOperation(-1, false);
    double centre = 0;
    double scale = 1;
    if (standardise && !pearson) {
        // Residuals are divided by the scale stored in the file and not centred. Other values use
        // their own mean and standard deviation: 2, 4, 6 have mean 4 and squares 8, so the scale
        // is sqrt(8 / 2) = 2 and the results are -1, 0, 1.
        if (mode == 1) {
            scale = v.Header.Scale;
        } else {
            double sum = 0;
            for (int32_t i = 1; i <= n; ++i) sum += values[i];
            centre = n > 0 ? sum / n : 0;
            double squares = 0;
            for (int32_t i = 1; i <= n; ++i) squares += (values[i] - centre) * (values[i] - centre);
            // The divisor n - 1 needs two cases; with fewer the scale becomes 0 and the test below
            // refuses it.
            scale = n > 1 ? std::sqrt(squares / (n - 1)) : 0;
        }
        // Tested before ClearColumn, so a scale that cannot be used leaves the column's old
        // contents in place.
        if (!std::isfinite(scale) || IsAlmostZero(scale)) {
            ShowErrorMessage(nullptr, mode == 1 ? kZeroScaleResiduals : kZeroScalePredicted);
            return;
        }
    }
    ClearColumn(true, column);
    SetCellText(column, 0, WideSpan(name));
    for (int32_t i = 1; i <= n; ++i) {
        double x = values[i];
        if (pearson) {
            const double p = v.B[i];
            // The divisor would be 0 for these probabilities, so the case's cell stays empty.
            if (p == 0.0 || p == 1.0) continue;
            // A residual of 0.2 at p = 0.8 is divided by sqrt(0.2 * 0.8) = 0.4 and becomes 0.5.
            x = x / std::sqrt((1 - p) * p);
        } else if (standardise) {
            x = (x - centre) / scale;
        }
        // Values that are not finite leave their cell empty. The value goes to the row of its own
        // case, so rows that were not in the analysis stay empty as well.
        if (std::isfinite(x)) SetCellNumber(column, static_cast<int32_t>(v.Rows[i]), x, plan.Decimals);
        PollThrottleStep();
    }
    RefreshDataWindow();
}

void SaveLinkedFileCopy(HWND window, WideSpan path)
{
    const std::u16string_view source = WideView(path).view();
    if (source.empty()) return;
    const ResultsWindowState* state = window ? GetResultsWindowState(window) : nullptr;
    // The window's own file must match the link's path exactly, and an empty entry matches
    // nothing.
    const bool registered = state && state->ExtraFile[2][0] != 0 &&
                            source == WideView(state->ExtraFile[2], kResultsPathCapacity).view();
    if (!registered && !IsInsideTempFolder(source)) return;
    if (!DiskFileExists(WideView(source))) return;
    if (!g_services.RunSaveFileDialog) return;
    WCHAR target[kPathCapacity + 1] = {};
    // Proposes the file name alone, without the temporary folder it lies in.
    FileNamePart(source, WideSpan(target));
    HWND owner = g_services.MainWindow ? g_services.MainWindow() : nullptr;
    if (!g_services.RunSaveFileDialog(owner, WideSpan(target)) || target[0] == 0) return;
    const std::u16string copyOf(source);
    CopyFileWithRetry(WideView(copyOf), WideView(target));
}

void DispatchReportLink(HWND window, WideSpan valuesFile, WideSpan contextFile, WideView url)
{
    const uint32_t length = url.length();
    if (length == 0 || length > kLinkUrlUnits) return;
    std::u16string text(url.view());
    g_dispatchWindow = window;
    // Only a view: the caller's buffer must stay unchanged until the dispatch ends, where the view
    // is reset.
    g_dispatchContext = WideView(contextFile);
    PlaceNextDialogAtPoint = 1;
    GetCursorPos(&NextDialogPoint);
    std::u16string argument;
    int32_t number = 0;
    bool hasNumber = false;
    // Splits at the first question mark: "cmd:SHOWXMINMAX?12" becomes the command
    // "cmd:SHOWXMINMAX", the argument "12" and the number 12.
    if (const size_t question = text.find(u'?'); question != std::u16string::npos) {
        argument = text.substr(question + 1);
        hasNumber = ReadWholeNumber(argument, number);
        text.resize(question);
    }
    // Clears what an earlier dialog left behind, so the test after the commands sees only an
    // acceptance from this click.
    if (g_services.ClearProcedureDialogAccepted) g_services.ClearProcedureDialogAccepted();
    const GraphLink* noted = nullptr;

    if (Is(text, u"cmd:PRINT")) {
        SendMessageW(window, kResultsCommandMessage, kResultsPrintCommand, 0);
    } else if (Is(text, u"cmd:ADDTONAMED")) {
        SendMessageW(window, kResultsCommandMessage, kResultsToNavigatorCommand, 0);
    } else if (Is(text, u"cmd:HELP")) {
        SendMessageW(window, kResultsHelpMessage, 0, 0);
    } else if (Is(text, u"cmd:SAVERESIDUALS")) {
        SaveLinkValuesToColumn(1, valuesFile);
    } else if (Is(text, u"cmd:SAVEPREDICTED")) {
        SaveLinkValuesToColumn(2, valuesFile);
    } else if (Is(text, u"cmd:SAVEDIFFERENCES")) {
        SaveLinkValuesToColumn(3, valuesFile);
    } else if (Is(text, u"cmd:SAVEFILE")) {
        WCHAR path[kPathCapacity + 1] = {};
        CopyString(WideSpan(path), WideView(argument));
        // CopyString is given a buffer of fixed size, so a longer argument is refused: a shortened
        // path could name a different file.
        if (argument.size() <= kPathCapacity) SaveLinkedFileCopy(window, WideSpan(path));
    } else if (Is(text, u"cmd:SHOWXMINMAX") || Is(text, u"cmd:SHOWYMINMAX")) {
        const bool first = Is(text, u"cmd:SHOWXMINMAX");
        // The number is checked first, so a malformed link stays silent and shows no balloon. Both
        // context checks apply, because after a data change the row may no longer hold the case
        // the report meant.
        if (hasNumber && number >= 1 && number <= kSheetRows && LoadReportLinkContext(false, false)) {
            ShowCaseInDataWindow(number, first ? WideView(g_context.FirstVariable)
                                               : WideView(g_context.SecondVariable));
        }
    } else {
        for (const GraphLink& link : kGraphLinks) {
            if (!Is(text, link.Command)) continue;
            // The data check is skipped, so a graph can still be opened after the worksheet has
            // changed; a context from another document is refused.
            if (LoadReportLinkContext(true, false)) {
                noted = &link;
                if (g_services.RunFollowUpGraph) g_services.RunFollowUpGraph(link.RecentCommand, g_context);
            }
            break;
        }
    }
    // A graph whose dialog was cancelled is not added to the recent commands.
    if (noted && g_services.ProcedureDialogAccepted && g_services.ProcedureDialogAccepted())
        PushRecentCommand(static_cast<int32_t>(noted->RecentCommand), noted->Argument, false);
    // Reached by every command, including those that began no long operation.
    EndLongOperation();
    PlaceNextDialogAtPoint = 0;
    g_dispatchContext = WideView();
    g_dispatchWindow = nullptr;
}
