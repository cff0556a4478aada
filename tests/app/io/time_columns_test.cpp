// A time column as the program evaluates it (the formula machine
// connected): the TIME column of a file PSPP wrote (data/spss/clinic.sav)
// shows each cell as its time of day, and the text, DIF, HTML and
// OpenDocument exports carry those texts; pandas reads our OpenDocument
// file with its times (data/spss/clinic_ours_pandas.csv).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/base/date_time.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/io/dif_file.h"
#include "app/io/field_selection.h"
#include "app/io/html_page.h"
#include "app/io/io_services.h"
#include "app/io/ods_file.h"
#include "app/io/spss_file.h"
#include "app/io/text_file.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/worksheet_fixture.h"
#include "app/worksheet/worksheet_store.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/dialog_testing.h"
#include "platform/peer_process.h"
#include "platform/testing.h"
#include "tests/app/io/export_peers.h"
#include "tests/app/io/formula_machine.h"

namespace {

using qvtest::RunProgram;

// These ids tell the dialog answers which dialog and which button are meant, so they must agree
// with the program's own.
constexpr UINT kImportVariablesDialog = 3004;
constexpr int kSelectAllButton = 7047;

// The time cells odfpy finds in the first table: row, column, the
// time-value and the paragraph's text.
constexpr char kTimeCells[] = R"(
import sys
from odf.opendocument import load
from odf import table, text
from odf.namespaces import OFFICENS
doc = load(sys.argv[1])
sheet = doc.spreadsheet.getElementsByType(table.Table)[0]
for r, row in enumerate(sheet.getElementsByType(table.TableRow)):
    for c, cell in enumerate(row.getElementsByType(table.TableCell)):
        if cell.getAttrNS(OFFICENS, 'value-type') == 'time':
            shown = '|'.join(str(p) for p in cell.getElementsByType(text.P))
            print(r, c, cell.getAttrNS(OFFICENS, 'time-value'), shown)
)";

// The data cells' texts in document order, as Python's html.parser reads
// them.
constexpr char kHtmlCells[] = R"(
import sys
from html.parser import HTMLParser
class Cells(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.inside = False
        self.text = ''
    def handle_starttag(self, tag, attrs):
        if tag == 'td':
            self.inside = True
            self.text = ''
    def handle_endtag(self, tag):
        if tag == 'td':
            self.inside = False
            print(self.text.replace('\xa0', ''))
    def handle_data(self, data):
        if self.inside:
            self.text += data
Cells().feed(open(sys.argv[1], encoding='utf-8').read())
)";

// Splits at LF and drops each CR, so both kinds of line end give the same lines. Only the empty
// piece after a final LF is removed: "a\n\n" gives "a" and an empty line. The HTML check relies on
// this, since an empty cell prints an empty line that must be counted.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else if (c != '\r') {
            lines.back().push_back(c);
        }
    }
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

// Sets up what import and export ask of the program: strings, services, an empty variables list,
// dialog answers and the formula machine. These are shared by the whole process, so TearDown takes
// them back.
class TimeColumns : public worksheet_test::WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        ASSERT_TRUE(io_test::LoadSharedLibrary());
        // The services are given fixed answers, black for each colour and one font, so the exports
        // do not depend on a real window.
        ImportExportServices services{};
        services.SetImportedFromFile = [](WideView) {};
        services.GetCellColours = [](COLORREF colours[5]) {
            for (int i = 0; i < 5; ++i) colours[i] = RGB(0, 0, 0);
        };
        services.GetDataWindowLook = [](DataWindowLook& look) {
            look.FontFace = u"DejaVu Sans";
            look.FontSize = 11;
        };
        // The template comes from the shared library, which is why that is loaded above and freed
        // only after the services are cleared.
        services.GetOdsTemplate = io_test::OdsTemplateOfSharedLibrary;
        SetImportExportServices(services);
        ClearVariablesOrFilters(kVariablesList);
        InitImportVariablesDialog();
        QvClearDialogAnswers();
        io_test::ConnectTheFormulaMachine();
        // The running test's name is part of the folder, which keeps the tests' output apart.
        folder_ = qvtest::ConfigFolder() + "/times_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A file is written first so that the folder is there when the exporters are given paths
        // in it.
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        UINT failed[4] = {};
        // A dialog without a prepared answer fails the test here. The array starts as zeros, so
        // the message has a defined value to print.
        EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "a dialog came unasked, first " << failed[0];
        QvClearDialogAnswers();
        ClearVariablesOrFilters(kVariablesList);
        SetImportExportServices(ImportExportServices{});
        // The string source holds the address of english_, so it is cleared before the library is
        // freed.
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        io_test::FreeSharedLibrary();
        WorksheetTest::TearDown();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    WideView At(const std::string& path)
    {
        // The views returned point into these strings, so they must not move when another path is
        // added. That holds for up to 16 paths in a test.
        paths_.reserve(16);
        paths_.push_back(qvtest::Wide(path));
        return WideView(std::u16string_view(paths_.back()));
    }
    static std::string Fixture(const std::string& name) { return std::string(QV_TEST_DATA_DIR "/spss/") + name; }

    HMODULE english_ = nullptr;
    std::string folder_;
    std::vector<std::u16string> paths_;
};

TEST_F(TimeColumns, ATimeColumnShowsAndExportsItsTimesOfDay)
{
    // The answers are laid down before the import, because the dialog comes up inside
    // ImportSpssFile: select all variables, then OK.
    QvAnswerDialog(kImportVariablesDialog);
    QvAnswerPress(kSelectAllButton);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(ImportSpssFile(At(Fixture("clinic.sav"))));
    // Row 0 holds the variable names, so the records start at row 1.
    ASSERT_EQ(Entered(1, 0), u"visit");
    ASSERT_EQ(GetColumnType(1), kColumnTime);
    // clinic_listing.txt: 08:30:00, 13:05:30, 23:59:59, 00:00:00 and a
    // system-missing value, shown as hours and minutes.
    const std::vector<std::u16string> times = {u"08:30", u"13:05", u"23:59", u"00:00"};
    // Seconds are cut off, not rounded: 13:05:30 shows as 13:05 and 23:59:59 as 23:59.
    for (int32_t r = 1; r <= 4; ++r) EXPECT_EQ(ShownText(1, r), times[size_t(r - 1)]) << "row " << r;
    EXPECT_EQ(ShownText(1, 5), u"");
    EXPECT_EQ(ShownText(0, 1), u"1") << "a number column stays a number";

    ASSERT_TRUE(ExportTextFile(At(Path("clinic.csv"))));
    const std::vector<std::string> csv = Lines(qvtest::ReadFile(Path("clinic.csv")));
    ASSERT_GE(csv.size(), 6u);
    EXPECT_EQ(csv[1].substr(0, 8), "1,08:30,");
    EXPECT_EQ(csv[2].substr(0, 8), "2,13:05,");

    ASSERT_TRUE(ExportDifFile(At(Path("clinic.dif"))));
    const std::vector<std::string> dif = Lines(qvtest::ReadFile(Path("clinic.dif")));
    for (const char* time : {"\"08:30\"", "\"13:05\"", "\"23:59\"", "\"00:00\""}) {
        // The whole line must match, quotes included, so the time is written as a text value.
        EXPECT_NE(std::find(dif.begin(), dif.end(), time), dif.end()) << time;
    }

    ASSERT_TRUE(ExportHtmlFile(At(Path("clinic.html"))));
    const std::vector<std::string> html = Lines(RunProgram({"/usr/bin/python3", "-c", kHtmlCells, Path("clinic.html")}));
    const size_t columns = 6;
    ASSERT_GE(html.size(), 5 * columns);
    // The script prints one line for each data cell, six to a record, and the time is the second.
    // Record 4 is therefore looked up at 3 * 6 + 1 = 19.
    for (size_t r = 0; r < 4; ++r) EXPECT_EQ(html[r * columns + 1], qvtest::Utf8(times[r])) << "row " << r + 1;

    ASSERT_TRUE(ExportOdsFile(At(Path("clinic.ods"))));
    // Run by hand with QV_SPSS_PEER_COPY=folder to hand the file to pandas.
    if (const char* peer = std::getenv("QV_SPSS_PEER_COPY"))
        qvtest::WriteFile(std::string(peer) + "/clinic_ours.ods", qvtest::ReadFile(Path("clinic.ods")));
    // Rows and columns count from 0 here, with the headings as row 0. The stored value keeps the
    // seconds that the text leaves out, as in PT13H05M30S beside 13:05. The missing fifth time has
    // no time cell and so prints no line.
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c", kTimeCells, Path("clinic.ods")}),
              "1 1 PT08H30M00S 08:30\n2 1 PT13H05M30S 13:05\n3 1 PT23H59M59S 23:59\n4 1 PT00H00M00S 00:00\n");
    // pandas reads a time cell by its text: it listed the committed
    // clinic_ours.ods, which is what we write now, with these times.
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c", io_test::kSameMembers, Path("clinic.ods"), Fixture("clinic_ours.ods")}),
              "same\n");
    // The seconds are 00 in this list because the times were read from the shown text: 13:05
    // became 13:05:00 although the cell's value has 30 seconds.
    const std::vector<std::string> pandas = Lines(qvtest::ReadFile(Fixture("clinic_ours_pandas.csv")));
    ASSERT_GE(pandas.size(), 5u);
    EXPECT_EQ(pandas[0].substr(0, 9), "id,visit,");
    EXPECT_EQ(pandas[1].substr(0, 11), "1,08:30:00,");
    EXPECT_EQ(pandas[2].substr(0, 11), "2,13:05:00,");
    EXPECT_EQ(pandas[4].substr(0, 11), "4,00:00:00,");
}

} // namespace
