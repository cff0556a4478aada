// The update check in a started program against a loopback HTTPS server
// with a test certificate authority (tests/platform/net/data/
// http_server.py, python3 and openssl): when a check is due, what each
// answer of the source gives, the what's-new dialog and what it writes, and
// sources that must never be asked.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/base/date_time.h"
#include "app/base/environment.h"
#include "app/base/program_version.h"
#include "app/base/settings_key.h"
#include "app/shell/context_help.h"
#include "app/shell/options_dialog.h"
#include "app/shell/update_check.h"
#include "common/test_folder.h"
#include "lang/shell_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "tests/app/shell/shell_fixture.h"

// POSIX leaves declaring this to the program; Start passes it on so that python3 runs with the
// same variables as the test process.
extern char** environ;

namespace {

// Each byte becomes one code unit, which is right for ASCII such as the URLs built here, but would
// garble UTF-8 text.
std::u16string W(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The server process; it ends when its standard input closes.
struct LoopbackServer {
    // Stop signals only a positive value: kill with 0 would reach the test's own process group.
    pid_t pid = 0;
    // The write end of the server's standard input. Holding it open keeps the server alive, and if
    // the test process dies the kernel closes it.
    int input = -1;
    // Ports read from the server's first line of output; 0 means not known, and Start fails unless
    // all three are above 0.
    int http = 0, https = 0, rogue = 0;
    std::string authority;

    // Spawns python3 with the script and a work folder, then blocks until the server has printed
    // one line or closed its output. The ports are thus known before a test builds its first URL.
    bool Start()
    {
        const std::string folder = qvtest::ConfigFolder() + "/server";
        mkdir(folder.c_str(), 0700);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child gets its ends of the two pipes as descriptors 0 and 1 and drops the parent's
        // ends. If it kept in[1], its own copy would hold the pipe open and it would not see the
        // end of input when the parent closes.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The argument vector takes pointers to writable characters, so the script and the folder
        // are put into local strings that live until the spawn has returned.
        std::string script = QV_HTTP_SERVER_SCRIPT;
        std::string where = folder;
        std::vector<char*> args{const_cast<char*>("python3"), script.data(), where.data(), nullptr};
        const int rc = posix_spawnp(&pid, "python3", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent lets go of the child's ends. With out[1] still open here, the read loop below
        // would hang if the server died before printing its line.
        close(in[0]);
        close(out[1]);
        input = in[1];
        if (rc != 0) return false;
        std::string line;
        // Reading byte by byte stops right at the newline. A server that ends early gives a short
        // or empty line, so a port stays 0 and Start returns false.
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        std::istringstream words(line);
        std::string word;
        // The line holds four pairs of label and value, and the labels are skipped without being
        // checked. For example "http 8001 https 8002 rogue 8003 ca /x/ca.pem" sets the ports to
        // 8001, 8002 and 8003 and authority to /x/ca.pem.
        words >> word >> http >> word >> https >> word >> rogue >> word >> authority;
        return http > 0 && https > 0 && rogue > 0;
    }
    // Closing the input already asks the server to end, and SIGTERM covers one that is busy.
    // waitpid then collects it, so no zombie is left.
    void Stop()
    {
        if (input >= 0) close(input);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A loopback port that listens and never answers: it tells whether anyone
// tried to connect.
struct SilentListener {
    int socket_ = -1;
    int port = 0;
    SilentListener()
    {
        // The address is zeroed, so bind sees port 0 and the kernel picks a free one; getsockname
        // reads back which. Tests running side by side therefore don't compete for a fixed port.
        socket_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(socket_, 4);
        socklen_t size = sizeof address;
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~SilentListener() { close(socket_); }
    // The kernel completes connections to a listening socket without accept, and a waiting one
    // makes the socket readable. The zero timeout means this looks once and doesn't wait, so call
    // it after the check has returned.
    bool Asked() const
    {
        pollfd wait{socket_, POLLIN, 0};
        return poll(&wait, 1, 0) > 0;
    }
};

struct Launches {
    std::vector<std::string> addresses;
};

// The context is the Launches given to QvSetLaunchRecorder. The address is taken from the last
// argument, whichever program would have been started, and TRUE reports the start as successful.
BOOL Record(void* context, int argc, const char* const* argv)
{
    auto* launches = static_cast<Launches*>(context);
    if (argc > 0) launches->addresses.emplace_back(argv[argc - 1]);
    return TRUE;
}

class UpdateCheck : public qvtest::StartedProgram {
protected:
    // Static because one server process answers the whole suite; starting python3 and making
    // certificates for every test would be slow.
    static LoopbackServer server_;
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(server_.Start()) << "the loopback server did not start (python3, openssl)";
        // Set after Start, since the server's line is what tells the authority's file.
        setenv("QV_CA_FILE", server_.authority.c_str(), 1);
        // A proxy named in the tester's environment could take the loopback requests elsewhere, so
        // the variables are removed for the whole process.
        for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(proxy);
    }
    static void TearDownTestSuite() { server_.Stop(); }
    void SetUp() override
    {
        StartedProgram::SetUp();
        QvSetLaunchRecorder(Record, &launches_);
        ASSERT_TRUE(OpenUserSettingsKey(true));
        // A global that TheIniSwitchStopsEveryCheck turns off, so each test sets it again.
        AutoUpdateAllowed = true;
    }
    void TearDown() override
    {
        // The recorder holds a pointer to launches_, so it is taken out before the fixture and
        // that member are destroyed.
        QvSetLaunchRecorder(nullptr, nullptr);
        StartedProgram::TearDown();
    }
    // Port 0 stands for the server's regular HTTPS port; the case of the unknown authority passes
    // the rogue port instead.
    static std::string Secure(const std::string& path, int port = 0)
    {
        return "https://127.0.0.1:" + std::to_string(port ? port : server_.https) + path;
    }
    // The number travels in the query and comes back as the body, so Answering(1234) makes the
    // source answer "1234".
    static std::string Answering(int64_t version) { return Secure("/text?t=" + std::to_string(version)); }
    static void UseSource(const std::string& url) { WriteSettingString(WideView(kUpdateSourceSetting), WideView(W(url))); }
    // The boxes and dialogs one check showed: the box is answered with OK,
    // the what's-new dialog not at all unless the test registered one.
    struct Outcome {
        bool result = true;
        std::vector<std::u16string> boxes;
        // Ids of dialogs that opened with no registered answer. This is how a test sees that the
        // what's-new dialog was offered without having to script it.
        std::vector<UINT> unanswered;
    };
    // Runs one check from a clean record and gathers what it showed. Set expectBox when a message
    // box should come up, so that an answer is waiting for it. Interactive checks get the main
    // window as parent, start-up checks none.
    Outcome Check(bool interactive, bool expectBox)
    {
        qvtest::SeenBoxes().clear();
        if (expectBox) qvtest::AnswerBox(IDOK);
        Outcome outcome;
        outcome.result = RunAutomaticUpdateCheck(interactive ? MainWindow : nullptr, interactive);
        outcome.boxes = qvtest::SeenBoxes();
        UINT ids[8] = {};
        // The count is capped at the array's 8 entries before it serves as a length.
        const UINT count = QvTakeFailedDialogs(ids, 8);
        outcome.unanswered.assign(ids, ids + (count < 8 ? count : 8));
        // An answer registered but not used would otherwise be taken by a box of the next check.
        QvClearDialogAnswers();
        return outcome;
    }
    Launches launches_;
};
LoopbackServer UpdateCheck::server_;

TEST(VersionAnswer, OnlyOneDecimalIntegerWithWhiteSpaceIsAVersion)
{
    // The limit is 32 bits unsigned: 4294967295 is read and 4294967296, one more, is refused.
    // White space may surround the digits but not split them, and signs, hexadecimal and fractions
    // are refused.
    const struct {
        const char* answer;
        bool read;
        int64_t version;
    } cases[] = {
        {"1234", true, 1234},         {" 1234\r\n", true, 1234}, {"\t7\n", true, 7},
        {"4294967295", true, 4294967295LL}, {"4294967296", false, 0}, {"99999999999999999999", false, 0},
        {"", false, 0},               {"  \n", false, 0},        {"abc", false, 0},
        {"12a", false, 0},            {"12 13", false, 0},       {"+12", false, 0},
        {"-12", false, 0},            {"0x1F", false, 0},        {"1.5", false, 0},
    };
    for (const auto& c : cases) {
        // No case expects -1, so a parser that reports success without storing a version is caught
        // below.
        int64_t version = -1;
        EXPECT_EQ(ParseVersionAnswer(c.answer, static_cast<uint32_t>(std::char_traits<char>::length(c.answer)),
                                     version),
                  c.read)
            << '"' << c.answer << '"';
        if (c.read) { EXPECT_EQ(version, c.version) << c.answer; }
    }
    // A zero byte inside is no white space.
    int64_t version = 0;
    // The length 3 takes in the zero byte, so a parser that stopped at it as at a terminator would
    // wrongly read 12.
    EXPECT_FALSE(ParseVersionAnswer("12\0", 3, version));
}

TEST_F(UpdateCheck, AStartUpCheckRunsOnlyWhenDue)
{
    const int32_t today = GetTodaySerial();
    // With a source one version ahead, each check that really asks leaves a trace: the unanswered
    // what's-new dialog.
    UseSource(Answering(ProgramVersionNumber + 1));
    struct Case {
        const char* what;
        bool setAuto;
        bool autoOn;
        int32_t lastDate;
        int32_t days;
        bool asked;
    };
    // A check is due once the days since the last one reach the interval: 3 of 3 is due, 0 of 3 is
    // not, and 0 of 0 is due again on the same day. With AutoUpdate off even a date of 0 makes
    // none due.
    const Case cases[] = {
        {"never checked, no AutoUpdate value", false, false, 0, 3, true},
        {"checked today, every 3 days", true, true, today, 3, false},
        {"checked 3 days ago, every 3 days", true, true, today - 3, 3, true},
        {"checked today, every start", true, true, today, 0, true},
        {"turned off", true, false, 0, 0, false},
    };
    // The order counts, because AutoUpdate stays in the settings once a later case has written it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case runs before anything wrote "AutoUpdate".
        if (c.setAuto) WriteSettingBool(WideView(u"AutoUpdate"), c.autoOn);
        WriteSettingInt(WideView(u"UpdateDate"), c.lastDate);
        WriteSettingInt(WideView(u"AutoUpdateDays"), c.days);
        const Outcome outcome = Check(false, false);
        EXPECT_FALSE(outcome.result) << "the start-up always goes on";
        EXPECT_TRUE(outcome.boxes.empty()) << "silent at start-up";
        EXPECT_EQ(outcome.unanswered == std::vector<UINT>{IDD_WHATS_NEW}, c.asked) << "the newer version offered";
        // A check that asked stamps today's date even though the dialog got no answer; one that
        // was skipped leaves the date as it was.
        EXPECT_EQ(ReadSettingInt(WideView(u"UpdateDate"), -1), c.asked ? today : c.lastDate);
    }
    // Check now asks whatever the date.
    WriteSettingBool(WideView(u"AutoUpdate"), true);
    WriteSettingInt(WideView(u"UpdateDate"), today);
    WriteSettingInt(WideView(u"AutoUpdateDays"), 3);
    // The same date and interval held back the start-up check in the second case above.
    EXPECT_EQ(Check(true, false).unanswered, std::vector<UINT>{IDD_WHATS_NEW});
}

TEST_F(UpdateCheck, TheIniSwitchStopsEveryCheck)
{
    SilentListener listener;
    UseSource("https://127.0.0.1:" + std::to_string(listener.port) + "/");
    // A marker that differs from today's date, so a stamp written by either check would show.
    WriteSettingInt(WideView(u"UpdateDate"), 5);
    AutoUpdateAllowed = false;
    for (bool interactive : {false, true}) {
        const Outcome outcome = Check(interactive, false);
        EXPECT_TRUE(outcome.boxes.empty());
        EXPECT_TRUE(outcome.unanswered.empty());
    }
    // A connection stays queued, so one look after the loop covers both the silent and the
    // interactive check.
    EXPECT_FALSE(listener.Asked()) << "no connection";
    EXPECT_EQ(ReadSettingInt(WideView(u"UpdateDate"), -1), 5);
}

TEST_F(UpdateCheck, EachAnswerThatIsNoNewerVersionIsTold)
{
    // The refused servers would give 99999999, a well-formed number. Had it been accepted, the
    // outcome would be the newest-version box or the dialog, not the unreachable box. In the
    // redirect, %3F and %3D keep "?t=" inside the inner URL instead of the outer query.
    const struct {
        const char* what;
        std::string source;
        uint32_t message;
    } cases[] = {
        {"the same version", Answering(ProgramVersionNumber), IDS_UPDATE_NEWEST_VERSION},
        {"an older version", Answering(ProgramVersionNumber - 1), IDS_UPDATE_NEWEST_VERSION},
        {"a text", Secure("/text?t=abc"), IDS_UPDATE_SERVICE_UNREACHABLE},
        {"a 10 kB body", Secure("/bytes/10240"), IDS_UPDATE_SERVICE_UNREACHABLE},
        {"beyond 32 bits", Secure("/text?t=4294967296"), IDS_UPDATE_SERVICE_UNREACHABLE},
        {"a failure status", Secure("/status/500"), IDS_UPDATE_SERVICE_UNREACHABLE},
        {"an unknown authority", Secure("/text?t=99999999", server_.rogue), IDS_UPDATE_SERVICE_UNREACHABLE},
        {"a wrong host name",
         "https://localhost:" + std::to_string(server_.https) + "/text?t=99999999", IDS_UPDATE_SERVICE_UNREACHABLE},
        {"a redirect to plain HTTP",
         Secure("/to?url=http://127.0.0.1:" + std::to_string(server_.http) + "/text%3Ft%3D99999999"),
         IDS_UPDATE_SERVICE_UNREACHABLE},
        {"no source", "", IDS_UPDATE_SERVICE_UNREACHABLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseSource(c.source);
        const Outcome outcome = Check(true, true);
        EXPECT_FALSE(outcome.result);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0], qvtest::Ui(c.message));
        EXPECT_TRUE(outcome.unanswered.empty());
        // At start-up the same answers say nothing.
        WriteSettingInt(WideView(u"UpdateDate"), 0);
        // With the date put back to 0 the check is due, so the silence is not merely that of a
        // skipped check.
        EXPECT_TRUE(Check(false, false).boxes.empty());
    }
}

// Check now on the automatic-update page asks at once and tells the answer.
TEST_F(UpdateCheck, CheckNowOnTheOptionsPageAsks)
{
    UseSource(Answering(ProgramVersionNumber));
    // The calls up to QvAnswerCancel script the options dialog before it opens: run the callback
    // inside it, then cancel. RunOptionsDialog below plays the script and returns false for the
    // cancel.
    QvAnswerDialog(IDD_OPTIONS);
    QvAnswerCall(
        [](HWND, void*) {
            HWND page = OptionsPageWindow();
            // The box comes up while SendMessageW is still running, so its answer has to be
            // registered first.
            qvtest::AnswerBox(IDOK);
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_OPTIONS_CHECK_NOW, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_OPTIONS_CHECK_NOW)));
        },
        nullptr);
    QvAnswerCancel();
    qvtest::SeenBoxes().clear();
    bool reset = false;
    EXPECT_FALSE(RunOptionsDialog(kOptionsUpdatePage, reset));
    ASSERT_EQ(qvtest::SeenBoxes().size(), 1u);
    EXPECT_EQ(qvtest::SeenBoxes()[0], qvtest::Ui(IDS_UPDATE_NEWEST_VERSION));
}

TEST_F(UpdateCheck, APlainHttpSourceIsNeverAsked)
{
    // The listener shows that the scheme is refused before any connection; the answer alone could
    // not tell that from a failed TLS handshake.
    SilentListener listener;
    UseSource("http://127.0.0.1:" + std::to_string(listener.port) + "/");
    const Outcome outcome = Check(true, true);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0], qvtest::Ui(IDS_UPDATE_SERVICE_UNREACHABLE));
    EXPECT_FALSE(listener.Asked());
}

TEST_F(UpdateCheck, TheWhatsNewDialogSetsTheChecksAndOpensTheVersionsPage)
{
    UseSource(Answering(ProgramVersionNumber + 1));
    // Ticked and cancelled: no more automatic checks, and the date is
    // forgotten so that turning them on again checks at the next start.
    // (The start-up of the fixture made its own check today.)
    WriteSettingBool(WideView(u"AutoUpdate"), true);
    WriteSettingInt(WideView(u"UpdateDate"), 0);
    QvAnswerDialog(IDD_WHATS_NEW);
    QvAnswerSetCheck(IDC_WHATS_NEW_NO_CHECKS, BST_CHECKED);
    QvAnswerCancel();
    EXPECT_FALSE(RunAutomaticUpdateCheck(nullptr, false));
    // The fallback is the opposite of the expected value, so a missing setting fails the test
    // instead of passing by default.
    EXPECT_FALSE(ReadSettingBool(WideView(u"AutoUpdate"), true));
    EXPECT_EQ(ReadSettingInt(WideView(u"UpdateDate"), -1), 0);
    EXPECT_TRUE(launches_.addresses.empty());

    // OK: the version's page is opened, nothing is fetched or started, and
    // the start-up goes on.
    WriteSettingBool(WideView(u"AutoUpdate"), true);
    WriteSettingInt(WideView(u"UpdateDate"), 0);
    int32_t helpId = 0;
    QvAnswerDialog(IDD_WHATS_NEW);
    // The callback runs while the dialog is open, when CurrentHelpId is the dialog's. The lambda
    // can't capture, so helpId is passed by address as the context.
    QvAnswerCall([](HWND, void* at) { *static_cast<int32_t*>(at) = CurrentHelpId; }, &helpId);
    QvAnswerPress(IDOK);
    EXPECT_FALSE(RunAutomaticUpdateCheck(nullptr, false));
    EXPECT_EQ(helpId, kWhatsNewHelpId);
    EXPECT_TRUE(ReadSettingBool(WideView(u"AutoUpdate"), false));
    EXPECT_EQ(ReadSettingInt(WideView(u"UpdateDate"), -1), GetTodaySerial());
    ASSERT_EQ(launches_.addresses.size(), 1u);
    // Only the page and its query are checked, as the site in front of them is a setting.
    EXPECT_NE(launches_.addresses[0].find("update.php?version="), std::string::npos) << launches_.addresses[0];
}

} // namespace
