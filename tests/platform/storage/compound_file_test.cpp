/*
 * Tests the storage layer through its COM-style interfaces: compound files, their streams and
 * sub-storages, property sets, sharing rules and the way a save reaches the disk. The fixture
 * supplies a path in a test folder and a sample document with known contents, which tests read
 * back, hand to other programs, damage with injected file failures or reopen. Interface pointers
 * are raw, so each test releases what it opened, and a release often has to come before the next
 * open because streams and files are held exclusively. The injected failures and the write piece
 * size are global state that the fixture's teardown resets.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/files.h"
#include "platform/storage.h"
#include "platform/testing.h"
#include "platform/peer_process.h"

namespace {

// The olefile test spells this class out as text, 6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9, so a
// change here has to be made there too.
const CLSID kDocumentClass = {0x6864BCDB, 0xD0AF, 0x46BC, {0xAE, 0xB1, 0x21, 0x68, 0xB8, 0xC1, 0x0E, 0xD9}};
const char* kPython = "/usr/bin/python3";
const char* kGsf = "/usr/bin/gsf";

// Widens byte by byte, which is right for ASCII only. A path with UTF-8 sequences would come out
// as one unit per byte.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Makes contents that can be computed again for comparison. With seed 1 the bytes start 01, 08,
// 0f, 16, because each step adds 7. The i / 251 term shifts the sequence as it goes on; without it
// the bytes would repeat every 256, and exchanged sectors would look the same.
std::string Pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed + i / 251) & 0xFF);
    return bytes;
}

// Streams and their contents that every sample file holds: one in the mini
// stream, one above the mini-stream limit, one empty, one in a sub-storage.
const std::string kMain = Pattern(100, 1);
// The size is no multiple of 512 or 4096, so the last sector is partly filled and a reader has to
// go by the recorded stream size.
const std::string kBig = Pattern(10000, 2);
const std::string kInner = Pattern(4096, 3); // exactly the limit: a regular stream

// Puts the whole contents in with one Write. STGM_CREATE replaces a stream of the same name, which
// later tests use to overwrite a sample stream. The ASSERT macros need a void function, and a
// fatal failure leaves this helper but not the test that called it.
void WriteStream(IStorage* storage, const char16_t* name, const std::string& bytes)
{
    IStream* stream = nullptr;
    ASSERT_EQ(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    EXPECT_EQ(written, bytes.size());
    // An open stream can be neither opened again nor destroyed, so it must be let go before a test
    // reads the same name back.
    stream->Release();
}

// Returns the contents, or "<missing>" when the open fails for whatever reason, so that a failed
// open differs from an empty stream. The buffer is sized from Stat and read in one call.
std::string ReadStream(IStorage* storage, const char16_t* name)
{
    IStream* stream = nullptr;
    if (storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) != S_OK) return "<missing>";
    STATSTG stat{};
    // STATFLAG_NONAME leaves the name out of the result, so there is no string to free.
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    stream->Release();
    // Cuts the buffer to what was really read. A short read then shows up as a mismatch and isn't
    // hidden behind zero bytes.
    bytes.resize(read);
    return bytes;
}

// Splits the value into its 32-bit halves: the first cast drops the upper half, the shift brings
// it down. For example, 0x100000005 gives a low part of 5 and a high part of 1.
FILETIME Time(ULONGLONG value) { return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)}; }

// 2024-03-01 12:00:00 UTC and 2024-03-02 08:30:00 UTC as file times:
// (datetime(2024,3,1,12) - datetime(1601,1,1)) in 100-ns units (Python).
constexpr ULONGLONG kCreated = 133537680000000000ULL;
// Later than kCreated by 738,000,000,000 units of 100 ns, which is 73,800 seconds or 20.5 hours.
constexpr ULONGLONG kSaved = 133538418000000000ULL;

// Fills the summary information set of a storage with seven strings and two times. The caller
// still has to commit or release the storage for them to reach the file.
void WriteSummary(IStorage* storage)
{
    IPropertySetStorage* sets = nullptr;
    ASSERT_EQ(storage->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets)), S_OK);
    IPropertyStorage* summary = nullptr;
    ASSERT_EQ(sets->Create(FMTID_SummaryInformation, &FMTID_SummaryInformation, PROPSETFLAG_DEFAULT,
                           STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &summary),
              S_OK);
    // The order matters: the first seven ids pair with texts by index, index 7 takes kCreated and
    // index 8 takes kSaved. A new string property has to go before the two times, and the counts 7
    // and 9 below have to grow with it.
    const PROPID ids[] = {PIDSI_APPNAME, PIDSI_AUTHOR, PIDSI_LASTAUTHOR, PIDSI_COMMENTS, PIDSI_TITLE,
                          PIDSI_SUBJECT, PIDSI_KEYWORDS, PIDSI_CREATE_DTM, PIDSI_LASTSAVE_DTM};
    const char16_t* texts[] = {u"Quorvel", u"Ann Author", u"Len Last", u"Some comments", u"Blood pressure study",
                               u"Cardiology", u"bp; trial"};
    PROPSPEC specs[9];
    PROPVARIANT values[9];
    for (int i = 0; i < 9; ++i) {
        specs[i].ulKind = PRSPEC_PROPID;
        specs[i].propid = ids[i];
        values[i] = PROPVARIANT{};
        if (i < 7) {
            values[i].vt = VT_LPWSTR;
            // The cast is needed because the PROPVARIANT member is not const. The values point at
            // literals, so this array must not be passed to FreePropVariantArray.
            values[i].pwszVal = const_cast<LPWSTR>(texts[i]);
        } else {
            values[i].vt = VT_FILETIME;
            values[i].filetime = Time(i == 7 ? kCreated : kSaved);
        }
    }
    // The last argument is the lowest id to hand out to properties given by name. All nine are
    // given by id here, so it has no effect.
    EXPECT_EQ(summary->WriteMultiple(9, specs, values, PID_FIRST_USABLE), S_OK);
    summary->Release();
    sets->Release();
}

// Gives each test a document path and the means to write and reopen the sample there. Tests may
// point path_ at another file before they call Open.
class CompoundFile : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qvtest::ConfigFolder() + "/docs";
        // Writing a placeholder makes sure that the folder exists before a test creates a document
        // in it.
        qvtest::WriteFile(folder_ + "/.keep", "");
        path_ = folder_ + "/sample.qv1";
    }
    void TearDown() override
    {
        // A count of 0 disarms a failure. This runs even when a test stops at a fatal assertion,
        // so no armed failure or small piece size carries over into the next test. Some tests
        // leave their settings in place and rely on it.
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvFailFileCall(QV_FAULT_FLUSHFILEBUFFERS, 0);
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        QvSetWriteAllPiece(0);
    }

    // Writes the complete sample document and closes it, so the caller can open the file at once.
    // Because of STGM_CREATE it also replaces a document already at path_, which lets a test put
    // the old state back.
    void WriteSample()
    {
        IStorage* root = nullptr;
        ASSERT_EQ(StgCreateDocfile(Wide(path_).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
        ASSERT_EQ(WriteClassStg(root, kDocumentClass), S_OK);
        WriteStream(root, u"QuorvelData", kMain);
        WriteStream(root, u"Big", kBig);
        WriteStream(root, u"Empty", "");
        IStorage* sub = nullptr;
        ASSERT_EQ(root->CreateStorage(u"Sub", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &sub), S_OK);
        WriteStream(sub, u"Inner", kInner);
        sub->Release();
        WriteSummary(root);
        // Committing before the release matters for the check: Commit returns an HRESULT, while
        // Release returns a reference count and could not report a failed write.
        EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        root->Release();
    }

    // Opens the document at path_ and gives the caller the reference to release. A function that
    // returns a value can't use ASSERT, so a failure is recorded and null may come back; callers
    // check the pointer before relying on it.
    IStorage* Open(DWORD mode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE)
    {
        IStorage* root = nullptr;
        EXPECT_EQ(StgOpenStorage(Wide(path_).c_str(), nullptr, mode, nullptr, 0, &root), S_OK);
        return root;
    }

    std::string folder_;
    std::string path_;
};

// Covers the round trip through the file: class, streams of each size class, a nested stream, the
// summary and the element list.
TEST_F(CompoundFile, ReadsBackWhatItWrote)
{
    WriteSample();
    EXPECT_EQ(StgIsStorageFile(Wide(path_).c_str()), S_OK);
    IStorage* root = Open(STGM_READ | STGM_SHARE_DENY_WRITE);
    ASSERT_TRUE(root);
    CLSID clsid{};
    ASSERT_EQ(ReadClassStg(root, &clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, kDocumentClass));
    EXPECT_EQ(ReadStream(root, u"QuorvelData"), kMain);
    EXPECT_EQ(ReadStream(root, u"quorveldata"), kMain) << "element names compare without regard to case";
    EXPECT_EQ(ReadStream(root, u"Big"), kBig);
    EXPECT_EQ(ReadStream(root, u"Empty"), "");
    IStorage* sub = nullptr;
    // Elements inside a storage are opened with STGM_SHARE_EXCLUSIVE, whatever sharing mode the
    // root was opened with.
    ASSERT_EQ(root->OpenStorage(u"Sub", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub), S_OK);
    EXPECT_EQ(ReadStream(sub, u"Inner"), kInner);
    sub->Release();

    IPropertySetStorage* sets = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets)), S_OK);
    IPropertyStorage* summary = nullptr;
    ASSERT_EQ(sets->Open(FMTID_SummaryInformation, STGM_READ | STGM_SHARE_EXCLUSIVE, &summary), S_OK);
    // The page count is asked for although WriteSummary does not write it. One absent property
    // among present ones still gives S_OK; the property set test at the end shows S_FALSE when
    // none is found.
    PROPSPEC specs[3] = {{PRSPEC_PROPID, {PIDSI_TITLE}}, {PRSPEC_PROPID, {PIDSI_LASTSAVE_DTM}}, {PRSPEC_PROPID, {PIDSI_PAGECOUNT}}};
    PROPVARIANT values[3];
    ASSERT_EQ(summary->ReadMultiple(3, specs, values), S_OK);
    ASSERT_EQ(values[0].vt, VT_LPWSTR);
    EXPECT_EQ(std::u16string(values[0].pwszVal), u"Blood pressure study");
    ASSERT_EQ(values[1].vt, VT_FILETIME);
    EXPECT_EQ(values[1].filetime.dwLowDateTime, Time(kSaved).dwLowDateTime);
    EXPECT_EQ(values[1].filetime.dwHighDateTime, Time(kSaved).dwHighDateTime);
    EXPECT_EQ(values[2].vt, VT_EMPTY) << "a property never written reads as empty";
    // The strings that ReadMultiple returned belong to the caller, and this frees them.
    FreePropVariantArray(3, values);
    summary->Release();
    sets->Release();

    IEnumSTATSTG* elements = nullptr;
    ASSERT_EQ(root->EnumElements(0, nullptr, 0, &elements), S_OK);
    STATSTG items[8];
    ULONG fetched = 0;
    // Asking for eight when five exist gives S_FALSE, meaning fewer than requested. The count in
    // fetched says how many items are valid.
    EXPECT_EQ(elements->Next(8, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 5u); // four elements and the summary information
    // EnumElements hands over the names as task memory, so each must be freed here.
    for (ULONG i = 0; i < fetched; ++i) CoTaskMemFree(items[i].pwcsName);
    elements->Release();
    root->Release();
}

// Checks the written file with independent readers, since an error made alike by this library's
// writer and reader would pass the round trip unnoticed. It needs olefile for the first half and
// gsf for the second.
TEST_F(CompoundFile, OtherReadersListTheSameStreamsClassAndSummary)
{
    // An import that works prints nothing, so output of any length is taken to mean that olefile
    // is not there.
    if (!qvtest::HaveProgram(kPython) || qvtest::RunProgram({kPython, "-c", "import olefile"}).size() > 0) {
        GTEST_SKIP() << "python3-olefile is not installed";
    }
    WriteSample();
    // Prints the class, then the sorted elements with their sizes, a hash of Big, the summary
    // fields and the number of defects olefile noted. The checks below match this text literally,
    // so the print formats and the expected strings have to change together.
    const std::string script =
        "import olefile, sys, hashlib\n"
        "o = olefile.OleFileIO(sys.argv[1])\n"
        "print(o.root.clsid)\n"
        "for e in sorted('/'.join(p) for p in o.listdir(streams=True, storages=True)):\n"
        "    print(e, o.get_size(e) if o.get_type(e) == olefile.STGTY_STREAM else 'storage')\n"
        "print(hashlib.sha256(o.openstream('Big').read()).hexdigest())\n"
        "m = o.get_metadata()\n"
        "for k in ('title','subject','author','keywords','comments','last_saved_by','creating_application'):\n"
        "    v = getattr(m, k)\n"
        "    v = v.decode('utf-8') if isinstance(v, bytes) else v\n"
        "    print(k, v.rstrip('\\0'))\n"
        "print('created', m.create_time.isoformat(), 'saved', m.last_saved_time.isoformat())\n"
        "print('defects', len(o.parsing_issues))\n";
    int status = 0;
    const std::string out = qvtest::RunProgram({kPython, "-c", script, path_}, &status);
    ASSERT_EQ(status, 0) << out;
    // Hashes a plain copy of kBig with the same Python, so that the expected digest follows the
    // pattern and need not be written down here.
    const std::string bigHash =
        qvtest::RunProgram({kPython, "-c", "import hashlib,sys;print(hashlib.sha256(open(sys.argv[1],'rb').read()).hexdigest())",
                            qvtest::WriteFile(folder_ + "/big.bin", kBig)});
    // The control character 5 sorts before letters, which puts the summary stream right after the
    // class. The expected text stops at the space, leaving the size of that stream unchecked.
    EXPECT_NE(out.find("6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9\n\x05SummaryInformation "), std::string::npos) << out;
    EXPECT_NE(out.find("\nBig 10000\nEmpty 0\nQuorvelData 100\nSub storage\nSub/Inner 4096\n"), std::string::npos) << out;
    EXPECT_NE(out.find(bigHash), std::string::npos) << out;
    EXPECT_NE(out.find("title Blood pressure study\n"), std::string::npos) << out;
    EXPECT_NE(out.find("subject Cardiology\n"), std::string::npos) << out;
    EXPECT_NE(out.find("author Ann Author\n"), std::string::npos) << out;
    EXPECT_NE(out.find("keywords bp; trial\n"), std::string::npos) << out;
    EXPECT_NE(out.find("comments Some comments\n"), std::string::npos) << out;
    EXPECT_NE(out.find("last_saved_by Len Last\n"), std::string::npos) << out;
    EXPECT_NE(out.find("creating_application Quorvel\n"), std::string::npos) << out;
    EXPECT_NE(out.find("created 2024-03-01T12:00:00 saved 2024-03-02T08:30:00"), std::string::npos) << out;
    EXPECT_NE(out.find("defects 0"), std::string::npos) << out;

    // Skipping here does not discard the olefile results: a failure recorded above still fails the
    // test.
    if (!qvtest::HaveProgram(kGsf)) GTEST_SKIP() << "libgsf-bin is not installed";
    const std::string list = qvtest::RunProgram({kGsf, "list", path_});
    // The leading space ties a name to the start of its column. The summary name goes without it
    // because a control character stands before the S.
    for (const char* name : {" Big", " Empty", " QuorvelData", " Sub/Inner", "SummaryInformation"}) {
        EXPECT_NE(list.find(name), std::string::npos) << name << "\n" << list;
    }
    EXPECT_EQ(qvtest::RunProgram({kGsf, "cat", path_, "Big"}), kBig);
    const std::string dump = qvtest::RunProgram({kGsf, "dump", path_, "QuorvelData"});
    // These are the first sixteen bytes of Pattern(100, 1): byte i is 7 * i + 1, so byte 15 is
    // 106, or 6a.
    EXPECT_NE(dump.find("0 | 01 08 0f 16 1d 24 2b 32 39 40 47 4e 55 5c 63 6a"), std::string::npos) << dump;
    EXPECT_EQ(qvtest::RunProgram({kGsf, "cat", path_, "Sub/Inner"}), kInner);
    const std::string props = qvtest::RunProgram({kGsf, "listprops", path_}) + qvtest::RunProgram({kGsf, "props", path_, "dc:title", "dc:creator"});
    EXPECT_NE(props.find("Blood pressure study"), std::string::npos) << props;
    EXPECT_NE(props.find("Ann Author"), std::string::npos) << props;
}

// The opposite direction: gsf builds a compound file from plain files, and this library has to
// read the same contents from it.
TEST_F(CompoundFile, OpensAFileWrittenByAnotherTool)
{
    if (!qvtest::HaveProgram(kGsf)) GTEST_SKIP() << "libgsf-bin is not installed";
    const std::string source = folder_ + "/source";
    qvtest::WriteFile(source + "/Small", kMain);
    qvtest::WriteFile(source + "/Large", kBig);
    qvtest::WriteFile(source + "/Nested/Deep", kInner);
    const std::string made = folder_ + "/made.ole";
    int status = 0;
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // The names passed to gsf are relative, so it must run inside the source folder. The output
    // path is used both there and after the return, and so has to be absolute.
    ASSERT_EQ(chdir(source.c_str()), 0);
    qvtest::RunProgram({kGsf, "createole", made, "Small", "Large", "Nested"}, &status);
    // The working directory belongs to the whole process. It is restored before the status is
    // checked, because a failed assertion in between would leave later tests in the wrong folder.
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(status, 0);
    path_ = made;
    IStorage* root = Open(STGM_READ | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(root);
    EXPECT_EQ(ReadStream(root, u"Small"), kMain);
    EXPECT_EQ(ReadStream(root, u"Large"), kBig);
    IStorage* nested = nullptr;
    ASSERT_EQ(root->OpenStorage(u"Nested", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &nested), S_OK);
    EXPECT_EQ(ReadStream(nested, u"Deep"), kInner);
    nested->Release();
    root->Release();
}

// Reads a spreadsheet from the test data, opened for reading only, and checks its stream sizes, a
// property and, where olefile is at hand, the workbook bytes.
TEST_F(CompoundFile, OpensASpreadsheetWrittenByAnOfficeSuite)
{
    path_ = std::string(QV_TEST_DATA_DIR) + "/libreoffice.xls";
    IStorage* root = Open(STGM_READ | STGM_SHARE_DENY_WRITE);
    ASSERT_TRUE(root);
    // Sizes as python3-olefile lists them (see data/README).
    const std::pair<std::u16string, size_t> streams[] = {{u"\x0001" u"CompObj", 73},
                                                         {u"\x0001Ole", 20},
                                                         {u"\x0005" u"DocumentSummaryInformation", 116},
                                                         {u"\x0005SummaryInformation", 172},
                                                         {u"Workbook", 1933}};
    for (const auto& [name, size] : streams) {
        // ReadStream's "<missing>" is 9 characters long, which equals none of the listed sizes, so
        // a failed open is noticed here as well.
        EXPECT_EQ(ReadStream(root, name.c_str()).size(), size) << std::string(name.begin() + 1, name.end());
    }
    IPropertySetStorage* sets = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets)), S_OK);
    IPropertyStorage* summary = nullptr;
    ASSERT_EQ(sets->Open(FMTID_SummaryInformation, STGM_READ | STGM_SHARE_EXCLUSIVE, &summary), S_OK);
    PROPSPEC spec{PRSPEC_PROPID, {PID_CODEPAGE}};
    PROPVARIANT value;
    ASSERT_EQ(summary->ReadMultiple(1, &spec, &value), S_OK);
    EXPECT_EQ(value.vt, VT_I2);
    // The code page is stored as a signed 16-bit number. UTF-8 is 65001, and 65001 - 65536 = -535.
    EXPECT_EQ(value.iVal, -535);
    summary->Release();
    sets->Release();

    // Byte for byte what the peer reader reads.
    if (qvtest::HaveProgram(kPython) && qvtest::RunProgram({kPython, "-c", "import olefile"}).empty()) {
        const std::string workbook = qvtest::RunProgram(
            {kPython, "-c", "import olefile,sys;sys.stdout.buffer.write(olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read())",
             path_});
        EXPECT_EQ(ReadStream(root, u"Workbook"), workbook);
    }
    root->Release();
}

TEST_F(CompoundFile, ReadsTheFourKilobyteSectorVersion)
{
    // A version 4 file made by hand from the published layout (see
    // data/README): streams "Alpha" (mini stream) and "Beta" (5,000 bytes).
    path_ = std::string(QV_TEST_DATA_DIR) + "/version4.cfb";
    IStorage* root = Open(STGM_READ | STGM_SHARE_DENY_WRITE);
    ASSERT_TRUE(root);
    EXPECT_EQ(ReadStream(root, u"Alpha"), "alpha stream of a version 4 file");
    // 5,000 bytes take one full 4,096-byte sector and 904 bytes of a second, so the read has to
    // follow the chain. The pattern repeats every 251 bytes, so the second sector starts with 4096
    // % 251 = 80 and can't be mistaken for the first.
    std::string beta(5000, '\0');
    for (size_t i = 0; i < beta.size(); ++i) beta[i] = static_cast<char>(i % 251);
    EXPECT_EQ(ReadStream(root, u"Beta"), beta);
    root->Release();
}

// Follows uncommitted changes through their three possible ends: Revert, a release without Commit,
// and Commit. File contents are compared as whole byte strings.
TEST_F(CompoundFile, TransactedChangesStayOutOfTheFileUntilCommit)
{
    WriteSample();
    const std::string before = qvtest::ReadFile(path_);
    IStorage* root = Open(STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED);
    ASSERT_TRUE(root);
    WriteStream(root, u"QuorvelData", "changed");
    ASSERT_EQ(root->DestroyElement(u"Big"), S_OK);
    EXPECT_EQ(qvtest::ReadFile(path_), before) << "nothing reaches the file before Commit";

    // This stream is deliberately kept open across the Revert. It then refuses to read but still
    // holds a reference that must be released.
    IStream* open = nullptr;
    ASSERT_EQ(root->OpenStream(u"QuorvelData", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &open), S_OK);
    ASSERT_EQ(root->Revert(), S_OK);
    char byte;
    EXPECT_EQ(open->Read(&byte, 1, nullptr), STG_E_REVERTED) << "objects opened before a revert are gone";
    open->Release();
    // The same root remains usable after Revert and shows the old stream contents and the
    // destroyed element again.
    EXPECT_EQ(ReadStream(root, u"QuorvelData"), kMain);
    EXPECT_EQ(ReadStream(root, u"Big"), kBig);

    WriteStream(root, u"QuorvelData", "changed");
    root->Release(); // released without Commit
    EXPECT_EQ(qvtest::ReadFile(path_), before);

    root = Open(STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED);
    WriteStream(root, u"QuorvelData", "committed");
    EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root->Release();
    root = Open(STGM_READ | STGM_SHARE_EXCLUSIVE);
    EXPECT_EQ(ReadStream(root, u"QuorvelData"), "committed");
    // Commit writes the changed stream without losing the ones that weren't touched.
    EXPECT_EQ(ReadStream(root, u"Big"), kBig);
    root->Release();
}

// Lets a direct-mode save fail at its write, its flush and its rename in turn, and expects the old
// document to survive both the failed Commit and the failed save on release.
TEST_F(CompoundFile, AFailedSaveLeavesThePreviousDocument)
{
    WriteSample();
    const std::string before = qvtest::ReadFile(path_);
    for (UINT fault : {QV_FAULT_WRITEFILE, QV_FAULT_FLUSHFILEBUFFERS, QV_FAULT_MOVEFILEEX}) {
        // A new document over the old one, in direct mode: it is written
        // when released, and that write fails.
        IStorage* root = nullptr;
        ASSERT_EQ(StgCreateDocfile(Wide(path_).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
        WriteStream(root, u"QuorvelData", "new");
        // Arms the next call of this kind to fail. It comes after the stream is written, so that
        // the failure falls into the save.
        QvFailFileCall(fault, 1);
        EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_MEDIUMFULL) << fault;
        QvFailFileCall(fault, 0);
        EXPECT_EQ(qvtest::ReadFile(path_), before) << fault;
        // Nothing of the failed attempt stays beside the document.
        HANDLE search = INVALID_HANDLE_VALUE;
        // The pattern asks for a further dot after the document's name. It must not match the
        // document itself, which is still there.
        WIN32_FIND_DATAW found;
        search = FindFirstFileW(Wide(folder_ + "/sample.qv1.*").c_str(), &found);
        EXPECT_EQ(search, INVALID_HANDLE_VALUE) << fault;
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
        ASSERT_EQ(root->Revert(), S_OK); // direct: nothing to undo, keeps the new tree
        // Releasing a direct-mode storage saves once more. Release can't report the failure, so
        // the unchanged file is the evidence; the failure is disarmed before the next pass creates
        // its document.
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 1);
        root->Release(); // the release's write fails too
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        EXPECT_EQ(qvtest::ReadFile(path_), before) << fault;
    }
}

// Moves the failure forward one call at a time. If a save made three flushes, n = 1, 2 and 3 would
// each hit one, and n = 4 would find none left and let the save succeed, which ends the loop for
// that kind of call.
TEST_F(CompoundFile, EveryWriteFlushAndRenameOfASaveCanFail)
{
    WriteSample();
    std::string before = qvtest::ReadFile(path_);
    // Pieces of 1 KiB make the commit of the sample many writes, and a
    // failure after the first of them a write cut short.
    QvSetWriteAllPiece(1024);
    for (UINT call : {QV_FAULT_WRITEFILE, QV_FAULT_FLUSHFILEBUFFERS, QV_FAULT_MOVEFILEEX}) {
        for (UINT n = 1;; ++n) {
            // The loop has no end condition of its own, so this bound stops it should the failure
            // strike on each pass.
            ASSERT_LT(n, 200u) << "the sample takes a few dozen writes";
            IStorage* root = nullptr;
            ASSERT_EQ(StgCreateDocfile(Wide(path_).c_str(),
                                       STGM_CREATE | STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root),
                      S_OK);
            WriteStream(root, u"QuorvelData", "the new document");
            WriteStream(root, u"Big", kInner);
            // Armed just before Commit, so that n counts the calls of the commit and none from the
            // steps before it.
            QvFailFileCall(call, n);
            const HRESULT hr = root->Commit(STGC_DEFAULT);
            // Disarms the failure and learns whether it was used: 0 means that the nth call took
            // place and failed. This has to be read before the release and the checks below, which
            // would otherwise run with the failure still armed.
            const bool struck = QvFailFileCall(call, 0) == 0;
            root->Release();
            if (!struck) {
                // The save made fewer than n such calls: it went through.
                EXPECT_EQ(hr, S_OK) << call << " " << n;
                // Success at n = 1 would mean that the save never made this kind of call, and the
                // loop would have tested nothing.
                EXPECT_GT(n, 1u) << "every save makes each call at least once";
                root = Open(STGM_READ | STGM_SHARE_EXCLUSIVE);
                ASSERT_TRUE(root);
                EXPECT_EQ(ReadStream(root, u"QuorvelData"), "the new document");
                root->Release();
                // The old document again, for the next call.
                WriteSample();
                // The comparison for the next kind of call has to use the file as it was just
                // rewritten.
                before = qvtest::ReadFile(path_);
                break;
            }
            EXPECT_EQ(hr, STG_E_MEDIUMFULL) << call << " " << n;
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary files.
            EXPECT_TRUE(qvtest::ReadFile(path_) == before) << call << " " << n;
            root = Open(STGM_READ | STGM_SHARE_EXCLUSIVE);
            ASSERT_TRUE(root);
            EXPECT_EQ(ReadStream(root, u"QuorvelData"), kMain) << call << " " << n;
            EXPECT_EQ(ReadStream(root, u"Big"), kBig) << call << " " << n;
            root->Release();
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW(Wide(folder_ + "/sample.qv1.*").c_str(), &found);
            EXPECT_EQ(search, INVALID_HANDLE_VALUE) << call << " " << n;
            if (search != INVALID_HANDLE_VALUE) FindClose(search);
        }
    }
    QvSetWriteAllPiece(0);
}

// Files beside the document: the temporary files of a save.
bool TemporaryFilesRemain(const std::string& folder)
{
    WIN32_FIND_DATAW found;
    // Only names with a further suffix match, so the document itself does not count as a leftover.
    // A successful search opens a handle, which is closed before returning.
    HANDLE search = FindFirstFileW(Wide(folder + "/sample.qv1.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// Exercises a save as a begin and end pair: first the refused arguments, then abandoning a new
// file, abandoning over an existing one, and committing.
TEST_F(CompoundFile, ASaveThatDoesNotCommitKeepsTheOldFileOrLeavesNone)
{
    IStorage* root = nullptr;
    EXPECT_EQ(QvEndStorageSave(&root, TRUE), STG_E_INVALIDPOINTER);
    EXPECT_EQ(QvBeginStorageSave(nullptr, &root), STG_E_INVALIDNAME);
    // A new file that is abandoned is gone again.
    DeleteFileW(Wide(path_).c_str());
    ASSERT_EQ(QvBeginStorageSave(Wide(path_).c_str(), &root), S_OK);
    WriteStream(root, u"QuorvelData", "abandoned");
    // Ending without a commit gives S_FALSE, which SUCCEEDED would accept as well, so a caller has
    // to compare the exact code to know whether anything was saved. The call takes the address of
    // the pointer and sets it to null.
    EXPECT_EQ(QvEndStorageSave(&root, FALSE), S_FALSE);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(GetFileAttributesW(Wide(path_).c_str()), INVALID_FILE_ATTRIBUTES);
    // An existing one stays as it was.
    WriteSample();
    const std::string before = qvtest::ReadFile(path_);
    ASSERT_EQ(QvBeginStorageSave(Wide(path_).c_str(), &root), S_OK);
    WriteStream(root, u"QuorvelData", "abandoned");
    EXPECT_EQ(QvEndStorageSave(&root, FALSE), S_FALSE);
    EXPECT_TRUE(qvtest::ReadFile(path_) == before);
    ASSERT_EQ(QvBeginStorageSave(Wide(path_).c_str(), &root), S_OK);
    WriteStream(root, u"QuorvelData", "saved");
    EXPECT_EQ(QvEndStorageSave(&root, TRUE), S_OK);
    root = Open(STGM_READ | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(root);
    EXPECT_EQ(ReadStream(root, u"QuorvelData"), "saved");
    EXPECT_EQ(ReadStream(root, u"Big"), "<missing>") << "a save writes a new tree";
    root->Release();
}

// Covers QvCommitStorageSave, which commits but keeps the storage open, unlike QvEndStorageSave.
TEST_F(CompoundFile, ASaveCommittedAndKeptHoldsItsNewFileWhichStaysAfterwards)
{
    EXPECT_EQ(QvCommitStorageSave(nullptr), STG_E_INVALIDPOINTER);
    // A first save, and a save over an existing file: committed and kept,
    // the storage still holds the file against every other open, and
    // ending it without another commit leaves the file it committed.
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed);
        if (existed) WriteSample();
        else DeleteFileW(Wide(path_).c_str());
        IStorage* root = nullptr;
        ASSERT_EQ(QvBeginStorageSave(Wide(path_).c_str(), &root), S_OK);
        WriteStream(root, u"QuorvelData", "kept");
        ASSERT_EQ(QvCommitStorageSave(root), S_OK);
        EXPECT_EQ(ReadStream(root, u"QuorvelData"), "kept");
        IStorage* other = nullptr;
        // Asks for the least demanding access, reading while denying nothing to others, and is
        // still refused.
        EXPECT_EQ(StgOpenStorage(Wide(path_).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_NONE, nullptr, 0, &other),
                  STG_E_SHAREVIOLATION)
            << "the kept storage holds its file";
        if (other) other->Release();
        // FALSE does not undo the earlier commit. S_FALSE says that this call committed nothing,
        // and the reopen below finds the committed contents.
        EXPECT_EQ(QvEndStorageSave(&root, FALSE), S_FALSE);
        root = Open(STGM_READ | STGM_SHARE_EXCLUSIVE);
        ASSERT_TRUE(root);
        EXPECT_EQ(ReadStream(root, u"QuorvelData"), "kept");
        root->Release();
        EXPECT_FALSE(TemporaryFilesRemain(folder_));
    }
}

// Uses the same advancing failure as the commit test above, but with no earlier document: each
// failed attempt must leave neither the document nor a temporary file.
TEST_F(CompoundFile, AFirstSaveThatFailsAtAnyStepLeavesNoFile)
{
    DeleteFileW(Wide(path_).c_str());
    QvSetWriteAllPiece(1024);
    for (UINT call : {QV_FAULT_WRITEFILE, QV_FAULT_FLUSHFILEBUFFERS, QV_FAULT_MOVEFILEEX}) {
        for (UINT n = 1;; ++n) {
            ASSERT_LT(n, 100u);
            // Armed before the save begins, since beginning may already touch the file. That is
            // why the result of the begin is carried on, and the end is called only if it
            // succeeded.
            QvFailFileCall(call, n);
            IStorage* root = nullptr;
            HRESULT hr = QvBeginStorageSave(Wide(path_).c_str(), &root);
            if (SUCCEEDED(hr)) {
                WriteStream(root, u"Big", kBig);
                hr = QvEndStorageSave(&root, TRUE);
            }
            const bool struck = QvFailFileCall(call, 0) == 0;
            if (!struck) {
                EXPECT_EQ(hr, S_OK) << call << " " << n;
                root = Open(STGM_READ | STGM_SHARE_EXCLUSIVE);
                ASSERT_TRUE(root);
                EXPECT_EQ(ReadStream(root, u"Big"), kBig);
                root->Release();
                // Removes the saved file so that the next kind of call starts as a first save
                // again.
                ASSERT_TRUE(DeleteFileW(Wide(path_).c_str()));
                break;
            }
            EXPECT_EQ(hr, STG_E_MEDIUMFULL) << call << " " << n;
            EXPECT_EQ(GetFileAttributesW(Wide(path_).c_str()), INVALID_FILE_ATTRIBUTES) << call << " " << n;
            EXPECT_FALSE(TemporaryFilesRemain(folder_)) << call << " " << n;
        }
    }
}

TEST_F(CompoundFile, AFailedFirstWriteOverAnEmptyFileLeavesItThereAndEmpty)
{
    // Made over an empty file, the document is written into that file at
    // once; a write that breaks off in its second piece leaves it empty.
    qvtest::WriteFile(path_, "");
    QvSetWriteAllPiece(512);
    // The first 512-byte piece goes through and the second fails, so the file has already received
    // data that must be taken back.
    QvFailFileCall(QV_FAULT_WRITEFILE, 2);
    IStorage* root = nullptr;
    EXPECT_EQ(StgCreateDocfile(Wide(path_).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root),
              STG_E_MEDIUMFULL);
    EXPECT_EQ(root, nullptr);
    // The empty file existed before the call, so it has to remain, in contrast to a failed first
    // save, which leaves no file.
    EXPECT_NE(GetFileAttributesW(Wide(path_).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(qvtest::ReadFile(path_), "");
}

// Checks that one open storage keeps out another within the same process, before and after a
// commit, and that its release lets the next one in.
TEST_F(CompoundFile, ASecondOpenIsASharingViolation)
{
    WriteSample();
    IStorage* first = Open();
    ASSERT_TRUE(first);
    IStorage* second = nullptr;
    EXPECT_EQ(StgOpenStorage(Wide(path_).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_NONE, nullptr, 0, &second),
              STG_E_SHAREVIOLATION);
    EXPECT_EQ(StgIsStorageFile(Wide(path_).c_str()), S_OK) << "the signature stays readable";
    // After a commit the new file is held just the same.
    WriteStream(first, u"QuorvelData", "again");
    ASSERT_EQ(first->Commit(STGC_DEFAULT), S_OK);
    // A save renames a new file into place, so the hold on the old file would not be enough; the
    // new one must be held too.
    EXPECT_EQ(StgOpenStorage(Wide(path_).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_NONE, nullptr, 0, &second),
              STG_E_SHAREVIOLATION);
    first->Release();
    second = Open();
    ASSERT_TRUE(second);
    second->Release();
}

// The same refusal, but with the file held by a separate helper process.
TEST_F(CompoundFile, AnotherProcessHoldingTheFileRefusesTheOpen)
{
    WriteSample();
    qvtest::Helper holder({"hold-storage", path_});
    // Waits until the helper reports that it has the file. Without this the open below could come
    // first and succeed.
    ASSERT_EQ(holder.WaitForLine(), "held");
    IStorage* root = nullptr;
    EXPECT_EQ(StgOpenStorage(Wide(path_).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root),
              STG_E_SHAREVIOLATION);
    holder.Kill(); // the kernel drops a dead process's locks
    root = Open();
    ASSERT_TRUE(root);
    root->Release();
}

// Goes through the error codes for files, element names and open modes, and follows one stream
// from creation through renaming to its destruction.
TEST_F(CompoundFile, NamesModesAndMissingFiles)
{
    IStorage* root = nullptr;
    EXPECT_EQ(StgOpenStorage(Wide(folder_ + "/missing.qv1").c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root),
              STG_E_FILENOTFOUND);
    EXPECT_EQ(StgIsStorageFile(Wide(folder_ + "/missing.qv1").c_str()), STG_E_FILENOTFOUND);
    // At 600 bytes the text is longer than the 512-byte header of a compound file, so it is turned
    // down for its contents and not for being too short.
    const std::string text = qvtest::WriteFile(folder_ + "/plain.txt", std::string(600, 'x'));
    EXPECT_EQ(StgIsStorageFile(Wide(text).c_str()), S_FALSE);
    EXPECT_EQ(StgOpenStorage(Wide(text).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(StgCreateDocfile(Wide(text).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), STG_E_FILEALREADYEXISTS)
        << "without STGM_CREATE an existing file is kept";

    ASSERT_EQ(StgCreateDocfile(Wide(path_).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    IStream* stream = nullptr;
    // Four reserved characters, the empty name and a name of 32 characters; the longest valid name
    // has 31, plus its terminator.
    for (const char16_t* bad : {u"a/b", u"a\\b", u"a:b", u"a!b", u"", u"12345678901234567890123456789012"}) {
        EXPECT_EQ(root->CreateStream(bad, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), STG_E_INVALIDNAME);
    }
    // Created without STGM_CREATE, and tried again below in the same way, so that the second
    // attempt is refused and doesn't replace the first stream.
    ASSERT_EQ(root->CreateStream(u"One", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
    IStream* again = nullptr;
    EXPECT_EQ(root->CreateStream(u"One", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &again), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->OpenStream(u"One", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &again), STG_E_ACCESSDENIED)
        << "an open stream is not opened twice";
    EXPECT_EQ(root->DestroyElement(u"One"), STG_E_ACCESSDENIED);
    LARGE_INTEGER move;
    // Seeking to 5 in an empty stream is allowed. The two bytes written there then make the size 5
    // + 2 = 7.
    move.QuadPart = 5;
    ULARGE_INTEGER at;
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_SET, &at), S_OK);
    EXPECT_EQ(stream->Write("xy", 2, nullptr), S_OK);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    EXPECT_EQ(stat.cbSize.QuadPart, 7u) << "writing past the end fills the gap";
    // Valid origins are 0 to 2, for the start, the current position and the end.
    EXPECT_EQ(stream->Seek(move, 3, &at), STG_E_INVALIDFUNCTION);
    stream->Release();
    EXPECT_EQ(root->RenameElement(u"One", u"Two"), S_OK);
    // The length is given because the text begins with five zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(ReadStream(root, u"Two"), std::string("\0\0\0\0\0xy", 7));
    EXPECT_EQ(root->DestroyElement(u"Two"), S_OK);
    EXPECT_EQ(root->DestroyElement(u"Two"), STG_E_FILENOTFOUND);
    root->Release();

    root = Open(STGM_READ | STGM_SHARE_EXCLUSIVE);
    // The root was opened for reading, so not even STGM_CREATE with write access may add an
    // element.
    EXPECT_EQ(root->CreateStream(u"Three", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream),
              STG_E_ACCESSDENIED);
    root->Release();
}

// Passing no name makes a file with a generated one. Committing does not make that file permanent:
// it goes with the last release.
TEST_F(CompoundFile, ATemporaryCompoundFileIsRemovedOnRelease)
{
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    STATSTG stat{};
    ASSERT_EQ(root->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    // Copies the name before freeing it, since the path is still needed after the storage is gone.
    const std::u16string name = stat.pwcsName;
    CoTaskMemFree(stat.pwcsName);
    EXPECT_NE(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
    WriteStream(root, u"Scratch", kBig);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root->Release();
    EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Works in temporary storages and so needs neither the fixture's folder nor its path.
TEST(Streams, SizeCopyAndClone)
{
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    IStream* source = nullptr;
    IStream* target = nullptr;
    ASSERT_EQ(root->CreateStream(u"Source", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &source), S_OK);
    ASSERT_EQ(root->CreateStream(u"Target", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &target), S_OK);
    ASSERT_EQ(source->Write(kBig.data(), static_cast<ULONG>(kBig.size()), nullptr), S_OK);
    ULARGE_INTEGER size;
    size.QuadPart = 6000;
    ASSERT_EQ(source->SetSize(size), S_OK);
    LARGE_INTEGER start{};
    // Writing left the position at 10,000, and SetSize cut the stream to 6,000. CopyTo starts from
    // the current position, so without this seek there would be nothing to copy.
    source->Seek(start, STREAM_SEEK_SET, nullptr);
    IStream* clone = nullptr;
    ASSERT_EQ(source->Clone(&clone), S_OK);
    ULARGE_INTEGER read, written;
    // Asks for 1 MiB, far more than there is. The copy stops at the end of the source, still
    // succeeds and reports 6,000 bytes both ways.
    size.QuadPart = 1u << 20;
    ASSERT_EQ(source->CopyTo(target, size, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 6000u);
    EXPECT_EQ(written.QuadPart, 6000u);
    char first[4];
    ULONG got = 0;
    EXPECT_EQ(clone->Read(first, 4, &got), S_OK) << "a clone keeps its own position";
    EXPECT_EQ(std::string(first, 4), kBig.substr(0, 4));
    clone->Release();
    source->Release();
    target->Release();
    // Both streams had to be released first, as ReadStream opens Target anew.
    EXPECT_EQ(ReadStream(root, u"Target"), kBig.substr(0, 6000));
    root->Release();
}

// Writes a title to an eight-bit property set, reads it back, and checks what comes of a set or a
// property that is absent.
TEST(PropertySets, EightBitSetsAndMissingSets)
{
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    IPropertySetStorage* sets = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets)), S_OK);
    IPropertyStorage* set = nullptr;
    EXPECT_EQ(sets->Open(FMTID_SummaryInformation, STGM_READ | STGM_SHARE_EXCLUSIVE, &set), STG_E_FILENOTFOUND);
    ASSERT_EQ(sets->Create(FMTID_SummaryInformation, nullptr, PROPSETFLAG_ANSI,
                           STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &set),
              S_OK);
    PROPSPEC spec{PRSPEC_PROPID, {PIDSI_TITLE}};
    PROPVARIANT value{};
    value.vt = VT_LPSTR;
    // The single byte E9 is an accented e in code page 1252 and would be incomplete as UTF-8, so
    // an unwanted conversion on the way would show.
    value.pszVal = const_cast<char*>("Caf\xE9");
    ASSERT_EQ(set->WriteMultiple(1, &spec, &value, PID_FIRST_USABLE), S_OK);
    set->Release();
    ASSERT_EQ(sets->Open(FMTID_SummaryInformation, STGM_READ | STGM_SHARE_EXCLUSIVE, &set), S_OK);
    PROPSPEC specs[2] = {{PRSPEC_PROPID, {PID_CODEPAGE}}, {PRSPEC_PROPID, {PIDSI_TITLE}}};
    PROPVARIANT values[2];
    ASSERT_EQ(set->ReadMultiple(2, specs, values), S_OK);
    // The test did not write this property: creating the set as PROPSETFLAG_ANSI recorded the code
    // page.
    EXPECT_EQ(values[0].iVal, 1252);
    ASSERT_EQ(values[1].vt, VT_LPSTR);
    EXPECT_STREQ(values[1].pszVal, "Caf\xE9");
    FreePropVariantArray(2, values);
    PROPSPEC absent{PRSPEC_PROPID, {PIDSI_AUTHOR}};
    // None of the requested properties exists, which gives S_FALSE where a partly successful read
    // gives S_OK.
    EXPECT_EQ(set->ReadMultiple(1, &absent, values), S_FALSE);
    set->Release();
    sets->Release();
    root->Release();
}

} // namespace
