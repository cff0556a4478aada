// A scratch folder for the tests of the library's files, archives and
// compound files, with the wide paths the exports take and the peer readers
// that look at what was written.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/peer_process.h"
#include "platform/testing.h"

namespace qvtest {

class StorageFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = ConfigFolder() + "/files";
        WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvFailFileCall(QV_FAULT_FLUSHFILEBUFFERS, 0);
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    std::u16string WidePath(const std::string& name) const { return Wide(Path(name)); }
    // Names in the folder other than the fixture's own marker.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        const std::string listing = RunProgram({"ls", "-A", folder_});
        size_t start = 0;
        for (size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string name = listing.substr(start, end - start);
            if (name != ".keep") names.push_back(name);
        }
        return names;
    }
    // Runs python3 with a program and its arguments; the standard output.
    static std::string Python(const std::string& program, const std::vector<std::string>& arguments = {},
                              int* status = nullptr)
    {
        // Debian's own interpreter, which holds the Debian peer modules.
        std::vector<std::string> argv{"/usr/bin/python3", "-c", program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunProgram(argv, status);
    }

    std::string folder_;
};

} // namespace qvtest
