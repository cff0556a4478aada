// The report links: the "cmd:" anchors of a results page, and the two
// temporary files a procedure writes beside its report for them.
//
// The link-values file holds the worksheet row of every case of a fitted
// model and up to two arrays of per-case values (residuals or differences,
// predicted values or scores); the save links write them into a new column.
// The link-context file is the prefilled record of the follow-up graph
// procedures (variables, criterion, options of the run); the graph links and
// the min/max links read it. The results window keeps both paths for its
// life, hands them to DispatchReportLink with every click and deletes the
// files when it closes.
//
// Both files come from this run's own temporary folder, but they are read
// as untrusted input all the same: every count, offset and row is checked
// against the file's size and the worksheet before a cell is written, and a
// file of another document (the document generation differs) is refused
// with a balloon, so that an old report never writes into a new document.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

// --- the files ---
constexpr uint32_t kLinkContextBytes = 15340;
constexpr uint32_t kLinkNameUnits = 264;
constexpr uint32_t kLinkListNames = 24;

// The prefilled record of the follow-up graph procedures, byte for byte the
// link-context file (little-endian, texts UTF-16, zero-terminated).
#pragma pack(push, 1)
struct ReportLinkContext
{
    uint32_t Tick;        // low 32 bits of the millisecond tick when written
    int32_t Generation;   // the worksheet's document generation then
    WCHAR FirstVariable[kLinkNameUnits];
    WCHAR SecondVariable[kLinkNameUnits];
    WCHAR VariableList[kLinkListNames][kLinkNameUnits];  // all zero: no list
    WCHAR Criterion[kLinkNameUnits];
    WCHAR OptionText1[kLinkNameUnits];
    WCHAR OptionText2[kLinkNameUnits];
    int32_t OptionNumber[4];  // -1 when unused
    uint8_t OptionFlag1;
    uint8_t OptionFlag2;
    uint16_t Zero;
};

// The 96-byte header of a link-values file; the row numbers (n + 1 of 32
// bits, entry 0 unused) follow it, then array A and array B (n + 1 doubles
// each) at their offsets.
struct LinkValuesHeader
{
    uint32_t AnalysisCode;  // the interface string id naming the analysis
    int32_t Count;          // n
    double Scale;           // the standard deviation that standardises residuals
    uint32_t OffsetA;       // 0: no array A
    uint32_t OffsetB;       // 0: no array B
    uint8_t FlagA;          // standardised residuals may be offered
    uint8_t FlagB;          // standardised predicted values may be offered
    WCHAR NamePrefix[32];   // zero-padded
    int32_t Generation;     // the document generation when written
    uint8_t Zero[2];
};
#pragma pack(pop)
static_assert(sizeof(ReportLinkContext) == kLinkContextBytes);
static_assert(sizeof(LinkValuesHeader) == 96);

// The analysis codes with a special save.
constexpr uint32_t kLinkCodeZScores = 20477;
constexpr uint32_t kLinkCodePrognosticIndex = 2731;
constexpr uint32_t kLinkCodeLogistic = 694;

// The highest count of cases a link-values file may carry: one per
// worksheet row.
constexpr int32_t kLinkMaxCases = 1048576;

// Writes a link-values file from the numbered work vectors (a number of 0
// or less: no array) and the work vectors' row numbers (entries 0..n), and
// leaves its path in path; the empty text on any failure.
void SaveLinkValuesFile(WideSpan path, uint32_t analysisCode, WideView namePrefix, int32_t n,
                        const int32_t* rowNumbers, int32_t vectorA, int32_t vectorB, bool flagA, bool flagB,
                        double scale);
// The same from arrays of n + 1 values each (null: no array); what the
// work-vector form writes.
void SaveLinkValuesArrays(WideSpan path, uint32_t analysisCode, WideView namePrefix, int32_t n,
                          const int32_t* rowNumbers, const double* arrayA, const double* arrayB, bool flagA,
                          bool flagB, double scale);

// Fills a context record (each text cut to 263 units; list may be null,
// else 24 names), writes it to a new temporary file and leaves the path in
// path; true when the path is not empty.
bool RegisterReportLinkContext(WideSpan path, WideView first, WideView second, const WideView* list,
                               WideView criterion, WideView optionText1, WideView optionText2, int32_t number1,
                               int32_t number2, int32_t number3, int32_t number4, bool flag1, bool flag2);
// The record into a new temporary file; its path, empty on failure.
void WriteReportLinkContextFile(const ReportLinkContext& record, WideSpan path);
// Reads a context file: false unless it is exactly kLinkContextBytes long;
// every text comes back terminated.
bool ReadReportLinkContextFile(WideView path, ReportLinkContext& record);

// --- the links ---
// What the links need of the frame above. Filled at start-up by the
// program's wiring; an entry left empty does nothing and answers false.
struct ReportLinkServices
{
    HWND (*MainWindow)();
    // The save-values column dialog: title, column kind, proposed column
    // and name (the choice on OK), whether standardising is offered and
    // the choice (starting unchecked).
    bool (*AskSaveColumn)(WideView title, int32_t columnKind, int32_t& column, WideSpan name, bool offerStandardise,
                          bool& standardise);
    // The save dialog of file kind 17 proposing the file name; the chosen
    // path on OK.
    bool (*RunSaveFileDialog)(HWND owner, WideSpan fileName);
    // A follow-up graph procedure, by its recent command id, with the
    // prefilled record (from-script false).
    void (*RunFollowUpGraph)(uint32_t commandId, ReportLinkContext& prefilled);
    // The flag the procedure dialogs set when accepted.
    void (*ClearProcedureDialogAccepted)();
    bool (*ProcedureDialogAccepted)();
};
void SetReportLinkServices(const ReportLinkServices& services);
bool IsReportLinkServicesFilled();

// Carries out one clicked link of a results window. The URL is read up to
// its terminator within the view; a URL longer than 260 units, an unknown
// command or a malformed argument does nothing.
void DispatchReportLink(HWND window, WideSpan valuesFile, WideSpan contextFile, WideView url);
// Mode 1 residuals (or z-scores), 2 predicted values (or prognostic
// index), 3 differences. Nothing is written for a file that is missing,
// damaged, of another document, or lacks the array the mode needs.
void SaveLinkValuesToColumn(int32_t mode, WideSpan valuesFile);
// Offers to save a copy of a file the report produced: only the results
// window's own further file or a file inside the program's temporary
// folder; any other path does nothing.
void SaveLinkedFileCopy(HWND window, WideSpan path);
// Reads the context file of the current dispatch into the dispatcher's
// record and checks it (document generation: balloon 20604; data changed
// since the run: balloon 20605).
bool LoadReportLinkContext(bool skipDataCheck, bool skipDocumentCheck);
// The record LoadReportLinkContext read last.
const ReportLinkContext& CurrentReportLinkContext();
// A worksheet column 0..last used with that header (row 0), ignoring case.
bool ColumnHeaderExists(WideView name);
