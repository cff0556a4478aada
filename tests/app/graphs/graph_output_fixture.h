// What the tests of graph export, printing and the pop-up text share: a
// frame with its MDI client and the fixture graph (a scatter diagram) in it, the export and print
// services of the frame played by the test (the settings, the dialogs'
// answers, the slide service, the print jobs on the layer's PDF test
// printer), the English strings, message boxes looked at and answered, and
// the peers that read the files back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/graphs/graph_export.h"
#include "app/graphs/graph_print.h"
#include "app/graphs/graph_window.h"
#include "tests/app/graphs/test_graph_procedure.h"

namespace graph_output {

// The frame's side of the export, as the test sets it.
struct ExportSide {
    int64_t width = 1200;
    int64_t height = 900;
    int32_t resolution = 300;
    bool placeable = false;
    uint32_t clipboardRule = 0;
    uint32_t filterIndex = 4;
    int32_t office = 0;
    int32_t referenceWidth = 0;
    int32_t referenceHeight = 0;
    std::vector<uint32_t> statusTexts;
    // The graph file dialog: chosen or cancelled, with the name and filter.
    bool fileChosen = true;
    std::u16string fileName;
    uint32_t chosenIndex = 4;
    uint32_t shownIndex = 0;
    // The save-to-Word dialog.
    bool wordChosen = true;
    std::u16string wordDocument;
    bool wordAppend = false;
    // The slide service: what it answers, and copies of the two files it
    // was handed while they existed.
    bool slideMade = true;
    int32_t slideCalls = 0;
    std::string slidePicture;
    std::string slideThumbnail;
    std::u16string slidePicturePath;
};
extern ExportSide Export;

// The frame's side of printing: the dialog's answer, and the jobs run on
// the device context it gave, each page counted.
struct PrintSide {
    bool dialogOk = true;
    int32_t pageWidth = 2000;
    int32_t pageHeight = 2828;
    RECT graph{250, 250, 1750, 1375};
    std::u16string printer = u"PDF File";
    // Where the test printer writes its jobs (each job replaces the file).
    std::string output;
    bool separate = false;
    int32_t dialogs = 0;
    std::vector<std::u16string> documentNames;
    int32_t jobs = 0;
    std::vector<int32_t> pagesPerJob;
    int32_t pauses = 0;
    uint32_t dpi = 300;
    bool cancelled = false;
    // A window the dialog closes while it is open, as a user might.
    HWND closeDuringDialog = nullptr;
};
extern PrintSide Print;

class GraphOutput : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The fixture graph, a scatter diagram, at that outer size.
    HWND OpenGraph(int32_t width = 420, int32_t height = 340);
    // The next message box is looked at and answered with OK.
    static void AnswerMessageBox();
    static std::vector<std::u16string>& Messages();
    // The dialogs that opened with no answer, forgotten by the call.
    static std::vector<uint32_t> UnansweredDialogs();
    // A folder of this test's own, empty.
    static std::string Folder(const std::string& name);
    HWND frame_ = nullptr;
    HWND client_ = nullptr;

private:
    ULONG_PTR token_ = 0;
    HMODULE english_ = nullptr;
};

std::u16string Wide(const std::string& text);
std::string Narrow(const std::u16string& text);
// What PIL reads of a picture file: format, width, height, mode.
std::string PilDescription(const std::string& path);
// Files in a folder, by name.
std::vector<std::string> FolderNames(const std::string& folder);

} // namespace graph_output
