/*
 * Checks that InitMyLib2 records the program's instance and the system's major version for the
 * library's internal use.
 */
#include <gtest/gtest.h>

#include "platform/core.h"
#include "support/startup.h"

namespace {

TEST(StartupState, KeepsTheProgramsInstanceAndTheSystemVersion)
{
    HINSTANCE program = GetModuleHandleW(nullptr);
    ASSERT_EQ(InitMyLib2(program), 1);
    EXPECT_EQ(qvsupport::ModuleInstance(), program);
    EXPECT_EQ(qvsupport::WindowsMajorVersion(), 10u);
}

} // namespace
