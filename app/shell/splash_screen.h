// The splash screen: a borderless topmost picture with one line of text
// (interface string 10, with the build's year) while the program starts.
// Start-up shows it and closes it at its end, never before it has been up
// for a second; a dialog that must open during start-up closes it first. A
// click or a key dismisses it, and then it stays off at later starts until
// "ShowSplashScreen" is switched on again; the ini switch
// "HideSplashScreen" keeps it off altogether. The settings value is no while
// the picture is up and yes again once the program closed it, so a start
// that ends abnormally under the picture starts the next time without it.
#pragma once

#include "platform/user.h"

// The window, null when none is shown.
extern HWND SplashWindow;

// The close timer of a waiting close, and the shortest time the picture
// stays up.
constexpr UINT_PTR kSplashCloseTimer = 4;
constexpr DWORD kSplashMinimumMs = 1000;

// Shows the picture, sized by the screen's scale and centred over the place
// of the main window; true when it is (or already was) up. False, with
// nothing shown, when the ini switch or the settings value keeps it off or
// the window cannot be made.
bool OpenSplashScreen(bool animate);
// Start-up's name for OpenSplashScreen.
void ShowSplashWindow(bool animate);
// Closes it; with wait, only once it has been up for a second (the rest of
// the second on timer 4, set again by a later call).
void CloseSplashScreen(bool wait);
// Brings it over the main window and paints it again.
void RaiseSplashScreen();
// Module initialiser: no window; the window goes at exit if still there.
void InitWelcomeModule();

// The picture and its line of text at the screen's scale; false when the
// bitmap is missing or cannot be copied, and the window then closes itself.
bool PaintSplashScreen(HDC dc);
