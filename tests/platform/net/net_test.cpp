// The HTTP client calls through the real client against a loopback server
// (data/http_server.py): answers in chunks and slowly, failure statuses,
// redirects, refused certificates, the environment's proxy, silent servers,
// and downloads that must never leave a partial file under their name.
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/core.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/testing.h"

// Runs the client calls against one child Python process and checks the bodies, error codes and
// files that come back. NetTest starts the child and points the environment at it; the derived
// DownloadTest inherits those hooks, so the child runs once for each of the two suites and its
// ports are read again at each start. Tests build their URLs from the shared g_server, pass them
// to the calls and compare the outcome with a table or fixed values. Limits, port redirection and
// proxy variables outlive a single test, so whatever a test changes has to be put back before the
// next one.
extern char** environ;

namespace {

// Each byte becomes one UTF-16 unit with no decoding, so this suits ASCII only: the two bytes of a
// UTF-8 é would come out as two units.
std::u16string W(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The server process for all tests of this program; it ends when its
// standard input closes.
struct LoopbackServer {
    pid_t pid = 0;
    int input = -1;
    int http = 0, https = 0, rogue = 0;
    std::string authority;
    std::string folder;

    // Starts the child with its standard input and output on pipes, then waits for the one line in
    // which it reports its ports. False when a pipe or the spawn fails or a port is not positive.
    bool Start()
    {
        folder = qvtest::ConfigFolder() + "/server";
        // The result is ignored because the folder is already there when the second suite starts
        // the server.
        mkdir(folder.c_str(), 0700);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child reads from the first pipe and writes to the second; the file actions run in
        // this order in the child, before python3 is executed.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not inherit the writing end of its own input: holding it open, it would
        // never see the end of file that Stop causes.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string script = QV_TEST_DATA_DIR "/http_server.py";
        // The array points into script and folder, which both outlive the spawn, and needs the
        // null at its end.
        std::vector<char*> args{const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                                folder.data(), nullptr};
        const int rc = posix_spawnp(&pid, "python3", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the child's ends. With out[1] still open here, the loop below would
        // wait forever on a child that died before writing its line, since end of file needs every
        // writer closed.
        close(in[0]);
        close(out[1]);
        input = in[1];
        if (rc != 0) return false;
        // Byte by byte up to the newline, so the call blocks until the server has announced itself
        // and no test can run too early. End of file also ends the loop.
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        std::istringstream words(line);
        std::string word;
        // The line is pairs of a label and a value; each label is read into word and dropped. "a
        // 8001 b 8002 c 8003 d /x/ca.pem" gives the three ports and the authority path. Extraction
        // stops at white space, so the path must hold none.
        words >> word >> http >> word >> https >> word >> rogue >> word >> authority;
        return http > 0 && https > 0 && rogue > 0;
    }

    // Closes the input first, then signals, then waits, so that the child is reaped before the
    // next suite calls Start.
    void Stop()
    {
        if (input >= 0) close(input);
        // With a pid of 0, kill would signal the whole process group of the test program itself.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    std::string Http(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(http) + path; }
    // The host is the numeric address because the certificate has to match it; the failure table
    // reaches the same port as localhost and expects a name mismatch.
    std::string Https(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(https) + path;
    }
};

// The ports are known only after Start, so tests must build their URLs inside the test body and
// not in static tables.
LoopbackServer g_server;

class NetTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(g_server.Start()) << "the loopback server did not start (python3, openssl)";
        // Hands the client the authority that the server reported, before the first request. The
        // https port is then accepted while the rogue port still has to be refused.
        setenv("QV_CA_FILE", g_server.authority.c_str(), 1);
        // FetchOnce opens its session with the preconfigured proxy, so a proxy set on the
        // developer's machine would otherwise take the loopback requests. One test sets http_proxy
        // for itself and removes it again.
        unsetenv("http_proxy");
        unsetenv("https_proxy");
        unsetenv("HTTPS_PROXY");
        unsetenv("ALL_PROXY");
        unsetenv("all_proxy");
    }
    static void TearDownTestSuite() { g_server.Stop(); }
    void TearDown() override
    {
        // Runs after a failed assertion too. A 300 ms limit left behind would break a later case
        // such as the download whose server pauses for 600 ms.
        QvSetInternetLimits(0, 0);
        QvRedirectSecurePort(0);
    }

    // What a caller of the internet session calls gets from one read of
    // `size` bytes, as a one-shot page fetch does; the error when the open
    // or the read failed.
    struct Fetch {
        bool ok = false;
        DWORD error = 0;
        // May hold bytes although ok is false: a read that stalls reports its error together with
        // what came before the silence.
        std::string body;
    };
    // Opens a session, makes one open and one read, and closes the session. Both failure paths
    // store the last error at once, because closing the session is another call that may replace
    // it.
    static Fetch FetchOnce(const std::string& url, DWORD size = 255)
    {
        Fetch result;
        // The preconfigured type makes the session follow the proxy variables, which the proxy
        // test relies on.
        HINTERNET session = InternetOpenW(u"Quorvel", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        HINTERNET file = InternetOpenUrlW(session, W(url).c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
        if (!file) {
            result.error = GetLastError();
        } else {
            std::string buffer(size, '\0');
            DWORD read = 0;
            result.ok = InternetReadFile(file, buffer.data(), size, &read) != 0;
            if (!result.ok) result.error = GetLastError();
            // Cuts the buffer to the count reported, which starts at 0, so a read that delivers
            // nothing gives an empty body and not a run of zero bytes.
            result.body = buffer.substr(0, read);
        }
        InternetCloseHandle(session);
        return result;
    }
};

// A single read has to wait until the buffer is full or the answer has ended, not return with the
// first piece. For /slow/30/3/60 that means three pieces of ten bytes, 60 ms apart, in one body. A
// buffer of 5 against 12 bytes returns 5 and still counts as success.
TEST_F(NetTest, OneReadGetsTheAnswerUpToTheBuffer)
{
    struct Case {
        const char* path;
        DWORD size;
        const char* body;
    } cases[] = {
        {"/chunked", 255, "1234567"},           // three chunks 50 ms apart arrive whole
        {"/slow/30/3/60", 255, "012345678901234567890123456789"}, // slow pieces
        {"/bytes/12", 5, "01234"},              // cut at the buffer
        {"/text?t=20260101", 255, "20260101"},
        {"/bytes/0", 255, ""},
        {"/redirect/10", 255, "arrived"},       // the most redirects followed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Fetch fetch = FetchOnce(g_server.Http(c.path), c.size);
        EXPECT_TRUE(fetch.ok) << fetch.error;
        EXPECT_EQ(fetch.body, c.body);
    }
}

TEST_F(NetTest, ReadsNeverWritePastTheBufferAndContinueWhereTheyStopped)
{
    HINTERNET session = InternetOpenW(u"Quorvel", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET file = InternetOpenUrlW(session, W(g_server.Http("/bytes/1000")).c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(file, nullptr);
    char buffer[300];
    // The marker fills the 45 bytes beyond the 255 offered, so a write past the end shows at
    // buffer[255].
    std::memset(buffer, '#', sizeof buffer);
    std::string all;
    DWORD read = 0;
    ASSERT_TRUE(InternetReadFile(file, buffer, 255, &read));
    EXPECT_EQ(read, 255u);
    EXPECT_EQ(buffer[255], '#');
    all.append(buffer, read);
    while (InternetReadFile(file, buffer, 255, &read) && read > 0) all.append(buffer, read);
    // 1000 bytes arrive as 255, 255, 255 and 235, and a successful read of 0 then ends the loop.
    EXPECT_EQ(all.size(), 1000u);
    // The body repeats the ten digits, so the byte at offset 995 is 5. A skipped or repeated byte
    // between two reads would shift this tail.
    EXPECT_EQ(all.substr(995), "56789");
    EXPECT_TRUE(InternetCloseHandle(session));
    // The session closed its URL with it.
    EXPECT_FALSE(InternetReadFile(file, buffer, 10, &read));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(NetTest, FailuresGiveTheirErrorAndNoBody)
{
    // The URLs are strings built here because they contain ports that are known only at run time.
    struct Case {
        std::string url;
        DWORD error;
    } cases[] = {
        {g_server.Http("/status/404"), ERROR_INTERNET_EXTENDED_ERROR},
        {g_server.Http("/status/500"), ERROR_INTERNET_EXTENDED_ERROR},
        {g_server.Http("/redirect/11"), ERROR_HTTP_REDIRECT_FAILED}, // past the limit
        {g_server.Http("/loop"), ERROR_HTTP_REDIRECT_FAILED},
        {g_server.Https("/to?url=" + g_server.Http("/text")), ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR},
        {"https://127.0.0.1:" + std::to_string(g_server.rogue) + "/text", ERROR_INTERNET_INVALID_CA},
        {"https://localhost:" + std::to_string(g_server.https) + "/text", ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {"not a url", ERROR_INTERNET_INVALID_URL},
        {"http://", ERROR_INTERNET_INVALID_URL},
        {"ftp://127.0.0.1/file", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"file:///etc/passwd", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"http://127.0.0.1:1/", ERROR_INTERNET_CANNOT_CONNECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The ten redirects that succeed in the first test and the eleven that fail here fix the
        // limit from both sides. Nothing is expected to listen on port 1, which gives the refused
        // connection.
        const Fetch fetch = FetchOnce(c.url);
        EXPECT_FALSE(fetch.ok);
        EXPECT_EQ(fetch.error, c.error);
        // An error page sent with a 404 or 500 must not reach the caller as if it were the answer.
        EXPECT_EQ(fetch.body, "");
    }
    // The same certificate is good where the name matches, and plain
    // http may go on to https.
    EXPECT_EQ(FetchOnce(g_server.Https("/text?t=secure")).body, "secure");
    EXPECT_EQ(FetchOnce(g_server.Http("/to?url=" + g_server.Https("/text?t=up"))).body, "up");
}

// Sets short limits, then asks a server that sends nothing, one that stops halfway and one whose
// answer breaks off. In the last two the bytes received are kept, yet the fetch counts as failed.
TEST_F(NetTest, SilentServersFailAtTheSilenceLimit)
{
    QvSetInternetLimits(2000, 300);
    const auto begin = std::chrono::steady_clock::now();
    const Fetch silent = FetchOnce(g_server.Http("/silent"));
    EXPECT_FALSE(silent.ok);
    EXPECT_EQ(silent.error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
    // The part of a body that came before the silence is handed out, and
    // the read that waited for the rest fails.
    const Fetch stalled = FetchOnce(g_server.Http("/stall"));
    EXPECT_FALSE(stalled.ok);
    EXPECT_EQ(stalled.error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
    EXPECT_EQ(stalled.body, "abc");
    // The bound covers the silent and the stalled fetch together. It is far above the limits set,
    // so a slow machine passes while a client that ignores them and hangs does not.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
    const Fetch broken = FetchOnce(g_server.Http("/broken"));
    EXPECT_FALSE(broken.ok);
    // The ten bytes received are handed out as well; the test leaves open which error comes with
    // them.
    EXPECT_EQ(broken.body, "0123456789");
}

TEST_F(NetTest, ThePreconfiguredProxyIsTheEnvironments)
{
    // The loopback server plays the proxy. It answers with the full URL from the request, which a
    // client sends only when it talks to a proxy.
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(g_server.http)).c_str(), 1);
    // An exemption list from the surrounding environment could cover the hosts used here and
    // change the route.
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    // Names under .invalid never resolve, so a body can come back only by way of the proxy. The
    // fetch has to happen while http_proxy is still set.
    const Fetch viaProxy = FetchOnce("http://updates.quorvel.invalid/version");
    // A direct session goes past it.
    HINTERNET direct = InternetOpenW(u"Quorvel", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET file = InternetOpenUrlW(direct, W(g_server.Http("/text?t=direct")).c_str(), nullptr, 0, 0, 0);
    char buffer[64] = {};
    DWORD read = 0;
    // A non-fatal check, so a failure here still reaches the line that removes http_proxy for the
    // tests that follow.
    EXPECT_TRUE(InternetReadFile(file, buffer, sizeof buffer, &read));
    InternetCloseHandle(direct);
    unsetenv("http_proxy");
    EXPECT_EQ(viaProxy.body, "proxied http://updates.quorvel.invalid/version");
    EXPECT_EQ(std::string(buffer, read), "direct");
}

TEST_F(NetTest, RequestsCarryTheAgentAndAskPastCaches)
{
    // The server answers with the header lines it received. They can be longer than the default
    // 255 bytes, hence the larger buffer.
    const Fetch fetch = FetchOnce(g_server.Http("/headers"), 2000);
    // The newline belongs to the pattern: it pins the end of the value, so an agent such as
    // "Quorvel/2" would not match.
    EXPECT_NE(fetch.body.find("User-Agent: Quorvel\n"), std::string::npos) << fetch.body;
    EXPECT_NE(fetch.body.find("Cache-Control: no-cache\n"), std::string::npos) << fetch.body;
}

// A secure GET on port 443 whatever the URL said, read chunk by chunk
// while data is available, as the version request of the HTTP session
// calls does.
TEST_F(NetTest, HttpSessionReadsASecureAnswerChunkByChunk)
{
    // The lambda below asks for the default https port, 443; the redirection leads that to the
    // port the server really has. It must be set before the request is sent.
    QvRedirectSecurePort(static_cast<WORD>(g_server.https));
    HINTERNET session = WinHttpOpen(u"Quorvel", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    ASSERT_NE(session, nullptr);
    // Answers the step that failed: 1 for sending, 2 for receiving the response, 3 for reading, 0
    // when the body is complete. It appends to body, so the caller clears it between requests.
    const auto get = [&](const char16_t* path, std::string& body) {
        HINTERNET connection = WinHttpConnect(session, u"127.0.0.1", INTERNET_DEFAULT_HTTPS_PORT, 0);
        HINTERNET request = WinHttpOpenRequest(connection, u"GET", path, nullptr, WINHTTP_NO_REFERER,
                                               WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
        if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
            return 1;
        }
        if (!WinHttpReceiveResponse(request, nullptr)) return 2;
        DWORD available = 0;
        // An available count of 0 marks the end of the body. Each piece is sized to the count
        // announced, and only the bytes really read are appended.
        while (WinHttpQueryDataAvailable(request, &available) && available > 0) {
            std::string piece(available, '\0');
            DWORD read = 0;
            if (!WinHttpReadData(request, piece.data(), available, &read)) return 3;
            body.append(piece, 0, read);
        }
        WinHttpCloseHandle(connection);
        return 0;
    };
    std::string body;
    EXPECT_EQ(get(u"/chunked", body), 0);
    EXPECT_EQ(body, "1234567");
    body.clear();
    // The request itself goes out, so a failure status shows up as step 2, when the response is
    // received.
    EXPECT_EQ(get(u"/status/404", body), 2);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_EXTENDED_ERROR));
    QvRedirectSecurePort(static_cast<WORD>(g_server.rogue));
    // The certificate is judged while the connection is made, before there is a response, so the
    // refusal already shows at step 1.
    EXPECT_EQ(get(u"/text", body), 1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINHTTP_SECURE_INVALID_CA));
    EXPECT_EQ(body, "");
    WinHttpCloseHandle(session);
}

TEST_F(NetTest, CrackUrlSplitsHostPathAndExtraInformation)
{
    WCHAR host[64], path[64], extra[64];
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    // On the way in, each length is the room in characters; when a part does not fit, it comes
    // back as the size needed.
    parts.dwHostNameLength = 64;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 64;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 64;
    // The user name and the port are left out of the host, and the query and the fragment together
    // form the extra information.
    ASSERT_TRUE(WinHttpCrackUrl(u"https://user@www.quorvel.invalid:8443/check/version.php?v=20&x#top", 0, 0, &parts));
    EXPECT_EQ(std::u16string(host), u"www.quorvel.invalid");
    EXPECT_EQ(std::u16string(path), u"/check/version.php");
    EXPECT_EQ(std::u16string(extra), u"?v=20&x#top");
    EXPECT_EQ(parts.nPort, 8443);
    EXPECT_EQ(parts.nScheme, INTERNET_SCHEME_HTTPS);
    // A part that does not fit fails the call and says what it needs.
    parts.dwHostNameLength = 4;
    EXPECT_FALSE(InternetCrackUrlW(u"http://www.quorvel.invalid/", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The host has 19 characters, and one more is needed for the terminating null.
    EXPECT_EQ(parts.dwHostNameLength, 20u);
    // A URL with a port but no host is refused, although the host buffer now has room enough.
    EXPECT_FALSE(InternetCrackUrlW(u"http://:80/", 0, 0, &parts));
}

// Records what a download tells its caller, and stops it on request.
class ProgressRecorder final : public IBindStatusCallback {
public:
    std::vector<ULONG> statuses;
    std::vector<std::chrono::steady_clock::time_point> times;
    ULONG lastMax = 0;
    uint64_t abortAfterBytes = 0; // 0: never
    bool started = false;
    // Starts as a value the tests never expect, so S_OK here proves that OnStopBinding was called.
    HRESULT stopResult = S_FALSE;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The recorder lives on the test's stack. The counts are constants and Release never deletes
    // it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // E_NOTIMPL from the notifications must not stop a download; the successful downloads below
    // depend on that.
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override
    {
        started = true;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG progressMax, ULONG status, LPCWSTR) override
    {
        statuses.push_back(status);
        times.push_back(std::chrono::steady_clock::now());
        lastMax = progressMax;
        // Without the test for 0, a progress of 0 would already satisfy the comparison and abort.
        // With a threshold of 1, a report of 0 bytes goes on and the first report of received
        // bytes aborts.
        return abortAfterBytes != 0 && progress >= abortAfterBytes ? E_ABORT : S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR) override
    {
        stopResult = result;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, tagBINDINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, tagFORMATETC*, tagSTGMEDIUM*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

    int Count(ULONG status) const
    {
        int n = 0;
        for (ULONG s : statuses) n += s == status;
        return n;
    }
};

class DownloadTest : public NetTest {
protected:
    void SetUp() override
    {
        // A folder named after the test keeps the files of one test out of the listing of another.
        folder_ = qvtest::ConfigFolder() + "/downloads-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(folder_.c_str(), 0700);
        target_ = folder_ + "/quorvelsetup64.msi";
    }
    // Names that start with a dot are passed over, "." and ".." among them. The order is whatever
    // readdir gives, which is enough while the tests expect one name at most.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(folder_.c_str())) {
            while (dirent* entry = readdir(dir)) {
                if (entry->d_name[0] != '.') names.push_back(entry->d_name);
            }
            closedir(dir);
        }
        return names;
    }
    std::string folder_;
    std::string target_;
};

TEST_F(DownloadTest, ACompleteDownloadTakesItsNameOwnerOnly)
{
    ProgressRecorder progress;
    const HRESULT result = URLDownloadToFileW(nullptr, W(g_server.Https("/slow/3000/3/50")).c_str(),
                                              W(target_).c_str(), 0, &progress);
    EXPECT_EQ(result, S_OK);
    const std::string bytes = qvtest::ReadFile(target_);
    ASSERT_EQ(bytes.size(), 3000u);
    EXPECT_EQ(bytes.substr(0, 12), "012345678901");
    struct stat st {};
    ASSERT_EQ(stat(target_.c_str(), &st), 0);
    // The mask drops the file type bits. The mode has to be exactly 0600, with nothing for group
    // or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // One name in the folder also shows that no temporary file stayed beside the finished one.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"quorvelsetup64.msi"});
    EXPECT_TRUE(progress.started);
    EXPECT_EQ(progress.stopResult, S_OK);
    EXPECT_GT(progress.Count(BINDSTATUS_DOWNLOADINGDATA), 0);
    EXPECT_EQ(progress.lastMax, 3000u);
    EXPECT_EQ(progress.statuses.back(), static_cast<ULONG>(BINDSTATUS_ENDDOWNLOADDATA));
}

TEST_F(DownloadTest, ASilentServerStillHearsFromTheDownloadAndCanBeStopped)
{
    // Two pieces 600 ms apart: the caller hears of the download all along
    // the pause, and its abort answer ends it without a file.
    ProgressRecorder progress;
    const HRESULT whole = URLDownloadToFileW(nullptr, W(g_server.Http("/slow/20/2/600")).c_str(),
                                             W(target_).c_str(), 0, &progress);
    EXPECT_EQ(whole, S_OK);
    // The body comes in only two pieces, so reports tied to arriving data would be far fewer than
    // eight. Eight or more need reports made by the clock during the 600 ms pause.
    EXPECT_GE(progress.Count(BINDSTATUS_DOWNLOADINGDATA), 8);

    ProgressRecorder stopping;
    // Ten pieces 100 ms apart take about a second, so the abort at the first received byte comes
    // long before the end.
    stopping.abortAfterBytes = 1;
    // The 20 bytes of the first download, which the aborted one must not touch.
    const std::string old = qvtest::ReadFile(target_);
    const HRESULT stopped = URLDownloadToFileW(nullptr, W(g_server.Http("/slow/3000/10/100")).c_str(),
                                               W(target_).c_str(), 0, &stopping);
    EXPECT_EQ(stopped, E_ABORT);
    EXPECT_EQ(stopping.stopResult, E_ABORT);
    EXPECT_EQ(qvtest::ReadFile(target_), old); // the older file as it was
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"quorvelsetup64.msi"});
}

TEST_F(DownloadTest, FailedDownloadsLeaveNoFileAndKeepAnOlderOne)
{
    QvSetInternetLimits(2000, 300);
    struct Case {
        std::string url;
        HRESULT result;
    } cases[] = {
        {g_server.Http("/status/404"), INET_E_RESOURCE_NOT_FOUND},
        {g_server.Http("/broken"), INET_E_DOWNLOAD_FAILURE},
        {g_server.Http("/stall"), INET_E_CONNECTION_TIMEOUT},
        {"https://127.0.0.1:" + std::to_string(g_server.rogue) + "/bytes/10", INET_E_INVALID_CERTIFICATE},
        {"ftp://127.0.0.1/setup", INET_E_UNKNOWN_PROTOCOL},
    };
    // The round without an older file has to come first, because nothing removes the target once
    // it is written.
    for (const bool older : {false, true}) {
        if (older) qvtest::WriteFile(target_, "older package");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.url);
            ProgressRecorder progress;
            EXPECT_EQ(URLDownloadToFileW(nullptr, W(c.url).c_str(), W(target_).c_str(), 0, &progress), c.result);
            EXPECT_EQ(FolderNames(), older ? std::vector<std::string>{"quorvelsetup64.msi"}
                                           : std::vector<std::string>{});
            if (older) {
                EXPECT_EQ(qvtest::ReadFile(target_), "older package");
            }
        }
    }
    // Without a callback, and with arguments the call does not take.
    EXPECT_EQ(URLDownloadToFileW(nullptr, W(g_server.Http("/bytes/5")).c_str(), W(target_).c_str(), 0, nullptr),
              S_OK);
    // The older file is replaced as a whole. Writing over it in place without truncation would
    // leave "01234 package".
    EXPECT_EQ(qvtest::ReadFile(target_), "01234");
    EXPECT_EQ(URLDownloadToFileW(nullptr, nullptr, W(target_).c_str(), 0, nullptr), E_INVALIDARG);
}

} // namespace
