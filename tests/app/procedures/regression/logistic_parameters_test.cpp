// The record of a logistic or probit run owns every array it points to:
// the release takes them all (LeakSanitizer watches the sanitizer run),
// and the Hosmer-Lemeshow table holds as many groups as the grouping forms.
#include <gtest/gtest.h>

#include "app/procedures/regression/logistic_parameters.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/real_arrays.h"
#include "support/memory.h"

namespace {

template <typename T>
void Take(T*& block, int32_t count)
{
    ASSERT_NE(Allocate(block, static_cast<int32_t>(sizeof(T)) * count), nullptr);
}

TEST(LogisticParameters, TheReleaseTakesEveryArrayAndTheRecord)
{
    InitColumnStoreModule();
    LogisticParameters* p = NewLogisticParameters();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->caseMatrix, nullptr);
    EXPECT_EQ(p->factors, nullptr);
    EXPECT_EQ(p->currentFit.means, nullptr);
    ASSERT_TRUE(OpenColumnStore(2, 10));
    Take(p->caseMatrix, 33);
    Take(p->isOutcome0, 11);
    Take(p->isOutcome1, 11);
    p->plotX = NewRealArray(10);
    Take(p->plotCount, 11);
    Take(p->columnCode, 2);
    Take(p->columnCodeInfo, 2);
    Take(p->columnValue, 3);
    Take(p->columnLabel, 2);
    Take(p->referenceLabel, 1);
    Take(p->columnSource, 2);
    ASSERT_TRUE(AllocateLogisticFit(p->currentFit, 2));
    ASSERT_TRUE(AllocateLogisticFit(p->candidateFit, 2));
    ASSERT_TRUE(AllocateLogisticFit(p->bestFit, 2));
    ASSERT_TRUE(AddFactor(p->factors, WideView(u"grade"), FactorKind::kCategorical));
    ASSERT_TRUE(AddFactor(p->factors, WideView(u"age"), FactorKind::kContinuous));
    // Tied blocks can ask for more groups than ten; 14 with 54 cases.
    ASSERT_TRUE(ReserveHosmerLemeshowGroups(*p, 14));
    for (int32_t g = 1; g <= 14; ++g) p->hosmerLemeshowGroups[g] = {1.0 * g, 0.5 * g, g};
    EXPECT_EQ(p->hosmerLemeshowGroups[14].count, 14);
    EXPECT_EQ(p->hosmerLemeshowGroupCapacity, 14);
    FreeLogisticRegressionRecords(p);
    EXPECT_EQ(p, nullptr);
    // The store went with the record: reading it gives the missing value.
    EXPECT_EQ(ColumnStoreReadNext(1), 1.7976931348623157e308);
    LogisticParameters* none = nullptr;
    FreeLogisticRegressionRecords(none);
}

} // namespace
