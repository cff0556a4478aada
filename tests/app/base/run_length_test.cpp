/*
 * Checks the packing of byte blocks by run length, the way back, and the refusal of damaged
 * blocks. A block starts with two little-endian 32-bit numbers, its own length P with these 8
 * bytes included and the unpacked length N; after them a byte stands for itself, except 255, which
 * starts a run of count and value. Packing may be refused, and then the caller has no block to
 * unpack. Known blocks fix the exact bytes, random ones test both directions together, and damaged
 * ones test the bounds of the unpacking.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/run_length.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The output gets just the size of the input, so the packer has to stop before its result grows
// larger. A refusal gives an empty block and is told apart through packed.
Bytes Pack(const Bytes& data, bool* packed = nullptr)
{
    Bytes out(data.size());
    uint32_t length = 0;
    const bool ok = PackRunLength(data.data(), static_cast<uint32_t>(data.size()), out.data(), length);
    if (packed) *packed = ok;
    out.resize(ok ? length : 0);
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(RunLengthTest, PackedFormsOfKnownBlocks)
{
    // 300 zeros have the N bytes 44, 1 (44 + 256) and need two runs, 255 and 45, as a count is one
    // byte. A single 255 is written as a run of 1 because the bare byte would start a code. Three
    // equal bytes stay as they are, since a run takes three bytes itself; from four on a run is
    // shorter.
    const struct {
        Bytes data;
        Bytes packed;
    } cases[] = {
        {Bytes(100, 0), {11, 0, 0, 0, 100, 0, 0, 0, 255, 100, 0}},
        {Bytes(300, 0), {14, 0, 0, 0, 44, 1, 0, 0, 255, 255, 0, 255, 45, 0}},
        {Concat({Bytes(20, 0), {255}, Bytes(20, 0)}), {17, 0, 0, 0, 41, 0, 0, 0, 255, 20, 0, 255, 1, 255, 255, 20, 0}},
        {Concat({Bytes(20, 0), {7, 7, 7}, Bytes(20, 0)}), {17, 0, 0, 0, 43, 0, 0, 0, 255, 20, 0, 7, 7, 7, 255, 20, 0}},
        {Concat({Bytes(20, 0), {7, 7, 7, 7}, Bytes(20, 0)}), {17, 0, 0, 0, 44, 0, 0, 0, 255, 20, 0, 255, 4, 7, 255, 20, 0}},
    };
    for (const auto& c : cases) {
        bool packed = false;
        EXPECT_EQ(Pack(c.data, &packed), c.packed);
        EXPECT_TRUE(packed);
        EXPECT_EQ(GetUnpackedLength(c.packed.data(), static_cast<uint32_t>(c.packed.size())), c.data.size());
        Bytes back(c.data.size());
        EXPECT_TRUE(UnpackRunLength(back.data(), static_cast<uint32_t>(back.size()), c.packed.data(),
                                    static_cast<uint32_t>(c.packed.size())));
        EXPECT_EQ(back, c.data);
    }
}

TEST(RunLengthTest, BlocksNotWorthPacking)
{
    Bytes distinct(20);
    for (int i = 0; i < 20; ++i) distinct[i] = static_cast<uint8_t>(i);
    // Each of these would grow: nine bytes of 255 need 8 for the header and 3 for the run, which
    // makes 11, and 20 distinct bytes need 28.
    for (const Bytes& data : {Bytes(8, 0), Bytes(1, 0), distinct, Bytes(9, 255)}) {
        bool packed = true;
        Pack(data, &packed);
        EXPECT_FALSE(packed) << data.size();
    }
    uint32_t length = 0;
    uint8_t out[1];
    // An empty block is refused too, and a null block has the unpacked length 0.
    EXPECT_FALSE(PackRunLength(out, 0, out, length));
    EXPECT_EQ(GetUnpackedLength(nullptr), 0u);
}

TEST(RunLengthTest, RandomBlocksRoundTrip)
{
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        Bytes data(9 + random() % 3000);
        // Long runs of few values, as fixed-size records hold them.
        for (size_t i = 0; i < data.size();) {
            // Every third round has runs of 1 to 4 bytes, around the point where a run begins to
            // pay; the others go up to 400 and so pass the largest count of 255.
            const size_t run = 1 + random() % (round % 3 == 0 ? 4 : 400);
            // Gives 0, 127 or 254 in most rounds. Every fifth round draws any byte, so that 255
            // occurs as data as well.
            const uint8_t value = round % 5 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(random() % 3 * 127);
            for (size_t k = 0; k < run && i < data.size(); ++k) data[i++] = value;
        }
        bool packed = false;
        const Bytes block = Pack(data, &packed);
        // A refused block is a valid answer and leaves nothing to unpack.
        if (!packed) continue;
        EXPECT_LE(block.size(), data.size());
        Bytes back(data.size());
        ASSERT_TRUE(UnpackRunLength(back.data(), static_cast<uint32_t>(back.size()), block.data(),
                                    static_cast<uint32_t>(block.size())));
        EXPECT_EQ(back, data);
    }
}

TEST(RunLengthTest, DamagedBlocksAnswerFalseWithinTheirBounds)
{
    // Each block is checked against 10 bytes of room, with sentinels after it.
    const struct {
        const char* what;
        Bytes block;
        uint32_t available; // 0: the block's own size
    } cases[] = {
        {"P below the header", {7, 0, 0, 0, 4, 0, 0, 0}, 0},
        {"P beyond the bytes", {12, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3}, 0},
        {"a code cut before P", {10, 0, 0, 0, 3, 0, 0, 0, 255, 3}, 0},
        {"a run beyond N", {11, 0, 0, 0, 3, 0, 0, 0, 255, 4, 9}, 0},
        {"bytes beyond N", {12, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 4}, 0},
        {"fewer bytes than N", {10, 0, 0, 0, 3, 0, 0, 0, 1, 2}, 0},
        {"N beyond the room", {11, 0, 0, 0, 200, 0, 0, 0, 255, 200, 1}, 0},
        {"no whole header", {11, 0, 0, 0, 3, 0}, 0},
        {"a huge P", {0xff, 0xff, 0xff, 0xff, 3, 0, 0, 0, 1, 2, 3}, 0},
    };
    for (const auto& c : cases) {
        uint8_t out[16];
        memset(out, 0xEE, sizeof out);
        const uint32_t available = c.available ? c.available : static_cast<uint32_t>(c.block.size());
        EXPECT_FALSE(UnpackRunLength(out, 10, c.block.data(), available)) << c.what;
        const uint32_t n = GetUnpackedLength(c.block.data(), available);
        // A damaged block may leave part of its data behind, but nothing past N or past the 10
        // bytes of room, whichever is smaller. For N = 200 the check starts at index 10, for N = 3
        // at index 3.
        for (uint32_t i = std::min<uint32_t>(n, 10); i < sizeof out; ++i) EXPECT_EQ(out[i], 0xEE) << c.what;
    }
    uint8_t out[4];
    // Differs from the block below in P alone: 11 leaves the final 5 outside the block, so the one
    // byte that N promises is missing, although 12 bytes are handed over.
    const Bytes zeroCount = {11, 0, 0, 0, 1, 0, 0, 0, 255, 0, 9, 5};
    // A run of count 0 writes nothing; the one byte after it is the data.
    const Bytes withZeroRun = {12, 0, 0, 0, 1, 0, 0, 0, 255, 0, 9, 5};
    EXPECT_TRUE(UnpackRunLength(out, 4, withZeroRun.data(), static_cast<uint32_t>(withZeroRun.size())));
    EXPECT_EQ(out[0], 5);
    EXPECT_FALSE(UnpackRunLength(out, 4, zeroCount.data(), static_cast<uint32_t>(zeroCount.size())))
        << "the block ends before its one byte";
    // Null pointers for either side are answered with false.
    EXPECT_FALSE(UnpackRunLength(nullptr, 4, withZeroRun.data(), 12));
    EXPECT_FALSE(UnpackRunLength(out, 4, nullptr, 12));
}

} // namespace
