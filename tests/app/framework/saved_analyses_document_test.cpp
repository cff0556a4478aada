// A document with saved analyses of every kind, saved and opened by the
// document file: the list comes back with the same items under the same
// type nodes; another program's reader finds the items in "SavedStats";
// clearing the worksheet empties the list and every row's node.
#include "tests/app/document/stream_document_fixture.h"
#include "tests/app/framework/saved_analysis_fixture.h"

#include "platform/peer_process.h"

#include <algorithm>
#include <sstream>

namespace document_test {
namespace {

using saved_analysis_test::Blob;

// A parameter area that the stream stores whole: zeros but for the first
// name slot.
Blob Area(std::u16string_view name)
{
    // The zero fill ends the name: memcpy copies only the characters, two bytes each and no
    // terminator, so "Weight" takes 12 bytes and the zeros after it close the string.
    Blob area(kParameterAreaSize, 0);
    std::memcpy(area.data(), name.data(), 2 * name.size());
    return area;
}

class SavedAnalysesDocument : public StreamDocumentTest
{
protected:
    SavedAnalysesDocument() : StreamDocumentTest("navigator_list", true, false) {}
    void SetUp() override
    {
        StreamDocumentTest::SetUp();
        BuildAnalysisTypeTable();
        InstallSavedAnalysisHooks();
    }
    void TearDown() override
    {
        // The nodes are freed while the hooks are still installed, and the base fixture goes last
        // because it was set up first.
        FreeSavedAnalysisNodes();
        SetSavedAnalysisListHooks({});
        StreamDocumentTest::TearDown();
    }
    // An owning copy of what must survive a save. It holds no pointer into the list, so it can
    // still be compared after ClearWorksheet has freed the nodes.
    struct Listed
    {
        uint32_t typeId, id, kind;
        std::u16string name;
        Blob blob;
        bool operator==(const Listed&) const = default;
    };
    static std::vector<Listed> Items()
    {
        std::vector<Listed> items;
        for (SavedAnalysisNode* node : saved_analysis_test::SavedNodes()) {
            const SavedAnalysis& item = *node->item;
            items.push_back({item.typeId, item.id, item.kind, item.name, saved_analysis_test::ListedBlob(item)});
        }
        // Sorting by id makes the comparison independent of list order. The test gives each item
        // its own id, so the order is unambiguous.
        std::sort(items.begin(), items.end(), [](const Listed& a, const Listed& b) { return a.id < b.id; });
        return items;
    }
    static std::vector<uint32_t> SortedTypeNodes()
    {
        std::vector<uint32_t> types = saved_analysis_test::TypeNodes();
        std::sort(types.begin(), types.end());
        return types;
    }
};

TEST_F(SavedAnalysesDocument, SavedAndOpenedTheListIsTheSameAndOthersReadIt)
{
    Blob test = Area(u"Weight");
    Blob graph = Area(u"Height");
    // resize keeps the name at the front and adds zeros up to the size of a graph item's blob.
    graph.resize(kGraphBlobSize, 0);
    Blob twoGraphs = Area(u"Method A");
    twoGraphs.resize(kTwoGraphBlobSize, 0);
    Blob own(3000);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is 1792 + 1, which is 1 modulo 256. A repeated or shifted stretch would therefore show.
    for (size_t i = 0; i < own.size(); ++i) own[i] = static_cast<uint8_t>(i * 7 + i / 251);
    const std::u16string longName(kSavedAnalysisNameLength, u'L');
    using saved_analysis_test::WindowItem;
    // The items point at the blobs above, which must outlive them. The two "Mean" items share a
    // type to force a numbered name, and type 700 has no row in the type table.
    SavedAnalysis items[] = {
        WindowItem(20, u"Mean", 0, test, 101),       WindowItem(20, u"Mean", 0, test, 102),
        WindowItem(60, u"Histogram", 1, graph, 103), WindowItem(480, longName, 2, twoGraphs, 104),
        WindowItem(1000, u"Meta", 9, own, 105),      WindowItem(700, u"Unknown type", 0, test, 106),
    };
    for (const SavedAnalysis& item : items) AddSavedAnalysis(&item);
    const std::vector<Listed> before = Items();
    ASSERT_EQ(before.size(), 6u);
    EXPECT_EQ(before[1].name, u"Mean (1)");
    const std::vector<uint32_t> typesBefore = SortedTypeNodes();
    // Besides the types of the items there are nodes for the folders above them, such as 40 over
    // 60. Type 700 is missing because it has no row.
    EXPECT_EQ(typesBefore, (std::vector<uint32_t>{20, 40, 60, 456, 460, 480, 1000}));

    const std::u16string path = Path("kept.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    CloseDocumentFile();
    // Emptying the list and every row first proves that what Items() returns after opening was
    // read from the file and not left in memory.
    ClearWorksheet(true);
    EXPECT_EQ(SavedAnalysisList, nullptr);
    for (uint32_t row = 1; row <= kAnalysisTypeCount; ++row) ASSERT_EQ(AnalysisTypeTable[row].typeNode, nullptr);
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_EQ(Items(), before);
    EXPECT_EQ(SortedTypeNodes(), typesBefore);

    const std::string python = "/usr/bin/python3";
    // Starting at -1 makes a missing interpreter count as a failure too. Only a successful import
    // of olefile sets 0, and the round trip above has been checked by then.
    int status = -1;
    if (qvtest::HaveProgram(python)) qvtest::RunProgram({python, "-c", "import olefile"}, &status);
    if (status != 0) GTEST_SKIP() << "python3-olefile is not installed";
    // Inflates the blocks, walks the records (u16 length, u16 tag; a
    // procedure's own blob is a u32 length and its bytes) and prints each
    // item: type, id, kind, name, and the digest of an own blob.
    const char* script =
        "import olefile, struct, sys, zlib, hashlib\n"
        "ole = olefile.OleFileIO(sys.argv[1])\n"
        "data = ole.openstream('SavedStats').read()\n"
        "at, plain = 0, b''\n"
        "while at < len(data):\n"
        "    n = struct.unpack_from('<I', data, at)[0]\n"
        "    plain += zlib.decompress(data[at + 4:at + 4 + n]); at += 4 + n\n"
        "at, item, out = 0, None, []\n"
        "while at < len(plain):\n"
        "    n, tag = struct.unpack_from('<HH', plain, at); at += 4\n"
        "    body = plain[at:at + n]; at += n\n"
        "    if tag == 100: item = {'blob': '-', 'name': ''}\n"
        "    elif tag == 105: item['type'] = struct.unpack('<I', body)[0]\n"
        "    elif tag == 115: item['id'] = struct.unpack('<I', body)[0]\n"
        "    elif tag == 120: item['kind'] = struct.unpack('<H', body[:2])[0]\n"
        "    elif tag == 111: item['name'] = body.decode('utf-16-le')\n"
        "    elif tag == 901:\n"
        "        m = struct.unpack('<I', body)[0]\n"
        "        item['blob'] = hashlib.md5(plain[at:at + m]).hexdigest(); at += m\n"
        "    elif tag == 8900: out.append('%(type)d %(id)d %(kind)d %(blob)s %(name)s' % item)\n"
        "    elif tag == 9000: out.append('end')\n"
        "print('\\n'.join(sorted(out)))\n";
    std::string pathText(path.begin(), path.end());
    const std::string out = qvtest::RunProgram({python, "-c", script, pathText}, &status);
    ASSERT_EQ(status, 0) << out;
    std::vector<std::string> expected;
    // Each line follows the script's format of type, id, kind, blob and name, so that the two
    // outputs can be compared as text.
    for (const Listed& item : before) {
        std::ostringstream line;
        line << item.typeId << ' ' << item.id << ' ' << item.kind << ' ';
        // Only an item of this kind has a digest to compare, because the script computes one just
        // for blobs that follow a 901 record. For the others it prints the dash it started with.
        if (item.kind == kSavedAnalysisOtherKind) {
            // The digest comes from the same hashlib call as in the script. The blob travels as a
            // hex argument, 6000 digits for 3000 bytes, and end='' keeps a newline out of the
            // line.
            const std::string digest = qvtest::RunProgram(
                {python, "-c", "import sys,hashlib;print(hashlib.md5(bytes.fromhex(sys.argv[1])).hexdigest(),end='')",
                 [&] {
                     std::ostringstream hex;
                     for (uint8_t b : item.blob) hex << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
                     return hex.str();
                 }()});
            line << digest;
        } else {
            line << '-';
        }
        line << ' ' << std::string(item.name.begin(), item.name.end());
        expected.push_back(line.str());
    }
    expected.push_back("end");
    // Both sides are sorted as text, so the order of records in the stream does not matter. The
    // single "end" shows that the closing record was reached once.
    std::sort(expected.begin(), expected.end());
    std::string joined;
    // Python's print adds a newline after the last line, so every line gets one here.
    for (const std::string& line : expected) joined += line + "\n";
    EXPECT_EQ(out, joined);
}

} // namespace
} // namespace document_test
