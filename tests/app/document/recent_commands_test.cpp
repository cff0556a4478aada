// The recent commands: the order pushes give, the snapshot each command
// gets back, the overflow slot, snapshots that must not be restored, and
// the snapshot's bytes as another zlib reads them.
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/document/recent_commands_testing.h"
#include "platform/peer_process.h"
#include "support/zip_archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint16_t kCriterion = 1250;
// Stands in the criterion before a restore; finding it afterwards means that the restore changed
// nothing.
const std::u16string kUntouched = u"untouched";

std::u16string Criterion()
{
    WCHAR text[kNameCapacity] = {};
    GetOptionText(ProcedureOptions, kCriterion, WideSpan(text));
    return text;
}
void SetCriterion(const std::u16string& text)
{
    SetOptionText(ProcedureOptions, kCriterion, WideView(std::u16string_view(text)));
}

// Asks for index 0, 1, 2 and so on until the list answers false, so it gives the listed commands,
// newest first. The title check holds only for entries made by the fixture's Push, which adds
// 10000 to the code.
std::vector<int32_t> Visible()
{
    std::vector<int32_t> codes;
    int32_t code = 0;
    int32_t title = 0;
    for (uint32_t i = 0; GetRecentCommand(i, code, title); ++i) {
        EXPECT_EQ(title, code + 10000) << "the title goes with its command";
        codes.push_back(code);
    }
    return codes;
}

// What the command's snapshot puts back, or kUntouched when it puts back
// nothing.
std::u16string Restored(int32_t code)
{
    // The marker must be set before the restore, or a criterion left from an earlier push could
    // pass for a restored one. The live options are changed by this.
    SetCriterion(kUntouched);
    RestoreRecentCommandOptions(code);
    return Criterion();
}

class RecentCommands : public ::testing::Test
{
protected:
    // The list outlives a single test, so it is emptied before and after each one. The options
    // come first, because a push takes its snapshot from them.
    void SetUp() override
    {
        ASSERT_TRUE(InitProcedureOptions());
        EmptyRecentCommandList();
    }
    void TearDown() override { EmptyRecentCommandList(); }

    // Each push is taken with the criterion "c<code>.<step>" in the options.
    static void Push(int32_t code, bool noSnapshot, size_t step)
    {
        // Gives each push a text of its own: code 2 pushed at step 1 has "c2.1". When a command is
        // pushed twice, the step tells which snapshot came back.
        SetCriterion(u"c" + Number(code) + u"." + Number(static_cast<int32_t>(step)));
        PushRecentCommand(code, code + 10000, noSnapshot);
    }
    // The digits and the minus sign are ASCII, so widening them one by one is enough.
    static std::u16string Number(int32_t n)
    {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
};

// One push in a table row. Inside a test body the name Push means the fixture's function, which
// hides this struct.
struct Push
{
    int32_t code;
    bool noSnapshot = false;
};
struct Restore
{
    int32_t code;
    std::u16string criterion;
};
struct PushCase
{
    const char* what;
    std::vector<Push> pushes;
    std::vector<int32_t> visible;
    std::vector<Restore> restores;
};

// Both ends are included: Range(1, 16) gives sixteen pushes, code c at step c - 1.
std::vector<Push> Range(int32_t first, int32_t last)
{
    std::vector<Push> pushes;
    for (int32_t c = first; c <= last; ++c)
        pushes.push_back({c});
    return pushes;
}
// Both ends are included here too: Descending(16, 2) gives fifteen codes.
std::vector<int32_t> Descending(int32_t first, int32_t last)
{
    std::vector<int32_t> codes;
    for (int32_t c = first; c >= last; --c)
        codes.push_back(c);
    return codes;
}

TEST_F(RecentCommands, PushSequencesGiveTheirOrderAndEachCommandItsOwnSnapshot)
{
    // After codes 1 to 16 the list shows 16 down to 2, while 1 sits unlisted and can still be
    // restored as "c1.0". Code 17 pushes 1 out, which then restores nothing, and 2 takes the
    // unlisted place with its "c2.1".
    const PushCase cases[] = {
        {"A, B, C", {{1}, {2}, {3}}, {3, 2, 1}, {{1, u"c1.0"}, {2, u"c2.1"}, {3, u"c3.2"}}},
        {"B again moves to the front with a new snapshot",
         {{1}, {2}, {3}, {2}},
         {2, 3, 1},
         {{2, u"c2.3"}, {1, u"c1.0"}, {3, u"c3.2"}}},
        {"sixteen: the oldest waits in slot 15, unlisted yet restored",
         Range(1, 16),
         Descending(16, 2),
         {{1, u"c1.0"}}},
        {"a 17th drops the oldest",
         Range(1, 17),
         Descending(17, 3),
         {{1, kUntouched}, {2, u"c2.1"}}},
        {"noSnapshot lists the command without choices", {{1, true}}, {1}, {{1, kUntouched}}},
        {"noSnapshot again drops the earlier snapshot", {{1}, {1, true}}, {1}, {{1, kUntouched}}},
        {"a command not listed restores nothing", {{1}}, {1}, {{9, kUntouched}}},
    };
    for (const PushCase& c : cases) {
        // Every row starts from an empty list, so the steps and the expected order do not depend
        // on the row before.
        EmptyRecentCommandList();
        for (size_t i = 0; i < c.pushes.size(); ++i)
            Push(c.pushes[i].code, c.pushes[i].noSnapshot, i);
        EXPECT_EQ(Visible(), c.visible) << c.what;
        for (const Restore& r : c.restores)
            EXPECT_EQ(Restored(r.code), r.criterion) << c.what << ": " << r.code;
    }
}

TEST_F(RecentCommands, ASnapshotCoversEveryFieldOfTheRecord)
{
    // The fields with the lowest and the highest tag and the last text of a list are set, so a
    // snapshot that covered only part of the record would lose one of them.
    SetOptionInt(ProcedureOptions, 1010, 37);
    SetOptionReal(ProcedureOptions, 5093, 0.25);
    SetOptionText(ProcedureOptions, 3850, WideView(u"last of the list"), 23);
    PushRecentCommand(1819, 10000, false);
    const std::vector<uint8_t> pushed(ProcedureOptions, ProcedureOptions + kProcedureOptionsSize);
    // Puts the fields back to their defaults, so the values compared below have to come from the
    // snapshot. Sections 18 and 19 are left as they are by this call.
    ASSERT_TRUE(InitProcedureOptions());
    RestoreRecentCommandOptions(1819);
    EXPECT_EQ(std::vector<uint8_t>(ProcedureOptions, ProcedureOptions + kProcedureOptionsSize),
              pushed);

    std::vector<uint8_t> copy(kProcedureOptionsSize, 0);
    int32_t code = 0;
    int32_t title = 0;
    ASSERT_TRUE(GetRecentCommandSnapshot(0, code, title, copy.data()));
    EXPECT_EQ(code, 1819);
    EXPECT_EQ(title, 10000);
    // Only the field area is compared, as that is what a snapshot holds; the record may be longer.
    EXPECT_TRUE(
        std::equal(copy.begin(), copy.begin() + kProcedureOptionsFieldBytes, pushed.begin()));
    uint32_t size = 0;
    ASSERT_NE(RecentCommandSnapshotBytes(0, size), nullptr);
    EXPECT_LT(size, 2000u) << "held compressed, in a block of its own size";
}

TEST_F(RecentCommands, ClearingDropsTheSnapshotsAndKeepsTheList)
{
    Push(1, false, 0);
    Push(2, false, 1);
    ClearRecentCommands();
    EXPECT_EQ(Visible(), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(Restored(1), kUntouched);
    // Starting from 5 shows that the failing call itself sets the code to 0.
    int32_t code = 5;
    int32_t title = 5;
    std::vector<uint8_t> copy(kProcedureOptionsSize);
    EXPECT_FALSE(GetRecentCommandSnapshot(0, code, title, copy.data()));
    EXPECT_EQ(code, 0);
    // The slots run from 0 to 15, so 16 is the first index outside them and must be refused.
    EXPECT_FALSE(GetRecentCommandSnapshot(16, code, title, copy.data()));

    // A document's snapshot goes to the entry of its command only.
    SetCriterion(u"from the document");
    EXPECT_TRUE(ReplaceRecentCommandSnapshot(1, 20001, ProcedureOptions));
    EXPECT_FALSE(ReplaceRecentCommandSnapshot(7, 20007, ProcedureOptions)) << "not on the list";
    EXPECT_FALSE(ReplaceRecentCommandSnapshot(0, 20000, ProcedureOptions))
        << "code 0 marks free slots";
    EXPECT_EQ(Restored(1), u"from the document");
    EXPECT_EQ(Restored(2), kUntouched);
    // Command 2 was pushed last and has index 0, so command 1 is found at index 1.
    ASSERT_TRUE(GetRecentCommand(1, code, title));
    EXPECT_EQ(title, 20001) << "the title comes with the snapshot";
    EXPECT_FALSE(GetRecentCommand(2, code, title));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(title, 0);
}

TEST_F(RecentCommands, ASnapshotThatDoesNotInflateToTheFieldAreaRestoresNothing)
{
    // One byte less than the field area, compressed correctly: it inflates without error, and only
    // the check of its length can refuse it.
    std::vector<uint8_t> shortRecord(kProcedureOptionsFieldBytes - 1, 0x11);
    std::vector<uint8_t> zipped(kProcedureOptionsSize);
    // Holds the room in the buffer before the call and the compressed length after it, which is
    // why it is a variable and is used again in the table.
    DWORD size = static_cast<DWORD>(zipped.size());
    ASSERT_EQ(Zip(zipped.data(), &size, shortRecord.data(), static_cast<DWORD>(shortRecord.size())),
              0);
    // A hundred bytes more than the whole record, so inflating it without a limit would write past
    // the end.
    std::vector<uint8_t> longRecord(kProcedureOptionsSize + 100, 0x22);
    std::vector<uint8_t> zippedLong(kProcedureOptionsSize);
    DWORD longSize = static_cast<DWORD>(zippedLong.size());
    ASSERT_EQ(
        Zip(zippedLong.data(), &longSize, longRecord.data(), static_cast<DWORD>(longRecord.size())),
        0);
    const std::vector<uint8_t> garbage = {0x78, 0x9C, 0xFF, 0x00, 0x12, 0x34};
    const struct
    {
        const char* what;
        const uint8_t* bytes;
        uint32_t size;
    } cases[] = {
        {"one byte short", zipped.data(), size},
        {"longer than the record", zippedLong.data(), longSize},
        {"not zlib data", garbage.data(), static_cast<uint32_t>(garbage.size())},
        {"cut off", zipped.data(), size / 2},
    };
    // Puts an entry into slot 0, whose snapshot bytes each row then replaces.
    Push(1, false, 0);
    for (const auto& c : cases) {
        ASSERT_TRUE(SetRecentCommandSnapshotBytes(0, c.bytes, c.size));
        SetCriterion(kUntouched);
        // The whole record is remembered, not only the criterion, so a restore that gives up
        // halfway after writing some bytes is noticed.
        const std::vector<uint8_t> before(ProcedureOptions,
                                          ProcedureOptions + kProcedureOptionsSize);
        RestoreRecentCommandOptions(1);
        EXPECT_EQ(std::vector<uint8_t>(ProcedureOptions, ProcedureOptions + kProcedureOptionsSize),
                  before)
            << c.what;
        std::vector<uint8_t> copy(kProcedureOptionsSize);
        int32_t code = 0;
        int32_t title = 0;
        EXPECT_FALSE(GetRecentCommandSnapshot(0, code, title, copy.data())) << c.what;
    }
}

// The snapshot is written to a file and inflated by Python's zlib, which shows that it is an
// ordinary zlib stream and that it holds exactly the field area.
TEST_F(RecentCommands, AnotherZlibInflatesASnapshotToTheRecordsFieldArea)
{
    const std::string python = "/usr/bin/python3";
    if (!qvtest::HaveProgram(python)) GTEST_SKIP() << "python3 is not installed";
    SetCriterion(u"weight > 60");
    SetOptionText(ProcedureOptions, 1140, WideView(u"weight"));
    SetOptionByte(ProcedureOptions, 1760, 1);
    // Sets an element far into an array, so the compared bytes are not zero only near the start.
    SetOptionReal(ProcedureOptions, 4880, 1.5, 119);
    PushRecentCommand(1819, 10000, false);
    uint32_t size = 0;
    const uint8_t* bytes = RecentCommandSnapshotBytes(0, size);
    ASSERT_NE(bytes, nullptr);
    // The process number in the name keeps test runs going on at the same time from writing to
    // each other's file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quorvel_snapshot_" + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes), size);
    // The script writes to the binary side of standard output, because the text side would not
    // take raw bytes.
    const std::string inflated = qvtest::RunProgram(
        {python, "-c",
         "import sys, zlib; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1], "
         "'rb').read()))",
         file.string()});
    // Removed before the checks, since a failed ASSERT leaves the function and would leave the
    // file behind.
    std::filesystem::remove(file);
    // Must come before the comparison, which reads this many bytes from the output.
    ASSERT_EQ(inflated.size(), kProcedureOptionsFieldBytes);
    EXPECT_EQ(std::memcmp(inflated.data(), ProcedureOptions, kProcedureOptionsFieldBytes), 0);
}

} // namespace
