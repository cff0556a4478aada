// The main window of the program.
#pragma once

#include "platform/types.h"

// Null until the frame window is created.
extern HWND MainWindow;
