// The compiler fixture with the same fake sheet behind the listing:
// headings Weight (column 3) and Height (4), column 7 texts, 8 dates,
// 9 times, 10 dates with times, and a change count the test moves.
#pragma once

#include <string>

#include "app/formula/formula_listing.h"
#include "app/formula/formula_sheet.h"
#include "compiler_fixture.h"

namespace compiler_test {

// SetUp does not reset this, so a value moved by one test is still there for the next.
inline uint64_t gFakeGeneration = 1;

class ListingTest : public CompilerTest {
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        // Taken after the base SetUp and before the replacement, so TearDown can hand back the
        // services that were in force then.
        savedSheet_ = GetFormulaSheetServices();
        SetFormulaSheetServices({GetColumnType, Heading, Generation});
    }
    void TearDown() override
    {
        SetFormulaSheetServices(savedSheet_);
        CompilerTest::TearDown();
    }

    static void Heading(int32_t column, WideSpan heading)
    {
        CopyString(heading, std::u16string_view(column == 3 ? u"Weight" : column == 4 ? u"Height" : u""));
    }
    static uint64_t Generation() { return gFakeGeneration; }

    static std::u16string List(const Bytes& code, int32_t column = 1, int32_t row = 2,
                               uint32_t capacity = kFormulaListingCapacity)
    {
        // The eight units past the largest capacity leave room to catch an overrun even when the
        // whole capacity is offered.
        WCHAR out[kFormulaListingCapacity + 8];
        for (WCHAR& c : out) c = 0xCCCC;
        FormulaCodeToText(column, row, static_cast<uint16_t>(code.size()), code.data(),
                          static_cast<uint32_t>(code.size()), WideSpan(out, capacity));
        // Units from capacity on must still hold the 0xCCCC pattern; with capacity 10 the check
        // starts at out[10], so a terminator written one unit too far fails here.
        for (uint32_t i = capacity; i < kFormulaListingCapacity + 8; ++i) EXPECT_EQ(out[i], 0xCCCC);
        return std::u16string(WideView(out, capacity).view());
    }

private:
    FormulaSheetServices savedSheet_{};
};

inline std::string Narrow(std::u16string_view text)
{
    std::string out;
    // Units of 128 and above become a question mark, so the result keeps the length of the text.
    for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace compiler_test
