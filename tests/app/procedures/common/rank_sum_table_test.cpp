// The exact rank-sum table file: its values, its positions, where it is
// looked for and what a damaged copy gives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/procedures/common/rank_sum_table.h"

namespace {

constexpr double kSingleRelative = 1.0 / 8388608.0; // 2^-23

std::string ProgramFolder()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1);
}

// The table as the build placed it beside this test program.
std::vector<float> ReadWholeTable()
{
    std::ifstream in(ProgramFolder() + "quorvel2.dat", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> values;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const uint32_t bits = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24;
        float v;
        std::memcpy(&v, &bits, 4);
        values.push_back(v);
    }
    return values;
}

// R: pwilcox(w - m*(m+1)/2, m, n) for every m, n, w of the table, in its
// order (r/rank_sum_kernels.R writes the file).
std::vector<double> ReadRValues()
{
    std::ifstream in(std::string(QV_TEST_DATA_DIR) + "/rank_sum_pwilcox.txt");
    std::vector<double> values;
    double v;
    while (in >> v) values.push_back(v);
    return values;
}

std::string MakeFolder()
{
    char pattern[] = "/tmp/qv-rank-table-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? std::string(made) + "/" : std::string();
}

void WriteBytes(const std::string& path, size_t count, unsigned char fill)
{
    std::ofstream out(path, std::ios::binary);
    const std::vector<char> bytes(count, static_cast<char>(fill));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(RankSumTable, EveryValueIsTheExactDistribution)
{
    const std::vector<float> table = ReadWholeTable();
    const std::vector<double> r = ReadRValues();
    ASSERT_EQ(table.size(), 44500u);
    ASSERT_EQ(r.size(), 44500u);
    for (size_t i = 0; i < table.size(); ++i)
        ASSERT_NEAR(table[i], r[i], r[i] * kSingleRelative) << "value " << i;
    // Through the reader, a spread of positions of every size pair.
    for (int32_t m = 1; m <= 20; ++m) {
        for (int32_t n = 1; n <= 20; n += 3) {
            const int32_t wmin = m * (m + 1) / 2;
            for (int32_t w = wmin; w <= wmin + m * n; w += 7) {
                bool ok = false;
                const double v = ReadRankSumTableValue(m, n, w, ok);
                ASSERT_TRUE(ok);
                const double expected = r[RankSumTableIndex(m, n, w)];
                ASSERT_NEAR(v, expected, expected * kSingleRelative) << m << " " << n << " " << w;
            }
        }
    }
}

TEST(RankSumTable, PositionsAndRange)
{
    const struct {
        int32_t m, n, w, byteOffset;
    } rows[] = {
        {1, 1, 1, 0}, {1, 2, 1, 8}, {2, 1, 3, 920}, {20, 20, 210, 176396}, {20, 20, 610, 177996},
        {21, 1, 231, -4}, {0, 5, 0, -4}, {3, 3, 5, -4}, {3, 3, 16, -4},
    };
    for (const auto& row : rows) EXPECT_EQ(RankSumTableIndex(row.m, row.n, row.w) * 4, row.byteOffset);
    bool ok = true;
    EXPECT_EQ(ReadRankSumTableValue(21, 3, 240, ok), kMissingReal);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadRankSumTableValue(3, 3, 16, ok), kMissingReal);
    EXPECT_FALSE(ok);
    // A half from tied ranks is cut off: 10.5 reads as 10.
    // R: pwilcox(4, 3, 4)
    EXPECT_NEAR(ReadRankSumTableValue(3, 4, 10.5, ok), 0.31428571428571428, 1e-7);
    EXPECT_TRUE(ok);
}

TEST(RankSumTable, ExactTwoSidedProbability)
{
    const struct {
        int32_t m, n;
        double R1, R2, T, P, tolerance;
    } rows[] = {
        // R: wilcox.test(1:3, 4:6, exact = TRUE)$p.value
        {3, 3, 6, 15, 6, 0.1, 1e-7},
        {3, 3, 15, 6, 6, 0.1, 1e-7},
        // R: 2 / choose(40, 20); far in the tail the value keeps all its digits.
        {20, 20, 210, 610, 210, 1.4508889103849688e-11, 1.4508889103849688e-11 * 2 * kSingleRelative},
        {20, 20, 610, 210, 210, 1.4508889103849688e-11, 1.4508889103849688e-11 * 2 * kSingleRelative},
        // Equal mean ranks: twice a tail above one half, limited to 1.
        {2, 2, 5, 5, 5, 1, 0},
        {4, 5, 20, 25, 25, 1, 0},
        // Halves: 1 - P(W(4,3) <= 16) + P(W(3,4) <= 10).
        // R: 1 - pwilcox(6, 4, 3) + pwilcox(4, 3, 4)
        {3, 4, 10.5, 17.5, 10.5, 0.74285714285714288, 1e-7},
    };
    for (const auto& row : rows) {
        double T = 0;
        double P = 0;
        ASSERT_TRUE(ExactRankSumProbability(row.m, row.n, row.R1, row.R2, T, P)) << row.m << " " << row.R1;
        EXPECT_EQ(T, row.T);
        EXPECT_NEAR(P, row.P, row.tolerance) << row.m << " " << row.R1;
        EXPECT_LE(P, 1.0);
    }
    double T = 7;
    double P = 0;
    EXPECT_FALSE(ExactRankSumProbability(21, 3, 250, 50, T, P));
    EXPECT_EQ(P, 1.0);
    EXPECT_FALSE(ExactRankSumProbability(0, 3, 0, 6, T, P));
}

TEST(RankSumTable, ReadOnlyFromTheProgramFolder)
{
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // A file of the right size with other values in the working folder.
    const std::string planted = MakeFolder();
    ASSERT_FALSE(planted.empty());
    WriteBytes(planted + "quorvel2.dat", kRankSumTableBytes, 0);
    for (const std::string& folder : {planted, std::string("/")}) {
        ASSERT_EQ(chdir(folder.c_str()), 0);
        bool ok = false;
        // R: pwilcox(0, 3, 3)
        EXPECT_NEAR(ReadRankSumTableValue(3, 3, 6, ok), 0.05, 1e-8) << folder;
        EXPECT_TRUE(ok);
    }
    ASSERT_EQ(chdir(saved), 0);
    std::remove((planted + "quorvel2.dat").c_str());
    rmdir(planted.c_str());
}

TEST(RankSumTable, MissingShortOrPaddedFileIsAbsent)
{
    const std::string folder = MakeFolder();
    ASSERT_FALSE(folder.empty());
    const std::u16string wide = Wide(folder);
    SetRankSumTableFolder(WideView(std::u16string_view(wide)));
    const std::string path = folder + "quorvel2.dat";
    const struct {
        const char* what;
        size_t bytes;  // 0: no file
    } rows[] = {{"missing", 0}, {"short", 1000}, {"one value short", kRankSumTableBytes - 4},
                {"padded", kRankSumTableBytes + 4}};
    for (const auto& row : rows) {
        std::remove(path.c_str());
        if (row.bytes != 0) WriteBytes(path, row.bytes, 0);
        bool ok = true;
        EXPECT_EQ(ReadRankSumTableValue(1, 1, 1, ok), kMissingReal) << row.what;
        EXPECT_FALSE(ok) << row.what;
        double T = 0;
        double P = 0;
        EXPECT_FALSE(ExactRankSumProbability(3, 3, 6, 15, T, P)) << row.what;
    }
    // A file of the right size whose values are no probabilities.
    WriteBytes(path, kRankSumTableBytes, 0xFF);
    bool ok = true;
    EXPECT_EQ(ReadRankSumTableValue(1, 1, 1, ok), kMissingReal);
    EXPECT_FALSE(ok);
    SetRankSumTableFolder(WideView(u""));
    EXPECT_NEAR(ReadRankSumTableValue(1, 1, 1, ok), 0.5, 0);
    EXPECT_TRUE(ok);
    std::remove(path.c_str());
    rmdir(folder.c_str());
}

} // namespace
