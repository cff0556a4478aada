// A save killed at any moment: over and over, a process saving a document
// is killed with SIGKILL after a random short while. Each time the document
// on disk must be the old or the new one, whole (read back by another
// program's compound-file reader), and the next save must leave no copy of
// the killed save beside it.
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/peer_process.h"
#include "platform/storage.h"

namespace {

const char* kPython = "/usr/bin/python3";
constexpr int kKills = 240;
// Above the mini-stream limit, so that a save writes regular sectors, the
// mini stream and the directory.
constexpr size_t kDataSize = 20000;

std::string DataOf(unsigned version)
{
    std::string bytes(kDataSize, '\0');
    for (size_t i = 0; i < kDataSize; ++i) bytes[i] = static_cast<char>((i * 31 + version * 7 + i / 509) & 0xFF);
    return bytes;
}

bool WriteStream(IStorage* storage, const char16_t* name, const std::string& bytes)
{
    IStream* stream = nullptr;
    if (storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream) != S_OK) {
        return false;
    }
    ULONG written = 0;
    const bool ok = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written) == S_OK &&
                    written == bytes.size();
    stream->Release();
    return ok;
}

// One save of the document: the version in a small stream, its data in a
// large one.
bool SaveVersion(const std::u16string& path, unsigned version)
{
    IStorage* storage = nullptr;
    if (FAILED(QvBeginStorageSave(path.c_str(), &storage))) return false;
    const bool written = WriteStream(storage, u"Version", std::to_string(version)) &&
                         WriteStream(storage, u"Data", DataOf(version));
    return SUCCEEDED(QvEndStorageSave(&storage, written ? TRUE : FALSE)) && written;
}

// Copies of the document that saves left beside it.
int CopiesBeside(const std::string& folder, const std::string& name)
{
    int found = 0;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        if (std::string(entry->d_name).rfind(name + ".~", 0) == 0) ++found;
    }
    if (dir) closedir(dir);
    return found;
}

TEST(KilledSave, TheDocumentIsOldOrNewAndTheNextSaveLeavesNoCopy)
{
    if (!qvtest::HaveProgram(kPython) || qvtest::RunProgram({kPython, "-c", "import olefile"}).size() > 0) {
        GTEST_SKIP() << "python3-olefile is not installed";
    }
    const std::string folder = qvtest::ConfigFolder() + "/killed";
    const std::string snapshots = folder + "/seen";
    qvtest::WriteFile(snapshots + "/.keep", "");
    const std::string file = folder + "/study.qv1";
    const std::u16string path(file.begin(), file.end());
    ASSERT_TRUE(SaveVersion(path, 1));

    std::random_device seed;
    const unsigned seedValue = seed();
    std::mt19937 random(seedValue);
    // Up to 4 ms: a save of this document takes about that long, so the
    // kills fall before, during and after its steps.
    std::uniform_int_distribution<int> delay(0, 4000);
    int interrupted = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t saver = fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            for (unsigned version = 2 + 1000u * static_cast<unsigned>(kill);; ++version) SaveVersion(path, version);
        }
        usleep(static_cast<useconds_t>(delay(random)));
        ::kill(saver, SIGKILL);
        waitpid(saver, nullptr, 0);
        // What the killed save left, for the reader below.
        qvtest::WriteFile(snapshots + "/" + std::to_string(kill) + ".qv1", qvtest::ReadFile(file));
        interrupted += CopiesBeside(folder, "study.qv1") > 0;
        ASSERT_TRUE(SaveVersion(path, 1000000u + static_cast<unsigned>(kill))) << "kill " << kill;
        ASSERT_EQ(CopiesBeside(folder, "study.qv1"), 0) << "kill " << kill << ", seed " << seedValue;
    }
    EXPECT_GT(interrupted, 0) << "some kill fell within a save";

    // Every document seen after a kill, read by another program's reader:
    // its version and the data of that version.
    const std::string script =
        "import olefile, sys, os\n"
        "n = int(sys.argv[2]); bad = 0\n"
        "for k in range(n):\n"
        "    f = os.path.join(sys.argv[1], '%d.qv1' % k)\n"
        "    try:\n"
        "        o = olefile.OleFileIO(f)\n"
        "        v = int(o.openstream('Version').read())\n"
        "        d = o.openstream('Data').read()\n"
        "        want = bytes(((i * 31 + v * 7 + i // 509) & 0xFF) for i in range(" +
        std::to_string(kDataSize) +
        "))\n"
        "        if d != want or o.parsing_issues: raise ValueError('data of version %d' % v)\n"
        "        o.close()\n"
        "    except Exception as e:\n"
        "        bad += 1; print('kill', k, e)\n"
        "print('whole', n - bad, 'of', n)\n";
    int status = 0;
    const std::string out = qvtest::RunProgram({kPython, "-c", script, snapshots, std::to_string(kKills)}, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "whole " + std::to_string(kKills) + " of " + std::to_string(kKills) + "\n")
        << out << "seed " << seedValue;
    RecordProperty("interrupted", interrupted);
}

} // namespace
