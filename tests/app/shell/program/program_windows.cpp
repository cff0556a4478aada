#include "program_windows.h"

#include "app/base/bounded_strings.h"
#include "app/base/window_kinds.h"
#include "app/document/data_selection.h"
#include "app/document/notes.h"
#include "app/document/saved_analyses.h"
#include "app/framework/navigator_panel.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/shell/application_record.h"
#include "app/shell/document_commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/language.h"
#include "app/shell/menus.h"
#include "app/shell/options_area.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/resource_ids.h"
#include "platform/clipboard.h"
#include "platform/dialog_testing.h"
#include "platform/host.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "tests/app/graphs/test_graph_procedure.h"

namespace program_windows {

using namespace procedure_harness;

namespace {

HWND ActiveChild()
{
    if (!MdiClientWindow || !IsWindow(MdiClientWindow)) return nullptr;
    return reinterpret_cast<HWND>(SendMessageW(MdiClientWindow, WM_MDIGETACTIVE, 0, 0));
}

int32_t KindOf(HWND window)
{
    if (!window || !IsWindow(window)) return kNoWindowKind;
    return static_cast<int32_t>(SendMessageW(window, kWindowKindMessage, 0, 0));
}

std::vector<HWND> DocumentWindows()
{
    std::vector<HWND> windows;
    if (!MdiClientWindow || !IsWindow(MdiClientWindow)) return windows;
    for (HWND w = GetWindow(MdiClientWindow, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetWindow(w, GW_OWNER) == nullptr) windows.push_back(w);
    return windows;
}

void CloseDocumentWindows()
{
    for (HWND w : DocumentWindows())
        if (IsWindow(w)) SendMessageW(MdiClientWindow, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
    QvHostRunPending();
}

std::u16string ClipboardText()
{
    std::u16string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const WCHAR*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::u16string CellsLook()
{
    std::u16string out;
    for (int32_t row = 0; row <= 8; ++row) {
        for (int32_t column = 0; column <= 4; ++column) {
            WCHAR text[kNameCapacity] = {};
            uint16_t attributes = 0;
            GetCellText(column, row, WideSpan(text), attributes);
            out += text;
            out += u'|';
            out += static_cast<char16_t>(u'A' + (attributes & 0x1F));
        }
        out += IsRowExcluded(row) ? u"x\n" : u"\n";
    }
    return out;
}

// The graph in front: its insertion tool, its information page, its
// grid lines and its text size, as one text.
std::u16string GraphLook()
{
    HWND front = ActiveChild();
    if (KindOf(front) != kGraphWindowKind) return u"";
    GraphWindowState* state = GetGraphWindowState(front);
    if (!state || !state->graph) return u"";
    std::u16string out;
    out += static_cast<char16_t>(u'0' + state->insertionTool);
    out += state->infoReportWindow ? u"i" : u"-";
    out += (GraphStyleTable(*state->graph)[1] & 1) ? u"g" : u"-";
    out += static_cast<char16_t>(u'A' + (GetRecordInt32(*state->graph, kTextSizeOffset) & 0x1F));
    return out;
}

} // namespace

const char* FrontName(Front front)
{
    switch (front) {
    case Front::None: return "no window";
    case Front::Data: return "data window";
    case Front::Results: return "results window";
    case Front::Graph: return "graph window";
    case Front::Notes: return "notes window";
    case Front::Script: return "script window";
    }
    return "?";
}

void BuildSmallSheet(Harness& harness)
{
    harness.BuildWorksheetFromCsv("X,Y,G\n"
                                  "12.5,11.9,a\n"
                                  "8.25,9.1,b\n"
                                  "15,14.2,a\n"
                                  "6.75,7.4,c\n"
                                  "10.5,10.9,b\n"
                                  "19.25,18,a\n");
}

bool BringToFront(Harness& harness, Front front)
{
    CloseDocumentWindows();
    ClearSelection();
    RunCapture capture;
    switch (front) {
    case Front::None: return ActiveChild() == nullptr;
    case Front::Data: SendMessageW(MainWindow, WM_COMMAND, ID_WINDOW_DATA_WINDOW, 0); break;
    case Front::Results: harness.RunLine(u"SUMMARYSTATS", {{u"VARIABLE", u"X"}}, capture); break;
    case Front::Graph: {
        TestGraphParameters* parameters = nullptr;
        HWND graph = OpenTestGraph(parameters, 0, NewTestGraphItem());
        if (graph) SendMessageW(MdiClientWindow, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(graph), 0);
        break;
    }
    case Front::Notes: SendMessageW(MainWindow, WM_COMMAND, ID_TOOLS_NEW_NOTES, 0); break;
    case Front::Script: SendMessageW(MainWindow, WM_COMMAND, ID_TOOLS_SCRIPT_WINDOW, 0); break;
    }
    QvHostRunPending();
    const int32_t wanted[] = {kNoWindowKind,     kDataWindowKind,     kResultsWindowKind,
                              kGraphWindowKind, kRichTextWindowKind, kScriptWindowKind};
    return FrontKind() == wanted[static_cast<int>(front)];
}

HWND FrontWindow() { return ActiveChild(); }
int32_t FrontKind() { return KindOf(ActiveChild()); }

Look LookAtProgram()
{
    Look look;
    look.mainWindow = MainWindow && IsWindow(MainWindow);
    if (!look.mainWindow) return look;
    for (HWND w : DocumentWindows()) look.windows.emplace_back(w, KindOf(w));
    const int mode = FullScreenMode == 1 ? 1 : 0;
    look.bars = {Options.ShowStandardToolbar[mode] != 0, Options.ShowFormatToolbar[mode] != 0,
                 CurrentDisplayScheme().SingleRowToolbars[mode] != 0, Options.ShowStatusBar[mode] != 0,
                 GetNavigatorPanelWindow() != nullptr, FullScreenMode == 1};
    look.gridLines = DataWindowSettings.gridLines;
    look.formulas = ShowFormulaResults;
    look.enterDown = EnterMovesDown;
    look.cells = CellsLook() + GraphLook();
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->item && node->title == 0) ++look.savedAnalyses;
    NotesItem* note = nullptr;
    for (bool first = true; NextNotesItem(first, note); first = false) ++look.notes;
    look.clipboard = ClipboardText();
    look.language = std::u16string(1, static_cast<char16_t>(u'0' + InterfaceLanguageCode));
    return look;
}

std::string Seen::Describe() const
{
    std::string out;
    for (uint32_t d : dialogs) out += " dialog " + std::to_string(static_cast<int32_t>(d));
    for (const auto& b : boxes) out += " box \"" + qvtest::Utf8(b.substr(0, 60)) + "\"";
    for (int32_t k : opened) out += " opened " + std::to_string(k);
    for (int32_t k : closed) out += " closed " + std::to_string(k);
    for (const auto& c : changed) out += " changed " + c;
    return out.empty() ? " nothing" : out;
}

namespace {

Seen Compare(const Look& before, const Look& after, const RunCapture& capture)
{
    Seen seen;
    seen.dialogs = capture.unansweredDialogs;
    seen.boxes = capture.messageBoxes;
    for (const auto& [w, kind] : after.windows) {
        bool old = false;
        for (const auto& [v, k] : before.windows) old = old || v == w;
        if (!old) seen.opened.push_back(kind);
    }
    for (const auto& [w, kind] : before.windows) {
        bool still = false;
        for (const auto& [v, k] : after.windows) still = still || v == w;
        if (!still) seen.closed.push_back(kind);
    }
    if (!after.mainWindow) seen.changed.insert("program ended");
    if (!after.mainWindow) return seen;
    if (before.bars != after.bars) seen.changed.insert("bars");
    if (before.gridLines != after.gridLines) seen.changed.insert("grid lines");
    if (before.formulas != after.formulas) seen.changed.insert("formulas");
    if (before.enterDown != after.enterDown) seen.changed.insert("enter key");
    if (before.cells != after.cells) seen.changed.insert("cells");
    if (before.savedAnalyses != after.savedAnalyses) seen.changed.insert("saved analyses");
    if (before.notes != after.notes) seen.changed.insert("notes");
    if (before.clipboard != after.clipboard) seen.changed.insert("clipboard");
    if (before.language != after.language) seen.changed.insert("language");
    return seen;
}

} // namespace

Seen SendCommand(Harness& harness, uint32_t command)
{
    const Look before = LookAtProgram();
    RunCapture capture;
    // A popup that a command tracks (the recent commands) is dismissed.
    QvTestAnswerPopupMenu(0);
    harness.CaptureAction([&] { SendMessageW(MainWindow, WM_COMMAND, command, 0); }, capture);
    QvTestAnswerPopupMenu(0);
    return Compare(before, LookAtProgram(), capture);
}

Seen ChooseInContextMenu(Harness& harness, HWND window, uint32_t command)
{
    const Look before = LookAtProgram();
    RunCapture capture;
    RECT r{};
    GetWindowRect(window, &r);
    const LPARAM at = MAKELPARAM(static_cast<WORD>(r.left + 40), static_cast<WORD>(r.top + 60));
    harness.CaptureAction(
        [&] {
            QvTestAnswerPopupMenu(command);
            SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), at);
            QvHostRunPending();
        },
        capture);
    QvTestAnswerPopupMenu(0);
    return Compare(before, LookAtProgram(), capture);
}

bool MenuEnables(uint32_t command)
{
    SendMessageW(MainWindow, WM_INITMENU, reinterpret_cast<WPARAM>(MainMenu), 0);
    const UINT state = GetMenuState(MainMenu, command, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

std::u16string PlainLabel(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'\t') break;
        if (c != u'&') out += c;
    }
    return out;
}

} // namespace program_windows
