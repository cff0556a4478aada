// The one shape of the service records: what a reader gets before and
// after a lender fills the record, the stand-ins kept for the entries a
// lender leaves out, and when a record counts as filled.
#include <gtest/gtest.h>

#include "app/base/service_record.h"

namespace {

struct Lent {
    int (*First)() = nullptr;
    int (*Second)() = nullptr;
};

int StandInFirst() { return 1; }
int StandInSecond() { return 2; }
int LentFirst() { return 10; }
int LentSecond() { return 20; }

void CompleteLent(Lent& record)
{
    if (!record.First) record.First = StandInFirst;
    if (!record.Second) record.Second = StandInSecond;
}

TEST(ServiceRecord, AnEmptyRecordAnswersWithItsStandIns)
{
    const ServiceRecord<Lent> record({StandInFirst, StandInSecond}, CompleteLent);
    EXPECT_FALSE(record.IsFilled());
    EXPECT_EQ(record.Get().First(), 1);
    EXPECT_EQ(record.Get().Second(), 2);
    const ServiceRecord<Lent> bare;
    EXPECT_FALSE(bare.IsFilled());
    EXPECT_EQ(bare.Get().First, nullptr) << "without stand-ins an entry stays null";
}

TEST(ServiceRecord, ALenderFillsItAndTheEntriesLeftOutKeepTheirStandIns)
{
    ServiceRecord<Lent> record({StandInFirst, StandInSecond}, CompleteLent);
    record.Set({LentFirst, nullptr});
    EXPECT_TRUE(record.IsFilled());
    EXPECT_EQ(record.Get().First(), 10);
    EXPECT_EQ(record.Get().Second(), 2);
    record.Set({nullptr, LentSecond});
    EXPECT_EQ(record.Get().First(), 1) << "each Set replaces the whole record";
    EXPECT_EQ(record.Get().Second(), 20);
}

TEST(ServiceRecord, ARecordWithNoEntryEmptiesItAgain)
{
    ServiceRecord<Lent> record({StandInFirst, StandInSecond}, CompleteLent);
    record.Set({LentFirst, LentSecond});
    record.Set({});
    EXPECT_FALSE(record.IsFilled());
    EXPECT_EQ(record.Get().First(), 1);
    ServiceRecord<Lent> bare;
    bare.Set({LentFirst, LentSecond});
    bare.Set({});
    EXPECT_FALSE(bare.IsFilled());
    EXPECT_EQ(bare.Get().First, nullptr);
}

} // namespace
