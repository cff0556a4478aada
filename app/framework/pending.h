// Stand-ins for the procedure framework's modules that are not built yet;
// each goes when its module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

void InitRichTextSplitterModule();
void SyncRichTextWindowOption();
