// A writer process killed in the middle of a save leaves the previous file
// byte for byte: the new file only ever replaces it whole.
#include <string>

#include <gtest/gtest.h>

#include "common/storage_fixture.h"

namespace {

using qvtest::ReadFile;
using qvtest::WriteFile;

class InterruptedSaveTest : public qvtest::StorageFolderTest {};

TEST_F(InterruptedSaveTest, AKilledWriterLeavesThePreviousFile)
{
    const struct {
        const char* command;
        const char* name;
    } cases[] = {{"csv", "table.csv"}, {"datafile", "data.qv1"}};
    for (const auto& c : cases) {
        const std::string previous = std::string("previous contents of ") + c.name;
        WriteFile(Path(c.name), previous);
        qvtest::Helper writer(qvtest::ProgramBeside("qv_storage_writer"), {c.command, Path(c.name)});
        ASSERT_EQ(writer.WaitForLine(), "writing") << c.command;
        writer.Kill();
        EXPECT_EQ(ReadFile(Path(c.name)), previous) << c.command;
    }
}

TEST_F(InterruptedSaveTest, AKilledCommitLeavesAWholeFile)
{
    // Killed while its commit writes, the writer leaves the previous file;
    // killed just after, the new one, whole. Never anything in between.
    const std::string previous = "previous contents";
    WriteFile(Path("big.cfb"), previous);
    qvtest::Helper writer(qvtest::ProgramBeside("qv_storage_writer"), {"compound", Path("big.cfb")});
    ASSERT_EQ(writer.WaitForLine(), "committing");
    writer.Kill();
    const std::string now = ReadFile(Path("big.cfb"));
    if (now != previous) {
        const std::string size = Python(R"(
import olefile, sys
print(olefile.OleFileIO(sys.argv[1]).get_size('Big'))
)",
                                        {Path("big.cfb")});
        EXPECT_EQ(size, "16777216\n");
    }
}

} // namespace
