// The graph objects in a document the program saves: another reader of
// compound files (python3-olefile) finds the stream "GraphObjects1", whose
// compressed blocks fill it exactly and inflate to the records this
// program wrote, each of the length its tag has; opening the document
// gives the objects back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/base/storage_stream.h"
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/document/document_windows.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_objects_stream.h"
#include "platform/peer_process.h"
#include "tests/app/document/document_fixture.h"

namespace graph_objects_test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Every record of the stream as "tag length", one a line, then the total
// of the inflated bytes; or what went wrong.
constexpr const char* kListRecords =
    "import olefile, struct, sys, zlib\n"
    "o = olefile.OleFileIO(sys.argv[1])\n"
    "raw = o.openstream('GraphObjects1').read()\n"
    "if len(raw) != o.get_size('GraphObjects1'): print('size'); sys.exit(1)\n"
    "data = b''; at = 0\n"
    "while at < len(raw):\n"
    "    (n,) = struct.unpack_from('<I', raw, at); at += 4\n"
    "    data += zlib.decompress(raw[at:at + n]); at += n\n"
    "if at != len(raw): print('blocks'); sys.exit(1)\n"
    "at = 0\n"
    "while at + 4 <= len(data):\n"
    "    n, tag = struct.unpack_from('<HH', data, at)\n"
    "    print(tag, n); at += 4 + n\n"
    "print('total', len(data))\n";

class GraphObjectsInADocument : public document_test::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        folder_ = std::filesystem::temp_directory_path() / ("quorvel_objects_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        DocumentFileName().terminate(0);
        InitDocumentFileModule();
        RegisterGraphObjectsClipboardFormat();
    }
    void TearDown() override
    {
        // The document is closed before remove_all deletes its folder, and the base class is torn
        // down last because it was set up first.
        CloseDocumentFile();
        FreeStoredGraphObjects();
        std::filesystem::remove_all(folder_);
        DocumentTest::TearDown();
    }
    std::filesystem::path folder_;
};

// The pointer returned is good until FreeStoredGraphObjects empties the list. The text must fit
// the object's field; no terminator is copied with it, so its end rests on the units
// NewGraphObject left behind it.
GraphObject* Store(uint32_t id, uint8_t kind, std::u16string_view text)
{
    GraphObject* o = NewGraphObject();
    o->analysisId = id;
    o->itemKind = 1;
    o->kind = kind;
    o->coordinateVersion = 2;
    // Eighths are exact in a double and differ from object to object, id 3 giving 0.375, so the
    // reopened values can be compared for equality and an object out of its place shows.
    o->x1 = 0.125 * id;
    o->y2 = 0.5;
    CoCreateGuid(&o->id);
    std::memcpy(o->text, text.data(), text.size() * 2);
    o->alignment = 2;
    o->sizeCode = 2043;
    std::memcpy(o->font.lfFaceName, u"Arial", 10);
    AppendStoredGraphObject(o);
    return o;
}

// The lengths of the fields in the order they are written.
std::string ExpectedListing(const std::vector<uint32_t>& textUnits)
{
    std::string out = "1 4\n";
    // The version and end records come once per stream, each a four-byte header of length and tag
    // plus a four-byte value.
    uint32_t total = 8 + 8;
    for (uint32_t units : textUnits) {
        // One object without text is 26 records with 209 bytes of fields, 313 bytes with their
        // headers. Five units of text add 4 + 10 bytes, which makes 327; 300 units add 604, which
        // makes 917.
        const std::vector<std::pair<int, int>> fields = {
            {1000, 4}, {1010, 4}, {1100, 4}, {1110, 2}, {1120, 16}, {1130, 4}, {1200, 8}, {1205, 8}, {1210, 8},
            {1215, 8}, {1301, static_cast<int>(2 * units)}, {1400, 4}, {1410, 4}, {1415, 4}, {1420, 4},
            {1425, 4}, {1430, 4}, {1440, 4}, {1450, 4}, {1460, 4}, {1472, 4}, {1474, 4}, {1480, 1}, {1491, 92},
            {1500, 1}, {1520, 1}, {8900, 4}};
        for (const auto& [tag, n] : fields) {
            if (tag == 1301 && n == 0) continue;
            out += std::to_string(tag) + " " + std::to_string(n) + "\n";
            total += 4 + n;
        }
    }
    return out + "9000 4\ntotal " + std::to_string(total) + "\n";
}

TEST_F(GraphObjectsInADocument, AnotherReaderFindsTheStreamAndItsRecordsAndTheDocumentGivesThemBack)
{
    // An import that works prints nothing, so any output at all is taken as a failed import and
    // the test is skipped.
    if (!qvtest::HaveProgram(kPython) || qvtest::RunProgram({kPython, "-c", "import olefile"}).size() > 0)
        GTEST_SKIP() << "python3-olefile is not installed";
    Number(0, 1, 42);
    Store(1, kObjectTextBox, u"First");
    Store(2, kObjectLine, u"");
    // Enough objects for the stream to need more than one block.
    const std::u16string filler(300, u'w');
    for (uint32_t id = 3; id < 40; ++id) Store(id, kObjectRectangle, filler);
    // Copies are kept because the list is freed before the document is opened again. Their next
    // and previous still hold the old addresses and must not be followed.
    std::vector<GraphObject> saved;
    for (const GraphObject* o = StoredGraphObjects(); o; o = o->next) saved.push_back(*o);
    const std::string file = (folder_ / "objects.qv1").string();
    const std::u16string path(file.begin(), file.end());
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    CloseDocumentFile();

    int status = 0;
    const std::string listing = qvtest::RunProgram({kPython, "-c", kListRecords, file}, &status);
    ASSERT_EQ(status, 0) << listing;
    // "First" has five units, the line none, and the other 37 objects 300 each, so the stream
    // inflates to 16 + 327 + 313 + 37 x 917 = 34585 bytes.
    std::vector<uint32_t> units = {5, 0};
    units.resize(saved.size(), 300);
    EXPECT_EQ(listing, ExpectedListing(units));

    FreeStoredGraphObjects();
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    size_t i = 0;
    for (const GraphObject* o = StoredGraphObjects(); o; o = o->next, ++i) {
        // Ends the test before saved is indexed past its end if too many objects come back; the
        // check after the loop catches too few.
        ASSERT_LT(i, saved.size());
        EXPECT_EQ(o->analysisId, saved[i].analysisId);
        EXPECT_EQ(o->x1, saved[i].x1);
        EXPECT_TRUE(SameGuid(o->id, saved[i].id));
        EXPECT_EQ(std::u16string(GraphObjectText(*o).view()), std::u16string(GraphObjectText(saved[i]).view()));
    }
    EXPECT_EQ(i, saved.size());
}

} // namespace
} // namespace graph_objects_test
