#include "app/graphs/pending.h"

#include "app/graphs/element_style_table.h"

void InitGdiplusOutput() {}
void RegisterGraphObjectsClipboardFormat() {}
void InitGraphObjectDialogs() {}
void InitGraphPropertySheet() {}
void InitElementFormatSheet() {}
void InitGraphWindowModule() {}
void InitGraphFormatting() {}
void RegisterBuiltInColourSchemes() {}

// The built-in colour schemes come with the graph formatting module: until
// then there is none to give, and the caller's table stays as it was.
bool FillDefaultColourScheme(int32_t, uint8_t*) { return false; }
