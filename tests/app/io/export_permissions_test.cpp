// The permissions of the files the exports make: every export, as every
// other file the user saves, gets what a new file gets under the umask,
// and one it writes over keeps its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/base/ui_strings.h"
#include "app/io/dif_file.h"
#include "app/io/html_page.h"
#include "app/io/io_services.h"
#include "app/io/lotus_file.h"
#include "app/io/ods_file.h"
#include "app/io/spss_file.h"
#include "app/io/sylk_file.h"
#include "app/io/text_file.h"
#include "app/io/xls_export.h"
#include "app/io/xml_excel.h"
#include "app/worksheet/worksheet_fixture.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/dialog_testing.h"
#include "tests/app/io/export_peers.h"

namespace {

// Runs each export through its public function under several umasks and looks at the mode bits on
// disk. The services, the string source and the umask hold for the whole process, so TearDown puts
// each of them back.
class ExportPermissions : public worksheet_test::WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        // The OpenDocument export gets its template from this library through GetOdsTemplate, so
        // it must stay loaded until the last export is done.
        ASSERT_TRUE(io_test::LoadSharedLibrary());
        ImportExportServices services{};
        services.GetCellColours = [](COLORREF colours[5]) {
            for (int i = 0; i < 5; ++i) colours[i] = RGB(0, 0, 0);
        };
        services.GetDataWindowLook = [](DataWindowLook& look) {
            look.FontFace = u"DejaVu Sans";
            look.FontSize = 11;
        };
        services.GetOdsTemplate = io_test::OdsTemplateOfSharedLibrary;
        SetImportExportServices(services);
        QvClearDialogAnswers();
        // umask returns the earlier mask as it sets the new one; that value is kept for TearDown.
        saved_ = umask(022);
        folder_ = qvtest::ConfigFolder() + "/permissions";
        // Writing a small file makes sure the folder is there before the first export needs it.
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        umask(saved_);
        UINT failed[4] = {};
        // An export that opens a dialog without a queued answer is counted here, so a hidden error
        // message fails the test and its number is printed.
        EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "a dialog came unasked, first " << failed[0];
        SetImportExportServices(ImportExportServices{});
        // The source still points at english_, so it is cleared before the library is freed.
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        io_test::FreeSharedLibrary();
        WorksheetTest::TearDown();
    }

    HMODULE english_ = nullptr;
    std::string folder_;
    mode_t saved_ = 022;
};

TEST_F(ExportPermissions, EveryExportFollowsTheUmaskAndKeepsAReplacedFilesOwn)
{
    Text(0, 0, u"name");
    Text(1, 0, u"weight");
    Text(0, 1, u"Anna");
    Number(1, 1, 61.5);
    struct Export {
        const char* Extension;
        bool (*Write)(WideView path);
        bool KeepsReplaced;
    };
    const Export exports[] = {
        {"csv", ExportTextFile, true},  {"txt", ExportTextFile, true},   {"prn", ExportTextFile, true},
        {"sav", ExportSpssFile, true},  {"slk", ExportSylkFile, true},   {"dif", ExportDifFile, true},
        {"wk1", ExportLotusFile, true}, {"xlsx", ExportXlsxFile, true},  {"html", ExportHtmlFile, true},
        {"xls", ExportXlsFile, true},
        // Its package is made beside the target and moved over it: a new
        // file each time.
        {"ods", ExportOdsFile, false},
    };
    // New files should get 0644, 0640 and 0664 in turn, which is 0666 without the mask's bits.
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(002)}) {
        umask(mask);
        for (const Export& e : exports) {
            SCOPED_TRACE(std::string(e.Extension) + " under umask " + std::to_string(mask));
            // The mask is written in decimal, so 022 gives out_18.csv. With one name for all
            // masks, the second round would meet the files left at 0604 by the first and not make
            // new ones.
            const std::string path = folder_ + "/out_" + std::to_string(mask) + "." + e.Extension;
            const std::u16string wide = qvtest::Wide(path);
            ASSERT_TRUE(e.Write(WideView(std::u16string_view(wide))));
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            // The & 0777 drops the file type bits that st_mode also carries.
            EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
            if (!e.KeepsReplaced) continue;
            // None of the three masks yields 0604, so finding it after the second write means the
            // mode was kept. The owner can still write, which the export needs.
            chmod(path.c_str(), 0604);
            ASSERT_TRUE(e.Write(WideView(std::u16string_view(wide))));
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0604u) << "written over, the file keeps its permissions";
        }
    }
}

} // namespace
