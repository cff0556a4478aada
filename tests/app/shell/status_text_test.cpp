#include <string>

#include <gtest/gtest.h>

#include "app/base/long_operation.h"
#include "app/base/sorting.h"
#include "app/script/script_stop.h"
#include "app/shell/status_text.h"

namespace {

std::u16string Status() { return std::u16string(StatusText); }

TEST(StatusText, LongOperationsShowTheirBusyTextAndTheStopHint)
{
    ConnectLongOperationDisplay();
    BeginLongOperation(1627 - 1600, true);
    EXPECT_EQ(StatusBusyKind, 27);
    EXPECT_EQ(Status(), u"Drawing...");
    EXPECT_EQ(CurrentCursorKind(), 2);

    // The Stop button during a poll reaches the script runner's flag.
    StopRequested = false;
    RequestScriptStop();
    EXPECT_TRUE(StopRequested);

    AppendStatusHint(u"Press Esc to stop.");
    EXPECT_EQ(Status(), u"Drawing... Press Esc to stop.");
    EndLongOperation();
    EXPECT_EQ(StatusBusyKind, -1);
    EXPECT_EQ(Status(), u"Ready");
}

TEST(StatusText, KindsOutsideTheTableShowTheGeneralText)
{
    ShowBusyStatus(28);
    EXPECT_EQ(Status(), u"Working...");
    ShowBusyStatus(0);
    EXPECT_EQ(Status(), u"Working...");
    // The hint never runs past the 260 characters of the status text.
    for (int i = 0; i < 40; ++i) AppendStatusHint(u"Press Esc to stop.");
    EXPECT_EQ(Status().size(), 260u);
}

} // namespace
