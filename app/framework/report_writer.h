// The report writer: the life of a report page (begin, write, end) and the
// fragment writer with the line model that estimates the page's size.
//
// A procedure begins a page (BeginReport, BeginDialogReport or
// BeginGraphReport), writes headings, tables, rows and links, and ends it
// (EndReport, EndShortReport, ShowDialogReport or EndGraphReport), which
// hands the page, its ReportState and its files to the window or view that
// shows it. Only one page is written at a time; between an end and the
// next begin there is no page, and every writer then does nothing.
//
// The line model counts characters per table column of the line being
// written (one unit per fragment, plus what the text writers add) and keeps
// the largest count of each column over the page; the sum of those maxima
// is the width estimate, the lines closed the height estimate. Columns
// beyond the last counter count into the last one.
//
// Fragments go through the page-file layer (page_files), which owns the
// files and the byte encoding; the footer's images are named by percent-
// encoded file: URLs, so that any folder name stays inside its attribute. What the writer needs of the frame above it
// (the report language, the results font, the frame window) and the
// windows that show a finished page are seams filled at start-up; until a
// window module fills its seam, the page cannot be shown and is discarded.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

// 260 characters and the terminator: the document path kept with a page.
constexpr uint32_t kReportPathCapacity = kPathCapacity + 1;
// The line model's columns 0..128; wider rows count into the last.
constexpr int32_t kReportColumns = 129;
// A fragment's working buffer starts at this size and grows as needed.
constexpr uint32_t kReportFragmentCapacity = 261;

struct ReportState
{
    int32_t ReportId;  // stored with the report, never interpreted
    int32_t HelpId;    // the footer's help link opens this topic
    int32_t TitleStringId;
    int32_t LineCount;  // the height estimate
    int32_t Width;      // the widest line, in characters
    int32_t AverageCharWidth;  // of the results font, pixels
    int32_t LineHeight;        // tmHeight + tmExternalLeading, pixels
    SavedAnalysis* Analysis;   // owned; nil when the page keeps none
    LOGFONTW PageFont;
    WCHAR DocumentPath[kReportPathCapacity];
};

// The three files that belong to a report (link values, link context, a
// further file); an empty path is none. A window that takes a file over
// empties its path here, so that a failing window's files are never
// deleted twice.
struct ReportFiles
{
    WCHAR Path[3][kReportPathCapacity];
};

// What the writer takes from the frame above it (the results font and the
// report language's reading order come through the page files). An entry
// left empty does nothing, answers the empty path or no window.
struct ReportWriterServices
{
    // Makes the report-language library (false) or the interface-language
    // library (true) the source of interface strings.
    void (*UseReportLanguage)(bool interfaceLanguage);
    // The path of the open document (empty when it has none).
    void (*DocumentPath)(WideSpan destination);
    HWND (*FrameWindow)();
    HWND (*MdiClient)();
};
void SetReportWriterServices(const ReportWriterServices& services);
ReportWriterServices GetReportWriterServices();
bool IsReportWriterServicesFilled();

// The windows that show a finished page. Each takes over what it is given:
// it clears the state reference and empties the paths it took over, also
// when it fails after taking them; whatever it leaves is the writer's to
// release. Until their modules land, the entries answer none (or false)
// and take over nothing.
struct ReportWindowSeams
{
    // A results window (an MDI child when parent is nil, else a results
    // view inside parent); nil when it could not be made.
    HWND (*CreateResultsWindow)(HWND parent, ReportState*& state, int32_t width, ReportFiles& files,
                                bool smallIcon, bool tableRules);
    // The web view of a calculator's dialog, filling the host control.
    HWND (*CreateDialogReportView)(HWND host, int32_t titleStringId, ReportState*& state);
    void (*FreeDialogReportView)(HWND view);
    // A copy of the item kept in the navigator; false when nothing was kept.
    bool (*AddSavedAnalysis)(const SavedAnalysis& item);
};
// An entry left empty keeps answering none.
void SetReportWindowSeams(const ReportWindowSeams& seams);
ReportWindowSeams GetReportWindowSeams();
// Some window module has lent an entry.
bool IsReportWindowSeamsFilled();

// Module start-up: no page, the collapsible-section ids start at d0.
void InitReportWriter();

// The record of a page; false, after the out-of-memory message, when it
// cannot be allocated. The results font is measured on the frame window.
bool CreateReportState(ReportState*& state, int32_t reportId, int32_t helpId, int32_t titleStringId,
                       SavedAnalysis* analysis);
// Frees the record and its saved analysis; clears the reference.
void FreeReportState(ReportState*& state);
// The page being written, or nil.
ReportState* CurrentReportState();

// Copies the footer's icons into the icons folder of the temporary folder
// once per folder (marked by "v4.txt").
void PrepareReportIcons();
// The icons folder, with its final separator.
void GetReportIconsFolder(WideSpan destination);

// The path as a file: URL (separators as "/", every byte of its UTF-8 but
// letters, digits and "-._~/:" percent-encoded), so that it can stand in
// any quoted attribute; the empty text when it does not fit.
void FormatFileUrl(WideView path, WideSpan destination);
// The size named in the footer icons' file names ("16" .. "64") for the
// report font's height in pixels.
const char* ReportIconSize(int32_t pixelHeight);

// A result page. False when the state or the page files cannot be made;
// the saved analysis is then freed (the reference cleared) and the error
// shown; nothing more may be written.
bool BeginReport(int32_t reportId, int32_t helpId, int32_t titleStringId, SavedAnalysis*& analysis);
// Shows the page in a new results window. Width is the page's designed
// width in pixels (0 or less: the window sizes itself). After Esc, or when
// no window could be made, the page and the files are deleted and the
// result is nil.
HWND EndReport(int32_t width, ReportFiles& files);
// The same for a short page: a small message icon, no files, no Esc check.
HWND EndShortReport(int32_t width);

// A calculator's page, shown in the web view that fills host.
bool BeginDialogReport();
HWND ShowDialogReport(HWND host, int32_t titleStringId);
void DestroyDialogReportView(HWND& view);
// A dialog report view writes each later page with the record of its
// first: lent here, the writers count into it until the view takes it
// back. The writer never frees a lent record: a begin or an end in
// between only drops it.
void LendReportState(ReportState* state);
void TakeBackReportState(const ReportState* state);

// A graph's information page, in a results view inside a graph window.
bool BeginGraphReport(int32_t titleStringId);
HWND EndGraphReport(HWND parent);
void BeginGraphInfoTable();
void EndGraphInfoTable();

// Keeps the page's saved analysis in the navigator.
void AddReportToNavigator(const ReportState* state);

// The results window's default placement for the page; width and height
// 2147483647 (the system chooses) without a state.
void ComputeReportWindowSize(bool childView, const ReportState* state, const LOGFONTW& font,
                             bool singleMargin, int32_t& x, int32_t& y, int32_t& width,
                             int32_t& height);

// One fragment verbatim (no escaping); cell contents are wrapped in
// paragraphs and the line model follows the tags written.
void WriteHtml(WideView text);
void WriteHtml(const char* text);
void WriteHtmlChoice(bool condition, WideView first, WideView second);
void WriteUiStringHtml(uint32_t id);
// Decimal digits straight to the page, outside the line model.
void WriteReportInteger(int32_t value);
void ResetReportTagStack();
void EndReportLine();
void AddTableRowCount(int32_t count);
void AddReportLineCount(int32_t count);

// Widths are pixels at 13 pixels per em.
void BeginBorderedTable(int32_t width, WideView elementId, bool visible);
void BeginReportTable(int32_t width);
void EndReportTable();
void BeginHeading(int32_t level);
void EndHeading();
// Two alternative headings, one shown, whose links show or hide the
// element with the block id; the caller writes that element next.
void WriteCollapsibleHeading(uint32_t titleStringId, WideView blockId, bool expanded);
void BeginLeftPanel();
void BeginRightPanel();
void BeginReportFooter(int32_t width);
void EndReportFooter(int32_t ignored);

// The text writers' flags, kept with the page's other module state since
// every begin resets them: the class spans (on at a begin) and the tooltip
// the next text takes.
struct ReportTextFlags
{
    bool SpansEnabled;
    bool TooltipPending;
    WCHAR Tooltip[kNameCapacity];
};
ReportTextFlags& ReportTextState();
