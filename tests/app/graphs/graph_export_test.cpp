// The graph export without a display: the test graph saved through the
// save-as command in each of its eleven kinds at the export size and read
// back by peers (PIL for PNG, BMP, GIF and JPEG; tiffinfo for the TIFF
// kinds; wmf2svg for the Windows metafile, whose placeable header is
// checked byte by byte), the metafiles played back by our own player
// against the bitmap, the picture put into a Word document and handed to
// the slide service, the copy to the clipboard, and every failure told
// with no part of a file left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/graphs/bitmaps.h"
#include "app/graphs/graph_export.h"
#include "app/graphs/graph_render.h"
#include "common/command_output.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "element_pictures.h"
#include "lang/base_ids.h"
#include "lang/graphs_ids.h"
#include "platform/clipboard.h"
#include "platform/dialog_testing.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/metafile.h"
#include "platform/testing.h"
#include "tests/app/graphs/graph_output_fixture.h"
#include "tests/app/graphs/metafile_frame.h"

namespace {

using namespace graph_output;
using graph_pictures::Canvas;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::u16string NotSaved() { return qvtest::UiText(IDS_GRAPH_NOT_SAVED_OR_PRINTED); }

class GraphExport : public GraphOutput {
protected:
    // The graph saved through the save-as command as the kind at the path.
    bool SaveAs(HWND window, uint32_t kind, const std::string& path)
    {
        Export.fileName = Wide(path);
        Export.chosenIndex = kind;
        return SaveGraphAs(window, GetGraphWindowState(window));
    }
    // The picture file loaded onto a canvas of its size.
    static void Load(const std::string& path, Canvas& canvas)
    {
        HBITMAP picture = QvLoadBitmapFile(Wide(path).c_str());
        ASSERT_NE(picture, nullptr) << path;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, picture);
        BitBlt(canvas.dc, 0, 0, canvas.width, canvas.height, dc, 0, 0, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(picture);
    }
    static bool Play(const std::string& path, Canvas& canvas)
    {
        HENHMETAFILE emf = GetEnhMetaFileW(Wide(path).c_str());
        if (!emf) return false;
        const RECT all{0, 0, canvas.width, canvas.height};
        const bool played = PlayEnhMetaFile(canvas.dc, emf, &all);
        DeleteEnhMetaFile(emf);
        return played;
    }
};

// --- Each kind at the export size ------------------------------------------

// The default export size, 1,200 x 900, in every raster kind, as PIL and
// tiffinfo read it; the command remembers the kind and shows its status
// text while it works.
TEST_F(GraphExport, EveryRasterKindIsWrittenAtTheExportSize)
{
    HWND window = OpenGraph();
    const std::string folder = Folder("kinds");
    struct Case {
        uint32_t kind;
        const char* file;
        const char* pil;
        uint32_t status;
    } const cases[] = {
        {kGraphFileTiff, "graph.tif", "TIFF 1200 900 RGB\n", IDS_SAVING_GRAPH_TIFF},
        {kGraphFileTiffUncompressed, "plain.tif", "TIFF 1200 900 RGB\n", IDS_SAVING_GRAPH_TIFF},
        {kGraphFileTiffMonochrome, "mono.tif", "TIFF 1200 900 RGB\n", IDS_SAVING_GRAPH_MONOCHROME_TIFF},
        {kGraphFilePng, "graph.png", "PNG 1200 900 RGB\n", IDS_SAVING_GRAPH_PNG},
        {kGraphFileGif, "graph.gif", "GIF 1200 900 P\n", IDS_SAVING_WINDOW_PICTURE},
        {kGraphFileBmp, "graph.bmp", "BMP 1200 900 RGB\n", IDS_SAVING_GRAPH_BMP},
        {kGraphFileJpeg, "graph.jpg", "JPEG 1200 900 RGB\n", IDS_SAVING_GRAPH_JPEG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Export.statusTexts.clear();
        const std::string path = folder + "/" + c.file;
        ASSERT_TRUE(SaveAs(window, c.kind, path));
        EXPECT_EQ(PilDescription(path), c.pil);
        EXPECT_EQ(Export.filterIndex, c.kind) << "the kind is remembered";
        EXPECT_EQ(Export.statusTexts, (std::vector<uint32_t>{c.status, 0}));
    }
    // Every TIFF carries the export resolution; the compressed one is
    // compressed, the others are not.
    for (const char* file : {"graph.tif", "plain.tif", "mono.tif"}) {
        const std::string info = qvtest::CommandOutput("tiffinfo '" + folder + "/" + file + "' 2>&1");
        EXPECT_NE(info.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << file << info;
        EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << file << info;
        EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << file << info;
        const bool compressed = std::string(file) != "plain.tif";
        EXPECT_EQ(info.find("Compression Scheme: None") == std::string::npos, compressed) << file << info;
    }
    // The black and white kind is drawn without colour: no pixel has any.
    const std::string colours = qvtest::CommandOutput(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
        "print(sum(1 for r, g, b in im.getdata() if not (r == g == b)))\" '" + folder + "/mono.tif'");
    EXPECT_EQ(colours, "0\n");
    const std::string coloured = qvtest::CommandOutput(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
        "print(sum(1 for r, g, b in im.getdata() if not (r == g == b)) > 0)\" '" + folder + "/graph.tif'");
    EXPECT_EQ(coloured, "True\n") << "the colour kind has colour to lose";
    // Another resolution of the settings is written into the next file.
    Export.resolution = 600;
    ASSERT_TRUE(SaveAs(window, kGraphFileTiff, folder + "/fine.tif"));
    EXPECT_NE(qvtest::CommandOutput("tiffinfo '" + folder + "/fine.tif' 2>&1").find("Resolution: 600, 600"),
              std::string::npos);
}

// The save-as command hands the export options the window's graph size,
// shows the remembered kind (an index outside the list as TIFF) and writes
// nothing when the dialog is cancelled.
TEST_F(GraphExport, TheSaveDialogStartsFromTheRememberedKindAndCancelWritesNothing)
{
    HWND window = OpenGraph();
    const std::string folder = Folder("cancel");
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetGraphWindowClientSize(window, w, h));
    Export.filterIndex = 12;
    Export.fileChosen = false;
    Export.fileName = Wide(folder + "/graph.png");
    EXPECT_FALSE(SaveGraphAs(window, GetGraphWindowState(window)));
    EXPECT_EQ(Export.shownIndex, kGraphFileTiff);
    EXPECT_EQ(Export.referenceWidth, w);
    EXPECT_EQ(Export.referenceHeight, h);
    EXPECT_EQ(Export.filterIndex, 12u) << "nothing chosen, nothing remembered";
    EXPECT_TRUE(FolderNames(folder).empty());
    EXPECT_TRUE(Export.statusTexts.empty());
}

// Sizes the settings hold outside the range of the export options are held
// to it; the kinds are written at the size held.
TEST_F(GraphExport, ExportSizesOutsideTheirRangeAreHeldToIt)
{
    struct Case {
        int64_t width, height;
        int32_t heldWidth, heldHeight;
    } const cases[] = {
        {1200, 900, 1200, 900}, {0, 0, 80, 60},       {-5, 5000, 80, 1200},
        {79, 59, 80, 60},       {80, 60, 80, 60},     {int64_t(1) << 40, 1201, 1200, 1200},
    };
    for (const Case& c : cases) {
        Export.width = c.width;
        Export.height = c.height;
        int32_t w = 0, h = 0;
        GetExportSize(w, h);
        EXPECT_EQ(w, c.heldWidth) << c.width;
        EXPECT_EQ(h, c.heldHeight) << c.height;
    }
    HWND window = OpenGraph();
    const std::string path = Folder("held") + "/graph.png";
    Export.width = 20000;
    Export.height = 10;
    ASSERT_TRUE(SaveAs(window, kGraphFilePng, path));
    EXPECT_EQ(PilDescription(path), "PNG 1200 60 RGB\n");
}

// --- The metafiles -----------------------------------------------------------

// The placeable header of a 1,200 x 900 picture, byte for byte from the
// published layout: key D7 CD C6 9A, handle 0, bounds 0, 0, 1199, 899, 128
// units per inch, reserved 0, and the XOR of the ten words before it.
TEST(PlaceableHeader, IsTheTwentyTwoPublishedBytes)
{
    uint8_t header[kPlaceableHeaderBytes];
    BuildPlaceableHeader(1200, 900, header);
    const uint8_t expected[kPlaceableHeaderBytes] = {0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00,
                                                     0x00, 0x00, 0xAF, 0x04, 0x83, 0x03, 0x80, 0x00,
                                                     0x00, 0x00, 0x00, 0x00, 0xBD, 0x50};
    EXPECT_EQ(std::memcmp(header, expected, kPlaceableHeaderBytes), 0);
    // 800 x 600: bounds 31F, 257; checksum 5711 ^ 31F ^ 257 ^ 80.
    BuildPlaceableHeader(800, 600, header);
    EXPECT_EQ(header[10] | header[11] << 8, 799);
    EXPECT_EQ(header[12] | header[13] << 8, 599);
    EXPECT_EQ(header[20] | header[21] << 8, 0x5711 ^ 0x031F ^ 0x0257 ^ 0x0080);
}

// A Windows metafile with and without its placeable header: the same
// metafile behind the 22 bytes, which wmf2svg converts at the header's
// size; the temporary metafile is gone afterwards.
TEST_F(GraphExport, AWindowsMetafileWithItsPlaceableHeaderIsReadByWmf2svg)
{
    HWND window = OpenGraph();
    const std::string folder = Folder("wmf");
    WCHAR work[kPathCapacity + 1] = {};
    GetTempFolder(WideSpan(work));
    const std::vector<std::string> workBefore = FolderNames(qvtest::LinuxPath(work));
    Export.placeable = true;
    ASSERT_TRUE(SaveAs(window, kGraphFileWmf, folder + "/placeable.wmf"));
    Export.placeable = false;
    ASSERT_TRUE(SaveAs(window, kGraphFileWmf, folder + "/plain.wmf"));
    EXPECT_EQ(FolderNames(qvtest::LinuxPath(work)), workBefore) << "the temporary metafiles are gone";
    const std::string placeable = ReadWhole(folder + "/placeable.wmf");
    const std::string plain = ReadWhole(folder + "/plain.wmf");
    ASSERT_GT(placeable.size(), kPlaceableHeaderBytes);
    uint8_t header[kPlaceableHeaderBytes];
    BuildPlaceableHeader(1200, 900, header);
    EXPECT_EQ(placeable.substr(0, kPlaceableHeaderBytes),
              std::string(reinterpret_cast<const char*>(header), kPlaceableHeaderBytes));
    EXPECT_EQ(placeable.substr(kPlaceableHeaderBytes), plain) << "the metafile starts at byte 22";
    // The metafile's own header: nine words, version 0x300.
    ASSERT_GE(plain.size(), 18u);
    EXPECT_EQ(plain[2] | plain[3] << 8, 9);
    EXPECT_EQ((plain[4] & 0xFF) | (plain[5] & 0xFF) << 8, 0x300);
    for (const char* name : {"placeable", "plain"}) {
        const std::string svg = folder + "/" + name + ".svg";
        EXPECT_EQ(qvtest::CommandOutput("wmf2svg -o '" + svg + "' '" + folder + "/" + name + ".wmf' >/dev/null 2>&1; echo $?"),
                  "0\n")
            << name;
        const std::string text = ReadWhole(svg);
        EXPECT_NE(text.find("<svg"), std::string::npos) << name;
    }
    // Both convert to a picture of the graph's proportions.
    for (const char* name : {"placeable", "plain"}) {
        const std::string text = ReadWhole(folder + "/" + name + ".svg");
        const size_t at = text.find("<svg width=\"");
        ASSERT_NE(at, std::string::npos) << name;
        const double width = std::stod(text.substr(at + 12));
        const double height = std::stod(text.substr(text.find("height=\"", at) + 8));
        EXPECT_NEAR(width / height, 1200.0 / 900.0, 0.01) << name << ": " << text.substr(at, 40);
    }
}

// The enhanced metafile and the EMF+ recording, played by our own player
// at the export size, draw what the bitmap shows; the bitmap itself is
// held against the reference reviewed once by eye.
TEST_F(GraphExport, TheMetafilesPlayBackAsTheBitmapShowsTheGraph)
{
    HWND window = OpenGraph();
    const std::string folder = Folder("metafiles");
    ASSERT_TRUE(SaveAs(window, kGraphFilePng, folder + "/graph.png"));
    ASSERT_TRUE(SaveAs(window, kGraphFileEmf, folder + "/graph.emf"));
    ASSERT_TRUE(SaveAs(window, kGraphFileEmfPlus, folder + "/graph_plus.emf"));
    Canvas bitmap(1200, 900);
    Load(folder + "/graph.png", bitmap);
    EXPECT_EQ(graph_pictures::CompareWithReference(bitmap, "graph_export_picture.png"), 0);
    for (const char* name : {"graph.emf", "graph_plus.emf"}) {
        SCOPED_TRACE(name);
        Canvas played(1200, 900);
        ASSERT_TRUE(Play(folder + "/" + name, played));
        // The metafiles draw the title through GDI, whose glyphs sit a
        // little apart from those of GDI+.
        EXPECT_LT(graph_pictures::InkMismatch(bitmap, played, 3), 0.06);
        HENHMETAFILE emf = GetEnhMetaFileW(Wide(folder + "/" + name).c_str());
        ASSERT_NE(emf, nullptr);
        ENHMETAHEADER header{};
        ASSERT_GT(GetEnhMetaFileHeader(emf, sizeof header, &header), 0u);
        DeleteEnhMetaFile(emf);
        // The description the header points at: the text and two nulls.
        const std::string bytes = ReadWhole(folder + "/" + name);
        ASSERT_GE(bytes.size(), size_t(header.offDescription) + header.nDescription * 2);
        std::u16string description(header.nDescription, u'\0');
        std::memcpy(description.data(), bytes.data() + header.offDescription, header.nDescription * 2);
        EXPECT_EQ(description, std::u16string(u"Quorvel graph\0\0", 15));
    }
}

// The EMF and EMF+ files of the graph that LibreOffice was shown once:
// peers/graph_export.emf and peers/graph_export_emfplus.emf, which
// "soffice --headless --convert-to png" drew as peers/*.libreoffice.png
// (reviewed beside our bitmap: the same frame, ticks, labels, titles, fit
// line, markers and info box, on a Draw page of its own; the EMF's round
// markers come out as octagons there). They still play back with our
// player as the bitmap shows.
TEST_F(GraphExport, TheMetafilesLibreOfficeWasShownPlayAsTheBitmap)
{
    if (const char* write = std::getenv("QV_WRITE_REFERENCE"); write && *write) {
        HWND window = OpenGraph();
        const std::string peers = std::string(QV_TEST_DATA_DIR) + "/peers";
        ASSERT_TRUE(SaveAs(window, kGraphFileEmf, peers + "/graph_export.emf"));
        ASSERT_TRUE(SaveAs(window, kGraphFileEmfPlus, peers + "/graph_export_emfplus.emf"));
        GTEST_SKIP() << "fixtures written: show them to soffice --headless --convert-to png";
    }
    Canvas bitmap(1200, 900);
    Load(std::string(QV_TEST_DATA_DIR) + "/graph_export_picture.png", bitmap);
    for (const char* file : {"peers/graph_export.emf", "peers/graph_export_emfplus.emf"}) {
        Canvas played(1200, 900);
        ASSERT_TRUE(graph_pictures::PlayFixture(file, played)) << file;
        EXPECT_LT(graph_pictures::InkMismatch(bitmap, played, 3), 0.06) << file;
    }
}

// --- Failures ------------------------------------------------------------------

// A picture that cannot be written is never reported as saved: the user
// is told, and no part of a file stays under the name (a file that was
// there keeps its bytes). The folder is a plain file, which no rights get
// past, or the file layer fails a write.
TEST_F(GraphExport, AFailedSaveTellsAndLeavesNoPartOfAFile)
{
    HWND window = OpenGraph();
    const std::string folder = Folder("failures");
    const std::string notAFolder = qvtest::WriteFile(folder + "/plain", "a file");
    const uint32_t kinds[] = {kGraphFileEmf,  kGraphFileEmfPlus, kGraphFileWmf, kGraphFileTiff,
                              kGraphFileTiffMonochrome, kGraphFilePng, kGraphFileBmp, kGraphFileJpeg};
    for (uint32_t kind : kinds) {
        SCOPED_TRACE(kind);
        Messages().clear();
        AnswerMessageBox();
        EXPECT_FALSE(SaveAs(window, kind, notAFolder + "/graph"));
        EXPECT_EQ(Messages(), std::vector<std::u16string>{NotSaved()});
        EXPECT_EQ(ReadWhole(notAFolder), "a file");
        // A write that fails halfway: the earlier file keeps its bytes.
        const std::string earlier = qvtest::WriteFile(folder + "/earlier", "earlier picture");
        Messages().clear();
        AnswerMessageBox();
        QvFailFileCall(QV_FAULT_WRITEFILE, 1);
        EXPECT_FALSE(SaveAs(window, kind, earlier));
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        EXPECT_EQ(Messages(), std::vector<std::u16string>{NotSaved()});
        EXPECT_EQ(ReadWhole(earlier), "earlier picture");
        EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"earlier", "plain"})) << "nothing else stays";
    }
    // Where the folder's rights forbid writing, the same.
    const std::string locked = folder + "/locked";
    mkdir(locked.c_str(), 0555);
    if (access(locked.c_str(), W_OK) != 0) {
        Messages().clear();
        AnswerMessageBox();
        EXPECT_FALSE(SaveAs(window, kGraphFilePng, locked + "/graph.png"));
        EXPECT_EQ(Messages(), std::vector<std::u16string>{NotSaved()});
        EXPECT_TRUE(FolderNames(locked).empty());
    }
    chmod(locked.c_str(), 0755);
}

// The Windows metafile is copied from its temporary file behind the
// header: a copy that falls short leaves no target and the temporary goes
// in every case.
TEST_F(GraphExport, AShortMetafileCopyLeavesNoTargetAndNoTemporaryFile)
{
    HWND window = OpenGraph();
    const std::string folder = Folder("short");
    WCHAR work[kPathCapacity + 1] = {};
    GetTempFolder(WideSpan(work));
    const std::vector<std::string> workBefore = FolderNames(qvtest::LinuxPath(work));
    Export.placeable = true;
    // Each write of the save in turn, until the save makes fewer.
    for (UINT nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        const std::string target = folder + "/graph.wmf";
        QvFailFileCall(QV_FAULT_WRITEFILE, nth);
        Messages().clear();
        AnswerMessageBox();
        const bool saved = SaveAs(window, kGraphFileWmf, target);
        const UINT left = QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        if (left != 0) {
            // The fault did not strike: the save is whole, and the answer
            // waits unused.
            EXPECT_TRUE(saved);
            QvClearDialogAnswers();
            break;
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(Messages(), std::vector<std::u16string>{NotSaved()});
        EXPECT_TRUE(FolderNames(folder).empty());
        EXPECT_EQ(FolderNames(qvtest::LinuxPath(work)), workBefore);
        ASSERT_LT(nth, 200u);
    }
}

// --- Word, the slide and the clipboard -------------------------------------------

// The picture goes into a new Word document 600 pixels wide and in the
// export's proportion; adding to it puts a second one in. The temporary
// PNG is gone afterwards. A document that cannot be made, or one that is
// no Word document to add to, is told with the Word messages.
TEST_F(GraphExport, AWordDocumentGetsAPictureSixHundredPixelsWide)
{
    HWND window = OpenGraph();
    GraphWindowState* state = GetGraphWindowState(window);
    const std::string folder = Folder("word");
    const std::string document = folder + "/graphs.docx";
    Export.wordDocument = Wide(document);
    ASSERT_TRUE(SaveGraphToWord(window, state));
    Export.wordAppend = true;
    Export.width = 800;
    Export.height = 800;
    ASSERT_TRUE(SaveGraphToWord(window, state));
    const std::string listing = qvtest::CommandOutput("unzip -Z1 '" + document + "' 'word/media/*'");
    std::istringstream lines(listing);
    std::vector<std::string> pictures;
    for (std::string line; std::getline(lines, line);) pictures.push_back(line);
    ASSERT_EQ(pictures.size(), 2u) << listing;
    std::vector<std::string> sizes;
    for (const std::string& picture : pictures) {
        const std::string copy = folder + "/" + std::filesystem::path(picture).filename().string();
        qvtest::CommandOutput("unzip -p '" + document + "' '" + picture + "' > '" + copy + "'");
        sizes.push_back(PilDescription(copy));
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::string>{"PNG 600 450 RGB\n", "PNG 600 600 RGB\n"}));
    WCHAR work[kPathCapacity + 1] = {};
    GetTempFolder(WideSpan(work));
    for (const std::string& name : FolderNames(qvtest::LinuxPath(work)))
        EXPECT_EQ(name.rfind("image", 0), std::string::npos) << name << " stayed";
    // Failures: no folder for a new document; a file that is no document.
    Export.wordAppend = false;
    Export.wordDocument = Wide(folder + "/missing/graphs.docx");
    Messages().clear();
    AnswerMessageBox();
    EXPECT_FALSE(SaveGraphToWord(window, state));
    Export.wordAppend = true;
    Export.wordDocument = Wide(qvtest::WriteFile(folder + "/notes.docx", "not a document"));
    AnswerMessageBox();
    EXPECT_FALSE(SaveGraphToWord(window, state));
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{qvtest::UiText(IDS_WORD_DOCUMENT_NOT_CREATED),
                                                       qvtest::UiText(IDS_WORD_PAGE_NOT_ADDED)}));
    EXPECT_EQ(ReadWhole(folder + "/notes.docx"), "not a document");
    // A cancelled dialog writes nothing.
    Export.wordChosen = false;
    EXPECT_FALSE(SaveGraphToWord(window, state));
}

// The slide service is handed the graph as an enhanced metafile and a JPEG
// thumbnail 192 pixels high in the export's proportion; both are gone
// afterwards. A slide the service did not make is told.
TEST_F(GraphExport, TheSlideServiceGetsTheMetafileAndAThumbnail)
{
    HWND window = OpenGraph();
    const std::string folder = Folder("slide");
    Export.width = 800;
    Export.height = 600;
    ASSERT_TRUE(SaveAs(window, kGraphFileSlide, folder + "/graph.pptx"));
    EXPECT_EQ(Export.slideCalls, 1);
    EXPECT_FALSE(Exists(qvtest::LinuxPath(Export.slidePicturePath))) << "the work files are gone";
    const std::string thumbnail = qvtest::WriteFile(folder + "/thumbnail", Export.slideThumbnail);
    EXPECT_EQ(PilDescription(thumbnail), "JPEG 256 192 RGB\n");
    ASSERT_GT(Export.slidePicture.size(), 88u);
    EXPECT_EQ(Export.slidePicture.substr(40, 4), " EMF") << "an enhanced metafile";
    HENHMETAFILE emf =
        SetEnhMetaFileBits(static_cast<UINT>(Export.slidePicture.size()),
                           reinterpret_cast<const BYTE*>(Export.slidePicture.data()));
    ASSERT_NE(emf, nullptr);
    Canvas played(800, 600);
    const RECT all{0, 0, 800, 600};
    EXPECT_TRUE(PlayEnhMetaFile(played.dc, emf, &all));
    DeleteEnhMetaFile(emf);
    Export.slideMade = false;
    AnswerMessageBox();
    EXPECT_FALSE(SaveAs(window, kGraphFileSlide, folder + "/failed.pptx"));
    EXPECT_EQ(Messages(), std::vector<std::u16string>{NotSaved()});
}

// The size of a copied picture by the clipboard setting and the installed
// Office; saving always takes the window's graph size.
TEST_F(GraphExport, ThePictureSizeOfACopyFollowsTheSettingAndTheOffice)
{
    HWND window = OpenGraph(420, 340);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetGraphWindowClientSize(window, w, h));
    struct Case {
        bool clipboard;
        uint32_t rule;
        int32_t office;
        int32_t width, height;
    } const cases[] = {
        {false, 0, 0, w, h},     {true, 0, 0, 800, 600},  {true, 0, 11, 800, 600}, {true, 0, 12, 600, 450},
        {true, 1, 12, 450, 600}, {true, 1, 0, 600, 800},  {true, 2, 12, w, h},     {false, 1, 12, w, h},
    };
    for (const Case& c : cases) {
        Export.clipboardRule = c.rule;
        Export.office = c.office;
        int32_t width = 0, height = 0;
        GetExportPictureSize(c.clipboard, window, GetGraphWindowState(window), width, height);
        EXPECT_EQ(width, c.width) << c.clipboard << " " << c.rule << " " << c.office;
        EXPECT_EQ(height, c.height) << c.clipboard << " " << c.rule << " " << c.office;
    }
}

// A copy puts an enhanced metafile and a bitmap of the picture size on the
// clipboard, in place of what was there.
TEST_F(GraphExport, ACopyPutsAMetafileAndABitmapOfThePictureSize)
{
    HWND window = OpenGraph();
    struct Case {
        uint32_t rule;
        int32_t office;
        int32_t width, height;
    } const cases[] = {{0, 0, 800, 600}, {1, 12, 450, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(OpenClipboard(frame_));
        EmptyClipboard();
        HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 4);
        std::memcpy(GlobalLock(text), u"x", 4);
        GlobalUnlock(text);
        SetClipboardData(CF_UNICODETEXT, text);
        CloseClipboard();
        Export.clipboardRule = c.rule;
        Export.office = c.office;
        SendMessageW(window, WM_COPY, 0, 0);
        ASSERT_TRUE(OpenClipboard(frame_));
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT)) << "the clipboard was emptied";
        HENHMETAFILE emf = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
        HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
        ASSERT_NE(emf, nullptr);
        ASSERT_NE(bitmap, nullptr);
        BITMAP b{};
        GetObjectW(bitmap, sizeof b, &b);
        EXPECT_EQ(b.bmWidth, c.width);
        EXPECT_EQ(b.bmHeight, c.height);
        ENHMETAHEADER header{};
        GetEnhMetaFileHeader(emf, sizeof header, &header);
        // Its frame is the picture's size in the screen's millimetres.
        EXPECT_EQ(MetafileFramePixels(header).cx, c.width);
        EXPECT_EQ(MetafileFramePixels(header).cy, c.height);
        // Played at its size it shows what the bitmap shows.
        Canvas played(c.width, c.height), copied(c.width, c.height);
        const RECT all{0, 0, c.width, c.height};
        EXPECT_TRUE(PlayEnhMetaFile(played.dc, emf, &all));
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(source, bitmap);
        BitBlt(copied.dc, 0, 0, c.width, c.height, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
        CloseClipboard();
        // The metafile draws its texts through GDI, a little apart.
        EXPECT_LT(graph_pictures::InkMismatch(copied, played, 3), 0.06);
    }
}

} // namespace
