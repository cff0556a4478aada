// The text import and export over the worksheet: the whole road through
// the type dialog (a stand-in of the services record) and the column
// choice (answered through the dialog manager's test hook), into the
// stage and the worksheet; the export read back by us and by Python's
// csv module; files written by other programs.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/file_layer.h"
#include "app/base/number_format.h"
#include "app/base/sheet_dimensions.h"
#include "app/document/variables_list.h"
#include "app/io/field_selection.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/text_file.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/worksheet_fixture.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/dialog_testing.h"
#include "platform/peer_process.h"
#include "platform/testing.h"

namespace {

using worksheet_test::Record;
using worksheet_test::WorksheetTest;
using qvtest::RunProgram;

// What the stand-in of the type dialog was asked and answers.
struct TypeDialog {
    int32_t proposedKind = 0;
    WCHAR proposedSeparator = 0;
    bool ok = true;
    int32_t kind = 0;        // 0: take the proposal
    WCHAR separator = 0;     // 0: take the proposal
    int calls = 0;
    std::vector<std::u16string> notedSources;
};
TypeDialog& Type()
{
    static TypeDialog t;
    return t;
}

bool StandInTypeDialog(int32_t& kind, WCHAR& separator)
{
    TypeDialog& t = Type();
    ++t.calls;
    t.proposedKind = kind;
    t.proposedSeparator = separator;
    if (!t.ok) return false;
    if (t.kind) kind = t.kind;
    if (t.separator) separator = t.separator;
    return true;
}

void NoteSource(WideView path) { Type().notedSources.emplace_back(path.view()); }

constexpr int kListControl = 7046;
constexpr int kSelectAllButton = 7047;

using Sheet = std::vector<std::vector<std::u16string>>;

class TextFile : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        Type() = TypeDialog{};
        ImportExportServices services{};
        services.RunTextFileTypeDialog = StandInTypeDialog;
        services.SetImportedFromFile = NoteSource;
        SetImportExportServices(services);
        InitImportVariablesDialog();
        QvClearDialogAnswers();
        folder_ = qvtest::ConfigFolder() + "/text_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        QvClearDialogAnswers();
        SetImportExportServices(ImportExportServices{});
        SetUiStringLibrarySource(nullptr);
        WorksheetTest::TearDown();
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    WideView At(const std::string& name)
    {
        paths_.reserve(64);
        paths_.push_back(qvtest::Wide(Path(name)));
        return WideView(std::u16string_view(paths_.back()));
    }
    // Every column chosen, and OK.
    static void ChooseAll()
    {
        QvAnswerDialog(kImportVariablesDialog);
        QvAnswerPress(kSelectAllButton);
        QvAnswerPress(IDOK);
    }
    bool Import(const std::string& bytes, const std::string& name = "in.csv")
    {
        qvtest::WriteFile(Path(name), bytes);
        ChooseAll();
        return ImportTextFile(At(name));
    }
    // The used sheet as entered texts.
    static Sheet Cells()
    {
        Sheet sheet;
        for (int32_t r = 0; r <= LastUsedRow; ++r) {
            sheet.emplace_back();
            for (int32_t c = 0; c <= LastUsedColumn; ++c) sheet.back().push_back(Entered(c, r));
        }
        while (!sheet.empty() && std::all_of(sheet.back().begin(), sheet.back().end(),
                                             [](const std::u16string& s) { return s.empty(); })) {
            sheet.pop_back();
        }
        return sheet;
    }
    static bool IsNumber(int32_t column, int32_t row) { return !std::isnan(Value(column, row)); }
    // What an import of the bytes gives with plain lines split straight
    // from the bytes (the first) and through the line reader (the second):
    // the sheet as entered texts and every used cell's code.
    struct Imported {
        Sheet sheet;
        std::vector<std::vector<uint8_t>> codes;
    };
    std::array<Imported, 2> ImportBothWays(const std::string& bytes)
    {
        std::array<Imported, 2> both;
        for (int pass = 0; pass < 2; ++pass) {
            FreeWorksheetStore();
            InitWorksheetStore();
            SplitPlainLinesInImports(pass == 0);
            EXPECT_TRUE(Import(bytes)) << bytes;
            both[pass] = Codes();
        }
        SplitPlainLinesInImports(true);
        return both;
    }
    // The used sheet as entered texts and every used cell's code.
    static Imported Codes()
    {
        Imported imported;
        imported.sheet = Cells();
        for (int32_t r = 0; r <= LastUsedRow; ++r)
            for (int32_t c = 0; c <= LastUsedColumn; ++c) {
                CellRecord record;
                ClearCellRecord(record);
                std::vector<uint8_t> code;
                if (ReadCellRecord(c, r, record, false)) code.assign(record.code, record.code + record.codeLength);
                imported.codes.push_back(code);
            }
        return imported;
    }
    // The data pass over the bytes, every column chosen, comma-separated:
    // straight into the cleared sheet or through the stage, the image whole
    // or read in windows of seven bytes.
    Imported ImportInner(const std::string& bytes, bool staged, bool blocks)
    {
        FreeWorksheetStore();
        InitWorksheetStore();
        qvtest::WriteFile(Path("inner.csv"), bytes);
        const WideView name = At("inner.csv");
        TextImportWork work;
        uint32_t reason = 0;
        EXPECT_TRUE(OpenTextImage(name, work, blocks, 7, reason));
        SetTextSeparator(work, u',');
        work.Position = work.Image.Begin;
        ReadTextColumnNames(work);
        for (int32_t i = 0; i < static_cast<int32_t>(work.Columns.size()); ++i)
            work.Selection[i / 64] |= uint64_t(1) << (i % 64);
        ImportStage* stage = CreateImportStage();
        if (staged) {
            EXPECT_TRUE(StageTextImport(work, stage) && CommitImportStage(stage, name)) << bytes;
        } else {
            EXPECT_TRUE(CommitImportStage(
                stage, name, [](void* context) { StageTextImport(*static_cast<TextImportWork*>(context), nullptr); },
                &work));
        }
        if (stage != nullptr) DiscardImportStage(stage);
        CloseTextImage(work);
        return Codes();
    }

    static constexpr UINT kImportVariablesDialog = 3004;
    HMODULE english_ = nullptr;
    std::string folder_;
    std::vector<std::u16string> paths_;
};

struct EdgeCase {
    const char* what;
    std::string bytes;
    WCHAR separator;
    Sheet expected;
};

TEST_F(TextFile, EdgeCasesOfTheImport)
{
    const std::vector<EdgeCase> cases = {
        {"an empty file opens an empty sheet", "", u',', {}},
        {"a first line of numbers is data", "1,2,3\r\n", u',', {{u"", u"", u""}, {u"1", u"2", u"3"}}},
        {"a first line with a text is headings", "a,2,3\r\n4,5,6\r\n", u',',
         {{u"a", u"2", u"3"}, {u"4", u"5", u"6"}}},
        {"a leading separator names column 1", ",b\r\n1,2\r\n", u',', {{u"Column1", u"b"}, {u"1", u"2"}}},
        {"a;b with the semicolon", "h;i\r\na;b\r\n", u';', {{u"h", u"i"}, {u"a", u"b"}}},
        {"a;b with the comma", "h\r\na;b\r\n", u',', {{u"h"}, {u"a;b"}}},
        {"single quotes", "h,i\r\n'x,y',z\r\n", u',', {{u"h", u"i"}, {u"x,y", u"z"}}},
        {"CR", "h\r1\r2", u',', {{u"h"}, {u"1"}, {u"2"}}},
        {"LF", "h\n1\n2\n", u',', {{u"h"}, {u"1"}, {u"2"}}},
        {"LF CR", "h\n\r1\n\r2\n\r", u',', {{u"h"}, {u"1"}, {u"2"}}},
        {"Ctrl-Z at the end", "h\r\n1\r\n\x1A", u',', {{u"h"}, {u"1"}}},
        {"quotes inside fields", "n,m\r\nO'Brien,5\"\r\n", u',', {{u"n", u"m"}, {u"O'Brien", u"5\""}}},
        {"a quoted line break", "n,m\r\n\"a\r\nb\",c\r\n", u',', {{u"n", u"m"}, {u"a\r\nb", u"c"}}},
    };
    for (const EdgeCase& c : cases) {
        FreeWorksheetStore();
        InitWorksheetStore();
        Type().separator = c.separator;
        EXPECT_TRUE(Import(c.bytes)) << c.what;
        EXPECT_EQ(Cells(), c.expected) << c.what;
    }
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
}

// The layout the type dialog proposes: delimited, with the first of tab,
// semicolon, comma and space that splits the first lines into the same
// number of fields, as a person would pick; where none does, the layout the
// column positions give, with the locale's list separator. The files of
// other programs (data/peers) are among them.
TEST_F(TextFile, TheProposedLayoutIsTheOneAPersonWouldPick)
{
    struct Proposal {
        const char* what;
        std::string bytes;
        int32_t kind;
        WCHAR separator;
    };
    const auto peer = [](const char* name) { return qvtest::ReadFile(std::string(QV_TEST_DATA_DIR "/peers/") + name); };
    const std::vector<Proposal> proposals = {
        {"comma", "name,age,weight\r\nAnna,34,61.5\r\nBob,41,80\r\n", kTextFileSeparated, u','},
        {"semicolon and decimal comma", "name;weight\r\nAnna;61,5\r\nBob;80,25\r\nCem;72\r\n", kTextFileSeparated,
         u';'},
        {"tab, commas in the texts", "name\tnote\nAnna\ta, b\nBob\tc\n", kTextFileSeparated, u'\t'},
        {"single spaces", "x y z\n1 2 3\n4 5 6\n", kTextFileSeparated, u' '},
        {"space-aligned", "name    age  weight\nAnna     34    61.5\nBob     141    80.0\n", kTextFileFixedWidth,
         u','},
        {"quoted line breaks", "name,note\n\"Anna\",\"two\nlines, and more\"\n\"Bob\",x\n", kTextFileSeparated, u','},
        {"a byte-order mark", "\xEF\xBB\xBFname;age\r\nA;1\r\n", kTextFileSeparated, u';'},
        {"blank lines between", "a,b\r\n\r\n1,2\r\n   \r\n3,4\r\n", kTextFileSeparated, u','},
        {"one column", "name\nAnna\nBob\n", kTextFileSeparated, u','},
        {"an empty file", "", kTextFileSeparated, u','},
        {"Python's csv", peer("people_python.csv"), kTextFileSeparated, u','},
        {"Python's csv with semicolons", peer("people_python_semicolon.csv"), kTextFileSeparated, u';'},
        {"R's write.csv", peer("people_r_write_csv.csv"), kTextFileSeparated, u','},
        {"R's fwrite", peer("people_r_fwrite.csv"), kTextFileSeparated, u','},
        {"the spreadsheet program's UTF-8", peer("people_office_utf8.csv"), kTextFileSeparated, u','},
        {"the spreadsheet program's UTF-16", peer("people_office_utf16.csv"), kTextFileSeparated, u','},
        {"the spreadsheet program's windows-1252", peer("people_office_cp1252.csv"), kTextFileSeparated, u','},
    };
    for (const Proposal& p : proposals) {
        Type().calls = 0;
        Type().ok = false; // the proposal is all this test looks at
        qvtest::WriteFile(Path("proposal.txt"), p.bytes);
        EXPECT_FALSE(ImportTextFile(At("proposal.txt")));
        ASSERT_EQ(Type().calls, 1) << p.what;
        EXPECT_EQ(Type().proposedKind, p.kind) << p.what;
        EXPECT_EQ(Type().proposedSeparator, p.separator) << p.what;
    }
    // Under a semicolon locale a file that no separator splits proposes it.
    UseLocale(u',', u'.', u';');
    qvtest::WriteFile(Path("proposal.txt"), "name\nAnna\n");
    EXPECT_FALSE(ImportTextFile(At("proposal.txt")));
    EXPECT_EQ(Type().proposedSeparator, u';');
    UseLocale(u'.', u',', u',');
}

// Every choice of the type dialog is kept whatever was proposed: fixed
// width on a comma file, the comma on a tab file, and a space, which
// separates like any other character.
TEST_F(TextFile, TheUsersChoiceOverridesTheProposal)
{
    Type().kind = kTextFileFixedWidth;
    ASSERT_TRUE(Import("a,b\r\n1,2\r\n"));
    EXPECT_EQ(Type().proposedKind, kTextFileSeparated);
    ASSERT_EQ(Cells().size(), 2u);
    EXPECT_EQ(Cells()[1], (std::vector<std::u16string>{u"1,2"}));

    FreeWorksheetStore();
    InitWorksheetStore();
    Type().kind = kTextFileSeparated;
    Type().separator = u',';
    ASSERT_TRUE(Import("x\ty,z\r\n1\t2,3\r\n"));
    EXPECT_EQ(Type().proposedSeparator, u'\t');
    ASSERT_EQ(Cells().size(), 2u);
    EXPECT_EQ(Cells()[1], (std::vector<std::u16string>{u"1\t2", u"3"}));

    FreeWorksheetStore();
    InitWorksheetStore();
    Type().separator = u' ';
    ASSERT_TRUE(Import("a,b c\r\n1,2 3\r\n"));
    EXPECT_EQ(Type().proposedSeparator, u',');
    ASSERT_EQ(Cells().size(), 2u);
    EXPECT_EQ(Cells()[1], (std::vector<std::u16string>{u"1,2", u"3"}));

    // Fixed width where a separator was proposed: the columns are where the
    // whole file has characters.
    FreeWorksheetStore();
    InitWorksheetStore();
    Type().kind = kTextFileFixedWidth;
    ASSERT_TRUE(Import("ab  cd\r\n12  345\r\n"));
    EXPECT_EQ(Type().proposedKind, kTextFileSeparated);
    EXPECT_EQ(Type().proposedSeparator, u' ');
    EXPECT_EQ(Cells(), (Sheet{{u"ab", u"cd"}, {u"12", u"345"}}));
}

// Lines split straight from the image give the cells the line reader gives,
// numbers, decimals and texts alike: quotes closed or not, doubled quotes,
// blanks, long fields, line ends of every kind, bytes outside ASCII and the
// bytes that read as spaces.
// Lines of numbers of 1 to 17 digits, some negative, the decimal symbol
// anywhere among the digits, with trailing zeros now and then, separated
// by the given byte.
std::string RandomNumbers(char separator, char decimal = '.')
{
    std::mt19937_64 random(119);
    std::string file = std::string("a") + separator + "b" + separator + "c\r\n";
    for (int line = 0; line < 400; ++line) {
        for (int k = 0; k < 3; ++k) {
            const int digits = static_cast<int>(random() % 17) + 1;
            std::string field = random() % 3 == 0 ? "-" : "";
            const int point = static_cast<int>(random() % (digits + 1));
            for (int d = 0; d < digits; ++d) {
                if (d == point && d > 0) field += decimal;
                field += static_cast<char>('0' + (random() % 4 == 0 ? 0 : random() % 10));
            }
            if (k > 0) file += separator;
            file += field;
        }
        file += "\r\n";
    }
    return file;
}

// Numbers, texts, texts with the number's characters, empty fields and
// lines the line reader takes (a quoted field over two lines, a byte
// outside ASCII) mixed in each column, over several blocks of rows.
std::string MixedColumns()
{
    std::mt19937_64 random(120);
    const char* const kTexts[] = {"alpha", "1/2/2003", "-", "1-2", "e5", "+", "12 34", "1.5.5", "x y"};
    std::string file = "a,b,c\r\n";
    for (int line = 0; line < 300; ++line) {
        for (int k = 0; k < 3; ++k) {
            if (k > 0) file += ',';
            switch (random() % 6) {
            case 0: file += kTexts[random() % std::size(kTexts)]; break;
            case 1: break;
            case 2: file += line % 50 == 7 ? "\"two\r\nlines\"" : "caf\xc3\xa9"; break;
            default: file += std::to_string(static_cast<int>(random() % 2000) - 1000) + ".5"; break;
            }
        }
        file += "\r\n";
    }
    return file;
}

// Files of every kind of line the reader meets: plain ones, quotes that
// close, double, go on over line ends or never close, single quotes, long
// fields, control bytes, ragged lines and numbers of every form.
std::vector<std::string> LineKindFiles()
{
    const std::string longField(400, 'x');
    const std::string longQuoted = "\"" + std::string(300, ' ') + std::string(500, 'q') + " \"";
    std::vector<std::string> files = {
        "a,b,c\r\n1.50,2,x y\r\n 3 ,  -4e2 , \"q\"\r\n",
        "a,b\n\"x,y\",2\n\"he said \"\"hi\"\"\",3\n\"open,4\n5,6\n",
        "a,b\r\n'x,y',z\r\nO'Brien,5\"\r\n\"a\r\nb\",c\r\n",
        "h\r1\r2\n\r3\n4\r\n\r\n,\r\n,,\r\n7,\r\n",
        "h,i\r\n" + longField + "," + longQuoted + "\r\n1,2\r\n",
        "h,i\r\n\t1\t,2\r\ncaf\xc3\xa9,3\r\nx\x07y,4\r\nz\x1a" "1,5\r\n",
        "h,i\r\n\"unclosed,1\r\n2,3\r\n4,\"5\"\"\r\n",
        "1,2,3\r\n4,5,6,7,8\r\n9\r\n1e400,0.000,-0\r\n",
        "h\r\n\"\"\r\n\" \"\r\n\"  2.5  \"\r\n\x1A",
        // Texts that still start with a quote once their own quotes are gone.
        "t,u\r\n\"\"\"x\"\" y\",\"'a'b\"\r\n\"\"\"\"\",\"''\"\r\nplain,\"\"\"\"\r\n",
        // Numbers of every form a field takes, read from the bytes or by
        // the parser.
        "n,m,o\r\n-0,0.000,007\r\n1.2300,123456789012345,1234567890123456\r\n-0.5,1.,.5\r\n"
        "+3,1.5.5,9007199254740993\r\n0.1,-0.0001,99999999999999.9\r\n1.000000000000001,12.50,-12.050\r\n"
        "0.30000000000000004,-,1-2\r\n00000000000000001.5,5e-3,0.0000000000000000000000001\r\n",
        RandomNumbers(','),
        MixedColumns(),
    };
    return files;
}

TEST_F(TextFile, PlainLinesGiveWhatTheLineReaderGives)
{
    for (const std::string& bytes : LineKindFiles()) {
        const auto both = ImportBothWays(bytes);
        EXPECT_EQ(both[0].sheet, both[1].sheet) << bytes;
        EXPECT_EQ(both[0].codes, both[1].codes) << bytes;
    }
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
}

// The stage, and an image read window by window (its lines split plain
// where they lie in the window whole), give the sheet the direct pass over
// the whole image gives, cell for cell and code for code.
TEST_F(TextFile, TheStageAndAWindowedImageGiveWhatTheDirectPassGives)
{
    for (const std::string& bytes : LineKindFiles()) {
        const Imported direct = ImportInner(bytes, false, false);
        for (const bool plain : {true, false}) {
            SplitPlainLinesInImports(plain);
            for (const bool blocks : {false, true}) {
                const Imported staged = ImportInner(bytes, true, blocks);
                EXPECT_EQ(staged.sheet, direct.sheet) << bytes << plain << blocks;
                EXPECT_EQ(staged.codes, direct.codes) << bytes << plain << blocks;
            }
            const Imported windowed = ImportInner(bytes, false, true);
            EXPECT_EQ(windowed.codes, direct.codes) << bytes << plain;
        }
        SplitPlainLinesInImports(true);
    }
}

// Lines of awkward fields, separated by the given byte: quoted fields with
// doubled quotes (several on a line, one cut at a cell's length just at a
// doubled quote), blanks inside quotes, the separator inside quotes, and
// texts that hold a number's characters without being one.
std::string AwkwardFields(char separator)
{
    const std::string sep(1, separator);
    const std::vector<std::string> fields = {
        "\"a\"\"b\"", "\"  lead\"\"  \"", "\"\"\"\"", "\"x\"\"\"\"y\"", "\"1\"\"2\"",
        "\"" + std::string(300, ' ') + "q\"\"" + std::string(300, 'r') + "\"",
        "\"" + std::string(262, 's') + "\"\"t\"", "\"" + std::string(263, 'u') + "  \"",
        "\"" + std::string(264, 'v') + "\"", "\"  spaced  \"", "\" 1.5 \"", "\"-2\"", "\"p" + sep + "q\"",
        "1/2/2003", "'x", "x'", "e", "E", "1e5", " -1 ", "+1", "1 2", "nan", "inf", "0x10", "#1", "12%",
        "$3", "-", ".", "1.", ".5", "00", "-0", "\t7\t", "a\tb", "", "  ", "abc", "\"\"",
    };
    std::string file = "h1" + sep + "h2" + sep + "h3" + sep + "h4\r\n";
    for (size_t line = 0; line < 200; ++line) {
        const size_t picks[] = {line, line * 3 + 1, line * 7 + 2, line * 11 + 3};
        for (size_t k = 0; k < 4; ++k) {
            if (k > 0) file += sep;
            file += fields[picks[k] % fields.size()];
        }
        file += line % 3 == 0 ? "\n" : "\r\n";
    }
    return file;
}

// The plain split keeps its fields where they lie in the image and copies
// only quoted fields with a doubled quote; texts that cannot be numbers go
// straight to the column's writer. Under every separator that gives the
// line reader's cells, and through the stage and over windows the direct
// pass's.
TEST_F(TextFile, AwkwardPlainFieldsGiveWhatTheLineReaderGives)
{
    for (const char separator : {',', ';', '\t', '|', ' ', '\x1f'}) {
        Type().separator = static_cast<uint8_t>(separator);
        const auto both = ImportBothWays(AwkwardFields(separator));
        EXPECT_EQ(both[0].sheet, both[1].sheet) << int(separator);
        EXPECT_EQ(both[0].codes, both[1].codes) << int(separator);
        EXPECT_GT(both[0].sheet.size(), 150u) << int(separator);
    }
    Type().separator = 0;
    const std::string bytes = AwkwardFields(',');
    const Imported direct = ImportInner(bytes, false, false);
    for (const bool plain : {true, false}) {
        SplitPlainLinesInImports(plain);
        for (const bool blocks : {false, true}) {
            const Imported staged = ImportInner(bytes, true, blocks);
            EXPECT_EQ(staged.sheet, direct.sheet) << plain << blocks;
            EXPECT_EQ(staged.codes, direct.codes) << plain << blocks;
        }
        const Imported windowed = ImportInner(bytes, false, true);
        EXPECT_EQ(windowed.codes, direct.codes) << plain;
    }
    SplitPlainLinesInImports(true);
}

// The plain split looks for a field's end many bytes at a time: every byte
// that ends a field or leaves a line to the line reader (the separator, the
// line ends, Ctrl-Z, the bytes read as spaces, other controls, a character
// outside ASCII), at every place in a long field and in its last bytes,
// gives what the line reader gives. The same for a tab as the separator,
// where a tab within a field is no longer plain text.
TEST_F(TextFile, EveryByteThatEndsAPlainRunEndsItWhereverItLies)
{
    const std::vector<std::string> specials = {",", "\t", "\r", "\n", std::string(1, '\0'), "\x07", "\x08", "\x0c",
                                               "\x1a", "\x1b", "\x1f", "\x7f", "\xc3\xa9", "~", " ", "\"", "'"};
    for (const char separator : {',', '\t'}) {
        const std::string sep(1, separator);
        std::string file = "h1" + sep + "h2" + sep + "h3\r\n";
        for (const std::string& special : specials) {
            for (size_t at = 0; at < 40; ++at) {
                file += std::string(at, 'a') + special + std::string(at % 19, 'b') + sep + "1.5" + sep + "c\r\n";
                file += "x" + sep + std::string(at, 'd') + special + "\r\n";
            }
        }
        Type().separator = static_cast<uint8_t>(separator);
        const auto both = ImportBothWays(file);
        EXPECT_EQ(both[0].sheet, both[1].sheet) << int(separator);
        EXPECT_EQ(both[0].codes, both[1].codes) << int(separator);
        EXPECT_GT(both[0].sheet.size(), 1000u) << int(separator);
    }
    Type().separator = 0;
}

// A quote inside a quoted field that neither doubles nor closes it is
// kept, and so is the byte after it.
TEST_F(TextFile, ALoneQuoteInsideAQuotedFieldKeepsTheByteAfterIt)
{
    for (const bool plain : {true, false}) {
        FreeWorksheetStore();
        InitWorksheetStore();
        SplitPlainLinesInImports(plain);
        EXPECT_TRUE(Import("h,i\r\n\"a\"b\",2\r\n\"c\"\"\"d\",3\r\n"));
        SplitPlainLinesInImports(true);
        FixedString<kCellTextCapacity> text;
        uint16_t attributes = 0;
        GetCellText(0, 1, text, attributes);
        EXPECT_EQ(std::u16string(text.view()), u"a\"b") << plain;
        GetCellText(0, 2, text, attributes);
        EXPECT_EQ(std::u16string(text.view()), u"c\"\"d") << plain;
    }
}

// The same under a decimal comma, the fields separated by semicolons.
TEST_F(TextFile, PlainLinesOfDecimalCommasGiveWhatTheLineReaderGives)
{
    UseLocale(u',', u'.', u';');
    Type().separator = u';';
    const std::string bytes = RandomNumbers(';', ',') + "1,50;2.5;-0,0\r\n";
    const auto both = ImportBothWays(bytes);
    Type().separator = 0;
    UseLocale(u'.', u',', u',');
    EXPECT_EQ(both[0].sheet, both[1].sheet);
    EXPECT_EQ(both[0].codes, both[1].codes);
    size_t numbers = 0;
    for (const auto& code : both[0].codes) numbers += !code.empty() && code[0] == kNumberConstant;
    EXPECT_GT(numbers, 1000u);
}

TEST_F(TextFile, TheDispatchReachesTheReaderAndTheWriter)
{
    const DataFileFormats saved = GetDataFileFormats();
    InitTextFileModule();
    qvtest::WriteFile(Path("d.prn"), "a,b\r\n1,2\r\n");
    ChooseAll();
    EXPECT_TRUE(OpenFileByType(At("d.prn")));
    EXPECT_EQ(Cells(), (Sheet{{u"a", u"b"}, {u"1", u"2"}}));
    EXPECT_EQ(ExportFileByType(kDataFileTxt, At("d.txt"), false, WideView()), 1);
    EXPECT_EQ(qvtest::ReadFile(Path("d.txt")), "\"a\",\"b\"\r\n1,2\r\n");
    SetDataFileFormats(saved);
}

TEST_F(TextFile, TheExportWritesNumbersShortestAndEveryTextQuoted)
{
    Text(0, 0, u"h1");
    Text(1, 0, u"h2");
    Number(0, 1, 2.5, 3); // shown 2.500
    Number(1, 1, 10);
    Text(0, 2, u"say \"x\"");
    Number(0, 3, 3.14159, 2);
    Text(1, 3, u"O'Brien");
    ASSERT_TRUE(ExportTextFile(At("e.csv")));
    EXPECT_EQ(qvtest::ReadFile(Path("e.csv")),
              "\"h1\",\"h2\"\r\n2.5,10\r\n\"say \"\"x\"\"\",\"\"\r\n3.14159,\"O'Brien\"\r\n");
}

// Many rows, past the blocks the export reads number cells in: numbers,
// texts, formulas, empty cells and a date column mixed on every row, under
// both decimal symbols. Each number field is the shortest text that reads
// back as the cell's value; the other cells are as the evaluator shows them.
TEST_F(TextFile, AnExportOfManyRowsWritesEveryCellAsItsOwnRowWould)
{
    constexpr int32_t kRows = 700;
    Text(0, 0, u"x");
    Text(1, 0, u"mixed");
    Text(2, 0, u"f");
    Text(3, 0, u"day");
    SetColumnType(3, kColumnTypeDate);
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> uniform(-1e6, 1e6);
    std::vector<double> xs;
    for (int32_t r = 1; r <= kRows; ++r) {
        const double x = r % 97 == 0 ? -0.0 : r % 89 == 0 ? 1e-300 : uniform(random) / (r % 7 + 1);
        xs.push_back(x);
        Number(0, r, x);
        if (r % 3 == 0) {
            Text(1, r, u"t" + std::u16string(1, static_cast<char16_t>(u'a' + r % 26)));
        } else if (r % 5 != 0) {
            Number(1, r, r * 0.25);
        }
        WCHAR formula[] = u"=A1*2";
        SetCellText(2, r, WideSpan(formula));
        Number(3, r, 58074 + r);
    }
    for (const WCHAR decimal : {u'.', u','}) {
        UseLocale(decimal, decimal == u'.' ? u',' : u'.', decimal == u'.' ? u',' : u';');
        const char separator = decimal == u'.' ? ',' : ';';
        ASSERT_TRUE(ExportTextFile(At("many.csv")));
        const std::string file = qvtest::ReadFile(Path("many.csv"));
        std::istringstream lines(file);
        std::string line;
        std::getline(lines, line);
        int32_t row = 0;
        while (std::getline(lines, line)) {
            ++row;
            ASSERT_LE(row, kRows);
            ASSERT_FALSE(line.empty());
            line.pop_back(); // the CR of CR LF
            std::vector<std::string> fields;
            std::stringstream split(line);
            std::string field;
            while (std::getline(split, field, separator)) fields.push_back(field);
            if (!line.empty() && line.back() == separator) fields.emplace_back();
            ASSERT_EQ(fields.size(), 4u) << line;
            for (int32_t column = 0; column < 4; ++column) {
                FixedString<kCellTextCapacity> shown;
                double value = 0;
                bool excluded = false, fromColumn = false;
                const uint8_t type = EvaluateCell(true, true, column, row, excluded, fromColumn, value, shown);
                std::string& got = fields[static_cast<size_t>(column)];
                if (type == kResultNumber && column != 3) {
                    for (char& c : got) c = c == ',' ? '.' : c;
                    EXPECT_EQ(std::strtod(got.c_str(), nullptr), value) << "row " << row << " column " << column;
                    EXPECT_EQ(std::signbit(std::strtod(got.c_str(), nullptr)), std::signbit(value)) << row;
                    char shortest[64];
                    *std::to_chars(shortest, shortest + 63, value).ptr = 0;
                    EXPECT_EQ(got, shortest) << "row " << row << " column " << column;
                } else {
                    std::string text = qvtest::Utf8(std::u16string(shown.view()));
                    while (!text.empty() && text.back() == ' ') text.pop_back();
                    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
                    const bool quoted = got.size() >= 2 && got.front() == '"' && got.back() == '"';
                    EXPECT_EQ(quoted ? got.substr(1, got.size() - 2) : got, text) << "row " << row << " column " << column;
                }
            }
        }
        EXPECT_EQ(row, kRows);
    }
    UseLocale(u'.', u',', u',');
    EXPECT_EQ(Value(0, 97), 0.0);
}

// The export writes numbers of few digits from their integer and leaves
// the rest to std::to_chars: every text is what to_chars writes, over
// decimals of every length, integers with and without trailing zeros,
// neighbours of powers of two and ten, the edges of the integer road and
// any bits at all.
TEST_F(TextFile, TheExportsShortestNumbersAreWhatToCharsWrites)
{
    std::vector<double> values = {0.0,     1.0,     0.1,     0.2,     0.3,      0.1 + 0.2, 1.0 / 3,  2.5,
                                  10.0,    100000,  1200000, 1234567, 1e15,     1e16,      1e21,     1e22,
                                  1e23,    1e-5,    1e-4,    0.001,   123.456,  999999.5,  0.05,     5e-324,
                                  1e-300,  1e300,   1.7976931348623157e308,   2.2250738585072014e-308,
                                  0x1p50,  0x1p50 - 1, 0x1p50 + 2, 0x1p53,    0x1p53 + 2, 9007199254740993.0,
                                  1e-22,   5e-23,   4.9e-23, 1.5e-10, 123456789012345.0, 12345678901234.5};
    for (int e = -80; e <= 80; ++e) {
        const double two = std::ldexp(1.0, e);
        values.insert(values.end(), {two, std::nextafter(two, 0.0), std::nextafter(two, 1e308)});
    }
    for (int e = -25; e <= 25; ++e) {
        const double ten = std::pow(10.0, e);
        values.insert(values.end(), {ten, std::nextafter(ten, 0.0), std::nextafter(ten, 1e308), 3 * ten, 7 * ten});
    }
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(0, 1);
    char text[64];
    for (int i = 0; i < 40000; ++i) {
        // A decimal of 0 to 9 places with 1 to 13 digits before them.
        const int places = static_cast<int>(random() % 10);
        const double top = std::pow(10.0, static_cast<double>(1 + random() % 13));
        std::snprintf(text, sizeof text, "%.*f", places, unit(random) * top);
        values.push_back(std::strtod(text, nullptr));
        // The same written with an exponent, far from 1.
        std::snprintf(text, sizeof text, "%de%d", static_cast<int>(random() % 100000),
                      static_cast<int>(random() % 60) - 40);
        values.push_back(std::strtod(text, nullptr));
        // Integers, some with trailing zeros.
        const uint64_t whole = random() >> (random() % 64);
        values.push_back(static_cast<double>(whole));
        values.push_back(static_cast<double>(whole % 100000) * std::pow(10.0, static_cast<double>(random() % 16)));
        // Full-length doubles and any bits that are a number.
        values.push_back(unit(random));
        const double bits = std::bit_cast<double>(random());
        if (std::isfinite(bits)) values.push_back(bits);
    }
    for (size_t i = 0, n = values.size(); i < n; ++i) values.push_back(-values[i]);
    for (const double value : values) {
        char fast[64], slow[64];
        const std::string got(fast, WriteShortestReal(fast, value));
        const std::string want(slow, std::to_chars(slow, slow + sizeof slow, value).ptr);
        ASSERT_EQ(got, want) << std::hexfloat << value;
    }
}

// The export reads number cells and text constants a block of rows at a
// time and takes their values from the store; the cells it cannot take so
// go through the evaluator. Over a sheet of awkward cells, with the formula
// machine and with the constant-only evaluator, under both decimal
// symbols, it writes the bytes the evaluator's road writes for every cell,
// and leaves every cell as that road leaves it.
TEST_F(TextFile, AnExportThroughTheBlocksWritesAndLeavesWhatTheEvaluatorsRoadDoes)
{
    constexpr int32_t kRows = 900;
    const std::u16string longAscii(kCellTextMax, u'w');
    const std::u16string longWide(kCellTextMax, u'\u00e9');
    const std::vector<std::u16string> texts = {
        u"alpha",       u"say \"x\"",   u"a,b;c",      u"two\r\nlines", u"  padded  ", u"   ",
        u"O'Brien",     u"caf\u00e9",   u"\u4e2d\u6587", u"\U0001F600 smile", std::u16string(1, u'\xd800') + u"x",
        std::u16string(1, u'\xdc00'),  u"end" + std::u16string(1, u'\xd83d'), u"1.5",   u"-0",
        u"\"",          u"\"\"",        longAscii,     longWide,        u"=not a formula", u"x\ty"};
    // Text constants of forms the store does not make: the evaluators read
    // them up to a zero unit or not at all.
    const std::vector<std::vector<uint8_t>> odd = {
        {kTextConstant, 'a', 0, 'b', 0},
        {kTextConstant, 'a', 0, 0, 0, 0, 0, 0},
        {kTextConstant, 'a', 0, 0, 0, 'b', 0, 0, 0, 0},
        {kTextConstant, 0, 0, 0},
        {kTextConstant, 'a', 0, 'b', 0, 0, 0, 1},
    };
    const auto build = [&](bool machine) {
        FreeWorksheetStore();
        ASSERT_TRUE(InitWorksheetStore());
        if (machine) {
            ConnectFormulaMachine();
            SetFormulaMachineSheet(WorksheetMachineSheet());
            SetTextFunctionServices(WorksheetTextFunctionServices());
        } else {
            SetWorksheetEvaluator(ConstantOnlyEvaluator());
        }
        const char16_t* names[] = {u"x", u"t", u"f", u"day", u"e", u"cf", u"g", u"tt", u"odd", u"n", u"r", u"q"};
        for (int32_t c = 0; c < 12; ++c) Text(c, 0, names[c]);
        SetColumnType(3, kColumnTypeDate);
        SetColumnType(7, kColumnTypeText);
        std::mt19937_64 random(23);
        std::uniform_real_distribution<double> uniform(-1e4, 1e4);
        uint8_t code[kCellRecordCodeCapacity];
        for (int32_t r = 1; r <= kRows; ++r) {
            const auto put = [&](int32_t c, std::u16string_view t) {
                ASSERT_TRUE(PutCellRecord(c, r, code, BuildTextConstant(WideView(t), code)));
            };
            const std::u16string& t = texts[static_cast<size_t>(r) % texts.size()];
            char number[32];
            std::snprintf(number, sizeof number, "%.*f", r % 6, uniform(random));
            const double x = r % 41 == 0 ? -0.0 : r % 43 == 0 ? kMissingReal : r % 47 == 0 ? 1e-300 : std::strtod(number, nullptr);
            Number(0, r, x, r % 3 == 0 ? 2 : -1);
            if (r % 4 == 0) Number(1, r, r * 0.5);
            else put(1, t);
            // Formulas: a number, a text, and an excluded one that reads the
            // text of its row.
            std::u16string formula = r % 3 == 0 ? u"=A" + qvtest::Wide(std::to_string(r)) + u"*2"
                                     : r % 3 == 1 ? u"=\"f\"&\"g\""
                                                  : u"=G" + qvtest::Wide(std::to_string(r));
            Text(2, r, formula);
            if (r % 3 == 2 && r % 2 == 0) SetCellExcluded(2, r, true);
            if (r % 2 == 0) Number(3, r, 58074 + r);
            else put(3, t);
            // Excluded cells.
            if (r % 5 == 0) put(4, t);
            else Number(4, r, r);
            if (r % 3 == 0) SetCellExcluded(4, r, true);
            // A column formula over text and empty cells.
            if (r % 2 == 0) put(5, t);
            put(6, texts[static_cast<size_t>(r * 7) % texts.size()]);
            put(7, t);
            if (r % 7 == 0) Text(7, r, u"12");
            const std::vector<uint8_t>& form = odd[static_cast<size_t>(r) % odd.size()];
            if (r % 2 == 0) ASSERT_TRUE(PutCellRecord(8, r, form.data(), static_cast<uint16_t>(form.size())));
            if (r % 9 != 0) Number(9, r, static_cast<double>(r) * 1000);
            Number(10, r, uniform(random) / 7);
            if (r % 11 == 0) Text(11, r, u"\"quoted\"");
            else if (r % 13 == 0) Text(11, r, u"'apostrophe");
        }
        SetColumnFormula(5, WideView(u"=A1+1"));
        SetRowExcluded(17, true);
        SetRowExcluded(300, true);
        RecomputeRowExclusion();
        // Texts with a result stored beside them: a current number, which
        // the evaluator gives, and a mark of exclusion it clears.
        for (int32_t r = 5; r <= kRows; r += 37) StoreCellResultNumber(6, r, ChangeCounter, false, 5.0);
        for (int32_t r = 8; r <= kRows; r += 29) StoreCellResultNumber(6, r, kStampNever, true, 0.0);
    };
    // Each cell as the store keeps it: its code, attributes and result.
    const auto cells = [] {
        std::vector<std::string> all;
        for (int32_t r = 0; r <= LastUsedRow; ++r) {
            for (int32_t c = 0; c <= LastUsedColumn; ++c) {
                CellRecord record;
                ClearCellRecord(record);
                if (!ReadCellRecord(c, r, record, false)) {
                    all.emplace_back();
                    continue;
                }
                std::string cell(reinterpret_cast<const char*>(record.code), record.codeLength);
                cell += std::to_string(record.attributes) + "/" + std::to_string(record.stamp) + "/" +
                        std::to_string(record.cachedKind) + "/" + std::to_string(record.resultGeneration) + "/" +
                        std::to_string(std::bit_cast<uint64_t>(record.cachedValue));
                all.push_back(cell);
            }
        }
        return all;
    };
    for (const bool machine : {true, false}) {
        for (const WCHAR decimal : {u'.', u','}) {
            UseLocale(decimal, decimal == u'.' ? u',' : u'.', decimal == u'.' ? u',' : u';');
            std::string files[2];
            std::vector<std::string> after[2];
            for (const bool runs : {false, true}) {
                build(machine);
                ReadExportedCellsInRuns(runs);
                const bool exported = ExportTextFile(At("awkward.csv"));
                ReadExportedCellsInRuns(true);
                ASSERT_TRUE(exported);
                files[runs] = qvtest::ReadFile(Path("awkward.csv"));
                after[runs] = cells();
            }
            EXPECT_EQ(files[1], files[0]) << machine << char(decimal);
            EXPECT_TRUE(after[1] == after[0]) << machine << char(decimal);
            // The road through the blocks met every kind of cell.
            EXPECT_NE(files[0].find("\"say \"\"x\"\"\""), std::string::npos);
            EXPECT_NE(files[0].find("\xf0\x9f\x98\x80"), std::string::npos);
            EXPECT_NE(files[0].find("\xef\xbf\xbd"), std::string::npos);
        }
    }
    UseLocale(u'.', u',', u',');
    SetOutermostCellRecalculation(nullptr);
    SetWorksheetEvaluator(ConstantOnlyEvaluator());
}

TEST_F(TextFile, DateColumnsKeepTheirDisplayText)
{
    Text(0, 0, u"day");
    SetColumnType(0, kColumnTypeDate);
    Number(0, 1, 58074); // 1 January 1960
    Text(1, 0, u"n");
    Number(1, 1, 58074);
    ASSERT_TRUE(ExportTextFile(At("dates.csv")));
    FixedString<kCellTextCapacity> shown;
    double value = 0;
    bool excluded = false, fromColumn = false;
    EvaluateCell(true, true, 0, 1, excluded, fromColumn, value, shown);
    const std::string text = qvtest::Utf8(std::u16string(shown.view()));
    EXPECT_NE(text, "58074");
    EXPECT_EQ(qvtest::ReadFile(Path("dates.csv")), "\"day\",\"n\"\r\n" + text + ",58074\r\n");
}

TEST_F(TextFile, DataFieldsStayTextsAndNumbersBecomeNumbers)
{
    ASSERT_TRUE(Import("h,AGE\r\nTRUE,ROW\r\n1/1/2000,=1+2\r\nSYS(4),AGE\r\n1.5,-2\r\n1e3,x\r\n"));
    const Sheet expected = {{u"h", u"AGE"},   {u"TRUE", u"ROW"}, {u"1/1/2000", u"=1+2"},
                            {u"SYS(4)", u"AGE"}, {u"1.5", u"-2"}, {u"1e3", u"x"}};
    EXPECT_EQ(Cells().size(), expected.size());
    for (int32_t r = 1; r <= 3; ++r) {
        for (int32_t c = 0; c < 2; ++c) EXPECT_FALSE(IsNumber(c, r)) << "row " << r << " column " << c;
    }
    EXPECT_DOUBLE_EQ(Value(0, 4), 1.5);
    EXPECT_DOUBLE_EQ(Value(1, 4), -2.0);
    EXPECT_DOUBLE_EQ(Value(0, 5), 1000.0);
    FixedString<kCellTextCapacity> text;
    uint16_t attributes = 0;
    GetCellText(1, 2, text, attributes);
    EXPECT_EQ(std::u16string(text.view()).find(u"=1+2"), 0u);
    ASSERT_EQ(Type().notedSources.size(), 1u);
}

TEST_F(TextFile, NothingChangesUntilBothDialogsAreAnswered)
{
    Text(0, 0, u"kept");
    Number(0, 1, 42);
    const Snapshot before = Snap();
    const int modified = Record().modifiedTrue;
    qvtest::WriteFile(Path("c.csv"), "a,b\r\n1,2\r\n");

    Type().ok = false;
    EXPECT_FALSE(ImportTextFile(At("c.csv"))) << "Cancel in the type dialog";
    Type().ok = true;
    QvAnswerDialog(kImportVariablesDialog);
    QvAnswerCancel();
    EXPECT_FALSE(ImportTextFile(At("c.csv"))) << "Cancel in the column choice";
    QvAnswerDialog(kImportVariablesDialog);
    QvAnswerPress(IDOK);
    EXPECT_FALSE(ImportTextFile(At("c.csv"))) << "OK with no column chosen";

    EXPECT_EQ(Snap(), before);
    EXPECT_EQ(Record().modifiedTrue, modified);
    EXPECT_TRUE(Type().notedSources.empty()) << "the document still comes from where it came";
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
}

TEST_F(TextFile, AChosenColumnLandsInItsOrder)
{
    qvtest::WriteFile(Path("pick.csv"), "a,b,c\r\n1,2,3\r\n");
    QvAnswerDialog(kImportVariablesDialog);
    QvAnswerChooseItem(kListControl, 2);
    QvAnswerChooseItem(kListControl, 0);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(ImportTextFile(At("pick.csv")));
    EXPECT_EQ(Cells(), (Sheet{{u"a", u"c"}, {u"1", u"3"}}));
}

TEST_F(TextFile, FixedWidthColumnsTakeTheirWidths)
{
    Type().kind = kTextFileFixedWidth;
    ASSERT_TRUE(Import("name        age\r\nBob           5\r\n"));
    EXPECT_EQ(Type().proposedKind, kTextFileFixedWidth);
    EXPECT_EQ(Cells(), (Sheet{{u"name", u"age"}, {u"Bob", u"5"}}));
}

TEST_F(TextFile, RowsPastTheSheetAreDroppedWithTheMessage)
{
    std::string file = "h\n";
    for (int32_t r = 0; r < kSheetRows; ++r) file += "1\n"; // one more data row than fits
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(Import(file));
    EXPECT_EQ(LastUsedRow, kLastRow);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 36 was shown";
}

// Sheets written and read again under both locales.
struct Locale {
    WCHAR decimal, group, list;
};

class TextRoundTrip : public TextFile {
protected:
    void FillSheet()
    {
        Text(0, 0, u"x");
        Text(1, 0, u"label");
        Text(2, 0, u"y");
        const double values[] = {1.5e10, 1e-13, 0.1 + 0.2, 3.14159, -0.0, 2.5, 10, -123456.789e-7};
        for (int32_t i = 0; i < 8; ++i) Number(0, i + 1, values[i], i == 3 ? 2 : -1);
        const std::u16string texts[] = {u"O'Brien",  u"5\"",         u"a \"b\" c", u"x;y,z",
                                        u"two\nlines", u"Zo\u00eb \u4e2d", u"a 'x,y' b", u"semi;colon"};
        for (int32_t i = 0; i < 8; ++i) Text(1, i + 1, texts[i]);
        Number(2, 1, 7);
        Number(2, 8, 8); // empty cells between
    }
};

TEST_F(TextRoundTrip, NumbersBitForBitAndTextsAsTheyWere)
{
    for (const Locale locale : {Locale{u'.', u',', u','}, Locale{u',', u'.', u';'}}) {
        FreeWorksheetStore();
        InitWorksheetStore();
        UseLocale(locale.decimal, locale.group, locale.list);
        FillSheet();
        Type().kind = kTextFileSeparated;
        std::vector<uint64_t> bits;
        std::vector<std::u16string> texts;
        for (int32_t r = 1; r <= 8; ++r) {
            bits.push_back(std::bit_cast<uint64_t>(Value(0, r)));
            texts.push_back(Entered(1, r));
        }
        ASSERT_TRUE(ExportTextFile(At("round.csv")));
        const std::string written = qvtest::ReadFile(Path("round.csv"));
        EXPECT_EQ(written.find('\x1A'), std::string::npos) << "no Ctrl-Z";
        FreeWorksheetStore();
        InitWorksheetStore();
        ChooseAll();
        ASSERT_TRUE(ImportTextFile(At("round.csv")));
        EXPECT_EQ(Entered(0, 0), u"x");
        for (int32_t r = 1; r <= 8; ++r) {
            EXPECT_EQ(std::bit_cast<uint64_t>(Value(0, r)), bits[r - 1]) << "row " << r;
            EXPECT_EQ(Entered(1, r), texts[r - 1]) << "row " << r;
        }
        EXPECT_DOUBLE_EQ(Value(2, 1), 7);
        EXPECT_TRUE(IsCellEmpty(2, 4));
        EXPECT_DOUBLE_EQ(Value(2, 8), 8);
    }
}

TEST_F(TextRoundTrip, PythonReadsWhatWeWrite)
{
    for (const Locale locale : {Locale{u'.', u',', u','}, Locale{u',', u'.', u';'}}) {
        FreeWorksheetStore();
        InitWorksheetStore();
        UseLocale(locale.decimal, locale.group, locale.list);
        FillSheet();
        ASSERT_TRUE(ExportTextFile(At("py.csv")));
        // Each row as Python reads it: texts as repr, numbers through
        // float() after the decimal symbol is made a point.
        const std::string script =
            "import csv,sys\n"
            "d=sys.argv[2]\n"
            "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),delimiter=sys.argv[3]))\n"
            "print(len(rows))\n"
            "for r in rows[1:]: print(float(r[0].replace(d,'.')).hex(), repr(r[1]), r[2])\n";
        const std::string output = RunProgram({"/usr/bin/python3", "-c", script, Path("py.csv"),
                                               locale.decimal == u',' ? "," : ".", locale.list == u';' ? ";" : ","});
        std::istringstream lines(output);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "9") << "exactly the rows written";
        const char* expected[] = {
            "0x1.bf08eb0000000p+33 \"O'Brien\" 7", "0x1.c25c268497682p-44 '5\"' ",
            "0x1.3333333333334p-2 'a \"b\" c' ",   "0x1.921f9f01b866ep+1 'x;y,z' ",
            "-0x0.0p+0 'two\\nlines' ",             "0x1.4000000000000p+1 'Zoë 中' ",
            "0x1.4000000000000p+3 \"a 'x,y' b\" ",      "-0x1.948b0f8fab5e6p-7 'semi;colon' 8",
        };
        for (const char* e : expected) {
            std::getline(lines, line);
            EXPECT_EQ(line, e);
        }
    }
}

TEST_F(TextRoundTrip, AFailedWriteOrReplaceKeepsTheOldFile)
{
    FillSheet();
    qvtest::WriteFile(Path("old.csv"), "the old file");
    for (const UINT call : {QV_FAULT_WRITEFILE, QV_FAULT_MOVEFILEEX}) {
        QvFailFileCall(call, 1);
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
        EXPECT_FALSE(ExportTextFile(At("old.csv")));
        QvFailFileCall(call, 0);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the failure was shown";
        EXPECT_EQ(qvtest::ReadFile(Path("old.csv")), "the old file");
        const std::string listing = RunProgram({"ls", "-A", folder_});
        EXPECT_EQ(listing, ".keep\nold.csv\n") << "no temporary file stays";
    }
}

TEST_F(TextFile, FilesOfOtherProgramsImportAsTheirListingSays)
{
    std::ifstream listingFile(QV_TEST_DATA_DIR "/peers/people.listing", std::ios::binary);
    Sheet listing;
    for (std::string line; std::getline(listingFile, line);) {
        listing.emplace_back();
        std::string cell;
        std::istringstream cells(line + "\t");
        while (std::getline(cells, cell, '\t')) {
            for (size_t at; (at = cell.find("\\n")) != std::string::npos;) cell.replace(at, 2, "\n");
            listing.back().push_back(qvtest::Wide(cell));
        }
    }
    struct Peer {
        const char* file;
        WCHAR separator;
    } peers[] = {
        {"people_python.csv", u','},        {"people_python_semicolon.csv", u';'},
        {"people_r_write_csv.csv", u','},   {"people_r_fwrite.csv", u','},
        {"people_office_utf8.csv", u','},   {"people_office_utf16.csv", u','},
        {"people_office_cp1252.csv", u','},
    };
    for (const Peer& peer : peers) {
        FreeWorksheetStore();
        InitWorksheetStore();
        Type().separator = peer.separator;
        ChooseAll();
        const std::u16string path = qvtest::Wide(std::string(QV_TEST_DATA_DIR "/peers/") + peer.file);
        ASSERT_TRUE(ImportTextFile(WideView(std::u16string_view(path)))) << peer.file;
        EXPECT_EQ(Cells(), listing) << peer.file;
        EXPECT_DOUBLE_EQ(Value(2, 3), -3.5) << peer.file;
    }
}

// The CSV of 16,384 columns (a heading line and a line of numbers, about
// 220 KB): Select all takes every column, the import takes the whole file,
// and the sheet costs the slots of its two rows, well under 20 MB.
TEST_F(TextFile, AFileOfEveryColumnImportsInBoundedMemory)
{
    // As ClearWorksheet empties it in the program, whose hooks these tests
    // stand in for: the new headings go into an empty list.
    ClearVariablesOrFilters(kVariablesList);
    std::string csv;
    for (int32_t c = 1; c <= kSheetColumns; ++c) csv += "V" + std::to_string(c) + (c < kSheetColumns ? "," : "\r\n");
    for (int32_t c = 1; c <= kSheetColumns; ++c) csv += std::to_string(c) + ".5" + (c < kSheetColumns ? "," : "\r\n");
    ASSERT_TRUE(Import(csv, "wide.csv"));
    EXPECT_EQ(LastUsedColumn, kSheetColumns - 1);
    EXPECT_EQ(LastUsedRow, 1);
    EXPECT_EQ(Entered(kSheetColumns - 1, 0), u"V16384");
    EXPECT_DOUBLE_EQ(Value(kSheetColumns - 1, 1), 16384.5);
    EXPECT_LT(WorksheetSlotBytes(), uint64_t{16} << 20);
    ClearVariablesOrFilters(kVariablesList);
}

} // namespace
