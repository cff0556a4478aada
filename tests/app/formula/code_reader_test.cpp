/*
 * Checks that the reader of formula code stays within the stated length and turns an overrun into
 * a lasting malformed mark, with 0 as the value read. It then checks how IsEmptyListCall judges
 * the bytes that follow a call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/formula/code_reader.h"

namespace {

TEST(FormulaCodeReader, EveryReadStaysWithinTheLength)
{
    // Three bytes count as code; the two 99s lie inside the buffer but past the length, so reading
    // one would show up as 99. Words have the low byte first: 1, 0 is 1.
    const uint8_t code[] = {204, 1, 0, 99, 99};
    FormulaCodeReader reader(code, sizeof code, 3);
    EXPECT_EQ(reader.Byte(), 204);
    EXPECT_EQ(reader.Word(), 1);
    EXPECT_FALSE(reader.Malformed());
    EXPECT_TRUE(reader.AtEnd());
    // Peeking at the end gives 0 without the mark, unlike Byte below.
    EXPECT_EQ(reader.PeekQuiet(), 0);
    EXPECT_FALSE(reader.Malformed());
    // The bytes beyond the length are never read.
    EXPECT_EQ(reader.Byte(), 0);
    EXPECT_TRUE(reader.Malformed());

    FormulaCodeReader skip(code, sizeof code, 3);
    skip.Skip(4);
    EXPECT_TRUE(skip.Malformed());
    FormulaCodeReader real(code, sizeof code, 3);
    real.Real();
    EXPECT_TRUE(real.Malformed());
}

TEST(FormulaCodeReader, ALengthBeyondTheCapacityIsMalformed)
{
    const uint8_t code[] = {0};
    // Length 2 over capacity 1 is refused at construction, before any read.
    FormulaCodeReader reader(code, 1, 2);
    EXPECT_TRUE(reader.Malformed());
    EXPECT_EQ(reader.Byte(), 0);
    FormulaCodeReader none(nullptr, 0, 0);
    EXPECT_TRUE(none.Malformed());
}

// At the byte after the code of ROW( or COLUMN(.
TEST(FormulaCodeReader, EmptyListCall)
{
    struct Row {
        std::vector<uint8_t> After;
        bool Empty;
    };
    // A leading 20 does not decide by itself: followed by 10 the list is empty, followed by 208 it
    // is not.
    const Row rows[] = {
        {{0}, true},           {{10, 204, 1, 0}, true}, {{20, 10, 20, 204, 1, 0}, true},
        {{22, 0}, true},       {{25, 204, 1, 0}, true}, {{1, 204, 1, 0}, true},
        {{17, 204, 2, 0}, true}, {{}, true},
        {{204, 5, 0, 22, 0}, false}, {{15, 204, 1, 0, 22, 0}, false}, {{14, 204, 1, 0, 22, 0}, false},
        {{20, 208, 0, 0, 0, 0, 0, 0, 0, 22}, false}, {{21, 204, 1, 0, 22, 22, 0}, false},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> code = {220, 89};
        code.insert(code.end(), row.After.begin(), row.After.end());
        FormulaCodeReader reader(code.data(), static_cast<uint32_t>(code.size()),
                                 static_cast<uint32_t>(code.size()));
        reader.Skip(2);
        EXPECT_EQ(IsEmptyListCall(reader), row.Empty) << testing::PrintToString(row.After);
    }
}

} // namespace
