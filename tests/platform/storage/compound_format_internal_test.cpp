/*
 * Round-trips compound files and property sets through their writers and readers, then feeds the
 * readers damaged bytes. Trees built by Sample and Stream are written to a string, read back and
 * compared. For the damage cases that string is patched with Put32 at fixed offsets of the on-disk
 * format, and the reader has to answer with a given error. The last test asks whether a tree would
 * fit, taking stream sizes from a global map so that no gigabytes are allocated.
 */
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/storage/compound_format.h"
#include "platform/storage/property_set.h"

namespace {

using qvplatform::CompoundNode;

// Bytes run as i * 13 + seed modulo 256, so seed 3 gives 3, 16, 29. Streams with different seeds
// differ at every shared index, which shows up data read from another stream's sectors.
std::shared_ptr<CompoundNode> Stream(const char16_t* name, size_t size, unsigned seed)
{
    auto node = std::make_shared<CompoundNode>();
    node->name = name;
    node->data.resize(size);
    for (size_t i = 0; i < size; ++i) node->data[i] = static_cast<uint8_t>(i * 13 + seed);
    return node;
}

// Small and Other lie under the format's 4096-byte cutoff and go to the mini stream; Big and Inner
// take regular sectors. The damage cases look up these names and depend on the sizes, so a change
// here can alter what they test.
CompoundNode Sample()
{
    CompoundNode root;
    root.isStorage = true;
    root.children.push_back(Stream(u"Small", 300, 1));
    root.children.push_back(Stream(u"Other", 200, 2));
    root.children.push_back(Stream(u"Big", 9000, 3));
    auto sub = std::make_shared<CompoundNode>();
    sub->name = u"Sub";
    sub->isStorage = true;
    sub->children.push_back(Stream(u"Inner", 5000, 4));
    root.children.push_back(sub);
    return root;
}

uint32_t Get32(const std::string& b, size_t at)
{
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}
void Put32(std::string& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }

// Offset of the directory entry with this name.
size_t EntryOf(const std::string& file, const std::u16string& name)
{
    // Sector n starts at (n + 1) * 512, as the header fills the first 512 bytes; offset 48 holds
    // the first directory sector. The scan steps through 128-byte slots in file order and does not
    // follow the FAT.
    const size_t dir = (static_cast<size_t>(Get32(file, 48)) + 1) * 512;
    for (size_t at = dir; at + 128 <= file.size(); at += 128) {
        if (memcmp(file.data() + at, name.data(), name.size() * 2) == 0 && file[at + name.size() * 2] == 0) return at;
    }
    return 0;
}
// Uses the first FAT sector, named by the header slot at 76, and so holds for sectors 0 to 127;
// the sample file stays well below that.
size_t FatEntry(const std::string& file, uint32_t sector)
{
    return (static_cast<size_t>(Get32(file, 76)) + 1) * 512 + 4 * sector;
}

TEST(CompoundFormat, WritesAndReadsATree)
{
    const std::string file = qvplatform::WriteCompoundFile(Sample());
    EXPECT_EQ(file.size() % 512, 0u);
    CompoundNode back;
    ASSERT_EQ(qvplatform::ReadCompoundFile(file, back), S_OK);
    ASSERT_EQ(back.children.size(), 4u);
    const CompoundNode original = Sample();
    for (const auto& child : original.children) {
        const auto found = back.Find(child->name);
        ASSERT_TRUE(found) << std::string(child->name.begin(), child->name.end());
        EXPECT_EQ(found->isStorage, child->isStorage);
        if (!child->isStorage) {
            EXPECT_EQ(found->data, child->data);
        }
    }
    EXPECT_EQ(back.Find(u"Sub")->Find(u"Inner")->data, original.children[3]->children[0]->data);
}

TEST(CompoundFormat, LargeFilesUseTheDifatAndManySiblingsBalance)
{
    CompoundNode root;
    root.isStorage = true;
    // 8 MiB is 16,384 sectors. At 128 entries per FAT sector the data alone takes 128 FAT sectors,
    // against 109 slots in the header.
    root.children.push_back(Stream(u"Huge", 8u << 20, 5)); // more FAT sectors than the header holds
    for (int i = 0; i < 100; ++i) {
        const std::string name = "S" + std::to_string(i);
        root.children.push_back(Stream(std::u16string(name.begin(), name.end()).c_str(), 10 + i, i));
    }
    const std::string file = qvplatform::WriteCompoundFile(root);
    // Offset 44 is the number of FAT sectors and 72 the number of DIFAT sectors.
    EXPECT_GT(Get32(file, 44), 109u);
    EXPECT_GT(Get32(file, 72), 0u);
    CompoundNode back;
    ASSERT_EQ(qvplatform::ReadCompoundFile(file, back), S_OK);
    ASSERT_EQ(back.children.size(), 101u);
    EXPECT_EQ(back.Find(u"Huge")->data, root.children[0]->data);
    EXPECT_EQ(back.Find(u"S99")->data.size(), 109u);
}

TEST(CompoundFormat, DamagedFilesAreRefusedNotFollowed)
{
    const std::string good = qvplatform::WriteCompoundFile(Sample());
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
        HRESULT expected;
    };
    // Start sector of a stream, at offset 116 of its directory entry; the size follows at 120.
    const auto start = [&](const std::string& f, const char16_t* name) { return Get32(f, EntryOf(f, name) + 116); };
    // The FAT cycle counts on Big's sectors lying in a row: the second is pointed back to the
    // first. Small's false size of 4000 stays under the cutoff, so the reader remains in the mini
    // stream, where 63 mini sectors of 64 bytes would be needed and the chain has 5.
    const Damage damages[] = {
        {"a FAT cycle", [&](std::string& f) { const uint32_t s = start(f, u"Big"); Put32(f, FatEntry(f, s + 1), s); }, STG_E_DOCFILECORRUPT},
        {"a sector out of range", [&](std::string& f) { Put32(f, EntryOf(f, u"Big") + 116, 0x00FFFFFF); }, STG_E_DOCFILECORRUPT},
        {"a size beyond the file", [&](std::string& f) { Put32(f, EntryOf(f, u"Big") + 120, 10000000); }, STG_E_DOCFILECORRUPT},
        {"a short mini chain", [&](std::string& f) { Put32(f, EntryOf(f, u"Small") + 120, 4000); }, STG_E_DOCFILECORRUPT},
        {"two streams on one chain", [&](std::string& f) { Put32(f, EntryOf(f, u"Inner") + 116, start(f, u"Big")); }, STG_E_DOCFILECORRUPT},
        {"a directory cycle", [&](std::string& f) {
             const size_t root = EntryOf(f, u"Root Entry");
             const uint32_t child = Get32(f, root + 76);
             // The left sibling of the root's top child becomes entry 0, the root itself, so a
             // walk over the siblings comes back to where it began.
             Put32(f, (static_cast<size_t>(Get32(f, 48)) + 1) * 512 + child * 128 + 68, 0);
         }, STG_E_DOCFILECORRUPT},
        {"a self-containing storage", [&](std::string& f) {
             const size_t sub = EntryOf(f, u"Sub");
             const uint32_t self = static_cast<uint32_t>((sub - (static_cast<size_t>(Get32(f, 48)) + 1) * 512) / 128);
             Put32(f, sub + 76, self);
         }, STG_E_DOCFILECORRUPT},
        {"an odd name length", [&](std::string& f) { f[EntryOf(f, u"Other") + 64] = 7; }, STG_E_DOCFILECORRUPT},
        {"a huge FAT count", [&](std::string& f) { Put32(f, 44, 0x7FFFFFFF); }, STG_E_DOCFILECORRUPT},
        {"a DIFAT chain into itself", [&](std::string& f) {
             // More FAT sectors than the header lists, the rest in a DIFAT
             // sector whose next pointer is itself.
             const uint32_t last = static_cast<uint32_t>(f.size() / 512 - 2);
             // The 108 other header slots repeat the first FAT sector, so the header's list names
             // real sectors and the reader is led on to the DIFAT chain.
             for (uint32_t i = 1; i < 109; ++i) Put32(f, 76 + 4 * i, Get32(f, 76));
             Put32(f, 44, 109 + 200);
             // The 200 FAT sectors beyond the header need two DIFAT sectors of 127 entries; the
             // last word of such a sector, at 508, is the next pointer.
             Put32(f, 72, 2);
             Put32(f, 68, last);
             Put32(f, (static_cast<size_t>(last) + 1) * 512 + 508, last);
         }, STG_E_DOCFILECORRUPT},
        {"a cut file", [&](std::string& f) { f.resize(1024); }, STG_E_DOCFILECORRUPT},
        {"a wrong sector size", [&](std::string& f) { f[30] = 10; }, STG_E_DOCFILECORRUPT},
        {"no signature", [&](std::string& f) { f[0] = 'X'; }, STG_E_FILEALREADYEXISTS},
        {"too short for a header", [&](std::string& f) { f.resize(100); }, STG_E_FILEALREADYEXISTS},
    };
    for (const Damage& d : damages) {
        std::string file = good;
        d.apply(file);
        CompoundNode root;
        EXPECT_EQ(qvplatform::ReadCompoundFile(file, root), d.expected) << d.what;
    }
}

TEST(PropertySetFormat, RoundTripAndDamage)
{
    qvplatform::PropertySet set;
    set.fmtid = FMTID_SummaryInformation;
    qvplatform::PropertyValue title;
    title.vt = VT_LPWSTR;
    title.text = u"Title";
    set.values[PIDSI_TITLE] = title;
    qvplatform::PropertyValue pages;
    pages.vt = VT_I4;
    pages.integer = -3;
    set.values[PIDSI_PAGECOUNT] = pages;
    const std::string bytes = qvplatform::SerializePropertySet(set);
    EXPECT_EQ(bytes.size() % 4, 0u);
    qvplatform::PropertySet back;
    ASSERT_EQ(qvplatform::ParsePropertySet(bytes, back), S_OK);
    EXPECT_EQ(back.codePage, 1200);
    EXPECT_EQ(back.values[PIDSI_TITLE].text, u"Title");
    EXPECT_EQ(back.values[PIDSI_PAGECOUNT].integer, -3);
    // The cut falls inside the first property entry: the section starts at 48, its size and count
    // take 8 bytes, and an entry takes 8 more.
    std::string cut = bytes.substr(0, 60);
    EXPECT_EQ(qvplatform::ParsePropertySet(cut, back), STG_E_DOCFILECORRUPT);
    std::string lying = bytes;
    Put32(lying, 52, 0x7FFFFFFF); // the number of properties
    EXPECT_EQ(qvplatform::ParsePropertySet(lying, back), STG_E_DOCFILECORRUPT);
    std::string longText = bytes;
    // The title's character count, pointing far past the section.
    const uint32_t titleOffset = Get32(bytes, 48 + 8 + 8 * 1 + 4);
    // Entry offsets count from the section start at 48, and the 4 skips the type word in front of
    // the count. 0x40000000 UTF-16 characters would take 2 GiB.
    Put32(longText, 48 + titleOffset + 4, 0x40000000);
    qvplatform::PropertySet partial;
    // One bad value costs that value alone, while a bad property count fails the whole set.
    EXPECT_EQ(qvplatform::ParsePropertySet(longText, partial), S_OK);
    EXPECT_EQ(partial.values.count(PIDSI_TITLE), 0u) << "a value that does not fit is left out";
    EXPECT_EQ(partial.values.count(PIDSI_PAGECOUNT), 1u);
}

// Sizes of streams too large to hold in a test, by node; other streams
// count with their bytes.
std::map<const CompoundNode*, uint64_t> g_fakedSizes;

uint64_t FakedSize(const CompoundNode& stream)
{
    const auto found = g_fakedSizes.find(&stream);
    return found == g_fakedSizes.end() ? stream.data.size() : found->second;
}

TEST(CompoundFormat, TreesTheVersionThreeFileCannotHoldAreRefused)
{
    constexpr uint64_t kTwoGiB = uint64_t{1} << 31;
    struct Case {
        const char* what;
        int streams;
        uint64_t size; // of each
        bool holds;
    };
    // 2 GiB is 4,194,304 sectors of 512 bytes; sector numbers stop at
    // 0xFFFFFFFA, so 1,015 such streams fit with the directory, FAT and
    // DIFAT sectors that go with them (4,291,006,265 sectors), and 1,016 do
    // not (4,295,233,858).
    const Case cases[] = {
        {"a stream of exactly 2 GiB", 1, kTwoGiB, true},
        {"a stream one byte over 2 GiB", 1, kTwoGiB + 1, false},
        {"a tree over 4 GiB in streams that each fit", 3, kTwoGiB, true},
        {"1,015 streams of 2 GiB", 1015, kTwoGiB, true},
        {"1,016 streams of 2 GiB", 1016, kTwoGiB, false},
    };
    for (const Case& c : cases) {
        CompoundNode root;
        root.isStorage = true;
        // The nodes of the previous case are gone and their addresses may be used again, so old
        // sizes must not linger.
        g_fakedSizes.clear();
        for (int i = 0; i < c.streams; ++i) {
            auto node = std::make_shared<CompoundNode>();
            node->name = u"S";
            g_fakedSizes[node.get()] = c.size;
            root.children.push_back(node);
        }
        EXPECT_EQ(qvplatform::CompoundFileHolds(root, FakedSize), c.holds) << c.what;
    }
    g_fakedSizes.clear();
    EXPECT_TRUE(qvplatform::CompoundFileHolds(Sample()));
}

} // namespace
