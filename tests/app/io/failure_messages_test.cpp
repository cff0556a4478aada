// What the user is told when a file cannot be read or written: one table
// from the failure, made through the real readers and writers with the
// platform's failure hooks (a failed read, a full disk, a read-only file,
// too many open files, a damaged or cut file, too many cells), to the text
// shown. Each message names what happened, with the file and its reason
// where there is one, and on every row the document and the earlier file
// stay as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/messages.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/io/dbase_file.h"
#include "app/io/field_selection.h"
#include "app/io/io_services.h"
#include "app/io/spss_file.h"
#include "app/io/xml_excel.h"
#include "app/worksheet/worksheet_fixture.h"
#include "common/english_bundle.h"
#include "common/fault_loop.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "lang/base_ids.h"
#include "lang/io_ids.h"
#include "platform/dialog_testing.h"
#include "platform/office.h"
#include "platform/spssio.h"
#include "platform/testing.h"

namespace {

using worksheet_test::WorksheetTest;

constexpr UINT kImportVariablesDialog = 3004;
constexpr int kSelectAllButton = 7047;

// Expected texts are loaded by id from the same bundle the program reads, so rewording a message
// does not break the table; only a different id does.
std::u16string Ui(uint32_t id)
{
    WCHAR text[kMessageCapacity] = {};
    LoadUiString(id, WideSpan(text));
    return text;
}

// The text ShowFileErrorMessage makes: the id's text with the file name,
// and the reason paragraph.
std::u16string FileText(uint32_t id, const std::u16string& path, const std::u16string& reason)
{
    // Both parts are formatted in buffers of the message capacity, so a long path is cut here by
    // the same formatting function the program's texts go through.
    WCHAR message[kMessageCapacity] = {};
    FormatWithText(WideSpan(message), WideView(Ui(id)), WideView(path));
    std::u16string text = message;
    // An empty reason adds no paragraph, and the text is then the formatted message alone.
    if (!reason.empty()) {
        WCHAR paragraph[kMessageCapacity] = {};
        FormatWithText(WideSpan(paragraph), WideView(Ui(IDS_REASON_PARAGRAPH)), WideView(reason));
        text += paragraph;
    }
    // Two full parts together could exceed one message, so the sum is cut to the capacity less the
    // ending null.
    return text.substr(0, kMessageCapacity - 1);
}

// Sets up an empty variables list, the English texts and a clean folder, and counts the imports
// that report success. The faults and the cell limit used by the tests are settings of the
// platform layer, not of the fixture, so they have to be switched off again.
class FailureMessages : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        ImportExportServices services{};
        // Called when an import names its source file. The count must stay at 0, since a failed
        // import may not present its file as the document's origin.
        services.SetImportedFromFile = [](WideView) { ++Imported(); };
        SetImportExportServices(services);
        ClearVariablesOrFilters(kVariablesList);
        InitImportVariablesDialog();
        QvClearDialogAnswers();
        Imported() = 0;
        folder_ = qvtest::ConfigFolder() + "/failure_messages";
        // Files of an earlier run, some of them perhaps still read-only, are removed before the
        // folder is made again.
        qvtest::RemoveTree(folder_);
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        // A count of 0 switches a fault off. The rows do this themselves in release; it is
        // repeated here so that a test that ends early cannot pass its fault on to the next one.
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvFailFileCall(QV_FAULT_READFILE, 0);
        QvSetOfficeCellLimit(0);
        QvClearDialogAnswers();
        ClearVariablesOrFilters(kVariablesList);
        SetImportExportServices(ImportExportServices{});
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        WorksheetTest::TearDown();
    }
    static int& Imported()
    {
        // A static inside the function lets the service's lambda reach the counter without a
        // capture. It lives across tests, which is why SetUp sets it to 0.
        static int count = 0;
        return count;
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    static std::string Fixture(const std::string& name) { return std::string(QV_TEST_DATA_DIR) + "/" + name; }
    static void ChooseAll()
    {
        QvAnswerDialog(kImportVariablesDialog);
        QvAnswerPress(kSelectAllButton);
        QvAnswerPress(IDOK);
    }

    HMODULE english_ = nullptr;
    std::string folder_;
};

// One failure: what is made to fail, the operation (its file), and the
// text the user reads.
struct Failure {
    const char* what;
    std::string file;                        // under the test's folder
    std::function<void(const std::string&)> arrange; // makes the file and the fault
    std::function<bool(WideView)> operation;
    std::function<std::u16string(const std::u16string&)> text; // from the file's path
    std::function<void()> release;           // the fault cleared, handles closed
};

TEST_F(FailureMessages, EachFailureIsToldByItsCause)
{
    // The document every row starts from, and what it must stay.
    Text(0, 0, u"Name");
    Text(0, 1, u"kept");
    Number(1, 1, 42);
    // The snapshot is taken once and compared after each row, so a change made by one failed
    // import also shows in the rows after it.
    const Snapshot document = Snap();
    const std::string survey = Fixture("spss/survey.sav");
    const std::string dbase = qvtest::ReadFile(Fixture("dbase/edge_dbase3.dbf"));
    // Being static, the list can be used in the lambdas that open and close the handles without
    // being captured.
    static std::vector<int> handles;
    // The file gets its content before mode 0444 is set, as it could not be written afterwards.
    // The same content serves later to show that the export left it alone.
    const auto readOnly = [](const std::string& path) {
        qvtest::WriteFile(path, "the earlier file");
        chmod(path.c_str(), 0444);
    };
    const auto earlier = [](const std::string& path) { qvtest::WriteFile(path, "the earlier file"); };
    const auto none = [] {};
    const Failure failures[] = {
        {"an SPSS file that is no system file", "garbage.sav",
         [](const std::string& path) { qvtest::WriteFile(path, "plain text, not a system file"); },
         ImportSpssFile, [](const std::u16string&) { return Ui(IDS_SPSS_NOT_WRITTEN); }, none},
        {"an SPSS file that is not there", "missing.sav", [](const std::string&) {}, ImportSpssFile,
         [](const std::u16string&) { return Ui(IDS_SPSS_VARIABLES_NOT_READ); }, none},
        {"an SPSS file whose read fails", "survey.sav",
         [&survey](const std::string& path) {
             // The copy is complete before the fault is set, so the failure falls on the import's
             // own reading.
             qvtest::WriteFile(path, qvtest::ReadFile(survey));
             QvFailFileCall(QV_FAULT_READFILE, 1);
         },
         ImportSpssFile, [](const std::u16string&) { return Ui(IDS_SPSS_FORMAT_UNKNOWN); },
         [] { QvFailFileCall(QV_FAULT_READFILE, 0); }},
        {"an SPSS file while too many are open", "survey.sav",
         [&survey](const std::string& path) {
             qvtest::WriteFile(path, qvtest::ReadFile(survey));
             // Opens the same copy again and again until the SPSS layer refuses, keeping each
             // handle. The import that follows then finds no room for one more file.
             for (int handle = -1; spssOpenReadU8(path.c_str(), &handle) == SPSS_OK;) handles.push_back(handle);
         },
         ImportSpssFile, [](const std::u16string&) { return Ui(IDS_SPSS_NOT_OPENED); },
         [] {
             // Handles left open would make the SPSS rows further down fail for this reason
             // instead of their own.
             for (const int handle : handles) spssCloseRead(handle);
             handles.clear();
         }},
        {"an SPSS export over a read-only file", "read_only.sav", readOnly, ExportSpssFile,
         [](const std::u16string& path) { return FileText(IDS_MESSAGE_20231, path, Ui(IDS_FILE_READ_ONLY)); },
         none},
        {"an SPSS export on a full disk", "full.sav",
         [&earlier](const std::string& path) {
             // The earlier file has to be on disk before writing is made to fail; its content is
             // what the export must leave behind.
             earlier(path);
             QvFailFileCall(QV_FAULT_WRITEFILE, 1);
         },
         ExportSpssFile, [](const std::u16string& path) { return FileText(IDS_MESSAGE_20231, path, Ui(IDS_DISK_FULL)); },
         [] { QvFailFileCall(QV_FAULT_WRITEFILE, 0); }},
        {"a workbook export over a read-only file", "read_only.xlsx", readOnly, ExportXlsxFile,
         [](const std::u16string& path) { return FileText(IDS_FILE_NOT_CREATED, path, Ui(IDS_FILE_READ_ONLY)); },
         none},
        {"a workbook export on a full disk", "full.xlsx",
         [&earlier](const std::string& path) {
             // The workbook export has one text for a file it cannot create and another for a
             // write that fails later, while the SPSS export uses one text for both and only the
             // reason differs.
             earlier(path);
             QvFailFileCall(QV_FAULT_WRITEFILE, 1);
         },
         ExportXlsxFile, [](const std::u16string& path) { return FileText(IDS_MESSAGE_939, path, Ui(IDS_DISK_FULL)); },
         [] { QvFailFileCall(QV_FAULT_WRITEFILE, 0); }},
        {"a workbook of more cells than a sheet may take", "large.xlsx",
         [](const std::string& path) {
             const std::u16string wide = qvtest::Wide(path);
             // The document itself serves as the workbook. It has three filled cells, and the
             // limit of 2 is set only after the export, so that the import is what runs into it.
             ASSERT_TRUE(ExportXlsxFile(WideView(std::u16string_view(wide))));
             QvSetOfficeCellLimit(2);
         },
         ImportXlsxFile, [](const std::u16string&) { return Ui(IDS_OUT_OF_MEMORY); },
         [] { QvSetOfficeCellLimit(0); }},
        {"a dBase table cut to 79 bytes", "cut.dbf",
         [&dbase](const std::string& path) { qvtest::WriteFile(path, dbase.substr(0, 79)); }, ImportDbaseFile,
         [](const std::u16string&) { return Ui(IDS_FILE_DAMAGED); }, none},
        {"a dBase table whose header length lies past its end", "long_header.dbf",
         [&dbase](const std::string& path) {
             std::string bytes = dbase;
             // Bytes 8 and 9 of a dBase file hold the header length, low byte first. Two times
             // 0xFF makes it 65,535, more than the whole table has.
             bytes[8] = static_cast<char>(0xFF);
             bytes[9] = static_cast<char>(0xFF);
             qvtest::WriteFile(path, bytes);
         },
         ImportDbaseFile, [](const std::u16string&) { return Ui(IDS_FILE_DAMAGED); }, none},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        const std::string path = Path(f.file);
        const std::u16string wide = qvtest::Wide(path);
        f.arrange(path);
        // Read after arrange, so this is the state the operation finds, with the damaged or
        // read-only file already in place.
        const std::string before = qvtest::ReadFile(path);
        // The answer has to be waiting before the operation starts, because the message box opens
        // inside that call.
        qvtest::AnswerNextMessageBox();
        EXPECT_FALSE(f.operation(WideView(std::u16string_view(wide))));
        // The fault is cleared before anything is checked, so that it cannot reach the reading of
        // the file below.
        f.release();
        // Comparing the whole list asks for exactly one message: silence fails the row, and so
        // does a second box.
        EXPECT_EQ(qvtest::TakeShownMessages(), std::vector<std::u16string>{f.text(wide)});
        EXPECT_EQ(Snap(), document) << "the document is as it was";
        // The counter is not reset between rows, so 0 here covers the rows before this one too.
        EXPECT_EQ(Imported(), 0);
        EXPECT_EQ(qvtest::ReadFile(path), before) << "the earlier file is as it was";
        // Makes the read-only files writable again. For missing.sav there is no file to change,
        // and the ignored result does no harm.
        chmod(path.c_str(), 0644);
    }
}

// The texts of the SPSS reader's codes and of message 288 name their own
// failure, never another's.
TEST_F(FailureMessages, TheSpssCodesShowTheirOwnTexts)
{
    struct Code {
        uint32_t code;
        const char16_t* says;
    };
    // Each entry is a fragment of the English text that belongs to that code alone, so a mix-up
    // between two codes shows.
    const Code codes[] = {
        {280, u"too many SPSS files"}, {281, u"missing"},     {282, u"not enough memory"},
        {283, u"from the disk"},       {284, u"damaged"},     {288, u"no variables"},
    };
    for (const Code& c : codes) {
        SCOPED_TRACE(c.code);
        qvtest::AnswerNextMessageBox();
        ShowErrorMessage(nullptr, c.code);
        const std::vector<std::u16string> shown = qvtest::TakeShownMessages();
        // This has to stop the test when no box came, since shown[0] is read next.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(c.says), std::u16string::npos) << qvtest::Utf8(shown[0]);
        // These codes are about reading or about having no variables, so a text that speaks of
        // writing or of reinstalling would belong to a different failure.
        EXPECT_EQ(shown[0].find(u"written"), std::u16string::npos);
        EXPECT_EQ(shown[0].find(u"Reinstall"), std::u16string::npos);
    }
}

} // namespace
