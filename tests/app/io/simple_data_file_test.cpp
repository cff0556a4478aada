// The simple data-file writer byte by byte for the record layouts it
// emits, its failed saves (a full disk at any write, a failed rename)
// leaving no file and an existing one intact, and the matching tool's
// matched-pairs file opened again as a document.
#include "app/base/sheet_dimensions.h"
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/io/simple_data_file.h"
#include "app/worksheet/case_control_matching.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/matching_outputs.h"
#include "common/english_bundle.h"
#include "doubles/seam_doubles.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "tests/app/document/document_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Widening char by char is exact because std::to_string yields only ASCII digits and a minus sign.
std::u16string Whole(int32_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// A missing file gives an empty vector, not an error, so callers that compare contents or size
// still fail clearly.
Bytes FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
// Low byte first: B6 18 reads as 0x18B6, 6326. There is no bounds check, so callers check the size
// first or rely on a known layout.
uint16_t U16(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// The records after the start word: tag and data.
struct Record
{
    uint16_t tag;
    Bytes data;
};
std::vector<Record> Records(const Bytes& b)
{
    std::vector<Record> out;
    size_t at = 2;
    // Each record is a length word, a tag word and the data, and the length counts the data alone.
    // Six data bytes at offset 2 put the next record at 2 + 4 + 6 = 12. An empty record still
    // takes four bytes, hence <= in the test.
    while (at + 4 <= b.size()) {
        const uint16_t length = U16(b, at);
        out.push_back({U16(b, at + 2), Bytes(b.begin() + at + 4, b.begin() + at + 4 + length)});
        at += 4 + length;
    }
    return out;
}

class SimpleDataFileTest : public document_test::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder,
        // which matters because tests count the files in it.
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorvel_simple_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    // The faults are disarmed here as well as in the tests, because a failed ASSERT leaves a test
    // early and would otherwise carry an armed fault into the next one.
    void TearDown() override
    {
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        QvSetWriteAllPiece(0);
        std::filesystem::remove_all(folder_);
        DocumentTest::TearDown();
    }
    std::u16string Path(const std::string& name) const
    {
        const std::string s = (folder_ / name).string();
        return std::u16string(s.begin(), s.end());
    }
    std::filesystem::path folder_;
};

TEST_F(SimpleDataFileTest, RecordsHaveTheirLayouts)
{
    const std::u16string path = Path("edges.qv1");
    SimpleDataFileWriter* w = CreateSimpleDataFile(WideView(path));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(CloseSimpleDataFile(w));
    // Closing clears the caller's pointer, so the variable can be reused for the next writer.
    EXPECT_EQ(w, nullptr);
    const size_t n = path.size();
    Bytes b = FileBytes(folder_ / "edges.qv1");
    // In order: the start word, a record of 8 bytes, the path with its two-byte terminator, a
    // record of one word, and the end record without data. A path of 10 characters gives 2 + 12 +
    // 26 + 6 + 4 = 50.
    EXPECT_EQ(b.size(), 2 + (4 + 8) + (4 + 2 * n + 2) + (4 + 2) + 4) << "with the end record";
    EXPECT_EQ(U16(b, 0), 6326);
    std::vector<Record> r = Records(b);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[3].tag, 999);
    EXPECT_EQ(r[0].tag, 925);
    EXPECT_EQ(r[1].tag, 930);
    EXPECT_EQ(U16(r[1].data, 0), path[0]);
    EXPECT_EQ(U16(r[1].data, 2 * n), 0);
    EXPECT_EQ(r[2].tag, 940);
    EXPECT_EQ(U16(r[2].data, 0), 1);

    // Creating on the same path again replaces the finished file of the first half.
    w = CreateSimpleDataFile(WideView(path));
    ASSERT_NE(w, nullptr);
    const std::u16string long300(300, u'x');
    // 300 characters exceed the limit of 254, and row 70000 (0x11170) does not fit in 16 bits, so
    // this one call covers both truncation and the wide row field.
    EXPECT_TRUE(WriteTextCellRecord(w, 3, 70000, WideView(long300)));
    EXPECT_TRUE(WriteTextCellRecord(w, 0, 1, WideView(u"")));
    EXPECT_TRUE(WriteNumberCellRecord(w, 2, 5, 1.5, -1));
    EXPECT_TRUE(WriteColumnWidthRecord(w, 0, 12));
    EXPECT_TRUE(WriteColumnWidthRecord(w, 0, 13));
    EXPECT_TRUE(WriteColumnDecimalsRecord(w, 4, 2));
    EXPECT_TRUE(WriteGlobalPrecisionRecord(w, 3));
    EXPECT_TRUE(WriteDefaultWidthRecord(w, 9));
    ASSERT_TRUE(CloseSimpleDataFile(w));
    r = Records(FileBytes(folder_ / "edges.qv1"));
    // Three opening records, ten from the calls above and the end record. The eight calls give ten
    // because selecting a column adds a record of its own, once for column 0 and once for column
    // 4.
    ASSERT_EQ(r.size(), 3u + 10u + 1u);
    const Record& text = r[3];
    EXPECT_EQ(text.tag, 951);
    // Column 2 bytes, row 4, text 2 * 254 = 508 and terminator 2 make 516. The last kept character
    // is therefore at 6 + 506 = 512 and the terminator at 514.
    ASSERT_EQ(text.data.size(), 516u) << "254 characters kept";
    EXPECT_EQ(U16(text.data, 0), 3);
    EXPECT_EQ(text.data[2] | text.data[3] << 8 | text.data[4] << 16, 70000);
    EXPECT_EQ(U16(text.data, 6 + 2 * 253), u'x');
    EXPECT_EQ(U16(text.data, 514), 0);
    EXPECT_EQ(r[4].data.size(), 8u) << "an empty text: column, row, terminator";
    EXPECT_EQ(r[5].tag, 950);
    // Column 2 bytes, row 4, the double 8 and the last argument as a 32-bit integer 4.
    ASSERT_EQ(r[5].data.size(), 18u);
    double value = 0;
    // The double starts at offset 6 of a byte buffer, with no alignment promised, so it is copied
    // out instead of read through a cast pointer.
    std::memcpy(&value, r[5].data.data() + 6, 8);
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(static_cast<int32_t>(r[5].data[14] | r[5].data[15] << 8 | r[5].data[16] << 16 |
                                   r[5].data[17] << 24),
              -1);
    // Column 0 is selected once for its two widths (the first column
    // record after creation is written for column 0 too).
    const uint16_t tags[] = {100, 110, 110, 100, 112, 25, 24};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(r[6 + i].tag, tags[i]) << i;
    EXPECT_EQ(U16(r[7].data, 0), 12);
    EXPECT_EQ(U16(r[8].data, 0), 13);
    EXPECT_EQ(r[10].data.size(), 1u);
}

TEST_F(SimpleDataFileTest, AFailedSaveLeavesNoFileAndAnExistingOneIntact)
{
    const std::u16string path = Path("kept.qv1");
    const std::filesystem::path target = folder_ / "kept.qv1";
    std::ofstream(target, std::ios::binary) << "previous";
    // Small pieces, so a full disk can strike after any few hundred bytes.
    QvSetWriteAllPiece(300);
    // The results of the cell writes are dropped on purpose: closing has to report a failure that
    // happened in any earlier write.
    const auto write = [&] {
        SimpleDataFileWriter* w = CreateSimpleDataFile(WideView(path));
        if (!w) return false;
        for (int32_t row = 1; row <= 100; ++row)
            WriteNumberCellRecord(w, 0, row, row, -1);
        return CloseSimpleDataFile(w);
    };
    int failures = 0;
    // Fails the first write, then the second, and so on until a save gets through. 100 number
    // records of 22 bytes are 2,200 bytes, so pieces of 300 take at least eight writes.
    for (UINT k = 1; k < 40; ++k) {
        QvFailFileCall(QV_FAULT_WRITEFILE, k);
        const bool saved = write();
        // Disarming returns the countdown that was left. Nonzero means the save finished in fewer
        // than k writes and met no fault, so it must have succeeded and the sweep is over.
        const UINT left = QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        if (left != 0) {
            EXPECT_TRUE(saved);
            break;
        }
        ++failures;
        EXPECT_FALSE(saved) << "write " << k;
        EXPECT_EQ(FileBytes(target), (Bytes{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}))
            << "write " << k;
        // The one entry allowed is the target itself, so a leftover under any other name in the
        // folder is caught too.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1)
            << "no temporary file";
    }
    // Guards against an empty pass: if the fault never struck, the loop would stop at k = 1 with
    // nothing checked.
    EXPECT_GT(failures, 4);
    // The save that ended the loop replaced the target, so the old contents are put back before
    // the rename is made to fail.
    std::ofstream(target, std::ios::binary) << "previous";
    QvFailFileCall(QV_FAULT_MOVEFILEEX, 1);
    EXPECT_FALSE(write());
    EXPECT_EQ(FileBytes(target).size(), 8u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
    // With no earlier file to protect, a failed save must not create the target at all.
    std::filesystem::remove(target);
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    EXPECT_FALSE(write());
    EXPECT_FALSE(std::filesystem::exists(target)) << "no partial file";
}

// The matched file of a worksheet with columns A to C: three pairs of the
// best pass (positions in the pass's order), opened again as a document.
class MatchedFileTest : public SimpleDataFileTest
{
protected:
    void SetUp() override
    {
        SimpleDataFileTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        SetUiStringLibrarySource(&english_);
        SetMatchedFileWriter(SimpleDataFileMatchedWriter());
        DataToolStatistics s{};
        // A lambda without captures, as a plain callback needs, which is why the rows live in a
        // static function and not in a member. It asks for the data on every call, so rows
        // assigned later by Pairs are seen.
        s.GetWorkRowNumbers = [] { return Rows().data(); };
        SetDataToolStatistics(s);
        DocumentFileName().terminate(0);
        InitDocumentFileModule();
    }
    void TearDown() override
    {
        CloseDocumentFile();
        SetDataToolStatistics({});
        SetMatchedFileWriter({});
        // The string source was given the address of english_, so it is switched away before the
        // library is freed.
        UseTestStrings();
        if (english_) FreeLibrary(english_);
        SimpleDataFileTest::TearDown();
    }
    static std::vector<int32_t>& Rows()
    {
        static std::vector<int32_t> r;
        return r;
    }
    // Positions 1..6 in the pass's order: cases at sheet rows 3, 1, 5, their
    // controls at 6, 4, 2; position 3 is a case left unpaired (row 7).
    void Pairs(MatchingState& state)
    {
        // The arrays are 1-based with an unused entry 0, and partner 0 means unpaired. Position 1
        // is sheet row 3 with partner 2, which is row 6 and names 1 in return; group 1 marks the
        // cases. The state keeps raw pointers into the fixture's vectors, so these must not be
        // resized while it is in use.
        Rows() = {0, 3, 6, 7, 1, 4, 5, 2};
        partners_ = {0, 2, 1, 0, 5, 4, 7, 6};
        groups_ = {0, 1, 0, 1, 1, 0, 1, 0};
        state.accepted = 7;
        state.pairs = 3;
        state.bestPartners = partners_.data();
        state.bestGroups = groups_.data();
    }
    HMODULE english_ = nullptr;
    std::vector<int32_t> partners_;
    std::vector<uint8_t> groups_;
};

TEST_F(MatchedFileTest, CasesLeftControlsRightWithHeadingsDecimalsAndWidths)
{
    Text(0, 0, u"id");
    Text(1, 0, u"age");
    for (int32_t r = 1; r <= 7; ++r) {
        Number(0, r, r * 10);
        // The value reveals its source row: 43.25 can only come from row 3 and 46.25 from row 6.
        Number(1, r, 40 + r + 0.25);
        Text(2, r, r % 2 ? u"odd" : u"even");
    }
    SetColumnDecimals(1, 2);
    SetColumnWidth(2, 17);
    MatchingState state{};
    Pairs(state);
    const std::u16string path = Path("study_matched.qv1");
    ASSERT_TRUE(WriteMatchedDataFile(nullptr, state, WideView(path)));

    // Emptying the sheet first makes sure that what is checked below came from the file and not
    // from the source data.
    ClearWorksheet(true);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    UpdateUsedExtent();
    // Three case columns, an empty one and three control columns end at index 6. There is one row
    // per pair, so the unpaired case in row 7 is left out.
    EXPECT_EQ(LastUsedColumn, 6);
    EXPECT_EQ(LastUsedRow, 3);
    // Column C has no heading of its own, so only the suffix remains for it.
    const std::u16string headings[7] = {u"id_T", u"age_T", u"_T", u"", u"id_C", u"age_C", u"_C"};
    for (int32_t c = 0; c < 7; ++c)
        EXPECT_EQ(Entered(c, 0), headings[c]) << c;
    // Pairs keep the order of the pass, not the order of the sheet rows.
    const int32_t caseRows[3] = {3, 1, 5};
    const int32_t controlRows[3] = {6, 4, 2};
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t r = i + 1;
        EXPECT_EQ(Shown(0, r), Whole(caseRows[i] * 10));
        EXPECT_EQ(Shown(4, r), Whole(controlRows[i] * 10));
        EXPECT_EQ(Entered(2, r), caseRows[i] % 2 ? u"odd" : u"even");
        EXPECT_EQ(Entered(6, r), controlRows[i] % 2 ? u"odd" : u"even");
        EXPECT_TRUE(IsCellEmpty(3, r)) << "column D stays empty";
    }
    EXPECT_EQ(Shown(1, 1), u"43.25");
    EXPECT_EQ(Shown(5, 1), u"46.25");
    EXPECT_EQ(GetColumnDecimals(1), 2);
    EXPECT_EQ(GetColumnDecimals(5), 2);
    EXPECT_EQ(GetColumnWidth(2), 17);
    EXPECT_EQ(GetColumnWidth(6), 17);
    // Column A was given no width, so the default must survive the round trip.
    EXPECT_EQ(GetColumnWidth(0), StoreDefaultColumnWidth);
}

TEST_F(MatchedFileTest, TooManyColumnsForBothHalvesAreRefusedBeforeTheFileIsMade)
{
    MatchingState state{};
    Pairs(state);
    // Two halves of 8,192 and the empty column between them would need 16,385 columns, which is
    // refused. One column fewer needs 16,383 and is accepted below.
    Number(8191, 0, 1); // 8,192 used columns
    const std::u16string path = Path("wide_matched.qv1");
    // The answer is queued before the call, because the message box opens inside it and would
    // otherwise have nothing to close it.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    EXPECT_FALSE(WriteMatchedDataFile(nullptr, state, WideView(path)));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "wide_matched.qv1"));

    ClearCell(8191, 0);
    Text(8190, 0, u"last");
    for (int32_t r = 1; r <= 7; ++r)
        Number(8190, r, r);
    ASSERT_TRUE(WriteMatchedDataFile(nullptr, state, WideView(path)));
    // The last control column, 16,383, holds its heading and the control's
    // value of the first pair.
    bool heading = false, value = false;
    for (const Record& r : Records(FileBytes(folder_ / "wide_matched.qv1"))) {
        // Index 16382 is 8,191 case columns, one empty column and offset 8190. The six characters
        // of the heading make 8 + 12 = 20 bytes, with the final C at offset 16.
        if (r.tag == 951 && U16(r.data, 0) == 16382 && U16(r.data, 2) == 0)
            heading = r.data.size() == 8 + 2 * 6 && U16(r.data, 6 + 2 * 5) == u'C';
        if (r.tag == 950 && U16(r.data, 0) == 16382 && U16(r.data, 2) == 1) {
            double x = 0;
            std::memcpy(&x, r.data.data() + 6, 8);
            // Column 8190 holds its own row number, and the control of the first pair is sheet row
            // 6.
            value = x == 6;
        }
    }
    EXPECT_TRUE(heading) << "last_C";
    EXPECT_TRUE(value);
}

TEST_F(MatchedFileTest, AnUncreatablePathShowsTheErrorAndWritesNothing)
{
    MatchingState state{};
    Pairs(state);
    Number(0, 1, 1);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    EXPECT_FALSE(WriteMatchedDataFile(nullptr, state, WideView(Path("no/such/folder/x.qv1"))));
    // An answer still pending would mean that the call failed without showing a message.
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the message was shown";
}

} // namespace
