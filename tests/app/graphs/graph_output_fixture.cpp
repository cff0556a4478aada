/*
 * Stands in for the frame that the graph export and print code normally asks for settings and
 * dialogs. SetUp installs two service tables whose functions read their answers from the globals
 * Export and Print and write back what they were asked, so a test sets fields, runs the code, then
 * looks at the same fields. Message boxes and printers are answered through the platform layer's
 * test hooks. TearDown first checks that no queued answer was left over and no dialog went
 * unanswered, then takes everything down again.
 */
#include "tests/app/graphs/graph_output_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/graph_fonts.h"
#include "common/command_output.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "platform/dialog_testing.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/graphs/graph_test_frame.h"
#include "tests/app/graphs/scatter_test_graph.h"

namespace graph_output {

ExportSide Export;
PrintSide Print;

namespace {

std::vector<std::u16string> g_messages;
// The test printer's record keeps a pointer to its output path.
std::string g_printerOutput;

// A file that can't be opened gives an empty string, not an error.
std::string ReadWhole(const std::u16string& path)
{
    std::ifstream in(qvtest::LinuxPath(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void LookAtBox(HWND box, void*)
{
    WCHAR text[2048] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 2048);
    g_messages.emplace_back(text);
}

// The lambdas capture nothing and reach the global Export at each call, so a test may change or
// replace Export after SetUp without installing the services again.
void FillExportServices()
{
    GraphExportServices s{};
    s.RunGraphFileDialog = [](HWND, WideSpan fileName, uint32_t& filterIndex) {
        // Recorded before the cancel check, so the filter offered can be tested for a cancelled
        // dialog too.
        Export.shownIndex = filterIndex;
        if (!Export.fileChosen) return false;
        CopyString(fileName, WideView(std::u16string_view(Export.fileName)));
        filterIndex = Export.chosenIndex;
        return true;
    };
    s.SetExportReferenceSize = [](int32_t width, int32_t height) {
        Export.referenceWidth = width;
        Export.referenceHeight = height;
    };
    s.GetExportSize = [](int64_t& width, int64_t& height) {
        width = Export.width;
        height = Export.height;
    };
    s.GetExportResolution = [] { return Export.resolution; };
    s.PlaceableMetafileHeader = [] { return Export.placeable; };
    s.GetClipboardPictureSize = [] { return Export.clipboardRule; };
    s.GetImageFilterIndex = [] { return Export.filterIndex; };
    s.SetImageFilterIndex = [](uint32_t index) { Export.filterIndex = index; };
    s.SetStatusText = [](uint32_t id) { Export.statusTexts.push_back(id); };
    s.RunSaveToWordDialog = [](HWND, WideSpan document, bool& append, bool& withDate, bool& portrait) {
        if (!Export.wordChosen) return false;
        CopyString(document, WideView(std::u16string_view(Export.wordDocument)));
        append = Export.wordAppend;
        withDate = false;
        portrait = true;
        return true;
    };
    s.GetOfficeVersion = [] { return Export.office; };
    s.WriteGraphSlide = [](WideView, WideView picture, WideView thumbnail) {
        ++Export.slideCalls;
        Export.slidePicturePath = std::u16string(picture.view());
        Export.slidePicture = ReadWhole(std::u16string(picture.view()));
        Export.slideThumbnail = ReadWhole(std::u16string(thumbnail.view()));
        return Export.slideMade;
    };
    SetGraphExportServices(s);
}

void FillPrintServices()
{
    GraphPrintServices s{};
    s.RunGraphPrintDialog = [](HWND, bool, WideView documentName, bool& colour, int32_t& pageWidth,
                               int32_t& pageHeight, RECT& graph, HDC& dc) {
        ++Print.dialogs;
        Print.documentNames.emplace_back(documentName.view());
        // Destroyed before the answer is given, so the caller meets the missing window as soon as
        // the dialog returns, whether it was accepted or cancelled.
        if (Print.closeDuringDialog) DestroyWindow(Print.closeDuringDialog);
        if (!Print.dialogOk) return false;
        colour = true;
        pageWidth = Print.pageWidth;
        pageHeight = Print.pageHeight;
        graph = Print.graph;
        // Whoever ends the job deletes this context: StartPrintJob when it fails, otherwise
        // EndPrintJob.
        dc = CreateDCW(u"WINSPOOL", Print.printer.c_str(), nullptr, nullptr);
        return true;
    };
    s.StartPrintJob = [](HDC dc) {
        Print.cancelled = false;
        DOCINFOW document{sizeof(DOCINFOW), u"Graph", nullptr, nullptr, 0};
        if (!dc || StartDocW(dc, &document) <= 0 || StartPage(dc) <= 0) {
            if (dc) DeleteDC(dc);
            return false;
        }
        ++Print.jobs;
        // The first page is already started here, so the count begins at 1; a job of three pages
        // makes two NextPrintPage calls. Those calls and EndPrintJob change the last entry, so
        // Print must not be replaced while a job runs.
        Print.pagesPerJob.push_back(1);
        return true;
    };
    s.NextPrintPage = [](HDC dc) {
        if (EndPage(dc) <= 0 || StartPage(dc) <= 0) return false;
        ++Print.pagesPerJob.back();
        return true;
    };
    s.EndPrintJob = [](HDC dc) {
        if (Print.cancelled) {
            AbortDoc(dc);
            // The entry stays, with no pages, so pagesPerJob keeps one entry for each job counted
            // in jobs.
            Print.pagesPerJob.back() = 0;
        } else {
            EndPage(dc);
            EndDoc(dc);
        }
        DeleteDC(dc);
    };
    s.PrintJobCancelled = [] { return Print.cancelled; };
    s.CancelPrintJob = [] { Print.cancelled = true; };
    s.GetPrinterName = [](WideSpan name) { CopyString(name, WideView(std::u16string_view(Print.printer))); };
    s.GetSeparateCaseJobs = [] { return Print.separate; };
    s.SetSeparateCaseJobs = [](bool separate) { Print.separate = separate; };
    // Counts the pause without waiting.
    s.Pause = [](uint32_t) { ++Print.pauses; };
    SetGraphPrintServices(s);
}

} // namespace

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Keeps the low byte of each unit, so it suits ASCII only: U+0141 would come out as 0x41, the
// letter A.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += static_cast<char>(c);
    return out;
}

// Error output is joined to the result, so a failed comparison shows Python's message. The path
// stands in single quotes and must contain none itself. An RGB PNG of 420 by 340 prints "PNG 420
// 340 RGB".
std::string PilDescription(const std::string& path)
{
    return qvtest::CommandOutput("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                 "print(im.format, im.size[0], im.size[1], im.mode)\" '" +
                                 path + "' 2>&1");
}

// A folder that can't be opened gives an empty list. Sorted, because directory order is
// unspecified.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void GraphOutput::SetUp()
{
    Gdiplus::GdiplusStartupInput input;
    GdiplusStartup(&token_, &input, nullptr);
    english_ = qvtest::LoadEnglishBundle();
    ASSERT_NE(english_, nullptr);
    SetUiStringLibrarySource(&english_);
    GraphWindowServices windows = qvtest::OpenGraphTestFrame();
    frame_ = qvtest::GraphTestFrameWindow();
    client_ = qvtest::GraphTestClient();
    SetGraphWindowServices(windows);
    InitGraphWindowModule();
    ResetGraphFormattingDefaults();
    ResetGraphRecordDefaults();
    Export = ExportSide{};
    Print = PrintSide{};
    g_messages.clear();
    g_printerOutput = qvtest::ConfigFolder() + "/printed.pdf";
    // A copy for the tests to read: changing it does not move the printer's output, and a test
    // that assigns a fresh PrintSide leaves it empty.
    Print.output = g_printerOutput;
    // Takes the dpi once, after Print was reset; a test that wants another resolution must
    // register a printer again.
    const QvTestPrinter printer{u"PDF File", TRUE, FALSE, TRUE, Print.dpi, g_printerOutput.c_str()};
    QvSetTestPrinters(&printer, 1, 0);
    FillExportServices();
    FillPrintServices();
    QvClearDialogAnswers();
}

void GraphOutput::TearDown()
{
    // Both checks come before the clearing below, which would hide leftover answers.
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "every answer was used";
    EXPECT_TRUE(UnansweredDialogs().empty()) << "a dialog or message box opened without an answer";
    QvClearDialogAnswers();
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    QvReleaseTestPrinters();
    qvtest::CloseGraphTestFrame();
    SetGraphWindowServices({});
    SetGraphExportServices({});
    SetGraphPrintServices({});
    ResetGraphRecordDefaults();
    // Cleared before the library it refers to is freed.
    SetUiStringLibrarySource(nullptr);
    FreeLibrary(english_);
    // Last, since GDI+ objects must be gone before the shutdown.
    GdiplusShutdown(token_);
}

// UpdateWindow paints at once, so the graph has been drawn at its new size when this returns.
HWND GraphOutput::OpenGraph(int32_t width, int32_t height)
{
    // Shown, so that the window paints as on the screen.
    ShowWindow(frame_, SW_SHOW);
    HWND window = OpenScatterTestGraph();
    EXPECT_NE(window, nullptr);
    MoveWindow(window, 0, 0, width, height, TRUE);
    UpdateWindow(window);
    return window;
}

// Call once for each box expected, before the action that opens it; an answer left unused fails
// the test in TearDown.
void GraphOutput::AnswerMessageBox()
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(LookAtBox, nullptr);
    QvAnswerPress(IDOK);
}

std::vector<std::u16string>& GraphOutput::Messages() { return g_messages; }

std::vector<uint32_t> GraphOutput::UnansweredDialogs()
{
    UINT ids[16] = {};
    const UINT count = QvTakeFailedDialogs(ids, 16);
    // The count is capped at the array's size, so 20 failures would give the first 16 ids.
    return std::vector<uint32_t>(ids, ids + std::min<UINT>(count, 16));
}

// Deletes whatever an earlier run left there. The name must not be empty, or the configuration
// folder itself would be wiped.
std::string GraphOutput::Folder(const std::string& name)
{
    const std::string folder = qvtest::ConfigFolder() + "/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace graph_output
