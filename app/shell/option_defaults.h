// The defaults of the application record and the view options: what a
// first run, and a start with the defaults, begins from.
#pragma once

void InitOptionDefaultsModule();
// The screen's scale, an empty application record with the documents folder
// for the document dialogs, the normal window with every bar shown, four
// recent files, Enter moving down.
void InitOptionDefaults();
