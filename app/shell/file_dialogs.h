// The one routine through which the user picks every file name, and the
// font picker. A kind of file dialog decides its filter list, title, open or
// save, default extension, the range of the remembered filter index and a
// few flags (the table in file_dialogs.cpp). The caller keeps folder, file
// name and filter index between calls; after a choice the folder follows
// the user. Graph export (kind 4) and data export with options (kind 8) add
// an options button through the hook.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/gdi.h"
#include "platform/types.h"

enum FileDialogKind : int32_t {
    kOpenDataFile = 1,
    kExportDataFile = 2,
    kSaveTextFile = 3,
    kExportGraphFile = 4,
    kPlainSaveFile = 5,
    kMergeDataFile = 6,
    kChooseBrowser = 7,
    kExportDataWithOptions = 8,
    kSaveRichText = 9,
    kSaveWindowPicture = 10,
    kSaveReport = 11,
    kOpenPicture = 12,
    kSaveWordDocument = 13,
    kSaveOwnDataFile = 14,
    kOpenScript = 15,
    kSaveScript = 16,
    kSaveWorkbook = 17,
};

// The eleventh filter of kind 4, the PowerPoint slide, which is always
// 800 by 600 pixels.
constexpr uint32_t kSlideFilterIndex = 11;
constexpr int32_t kSlideWidth = 800;
constexpr int32_t kSlideHeight = 600;
// The font kind of the script window: fixed pitch, no effects.
constexpr int32_t kScriptFontKind = 15;

void InitFileDialogModule();

// Shows the Open or Save dialog of the kind. folder: where it starts, and
// after OK the chosen file's folder ending in its separator; fileName: the
// proposed name, after OK the chosen full path; filterIndex (1-based): the
// filter shown first, corrected to the kind's range, after OK the one the
// user ended with. True when a file was chosen. False on cancel, on a
// failure of the dialog, and (after a message saying so) when the chosen
// path does not fit in 260 characters or the caller's field: then the file
// name is as it was, while the folder holds the starting folder and the
// filter index is within the kind's range.
bool RunFileDialog(HWND owner, int32_t kind, WideSpan folder, WideSpan fileName, uint32_t& filterIndex);
// The hook of the dialogs with an options button.
UINT_PTR CALLBACK FileDialogHookProc(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);

// The kind of the dialog being shown, 0 when none.
int32_t FileDialogKindShown();
// The filter list of a kind in the system's form (pairs of terminated texts
// ended by an empty text), in a buffer of 1,025 units.
constexpr uint32_t kFilterListCapacity = 1025;
void BuildFileDialogFilters(int32_t kind, WideSpan list);

// The system's font dialog over the main window on a LOGFONT and a colour
// (-1: the window-text colour); true with both updated when the user chose.
bool ChooseFontDialog(int32_t fontKind, LOGFONTW& font, COLORREF& colour);
