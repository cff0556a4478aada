// The stream "SavedSelections": recent commands' snapshots through a save
// and an open, field by field, as other readers of compound files and zlib
// see it, streams written by hand with damage in them, a failed write and a
// killed save.
#include "app/base/storage_stream.h"
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/document/document_streams.h"
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/document/recent_commands_testing.h"
#include "app/document/saved_selections.h"
#include "common/failing_storage.h"
#include "platform/peer_process.h"
#include "support/zip_archive.h"
#include "tests/app/document/document_fixture.h"
#include "tests/app/document/killed_save.h"
#include "tests/app/document/record_streams.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace document_test {
namespace {

// Round trips of recent commands' option snapshots, and what is left of them after damage or
// failure. Choices are set in the global ProcedureOptions buffer, PushRecentCommand puts them on
// the recent list, a save writes the list's snapshots to the stream, and an open reads them back
// for StoredSnapshot to fetch by slot. Slot 0 is the newest command, so commands pushed C, B, A
// come back as A, B, C. Some tests go through a document on disk; others call WriteSavedSelections
// or ReadSavedSelections directly on a storage made for the test. The buffer and the list are
// global, so choices are set on a freshly reset buffer.
constexpr int32_t kFirst = 1819;
constexpr int32_t kSecond = 1820;
constexpr int32_t kThird = 1821;

using Bytes = std::vector<uint8_t>;

// The pointer pair selects the vector's range constructor, so the result is a copy that keeps its
// bytes when the global buffer is reset later.
Bytes Options()
{
    return {ProcedureOptions, ProcedureOptions + kProcedureOptionsSize};
}

// The buffer starts zeroed and the result ends at the first zero, so no padding comes back with
// the text. The index is zero-based within a repeated field: 23 is the last of 24.
std::u16string OptionText(const uint8_t* record, uint16_t tag, uint32_t index = 0)
{
    WCHAR text[kNameCapacity] = {};
    GetOptionText(record, tag, WideSpan(text), index);
    return text;
}

// The snapshot of the slot as a whole record, or nothing.
Bytes StoredSnapshot(uint32_t slot, int32_t& code)
{
    Bytes record(kProcedureOptionsSize, 0);
    int32_t title = 0;
    // An empty vector stands for "no snapshot". A found one has kProcedureOptionsSize bytes even
    // if each choice has its reset value, so the two cannot be confused.
    if (!GetRecentCommandSnapshot(slot, code, title, record.data())) return {};
    return record;
}

// A stream's records, written by hand.
struct Records : qvtest::RecordWriter<Records>
{
    // The terminator is part of the payload, at two bytes a character: "kept" gives 10 bytes. The
    // explicit length keeps the zero bytes inside the string.
    static std::string Chars(const std::u16string& text)
    {
        std::u16string terminated = text + u'\0';
        return std::string(reinterpret_cast<const char*>(terminated.data()), terminated.size() * 2);
    }
    // The reader looks up the code from record 100 on the recent list; a code that is not there,
    // such as 4242, restores nothing.
    Records& Begin(int32_t code)
    {
        return Record(100, Of(static_cast<uint32_t>(code))).Record(110, Of(uint32_t{20000}));
    }
    // A snapshot counts only once this record has been read. A group that stops before it leaves
    // its command without a snapshot.
    Records& End() { return Record(9990, Of(uint32_t{0})); }
};

// Needs at least 100 bytes: with fewer, the unsigned subtraction wraps and substr returns
// everything uncut. The caller's last record holds 300 characters and a terminator, 602 bytes, so
// the cut falls inside that record.
std::string CutShort(const std::string& bytes)
{
    return bytes.substr(0, bytes.size() - 100);
}

// An in-memory compound file with the saved selections' stream.
struct MemoryStorage : qvtest::MemoryStreamStorage {
    MemoryStorage() : MemoryStreamStorage(u"SavedSelections") {}
};

using qvtest::FailingStream;
using qvtest::OneStreamStorage;

class SavedSelections : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorvel_selections_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        DocumentFileName().terminate(0);
        InitDocumentFileModule();
        InitProcedureOptionsModule();
        InitRecentCommandsModule();
    }
    // The document is closed before its folder is removed. The stream's handlers and the list are
    // global, so they are cleared here to keep one test's commands out of the next.
    void TearDown() override
    {
        CloseDocumentFile();
        SetDocumentStreamHandlers(DocumentStream::SavedSelections, {});
        EmptyRecentCommandList();
        std::filesystem::remove_all(folder_);
        DocumentTest::TearDown();
    }
    // Widens byte by byte, which is right only for ASCII paths. File gives the same path in narrow
    // form, for the Python script's argument.
    std::u16string Path(const std::string& name) const
    {
        const std::string s = (folder_ / name).string();
        return std::u16string(s.begin(), s.end());
    }
    std::string File(const std::string& name) const { return (folder_ / name).string(); }
    // Saves and opens the document again, as the Open command does.
    void SaveAndOpen(const std::string& name)
    {
        Text(0, 0, u"weight");
        const std::u16string path = Path(name);
        ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
        CloseDocumentFile();
        // Resetting between the save and the open keeps the choices of the last pushed command
        // from passing for restored ones.
        ASSERT_TRUE(InitProcedureOptions());
        ClearWorksheet(true);
        ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    }
    // Three commands with choices in some sections, pushed C, B, A.
    void PushThree()
    {
        // Without this reset before each command, choices set for the one before would enter the
        // next snapshot too.
        InitProcedureOptions();
        SetOptionText(ProcedureOptions, 1250, WideView(u"weight > 60"));
        SetOptionByte(ProcedureOptions, 1760, 1);
        SetOptionInt(ProcedureOptions, 1800, 4);
        SetOptionText(ProcedureOptions, 1770, WideView(u"whole"));
        SetProcedureOptionSectionInUse(ProcedureOptions, 2, true);
        SetOptionText(ProcedureOptions, 1540, WideView(u"new column"));
        // With false the current options are kept as the command's snapshot; tests that pass true
        // get a list entry without one.
        PushRecentCommand(kThird, 10002, false);

        InitProcedureOptions();
        SetOptionByte(ProcedureOptions, 4860, 1);
        SetOptionReal(ProcedureOptions, 4880, 2.5, 119);
        SetOptionReal(ProcedureOptions, 5093, 0.125);
        PushRecentCommand(kSecond, 10001, false);

        InitProcedureOptions();
        SetOptionByte(ProcedureOptions, 2950, 1);
        SetOptionText(ProcedureOptions, 2990, WideView(u"last of 24"), 23);
        SetOptionInt(ProcedureOptions, 3090, 7);
        PushRecentCommand(kFirst, 10000, false);
    }
    std::filesystem::path folder_;
};

TEST_F(SavedSelections, ThreeCommandsSnapshotsSurviveSaveAndOpenWithoutTheirUnusedSections)
{
    PushThree();
    SaveAndOpen("three.qv1");
    int32_t code = 0;
    const Bytes first = StoredSnapshot(0, code);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(code, kFirst);
    EXPECT_EQ(OptionText(first.data(), 2990, 23), u"last of 24");
    EXPECT_EQ(GetOptionInt(first.data(), 3090), 7);
    // The reset value is -1 rather than 0, so this tells a section that was left out from one that
    // came back zeroed.
    EXPECT_EQ(GetOptionInt(first.data(), 1800), -1) << "section 3 was not in use: reset value";
    EXPECT_EQ(GetOptionReal(first.data(), 2762), 0.0) << "section 6 was not stored";

    const Bytes second = StoredSnapshot(1, code);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(code, kSecond);
    EXPECT_EQ(GetOptionReal(second.data(), 4880, 119), 2.5);
    EXPECT_EQ(GetOptionReal(second.data(), 5093), 0.125) << "section 20 is always stored";
    EXPECT_EQ(GetOptionByte(second.data(), 2950), 0);

    const Bytes third = StoredSnapshot(2, code);
    ASSERT_FALSE(third.empty());
    EXPECT_EQ(code, kThird);
    EXPECT_EQ(OptionText(third.data(), 1250), u"weight > 60");
    EXPECT_EQ(GetOptionInt(third.data(), 1800), 4);
    EXPECT_EQ(OptionText(third.data(), 1770), u"whole");
    EXPECT_EQ(OptionText(third.data(), 1540), u"new column") << "section 2's fields come back";
    EXPECT_FALSE(ProcedureOptionSectionInUse(third.data(), 2)) << "its flag is not stored";

    // Running the first command again puts its choices back.
    RestoreRecentCommandOptions(kThird);
    // SaveAndOpen reset the buffer, so the text here has to come from the restored snapshot.
    EXPECT_EQ(OptionText(ProcedureOptions, 1250), u"weight > 60");
}

TEST_F(SavedSelections, EveryFieldOfEverySectionInUseRoundTrips)
{
    // Each field filled, each text of a different length up to 263.
    ResetProcedureOptions(ProcedureOptions);
    for (uint32_t i = 0; i < ProcedureOptionFieldCount(); ++i) {
        const ProcedureOptionField& f = ProcedureOptionFieldAt(i);
        uint8_t* at = ProcedureOptions + f.offset;
        if (f.type == OptionType::Text || f.type == OptionType::ShortText) {
            // The width is in bytes, so width / 2 - 1 is the longest text that leaves room for the
            // terminator. For a width of 528 the lengths run from 1 to 263: field 10 gets 1 + 370
            // % 263 = 108 characters. A text field must hold more than one character, or the
            // modulus would be zero.
            const std::u16string text(1 + (i * 37) % (f.width / 2u - 1),
                                      static_cast<char16_t>(u'A' + i % 26));
            SetOptionText(ProcedureOptions, f.tag, WideView(std::u16string_view(text)));
        } else {
            // Values run from 1 to 250 and are never zero, so a byte that was not restored shows
            // up. Neighbouring bytes differ, which also reveals a shifted field.
            for (uint32_t b = 0; b < f.width; ++b)
                at[b] = static_cast<uint8_t>(1 + (i + b * 13) % 250);
        }
    }
    // The flags are set after the fill, so the fill cannot overwrite them. Section 20 needs none,
    // as it is always stored.
    for (uint32_t s = 2; s <= 19; ++s)
        SetProcedureOptionSectionInUse(ProcedureOptions, s, true);
    // Must be copied before SaveAndOpen, which resets the global buffer.
    Bytes expected = Options();
    PushRecentCommand(kFirst, 10000, false);
    SaveAndOpen("every.qv1");
    int32_t code = 0;
    const Bytes back = StoredSnapshot(0, code);
    // Stops the test if no snapshot came back; the comparisons below would otherwise read past the
    // end of an empty vector.
    ASSERT_EQ(back.size(), expected.size());
    // The in-use flag of section 2 is not stored, so it is expected as zero although it was set
    // above.
    expected[ProcedureOptionSectionOf(2).offset] = 0;
    std::fill(expected.begin() + kProcedureOptionsFieldBytes, expected.end(), 0);
    Bytes trimmed = back;
    // The tail behind the field bytes is blanked on both sides, so the last comparison covers the
    // fields and the gaps between them. The loop before it compares field by field only to name
    // the tag that differs.
    std::fill(trimmed.begin() + kProcedureOptionsFieldBytes, trimmed.end(), 0);
    for (uint32_t i = 0; i < ProcedureOptionFieldCount(); ++i) {
        const ProcedureOptionField& f = ProcedureOptionFieldAt(i);
        EXPECT_TRUE(std::equal(back.begin() + f.offset, back.begin() + f.offset + f.width,
                               expected.begin() + f.offset))
            << "field " << f.tag;
    }
    EXPECT_EQ(trimmed, expected) << "the padding stays zero";
}

TEST_F(SavedSelections, CriteriaOf262And263CharactersComeBackWhole)
{
    std::u16string longest(263, u'x');
    // Cycling letters make a lost or repeated piece in the middle visible, which a run of one
    // character would hide.
    for (size_t i = 0; i < longest.size(); ++i)
        longest[i] = static_cast<char16_t>(u'a' + i % 26);
    const std::u16string cases[] = {longest, longest.substr(0, 262), longest.substr(0, 261), u"a"};
    int32_t code = 100;
    for (const std::u16string& criterion : cases) {
        InitProcedureOptions();
        SetOptionText(ProcedureOptions, 1250, WideView(std::u16string_view(criterion)));
        PushRecentCommand(++code, 10000, false);
    }
    SaveAndOpen("long.qv1");
    for (uint32_t slot = 0; slot < 4; ++slot) {
        int32_t got = 0;
        const Bytes back = StoredSnapshot(slot, got);
        ASSERT_FALSE(back.empty());
        // Slots run from newest to oldest, the cases the other way: slot 0 holds "a" and slot 3
        // the 263 characters.
        EXPECT_EQ(OptionText(back.data(), 1250), cases[3 - slot])
            << cases[3 - slot].size() << " characters";
    }
}

TEST_F(SavedSelections, AnEmptyListWritesOnlyTheFormatAndEndRecords)
{
    // The list does have an entry, but one without a snapshot, and such an entry adds no records.
    PushRecentCommand(kFirst, 10000, true);
    MemoryStorage storage;
    ASSERT_TRUE(WriteSavedSelections(storage.get()));
    // Each record is a two-byte length, a two-byte tag and the payload, so two records with
    // four-byte payloads make 16 bytes.
    const std::string expected =
        Records().Record(1, Records::Of(uint32_t{1})).Record(9999, Records::Of(uint32_t{0})).bytes;
    EXPECT_EQ(storage.Inflated(), expected);
    EXPECT_EQ(expected.size(), 16u);
}

TEST_F(SavedSelections, OtherReadersFindTheStreamAndInflateItsBlocks)
{
    const std::string python = "/usr/bin/python3";
    int status = -1;
    // The status starts at -1, so a missing interpreter and a failed import both lead to the skip.
    if (qvtest::HaveProgram(python)) qvtest::RunProgram({python, "-c", "import olefile"}, &status);
    if (status != 0) {
        GTEST_SKIP() << "python3-olefile is not installed";
    }
    PushThree();
    // Choices large enough to fill several blocks.
    InitProcedureOptions();
    for (uint32_t s = 3; s <= 19; ++s)
        SetProcedureOptionSectionInUse(ProcedureOptions, s, true);
    // The fourth snapshot on the list, hence four groups of 100, 110 and 9990 in the expected
    // output.
    PushRecentCommand(1822, 10004, false);
    Text(0, 0, u"weight");
    ASSERT_TRUE(SaveDocument(false, true, WideView(Path("other.qv1"))));
    CloseDocumentFile();
    // Every block is a u32 length and one zlib stream; all but the last
    // inflate to 8,000 bytes. Prints the blocks' count and the record tags
    // outside the fields.
    const char* script =
        "import olefile, struct, sys, zlib\n"
        "ole = olefile.OleFileIO(sys.argv[1])\n"
        "data = ole.openstream('SavedSelections').read()\n"
        "at, plain, sizes = 0, b'', []\n"
        "while at < len(data):\n"
        "    n = struct.unpack_from('<I', data, at)[0]\n"
        "    piece = zlib.decompress(data[at + 4:at + 4 + n])\n"
        "    sizes.append(len(piece)); plain += piece; at += 4 + n\n"
        "assert all(s == 8000 for s in sizes[:-1]) and 0 < sizes[-1] <= 8000, sizes\n"
        "at, tags = 0, []\n"
        "while at < len(plain):\n"
        "    n, tag = struct.unpack_from('<HH', plain, at)\n"
        "    if tag < 1000 or tag > 9000: tags.append(str(tag))\n"
        "    at += 4 + n\n"
        "print(len(sizes) > 1, ' '.join(tags))\n";
    // "True" says that the stream had more than one block. Tags from 1000 to 9000 are fields and
    // are not printed.
    const std::string out = qvtest::RunProgram({python, "-c", script, File("other.qv1")});
    EXPECT_EQ(out, "True 1 100 110 9990 100 110 9990 100 110 9990 100 110 9990 9999\n");
}

TEST_F(SavedSelections, HandWrittenStreamsAreReadWithinTheirBounds)
{
    const std::string longText = Records::Chars(std::u16string(300, u'q'));
    struct Case
    {
        const char* what;
        std::string stream;
        bool restored;
        // Zero means that there is no field to compare.
        uint16_t tag; // a field to look at
        std::u16string text;
        int32_t number;
    };
    // Expected numbers follow from little-endian bytes laid over the reset value. The eight-byte
    // record begins 05 00 00 00, so the field reads 5 and the 0x11 bytes must be dropped. The
    // two-byte record replaces the low half of -1, giving 0xFFFF0005, which is -65531. The
    // unterminated text has five bytes: two whole characters and an odd byte that is ignored.
    const Case cases[] = {
        {"unknown records are skipped",
         Records()
             .Begin(kFirst)
             .Record(7777, "xyz")
             .Record(1250, Records::Chars(u"kept"))
             .End()
             .bytes,
         true, 1250, u"kept", 0},
        {"a record longer than its field fills the field only",
         Records().Begin(kFirst).Record(1800, Records::Of(int64_t{0x1111111100000005})).End().bytes,
         true, 1800, u"", 5},
        {"a record shorter than its field keeps the reset bytes",
         Records().Begin(kFirst).Record(1800, Records::Of(uint16_t{5})).End().bytes, true, 1800,
         u"", -65531},
        {"a text longer than its field is cut to 263 characters",
         Records()
             .Begin(kFirst)
             .Record(1250, longText)
             .Record(1260, Records::Chars(u"after"))
             .End()
             .bytes,
         true, 1250, std::u16string(263, u'q'), 0},
        {"the record after an over-long text is read",
         Records()
             .Begin(kFirst)
             .Record(1250, longText)
             .Record(1260, Records::Chars(u"after"))
             .End()
             .bytes,
         true, 1260, u"after", 0},
        {"the older name of 1144",
         Records().Begin(kFirst).Record(1145, Records::Chars(u"older")).End().bytes, true, 1144,
         u"older", 0},
        {"a text without terminator",
         Records().Begin(kFirst).Record(1250, std::string("a\0b\0c", 5)).End().bytes, true, 1250,
         u"ab", 0},
        {"no end record: the completed snapshot stays",
         Records().Begin(kFirst).Record(1250, Records::Chars(u"done")).End().Begin(kSecond).bytes,
         true, 1250, u"done", 0},
        {"an end without its command record",
         Records().Record(1250, Records::Chars(u"lost")).End().bytes, false, 0, u"", 0},
        {"a command not on the list", Records().Begin(4242).End().bytes, false, 0, u"", 0},
        {"a cut record: the completed snapshot stays",
         CutShort(Records()
                      .Begin(kFirst)
                      .Record(1250, Records::Chars(u"done"))
                      .End()
                      .Begin(kSecond)
                      .Record(1250, longText)
                      .bytes),
         true, 1250, u"done", 0},
    };
    for (const Case& c : cases) {
        EmptyRecentCommandList();
        // Both commands are pushed without snapshots, so whatever a slot holds afterwards came
        // from the stream. kFirst is the older one and ends up in slot 1.
        PushRecentCommand(kFirst, 10000, true);
        PushRecentCommand(kSecond, 10001, true);
        MemoryStorage storage;
        storage.Put(c.stream);
        // Incomplete or unknown records are no failure: the read succeeds in every case, and only
        // the snapshots differ.
        EXPECT_TRUE(ReadSavedSelections(storage.get(), false)) << c.what;
        int32_t code = 0;
        const Bytes back = StoredSnapshot(1, code);
        EXPECT_EQ(!back.empty(), c.restored) << c.what;
        Bytes second = StoredSnapshot(0, code);
        EXPECT_TRUE(second.empty()) << c.what << ": the second command's snapshot never ended";
        if (back.empty() || c.tag == 0) continue;
        if (c.tag == 1800)
            EXPECT_EQ(GetOptionInt(back.data(), 1800), c.number) << c.what;
        else
            EXPECT_EQ(OptionText(back.data(), c.tag), c.text) << c.what;
        // Bytes of the over-long 1800 record would land here if the reader copied past its field.
        EXPECT_EQ(GetOptionByte(back.data(), 1810), 0) << c.what << ": the next field is untouched";
    }
}

TEST_F(SavedSelections, DamagedBlocksFailTheReadAndAMissingStreamDoesNot)
{
    PushRecentCommand(kFirst, 10000, true);
    MemoryStorage missing;
    // A storage without the stream counts as a successful read that restores nothing.
    EXPECT_TRUE(ReadSavedSelections(missing.get(), false));
    MemoryStorage damaged;
    // Stored as given, without compression: a block length of 6 and then six bytes that are no
    // zlib stream, since the low four bits of "g" (0x67) are 7 where deflate needs 8.
    damaged.Put(std::string("\x06\x00\x00\x00garbag", 10), false);
    EXPECT_FALSE(ReadSavedSelections(damaged.get(), false));
    int32_t code = 0;
    EXPECT_TRUE(StoredSnapshot(0, code).empty());
}

TEST_F(SavedSelections, AFailedWriteFailsTheWriter)
{
    PushThree();
    // Room enough never to run out, so this pass measures the full size from which the failing
    // sizes below are taken.
    FailingStream roomy(1u << 30);
    OneStreamStorage storage(&roomy);
    ASSERT_TRUE(WriteSavedSelections(&storage));
    const ULONG whole = roomy.written();
    // A full medium at the first block, inside it, and at the last byte.
    for (const ULONG room : {ULONG{0}, ULONG{4}, whole / 2, whole - 1}) {
        FailingStream failing(room);
        OneStreamStorage full(&failing);
        EXPECT_FALSE(WriteSavedSelections(&full)) << room << " of " << whole << " bytes";
    }
}

// A save killed while the stream is written commits nothing: the previous
// document, with its snapshots, is what opens.
TEST_F(SavedSelections, ASaveKilledWhileTheStreamIsWrittenLeavesThePreviousDocument)
{
    PushThree();
    SaveAndOpen("killed.qv1");
    CloseDocumentFile();
    ASSERT_TRUE(KillSaveAfterSavedSelections(Path("killed.qv1"), [] {
        InitProcedureOptions();
        SetOptionText(ProcedureOptions, 1250, WideView(u"never saved"));
        PushRecentCommand(kThird, 10002, false);
    }));
    // Empties what is in memory, so the snapshot found below can only come from the file.
    ClearRecentCommands();
    ClearWorksheet(true);
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("killed.qv1"))));
    int32_t code = 0;
    // PushThree pushed kThird first, which puts it in the oldest slot of the document saved before
    // the kill.
    const Bytes third = StoredSnapshot(2, code);
    ASSERT_FALSE(third.empty());
    EXPECT_EQ(OptionText(third.data(), 1250), u"weight > 60");
}

} // namespace
} // namespace document_test
