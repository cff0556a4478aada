// The built-in defaults of every option and of the application record:
// what a first start begins from before the options file is read, and what
// the script's reset of the options returns to while the program runs.
#pragma once

// The module's start-up step: registers FreeApplicationRecord for the exit
// and sets the defaults.
void InitOptionDefaultsModule();
// The screen's scale first; then a new recovery path, the normal window,
// the documents folder for the current data, graph and results folders, no
// background picture or Word export file, the frame not maximised, the
// seven fonts, both display schemes but their palettes, every option of
// the options record, the navigator's width at the screen's scale and the
// regional settings that follow the system. The rest of the application
// record (the document, the user's work folder, the recent files) keeps
// what it holds: empty at the first start, as it stands at a reset.
void InitOptionDefaults();
// Hands the graph framework the options it draws with: the graph font (as
// a font at the screen's resolution) and the resolution of image files.
// Called whenever those options are set: the defaults, the options file's
// load, the export settings dialog.
void PassGraphOptions();
// At exit: empties the application record, whose texts are all it holds.
void FreeApplicationRecord();
// A new name for the next recovery copy (recovery folder, a new GUID in
// braces, ".qv1") into AppRecord.RecoveryPath; empty when the recovery
// folder cannot be made. The recovery copy that exists keeps its name
// until a copy under the new one has been written.
void SetRecoveryFileName();
