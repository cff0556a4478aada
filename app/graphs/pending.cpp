#include "app/graphs/pending.h"

void RegisterGraphObjectsClipboardFormat() {}
void InitGraphObjectDialogs() {}
void InitGraphPropertySheet() {}
void InitElementFormatSheet() {}
void InitGraphWindowModule() {}
