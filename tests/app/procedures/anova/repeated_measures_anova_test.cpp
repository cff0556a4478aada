// The kernels of the Repeated measures analysis of variance: the
// epsilons of covariance matrices the runs cannot reach, and the lookup of
// the groups of a grouping variable.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/procedures/anova/repeated_measures_anova.h"
#include "app/procedures/anova/repeated_measures_effects.h"

namespace {

// Two levels give GG 1 for any matrix; a spherical matrix gives GG 1; with
// fewer subjects than a sample of that matrix needs, Huynh-Feldt's epsilon
// comes out negative and is not bounded below: (3 x 3 x 1 - 2) / (3 x (2 -
// 3)) = -7/3 for 4 levels and 3 subjects.
TEST(RepeatedMeasuresEpsilons, TwoLevelsSphericalAndTooFewSubjects)
{
    const struct {
        const char* name;
        std::vector<double> s;
        int32_t k, n, g;
        double gg, hf;
    } cases[] = {
        {"two levels", {4, 1, 1, 9}, 2, 10, 1, 1.0, 1.0},
        {"spherical", {2, 0, 0, 0, 2, 0, 0, 0, 2}, 3, 10, 1, 1.0, (10.0 * 2 - 2) / (2 * (9.0 - 2))},
        {"three subjects", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 4, 3, 1, 1.0, -7.0 / 3.0},
        // With g groups the leading term is n - g + 1.
        {"groups", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 3, 10, 3, 1.0, (8.0 * 2 - 2) / (2 * (7.0 - 2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double gg = 0.0, hf = 0.0;
        RepeatedMeasuresEpsilons(c.s.data(), c.k, c.k, c.n, c.g, gg, hf);
        EXPECT_NEAR(gg, c.gg, 1e-14);
        EXPECT_NEAR(hf, c.hf, 1e-14);
    }
}

// Groups in the order they first appear; a number matches an equal number,
// a text any label equal to it ignoring case, the labels of numeric groups
// included; a text never matches as a number.
TEST(RepeatedMeasuresGroups, FoundByKeyOrLabelIgnoringCase)
{
    RepeatedMeasuresAnovaGroup* list = nullptr;
    int32_t count = 0;
    RepeatedMeasuresAnovaGroup* b = FindRepeatedMeasuresAnovaGroup(list, false, WideView(u"b"), 0, count);
    RepeatedMeasuresAnovaGroup* two = FindRepeatedMeasuresAnovaGroup(list, true, WideView(), 2.5, count);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(FindRepeatedMeasuresAnovaGroup(list, false, WideView(u"B"), 0, count), b);
    EXPECT_EQ(FindRepeatedMeasuresAnovaGroup(list, false, WideView(u"2.5"), 0, count), two);
    EXPECT_EQ(FindRepeatedMeasuresAnovaGroup(list, true, WideView(), 2.5, count), two);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::u16string(b->label), u"b");
    EXPECT_EQ(b->key, kMissingReal);
    EXPECT_FALSE(b->numericKey);
    EXPECT_EQ(std::u16string(two->label), u"2.5");
    EXPECT_EQ(two->index, 1);
    EXPECT_EQ(list, b);
    EXPECT_EQ(b->next, two);
    RepeatedMeasuresAnovaGroup* three = FindRepeatedMeasuresAnovaGroup(list, true, WideView(), 3, count);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(std::u16string(three->label), u"3");
    EXPECT_EQ(two->next, three);
    EXPECT_EQ(count, 3);
    FreeRepeatedMeasuresAnovaGroups(list);
    EXPECT_EQ(list, nullptr);
}

} // namespace
