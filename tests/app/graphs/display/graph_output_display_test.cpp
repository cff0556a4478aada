// The graph's copy and its pop-up box on a real X server (run under Xvfb):
// the copy is offered to the desktop's other programs, whose clipboard
// (xclip) lists an enhanced metafile and a picture and hands over both at
// the copy's size; the box over the graph is pictured with ImageMagick's
// import for a look by eye (QV_SCREENSHOT_DIR, else the test's folder).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/document_windows.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/graph_export.h"
#include "app/graphs/graph_fonts.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/popup_text.h"
#include "common/test_folder.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/gdiplus.h"
#include "platform/host.h"
#include "platform/metafile.h"
#include "platform/user.h"
#include "tests/app/graphs/graph_test_frame.h"
#include "tests/app/graphs/metafile_frame.h"
#include "tests/app/graphs/scatter_test_graph.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

namespace {

// Handles messages for the whole time given, since the condition never becomes true.
void Pump(int ms) { qvtest::PumpUntil([] { return false; }, ms); }

// Sets up a graph frame of a known size with default formatting, and export services with fixed
// answers.
class GraphOutputOnDisplay : public testing::Test {
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }

    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token_, &input, nullptr);
        GraphWindowServices windows =
            qvtest::OpenGraphTestFrame({u"STATIC", u"Quorvel graph output display test", true, 640, 520, 0, 0});
        SetGraphWindowServices(windows);
        // No Office is installed here: a copy is 800 x 600.
        GraphExportServices exports{};
        // Both answers are fixed so that the size of a copy does not depend on the machine. The
        // copy test counts on the resulting 800 x 600 in both formats.
        exports.GetOfficeVersion = [] { return 0; };
        exports.GetClipboardPictureSize = [] { return uint32_t{0}; };
        SetGraphExportServices(exports);
        InitGraphWindowModule();
        ResetGraphFormattingDefaults();
        ResetGraphRecordDefaults();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when no frame was opened and GDI+ was not
        // started.
        if (!started_) return;
        qvtest::CloseGraphTestFrame();
        SetGraphWindowServices({});
        SetGraphExportServices({});
        GdiplusShutdown(token_);
    }
    static bool started_;
    ULONG_PTR token_ = 0;
};

bool GraphOutputOnDisplay::started_ = false;

TEST_F(GraphOutputOnDisplay, ACopyIsOfferedToTheDesktopAsAMetafileAndAPicture)
{
    HWND graph = OpenScatterTestGraph();
    ASSERT_NE(graph, nullptr);
    Pump(200);
    // The window puts its copy on the clipboard; what follows looks at it only through xclip, as
    // another program would.
    SendMessageW(graph, WM_COPY, 0, 0);
    Pump(200);
    const std::string targets = qvtest::DesktopProgramOutput({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
    // The line end is part of the search, so a longer target name that merely begins with the
    // wanted one does not count as a match.
    for (const char* target : {"image/emf", "image/x-emf", "image/png"})
        EXPECT_NE(targets.find(std::string(target) + "\n"), std::string::npos) << target << " in\n" << targets;

    const std::string png = qvtest::DesktopProgramOutput({"xclip", "-o", "-selection", "clipboard", "-t", "image/png"});
    // A PNG file opens with an 8-byte signature, so a real picture must be longer. Its bytes 1 to
    // 3 spell PNG, after a first byte that is not text.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const std::string kept = qvtest::KeptPicturePath("graph_copy_from_desktop.png");
    // The bitmap loader takes a path, so the bytes go to disk first. The file stays behind as the
    // kept picture.
    FILE* file = fopen(kept.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(png.data(), 1, png.size(), file);
    fclose(file);
    HBITMAP picture = QvLoadBitmapFile(std::u16string(kept.begin(), kept.end()).c_str());
    ASSERT_NE(picture, nullptr);
    BITMAP b{};
    // The size is read from the decoded bitmap, which shows that the data is a whole picture and
    // not just a good signature.
    GetObjectW(picture, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, 800);
    EXPECT_EQ(b.bmHeight, 600);
    DeleteObject(picture);

    const std::string emf = qvtest::DesktopProgramOutput({"xclip", "-o", "-selection", "clipboard", "-t", "image/emf"});
    // Builds a metafile from the raw bytes; a null handle means they were not a valid enhanced
    // metafile, and the message then gives their count.
    HENHMETAFILE metafile =
        SetEnhMetaFileBits(static_cast<UINT>(emf.size()), reinterpret_cast<const BYTE*>(emf.data()));
    ASSERT_NE(metafile, nullptr) << emf.size() << " bytes";
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(metafile, sizeof header, &header);
    // A metafile has no pixel size of its own as a bitmap has, so the frame in its header is
    // converted to pixels for the comparison.
    EXPECT_EQ(MetafileFramePixels(header).cx, 800);
    EXPECT_EQ(MetafileFramePixels(header).cy, 600);
    DeleteEnhMetaFile(metafile);
}

TEST_F(GraphOutputOnDisplay, ThePopupBoxStandsOverTheGraph)
{
    HWND graph = OpenScatterTestGraph();
    ASSERT_NE(graph, nullptr);
    SendMessageW(qvtest::GraphTestClient(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(graph), 0);
    Pump(300);
    RECT client{};
    GetClientRect(graph, &client);
    // The point lies 20 pixels from the right edge, too near for a box of this text to fit on its
    // right. The \r characters part the text into three lines.
    HWND popup = CreatePopupTextWindow(graph, client.right - 20, client.bottom / 3,
                                       WideView(u"Case 12\rX: 4.25\rY: 6.50"));
    ASSERT_NE(popup, nullptr);
    // The requests are sent, the resulting paints handled, and the drawing they caused sent in
    // turn, so that the picture shows the finished box.
    QvHostFlush();
    Pump(300);
    QvHostFlush();
    RECT box{};
    GetWindowRect(popup, &box);
    POINT origin{0, 0};
    // GetWindowRect gives screen coordinates and GetClientRect client ones. The graph's origin is
    // mapped to the screen so that the right edges can be compared.
    ClientToScreen(graph, &origin);
    EXPECT_LE(box.right, origin.x + client.right) << "near the right edge it ends at the point";
    qvtest::ImportClientArea(graph, qvtest::KeptPicturePath("graph_popup_on_display.png"));
    DestroyPopupTextWindow(popup);
}

} // namespace
