// The worksheet's page in a browser engine (WebKit on a private X server,
// run under Xvfb): the engine reads the cells' letters as the data window
// shows them. What it read is taken from the desktop's clipboard after
// Select all and Copy. (WebKit finds UTF-8 in a local file even without the
// page's charset line; the HTML parser of html_page_test, which does not
// guess, shows that the line is needed.)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/io/html_page.h"
#include "app/io/io_services.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"
#include "common/test_folder.h"
#include "browser/browser_host.h"
#include "display/pump_until.h"
#include "platform/gdi.h"
#include "platform/host.h"

extern char** environ;

namespace {

using qvtest::BrowserHost;
using qvtest::PumpUntil;

// Runs a desktop program to its end while the display is answered (xclip
// asks this process for the clipboard); its output.
std::string RunProgram(const std::vector<std::string>& argv)
{
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string output;
    int status = 0;
    const auto drain = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
    };
    if (pid > 0) {
        PumpUntil([&] {
            drain();
            return waitpid(pid, &status, WNOHANG) == pid;
        }, 10000);
    }
    drain();
    close(out[0]);
    return output;
}

class HtmlPageOnDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        InitWorksheetStoreModule();
        ASSERT_TRUE(InitWorksheetStore());
        ImportExportServices services{};
        services.GetDataWindowLook = [](DataWindowLook& look) {
            look.FontFace = u"DejaVu Sans";
            look.FontSize = 10;
        };
        SetImportExportServices(services);
        for (const auto& [column, row, text] : {std::tuple{0, 0, u"Name"}, {0, 1, u"Caf\u00e9"},
                                                {0, 2, u"Zo\u00eb \u03a3"}}) {
            WCHAR cell[32] = {};
            CopyString(WideSpan(cell), WideView(std::u16string_view(text)));
            SetCellText(column, row, WideSpan(cell));
        }
    }
    void TearDown() override
    {
        SetImportExportServices(ImportExportServices{});
        FreeWorksheetStore();
    }

    // What the engine shows of the page, as the clipboard's plain text.
    static std::string ShownText(const std::string& html, const std::string& name)
    {
        const std::string page = qvtest::WriteFile(qvtest::ConfigFolder() + "/" + name, html);
        BrowserHost host;
        MoveWindow(host.owner(), 40, 30, 500, 400, TRUE);
        ShowWindow(host.owner(), SW_SHOW);
        UpdateWindow(host.owner());
        host.Create(std::u16string(page.begin(), page.end()));
        if (!PumpUntil([&] { return host.navigationComplete; }, 15000)) return "(not loaded)";
        host.browser()->ExecWB(OLECMDID_SELECTALL, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr);
        host.browser()->ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr);
        return RunProgram({"xclip", "-o", "-selection", "clipboard"});
    }

    static bool started_;
};
bool HtmlPageOnDisplay::started_ = false;

TEST_F(HtmlPageOnDisplay, WebKitReadsTheCellsInTheirOwnLetters)
{
    const std::string page = MakeWorksheetHtml(WideView());
    const std::string shown = ShownText(page, "page.html");
    EXPECT_NE(shown.find("Caf\xC3\xA9"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Zo\xC3\xAB \xCE\xA3"), std::string::npos) << shown;
}

} // namespace
