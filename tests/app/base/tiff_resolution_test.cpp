// The TIFF resolution patch on files made by libtiff's tools (ppm2tiff -R 96,
// tiffcp -B for the big-endian copy), read back by tiffinfo.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/tiff_resolution.h"
#include "common/storage_fixture.h"
#include "platform/files.h"
#include "platform/peer_process.h"

namespace {

using qvtest::ReadFile;
using qvtest::WriteFile;

const std::string kData = QV_TEST_DATA_DIR "/";

class TiffResolutionTest : public qvtest::StorageFolderTest {
protected:
    // Runs even after a failed ASSERT, so an armed read fault cannot carry over into a later test.
    // 0 switches it off.
    void TearDown() override
    {
        QvFailFileCall(QV_FAULT_READFILE, 0);
        StorageFolderTest::TearDown();
    }
    // Patches go to a copy in the test's folder, so the fixtures keep their original bytes.
    std::string Copy(const std::string& fixture, const std::string& name)
    {
        return WriteFile(Path(name), ReadFile(kData + fixture));
    }
    static bool Patch(const std::string& path, uint32_t dpi)
    {
        return SetTiffResolution(WideView(qvtest::Wide(path)), dpi);
    }
    // Takes the rest of the line after "Resolution: ", which is 12 characters long, from
    // tiffinfo's output. "none" stands for a file without such a line.
    static std::string Resolution(const std::string& path)
    {
        const std::string info = qvtest::RunProgram({"tiffinfo", path});
        const size_t at = info.find("Resolution: ");
        if (at == std::string::npos) return "none";
        return info.substr(at + 12, info.find('\n', at) - at - 12);
    }
};

TEST_F(TiffResolutionTest, BothByteOrdersGetTheNewResolutionInTheirValuesOnly)
{
    for (const char* fixture : {"tiff_96dpi_little.tif", "tiff_96dpi_big.tif"}) {
        SCOPED_TRACE(fixture);
        const std::string path = Copy(fixture, "patched.tif");
        const std::string before = ReadFile(path);
        ASSERT_EQ(Resolution(path), "96, 96 pixels/inch");
        ASSERT_TRUE(Patch(path, 300));
        EXPECT_EQ(Resolution(path), "300, 300 pixels/inch");
        const std::string after = ReadFile(path);
        ASSERT_EQ(after.size(), before.size());
        // The two 8-byte rationals, and nothing else.
        std::vector<size_t> changed;
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i] != before[i]) changed.push_back(i);
        }
        ASSERT_FALSE(changed.empty());
        // Two adjacent 8-byte values span 16 bytes, so the first and last changed positions are at
        // most 15 apart.
        EXPECT_LE(changed.back() - changed.front(), 15u);
        EXPECT_EQ(Resolution(path), "300, 300 pixels/inch");
        // 300 x 1000 over 1000, in the file's byte order.
        const std::string value = fixture[11] == 'l' ? std::string("\xE0\x93\x04\x00\xE8\x03\x00\x00", 8)
                                                     : std::string("\x00\x04\x93\xE0\x00\x00\x03\xE8", 8);
        // The pair is written twice in a row, for X and then Y.
        EXPECT_NE(after.find(value + value), std::string::npos);
    }
}

TEST_F(TiffResolutionTest, AFileWithoutResolutionEntriesStaysAsItWas)
{
    const std::string path = Copy("tiff_no_resolution.tif", "plain.tif");
    const std::string before = ReadFile(path);
    ASSERT_EQ(Resolution(path), "none");
    // True means that nothing failed, not that something was changed.
    EXPECT_TRUE(Patch(path, 300));
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(TiffResolutionTest, DamagedFilesAnswerFalseAndStayByteForByte)
{
    // The little-endian fixture: directory at 20 with 14 entries, XResolution
    // the 11th (at 142, its value at 194), YResolution the 12th (at 154).
    const std::string good = ReadFile(kData + "tiff_96dpi_little.tif");
    ASSERT_EQ(good.size(), 216u);
    // Entries are 12 bytes long: type at +2, count at +4, value offset at +8. For XResolution at
    // 142 that gives 144, 146 and 150; for YResolution at 154 the offset is at 162. An offset of
    // 0xD4 is 212, and 212 + 8 is beyond the 216 bytes. 0x20 is 32, within the directory that
    // starts at 20.
    const struct {
        const char* what;
        size_t at;
        std::string bytes;
    } cases[] = {
        {"not a TIFF", 0, "XX"},
        {"a mixed byte-order mark", 0, "MM"},
        {"the number 42 missing", 2, std::string("\x2B\x00", 2)},
        {"the directory past the end", 4, std::string("\x00\x10\x00\x00", 4)},
        {"the directory inside the header", 4, std::string("\x02\x00\x00\x00", 4)},
        {"more entries than the file holds", 20, std::string("\xFF\x00", 2)},
        {"a resolution that is not RATIONAL", 144, std::string("\x03\x00", 2)},
        {"a resolution of two values", 146, std::string("\x02\x00\x00\x00", 4)},
        {"a value past the end", 150, std::string("\xD4\x00\x00\x00", 4)},
        {"a value inside the directory", 162, std::string("\x20\x00\x00\x00", 4)},
        {"a value over the header", 162, std::string("\x04\x00\x00\x00", 4)},
        {"the file cut in the directory", 100, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empty bytes mean that the file is cut at that position; otherwise the bytes there are
        // overwritten and the size stays the same.
        std::string bytes = c.bytes.empty() ? good.substr(0, c.at) : good;
        if (!c.bytes.empty()) bytes.replace(c.at, c.bytes.size(), c.bytes);
        const std::string path = WriteFile(Path("damaged.tif"), bytes);
        EXPECT_FALSE(Patch(path, 300));
        // In the cases at 162 XResolution is still good. The unchanged file shows that both
        // entries are checked before the first one is written.
        EXPECT_EQ(ReadFile(path), bytes);
    }
}

TEST_F(TiffResolutionTest, FailedCallsAndImpossibleResolutionsAnswerFalse)
{
    const std::string path = Copy("tiff_96dpi_little.tif", "faults.tif");
    const std::string before = ReadFile(path);
    // The numerator is the resolution times 1000 and has to fit 32 bits. 4294968 gives 4294968000,
    // above the limit of 4294967295, while 4294967 gives 4294967000 and fits. Zero is refused too.
    for (const uint32_t dpi : {0u, 4294968u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(Patch(path, dpi)) << dpi;
        EXPECT_EQ(ReadFile(path), before);
    }
    // The number picks the call that fails, here the first write and below the second read; 0
    // switches the fault off again.
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    EXPECT_FALSE(Patch(path, 300));
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    EXPECT_EQ(ReadFile(path), before);
    QvFailFileCall(QV_FAULT_READFILE, 2);
    EXPECT_FALSE(Patch(path, 300));
    QvFailFileCall(QV_FAULT_READFILE, 0);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(Patch(Path("missing.tif"), 300));
    // The largest resolution whose numerator fits.
    EXPECT_TRUE(Patch(path, 4294967));
    // tiffinfo prints six significant digits, so 4294967 appears rounded.
    EXPECT_EQ(Resolution(path), "4.29497e+06, 4.29497e+06 pixels/inch");
}

// A read-only file is no obstacle: the attribute is removed for the write and is not put back
// afterwards.
TEST_F(TiffResolutionTest, AReadOnlyFileLosesItsReadOnlyAttribute)
{
    const std::string path = Copy("tiff_96dpi_big.tif", "locked.tif");
    const std::u16string wide = qvtest::Wide(path);
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(Patch(path, 150));
    EXPECT_EQ(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(Resolution(path), "150, 150 pixels/inch");
}

} // namespace
