// OpenDocument spreadsheets come from anywhere: any bytes, taken as the
// content.xml of a spreadsheet, must go through the table scan and the
// reader's event handler into the staged sheet, and taken as a whole
// package through the extraction of content.xml, without a crash, a hang
// or a read outside the bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/io/ods_file.h"
#include "support/zip_archive.h"

namespace {

std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that the sanitizer sees any
    // read past it.
    const std::vector<char> bytes(data, data + size);
    std::vector<OdsTableEntry> tables;
    ScanOdsTables(bytes.data(), bytes.size(), tables);
    if (tables.size() > 256) abort();
    for (const OdsTableEntry& table : tables) {
        if (table.Offset >= size) abort();
    }
    static const std::string folder = "/tmp/ods_content_fuzz." + std::to_string(getpid());
    static const bool made = (std::system(("mkdir -p " + folder).c_str()), true);
    (void)made;
    const std::string content = folder + "/content.xml";
    const std::string package = folder + "/book.ods";
    const std::string extracted = folder + "/extracted.xml";
    if (!WriteBytes(content, data, size)) return 0;
    // A small bound keeps a repeated cell from staging for minutes.
    const std::u16string contentPath = Wide(content);
    ReadOdsContentForCheck(WideView(std::u16string_view(contentPath)), 100000);
    if (!WriteBytes(package, data, size)) return 0;
    const std::u16string packagePath = Wide(package);
    const std::u16string extractedPath = Wide(extracted);
    if (extractFileFromZipFile(reinterpret_cast<LPCWSTR>(packagePath.c_str()), reinterpret_cast<LPCWSTR>(u"content.xml"),
                               reinterpret_cast<LPCWSTR>(extractedPath.c_str())) == 1) {
        ReadOdsContentForCheck(WideView(std::u16string_view(extractedPath)), 100000);
        std::remove(extracted.c_str());
    }
    return 0;
}
