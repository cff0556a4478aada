#include "app/shell/application_record.h"

ApplicationRecord AppRecord = {};
int32_t FullScreenMode = 0;
int32_t ScreenScalePercent = 100;
ScreenModeView ModeViews[2] = {};
bool Toolbar2Shown[2][2] = {};
int32_t DisplayProfileIndex = 0;
int32_t RecentFilesShown = 4;
bool EnterMovesDown = true;
bool DataWindowWasOpen = false;
bool FirstRun = false;
