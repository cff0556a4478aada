#include <gtest/gtest.h>

#include <string>

#include "app/formula/old_references.h"
#include "listing_fixture.h"

namespace compiler_test {
namespace {

// Old documents: a reference word is the value plus 16000 (bit 15 for an
// absolute part).
Bytes OldRef(int32_t column, int32_t row, bool absolute = false)
{
    const int32_t flag = absolute ? 0x8000 : 0;
    return Code({205, I16((column + 16000) | flag), I16((row + 16000) | flag)});
}

class OldCodeTest : public ListingTest {
protected:
    struct Cell {
        int32_t Column;
        int32_t Row;
    };
    static bool Relocate(Bytes& code, Cell cell = {1, 5})
    {
        return RelocateOldFormulaCode(cell.Column, cell.Row, code.data(),
                                      static_cast<uint32_t>(code.size()),
                                      static_cast<uint16_t>(code.size()));
    }
};

TEST_F(OldCodeTest, AggregateReferencesAreRebiased)
{
    // SUM over the range from relative (0, +1) to absolute B10.
    Bytes code = Code({30, 60, OldRef(0, 1), 26, OldRef(1, 10, true), 22, 0});
    ASSERT_TRUE(Relocate(code));
    EXPECT_EQ(code, Code({30, 60, 205, I16(16384), I16(16385), 26, 205, I16(0x8000 | 16385),
                          I16(0x8000 | 16394), 22, 0}));
    EXPECT_EQ(List(code, 1, 5), u"=SUM(B6:$B$10)");
}

TEST_F(OldCodeTest, TextsAndNumbersBeforeAnAggregateAreSteppedOver)
{
    Bytes code = Code({201, 'a', 'b', 0, 10, 200, 2, Real(1.5), 10, 203, I32(70000), 10, 204,
                       I16(3), 10, 202, 0, 10, 61, OldRef(-1, 0), 25, OldRef(2, 2), 22, 10,
                       63, OldRef(0, 0), 22, 0});
    ASSERT_TRUE(Relocate(code));
    EXPECT_EQ(List(code, 1, 5), u"\"ab\"+1.50+70000+3+''+COUNT(A5,D7)+MAX(B5)");
    // Every reference converted, the later aggregate's as well.
    EXPECT_EQ(List(code, 1, 5).find(u"+ERR"), std::u16string::npos);
}

TEST_F(OldCodeTest, TextsAndEmptyCodeAreLeftAlone)
{
    for (Bytes code : {Bytes{0}, Code({255, 'x', 0}), Code({254, 'x', 0}), Code({250, Chars(u"x"), 0, 0})}) {
        const Bytes before = code;
        EXPECT_TRUE(Relocate(code));
        EXPECT_EQ(code, before);
    }
}

// The two cases where the walk used to give up: the reference the reader
// dropped the cell for, and the token after which later references stayed
// 384 cells off. Both are refused, the code untouched, and the cell keeps
// the text the old code lists.
TEST_F(OldCodeTest, CodeThatCannotBeConvertedIsKeptAsItsText)
{
    struct Case {
        const char* What;
        Bytes Code;
        const char16_t* Text;
    };
    const Case cases[] = {
        {"plain reference", Code({30, OldRef(0, -1), 10, 204, I16(1), 0}), u"=B4+1"},
        {"unknown token", Code({30, 60, OldRef(0, 0), 22, 10, 99, 10, 60, OldRef(0, 1), 22, 0}),
         u"+ERR"},
        {"cut short", Code({30, 60, OldRef(0, 0)}), u"+ERR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Bytes code = c.Code;
        const Bytes before = code;
        EXPECT_FALSE(Relocate(code));
        EXPECT_EQ(code, before);
        Bytes kept(kFormulaCodeCapacity, 0xEE);
        std::copy(code.begin(), code.end(), kept.begin());
        uint16_t length = static_cast<uint16_t>(code.size());
        KeepOldFormulaAsText(1, 5, kept.data(), kFormulaCodeCapacity, length);
        kept.resize(length);
        EXPECT_EQ(kept, Code({250, Chars(c.Text), 0, 0}));
        EXPECT_EQ(List(kept, 1, 5), c.Text);
    }
}

TEST_F(OldCodeTest, OldCodeListsWithItsOwnBias)
{
    const Bytes code = Code({30, 60, OldRef(0, 1), 22, 0});
    WCHAR out[kFormulaListingCapacity];
    OldFormulaCodeToText(1, 5, static_cast<uint16_t>(code.size()), code.data(),
                         static_cast<uint32_t>(code.size()), out);
    EXPECT_EQ(std::u16string(WideView(out).view()), u"=SUM(B6)");
    // Read as current code the same bytes point 384 cells away.
    EXPECT_NE(List(code, 1, 5), u"=SUM(B6)");
}

} // namespace
} // namespace compiler_test
