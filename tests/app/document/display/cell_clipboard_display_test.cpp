// On the desktop: a block copied by the data window's Copy comes out of
// another client (xclip) as the committed text, and a text another client
// puts on the clipboard is pasted cell for cell from the current cell.
// Both texts were held once against LibreOffice Calc 7.4 under Xvfb:
// copied_block.txt imported with its tab filter gives the cells of
// copied_block_calc.csv (its csv export, committed), and the block x, 10 /
// α, empty / -2.5, end copied in Calc comes out of xclip as
// spreadsheet_text.txt byte for byte.
#include "app/worksheet/clipboard_formats.h"
#include "app/worksheet/data_window.h"
#include "common/utf8.h"
#include "platform/clipboard.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "platform/user.h"
#include "tests/app/document/document_fixture.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace document_test {
namespace {

using qvtest::Utf8;

std::string ReadFixture(const char* name)
{
    std::ifstream in(std::string(QV_CLIPBOARD_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A desktop program run to its end, the input its standard input; its
// output.
std::string RunClient(const std::vector<std::string>& argv, const std::string& input = {})
{
    const qvtest::DesktopRun run = qvtest::RunDesktopProgram(argv, 10000, &input);
    EXPECT_TRUE(run.started) << argv[0];
    if (!run.inputWritten) ADD_FAILURE() << "input not written";
    return run.output;
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

class CellClipboardOnDisplay : public DocumentTest
{
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under xvfb-run)";
        DocumentTest::SetUp();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = u"QvCellClipboardOwner";
        RegisterClassExW(&wc);
        owner_ = CreateWindowExW(0, u"QvCellClipboardOwner", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        WorksheetMainWindow = owner_;
        // The document's selection service, as the program lends it.
        DataWindowServices services{};
        services.GetSelection = GetSelection;
        services.EditSelection = EditSelection;
        services.ClearSelectedCells = ClearSelectedCells;
        services.SelectionToClipboardText = SelectionToClipboardText;
        SetDataWindowServices(services);
    }
    void TearDown() override
    {
        if (!started_) return;
        SetDataWindowServices(DataWindowServices{});
        WorksheetMainWindow = nullptr;
        DestroyWindow(owner_);
        DocumentTest::TearDown();
    }
    static bool started_;
    HWND owner_ = nullptr;
};
bool CellClipboardOnDisplay::started_ = false;

TEST_F(CellClipboardOnDisplay, ABlockCopiedHereIsTheCommittedText)
{
    Number(0, 1, 1);
    Number(1, 1, 2.5);
    Text(2, 1, u"Grüße");
    Number(0, 2, 3);
    Text(2, 2, u"say \"hi\"");
    Number(0, 3, -4);
    Text(1, 3, u"=3+4");
    Text(2, 3, u"Ελλάδα");
    SetSelection(0, 0, 1, 2, 3);
    ASSERT_TRUE(CopyCells(nullptr));
    EXPECT_EQ(RunClient({"xclip", "-o", "-selection", "clipboard"}), ReadFixture("copied_block.txt"));
    // The cells Calc read from that text are the ones shown here.
    std::istringstream calc(ReadFixture("copied_block_calc.csv"));
    std::string line;
    for (int32_t row = 1; std::getline(calc, line); ++row) {
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
            else if (c == '"') quoted = !quoted;
            else if (c == ',' && !quoted) fields.emplace_back();
            else fields.back() += c;
        }
        ASSERT_EQ(fields.size(), 3u) << line;
        for (int32_t column = 0; column < 3; ++column)
            EXPECT_EQ(fields[static_cast<size_t>(column)], Utf8(Shown(column, row))) << column << "," << row;
    }
}

TEST_F(CellClipboardOnDisplay, AnotherClientsTextPastesFromTheCurrentCell)
{
    const std::string text = ReadFixture("spreadsheet_text.txt");
    ASSERT_FALSE(text.empty());
    // What an earlier copy here left is let go first, so the text found
    // below is the other client's and not still ours.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    RunClient({"xclip", "-i", "-selection", "clipboard"}, text);
    // The desktop's text reaches the clipboard at its next opening.
    ASSERT_TRUE(qvtest::PumpUntil(
        [] {
            if (!OpenClipboard(nullptr)) return false;
            const bool there = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
            CloseClipboard();
            return there;
        },
        5000));
    ClearSelection();
    Text(1, 2, u"old");
    DataWin.view = ViewOrigin{1, 0, {0, 0}, {0, 0}};
    PasteCells(nullptr, false);
    EXPECT_EQ(Utf8(Shown(0, 1)), "x");
    EXPECT_EQ(Utf8(Shown(1, 1)), "10");
    EXPECT_EQ(Utf8(Shown(0, 2)), "α");
    EXPECT_EQ(Utf8(Shown(1, 2)), "") << "the empty field empties the cell";
    EXPECT_EQ(Utf8(Shown(0, 3)), "-2.5");
    EXPECT_EQ(Utf8(Shown(1, 3)), "end");
    EXPECT_TRUE(IsCellEmpty(0, 4));
}

} // namespace
} // namespace document_test
