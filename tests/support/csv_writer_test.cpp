/*
 * Drives the CSV writer against real files under a German locale, where numbers carry a decimal
 * comma and cells are parted by semicolons. The fixture sets that locale before a test and clears
 * it afterwards. The tests write cells by row and column, close the file and only then look at it,
 * since the close reports whether the writes before it succeeded. Output is checked as raw UTF-16
 * units, through Python's csv reader, and after an injected write failure.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/core.h"
#include "common/storage_fixture.h"
#include "support/csv_writer.h"
#include "support/startup.h"

namespace {

using qvtest::ReadFile;
using qvtest::WriteFile;

class CsvWriterTest : public qvtest::StorageFolderTest {
protected:
    void SetUp() override
    {
        StorageFolderTest::SetUp();
        QvSetLocalePreset("de-DE"); // decimal ",", list ";"
        InitMyLib2(GetModuleHandleW(nullptr));
    }
    void TearDown() override
    {
        QvSetLocalePreset(nullptr);
        StorageFolderTest::TearDown();
    }
    // Takes the bytes as UTF-16 units with nothing stripped, so a byte order mark would show up in
    // the comparison.
    std::u16string Text(const std::string& name)
    {
        const std::string bytes = ReadFile(Path(name));
        return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    }
};

TEST_F(CsvWriterTest, PlacesCellsByRowAndColumn)
{
    CsvWriter* csv = CreateCSVFile(WidePath("cells.csv").c_str());
    ASSERT_NE(csv, nullptr);
    CSVWriteInteger(csv, 0, 0, 1);
    CSVWriteInteger(csv, 0, 2, 2);
    CSVWriteInteger(csv, 1, 1, 3);
    CSVWriteInteger(csv, 0, 0, 4); // an earlier cell is written where the writer stands
    CSVWriteDouble(csv, 1, 1, 0.5);
    EXPECT_TRUE(CloseCSVFile(csv));
    // Row 0 gives 1, two separators and 2; row 1 starts with one separator for its empty column 0.
    // The late 4 and 0,5 follow the 3 without a separator, hence 340,5.
    EXPECT_EQ(Text("cells.csv"), u"1;;2\n;340,5");
    EXPECT_FALSE(CloseCSVFile(nullptr));
}

TEST_F(CsvWriterTest, PythonReadsBackTextsAndNumbers)
{
    const char16_t* texts[] = {u"plain", u"say \"hi\"", u"a;b", u"two\nlines", u"'single'", u"", u"M\u00fcller"};
    const double numbers[] = {1e-13, 0.1, 1.0 / 3, -2.5, 1e300, 123456789012345.0, 5e-324};
    CsvWriter* csv = CreateCSVFile(WidePath("peer.csv").c_str());
    for (UINT i = 0; i < std::size(texts); ++i) CSVWriteLabelW(csv, 0, i, texts[i]);
    for (UINT i = 0; i < std::size(numbers); ++i) CSVWriteDouble(csv, 1, i, numbers[i]);
    CSVWriteLabelA(csv, 2, 0, "Andr\xe9 \"A\"");
    ASSERT_TRUE(CloseCSVFile(csv));

    const std::string out = Python(R"(
import csv, io, sys
rows = list(csv.reader(io.StringIO(open(sys.argv[1], encoding='utf-16-le', newline='').read(), newline=''),
                       delimiter=';'))
print(ascii(rows[0]))
print([repr(float(cell.replace(',', '.'))) for cell in rows[1]])
print(ascii(rows[2]))
)",
                                   {Path("peer.csv")});
    // python3: repr() of the doubles written
    EXPECT_EQ(out, "['plain', 'say \"hi\"', 'a;b', 'two\\nlines', \"'single'\", '', 'M\\xfcller']\n"
                   "['1e-13', '0.1', '0.3333333333333333', '-2.5', '1e+300', '123456789012345.0', '5e-324']\n"
                   "['Andr\\xe9 \"A\"']\n");
}

TEST_F(CsvWriterTest, AFailedWriteFailsTheCloseAndKeepsThePreviousFile)
{
    WriteFile(Path("keep.csv"), "previous");
    CsvWriter* csv = CreateCSVFile(WidePath("keep.csv").c_str());
    CSVWriteInteger(csv, 0, 0, 1);
    // Armed around the second cell alone: the third write meets no injected fault, yet the close
    // must still fail.
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    CSVWriteInteger(csv, 0, 1, 2);
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    CSVWriteInteger(csv, 0, 2, 3);
    EXPECT_FALSE(CloseCSVFile(csv));
    EXPECT_EQ(ReadFile(Path("keep.csv")), "previous");
    // No temporary file may be left beside the old one.
    EXPECT_EQ(Names(), std::vector<std::string>{"keep.csv"});
}

} // namespace
