// The document file: a document saved and opened again is the same sheet;
// a save that fails at any write leaves the previous file byte for byte;
// files of a newer format, cut files and files without the start word
// leave the open document alone or say what they are; a merge below the
// used rows, and a damaged merge taken back; a file's script blocks do not
// run until trusted.
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/document/document_streams.h"
#include "app/document/recovery_file.h"
#include "app/formula/function_library.h"
#include "app/formula/script_calls.h"
#include "platform/dialog.h"
#include "platform/testing.h"
#include "support/compound_storage.h"
#include "tests/app/document/document_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace document_test {
namespace {

int g_scriptRuns = 0;

bool CountScriptRun(WideView, int32_t, UserFunctionValue& result)
{
    ++g_scriptRuns;
    result.kind = kVmNumber;
    result.number = 5;
    return true;
}

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A main stream record by record, for plain files written by hand.
struct Stream {
    std::string bytes;
    Stream() { Word(kDocumentStartWord); }
    void Word(uint16_t w) { bytes.append(reinterpret_cast<const char*>(&w), 2); }
    Stream& Record(uint16_t tag, const std::string& data)
    {
        Word(static_cast<uint16_t>(data.size()));
        Word(tag);
        bytes += data;
        return *this;
    }
    template <typename T> static std::string Of(T v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }
    // A number cell in the worksheet's own code, as the store makes it.
    Stream& Number(uint32_t row, uint16_t column, double value)
    {
        constexpr int32_t kScratchColumn = 16000;
        SetCellNumber(kScratchColumn, 0, value, -1);
        CellRecord cell{};
        ReadCellRecord(kScratchColumn, 0, cell, false);
        ClearCell(kScratchColumn, 0);
        UpdateUsedExtent();
        const std::string code(reinterpret_cast<const char*>(cell.code), cell.codeLength);
        return Record(906, Of(row) + Of(column) + Of(static_cast<uint16_t>(code.size())) + code);
    }
};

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
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorvel_document_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        DocumentFileName().terminate(0);
        InitDocumentFileModule();
    }
    void TearDown() override
    {
        CloseDocumentFile();
        FailDocumentRecordWrite(0);
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        SetScriptVariableServices({});
        SetDocumentScriptsTrusted(true);
        std::filesystem::remove_all(folder_);
        DocumentTest::TearDown();
    }
    std::u16string Path(const std::string& name) const
    {
        const std::string s = (folder_ / name).string();
        return std::u16string(s.begin(), s.end());
    }
    std::filesystem::path File(const std::string& name) const { return folder_ / name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    static void AnswerMessages(int n)
    {
        for (int i = 0; i < n; ++i) {
            QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
            QvAnswerPress(IDOK);
        }
    }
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

TEST_F(DocumentFile, ASavedDocumentOpensAsTheSameSheet)
{
    FillFixture();
    const Snapshot saved = Snap();
    const std::u16string path = Path("fixture.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(path)));
    EXPECT_FALSE(IsDataModified());
    EXPECT_TRUE(DocumentHasOwnFile);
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

TEST_F(DocumentFile, TheFileIsACompoundFileWithItsClassAndStreams)
{
    FillFixture();
    const std::u16string path = Path("streams.qv1");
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
    EXPECT_TRUE(ReadSummaryInformationW(storage, application, 64, scratch, 264, scratch, 264, comments, 2048,
                                        scratch, 264, scratch, 264, scratch, 264, &times[0], &times[1],
                                        &times[2]));
    EXPECT_EQ(std::u16string(application), u"Quorvel");
    QvEndStorageSave(&storage, FALSE);
    // The start word 6326, the format version first and the end record last.
    ASSERT_GE(data.size(), 14u);
    EXPECT_EQ(data[0] | data[1] << 8, 6326);
    EXPECT_EQ(data[4] | data[5] << 8, 919);
    EXPECT_EQ(data[6], 5);
    const size_t n = data.size();
    EXPECT_EQ(data[n - 4] | data[n - 3] << 8, 0) << "999 has no data";
    EXPECT_EQ(data[n - 2] | data[n - 1] << 8, 999);
}

TEST_F(DocumentFile, AFailedSaveLeavesThePreviousFileByteForByte)
{
    FillFixture();
    const std::u16string path = Path("kept.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(path)));
    CloseDocumentFile();
    const std::string before = Bytes(File("kept.qv1"));
    ASSERT_FALSE(before.empty());
    for (int32_t r = 1; r < 400; ++r) Number(4, r, r * 0.5);
    ASSERT_TRUE(IsDataModified());

    // A record refused by the writer, and a write or flush failed by the
    // platform at a table of points of the save and its commit.
    for (uint32_t nth : {1u, 2u, 7u, 40u, 300u}) {
        SCOPED_TRACE(nth);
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
            const bool struck = QvFailFileCall(call, 0) == 0;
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

TEST_F(DocumentFile, AFileWithAScriptBlockOpensUntrusted)
{
    Text(0, 1, u"=SCRIPT{y = 5}+1");
    EXPECT_EQ(Shown(0, 1), u"6");
    ASSERT_EQ(g_scriptRuns, 1);
    const std::u16string path = Path("script.qv1");
    ASSERT_TRUE(SaveDocument(false, false, WideView(path)));
    g_scriptRuns = 0;
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_FALSE(DocumentScriptsTrusted());
    EXPECT_EQ(Entered(0, 1), u"=SCRIPT{y = 5}+1");
    Shown(0, 1);
    EXPECT_EQ(g_scriptRuns, 0) << "the block of a file never runs unasked";
}

TEST_F(DocumentFile, ANewerFormatLeavesTheDocumentUnchanged)
{
    Number(0, 1, 7.0);
    const Snapshot open = Snap();
    Stream s;
    s.Record(919, Stream::Of<uint32_t>(6)).Number(1, 0, 99.0).Record(999, "");
    Write("newer.qv1", s.bytes);
    AnswerMessages(1);
    EXPECT_FALSE(OpenDocumentFile(WideView(Path("newer.qv1"))));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(Snap(), open);
}

TEST_F(DocumentFile, PlainFilesAreFoundByTheirStartWord)
{
    Stream s;
    s.Record(919, Stream::Of<uint32_t>(5)).Number(1, 0, 4.5).Number(2, 1, 8.0).Record(999, "");
    // Words in front of the start word are skipped.
    Write("preamble.qv1", std::string("\x01\x00\x02\x00", 4) + s.bytes);
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("preamble.qv1"))));
    EXPECT_EQ(Entered(0, 1), u"4.5");
    EXPECT_EQ(Entered(1, 2), u"8");

    Write("nothing.qv1", std::string("\x01\x00\x02\x00\x03\x00", 6));
    AnswerMessages(1);
    EXPECT_FALSE(OpenDocumentFile(WideView(Path("nothing.qv1"))));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 12";
    EXPECT_EQ(Entered(0, 1), u"4.5") << "the open document stays";
}

TEST_F(DocumentFile, ACutFileIsDamagedAndHasNoFileOfItsOwn)
{
    Stream s;
    s.Record(919, Stream::Of<uint32_t>(5)).Number(1, 0, 4.5).Number(2, 0, 5.5).Record(999, "");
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
        EXPECT_EQ(DocumentFileName().at(0), 0) << "unnamed";
    }
    Write("whole.qv1", s.bytes);
    EXPECT_TRUE(OpenDocumentFile(WideView(Path("whole.qv1"))));
    EXPECT_TRUE(DocumentHasOwnFile);
}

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

    Write("damaged.qv1", s.bytes.substr(0, 30));
    for (int32_t mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        AnswerMessages(1);
        EXPECT_FALSE(MergeDocumentFile(mode, WideView(Path("damaged.qv1"))));
        QvClearDialogAnswers();
        EXPECT_EQ(Snap(), before);
    }
}


TEST_F(DocumentFile, TheRestartCopyCarriesTheNameWindowAndModifiedState)
{
    Number(0, 1, 3.0);
    CopyString(DocumentFileName(), WideView(std::u16string_view(u"/home/user/trial.qv1")));
    DocumentDataWindowOpen = true;
    ASSERT_TRUE(IsDataModified());
    const std::u16string path = Path("restart.qv1");
    ASSERT_TRUE(WriteDocumentFile(WideView(path)));
    DocumentFileName().terminate(0);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_EQ(std::u16string(DocumentFileName().view()), u"/home/user/trial.qv1");
    EXPECT_TRUE(RestoredDataWindowOpen());
    EXPECT_TRUE(RestoredDocumentModified());
    EXPECT_EQ(Entered(0, 1), u"3");
    DocumentDataWindowOpen = false;
}

int32_t g_ownerAnswer = 0;
uint64_t g_askedWindow = 0;
int32_t AnswerOwner(uint64_t window, WideView)
{
    g_askedWindow = window;
    return g_ownerAnswer;
}

TEST_F(DocumentFile, ARecoveryCopyIsFreeOnlyWhenNoRunningInstanceOwnsIt)
{
    Number(0, 1, 3.0);
    CopyString(DocumentFileName(), WideView(std::u16string_view(u"/home/user/trial.qv1")));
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
    s.Record(901, Stream::Of<uint16_t>(1) + Stream::Of<uint16_t>(0) +
                      std::string(1, static_cast<char>(code.size())) + code);
    s.Record(999, "");
    Write("old.qv1", s.bytes);
    DocumentFileHandle handle{};
    ASSERT_TRUE(OpenDocumentStream(WideView(Path("old.qv1")), handle));
    DocumentHeader header{};
    int32_t kept = 0;
    EXPECT_EQ(ReadDocumentBody(handle, DocumentReadMode{}, header, &kept), DocumentReadResult::Complete);
    CloseDocumentFileHandle(handle, false);
    EXPECT_EQ(kept, 1);
    EXPECT_FALSE(IsCellEmpty(0, 1));
}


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
        UpdateUsedExtent();
        EXPECT_EQ(Entered(0, 0), firstColumn);
        EXPECT_EQ(LastUsedRow, 6);
        EXPECT_EQ(LastUsedColumn, 2);
        EXPECT_FALSE(DocumentScriptsTrusted());
        CloseDocumentFile();
    }
}


// A stream module that writes one line and records what it was asked.
struct ProbeStream {
    static inline bool failWrite = false;
    static inline int reads = 0;
    static inline bool lastMerge = false;
    static inline int saves = 0;
    static inline std::string readBack;
    static bool Write(IStorage* storage)
    {
        IStream* stream = CreateStream(storage, u"SavedSelections");
        if (!stream) return false;
        const bool ok = FIOLEWrite(stream, "probe", 5) == 5;
        CloseStream(&stream);
        return ok && !failWrite;
    }
    static bool Read(IStorage* storage, bool merge)
    {
        ++reads;
        lastMerge = merge;
        IStream* stream = OpenStream(storage, u"SavedSelections");
        readBack.clear();
        if (!stream) return true;
        char text[8] = {};
        readBack.assign(text, FIOLERead(stream, text, sizeof text));
        CloseStream(&stream);
        return readBack == "probe";
    }
    static void Saved() { ++saves; }
};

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
    EXPECT_EQ(ProbeStream::saves, 1);
    ProbeStream::failWrite = false;

    // A merge hands the stream to its reader as a merge.
    ASSERT_TRUE(MergeDocumentFile(2, WideView(path)));
    EXPECT_TRUE(ProbeStream::lastMerge);
    SetDocumentStreamHandlers(DocumentStream::SavedSelections, {});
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
    ASSERT_TRUE(CloseStorage(&storage));
}

// The stream's bytes, or "(none)" when the file lacks it.
std::string StreamOf(const std::u16string& path, const char16_t* name)
{
    BYTE isStorage = 0;
    IStorage* storage = OpenStorage(path.c_str(), &isStorage);
    if (!storage) return "(no storage)";
    IStream* stream = OpenStream(storage, name);
    std::string bytes = "(none)";
    if (stream) {
        bytes.assign(FIOLEFileSize(stream), '\0');
        FIOLERead(stream, bytes.data(), static_cast<DWORD>(bytes.size()));
        CloseStream(&stream);
    }
    QvEndStorageSave(&storage, FALSE);
    return bytes;
}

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
        FailCarriedStreams(0);
        QvFailFileCall(QV_FAULT_READFILE, 0);
        DocumentFile::TearDown();
    }
    std::string objects_;
    std::u16string path_;
};

TEST_F(CarriedStream, AStreamWithoutAWriterSurvivesEveryKindOfSave)
{
    // Over the document's own file, reused and replaced, held or released
    // before the save; and into files of other names.
    struct Case {
        const char* what;
        bool replace;
        bool released;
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
        ++row;
        Number(0, row, row);
        if (c.released) CloseDocumentFile();
        ASSERT_TRUE(SaveDocument(false, c.replace, WideView(target)));
        CloseDocumentFile();
        EXPECT_EQ(StreamOf(target, u"GraphObjects1"), objects_);
        ClearWorksheet(true);
        ASSERT_TRUE(OpenDocumentFile(WideView(target)));
        const std::string shown = std::to_string(row);
        EXPECT_EQ(Entered(0, row), std::u16string(shown.begin(), shown.end())) << "the cells are the new ones";
    }
    // The recovery copy and the restart copy take it along as well.
    ++row;
    Number(0, row, row);
    RecoveryFileName[0] = 0;
    ASSERT_TRUE(SaveDocument(true, false, WideView()));
    ASSERT_NE(RecoveryFileName[0], 0);
    EXPECT_EQ(StreamOf(RecoveryFileName, u"GraphObjects1"), objects_);
    DeleteRecoveryFile();
    const std::u16string restart = Path("restart.qv1");
    ASSERT_TRUE(WriteDocumentFile(WideView(restart)));
    EXPECT_EQ(StreamOf(restart, u"GraphObjects1"), objects_);
}

TEST_F(CarriedStream, AReusedFileOfAnotherDocumentKeepsNoStreamOfItsOwn)
{
    const std::u16string foreign = Path("foreign.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(foreign)));
    CloseDocumentFile();
    PutStream(foreign, u"GraphObjects1", "objects of another document");
    // A new document, without a file of its own, saved over it.
    ClearWorksheet(true);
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
            HoldDocumentFile(WideView(path_));
            FailCarriedStreams(point);
            AnswerMessages(1);
            const std::u16string target = replace ? path_ : Path("elsewhere.qv1");
            EXPECT_FALSE(SaveDocument(false, replace, WideView(target)));
            EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 22";
            FailCarriedStreams(0);
            EXPECT_TRUE(IsDataModified());
            EXPECT_TRUE(IsDocumentFileHeld());
            EXPECT_EQ(std::u16string(DocumentFileName().view()), path_);
            CloseDocumentFile();
            EXPECT_EQ(Bytes(File("graphs.qv1")), before);
            EXPECT_FALSE(std::filesystem::exists(File("elsewhere.qv1")));
        }
    }
    // A read of the released own file failed by the platform at a table of
    // points: the save either carried the stream or failed, never lost it.
    int32_t row = 30;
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
        if (!saved) {
            EXPECT_EQ(Bytes(File("graphs.qv1")), before);
        }
        EXPECT_EQ(StreamOf(path_, u"GraphObjects1"), objects_);
    }
}
} // namespace
} // namespace document_test
