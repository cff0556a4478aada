#include "app/graphs/pending.h"

void InitGdiplusOutput() {}
void RegisterGraphObjectsClipboardFormat() {}
void InitGraphObjectDialogs() {}
void InitGraphPropertySheet() {}
void InitElementFormatSheet() {}
void InitGraphWindowModule() {}
void InitGraphFormatting() {}
void RegisterBuiltInColourSchemes() {}
