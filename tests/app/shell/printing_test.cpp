// The program's printer and its print jobs, on the layer's test printers:
// jobs become PDF files that poppler's pdfinfo and pdftotext read back.
#include "app/shell/printing.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "common/command_output.h"
#include "common/test_folder.h"
#include "lang/base_ids.h"
#include "lang/shell_ids.h"
#include "platform/common_dialogs.h"
#include "platform/menu.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "shell_fixture.h"
#include "support/memory.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// The tests' texts are ASCII.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Four printers of the kinds a caller meets: portrait and landscape
// drivers, one whose settings have no orientation, and a black-and-white
// one; the first is the system's default. Every job goes to one file.
class Printer : public qvtest::StartedProgram {
protected:
    void SetUp() override
    {
        output = qvtest::ConfigFolder() + "/printed.pdf";
        std::remove(output.c_str());
        const QvTestPrinter printers[] = {
            {u"Office Colour", TRUE, FALSE, TRUE, 300, output.c_str()},
            {u"Wide Plotter", TRUE, TRUE, TRUE, 300, output.c_str()},
            {u"Fixed Feed", FALSE, FALSE, TRUE, 300, output.c_str()},
            {u"Mono Laser", TRUE, FALSE, FALSE, 300, output.c_str()},
        };
        QvSetTestPrinters(printers, 4, 0);
        WriteProfileStringW(u"windows", u"device", nullptr);
        StartedProgram::SetUp();
    }
    void TearDown() override
    {
        for (UINT call : {QV_PRINT_STARTDOC, QV_PRINT_STARTPAGE, QV_PRINT_ENDPAGE, QV_PRINT_ENDDOC})
            QvFailPrintCall(call, 0, 0);
        WriteProfileStringW(u"windows", u"device", nullptr);
        // The defaults a test chose go with it.
        RegDeleteKeyW(HKEY_CURRENT_USER, u"Printers\\Defaults");
        StartedProgram::TearDown();
        QvReleaseTestPrinters();
        std::remove(output.c_str());
    }

    // A device context of the current printer, as the print dialogs make it.
    static HDC PrinterDc(bool portrait)
    {
        DEVMODEW* settings = nullptr;
        int32_t size = 0;
        GetPrinterSettings(WideView(PrinterName), portrait, settings, size);
        HDC dc = CreateDCW(PrinterDriver, PrinterName, nullptr, settings);
        Deallocate(settings);
        return dc;
    }
    static void DrawPage(HDC dc, int page)
    {
        const std::u16string text = u"Table " + Wide(std::to_string(page)) + u" of the results";
        HFONT font = CreateFontW(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0,
                                 0, 0, 0, u"Arial");
        HGDIOBJ old = SelectObject(dc, font);
        TextOutW(dc, 300, 300, text.c_str(), static_cast<int>(text.size()));
        SelectObject(dc, old);
        DeleteObject(font);
    }
    // The job is over: no box, the frame is back, the context is gone.
    static void ExpectJobOver(HDC dc)
    {
        EXPECT_EQ(PrintCancelBox, nullptr);
        EXPECT_TRUE(IsWindowEnabled(MainWindow));
        EXPECT_EQ(GetObjectType(dc), 0u);
    }
    std::string output;
};

} // namespace

TEST_F(Printer, StartUpReadsTheDefaultPrinter)
{
    EXPECT_EQ(std::u16string(PrinterName), u"Office Colour");
    EXPECT_EQ(std::u16string(PrinterDriver), u"qvprint");
    EXPECT_TRUE(ColourPrinter);
    // A "device" entry without a driver leaves the driver empty, and no
    // information context can be made without one.
    for (const char16_t* entry : {u"Mono Laser", u"Mono Laser,,FILE:"}) {
        ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", entry));
        EXPECT_FALSE(ReadDefaultPrinter()) << Narrow(entry);
        EXPECT_EQ(std::u16string(PrinterName), u"Mono Laser");
        EXPECT_EQ(PrinterDriver[0], 0);
    }
    ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", u"Mono Laser,qvprint,FILE:"));
    EXPECT_TRUE(ReadDefaultPrinter());
    EXPECT_FALSE(ColourPrinter);
}

TEST_F(Printer, NoPrinterAtAll)
{
    QvSetTestPrinters(nullptr, 0, 0);
    InitPrinterModule();
    EXPECT_EQ(PrinterName[0], 0);
    HDC context = reinterpret_cast<HDC>(1);
    EXPECT_FALSE(CreatePrinterInfoContext(context, true));
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(PrinterDc(true), nullptr);
    EXPECT_FALSE(StartPrintJob(nullptr));
    EXPECT_EQ(PrintCancelBox, nullptr);
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
    EXPECT_TRUE(qvtest::SeenBoxes().empty());
}

TEST_F(Printer, SettingsCarryTheOrientationAsked)
{
    struct Case {
        const char16_t* printer;
        bool portrait;
        SHORT orientation; // of the record given back
        bool asTheDriverGives;
    };
    const Case cases[] = {
        {u"Office Colour", true, DMORIENT_PORTRAIT, true},   // already portrait: not merged
        {u"Office Colour", false, DMORIENT_LANDSCAPE, false}, // set to 2 and merged
        {u"Wide Plotter", true, DMORIENT_PORTRAIT, false},
        {u"Fixed Feed", false, DMORIENT_PORTRAIT, true},     // no orientation field: as given
    };
    for (const Case& c : cases) {
        const std::string label = Narrow(c.printer) + (c.portrait ? " portrait" : " landscape");
        std::u16string name = c.printer;
        DEVMODEW driver{};
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        DocumentPropertiesW(nullptr, printer, nullptr, &driver, nullptr, DM_OUT_BUFFER);
        ClosePrinter(printer);
        DEVMODEW* settings = nullptr;
        int32_t size = 0;
        GetPrinterSettings(WideView(c.printer), c.portrait, settings, size);
        ASSERT_NE(settings, nullptr) << label;
        EXPECT_EQ(size, static_cast<int32_t>(sizeof(DEVMODEW))) << label;
        EXPECT_EQ(settings->dmOrientation, c.orientation) << label;
        EXPECT_EQ(std::memcmp(settings, &driver, sizeof driver) == 0, c.asTheDriverGives) << label;
        // Merged, the record is whole again: the driver's other fields stay.
        EXPECT_EQ(settings->dmFields, driver.dmFields) << label;
        EXPECT_EQ(settings->dmPaperSize, driver.dmPaperSize) << label;
        Deallocate(settings);
    }
    DEVMODEW* settings = reinterpret_cast<DEVMODEW*>(1);
    int32_t size = 1;
    GetPrinterSettings(WideView(u"No Such Printer"), true, settings, size);
    EXPECT_EQ(settings, nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(Printer, ChoosingAPrinterKeepsItsSettingsAsDefaults)
{
    // Cancelled: nothing changes.
    QvAnswerDialog(QV_DIALOG_PRINT_SETUP);
    QvAnswerCancel();
    EXPECT_FALSE(ChoosePrinter(MainWindow));
    EXPECT_EQ(std::u16string(PrinterName), u"Office Colour");
    // The black-and-white printer in landscape.
    QvAnswerDialog(QV_DIALOG_PRINT_SETUP);
    QvAnswerChooseItem(cmb1, 3);
    QvAnswerSetCheck(rad2, BST_CHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(ChoosePrinter(MainWindow));
    EXPECT_EQ(std::u16string(PrinterName), u"Mono Laser");
    EXPECT_EQ(std::u16string(PrinterDriver), u"qvprint");
    EXPECT_FALSE(ColourPrinter);
    // Its stored defaults come back, landscape without asking the driver.
    DEVMODEW* settings = nullptr;
    int32_t size = 0;
    GetPrinterSettings(WideView(PrinterName), false, settings, size);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->dmOrientation, DMORIENT_LANDSCAPE);
    Deallocate(settings);
    HDC context = nullptr;
    ASSERT_TRUE(CreatePrinterInfoContext(context, false));
    ASSERT_NE(context, nullptr);
    EXPECT_GT(GetDeviceCaps(context, HORZRES), GetDeviceCaps(context, VERTRES));
    DeleteDC(context);
    ASSERT_TRUE(CreatePrinterInfoContext(context, true));
    EXPECT_LT(GetDeviceCaps(context, HORZRES), GetDeviceCaps(context, VERTRES));
    DeleteDC(context);
}

TEST_F(Printer, ThreePagesBecomeAPdfOfTheChosenSize)
{
    struct Case {
        bool portrait;
        const char* size; // as pdfinfo prints it, in points
    };
    const Case cases[] = {{true, "595.276 x 841.89 pts (A4)"}, {false, "841.89 x 595.276 pts (A4)"}};
    for (const Case& c : cases) {
        HDC dc = PrinterDc(c.portrait);
        ASSERT_NE(dc, nullptr);
        ASSERT_TRUE(StartPrintJob(dc));
        // The box: its own small icon, and no way to close it but its button.
        ASSERT_NE(PrintCancelBox, nullptr);
        EXPECT_NE(SendMessageW(PrintCancelBox, WM_GETICON, ICON_SMALL, 0), 0);
        EXPECT_TRUE(GetMenuState(GetSystemMenu(PrintCancelBox, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_FALSE(IsWindowEnabled(MainWindow));
        DrawPage(dc, 1);
        for (int page = 2; page <= 3; ++page) {
            ASSERT_TRUE(NextPrintPage(dc));
            EXPECT_TRUE(PollPrintCancel(dc));
            DrawPage(dc, page);
        }
        EndPrintJob(dc);
        ExpectJobOver(dc);
        EXPECT_TRUE(qvtest::SeenBoxes().empty());
        const std::string info = qvtest::CommandOutput("pdfinfo '" + output + "'");
        EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
        EXPECT_NE(info.find(std::string("Page size:       ") + c.size), std::string::npos) << info;
        const std::string title = "Title:           " + Narrow(qvtest::Ui(IDS_PRINT_DOCUMENT_NAME));
        EXPECT_NE(info.find(title), std::string::npos) << info;
        const std::string text = qvtest::CommandOutput("pdftotext -layout '" + output + "' -");
        for (const char* line : {"Table 1 of the results", "Table 2 of the results", "Table 3 of the results"})
            EXPECT_NE(text.find(line), std::string::npos) << text;
        std::remove(output.c_str());
    }
    EXPECT_LE(qvtest::Ui(IDS_PRINT_DOCUMENT_NAME).size(), 31u);
}

TEST_F(Printer, CancelAfterTheSecondPage)
{
    HDC dc = PrinterDc(true);
    ASSERT_TRUE(StartPrintJob(dc));
    DrawPage(dc, 1);
    ASSERT_TRUE(NextPrintPage(dc));
    DrawPage(dc, 2);
    // The user presses the box's button; the next poll sees it.
    HWND button = GetDlgItem(PrintCancelBox, IDCANCEL);
    ASSERT_NE(button, nullptr);
    PostMessageW(PrintCancelBox, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_FALSE(PollPrintCancel(dc));
    EXPECT_TRUE(PrintCancelled);
    EXPECT_EQ(PrintCancelBox, nullptr);
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
    EndPrintJob(dc);
    ExpectJobOver(dc);
    EXPECT_FALSE(Exists(output));
    EXPECT_TRUE(qvtest::SeenBoxes().empty());
}

TEST_F(Printer, AJobThatCannotStart)
{
    for (UINT call : {QV_PRINT_STARTDOC, QV_PRINT_STARTPAGE}) {
        QvFailPrintCall(call, 1, SP_ERROR);
        HDC dc = PrinterDc(true);
        ASSERT_NE(dc, nullptr);
        EXPECT_FALSE(StartPrintJob(dc)) << call;
        ExpectJobOver(dc);
        EXPECT_FALSE(Exists(output));
    }
    EXPECT_TRUE(qvtest::SeenBoxes().empty());
}

TEST_F(Printer, SpoolerErrorsEndTheJobWithTheirMessage)
{
    struct Case {
        UINT call;
        UINT nth;
        int result;
        bool secondPage; // NextPrintPage still went well
        uint32_t message; // 0: none
    };
    // A job of two pages: EndPage 1 comes from NextPrintPage, EndPage 2
    // (the last page) from EndPrintJob.
    const Case cases[] = {
        {QV_PRINT_ENDPAGE, 1, SP_ERROR, false, IDS_PRINTER_ERROR},
        {QV_PRINT_ENDPAGE, 2, SP_OUTOFDISK, true, IDS_PRINT_DISK_FULL}, // the last page: aborted
        {QV_PRINT_STARTPAGE, 2, SP_OUTOFMEMORY, false, IDS_PRINT_OUT_OF_MEMORY},
        {QV_PRINT_ENDPAGE, 1, SP_APPABORT, false, 0},
        {QV_PRINT_ENDDOC, 1, SP_OUTOFDISK, true, IDS_PRINT_DISK_FULL}, // the spooler refused the document
    };
    for (const Case& c : cases) {
        qvtest::SeenBoxes().clear();
        if (c.message) qvtest::AnswerBox(IDOK);
        QvFailPrintCall(c.call, c.nth, c.result);
        HDC dc = PrinterDc(true);
        ASSERT_TRUE(StartPrintJob(dc));
        DrawPage(dc, 1);
        const bool nextPage = NextPrintPage(dc);
        EXPECT_EQ(nextPage, c.secondPage) << c.result;
        if (nextPage) DrawPage(dc, 2);
        EndPrintJob(dc);
        ExpectJobOver(dc);
        EXPECT_EQ(PrintError, c.result);
        EXPECT_FALSE(Exists(output)) << c.result;
        UINT failed[4];
        EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << c.result;
        if (c.message) {
            ASSERT_EQ(qvtest::SeenBoxes().size(), 1u) << c.result;
            EXPECT_EQ(qvtest::SeenBoxes()[0], qvtest::Ui(c.message));
        } else {
            EXPECT_TRUE(qvtest::SeenBoxes().empty()) << c.result;
        }
    }
}
