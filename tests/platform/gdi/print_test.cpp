// Print jobs to PDF files, read back by poppler's pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/command_output.h"
#include "common/test_folder.h"
#include "gdi_fixture.h"
#include "platform/core.h"
#include "platform/gdi_files.h"
#include "platform/gdiplus.h"
#include "platform/registry.h"
#include "platform/testing.h"

namespace {

using qvtest::CommandOutput;

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

HDC PdfPrinter(bool landscape, short paper)
{
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    dm.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm.dmPaperSize = paper;
    return CreateDCW(u"WINSPOOL", u"PDF File", nullptr, &dm);
}

int g_abortCalls = 0;
BOOL CALLBACK CancelAfterTwo(HDC, int) { return ++g_abortCalls < 2; }

// A job of the PDF printer on A4 into a file of the test folder; the file
// goes with it.
struct PdfJob {
    explicit PdfJob(const std::string& name) : path(qvtest::ConfigFolder() + "/" + name + ".pdf")
    {
        dc = PdfPrinter(false, DMPAPER_A4);
        const std::u16string output = qvtest::Wide(path), title = qvtest::Wide(name);
        DOCINFOW doc{sizeof(DOCINFOW), title.c_str(), output.c_str(), nullptr, 0};
        started = dc != nullptr && StartDocW(dc, &doc) > 0;
    }
    ~PdfJob()
    {
        if (dc) DeleteDC(dc);
        std::remove(path.c_str());
    }
    bool End()
    {
        const bool ended = EndDoc(dc) > 0;
        DeleteDC(dc);
        dc = nullptr;
        return ended;
    }
    std::string path;
    HDC dc = nullptr;
    bool started = false;
};

// A part of a page at the printer's own 300 dots per inch, a device pixel
// to a picture pixel, read back through a memory context.
class PagePicture {
public:
    PagePicture(const std::string& pdf, int page, int width, int height, int left = 0, int top = 0)
    {
        const std::string base = pdf.substr(0, pdf.size() - 4) + "-" + std::to_string(page);
        const std::string crop = " -f " + std::to_string(page) + " -l " + std::to_string(page) + " -x " +
                                 std::to_string(left) + " -y " + std::to_string(top) + " -W " + std::to_string(width) +
                                 " -H " + std::to_string(height);
        EXPECT_EQ(CommandOutput("pdftoppm -r 300 -png -singlefile" + crop + " '" + pdf + "' '" + base + "' 2>&1"), "");
        bitmap_ = QvLoadBitmapFile(qvtest::Wide(base + ".png").c_str());
        std::remove((base + ".png").c_str());
        dc_ = CreateCompatibleDC(nullptr);
        if (bitmap_) old_ = SelectObject(dc_, bitmap_);
    }
    ~PagePicture()
    {
        if (bitmap_) SelectObject(dc_, old_);
        DeleteDC(dc_);
        if (bitmap_) DeleteObject(bitmap_);
    }
    PagePicture(const PagePicture&) = delete;
    PagePicture& operator=(const PagePicture&) = delete;
    bool Read() const { return bitmap_ != nullptr; }
    int Grey(int x, int y) const { return GetRValue(GetPixel(dc_, x, y)); }
    COLORREF Colour(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

} // namespace

TEST(Printing, ThreePagesBecomeAPdfWithTheirText)
{
    struct Case {
        bool landscape;
        short paper;
        const char* size; // as pdfinfo prints it, in points
    };
    const Case cases[] = {{false, DMPAPER_A4, "595.276 x 841.89 pts (A4)"}, {true, DMPAPER_LETTER, "792 x 612 pts (letter)"}};
    for (const Case& c : cases) {
        HDC dc = PdfPrinter(c.landscape, c.paper);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
        EXPECT_GT(GetDeviceCaps(dc, NUMCOLORS), 2);
        if (c.landscape) {
            EXPECT_GT(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
        }
        const std::string path = qvtest::ConfigFolder() + "/job.pdf";
        const std::u16string output = qvtest::Wide(path);
        DOCINFOW doc{sizeof(DOCINFOW), u"Frequencies", output.c_str(), nullptr, 0};
        ASSERT_GT(StartDocW(dc, &doc), 0);
        HFONT font = CreateFontW(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
        for (int page = 1; page <= 3; ++page) {
            ASSERT_GT(StartPage(dc), 0);
            HGDIOBJ old = SelectObject(dc, font);
            const std::u16string text = u"Page " + qvtest::Wide(std::to_string(page)) + u" of the report";
            EXPECT_TRUE(TextOutW(dc, 300, 300, text.c_str(), static_cast<int>(text.size())));
            EXPECT_TRUE(Rectangle(dc, 300, 500, 1200, 900));
            MoveToEx(dc, 300, 1000, nullptr);
            EXPECT_TRUE(LineTo(dc, 1500, 1000));
            SelectObject(dc, old);
            ASSERT_GT(EndPage(dc), 0);
        }
        ASSERT_GT(EndDoc(dc), 0);
        DeleteObject(font);
        DeleteDC(dc);
        const std::string info = CommandOutput("pdfinfo '" + path + "'");
        EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
        EXPECT_NE(info.find(std::string("Page size:       ") + c.size), std::string::npos) << info;
        EXPECT_NE(info.find("Title:           Frequencies"), std::string::npos) << info;
        const std::string text = CommandOutput("pdftotext -layout '" + path + "' -");
        for (const char* line : {"Page 1 of the report", "Page 2 of the report", "Page 3 of the report"})
            EXPECT_NE(text.find(line), std::string::npos) << text;
        std::remove(path.c_str());
    }
}

TEST(Printing, CancellingLeavesNoFile)
{
    const std::string path = qvtest::ConfigFolder() + "/cancelled.pdf";
    const std::u16string output = qvtest::Wide(path);
    DOCINFOW doc{sizeof(DOCINFOW), u"Cancelled", output.c_str(), nullptr, 0};
    // The user cancels after page two: the job ends with AbortDoc.
    HDC dc = PdfPrinter(false, DMPAPER_A4);
    ASSERT_GT(StartDocW(dc, &doc), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        TextOutW(dc, 100, 100, u"x", 1);
        ASSERT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_FALSE(Exists(path));
    DeleteDC(dc);
    // The abort procedure runs between pages and stops the job.
    dc = PdfPrinter(false, DMPAPER_A4);
    g_abortCalls = 0;
    EXPECT_GT(SetAbortProc(dc, CancelAfterTwo), 0);
    ASSERT_GT(StartDocW(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_APPABORT);
    EXPECT_EQ(g_abortCalls, 2);
    EXPECT_LE(StartPage(dc), 0);
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_FALSE(Exists(path));
    // Deleting a context in the middle of a job discards it as well.
    ASSERT_GT(StartDocW(dc, &doc), 0);
    StartPage(dc);
    DeleteDC(dc);
    EXPECT_FALSE(Exists(path));
}

TEST(Printing, PrintersAndSettings)
{
    DWORD size = 0;
    EXPECT_FALSE(GetDefaultPrinterW(nullptr, &size));
    ASSERT_GT(size, 1u);
    std::u16string name(size, u'\0');
    ASSERT_TRUE(GetDefaultPrinterW(name.data(), &size));
    DWORD needed = 0, returned = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned);
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, block.data(), needed, &needed, &returned));
    ASSERT_GE(returned, 1u);
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_4W*>(block.data())[0].pPrinterName), u"PDF File");
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"PDF File"), &printer, nullptr));
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0), static_cast<LONG>(sizeof(DEVMODEW)));
    DEVMODEW dm{};
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &dm, nullptr, DM_OUT_BUFFER), 1);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &dm, &dm, DM_IN_BUFFER | DM_OUT_BUFFER), 1);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_TRUE(ClosePrinter(printer));
    EXPECT_FALSE(ClosePrinter(printer));
    HDC ic = CreateICW(nullptr, u"PDF File", nullptr, &dm);
    ASSERT_NE(ic, nullptr);
    EXPECT_GT(GetDeviceCaps(ic, HORZRES), GetDeviceCaps(ic, VERTRES));
    EXPECT_FALSE(LineTo(ic, 5, 5)); // an information context draws nothing
    DeleteDC(ic);
    EXPECT_EQ(CreateDCW(nullptr, u"No Such Printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

namespace {

// The layer's test printers in place of the machine's: one of each kind a
// caller meets. Faults and printers are gone again after every test.
class TestPrinters : public ::testing::Test {
protected:
    void SetUp() override
    {
        output = qvtest::ConfigFolder() + "/test-printer.pdf";
        const QvTestPrinter printers[] = {
            {u"Office Colour", TRUE, FALSE, TRUE, 300, output.c_str()},
            {u"Wide Plotter", TRUE, TRUE, FALSE, 600, output.c_str()},
            {u"Fixed Feed", FALSE, FALSE, FALSE, 300, output.c_str()},
            {u"Blind Printer", TRUE, FALSE, TRUE, 0, output.c_str()},
        };
        QvSetTestPrinters(printers, 4, 1);
    }
    void TearDown() override
    {
        for (UINT call : {QV_PRINT_STARTDOC, QV_PRINT_STARTPAGE, QV_PRINT_ENDPAGE, QV_PRINT_ENDDOC})
            QvFailPrintCall(call, 0, 0);
        QvReleaseTestPrinters();
        std::remove(output.c_str());
    }
    static DEVMODEW Settings(const char16_t* name)
    {
        DEVMODEW dm{};
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &printer, nullptr));
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &dm, nullptr, DM_OUT_BUFFER), 1);
        ClosePrinter(printer);
        return dm;
    }
    std::string output;
};

std::u16string ProfileDevice()
{
    WCHAR entry[256] = {};
    GetProfileStringW(u"windows", u"device", u",,,", entry, 256);
    return entry;
}

} // namespace

// A test printer draws at the resolution it is given, up to 4,800 dots per
// inch: an A4 page 210 mm wide is 210 / 25.4 x 3,600 pixels at 3,600.
TEST_F(TestPrinters, DrawAtTheirOwnResolution)
{
    EXPECT_EQ(Settings(u"Wide Plotter").dmPrintQuality, 600);
    const QvTestPrinter fine[] = {{u"Fine Plotter", TRUE, FALSE, TRUE, 3600, output.c_str()},
                                  {u"Too Fine", TRUE, FALSE, TRUE, 20000, output.c_str()}};
    QvSetTestPrinters(fine, 2, 0);
    HDC ic = CreateICW(u"qvprint", u"Fine Plotter", nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 3600);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES) + 2 * GetDeviceCaps(ic, PHYSICALOFFSETX), 29764);
    DeleteDC(ic);
    ic = CreateICW(u"qvprint", u"Too Fine", nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 4800);
    DeleteDC(ic);
}

TEST_F(TestPrinters, AreThePrintersThereAre)
{
    // The default printer, as the profile entry "device,driver,port".
    EXPECT_EQ(ProfileDevice(), u"Wide Plotter,qvprint,FILE:");
    WCHAR name[64] = {};
    DWORD size = 64;
    ASSERT_TRUE(GetDefaultPrinterW(name, &size));
    EXPECT_EQ(std::u16string(name), u"Wide Plotter");
    HANDLE printer = nullptr;
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"PDF File"), &printer, nullptr));
    // The printers' own settings: orientation, colour, resolution.
    EXPECT_EQ(Settings(u"Wide Plotter").dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Settings(u"Wide Plotter").dmColor, DMCOLOR_MONOCHROME);
    EXPECT_TRUE(Settings(u"Office Colour").dmFields & DM_ORIENTATION);
    EXPECT_FALSE(Settings(u"Fixed Feed").dmFields & DM_ORIENTATION);
    HDC ic = CreateICW(u"qvprint", u"Blind Printer", nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 0);
    DeleteDC(ic);
    ic = CreateICW(u"qvprint", u"Wide Plotter", nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, NUMCOLORS), 2);
    EXPECT_GT(GetDeviceCaps(ic, HORZRES), GetDeviceCaps(ic, VERTRES));
    DeleteDC(ic);
    // A named driver that is empty is no driver.
    EXPECT_EQ(CreateICW(u"", u"Office Colour", nullptr, nullptr), nullptr);
    // The user's own win.ini entry wins over the print system's.
    ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", u"Office Colour"));
    EXPECT_EQ(ProfileDevice(), u"Office Colour");
    WriteProfileStringW(u"windows", u"device", nullptr);
    // No printer at all: no default, and the entry is the caller's default.
    QvSetTestPrinters(nullptr, 0, 0);
    EXPECT_EQ(ProfileDevice(), u",,,");
    size = 64;
    EXPECT_FALSE(GetDefaultPrinterW(name, &size));
    EXPECT_EQ(CreateICW(u"qvprint", u"PDF File", nullptr, nullptr), nullptr);
}

TEST_F(TestPrinters, UpdateKeepsTheUsersDefaultsInTheRegistry)
{
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office Colour"), &printer, nullptr));
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dmPaperSize = DMPAPER_LETTER;
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, nullptr, &dm, DM_IN_BUFFER | DM_UPDATE), 1);
    ClosePrinter(printer);
    const DEVMODEW stored = Settings(u"Office Colour");
    EXPECT_EQ(stored.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(stored.dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(stored.dmColor, DMCOLOR_COLOR); // merged: kept from the printer
    EXPECT_EQ(Settings(u"Wide Plotter").dmPaperSize, DMPAPER_A4); // other printers keep theirs
    // They live in the user's registry, and a damaged value there is passed
    // over for the printer's own settings.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\Defaults", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"Office Colour", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    const BYTE shortValue[3] = {1, 0, 0};
    ASSERT_EQ(RegSetValueExW(key, u"Office Colour", 0, REG_BINARY, shortValue, 3), ERROR_SUCCESS);
    EXPECT_EQ(Settings(u"Office Colour").dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(Settings(u"Office Colour").dmPaperSize, DMPAPER_A4);
    RegDeleteValueW(key, u"Office Colour");
    RegCloseKey(key);
}

TEST_F(TestPrinters, FailureHookAnswersTheNthCall)
{
    struct Case {
        UINT call;
        UINT nth;
        int result;
    };
    const Case cases[] = {
        {QV_PRINT_STARTDOC, 1, SP_ERROR},
        {QV_PRINT_STARTPAGE, 2, SP_OUTOFMEMORY},
        {QV_PRINT_ENDPAGE, 3, SP_OUTOFDISK},
        {QV_PRINT_ENDDOC, 1, SP_ERROR},
    };
    for (const Case& c : cases) {
        QvFailPrintCall(c.call, c.nth, c.result);
        HDC dc = CreateDCW(u"qvprint", u"Office Colour", nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOW doc{sizeof(DOCINFOW), u"Faulty", nullptr, nullptr, 0};
        int answer = StartDocW(dc, &doc);
        UINT starts = 0, ends = 0;
        for (int page = 0; answer > 0 && page < 3; ++page) {
            answer = StartPage(dc);
            if (answer <= 0) break;
            ++starts;
            answer = EndPage(dc);
            if (answer > 0) ++ends;
        }
        if (answer > 0) answer = EndDoc(dc);
        EXPECT_EQ(answer, c.result) << c.call;
        switch (c.call) {
        case QV_PRINT_STARTPAGE: EXPECT_EQ(starts, c.nth - 1); break;
        case QV_PRINT_ENDPAGE: EXPECT_EQ(ends, c.nth - 1); break;
        default: break;
        }
        AbortDoc(dc);
        DeleteDC(dc);
        EXPECT_FALSE(Exists(output)) << c.call;
    }
    // Each fault strikes once: the next job prints, to the printer's file.
    HDC dc = CreateDCW(u"qvprint", u"Office Colour", nullptr, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), u"Whole", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_NE(CommandOutput("pdfinfo '" + output + "'").find("Pages:           1"), std::string::npos);
}

// On a printer page, GDI+ drawing stays in printer dots as GDI drawing
// does, and a monochrome pattern brush tiles in the text and background
// colours instead of filling one plain colour.
TEST(Printing, GdiplusAndPatternBrushesOnAPage)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    PdfJob job("page");
    ASSERT_TRUE(job.started);
    HDC dc = job.dc;
    ASSERT_GT(StartPage(dc), 0);
    const int ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
    {
        Gdiplus::Graphics graphics(dc);
        graphics.SetPageUnit(Gdiplus::UnitPixel);
        Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
        graphics.FillRectangle(&black, 100.0f, 100.0f, 100.0f, 50.0f);
    }
    // Two rows of text colour, two of background colour.
    const WORD rows[4] = {0x0000, 0x0000, 0xFFFF, 0xFFFF};
    HBITMAP bits = CreateBitmap(8, 4, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(bits);
    DeleteObject(bits);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    const RECT area{300, 100, 400, 140};
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_TRUE(job.End());
    GdiplusShutdown(token);
    const PagePicture picture(job.path, 1, 500, 300, ox, oy);
    ASSERT_TRUE(picture.Read());
    EXPECT_EQ(picture.Colour(150, 125), RGB(0, 0, 0));        // inside the GDI+ rectangle
    EXPECT_EQ(picture.Colour(250, 125), RGB(255, 255, 255));  // not drawn at the size of points
    // The tile repeats every four rows, two of each colour (the reader may
    // place the tile's phase a row apart).
    int red = 0, blue = 0;
    for (int y = 104; y < 112; ++y) {
        const COLORREF c = picture.Colour(350, y);
        red += c == RGB(255, 0, 0);
        blue += c == RGB(0, 0, 255);
        EXPECT_EQ(c, picture.Colour(350, y + 4)) << y;
    }
    EXPECT_EQ(red, 4);
    EXPECT_EQ(blue, 4);
}

// A page draws its text as wide as the text measures: laid out again at
// the page's scale of points, every advance was rounded to a whole point,
// so a line of digits ran past its measure and a right-aligned number lost
// its last digit to its cell's clip.
TEST(Printing, TextOnAPageIsAsWideAsItMeasures)
{
    PdfJob job("digits");
    ASSERT_TRUE(job.started);
    HDC dc = job.dc;
    ASSERT_GT(StartPage(dc), 0);
    const int ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
    HFONT font = CreateFontW(-42, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    const std::u16string digits = u"12345678901234567890";
    SIZE measured{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, digits.c_str(), static_cast<int>(digits.size()), &measured));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOutW(dc, 100, 100, digits.c_str(), static_cast<int>(digits.size()));
    // The same digits right-aligned against the right edge of their clip.
    const int right = 100 + measured.cx;
    const RECT cell{100, 200, right, 260};
    SetTextAlign(dc, TA_RIGHT | TA_TOP);
    ExtTextOutW(dc, right, 200, ETO_CLIPPED, &cell, digits.c_str(), static_cast<UINT>(digits.size()), nullptr);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_TRUE(job.End());
    const int width = right + 200;
    const PagePicture picture(job.path, 1, width, 300, ox, oy);
    ASSERT_TRUE(picture.Read());
    // The ink's horizontal extent in a band of rows.
    auto inkColumns = [&](int top, int bottom, int& first, int& last) {
        first = width, last = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width; ++x)
                if (picture.Grey(x, y) < 128) first = std::min(first, x), last = std::max(last, x);
    };
    int first = 0, last = 0;
    inkColumns(95, 160, first, last);
    EXPECT_GE(first, 100);
    EXPECT_LE(last, right + 2) << "drawn wider than measured (" << measured.cx << " pixels)";
    EXPECT_GE(last, right - 30);
    // The right-aligned copy ends where the left-aligned one does: nothing
    // of its last digit is cut.
    int firstRight = 0, lastRight = 0;
    inkColumns(195, 260, firstRight, lastRight);
    EXPECT_NEAR(firstRight, first, 2);
    EXPECT_NEAR(lastRight, last, 2);
}


// Dotted lines on a page keep their dots where a dotted pen puts them,
// three dots on and three off from where each line starts, whichever way
// it runs, on every page that draws them again; a slanted one stays
// dotted too.
TEST(Printing, DottedLinesDotFromWhereEachStartsOnEveryPage)
{
    PdfJob job("dots");
    ASSERT_TRUE(job.started);
    HDC dc = job.dc;
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    struct Line {
        POINT from, to;
    };
    // Lengths that are no multiple of six, so that a line run the other
    // way puts its dots elsewhere.
    const Line lines[] = {{{100, 100}, {200, 100}}, {{200, 140}, {100, 140}}, {{300, 100}, {300, 200}}, {{340, 200}, {340, 100}}};
    for (int page = 1; page <= 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        HGDIOBJ old = SelectObject(dc, pen);
        // The level and upright lines as one figure list, as a grid is
        // drawn; the slanted one alone.
        std::vector<POINT> points;
        for (const Line& l : lines) points.insert(points.end(), {l.from, l.to});
        const std::vector<DWORD> counts(points.size() / 2, 2);
        EXPECT_TRUE(PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size())));
        MoveToEx(dc, 400, 100, nullptr);
        EXPECT_TRUE(LineTo(dc, 500, 200));
        SelectObject(dc, old);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_TRUE(job.End());
    DeleteObject(pen);
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const PagePicture picture(job.path, page, 600, 300);
        ASSERT_TRUE(picture.Read());
        for (const Line& l : lines) {
            const bool level = l.from.y == l.to.y;
            const int step = (level ? l.to.x - l.from.x : l.to.y - l.from.y) > 0 ? 1 : -1;
            // Along the line from its start: pixels 1-2 wholly on a dot,
            // 4-5 wholly between dots, and so on (the pixels at the dots'
            // edges are part covered).
            for (int along = 0; along < 96; along += 6) {
                auto grey = [&](int k) {
                    const int s = (level ? l.from.x : l.from.y) + step * (along + k);
                    return level ? picture.Grey(s, l.from.y) : picture.Grey(l.from.x, s);
                };
                SCOPED_TRACE(std::to_string(l.from.x) + "," + std::to_string(l.from.y) + " +" + std::to_string(along));
                EXPECT_LT(grey(1), 100);
                EXPECT_LT(grey(2), 100);
                EXPECT_GT(grey(4), 155);
                EXPECT_GT(grey(5), 155);
            }
        }
        // The slanted line: dots and gaps both along it.
        int dark = 0, light = 0;
        for (int k = 2; k < 98; ++k) {
            const int g = picture.Grey(400 + k, 100 + k);
            dark += g < 100;
            light += g > 155;
        }
        EXPECT_GT(dark, 20);
        EXPECT_GT(light, 20);
    }
}

// Text on a page keeps its place in the order of the drawing, though lines
// in one font and colour go to the page together: what is painted after a
// text covers it, a text after a fill lies on it, and each text has its
// own colour.
TEST(Printing, TextOnAPageStaysInTheOrderOfTheDrawing)
{
    PdfJob job("order");
    ASSERT_TRUE(job.started);
    HDC dc = job.dc;
    ASSERT_GT(StartPage(dc), 0);
    HFONT font = CreateFontW(-60, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // Two black lines, the first painted over in white.
    TextOutW(dc, 100, 100, u"MMMM", 4);
    TextOutW(dc, 100, 200, u"MMMM", 4);
    const RECT cover{90, 90, 400, 180};
    FillRect(dc, &cover, white);
    // A red line, then a black one, then a blue box with a red line on it.
    SetTextColor(dc, RGB(255, 0, 0));
    TextOutW(dc, 100, 300, u"MMMM", 4);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, 100, 400, u"MMMM", 4);
    const RECT box{90, 490, 400, 580};
    FillRect(dc, &box, blue);
    SetTextColor(dc, RGB(255, 0, 0));
    TextOutW(dc, 100, 500, u"MMMM", 4);
    // An opaque line after held ones: its background over a held line.
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, 100, 600, u"MMMM", 4);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 255, 0));
    TextOutW(dc, 100, 600, u"  ", 2);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteObject(white);
    DeleteObject(blue);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_TRUE(job.End());
    const PagePicture picture(job.path, 1, 500, 700);
    ASSERT_TRUE(picture.Read());
    // How many pixels of a band are of a colour.
    auto count = [&](int top, COLORREF colour) {
        int n = 0;
        for (int y = top; y < top + 60; ++y)
            for (int x = 100; x < 380; ++x) n += picture.Colour(x, y) == colour;
        return n;
    };
    EXPECT_EQ(count(100, RGB(0, 0, 0)), 0) << "painted over";
    EXPECT_GT(count(200, RGB(0, 0, 0)), 1000);
    EXPECT_GT(count(300, RGB(255, 0, 0)), 1000);
    EXPECT_EQ(count(300, RGB(0, 0, 0)), 0);
    EXPECT_GT(count(400, RGB(0, 0, 0)), 1000);
    EXPECT_GT(count(500, RGB(255, 0, 0)), 1000) << "on the box";
    EXPECT_GT(count(500, RGB(0, 0, 255)), 1000);
    EXPECT_GT(count(600, RGB(0, 255, 0)), 100) << "the opaque background over the held line";
}
