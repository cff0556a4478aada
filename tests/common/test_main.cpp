// Every test process runs with its own, new configuration and desktop data
// folders, a fixed time zone and the tests' own fonts; the folder is removed when the process ends.
#include <cstdlib>
#include <string>
#include <utility>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "leak_suppressions.h"
#include "platform/testing.h"

// The leak checker passes over the libraries' lifelong caches listed in
// tests/common/leaks.supp.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return kLeakSuppressions;
}

// Tests of the program's answer to a lack of memory ask for more than any
// machine has; under the address checker malloc then answers null as
// everywhere else instead of ending the process (operator new still ends
// it: such tests are left out of sanitizer builds).
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

int main(int argc, char** argv)
{
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string folder = base + "/qvtest-XXXXXX";
    if (!mkdtemp(folder.data())) return 2;
    setenv("QV_CONFIG_HOME", folder.c_str(), 1);
    // The desktop's folders too: GTK's file chooser adds what it picked to
    // the recent-files list of the data folder, and the file-type
    // registration writes there; neither may reach the real user's files.
    for (const auto& [variable, name] : {std::pair{"XDG_DATA_HOME", "/xdg-data"},
                                         std::pair{"XDG_CACHE_HOME", "/xdg-cache"},
                                         std::pair{"XDG_STATE_HOME", "/xdg-state"}}) {
        const std::string place = folder + name;
        mkdir(place.c_str(), 0700);
        setenv(variable, place.c_str(), 1);
    }
    setenv("TZ", "UTC", 0);
    // Before anything asks fontconfig for a font: the tests' own fonts.
    setenv("FONTCONFIG_FILE", QV_TEST_FONTCONFIG, 1);
    QvProcessStart(argc, argv);

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    qvtest::RemoveTree(folder);
    return result;
}
