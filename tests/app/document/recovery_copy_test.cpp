// The automatic recovery copy: due only after a change, one copy for two
// ticks without a change, the name of the copy that exists, and a failed
// copy that neither blocks the next one nor forgets the last good one.
#include "app/base/file_layer.h"
#include "app/base/program_folders.h"
#include "app/document/recovery_file.h"
#include "tests/app/document/document_fixture.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace document_test {
namespace {

// The paths passed to WriteCopy in call order, refused writes included, so a test can count
// attempts and compare names. It outlives a single test, so SetUp has to empty it.
std::vector<std::u16string> g_written;
bool g_writeSucceeds = true;

// The writer the tests pass to SaveRecoveryCopy. It notes the path before it looks at the switch,
// so a refused copy still counts as an attempt but leaves no file behind.
bool WriteCopy(WideView path)
{
    g_written.emplace_back(path.view());
    if (!g_writeSucceeds) return false;
    FileRecord* file = CreateDiskFile(path, false);
    WriteFileBytes(file, reinterpret_cast<const uint8_t*>("copy"), 4);
    return CloseDiskFile(file);
}

class RecoveryCopy : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        g_written.clear();
        g_writeSucceeds = true;
        // An empty name stands for "no copy yet". A name left by an earlier test would make the
        // first copy here reuse it.
        RecoveryFileName[0] = 0;
    }
    void TearDown() override
    {
        DeleteRecoveryFile();
        DocumentTest::TearDown();
    }
};

TEST_F(RecoveryCopy, TwoTicksWithoutAChangeWriteOneCopyAndItBecomesTheRecoveryFile)
{
    EXPECT_FALSE(SaveRecoveryCopy(WriteCopy)) << "nothing changed yet";
    EXPECT_TRUE(g_written.empty());
    EXPECT_EQ(RecoveryFileName[0], 0);

    Number(0, 1, 3.0);
    EXPECT_TRUE(IsRecoveryCopyPending());
    EXPECT_TRUE(SaveRecoveryCopy(WriteCopy));
    EXPECT_FALSE(SaveRecoveryCopy(WriteCopy)) << "the second tick finds nothing new";
    ASSERT_EQ(g_written.size(), 1u);
    EXPECT_EQ(std::u16string(RecoveryFileName), g_written[0]);
    EXPECT_TRUE(DiskFileExists(WideView(RecoveryFileName)));

    // The name: a GUID in braces with ".qv1" in the recovery folder.
    WCHAR folder[kPathCapacity + 1] = {};
    GetRecoveryFolder(WideSpan(folder));
    const std::u16string name = RecoveryFileName;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // folder is a prefix of the name.
    ASSERT_EQ(name.rfind(folder, 0), 0u);
    const std::u16string file = name.substr(std::u16string(folder).size());
    // 38 is the GUID in its braces: 32 hex digits, 4 hyphens and 2 braces. The closing brace is
    // therefore at index 37, and the 4 are ".qv1".
    EXPECT_EQ(file.size(), 38u + 4u);
    EXPECT_EQ(file.front(), u'{');
    EXPECT_EQ(file.substr(37), u"}.qv1");

    SetDocumentModified(false); // a save
    EXPECT_FALSE(SaveRecoveryCopy(WriteCopy)) << "after a save no copy until the next change";
}

TEST_F(RecoveryCopy, AFailedCopyKeepsTheLastGoodOneAndLetsTheNextCopyStart)
{
    Number(0, 1, 3.0);
    ASSERT_TRUE(SaveRecoveryCopy(WriteCopy));
    const std::u16string good = RecoveryFileName;
    Number(0, 2, 4.0);
    g_writeSucceeds = false;
    EXPECT_FALSE(SaveRecoveryCopy(WriteCopy));
    EXPECT_EQ(std::u16string(RecoveryFileName), good)
        << "the copy that exists is still the one named";
    EXPECT_FALSE(IsRecoveryCopyBusy());
    EXPECT_TRUE(IsRecoveryCopyPending()) << "the change still waits for its copy";
    EXPECT_TRUE(BeginRecoveryCopy())
        << "a failure must not stop the copies for the rest of the run";
    // The successful begin above left a copy running, so it is ended here as failed. Otherwise the
    // next SaveRecoveryCopy would find one still busy.
    EndRecoveryCopy(false, WideView(u""));

    g_writeSucceeds = true;
    EXPECT_TRUE(SaveRecoveryCopy(WriteCopy));
    EXPECT_EQ(std::u16string(RecoveryFileName), good) << "the next copy goes to the same name";
}

TEST_F(RecoveryCopy, ACopyUnderANewNameDeletesTheOlderOne)
{
    Number(0, 1, 3.0);
    ASSERT_TRUE(SaveRecoveryCopy(WriteCopy));
    const std::u16string older = RecoveryFileName;
    WCHAR newer[kPathCapacity + 1] = {};
    ASSERT_TRUE(MakeRecoveryFileName(WideSpan(newer)));
    EXPECT_NE(std::u16string(newer), older);
    Number(0, 2, 4.0);
    // Begin and end are called by hand because SaveRecoveryCopy would write to the name already
    // held, and this test needs a second name.
    ASSERT_TRUE(BeginRecoveryCopy());
    EXPECT_FALSE(BeginRecoveryCopy()) << "busy while it is written";
    ASSERT_TRUE(WriteCopy(WideView(newer)));
    EndRecoveryCopy(true, WideView(newer));
    EXPECT_EQ(std::u16string(RecoveryFileName), std::u16string(newer));
    EXPECT_FALSE(DiskFileExists(WideView(older)));
}

// A copy is owned while the instance that wrote or took it runs, however
// it ends: the copy of an instance that was killed is free again.
TEST_F(RecoveryCopy, ACopyIsOwnedWhileItsInstanceRunsAndFreeOnceItIsKilled)
{
    Number(0, 1, 3.0);
    ASSERT_TRUE(SaveRecoveryCopy(WriteCopy));
    EXPECT_EQ(RecoveryCopyOwned(WideView(RecoveryFileName)), 1) << "this instance's own copy";

    WCHAR other[kPathCapacity + 1] = {};
    ASSERT_TRUE(MakeRecoveryFileName(WideSpan(other)));
    ASSERT_TRUE(WriteCopy(WideView(other)));
    // WriteCopy only creates the file. Nothing has claimed it, unlike the copy that went through
    // SaveRecoveryCopy.
    EXPECT_EQ(RecoveryCopyOwned(WideView(other)), 0) << "a copy nobody took";

    // The child reports through the pipe once it has tried to take the copy, so the parent does
    // not ask about ownership too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another instance takes the copy over and keeps running.
        CopyString(WideSpan(RecoveryFileName), WideView(other));
        const char answer = HoldRecoveryCopyOwnership() ? 'y' : 'n';
        // _exit leaves without running the test framework's or the fixture's clean-up a second
        // time in the child.
        if (write(ready[1], &answer, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    // With the parent's write end closed, a child that dies before answering makes the read return
    // 0 instead of blocking for ever.
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    EXPECT_EQ(answer, 'y');
    EXPECT_EQ(RecoveryCopyOwned(WideView(other)), 1) << "held by the running instance";
    // SIGKILL cannot be caught, so the child gets no chance to release anything itself. The wait
    // below makes sure it is gone before ownership is asked again.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(RecoveryCopyOwned(WideView(other)), 0) << "free once its instance was killed";
    EXPECT_EQ(RecoveryCopyOwned(WideView(RecoveryFileName)), 1) << "this instance still owns its own";
    DeleteDiskFile(WideView(other));
}

} // namespace
} // namespace document_test
