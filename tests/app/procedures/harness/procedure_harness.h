// Procedures run headless on a worksheet: the program is started on the
// headless host, a worksheet is built in the store from a small table of
// columns, and a procedure runs as a user's script runs it (parameter
// assignments and a procedure statement, through the interpreter) or as a
// menu command does (WM_COMMAND to the frame, the dialog answered
// through the dialog manager's test hook). What the run showed is
// captured: the page of every results window it opened (read from the
// page file the window holds), the saved item of that window and its blob,
// and the text of every message box. A captured page is parsed with
// libxml2's HTML parser into tables of cell texts, and a captured item can
// be re-run through the re-run handler filed under its type.
//
// The procedure tests and tests/tools/procedure-driver link this library.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/number_format.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"
#include "common/utf8.h"

namespace procedure_harness {

// One cell of a column: a number, a text or nothing. A text that looks
// like a number is still a text cell.
struct Cell
{
    enum class Kind { kEmpty, kNumber, kText };
    Kind kind = Kind::kEmpty;
    double number = 0.0;
    std::u16string text;

    static Cell Empty() { return {}; }
    static Cell Number(double value) { return {Kind::kNumber, value, {}}; }
    static Cell Text(std::u16string value) { return {Kind::kText, 0.0, std::move(value)}; }
};

// A worksheet column: its heading (row 0; empty: no heading) and its cells
// from row 1 down.
struct Column
{
    std::u16string name;
    std::vector<Cell> cells;
};
// The cells of a column from numbers, kMissingReal giving an empty cell.
Column NumberColumn(std::u16string name, const std::vector<double>& values);
Column TextColumn(std::u16string name, const std::vector<std::u16string>& values);

// A parsed report page: every table of the page in order, each a list of
// rows of cell texts (th and td alike, entities decoded, runs of blanks,
// no-break spaces included, made one blank and trimmed).
struct PageTable
{
    std::vector<std::vector<std::u16string>> rows;
};
struct ParsedPage
{
    std::vector<PageTable> tables;
    // The hrefs of every link, in page order.
    std::vector<std::u16string> links;
    // The first row of any table whose first cell is the label; none when
    // no row has it.
    const std::vector<std::u16string>* FindRow(const std::u16string& label) const;
    // The cell after the label (the value of a label row); empty when the
    // row or its second cell is missing.
    std::u16string ValueOf(const std::u16string& label) const;
    bool HasLink(const std::u16string& href) const;
    // Every cell of every table in UTF-8, a row a line, cells between
    // " | ", each table under its number.
    std::string CellsText() const;
};
// Parses HTML text; a page libxml2 cannot read gives no tables.
ParsedPage ParsePage(const std::string& html);
// The bytes of a page file named by a path as the program writes it (its
// separators may be backslashes); none when it cannot be read.
std::string ReadPageFile(const std::string& programPath);

// A results window the run opened.
struct CapturedPage
{
    HWND window = nullptr;
    std::string pagePath;
    std::string html;      // the page file's bytes as the window showed them
    ParsedPage parsed;
    // The window's saved item, copied (blob unpacked); none when the page
    // keeps no saved analysis.
    std::optional<SavedAnalysis> item;
    std::vector<uint8_t> blob;
};

// A graph window the run opened: its state and records as the window
// holds them, its saved item copied (blob unpacked; none when the graph
// keeps no saved analysis).
struct CapturedGraph
{
    HWND window = nullptr;
    GraphWindowState* state = nullptr;
    // The procedure's parameter record and the window's graph record (both
    // owned by the window; valid while it is open).
    void* parameters = nullptr;
    GraphRecord* graph = nullptr;
    std::optional<SavedAnalysis> item;
    std::vector<uint8_t> blob;
};

// What one run showed.
struct RunCapture
{
    std::vector<CapturedPage> pages;
    // The graph windows it opened, in the order of their creation.
    std::vector<CapturedGraph> graphs;
    std::vector<std::u16string> messageBoxes;
    // The button each box was answered with (its default one, or Yes to
    // the question about a document's scripts when documents are trusted).
    std::vector<int> messageAnswers;
    // What the run wrote on the capture console, and whether it ran to its
    // end or exit (false: it stopped on an error or a stop).
    std::u16string console;
    bool ranToEnd = false;
    // The template ids of the dialogs that opened without an answer (each
    // ended at once): a script line's run must leave this empty, since a
    // run from a script never opens a dialog.
    std::vector<uint32_t> unansweredDialogs;
    // The last page, or none.
    const CapturedPage* LastPage() const { return pages.empty() ? nullptr : &pages.back(); }
    const CapturedGraph* LastGraph() const { return graphs.empty() ? nullptr : &graphs.back(); }
};

// The graph window's info page (its command kCmdGraphInformation), parsed
// as a report page; an empty page when the window wrote none.
CapturedPage OpenGraphInformation(const CapturedGraph& graph);
// The window's point callback at the device point (client units of the
// plot, as the window passes a click on), or at (-1, -1) for a double
// click's request; false when there is none or it answered false.
bool ClickGraph(const CapturedGraph& graph, int32_t x, int32_t y);
// The text of the pop-up the last click opened, or empty when none shows.
std::u16string GraphPopupText(const CapturedGraph& graph);
// The window painted now (its view then holds the plot and the scales).
void PaintGraph(const CapturedGraph& graph);
// The window's picture as a PNG file; false when it could not be written.
bool SaveGraphPicture(const CapturedGraph& graph, const std::string& path);

// A script parameter NAME=value.
struct Parameter
{
    std::u16string name;
    std::u16string value;
};

// What the test does inside the dialog a menu command opens (called with
// the dialog's window, before the dialog is answered with OK); none: OK at
// once.
using DialogAction = std::function<void(HWND dialog)>;

// The headless program. One per process at a time; Start and Stop bracket
// it (the fixture below does it for each test).
class Harness
{
public:
    // Starts the program on the headless host; false when it did not
    // start. Results windows and message boxes are captured from here on.
    bool Start();
    void Stop();
    bool Started() const { return started_; }

    // Clears the store and writes the columns from column 1 on.
    bool BuildWorksheet(const std::vector<Column>& columns);
    // Reads a CSV text into the store: the first line the headings, the
    // separator ',' , numbers in the C locale, an empty field an empty cell
    // and any other field a text.
    bool BuildWorksheetFromCsv(const std::string& csv);
    // The worksheet's cell as the data window shows it (the store's text).
    std::u16string CellText(int32_t column, int32_t row) const;

    // A procedure line as the script a user writes for it: each parameter
    // assigned (P.NAME = value; a number as it stands, any other value as a
    // quoted text), then proc=KEYWORD;, run by the interpreter as RunScript
    // does; false when the script stopped (an unknown keyword, a procedure
    // not built yet) or a value cannot be quoted.
    bool RunLine(const std::u16string& keyword, const std::vector<Parameter>& parameters, RunCapture& capture);
    // The polls for Esc that a procedure line makes (the long operation's
    // count of them), its run entry called as RunEntry calls it, without the
    // interpreter's own polls around it; the line's window is closed.
    int32_t CountLinePolls(const std::u16string& keyword, const std::vector<Parameter>& parameters);
    // The line's run entry called as RunEntry calls it, with Esc answered
    // at its poll-th poll (1: the first),
    // with the count of the polls made after that one (a computation that
    // stops at once makes none); the long operation is ended afterwards, as
    // the script runner ends it.
    bool RunLineWithEscAtPoll(const std::u16string& keyword, const std::vector<Parameter>& parameters,
                              int32_t poll, RunCapture& capture, int32_t& pollsAfter);
    // A procedure line as a script writes it: KEYWORD NAME=value NAME="a b"...
    bool RunLineText(const std::u16string& line, RunCapture& capture);
    // A whole script run as the script editor's Run button runs it, its
    // parameter assignments and procedure lines going through the
    // interpreter: the script's parameter record emptied first. Message
    // boxes are recorded and answered with their default button; the
    // console is captured. True when the script ran to its end or exit.
    bool RunScript(const std::u16string& text, RunCapture& capture);
    // Opens the file as the program opens one (its own documents as the
    // document, any other type through its reader, the text import's
    // dialogs taking their defaults and every column); message boxes are
    // recorded and answered with their default button. False when it could
    // not be read.
    bool OpenDocument(const std::u16string& path, RunCapture& capture);
    // The keyword's run entry called as the procedure statement calls it,
    // its parameters set as the input statement sets them, without the
    // interpreter around it: for a key pressed beforehand that is to reach
    // the procedure and not the script's own poll. False when a parameter
    // was refused or the keyword has no entry.
    bool RunEntry(const std::u16string& keyword, const std::vector<Parameter>& parameters, RunCapture& capture);
    // Whether the question about a document's scripts is answered Yes (the
    // user's yes given beforehand); No, its default, otherwise.
    void TrustDocuments(bool trusted);
    // A menu command sent to the frame as a click would. The dialog of the
    // template id it opens (0: none expected) is answered: the action, then
    // OK, or Cancel when cancel is true. Message boxes are recorded and
    // answered with their default button.
    void RunMenuCommand(uint32_t command, uint32_t dialogTemplate, RunCapture& capture, DialogAction action = {},
                        bool cancel = false);
    // The captured item re-run through the handler filed under its type
    // (on a working copy, as the navigator does); false when no handler is
    // filed or it showed no window.
    bool Rerun(const SavedAnalysis& item, const std::vector<uint8_t>& blob, bool withDialog, RunCapture& capture);

    // Closes every results window a run opened (their files go with them).
    void CloseResultsWindows();
    // Whether the pages a run shows are read back and parsed into their
    // captures (on unless turned off). A benchmark turns it off to time
    // what the user waits for, the run and its page written and shown; the
    // captures then hold the window and the page's path alone.
    void ReadCapturedPages(bool read);
    // Any other road into a procedure (the navigator's re-run, a data
    // window command) run with the capture on: its pages and message boxes
    // (answered with their default buttons) are recorded as a line's are.
    void CaptureAction(const std::function<void()>& action, RunCapture& capture);

private:
    void BeginCapture(RunCapture& capture);
    void EndCapture();
    bool started_ = false;
    std::vector<HWND> opened_;
};

// A test of a procedure. The program is started once for the whole test
// program (a start costs more than most cases) and stopped after the last
// test; each case builds its own worksheet, starts without script
// parameters and closes the results windows it opened.
class ProcedureTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    static Harness& harness();
    // Esc at each poll of `at` (of the line's `polls`) gives no report and
    // no poll after it; behind the last poll the line runs to its report.
    // The windows of each run are closed.
    static void ExpectEscStopsAtPolls(const std::u16string& keyword, const std::vector<Parameter>& line,
                                      int32_t polls, const std::vector<int32_t>& at);
    // Esc pressed before the line's run entry is called as the procedure
    // statement calls it, without the script's own poll before it, reaches
    // the procedure: the entry answers, no report shows and the stop is
    // seen (then taken back).
    static void ExpectEscBeforeTheEntryStopsIt(const std::u16string& keyword, const std::vector<Parameter>& line);
    // Runs the line into a fresh `capture`, which it expects to run.
    void RunIntoCapture(const std::u16string& keyword, const std::vector<Parameter>& parameters);
    // The capture's last page, or an empty page when the run showed none.
    const CapturedPage& LastCapturedPage() const;
    RunCapture capture;
};

// A text as UTF-8, for messages of failed expectations.
using qvtest::Utf8;
// UTF-8 bytes as UTF-16: a byte that starts no whole sequence gives
// U+FFFD.
std::u16string FromUtf8(const std::string& text);

// A link of the page clicked as its browser passes the click on, with the
// page's link files.
void ClickPageLink(const CapturedPage& page, std::u16string_view url);
// The same with the one message box the click may show answered OK: the
// texts of the boxes answered (at most one). An answer no box used stays
// registered.
std::vector<std::u16string> ClickPageLinkAnsweringBox(const CapturedPage& page, std::u16string_view url);

} // namespace procedure_harness
