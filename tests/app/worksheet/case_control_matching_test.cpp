// The matching engine on small sheets: column A the status (1 case, 0
// control), the matching variables from column B on.
#include "app/base/long_operation.h"
#include "platform/user.h"
#include "tests/app/worksheet/matching_fixture.h"

#include <gtest/gtest.h>
#include <limits>

namespace worksheet_test {
namespace {

constexpr double kUnset = std::numeric_limits<double>::max();

class MatchingEngineTest : public MatchingTest
{
protected:
    // Rows 1.. of column A (status) and B (the one matching variable).
    static void Sheet(const std::vector<double>& status, const std::vector<double>& values)
    {
        Column(0, u"status", status);
        Column(1, u"age", values);
    }
};

TEST_F(MatchingEngineTest, EmptySlotsAreCompactedInPlaceWithTheirToleranceAndFlag)
{
    Sheet({1, 0, 1, 0}, {30, 31, 40, 41});
    Column(2, u"sex", {1, 1, 2, 2});
    Status(u"status");
    Criteria({{u"", 7, false}, {u"age", 5, false}, {u"", 9, true}, {u"sex", kUnset, true}});
    ASSERT_TRUE(ReadMatchingRows(*state_, settings_));
    EXPECT_EQ(state_->criteriaUsed, 2);
    EXPECT_EQ(std::u16string(settings_.criteria[0].variable), u"age");
    EXPECT_EQ(settings_.criteria[0].tolerance, 5);
    EXPECT_EQ(settings_.criteria[0].exact, 0);
    EXPECT_EQ(std::u16string(settings_.criteria[1].variable), u"sex");
    EXPECT_EQ(settings_.criteria[1].exact, 1);
    EXPECT_EQ(settings_.criteria[2].variable[0], 0);
    EXPECT_EQ(settings_.criteria[3].variable[0], 0);
}

TEST_F(MatchingEngineTest, FirstPassOfOneVariableTakesRowsLargestFirstAsTheGreedyRuleDoes)
{
    // R, the greedy rule on the order of the variable, largest first:
    //   age    <- c(50, 48, 41, 52, 63, 40, 35, 61, 58, 36, 70, 44)
    //   status <- c( 1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  0,  0)
    //   o <- order(age, decreasing = TRUE); used <- rep(FALSE, 12); partner <- rep(0, 12)
    //   for (i in o) if (status[i] == 1) for (j in o) if (status[j] == 0 && !used[j] &&
    //       abs(age[j] - age[i]) <= 3) { used[j] <- TRUE; partner[i] <- j; partner[j] <- i; break }
    //   partner   # 4 0 12 1 8 0 10 5 0 7 0 3
    // Row 3 (41) takes row 12 (44): a difference equal to the tolerance fits.
    Sheet({1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0}, {50, 48, 41, 52, 63, 40, 35, 61, 58, 36, 70, 44});
    Status(u"status");
    Criteria({{u"age", 3, false}});
    settings_.passes = 1;
    ASSERT_TRUE(Run());
    const std::vector<int32_t> partner = {4, 0, 12, 1, 8, 0, 10, 5, 0, 7, 0, 3};
    std::map<int32_t, int32_t> expected;
    for (int32_t r = 1; r <= 12; ++r)
        if (partner[r - 1]) expected[r] = partner[r - 1];
    EXPECT_EQ(Pairs(), expected);
    EXPECT_EQ(state_->accepted, 12);
    EXPECT_EQ(state_->cases, 5);
    EXPECT_EQ(state_->controls, 7);
    EXPECT_EQ(state_->pairs, 4);
    EXPECT_EQ(state_->bestPass, 1);
}

TEST_F(MatchingEngineTest, SeedOtherThanZeroRepeatsItsPairs)
{
    Sheet({1, 0, 1, 0, 1, 0, 1, 0, 0, 0}, {20, 21, 22, 23, 24, 25, 26, 27, 19, 28});
    Column(2, u"sex", {1, 1, 1, 1, 2, 2, 2, 2, 1, 2});
    Status(u"status");
    Criteria({{u"age", 4, false}, {u"sex", kUnset, true}});
    settings_.passes = 7;
    settings_.seed = 12345;
    ASSERT_TRUE(Run());
    const auto first = Pairs();
    const int32_t bestPass = state_->bestPass;
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(Run());
    EXPECT_EQ(Pairs(), first);
    EXPECT_EQ(state_->bestPass, bestPass);
}

TEST_F(MatchingEngineTest, PassWithAsManyPairsWinsOnlyWhenCloser)
{
    // Pass 1 (largest first) gives case 10 the control 12.9; a later random
    // order that puts 9.9 first finds the closer pair, with as many pairs.
    Sheet({1, 0, 1, 0}, {10, 12.9, 5, 9.9});
    Status(u"status");
    Criteria({{u"age", 3, false}});
    settings_.passes = 1;
    ASSERT_TRUE(Run());
    EXPECT_EQ(Pairs(), (std::map<int32_t, int32_t>{{1, 2}, {2, 1}}));
    settings_.passes = 40;
    settings_.seed = 3;
    ASSERT_TRUE(Run());
    EXPECT_EQ(Pairs(), (std::map<int32_t, int32_t>{{1, 4}, {4, 1}}));
    EXPECT_EQ(state_->pairs, 1);
    EXPECT_GT(state_->bestPass, 1);
    // With only exact criteria every pass has distance 0: the first stays.
    Column(2, u"k", {1, 1, 2, 2});
    Criteria({{u"k", kUnset, true}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(state_->bestPass, 1);
    EXPECT_EQ(state_->pairs, 2);
}

TEST_F(MatchingEngineTest, MoreCasesThanControlsPairsAsManyAsThereAreControls)
{
    Sheet({1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 1});
    Status(u"status");
    Criteria({{u"age", kUnset, true}});
    settings_.passes = 3;
    ASSERT_TRUE(Run());
    EXPECT_EQ(state_->pairs, 2);
    EXPECT_EQ(Pairs().size(), 4u);
}

TEST_F(MatchingEngineTest, IndexOfControlsByExactKeyGivesThePairsOfThePlainScan)
{
    // 300 rows: sex 1..3 (with -0 and 0 as one value in a fourth group), a
    // text group and an age within 4 years; the same seed for both rules.
    std::vector<double> status, age, sex;
    uint32_t x = 12345;
    const auto next = [&x] { return x = x * 1103515245u + 12345u, (x >> 16) & 0x7FFF; };
    for (int32_t r = 0; r < 300; ++r) {
        status.push_back(next() % 3 == 0 ? 1 : 0);
        age.push_back(20 + next() % 50);
        const uint32_t g = next() % 4;
        sex.push_back(g == 3 ? (next() % 2 ? 0.0 : -0.0) : g);
    }
    Column(0, u"status", status);
    Column(1, u"age", age);
    Column(2, u"sex", sex);
    Text(3, 0, u"site");
    for (int32_t r = 1; r <= 300; ++r)
        Text(3, r, r % 2 ? u"north" : u"south");
    Status(u"status");
    Criteria({{u"age", 4, false}, {u"sex", kUnset, true}, {u"site", kUnset, true}});
    settings_.passes = 6;
    settings_.seed = 77;
    ASSERT_TRUE(Run());
    const auto indexed = Pairs();
    const double distance = state_->bestDistance;
    ASSERT_GT(indexed.size(), 100u);
    UseMatchingKeyIndex(false);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Pairs(), indexed);
    EXPECT_EQ(state_->bestDistance, distance);
}

TEST_F(MatchingEngineTest, TextsWithEqualHashesNeverPair)
{
    // "mUHvlFMA" and "Ovu" give the same 32-bit RSHash once "(abcd)" is
    // appended (found once by a search); they are different texts.
    Column(0, u"status", {1, 0, 1, 0});
    Text(1, 0, u"name");
    Text(1, 1, u"mUHvlFMA");
    Text(1, 2, u"Ovu");
    Text(1, 3, u"same");
    Text(1, 4, u"same");
    Status(u"status");
    Criteria({{u"name", kUnset, true}});
    settings_.passes = 5;
    ASSERT_TRUE(Run());
    EXPECT_EQ(Pairs(), (std::map<int32_t, int32_t>{{3, 4}, {4, 3}}));
}

TEST_F(MatchingEngineTest, RowsWithoutUsableValuesAreSkipped)
{
    // Row 2 status 7, row 3 no status, row 4 a text in a tolerance variable,
    // row 5 an empty value: none is read.
    Column(0, u"status", {1, 7, 0, 0, 0, 1, 0, 1});
    Number(0, 3, 0);
    Text(0, 3, u"");
    Column(1, u"age", {1, 2, 3, 4, 5, 6, 7, 8});
    Text(1, 4, u"old");
    Text(1, 5, u"");
    Status(u"status");
    Criteria({{u"age", 10, false}});
    ASSERT_TRUE(ReadMatchingRows(*state_, settings_));
    EXPECT_EQ(state_->accepted, 4);
    EXPECT_EQ(state_->cases, 3);
    EXPECT_EQ(state_->controls, 1);
    EXPECT_EQ(state_->failed, 1);
}

struct FailCase
{
    const char* name;
    std::vector<double> status;
    std::vector<double> values;
    bool exact;
};

TEST_F(MatchingEngineTest, DataThatDoNotAllowMatchingSetTheFailFlagAndRunNoPass)
{
    const FailCase cases[] = {
        {"one case", {1, 0, 0}, {1, 2, 3}, false},
        {"one control", {1, 1, 0}, {1, 2, 3}, false},
        {"constant tolerance variable", {1, 1, 0, 0}, {4, 4, 4, 4}, false},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Sheet(c.status, c.values);
        Status(u"status");
        Criteria({{u"age", 1, c.exact}});
        ASSERT_TRUE(Run());
        EXPECT_EQ(state_->failed, 1);
        EXPECT_EQ(state_->pairs, 0);
        EXPECT_EQ(state_->bestPartners, nullptr);
    }
    Restart();
    SetDefaultMatchingSettings(settings_);
    Sheet({1, 1, 0, 0}, {4, 5, 6, 7});
    Status(u"status");
    ASSERT_TRUE(Run());
    EXPECT_EQ(state_->failed, 1) << "no matching variable";
}

TEST_F(MatchingEngineTest, PassesBelowOneRunOnceAndStoreOne)
{
    Sheet({1, 0, 1, 0}, {1, 1, 5, 5});
    Status(u"status");
    Criteria({{u"age", 0.5, false}});
    for (int32_t passes : {0, -4}) {
        settings_.passes = passes;
        ASSERT_TRUE(Run());
        EXPECT_EQ(settings_.passes, 1);
        EXPECT_EQ(state_->bestPass, 1);
        EXPECT_EQ(state_->pairs, 2);
    }
}

TEST_F(MatchingEngineTest, StopWhileReadingKeepsTheCountsAndFormsNoPairs)
{
    Sheet({1, 0, 1, 0, 1, 0, 1, 0}, {1, 2, 3, 4, 5, 6, 7, 8});
    Status(u"status");
    Criteria({{u"age", 10, false}});
    BeginLongOperation(kNoBusyIndication, true);
    // The throttle polls on the fifth row; Esc waits in the queue.
    LongOperation.PollThrottle[0] = 1ull << 59;
    LongOperation.PollThrottle[1] = ~0ull;
    PostMessageW(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(ReadMatchingRows(*state_, settings_));
    EndLongOperation();
    EXPECT_EQ(state_->accepted, 4);
    EXPECT_EQ(state_->cases, 2);
    EXPECT_EQ(state_->pairs, 0);
}

TEST_F(MatchingEngineTest, ArraysNotAllocatedEndTheRunAsIfStopped)
{
    Sheet({1, 0, 1, 0}, {1, 1, 5, 5});
    Status(u"status");
    Criteria({{u"age", 0.5, false}});
    for (int32_t nth = 1; nth <= 4; ++nth) {
        SCOPED_TRACE(nth);
        FailMatchingArrayAllocation(nth);
        AnswerMessageBox();
        EXPECT_FALSE(Run());
        EXPECT_EQ(state_->pairs, 0);
        EXPECT_EQ(state_->bestPartners, nullptr);
    }
    FailMatchingArrayAllocation(0);
    EXPECT_TRUE(Run());
    ExpectIdle();
}

} // namespace
} // namespace worksheet_test
