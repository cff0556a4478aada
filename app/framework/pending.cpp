#include "app/framework/pending.h"

#include "app/document/saved_analyses.h"

// --- the results window ---
void DispatchReportLink(HWND, WideSpan, WideSpan, WideView) {}
// --- end of the results window ---
void InitRichTextSplitterModule() {}
// The navigator's list of saved analyses and its stream live below until
// the navigator lands.
void InitAnalysisNavigator() { InitSavedAnalysesModule(); }
void RegisterAllRecallProcs() {}
void SyncRichTextWindowOption() {}
