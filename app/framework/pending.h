// Stand-ins for the procedure framework's modules that are not built yet;
// each goes when its module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

void InitRichTextSplitterModule();
void SyncRichTextWindowOption();
// --- the results window ---
// The report links are not built yet: a command link of a results window
// (the link-values and link-context files of its report, the link's text)
// does nothing until they land.
void DispatchReportLink(HWND window, WideSpan valuesFile, WideSpan contextFile, WideView url);
// --- end of the results window ---
