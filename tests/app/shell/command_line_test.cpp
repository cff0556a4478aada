// The command line: how it is split, the switches at the two stages, the
// document paths, "/RESTART" and what is left out.
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/base/file_layer.h"
#include "app/base/program_folders.h"
#include "app/document/document_save.h"
#include "app/document/modified_flags.h"
#include "app/document/recovery_file.h"
#include "app/worksheet/cell_access.h"
#include "app/shell/application_record.h"
#include "app/worksheet/file_dispatch.h"
#include "common/test_folder.h"
#include "shell_fixture.h"
#include "lang/base_ids.h"

namespace {

using qvtest::AnswerBox;
using qvtest::SeenBoxes;
using qvtest::Ui;

// Returns the arguments the splitter kept, read slot by slot until GetCommandLineArgument refuses
// an index. An unused slot between two used ones would therefore hide all that follow it. When
// given, more takes SplitCommandLine's own answer.
std::vector<std::u16string> Split(const std::u16string& line, bool* more = nullptr)
{
    UseCommandLineText(line.c_str());
    const bool result = SplitCommandLine();
    if (more) *more = result;
    std::vector<std::u16string> arguments;
    WCHAR text[kArgumentBufferLength] = {};
    for (uint32_t i = 0; GetCommandLineArgument(i, WideSpan(text)); ++i) arguments.push_back(text);
    UseCommandLineText(nullptr);
    return arguments;
}

// The program name counts as the first expected argument, so a line with one path has two entries.
struct SplitRow {
    const char16_t* line;
    std::vector<std::u16string> arguments;
};

TEST(CommandLineSplit, QuotesKeepBlanksAndEmptyArgumentsTakeNoSlot)
{
    const SplitRow rows[] = {
        {u"quorvel", {u"quorvel"}},
        {u"quorvel \"C:\\My data\\trial one.qv1\"", {u"quorvel", u"C:\\My data\\trial one.qv1"}},
        {u"quorvel /OPENNEW \"a b.qv1\"", {u"quorvel", u"/OPENNEW", u"a b.qv1"}},
        {u"quorvel 'a b.qv1' /OPENNEW", {u"quorvel", u"a b.qv1", u"/OPENNEW"}},
        {u"quorvel \"\" x.qv1", {u"quorvel", u"x.qv1"}},
        {u"quorvel    x.qv1   ", {u"quorvel", u"x.qv1"}},
        // An unbalanced quote runs to the end of the line.
        {u"quorvel \"C:\\open end.qv1", {u"quorvel", u"C:\\open end.qv1"}},
        // Quotes inside an unquoted argument are ordinary characters.
        {u"quorvel ab\"cd", {u"quorvel", u"ab\"cd"}},
        {u"\"/opt/quorvel/quorvel\" -embedding", {u"/opt/quorvel/quorvel", u"-embedding"}},
        {u"", {}},
    };
    for (const SplitRow& row : rows) {
        // The splitter answers true only when something follows the program name: "quorvel" alone
        // and the empty line both give false.
        bool more = false;
        EXPECT_EQ(Split(row.line, &more), row.arguments) << std::string(row.line, row.line + 0);
        EXPECT_EQ(more, row.arguments.size() > 1);
    }
}

TEST(CommandLineSplit, ArgumentsBeyondTheSlotsOrTooLongAreLeftOutAndCounted)
{
    std::u16string line = u"quorvel";
    // Each argument is the letter a and one digit, a1 to a9, then a0 and round again. With the
    // program name that makes 35 arguments.
    for (int i = 1; i <= 34; ++i) line += u" a" + std::u16string(1, u'0' + static_cast<char16_t>(i % 10));
    std::vector<std::u16string> arguments = Split(line);
    EXPECT_EQ(arguments.size(), kCommandLineSlots);
    UseCommandLineText(line.c_str());
    SplitCommandLine();
    // 35 arguments for 32 slots leave 3 over. The line is split again here so that the count is
    // read straight after a split.
    EXPECT_EQ(DroppedArgumentCount(), 3u);
    FreeCommandLineArguments();

    // One character over the limit drops the whole argument instead of cutting it, while an
    // argument of exactly kArgumentLimit characters is kept.
    const std::u16string tooLong(kArgumentLimit + 1, u'x');
    const std::u16string longest(kArgumentLimit, u'y');
    arguments = Split(u"quorvel " + tooLong + u" " + longest + u" next");
    // "next" follows straight after the longest argument, so the one left out takes no slot. The
    // reading buffer in Split has to hold kArgumentLimit characters and the ending zero for this
    // to match.
    EXPECT_EQ(arguments, (std::vector<std::u16string>{u"quorvel", longest, u"next"}));
    UseCommandLineText(nullptr);
}

TEST(CommandLineSplit, OutsideTheSlotsAndEmptySlotsGiveNothing)
{
    Split(u"quorvel one");
    UseCommandLineText(u"quorvel one");
    SplitCommandLine();
    // Starts with a letter so that the check after the refused call shows the destination was
    // emptied and not merely left alone.
    WCHAR text[8] = {u'z'};
    // The slots run from 0 to 31, so 32 is the first index outside them.
    EXPECT_FALSE(GetCommandLineArgument(32, WideSpan(text)));
    EXPECT_EQ(text[0], 0);
    // Index 2 is a real slot, but "quorvel one" fills only slots 0 and 1.
    EXPECT_FALSE(GetCommandLineArgument(2, WideSpan(text)));
    // A short destination gets the argument cut.
    EXPECT_TRUE(GetCommandLineArgument(0, WideSpan(text, 4)));
    // Room for four units holds three characters and the ending zero. The call still answers true
    // although the argument was cut.
    EXPECT_EQ(std::u16string(text), u"quo");
    FreeCommandLineArguments();
    EXPECT_FALSE(GetCommandLineArgument(0, WideSpan(text)));
    UseCommandLineText(nullptr);
}

// The path the document's reader was last given (empty: none), noted on
// the way to the real reader.
std::u16string& OpenedPath()
{
    // One string shared by the noting reader and the tests. SetUp empties it, and tests that open
    // several paths empty it again for each row.
    static std::u16string path;
    return path;
}
DataFileReader g_documentReader = nullptr;
bool NoteOpenedPath(WideView path)
{
    // The path is noted before the real reader runs, so a file that cannot be read still shows
    // which path it was asked for.
    OpenedPath() = path.view();
    return g_documentReader != nullptr && g_documentReader(path);
}

// The switches and paths on a started program.
class CommandLineStages : public qvtest::StartedProgram {
protected:
    // The base start comes first, so that the reader kept in g_documentReader is the one the
    // started program uses. The changed record takes effect only when it is handed back through
    // SetDataFileFormats.
    void SetUp() override
    {
        qvtest::StartedProgram::SetUp();
        DataFileFormats formats = GetDataFileFormats();
        g_documentReader = formats.OpenDocumentFile;
        formats.OpenDocumentFile = NoteOpenedPath;
        SetDataFileFormats(formats);
        OpenedPath().clear();
    }
    // The real reader goes back before the program is taken down, so NoteOpenedPath does not stay
    // behind for a later test.
    void TearDown() override
    {
        DataFileFormats formats = GetDataFileFormats();
        formats.OpenDocumentFile = g_documentReader;
        SetDataFileFormats(formats);
        qvtest::StartedProgram::TearDown();
    }
    // Runs one stage over a line. The text is copied into line_ first because callers often pass a
    // temporary string, and the pointer given to UseCommandLineText is not withdrawn afterwards.
    bool Process(const std::u16string& line, int32_t stage)
    {
        line_ = line;
        UseCommandLineText(line_.c_str());
        return ProcessCommandLine(stage);
    }
    std::u16string line_;
};

// The two flags are the values expected after the stage, not values set before it.
struct SwitchRow {
    const char16_t* line;
    bool openNew;
    bool restart;
};

TEST_F(CommandLineStages, SwitchesAreFoundInAnyCaseBeforeOrAfterThePath)
{
    const SwitchRow rows[] = {
        {u"quorvel /OPENNEW", true, false},
        {u"quorvel /opennew", true, false},
        {u"quorvel /Restart", false, true},
        {u"quorvel /OPENNEW /RESTART", true, true},
        {u"quorvel -embedding /cf", false, false},
    };
    for (const SwitchRow& row : rows) {
        // Both flags are cleared for each row. The row before the last sets both, and the last one
        // expects neither.
        OpenNewDocumentFlag = false;
        RestartFlag = false;
        // The stage answers false even when it found a switch; what was found shows only in the
        // flags.
        EXPECT_FALSE(Process(row.line, kStageBeforeOptions));
        EXPECT_EQ(OpenNewDocumentFlag, row.openNew);
        EXPECT_EQ(RestartFlag, row.restart);
    }
    EXPECT_TRUE(SeenBoxes().empty()) << "stage 1 acts on no document and shows nothing";
}

TEST_F(CommandLineStages, TheFileTypeIsRegisteredAndEmbeddingRefusedAtStageNineOnly)
{
    EXPECT_FALSE(Process(u"quorvel /cF", kStageBeforeOptions));
    EXPECT_TRUE(SeenBoxes().empty());
    EXPECT_FALSE(Process(u"quorvel /cF", kStageWindowReady));
    EXPECT_TRUE(SeenBoxes().empty()) << "the registration asks nothing";
    // The registration leaves a desktop entry below the test's own home folder. Only its presence
    // is checked, not its text.
    struct stat entry {};
    EXPECT_EQ(stat((qvtest::ConfigFolder() + "/home/.local/share/applications/quorvel.desktop").c_str(), &entry), 0);

    SeenBoxes().clear();
    // The answer has to be ready beforehand, since the message box comes up inside the Process
    // call.
    AnswerBox(IDOK);
    EXPECT_FALSE(Process(u"quorvel -EMBEDDING", kStageWindowReady));
    ASSERT_EQ(SeenBoxes().size(), 1u);
    EXPECT_EQ(SeenBoxes()[0], Ui(kEmbeddingRefusedString));
    EXPECT_TRUE(OpenedPath().empty()) << "no document was asked for";
}

// The argument is the text put after "quorvel ", so a row may bring its own quotes and switches.
struct PathRow {
    const char16_t* argument;
    std::u16string opened; // the path handed to the document's opening
};

// A path starting with a slash, a drive or two backslashes goes to the reader unchanged. A bare
// name is joined to the document folder with a backslash: trial.qv1 becomes
// /data/studies\trial.qv1.
TEST_F(CommandLineStages, DocumentPathsAreOpenedAndRelativeOnesTakenFromTheDocumentFolder)
{
    CopyString(WideSpan(AppRecord.DocumentFolder), u"/data/studies");
    const PathRow rows[] = {
        {u"\"/data/my trial/first visit.qv1\"", u"/data/my trial/first visit.qv1"},
        {u"C:\\Data\\a.qv1", u"C:\\Data\\a.qv1"},
        {u"\\\\server\\share\\b.qv1", u"\\\\server\\share\\b.qv1"},
        {u"trial.qv1", u"/data/studies\\trial.qv1"},
        {u"/OPENNEW \"/data/x y.qv1\"", u"/data/x y.qv1"},
        {u"\"/data/x y.qv1\" /OPENNEW", u"/data/x y.qv1"},
    };
    for (const PathRow& row : rows) {
        // Without this a row that opened nothing could pass on the path noted for the row before
        // it.
        OpenedPath().clear();
        SeenBoxes().clear();
        AnswerBox(IDOK);
        // None of these files exists: the reader says so, and nothing opened.
        EXPECT_FALSE(Process(std::u16string(u"quorvel ") + row.argument, kStageWindowReady));
        EXPECT_EQ(OpenedPath(), row.opened) << std::string(row.opened.begin(), row.opened.end());
        ASSERT_EQ(SeenBoxes().size(), 1u);
    }
}

TEST_F(CommandLineStages, ARelativeNameFoundInTheStartingFolderIsTakenFromThere)
{
    CopyString(WideSpan(AppRecord.DocumentFolder), u"/data/studies");
    const std::string folder = qvtest::ConfigFolder() + "/started here";
    std::filesystem::create_directories(folder + "/sub");
    std::ofstream(folder + "/sub/trial.qv1") << "not a document";
    char before[4096] = {};
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    // The working folder belongs to the whole process. Between here and the change back at the end
    // only EXPECT checks are used, because a failing ASSERT would leave the test early and later
    // tests would run in this folder.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    const std::string found = folder + "/sub/trial.qv1";
    // The first name exists below the working folder and gets that folder's full path. The second
    // does not, so it falls back to the document folder.
    const PathRow rows[] = {
        {u"sub/trial.qv1", std::u16string(found.begin(), found.end())},
        {u"\"sub/missing.qv1\"", u"/data/studies\\sub/missing.qv1"},
    };
    for (const PathRow& row : rows) {
        OpenedPath().clear();
        SeenBoxes().clear();
        AnswerBox(IDOK);
        EXPECT_FALSE(Process(std::u16string(u"quorvel ") + row.argument, kStageWindowReady));
        EXPECT_EQ(OpenedPath(), row.opened) << std::string(row.opened.begin(), row.opened.end());
    }
    ASSERT_EQ(chdir(before), 0);
}

TEST_F(CommandLineStages, ADocumentOnTheCommandLineBecomesTheDocumentAndNamesTheCaption)
{
    // A copy of the committed document: the open document's file is held.
    const std::string folder = qvtest::ConfigFolder() + "/my documents";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/Body measurements.qv1";
    std::filesystem::copy_file(QV_TEST_DATA_DIR "/Body measurements.qv1", file);
    // Each byte becomes one UTF-16 unit, which gives the right path as long as the folder names
    // are plain ASCII.
    const std::u16string path(file.begin(), file.end());

    EXPECT_TRUE(Process(u"quorvel \"" + path + u"\"", kStageWindowReady));
    EXPECT_TRUE(SeenBoxes().empty());
    EXPECT_EQ(OpenedPath(), path);
    EXPECT_EQ(std::u16string(AppRecord.DocumentPath), path);
    EXPECT_FALSE(IsDataModified()) << "a document just opened has no changes";
    EXPECT_TRUE(DocumentHasOwnFile);
    WCHAR caption[kPathCapacity + 64] = {};
    GetWindowTextW(MainWindow, caption, kPathCapacity + 64);
    EXPECT_NE(std::u16string(caption).find(u"Body measurements.qv1"), std::u16string::npos)
        << std::string(caption, caption + 40);
    WCHAR cell[16] = {};
    uint16_t attributes = 0;
    // The first cell shows that the content was loaded, not only the path and the caption set.
    GetCellText(0, 0, WideSpan(cell), attributes);
    EXPECT_EQ(std::u16string(cell), u"Weight");
    CloseDocumentFile();

    // A foreign type without a reader opens nothing and keeps the name.
    const std::string other = qvtest::WriteFile(folder + "/plain.zzz", "1,2\n");
    EXPECT_FALSE(Process(u"quorvel \"" + std::u16string(other.begin(), other.end()) + u"\"", kStageWindowReady));
    // The name outlasts both the closing of the file and the refused open.
    EXPECT_EQ(std::u16string(AppRecord.DocumentPath), path);

    // A damaged document leaves what it held unnamed, and the caption no
    // longer names the document it replaced.
    // The start word, the format record and a cell record cut short.
    const std::string cut = folder + "/cut.qv1";
    // The length is given because the bytes contain zeros; without it the string would end at the
    // first one.
    std::ofstream(cut, std::ios::binary) << std::string("\xB6\x18\x04\x00\x97\x03\x05\x00\x00\x00"
                                                        "\x14\x00\x8A\x03\x01\x00\x00",
                                                        17);
    AnswerBox(IDOK);
    EXPECT_FALSE(Process(u"quorvel \"" + std::u16string(cut.begin(), cut.end()) + u"\"", kStageWindowReady));
    GetWindowTextW(MainWindow, caption, kPathCapacity + 64);
    EXPECT_EQ(std::u16string(caption).find(u"Body measurements"), std::u16string::npos)
        << std::string(caption, caption + 40);
    // Here the name is emptied, unlike after the foreign type above, because reading had already
    // begun to replace the document.
    EXPECT_EQ(AppRecord.DocumentPath[0], 0);
}

TEST_F(CommandLineStages, OnlySwitchesOrEmptyQuotesOpenNothing)
{
    // Empty quotes take no slot, so only the switch is left and there is no path to try.
    EXPECT_FALSE(Process(u"quorvel /OPENNEW \"\"", kStageWindowReady));
    EXPECT_FALSE(Process(u"quorvel", kStageWindowReady));
    EXPECT_TRUE(OpenedPath().empty());
    EXPECT_TRUE(SeenBoxes().empty());
}

TEST_F(CommandLineStages, RestartOutsideTheRecoveryFolderOpensTheFileAndNeverDeletesIt)
{
    const std::string path = qvtest::WriteFile(qvtest::ConfigFolder() + "/kept/report.qv1", "data");
    const std::u16string wide(path.begin(), path.end());
    AnswerBox(IDOK);
    EXPECT_FALSE(Process(u"quorvel \"" + wide + u"\" /RESTART", kStageWindowReady));
    EXPECT_EQ(OpenedPath(), wide) << "opened as an ordinary document";
    EXPECT_TRUE(DiskFileExists(WideView(wide)));
    // The file is not taken over as this instance's recovery copy either, although /RESTART was
    // given.
    EXPECT_EQ(RecoveryFileName[0], 0);
}

TEST_F(CommandLineStages, OnlyAFileInsideTheRecoveryFolderCountsAsARecoveryCopy)
{
    // The names below are appended directly, so the folder has to come back with its ending
    // separator.
    WCHAR folder[kPathCapacity] = {};
    GetRecoveryFolder(WideSpan(folder));
    const std::u16string recover(folder);
    EXPECT_TRUE(IsInRecoveryFolder(WideView(recover + u"QV12.tmp")));
    EXPECT_TRUE(IsInRecoveryFolder(WideView(recover + u"sub/QV12.tmp")));
    // Going up with ".." is refused with either separator, even though the text begins with the
    // recovery folder. The folder itself does not count as a file inside it.
    EXPECT_FALSE(IsInRecoveryFolder(WideView(recover + u"..\\..\\escape.qv1")));
    EXPECT_FALSE(IsInRecoveryFolder(WideView(recover + u"../x.qv1")));
    EXPECT_FALSE(IsInRecoveryFolder(WideView(recover)));
    EXPECT_FALSE(IsInRecoveryFolder(WideView(u"/tmp/QV12.tmp")));

    // A recovery copy that cannot be read (it is no document) is kept, and
    // does not become this instance's copy.
    std::string copy(recover.begin(), recover.end());
    // A backslash is an ordinary file name character on this system, so the path needs forward
    // slashes before the file is written.
    for (char& c : copy) {
        if (c == '\\') c = '/';
    }
    copy = qvtest::WriteFile(copy + "QV1.tmp", "copy");
    const std::u16string wide(copy.begin(), copy.end());
    AnswerBox(IDOK);
    EXPECT_FALSE(Process(u"quorvel /RESTART \"" + wide + u"\"", kStageWindowReady));
    ASSERT_FALSE(SeenBoxes().empty()) << "the damaged copy was not reported";
    EXPECT_EQ(SeenBoxes().back(), Ui(IDS_DOCUMENT_DAMAGED_OR_NEWER));
    EXPECT_TRUE(DiskFileExists(WideView(wide)));
    EXPECT_EQ(RecoveryFileName[0], 0);
}

TEST_F(CommandLineStages, LeftOutArgumentsAreNamedInOneMessage)
{
    // The line has 34 arguments. The long one is left out for its length, and the other 33 are one
    // too many for the 32 slots, so the last /opennew goes too.
    std::u16string line = u"quorvel /OPENNEW " + std::u16string(kArgumentLimit + 5, u'q');
    for (int i = 0; i < 31; ++i) line += u" /opennew";
    AnswerBox(IDOK);
    EXPECT_FALSE(Process(line, kStageWindowReady));
    ASSERT_EQ(SeenBoxes().size(), 1u);
    const std::u16string& text = SeenBoxes()[0];
    // The long argument is named by its first 40 characters and three dots, and the second one
    // follows after a comma.
    EXPECT_NE(text.find(std::u16string(40, u'q') + u"..."), std::u16string::npos);
    EXPECT_NE(text.find(u", /opennew"), std::u16string::npos);
    EXPECT_EQ(text.find(u"%s"), std::u16string::npos);
}

} // namespace
