// The document file among other programs: saved files read by other
// compound-file readers (olefile, gsf) with their streams, class id,
// summary information and main-stream framing; files of the support
// library's data-file writer opened by ours; the held file refused to
// another process; and a second process saving over a document, killed at a
// table of points of its write and commit, never costing the old file.
//
// The other processes are this test program run again with
// DocumentPeers.DISABLED_Child, told by the environment what to do.
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "support/compound_storage.h"
#include "support/data_file_writer.h"
#include "tests/app/document/document_fixture.h"
#include "common/test_folder.h"
#include "tests/platform/peer_process.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace document_test {
namespace {

const char* kPython = "/usr/bin/python3";
const char* kGsf = "/usr/bin/gsf";
constexpr const char* kChildFilter = "--gtest_filter=DocumentPeers.DISABLED_Child";

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string SelfPath()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return std::string(self, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string PeerScript() { return std::string(QV_DOCUMENT_PEER_SCRIPT); }

// The file time as the peer prints it (UTC to the second).
std::string TimeText(const FILETIME& t)
{
    const uint64_t ticks = (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
    const time_t seconds = static_cast<time_t>(ticks / 10000000ULL - 11644473600ULL);
    tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Temporary copies that saves left beside the file.
int CopiesBeside(const std::filesystem::path& file)
{
    int found = 0;
    const std::string prefix = file.filename().string() + ".~";
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        found += entry.path().filename().string().rfind(prefix, 0) == 0;
    return found;
}

class DocumentPeers : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() / ("quorvel_peers_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        DocumentFileName().terminate(0);
        InitDocumentFileModule();
        QuietDocumentMessages(true);
        DocumentProperties = DocumentSummary{};
    }
    void TearDown() override
    {
        CloseDocumentFile();
        QuietDocumentMessages(false);
        QvSetNetworkUser(nullptr);
        std::filesystem::remove_all(folder_);
        DocumentTest::TearDown();
    }
    std::u16string Path(const std::string& name) const { return Wide((folder_ / name).string()); }
    std::filesystem::path File(const std::string& name) const { return folder_ / name; }

    // This program again, as the child the environment describes; its
    // standard output, and whether it was killed. Its scratch folders lie
    // in this test's folder, so that a killed child leaves none elsewhere.
    std::string RunChild(std::vector<std::pair<const char*, std::string>> settings, bool& killed) const
    {
        const std::string scratch = (folder_ / "child").string();
        std::filesystem::create_directories(scratch);
        const char* tmp = std::getenv("TMPDIR");
        const std::string oldTmp = tmp ? tmp : "";
        settings.emplace_back("TMPDIR", scratch);
        for (const auto& [name, value] : settings) setenv(name, value.c_str(), 1);
        int status = 0;
        std::string out = qvtest::RunProgram({SelfPath(), "--gtest_also_run_disabled_tests", kChildFilter}, &status);
        for (const auto& [name, value] : settings) unsetenv(name);
        if (tmp) setenv("TMPDIR", oldTmp.c_str(), 1);
        killed = status == -1;
        return out;
    }

    // 400 rows of three numbered columns: a main stream of many sectors.
    static void FillNumbers(double base)
    {
        for (int32_t c = 0; c < 3; ++c) {
            Text(c, 0, std::u16string(u"x") + static_cast<char16_t>(u'a' + c));
            for (int32_t r = 1; r <= 400; ++r) Number(c, r, base + r * 3 + c);
        }
    }
    // What the peer script prints of the numbers: their count and sum.
    static std::string NumbersLine(double base)
    {
        double sum = 0;
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t r = 1; r <= 400; ++r) sum += base + r * 3 + c;
        std::ostringstream line;
        line << "numbers: 1200 " << static_cast<long long>(sum);
        return line.str();
    }

    std::filesystem::path folder_;
};

TEST_F(DocumentPeers, OtherProgramsReadTheSavedFile)
{
    FillNumbers(0.0);
    QvSetNetworkUser(u"Ann Analyst");
    CopyString(WideSpan(DocumentProperties.Title), WideView(std::u16string_view(u"Blood pressure study")));
    // 2024-03-05 10:20:30 UTC
    const uint64_t created = (1709634030ULL + 11644473600ULL) * 10000000ULL;
    DocumentProperties.Created = FILETIME{static_cast<DWORD>(created), static_cast<DWORD>(created >> 32)};
    const std::u16string path = Path("peer.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    CloseDocumentFile();

    int status = 0;
    const std::string out = qvtest::RunProgram({kPython, PeerScript(), File("peer.qv1").string()}, &status);
    ASSERT_EQ(status, 0) << out;
    const std::string expected = "streams: QuorvelData,\\x05SummaryInformation\n"
                                 "class: 6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9\n"
                                 "creating_application: Quorvel\n"
                                 "author: Ann Analyst\n"
                                 "last_saved_by: Ann Analyst\n"
                                 "title: Blood pressure study\n"
                                 "create_time: 2024-03-05 10:20:30\n"
                                 "last_saved_time: " +
                                 TimeText(DocumentProperties.Saved) +
                                 "\n"
                                 "start: 6326\n"
                                 "end: 999, the last record\n" +
                                 NumbersLine(0.0) +
                                 "\n"
                                 "parsing issues: 0\n";
    EXPECT_EQ(out, expected);

    // gsf lists the same streams.
    const std::string listed = qvtest::RunProgram({kGsf, "list", File("peer.qv1").string()}, &status);
    ASSERT_EQ(status, 0) << listed;
    std::set<std::string> names;
    std::istringstream lines(listed);
    // A line for the file, then one per entry: its kind (d, f), for the
    // root its date, its size and its name.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("f ", 0) == 0) names.insert(line.substr(line.find_last_of(' ') + 1));
    }
    EXPECT_EQ(names, (std::set<std::string>{"QuorvelData", "\x05SummaryInformation"})) << listed;
}

TEST_F(DocumentPeers, FilesOfTheSupportLibrarysDataFileWriterOpen)
{
    const std::u16string path = Path("written.qv1");
    DataFileWriter* writer = CreateQuorvelFile(path.c_str());
    ASSERT_NE(writer, nullptr);
    QVWriteLabelW(writer, 0, 0, u"dose");
    QVWriteLabelA(writer, 0, 1, "response");
    QVWriteColumnInfo(writer, 1, 12, 2, 0, 0);
    for (uint32_t r = 1; r <= 3; ++r) {
        QVWriteInteger(writer, r, 0, static_cast<int32_t>(r * 10));
        QVWriteDouble(writer, r, 1, r * 1.25);
    }
    ASSERT_TRUE(CloseQuorvelFile(writer));
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_EQ(Entered(0, 0), u"dose");
    EXPECT_EQ(Entered(1, 0), u"response");
    EXPECT_EQ(Entered(0, 2), u"20");
    EXPECT_EQ(Entered(1, 3), u"3.75");
    EXPECT_EQ(GetColumnWidth(1), 12);
    EXPECT_EQ(GetColumnDecimals(1), 2);
    EXPECT_EQ(QuietDocumentMessageCount(), 0u);
}

TEST_F(DocumentPeers, TheHeldFileRefusesAnotherProcess)
{
    Number(0, 1, 1.0);
    const std::u16string path = Path("held.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    ASSERT_TRUE(IsDocumentFileHeld());
    bool killed = false;
    const std::vector<std::pair<const char*, std::string>> probe = {{"QV_DOCUMENT_CHILD", "open"},
                                                                     {"QV_DOCUMENT_PATH", File("held.qv1").string()}};
    std::string out = RunChild(probe, killed);
    EXPECT_NE(out.find("child: file refused, storage refused, save refused"), std::string::npos) << out;
    CloseDocumentFile();
    out = RunChild(probe, killed);
    EXPECT_NE(out.find("child: file opened, storage opened, save done"), std::string::npos) << out;
}

TEST_F(DocumentPeers, AKilledSaveNeverLosesThePreviousDocument)
{
    FillNumbers(0.0);
    const std::u16string path = Path("study.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    CloseDocumentFile();
    const Snapshot old = Snap();
    const std::string before = Bytes(File("study.qv1"));

    // The child opens the document, changes every number and saves over it,
    // killed at the n-th read, write, flush or move of the file layer. Its
    // commit writes in pieces of 512 bytes, so that writes fall all
    // through it.
    struct Point {
        UINT call;
        UINT nth;
        bool replace;
    };
    const Point points[] = {
        {QV_FAULT_READFILE, 1, false},       {QV_FAULT_WRITEFILE, 1, false}, {QV_FAULT_WRITEFILE, 2, true},
        {QV_FAULT_WRITEFILE, 20, false},     {QV_FAULT_WRITEFILE, 50, true}, {QV_FAULT_FLUSHFILEBUFFERS, 1, false},
        {QV_FAULT_FLUSHFILEBUFFERS, 1, true}, {QV_FAULT_MOVEFILEEX, 1, false}, {QV_FAULT_MOVEFILEEX, 1, true},
    };
    int leftBeside = 0;
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << "call " << p.call << ", nth " << p.nth << ", replace " << p.replace);
        bool killed = false;
        const std::string out = RunChild({{"QV_DOCUMENT_CHILD", "save"},
                                          {"QV_DOCUMENT_PATH", File("study.qv1").string()},
                                          {"QV_DOCUMENT_KILL_CALL", std::to_string(p.call)},
                                          {"QV_DOCUMENT_KILL_AT", std::to_string(p.nth)},
                                          {"QV_DOCUMENT_REPLACE", p.replace ? "1" : "0"}},
                                         killed);
        ASSERT_TRUE(killed) << "the kill fell within the save: " << out;
        ASSERT_NE(out.find("child: saving"), std::string::npos) << out;
        EXPECT_EQ(Bytes(File("study.qv1")), before);
        leftBeside += CopiesBeside(File("study.qv1")) > 0;

        int status = 0;
        const std::string peer = qvtest::RunProgram({kPython, PeerScript(), File("study.qv1").string()}, &status);
        EXPECT_EQ(status, 0) << peer;
        EXPECT_NE(peer.find(NumbersLine(0.0) + "\n"), std::string::npos) << peer;
        EXPECT_NE(peer.find("parsing issues: 0\n"), std::string::npos) << peer;

        // Our reader finds the old cells, and opening the file takes away
        // what the killed save left beside it.
        ClearWorksheet(true);
        ASSERT_TRUE(OpenDocumentFile(WideView(path)));
        EXPECT_EQ(Snap(), old);
        EXPECT_EQ(CopiesBeside(File("study.qv1")), 0);
        CloseDocumentFile();
    }
    EXPECT_GT(leftBeside, 0) << "some kill left a copy for the open to take away";
}

// A copy beside the file that a live process still writes is no leftover.
TEST_F(DocumentPeers, OpeningLeavesACopyThatALiveSaveHolds)
{
    Number(0, 1, 1.0);
    const std::u16string path = Path("busy.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    CloseDocumentFile();
    const std::string copy = File("busy.qv1").string() + ".~0badcafe";
    qvtest::WriteFile(copy, "a save in progress");
    qvtest::Helper holder({"hold-file", copy});
    ASSERT_EQ(holder.WaitForLine(), "held");
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_TRUE(std::filesystem::exists(copy));
    CloseDocumentFile();
    holder.Kill();
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_FALSE(std::filesystem::exists(copy)) << "its process ended";
}

// The other process of the tests above; does nothing when run without
// its settings.
TEST_F(DocumentPeers, DISABLED_Child)
{
    const char* what = std::getenv("QV_DOCUMENT_CHILD");
    const char* file = std::getenv("QV_DOCUMENT_PATH");
    if (!what || !file) return;
    const std::u16string path = Wide(file);
    if (std::string(what) == "open") {
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool fileOpened = handle != INVALID_HANDLE_VALUE;
        if (fileOpened) CloseHandle(handle);
        BYTE isStorage = 0;
        IStorage* storage = OpenStorage(path.c_str(), &isStorage);
        const bool storageOpened = storage != nullptr;
        if (storage) QvEndStorageSave(&storage, FALSE);
        Number(0, 2, 2.0);
        const bool saved = SaveDocument(false, true, WideView(path));
        printf("child: file %s, storage %s, save %s\n", fileOpened ? "opened" : "refused",
               storageOpened ? "opened" : "refused", saved ? "done" : "refused");
        fflush(stdout);
        return;
    }
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    FillNumbers(5000.0);
    QvSetWriteAllPiece(512);
    printf("child: saving\n");
    fflush(stdout);
    QvKillAtFileCall(static_cast<UINT>(std::atoi(std::getenv("QV_DOCUMENT_KILL_CALL"))),
                     static_cast<UINT>(std::atoi(std::getenv("QV_DOCUMENT_KILL_AT"))));
    const bool saved = SaveDocument(false, std::getenv("QV_DOCUMENT_REPLACE")[0] == '1', WideView(path));
    printf("child: save finished, %s\n", saved ? "saved" : "failed");
    fflush(stdout);
}

} // namespace
} // namespace document_test
