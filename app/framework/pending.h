// Stand-ins for the procedure framework's modules that are not built yet;
// each goes when its module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

void InitRichTextSplitterModule();
// There is no navigator panel yet: nothing is created, its width is 0 and
// its window none.
void AnalysisNavigator(HWND frame);
void DestroyAnalysisNavigator();
int32_t GetNavigatorPanelWidth();
HWND GetNavigatorPanelWindow();
void LayoutNavigatorPanel(bool create);
void ResetNavigator(bool clear);
// After a change of the interface language the navigator would take its
// items' titles again from their string ids; with no navigator there is
// nothing to retitle.
void ReloadNavigatorTitles();
void SyncRichTextWindowOption();
