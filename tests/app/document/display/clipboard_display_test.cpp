// On the desktop: the clipboard text of a selection, put on the clipboard
// as the data window's copy command puts it, comes out of another client
// (xclip) as a tab-separated text that Python's csv reader reads back cell
// for cell as the cells are shown.
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/clipboard.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "platform/user.h"
#include "tests/app/document/document_fixture.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

#include <fstream>
#include <string>
#include <vector>

namespace document_test {
namespace {

using qvtest::Utf8;

// A program of the desktop run to its end; its output.
std::string RunProgram(const std::vector<std::string>& argv)
{
    const qvtest::DesktopRun run = qvtest::RunDesktopProgram(argv);
    EXPECT_TRUE(run.started) << argv[0];
    return run.output;
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

class ClipboardOnDisplay : public DocumentTest
{
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under xvfb-run)";
        DocumentTest::SetUp();
    }
    static bool started_;
};
bool ClipboardOnDisplay::started_ = false;

TEST_F(ClipboardOnDisplay, AnotherClientReadsTheSelectionCellForCell)
{
    const char16_t* pieces[] = {u"a,b",    u"say \"hi\"", u"Grüße", u"Ελλάδα",
                                u"日本語", u"\"quoted\"", u"12.5",  u"مرحبا"};
    for (int32_t c = 0; c < 6; ++c)
        for (int32_t r = 1; r <= 12; ++r)
            Text(c, r, pieces[(c + r) % 8]);
    Number(2, 12, 0.125);
    SetSelection(0, 0, 1, 5, 12);
    HGLOBAL block = SelectionToClipboardText();
    ASSERT_NE(block, nullptr);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = u"QvClipboardOwner";
    RegisterClassExW(&wc);
    HWND owner = CreateWindowExW(0, u"QvClipboardOwner", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();

    const std::string pasted = RunProgram({"xclip", "-o", "-selection", "clipboard"});
    const std::string file = qvtest::ConfigFolder() + "/pasted.tsv";
    {
        std::ofstream out(file, std::ios::binary);
        out << pasted;
    }
    const std::string read =
        RunProgram({"python3", "-c",
                    "import csv,sys\n"
                    "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),dialect='"
                    "excel-tab'))\n"
                    "sys.stdout.write('\\n'.join('\\x1f'.join(r) for r in rows))\n",
                    file});
    std::string expected;
    for (int32_t r = 1; r <= 12; ++r) {
        if (r > 1) expected += '\n';
        for (int32_t c = 0; c <= 5; ++c) {
            if (c > 0) expected += '\x1f';
            expected += Utf8(Shown(c, r));
        }
    }
    EXPECT_EQ(read, expected);
    DestroyWindow(owner);
}

} // namespace
} // namespace document_test
