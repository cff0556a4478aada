// The document file: a document saved and opened again is the same sheet;
// a save that fails at any write leaves the previous file byte for byte;
// files of a newer format, cut files and files without the start word
// leave the open document alone or say what they are; a merge below the
// used rows, and a damaged merge taken back; a file's script blocks do not
// run until trusted.
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/document/document_streams.h"
#include "app/base/fonts.h"
#include "app/document/recovery_file.h"
#include "app/document/recovery_dialog.h"
#include "app/base/program_folders.h"
#include "app/document/document_windows.h"
#include "app/formula/formula_code.h"
#include "app/worksheet/clipboard_formats.h"
#include "app/worksheet/matching_settings.h"
#include "app/worksheet/worksheet_page_setup.h"
#include "common/english_bundle.h"
#include "common/fault_loop.h"
#include "app/base/ui_strings.h"
#include "doubles/seam_doubles.h"
#include "lang/base_ids.h"
#include "lang/document_ids.h"
#include "platform/common_controls.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "app/formula/function_library.h"
#include "app/worksheet/data_window.h"
#include "app/formula/script_calls.h"
#include "platform/dialog.h"
#include "platform/testing.h"
#include "support/compound_storage.h"
#include "tests/app/document/document_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace document_test {
namespace {

// Saves, opens, merges and recovers documents in a temporary folder and compares cells, settings
// and file bytes afterwards. Input is either a file the program saved or a plain stream put
// together record by record, which allows old formats, cuts and values out of range. Failures come
// from faults armed before a call and turned off after it, and message boxes are answered from a
// queue that must be filled before the call that shows them. The document's name, settings, trust
// and held file are global, so tests close the file before reading its bytes and put changed
// globals back.
int g_scriptRuns = 0;

// Answers 5 for whatever script it is given, so =SCRIPT{y = 5}+1 shows 6. What the tests look at
// is the count, which stays 0 as long as an untrusted script is left alone.
bool CountScriptRun(WideView, int32_t, UserFunctionValue& result)
{
    ++g_scriptRuns;
    result.kind = kVmNumber;
    result.number = 5;
    return true;
}

// Gives an empty string for a file that can't be opened, so a comparison of two missing files
// would pass; a test that relies on the bytes should check first that they are not empty.
std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A main stream record by record, for plain files written by hand.
struct Stream {
    std::string bytes;
    // A stream begins with its start word from the outset. A test that wants other words before it
    // puts them in front of the finished bytes.
    Stream() { Word(kDocumentStartWord); }
    // Appends the two bytes in memory order, which is low byte first on a little-endian machine.
    void Word(uint16_t w) { bytes.append(reinterpret_cast<const char*>(&w), 2); }
    // Writes the data length, then the tag, then the data, and returns the stream for chaining. An
    // end record, tag 999 without data, is thus the four bytes 00 00 E7 03. The length has 16
    // bits, so the data must stay below 65536 bytes.
    Stream& Record(uint16_t tag, const std::string& data)
    {
        Word(static_cast<uint16_t>(data.size()));
        Word(tag);
        bytes += data;
        return *this;
    }
    // The type decides how wide the field is in the file, so callers name it: Of<uint16_t>(1)
    // gives two bytes, Of<uint32_t>(1) four.
    template <typename T> static std::string Of(T v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }
    // A number cell in the worksheet's own code, as the store makes it.
    Stream& Number(uint32_t row, uint16_t column, double value)
    {
        // A cell far to the right is borrowed to have the number encoded; whatever stood there is
        // lost.
        constexpr int32_t kScratchColumn = 16000;
        SetCellNumber(kScratchColumn, 0, value, -1);
        CellRecord cell{};
        ReadCellRecord(kScratchColumn, 0, cell, false);
        ClearCell(kScratchColumn, 0);
        // The used extent is worked out anew after the borrowed cell is cleared, or the sheet
        // would seem to reach column 16000.
        UpdateUsedExtent();
        const std::string code(reinterpret_cast<const char*>(cell.code), cell.codeLength);
        // Row in four bytes, column in two, code length in two, then the code. The arguments are
        // row first, unlike the fixture's Number, which takes the column first.
        return Record(906, Of(row) + Of(column) + Of(static_cast<uint16_t>(code.size())) + code);
    }
};

// Gives each test a folder of its own process, counted and trusted scripts, an unnamed document
// and a freshly started file module.
class DocumentFile : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        RegisterFormulaFunctions();
        ScriptVariableServices services{};
        services.RunScriptText = CountScriptRun;
        SetScriptVariableServices(services);
        SetDocumentScriptsTrusted(true);
        g_scriptRuns = 0;
        // The process id in the name keeps test programs that run side by side out of each other's
        // files.
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorvel_document_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        DocumentFileName().terminate(0);
        InitDocumentFileModule();
    }
    void TearDown() override
    {
        // The held file is let go before its folder is removed. The faults are turned off next,
        // since one left armed by a failed test would strike in the following one.
        CloseDocumentFile();
        FailDocumentRecordWrite(0);
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        SetScriptVariableServices({});
        SetDocumentScriptsTrusted(true);
        std::filesystem::remove_all(folder_);
        DocumentTest::TearDown();
    }
    // Widens the path unit by unit for the application's calls, which holds for ASCII names; File
    // gives the same place to the standard library.
    std::u16string Path(const std::string& name) const
    {
        const std::string s = (folder_ / name).string();
        return std::u16string(s.begin(), s.end());
    }
    std::filesystem::path File(const std::string& name) const { return folder_ / name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // The stream is a temporary, so the file is flushed and closed when the statement ends and
        // can be opened at once.
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    // Queues n presses of OK. Answers that are not used stay pending, so a test either checks that
    // none is left, which proves the box came, or clears them.
    static void AnswerMessages(int n)
    {
        for (int i = 0; i < n; ++i) {
            QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
            QvAnswerPress(IDOK);
        }
    }
    // Rows 1 to 5 get the weights 61.5 to 65.5 and the groups a and b in turn. Attributes, column
    // settings and column formulas are set too, so that a save has more than cells to carry.
    void FillFixture()
    {
        Text(0, 0, u"weight");
        Text(1, 0, u"group");
        for (int32_t r = 1; r <= 5; ++r) {
            Number(0, r, 60.5 + r);
            Text(1, r, r % 2 ? u"a" : u"b");
        }
        Text(2, 3, u"=A3*2");
        SetCellAttributes(0, 2, 3);
        SetRowAttributes(4, 1);
        SetColumnWidth(0, 14);
        SetColumnDecimals(0, 2);
        SetColumnAlignment(1, kAlignCentre);
        SetColumnType(1, kColumnText);
        SetColumnFillFormula(2, WideView(u"A*2"));
        SetColumnFormula(3, WideView(u"A+1"));
    }
    std::filesystem::path folder_;
};

// The sheet is cleared between saving and opening, so whatever matches afterwards came out of the
// file.
TEST_F(DocumentFile, ASavedDocumentOpensAsTheSameSheet)
{
    FillFixture();
    const Snapshot saved = Snap();
    const std::u16string path = Path("fixture.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(path)));
    EXPECT_FALSE(IsDataModified());
    EXPECT_TRUE(DocumentHasOwnFile);
    // A save leaves the new file open and held by the document; tests that read the file
    // themselves close it first.
    EXPECT_TRUE(IsDocumentFileHeld());
    EXPECT_EQ(std::u16string(DocumentFileName().view()), path);

    ClearWorksheet(true);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_EQ(Snap(), saved);
    EXPECT_EQ(Entered(1, 3), u"a");
    EXPECT_EQ(Shown(2, 3), u"127") << "A3 is 63.5";

    // Saving over the open, held file works and holds it again.
    Number(0, 6, 1.0);
    ASSERT_TRUE(SaveDocument(false, false, WideView(path)));
    ClearWorksheet(true);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_EQ(Entered(0, 6), u"1");
}

// The data window's split travels with the document: a new document is
// unsplit at 100, an opened one brings its own split back before the
// window shows it.
TEST_F(DocumentFile, TheSplitOfTheDataWindowSurvivesSavingAndOpening)
{
    FillFixture();
    DocumentSplitPosition = 321;
    DocumentSplitOn = true;
    const std::u16string split = Path("split.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(split)));
    // A second file with other values shows that each file brings its own. It also shows that the
    // position is kept while the split is off.
    DocumentSplitPosition = 140;
    DocumentSplitOn = false;
    const std::u16string unsplit = Path("unsplit.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(unsplit)));

    ClearWorksheet(true);
    // Clearing resets both values, so the 321 found after opening can't be left over from before
    // the save.
    EXPECT_EQ(DocumentSplitPosition, 100);
    EXPECT_FALSE(DocumentSplitOn);
    ASSERT_TRUE(OpenDocumentFile(WideView(split)));
    EXPECT_EQ(DocumentSplitPosition, 321);
    EXPECT_TRUE(DocumentSplitOn);
    ClearWorksheet(true);
    ASSERT_TRUE(OpenDocumentFile(WideView(unsplit)));
    EXPECT_EQ(DocumentSplitPosition, 140);
    EXPECT_FALSE(DocumentSplitOn);
}

// Reads the file with the storage functions directly and not through the document reader, so an
// error that writer and reader share would still show.
TEST_F(DocumentFile, TheFileIsACompoundFileWithItsClassAndStreams)
{
    FillFixture();
    const std::u16string path = Path("streams.qv1");
    // The second argument asks for the file to be replaced rather than reused. A first argument of
    // true, not used here, makes the recovery copy.
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    CloseDocumentFile();
    BYTE isStorage = 0;
    IStorage* storage = OpenStorage(path.c_str(), &isStorage);
    ASSERT_NE(storage, nullptr);
    CLSID id{};
    EXPECT_TRUE(ReadClassStorage(storage, &id));
    EXPECT_EQ(std::memcmp(&id, &DataFileClassId, sizeof id), 0);
    IStream* stream = OpenStream(storage, u"QuorvelData");
    ASSERT_NE(stream, nullptr);
    const DWORD size = FIOLEFileSize(stream);
    std::vector<uint8_t> data(size);
    FIOLESeek(stream, 0, 0);
    ASSERT_EQ(FIOLERead(stream, data.data(), size), size);
    CloseStream(&stream);
    WCHAR application[64] = {}, scratch[264] = {}, comments[2048] = {};
    FILETIME times[3] = {};
    // One scratch buffer serves several fields, each overwriting the last, as only the application
    // name is checked.
    EXPECT_TRUE(ReadSummaryInformationW(storage, application, 64, scratch, 264, scratch, 264, comments, 2048,
                                        scratch, 264, scratch, 264, scratch, 264, &times[0], &times[1],
                                        &times[2]));
    EXPECT_EQ(std::u16string(application), u"Quorvel");
    QvEndStorageSave(&storage, FALSE);
    // The start word 6326, the format version first and the end record last.
    ASSERT_GE(data.size(), 14u);
    // The first 14 bytes a stream needs are the start word (2), the version record (4 + 4) and the
    // end record (4). Each number is put together low byte first, so byte 6 is the low byte of the
    // version.
    EXPECT_EQ(data[0] | data[1] << 8, 6326);
    EXPECT_EQ(data[4] | data[5] << 8, 919);
    EXPECT_EQ(data[6], 5);
    const size_t n = data.size();
    EXPECT_EQ(data[n - 4] | data[n - 3] << 8, 0) << "999 has no data";
    EXPECT_EQ(data[n - 2] | data[n - 1] << 8, 999);
}

// Faults are placed at chosen points of the save: first in the record writer, then in the write,
// flush and rename calls of the platform.
TEST_F(DocumentFile, AFailedSaveLeavesThePreviousFileByteForByte)
{
    FillFixture();
    const std::u16string path = Path("kept.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(path)));
    CloseDocumentFile();
    // Taken after the file is released and checked not to be empty, as the later comparisons rest
    // on it.
    const std::string before = Bytes(File("kept.qv1"));
    ASSERT_FALSE(before.empty());
    // 399 more numbers make the save long enough for a fault at record 300 to be reached.
    for (int32_t r = 1; r < 400; ++r) Number(4, r, r * 0.5);
    ASSERT_TRUE(IsDataModified());

    // A record refused by the writer, and a write or flush failed by the
    // platform at a table of points of the save and its commit.
    for (uint32_t nth : {1u, 2u, 7u, 40u, 300u}) {
        SCOPED_TRACE(nth);
        // Arms the writer to refuse the nth record; 0 turns the fault off again.
        FailDocumentRecordWrite(nth);
        AnswerMessages(1);
        EXPECT_FALSE(SaveDocument(false, false, WideView(path)));
        FailDocumentRecordWrite(0);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 22 was shown";
        EXPECT_EQ(Bytes(File("kept.qv1")), before);
        EXPECT_TRUE(IsDataModified());
    }
    for (uint32_t nth : {1u, 2u, 3u, 5u}) {
        SCOPED_TRACE(nth);
        for (UINT call : {UINT{QV_FAULT_WRITEFILE}, UINT{QV_FAULT_FLUSHFILEBUFFERS}, UINT{QV_FAULT_MOVEFILEEX}}) {
            QvFailFileCall(call, nth);
            AnswerMessages(1);
            const bool saved = SaveDocument(false, false, WideView(path));
            // Disarming returns the count still to go, and 0 means that the fault struck. A save
            // may need fewer calls than nth; it then succeeds, which is right only if the fault
            // was still waiting.
            const bool struck = QvFailFileCall(call, 0) == 0;
            // A save that succeeded showed no box, so its answer is still queued and would be
            // taken by the next round.
            QvClearDialogAnswers();
            if (saved) {
                EXPECT_FALSE(struck) << "a save that met its fault reported success";
                continue;
            }
            EXPECT_EQ(Bytes(File("kept.qv1")), before) << call;
            EXPECT_TRUE(IsDataModified());
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename(), "kept.qv1") << "no temporary file stays beside it";
}

// Every write, flush and rename of a save failed in turn (the shared fault
// loop), and a read-only target: the save answers false, tells the user
// why in words of the cause (the file could not be written, with the
// storage layer's reason; a read-only file could not be made), the file on
// disk stays byte for byte, the document keeps its name and its modified
// flag, and no temporary file stays beside it. The run without a fault
// saves.
TEST_F(DocumentFile, EveryFailedCallOfASaveTellsWhyAndLeavesThePreviousFile)
{
    const HMODULE english = qvtest::LoadEnglishBundle();
    ASSERT_NE(english, nullptr);
    HMODULE library = english;
    // The source is given the address of a local variable, so it is set back to null at the end,
    // before the library is freed and the variable goes.
    SetUiStringLibrarySource(&library);
    FillFixture();
    const std::u16string path = Path("kept.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(path)));
    CloseDocumentFile();
    for (int32_t r = 1; r < 40; ++r) Number(4, r, r * 0.5);
    std::string before = Bytes(File("kept.qv1"));
    // Builds the message the user should see from the same string resources: the sentence with the
    // file name, then the paragraph with the reason. A reasonId of 0 takes the reason as given
    // text.
    const auto text = [](uint32_t id, const std::u16string& file, uint32_t reasonId, const std::u16string& reason) {
        WCHAR format[kMessageCapacity] = {};
        WCHAR message[kMessageCapacity] = {};
        LoadUiString(id, WideSpan(format));
        FormatWithText(WideSpan(message), WideView(format), WideView(file));
        WCHAR words[kMessageCapacity] = {};
        if (reasonId != 0) LoadUiString(reasonId, WideSpan(words));
        else CopyString(WideSpan(words), WideView(reason));
        WCHAR paragraph[kMessageCapacity] = {};
        LoadUiString(IDS_REASON_PARAGRAPH, WideSpan(format));
        FormatWithText(WideSpan(paragraph), WideView(format), WideView(words));
        return std::u16string(message) + paragraph;
    };
    for (const qvtest::FaultPoint& point : qvtest::kFileFaults) {
        // The first lambda is one attempt to save with its answer queued anew; the second checks
        // what a failed attempt left behind. The loop moves the fault from call to call and ends
        // with a save that meets none.
        const uint32_t runs = qvtest::FailEachCallInTurn(
            point,
            [&] {
                qvtest::AnswerNextMessageBox();
                return SaveDocument(false, false, WideView(path));
            },
            [&](const qvtest::FaultRun& run) {
                EXPECT_FALSE(run.succeeded);
                EXPECT_EQ(qvtest::TakeShownMessages(),
                          std::vector<std::u16string>{text(IDS_TEXT_NOT_WRITTEN, path, IDS_DISK_FULL, u"")});
                EXPECT_EQ(Bytes(File("kept.qv1")), before);
                EXPECT_TRUE(IsDataModified());
                for (const auto& entry : std::filesystem::directory_iterator(folder_))
                    EXPECT_EQ(entry.path().filename(), "kept.qv1") << "no temporary file stays beside it";
            });
        // Without a single failed run the checks in the second lambda would never have been made,
        // and the test would pass empty.
        EXPECT_GE(runs, 1u) << point.name;
        qvtest::TakeShownMessages();
        EXPECT_FALSE(IsDataModified()) << "the run without a fault saved";
        CloseDocumentFile();
        // The last run did save, so the document is changed again and the bytes to keep are read
        // afresh before the next kind of fault.
        Number(4, 40, 1.0);
        before = Bytes(File("kept.qv1"));
    }
    // A read-only file is not made anew over: the message says so.
    const std::u16string locked = Path("locked.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(locked)));
    CloseDocumentFile();
    Number(4, 41, 2.0);
    const std::string lockedBefore = Bytes(File("locked.qv1"));
    // The content could be written, but the target may not be replaced, so another message with
    // another reason is expected.
    std::filesystem::permissions(File("locked.qv1"), std::filesystem::perms::owner_read);
    qvtest::AnswerNextMessageBox();
    EXPECT_FALSE(SaveDocument(false, false, WideView(locked)));
    EXPECT_EQ(qvtest::TakeShownMessages(),
              std::vector<std::u16string>{text(IDS_FILE_NOT_CREATED, locked, IDS_FILE_READ_ONLY, u"")});
    EXPECT_EQ(Bytes(File("locked.qv1")), lockedBefore);
    std::filesystem::permissions(File("locked.qv1"), std::filesystem::perms::owner_all);
    SetUiStringLibrarySource(nullptr);
    FreeLibrary(english);
}

// A save under a new name fails at its third record. The document must go on as first.qv1, still
// holding that file, and second.qv1 must not appear.
TEST_F(DocumentFile, AFailedSaveKeepsTheDocumentsNameAndHeldFile)
{
    Number(0, 1, 2.0);
    const std::u16string first = Path("first.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(first)));
    Number(0, 2, 3.0);
    FailDocumentRecordWrite(3);
    AnswerMessages(1);
    EXPECT_FALSE(SaveDocument(false, false, WideView(Path("second.qv1"))));
    EXPECT_EQ(std::u16string(DocumentFileName().view()), first);
    EXPECT_TRUE(IsDocumentFileHeld());
    EXPECT_FALSE(std::filesystem::exists(File("second.qv1")));
}

// The same script runs in the document where it was typed and not after that document is opened
// from its file.
TEST_F(DocumentFile, AFileWithAScriptBlockOpensUntrusted)
{
    Text(0, 1, u"=SCRIPT{y = 5}+1");
    EXPECT_EQ(Shown(0, 1), u"6");
    ASSERT_EQ(g_scriptRuns, 1);
    const std::u16string path = Path("script.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(path)));
    // The run before the save is taken off the count, so a later count of 0 speaks for the opened
    // file alone.
    g_scriptRuns = 0;
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_FALSE(DocumentScriptsTrusted());
    EXPECT_EQ(Entered(0, 1), u"=SCRIPT{y = 5}+1");
    // Shown asks for the value, which would run the script if it were trusted; the text shown is
    // of no interest.
    Shown(0, 1);
    EXPECT_EQ(g_scriptRuns, 0) << "the block of a file never runs unasked";
}

// Format 6 is one above the 5 the program writes. The user gets a message and the open sheet stays
// as it is.
TEST_F(DocumentFile, ANewerFormatLeavesTheDocumentUnchanged)
{
    Number(0, 1, 7.0);
    const Snapshot open = Snap();
    Stream s;
    // The cell in the file, row 1 of column 0, would turn the open 7 into 99, so an equal snapshot
    // shows that the refusal came before the cells were touched.
    s.Record(919, Stream::Of<uint32_t>(6)).Number(1, 0, 99.0).Record(999, "");
    Write("newer.qv1", s.bytes);
    AnswerMessages(1);
    EXPECT_FALSE(OpenDocumentFile(WideView(Path("newer.qv1"))));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(Snap(), open);
}

// The reader looks for the start word and does not expect it at the first byte.
TEST_F(DocumentFile, PlainFilesAreFoundByTheirStartWord)
{
    Stream s;
    s.Record(919, Stream::Of<uint32_t>(5)).Number(1, 0, 4.5).Number(2, 1, 8.0).Record(999, "");
    // Words in front of the start word are skipped.
    Write("preamble.qv1", std::string("\x01\x00\x02\x00", 4) + s.bytes);
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("preamble.qv1"))));
    EXPECT_EQ(Entered(0, 1), u"4.5");
    EXPECT_EQ(Entered(1, 2), u"8");

    // Three words with no start word among them: the file is refused with a message before the
    // open document is cleared.
    Write("nothing.qv1", std::string("\x01\x00\x02\x00\x03\x00", 6));
    AnswerMessages(1);
    EXPECT_FALSE(OpenDocumentFile(WideView(Path("nothing.qv1"))));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 12";
    EXPECT_EQ(Entered(0, 1), u"4.5") << "the open document stays";
}

// Unlike a file that is refused at once, a cut one is noticed while it is being read. The document
// then has no name and no file and counts as modified.
TEST_F(DocumentFile, ACutFileIsDamagedAndHasNoFileOfItsOwn)
{
    Stream s;
    s.Record(919, Stream::Of<uint32_t>(5)).Number(1, 0, 4.5).Number(2, 0, 5.5).Record(999, "");
    // Start word and version record take 10 bytes, and a number cell takes 23: 4 of header, 8 of
    // row, column and length, 11 of code. So byte 12 is in the first cell's header, 18 in its
    // data, and 33 is where the second cell begins.
    const size_t whole = s.bytes.size();
    // Inside the first cell's header, inside its data, between the cells,
    // and just before the end record.
    CopyString(DocumentFileName(), WideView(std::u16string_view(u"/home/user/before.qv1")));
    for (size_t cut : {size_t{12}, size_t{18}, size_t{33}, whole - 4, whole - 1}) {
        SCOPED_TRACE(cut);
        Write("cut.qv1", s.bytes.substr(0, cut));
        AnswerMessages(1);
        EXPECT_FALSE(OpenDocumentFile(WideView(Path("cut.qv1"))));
        QvClearDialogAnswers();
        EXPECT_FALSE(DocumentHasOwnFile);
        EXPECT_FALSE(IsDocumentFileHeld());
        EXPECT_TRUE(IsDataModified());
        // With the name gone, the /home/user/before.qv1 set above can't be taken for the file of
        // this half-read sheet.
        EXPECT_EQ(DocumentFileName().at(0), 0) << "unnamed";
    }
    // The same bytes uncut open without trouble, so the failures above come from the cuts and not
    // from the stream.
    Write("whole.qv1", s.bytes);
    EXPECT_TRUE(OpenDocumentFile(WideView(Path("whole.qv1"))));
    EXPECT_TRUE(DocumentHasOwnFile);
}

// Row 2000000 and column 20000 lie beyond the sheet. Both cells are dropped under a single
// message, the cell inside is kept, and the opening still counts as a success.
TEST_F(DocumentFile, CellsOutsideTheSheetAreDroppedWithMessage36)
{
    Stream s;
    s.Record(919, Stream::Of<uint32_t>(5)).Number(2000000, 0, 1.0).Number(1, 20000, 1.0).Number(1, 0, 2.0);
    s.Record(999, "");
    Write("outside.qv1", s.bytes);
    AnswerMessages(1);
    EXPECT_TRUE(OpenDocumentFile(WideView(Path("outside.qv1"))));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(Entered(0, 1), u"2");
}

// The longest code a cell of each kind holds: the document file, a merge
// and the clipboard's cell carry the largest of them, no fewer bytes.
TEST_F(DocumentFile, TheCarriersOfCellsTakeTheLargestCellOfEveryKind)
{
    struct Kind {
        const char* What;
        uint32_t Largest;
    };
    const Kind kinds[] = {
        {"a number constant", kNumberConstantLength},
        {"a text constant of the longest text", 2 * kCellTextMax + 4},
        {"a formula as long as the compiler writes one", kFormulaCodeCapacity},
    };
    uint32_t largest = 0;
    for (const Kind& kind : kinds) {
        // No kind of cell may need more room than the shared bound, or a file, a merge or the
        // clipboard would cut it.
        EXPECT_LE(kind.Largest, kCellStoredCodeMax) << kind.What;
        largest = std::max(largest, kind.Largest);
    }
    // The bound must also be reached, not just kept to. The longest text gives it: 2 * 263 + 4 =
    // 530 bytes.
    EXPECT_EQ(largest, kCellStoredCodeMax) << "the bound is the largest cell";
    EXPECT_EQ(largest, 530u);
    EXPECT_EQ(kCellClipboardCodeBytes, size_t{kCellStoredCodeMax});
}

// Texts of 262 and 263 characters (a longer one is cut to 263 on entry, as
// every import leaves it), a heading of 263 and a formula of the compiler's
// full length come back from the file and from a merge, without a message.
TEST_F(DocumentFile, TheLongestCellOfEveryKindSurvivesSaveOpenAndMerge)
{
    const std::u16string text262(262, u'a');
    const std::u16string text263 = std::u16string(262, u'b') + u"\u00FC";
    // Two reals and a text literal: 5 + 2 * 251 + 2 * 11 bytes of code.
    const std::u16string formula = u"=1.5+1.5+\"" + std::u16string(251, u'x') + u"\"";
    // The heading is as long as a text cell can be, as it turns into an ordinary cell in the merge
    // below.
    Text(0, 0, std::u16string(263, u'H'));
    Text(0, 1, text262);
    Text(0, 2, text263);
    // Three characters too many are cut on entry, so this cell ends up equal to the one above it.
    Text(0, 3, text263 + u"cut");
    // The sum is not exactly 0.3 as a double, so a number stored by way of a short decimal text
    // would come back changed.
    Number(1, 1, 0.1 + 0.2);
    Text(1, 2, formula);
    // The three cells with 263 characters; their code must fill the bound to the last byte.
    const std::vector<std::pair<int32_t, int32_t>> longest = {{0, 0}, {0, 2}, {0, 3}};
    for (const auto& [c, r] : longest) {
        CellRecord cell{};
        ASSERT_TRUE(ReadCellRecord(c, r, cell, false));
        EXPECT_EQ(cell.codeLength, kCellStoredCodeMax) << c << "," << r;
    }
    CellRecord code{};
    ASSERT_TRUE(ReadCellRecord(1, 2, code, false));
    EXPECT_EQ(code.codeLength, kFormulaCodeCapacity);
    const Snapshot saved = Snap();

    const std::u16string path = Path("longest.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(path)));
    ClearWorksheet(true);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    UINT failed[4] = {};
    // No answer was queued, so a message box would be counted here as a failed dialog.
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "no message on opening";
    EXPECT_EQ(Snap(), saved);
    EXPECT_EQ(Entered(0, 1), text262);
    EXPECT_EQ(Entered(0, 2), text263);
    EXPECT_EQ(Entered(0, 3), text263);
    EXPECT_EQ(Entered(1, 2), formula);
    CloseDocumentFile();

    // A merge of the same file below a used row lands every cell too.
    ClearWorksheet(true);
    // Row 1 is the last used row, so the merge starts at row 3 with one empty row between. A cell
    // of file row r lands in row r + 3, which puts the formula of row 2 in row 5.
    Number(0, 1, 7);
    ASSERT_TRUE(MergeDocumentFile(2, WideView(path)));
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "no message on merging";
    EXPECT_EQ(Entered(0, 3), std::u16string(263, u'H')) << "the merged heading is a cell of row 3";
    EXPECT_EQ(Entered(0, 4), text262);
    EXPECT_EQ(Entered(0, 5), text263);
    EXPECT_EQ(Entered(0, 6), text263);
    EXPECT_EQ(Entered(1, 5), formula);
}

// Mode 2 puts the file below the used rows: with row 10 the last one, file row 0 lands in row 12.
// The whole merge is one undo step.
TEST_F(DocumentFile, AMergeBelowTheUsedRowsAndADamagedMergeTakenBack)
{
    for (int32_t r = 0; r <= 10; ++r) Number(0, r, r);
    const Snapshot before = Snap();
    Stream s;
    s.Record(919, Stream::Of<uint32_t>(5)).Number(0, 0, 100.0).Number(1, 0, 101.0);
    // Column settings of the merged file are not applied.
    s.Record(24, Stream::Of<uint16_t>(33)).Record(999, "");
    Write("merge.qv1", s.bytes);
    ASSERT_TRUE(MergeDocumentFile(2, WideView(Path("merge.qv1"))));
    EXPECT_EQ(Entered(0, 12), u"100");
    EXPECT_EQ(Entered(0, 13), u"101");
    EXPECT_NE(StoreDefaultColumnWidth, 33);
    UndoLastStep();
    EXPECT_EQ(Snap(), before);

    // The first cell's record runs from byte 10 to 33, so a cut at 30 falls into its code. The
    // merge has begun by then and must be undone.
    Write("damaged.qv1", s.bytes.substr(0, 30));
    // Each of the three merge modes has to bring the sheet back to the same snapshot, so a round
    // also starts from an unchanged sheet.
    for (int32_t mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        AnswerMessages(1);
        EXPECT_FALSE(MergeDocumentFile(mode, WideView(Path("damaged.qv1"))));
        QvClearDialogAnswers();
        EXPECT_EQ(Snap(), before);
    }
}


// WriteDocumentFile stores the state of the session with the cells, so that the program can go on
// where it stopped.
TEST_F(DocumentFile, TheRestartCopyCarriesTheNameWindowAndModifiedState)
{
    Number(0, 1, 3.0);
    CopyString(DocumentFileName(), WideView(std::u16string_view(u"/home/user/trial.qv1")));
    DocumentDataWindowOpen = true;
    ASSERT_TRUE(IsDataModified());
    const std::u16string path = Path("restart.qv1");
    ASSERT_TRUE(WriteDocumentFile(WideView(path)));
    // The name is emptied first, so the one found after opening was read from the file.
    DocumentFileName().terminate(0);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    // The document takes the name recorded in the copy and not the path of the copy itself.
    EXPECT_EQ(std::u16string(DocumentFileName().view()), u"/home/user/trial.qv1");
    EXPECT_TRUE(RestoredDataWindowOpen());
    EXPECT_TRUE(RestoredDocumentModified());
    EXPECT_EQ(Entered(0, 1), u"3");
    DocumentDataWindowOpen = false;
}

// What the probe below answers about a copy: 1 for owned, -1 for no answer, 0 for nobody's.
int32_t g_ownerAnswer = 0;
// The window number the probe was last asked about, to compare with the one stored in the file.
uint64_t g_askedWindow = 0;
// Notes which window it is asked about and gives the answer set beforehand, so no second running
// instance is needed.
int32_t AnswerOwner(uint64_t window, WideView)
{
    g_askedWindow = window;
    return g_ownerAnswer;
}

// A copy that still belongs to a running instance must not be offered, so doubt counts as owned:
// only a clear 0 makes it free.
TEST_F(DocumentFile, ARecoveryCopyIsFreeOnlyWhenNoRunningInstanceOwnsIt)
{
    Number(0, 1, 3.0);
    CopyString(DocumentFileName(), WideView(std::u16string_view(u"/home/user/trial.qv1")));
    // Any number will do, as the window is never used: it is written into the copy and has to come
    // back to the probe as 0x1234.
    SetDocumentOwnerWindow(reinterpret_cast<HWND>(uintptr_t{0x1234}));
    const std::u16string path = Path("copy.qv1");
    ASSERT_TRUE(WriteDocumentFile(WideView(path)));
    const Snapshot open = Snap();
    WCHAR name[kPathCapacity + 1] = {};
    double date = 0.0;
    // Without anyone to ask, or without an answer, the copy is owned.
    SetRecoveryOwnerProbe(nullptr);
    EXPECT_FALSE(IsRecoveryFileFree(WideView(path), WideSpan(name), date));
    SetRecoveryOwnerProbe(AnswerOwner);
    for (const auto& [answer, free] : {std::pair{1, false}, std::pair{-1, false}, std::pair{0, true}}) {
        g_ownerAnswer = answer;
        EXPECT_EQ(IsRecoveryFileFree(WideView(path), WideSpan(name), date), free) << answer;
    }
    EXPECT_EQ(g_askedWindow, 0x1234u);
    // Name and date are filled in from the file's header, so a list of copies can be shown without
    // opening them.
    EXPECT_EQ(std::u16string(name), u"/home/user/trial.qv1");
    EXPECT_GT(date, 40000.0);
    EXPECT_EQ(Snap(), open) << "a header-only read changes no cell";
    SetRecoveryOwnerProbe(nullptr);
    SetDocumentOwnerWindow(nullptr);
}

TEST_F(DocumentFile, OldFormulaCodeThatCannotBeConvertedIsKeptAsText)
{
    // Format 2: a short cell whose code holds an aggregate reference outside
    // any aggregate, which the relocation refuses.
    Stream s;
    std::string code = std::string("\xCD", 1) + Stream::Of<uint16_t>(16001) + Stream::Of<uint16_t>(16001);
    s.Record(919, Stream::Of<uint32_t>(2));
    // The short cell of format 2 is narrower than the present one: row and column take two bytes
    // each and the code length one.
    s.Record(901, Stream::Of<uint16_t>(1) + Stream::Of<uint16_t>(0) +
                      std::string(1, static_cast<char>(code.size())) + code);
    s.Record(999, "");
    Write("old.qv1", s.bytes);
    // The reader is called one level below OpenDocumentFile, because the number of cells kept as
    // text is returned only here.
    DocumentFileHandle handle{};
    ASSERT_TRUE(OpenDocumentStream(WideView(Path("old.qv1")), handle));
    DocumentHeader header{};
    int32_t kept = 0;
    // A formula that can't be converted does not make the file damaged: the read is complete and
    // the cell is counted in kept.
    EXPECT_EQ(ReadDocumentBody(handle, DocumentReadMode{}, header, &kept), DocumentReadResult::Complete);
    CloseDocumentFileHandle(handle, false);
    EXPECT_EQ(kept, 1);
    EXPECT_FALSE(IsCellEmpty(0, 1));
}


// The two samples must open with their headings and the expected extent, rows up to 6 and columns
// up to 2.
TEST_F(DocumentFile, TheSampleDocumentsOpen)
{
    const std::filesystem::path folder = QV_SAMPLE_FOLDER;
    const std::pair<const char*, std::u16string_view> samples[] = {
        {"Body measurements.qv1", u"Weight"},
        {"Dose response.qv1", u"Dose"},
    };
    for (const auto& [name, firstColumn] : samples) {
        SCOPED_TRACE(name);
        const std::string file = (folder / name).string();
        ASSERT_TRUE(std::filesystem::exists(file));
        ASSERT_TRUE(OpenDocumentFile(WideView(std::u16string_view(std::u16string(file.begin(), file.end())))));
        // The extent is worked out anew before LastUsedRow and LastUsedColumn are read.
        UpdateUsedExtent();
        EXPECT_EQ(Entered(0, 0), firstColumn);
        EXPECT_EQ(LastUsedRow, 6);
        EXPECT_EQ(LastUsedColumn, 2);
        // SetUp trusts the scripts, so this shows that opening a file ends the trust.
        EXPECT_FALSE(DocumentScriptsTrusted());
        CloseDocumentFile();
    }
}


// The sample documents are installed: the name they record of themselves
// (record 930) is their bare file name, no folder of the build tree.
TEST_F(DocumentFile, TheSampleDocumentsNameNoBuildFolder)
{
    const std::filesystem::path folder = QV_SAMPLE_FOLDER;
    for (const char* name : {"Body measurements.qv1", "Dose response.qv1"}) {
        SCOPED_TRACE(name);
        const std::string file = (folder / name).string();
        WCHAR recorded[kPathCapacity + 1] = {};
        double date = 0;
        // The answer is not used: without a probe the copy counts as owned, yet name and date are
        // read all the same.
        IsRecoveryFileFree(WideView(std::u16string_view(std::u16string(file.begin(), file.end()))),
                           WideSpan(recorded), date);
        const std::string bare(name);
        EXPECT_EQ(std::u16string(recorded), std::u16string(bare.begin(), bare.end()));
        EXPECT_GT(date, 0.0) << "the header was read";
    }
}

// A stream module that writes one line and records what it was asked.
struct ProbeStream {
    // The state is static because the handlers are plain static functions without an object. It
    // outlives a test, so the test that uses it sets it first.
    static inline bool failWrite = false;
    static inline int reads = 0;
    static inline bool lastMerge = false;
    static inline int saves = 0;
    static inline std::string readBack;
    // The failure is reported only after the bytes are written, so the save has to drop a stream
    // that is already in the storage.
    static bool Write(IStorage* storage)
    {
        IStream* stream = CreateStream(storage, u"SavedSelections");
        if (!stream) return false;
        const bool ok = FIOLEWrite(stream, "probe", 5) == 5;
        CloseStream(&stream);
        return ok && !failWrite;
    }
    // A file without the stream is no error, as older documents may lack it: the answer is true
    // and readBack is empty. With the stream present, only the exact text is accepted.
    static bool Read(IStorage* storage, bool merge)
    {
        ++reads;
        lastMerge = merge;
        IStream* stream = OpenStream(storage, u"SavedSelections");
        readBack.clear();
        if (!stream) return true;
        // Three bytes more than are written, so that a stream that came back too long would show.
        char text[8] = {};
        readBack.assign(text, FIOLERead(stream, text, sizeof text));
        CloseStream(&stream);
        return readBack == "probe";
    }
    static void Saved() { ++saves; }
};

// Follows a stream through a save, an opening, a failed save and a merge. The saved call must come
// once, after the save that succeeded.
TEST_F(DocumentFile, OtherStreamsAreWrittenReadAndToldOfTheSave)
{
    SetDocumentStreamHandlers(DocumentStream::SavedSelections,
                              {ProbeStream::Write, ProbeStream::Read, ProbeStream::Saved});
    ProbeStream::failWrite = false;
    ProbeStream::reads = ProbeStream::saves = 0;
    FillFixture();
    const std::u16string path = Path("others.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    EXPECT_EQ(ProbeStream::saves, 1);
    ClearWorksheet(true);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_EQ(ProbeStream::reads, 1);
    // An opening and a merge use the same reader, which can tell them apart only by this flag.
    EXPECT_FALSE(ProbeStream::lastMerge);
    EXPECT_EQ(ProbeStream::readBack, "probe");
    CloseDocumentFile();
    const std::string before = Bytes(File("others.qv1"));

    // A stream that fails to be written fails the save: nothing committed,
    // the stream not told it was saved.
    ProbeStream::failWrite = true;
    Number(0, 7, 2.0);
    AnswerMessages(1);
    EXPECT_FALSE(SaveDocument(false, false, WideView(path)));
    QvClearDialogAnswers();
    EXPECT_EQ(Bytes(File("others.qv1")), before);
    // Still 1: the failed save did not tell the stream that it was saved.
    EXPECT_EQ(ProbeStream::saves, 1);
    ProbeStream::failWrite = false;

    // A merge hands the stream to its reader as a merge.
    ASSERT_TRUE(MergeDocumentFile(2, WideView(path)));
    EXPECT_TRUE(ProbeStream::lastMerge);
    // Handlers are registered for the whole program, so they are taken out again for the tests
    // that follow.
    SetDocumentStreamHandlers(DocumentStream::SavedSelections, {});
}

// The data window's placement, the worksheet font (all but its height, which
// stays this screen's), the row height at 100 % and the display option go
// with the document; a row height no font gives is left out.
TEST_F(DocumentFile, TheDataWindowsPlacementFontAndRowHeightComeBackFromTheFile)
{
    SetDefaultDataWindowSettings();
    Number(0, 1, 3.0);
    DataWindowSettings.x = 12;
    // A window may stand partly off the screen, so a negative position must keep its sign.
    DataWindowSettings.y = -3;
    DataWindowSettings.width = 640;
    DataWindowSettings.height = 480;
    DataWindowSettings.maximized = true;
    DataWindowSettings.displayOption = 7;
    FillLogFont(14, DEFAULT_PITCH | FF_ROMAN, true, u"Liberation Serif", 16, DataWindowSettings.font);
    DataWindowSettings.font.lfWeight = FW_BOLD;
    const LONG savedHeight = DataWindowSettings.font.lfHeight;
    DataWin.metrics.rowHeight = 19;
    const std::u16string path = Path("window.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(path)));

    SetDefaultDataWindowSettings();
    const LONG screenHeight = DataWindowSettings.font.lfHeight;
    // If the default height were the saved one, the check below could not tell which of the two
    // was kept.
    ASSERT_NE(screenHeight, savedHeight);
    // Zero is no row height the file holds, so the 19 found later was read from it.
    DataWin.metrics.rowHeight = 0;
    ClearWorksheet(true);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_EQ(DataWindowSettings.x, 12);
    EXPECT_EQ(DataWindowSettings.y, -3);
    EXPECT_EQ(DataWindowSettings.width, 640);
    EXPECT_EQ(DataWindowSettings.height, 480);
    EXPECT_TRUE(DataWindowSettings.maximized);
    EXPECT_EQ(DataWindowSettings.displayOption, 7);
    EXPECT_EQ(std::u16string(DataWindowSettings.font.lfFaceName), u"Liberation Serif");
    EXPECT_EQ(DataWindowSettings.font.lfWeight, FW_BOLD);
    EXPECT_EQ(DataWindowSettings.font.lfItalic, 1);
    EXPECT_EQ(DataWindowSettings.font.lfHeight, screenHeight) << "the height stays this screen's";
    EXPECT_EQ(DataWin.metrics.rowHeight, 19) << "at 100 % the pixels are kept as they are";
    EXPECT_EQ(Entered(0, 1), u"3");

    // A file with nothing but a row height of four thousand million: it opens, and the 19 in use
    // stays.
    Stream s;
    s.Record(919, Stream::Of<uint32_t>(5)).Record(520, Stream::Of<uint32_t>(4000000000u)).Record(999, "");
    Write("tall.qv1", s.bytes);
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("tall.qv1"))));
    EXPECT_EQ(DataWin.metrics.rowHeight, 19);
    SetDefaultDataWindowSettings();
    DataWin.metrics.rowHeight = 0;
}

// The graph objects stream has no writer yet: it is put into a file by
// hand, as the graph module will write it, and read back the same way.
void PutStream(const std::u16string& path, const char16_t* name, const std::string& bytes)
{
    BYTE isStorage = 0;
    IStorage* storage = OpenStorage(path.c_str(), &isStorage);
    ASSERT_NE(storage, nullptr);
    IStream* stream = CreateStream(storage, name);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(FIOLEWrite(stream, bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size());
    CloseStream(&stream);
    // Closing the storage this way keeps the new stream; the reading helpers end it with
    // QvEndStorageSave and FALSE instead.
    ASSERT_TRUE(CloseStorage(&storage));
}

// The stream's bytes, or "(none)" when the file lacks it.
std::string StreamOf(const std::u16string& path, const char16_t* name)
{
    BYTE isStorage = 0;
    IStorage* storage = OpenStorage(path.c_str(), &isStorage);
    // Differs from "(none)", so a failed comparison tells a file that did not open from one
    // without the stream.
    if (!storage) return "(no storage)";
    IStream* stream = OpenStream(storage, name);
    std::string bytes = "(none)";
    if (stream) {
        // The string is sized first, since the read goes straight into its buffer.
        bytes.assign(FIOLEFileSize(stream), '\0');
        FIOLERead(stream, bytes.data(), static_cast<DWORD>(bytes.size()));
        CloseStream(&stream);
    }
    QvEndStorageSave(&storage, FALSE);
    return bytes;
}

// Starts each test with an open document whose file holds a stream the program has no writer for.
// The file is saved and closed, the stream is put in by hand, and the file is opened again so that
// it is held.
class CarriedStream : public DocumentFile
{
protected:
    void SetUp() override
    {
        DocumentFile::SetUp();
        // Over the mini-stream limit, so that it sits in regular sectors.
        for (int i = 0; i < 9000; ++i) objects_ += static_cast<char>(i * 7 % 251);
        FillFixture();
        path_ = Path("graphs.qv1");
        ASSERT_TRUE(SaveDocument(false, true, WideView(path_)));
        CloseDocumentFile();
        PutStream(path_, u"GraphObjects1", objects_);
        ASSERT_TRUE(OpenDocumentFile(WideView(path_)));
        ASSERT_TRUE(IsDocumentFileHeld());
    }
    void TearDown() override
    {
        // The faults go first, as the base class closes files and they could strike there.
        FailCarriedStreams(0);
        QvFailFileCall(QV_FAULT_READFILE, 0);
        DocumentFile::TearDown();
    }
    // 9000 bytes that repeat after 251, a length that does not divide a sector, so sectors lost or
    // swapped would show.
    std::string objects_;
    std::u16string path_;
};

// The program can't write this stream anew, so each save has to copy it from the document's
// present file.
TEST_F(CarriedStream, AStreamWithoutAWriterSurvivesEveryKindOfSave)
{
    // Over the document's own file, reused and replaced, held or released
    // before the save; and into files of other names.
    struct Case {
        const char* what;
        bool replace;
        // The file is closed before the save, so the stream has to be fetched by opening the file
        // again.
        bool released;
        // Null stands for the document's own file.
        const char* target;
    };
    const Case cases[] = {
        {"reused", false, false, nullptr},       {"replaced", true, false, nullptr},
        {"reused, not held", false, true, nullptr}, {"replaced, not held", true, true, nullptr},
        {"saved as, new", true, false, "other.qv1"}, {"saved as, not held", false, true, "third.qv1"},
    };
    int32_t row = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string target = c.target ? Path(c.target) : path_;
        // A new number in a new row for each case, 11 in the first, so an old file that was simply
        // left in place would not pass.
        ++row;
        Number(0, row, row);
        if (c.released) CloseDocumentFile();
        ASSERT_TRUE(SaveDocument(false, c.replace, WideView(target)));
        CloseDocumentFile();
        EXPECT_EQ(StreamOf(target, u"GraphObjects1"), objects_);
        ClearWorksheet(true);
        // The document belongs to the target from here on, so the last case carries the stream
        // from other.qv1 into third.qv1.
        ASSERT_TRUE(OpenDocumentFile(WideView(target)));
        const std::string shown = std::to_string(row);
        EXPECT_EQ(Entered(0, row), std::u16string(shown.begin(), shown.end())) << "the cells are the new ones";
    }
    // The recovery copy and the restart copy take it along as well.
    ++row;
    Number(0, row, row);
    // With the name emptied the save has to choose one, and the check after it shows that it did.
    RecoveryFileName[0] = 0;
    ASSERT_TRUE(SaveDocument(true, false, WideView()));
    ASSERT_NE(RecoveryFileName[0], 0);
    EXPECT_EQ(StreamOf(RecoveryFileName, u"GraphObjects1"), objects_);
    // The recovery copy does not lie in the test's own folder, so TearDown would not remove it.
    DeleteRecoveryFile();
    const std::u16string restart = Path("restart.qv1");
    ASSERT_TRUE(WriteDocumentFile(WideView(restart)));
    EXPECT_EQ(StreamOf(restart, u"GraphObjects1"), objects_);
}

// The stream to carry comes from the document's own file and not from the file that is written
// over.
TEST_F(CarriedStream, AReusedFileOfAnotherDocumentKeepsNoStreamOfItsOwn)
{
    const std::u16string foreign = Path("foreign.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(foreign)));
    CloseDocumentFile();
    PutStream(foreign, u"GraphObjects1", "objects of another document");
    // A new document, without a file of its own, saved over it.
    ClearWorksheet(true);
    // Without a file of its own the document has nothing to carry, so the stream found in the
    // target must disappear.
    DocumentHasOwnFile = false;
    DocumentFileName().terminate(0);
    Number(0, 1, 5.0);
    ASSERT_TRUE(SaveDocument(false, false, WideView(foreign)));
    CloseDocumentFile();
    EXPECT_EQ(StreamOf(foreign, u"GraphObjects1"), "(none)");
}

TEST_F(CarriedStream, AFailedCarryOverFailsTheSaveAndKeepsTheOldFile)
{
    Number(0, 20, 1.0);
    for (const bool replace : {true, false}) {
        // Taking the stream from the held file, and writing it into the new one.
        for (int32_t point : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "replace " << replace << ", point " << point);
            CloseDocumentFile();
            const std::string before = Bytes(File("graphs.qv1"));
            // The bytes can be read while the file is released; it is then held again, because the
            // carry-over is to start from a held file.
            HoldDocumentFile(WideView(path_));
            FailCarriedStreams(point);
            AnswerMessages(1);
            // Without replace the save goes to another name, which must not exist after the
            // failure.
            const std::u16string target = replace ? path_ : Path("elsewhere.qv1");
            EXPECT_FALSE(SaveDocument(false, replace, WideView(target)));
            EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 22";
            FailCarriedStreams(0);
            EXPECT_TRUE(IsDataModified());
            EXPECT_TRUE(IsDocumentFileHeld());
            EXPECT_EQ(std::u16string(DocumentFileName().view()), path_);
            // Released once more, so that the bytes on disk can be compared.
            CloseDocumentFile();
            EXPECT_EQ(Bytes(File("graphs.qv1")), before);
            EXPECT_FALSE(std::filesystem::exists(File("elsewhere.qv1")));
        }
    }
    // A read of the released own file failed by the platform at a table of
    // points: the save either carried the stream or failed, never lost it.
    int32_t row = 30;
    // Not each of these reads need be fatal: a save may succeed or fail, and what counts is the
    // stream afterwards.
    for (UINT nth : {1u, 2u, 3u, 4u, 6u}) {
        SCOPED_TRACE(nth);
        CloseDocumentFile();
        const std::string before = Bytes(File("graphs.qv1"));
        Number(0, ++row, 2.0);
        QvFailFileCall(QV_FAULT_READFILE, nth);
        AnswerMessages(1);
        const bool saved = SaveDocument(false, true, WideView(path_));
        QvFailFileCall(QV_FAULT_READFILE, 0);
        QvClearDialogAnswers();
        CloseDocumentFile();
        // A save that failed must not have touched the file; one that succeeded has new bytes, and
        // only its stream can be compared.
        if (!saved) {
            EXPECT_EQ(Bytes(File("graphs.qv1")), before);
        }
        EXPECT_EQ(StreamOf(path_, u"GraphObjects1"), objects_);
    }
}

// The tags of a main stream in the order written.
std::vector<uint16_t> MainStreamTags(const std::u16string& path)
{
    BYTE isStorage = 0;
    IStorage* storage = OpenStorage(path.c_str(), &isStorage);
    std::vector<uint16_t> tags;
    if (!storage) return tags;
    IStream* stream = OpenStream(storage, u"QuorvelData");
    if (stream) {
        const DWORD size = FIOLEFileSize(stream);
        std::vector<uint8_t> data(size);
        FIOLESeek(stream, 0, 0);
        FIOLERead(stream, data.data(), size);
        CloseStream(&stream);
        // Starts behind the start word and steps over each record by its header and length: the
        // version record at 2 has 4 bytes of data, so the next one is at 10. It stops when no full
        // header is left.
        for (size_t at = 2; at + 4 <= data.size();) {
            const uint16_t length = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
            tags.push_back(static_cast<uint16_t>(data[at + 2] | data[at + 3] << 8));
            at += 4u + length;
        }
    }
    QvEndStorageSave(&storage, FALSE);
    return tags;
}

// Everything of the document beyond its cells that the main stream keeps.
struct DocumentValues {
    bool showFormulaResults;
    int16_t defaultWidth;
    int8_t defaultDecimals;
    PageSetup pageSetup;
    std::u16string importPath;
    std::u16string caseSelection;
    bool hasMatching;
    // The matching settings are flattened into one list for each type, always in the same order,
    // so that two lists can be compared as a whole.
    std::vector<std::u16string> matchingTexts;
    std::vector<double> matchingNumbers;
    std::vector<int32_t> matchingCounts;
    // Compares member by member, so a value added to the struct is compared without further work,
    // provided TakeValues fills it.
    bool operator==(const DocumentValues&) const = default;
};

// Copies the global settings, so the result stays as it was when they are cleared or read again.
DocumentValues TakeValues()
{
    DocumentValues v{ShowFormulaResults,
                     StoreDefaultColumnWidth,
                     StoreDefaultDecimals,
                     WorksheetPageSetup,
                     std::u16string(DocumentImportPath().view()),
                     std::u16string(DocumentCaseSelection().view()),
                     false,
                     {},
                     {},
                     {}};
    // A document may have no matching settings; the lists then stay empty and hasMatching stays
    // false.
    if (const MatchingSettings* m = CaseControlMatchingSettings()) {
        v.hasMatching = true;
        v.matchingTexts = {m->statusVariable, m->caseIdentification, m->filter};
        v.matchingCounts = {m->passes, m->seed, m->statusCoding.valueCount, m->statusCoding.textCount};
        for (const MatchingCriterion& c : m->criteria) {
            v.matchingTexts.push_back(c.variable);
            v.matchingNumbers.push_back(c.tolerance);
            v.matchingCounts.push_back(c.exact);
        }
        // All six slots are taken and not just those in use, so a slot the file leaves out must
        // come back with its initial value.
        for (int i = 0; i < 6; ++i) {
            v.matchingNumbers.push_back(m->statusCoding.values[i]);
            v.matchingCounts.push_back(m->statusCoding.valueCodes[i]);
            v.matchingTexts.push_back(m->statusCoding.texts[i]);
            v.matchingCounts.push_back(m->statusCoding.textCodes[i]);
        }
    }
    return v;
}

// Sets values that differ from those of a new document, saves, checks which records were written,
// resets it all and reads the file back.
TEST_F(DocumentFile, EveryRecordTheWriterMakesReadsBackEqual)
{
    FillFixture();
    Text(3, 8, u"Ωσ €");
    SetCellAttributes(4, 9, 2); // attributes without content
    ShowFormulaResults = false;
    StoreDefaultColumnWidth = 12;
    StoreDefaultDecimals = 3;
    WorksheetPageSetup = PageSetup{11, 12, 13, 14, 0, kPageSetupSpreadsheet};
    CopyString(DocumentImportPath(), WideView(std::u16string_view(u"/data/import/visits.csv")));
    CopyString(DocumentCaseSelection(), WideView(std::u16string_view(u"AGE>30 AND SEX=\"f\"")));
    MatchingSettings* m = ResetCaseControlMatchingSettings();
    ASSERT_NE(m, nullptr);
    CopyString(WideSpan(m->statusVariable), WideView(std::u16string_view(u"STATUS")));
    CopyString(WideSpan(m->caseIdentification), WideView(std::u16string_view(u"ID")));
    CopyString(WideSpan(m->filter), WideView(std::u16string_view(u"AGE<80")));
    m->passes = 250;
    // Negative, to show that the sign survives the record.
    m->seed = -7;
    CopyString(WideSpan(m->criteria[0].variable), WideView(std::u16string_view(u"AGE")));
    m->criteria[0].tolerance = 2.5;
    // The second criterion is left unset between two that are set, so a reader that closed the gap
    // would be noticed.
    m->criteria[2].exact = 1;
    // Two of the six values are in use, against all six texts below, so a partly filled and a full
    // list are both written.
    m->statusCoding.valueCount = 2;
    m->statusCoding.values[0] = 1.0;
    m->statusCoding.valueCodes[0] = 1;
    m->statusCoding.values[1] = 2.0;
    m->statusCoding.textCount = 6;
    for (int i = 0; i < 6; ++i) {
        CopyString(WideSpan(m->statusCoding.texts[i]), WideView(std::u16string_view(i % 2 ? u"control" : u"case")));
        m->statusCoding.textCodes[i] = static_cast<uint8_t>(i % 2 ? 0 : 1);
    }
    DocumentProperties = DocumentSummary{};
    CopyString(WideSpan(DocumentProperties.Title), WideView(std::u16string_view(u"Knee trial")));
    CopyString(WideSpan(DocumentProperties.Subject), WideView(std::u16string_view(u"Visits")));
    CopyString(WideSpan(DocumentProperties.Keywords), WideView(std::u16string_view(u"knee, visit")));
    CopyString(WideSpan(DocumentProperties.Comments), WideView(std::u16string_view(u"Second wave")));
    DocumentProperties.Created = FILETIME{0x12345678, 0x01D9AAAA};
    const Snapshot cells = Snap();
    const DocumentValues values = TakeValues();

    const std::u16string path = Path("every.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    // Copied after the save, because DocumentProperties is emptied before the file is opened
    // again.
    const DocumentSummary summary = DocumentProperties;
    CloseDocumentFile();
    // Every record the writer made is one the reader knows as written.
    const std::vector<uint16_t> tags = MainStreamTags(path);
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags.back(), 999);
    // A set, as a tag such as that of the cells occurs many times and only its presence is asked
    // for.
    std::set<uint16_t> kinds;
    for (uint16_t tag : tags) {
        const DocumentRecordInfo* info = FindDocumentRecord(tag);
        ASSERT_NE(info, nullptr) << tag;
        // A tag the reader merely accepts from older files must not be written any more.
        EXPECT_EQ(info->use, DocumentRecordUse::Written) << tag;
        kinds.insert(tag);
    }
    for (uint16_t tag : {5, 24, 25, 100, 110, 112, 114, 115, 116, 118, 120, 123, 370, 430, 432, 600, 601, 602,
                         603, 604, 605, 606, 609, 612, 615, 620, 621, 630, 631, 640, 650, 655, 660, 665, 671,
                         674, 800, 801, 802, 902, 905, 906, 919, 920, 925, 929, 930})
        EXPECT_TRUE(kinds.count(tag)) << tag << " is written";
    // The values have the tags from 630 on, one for each slot in use: two values give 630 and 631,
    // and 632 would be a third.
    EXPECT_FALSE(kinds.count(632)) << "only the values the coding holds";

    // Everything set back to a new document's, then the file read again.
    ClearWorksheet(true);
    FreeCaseControlMatchingSettings();
    DocumentImportPath().terminate(0);
    DocumentCaseSelection().terminate(0);
    DocumentProperties = DocumentSummary{};
    // Shows that the reset had an effect; otherwise the comparison after opening would pass even
    // if nothing was read.
    ASSERT_NE(TakeValues(), values);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_EQ(Snap(), cells);
    EXPECT_EQ(TakeValues(), values);
    EXPECT_EQ(std::u16string(DocumentProperties.Title), u"Knee trial");
    EXPECT_EQ(std::u16string(DocumentProperties.Comments), u"Second wave");
    EXPECT_EQ(std::u16string(DocumentProperties.Keywords), std::u16string(summary.Keywords));
    EXPECT_EQ(DocumentProperties.Created.dwLowDateTime, 0x12345678u);
    EXPECT_EQ(Entered(3, 8), u"Ωσ €");
    // These settings are global, so they are put back for the tests that follow.
    FreeCaseControlMatchingSettings();
    DocumentImportPath().terminate(0);
    DocumentCaseSelection().terminate(0);
    ShowFormulaResults = true;
}

// The tag of a record tells its slot and the counts come from the file, so both have to be held
// within the six slots before they are used as an index.
TEST_F(DocumentFile, TheMatchingGroupKeepsItsCountsAndIndicesWithinTheSlots)
{
    FreeCaseControlMatchingSettings();
    const auto u32 = [](uint32_t v) { return Stream::Of(v); };
    const auto f64 = [](double v) { return Stream::Of(v); };
    // "case" in UTF-16, low byte first, with its terminating null: ten bytes.
    const std::string text("c\0a\0s\0e\0\0\0", 10);
    Stream s;
    s.Record(919, u32(5));
    // Records of the group before its opening record are not taken.
    s.Record(604, u32(33));
    // Record 600 opens the group, so the 40 that follows it is taken and the 33 in front of it is
    // not.
    s.Record(600, u32(1)).Record(604, u32(40));
    // Far more than six, and the largest number 32 bits hold; both counts must come out as 6.
    s.Record(620, u32(200)).Record(621, u32(0xFFFFFFFF));
    s.Record(610, text).Record(611, text);           // entries 5 and 6: no field
    s.Record(616, f64(1.0)).Record(676, std::string(1, '\1'));
    s.Record(635, f64(9.5)).Record(636, f64(8.0));   // value 5 is the last slot
    // 655 is the sixth text slot, the last one; 659 and 669 lie beyond the slots and must leave no
    // trace.
    s.Record(655, text).Record(659, text).Record(669, std::string(1, '\1'));
    s.Record(999, "");
    Write("matching.qv1", s.bytes);
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("matching.qv1"))));
    const MatchingSettings* m = CaseControlMatchingSettings();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->passes, 40);
    EXPECT_EQ(m->statusCoding.valueCount, 6);
    EXPECT_EQ(m->statusCoding.textCount, 6);
    EXPECT_EQ(m->statusCoding.values[5], 9.5);
    EXPECT_EQ(std::u16string(m->statusCoding.texts[5]), u"case");
    // The records for criteria that do not exist must not have spilled into those that do.
    for (const MatchingCriterion& c : m->criteria) {
        EXPECT_EQ(c.tolerance, std::numeric_limits<double>::max()) << "unset";
        EXPECT_EQ(c.variable[0], 0);
    }
    // A document without settings writes no group.
    FreeCaseControlMatchingSettings();
    ASSERT_TRUE(SaveDocument(false, true, WideView(Path("none.qv1"))));
    CloseDocumentFile();
    for (uint16_t tag : MainStreamTags(Path("none.qv1"))) EXPECT_FALSE(tag >= 600 && tag <= 676) << tag;
}

// One text in the bytes of its code page, and the same text in Unicode as it should be read.
struct AnsiRow {
    UINT codePage;
    const char* bytes;
    std::u16string_view text;
};

TEST_F(DocumentFile, OldColumnRecordsSetTheColumnTheyName)
{
    Stream s;
    // Format 3, older than the current 5, in which column settings came in these records.
    s.Record(919, Stream::Of<uint32_t>(3));
    // Column 1: width 14, 2 decimals, flags 1 (a text column), centred.
    s.Record(28, Stream::Of<uint16_t>(1) + Stream::Of<uint16_t>(14) + std::string("\x02\x01\x02", 3));
    // Laid out like record 28, but the middle byte is not taken as flags: column 4 gets width 9
    // and alignment 1 and does not become a text column.
    s.Record(26, Stream::Of<uint16_t>(4) + Stream::Of<uint16_t>(9) + std::string("\x03\x05\x01", 3));
    // The column in two bytes, then the formula as eight-bit text with its terminating null.
    s.Record(29, Stream::Of<uint16_t>(3) + std::string("A+1\0", 4));
    // A column beyond the sheet is dropped with message 36.
    s.Record(26, Stream::Of<uint16_t>(20000) + Stream::Of<uint16_t>(9) + std::string("\x03\x05\x01", 3));
    s.Record(999, "");
    Write("columns.qv1", s.bytes);
    // One answer for the one column that is dropped; the other records of the file are still
    // applied.
    AnswerMessages(1);
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("columns.qv1"))));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(GetColumnWidth(1), 14);
    EXPECT_EQ(GetColumnDecimals(1), 2);
    EXPECT_EQ(GetColumnType(1), kColumnText);
    EXPECT_EQ(GetColumnAlignment(1), 2);
    EXPECT_EQ(GetColumnWidth(4), 9);
    EXPECT_EQ(GetColumnAlignment(4), 1);
    EXPECT_NE(GetColumnType(4), kColumnText) << "26 carries no flags";
    EXPECT_TRUE(HasColumnFormula(3));
}

// The same byte means another letter in each code page, so the texts can only come out right if
// the page in force is used.
TEST_F(DocumentFile, OldEightBitTextsAreReadInTheWritersCodePage)
{
    const AnsiRow rows[] = {
        {1252, "Caf\xE9 \x80 \x9C", u"Café € œ"},
        {1251, "\xC0\xE1\xE2", u"Абв"},
        {1253, "\xD9\xF3", u"Ωσ"},
    };
    for (const AnsiRow& row : rows) {
        SCOPED_TRACE(row.codePage);
        ASSERT_TRUE(QvSetAnsiCodePage(row.codePage));
        const std::string text = std::string(row.bytes) + std::string(1, '\0');
        Stream s;
        s.Record(919, Stream::Of<uint32_t>(5));
        // One text goes through several records at once, the column formula among them, as each
        // could convert it in its own way.
        s.Record(300, text).Record(380, text).Record(382, text).Record(412, text).Record(413, text);
        s.Record(420, text).Record(27, Stream::Of<uint16_t>(2) + text).Record(999, "");
        Write("old.qv1", s.bytes);
        // Emptied in each round, so a text left by the round before can't pass for one that was
        // read.
        DocumentProperties = DocumentSummary{};
        ASSERT_TRUE(OpenDocumentFile(WideView(Path("old.qv1"))));
        EXPECT_EQ(std::u16string(DocumentProperties.Author), row.text);
        EXPECT_EQ(std::u16string(DocumentProperties.Title), row.text);
        EXPECT_EQ(std::u16string(DocumentProperties.Comments), row.text);
        EXPECT_EQ(std::u16string(DocumentImportPath().view()), row.text);
        EXPECT_EQ(std::u16string(DocumentCaseSelection().view()), row.text);
        WCHAR fill[kNameCapacity] = {};
        GetColumnFillFormula(2, WideSpan(fill));
        EXPECT_EQ(std::u16string(fill), row.text);
        CloseDocumentFile();
    }
    QvSetAnsiCodePage(0);
    // A text longer than its field is cut to the field, not lost.
    Stream s;
    // 400 characters without a terminating null, so the reader has to stop at the record's length
    // as well as at the field's.
    s.Record(919, Stream::Of<uint32_t>(5)).Record(420, std::string(400, 'x')).Record(999, "");
    Write("long.qv1", s.bytes);
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("long.qv1"))));
    // One place of the field is kept for the terminating null.
    EXPECT_EQ(std::u16string(DocumentCaseSelection().view()), std::u16string(kNameCapacity - 1, u'x'));
    EXPECT_EQ(DocumentProperties.Author[0], 0) << "not the author of the document read before";
    EXPECT_EQ(DocumentImportPath().at(0), 0);
    DocumentImportPath().terminate(0);
    DocumentCaseSelection().terminate(0);
}

// Run inside the open dialog in place of the user's click. The message takes the row number, here
// 0, and changes just the states named in the mask.
void SelectFirstRow(HWND dialog, void*)
{
    LVITEMW it{};
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    it.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(GetDlgItem(dialog, IDC_RECOVERY_LIST), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&it));
}

// Plays the restart after a crash: a copy is written as by an instance that ended, the document is
// cleared, and the startup dialog takes the copy back.
TEST_F(DocumentFile, ACopyTakenBackThroughTheRecoveryDialogStaysUntilANormalClose)
{
    HMODULE english = qvtest::LoadEnglishBundle();
    ASSERT_NE(english, nullptr);
    SetUiStringLibrarySource(&english);
    // The frame's document name is the one the caption and the file share.
    WCHAR name[kPathCapacity + 1] = {};
    WCHAR title[kNameCapacity] = {};
    // The document's name now lives in this local buffer, so it has to be unbound at the end of
    // the test before the buffer goes.
    BindDocumentFileName(WideSpan(name));
    SetDocumentCaptionSource(WideSpan(name), WideSpan(title));
    RecoveryDialogServices services{};
    services.IsRecoveryFileFree = IsRecoveryFileFree;
    SetRecoveryDialogServices(services);
    // Asks the program's own record of owned copies, so the answer changes once this instance has
    // taken the copy over.
    SetRecoveryOwnerProbe([](uint64_t, WideView copy) { return RecoveryCopyOwned(copy); });
    RecoveryFileName[0] = 0;

    // The copy of an instance that ended without a normal close.
    FillFixture();
    CopyString(WideSpan(name), WideView(std::u16string_view(u"/home/user/knees.qv1")));
    WCHAR folder[kPathCapacity + 1] = {};
    GetRecoveryFolder(WideSpan(folder));
    ASSERT_TRUE(CreateFolderPath(WideView(folder)));
    // Written straight into the recovery folder under a name of its own, so this instance does not
    // yet count it as its copy.
    const std::u16string copy = std::u16string(folder) + u"{0E5D2A5C-1B7E-4F0B-9D6A-3C2B1A000001}.qv1";
    ASSERT_TRUE(WriteDocumentFile(WideView(copy)));
    const Snapshot saved = Snap();
    ClearWorksheet(true);
    name[0] = 0;
    ASSERT_TRUE(HasRecoveryFiles());

    // The answers are used up in this order: the dialog opens, its first row is selected, then OK
    // is pressed on that row.
    QvAnswerDialog(IDD_RECOVERY);
    QvAnswerCall(SelectFirstRow, nullptr);
    QvAnswerPress(IDOK);
    EXPECT_EQ(ShowStartupDialog(), 1) << "the copy was taken back";
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(Snap(), saved);
    EXPECT_EQ(std::u16string(name), u"/home/user/knees.qv1");
    EXPECT_TRUE(IsDataModified()) << "its changes are not in the document's own file";
    EXPECT_FALSE(IsDocumentFileHeld());
    // The copy stays on disk as this instance's: a second crash still finds
    // it, and this instance does not offer it to itself.
    EXPECT_TRUE(DiskFileExists(WideView(copy)));
    EXPECT_EQ(std::u16string(RecoveryFileName), copy);
    EXPECT_EQ(RecoveryCopyOwned(WideView(copy)), 1);
    // The copy is still on disk but owned now, so taking it back a second time must not happen.
    // The answer may go unused, which is why the queue is cleared afterwards.
    QvAnswerDialog(IDD_RECOVERY);
    QvAnswerCancel();
    EXPECT_EQ(ShowStartupDialog(), 0);
    QvClearDialogAnswers();

    // A normal close deletes it.
    DeleteRecoveryFile();
    EXPECT_FALSE(DiskFileExists(WideView(copy)));
    EXPECT_FALSE(HasRecoveryFiles());

    // Probe, services and the two buffers are let go before the locals end, and the strings are
    // switched back before their library is freed.
    SetRecoveryOwnerProbe(nullptr);
    SetRecoveryDialogServices({});
    SetDocumentCaptionSource(WideSpan(), WideSpan());
    BindDocumentFileName(WideSpan());
    UseTestStrings();
    FreeLibrary(english);
}

} // namespace
} // namespace document_test
