// The independent and paired t-tests run headless.
#include <gtest/gtest.h>

#include "app/procedures/descriptive/two_sample_tests.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;

class TwoSampleRun : public ProcedureTest {};

TEST_F(TwoSampleRun, Smoke)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3, 4}), NumberColumn(u"Y", {2, 5, 3, 9})}));
    RunCapture capture;
    ASSERT_TRUE(harness().RunLine(u"T-TEST", {{u"VARIABLE1", u"X"}, {u"VARIABLE2", u"Y"}}, capture));
    ASSERT_NE(capture.LastPage(), nullptr);
    printf("%s\n", capture.LastPage()->html.c_str());
}

} // namespace
