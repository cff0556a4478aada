// Writes a sample document from a tab-separated text table: the first line
// names the columns, every further line is a case; a field that reads as a
// number is stored as one, any other as text. Run at build time, so the
// samples the program installs are made by its own document writer.
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::u16string Widen(const std::string& text)
{
    // The tables are plain ASCII.
    return std::u16string(text.begin(), text.end());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sample_document table.tsv document.qv1\n");
        return 2;
    }
    InitWorksheetStoreModule();
    if (!InitWorksheetStore()) return 1;
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::string line;
    int32_t row = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::string field;
        int32_t column = 0;
        while (std::getline(fields, field, '\t')) {
            char* end = nullptr;
            const double value = std::strtod(field.c_str(), &end);
            if (row > 0 && !field.empty() && end && *end == 0) {
                SetCellNumber(column, row, value, -1);
            } else if (!field.empty()) {
                std::u16string text = Widen(field);
                WCHAR buffer[kCellTextCapacity] = {};
                CopyString(WideSpan(buffer), WideView(std::u16string_view(text)));
                SetCellText(column, row, WideSpan(buffer));
            }
            ++column;
        }
        ++row;
    }
    // A document names itself in its file; the build's folder must not
    // travel with the installed copy, so the document is written from its
    // own folder under its bare file name (an opened document takes the
    // path it was opened from anyway).
    const std::filesystem::path out = std::filesystem::absolute(argv[2]);
    std::error_code error;
    std::filesystem::current_path(out.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "cannot enter the folder of %s\n", argv[2]);
        return 1;
    }
    const std::u16string path = Widen(out.filename().string());
    if (!SaveDocument(false, true, WideView(std::u16string_view(path)))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    CloseDocumentFile();
    return 0;
}
