// Graph objects on the desktop's clipboard (run under Xvfb): objects copied
// in a graph window are offered to other programs as the target "Quorvel
// Graph Objects", which xclip lists and reads back as the block with no
// address in it; a block another program offers under that name is pasted
// into a graph window.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/document_windows.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_objects_stream.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_window.h"
#include "common/test_folder.h"
#include "platform/clipboard.h"
#include "platform/gdiplus.h"
#include "platform/host.h"
#include "platform/user.h"
#include "tests/app/graphs/graph_test_frame.h"
#include "tests/app/graphs/test_graph_procedure.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

// Handed to posix_spawnp so that the child inherits this environment, including DISPLAY, through
// which xclip finds the X server.
extern char** environ;

namespace {

// A program left running beside the test. A pid of -1 means it was not started; out is the read
// end of its standard output, which the holder must close.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

// Starts a program and returns without waiting for it, unlike RunClient. The caller has to end the
// process, reap it and close the pipe.
Child Start(const std::vector<std::string>& argv)
{
    int outPipe[2];
    if (pipe(outPipe) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    // The child has no use for the read end; its output goes through descriptor 1, joined to the
    // write end above.
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    std::vector<char*> args;
    // posix_spawnp wants non-const pointers. They point into the strings of argv, which outlive
    // the call, and the list must end with a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Child child;
    if (posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its write end; otherwise a reader of the pipe would never see the end of
    // the output, even after the child exits.
    close(outPipe[1]);
    child.out = outPipe[0];
    fcntl(child.out, F_SETFL, O_NONBLOCK);
    return child;
}

// Runs a desktop program to its end while this process answers the display
// (xclip asks it for the clipboard); its output.
std::string RunClient(const std::vector<std::string>& argv)
{
    const qvtest::DesktopRun run = qvtest::RunDesktopProgram(argv);
    EXPECT_TRUE(run.started) << argv[0];
    return run.output;
}

// Opens a graph frame for each test, registers the objects' clipboard format and empties the
// desktop clipboard, so that a paste cannot succeed with leftovers.
class GraphObjectsOnTheDesktop : public testing::Test {
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token_, &input, nullptr);
        GraphWindowServices s =
            qvtest::OpenGraphTestFrame({u"STATIC", u"Graph objects on the desktop", true, 640, 520, 620, 480});
        SetGraphWindowServices(s);
        InitGraphWindowModule();
        ResetGraphFormattingDefaults();
        ResetGraphRecordDefaults();
        RegisterGraphObjectsClipboardFormat();
        // Nothing of an earlier test on the clipboard.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    void TearDown() override
    {
        if (!started_) return;
        qvtest::CloseGraphTestFrame();
        SetGraphWindowServices({});
        GdiplusShutdown(token_);
    }
    static HWND Open()
    {
        TestGraphParameters* parameters = nullptr;
        HWND window = OpenTestGraph(parameters);
        qvtest::PumpUntil([] { return false; }, 200);
        return window;
    }
    static std::vector<const GraphObject*> ObjectsOf(HWND window)
    {
        std::vector<const GraphObject*> all;
        // The live objects form one list across windows, so they are picked by owner. List order
        // is kept, and the paste test relies on it to find the ellipse before the bracket.
        for (const GraphObject* o = LiveGraphObjects(); o; o = o->next)
            if (o->owner == window) all.push_back(o);
        return all;
    }
    static bool started_;
    ULONG_PTR token_ = 0;
};
bool GraphObjectsOnTheDesktop::started_ = false;

TEST_F(GraphObjectsOnTheDesktop, CopiedObjectsAreATargetOfTheirOwnThatXclipReads)
{
    HWND window = Open();
    GraphWindowState* s = GetGraphWindowState(window);
    // Two objects of different kinds, so that the block must hold more than one record and the
    // mark on the last one can be told apart.
    ASSERT_NE(CreateGraphObject(window, s->undo, *s->graph, s->view, kObjectRectangle, 100, 80, 200, 150), nullptr);
    ASSERT_NE(CreateGraphObject(window, s->undo, *s->graph, s->view, kObjectLine, 120, 200, 300, 120), nullptr);
    SetGraphObjectsSelected(window, nullptr, true);
    SendMessageW(window, WM_COPY, 0, 0);
    QvHostFlush();
    const std::string targets = RunClient({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_NE(targets.find("Quorvel Graph Objects\n"), std::string::npos) << targets;
    const std::string block = RunClient({"xclip", "-o", "-selection", "clipboard", "-t", "Quorvel Graph Objects"});
    // The block is the bare records, one after another, with no header or trailer.
    ASSERT_EQ(block.size(), 2 * kGraphObjectRecordBytes);
    for (size_t r = 0; r < 2; ++r) {
        // The link and owner fields, up to the end of the 8-byte owner, must read as zero: they
        // hold addresses and handles that mean nothing in another process.
        for (uint32_t i = kObjectNextOffset; i < kObjectOwnerOffset + 8; ++i)
            ASSERT_EQ(block[r * kGraphObjectRecordBytes + i], 0) << "record " << r << " byte " << i;
        // Inside a block the selected byte marks the last record, so the two records carry 0 and
        // then 1.
        EXPECT_EQ(block[r * kGraphObjectRecordBytes + kObjectSelectedOffset], r == 1 ? 1 : 0);
    }
}

TEST_F(GraphObjectsOnTheDesktop, ABlockAnotherProgramOffersIsPasted)
{
    HWND window = Open();
    // Two records: an ellipse, and a bracket marked last.
    std::string block(2 * kGraphObjectRecordBytes, '\0');
    // The four doubles of a record's points, 32 bytes copied to its very start.
    const double points[2][4] = {{0.1, 0.9, 0.4, 0.6}, {0.5, 0.5, 0.9, 0.4}};
    for (int r = 0; r < 2; ++r) {
        char* record = block.data() + r * kGraphObjectRecordBytes;
        std::memcpy(record, points[r], sizeof points[r]);
        // Byte 1294 carries the object's kind, which the checks after the paste read back.
        record[1294] = r == 0 ? kObjectEllipse : kObjectBracket;
        record[kObjectSelectedOffset] = r == 1 ? 1 : 0;
        // Whatever another program leaves in the link and owner fields is
        // not taken.
        std::memset(record + kObjectNextOffset, 0x5A, 24);
    }
    const std::string file = qvtest::ConfigFolder() + "/offered-objects";
    qvtest::WriteFile(file, block);
    // With -quiet xclip stays in the foreground instead of forking, so the pid returned is the
    // process that owns the clipboard and can be ended below. It reads the block from the file.
    Child owner = Start({"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", "Quorvel Graph Objects", file});
    ASSERT_GT(owner.pid, 0);
    bool pasted = false;
    // There is no telling when xclip has taken the clipboard, so the paste is repeated until it
    // brings objects. It stops as soon as there are two, which keeps the block from being pasted
    // twice.
    qvtest::PumpUntil([&] {
        SendMessageW(window, WM_PASTE, 0, 0);
        pasted = ObjectsOf(window).size() == 2;
        return pasted;
    });
    ASSERT_TRUE(pasted);
    const std::vector<const GraphObject*> objects = ObjectsOf(window);
    EXPECT_EQ(objects[0]->kind, kObjectEllipse);
    EXPECT_EQ(objects[1]->kind, kObjectBracket);
    // The owner is the receiving window and not the 0x5A filler. Both objects are selected,
    // although the first record's byte was 0: after a paste the field means selection again, not
    // the last record.
    for (const GraphObject* o : objects) {
        EXPECT_EQ(o->owner, window);
        EXPECT_EQ(o->selected, 1);
    }
    // xclip would go on offering the block until it is ended; waitpid then reaps it so that no
    // zombie process remains.
    kill(owner.pid, SIGTERM);
    waitpid(owner.pid, nullptr, 0);
    close(owner.out);
}

} // namespace
