// The library's internet clients against the loopback server of the HTTP
// client's tests (python3 and openssl): answers cut at the buffer, in ten
// pieces and broken off; the secure fetch that always asks port 443; and
// downloads with progress that leave no file when they fail.
#include <csignal>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/testing.h"
#include "support/internet_clients.h"

// POSIX leaves it to the program to declare this variable; it passes our environment on to the
// server.
extern char** environ;

namespace {

// Widens byte by byte, which is right for ASCII only; the addresses and paths here are ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The digits the server's /bytes and /slow answers are made of.
std::string Pattern(size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) out += static_cast<char>('0' + i % 10);
    return out;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// One server process serves the whole suite. Its ports are known only once it has printed them, so
// the addresses are built from the static fields that SetUpTestSuite fills.
class InternetClients : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = qvtest::ConfigFolder() + "/server";
        mkdir(folder_.c_str(), 0700);
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The server reads from the first pipe and prints to the second. The ends that belong to
        // us are closed in the child, since a write end kept there would stop it from ever seeing
        // the end of its own input.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string script = QV_TEST_DATA_DIR "/../../platform/net/data/http_server.py";
        std::vector<char*> args{const_cast<char*>("python3"), const_cast<char*>(script.c_str()), folder_.data(),
                                nullptr};
        // posix_spawnp returns the error number itself. It is checked only after the child's pipe
        // ends have been closed here.
        const int rc = posix_spawnp(&pid_, "python3", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // Without this close the read below could wait for ever if the server died: our own copy
        // of the write end would keep the pipe open.
        close(out[1]);
        input_ = in[1];
        ASSERT_EQ(rc, 0);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        std::istringstream words(line);
        std::string word, authority;
        int rogue = 0;
        // Labels and values alternate. If the line is cut short or empty, the remaining numbers
        // stay 0 and the assertion below shows what was received. The last value is a path and
        // must not contain spaces.
        words >> word >> http_ >> word >> https_ >> word >> rogue >> word >> authority;
        ASSERT_GT(https_, 0) << "the loopback server did not start: " << line;
        setenv("QV_CA_FILE", authority.c_str(), 1);
        // Proxy settings inherited from the environment could send the loopback requests
        // elsewhere.
        for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
            unsetenv(proxy);
        }
    }
    static void TearDownTestSuite()
    {
        if (input_ >= 0) close(input_);
        // The check matters: kill with process id 0 would signal our own process group. Waiting
        // afterwards collects the ended child.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The redirection would outlast the test that set it, so it is taken back after each one.
    void TearDown() override { QvRedirectSecurePort(0); }

    static std::u16string Http(const std::string& path)
    {
        return Wide("http://127.0.0.1:" + std::to_string(http_) + path);
    }

    static inline pid_t pid_ = 0;
    static inline int input_ = -1;
    static inline int http_ = 0;
    static inline int https_ = 0;
    static inline std::string folder_;
};

struct FetchCase {
    const char* path;
    // The room for the answer without its terminator: DoUrl may write size + 1 bytes.
    INT size;
    INT result;
    std::string body;
};

TEST_F(InternetClients, DoUrlReadsTheAnswerOnceUpToTheBuffer)
{
    const FetchCase cases[] = {
        {"/text?t=1.2.3", 255, 1, "1.2.3"},
        {"/bytes/1000", 255, 1, Pattern(255)},      // the program's 256-byte buffer
        {"/slow/100/10/20", 255, 1, Pattern(100)}, // ten pieces, 20 ms apart, arrive whole
        {"/broken", 255, 0, ""},                    // the server closes mid-answer
        {"/status/404", 255, 0, ""},
    };
    for (const FetchCase& c : cases) {
        SCOPED_TRACE(c.path);
        char buffer[300];
        // The filler makes a write past the limit visible. With size 255 the terminator can be at
        // index 255 at most, so index 256 must still hold an x.
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(DoUrl(Http(c.path).c_str(), buffer, c.size), c.result);
        EXPECT_EQ(std::string(buffer), c.body);
        EXPECT_EQ(buffer[c.size + 1], 'x') << "nothing written past size + 1 bytes";
    }
    char buffer[8] = "full";
    EXPECT_EQ(DoUrl(u"ftp://127.0.0.1/file", buffer, 7), 0);
    // A refused address empties the buffer as well, so old text cannot be taken for an answer.
    EXPECT_EQ(buffer[0], 0);
}

// Unlike in DoUrl, the size here includes the terminator: 20 leaves room for 19 characters.
// Requests for port 443 are redirected to the server's secure port, so an answer proves that 443
// was asked and the port in the address ignored.
TEST_F(InternetClients, DoUrlNoParametersAsksPort443ForThePathWithoutItsQuery)
{
    QvRedirectSecurePort(static_cast<WORD>(https_));
    char buffer[64];
    EXPECT_EQ(DoUrlNoParameters(u"https://127.0.0.1:9/text?t=query", buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), "hello") << "the query stays behind and 443 is asked, not 9";
    EXPECT_EQ(DoUrlNoParameters(u"https://127.0.0.1/bytes/100", buffer, 20), 1);
    EXPECT_EQ(std::string(buffer), Pattern(19)) << "cut to size - 1 bytes";
    EXPECT_EQ(DoUrlNoParameters(u"https://127.0.0.1/broken", buffer, sizeof buffer), 0) << "received is not sent";
    EXPECT_EQ(DoUrlNoParameters(u"https://127.0.0.1/status/500", buffer, sizeof buffer), 0);
    // A path of 521 characters with its slash is refused, not shortened, since a cut path would
    // ask for something else.
    const std::u16string longPath = u"https://127.0.0.1/" + std::u16string(520, u'p');
    EXPECT_EQ(DoUrlNoParameters(longPath.c_str(), buffer, sizeof buffer), 0);

    // Port 443 now leads to the plain HTTP port, where no TLS handshake can succeed.
    QvRedirectSecurePort(static_cast<WORD>(http_));
    EXPECT_EQ(DoUrlNoParameters(u"https://127.0.0.1/text", buffer, sizeof buffer), 0) << "only a secure answer";
}

struct Progress {
    int calls = 0;
    ULONG last = 0;
    std::u16string text;
    HRESULT answer = S_OK;
};
// Global because the callback gets no pointer of the caller's. Each download that records starts
// with a fresh value.
Progress g_progress;

HRESULT CALLBACK RecordProgress(ULONG progress, ULONG, ULONG, LPCWSTR text)
{
    ++g_progress.calls;
    g_progress.last = progress;
    g_progress.text = text;
    return g_progress.answer;
}

TEST_F(InternetClients, URLDownloadFileReportsProgressAndLeavesNoFileWhenItFails)
{
    const std::string target = qvtest::ConfigFolder() + "/download.bin";
    g_progress = Progress{};
    // The answer comes in ten pieces with pauses, so progress is reported more than once and ends
    // at the full 3000 bytes.
    EXPECT_EQ(URLDownloadFile(Http("/slow/3000/10/20").c_str(), Wide(target).c_str(), RecordProgress), S_OK);
    EXPECT_EQ(qvtest::ReadFile(target), Pattern(3000));
    EXPECT_GT(g_progress.calls, 1);
    EXPECT_EQ(g_progress.last, 3000u);
    EXPECT_FALSE(g_progress.text.empty());

    // The file of the first download has to go, or the check for a leftover would find it.
    unlink(target.c_str());
    g_progress = Progress{};
    g_progress.answer = E_ABORT;
    // The callback's failure code comes back as the result of the download itself.
    EXPECT_EQ(URLDownloadFile(Http("/slow/3000/10/20").c_str(), Wide(target).c_str(), RecordProgress), E_ABORT);
    EXPECT_EQ(g_progress.calls, 1) << "the first failure answer stops it";
    EXPECT_FALSE(Exists(target));

    // The callback may be null. The failed download leaves no file, and the next one to the same
    // path succeeds.
    EXPECT_TRUE(FAILED(URLDownloadFile(Http("/broken").c_str(), Wide(target).c_str(), nullptr)));
    EXPECT_FALSE(Exists(target));
    EXPECT_EQ(URLDownloadFile(Http("/bytes/10").c_str(), Wide(target).c_str(), nullptr), S_OK);
    EXPECT_EQ(qvtest::ReadFile(target), Pattern(10));
}

} // namespace
