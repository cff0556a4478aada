#include "app/shell/frame_window.h"

HWND MainWindow = nullptr;
