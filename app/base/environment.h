// The switches an administrator sets for every user of an installation, in
// the read-only ini file "quorvel.ini" beside the program (section
// "Quorvel"), and whether the program runs under Wine. Read once at
// start-up, after the option defaults and before the options file.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The full-width parentheses are ordinary characters.
extern bool AcceptFullWidthBrackets;
// No splash screen, whatever the user chose.
extern bool HideSplashScreen;
// False: the automatic update check never runs, whatever the user chose.
extern bool AutoUpdateAllowed;
// The significance levels also offer 0.0005 and 0.0001.
extern bool PostHocUserAlpha;
// New worksheet columns: alignment 0 right, 1 left, 2 centred; width in
// characters (1 to 80); decimals (-1 automatic).
extern uint8_t DefaultColumnAlignment;
extern int32_t DefaultColumnWidth;
extern int32_t DefaultGlobalPrecision;
// Automatic recovery copies and their interval in minutes (1 to 60); the
// options file may replace both.
extern bool AutoRecoveryOn;
extern int32_t AutoRecoveryMinutes;

extern bool RunningUnderWine;
extern WCHAR WineVersion[32];

constexpr int32_t kMinRecoveryMinutes = 1;
constexpr int32_t kMaxRecoveryMinutes = 60;
constexpr int32_t kMinColumnWidth = 1;
constexpr int32_t kMaxColumnWidth = 80;

void InitEnvironmentModule();
// Reads the ini file of the program folder; every variable is written, so
// a missing or damaged file gives the defaults.
void ReadIniOptions();
// The same from the named file.
void ReadIniOptionsFrom(WideView iniFile);
void DetectWine();
