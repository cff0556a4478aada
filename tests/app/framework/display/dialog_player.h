// Plays a user's keys and clicks into a dialog on the display from another
// X client (xdotool), step by step from a timer inside the dialog's own
// loop, and keeps pictures of what was on the screen.
//
// Under load X events come late: each step of a test waits for the effect
// of the one before, and no step pumps messages while keys are on their
// way, since only the dialog's loop gives Tab, Enter and Esc their meaning.
// Only the first click, which may reach a window not yet on the screen, is
// played again (FirstClick).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user.h"

namespace dialog_player {

// The step a test's timer procedure has reached, the timer ticks since
// StartPlaying, and the tick at which the first click showed its effect.
extern int g_step;
extern int g_ticks;
extern int g_seenAt;
// Ticks between two tries of the first click.
constexpr int kRetryTicks = 25;

// Lets the display host hand on what the server has sent.
void Settle();

// Starts xdotool with the arguments; it is waited for by WaitForPlayers,
// as the keys go through the dialog's own loop.
void PlayKeys(const std::vector<std::string>& arguments);
// Whether the effect of the keys and clicks played may still come: a
// player still runs, or the last ended fewer than kRetryTicks ticks ago.
// A loaded machine makes xdotool slow, so a step waits on this, not on a
// count of ticks since it played.
bool InputMayStillCome();
// Clicks the middle of the dialog's control and waits for the click to be
// sent.
void ClickAt(HWND dialog, int32_t id);
// Waits for every player started, each expected to exit with 0.
void WaitForPlayers();

// Plays step from a timer every 200 ms; a dialog still open after 90 s is
// ended with a failure, so that the case fails rather than waits for the
// test's time limit.
void StartPlaying(TIMERPROC step);
void StopPlaying();
// The first step: a click on the control until done shows its effect, then
// a moment for the server to move the focus. True once it is time for the
// keys.
bool FirstClick(HWND dialog, int id, bool done);

std::u16string ItemText(HWND dialog, int id);
// Whether the focus is in the control or in a child of it (a combo box's
// edit).
bool FocusIn(HWND dialog, int id);

// Where a picture of the name is kept: QV_SCREENSHOT_DIR when set, else
// the test's folder.
std::u16string PicturePath(const std::string& name);
bool Picture(HWND window, const std::string& name);

} // namespace dialog_player
