// What other programs read from the workbooks, documents and slides we
// write. LibreOffice converted the fixtures written here once (to CSV, text
// and PDF) and R's readxl and openxlsx read the workbook; their output is
// held beside them. Each test writes its file anew
// and checks that it is still byte for byte the one LibreOffice read (our
// packages carry no time stamps), then that what LibreOffice read is what we
// meant. LibreOffice itself is not needed to run the tests.
//
// With QV_WRITE_REFERENCE set, the fixtures are written anew (and must then
// be converted again by hand).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/core.h"
#include "platform/office.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Data(const std::string& name) { return std::string(QV_TEST_DATA_DIR) + "/" + name; }

template <typename T>
T Bind(HMODULE module, const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The file to write: the fixture itself when it is to be made anew.
std::string Target(const std::string& fixture)
{
    if (std::getenv("QV_WRITE_REFERENCE")) return Data(fixture);
    std::filesystem::create_directories(qvtest::ConfigFolder() + "/peer");
    return qvtest::ConfigFolder() + "/peer/" + fixture;
}

class PeerTest : public ::testing::Test {
protected:
    void SetUp() override { module = LoadLibraryW(QV_OFFICE_LIBRARY_NAME); }
    void TearDown() override { FreeLibrary(module); }
    HMODULE module = nullptr;
};

TEST_F(PeerTest, CalcAndRReadTheWorkbookWeWrite)
{
    auto open = Bind<OpenExcel2007FileProc>(module, "OpenExcel2007File");
    auto close = Bind<CloseExcel2007FileProc>(module, "CloseExcel2007File");
    auto label = Bind<Excel2007WriteLabelProc>(module, "Excel2007WriteLabel");
    auto number = Bind<Excel2007WriteDoubleProc>(module, "Excel2007WriteDouble");
    auto formula = Bind<Excel2007WriteFormulaDoubleProc>(module, "Excel2007WriteFormulaDouble");
    auto width = Bind<Excel2007WriteColumnWidthProc>(module, "Excel2007WriteColumnWidth");
    const std::string path = Target("peer_written.xlsx");
    ASSERT_EQ(open(Wide(path).c_str(), 1), 0);
    width(1, 12);
    const char16_t* headers[] = {u"x", u"third", u"day", u"time", u"stamp", u"a<b & c"};
    for (int c = 0; c < 6; ++c) label(0, c, headers[c], QV_LABEL_HEADER);
    number(1, 0, 0.1, QV_DECIMALS_GENERAL);
    number(1, 1, 1.0 / 3.0, 3);
    number(1, 2, 43831, QV_DECIMALS_DATE);
    number(1, 3, 0.75, QV_DECIMALS_TIME);
    number(1, 4, 43831.5, QV_DECIMALS_DATE_TIME);
    label(1, 5, u"caf\u00e9 \"quoted\"", QV_LABEL_PLAIN);
    formula(2, 0, u"=A2*2", 0.2, 4);
    ASSERT_EQ(close(), 0);
    if (std::getenv("QV_WRITE_REFERENCE")) GTEST_SKIP() << "fixture written: convert it again";
    EXPECT_EQ(qvtest::ReadFile(path), qvtest::ReadFile(Data("peer_written.xlsx")));
    // soffice --headless --convert-to
    //   'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true' peer_written.xlsx
    // (UTF-8, en-US, cells as shown): the decimals, the date and time formats,
    // the escaped label and the formula's cached value as we meant them.
    EXPECT_EQ(qvtest::ReadFile(Data("peer_written.csv")),
              "x,third,day,time,stamp,a<b & c\n"
              "0.1,0.333,1/1/2020,18:00:00,1/1/2020 12:00,\"caf\xC3\xA9 \"\"quoted\"\"\"\n"
              "0.2000,,,,,\n");
    // Rscript peer_written.R (readxl 1.4.2, openxlsx 4.2.5.2): the date
    // columns are dates, and both numbers read back to the same doubles.
    const std::string r = qvtest::ReadFile(Data("peer_written.R.txt"));
    for (const char* read : {"readxl types: numeric,numeric,POSIXct,POSIXct,POSIXct,character",
                             "readxl third = 0.33333333333333331", "readxl day = 2020-01-01",
                             "readxl stamp = 2020-01-01 12:00:00", "readxl a<b & c = caf\xC3\xA9 \"quoted\"",
                             "readxl A3 = 0.20000000000000001", "openxlsx bits 0.1 exact: TRUE  third exact: TRUE"}) {
        EXPECT_NE(r.find(read), std::string::npos) << read;
    }
    // ssconvert --recalc peer_written.xlsx peer_written.ssconvert.csv: the
    // formula, computed again, gives its cached value.
    EXPECT_EQ(qvtest::ReadFile(Data("peer_written.ssconvert.csv")),
              "x,third,day,time,stamp,\"a<b & c\"\n"
              "0.1,0.3333333333333333,2020/01/01,18:00:00,\"2020/01/01 12:00:00\",\"caf\xC3\xA9 \"\"quoted\"\"\"\n"
              "0.2,,,,,\n");
}

TEST_F(PeerTest, WriterReadsTheDocumentWeWrite)
{
    auto create = Bind<docxCreateFromHTMLProc>(module, "docxCreateFromHTML");
    const std::string path = Target("peer_report.docx");
    const std::string html =
        "<html><body><h1>Descriptive statistics</h1><p>Mean of <b>weight</b>, r<sup>2</sup></p>"
        "<div style='display: none;  '>hidden block</div>"
        "<table><tr><th>Variable</th><th>Mean</th></tr><tr><td>weight</td><td>70.5</td></tr></table></body></html>";
    ASSERT_NE(create(Wide(path).c_str(), html.c_str(), u"study.qv1", u"12/17/2026", 1), 0);
    if (std::getenv("QV_WRITE_REFERENCE")) GTEST_SKIP() << "fixture written: convert it again";
    EXPECT_EQ(qvtest::ReadFile(path), qvtest::ReadFile(Data("peer_report.docx")));
    // soffice --headless --convert-to 'txt:Text (encoded):UTF8' peer_report.docx
    const std::string text = qvtest::ReadFile(Data("peer_report.txt"));
    for (const char* shown : {"study.qv1", "12/17/2026", "Descriptive statistics", "Mean of weight, r2", "Variable",
                              "Mean", "weight", "70.5"}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
    }
    EXPECT_EQ(text.find("hidden block"), std::string::npos);
    // python3 peer_report.py (python3-docx 0.8): styles, bold runs, the
    // table's cells and the section as we wrote them.
    EXPECT_EQ(qvtest::ReadFile(Data("peer_report.python-docx.txt")),
              "paragraph 'Normal' 'study.qv1' bold []\n"
              "paragraph 'Normal' '12/17/2026' bold []\n"
              "paragraph 'Heading 1' 'Descriptive statistics' bold []\n"
              "paragraph 'Normal' 'Mean of weight, r2' bold ['weight']\n"
              "row ['Variable', 'Mean']\n"
              "row ['weight', '70.5']\n"
              "section PORTRAIT (0) 7560310 10692130\n");
}

std::string Capture(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST_F(PeerTest, ImpressShowsTheGraphInTheSlide)
{
    auto slide = Bind<pptxReplaceImageProc>(module, "pptxReplaceImage");
    const std::string path = Target("peer_slide.pptx");
    std::filesystem::copy_file(Data("slide.pptx"), path, std::filesystem::copy_options::overwrite_existing);
    ASSERT_NE(slide(Wide(path).c_str(), Wide(Data("graph.emf")).c_str(), Wide(Data("thumbnail.jpeg")).c_str()), 0);
    if (std::getenv("QV_WRITE_REFERENCE")) GTEST_SKIP() << "fixture written: convert it again";
    EXPECT_EQ(qvtest::ReadFile(path), qvtest::ReadFile(Data("peer_slide.pptx")));
    // soffice --headless --convert-to pdf peer_slide.pptx: the page shows the
    // metafile's 20 x 10 bitmap, no longer the template's 40 x 30 picture.
    const std::string images = Capture("pdfimages -list '" + Data("peer_slide.pdf") + "' 2>&1");
    EXPECT_NE(images.find("image      20    10  rgb"), std::string::npos) << images;
    EXPECT_EQ(images.find("image      40    30"), std::string::npos) << images;
}

} // namespace
