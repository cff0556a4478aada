/*
 * Writes small files through the DataFileWriter calls and checks the bytes that come out. The
 * tests create a file, make their write calls and close the writer, whose result tells whether the
 * save worked; the content is read back after that. MainStream takes the QuorvelData stream out of
 * the compound file and Records cuts it into typed records, so that most checks are on record
 * order, type and payload bytes. The first test reads the stream with olefile instead, so a
 * mistake shared by our writer and reader would show there.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/storage_fixture.h"
#include "support/compound_storage.h"
#include "support/data_file_writer.h"

namespace {

using qvtest::ReadFile;
using qvtest::WriteFile;

struct Record {
    uint16_t type;
    std::string payload;
};

class DataFileWriterTest : public qvtest::StorageFolderTest {
protected:
    // The main stream of a written file, through our own compound reader.
    std::string MainStream(const std::string& name)
    {
        BYTE isStorage = 0;
        IStorage* storage = OpenStorage(WidePath(name).c_str(), &isStorage);
        if (!storage) return {};
        IStream* stream = OpenStream(storage, u"QuorvelData");
        std::string bytes(FIOLEFileSize(stream), '\0');
        FIOLERead(stream, bytes.data(), static_cast<DWORD>(bytes.size()));
        CloseStream(&stream);
        CloseStorage(&storage);
        return bytes;
    }
    // The records after the start word and the header, up to the end record.
    std::vector<Record> Records(const std::string& name)
    {
        // Entry 0 is the header record and the last entry is the end record, type 999, so a file
        // with k written records gives k + 2 entries. For the bytes 04 00 97 03 after the start
        // word, the length is 4 and the type 0x0397 = 919.
        const std::string bytes = MainStream(name);
        std::vector<Record> records;
        for (size_t at = 2; at + 4 <= bytes.size();) {
            // Low byte first. The casts matter where char is signed: 0x97 would become negative
            // and its sign bits would fill the high byte.
            const uint16_t length = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
            const uint16_t type = static_cast<uint8_t>(bytes[at + 2]) | static_cast<uint8_t>(bytes[at + 3]) << 8;
            records.push_back({type, bytes.substr(at + 4, length)});
            // A record of length 0, such as the end record, still moves on by its 4 heading bytes,
            // so the loop ends.
            at += 4 + length;
        }
        return records;
    }
};

std::string Hex(const std::string& bytes)
{
    std::string out;
    // Two digits, a space and the terminating zero. The space also follows the last byte, so
    // expected strings end with one.
    char two[4];
    for (unsigned char b : bytes) {
        snprintf(two, sizeof two, "%02X ", b);
        out += two;
    }
    return out;
}

TEST_F(DataFileWriterTest, AnEmptyFileIsTheStartWordTheHeaderAndTheEndAsOlefileReadsIt)
{
    DataFileWriter* writer = CreateQuorvelFile(WidePath("empty.qv1").c_str());
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(CloseQuorvelFile(writer));
    const std::string out = Python(R"(
import olefile, sys
ole = olefile.OleFileIO(sys.argv[1])
print(ole.listdir())
print(ole.root.clsid)
print(ole.openstream('QuorvelData').read().hex(' ').upper())
)",
                                   {Path("empty.qv1")});
    EXPECT_EQ(out, "[['QuorvelData']]\n6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9\n"
                   "B6 18 04 00 97 03 04 00 00 00 00 00 E7 03\n");
    EXPECT_FALSE(CloseQuorvelFile(nullptr));
}

// A cell payload is the row in 4 bytes, the column in 2, a count n at byte 6, then n bytes. An
// integer cell counts its code, 4 value bytes and a closing zero: 1 + 4 + 1 = 6. A number cell
// counts its code, the decimals, 8 value bytes and the zero: 1 + 1 + 8 + 1 = 11. The value 3e9
// exceeds an int32_t and so gets a number cell; 2147483647 is expected to get one too.
TEST_F(DataFileWriterTest, NumbersChooseTheirCellAndDecimals)
{
    // Each value and the cell the writer gives it: n = 6 for an integer cell,
    // else the decimals of a number cell.
    const struct {
        double value;
        int n;
        int decimals;
    } cases[] = {
        {3, 6, -1},          {-7, 6, -1},           {3e9, 11, 0},   {0.5, 11, 1},          {0.25, 11, 2},
        {1.0 / 3, 11, 14},   {123456.789, 11, 8},   {-0.5, 11, 1},  {2147483647.0, 11, 0}, {1.5e-13, 11, 14},
        {12.125, 11, 3},
    };
    DataFileWriter* writer = CreateQuorvelFile(WidePath("numbers.qv1").c_str());
    // Rows start at 1, so row i + 1 is also the index of its record after the header.
    for (size_t i = 0; i < std::size(cases); ++i) QVWriteDouble(writer, static_cast<uint32_t>(i + 1), 2, cases[i].value);
    ASSERT_TRUE(CloseQuorvelFile(writer));
    const std::vector<Record> records = Records("numbers.qv1");
    ASSERT_EQ(records.size(), std::size(cases) + 2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Record& r = records[i + 1];
        ASSERT_EQ(r.type, 903);
        const auto n = static_cast<uint8_t>(r.payload[6]);
        EXPECT_EQ(n, cases[i].n) << cases[i].value;
        ASSERT_EQ(r.payload.size(), 7u + n);
        EXPECT_EQ(static_cast<uint8_t>(r.payload[0]), i + 1);
        EXPECT_EQ(static_cast<uint8_t>(r.payload[4]), 2);
        if (n == 6) {
            EXPECT_EQ(static_cast<uint8_t>(r.payload[7]), 0xCB);
            int32_t value;
            memcpy(&value, r.payload.data() + 8, 4);
            EXPECT_EQ(value, static_cast<int32_t>(cases[i].value));
        } else {
            EXPECT_EQ(static_cast<uint8_t>(r.payload[7]), 0xC7);
            EXPECT_EQ(static_cast<uint8_t>(r.payload[8]), cases[i].decimals) << cases[i].value;
            double value;
            // Offset 9 is not aligned for a double, hence the copy. The value must come back
            // exactly: the decimals byte does not round what is stored.
            memcpy(&value, r.payload.data() + 9, 8);
            EXPECT_EQ(value, cases[i].value);
        }
        EXPECT_EQ(r.payload.back(), 0);
    }
    EXPECT_EQ(records.back().type, 999);
}

TEST_F(DataFileWriterTest, RecordsOfColumnsPrecisionAndVariables)
{
    DataFileWriter* writer = CreateQuorvelFile(WidePath("records.qv1").c_str());
    QVWriteGlobalPrecision(writer, 3);
    QVWriteColumnInfo(writer, 4, 120, 2, 0x81, 1);
    QVWriteInteger(writer, 70000, 1, -2);
    QVWriteVariableInfo(writer, 9, "Age", "Age in years");
    QVWriteVariableInfo(writer, 9, "", "");
    ASSERT_TRUE(CloseQuorvelFile(writer));
    const std::vector<Record> r = Records("records.qv1");
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[1].type, 25);
    EXPECT_EQ(Hex(r[1].payload), "03 00 ");
    EXPECT_EQ(r[2].type, 28);
    EXPECT_EQ(Hex(r[2].payload), "04 00 78 00 02 81 01 ");
    // 70000 is 0x00011170, stored as 70 11 01 00, which shows that the row takes four bytes.
    EXPECT_EQ(Hex(r[3].payload), "70 11 01 00 01 00 06 CB FE FF FF FF 00 ");
    EXPECT_EQ(r[4].type, 31);
    // The explicit size is needed because the text holds zero bytes: 6 + (2 + 4) + (2 + 13) + 2 =
    // 29. These lengths, 3 and 12, leave out the closing zero, unlike the count in a label cell.
    EXPECT_EQ(r[4].payload, std::string("\x03\0\0\0\0\0\x03\0Age\0\x0c\0Age in years\0\0\0", 29));
    // An empty text is a zero length with no closing zero after it, giving 6 + 2 + 2 + 2 = 12
    // bytes.
    EXPECT_EQ(r[5].payload, std::string("\x03\0\0\0\0\0\0\0\0\0\0\0", 12));
}

TEST_F(DataFileWriterTest, VariableNamesInRowZeroAreCleanedAndLabelled)
{
    DataFileWriter* writer = CreateQuorvelFile(WidePath("names.qv1").c_str());
    // A row 0 label gives two records, the variable record and then the cell. Spaces and brackets
    // become underscores in both, and the original text is kept as the variable's label; "Height"
    // needs no change, so its label stays empty.
    QVWriteLabelA(writer, 0, 0, "Body weight (kg)");
    QVWriteLabelA(writer, 0, 1, "Height");
    QVWriteLabelA(writer, 3, 1, "a (b)");
    // An empty label writes no record, which is why the total is 8: header, 2 + 2 + 1 + 1, end.
    QVWriteLabelA(writer, 3, 2, "");
    QVWriteLabelW(writer, 4, 0, u"Caf\u00e9");
    ASSERT_TRUE(CloseQuorvelFile(writer));
    const std::vector<Record> r = Records("names.qv1");
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[1].type, 31);
    EXPECT_EQ(r[1].payload, std::string("\x03\0\0\0\0\0\x10\0Body_weight__kg_\0\x10\0Body weight (kg)\0\0\0", 46));
    EXPECT_EQ(r[2].type, 903);
    // The count covers the FF byte, 16 characters and the closing zero: 18 = 0x12. The literal is
    // split after \xff because a hex escape would swallow a following B, a or C as another digit.
    EXPECT_EQ(r[2].payload.substr(6), std::string("\x12\xff") + "Body_weight__kg_" + std::string(1, '\0'));
    EXPECT_EQ(r[3].payload, std::string("\x03\0\0\0\0\0\x06\0Height\0\0\0\0\0", 19));
    EXPECT_EQ(r[4].payload.substr(6), std::string("\x08\xff") + "Height" + std::string(1, '\0'));
    EXPECT_EQ(r[5].payload.substr(6), std::string("\x07\xff") + "a (b)" + std::string(1, '\0'));
    EXPECT_EQ(r[6].payload.substr(6), std::string("\x06\xff") + "Caf\xe9" + std::string(1, '\0'));
}

TEST_F(DataFileWriterTest, LongTextsAreCutTo253Bytes)
{
    DataFileWriter* writer = CreateQuorvelFile(WidePath("long.qv1").c_str());
    // 253 is the longest text that fits: with FF and the closing zero the count reaches 255, the
    // most one byte can hold.
    for (const size_t length : {253u, 254u, 255u, 400u}) QVWriteLabelA(writer, 1, 0, std::string(length, 'x').c_str());
    QVWriteLabelW(writer, 1, 0, std::u16string(300, u'y').c_str());
    ASSERT_TRUE(CloseQuorvelFile(writer));
    const std::vector<Record> r = Records("long.qv1");
    ASSERT_EQ(r.size(), 7u);
    for (size_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(static_cast<uint8_t>(r[i].payload[6]), 255);
        EXPECT_EQ(r[i].payload.size(), 7u + 255u);
        EXPECT_EQ(r[i].payload.back(), 0);
    }
}

TEST_F(DataFileWriterTest, AFailedSaveKeepsThePreviousFile)
{
    DataFileWriter* writer = CreateQuorvelFile(WidePath("keep.qv1").c_str());
    QVWriteInteger(writer, 1, 0, 1);
    ASSERT_TRUE(CloseQuorvelFile(writer));
    const std::string before = ReadFile(Path("keep.qv1"));
    for (const UINT fault : {QV_FAULT_WRITEFILE, QV_FAULT_FLUSHFILEBUFFERS, QV_FAULT_MOVEFILEEX}) {
        writer = CreateQuorvelFile(WidePath("keep.qv1").c_str());
        ASSERT_NE(writer, nullptr);
        for (uint32_t row = 1; row < 2000; ++row) QVWriteDouble(writer, row, 0, row * 0.5);
        // The fault is set after the write calls, so it strikes the file calls made while closing.
        QvFailFileCall(fault, 1);
        EXPECT_FALSE(CloseQuorvelFile(writer)) << "fault " << fault;
        // Cleared before the checks so that reading back and the next round run normally.
        QvFailFileCall(fault, 0);
        EXPECT_EQ(ReadFile(Path("keep.qv1")), before);
        // The failed save must leave no second file behind either.
        EXPECT_EQ(Names(), std::vector<std::string>{"keep.qv1"});
    }
}

} // namespace
