/*
 * Tests a cache that keeps column statistics under the compiled bytes of a function's arguments
 * plus one number. The fixture starts each test with an initialised cache and a known data
 * generation, builds keys by compiling formula text, and wraps store and lookup. A store that
 * succeeds takes over the record's block of sorted values, while a refused one leaves it with the
 * test, which must free it. Raising the generation stands for a change of the data and must make
 * stored records unreachable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "app/formula/formula_value_cache.h"
#include "listing_fixture.h"
#include "support/memory.h"

namespace compiler_test {
namespace {

class CacheTest : public ListingTest {
protected:
    void SetUp() override
    {
        ListingTest::SetUp();
        InitFormulaValueCache();
        gFakeGeneration = 7;
    }
    void TearDown() override
    {
        // Frees the blocks the cache took over, which the tests themselves do not release.
        ClearFormulaValueCache();
        ListingTest::TearDown();
    }

    // The argument bytes of a V-function as the machine keys them: the code
    // of VAVERAGE( without its code and closing bracket.
    static Bytes Key(std::u16string_view arguments)
    {
        const Bytes code = Compile(std::u16string(u"VAVERAGE(") + std::u16string(arguments) + u")").code;
        EXPECT_GE(code.size(), 3u);
        // One byte comes off the front and two off the end, so code of n bytes gives a key of n -
        // 3.
        return Bytes(code.begin() + 1, code.end() - 2);
    }

    // A record whose sorted values the cache takes over.
    static VariableStatistics Record(double mean, uint32_t values = 3)
    {
        VariableStatistics r{};
        r.Count = values;
        r.Mean = mean;
        void* block = nullptr;
        ALLOCATE(&block, static_cast<int32_t>(values * sizeof(double)));
        r.SortedValues = static_cast<double*>(block);
        // The values ascend from 0, so the block is already sorted: the default record holds 0, 1,
        // 2.
        for (uint32_t i = 0; i < values; ++i) r.SortedValues[i] = i;
        // Must equal the size allocated above, since Free hands it to DEALLOCATE: 24 bytes for
        // three values.
        r.SortedValuesBytes = values * sizeof(double);
        return r;
    }

    // For records that Store refused. The pointer is released through a local copy, so
    // r.SortedValues is not reset and must not be used afterwards.
    static void Free(VariableStatistics& r)
    {
        void* block = r.SortedValues;
        DEALLOCATE(&block, static_cast<int32_t>(r.SortedValuesBytes));
    }

    static bool Store(const Bytes& key, double number, const VariableStatistics& r)
    {
        return CacheColumnStatistics(key.data(), static_cast<int32_t>(key.size()), number, r);
    }
    static bool Find(const Bytes& key, double number, VariableStatistics& r)
    {
        return FindCachedColumnStatistics(key.data(), static_cast<int32_t>(key.size()), number, r);
    }
};

TEST_F(CacheTest, StoredRecordIsFoundUntilTheDataChange)
{
    const Bytes key = Key(u"Weight,Height>2");
    VariableStatistics out{};
    EXPECT_FALSE(Find(key, 0.0, out));
    ASSERT_TRUE(Store(key, 0.0, Record(4.5)));
    ASSERT_TRUE(Find(key, 0.0, out));
    EXPECT_EQ(out.Mean, 4.5);
    ASSERT_NE(out.SortedValues, nullptr);
    EXPECT_EQ(out.SortedValues[2], 2.0);
    // A hit does not use the entry up.
    EXPECT_TRUE(Find(key, 0.0, out));
    ++gFakeGeneration;
    // The cache can notice the new generation only in this call, so the lookup itself has to drop
    // the old entries.
    EXPECT_FALSE(Find(key, 0.0, out));
    // The change emptied the cache: going back to the old count finds nothing.
    --gFakeGeneration;
    EXPECT_FALSE(Find(key, 0.0, out));
}

// A count that wraps after 249 changes would find the record again; the
// change generation never comes back.
TEST_F(CacheTest, ManyChangesLaterTheLookupStillMisses)
{
    const Bytes key = Key(u"Weight");
    ASSERT_TRUE(Store(key, 0.0, Record(1.0)));
    // Goes from 7 to 256 in one step, with no lookup between that could notice a change.
    gFakeGeneration += 249;
    VariableStatistics out{};
    EXPECT_FALSE(Find(key, 0.0, out));
}

TEST_F(CacheTest, KeyNumbersAndBytesMustMatch)
{
    const Bytes key = Key(u"Weight");
    ASSERT_TRUE(Store(key, 25.0, Record(1.0)));
    ASSERT_TRUE(Store(key, 75.0, Record(2.0)));
    VariableStatistics out{};
    ASSERT_TRUE(Find(key, 25.0, out));
    EXPECT_EQ(out.Mean, 1.0);
    ASSERT_TRUE(Find(key, 75.0, out));
    EXPECT_EQ(out.Mean, 2.0);
    EXPECT_FALSE(Find(key, 50.0, out));
    EXPECT_FALSE(Find(Key(u"Height"), 25.0, out));
    // A second store of the same key hides the first.
    ASSERT_TRUE(Store(key, 25.0, Record(3.0)));
    ASSERT_TRUE(Find(key, 25.0, out));
    EXPECT_EQ(out.Mean, 3.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(Store(key, nan, Record(4.0)));
    // NaN is unequal to itself, so this entry can be stored but not matched; its block still
    // belongs to the cache.
    EXPECT_FALSE(Find(key, nan, out));
}

TEST_F(CacheTest, KeysThatNameTheEvaluatingCellAreNeverKept)
{
    const char16_t* const dependent[] = {
        u"A1", u"$A1", u"A$1", u"ROW", u"COLUMN", u"ROW()", u"Weight+COLUMN()", u"x",
        u"f()", u"SCRIPT{a=1;}", u"RAND(1)", u"RndNormal(0,1)", u"NOW()", u"TODAY()",
        u"INFO(TICKCOUNT)", u"INFO(1)", u"@SYSTEMMETRICS(1)", u"Weight,Height>RANDNORM(0,1)",
    };
    for (const char16_t* arguments : dependent) {
        SCOPED_TRACE(Narrow(arguments));
        const Bytes key = Key(arguments);
        // Made anew in each round, because the refused record is freed at once.
        VariableStatistics r = Record(1.0);
        EXPECT_FALSE(Store(key, 0.0, r));
        Free(r);
        VariableStatistics out{};
        EXPECT_FALSE(Find(key, 0.0, out));
    }
    const Bytes x = Compile(u"VAVERAGE(X)", kCompileXMode).code;
    EXPECT_FALSE(IsCacheableStatisticsKey(x.data() + 1, static_cast<int32_t>(x.size() - 3)));
    const Bytes old = Code({205, I16(16384), I16(16384 + 0x8000)});
    EXPECT_FALSE(IsCacheableStatisticsKey(old.data(), static_cast<int32_t>(old.size())));
    // Absolute references and column variables name the data alone.
    for (const char16_t* arguments : {u"$A$1", u"Weight", u"Weight*2,Height>2", u"SUM($A$1:$A$3)"}) {
        SCOPED_TRACE(Narrow(arguments));
        // The key is compiled separately for store and lookup, so the match has to rest on the
        // bytes and not on the buffer's address.
        EXPECT_TRUE(Store(Key(arguments), 0.0, Record(1.0)));
        VariableStatistics out{};
        EXPECT_TRUE(Find(Key(arguments), 0.0, out));
    }
    // Malformed key bytes.
    const Bytes bad = {208, 3};
    // 208 opens a reference, here cut short after one operand byte, so the check must refuse it
    // within the two bytes given.
    EXPECT_FALSE(IsCacheableStatisticsKey(bad.data(), 2));
    EXPECT_FALSE(IsCacheableStatisticsKey(nullptr, 0));
}

TEST_F(CacheTest, NothingIsKeptWithoutAChangeCount)
{
    // With the third service null there is no generation to hold a record against, so the store
    // must refuse.
    SetFormulaSheetServices({GetColumnType, Heading, nullptr});
    const Bytes key = Key(u"Weight");
    VariableStatistics r = Record(1.0);
    EXPECT_FALSE(Store(key, 0.0, r));
    Free(r);
    VariableStatistics out{};
    EXPECT_FALSE(Find(key, 0.0, out));
}

// Run under the leak checker: the clear frees every entry and block.
TEST_F(CacheTest, ClearDropsEverything)
{
    // Twenty entries share the key bytes and differ only in the number, with blocks from 1 to 20
    // doubles.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(Store(Key(u"Weight"), i, Record(i, 1 + i)));
    VariableStatistics empty{};
    // A record without a sorted block is accepted too, so clearing must cope with a null pointer
    // and zero bytes.
    ASSERT_TRUE(Store(Key(u"Height"), 0.0, empty));
    ClearFormulaValueCache();
    VariableStatistics out{};
    EXPECT_FALSE(Find(Key(u"Weight"), 3.0, out));
}

} // namespace
} // namespace compiler_test
