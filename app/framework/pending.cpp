#include "app/framework/pending.h"

#include "app/document/saved_analyses.h"
#include "app/framework/page_files.h"

// --- the results page files ---
// The results window's start-up clears the page files' state and has the
// current pair deleted at exit; until the window lands its stand-in does
// just that.
void InitResultsWindow() { InitPageFiles(); }
// --- end of the results page files ---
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
