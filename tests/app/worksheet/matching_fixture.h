// What the matching tests share: the tool-run fixture (formula machine
// connected, English strings, a fresh sheet) with a work-vector double of
// vectors 1..5, row numbers and their spare copy and group bytes, and the
// settings built from a short list of criteria.
#pragma once

#include "app/worksheet/case_control_matching.h"
#include "app/worksheet/matching_settings.h"
#include "tests/app/worksheet/tool_run_fixture.h"

#include <map>
#include <string>
#include <vector>

namespace worksheet_test {

struct WorkVectorsDouble
{
    // Six, so that the vector numbers 1 to 5 index the array directly.
    std::vector<double> vectors[6];
    std::vector<int32_t> rows;
    std::vector<int32_t> savedRows;
    std::vector<uint8_t> groups;
    // Zeroes everything and may move the storage, so pointers handed out earlier must not be used
    // after it.
    void Size(size_t n)
    {
        for (auto& v : vectors)
            v.assign(n, 0.0);
        rows.assign(n, 0);
        savedRows.assign(n, 0);
        groups.assign(n, 0);
    }
};
// One object for the whole test program, because the lent functions are lambdas without captures
// and need somewhere fixed to find the vectors.
inline WorkVectorsDouble& Work()
{
    static WorkVectorsDouble w;
    return w;
}

struct CriterionSpec
{
    std::u16string variable;
    double tolerance; // unset: the largest double
    bool exact;
};

class MatchingTest : public ToolRunTest
{
protected:
    void SetUp() override
    {
        ToolRunTest::SetUp();
        // Sized before the functions are lent. Rows count from 1, so 4096 elements hold rows 1 to
        // 4095.
        Work().Size(4096);
        SetDataToolStatistics(WorkLent());
        state_ = CreateMatchingState();
        ASSERT_NE(state_, nullptr);
        SetDefaultMatchingSettings(settings_);
        // Without a pause the 100 default passes do not slow the tests.
        SetMatchingProgressPause(0);
    }
    void TearDown() override
    {
        FreeMatchingRecords(state_);
        // These three switches outlast a test, so each is put back whether or not the test changed
        // it.
        FailMatchingArrayAllocation(0);
        SetMatchingProgressPause(200);
        UseMatchingKeyIndex(true);
        ToolRunTest::TearDown();
    }

    static DataToolStatistics WorkLent()
    {
        DataToolStatistics s = Lent();
        s.GetWorkVector = [](int32_t v) { return Work().vectors[v].data(); };
        s.GetWorkRowNumbers = [] { return Work().rows.data(); };
        s.GetWorkGroupBytes = [] { return Work().groups.data(); };
        s.SaveRowNumbers = [](int32_t n) {
            std::copy(Work().rows.begin(), Work().rows.begin() + n + 1, Work().savedRows.begin());
        };
        s.RestoreRowNumbers = [](int32_t n) {
            std::copy(Work().savedRows.begin(), Work().savedRows.begin() + n + 1,
                      Work().rows.begin());
        };
        return s;
    }

    // Fills the slots from the first on and leaves those after the list as they were; a shorter
    // list on used settings keeps the old later criteria.
    void Criteria(const std::vector<CriterionSpec>& specs)
    {
        for (size_t i = 0; i < specs.size() && i < kMatchingCriteria; ++i) {
            MatchingCriterion& c = settings_.criteria[i];
            CopyText(specs[i].variable, c.variable);
            c.tolerance = specs[i].tolerance;
            c.exact = specs[i].exact ? 1 : 0;
        }
    }
    void Status(std::u16string_view expression) { CopyText(expression, settings_.statusVariable); }
    // The field's size is taken from the array itself. Longer text is cut to leave room for the
    // terminator: "status" in a field of 4 becomes "sta".
    template <size_t N>
    static void CopyText(std::u16string_view text, WCHAR (&field)[N])
    {
        size_t i = 0;
        for (; i < text.size() && i + 1 < N; ++i)
            field[i] = text[i];
        field[i] = 0;
    }

    // A fresh state, then the reading and the passes.
    bool Run()
    {
        // The old state is freed, so pointers taken from it before a run are no longer valid.
        FreeMatchingRecords(state_);
        state_ = CreateMatchingState();
        return RunMatching(*state_, settings_);
    }
    // The best pass's pairs as worksheet row -> partner's row.
    std::map<int32_t, int32_t> Pairs() const
    {
        std::map<int32_t, int32_t> out;
        if (!state_->bestPartners) return out;
        // Partners are indexes among the accepted rows, with 0 for none; Work().rows turns them
        // into worksheet rows. If index 3 is row 12 and its partner is index 4, row 40, the map
        // gets 12 -> 40.
        for (int32_t i = 1; i <= state_->accepted; ++i)
            if (state_->bestPartners[i] != 0)
                out[Work().rows[i]] = Work().rows[state_->bestPartners[i]];
        return out;
    }

    MatchingState* state_ = nullptr;
    MatchingSettings settings_{};
};

} // namespace worksheet_test
