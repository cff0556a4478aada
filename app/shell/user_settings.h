// The user's settings kept in the registry's settings key by the frame
// itself: the recent files as values "File1" to "File20" (slot 0 is File1),
// and the reset that forgets everything the user set.
#pragma once

// Copies the values that exist and are not empty into the slots from slot
// 0 on, closing gaps; later slots are not touched. Without a settings key
// the slots stay as they are.
void LoadRecentFiles();
// Writes all twenty slots, free ones as empty texts; nothing without a key.
void SaveRecentFiles();
// At an exit that keeps no settings: deletes the options file and writes
// the defaults of the window place, the recent files, the two languages,
// the splash screen and the update check. The running program's own
// values are left alone. Nothing is reported.
void ResetUserSettings();
