// List items read as ranges or values, AUC( and COUNTS(, on the machine
// over the fake sheet.
#include <gtest/gtest.h>

#include "tests/app/formula/machine_fixture.h"

namespace {

using namespace machine_test;

class ArgumentListsTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        // B20:C22 holds 1, 2, "x" in B and 3, an empty text and nothing in C.
        Sheet()[{1, 20}] = Number(1);
        Sheet()[{1, 21}] = Number(2);
        Sheet()[{1, 22}] = Text(u"x");
        Sheet()[{2, 20}] = Number(3);
        Sheet()[{2, 21}] = Text(u"");
    }
};

struct Row {
    const char16_t* text;
    uint8_t kind; // 0 a failure
    double value;
};

void ExpectRows(const std::vector<Row>& rows)
{
    for (const Row& r : rows) {
        const std::string name(std::u16string_view(r.text).begin(), std::u16string_view(r.text).end());
        const Outcome o = MachineTest::Run(r.text);
        EXPECT_EQ(o.kind, r.kind) << name;
        if (r.kind != 0) {
            EXPECT_DOUBLE_EQ(o.number, r.value) << name;
        }
    }
}

TEST_F(ArgumentListsTest, AucBaselinesAndTooFewPoints)
{
    ExpectRows({
        {u"AUC(0, 0, 1, 1, 3, 2, 2)", 1, 4.5},
        {u"AUC(\"first\", 0, 1, 1, 3, 2, 2)", 1, 2.5},
        {u"AUC(\"MIN\", 0, 1, 1, 3, 2, 2)", 1, 2.5},
        {u"AUC(1.9, 0, 1, 1, 3, 2, 2)", 1, 2.5},  // the whole part counts
        {u"AUC(2, 0, 3, 1, 1, 2, 2)", 1, 1.5},
        {u"AUC(3, 0, 1, 1, 3, 2, 2)", 0, 0},
        {u"AUC(\"last\", 0, 1, 1, 3)", 0, 0},
        {u"AUC(0, 0, \"a\", 1, 3)", 0, 0},      // a text as a value
        {u"1+AUC(0, 0, 1, 1, 3)", 1, 3},        // one value left behind
    });
}

TEST_F(ArgumentListsTest, CountsRangesAndValues)
{
    ExpectRows({
        {u"COUNTS(B20:C22)", 1, 4},
        {u"COUNTS(C22:B20)", 1, 4},           // corners in any order
        {u"COUNTS(B20:C22, 5)", 1, 5},
        {u"COUNTS(L5:L5)", 1, 0},             // an excluded cell
        {u"COUNTS(L4:L5)", 1, 1},             // a complex value; L5 is excluded
        {u"COUNTS(B1:C1)", 1, 2},             // two matrices
        {u"COUNTS(C22)", 1, 1},               // one reference is a value
        {u"COUNTS(1, B20 : C22 , L4:L5)", 1, 6}, // blanks around the corners
        {u"COUNTS(\"\", 1/0)", 0, 0},
    });
}

} // namespace
