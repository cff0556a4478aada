// The fit of a multiple regression from given moments: a position whose
// tolerance regression has no solution, and the removal rules.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/base/number_format.h"
#include "app/procedures/regression/multiple_regression_fit.h"

namespace {

void SetProducts(MultipleRegressionMoments& m, const double (&products)[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.products[r][c] = products[r][c];
}

// Sums of Y (index 0) and three variables in which the 2 x 2 block of
// variables 1 and 3 is singular while the elimination of the whole system
// in position order meets no zero pivot: the whole model solves, and so
// does the tolerance regression of position 1, but that of position 2 on
// positions 1 and 3 meets a zero pivot.
std::unique_ptr<MultipleRegressionMoments> CollinearPairMoments()
{
    auto m = std::make_unique<MultipleRegressionMoments>();
    std::memset(m.get(), 0, sizeof *m);
    m->sumWeights = 10.0;
    const double products[4][4] = {{10, 0.3, 0.2, 0.1}, {0.3, 1, 0, 1}, {0.2, 0, 0.5, 1}, {0.1, 1, 1, 1}};
    SetProducts(*m, products);
    return m;
}

std::unique_ptr<MultipleRegressionResults> ModelOfAll(int32_t k)
{
    auto r = std::make_unique<MultipleRegressionResults>();
    std::memset(r.get(), 0, sizeof *r);
    r->solveOk = 1;
    for (int32_t v = 0; v <= k; ++v) {
        r->modelVariables[v] = v;
        r->inModel[v] = 1;
    }
    return r;
}

TEST(MultipleRegressionFit, AFailedToleranceRegressionLeavesTheLaterPositionsMissing)
{
    auto moments = CollinearPairMoments();
    auto r = ModelOfAll(3);
    // What an earlier fit left must not survive as this fit's: t 0 and P 0
    // would read as a tested coefficient.
    for (int32_t i = 0; i <= 3; ++i) {
        r->tValues[i] = 0.0;
        r->pValues[i] = 0.0;
        r->partialR[i] = 0.0;
    }
    FitMultipleRegressionModel(*moments, 10, 3, *r, false, nullptr);
    ASSERT_TRUE(r->solveOk);
    // Position 1 is reached: its coefficient is 0 here, tested, P 1.
    EXPECT_EQ(r->coefficients[1], 0.0);
    EXPECT_NE(r->tValues[1], kMissingReal);
    EXPECT_NEAR(r->pValues[1], 1.0, 1e-12);
    EXPECT_EQ(r->vif[2], kMissingReal);
    for (int32_t i = 2; i <= 3; ++i) {
        EXPECT_EQ(r->tValues[i], kMissingReal) << i;
        EXPECT_EQ(r->pValues[i], kMissingReal) << i;
        EXPECT_EQ(r->partialR[i], kMissingReal) << i;
        EXPECT_EQ(r->standardErrors[i], kMissingReal) << i;
    }
}

// The collinearity step removes the failing position (its VIF is the
// largest double), marks it excluded and refits.
TEST(MultipleRegressionFit, TheFailedPositionIsExcluded)
{
    auto p = std::make_unique<MultipleRegressionParameters>();
    std::memset(p.get(), 0, sizeof *p);
    p->moments = *CollinearPairMoments();
    p->caseCount = 10;
    p->variableCount = 3;
    p->modelSize = 3;
    p->results = *ModelOfAll(3);
    FitMultipleRegressionModel(p->moments, 10, 3, p->results, false, nullptr);
    ASSERT_TRUE(RemoveRegressionVariable(*p, true));
    EXPECT_EQ(p->modelSize, 2);
    EXPECT_TRUE(p->results.excluded[2]);
    EXPECT_FALSE(p->results.inModel[2]);
    EXPECT_EQ(p->results.modelVariables[1], 1);
    EXPECT_EQ(p->results.modelVariables[2], 3);
}

// Removal by P: the largest P above P-to-remove goes, the first of equal
// values; with none above it nothing goes; the last variable goes without a
// refit.
TEST(MultipleRegressionFit, RemovalByP)
{
    auto p = std::make_unique<MultipleRegressionParameters>();
    std::memset(p.get(), 0, sizeof *p);
    p->pRemove = 0.1;
    p->caseCount = 10;
    p->variableCount = 3;
    p->modelSize = 3;
    p->results = *ModelOfAll(3);
    p->moments.sumWeights = 10.0;
    const double products[4][4] = {{10, 1, 1, 0.01}, {1, 1, 0, 0}, {1, 0, 1, 0}, {0.01, 0, 0, 1}};
    SetProducts(p->moments, products);
    p->results.pValues[1] = 0.5;
    p->results.pValues[2] = 0.5;
    p->results.pValues[3] = 0.01;
    ASSERT_TRUE(RemoveRegressionVariable(*p, false));
    EXPECT_FALSE(p->results.inModel[1]) << "the first of equal P values goes";
    EXPECT_EQ(p->modelSize, 2);
    p->results.pValues[1] = p->results.pValues[2] = 0.05;
    EXPECT_FALSE(RemoveRegressionVariable(*p, false));
    EXPECT_EQ(p->modelSize, 2);
    p->modelSize = 1;
    p->results.pValues[1] = 0.9;
    EXPECT_FALSE(RemoveRegressionVariable(*p, false));
    EXPECT_EQ(p->modelSize, 0);
}

} // namespace
