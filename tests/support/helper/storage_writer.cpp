// A second process for the tests of interrupted saves: it replaces the
// named file through one of the library's writers, says so on one line
// while the save is under way, and goes on until it is killed.
#include <cstdio>
#include <string>

#include "support/compound_storage.h"
#include "support/csv_writer.h"
#include "support/data_file_writer.h"
#include "support/startup.h"

namespace {

std::u16string Wide(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

void Say(const char* line)
{
    printf("%s\n", line);
    fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    InitMyLib2(nullptr);
    const std::string command = argv[1];
    const std::u16string path = Wide(argv[2]);
    if (command == "csv") {
        // Rows without end: the kill lands while the file is being written.
        CsvWriter* csv = CreateCSVFile(path.c_str());
        if (!csv) return 1;
        for (UINT row = 0;; ++row) {
            for (UINT column = 0; column < 20; ++column) CSVWriteDouble(csv, row, column, row * 0.25 + column);
            if (row == 100) Say("writing");
        }
    }
    if (command == "datafile") {
        DataFileWriter* writer = CreateQuorvelFile(path.c_str());
        if (!writer) return 1;
        for (uint32_t row = 1;; ++row) {
            QVWriteDouble(writer, row, 0, row * 0.5);
            if (row == 1000) Say("writing");
        }
    }
    if (command == "compound") {
        // A large stream, then the commit: the kill lands while the new file
        // is being written out, or after it was put in place whole.
        IStorage* storage = CreateStorage(path.c_str());
        IStream* stream = CreateStream(storage, u"Big");
        const std::string block(1 << 20, 'b');
        for (int i = 0; i < 16; ++i) FIOLEWrite(stream, block.data(), static_cast<DWORD>(block.size()));
        CloseStream(&stream);
        Say("committing");
        CloseStorage(&storage);
        Say("committed");
        for (;;) {
        }
    }
    return 2;
}
