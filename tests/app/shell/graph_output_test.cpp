// A graph's output through the frame of a started program: the graph file
// dialog (its kinds, a path too long for the field), the slide made from
// the shared library's template, the save-to-Word dialog, the copy with no
// Office installed, and printing through the frame's graph print dialog to
// the "PDF File" printer, also the Youden plot pages of windows whose case
// ids have gaps. The files are read back by pdfinfo, unzip and PIL.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_export.h"
#include "app/graphs/graph_window.h"
#include "app/shell/application_record.h"
#include "app/shell/options_area.h"
#include "app/shell/window_classes.h"
#include "common/command_output.h"
#include "common/test_folder.h"
#include "lang/graphs_ids.h"
#include "lang/shell_ids.h"
#include "platform/clipboard.h"
#include "platform/common_dialogs.h"
#include "platform/dialog_testing.h"
#include "platform/metafile.h"
#include "platform/testing.h"
#include "shell_fixture.h"
#include "tests/app/graphs/metafile_frame.h"
#include "tests/app/graphs/scatter_test_graph.h"
#include "tests/app/graphs/youden_test_graph.h"

namespace {

using qvtest::AnswerBox;
using qvtest::SeenBoxes;
using qvtest::Ui;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Pil(const std::string& path)
{
    return qvtest::CommandOutput("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                 "print(im.format, im.size[0], im.size[1])\" '" +
                                 path + "' 2>&1");
}

// One radio button of a group clicked, as a user's click leaves it.
struct RadioChoice {
    int first, last, id;
};
const RadioChoice kCreateDocument{IDC_WORD_CREATE, IDC_WORD_APPEND, IDC_WORD_CREATE};
const RadioChoice kLandscape{IDC_PRINT_PORTRAIT, IDC_PRINT_LANDSCAPE, IDC_PRINT_LANDSCAPE};
void ChooseRadio(HWND dialog, void* choice)
{
    const auto* c = static_cast<const RadioChoice*>(choice);
    CheckRadioButton(dialog, c->first, c->last, c->id);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c->id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, c->id)));
}

class GraphOutputInTheFrame : public qvtest::StartedProgram {
protected:
    void SetUp() override
    {
        folder_ = qvtest::ConfigFolder() + "/output";
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        printed_ = folder_ + "/printed.pdf";
        const QvTestPrinter printers[] = {{u"PDF File", TRUE, FALSE, TRUE, 600, printed_.c_str()}};
        QvSetTestPrinters(printers, 1, 0);
        StartedProgram::SetUp();
    }
    void TearDown() override
    {
        StartedProgram::TearDown();
        QvReleaseTestPrinters();
    }
    HWND OpenGraph()
    {
        HWND window = OpenScatterTestGraph();
        EXPECT_NE(window, nullptr);
        MoveWindow(window, 0, 0, 420, 340, TRUE);
        return window;
    }
    // The graph file dialog answered with the name and the kind (1-based).
    static void ChooseFile(const std::string& path, int kind)
    {
        QvAnswerDialog(QV_DIALOG_SAVE_FILE);
        QvAnswerSetText(edt1, Wide(path).c_str());
        QvAnswerChooseItem(cmb1, kind - 1);
        QvAnswerPress(IDOK);
    }
    std::string folder_;
    std::string printed_;
};

// Save as through the frame's dialog: the file of the kind chosen, at the
// export size of the options, and the kind remembered with them.
TEST_F(GraphOutputInTheFrame, SaveAsWritesTheKindChosenInTheGraphFileDialog)
{
    HWND graph = OpenGraph();
    const std::string path = folder_ + "/graph.png";
    ChooseFile(path, kGraphFilePng);
    SendMessageW(graph, kGraphCommandMessage, kCmdSaveGraphAs, 0);
    EXPECT_EQ(Pil(path), "PNG 1200 900\n");
    EXPECT_EQ(Options.WindowCaptureFilterIndex, kGraphFilePng);
    ChooseFile(folder_ + "/graph.emf", kGraphFileEmf);
    SendMessageW(graph, kGraphCommandMessage, kCmdSaveGraphAs, 0);
    HENHMETAFILE emf = GetEnhMetaFileW(Wide(folder_ + "/graph.emf").c_str());
    ASSERT_NE(emf, nullptr);
    DeleteEnhMetaFile(emf);
    EXPECT_TRUE(SeenBoxes().empty());
}

// A path longer than the field takes is refused with the dialog's
// message, and nothing is written.
TEST_F(GraphOutputInTheFrame, APathTooLongForTheFieldIsRefused)
{
    HWND graph = OpenGraph();
    const std::string path = folder_ + "/" + std::string(300, 'g') + ".png";
    ChooseFile(path, kGraphFilePng);
    AnswerBox(IDOK);
    SendMessageW(graph, kGraphCommandMessage, kCmdSaveGraphAs, 0);
    ASSERT_EQ(SeenBoxes().size(), 1u);
    EXPECT_NE(SeenBoxes()[0].find(u"260"), std::u16string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        ADD_FAILURE() << entry.path() << " was written";
}

// The dialog opened on the slide kind makes the picture 800 x 600: the
// presentation holds the graph as a metafile of that size and its
// thumbnail of 256 x 192.
TEST_F(GraphOutputInTheFrame, ASlideHoldsTheMetafileAndItsThumbnail)
{
    HWND graph = OpenGraph();
    Options.WindowCaptureFilterIndex = kGraphFileSlide;
    const std::string path = folder_ + "/graph.pptx";
    ChooseFile(path, kGraphFileSlide);
    SendMessageW(graph, kGraphCommandMessage, kCmdSaveGraphAs, 0);
    EXPECT_EQ(Options.ExportGraphPixels[0], 800u);
    const std::string listing = qvtest::CommandOutput("unzip -l '" + path + "'");
    EXPECT_NE(listing.find("ppt/media/image1.emf"), std::string::npos) << listing;
    qvtest::CommandOutput("unzip -p '" + path + "' docProps/thumbnail.jpeg > '" + folder_ + "/thumbnail.jpeg'");
    EXPECT_EQ(Pil(folder_ + "/thumbnail.jpeg"), "JPEG 256 192\n");
    qvtest::CommandOutput("unzip -p '" + path + "' ppt/media/image1.emf > '" + folder_ + "/slide.emf'");
    HENHMETAFILE emf = GetEnhMetaFileW(Wide(folder_ + "/slide.emf").c_str());
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(emf, sizeof header, &header);
    EXPECT_EQ(MetafileFramePixels(header).cx, 800);
    EXPECT_EQ(MetafileFramePixels(header).cy, 600);
    DeleteEnhMetaFile(emf);
    std::filesystem::remove(folder_ + "/thumbnail.jpeg");
    std::filesystem::remove(folder_ + "/slide.emf");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"graph.pptx"}) << "no work file stays";
}

// The save-to-Word dialog of the frame: a new document with the picture,
// 600 pixels wide, in the export's proportion.
TEST_F(GraphOutputInTheFrame, SaveToWordPutsThePictureIntoTheDocument)
{
    HWND graph = OpenGraph();
    const std::string document = folder_ + "/graphs.docx";
    QvAnswerDialog(IDD_SAVE_TO_WORD);
    QvAnswerSetText(IDC_WORD_PATH, Wide(document).c_str());
    QvAnswerCall(ChooseRadio, const_cast<RadioChoice*>(&kCreateDocument));
    QvAnswerPress(IDOK);
    SendMessageW(graph, kGraphCommandMessage, kCmdSaveToWord, 0);
    const std::string pictures = qvtest::CommandOutput("unzip -Z1 '" + document + "' 'word/media/*'");
    std::istringstream lines(pictures);
    std::string picture;
    ASSERT_TRUE(std::getline(lines, picture)) << pictures;
    qvtest::CommandOutput("unzip -p '" + document + "' '" + picture + "' > '" + folder_ + "/picture'");
    EXPECT_EQ(Pil(folder_ + "/picture"), "PNG 600 450\n");
    EXPECT_TRUE(SeenBoxes().empty());
}

// With no Office installed a copy is 800 x 600, as a metafile and a
// bitmap.
TEST_F(GraphOutputInTheFrame, ACopyWithoutOfficeIsEightHundredBySixHundred)
{
    HWND graph = OpenGraph();
    ASSERT_EQ(GetOfficeVersion(), 0);
    SendMessageW(graph, WM_COPY, 0, 0);
    ASSERT_TRUE(OpenClipboard(MainWindow));
    HENHMETAFILE emf = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(emf, nullptr);
    ASSERT_NE(bitmap, nullptr);
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(emf, sizeof header, &header);
    EXPECT_EQ(MetafileFramePixels(header).cx, 800);
    BITMAP b{};
    GetObjectW(bitmap, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, 800);
    EXPECT_EQ(b.bmHeight, 600);
    CloseClipboard();
}

// Printing through the frame's graph print dialog to the "PDF File"
// printer: one A4 page, portrait or, when chosen, landscape.
TEST_F(GraphOutputInTheFrame, PrintingThroughTheFramesDialogMakesOnePage)
{
    HWND graph = OpenGraph();
    QvAnswerDialog(IDD_GRAPH_PRINT);
    QvAnswerPress(IDOK);
    SendMessageW(graph, kGraphCommandMessage, kCmdPrintGraph, 0);
    std::string info = qvtest::CommandOutput("pdfinfo '" + printed_ + "'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    std::remove(printed_.c_str());
    QvAnswerDialog(IDD_GRAPH_PRINT);
    QvAnswerCall(ChooseRadio, const_cast<RadioChoice*>(&kLandscape));
    QvAnswerPress(IDOK);
    SendMessageW(graph, WM_COMMAND, 8507, 0);
    info = qvtest::CommandOutput("pdfinfo '" + printed_ + "'");
    EXPECT_NE(info.find("Page size:       841.89 x 595.276 pts (A4)"), std::string::npos) << info;
    EXPECT_EQ(Options.GraphPrintFlags[1], 0) << "landscape is kept with the options";
    EXPECT_TRUE(SeenBoxes().empty());
}

// The Youden print command of a window among three whose case ids have
// gaps: every case from all windows is the seven plots there are, one
// page each, in one job.
TEST_F(GraphOutputInTheFrame, YoudenPrintingOfEveryCaseGivesAPagePerPlot)
{
    TestYoudenParameters *a = nullptr, *b = nullptr, *c = nullptr;
    HWND first = OpenTestYoudenGraph({3, 7, 12}, a);
    OpenTestYoudenGraph({7, 12, 20}, b);
    OpenTestYoudenGraph({12}, c);
    ASSERT_NE(first, nullptr);
    QvAnswerDialog(IDD_PRINT_YOUDEN_PLOTS);
    QvAnswerSetCheck(IDC_YOUDEN_PRINT_EVERY_CASE, BST_CHECKED);
    QvAnswerPress(IDOK);
    QvAnswerDialog(IDD_GRAPH_PRINT);
    QvAnswerPress(IDOK);
    SendMessageW(first, kGraphCommandMessage, kCmdPrintYoudenPlots, 0);
    const std::string info = qvtest::CommandOutput("pdfinfo '" + printed_ + "'");
    EXPECT_NE(info.find("Pages:           7\n"), std::string::npos) << info;
    EXPECT_EQ(a->printedPositions, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(b->printedPositions, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(c->printedPositions, std::vector<int32_t>{1});
    EXPECT_TRUE(SeenBoxes().empty());
}

} // namespace
