// The workspace variables file: the records written, the round trip, and
// damaged files that must stop the reader cleanly with what it read kept.
#include "tests/app/script/script_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

#include "app/base/file_layer.h"
#include "app/script/workspace_file.h"

namespace script_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Shifting puts the least significant byte first whatever the host's byte order: 1000 is 0x3E8 and
// becomes E8 03 00 00.
void U32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void F64(Bytes& b, double x)
{
    // Copying the bits into an integer avoids aliased access and lets the shifts below fix the
    // byte order, as in U32.
    uint64_t bits = 0;
    std::memcpy(&bits, &x, 8);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
// The length comes before the tag and counts the data alone, not the eight header bytes. Tag 1000
// with U32Data(0) is therefore 12 bytes: length 4, the tag, then four zeros.
void Record(Bytes& b, uint32_t tag, const Bytes& data)
{
    U32(b, static_cast<uint32_t>(data.size()));
    U32(b, tag);
    b.insert(b.end(), data.begin(), data.end());
}
Bytes U32Data(uint32_t v)
{
    Bytes b;
    U32(b, v);
    return b;
}
Bytes F64Data(double x)
{
    Bytes b;
    F64(b, x);
    return b;
}
// Writes each UTF-16 unit low byte first with no terminator, so "v" gives 76 00 and a record
// length of 2.
Bytes Units(std::u16string_view s)
{
    Bytes b;
    for (char16_t c : s) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
    }
    return b;
}

class WorkspaceFileTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's w.bin.
        folder = std::filesystem::temp_directory_path() / ("qv_workspace_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "w.bin").u16string();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        ScriptTest::TearDown();
    }
    Bytes Write()
    {
        FileRecord* file = CreateDiskFile(WideView(std::u16string_view(path)), false);
        EXPECT_NE(file, nullptr);
        WriteScriptVariables(file);
        EXPECT_TRUE(CloseDiskFile(file));
        // The file is read back only after CloseDiskFile, so that the bytes compared are those of
        // the finished file.
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Variables already present are not cleared here; a test that must see only what the file
    // supplies calls InitScriptVariables first. A failed ASSERT leaves this helper, not the
    // calling test.
    void Read(const Bytes& bytes)
    {
        {
            // The inner block closes the stream, which flushes it, before the same path is opened
            // for reading.
            std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        FileRecord* file = OpenDiskFile(WideView(std::u16string_view(path)), 0, false);
        ASSERT_NE(file, nullptr);
        ReadScriptVariables(file);
        CloseDiskFile(file);
    }
    std::vector<std::u16string> Names()
    {
        std::vector<std::u16string> names;
        for (const ScriptVariable* v = FirstScriptVariable(); v != nullptr; v = NextScriptVariable(v))
            names.emplace_back(ScriptVariableName(v).view());
        return names;
    }
    std::filesystem::path folder;
    // Held as UTF-16 because the disk-file calls take a wide view of it; the streams convert it
    // back through std::filesystem::path.
    std::u16string path;
};

TEST_F(WorkspaceFileTest, AnEmptyWorkspaceWritesTheTwoRecords)
{
    // Two records of length 4 and value 0: tag 0x03E8 is 1000 and tag 0x07CF is 1999.
    const Bytes expected = {0x04, 0, 0, 0, 0xE8, 0x03, 0, 0, 0, 0, 0, 0,
                            0x04, 0, 0, 0, 0xCF, 0x07, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Write(), expected);
}

TEST_F(WorkspaceFileTest, ANumberWritesItsRecordsInOrder)
{
    SetScriptVariableNumber(FindOrAddScriptVariable(WideView(u"v")), 2.5);
    Bytes expected;
    Record(expected, 1000, U32Data(0));
    Record(expected, 1010, Units(u"v"));
    Record(expected, 1014, F64Data(2.5));
    Bytes complex = F64Data(0.0);
    const Bytes im = F64Data(0.0);
    complex.insert(complex.end(), im.begin(), im.end());
    Record(expected, 1022, complex);
    Record(expected, 1026, U32Data(0));
    Record(expected, 1030, U32Data(0xFFFFFFFFu));
    Record(expected, 1034, U32Data(0xFFFFFFFFu));
    // Braces give one byte of value 1, the kind of a number; Bytes(1) would give one zero byte.
    Record(expected, 1038, Bytes{1});
    Record(expected, 1099, U32Data(0));
    Record(expected, 1999, U32Data(0));
    EXPECT_EQ(Write(), expected);
}

TEST_F(WorkspaceFileTest, ARoundTripKeepsValuesAndReversesTheOrder)
{
    Run(u"n = 2.5; t = \"hello\"; m = {1,2|3,4}; c = COMPLEX(1, -2);");
    const Bytes bytes = Write();
    // Clears the list so that the values checked below can come only from the file.
    InitScriptVariables();
    Read(bytes);
    // The variables the script made come back in the order it made them, and x, which it never
    // set, stands in front with the value 0.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"x", u"n", u"t", u"m", u"c"}));
    EXPECT_EQ(Number(u"n"), 2.5);
    EXPECT_EQ(std::u16string(FindScriptVariable(WideView(u"t"))->text), u"hello");
    const ScriptVariable* m = FindScriptVariable(WideView(u"m"));
    ASSERT_EQ(m->kind, kScriptMatrix);
    ASSERT_NE(m->matrix, nullptr);
    EXPECT_EQ(m->matrix->rows, 2);
    // Element 1 of {1,2|3,4} is 2 only if the elements lie row by row; column order would give 3.
    EXPECT_EQ(RealElements(m->matrix)[1], 2.0);
    EXPECT_EQ(FindScriptVariable(WideView(u"c"))->kind, kScriptComplex);
    EXPECT_EQ(FindScriptVariable(WideView(u"c"))->complex.im, -2.0);
    EXPECT_EQ(Number(u"x"), 0.0);
}

TEST_F(WorkspaceFileTest, ReadingAFileWithXAddsNoOther)
{
    Run(u"x = 7;");
    const Bytes bytes = Write();
    InitScriptVariables();
    Read(bytes);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"x"}));
    EXPECT_EQ(Number(u"x"), 7.0);
}

TEST_F(WorkspaceFileTest, DamagedVariablesClaimNothingTheyLack)
{
    struct Case {
        const char* name;
        uint8_t kind;
        bool withMatrix;
        uint32_t rows, columns, elementBytes;
        uint8_t expectedKind;
    };
    // Elements are 8-byte doubles, so 2 x 1 needs exactly 16 bytes and is accepted, while 2 x 2
    // needs 32 and 24 is one short. 0x10000 x 0x10000 is 2^32, which wraps to 0 in 32 bits, so a
    // size check in that width would let the short record through.
    const Case cases[] = {
        {"MatrixKindWithoutMatrix", 3, false, 0, 0, 0, kScriptNumber},
        {"TextKindWithoutText", 2, false, 0, 0, 0, kScriptNumber},
        {"UnknownKind", 9, false, 0, 0, 0, kScriptNumber},
        // rows x columns far beyond the record: nothing is allocated.
        {"HugeMatrixShortRecord", 3, true, 0x10000u, 0x10000u, 16, kScriptNumber},
        {"MatrixOneElementShort", 3, true, 2, 2, 24, kScriptNumber},
        {"WholeMatrix", 3, true, 2, 1, 16, kScriptMatrix},
    };
    for (const Case& c : cases) {
        InitScriptVariables();
        Bytes b;
        Record(b, 1000, U32Data(0));
        Record(b, 1010, Units(u"v"));
        Record(b, 1014, F64Data(4.0));
        // This record and the next hold 0 and 1 where the number test expects 0xFFFFFFFF, so the
        // unlinked check at the end of the loop shows that the reader ignores them.
        Record(b, 1030, U32Data(0));
        Record(b, 1034, U32Data(1));
        Record(b, 1038, Bytes{c.kind});
        if (c.withMatrix) {
            Record(b, 1050, U32Data(c.rows));
            Record(b, 1052, U32Data(c.columns));
            // Parentheses make elementBytes zero bytes; the length is chosen apart from rows and
            // columns so that they can disagree.
            Record(b, 1059, Bytes(c.elementBytes, 0));
        }
        Record(b, 1099, U32Data(0));
        Record(b, 1999, U32Data(0));
        Read(b);
        const ScriptVariable* v = FindScriptVariable(WideView(u"v"));
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->kind, c.expectedKind) << c.name;
        // A refused matrix must leave the pointer null as well as the kind a number.
        EXPECT_EQ(v->matrix != nullptr, c.expectedKind == kScriptMatrix) << c.name;
        // No file links a variable to a cell.
        EXPECT_EQ(v->linkedColumn, kScriptVariableUnlinked) << c.name;
    }
}

TEST_F(WorkspaceFileTest, LongNamesAndTextsAreCut)
{
    // There is no 1000 or 1999 record here, yet the variable is still expected. Each string is 400
    // units, an 800-byte record.
    Bytes b;
    Record(b, 1010, Units(std::u16string(400, u'n')));
    Record(b, 1018, Units(std::u16string(400, u't')));
    Record(b, 1038, Bytes{2});
    Record(b, 1099, U32Data(0));
    Read(b);
    const ScriptVariable* v = FirstScriptVariable();
    // Steps past x, which the reader puts in front when the file lacks it.
    v = NextScriptVariable(v);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ScriptVariableName(v).length(), kNameLength);
    EXPECT_EQ(std::u16string(v->text).size(), kNameLength);
}

TEST_F(WorkspaceFileTest, AFileCutAtEveryOffsetStopsCleanly)
{
    Run(u"t = \"hi\"; m = {1,2};");
    const Bytes bytes = Write();
    // Starts at 0, an empty file, and ends one byte short of the whole, so cuts fall inside
    // lengths, tags and data as well as between records.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // Without this, variables left from the previous cut could hide what this one failed to
        // read.
        InitScriptVariables();
        Read(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        // A variable may be missing or still a number after a cut, but one whose kind says matrix
        // or text must already have its matrix or a non-empty text.
        for (const ScriptVariable* v = FirstScriptVariable(); v != nullptr; v = NextScriptVariable(v)) {
            if (v->kind == kScriptMatrix) {
                EXPECT_NE(v->matrix, nullptr) << cut;
            }
            if (v->kind == kScriptText) {
                EXPECT_NE(v->text[0], 0) << cut;
            }
        }
        // x must be there after every cut, even when the reader stops before the first record.
        EXPECT_NE(FindScriptVariable(WideView(u"x")), nullptr) << cut;
    }
}

} // namespace
} // namespace script_test
