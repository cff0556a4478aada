#include "tests/app/procedures/harness/procedure_harness.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

#include "app/base/bounded_strings.h"
#include "app/base/long_operation.h"
#include "app/base/module_exit.h"
#include "app/base/number_format.h"
#include "app/framework/analysis_types.h"
#include "app/framework/report_links.h"
#include "app/framework/report_writer.h"
#include "app/framework/results_window.h"
#include "app/framework/script_arguments.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/popup_text.h"
#include "app/script/console_services.h"
#include "app/script/script_interpreter.h"
#include "app/script/script_parameters.h"
#include "app/script/script_procedures.h"
#include "app/script/script_trust.h"
#include "lang/io_ids.h"
#include "lang/script_ids.h"
#include "lang/shell_ids.h"
#include "app/base/ui_strings.h"
#include "app/shell/command_line.h"
#include "app/shell/document_commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/language.h"
#include "app/shell/program_entry.h"
#include "app/shell/program_wiring.h"
#include "app/shell/startup.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/user.h"
#include "support/memory.h"

namespace procedure_harness {
namespace {

// --- text ---

// Blanks and no-break spaces made one blank, and trimmed.
std::u16string Normalised(const std::u16string& text)
{
    std::u16string out;
    bool blank = false;
    for (char16_t c : text) {
        const bool isBlank = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x00A0 || c == 0x3000;
        if (isBlank) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += u' ';
        blank = false;
        out += c;
    }
    return out;
}

// --- the page ---

bool IsElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::u16string NodeText(const xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    std::u16string text = content ? FromUtf8(reinterpret_cast<const char*>(content)) : std::u16string();
    xmlFree(content);
    return Normalised(text);
}

void Walk(const xmlNode* node, ParsedPage& page, int table, std::vector<std::u16string>* row);

void WalkChildren(const xmlNode* node, ParsedPage& page, int table, std::vector<std::u16string>* row)
{
    for (const xmlNode* child = node->children; child; child = child->next) Walk(child, page, table, row);
}

// A nested table in a cell is a table of its own; its text is also part of
// the cell around it.
void Walk(const xmlNode* node, ParsedPage& page, int table, std::vector<std::u16string>* row)
{
    if (node->type != XML_ELEMENT_NODE) return;
    if (IsElement(node, "a")) {
        xmlChar* href = xmlGetProp(node, reinterpret_cast<const xmlChar*>("href"));
        if (href) page.links.push_back(FromUtf8(reinterpret_cast<const char*>(href)));
        xmlFree(href);
    }
    if (IsElement(node, "table")) {
        page.tables.emplace_back();
        WalkChildren(node, page, static_cast<int>(page.tables.size()) - 1, nullptr);
        return;
    }
    if (IsElement(node, "tr") && table >= 0) {
        page.tables[table].rows.emplace_back();
        const size_t index = page.tables[table].rows.size() - 1;
        std::vector<std::u16string> cells;
        WalkChildren(node, page, table, &cells);
        page.tables[table].rows[index] = std::move(cells);
        return;
    }
    if ((IsElement(node, "td") || IsElement(node, "th")) && row) {
        row->push_back(NodeText(node));
        WalkChildren(node, page, table, nullptr);
        return;
    }
    WalkChildren(node, page, table, row);
}

// --- the run's capture ---

RunCapture* g_capture = nullptr;
std::vector<HWND> g_opened;
ReportWindowSeams g_programSeams{};

HWND CapturingResultsWindow(HWND parent, ReportState*& state, int32_t width, ReportFiles& files, bool smallIcon,
                            bool tableRules)
{
    HWND window = g_programSeams.CreateResultsWindow
                      ? g_programSeams.CreateResultsWindow(parent, state, width, files, smallIcon, tableRules)
                      : nullptr;
    if (window) g_opened.push_back(window);
    return window;
}

bool g_trustDocuments = false;

// The button a user who reads nothing presses: the box's default one.
int DefaultButtonOf(HWND box)
{
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        HWND button = GetDlgItem(box, id);
        if (button && (GetWindowLongW(button, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) return id;
    }
    return GetDlgItem(box, IDOK) ? IDOK : IDCANCEL;
}

// Whether the box asks whether to run a document's scripts.
bool IsTrustQuestion(const std::u16string& text)
{
    WCHAR question[1024] = {};
    LoadUiString(IDS_SCRIPT_TRUST_QUESTION, WideSpan(question));
    std::u16string_view head(question);
    head = head.substr(0, head.find(u"%s"));
    return !head.empty() && text.starts_with(head);
}

// Looks at the box and answers it: the default button, or Yes to the
// question about a document's scripts when the documents are trusted.
void LookAtBox(HWND box, void*)
{
    WCHAR text[4096] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 4096);
    int answer = DefaultButtonOf(box);
    if (g_trustDocuments && GetDlgItem(box, IDYES) && IsTrustQuestion(text)) answer = IDYES;
    if (g_capture) {
        g_capture->messageBoxes.push_back(text);
        g_capture->messageAnswers.push_back(answer);
    }
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
}

DialogAction g_dialogAction;
void RunDialogAction(HWND dialog, void*)
{
    if (g_dialogAction) g_dialogAction(dialog);
}

// Message boxes a run may show: each is looked at and answered with its
// default button.
constexpr int kBoxAnswers = 8;

void AnswerBoxes()
{
    for (int i = 0; i < kBoxAnswers; ++i) {
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerCall(LookAtBox, nullptr);
    }
}

// The capture console: what a run writes, kept for the run's capture, and
// the lines its input statements read.
std::u16string g_console;
std::deque<std::u16string> g_consoleInput;
ConsoleServices g_programConsole{};

ConsoleServices CaptureConsole()
{
    ConsoleServices console{};
    console.WriteConsoleText = [](WideView text) { g_console += text.view(); };
    console.WriteConsoleLineEnd = [] { g_console += u'\n'; };
    console.ClearConsoleOutput = [] { g_console.clear(); };
    console.ReadConsoleLine = [](WideSpan line) {
        if (g_consoleInput.empty()) return false;
        CopyString(line, WideView(std::u16string_view(g_consoleInput.front())));
        g_consoleInput.pop_front();
        return true;
    };
    console.ConsoleExists = [] { return true; };
    return console;
}

// A parameter's value as script text: a number as it stands (with the
// user's decimal symbol), anything else as a quoted text; false for a text
// that holds both kinds of quotes.
bool ScriptValue(std::u16string value, std::u16string& out)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    std::string narrow;
    bool ascii = !value.empty();
    for (char16_t c : value) {
        if (c > 0x7E || c == u' ') ascii = false;
        narrow += static_cast<char>(c);
    }
    double number = 0;
    if (ascii) {
        const char* first = narrow.data();
        const char* last = first + narrow.size();
        const auto [end, error] = std::from_chars(first, last, number);
        if (error == std::errc() && end == last && std::isfinite(number)) {
            out = value;
            for (char16_t& c : out)
                if (c == u'.') c = NumberFormat.DecimalSymbol;
            return true;
        }
    }
    const char16_t quote = value.find(u'"') == std::u16string::npos ? u'"' : u'\'';
    if (value.find(quote) != std::u16string::npos) return false;
    out = quote + value + quote;
    return true;
}

// With QV_CAPTURE_DUMP naming a folder, every captured page is also
// written there with its blob and item, named by the test that made it, so
// that the pages of two builds can be compared file by file.
void DumpCapturedPage(const CapturedPage& page)
{
    const char* folder = std::getenv("QV_CAPTURE_DUMP");
    if (!folder || !*folder) return;
    static std::string lastTest;
    static int sequence = 0;
    std::string test = "run";
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    if (test != lastTest) {
        lastTest = test;
        sequence = 0;
    }
    const std::string stem = std::string(folder) + "/" + test + "-" + std::to_string(++sequence);
    std::ofstream(stem + ".html", std::ios::binary) << page.html;
    std::ofstream blob(stem + ".blob", std::ios::binary);
    blob.write(reinterpret_cast<const char*>(page.blob.data()), static_cast<std::streamsize>(page.blob.size()));
    if (page.item)
        std::ofstream(stem + ".item") << page.item->typeId << ' ' << page.item->kind << ' '
                                      << Utf8(std::u16string(WideView(page.item->name).view())) << '\n';
}

// The item copied with its blob unpacked.
void CopyItem(const SavedAnalysis* item, std::optional<SavedAnalysis>& copyOf, std::vector<uint8_t>& blob)
{
    if (!item) return;
    SavedAnalysis copy = *item;
    copy.blob = nullptr;
    copyOf = copy;
    if (item->blob) {
        SavedAnalysis unpacked = *item;
        unpacked.blob = nullptr;
        if (Allocate(unpacked.blob, static_cast<int32_t>(item->blobSize))) {
            std::memcpy(unpacked.blob, item->blob, item->blobSize);
            if (!unpacked.packed || UnpackSavedAnalysisBlob(unpacked))
                blob.assign(unpacked.blob, unpacked.blob + unpacked.blobSize);
            Deallocate(unpacked.blob);
        }
        copyOf->blobSize = static_cast<uint32_t>(blob.size());
        copyOf->packed = false;
    }
}

// The graph windows among the frame's MDI children.
std::vector<HWND> GraphWindowsNow()
{
    std::vector<HWND> windows;
    if (!MdiClientWindow) return windows;
    EnumChildWindows(
        MdiClientWindow,
        [](HWND window, LPARAM context) {
            if (IsGraphWindow(window)) reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}
std::vector<HWND> g_graphsBefore;
// The info pages opened beside graphs, closed with the run's windows.
std::vector<HWND> g_infoWindows;

CapturedGraph CaptureGraph(HWND window)
{
    CapturedGraph graph;
    graph.window = window;
    graph.state = GetGraphWindowState(window);
    if (!graph.state) return graph;
    graph.parameters = graph.state->parameters;
    graph.graph = graph.state->graph;
    CopyItem(graph.state->savedAnalysis, graph.item, graph.blob);
    return graph;
}

bool g_readPages = true;

CapturedPage CapturePage(HWND window)
{
    CapturedPage page;
    page.window = window;
    ResultsWindowState* state = GetResultsWindowState(window);
    if (!state) return page;
    // The program writes its paths with backslashes; the layer's files are
    // the system's with slashes.
    std::u16string path(WideView(state->PagePath).view());
    for (char16_t& c : path)
        if (c == u'\\') c = u'/';
    page.pagePath = Utf8(path);
    if (!g_readPages) return page;
    page.html = ReadPageFile(page.pagePath);
    page.parsed = ParsePage(page.html);
    CopyItem(state->Report ? state->Report->Analysis : nullptr, page.item, page.blob);
    DumpCapturedPage(page);
    return page;
}

// --- CSV ---

std::vector<std::string> SplitCsvLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

bool ReadNumber(const std::string& text, double& value)
{
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) return false;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    if (*begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop == end;
}

} // namespace

// --- text ---

std::u16string FromUtf8(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t code = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c >> 5) == 6 && i + 1 < text.size()) {
            code = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
            length = 2;
        } else if ((c >> 4) == 14 && i + 2 < text.size()) {
            code = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            length = 3;
        } else if ((c >> 3) == 30 && i + 3 < text.size()) {
            code = ((c & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) |
                   (text[i + 3] & 0x3F);
            length = 4;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

// --- the page ---

std::string ReadPageFile(const std::string& programPath)
{
    // The program's paths keep the separators it was written for.
    std::string path = programPath;
    for (char& c : path)
        if (c == '\\') c = '/';
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const std::vector<std::u16string>* ParsedPage::FindRow(const std::u16string& label) const
{
    const std::u16string wanted = Normalised(label);
    for (const PageTable& table : tables)
        for (const auto& row : table.rows)
            if (!row.empty() && row[0] == wanted) return &row;
    return nullptr;
}

std::u16string ParsedPage::ValueOf(const std::u16string& label) const
{
    const auto* row = FindRow(label);
    return row && row->size() > 1 ? (*row)[1] : std::u16string();
}

bool ParsedPage::HasLink(const std::u16string& href) const
{
    for (const std::u16string& link : links)
        if (link == href) return true;
    return false;
}

std::string ParsedPage::CellsText() const
{
    std::string out;
    for (size_t t = 0; t < tables.size(); ++t) {
        out += "table " + std::to_string(t + 1) + "\n";
        for (const auto& row : tables[t].rows) {
            for (size_t c = 0; c < row.size(); ++c) out += (c ? " | " : "") + qvtest::Utf8(row[c]);
            out += "\n";
        }
    }
    return out;
}

ParsedPage ParsePage(const std::string& html)
{
    ParsedPage page;
    htmlDocPtr document = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                         HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                             HTML_PARSE_NONET);
    if (!document) return page;
    if (const xmlNode* root = xmlDocGetRootElement(document)) Walk(root, page, -1, nullptr);
    xmlFreeDoc(document);
    return page;
}

Column NumberColumn(std::u16string name, const std::vector<double>& values)
{
    Column column{std::move(name), {}};
    for (double value : values) column.cells.push_back(value == kMissingReal ? Cell::Empty() : Cell::Number(value));
    return column;
}

Column TextColumn(std::u16string name, const std::vector<std::u16string>& values)
{
    Column column{std::move(name), {}};
    for (const std::u16string& value : values) column.cells.push_back(value.empty() ? Cell::Empty() : Cell::Text(value));
    return column;
}

// --- the program ---

bool Harness::Start()
{
    if (started_) return true;
    QvClearDialogAnswers();
    const std::string folder = QV_BIN_DIR "/";
    SetLanguageFolder(WideView(std::u16string(folder.begin(), folder.end())));
    UseCommandLineText(u"quorvel");
    SetStartupHooks({nullptr, [] { return false; }});
    ConnectProgram();
    RunModuleInitialisers(nullptr);
    if (!StartApplication(GetModuleHandleW(nullptr)) || !MainWindow) return false;
    QvHostRunPending();
    // Every results window a run opens is noted, then made by the
    // program's own window routine.
    g_programSeams = GetReportWindowSeams();
    ReportWindowSeams seams = g_programSeams;
    seams.CreateResultsWindow = CapturingResultsWindow;
    SetReportWindowSeams(seams);
    g_programConsole = GetConsoleServices();
    SetConsoleServices(CaptureConsole());
    started_ = true;
    return true;
}

void Harness::Stop()
{
    if (!started_) return;
    CloseResultsWindows();
    SetReportWindowSeams(g_programSeams);
    SetConsoleServices(g_programConsole);
    g_trustDocuments = false;
    if (MainWindow && IsWindow(MainWindow)) DestroyWindow(MainWindow);
    QvHostRunPending();
    // The frame's end posts the quit message, which would end the first
    // dialog of a program started again in this process.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    RunModuleExits();
    UseCommandLineText(nullptr);
    QvClearDialogAnswers();
    FreeScriptArguments();
    started_ = false;
}

bool Harness::BuildWorksheet(const std::vector<Column>& columns)
{
    if (!IsWorksheetStoreReady()) return false;
    ClearWorksheet(true);
    int32_t column = 1;
    for (const Column& source : columns) {
        if (!source.name.empty()) SetColumnName(column, WideView(source.name));
        int32_t row = 1;
        for (const Cell& cell : source.cells) {
            if (cell.kind == Cell::Kind::kNumber) {
                SetCellNumber(column, row, cell.number, -1);
            } else if (cell.kind == Cell::Kind::kText) {
                // A text cell stays a text even when it reads as a number.
                uint8_t code[kCellCodeMax + 16];
                const uint16_t length = BuildTextConstant(WideView(cell.text), code);
                if (!PutCellRecord(column, row, code, length)) return false;
            }
            ++row;
        }
        ++column;
    }
    UpdateUsedExtent();
    StampDataChange();
    return true;
}

bool Harness::BuildWorksheetFromCsv(const std::string& csv)
{
    std::istringstream in(csv);
    std::string line;
    std::vector<Column> columns;
    bool heading = true;
    size_t row = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line == "\r") {
            if (heading) continue;
        }
        const std::vector<std::string> fields = SplitCsvLine(line);
        if (heading) {
            for (const std::string& name : fields) columns.push_back({FromUtf8(name), {}});
            heading = false;
            continue;
        }
        ++row;
        for (size_t i = 0; i < fields.size() && i < columns.size(); ++i) {
            Column& column = columns[i];
            column.cells.resize(row);
            double value = 0.0;
            if (fields[i].empty())
                column.cells[row - 1] = Cell::Empty();
            else if (ReadNumber(fields[i], value))
                column.cells[row - 1] = Cell::Number(value);
            else
                column.cells[row - 1] = Cell::Text(FromUtf8(fields[i]));
        }
    }
    return !heading && BuildWorksheet(columns);
}

std::u16string Harness::CellText(int32_t column, int32_t row) const
{
    WCHAR text[kNameCapacity] = {};
    uint16_t attributes = 0;
    GetCellText(column, row, WideSpan(text), attributes);
    return text;
}

void Harness::ReadCapturedPages(bool read) { g_readPages = read; }

void Harness::BeginCapture(RunCapture& capture)
{
    capture = RunCapture{};
    UINT stale[32];
    QvTakeFailedDialogs(stale, 32);
    g_capture = &capture;
    g_opened.clear();
    g_graphsBefore = GraphWindowsNow();
}

void Harness::EndCapture()
{
    QvHostRunPending();
    for (HWND window : g_opened)
        if (IsWindow(window)) g_capture->pages.push_back(CapturePage(window));
    opened_.insert(opened_.end(), g_opened.begin(), g_opened.end());
    g_opened.clear();
    // Windows are enumerated newest first; the capture keeps their order of
    // creation.
    std::vector<HWND> graphs = GraphWindowsNow();
    for (auto it = graphs.rbegin(); it != graphs.rend(); ++it) {
        bool seen = false;
        for (HWND before : g_graphsBefore) seen = seen || before == *it;
        if (seen) continue;
        g_capture->graphs.push_back(CaptureGraph(*it));
        opened_.push_back(*it);
    }
    UINT failed[32];
    const UINT count = QvTakeFailedDialogs(failed, 32);
    for (UINT i = 0; i < count && i < 32; ++i) g_capture->unansweredDialogs.push_back(failed[i]);
    g_capture = nullptr;
    QvClearDialogAnswers();
}

namespace {

// The keyword's run entry called as the procedure statement calls it, with
// the parameters set as the input statement sets them: each line of a test
// starts from no parameters, as if its script were the first. False when
// a parameter was refused or the keyword has no entry.
bool DispatchLine(const std::u16string& keyword, const std::vector<Parameter>& parameters)
{
    const ScriptProcedureRow* row = FindScriptProcedureRow(WideView(std::u16string_view(keyword)));
    // The comparison graphs' family command names no entry of its own: it
    // runs the member its GRAPHTYPE names (a negative argument: the bar
    // type is the style number).
    const bool family = row && row->entry == ScriptRunEntry::Count;
    const ScriptProcedureEntry entry = row && !family ? GetScriptRunEntry(row->entry) : nullptr;
    if (!entry && !family) return false;
    ClearScriptArguments();
    bool ok = true;
    for (const Parameter& parameter : parameters) {
        const std::u16string name = u"P." + parameter.name;
        const WideView value(std::u16string_view(parameter.value));
        ok = SetScriptParameter(GetParameterCode(WideView(std::u16string_view(name))), value, kNoParameterNumber,
                                value) &&
             ok;
    }
    if (ok && family) {
        const ScriptArguments* arguments = CurrentScriptArguments();
        RunMultipleGraphFamily(row->argument < 0 ? (arguments ? arguments->BarType : 0) : row->argument, 0);
    } else if (ok) {
        entry(true, row->argument);
    }
    return ok;
}

} // namespace

bool Harness::RunLine(const std::u16string& keyword, const std::vector<Parameter>& parameters, RunCapture& capture)
{
    // The line as a script writes it: each parameter assigned, then the
    // procedure statement. A value too long for an expression of the
    // language (a text of 263 characters in its quotes) is typed instead,
    // for an input statement.
    std::u16string text;
    g_consoleInput.clear();
    for (const Parameter& parameter : parameters) {
        std::u16string value;
        if (!ScriptValue(parameter.value, value)) {
            capture = RunCapture{};
            return false;
        }
        if (value.size() >= kNameLength) {
            std::u16string typed = parameter.value;
            if (typed.size() >= 2 && (typed.front() == u'"' || typed.front() == u'\'') && typed.back() == typed.front())
                typed = typed.substr(1, typed.size() - 2);
            g_consoleInput.push_back(typed);
            text += u"input P." + parameter.name + u";\n";
        } else {
            text += u"P." + parameter.name + u" = " + value + u";\n";
        }
    }
    text += u"proc=" + keyword + u";\n";
    const bool ran = RunScript(text, capture);
    g_consoleInput.clear();
    return ran;
}

int32_t Harness::CountLinePolls(const std::u16string& keyword, const std::vector<Parameter>& parameters)
{
    RunCapture capture;
    BeginCapture(capture);
    AnswerBoxes();
    const uint64_t before = LongOperationPollCount();
    const bool ok = DispatchLine(keyword, parameters);
    const uint64_t polls = LongOperationPollCount() - before;
    EndLongOperation();
    EndCapture();
    CloseResultsWindows();
    return ok ? static_cast<int32_t>(polls) : -1;
}

bool Harness::RunLineWithEscAtPoll(const std::u16string& keyword, const std::vector<Parameter>& parameters,
                                   int32_t poll, RunCapture& capture, int32_t& pollsAfter)
{
    BeginCapture(capture);
    AnswerBoxes();
    const uint64_t before = LongOperationPollCount();
    PressEscAtPoll(static_cast<uint64_t>(poll));
    const bool ok = DispatchLine(keyword, parameters);
    PressEscAtPoll(0);
    const int64_t made = static_cast<int64_t>(LongOperationPollCount() - before);
    pollsAfter = made > poll ? static_cast<int32_t>(made - poll) : 0;
    EndLongOperation();
    EndCapture();
    return ok;
}

bool Harness::RunScript(const std::u16string& text, RunCapture& capture)
{
    BeginCapture(capture);
    AnswerBoxes();
    // Each run of a test starts from no parameters, as if its script were
    // the first.
    ClearScriptArguments();
    g_console.clear();
    // The editor's text is the caller's and is changed in place.
    std::u16string copy = text;
    capture.ranToEnd = RunEditorScript(copy.data(), static_cast<int32_t>(copy.size()));
    // The question about a document's scripts that the run raised, which
    // the program asks once it is idle, is asked now, while its answer
    // waits.
    AskPendingScriptTrust();
    capture.console = g_console;
    EndCapture();
    return capture.ranToEnd;
}

void Harness::TrustDocuments(bool trusted) { g_trustDocuments = trusted; }

bool Harness::OpenDocument(const std::u16string& path, RunCapture& capture)
{
    BeginCapture(capture);
    AnswerBoxes();
    // The text import asks for the file's kind and the columns: its
    // defaults, and every column.
    QvAnswerDialog(IDD_TEXT_FILE_TYPE);
    QvAnswerPress(IDOK);
    QvAnswerDialog(IDD_IMPORT_VARIABLES);
    QvAnswerPress(IDC_IMPORT_SELECT_ALL);
    QvAnswerPress(IDOK);
    capture.ranToEnd = OpenDocumentByPath(WideView(std::u16string_view(path)));
    EndCapture();
    return capture.ranToEnd;
}

bool Harness::RunEntry(const std::u16string& keyword, const std::vector<Parameter>& parameters, RunCapture& capture)
{
    BeginCapture(capture);
    AnswerBoxes();
    capture.ranToEnd = DispatchLine(keyword, parameters);
    EndCapture();
    return capture.ranToEnd;
}

bool Harness::RunLineText(const std::u16string& line, RunCapture& capture)
{
    // KEYWORD NAME=value NAME="a b" ...
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < line.size() && (line[at] == u' ' || line[at] == u'\t')) ++at;
    };
    skipBlanks();
    const size_t keywordStart = at;
    while (at < line.size() && line[at] != u' ' && line[at] != u'\t') ++at;
    const std::u16string keyword = line.substr(keywordStart, at - keywordStart);
    std::vector<Parameter> parameters;
    while (true) {
        skipBlanks();
        if (at >= line.size()) break;
        const size_t nameStart = at;
        while (at < line.size() && line[at] != u'=') ++at;
        if (at >= line.size()) return false;
        Parameter parameter{Normalised(line.substr(nameStart, at - nameStart)), {}};
        ++at;
        if (at < line.size() && line[at] == u'"') {
            const size_t close = line.find(u'"', at + 1);
            if (close == std::u16string::npos) return false;
            parameter.value = line.substr(at, close + 1 - at);
            at = close + 1;
        } else {
            const size_t valueStart = at;
            while (at < line.size() && line[at] != u' ' && line[at] != u'\t') ++at;
            parameter.value = line.substr(valueStart, at - valueStart);
        }
        parameters.push_back(std::move(parameter));
    }
    return !keyword.empty() && RunLine(keyword, parameters, capture);
}

void Harness::RunMenuCommand(uint32_t command, uint32_t dialogTemplate, RunCapture& capture, DialogAction action,
                             bool cancel)
{
    BeginCapture(capture);
    if (dialogTemplate != 0) {
        QvAnswerDialog(dialogTemplate);
        g_dialogAction = std::move(action);
        QvAnswerCall(RunDialogAction, nullptr);
        if (cancel)
            QvAnswerCancel();
        else
            QvAnswerPress(IDOK);
    }
    AnswerBoxes();
    SendMessageW(MainWindow, WM_COMMAND, command, 0);
    EndCapture();
    g_dialogAction = nullptr;
}

bool Harness::Rerun(const SavedAnalysis& item, const std::vector<uint8_t>& blob, bool withDialog, RunCapture& capture)
{
    uint32_t row = 0;
    if (!FindAnalysisType(item.typeId, row) || !AnalysisTypeTable[row].recall) return false;
    SavedAnalysis* copy = nullptr;
    if (!Allocate(copy, sizeof(SavedAnalysis))) return false;
    *copy = item;
    copy->blob = nullptr;
    copy->packed = false;
    copy->blobSize = static_cast<uint32_t>(blob.size());
    if (!blob.empty()) {
        if (!Allocate(copy->blob, static_cast<int32_t>(blob.size()))) {
            Deallocate(copy);
            return false;
        }
        std::memcpy(copy->blob, blob.data(), blob.size());
    }
    BeginCapture(capture);
    AnswerBoxes();
    HWND window = AnalysisTypeTable[row].recall(copy, withDialog);
    if (!window && copy) FreeSavedAnalysis(copy);
    EndCapture();
    return window != nullptr;
}

void Harness::CaptureAction(const std::function<void()>& action, RunCapture& capture)
{
    BeginCapture(capture);
    AnswerBoxes();
    action();
    capture.ranToEnd = true;
    EndCapture();
}

void Harness::CloseResultsWindows()
{
    for (HWND window : g_infoWindows)
        if (IsWindow(window)) DestroyWindow(window);
    g_infoWindows.clear();
    for (HWND window : opened_)
        if (IsWindow(window)) DestroyWindow(window);
    opened_.clear();
    QvHostRunPending();
}

// --- graphs ---

CapturedPage OpenGraphInformation(const CapturedGraph& graph)
{
    CapturedPage page;
    if (!graph.window || !IsWindow(graph.window)) return page;
    g_opened.clear();
    SendMessageW(graph.window, kGraphCommandMessage, kCmdGraphInformation, 0);
    QvHostRunPending();
    for (HWND window : g_opened)
        if (IsWindow(window)) page = CapturePage(window);
    g_infoWindows.insert(g_infoWindows.end(), g_opened.begin(), g_opened.end());
    g_opened.clear();
    return page;
}

void PaintGraph(const CapturedGraph& graph)
{
    if (!graph.window || !IsWindow(graph.window)) return;
    InvalidateRect(graph.window, nullptr, FALSE);
    UpdateWindow(graph.window);
    QvHostRunPending();
}

bool ClickGraph(const CapturedGraph& graph, int32_t x, int32_t y)
{
    GraphWindowState* state = graph.window && IsWindow(graph.window) ? GetGraphWindowState(graph.window) : nullptr;
    if (!state || !state->callbacks.clickGraph) return false;
    return state->callbacks.clickGraph(graph.window, state->parameters, state->graph, &state->view, x, y);
}

std::u16string GraphPopupText(const CapturedGraph& graph)
{
    GraphWindowState* state = graph.window && IsWindow(graph.window) ? GetGraphWindowState(graph.window) : nullptr;
    if (!state || !state->popupTextWindow || !IsWindow(state->popupTextWindow)) return {};
    const PopupTextRecord* record = GetPopupTextRecord(state->popupTextWindow);
    return record ? record->text : std::u16string();
}

bool SaveGraphPicture(const CapturedGraph& graph, const std::string& path)
{
    if (!graph.window || !IsWindow(graph.window)) return false;
    const std::u16string wide = FromUtf8(path);
    return QvSaveWindowPicture(graph.window, reinterpret_cast<LPCWSTR>(wide.c_str())) != FALSE;
}

// --- links ---

void ClickPageLink(const CapturedPage& page, std::u16string_view url)
{
    ResultsWindowState* state = GetResultsWindowState(page.window);
    if (!state) return;
    WCHAR text[256] = {};
    CopyString(WideSpan(text), WideView(url));
    DispatchReportLink(page.window, WideSpan(state->ExtraFile[0]), WideSpan(state->ExtraFile[1]), WideView(text));
}

namespace {
std::vector<std::u16string> g_linkBoxes;
void ReadLinkBox(HWND box, void*)
{
    WCHAR text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    g_linkBoxes.push_back(text);
}
} // namespace

std::vector<std::u16string> ClickPageLinkAnsweringBox(const CapturedPage& page, std::u16string_view url)
{
    g_linkBoxes.clear();
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(ReadLinkBox, nullptr);
    QvAnswerPress(IDOK);
    ClickPageLink(page, url);
    return g_linkBoxes;
}

// --- the fixture ---

namespace {
Harness& Shared()
{
    static Harness harness;
    return harness;
}
// Stops the shared program after the last test, while the test program's
// globals still stand.
class SharedProgram : public ::testing::Environment
{
public:
    void TearDown() override { Shared().Stop(); }
};
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new SharedProgram);
} // namespace

Harness& ProcedureTest::harness() { return Shared(); }

void ProcedureTest::SetUp()
{
    ASSERT_TRUE(Shared().Start());
    FreeScriptArguments();
}

void ProcedureTest::TearDown()
{
    Shared().CloseResultsWindows();
    FreeScriptArguments();
}

void ProcedureTest::RunIntoCapture(const std::u16string& keyword, const std::vector<Parameter>& parameters)
{
    capture = RunCapture{};
    EXPECT_TRUE(Shared().RunLine(keyword, parameters, capture));
}

const CapturedPage& ProcedureTest::LastCapturedPage() const
{
    static const CapturedPage none;
    return capture.LastPage() ? *capture.LastPage() : none;
}

void ProcedureTest::ExpectEscStopsAtPolls(const std::u16string& keyword, const std::vector<Parameter>& line,
                                          int32_t polls, const std::vector<int32_t>& at)
{
    for (int32_t poll : at) {
        RunCapture stopped;
        int32_t after = -1;
        ASSERT_TRUE(Shared().RunLineWithEscAtPoll(keyword, line, poll, stopped, after));
        EXPECT_TRUE(stopped.pages.empty()) << "Esc at poll " << poll << " of " << polls;
        EXPECT_EQ(after, 0) << "Esc at poll " << poll << " of " << polls;
        Shared().CloseResultsWindows();
    }
    RunCapture full;
    int32_t after = -1;
    ASSERT_TRUE(Shared().RunLineWithEscAtPoll(keyword, line, polls + 1, full, after));
    EXPECT_EQ(full.pages.size(), 1u) << "no Esc before the report";
    Shared().CloseResultsWindows();
}

void ProcedureTest::ExpectEscBeforeTheEntryStopsIt(const std::u16string& keyword, const std::vector<Parameter>& line)
{
    PostMessageW(LongOperationWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    RunCapture direct;
    EXPECT_TRUE(Shared().RunEntry(keyword, line, direct));
    EXPECT_TRUE(direct.pages.empty());
    EXPECT_TRUE(LongOperation.CancelRequested);
    LongOperation.CancelRequested = false;
}

} // namespace procedure_harness
