/*
 * Checks the stored status text without starting the program: a long operation puts up its busy
 * text, a hint is added behind it, and the end of the operation brings back the idle text. The
 * fixture loads the English strings and connects the hooks, and the tests then read the globals
 * StatusText and StatusBusyKind.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/base/long_operation.h"
#include "app/base/sorting.h"
#include "app/script/script_stop.h"
#include "app/shell/program_wiring.h"
#include "app/shell/language.h"
#include "app/shell/status_text.h"
#include "common/english_bundle.h"
#include "platform/core.h"

namespace {

class StatusTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        UiStringLibrary = english_;
        ConnectProgram();
        ConnectLongOperationDisplay();
    }
    void TearDown() override
    {
        // Cleared before the module goes, so that no later lookup uses a freed library.
        UiStringLibrary = nullptr;
        FreeLibrary(english_);
    }
    static std::u16string Status() { return std::u16string(StatusText); }
    HMODULE english_ = nullptr;
};

TEST_F(StatusTexts, LongOperationsShowTheirBusyTextAndTheStopHint)
{
    BeginLongOperation(27, true);
    EXPECT_EQ(StatusBusyKind, 27);
    EXPECT_EQ(Status(), qvtest::UiText(1627));
    EXPECT_FALSE(Status().empty());
    EXPECT_EQ(CurrentCursorKind(), 2);

    // The Stop button during a poll reaches the script runner's flag.
    StopRequested = false;
    RequestScriptStop();
    EXPECT_TRUE(StopRequested);

    AppendStatusHint(u"Press Esc to stop.");
    EXPECT_EQ(Status(), qvtest::UiText(1627) + u" Press Esc to stop.");
    EndLongOperation();
    EXPECT_EQ(StatusBusyKind, -1);
    EXPECT_EQ(Status(), qvtest::UiText(21));
    EXPECT_FALSE(Status().empty());
}

TEST_F(StatusTexts, KindsOutsideTheTableShowTheGeneralText)
{
    // Kinds 28 and 0 have no text of their own and get string 1600, whereas kind 27 above gets
    // 1600 + 27.
    ShowBusyStatus(28);
    EXPECT_EQ(Status(), qvtest::UiText(1600));
    ShowBusyStatus(0);
    EXPECT_EQ(Status(), qvtest::UiText(1600));
    ShowBusyStatus(2);
    EXPECT_NE(Status(), qvtest::UiText(1600));
    // The hint never runs past the 260 characters of the status text.
    for (int i = 0; i < 40; ++i) AppendStatusHint(u"Press Esc to stop.");
    // Forty hints would need 40 * 19 = 760 characters, so the last one is cut.
    EXPECT_EQ(Status().size(), 260u);
}

} // namespace
