// The notes of a document: notes of every kind saved and opened again are
// the same and none is marked modified; the stream as another zlib reads
// it; the old single note of older main streams; a recovery copy or a
// failed save leaves an edited note modified; damaged streams keep what
// can be kept and say the read was not whole; the names of new notes.
#include "app/base/ui_strings.h"
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/document/document_streams.h"
#include "app/document/notes.h"
#include "app/document/recovery_file.h"
#include "app/document/saved_analyses.h"
#include "common/command_output.h"
#include "common/english_bundle.h"
#include "common/failing_storage.h"
#include "doubles/seam_doubles.h"
#include "lang/document_ids.h"
#include "support/memory.h"
#include "tests/app/document/stream_document_fixture.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace document_test {
namespace {

// A document with the notes and saved analyses modules behind it, saved
// into and opened from a scratch folder.
class NotesTest : public StreamDocumentTest
{
protected:
    NotesTest() : StreamDocumentTest("notes", true, false) {}
    static NotesItem* Note(std::u16string_view name, const std::string& text, bool rtf)
    {
        return AddTextNote(name, text, rtf);
    }
    // With first true the call starts at the head of the list; each later call goes on from the
    // note left in the variable. The pointers are the list's own items, so a test must collect
    // them again after it closes or opens a document.
    static std::vector<NotesItem*> Notes()
    {
        std::vector<NotesItem*> all;
        NotesItem* note = nullptr;
        for (bool first = true; NextNotesItem(first, note); first = false)
            all.push_back(note);
        return all;
    }
    // Takes textSize bytes and does not stop at a zero, so the terminator counted in the size
    // shows up in comparisons: a note read back from "x" gives two bytes, 'x' and 0. A note
    // without a text buffer gives an empty string.
    static std::string TextOf(const NotesItem* note)
    {
        return note->text ? std::string(reinterpret_cast<const char*>(note->text), note->textSize)
                          : std::string();
    }
};

// Text bytes that zlib cannot shrink, none of them zero.
std::string RandomText(size_t n)
{
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(58);
    std::string text(n, ' ');
    for (char& c : text)
        c = static_cast<char>(1 + random() % 255);
    return text;
}

// What one note must carry through a save and an open. The test copies each field into a new note
// and later compares the note read back with the same row.
struct NoteCase
{
    const char16_t* name;
    std::string text;
    bool rtf;
    int32_t left, top, width, height;
    bool maximised;
    PageSetup page;
};

TEST_F(NotesTest, NotesOfEveryKindComeBackTheSameAndNoneIsModified)
{
    // Four hundred nearly equal lines make a long text that compresses well, the opposite of the
    // random text further down, which does not shrink at all.
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 400; ++i)
        rtf += "Blood pressure at visit " + std::to_string(i) + "\\par ";
    rtf += "}";
    // The rows reach for the edges: a negative window position, an empty text, bytes that do not
    // compress, a name outside ASCII. Page setups such as {1, 2, 3, 4, 5, 6} differ in every
    // field, so two fields swapped on the way would not compare equal.
    const NoteCase cases[] = {
        {u"Methods", rtf, true, 120, 40, 500, 420, false, {20, 20, 15, 25, 1, 1}},
        {u"Plain",
         "Systolic and diastolic, mmHg.\r\nSecond line.",
         false,
         -8,
         0,
         300,
         200,
         true,
         {10, 11, 12, 13, 0, 1}},
        {u"Random", RandomText(5000), false, 1, 2, 3, 4, false, {0, 0, 0, 0, 7, 2}},
        {u"Empty", "", true, 100, 32, 480, 400, false, {20, 20, 15, 25, 1, 1}},
        {u"Ω Unicode name 注", "x", false, 5, 6, 7, 8, true, {1, 2, 3, 4, 5, 6}},
    };
    for (const NoteCase& c : cases) {
        NotesItem* note = Note(c.name, c.text, c.rtf);
        ASSERT_NE(note, nullptr);
        note->windowLeft = c.left;
        note->windowTop = c.top;
        note->windowWidth = c.width;
        note->windowHeight = c.height;
        note->maximised = c.maximised;
        note->pageSetup = c.page;
    }
    // The notes must count as modified here, or the check after the save would pass without the
    // save having done anything.
    ASSERT_TRUE(AreNotesModified());
    const std::u16string path = Path("notes.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    EXPECT_FALSE(AreNotesModified()) << "a committed save marks the notes saved";
    CloseDocumentFile();
    // The list has to be emptied before the file is opened, so that the notes compared below can
    // only have come from the file.
    ClearWorksheet(true);
    EXPECT_FALSE(HasNotes()) << "clearing the document closes its notes";
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));

    const std::vector<NotesItem*> notes = Notes();
    // The notes are compared with the rows by index, so the count must match first, and the notes
    // must come back in the order they were added.
    ASSERT_EQ(notes.size(), std::size(cases));
    for (size_t i = 0; i < notes.size(); ++i) {
        const NoteCase& c = cases[i];
        const NotesItem* note = notes[i];
        SCOPED_TRACE(std::string(c.text.substr(0, 20)));
        EXPECT_EQ(std::u16string(note->name), c.name);
        // A text comes back with one zero byte after it, and that byte is counted in textSize. The
        // empty text is the exception: it comes back with no bytes at all, not even a terminator.
        EXPECT_EQ(TextOf(note), c.text.empty() ? std::string() : c.text + '\0');
        EXPECT_EQ(note->isRtf, c.rtf);
        EXPECT_EQ(note->windowLeft, c.left);
        EXPECT_EQ(note->windowTop, c.top);
        EXPECT_EQ(note->windowWidth, c.width);
        EXPECT_EQ(note->windowHeight, c.height);
        EXPECT_EQ(note->maximised, c.maximised);
        EXPECT_TRUE(note->pageSetup == c.page);
        EXPECT_FALSE(note->modified);
        EXPECT_EQ(note->window, nullptr) << "a read note's window is not opened";
    }
    EXPECT_FALSE(AreNotesModified());
    EXPECT_EQ(QuietDocumentMessageCount(), 0u);
}

// The file is saved by the program and taken apart by a Python script with its own OLE and zlib
// readers. An error made alike in the program's writer and reader would cancel out in a round
// trip, but not here.
TEST_F(NotesTest, AnotherReaderListsTheStreamsAndInflatesTheirCompressedParts)
{
    const std::string text = "{\\rtf1 Inflated by another zlib\\par Inflated by another zlib\\par}";
    ASSERT_NE(Note(u"Read elsewhere", text, true), nullptr);
    // A saved analysis, so that the compressed stream spans several blocks.
    std::vector<uint8_t> area(kTestBlobSize, 0x41);
    // The item only points at the vector's bytes, so the vector has to outlive the call that adds
    // it.
    SavedAnalysis item{};
    item.blob = area.data();
    item.blobSize = kTestBlobSize;
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, item));
    const std::u16string path = Path("python.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    CloseDocumentFile();
    // In the notes stream the script skips 4 bytes, then steps over records of a 2-byte tag, a
    // 4-byte length and the data: a record with 4 bytes of data takes 10. Tag 0 ends the walk and
    // tag 165 holds compressed text. The saved analyses stream is a row of blocks, each a 4-byte
    // length and a zlib stream that inflates by itself.
    const std::string script =
        "import olefile, struct, sys, zlib\n"
        "o = olefile.OleFileIO(sys.argv[1])\n"
        "print(' '.join('/'.join(p) for p in o.listdir()))\n"
        "d = o.openstream('QuorvelNotes').read()\n"
        "i = 4\n"
        "while True:\n"
        "    tag, = struct.unpack_from('<H', d, i)\n"
        "    if tag == 0: break\n"
        "    n, = struct.unpack_from('<I', d, i + 2)\n"
        "    if tag == 165: print('text', zlib.decompress(d[i + 6:i + 6 + n]).hex())\n"
        "    i += 6 + n\n"
        "d = o.openstream('SavedStats').read()\n"
        "i, stats, blocks = 0, b'', []\n"
        "while i < len(d):\n"
        "    n, = struct.unpack_from('<I', d, i)\n"
        "    part = zlib.decompress(d[i + 4:i + 4 + n])\n"
        "    blocks.append(len(part))\n"
        "    stats += part\n"
        "    i += 4 + n\n"
        "print('blocks', all(b == 8000 for b in blocks[:-1]) and len(blocks) > 1)\n"
        "print('stats', stats[:8].hex(), stats[-8:].hex())\n";
    const std::string scriptPath = (folder_ / "read.py").string();
    std::ofstream(scriptPath) << script;
    // The word is echoed only when the import succeeds, and the error text is thrown away. Without
    // the Python package the test is skipped, after the save above has already been checked.
    const std::string command = "/usr/bin/python3 -c 'import olefile' 2>/dev/null && echo yes";
    if (qvtest::CommandOutput(command).find("yes") == std::string::npos)
        GTEST_SKIP() << "python3-olefile is not installed";
    const std::string file = (folder_ / "python.qv1").string();
    const std::string out = qvtest::CommandOutput("/usr/bin/python3 " + scriptPath + " " + file);
    EXPECT_NE(out.find("QuorvelNotes"), std::string::npos) << out;
    std::string hex;
    static const char kDigits[] = "0123456789abcdef";
    // The stored text includes its terminator, so the expected hex ends in 00. Going through
    // unsigned char keeps the shift from dragging a sign along; '{' is 0x7B and gives "7b", in
    // lower case as Python's hex() writes it.
    for (unsigned char c : text + '\0') {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    // The label before and the line end after the digits make this a match of the whole text;
    // extra bytes at either end would fail it.
    EXPECT_NE(out.find("text " + hex + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SavedStats"), std::string::npos) << out;
    EXPECT_NE(out.find("blocks True\n"), std::string::npos) << "8,000 bytes in every block but the last: " << out;
    // Record 1 with version 1 first, record 9000 last.
    EXPECT_NE(out.find("stats 0400010001000000 0400282300000000\n"), std::string::npos) << out;
}

// One note goes through a recovery copy, a save that fails, a save that succeeds and its own
// deletion. Only the save that succeeds may clear the modified state.
TEST_F(NotesTest, ARecoveryCopyOrAFailedSaveLeavesAnEditedNoteModified)
{
    NotesItem* note = Note(u"Edited", "first", false);
    ASSERT_NE(note, nullptr);
    const std::u16string path = Path("edited.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    ASSERT_FALSE(IsDocumentModified());

    // The user edits the note and a cell; the recovery timer writes its
    // copy, with the notes in it.
    note->modified = true;
    Number(0, 1, 3.0);
    ASSERT_TRUE(SaveDocument(true, false, WideView(u"")));
    // A written copy leaves its name here. Without this check the next one would also pass if no
    // copy had been made.
    ASSERT_NE(RecoveryFileName[0], 0);
    EXPECT_TRUE(AreNotesModified())
        << "the copy is not the document's file: closing must still ask";
    DeleteRecoveryFile();

    // A save that fails is no save either.
    FailDocumentRecordWrite(1);
    EXPECT_FALSE(SaveDocument(false, false, WideView(path)));
    FailDocumentRecordWrite(0);
    EXPECT_TRUE(AreNotesModified());

    // The same call that failed above now succeeds, so the cleared state is the work of the
    // completed save and not of the attempt.
    ASSERT_TRUE(SaveDocument(false, false, WideView(path)));
    EXPECT_FALSE(AreNotesModified());
    // The note was the only one, so after this no note is left whose own flag could answer. The
    // deletion has to be remembered apart from the notes, and the pointer must not be used again.
    DeleteNotesItem(note);
    EXPECT_TRUE(AreNotesModified()) << "a deleted note is a change to save";
}

// The old main stream: its one note follows the record header of 713.
TEST_F(NotesTest, TheOldNoteRecordGivesOnePlainNoteOrNone)
{
    // The body is what follows the word 713: a word with the text's length in bytes, then the
    // text. The two flags say whether the open must succeed and whether it must leave a note.
    struct Case
    {
        std::string body;
        bool opens;
        bool note;
    };
    const auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    // Length 7 with seven bytes gives a note, length 0 opens with no note, and length 12 with only
    // three bytes there makes the open fail and must leave no half-read note.
    const Case cases[] = {
        {u16(7) + "Visits!", true, true},
        {u16(0), true, false},
        {u16(12) + "cut", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string bytes = u16(kDocumentStartWord) + u16(0) + u16(713) + c.body;
        // All cases write the same file, so the one opened by the case before is closed first. The
        // worksheet is cleared after the write, which removes the last case's note and keeps the
        // count below right.
        CloseDocumentFile();
        // The unnamed stream is destroyed at the end of this statement, so the bytes are written
        // out and the file closed before it is opened below.
        std::ofstream(folder_ / "old.qv1", std::ios::binary) << bytes;
        ClearWorksheet(true);
        EXPECT_EQ(OpenDocumentFile(WideView(Path("old.qv1"))), c.opens);
        const std::vector<NotesItem*> notes = Notes();
        ASSERT_EQ(notes.size(), c.note ? 1u : 0u);
        if (!c.note) continue;
        // The expected name is loaded from the same string resource, so rewording the resource
        // does not break the test.
        WCHAR name[kNoteNameCapacity] = {};
        LoadUiString(IDS_OLD_NOTE_NAME, WideSpan(name));
        EXPECT_EQ(std::u16string(notes[0]->name), std::u16string(name));
        // The terminator takes the place of the last stored byte: the seven bytes "Visits!" come
        // back as "Visits". Reading up to the first zero also shows that the terminator is there.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(notes[0]->text)), "Visits");
        EXPECT_FALSE(notes[0]->isRtf);
        EXPECT_FALSE(notes[0]->modified);
        EXPECT_EQ(notes[0]->windowLeft, 50);
    }
}

// A notes stream record by record.
struct NotesBytes
{
    // The length is given because a string made from the literal alone would end at its first zero
    // and hold one byte instead of four.
    std::string bytes = std::string("\1\0\0\0", 4);
    // Appends the tag, the data's length and the data in the machine's byte order, so the tests
    // need a little-endian one. Nothing checks that the tag and data belong together, which lets a
    // case build a damaged stream. It returns itself so that records can be chained.
    NotesBytes& Record(uint16_t tag, const std::string& data)
    {
        const uint32_t n = static_cast<uint32_t>(data.size());
        bytes.append(reinterpret_cast<const char*>(&tag), 2);
        bytes.append(reinterpret_cast<const char*>(&n), 4);
        bytes += data;
        return *this;
    }
    // A record whose data is one 4-byte number. Word(1, 1) adds ten bytes: 01 00, 04 00 00 00, 01
    // 00 00 00.
    NotesBytes& Word(uint16_t tag, uint32_t v)
    {
        return Record(tag, std::string(reinterpret_cast<const char*>(&v), 4));
    }
    // The size counts the terminator and is in bytes: "Kept" is four units and a zero, so 10
    // bytes.
    NotesBytes& Name(const std::u16string& name)
    {
        return Record(
            101, std::string(reinterpret_cast<const char*>(name.c_str()), 2 * name.size() + 2));
    }
    NotesBytes& End() { return Word(0, 1); }
    // Hands the bytes straight to the reader, with no file between. The notes go into the
    // document's list, and the result says whether the whole stream could be read.
    bool Read() const
    {
        return ReadNotesFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

TEST_F(NotesTest, DamagedStreamsKeepWhatCanBeKeptAndReportTheReadIncomplete)
{
    // The number of texts is also the number of notes that must be in the list afterwards. Each
    // string holds all textSize bytes, terminator included; an empty one means a note with no
    // text.
    struct Case
    {
        const char* what;
        NotesBytes stream;
        bool complete;
        std::vector<std::string> texts; // one per note read, "-" for none
    };
    // These 600 bytes are 300 UTF-16 units, more than a note's name can hold.
    const std::string bigName(600, 'n');
    // Tag 1 opens a note, 999 closes it and adds it to the list, 160 sets the size of the text
    // buffer, 170 brings plain text. A buffer of 6 given "abcdef" ends as "abcde" and a zero, the
    // last byte giving way. A buffer of 3 given the same text stays three zeros, and the read
    // still counts as whole, as nothing after the skipped record was lost.
    const Case cases[] = {
        {"a text that does not inflate keeps its note without it",
         NotesBytes()
             .Word(1, 1)
             .Name(u"Kept")
             .Word(160, 10)
             .Record(165, "not zlib data")
             .Word(999, 1)
             .End(),
         false,
         {""}},
        {"a size after the buffer does not grow it",
         NotesBytes()
             .Word(1, 1)
             .Word(160, 6)
             .Word(110, 1000000)
             .Record(170, "abcdef")
             .Word(999, 1)
             .End(),
         true,
         {std::string("abcde\0", 6)}},
        {"a plain text longer than its buffer is skipped",
         NotesBytes().Word(1, 1).Word(160, 3).Record(170, "abcdef").Word(999, 1).End(),
         true,
         {std::string(3, '\0')}},
        {"a text is always terminated",
         NotesBytes().Word(1, 1).Word(160, 4).Record(170, "abcd").Word(999, 1).End(),
         true,
         {std::string("abc\0", 4)}},
        {"a length beyond the bytes left ends the read",
         [] {
             // The last header is put together by hand, since Record can only write a true length.
             // It has tag 0xAA, which is 170, and the length 0x7FFFFFFF with no data behind it.
             // The note closed before it must survive.
             NotesBytes b;
             b.Word(1, 1).Word(999, 1);
             b.bytes += std::string("\xAA\0\xFF\xFF\xFF\x7F", 6);
             return b;
         }(),
         false,
         {""}},
        {"a buffer no following bytes could fill is not taken",
         NotesBytes().Word(1, 1).Word(160, 0xFFFFFFF0u).Word(999, 1).End(),
         false,
         {""}},
        {"records with no note open touch nothing",
         NotesBytes().Name(u"Stray").Word(160, 5).Record(170, "abcd").Word(1, 1).Word(999, 1).End(),
         true,
         {""}},
        {"a note not closed before the next is not added",
         NotesBytes().Word(1, 1).Name(u"Lost").Word(1, 1).Name(u"Kept").Word(999, 1).End(),
         true,
         {""}},
        {"a name longer than its field is skipped",
         NotesBytes().Word(1, 1).Record(101, bigName).Word(999, 1).End(),
         true,
         {""}},
        {"a negative tag ends the read",
         NotesBytes().Word(1, 1).Word(999, 1).Word(0x9000, 1),
         false,
         {""}},
        {"a stream cut inside a header",
         [] {
             // A single byte is left where a header needs six, so not even the tag can be read.
             // The closed note stays, and the read counts as not whole.
             NotesBytes b;
             b.Word(1, 1).Word(999, 1);
             b.bytes += "\x65";
             return b;
         }(),
         false,
         {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reading adds to the list, so the notes of the case before would otherwise be counted in
        // this one.
        CloseAllNotes();
        EXPECT_EQ(c.stream.Read(), c.complete);
        const std::vector<NotesItem*> notes = Notes();
        ASSERT_EQ(notes.size(), c.texts.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(TextOf(notes[i]), c.texts[i]);
            // Checked apart from the text, because TextOf gives an empty string for a missing
            // buffer whatever size the note claims.
            EXPECT_EQ(notes[i]->textSize, c.texts[i].size());
            EXPECT_FALSE(notes[i]->modified);
            // The name must end inside its array whatever the stream held, also when an overlong
            // name was skipped.
            EXPECT_EQ(notes[i]->name[kNoteNameCapacity - 1], 0);
        }
    }
    CloseAllNotes();
    // The loop compares texts only. Here the first case is read once more to show that the name
    // stays when the text after it does not inflate.
    ASSERT_FALSE(NotesBytes()
                     .Word(1, 1)
                     .Name(u"Kept")
                     .Word(160, 10)
                     .Record(165, "xx")
                     .Word(999, 1)
                     .End()
                     .Read());
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(std::u16string(Notes()[0]->name), u"Kept");
}

// Checks the naming rule: the plain name first, then the name with a number in brackets, counting
// up from 1 until one is free.
TEST_F(NotesTest, NewNotesTakeTheFirstNameNotYetUsed)
{
    WCHAR base[kNoteNameCapacity] = {};
    LoadUiString(IDS_NEW_NOTE_NAME, WideSpan(base));
    const std::u16string name = base;
    // With an empty resource string the comparisons below would hold for a name that nobody could
    // see.
    ASSERT_FALSE(name.empty());
    WCHAR next[kNoteNameCapacity] = {};
    MakeUniqueNoteName(WideSpan(next));
    EXPECT_EQ(std::u16string(next), name);
    std::u16string upper = name;
    // Raises the letters a to z only, 'a' (97) becoming 'A' (65), and leaves other characters as
    // they are.
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    AddNotesItem(WideView(upper));
    AddNotesItem(WideView(name + u" (1)"));
    EXPECT_TRUE(NoteNameExists(WideView(name))) << "names compare ignoring case";
    // The plain name is taken by its upper-case form and "(1)" by the second note, so the first
    // free one is "(2)".
    MakeUniqueNoteName(WideSpan(next));
    EXPECT_EQ(std::u16string(next), name + u" (2)");
    EXPECT_TRUE(HasNotes());
    CloseAllNotes();
    EXPECT_FALSE(HasNotes());
    // Closing all notes leaves nothing to save, unlike deleting a single note, which counts as a
    // change.
    EXPECT_FALSE(AreNotesModified());
}

TEST_F(NotesTest, TheWritersAnswerFalseWhenAWriteFails)
{
    // Random text does not compress, so the notes stream needs about 20,000 bytes and cannot slip
    // into the small rooms tried below.
    ASSERT_NE(Note(u"Methods", RandomText(20000), false), nullptr);
    std::vector<uint8_t> blob(kTestBlobSize, 1);
    SavedAnalysis item{};
    item.blob = blob.data();
    item.blobSize = kTestBlobSize;
    ASSERT_TRUE(AddLoadedSavedAnalysis(true, true, item));
    // Both writers have the same signature, so one loop can drive them against the same failing
    // stream.
    const struct
    {
        const char* name;
        bool (*write)(IStorage*);
    } writers[] = {{"notes", WriteNotesStream}, {"saved analyses", WriteSavedStatsStream}};
    for (const auto& writer : writers) {
        // Only the last room, 1 << 30 or 1,073,741,824 bytes, is enough for a stream. The smaller
        // ones make the writing fail at different points.
        for (const ULONG room : {0ul, 10ul, 200ul, 1ul << 30}) {
            SCOPED_TRACE(std::string(writer.name) + " " + std::to_string(room));
            qvtest::FailingStream stream(room);
            qvtest::OneStreamStorage storage(&stream);
            EXPECT_EQ(writer.write(&storage), room == 1ul << 30);
            // The writer must give back each reference it took, on the failing paths too; the one
            // left belongs to the test.
            EXPECT_EQ(stream.references(), 1u);
        }
    }
    EXPECT_TRUE(AreNotesModified()) << "writing marks nothing";
}

// A note's window as the framework will make it: it puts what was typed
// into its note when asked to store its text.
int g_windowsMade = 0;
int g_entriesAdded = 0;
int32_t g_madeWith[2] = {};
// Answers the store message as an editor window would, by replacing its note's text. The note is
// found by comparing window handles along the list, and one that is not modified keeps the text it
// has.
LRESULT CALLBACK NoteWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kNotesStoreTextMessage) return DefWindowProcW(window, message, wParam, lParam);
    NotesItem* note = nullptr;
    for (bool first = true; NextNotesItem(first, note); first = false) {
        if (note->window != window || !note->modified) continue;
        static const char kTyped[] = "{\\rtf1 typed in the window}";
        // The old block is released first, because Allocate puts a new address in the pointer. The
        // new one must come from the same allocator, as the note owns its text and releases it
        // later.
        Deallocate(note->text);
        Allocate(note->text, sizeof kTyped);
        std::memcpy(note->text, kTyped, sizeof kTyped);
        // sizeof counts the terminator: 27 characters and a zero make 28 bytes.
        note->textSize = sizeof kTyped;
        note->isRtf = true;
    }
    return 0;
}
HWND MakeNoteWindow(HWND client, int32_t mode, int32_t value, NotesItem*, int32_t, int32_t)
{
    ++g_windowsMade;
    g_madeWith[0] = mode;
    g_madeWith[1] = value;
    // A child window cannot be made without a parent, so with no client window this makes a
    // top-level one instead.
    return CreateWindowExW(0, u"QvTestNoteWindow", u"", client ? WS_CHILD : WS_OVERLAPPED, 0, 0,
                           100, 100, client, nullptr, nullptr, nullptr);
}
void AddEntry(NotesItem*)
{
    ++g_entriesAdded;
}

TEST_F(NotesTest, ANotesWindowIsMadeOnceAndGivesItsTextToTheSave)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = NoteWindowProc;
    wc.lpszClassName = u"QvTestNoteWindow";
    // The class has to be registered before the first ShowNotesWindow, which reaches
    // MakeNoteWindow through the hook and creates a window of this class.
    RegisterClassExW(&wc);
    SetNotesFrameworkHooks({MakeNoteWindow, AddEntry});
    // The counters are globals, so they start again from zero here.
    g_windowsMade = g_entriesAdded = 0;
    NotesItem* note = Note(u"Typed", "old text", false);
    ASSERT_NE(note, nullptr);
    ShowNotesWindow(note);
    ShowNotesWindow(note);
    ASSERT_NE(note->window, nullptr);
    EXPECT_EQ(g_windowsMade, 1) << "a note's window is brought forward, not made again";
    EXPECT_EQ(g_madeWith[0], 0);
    EXPECT_EQ(g_madeWith[1], 212);
    EXPECT_TRUE(IsNotesWindow(note->window));
    EXPECT_FALSE(IsNotesWindow(nullptr));

    const std::u16string path = Path("typed.qv1");
    // The note still holds "old text" at this point. The typed text reaches the file only if the
    // save first asks the window to store it.
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    // The handle is copied now because the note that holds it goes away when the worksheet is
    // cleared.
    const HWND window = note->window;
    CloseDocumentFile();
    ClearWorksheet(true);
    EXPECT_FALSE(IsWindow(window)) << "a closed note takes its window with it";
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    // The hooks stay set until the document is open, since reading the note must call AddEntry,
    // and are then removed so that later tests do not reach these functions.
    SetNotesFrameworkHooks({});
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(TextOf(Notes()[0]), std::string("{\\rtf1 typed in the window}", 27) + '\0');
    EXPECT_TRUE(Notes()[0]->isRtf);
    EXPECT_EQ(g_entriesAdded, 1) << "the navigator lists the note read";
}

// A window that ends its process when asked for its text: the save is
// killed while the notes stream is written.
LRESULT CALLBACK KillingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // SIGKILL cannot be caught, so no destructor or exit handler of the child gets to tidy up.
    // What is on disk at that moment is what a sudden end leaves.
    if (message == kNotesStoreTextMessage) raise(SIGKILL);
    return DefWindowProcW(window, message, wParam, lParam);
}

// A child process starts a second save and dies in the middle of it. The parent then checks that
// the file still has its old bytes, stands alone in its folder and opens with the old note.
TEST_F(NotesTest, ASaveKilledWhileTheNotesAreWrittenLeavesThePreviousDocument)
{
    NotesItem* note = Note(u"Kept", "first", false);
    ASSERT_NE(note, nullptr);
    Number(0, 1, 1.0);
    const std::u16string path = Path("killed.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    // Closed before the fork, so that the child does not start with the parent's document file
    // open.
    CloseDocumentFile();
    const std::string before = [&] {
        std::ifstream in(folder_ / "killed.qv1", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The child works on its own copy of memory: its changes to the cell and the note do not reach
    // the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = KillingWindowProc;
        wc.lpszClassName = u"QvTestKillingWindow";
        RegisterClassExW(&wc);
        // A different cell value and a modified note make sure that a finished save would have
        // changed the file.
        Number(0, 1, 2.0);
        note->modified = true;
        // The window is put straight into the note, without the hooks, so the save's request for
        // text goes to the procedure that kills the process.
        note->window = CreateWindowExW(0, u"QvTestKillingWindow", u"", WS_OVERLAPPED, 0, 0, 10, 10,
                                       nullptr, nullptr, nullptr, nullptr);
        SaveDocument(false, false, WideView(path));
        // Reached only if the save was not killed. It ends the child at once, so that the child
        // does not carry on with the remaining tests, and the parent then sees a normal exit and
        // fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WTERMSIG has a meaning only when WIFSIGNALED is true, so the order of the two matters.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
    std::ifstream in(folder_ / "killed.qv1", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    // The dead child could remove nothing, so a temporary file that the save had put beside the
    // document would still be found here.
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename(), "killed.qv1") << "nothing is left beside the file";
    // The parent still holds its own note "Kept"; it has to go before the open, or the count below
    // would not speak for the file.
    ClearWorksheet(true);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(TextOf(Notes()[0]), std::string("first") + '\0');
}

} // namespace
} // namespace document_test
