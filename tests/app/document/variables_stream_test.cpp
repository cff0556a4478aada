// The stream "Variables": the two lists through a save and an open, as
// another reader of compound files and zlib sees it, streams written by hand
// with damage in them, a failed write, and the records of older documents.
#include "app/base/run_length.h"
#include "app/base/storage_stream.h"
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/document/document_streams.h"
#include "app/document/variables_list.h"
#include "app/document/variables_stream.h"
#include "common/failing_storage.h"
#include "platform/peer_process.h"
#include "tests/app/document/document_fixture.h"
#include "tests/app/document/record_streams.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace document_test {
namespace {

// A stream's records, written by hand.
struct Records : qvtest::RecordWriter<Records> {
    // Gives the text as raw UTF-16 bytes in the machine's own order, two per code unit and without
    // a terminator, so u"AGE" becomes six bytes.
    static std::string Chars(const std::u16string& text)
    {
        return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    }
    // Returns the writer itself like Record, so calls can be chained and the order of the calls is
    // the order of the bytes.
    Records& Word(uint16_t tag, uint32_t v) { return Record(tag, Of(v)); }
    Records& Name(const std::u16string& text) { return Record(1150, Chars(text)); }
    // Leaves the group open: records chained after it belong to this entry until End() writes
    // 6000. Some cases leave End() out on purpose.
    Records& Group(uint32_t kind, const std::u16string& name) { return Word(1000, kind).Name(name); }
    Records& End() { return Word(6000, 6000); }
};

// An in-memory compound file with the variables stream.
struct MemoryStorage : qvtest::MemoryStreamStorage {
    MemoryStorage() : MemoryStreamStorage(u"Variables") {}
};

// The names of a list in its order.
std::string Names(int32_t kind)
{
    // Each character is cut down to one byte, so this suits only ASCII names. An empty list gives
    // an empty string, and names are joined by single blanks, so "A B" means two entries in list
    // order.
    std::string out;
    for (const ListEntry* e = FirstListEntry(kind); e; e = e->next) {
        if (!out.empty()) out += ' ';
        for (const WCHAR c : TextOf(e->name).view())
            out += static_cast<char>(c);
    }
    return out;
}

// Copies the characters into a string of its own, so a comparison does not depend on the entry
// staying alive.
std::u16string HeapString(const HeapText& text)
{
    return std::u16string(TextOf(text).view());
}

// The tags of the stream's records in order.
class VariablesStream : public DocumentTest {
protected:
    // The process id in the folder name keeps test processes running side by side out of each
    // other's files. The document name is emptied before the modules start, so no test begins with
    // the name another one left.
    void SetUp() override
    {
        DocumentTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() / ("quorvel_variables_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        DocumentFileName().terminate(0);
        InitDocumentFileModule();
        InitVariablesListModule();
        InitVariablesStreamModule();
    }
    // The document is closed before its folder is removed. DocumentLoading is lowered here as
    // well, because an ASSERT that fails between raising and lowering it leaves the test body at
    // once, and the flag would then leak into the next test. The lists are global too, so both are
    // emptied.
    void TearDown() override
    {
        CloseDocumentFile();
        DocumentLoading = false;
        SetDocumentStreamHandlers(DocumentStream::Variables, {});
        ClearVariablesOrFilters(kVariablesList);
        ClearVariablesOrFilters(kFiltersList);
        std::filesystem::remove_all(folder_);
        DocumentTest::TearDown();
    }
    // Widens the path byte by byte, which is right only while the temporary folder and the file
    // name are plain ASCII.
    std::u16string Path(const std::string& name) const
    {
        const std::string s = (folder_ / name).string();
        return std::u16string(s.begin(), s.end());
    }
    std::string File(const std::string& name) const { return (folder_ / name).string(); }
    void ClearLists()
    {
        ClearVariablesOrFilters(kVariablesList);
        ClearVariablesOrFilters(kFiltersList);
    }
    // Reads the stream as the document reader does: while loading.
    bool Read(const std::string& bytes)
    {
        MemoryStorage storage;
        storage.Put(bytes);
        DocumentLoading = true;
        // The result is kept in a variable so that the flag can be lowered before returning,
        // whether the read succeeded or not.
        const bool read = ReadVariablesStream(storage.get(), false);
        DocumentLoading = false;
        return read;
    }
    std::filesystem::path folder_;
};

// The stream holds the names in descending order because the reader puts each entry in front of
// the list: reading B and then A leaves "A B". The file is checked twice, first by Python on the
// raw bytes and then by the program's own open, so a writer and a reader that share the same
// mistake would still be noticed.
TEST_F(VariablesStream, ASavedDocumentHoldsTheListsInDescendingOrderAndOpensWithThemAscending)
{
    AddVariableOrFilter(kVariablesList, WideView(u"A"));
    AddVariableOrFilter(kVariablesList, WideView(u"B"));
    AddVariableOrFilter(kFiltersList, WideView(u"F"));
    SetVariableOrFilterLabel(kVariablesList, WideView(u"B"), WideView(u"Body weight"), 1);
    ASSERT_TRUE(SaveDocument(false, true, WideView(Path("example.qv1"))));
    CloseDocumentFile();

    const std::string python = "/usr/bin/python3";
    // Stays at -1 when there is no Python to run, so only an import of olefile that really ended
    // with 0 lets the outside check run.
    int status = -1;
    if (qvtest::HaveProgram(python)) qvtest::RunProgram({python, "-c", "import olefile"}, &status);
    if (status == 0) {
        // Every block is a u32 length and one zlib stream. Prints the tags
        // outside the groups and the names of the groups.
        const char* script =
            "import olefile, struct, sys, zlib\n"
            "ole = olefile.OleFileIO(sys.argv[1])\n"
            "data = ole.openstream('Variables').read()\n"
            "at, plain = 0, b''\n"
            "while at < len(data):\n"
            "    n = struct.unpack_from('<I', data, at)[0]\n"
            "    plain += zlib.decompress(data[at + 4:at + 4 + n]); at += 4 + n\n"
            "at, out = 0, []\n"
            "while at < len(plain):\n"
            "    n, tag = struct.unpack_from('<HH', plain, at)\n"
            "    if tag == 1150: out.append(plain[at + 4:at + 4 + n].decode('utf-16-le'))\n"
            "    elif tag in (1, 9000): out.append(str(tag))\n"
            "    at += 4 + n\n"
            "print(' '.join(out))\n";
        // Tag 1 opens the stream and 9000 ends it. Between them come the variables, B before A,
        // and then the filter F. The script prints no other tags, so new record types inside a
        // group do not disturb this line.
        EXPECT_EQ(qvtest::RunProgram({python, "-c", script, File("example.qv1")}), "1 B A F 9000\n");
    } else {
        // Only a notice and not a skip, because the round trip below needs no Python and still has
        // to run.
        std::fprintf(stderr, "python3-olefile is not installed: the stream is not read by another reader\n");
    }

    // Without this the entries added above could pass for entries read from the file.
    ClearLists();
    ASSERT_TRUE(OpenDocumentFile(WideView(Path("example.qv1"))));
    EXPECT_EQ(Names(kVariablesList), "A B");
    EXPECT_EQ(Names(kFiltersList), "F");
    const ListEntry* b = FindVariable(WideView(u"B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(HeapString(b->label), u"Body weight");
    EXPECT_EQ(b->selectFlag, 1);
}

// SMOKER gets one text code and one numeric code, two missing-value style numbers and one text
// property; PLAIN gets nothing. The tags are checked first and the contents after reading back, so
// both a wrong order in the stream and a lost value are noticed.
TEST_F(VariablesStream, ValueLabelsAndPropertiesComeBackInTheirOrder)
{
    AddVariableOrFilter(kVariablesList, WideView(u"SMOKER"));
    AddVariableOrFilter(kVariablesList, WideView(u"PLAIN"));
    ListEntry* smoker = FindVariable(WideView(u"SMOKER"));
    ASSERT_NE(smoker, nullptr);
    // A text code is passed as kTextCodeValue together with its text, a numeric code as the number
    // with an empty text. The text code is set first, and the checks after reading expect it first
    // again.
    SetValueLabel(smoker, kTextCodeValue, WideView(u"yes"), WideView(u"Yes"));
    SetValueLabel(smoker, 1.0, WideView(), WideView(u"One"));
    VariableProperties p{};
    p.numericCount = 2;
    // A code of 0 is a real entry: numericCount says how many codes are in use, not their values.
    // It must therefore be written as record 4010 like any other.
    p.numericCodes[0] = 0;
    p.numericCodes[1] = 2.5;
    p.numericFlags[1] = 1;
    p.textCount = 1;
    // 79 characters is the longest text a code keeps, as the clamping test below shows with 100.
    // The temporary string lives until the end of this statement, which is long enough for the
    // copy.
    CopyString(WideSpan(p.textCodes[0]), WideView(std::u16string_view(std::u16string(79, u't'))));
    p.textFlags[0] = 1;
    SetVariableProperties(WideView(u"SMOKER"), p);

    MemoryStorage storage;
    ASSERT_TRUE(WriteVariablesStream(storage.get()));
    // SMOKER first (descending order), its value labels in their order, its
    // properties; PLAIN has none, so its 6000 follows its name.
    const std::vector<uint16_t> expected = {1,    1000, 1120, 1150, 1500, 1520, 1530, 1800, 1500, 1510,
                                            1530, 1800, 4000, 4001, 4010, 4050, 4011, 4051, 4090, 4130,
                                            6000, 1000, 1120, 1150, 6000, 9000};
    // The first value label carries 1520 for its text code and the second 1510 for its number;
    // both run from 1500 to 1800. Property records add the index to a base: numeric code i is 4010
    // + i and its flag 4050 + i, text code i is 4090 + i and its flag 4130 + i. So 2.5 at index 1
    // is 4011 followed by 4051. Flags are written even when they are 0, as 4050 is here.
    const std::vector<uint16_t> tags = qvtest::RecordTags(storage.Inflated());
    EXPECT_EQ(tags, expected);

    ClearLists();
    DocumentLoading = true;
    ASSERT_TRUE(ReadVariablesStream(storage.get(), false));
    DocumentLoading = false;
    EXPECT_EQ(Names(kVariablesList), "PLAIN SMOKER");
    smoker = FindVariable(WideView(u"SMOKER"));
    ASSERT_NE(smoker, nullptr);
    const ValueLabel* first = smoker->valueLabels;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, kTextCodeValue);
    EXPECT_EQ(HeapString(first->text), u"yes");
    EXPECT_EQ(HeapString(first->label), u"Yes");
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->value, 1.0);
    EXPECT_EQ(HeapString(first->next->label), u"One");
    EXPECT_EQ(first->next->next, nullptr);
    VariableProperties back{};
    ASSERT_TRUE(GetVariableProperties(WideView(u"SMOKER"), back));
    EXPECT_TRUE(SamePropertiesRecord(back, p));
    // A variable without properties comes back with a record of counts 0.
    ASSERT_TRUE(GetVariableProperties(WideView(u"PLAIN"), back));
    // The record still held SMOKER's counts of 2 and 1 before this call, so a sum of 0 also shows
    // that the call filled it anew.
    EXPECT_EQ(back.numericCount + back.textCount, 0u);
}

// Names are not matched against the list while reading. Starting from "A C", the group B gives "B
// A C" and the group A then gives "A B A C", with the second A kept as an entry of its own.
TEST_F(VariablesStream, AMergeReadsInFrontOfTheListsEntriesKeepingDuplicates)
{
    AddVariableOrFilter(kVariablesList, WideView(u"C"));
    AddVariableOrFilter(kVariablesList, WideView(u"A"));
    ASSERT_TRUE(Read(Records().Word(1, 1).Group(1, u"B").End().Group(1, u"A").End().Word(9000, 0).bytes));
    EXPECT_EQ(Names(kVariablesList), "A B A C");
}

// Each case pairs a damaged or unusual stream with the names that must survive it. Every read has
// to report success, since odd contents are passed over and whatever was read before the damage is
// kept. The 300-character name and label afterwards show that both are cut to 263 characters.
TEST_F(VariablesStream, HandWrittenStreamsAreReadWithinTheirBounds)
{
    const std::u16string longName(300, u'n');
    struct Case {
        const char* what;
        std::string stream;
        const char* variables;
        const char* filters;
    };
    const Case cases[] = {
        {"an unknown record inside a group is skipped",
         Records().Word(1000, 1).Record(1200, "abcdef").Name(u"AGE").End().bytes, "AGE", ""},
        {"a group of another kind is skipped",
         Records().Group(7, u"ODD").End().Group(2, u"F").End().bytes, "", "F"},
        {"a group without a name adds no entry", Records().Word(1000, 1).Word(1120, 1).End().Group(1, u"X").End().bytes,
         "X", ""},
        {"records outside a group change nothing",
         Records().Name(u"LOST").Word(1500, 1500).Word(1800, 1800).Group(1, u"K").End().Name(u"AFTER").bytes, "K", ""},
        {"an empty name adds no entry", Records().Group(1, u"").End().bytes, "", ""},
        {"8-bit names of older writers", Records().Word(1000, 2).Record(1100, "SEX>1").End().bytes, "", "SEX>1"},
        {"no end record keeps what was read", Records().Group(1, u"A").bytes, "A", ""},
        {"a cut header ends the read", Records().Group(1, u"A").End().bytes + std::string("\x02", 1), "A", ""},
    };
    // The lists are emptied for each case because a read adds to what is there; otherwise the
    // names of earlier cases would pile up.
    for (const Case& c : cases) {
        ClearLists();
        EXPECT_TRUE(Read(c.stream)) << c.what;
        EXPECT_EQ(Names(kVariablesList), c.variables) << c.what;
        EXPECT_EQ(Names(kFiltersList), c.filters) << c.what;
    }

    ClearLists();
    // Record 1160 carries the label. Both texts are 300 characters long, so each one has to be cut
    // separately.
    ASSERT_TRUE(Read(Records().Group(1, longName).Record(1160, Records::Chars(longName)).End().bytes));
    const ListEntry* entry = FirstListEntry(kVariablesList);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(HeapString(entry->name), std::u16string(263, u'n'));
    EXPECT_EQ(HeapString(entry->label), std::u16string(263, u'n'));
}

// Each block of property tags has room for 40 indexes, but a variable keeps six codes of each
// sort. The stream claims 40 codes and sends records for indexes 0, 5 and higher ones: 4015 is
// index 5, the last that fits, while 4049 is index 39 and must not be stored.
TEST_F(VariablesStream, PropertyRecordsBeyondTheSixCodesAreSkippedAndCountsClamped)
{
    Records r;
    r.Group(1, u"V").Word(4000, 40).Word(4001, 40);
    r.Record(4010, Records::Of(1.5)).Record(4015, Records::Of(6.5)).Record(4049, Records::Of(9.0));
    // 4055 is the flag of numeric code 5 and fits; 4089 is the flag of index 39 and is skipped.
    r.Record(4055, "\x01").Record(4089, "\x01");
    // The text for index 0 is longer than its field and is cut; 4129 is index 39 again.
    r.Record(4090, Records::Chars(std::u16string(100, u'c'))).Record(4129, Records::Chars(u"far"));
    // 4135 is the flag of text code 5, 4159 that of index 29.
    r.Record(4135, "\x01").Record(4159, "\x01");
    r.End();
    // A filter named like the variable leaves its record as it was.
    r.Group(2, u"V").Word(4000, 1).Record(4010, Records::Of(99.0)).End();
    ASSERT_TRUE(Read(r.bytes));
    VariableProperties p{};
    ASSERT_TRUE(GetVariableProperties(WideView(u"V"), p));
    // The filter V sent a count of 1 and the code 99.0. Finding 6 here and 1.5 below shows that
    // neither reached the variable of the same name.
    EXPECT_EQ(p.numericCount, 6u);
    EXPECT_EQ(p.textCount, 6u);
    EXPECT_EQ(p.numericCodes[0], 1.5);
    EXPECT_EQ(p.numericCodes[5], 6.5);
    EXPECT_EQ(p.numericFlags[5], 1);
    EXPECT_EQ(p.textFlags[5], 1);
    EXPECT_EQ(std::u16string(WideView(p.textCodes[0]).view()), std::u16string(79, u'c'));
}

// A first write into a stream with ample room measures the full size. The same lists are then
// written into streams too small by everything, by half and by one byte, and each time the writer
// has to report the failure.
TEST_F(VariablesStream, AFailedWriteFailsTheWriter)
{
    for (const char16_t* name : {u"A", u"B", u"C"})
        AddVariableOrFilter(kVariablesList, WideView(std::u16string_view(name)));
    qvtest::FailingStream roomy(1u << 30);
    qvtest::OneStreamStorage storage(&roomy);
    ASSERT_TRUE(WriteVariablesStream(&storage));
    // The lists must not change after this point, or the sizes tried below would no longer fit the
    // stream being written.
    const ULONG whole = roomy.written();
    // A room of 0 fails at the first bytes. whole - 1 fails only at the very end, which catches a
    // writer that ignores the result of its last write.
    for (const ULONG room : {ULONG{0}, whole / 2, whole - 1}) {
        qvtest::FailingStream failing(room);
        qvtest::OneStreamStorage full(&failing);
        EXPECT_FALSE(WriteVariablesStream(&full)) << room << " of " << whole << " bytes";
    }
}

// Nothing was put into the storage, so there is no stream to open. That counts as a document with
// empty lists, and the reader returns true.
TEST_F(VariablesStream, AMissingStreamIsNoFailure)
{
    MemoryStorage empty;
    EXPECT_TRUE(ReadVariablesStream(empty.get(), false));
    EXPECT_EQ(FirstListEntry(kVariablesList), nullptr);
}

// An old list record: type, two unused words, then each text as its length,
// its bytes and a terminator.
std::string OldListRecord(uint16_t type, const std::string& a, const std::string& b)
{
    // The three words take bytes 0 to 5, so the first length sits at bytes 6 and 7 and the first
    // text starts at byte 8. The test of cut records relies on these offsets.
    std::string r = Records::Of(type) + Records::Of(uint16_t{0}) + Records::Of(uint16_t{0});
    r += Records::Of(static_cast<uint16_t>(a.size()));
    // The length does not count the terminator, and an empty text is only its zero length with no
    // terminator after it. "AGE" with an empty second text therefore makes 6 + 2 + 4 + 2 = 14
    // bytes.
    if (!a.empty()) r += a + '\0';
    r += Records::Of(static_cast<uint16_t>(b.size()));
    if (!b.empty()) r += b + '\0';
    return r;
}

// The old packed entry: kind, name and label, select flag, run-length
// packed.
std::vector<uint8_t> PackedEntry(int32_t kind, const std::string& name, const std::string& label, uint16_t select,
                                 uint32_t size = 524)
{
    // The entry starts as all zeros, which also terminates the texts. The kind is at byte 4, the
    // name at 8, the label at 263 and the select flag at 518. Nothing checks the lengths: a name
    // of more than 254 characters would lose its terminator to the label. A size other than 524
    // makes an entry the reader has to refuse.
    std::vector<uint8_t> entry(size, 0);
    std::memcpy(entry.data() + 4, &kind, 4);
    std::memcpy(entry.data() + 8, name.data(), name.size());
    std::memcpy(entry.data() + 263, label.data(), label.size());
    std::memcpy(entry.data() + 518, &select, 2);
    std::vector<uint8_t> packed(size);
    uint32_t length = 0;
    EXPECT_TRUE(PackRunLength(entry.data(), size, packed.data(), length));
    // The buffer was made as large as the unpacked entry; only the bytes the packer reported are
    // kept, so the size handed to the reader is exact.
    packed.resize(length);
    return packed;
}

// Passes the exact byte count, so the end of the string is the bound the reader has to keep.
// Callers raise DocumentLoading around it.
void ReadOld(int32_t kind, const std::string& record)
{
    ReadLegacyListRecord(kind, reinterpret_cast<const uint8_t*>(record.data()), static_cast<uint32_t>(record.size()));
}

// A record of type 1 names a variable and a filter at once, so one call fills both lists. A record
// of type 3 gives a name and its label, and the kind argument chooses the list: 1 for variables, 2
// for filters. The packed record carries its kind inside the entry.
TEST_F(VariablesStream, OldRecordsAddTheirEntriesAndLabels)
{
    DocumentLoading = true;
    ReadOld(1, OldListRecord(1, "AGE", "SEX>1"));
    DocumentLoading = false;
    EXPECT_EQ(Names(kVariablesList), "AGE");
    EXPECT_EQ(Names(kFiltersList), "SEX>1");

    ClearLists();
    DocumentLoading = true;
    ReadOld(1, OldListRecord(3, "AGE", "Age in years"));
    ReadOld(2, OldListRecord(3, "W>2", "Heavy"));
    const std::vector<uint8_t> packed = PackedEntry(1, "SEX", "Sex of the child", 1);
    ReadPackedVariableRecord(packed.data(), static_cast<uint32_t>(packed.size()));
    DocumentLoading = false;
    EXPECT_EQ(Names(kVariablesList), "AGE SEX");
    ASSERT_NE(FindVariable(WideView(u"AGE")), nullptr);
    EXPECT_EQ(HeapString(FindVariable(WideView(u"AGE"))->label), u"Age in years");
    EXPECT_EQ(HeapString(FindVariable(WideView(u"SEX"))->label), u"Sex of the child");
    EXPECT_EQ(FindVariable(WideView(u"SEX"))->selectFlag, 1);
    ASSERT_NE(FirstListEntry(kFiltersList), nullptr);
    EXPECT_EQ(HeapString(FirstListEntry(kFiltersList)->label), u"Heavy");
}

// Of all the records given here only the first adds an entry, and that one only with the two
// letters that are really there.
TEST_F(VariablesStream, OldRecordsAreReadWithinTheirBytes)
{
    DocumentLoading = true;
    // Lengths beyond the record: the texts take what is there.
    std::string cut = OldListRecord(1, "AGE", "");
    // Both length bytes become 0x7f, so the record claims a text of 32639 bytes.
    cut[6] = '\x7f';
    cut[7] = '\x7f';
    // Ten bytes are the three words, the length and "AG", so the name has to end where the record
    // does.
    ReadOld(1, cut.substr(0, 10));
    // A single byte does not even hold the type.
    ReadOld(1, std::string("\x01", 1));
    // Type 9 is neither of the known list records, so both its texts are ignored.
    ReadOld(1, OldListRecord(9, "ODD", "X"));
    // A packed block that unpacks beyond 524 bytes, one cut short, and one
    // of another kind add nothing.
    const std::vector<uint8_t> large = PackedEntry(1, "LARGE", "", 0, 600);
    ReadPackedVariableRecord(large.data(), static_cast<uint32_t>(large.size()));
    const std::vector<uint8_t> whole = PackedEntry(1, "CUT", "", 0);
    // The entry would be valid if whole; without its last three packed bytes it can no longer
    // unpack completely.
    ReadPackedVariableRecord(whole.data(), static_cast<uint32_t>(whole.size() - 3));
    const std::vector<uint8_t> other = PackedEntry(5, "OTHER", "", 0);
    ReadPackedVariableRecord(other.data(), static_cast<uint32_t>(other.size()));
    DocumentLoading = false;
    // A single name proves several things at once: LARGE, CUT, OTHER and ODD are all absent, and
    // AGE was cut instead of being read past its end.
    EXPECT_EQ(Names(kVariablesList), "AG");
    EXPECT_EQ(Names(kFiltersList), "");
}

} // namespace
} // namespace document_test
