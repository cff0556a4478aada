// What the DIF and SYLK tests share: a fresh worksheet with the English
// strings, a folder of their own, a services record that notes the source
// file and lends the data window's look, and the sheet as entered texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/ui_strings.h"
#include "app/io/io_services.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/worksheet_fixture.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"

namespace interchange_test {

// A static, because the service lambda that fills it captures nothing. SetUp empties it for each
// test.
inline std::vector<std::u16string>& NotedSources()
{
    static std::vector<std::u16string> noted;
    return noted;
}
// What the look service hands out; a test changes this object to change what an export sees.
inline DataWindowLook& Look()
{
    static DataWindowLook look;
    return look;
}

class InterchangeTest : public worksheet_test::WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        NotedSources().clear();
        Look() = DataWindowLook{};
        Look().NumberColour = 0;
        Look().TextColour = 0;
        ImportExportServices services{};
        services.SetImportedFromFile = [](WideView path) { NotedSources().emplace_back(path.view()); };
        services.GetDataWindowLook = [](DataWindowLook& look) { look = Look(); };
        SetImportExportServices(services);
        QvClearDialogAnswers();
        // Named after the running test, so two tests do not write to each other's files.
        folder_ = qvtest::ConfigFolder() + "/interchange_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        // A count of 0 switches the injected file failure off, so a test that stopped early leaves
        // no fault behind for the next one.
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        QvSetAnsiCodePage(0);
        QvClearDialogAnswers();
        SetImportExportServices(ImportExportServices{});
        SetUiStringLibrarySource(nullptr);
        WorksheetTest::TearDown();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // The view returned points into a string held by paths_. Reserving 64 places keeps earlier
    // strings from moving when another is added; a test that asks for more than 64 paths would
    // leave its older views dangling.
    WideView At(const std::string& name)
    {
        paths_.reserve(64);
        paths_.push_back(qvtest::Wide(Path(name)));
        return WideView(std::u16string_view(paths_.back()));
    }
    static std::string Fixture(const std::string& name) { return std::string(QV_TEST_DATA_DIR) + "/" + name; }
    // Includes the heading row and the last used row and column, so each row has the same length
    // and unused cells appear as empty texts.
    static std::vector<std::vector<std::u16string>> Cells()
    {
        std::vector<std::vector<std::u16string>> sheet;
        for (int32_t r = 0; r <= LastUsedRow; ++r) {
            sheet.emplace_back();
            for (int32_t c = 0; c <= LastUsedColumn; ++c) sheet.back().push_back(Entered(c, r));
        }
        return sheet;
    }
    // Splits at CR LF only. "a\r\nb\r\n" gives two lines with no empty one at the end, and a last
    // line without its line end is still returned.
    static std::vector<std::string> Lines(const std::string& bytes)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < bytes.size()) {
            size_t end = bytes.find("\r\n", start);
            if (end == std::string::npos) end = bytes.size();
            lines.push_back(bytes.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    HMODULE english_ = nullptr;
    std::string folder_;
    std::vector<std::u16string> paths_;
};

} // namespace interchange_test
