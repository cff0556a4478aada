// The program's version in its three forms and the date of its build, set
// once at start-up from the release data of the build.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Four decimal numbers joined by ".": major, minor, release, build.
extern WCHAR ProgramVersionText[16];
// The first two numbers of the version.
extern WCHAR ProgramShortVersion[17];
// major * 10000 + minor * 100 + release: later releases have larger numbers,
// and stored options and documents are compared by it.
extern int32_t ProgramVersionNumber;
// The version number of the program that wrote the options file; 0 until
// that file is read.
extern int32_t OptionsVersionNumber;

struct BuildDay {
    int32_t Year;
    int32_t Month;
    int32_t Day;
};
extern BuildDay BuildDate;

void InitVersionModule();
