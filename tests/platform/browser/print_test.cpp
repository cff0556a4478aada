/*
 * Prints a long HTML page through the browser control to the PDF queue and inspects the document
 * with pdfinfo and pdftotext. The fixture fixes what would otherwise vary: output folder, time
 * zone, locale and clock. Each test writes the page setup to the registry before it creates the
 * host and prints, then opens the PDF, which is named after the page's title. Print asks to wait
 * for completion, because the file is read straight afterwards.
 */
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser_host.h"
#include "common/test_folder.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/testing.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Gives an empty string when the pipe cannot be opened, so the searches in the tests then fail
// instead of crashing.
std::string Capture(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

// The values the program's web host puts under the browser's page setup
// before it prints.
void WritePageSetup(const std::vector<std::pair<const char16_t*, std::u16string>>& values)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\internet explorer\\pagesetup", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const auto& [name, value] : values) {
        // The size is in bytes and counts the terminator: "yes" is (3 + 1) * 2 = 8.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    }
    RegCloseKey(key);
}

class PagePrint : public testing::Test {
protected:
    void SetUp() override
    {
        WCHAR printer[256];
        DWORD size = 256;
        // The buffer is compared only if the call succeeded, as it is uninitialised otherwise.
        // TearDown runs after a skip too, when none of the settings below have been made.
        if (!GetDefaultPrinterW(printer, &size) || std::u16string(printer) != u"PDF File") {
            GTEST_SKIP() << "the machine has a default print queue";
        }
        setenv("TZ", "UTC", 1);
        tzset();
        documents_ = qvtest::ConfigFolder() + "/printed";
        // Clears out PDFs of an earlier run, which could otherwise satisfy the checks; the file
        // written next brings the folder back.
        qvtest::RemoveTree(documents_);
        qvtest::WriteFile(documents_ + "/.keep", "");
        setenv("XDG_DOCUMENTS_DIR", documents_.c_str(), 1);
        QvSetLocalePreset("en-US");
        // 5 March 2026, 14:07:09 UTC.
        const ULONGLONG unix = 1772719629ULL;
        // FILETIME counts 100 ns units from 1601, so the seconds between 1601 and 1970 are added
        // before scaling by ten million. The 64-bit result is then split into its low and high
        // halves.
        const ULONGLONG ticks = (unix + 11644473600ULL) * 10000000ULL;
        FILETIME wall{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
        QvSetTestClock(1000, &wall);

        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        std::string folder;
        for (const WCHAR* p = temp; *p; ++p) folder += static_cast<char>(*p);
        std::string page = "<html><head><title>Long report</title></head><body><table>";
        // Enough rows to run onto a third page, which the page count and the "of 3" footers rely
        // on.
        for (int row = 1; row <= 150; ++row) page += "<tr><td>Row " + std::to_string(row) + "</td></tr>";
        page_ = qvtest::WriteFile(folder + "print/long.html", page + "</table></body></html>");
    }
    void TearDown() override
    {
        QvReleaseTestClock();
        QvSetLocalePreset(nullptr);
        unsetenv("XDG_DOCUMENTS_DIR");
    }

    HRESULT Print(qvtest::BrowserHost& host)
    {
        VARIANT wait;
        VariantInit(&wait);
        wait.vt = VT_I2;
        wait.iVal = PRINT_WAITFORCOMPLETION;
        return host.browser()->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DONTPROMPTUSER, &wait, nullptr);
    }

    std::string documents_;
    std::string page_;
};

TEST_F(PagePrint, HeaderAndFooterStandLeftAndRightOnEveryPage)
{
    // In the expected lines &w becomes the title, &p and &P the page number and page count, and &d
    // &t the fixed clock's date and time. The &b codes part the left text from the right.
    WritePageSetup({{u"header", u"Quorvel - version 1.0 &b&b&d &t"},
                    {u"footer", u"&w&b&p of &P"},
                    {u"margin_left", u"0.50000"},
                    {u"margin_top", u"0.50000"},
                    {u"margin_right", u"0.50000"},
                    {u"margin_bottom", u"0.50000"},
                    {u"Print_Background", u"yes"}});
    qvtest::BrowserHost host;
    ASSERT_TRUE(host.Create(Wide(page_)));
    ASSERT_EQ(Print(host), S_OK);
    const std::string pdf = documents_ + "/Long report.pdf";
    const std::string info = Capture("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Long report"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       "), std::string::npos) << info;
    const std::string text = Capture("pdftotext -layout '" + pdf + "' -");
    std::vector<std::string> pages;
    size_t start = 0;
    // pdftotext ends each page with a form feed, so a page is the text before one, and whatever
    // follows the last feed is dropped.
    for (size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1) {
        pages.push_back(text.substr(start, feed - start));
    }
    ASSERT_EQ(pages.size(), 3u) << text;
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const std::string& p = pages[i];
        const std::string firstLine = p.substr(p.find_first_not_of("\n"), p.find('\n', p.find_first_not_of("\n")) - p.find_first_not_of("\n"));
        EXPECT_EQ(firstLine.rfind("Quorvel - version 1.0", 0), 0u) << firstLine;
        // The three leading spaces show the gap that the layout mode leaves between left and right
        // text.
        EXPECT_NE(firstLine.find("   3/5/2026 2:07:09 PM"), std::string::npos) << firstLine << " (at the right)";
        const std::string footer = "Long report";
        const size_t last = p.find_last_not_of("\n");
        // Takes the text after the newline preceding the last visible character. For "a\nbc\n"
        // last is 3 and that newline is at 1, giving two characters from 2, "bc".
        const std::string lastLine = p.substr(p.rfind('\n', last) + 1, last - p.rfind('\n', last));
        EXPECT_EQ(lastLine.rfind(footer, 0), 0u) << lastLine;
        EXPECT_NE(lastLine.find("   " + std::to_string(i + 1) + " of 3"), std::string::npos) << lastLine;
    }
    // The newline keeps "Row 10" and its like from matching.
    EXPECT_NE(pages[0].find("Row 1\n"), std::string::npos);
    EXPECT_NE(pages[2].find("Row 150"), std::string::npos);
}

TEST_F(PagePrint, UnreadableMarginsPrintAsThreeQuartersOfAnInch)
{
    // One kind of bad margin each: a word, nothing, a number too large for a double, and a
    // negative. The doubled && stands for a plain ampersand, so "&&p is &p" prints as "&p is 1".
    WritePageSetup({{u"header", u"&&p is &p"}, {u"footer", u""}, {u"margin_left", u"wide"}, {u"margin_top", u""},
                    {u"margin_right", u"1e400"}, {u"margin_bottom", u"-2"}});
    qvtest::BrowserHost host;
    ASSERT_TRUE(host.Create(Wide(page_)));
    ASSERT_EQ(Print(host), S_OK);
    const std::string pdf = documents_ + "/Long report.pdf";
    // The header's left edge: 0.75 inch is 54 points from the paper's edge.
    const std::string box = Capture("pdftotext -bbox -f 1 -l 1 '" + pdf + "' - | grep -m1 '>&amp;p<'");
    // The number starts six characters on, after xMin=" itself, and stod stops at the closing
    // quote. 0.75 * 72 gives the 54 points.
    const size_t at = box.find("xMin=\"");
    ASSERT_NE(at, std::string::npos) << box;
    EXPECT_NEAR(std::stod(box.substr(at + 6)), 54.0, 1.5) << box;
    const std::string text = Capture("pdftotext -layout -f 1 -l 1 '" + pdf + "' -");
    EXPECT_NE(text.find("&p is 1"), std::string::npos) << text;
}

} // namespace
