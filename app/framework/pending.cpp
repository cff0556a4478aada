#include "app/framework/pending.h"

#include "app/document/saved_analyses.h"

void InitRichTextSplitterModule() {}
// The navigator's list of saved analyses and its stream live below until
// the navigator lands.
void InitAnalysisNavigator() { InitSavedAnalysesModule(); }
void RegisterAllRecallProcs() {}
void AnalysisNavigator(HWND) {}
void DestroyAnalysisNavigator() {}
int32_t GetNavigatorPanelWidth() { return 0; }
HWND GetNavigatorPanelWindow() { return nullptr; }
void LayoutNavigatorPanel(bool) {}
void ResetNavigator(bool) {}
void ReloadNavigatorTitles() {}
void SyncRichTextWindowOption() {}
