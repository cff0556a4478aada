// The column store in both forms: values come back in the order written,
// pass after pass; writes past a column and failures of the disk are
// noticed; the files never show in the folder.
#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/base/temp_paths.h"
#include "app/statsupport/column_store.h"
#include "platform/testing.h"

namespace {

// Asks for the temp folder in wide characters and narrows it one unit at a time, which keeps a
// path right only while it is plain ASCII. Separators at the end are cut off afterwards.
std::filesystem::path WorkFolder()
{
    WCHAR folder[kPathCapacity] = {};
    GetTempFolder(WideSpan(folder));
    std::u16string wide(WideView(folder).view());
    std::string narrow(wide.begin(), wide.end());
    while (!narrow.empty() && (narrow.back() == '/' || narrow.back() == '\\')) narrow.pop_back();
    return narrow;
}

// Counts the entries directly inside the folder, subfolders included but not entered. A folder
// that cannot be opened counts as 0 through the error code instead of throwing, so the tests
// create the folder before they take the first count.
size_t FilesIn(const std::filesystem::path& folder)
{
    size_t n = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
}

// The parameter picks the form under test: false keeps the columns in memory, true puts them in
// files. The store and its test faults are global, so TearDown closes the store and sets each
// fault back to 0, or a fault left armed would strike in the next test.
class ColumnStoreTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { InitColumnStoreModule(); }
    void TearDown() override
    {
        CloseColumnStore();
        FailColumnStoreAllocation(0);
        FailColumnStoreWrite(0);
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvFailFileCall(QV_FAULT_READFILE, 0);
    }
    // Opens in the form of the parameter: files when the first allocation
    // of the memory form fails.
    static bool Open(int32_t columns, int32_t rows)
    {
        if (GetParam()) FailColumnStoreAllocation(1);
        const bool opened = OpenColumnStore(columns, rows);
        // Checks that the wanted form was really taken, as a test could otherwise pass twice on
        // the same form. It is an EXPECT because ASSERT returns without a value and does not
        // compile in a function that returns bool.
        EXPECT_EQ(ColumnStoreInFiles(), GetParam());
        return opened;
    }
};

TEST_P(ColumnStoreTest, ValuesComeBackInTheOrderWrittenPassAfterPass)
{
    ASSERT_TRUE(Open(3, 5));
    // Rows 0 to 5 are 6 values: a column opened for 5 rows also has room for row 0.
    for (int32_t row = 0; row <= 5; ++row) {
        // The value names its place, so a mix-up of columns or rows shows: column 3, row 5 holds
        // 305. Writing across the columns also proves that each one keeps its own position.
        for (int32_t c = 1; c <= 3; ++c) ColumnStoreWriteNext(c, c * 100 + row);
    }
    EXPECT_FALSE(ColumnStoreFailed()) << "6 values fit a column of 5 rows";
    for (int pass = 0; pass < 3; ++pass) {
        RewindColumnStore();
        for (int32_t row = 0; row <= 5; ++row) {
            for (int32_t c = 1; c <= 3; ++c) ASSERT_EQ(ColumnStoreReadNext(c), c * 100 + row) << pass;
        }
        // Reading past the end answers DBL_MAX but is not a failure of the store, as the check
        // after the loop confirms.
        EXPECT_EQ(ColumnStoreReadNext(1), DBL_MAX) << "nothing beyond what was written";
    }
    EXPECT_FALSE(ColumnStoreFailed());
}

TEST_P(ColumnStoreTest, AColumnTakesNoMoreThanItsRows)
{
    ASSERT_TRUE(Open(1, 5));
    // Values 1 to 6 fill the column and the 7th is one too many.
    for (int k = 1; k <= 7; ++k) ColumnStoreWriteNext(1, k);
    EXPECT_TRUE(ColumnStoreFailed());
    RewindColumnStore();
    // After the overflow the two forms differ: memory still gives back the 6 values that fitted,
    // while files answer DBL_MAX from the first read on.
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(ColumnStoreReadNext(1), GetParam() ? DBL_MAX : k);
    // A column that is not there.
    ASSERT_TRUE(Open(1, 5));
    EXPECT_FALSE(ColumnStoreFailed()) << "an open starts afresh";
    // The store was opened with 1 column, so index 2 lies beyond it. The write marks the store as
    // failed; the read of column -1 below answers the missing value.
    ColumnStoreWriteNext(2, 1.0);
    EXPECT_TRUE(ColumnStoreFailed());
    EXPECT_EQ(ColumnStoreReadNext(-1), DBL_MAX);
}

// The test fault on writes: the nth write is refused and the failure
// stays until the next open, in either form.
TEST_P(ColumnStoreTest, ARefusedWriteFailsTheStoreUntilTheNextOpen)
{
    ASSERT_TRUE(Open(2, 5));
    // The fault counts writes over all columns together: 1.0 and 2.0 pass, and 3.0 is the third
    // and refused. The fourth write, to the other column, does not clear the failure.
    FailColumnStoreWrite(3);
    ColumnStoreWriteNext(1, 1.0);
    ColumnStoreWriteNext(2, 2.0);
    EXPECT_FALSE(ColumnStoreFailed());
    ColumnStoreWriteNext(1, 3.0);
    EXPECT_TRUE(ColumnStoreFailed());
    ColumnStoreWriteNext(2, 4.0);
    EXPECT_TRUE(ColumnStoreFailed());
    ASSERT_TRUE(Open(2, 5));
    ColumnStoreWriteNext(1, 1.0);
    EXPECT_FALSE(ColumnStoreFailed()) << "the fault strikes once";
}

TEST_P(ColumnStoreTest, LongColumnsCrossManyBuffers)
{
    // Each column gets 50001 doubles, about 400 KB.
    constexpr int32_t kRows = 50000;
    ASSERT_TRUE(Open(2, kRows));
    for (int32_t row = 0; row <= kRows; ++row) {
        ColumnStoreWriteNext(1, row * 0.5);
        ColumnStoreWriteNext(2, -row);
    }
    RewindColumnStore();
    bool same = true;
    for (int32_t row = 0; row <= kRows; ++row) {
        // Column 2 is read before column 1, the reverse of the writing order, so the columns must
        // not depend on each other. Halves are exact in binary, which makes == fit here. One flag
        // replaces 100002 separate checks.
        same = same && ColumnStoreReadNext(2) == -row && ColumnStoreReadNext(1) == row * 0.5;
    }
    EXPECT_TRUE(same);
    // Overwriting from the start after a rewind.
    RewindColumnStore();
    ColumnStoreWriteNext(1, 7.0);
    RewindColumnStore();
    EXPECT_EQ(ColumnStoreReadNext(1), 7.0);
    // The single write replaced only row 0. Row 1 still holds 1 * 0.5, so writing after a rewind
    // must not cut off or blank the values behind it.
    EXPECT_EQ(ColumnStoreReadNext(1), 0.5);
    EXPECT_FALSE(ColumnStoreFailed());
}

INSTANTIATE_TEST_SUITE_P(Forms, ColumnStoreTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Files" : "Memory"; });

TEST(ColumnStoreFiles, AFailedLastColumnLeavesOnlyTheFiles)
{
    InitColumnStoreModule();
    // Allocations: the column array, then columns 0..3: the last fails.
    FailColumnStoreAllocation(5);
    // Opening succeeds although the memory form broke off at its last column; the store must then
    // be wholly in files, not half in each form.
    ASSERT_TRUE(OpenColumnStore(3, 10));
    EXPECT_TRUE(ColumnStoreInFiles());
    CloseColumnStore();
    // A second close must do no harm.
    CloseColumnStore();
    EXPECT_FALSE(ColumnStoreInFiles());
    ColumnStoreWriteNext(1, 1.0);
    EXPECT_TRUE(ColumnStoreFailed()) << "a write to a closed store";
    EXPECT_EQ(ColumnStoreReadNext(1), DBL_MAX);
}

TEST(ColumnStoreFiles, TheFilesAreGoneFromTheFolderWhileTheyAreOpen)
{
    InitColumnStoreModule();
    const std::filesystem::path folder = WorkFolder();
    std::filesystem::create_directories(folder);
    // Counted before the store opens, so whatever already lies in the folder does not matter; only
    // a change in the number does.
    const size_t before = FilesIn(folder);
    FailColumnStoreAllocation(1);
    ASSERT_TRUE(OpenColumnStore(20, 1000));
    ASSERT_TRUE(ColumnStoreInFiles());
    // Column 0 exists too, so 20 columns mean indexes 0 to 20. Each takes one value, its own
    // index.
    for (int32_t c = 0; c <= 20; ++c) ColumnStoreWriteNext(c, c);
    // Nothing of the store is in the folder, so nothing stays there when
    // the process is killed now.
    EXPECT_EQ(FilesIn(folder), before);
    RewindColumnStore();
    EXPECT_EQ(ColumnStoreReadNext(20), 20.0);
    CloseColumnStore();
    EXPECT_EQ(FilesIn(folder), before);
}

TEST(ColumnStoreFiles, AKilledProcessLeavesNoFile)
{
    const std::filesystem::path folder = WorkFolder();
    std::filesystem::create_directories(folder);
    const size_t before = FilesIn(folder);
    // The store is opened in a child process because the test has to kill the process that owns
    // it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InitColumnStoreModule();
        FailColumnStoreAllocation(1);
        // _exit ends the child at once, without running the exit handlers it inherited from the
        // test program. Code 3 means that the store did not open in files, and code 4 below that
        // the kill did not work.
        if (!OpenColumnStore(5, 100000) || !ColumnStoreInFiles()) _exit(3);
        // 100001 rows in 6 columns are about 4.8 MB of values.
        for (int32_t row = 0; row <= 100000; ++row) {
            for (int32_t c = 0; c <= 5; ++c) ColumnStoreWriteNext(c, row);
        }
        // SIGKILL cannot be caught, so no destructor or exit handler gets a chance to remove a
        // file.
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(FilesIn(folder), before);
}

TEST(ColumnStoreFiles, AFullDiskIsNoticedAndReadsGiveTheMissingValue)
{
    constexpr int32_t kRows = 100000;
    // The disk refuses the 1st, the 2nd, the 5th buffer of a column.
    for (unsigned nth : {1u, 2u, 5u}) {
        InitColumnStoreModule();
        FailColumnStoreAllocation(1);
        ASSERT_TRUE(OpenColumnStore(1, kRows));
        // Armed after the open, so the count starts with the writes of the values.
        QvFailFileCall(QV_FAULT_WRITEFILE, nth);
        for (int32_t row = 0; row <= kRows; ++row) ColumnStoreWriteNext(1, row + 1.0);
        RewindColumnStore();
        double sum = 0;
        int missing = 0;
        for (int32_t row = 0; row <= kRows; ++row) {
            const double x = ColumnStoreReadNext(1);
            // DBL_MAX stands for a value that could not be had. The test asks for at least one
            // such value, not for a certain number, which would depend on the buffer size.
            if (x == DBL_MAX) ++missing; else sum += x;
        }
        EXPECT_TRUE(ColumnStoreFailed()) << nth;
        EXPECT_GT(missing, 0) << nth;
        CloseColumnStore();
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    }
    // A read the disk refuses.
    InitColumnStoreModule();
    FailColumnStoreAllocation(1);
    ASSERT_TRUE(OpenColumnStore(1, kRows));
    for (int32_t row = 0; row <= kRows; ++row) ColumnStoreWriteNext(1, 1.0);
    EXPECT_FALSE(ColumnStoreFailed());
    RewindColumnStore();
    // Set after the rewind, so that the first read from the file is the one refused. The store was
    // still sound just before, which pins the failure on the read.
    QvFailFileCall(QV_FAULT_READFILE, 1);
    EXPECT_EQ(ColumnStoreReadNext(1), DBL_MAX);
    EXPECT_TRUE(ColumnStoreFailed());
    QvFailFileCall(QV_FAULT_READFILE, 0);
    CloseColumnStore();
}

} // namespace
