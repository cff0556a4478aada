/*
 * Defines the frame's saved state with its starting values, which hold until something is loaded,
 * and selects the colour scheme by the display profile.
 */
#include "app/shell/application_record.h"

#include "app/worksheet/data_window.h"

ApplicationRecord AppRecord = {};
int32_t FullScreenMode = 0;
int32_t ScreenScalePercent = 100;
DisplayColourScheme DisplayColourSchemes[2] = {};
int32_t DisplayProfileIndex = 0;
int32_t RecentFilesShown = 9;
bool& EnterMovesDown = DataWindowSettings.enterMovesDown;
bool DataWindowWasOpen = false;
bool FirstRun = false;

DisplayColourScheme& CurrentDisplayScheme()
{
    return DisplayColourSchemes[DisplayProfileIndex == 1 ? 1 : 0];
}
