#include "app/framework/pending.h"

// --- the results window ---
void DispatchReportLink(HWND, WideSpan, WideSpan, WideView) {}
// --- end of the results window ---
void InitRichTextSplitterModule() {}
void AnalysisNavigator(HWND) {}
void DestroyAnalysisNavigator() {}
int32_t GetNavigatorPanelWidth() { return 0; }
HWND GetNavigatorPanelWindow() { return nullptr; }
void LayoutNavigatorPanel(bool) {}
void ResetNavigator(bool) {}
void ReloadNavigatorTitles() {}
void SyncRichTextWindowOption() {}
