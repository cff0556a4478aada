// The private work folder, names made in it, scratch files, the options
// file's path and the program's folders.
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/base/program_folders.h"
#include "app/base/temp_paths.h"
#include "common/test_folder.h"
#include "platform/files.h"

namespace {

// Both conversions go unit by unit and keep only ASCII text intact, which is enough for the paths
// used here.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The path ends with a backslash, so names can be appended directly, but Linux calls need that
// last character removed.
std::string WorkFolder()
{
    WCHAR folder[kPathCapacity] = {};
    GetTempFolder(WideSpan(folder));
    return Narrow(folder);
}

std::string LayerTemp()
{
    WCHAR folder[kPathCapacity] = {};
    GetTempPathW(kPathCapacity, folder);
    return Narrow(folder);
}

std::string DataHome() { return qvtest::ConfigFolder() + "/home/.local/share/"; }

// Uses lstat so that a link is reported as itself and not as its target. 0 means nothing is there,
// since an existing entry has at least its type bits set.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(WorkFolder, IsAPrivateFolderInTheLayersTemporaryFolder)
{
    const std::string folder = WorkFolder();
    EXPECT_EQ(folder, LayerTemp() + "quorvel\\");
    // To Linux the backslash would be part of the name, so it is cut off before the mode is read.
    const std::string linux = folder.substr(0, folder.size() - 1);
    EXPECT_TRUE(S_ISDIR(ModeOf(linux)));
    EXPECT_EQ(ModeOf(linux) & 0777, 0700u);
    EXPECT_EQ(WorkFolder(), folder) << "found once per run";
}

// The link leads to a proper 0700 folder and is still refused: what counts is the entry itself,
// not where it points. The obstacle must be in place before the first WorkFolder call, because a
// folder once found is kept.
TEST(WorkFolder, APlantedLinkIsRefusedForTheUsersDataFolder)
{
    const std::string elsewhere = qvtest::ConfigFolder() + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (LayerTemp() + "quorvel").c_str()), 0);
    const std::string folder = WorkFolder();
    // The part from the environment keeps its slashes and the parts added by the program use
    // backslashes, so the expected text mixes both.
    EXPECT_EQ(folder, qvtest::ConfigFolder() + "/home/.local/share\\quorvel\\temp\\");
    EXPECT_EQ(ModeOf(DataHome() + "quorvel/temp") & 0777, 0700u);
}

TEST(WorkFolder, WithoutAUsableCandidateTheLayersTemporaryFolderItself)
{
    // A file where each folder would go: neither can be made.
    qvtest::WriteFile(LayerTemp() + "quorvel", "x");
    // With a plain file named quorvel in the data folder, quorvel/temp below it cannot be made
    // either. The answer is then the temporary folder without a subfolder.
    qvtest::WriteFile(DataHome() + "quorvel", "x");
    EXPECT_EQ(WorkFolder(), LayerTemp());
}

TEST(WorkFolder, AnOpenFolderIsClosedToOthers)
{
    ASSERT_EQ(mkdir((LayerTemp() + "quorvel").c_str(), 0777), 0);
    // mkdir's mode is reduced by the umask, so chmod is needed to make the folder really open to
    // everyone. The existing folder is then kept and narrowed to 0700, not replaced.
    ASSERT_EQ(chmod((LayerTemp() + "quorvel").c_str(), 0777), 0);
    EXPECT_EQ(WorkFolder(), LayerTemp() + "quorvel\\");
    EXPECT_EQ(ModeOf(LayerTemp() + "quorvel") & 0777, 0700u);
}

TEST(TemporaryNames, UniqueNamesCountOnAndSystemNamesAreMade)
{
    const std::string folder = WorkFolder();
    // With blk1 and blk2 taken, counting from 1 reaches blk3 as the first free name.
    qvtest::WriteFile(folder.substr(0, folder.size() - 1) + "/blk1.tmp", "");
    qvtest::WriteFile(folder.substr(0, folder.size() - 1) + "/blk2.tmp", "");
    WCHAR path[kPathCapacity] = {};
    MakeUniqueTempPath(WideView(u"blk"), WideView(u".tmp"), WideSpan(path));
    EXPECT_EQ(Narrow(path), folder + "blk3.tmp");
    EXPECT_FALSE(DiskFileExists(WideView(path))) << "nothing is made";

    // The buffer still holds the blk3 path, so the empty result also shows that a failure clears
    // it and leaves no cut-off name behind.
    const std::u16string prefix(300, u'p');
    MakeUniqueTempPath(WideView(std::u16string_view(prefix)), WideView(u".tmp"), WideSpan(path));
    EXPECT_EQ(path[0], 0) << "a name that does not fit is none";

    WCHAR made[kPathCapacity] = {};
    // Unlike the routine above, this one creates the file, which is why a second call has to come
    // up with another name.
    GetTempFileNameInFolder(WideSpan(made));
    // rfind with start 0 matches only at the beginning, so this is a prefix test.
    EXPECT_EQ(Narrow(made).rfind(folder + "QV", 0), 0u);
    EXPECT_TRUE(DiskFileExists(WideView(made)));
    WCHAR second[kPathCapacity] = {};
    GetTempFileNameInFolder(WideSpan(second));
    EXPECT_NE(Narrow(second), Narrow(made));
}

TEST(TemporaryNames, AScratchFileGoesWhenClosedWhenAskedTo)
{
    const std::string folder = WorkFolder();
    const std::u16string named = Wide(folder + "user.blc");
    // The second argument decides whether closing deletes the file: false keeps it here, true
    // removes it below.
    FileRecord* kept = CreateScratchFile(WideView(std::u16string_view(named)), false, false);
    ASSERT_NE(kept, nullptr);
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(WriteFileBytes(kept, bytes, 3), 3u);
    // After the write the position is at 3, the end of the file. Without going back to 0 the read
    // would get no bytes.
    SeekDiskFile(kept, 0, 0);
    uint8_t back[3] = {};
    EXPECT_EQ(ReadFileBytes(kept, back, 3), 3u) << "read and write";
    EXPECT_EQ(back[2], 3);
    EXPECT_TRUE(CloseDiskFile(kept));
    EXPECT_TRUE(DiskFileExists(WideView(std::u16string_view(named))));

    // The name exists already from the first part and is opened again without an error. The file
    // stays visible on disk while open and disappears with the close.
    FileRecord* gone = CreateScratchFile(WideView(std::u16string_view(named)), true, false);
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(DiskFileExists(WideView(std::u16string_view(named))));
    EXPECT_TRUE(CloseDiskFile(gone));
    EXPECT_FALSE(DiskFileExists(WideView(std::u16string_view(named))));

    // An empty name is accepted and still gives an open file.
    FileRecord* unnamed = CreateScratchFile(WideView(u""), true, true);
    EXPECT_NE(unnamed, nullptr);
    CloseDiskFile(unnamed);
}

// With true, for reading, the older name is returned when neither file exists and when only the
// older one does; as soon as the current file exists, that one wins. With false the answer does
// not depend on what is on disk.
TEST(OptionsFile, ReadingFallsBackToTheOlderNameOnlyWhenOnlyThatExists)
{
    const std::string folder = qvtest::ConfigFolder() + "/home/.config\\Quorvel Software\\Quorvel\\";
    const std::string current = folder + "Quorvel Options2.dat";
    WCHAR path[kPathCapacity] = {};
    GetOptionsFilePath(false, WideSpan(path));
    EXPECT_EQ(Narrow(path), current);
    GetOptionsFilePath(true, WideSpan(path));
    EXPECT_EQ(Narrow(path), folder + "Quorvel Options.dat") << "neither exists";

    // The same folder as above, written with slashes for the helpers that work on Linux paths.
    const std::string linuxFolder = qvtest::ConfigFolder() + "/home/.config/Quorvel Software/Quorvel/";
    qvtest::WriteFile(linuxFolder + "Quorvel Options.dat", "old");
    GetOptionsFilePath(true, WideSpan(path));
    EXPECT_EQ(Narrow(path), folder + "Quorvel Options.dat");
    GetOptionsFilePath(false, WideSpan(path));
    EXPECT_EQ(Narrow(path), current) << "a writer always gets the current name";
    qvtest::WriteFile(linuxFolder + "Quorvel Options2.dat", "new");
    GetOptionsFilePath(true, WideSpan(path));
    EXPECT_EQ(Narrow(path), current);
}

TEST(ProgramFolders, FoldersAlongAPathAndTheRecoveryFolder)
{
    const std::string base = qvtest::ConfigFolder();
    // Without a separator at the end only a and b are made. The same path with a closing slash,
    // further down, makes c as well.
    EXPECT_TRUE(CreateFolderPath(WideView(std::u16string_view(Wide(base + "\\a\\b\\c")))));
    EXPECT_TRUE(S_ISDIR(ModeOf(base + "/a/b")));
    EXPECT_EQ(ModeOf(base + "/a/b/c"), 0u) << "the last part is a file name";
    EXPECT_TRUE(CreateFolderPath(WideView(std::u16string_view(Wide(base + "/a/b/c/")))));
    EXPECT_TRUE(FolderExists(WideView(std::u16string_view(Wide(base + "/a/b/c")))));
    // A plain file in the middle of the path cannot become a folder, so the call fails.
    qvtest::WriteFile(base + "/file", "");
    EXPECT_FALSE(CreateFolderPath(WideView(std::u16string_view(Wide(base + "/file/x/")))));
    EXPECT_TRUE(CreateSingleFolder(WideView(std::u16string_view(Wide(base + "/single\\")))));
    // The folder was made a line earlier: a closing separator is tolerated, but an existing folder
    // answers false. CreateFolderPath, in contrast, accepted the existing a and b.
    EXPECT_FALSE(CreateSingleFolder(WideView(std::u16string_view(Wide(base + "/single")))));

    WCHAR folder[kPathCapacity] = {};
    GetRecoveryFolder(WideSpan(folder));
    EXPECT_EQ(Narrow(folder), base + "/home/.config\\Quorvel Software\\Quorvel\\recover\\");
    GetProgramFolder(WideSpan(folder));
    char exe[4096] = {};
    // readlink writes no terminator. The zeroed buffer and the size less one guarantee that the
    // text ends.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string own(exe);
    // Adding 1 keeps the slash, since the program folder is returned with its closing separator.
    EXPECT_EQ(Narrow(folder), own.substr(0, own.rfind('/') + 1));
    char ansi[kPathCapacity] = {};
    GetProgramFolderAnsi(AnsiSpan(ansi));
    EXPECT_EQ(std::string(ansi), Narrow(folder));
}

TEST(ProgramFolders, ALinkLoopIsNotFollowed)
{
    const std::string source = qvtest::ConfigFolder() + "/source";
    qvtest::WriteFile(source + "/a.qv1", "a");
    qvtest::WriteFile(source + "/sub/b.qv1", "b");
    // The link points back to the top folder, so following it would go through sub/loop/sub/loop
    // without end.
    ASSERT_EQ(symlink(source.c_str(), (source + "/sub/loop").c_str()), 0);
    const std::string target = qvtest::ConfigFolder() + "/target";
    CopyFolderFiles(WideView(std::u16string_view(Wide(source))), WideView(std::u16string_view(Wide(target))),
                    WideView(u"*.qv1"), true, true);
    EXPECT_EQ(qvtest::ReadFile(target + "/a.qv1"), "a");
    EXPECT_EQ(qvtest::ReadFile(target + "/sub/b.qv1"), "b");
    // ModeOf looks at the entry itself, so 0 means that neither a folder nor a copy of the link
    // was made.
    EXPECT_EQ(ModeOf(target + "/sub/loop"), 0u);
}

} // namespace
