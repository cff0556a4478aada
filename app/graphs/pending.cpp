#include "app/graphs/pending.h"

void RegisterGraphObjectsClipboardFormat() {}
void InitGraphObjectDialogs() {}
void InitGraphPropertySheet() {}
void InitElementFormatSheet() {}

void DrawGraphObjectLayer(HWND, HDC, uint8_t) {}
bool GraphWindowHasObjects(HWND) { return false; }
void FreeWindowGraphObjects(HWND) {}
