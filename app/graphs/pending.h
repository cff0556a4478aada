// Stand-ins for the graph framework's modules that are not built yet: their
// initialisers hold their slots in the start-up order and do nothing; each
// goes when its module lands.
#pragma once

void RegisterGraphObjectsClipboardFormat();
void InitGraphObjectDialogs();
void InitGraphPropertySheet();
void InitElementFormatSheet();
void InitGraphWindowModule();
