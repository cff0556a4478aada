// Copies that report what went wrong, and the wait for a locked source.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/base/file_copy.h"
#include "app/base/file_error.h"
#include "common/test_folder.h"
#include "platform/files.h"
#include "platform/testing.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Bytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class FileCopy : public testing::Test {
protected:
    void TearDown() override
    {
        QvFailFileCall(QV_FAULT_READFILE, 0);
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        QvReleaseTestClock();
    }
    std::string Path(const char* name) const { return qvtest::ConfigFolder() + "/" + name; }
};

TEST_F(FileCopy, WholeBlocksAndEmptyFilesEndAtTheEndOfTheData)
{
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{65536}, size_t{65537}, size_t{700000}}) {
        const std::string bytes = Bytes(size);
        const std::u16string source = Wide(qvtest::WriteFile(Path("source.bin"), bytes));
        const std::u16string target = Wide(Path("target.bin"));
        EXPECT_TRUE(CopyFileWithRetry(WideView(std::u16string_view(source)), WideView(std::u16string_view(target))))
            << size;
        EXPECT_EQ(qvtest::ReadFile(Path("target.bin")), bytes) << size;
    }
}

TEST_F(FileCopy, AFailedReadIsNoFinishedCopy)
{
    // The source is read ahead in large pieces: the third read of the system
    // falls well inside this file.
    const std::u16string source = Wide(qvtest::WriteFile(Path("source.bin"), Bytes(2 * 1024 * 1024)));
    const std::u16string target = Wide(Path("target.bin"));

    FileRecord* from = OpenDiskFile(WideView(std::u16string_view(source)), 0, false);
    FileRecord* to = CreateDiskFile(WideView(std::u16string_view(target)), false);
    QvFailFileCall(QV_FAULT_READFILE, 3);
    EXPECT_FALSE(CopyFileContents(from, to));
    EXPECT_FALSE(IsEndOfFile(from)) << "a refused read is no end of the data";
    CloseDiskFile(from);
    AbandonDiskFile(to);

    qvtest::WriteFile(Path("target.bin"), "older target");
    QvFailFileCall(QV_FAULT_READFILE, 3);
    EXPECT_FALSE(CopyFileWithRetry(WideView(std::u16string_view(source)), WideView(std::u16string_view(target))));
    EXPECT_EQ(qvtest::ReadFile(Path("target.bin")), "older target");
}

TEST_F(FileCopy, ACopyThatCannotTakeTheTargetsPlaceFailsAndKeepsTheOldTarget)
{
    const std::u16string source = Wide(qvtest::WriteFile(Path("source.bin"), Bytes(10000)));
    qvtest::WriteFile(Path("target.bin"), "older target");
    const std::u16string target = Wide(Path("target.bin"));
    QvFailFileCall(QV_FAULT_MOVEFILEEX, 1);
    EXPECT_FALSE(CopyFileWithRetry(WideView(std::u16string_view(source)), WideView(std::u16string_view(target))));
    EXPECT_EQ(qvtest::ReadFile(Path("target.bin")), "older target");
}

// Holds the source locked against readers while a helper thread moves the
// stopped clock on, releasing the lock once releaseAt has passed (never
// when it is 0). Answers the copy's result and the clock's time at its end.
// The clock runs twice as fast as real time, no faster: the copy runs on
// another thread, and on a loaded machine a thread may stand still for a
// good part of a second, in which the clock must not run away (at ten
// times real time a copy thread that stood still for 0.75 s missed the
// release by the whole limit).
std::pair<bool, ULONGLONG> CopyAgainstLock(const std::u16string& source, const std::u16string& target,
                                           ULONGLONG releaseAt)
{
    HANDLE lock = CreateFileW(source.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(lock, INVALID_HANDLE_VALUE);
    constexpr ULONGLONG kStart = 1'000'000;
    QvSetTestClock(kStart, nullptr);
    std::atomic<bool> done{false};
    std::thread clock([&] {
        ULONGLONG now = kStart;
        while (!done) {
            now += 2;
            QvAdvanceTestClock(2);
            if (releaseAt != 0 && now >= kStart + releaseAt && lock != INVALID_HANDLE_VALUE) {
                CloseHandle(lock);
                lock = INVALID_HANDLE_VALUE;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const bool copied = CopyFileWithRetry(WideView(std::u16string_view(source)), WideView(std::u16string_view(target)));
    const ULONGLONG elapsed = GetTickCount64() - kStart;
    done = true;
    clock.join();
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    return {copied, elapsed};
}

TEST_F(FileCopy, ALockedSourceIsWaitedForALittleOverTenSeconds)
{
    const std::u16string source = Wide(qvtest::WriteFile(Path("source.bin"), Bytes(5000)));
    const std::u16string target = Wide(Path("target.bin"));
    const auto [copied, elapsed] = CopyAgainstLock(source, target, 0);
    EXPECT_FALSE(copied);
    EXPECT_GT(elapsed, 10000u);
    EXPECT_LT(elapsed, 12000u);
    EXPECT_EQ(LastFileError.Kind, kSystemFileError);
    EXPECT_EQ(LastFileError.Code, static_cast<uint32_t>(ERROR_SHARING_VIOLATION)) << "the reason of the last attempt";
    EXPECT_FALSE(qvtest::ReadFile(Path("target.bin")).size() > 0);
}

TEST_F(FileCopy, ASourceReleasedAfterThreeSecondsIsCopied)
{
    const std::string bytes = Bytes(5000);
    const std::u16string source = Wide(qvtest::WriteFile(Path("source.bin"), bytes));
    const std::u16string target = Wide(Path("target.bin"));
    const auto [copied, elapsed] = CopyAgainstLock(source, target, 3000);
    EXPECT_TRUE(copied);
    EXPECT_GE(elapsed, 3000u);
    EXPECT_LT(elapsed, 10000u) << "the copy followed the release, not the limit";
    EXPECT_EQ(qvtest::ReadFile(Path("target.bin")), bytes);
}

} // namespace
