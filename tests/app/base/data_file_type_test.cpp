/*
 * Checks that the type of a data file is read from its name's extension, in upper or lower case,
 * by running one table of names through GetFileTypeFromExtension.
 */
#include <gtest/gtest.h>

#include "app/base/data_file_type.h"

namespace {

struct TypeCase {
    const char16_t* name;
    DataFileType type;
};

// A dot in a directory does not count: "C:\\dir.csv\\file" has none after its last separator and
// so is of no known type. With several dots the last decides, so "archive.qv1.bak" goes by "bak".
const TypeCase kCases[] = {
    {u"DATA.QV1", kDataFileOwn},
    {u"book.XLSM", kDataFileXlsx},
    {u"book.xlsx", kDataFileXlsx},
    {u"old.xls", kDataFileXls},
    {u"page.html", kDataFileHtml},
    {u"page.HTM", kDataFileHtml},
    {u"x.tsv", kDataFileOther},
    {u"no dot", kDataFileOther},
    {u"archive.qv1.bak", kDataFileOther},
    {u"C:\\dir.csv\\file", kDataFileOther},
    {u"dir.d/file.sav", kDataFileSav},
    {u"C:name.dbf", kDataFileDbf},
    {u"a.wk1", kDataFileWk1},
    {u"a.slk", kDataFileSlk},
    {u"a.dif", kDataFileDif},
    {u"a.txt", kDataFileTxt},
    {u"a.Csv", kDataFileCsv},
    {u"a.prn", kDataFilePrn},
    {u"a.dta", kDataFileDta},
    {u"a.ods", kDataFileOds},
    {u".", kDataFileOther},
    {u"", kDataFileOther},
};

TEST(DataFileType, TheExtensionAfterTheLastDotOfTheNameGivesTheType)
{
    for (const TypeCase& c : kCases) {
        EXPECT_EQ(GetFileTypeFromExtension(WideView(std::u16string_view(c.name))), c.type)
            << std::string(std::u16string_view(c.name).begin(), std::u16string_view(c.name).end());
    }
}

} // namespace
