#include "app/graphs/pending.h"

void RegisterGraphObjectsClipboardFormat() {}
void InitGraphObjectDialogs() {}
void InitGraphPropertySheet() {}
void InitElementFormatSheet() {}

void DrawGraphObjectLayer(HWND, HDC, uint8_t) {}
bool GraphWindowHasObjects(HWND) { return false; }
bool GraphWindowHasSelectedObjects(HWND) { return false; }
void FreeWindowGraphObjects(HWND) {}

void GraphMouseDown(HWND, GraphWindowState*, int32_t, int32_t) {}
void GraphMouseMove(HWND, GraphWindowState*, int32_t, int32_t) {}
void GraphMouseUp(HWND, GraphWindowState*, int32_t, int32_t) {}
void GraphDoubleClick(HWND, GraphWindowState*, int32_t, int32_t) {}
void GraphMouseLeave(HWND, GraphWindowState*) {}
