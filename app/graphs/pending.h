// Stand-ins for the graph framework's modules that are not built yet: their
// initialisers hold their slots in the start-up order and do nothing; each
// goes when its module lands.
#pragma once

#include <cstdint>

#include "platform/types.h"

void RegisterGraphObjectsClipboardFormat();
void InitGraphObjectDialogs();
void InitGraphPropertySheet();
void InitElementFormatSheet();

// The graph objects (text boxes and shapes a user adds to a graph) are not
// built yet: a window has none, so there is nothing to draw, select or free.
void DrawGraphObjectLayer(HWND window, HDC dc, uint8_t outputKind);
bool GraphWindowHasObjects(HWND window);
void FreeWindowGraphObjects(HWND window);
