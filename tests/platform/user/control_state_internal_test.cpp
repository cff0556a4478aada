// The per-window records of the controls: made on first use, forgotten at
// the window's end, and still valid for a caller that holds one across a
// notification in which its window is destroyed.
#include <gtest/gtest.h>

#include "platform/user/control_state.h"

namespace {

struct Counter {
    int value = 0;
};

HWND Handle(uintptr_t n) { return reinterpret_cast<HWND>(n); }

// Tables live as long as the process, as the controls' own do: they are
// made once and never given back.
qvplatform::ControlState<Counter> g_made;
qvplatform::ControlState<Counter> g_held;

TEST(ControlState, RecordsAreMadeOnFirstUseAndForgotten)
{
    qvplatform::ControlState<Counter>& states = g_made;
    EXPECT_EQ(states.Find(Handle(1)), nullptr);
    states.Of(Handle(1)).value = 7;
    states.Of(Handle(2)).value = 9;
    ASSERT_NE(states.Find(Handle(1)), nullptr);
    EXPECT_EQ(states.Find(Handle(1))->value, 7);
    EXPECT_EQ(states.Count(), 2u);
    states.Forget(Handle(1));
    EXPECT_FALSE(states.Alive(Handle(1)));
    EXPECT_EQ(states.Of(Handle(1)).value, 0) << "a new window of a reused handle starts empty";
    states.ForgetIf([](HWND w) { return w == Handle(2); });
    EXPECT_FALSE(states.Alive(Handle(2)));
}

TEST(ControlState, AHeldRecordOutlivesItsWindow)
{
    qvplatform::ControlState<Counter>& states = g_held;
    states.Of(Handle(5)).value = 3;
    std::shared_ptr<Counter> held = states.Hold(Handle(5));
    states.Forget(Handle(5));  // the window was destroyed inside a notification
    ASSERT_TRUE(held);
    held->value += 1;  // still a valid record for the caller
    EXPECT_EQ(held->value, 4);
    EXPECT_FALSE(states.Alive(Handle(5)));
    EXPECT_EQ(states.Hold(Handle(6)), nullptr);
}

}  // namespace
