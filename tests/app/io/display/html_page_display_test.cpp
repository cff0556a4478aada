// The worksheet's page in a browser engine (WebKit on a private X server,
// run under Xvfb): the engine reads the cells' letters as the data window
// shows them. What it read is taken from the desktop's clipboard after
// Select all and Copy. (WebKit finds UTF-8 in a local file even without the
// page's charset line; the HTML parser of html_page_test, which does not
// guess, shows that the line is needed.)
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/io/html_page.h"
#include "app/io/io_services.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"
#include "common/test_folder.h"
#include "browser/browser_host.h"
#include "display/desktop_program.h"
#include "display/pump_until.h"
#include "platform/gdi.h"
#include "platform/host.h"


namespace {

using qvtest::BrowserHost;
using qvtest::PumpUntil;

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
        return qvtest::DesktopProgramOutput({"xclip", "-o", "-selection", "clipboard"});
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
