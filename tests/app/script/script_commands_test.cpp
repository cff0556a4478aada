// The data and settings statements: set, delete, clear, insert, new, read,
// save, reset, import, randomize( and trimvar(, with the document, file and
// frame services answered by fakes that record what they were asked.
#include "tests/app/script/script_fixture.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "app/base/date_time.h"
#include "app/base/file_layer.h"
#include "app/document/document_save.h"
#include "app/document/document_windows.h"
#include "app/formula/function_library.h"
#include "app/formula/script_calls.h"
#include "app/io/field_selection.h"
#include "app/io/io_services.h"
#include "app/io/text_file.h"
#include "app/script/script_commands.h"
#include "app/script/script_functions.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/row_operations.h"
#include "common/english_bundle.h"
#include "lang/io_ids.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"

namespace script_test {
namespace {

// Filled in by the fakes that SetUp installs, apart from saveWorks, which goes the other way: a
// case sets it and the fake save returns it.
struct Asked {
    int resets = 0;
    int newDocuments = 0;
    std::u16string opened;
    std::u16string saved;
    bool saveWorks = true;
};
// The fakes are lambdas without captures, so they reach the record through this function. The
// static outlives a case, which is why SetUp assigns a fresh Asked before each one.
Asked& Calls()
{
    static Asked a;
    return a;
}

class CommandTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Calls() = Asked{};
        InitScriptCommandsModule();
        // Starting from the document's own services and replacing five of them leaves every other
        // member as the document provides it.
        ScriptCommandServices s = DocumentScriptCommandServices();
        s.ResetOptionsToDefaults = [] {
            ++Calls().resets;
            return true;
        };
        // Besides counting, this clears the worksheet, so a case can check the emptied cells as
        // well as the call.
        s.NewDocumentFromScript = [] {
            ++Calls().newDocuments;
            ClearWorksheet(false);
            return true;
        };
        // The path arrives as a view; copying it into a string keeps the text for checks made
        // after the script has ended.
        s.OpenDocumentFile = [](WideView path) {
            Calls().opened = std::u16string(path.view());
            return true;
        };
        // The path is recorded before the result is chosen, so a refused save still shows which
        // file was asked for.
        s.SaveDocument = [](WideView path) {
            Calls().saved = std::u16string(path.view());
            return Calls().saveWorks;
        };
        // Two columns headed Age and Weight, as the text importer leaves a
        // file of them.
        s.OpenFileByType = [](WideView path) {
            // This shares the opened field with OpenDocumentFile, so a case tells the two apart
            // only by the statement it ran.
            Calls().opened = std::u16string(path.view());
            PutText(0, 0, u"Age");
            PutText(1, 0, u"Weight");
            PutText(0, 1, u"30");
            PutText(1, 1, u"70.5");
            PutText(0, 2, u"41");
            // A word in a numeric column: the import case expects it to come out as a missing
            // value, not to end the import.
            PutText(1, 2, u"x");
            return true;
        };
        SetScriptCommandServices(s);
        // Static because spans over these arrays are handed on below, and must stay valid after
        // SetUp returns. Only the path is emptied for each case.
        static WCHAR documentPath[kNameCapacity];
        static WCHAR title[kNameCapacity];
        documentPath[0] = 0;
        SetDocumentCaptionSource(WideSpan(documentPath), WideSpan(title));
        // The set statement writes straight to these two globals, so their values are kept here
        // and put back by TearDown.
        savedDecimals = StoreDefaultDecimals;
        savedWidth = StoreDefaultColumnWidth;
        DocumentHasOwnFile = false;
    }
    // The cleanup stands here and not in the cases because TearDown also runs when an ASSERT has
    // left the case early.
    void TearDown() override
    {
        StoreDefaultDecimals = savedDecimals;
        StoreDefaultColumnWidth = savedWidth;
        SetScriptCommandServices(ScriptCommandServices{});
        DocumentHasOwnFile = false;
        // What the cases through the real importer and save change: an
        // imported file's cells are untrusted, and the others start from a
        // trusted document as the process does.
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvClearDialogAnswers();
        SetDocumentScriptsTrusted(true);
        SetDataFileFormats({});
        SetImportExportServices(ImportExportServices{});
        // The text importer case hands over the address of a local variable; null replaces that
        // pointer before another case starts.
        SetUiStringLibrarySource(nullptr);
        ScriptTest::TearDown();
    }
    int8_t savedDecimals = 0;
    int16_t savedWidth = 0;
};

// What a statement that does not pass leaves in the output. Cases search for it anywhere in the
// text, so a case that expects an empty result also proves that the flag was not raised.
constexpr std::u16string_view kFlag = u" [*ERR*] ";

TEST_F(CommandTest, SetChangesSettingsInRangeOnly)
{
    StoreDefaultDecimals = 2;
    EXPECT_EQ(Run(u"set precision 3;"), u"");
    EXPECT_EQ(StoreDefaultDecimals, 3);
    // Two rules in one line: the setting's name is taken in capitals too, since an unknown word
    // would have printed an error, and a value out of range is dropped in silence, leaving the 3.
    EXPECT_EQ(Run(u"set PRECISION 11;"), u"");
    EXPECT_EQ(StoreDefaultDecimals, 3);
    EXPECT_EQ(Run(u"set width 12; set WIDTH 71;"), u"");
    EXPECT_EQ(StoreDefaultColumnWidth, 12);
    EXPECT_EQ(Run(u"set autocalc off; set alerterror OFF;"), u"");
    EXPECT_FALSE(ScriptAutoCalculation);
    EXPECT_FALSE(ScriptAlertError);
    // A wrong word, unlike a number out of range, does raise the flag.
    EXPECT_NE(Run(u"set autocalc maybe;").find(kFlag), std::u16string::npos);
    // Without a data window there is no current column to change.
    EXPECT_EQ(Run(u"set columnwidth 5; set columnprecision 2;"), u"");
}

TEST_F(CommandTest, AnUnknownSetWordIsTheNextStatement)
{
    // FOO is read as the next statement, an assignment without its "=".
    EXPECT_EQ(Run(u"set FOO;"), u"\nset FOO [Error: Expected '=' or ':=']\n");
    // The same fall-through with the "=" in place: x = 4 runs as an ordinary assignment.
    EXPECT_EQ(Run(u"set x = 4; print x;"), u"4");
}

TEST_F(CommandTest, SetDateAndTimeFormats)
{
    Run(u"set dateformat YMD; set timeformat HMAP;");
    EXPECT_EQ(DateFormat.DateOrder, 2);
    EXPECT_EQ(DateFormat.TimeFormatMode, 3);
    // The second pair moves both fields to other values, 2 to 1 and 3 to 0, so neither check can
    // pass on a value that was already there.
    Run(u"set dateformat DMY; set timeformat HMS24;");
    EXPECT_EQ(DateFormat.DateOrder, 1);
    EXPECT_EQ(DateFormat.TimeFormatMode, 0);
    // The frame offers no background yet: the statement does not pass.
    EXPECT_NE(Run(u"set background WHITE;").find(kFlag), std::u16string::npos);
}

TEST_F(CommandTest, DeleteAndClearNames)
{
    Run(u"function sq(a) { return a*a; }", true);
    PutText(0, 1, u"7");
    // One statement form removes three kinds of thing: variables, alone or in a list, a cell and a
    // user function. Cells are addressed column first and row 0 holds the headings, so A1 is the
    // cell (0, 1).
    EXPECT_EQ(Run(u"x = 1; y = 2; z = 3; delete x, y; delete A1; delete sq;", true), u"");
    EXPECT_EQ(FindScriptVariable(WideView(u"x")), nullptr);
    EXPECT_EQ(FindScriptVariable(WideView(u"y")), nullptr);
    EXPECT_NE(FindScriptVariable(WideView(u"z")), nullptr);
    EXPECT_TRUE(IsCellEmpty(0, 1));
    EXPECT_EQ(CountUserFunctions(), 0u);
    EXPECT_NE(Run(u"delete NOSUCHNAME;").find(kFlag), std::u16string::npos);
    // Unlike delete, clear keeps the name: z can still be found, but its value is the missing
    // number.
    EXPECT_EQ(Run(u"z = 3; clear z;"), u"");
    ASSERT_NE(FindScriptVariable(WideView(u"z")), nullptr);
    EXPECT_EQ(Number(u"z"), kMissingReal);
    EXPECT_NE(Run(u"clear NOSUCHNAME;").find(kFlag), std::u16string::npos);
}

TEST_F(CommandTest, ObjectsOfDeleteClearAndInsert)
{
    PutText(0, 1, u"1");
    PutText(1, 1, u"2");
    PutText(2, 1, u"3");
    PutText(0, 2, u"4");
    EXPECT_NE(Run(u"delete DATA;").find(kFlag), std::u16string::npos);
    EXPECT_NE(Run(u"insert DATA;").find(kFlag), std::u16string::npos);
    EXPECT_NE(Run(u"insert ALL;").find(kFlag), std::u16string::npos);
    EXPECT_NE(Run(u"clear FILE \"a.txt\";").find(kFlag), std::u16string::npos);
    // Columns count from 0. Row 1 holds 1, 2, 3; deleting column 1 takes out the 2 and the 3 moves
    // to index 1. The insert at 0 then pushes the 1 to index 1, where clear empties it without
    // moving its neighbours.
    EXPECT_EQ(Run(u"delete COLUMN 1;"), u"");
    EXPECT_EQ(CellValue(1, 1), 3.0);
    EXPECT_EQ(Run(u"insert COLUMN 0;"), u"");
    EXPECT_EQ(CellValue(1, 1), 1.0);
    EXPECT_EQ(Run(u"clear COLUMN 1;"), u"");
    EXPECT_TRUE(IsCellEmpty(1, 1));
    PutText(2, 2, u"5");
    // Deleting row 1 moves row 2 up, so the 5 put at (2, 2) is found at (2, 1); clearing the row
    // then empties it in place.
    EXPECT_EQ(Run(u"delete ROW 1;"), u"");
    EXPECT_EQ(CellValue(2, 1), 5.0);
    EXPECT_EQ(Run(u"clear ROW 1;"), u"");
    EXPECT_TRUE(IsCellEmpty(2, 1));
    EXPECT_NE(Run(u"delete ROW -1;").find(u"[Error: Row index out of range]"), std::u16string::npos);
    PutText(0, 3, u"9");
    EXPECT_EQ(Run(u"clear DATA;"), u"");
    // LastUsedRow is a stored figure, so it is worked out again before the check.
    UpdateUsedExtent();
    EXPECT_EQ(LastUsedRow, 0);
}

TEST_F(CommandTest, DeleteAllLeavesTheRunningTextAndFinishes)
{
    PutText(0, 1, u"1");
    // x, made before the delete, is gone, while the print and the y after it still take effect:
    // the script being run must outlast the document it empties.
    EXPECT_EQ(Run(u"x = 1; delete ALL; print 2; y = 3;"), u"2");
    EXPECT_EQ(Calls().newDocuments, 1);
    EXPECT_EQ(FindScriptVariable(WideView(u"x")), nullptr);
    EXPECT_EQ(Number(u"y"), 3.0);
    EXPECT_TRUE(IsCellEmpty(0, 1));
}

TEST_F(CommandTest, AFunctionCalledFromAStatementMayChangeTheWholeSheet)
{
    PutText(0, 1, u"1");
    PutText(0, 2, u"2");
    // The sheet changes while the assignment to x is still being worked out. The return value must
    // survive that, and the 2 from row 2 must have moved up to row 1.
    EXPECT_EQ(Run(u"function g() { delete ROW 1; return 1; } x = g(); print x;"), u"1");
    EXPECT_EQ(CellValue(0, 1), 2.0);
    EXPECT_EQ(Run(u"function h() { clear DATA; return 2; } x = h(); print x;"), u"2");
    EXPECT_TRUE(IsCellEmpty(0, 1));
}

TEST_F(CommandTest, DeleteFileTakesTheQuotedPathWhole)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qv_script_delete";
    std::filesystem::create_directories(folder);
    // The space in the name matters: a path read only up to the first blank would miss the file.
    const std::filesystem::path file = folder / "a b.txt";
    std::ofstream(file) << "x";
    const std::u16string path = file.u16string();
    EXPECT_EQ(Run(u"delete FILE \"" + path + u"\";"), u"");
    EXPECT_FALSE(std::filesystem::exists(file));
    // The file is gone by now, so the same statement must raise the flag.
    EXPECT_NE(Run(u"delete FILE \"" + path + u"\";").find(kFlag), std::u16string::npos);
    std::filesystem::remove_all(folder);
}

TEST_F(CommandTest, NewColumns)
{
    PutText(0, 0, u"Age");
    // Age holds column 0, so the new heading goes to the next one, column 1.
    EXPECT_EQ(Run(u"new Weight;"), u"");
    EXPECT_EQ(Entered(1, 0), u"Weight");
    EXPECT_EQ(Run(u"new Weight;"), u"\nnew Weight [Error: Spreadsheet column already exists]\n");
    EXPECT_NE(Run(u"new 1x;").find(u"[Error: Invalid variable name]"), std::u16string::npos);
    // n is a variable holding text, so its value names the column; Weight above was no variable
    // and stood for itself.
    EXPECT_EQ(Run(u"n = \"Height\"; new n;"), u"");
    EXPECT_EQ(Entered(2, 0), u"Height");
}

TEST_F(CommandTest, ReadSaveAndReset)
{
    EXPECT_EQ(Run(u"read \"data.qv1\";"), u"");
    EXPECT_EQ(Calls().opened, u"data.qv1");
    EXPECT_TRUE(DocumentHasOwnFile);
    // The argument of save is read but not used: the file written is the one that read has just
    // made the document's own.
    EXPECT_EQ(Run(u"save \"ignored\";"), u"");
    EXPECT_EQ(Calls().saved, u"data.qv1");
    // A save that did not reach the disk does not pass.
    Calls().saveWorks = false;
    EXPECT_NE(Run(u"save \"\";").find(kFlag), std::u16string::npos);
    DocumentHasOwnFile = false;
    Calls().saveWorks = true;
    // The fake would succeed here, so the flag comes from the document having no file of its own.
    EXPECT_NE(Run(u"save \"\";").find(kFlag), std::u16string::npos);
    EXPECT_EQ(Run(u"reset \"OPTIONS\";"), u"");
    EXPECT_EQ(Calls().resets, 1);
    EXPECT_NE(Run(u"reset \"other\";").find(u"[Error: Invalid argument]"), std::u16string::npos);
    // Without the graph framework's reset among the services the statement
    // does not pass (the program's own is tested with the whole program).
    EXPECT_NE(Run(u"reset \"GRAPHCOLORS\";").find(kFlag), std::u16string::npos);
    // TearDown does not touch the document's file name, so the case clears it.
    SetDocumentFileName(WideView(u""));
}

TEST_F(CommandTest, ImportTurnsColumnsIntoVectors)
{
    EXPECT_EQ(Run(u"import \"people.csv\";"), u"Import file people.csv\nSUCCESS\nAge\nWeight\n");
    EXPECT_EQ(Calls().opened, u"people.csv");
    const ScriptVariable* age = FindScriptVariable(WideView(u"Age"));
    const ScriptVariable* weight = FindScriptVariable(WideView(u"Weight"));
    ASSERT_NE(age, nullptr);
    ASSERT_NE(weight, nullptr);
    ASSERT_EQ(age->kind, kScriptMatrix);
    // The heading is not counted: rows 1 and 2 of the sheet become elements 0 and 1 of the vector.
    ASSERT_EQ(age->matrix->rows, 2);
    EXPECT_EQ(RealElements(age->matrix)[1], 41.0);
    EXPECT_EQ(RealElements(weight->matrix)[0], 70.5);
    EXPECT_EQ(RealElements(weight->matrix)[1], kMissingReal);
}

// The whole road through the text importer on a small file: its type is
// taken as detected and every column is chosen.
TEST_F(CommandTest, ImportThroughTheTextImporter)
{
    HMODULE english = qvtest::LoadEnglishBundle();
    ASSERT_NE(english, nullptr);
    SetUiStringLibrarySource(&english);
    ImportExportServices io{};
    io.RunTextFileTypeDialog = [](int32_t&, WCHAR&) { return true; };
    io.SetImportedFromFile = [](WideView) {};
    SetImportExportServices(io);
    InitImportVariablesDialog();
    InitTextFileModule();
    // Replaces the fakes from SetUp, so that import reaches the real importer.
    SetScriptCommandServices(DocumentScriptCommandServices());
    QvClearDialogAnswers();
    // The answers are queued before Run, because the dialog opens and closes inside it; the check
    // for 0 pending answers afterwards shows that all were used.
    QvAnswerDialog(IDD_IMPORT_VARIABLES);
    QvAnswerPress(IDC_IMPORT_SELECT_ALL);
    QvAnswerPress(IDOK);

    const std::string file = QV_TEST_DATA_DIR "/people.csv";
    const std::u16string path(file.begin(), file.end());
    EXPECT_EQ(Run(u"import \"" + path + u"\";"), u"Import file " + path + u"\nSUCCESS\nAge\nWeight\n");
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the column choice was shown";
    const ScriptVariable* age = FindScriptVariable(WideView(u"Age"));
    const ScriptVariable* weight = FindScriptVariable(WideView(u"Weight"));
    ASSERT_NE(age, nullptr);
    ASSERT_NE(weight, nullptr);
    ASSERT_EQ(age->kind, kScriptMatrix);
    ASSERT_EQ(age->matrix->rows, 2);
    EXPECT_EQ(RealElements(age->matrix)[0], 30.0);
    EXPECT_EQ(RealElements(age->matrix)[1], 41.0);
    ASSERT_EQ(weight->matrix->rows, 2);
    EXPECT_EQ(RealElements(weight->matrix)[0], 70.5);
    EXPECT_EQ(RealElements(weight->matrix)[1], kMissingReal);
}

// The document's own save, failed by the platform's write: the statement
// does not pass and the file on the disk keeps what the first save wrote.
TEST_F(CommandTest, ASaveTheDiskRefusesSetsTheFlag)
{
    // The process id keeps test programs running at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorvel_script_save_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "saved.qv1";
    InitDocumentFileModule();
    SetScriptCommandServices(DocumentScriptCommandServices());
    SetDocumentFileName(WideView(std::u16string_view(file.u16string())));
    DocumentHasOwnFile = true;
    PutText(0, 0, u"12");
    EXPECT_EQ(Run(u"save \"\";"), u"");
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto before = std::filesystem::file_size(file);

    PutText(0, 1, u"34");
    // Armed only after the first save has succeeded, so that the failure falls on the second,
    // which has one more cell to write.
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    EXPECT_NE(Run(u"save \"\";").find(kFlag), std::u16string::npos);
    // Setting the count to 0 disarms the failure and returns what was left of it; 0 left means the
    // save did run into it.
    EXPECT_EQ(QvFailFileCall(QV_FAULT_WRITEFILE, 0), 0u) << "the write was reached";
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the failure was shown";
    EXPECT_EQ(std::filesystem::file_size(file), before);

    CloseDocumentFile();
    SetDocumentFileName(WideView(u""));
    std::filesystem::remove_all(folder);
}

// RND draws from the formula language's generator, which randomize seeds.
TEST_F(CommandTest, RandomizeSeedsTheGenerator)
{
    EXPECT_EQ(Run(u"randomize(5); a = RND(1); b = RND(1);"), u"");
    const double a = Number(u"a"), b = Number(u"b");
    // Both draws are compared, not just the first, so the whole sequence has to start again from
    // the seed.
    Run(u"randomize(5); c = RND(1); d = RND(1);");
    EXPECT_EQ(Number(u"c"), a);
    EXPECT_EQ(Number(u"d"), b);
    // 0 seeds with 1, never with the clock.
    Run(u"randomize(0); e = RND(1);");
    const double e = Number(u"e");
    Run(u"randomize(0); f = RND(1);");
    EXPECT_EQ(Number(u"f"), e);
    // With the accepted value below, this fixes the range: whole numbers from 0 to 4294967293, the
    // next one up being refused, as are negatives and text.
    for (std::u16string_view bad : {u"randomize(-1);", u"randomize(4294967294);", u"randomize(\"a\");"})
        EXPECT_NE(Run(bad).find(u"[Error: Invalid argument]"), std::u16string::npos);
    EXPECT_EQ(Run(u"randomize(4294967293);"), u"");
}

// RNDUNIFORM and RNDBINOMIAL draw from the numeric library's own generators;
// randomize seeds those as well, so a whole run repeats.
TEST_F(CommandTest, RandomizeRepeatsTheVariates)
{
    RegisterFormulaFunctions();
    const std::u16string draws =
        u"randomize(5); p = RNDUNIFORM(0, 1); q = RNDUNIFORM(0, 1); "
        u"n = RNDNORMAL(10, 2); k = RNDBINOMIAL(20, 0.4);";
    EXPECT_EQ(Run(draws), u"");
    const double p = Number(u"p"), q = Number(u"q"), n = Number(u"n"), k = Number(u"k");
    EXPECT_NE(p, q);
    // Extra draws move the generators on, so the second run can match the first only if randomize
    // really sets them back.
    Run(u"x = RNDUNIFORM(0, 1); y = RNDBINOMIAL(20, 0.4);");
    EXPECT_EQ(Run(draws), u"");
    EXPECT_EQ(Number(u"p"), p);
    EXPECT_EQ(Number(u"q"), q);
    EXPECT_EQ(Number(u"n"), n);
    EXPECT_EQ(Number(u"k"), k);
    Run(u"randomize(6); v = RNDUNIFORM(0, 1);");
    EXPECT_NE(Number(u"v"), p);
}

TEST_F(CommandTest, TrimvarExcludesTheLowestAndHighest)
{
    PutText(0, 0, u"Age");
    // Value i stands in row i + 1, below the heading: the 1 is in row 2, the 10 in row 5, the 3 in
    // row 4 and the 9 in row 3.
    const std::u16string_view values[] = {u"5", u"1", u"9", u"3", u"10", u"2", u"8", u"4", u"7", u"6"};
    for (int i = 0; i < 10; ++i) PutText(0, i + 1, values[i]);
    // k = trunc(10 x 20 / 200 + 0.499999999) = 1: the rows of 1 and 10.
    EXPECT_EQ(Run(u"trimvar(Age, 20);"), u"2 cases excluded.\n");
    EXPECT_TRUE(IsRowExcluded(2));
    EXPECT_TRUE(IsRowExcluded(5));
    EXPECT_FALSE(IsRowExcluded(1));
    // Of the 8 left, k = trunc(8 x 40 / 200 + 0.499999999) = 2.
    EXPECT_EQ(Run(u"v = \"Age\"; trimvar(v, 40);"), u"4 cases excluded.\n");
    EXPECT_TRUE(IsRowExcluded(4));
    EXPECT_TRUE(IsRowExcluded(3));
    // k of 0: nothing.
    EXPECT_EQ(Run(u"trimvar(Age, 1);"), u"0 cases excluded.\n");
    EXPECT_NE(Run(u"trimvar(Age, \"x\");").find(u"[Error: Invalid argument]"), std::u16string::npos);
}

TEST_F(CommandTest, SkippedStatementsReadTheirArgumentsOnly)
{
    PutText(0, 1, u"1");
    // Output of exactly "1" is the main check: had they run, import and trimvar would have printed
    // lines of their own, and deleting a file that is not there would have raised the flag.
    EXPECT_EQ(Run(u"if (0) { delete ALL; clear DATA; set precision 1; new Q; read \"r\"; randomize(3); "
                  u"trimvar(Age, 20); delete FILE \"nothing\"; import \"i.csv\"; } print 1;"),
              u"1");
    EXPECT_EQ(Calls().newDocuments, 0);
    EXPECT_TRUE(Calls().opened.empty());
    EXPECT_FALSE(IsCellEmpty(0, 1));
}

} // namespace
} // namespace script_test
