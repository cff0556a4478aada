// A whole document with the streams beside its cells: two notes, three
// recent commands with their snapshots, one of them the saved selection
// of a criterion. Saved and opened again it keeps them all; another reader
// of compound files finds the streams and another zlib inflates them; a
// save killed while the streams are written leaves the previous document.
#include "app/base/ui_strings.h"
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/document/document_streams.h"
#include "app/document/notes.h"
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/document/saved_analyses.h"
#include "app/document/saved_selections.h"
#include "common/command_output.h"
#include "common/english_bundle.h"
#include "doubles/seam_doubles.h"
#include "support/memory.h"
#include "tests/app/document/killed_save.h"
#include "tests/app/document/stream_document_fixture.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace document_test {
namespace {

const std::string kMethod = "{\\rtf1 Weights measured twice\\par}";
const std::string kPlain = "Plain remarks on the sample";
// Pushed in this order, so that the last one, 1819, is the most recent and comes first when the
// slots are read back.
constexpr int32_t kCommands[] = {1821, 1820, 1819};

class WholeDocument : public StreamDocumentTest
{
protected:
    WholeDocument() : StreamDocumentTest("whole", true, true) {}
    // An ASSERT needs a function returning void and leaves only this helper. A test goes on after
    // a failure here, though it is marked as failed.
    static void AddNote(std::u16string_view name, const std::string& text, bool rtf)
    {
        ASSERT_NE(AddTextNote(name, text, rtf), nullptr);
    }
    // Two notes, and three commands whose dialogs were confirmed, the last
    // with the criterion "weight > 60".
    static void FillDocument()
    {
        Number(0, 1, 61.5);
        Text(0, 0, u"weight");
        AddNote(u"Method", kMethod, true);
        AddNote(u"Remarks", kPlain, false);
        for (const int32_t code : kCommands) {
            // Runs before the choices of each command are set, so a snapshot is not built on those
            // of the round before.
            InitProcedureOptions();
            SetOptionByte(ProcedureOptions, 1760, 1);
            // The command's own code is stored among its options. Held() prints it beside the code
            // of the slot, so a snapshot that ended up in the wrong slot shows as two different
            // numbers.
            SetOptionInt(ProcedureOptions, 1800, code);
            SetOptionText(ProcedureOptions, 1140, WideView(u"weight"));
            if (code == 1819) SetOptionText(ProcedureOptions, 1250, WideView(u"weight > 60"));
            // Gives each command a title number of its own: 1821 becomes 10002, 1820 becomes 10001
            // and 1819 becomes 10000.
            PushRecentCommand(code, code - 1819 + 10000, false);
        }
    }
    // What the open document holds: its notes as name=text, then each
    // recent command with the choices its snapshot gives back.
    static std::vector<std::string> Held()
    {
        std::vector<std::string> held;
        NotesItem* note = nullptr;
        // The first call must be told to start from the beginning; after that the walk goes on
        // from the note it returned last, until there is none.
        for (bool first = true; NextNotesItem(first, note); first = false) {
            const std::u16string name(note->name);
            // textSize counts the terminator, which is left out here. A note still marked as
            // modified gets a suffix, so it cannot equal its entry in kExpected.
            held.push_back(
                std::string(name.begin(), name.end()) + "=" +
                std::string(reinterpret_cast<const char*>(note->text), note->textSize - 1) +
                (note->modified ? " (modified)" : ""));
        }
        std::vector<uint8_t> record(kProcedureOptionsSize);
        for (uint32_t slot = 0; slot < kRecentCommandSlots; ++slot) {
            int32_t code = 0;
            int32_t title = 0;
            // Empty slots are passed over, so the result holds only filled slots, the most recent
            // first.
            if (!GetRecentCommandSnapshot(slot, code, title, record.data())) continue;
            // Made anew and zeroed for each slot, so the criterion of one command cannot appear
            // under the next.
            WCHAR criterion[kNameCapacity] = {};
            GetOptionText(record.data(), 1250, WideSpan(criterion));
            const std::u16string c(criterion);
            held.push_back(std::to_string(code) + ":" +
                           std::to_string(GetOptionInt(record.data(), 1800)) + ":" +
                           std::string(c.begin(), c.end()));
        }
        return held;
    }
    // Closes the document, clears the worksheet and resets the options before opening, so that
    // what is found afterwards comes from the file and is not left over in memory. Notes are not
    // closed here by a call of their own. A failed ASSERT leaves only this function, not the test.
    void Reopen(const std::u16string& path)
    {
        CloseDocumentFile();
        ClearWorksheet(true);
        ASSERT_TRUE(InitProcedureOptions());
        ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    }
};

// Built from kMethod and kPlain when the program starts. Objects in one source file are set up
// from top to bottom, so this must stay below them. Commands without a criterion end in a bare
// colon.
const std::vector<std::string> kExpected = {
    "Method=" + kMethod, "Remarks=" + kPlain, "1819:1819:weight > 60", "1820:1820:", "1821:1821:",
};

// The document is checked three ways: by what the program holds after opening it, by the options
// restored for a dialog, and by Python reading the raw streams. The first two need no outside
// program and come first, so they also run where olefile is missing.
TEST_F(WholeDocument, NotesRecentCommandsAndTheSavedSelectionSurviveSaveAndOpen)
{
    FillDocument();
    const std::u16string path = Path("whole.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    // Saving has to clear the modified marks, and reading the notes back must not set them again,
    // which is checked once more after the open.
    EXPECT_FALSE(AreNotesModified());
    Reopen(path);
    EXPECT_EQ(Held(), kExpected);
    EXPECT_FALSE(AreNotesModified());
    RestoreRecentCommandOptions(1819);
    WCHAR criterion[kNameCapacity] = {};
    GetOptionText(ProcedureOptions, 1250, WideSpan(criterion));
    EXPECT_EQ(std::u16string(criterion), u"weight > 60")
        << "the command's dialog opens with its criterion";

    // Another reader lists the streams; another zlib inflates the notes'
    // text and every block of the saved selections.
    CloseDocumentFile();
    // The shell prints "yes" only if the import succeeded, so a missing Python and a missing
    // module both end in the skip.
    if (qvtest::CommandOutput("/usr/bin/python3 -c 'import olefile' 2>/dev/null && echo yes")
            .find("yes") == std::string::npos)
        GTEST_SKIP() << "python3-olefile is not installed";
    // The notes begin with four bytes that are passed over, then come records of a u16 tag, a u32
    // length and the data; tag 165 is a compressed text and tag 0 ends the list. The selections
    // are zlib blocks, each after its u32 length, and hold records of a u16 length, a u16 tag and
    // the data. Their last record has four bytes of data, so its tag lies six bytes before the
    // end.
    const std::string script =
        "import olefile, struct, sys, zlib\n"
        "o = olefile.OleFileIO(sys.argv[1])\n"
        "names = ['/'.join(p) for p in o.listdir()]\n"
        "print('QuorvelNotes' in names, 'SavedSelections' in names)\n"
        "d = o.openstream('QuorvelNotes').read()\n"
        "i = 4\n"
        "while True:\n"
        "    tag, = struct.unpack_from('<H', d, i)\n"
        "    if tag == 0: break\n"
        "    n, = struct.unpack_from('<I', d, i + 2)\n"
        "    if tag == 165: print(zlib.decompress(d[i + 6:i + 6 + n]).rstrip(b'\\0').decode())\n"
        "    i += 6 + n\n"
        "d = o.openstream('SavedSelections').read()\n"
        "i, plain = 0, b''\n"
        "while i < len(d):\n"
        "    n, = struct.unpack_from('<I', d, i)\n"
        "    plain += zlib.decompress(d[i + 4:i + 4 + n])\n"
        "    i += 4 + n\n"
        "at, commands = 0, []\n"
        "while at < len(plain):\n"
        "    n, tag = struct.unpack_from('<HH', plain, at)\n"
        "    if tag == 100: commands.append(str(struct.unpack_from('<I', plain, at + 4)[0]))\n"
        "    at += 4 + n\n"
        "print(' '.join(commands), struct.unpack_from('<H', plain, len(plain) - 6)[0])\n";
    const std::string scriptPath = (folder_ / "read.py").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python opens it.
    std::ofstream(scriptPath) << script;
    const std::string out = qvtest::CommandOutput("/usr/bin/python3 " + scriptPath + " " +
                                                  (folder_ / "whole.qv1").string());
    EXPECT_EQ(out, "True True\n" + kMethod + "\n" + kPlain + "\n1819 1820 1821 9999\n");
}

// A complete document is saved first, then a second save to the same path is killed part of the
// way. The added note and command 1822 belong only to that second save, so finding either of them,
// or missing an old one, would mean that the file had been touched before the new one was
// complete.
TEST_F(WholeDocument, ASaveKilledWhileTheStreamsAreWrittenLeavesThePreviousDocument)
{
    FillDocument();
    const std::u16string path = Path("killed.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    CloseDocumentFile();
    // The notes are written by now; the saved selections are half-way.
    ASSERT_TRUE(KillSaveAfterSavedSelections(path, [] {
        AddNote(u"Never saved", "lost", false);
        InitProcedureOptions();
        PushRecentCommand(1822, 10003, false);
    }));
    // The notes from FillDocument must go, or they could pass for notes read from the file.
    CloseAllNotes();
    Reopen(path);
    EXPECT_EQ(Held(), kExpected);
}

} // namespace
} // namespace document_test
