// Every test process runs with its own, new configuration folder and a
// fixed time zone; the folder is removed when the process ends.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/testing.h"

// The font and drawing libraries under the platform layer, and the C
// library's locale loading, keep caches for the life of the process; the
// leak checker is told so, and of one leak of minizip on an error path.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpango\nleak:libglib\nleak:libgobject\n"
           "leak:libcairo.so\nleak:libharfbuzz\nleak:libfreetype\nleak:libpixman\n"
           "leak:__argz_add_sep\nleak:argz_add_sep\n"
           // GTK and the libraries under it keep their types, themes, input
           // methods and display connection for the life of the process.
           "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libgio\nleak:libX11.so\nleak:libatk\n"
           "leak:libgdk_pixbuf\nleak:libepoxy\nleak:libXi.so\nleak:libdbus\n"
           // minizip keeps an entry's central header when writing its local
           // header fails, and nothing can free it afterwards.
           "leak:zipOpenNewFileInZip4_64\n";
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
    setenv("TZ", "UTC", 0);
    QvProcessStart(argc, argv);

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    qvtest::RemoveTree(folder);
    return result;
}
