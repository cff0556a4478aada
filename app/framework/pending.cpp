#include "app/framework/pending.h"

// --- the results window ---
void DispatchReportLink(HWND, WideSpan, WideSpan, WideView) {}
// --- end of the results window ---
void InitRichTextSplitterModule() {}
void SyncRichTextWindowOption() {}
