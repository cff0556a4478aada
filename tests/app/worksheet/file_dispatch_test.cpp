/*
 * Checks how opening and exporting a data file are routed to readers and writers, using small
 * fakes that only note that they ran. SetUp fills a DataFileFormats table with these fakes, swaps
 * in a hook that logs and an evaluator that lets even rows pass, and registers all three before a
 * test body runs. A test then calls OpenFileByType or ExportFileByType and reads back the shared
 * log, or the row list that the text writer rebuilds on each run. The log is shared by the tests,
 * so it is cleared in SetUp and again wherever a test needs only the newest calls.
 */
#include <filesystem>
#include <fstream>

#include "app/formula/document_trust.h"
#include "app/formula/script_calls.h"
#include "app/worksheet/file_dispatch.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "worksheet_fixture.h"

namespace worksheet_test {
namespace {

// Which reader or writer ran, with what.
struct Calls {
    std::vector<std::string> log;
};
Calls& Log()
{
    static Calls c;
    return c;
}

// Lets a string literal be a template argument. The array member is public, which C++20 requires
// of a class type used that way, and N counts the terminating null, so "xls" gives N = 4 and name
// is a complete C string.
template <size_t N>
struct Tag {
    char name[N];
    constexpr Tag(const char (&s)[N]) { std::copy_n(s, N, name); }
};
// Each distinct text makes a separate function, so every table entry is a bare function pointer
// that still logs its own name.
template <Tag T>
bool Reader(WideView)
{
    Log().log.push_back(T.name);
    return true;
}

std::vector<int32_t> gExportedRows;
bool TextWriter(WideView)
{
    Log().log.push_back("text writer");
    gExportedRows.clear();
    // The selection is asked while the export is still running, because it no longer holds once
    // ExportFileByType returns. Row 0 is offered too, and the last used row is included.
    for (int32_t r = 0; r <= LastUsedRow; ++r)
        if (RowPassesExportSelection(r)) gExportedRows.push_back(r);
    return true;
}
bool FailingWriter(WideView) { return false; }
bool Document(bool, WideView)
{
    Log().log.push_back("document writer");
    return true;
}

// Selection codes: the stand-in evaluator takes a constant; here even rows
// pass whatever the code says.
bool EvenRows(int32_t row, uint16_t length, const uint8_t*) { return length == 0 || row % 2 == 0; }

class Dispatch : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        Log().log.clear();
        // Value-initialised, so an entry not assigned below stays null; the kDataFileXls export
        // case relies on that.
        DataFileFormats f{};
        f.OpenDocumentFile = Reader<"document">;
        f.ImportXlsFile = Reader<"xls">;
        f.ImportXlsxFile = Reader<"xlsx">;
        f.ImportSpssFile = Reader<"spss">;
        f.ImportDbaseFile = Reader<"dbase">;
        f.ImportLotusFile = Reader<"lotus">;
        f.ImportSylkFile = Reader<"sylk">;
        f.ImportDifFile = Reader<"dif">;
        f.ImportTextFile = Reader<"text">;
        f.ImportStataFile = Reader<"stata">;
        f.ImportOdsFile = Reader<"ods">;
        f.SaveDocument = Document;
        f.ExportTextFile = TextWriter;
        f.ExportHtmlFile = FailingWriter;
        SetDataFileFormats(f);
        WorksheetDocumentHooks h = Hooks();
        // Returns false, yet an import that calls it must still succeed.
        h.AddColumnNamesToVariables = [](bool ask) {
            Log().log.push_back(ask ? "names asked" : "names");
            return false;
        };
        SetWorksheetDocumentHooks(h);
        WorksheetEvaluator e = ConstantOnlyEvaluator();
        e.EvaluateCondition = EvenRows;
        SetWorksheetEvaluator(e);
    }
    void TearDown() override
    {
        // The table and the evaluator outlive the fixture object, so they are put back here and
        // later tests don't run into these fakes.
        SetDataFileFormats({});
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        QvClearDialogAnswers();
        WorksheetTest::TearDown();
    }
    // Gives the first log entry, since an import also logs "names" after its reader; an empty
    // string means that no reader ran.
    static std::string Opened(std::u16string_view path)
    {
        Log().log.clear();
        EXPECT_TRUE(OpenFileByType(WideView(path)));
        return Log().log.empty() ? "" : Log().log.front();
    }
};

TEST_F(Dispatch, OpeningChoosesTheReaderByTheExtensionInAnyCase)
{
    EXPECT_EQ(Opened(u"C:\\data\\DATA.CSV"), "text");
    EXPECT_EQ(Opened(u"page.htm"), "text");
    EXPECT_EQ(Opened(u"odd.xyz"), "text");
    EXPECT_EQ(Opened(u"noextension"), "text");
    EXPECT_EQ(Opened(u"a.qv1"), "document");
    EXPECT_EQ(Opened(u"b.XLS"), "xls");
    EXPECT_EQ(Opened(u"b.xlsm"), "xlsx");
    EXPECT_EQ(Opened(u"c.sav"), "spss");
    EXPECT_EQ(Opened(u"d.dbf"), "dbase");
    EXPECT_EQ(Opened(u"e.wk1"), "lotus");
    EXPECT_EQ(Opened(u"f.slk"), "sylk");
    EXPECT_EQ(Opened(u"g.dif"), "dif");
    EXPECT_EQ(Opened(u"h.dta"), "stata");
    EXPECT_EQ(Opened(u"i.ods"), "ods");
}

TEST_F(Dispatch, AnImportAddsTheColumnNamesWithoutAskingAndADocumentDoesNot)
{
    Log().log.clear();
    EXPECT_TRUE(OpenFileByType(WideView(std::u16string_view(u"x.csv"))));
    EXPECT_EQ(Log().log, (std::vector<std::string>{"text", "names"})) << "its result is ignored";
    Log().log.clear();
    EXPECT_TRUE(OpenFileByType(WideView(std::u16string_view(u"x.qv1"))));
    EXPECT_EQ(Log().log, (std::vector<std::string>{"document"}));
    SetDataFileFormats({});
    EXPECT_FALSE(OpenFileByType(WideView(std::u16string_view(u"x.csv")))) << "no reader, no success";
}

TEST_F(Dispatch, TypesWithoutAWriterGiveMinusOneAndWriteNothing)
{
    for (int32_t type : {int32_t{kDataFileDbf}, int32_t{kDataFileDta}, int32_t{kDataFileOther}, 15, -3}) {
        Log().log.clear();
        // -1 means that the type has no writer at all; 0, checked further down, means that the
        // type is known but its writer failed or is not registered.
        EXPECT_EQ(ExportFileByType(type, WideView(std::u16string_view(u"out.dbf")), false,
                                   WideView(std::u16string_view(u""))),
                  -1)
            << type;
        EXPECT_TRUE(Log().log.empty());
    }
    EXPECT_EQ(ExportFileByType(kDataFileHtml, WideView(std::u16string_view(u"o.htm")), false,
                               WideView(std::u16string_view(u""))),
              0);
    EXPECT_EQ(ExportFileByType(kDataFileXls, WideView(std::u16string_view(u"o.xls")), false,
                               WideView(std::u16string_view(u""))),
              0) << "a writer nobody registered fails";
    EXPECT_EQ(ExportFileByType(kDataFileOwn, WideView(std::u16string_view(u"o.qv1")), true,
                               WideView(std::u16string_view(u""))),
              1);
}

TEST_F(Dispatch, TheSelectionLimitsTheExportedRowsAndEndsWithIt)
{
    for (int32_t r = 1; r <= 5; ++r) Number(0, r, r);
    EXPECT_EQ(ExportFileByType(kDataFileCsv, WideView(std::u16string_view(u"o.csv")), false,
                               WideView(std::u16string_view(u""))),
              1);
    EXPECT_EQ(gExportedRows, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // EvenRows ignores the formula's value: with any code present rows 1, 3 and 5 drop out,
    // leaving 0, 2 and 4.
    EXPECT_EQ(ExportFileByType(kDataFileTxt, WideView(std::u16string_view(u"o.txt")), false,
                               WideView(std::u16string_view(u"=1"))),
              1);
    EXPECT_EQ(gExportedRows, (std::vector<int32_t>{0, 2, 4})) << "row 0 always";
    // Odd rows pass again here, which shows that the selection did not outlive the export.
    for (int32_t r = 0; r <= 5; ++r) EXPECT_TRUE(RowPassesExportSelection(r)) << r;
}

TEST_F(Dispatch, ASelectionThatDoesNotCompileIsShownAndWritesNothing)
{
    for (int32_t r = 1; r <= 3; ++r) Number(0, r, r);
    const std::filesystem::path target =
        std::filesystem::temp_directory_path() / "quorvel_dispatch_never_written.csv";
    // Removes a file left by an earlier run, which would make the exists check fail for the wrong
    // reason.
    std::filesystem::remove(target);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    Log().log.clear();
    const std::string utf8 = target.string();
    const std::u16string path(utf8.begin(), utf8.end());
    EXPECT_EQ(ExportFileByType(kDataFileCsv, WideView(std::u16string_view(path)), false,
                               WideView(std::u16string_view(u"=1+(2"))),
              0);
    EXPECT_TRUE(Log().log.empty()) << "the writer never ran";
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the compile error was shown";
    EXPECT_TRUE(RowPassesExportSelection(2));
}

TEST_F(Dispatch, WhatAReaderPutsIntoTheSheetIsAnUntrustedDocument)
{
    for (const char16_t* name : {u"x.qv1", u"x.csv", u"x.xls"}) {
        // Set again on each pass, because the open before it left scripts untrusted and the last
        // check would then prove nothing.
        SetDocumentScriptsTrusted(true);
        const DocumentId before = SheetDocument();
        EXPECT_TRUE(OpenFileByType(WideView(std::u16string_view(name))));
        EXPECT_NE(SheetDocument(), before) << "a new document";
        EXPECT_FALSE(IsDocumentTrusted(before)) << "the earlier one is closed";
        EXPECT_FALSE(DocumentScriptsTrusted());
    }
    SetDocumentScriptsTrusted(true);
}

} // namespace
} // namespace worksheet_test
