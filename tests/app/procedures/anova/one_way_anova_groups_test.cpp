// The two orderings of the groups of the One-way analysis of variance:
// rank by mean and position by key, each exactly what picking the first
// best group of the list again and again gives (the slow way, written out
// here as the oracle), ties and calendar names included, and a Stop during
// the sorts of many groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/string_compare.h"
#include "app/procedures/anova/one_way_anova.h"
#include "app/procedures/anova/one_way_anova_groups.h"

namespace {

struct GroupSpec {
    double mean;
    double key;             // numeric key (ignored with a label)
    std::u16string label;   // empty: a numeric key
};

// The record as reading leaves it: nodes by index, the list from the node
// met last.
class Groups {
public:
    explicit Groups(const std::vector<GroupSpec>& specs)
    {
        std::memset(&p_, 0, sizeof p_);
        p_.k = static_cast<int32_t>(specs.size());
        p_.groups = static_cast<OneWayAnovaGroup*>(std::calloc(specs.size() + 1, sizeof(OneWayAnovaGroup)));
        p_.groupCapacity = p_.k;
        p_.allKeysNumeric = 1;
        for (size_t i = 0; i < specs.size(); ++i) {
            OneWayAnovaGroup& g = p_.groups[i];
            g.index = static_cast<int32_t>(i);
            g.mean = specs[i].mean;
            g.count = 2;
            std::u16string label = specs[i].label;
            if (label.empty()) {
                g.key = specs[i].key;
                WCHAR text[64] = {};
                FormatReal(2, g.key, 6, text);
                TrimTrailingZeros(text);
                label = text;
            } else {
                g.key = kMissingReal;
                g.textKey = true;
                p_.allKeysNumeric = 0;
            }
            g.label = static_cast<WCHAR*>(std::calloc(label.size() + 1, sizeof(WCHAR)));
            std::memcpy(g.label, label.data(), label.size() * sizeof(WCHAR));
        }
        for (int32_t i = 0; i < p_.k; ++i) {
            p_.groups[i].next = p_.groupList;
            p_.groupList = &p_.groups[i];
        }
    }
    ~Groups() { FreeOneWayAnovaGroups(p_); }
    OneWayAnovaParameters& params() { return p_; }

private:
    OneWayAnovaParameters p_;
};

// Picking, as the slow way does it: from the groups left, the first best
// one; a later group replaces the best only when it is better.
template <typename Better>
std::vector<OneWayAnovaGroup*> Picked(std::vector<OneWayAnovaGroup*> left, Better better)
{
    std::vector<OneWayAnovaGroup*> order;
    while (!left.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < left.size(); ++i)
            if (better(left[i], left[best])) best = i;
        order.push_back(left[best]);
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return order;
}

// The ranks and positions by index, from the oracle.
void Expected(OneWayAnovaParameters& p, std::vector<int32_t>& ranks, std::vector<int32_t>& positions)
{
    std::vector<OneWayAnovaGroup*> list;
    for (OneWayAnovaGroup* g = p.groupList; g != nullptr; g = g->next) list.push_back(g);
    const auto byMean = Picked(list, [](auto* a, auto* b) { return a->mean > b->mean; });
    std::vector<OneWayAnovaGroup*> byKey;
    if (p.allKeysNumeric)
        byKey = Picked(byMean, [](auto* a, auto* b) { return a->key < b->key; });
    else
        byKey = Picked(byMean, [](auto* a, auto* b) {
            return CompareStringsNoCase(WideView(std::u16string_view(a->label)),
                                        WideView(std::u16string_view(b->label))) == kCompareLess;
        });
    ranks.assign(p.k, 0);
    positions.assign(p.k, 0);
    for (size_t i = 0; i < byMean.size(); ++i) ranks[byMean[i]->index] = static_cast<int32_t>(i + 1);
    for (size_t i = 0; i < byKey.size(); ++i) positions[byKey[i]->index] = static_cast<int32_t>(i + 1);
}

TEST(OneWayAnovaGroupOrder, RanksAndPositionsAreThoseOfPicking)
{
    LongOperation.CancelRequested = false;
    const struct {
        const char* name;
        std::vector<GroupSpec> groups;
        std::vector<int32_t> ranks;     // by index, as the slow way gives them
        std::vector<int32_t> positions;
    } cases[] = {
        // 2 before 10 when every key is a number.
        {"numeric keys", {{5, 10, u""}, {7, 2, u""}, {6, 1.5, u""}}, {3, 1, 2}, {3, 2, 1}},
        // "10" before "2" when any key is a text.
        {"text keys", {{5, 0, u"10"}, {7, 0, u"2"}, {6, 0, u"B"}}, {3, 1, 2}, {1, 2, 3}},
        // Equal means: the group first in the list (met last) ranks better.
        {"equal means", {{4, 1, u""}, {4, 2, u""}, {4, 3, u""}, {9, 4, u""}}, {4, 3, 2, 1}, {1, 2, 3, 4}},
        // Weekday names in calendar order.
        {"weekdays",
         {{1, 0, u"WEDNESDAY"}, {2, 0, u"MONDAY"}, {3, 0, u"SUNDAY"}, {4, 0, u"TUESDAY"}},
         {4, 3, 2, 1},
         {3, 1, 4, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Groups groups(c.groups);
        OneWayAnovaParameters& p = groups.params();
        std::vector<int32_t> ranks, positions;
        Expected(p, ranks, positions);
        ASSERT_TRUE(OrderOneWayAnovaGroups(p));
        for (int32_t i = 0; i < p.k; ++i) {
            EXPECT_EQ(p.groups[i].rankByMean, ranks[i]) << "group " << i;
            EXPECT_EQ(p.groups[i].position, positions[i]) << "group " << i;
        }
        EXPECT_EQ(ranks, c.ranks);
        EXPECT_EQ(positions, c.positions);
        // The list is left in key order.
        int32_t expected = 1;
        for (const OneWayAnovaGroup* g = p.groupList; g != nullptr; g = g->next) EXPECT_EQ(g->position, expected++);
        EXPECT_EQ(expected, p.k + 1);
    }
}

// Many ties of means and of calendar numbers (a weekday and a month of one
// number compare equal), with and without other words among the labels.
TEST(OneWayAnovaGroupOrder, TiesOfEveryKindOrderAsPickingDoes)
{
    LongOperation.CancelRequested = false;
    const std::vector<std::u16string> calendar = {u"MONDAY", u"JANUARY", u"TUESDAY",  u"FEBRUARY", u"MARCH",
                                                  u"SUNDAY", u"DECEMBER", u"FRIDAY",  u"MAY",      u"APRIL"};
    const std::vector<std::u16string> words = {u"ALPHA", u"10", u"2", u"ZETA", u"B", u"b2", u"GAMMA", u"Q"};
    std::mt19937 random(20261228);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int kind = round % 4; // numbers, words, calendar names, both
        std::vector<GroupSpec> specs;
        const int k = 2 + static_cast<int>(random() % 9);
        std::vector<std::u16string> pool;
        if (kind == 1 || kind == 3) pool.insert(pool.end(), words.begin(), words.end());
        if (kind == 2 || kind == 3) pool.insert(pool.end(), calendar.begin(), calendar.end());
        std::shuffle(pool.begin(), pool.end(), random);
        for (int i = 0; i < k; ++i) {
            const double mean = static_cast<double>(random() % 3);
            if (kind == 0)
                specs.push_back({mean, static_cast<double>(random() % 1000) / 10 + i * 1000.0, u""});
            else
                specs.push_back({mean, 0, pool[static_cast<size_t>(i) % pool.size()]});
        }
        if (kind != 0 && static_cast<size_t>(k) > pool.size()) specs.resize(pool.size());
        Groups groups(specs);
        OneWayAnovaParameters& p = groups.params();
        std::vector<int32_t> ranks, positions;
        Expected(p, ranks, positions);
        ASSERT_TRUE(OrderOneWayAnovaGroups(p));
        for (int32_t i = 0; i < p.k; ++i) {
            EXPECT_EQ(p.groups[i].rankByMean, ranks[i]) << "group " << i;
            EXPECT_EQ(p.groups[i].position, positions[i]) << "group " << i;
        }
    }
}

TEST(OneWayAnovaGroupOrder, EscStopsTheSortsOfManyGroups)
{
    std::vector<GroupSpec> specs;
    for (int i = 0; i < 300000; ++i) specs.push_back({static_cast<double>((int64_t{i} * 7919) % 1000), double(i), u""});
    Groups groups(specs);
    LongOperation.CancelRequested = false;
    BeginLongOperation(-1, true);
    PressEscAtPoll(3);
    EXPECT_FALSE(OrderOneWayAnovaGroups(groups.params()));
    EXPECT_TRUE(LongOperation.CancelRequested);
    EndLongOperation();
    LongOperation.CancelRequested = false;
}

} // namespace
