// Stand-ins for the graph framework's modules that are not built yet, and
// its GDI+ session, which the program starts over the platform's GDI+.
#pragma once

#include <cstdint>

void InitGdiplusOutput();
void RegisterGraphObjectsClipboardFormat();
void InitGraphObjectDialogs();
void InitGraphPropertySheet();
void InitElementFormatSheet();
void InitGraphWindowModule();
void InitGraphFormatting();
// Starts GDI+ and writes its status (0 when it started); registers the
// exit step that shuts it down.
bool StartGdiplus(uint32_t& status);
// There are no colour schemes yet.
void RegisterBuiltInColourSchemes();
