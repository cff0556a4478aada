// Packs files of a folder into a zip archive at build time (the slide
// template of the shared resources): zip_package <archive> <folder>
// <entry>... Entries are written in the order given, deflated ("mimetype"
// stored), dated
// 1980-01-01 so that the same files always make the same archive.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <minizip/zip.h>

namespace {

bool ReadWhole(const std::string& path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool AddEntry(zipFile archive, const std::string& folder, const std::string& entry)
{
    std::vector<char> bytes;
    if (!ReadWhole(folder + "/" + entry, bytes)) {
        std::fprintf(stderr, "zip_package: cannot read %s/%s\n", folder.c_str(), entry.c_str());
        return false;
    }
    zip_fileinfo info = {};
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
    // An OpenDocument package's "mimetype" is stored, not deflated, so that
    // its type can be read at a fixed place of the file.
    const bool stored = entry == "mimetype";
    if (zipOpenNewFileInZip(archive, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, stored ? 0 : Z_DEFLATED,
                            stored ? 0 : Z_DEFAULT_COMPRESSION) != ZIP_OK)
        return false;
    const bool written = bytes.empty() || zipWriteInFileInZip(archive, bytes.data(),
                                                              static_cast<unsigned>(bytes.size())) == ZIP_OK;
    return zipCloseFileInZip(archive) == ZIP_OK && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: zip_package <archive> <folder> <entry>...\n");
        return 2;
    }
    const std::string output = argv[1];
    zipFile archive = zipOpen(output.c_str(), APPEND_STATUS_CREATE);
    if (!archive) {
        std::fprintf(stderr, "zip_package: cannot create %s\n", output.c_str());
        return 1;
    }
    bool ok = true;
    for (int i = 3; i < argc && ok; ++i) ok = AddEntry(archive, argv[2], argv[i]);
    ok = zipClose(archive, nullptr) == ZIP_OK && ok;
    if (!ok) std::remove(output.c_str());
    return ok ? 0 : 1;
}
