#include "tests/app/procedures/harness/procedure_driver_core.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "app/base/long_operation.h"
#include "app/document/document_save.h"
#include "app/formula/script_calls.h"
#include "app/graphs/graph_window.h"
#include "app/shell/frame_window.h"
#include "app/worksheet/file_dispatch.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/user.h"
#include "platform/display/pump_until.h"

namespace procedure_harness {
namespace {

bool ReadBytes(const std::string& path, std::string& bytes)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) return false;
    bytes = all.str();
    return true;
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// The fake user, as the host of the run: nothing comes from outside, as on
// the headless host, until the time budget is spent; then Esc is pressed
// once, where the running script looks for it.
std::chrono::steady_clock::time_point g_deadline;
bool g_escPressed = false;

// The procedures whose script line opens their dialog, filled with the
// line's values: the driver answers it with what it shows (OK) and names
// it in messages.txt.
struct ScriptDialog {
    const char16_t* keyword;
    uint32_t templateId;
};
constexpr ScriptDialog kScriptDialogs[] = {
    {u"REFERENCEINTERVAL", IDD_REFERENCE_INTERVAL},
    {u"MOUNTAINPLOT", IDD_VARS_MOUNTAIN},
    {u"CONTROLCHART", IDD_CONTROL_CHART},
};
int32_t g_scriptDialogsAnswered[sizeof kScriptDialogs / sizeof kScriptDialogs[0]] = {};

void CountScriptDialog(HWND, void* context) { ++*static_cast<int32_t*>(context); }

// One answer for each time the script names the keyword (a line may name
// it in a comment: an answer no dialog used is dropped).
void AnswerScriptDialogs(const std::u16string& script)
{
    std::u16string upper = script;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    for (size_t k = 0; k < sizeof kScriptDialogs / sizeof kScriptDialogs[0]; ++k) {
        g_scriptDialogsAnswered[k] = 0;
        const std::u16string keyword = kScriptDialogs[k].keyword;
        for (size_t at = upper.find(keyword); at != std::u16string::npos; at = upper.find(keyword, at + 1)) {
            QvAnswerDialog(kScriptDialogs[k].templateId);
            QvAnswerCall(CountScriptDialog, &g_scriptDialogsAnswered[k]);
            QvAnswerPress(IDOK);
        }
    }
}

void QuietWindowChanged(HWND, UINT) {}
void QuietCursorChanged(HCURSOR) {}
void BudgetWait(const int* descriptors, int count, DWORD timeoutMs)
{
    if (!g_escPressed && std::chrono::steady_clock::now() >= g_deadline) {
        g_escPressed = true;
        PostMessageW(LongOperationWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    pollfd fds[8];
    const int n = count < 8 ? count : 8;
    for (int i = 0; i < n; ++i) fds[i] = pollfd{descriptors[i], POLLIN, 0};
    // A wait without end would never see the budget pass.
    const int wait = timeoutMs == INFINITE ? 10 : static_cast<int>(std::min<DWORD>(timeoutMs, 10));
    poll(fds, static_cast<nfds_t>(n), wait);
}
// Named as the headless host, whose dialogs the test hook answers.
const QvHostDriver kBudgetHost = {"headless", QuietWindowChanged, QuietCursorChanged, BudgetWait, nullptr};

std::set<HWND> GraphWindows()
{
    std::set<HWND> windows;
    if (!MdiClientWindow) return windows;
    EnumChildWindows(
        MdiClientWindow,
        [](HWND window, LPARAM context) {
            if (IsGraphWindow(window)) reinterpret_cast<std::set<HWND>*>(context)->insert(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// The picture of a results window once its page has been drawn: the
// browser loads the page after the window shows, so the loop waits a while
// for it first.
bool SaveResultsPicture(HWND window, const std::filesystem::path& target)
{
    if (!window || !IsWindow(window)) return false;
    // The frame as large as the screen, the window as large as the frame.
    if (HWND frame = GetAncestor(window, GA_ROOT); frame && frame != window) ShowWindow(frame, SW_SHOWMAXIMIZED);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    qvtest::PumpUntil([] { return false; }, 3000);
    QvHostFlush();
    const std::u16string path = FromUtf8(target.string());
    return QvSaveWindowPicture(window, reinterpret_cast<LPCWSTR>(path.c_str())) != FALSE;
}

std::string Numbered(const char* kind, size_t n, const char* extension)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s-%03zu.%s", kind, n, extension);
    return name;
}

const char* ButtonName(int id)
{
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
    }
}

} // namespace

bool ReadScriptFile(const std::string& path, std::u16string& text)
{
    std::string bytes;
    if (!ReadBytes(path, bytes)) return false;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    text = FromUtf8(bytes);
    return true;
}

int RunProcedureDriver(Harness& harness, const DriverRequest& request, std::string& why)
{
    std::u16string script;
    if (!ReadScriptFile(request.script, script)) {
        why = "cannot read the script " + request.script;
        return kDriverCannotRead;
    }
    std::string documentBytes;
    if (!ReadBytes(request.document, documentBytes)) {
        why = "cannot read the document " + request.document;
        return kDriverCannotRead;
    }
    std::error_code error;
    std::filesystem::create_directories(request.out, error);
    if (error || !std::filesystem::is_directory(request.out, error)) {
        why = "cannot make the folder " + request.out;
        return kDriverCannotRead;
    }
    // The user's yes, given beforehand, answers the question about the
    // document's scripts, whenever it comes, and lets them run from the
    // start.
    harness.TrustDocuments(request.trustDocument);
    RunCapture opening;
    // On the display nobody answers the text import's dialogs: a sheet
    // that is no document of ours is read as CSV by the harness itself.
    const bool ownDocument = request.document.size() >= 4 &&
                             (request.document.compare(request.document.size() - 4, 4, ".qv1") == 0 ||
                              request.document.compare(request.document.size() - 4, 4, ".QV1") == 0);
    const bool opened = request.pictures && !ownDocument ? harness.BuildWorksheetFromCsv(documentBytes)
                                                         : harness.OpenDocument(FromUtf8(request.document), opening);
    if (!opened) {
        harness.TrustDocuments(false);
        why = "cannot open the document " + request.document;
        return kDriverCannotRead;
    }
    if (request.trustDocument) SetDocumentScriptsTrusted(true);
    const std::set<HWND> before = GraphWindows();
    g_escPressed = false;
    g_deadline = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(static_cast<int64_t>(request.timeBudgetSeconds * 1000));
    // The display host stays in place for pictures; the headless one gives
    // way to the fake user who keeps the budget.
    if (!request.pictures) QvInstallHost(&kBudgetHost);
    RunCapture run;
    AnswerScriptDialogs(script);
    const bool ranToEnd = harness.RunScript(script, run);
    if (!request.pictures) QvInstallHost(nullptr);
    harness.TrustDocuments(false);

    const std::filesystem::path out(request.out);
    bool written = WriteBytes(out / "console.txt", Utf8(run.console));
    for (size_t k = 0; k < run.pages.size(); ++k) {
        written = WriteBytes(out / Numbered("page", k + 1, "html"), run.pages[k].html) && written;
        if (request.pictures) written = SaveResultsPicture(run.pages[k].window, out / Numbered("page", k + 1, "png")) && written;
    }
    size_t graphs = 0;
    for (HWND window : GraphWindows()) {
        if (before.count(window)) continue;
        const std::u16string path = FromUtf8((out / Numbered("graph", ++graphs, "png")).string());
        written = QvSaveWindowPicture(window, reinterpret_cast<LPCWSTR>(path.c_str())) && written;
    }
    std::string messages;
    for (const RunCapture* part : {&opening, &run}) {
        for (size_t k = 0; k < part->messageBoxes.size(); ++k) {
            const int answer = k < part->messageAnswers.size() ? part->messageAnswers[k] : 0;
            messages += std::string("[") + ButtonName(answer) + "] " + Utf8(part->messageBoxes[k]) + "\n";
        }
    }
    // A dialog the run opened without an answer is named, so that a
    // script that should open none shows it did.
    for (const RunCapture* part : {&opening, &run})
        for (uint32_t id : part->unansweredDialogs)
            messages += "[dialog " + std::to_string(id) + "] opened without an answer and ended\n";
    for (size_t k = 0; k < sizeof kScriptDialogs / sizeof kScriptDialogs[0]; ++k)
        for (int32_t i = 0; i < g_scriptDialogsAnswered[k]; ++i)
            messages += "[dialog " + std::to_string(kScriptDialogs[k].templateId) + "] answered with its defaults\n";
    written = WriteBytes(out / "messages.txt", messages) && written;
    if (!written) {
        why = "cannot write into " + request.out;
        return kDriverCannotRead;
    }
    return ranToEnd ? kDriverRanToEnd : kDriverStopped;
}

} // namespace procedure_harness
