// The field of the program's options each remembered setting of the
// procedures is kept in (app/framework/script_settings.h): a dialog's OK,
// a script's parameters and every later run read and write the options'
// own field, so that a choice holds for later runs and later dialogs and
// is saved with the options. One row per setting; a field whose width is
// not its setting's is refused and leaves the setting on its own copy,
// which the wiring test finds.
#pragma once

// Points every setting at its field of the options.
void LendRememberedSettings();
