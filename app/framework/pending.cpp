/*
 * Two empty procedures: calling them has no effect at all.
 */
#include "app/framework/pending.h"

void InitRichTextSplitterModule() {}
void SyncRichTextWindowOption() {}
