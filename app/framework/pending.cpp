#include "app/framework/pending.h"

void InitRichTextSplitterModule() {}
void AnalysisNavigator(HWND) {}
void DestroyAnalysisNavigator() {}
int32_t GetNavigatorPanelWidth() { return 0; }
HWND GetNavigatorPanelWindow() { return nullptr; }
void LayoutNavigatorPanel(bool) {}
void ResetNavigator(bool) {}
void ReloadNavigatorTitles() {}
void SyncRichTextWindowOption() {}
