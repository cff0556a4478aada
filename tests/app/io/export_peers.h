// What the export tests share: the OpenDocument template the program
// takes from its shared resource library, and the Python that reads our
// files back as other programs do.
#pragma once

#include <cstdint>
#include <string>

#include "common/utf8.h"
#include "lang/shell_ids.h"
#include "platform/resources.h"

namespace io_test {

// The shared resource library, loaded for the test's lifetime.
inline HMODULE& SharedLibrary()
{
    static HMODULE library = nullptr;
    return library;
}
inline bool LoadSharedLibrary()
{
    SharedLibrary() = LoadLibraryW(qvtest::Wide(std::string(QV_BIN_DIR) + "/qvshared64.dll").c_str());
    return SharedLibrary() != nullptr;
}
inline void FreeSharedLibrary()
{
    FreeLibrary(SharedLibrary());
    SharedLibrary() = nullptr;
}
// The services record's GetOdsTemplate, from the loaded library.
inline bool OdsTemplateOfSharedLibrary(const uint8_t*& bytes, uint32_t& size)
{
    HRSRC found =
        FindResourceW(SharedLibrary(), MAKEINTRESOURCEW(IDR_ODS_TEMPLATE), MAKEINTRESOURCEW(RT_QV_SHARED_FILE));
    if (!found) return false;
    bytes = static_cast<const uint8_t*>(LockResource(LoadResource(SharedLibrary(), found)));
    size = SizeofResource(SharedLibrary(), found);
    return bytes != nullptr;
}

// Whether two packages hold the same bytes in every member.
constexpr char kSameMembers[] = R"(
import sys, zipfile
a, b = (zipfile.ZipFile(p) for p in sys.argv[1:3])
names = sorted(a.namelist())
print('same' if names == sorted(b.namelist()) and all(a.read(n) == b.read(n) for n in names) else 'different')
)";

} // namespace io_test
