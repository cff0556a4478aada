/*
 * Cuts the extension off a path and looks it up in a fixed table, comparing it whole and without
 * regard to case.
 */
#include "app/base/data_file_type.h"

#include "app/base/string_compare.h"

namespace {

// One row per spelling; several spellings may share a type.
struct ExtensionType {
    const WCHAR* extension;
    DataFileType type;
};

// In the order they are tried.
constexpr ExtensionType kExtensions[] = {
    {u".qv1", kDataFileOwn},  {u".xls", kDataFileXls},  {u".xlsx", kDataFileXlsx},
    {u".xlsm", kDataFileXlsx}, {u".sav", kDataFileSav}, {u".dbf", kDataFileDbf},
    {u".wk1", kDataFileWk1},  {u".slk", kDataFileSlk},  {u".dif", kDataFileDif},
    {u".txt", kDataFileTxt},  {u".csv", kDataFileCsv},  {u".prn", kDataFilePrn},
    {u".dta", kDataFileDta},  {u".ods", kDataFileOds},  {u".htm", kDataFileHtml},
    {u".html", kDataFileHtml},
};

} // namespace

DataFileType GetFileTypeFromExtension(WideView path)
{
    const std::u16string_view text = path.view();
    const size_t nameStart = text.find_last_of(u"\\/:");
    const size_t dot = text.rfind(u'.');
    // A dot before the last separator belongs to a folder: in "C:\a.b\data" the dot at 4 precedes
    // the backslash at 6, so the name has no extension.
    if (dot == std::u16string_view::npos ||
        (nameStart != std::u16string_view::npos && dot < nameStart))
        return kDataFileOther;
    const WideView extension(text.substr(dot));
    for (const ExtensionType& e : kExtensions) {
        if (StringsEqualNoCase(extension, WideView(std::u16string_view(e.extension))))
            return e.type;
    }
    return kDataFileOther;
}
