// What the readers and writers of foreign data files need from the frame
// above them: the text-file type dialog, the application record's note of
// the file the data came from, the document's title and the splash screen.
// The program's one wiring place fills the record at start-up. An import
// or export that needs an entry the record lacks fails with a message; an
// unset entry never answers for the user.
#pragma once

#include <cstdint>
#include <string>

#include "app/base/bounded_strings.h"

// The text-file kinds of the type dialog.
constexpr int32_t kTextFileSeparated = 1;
constexpr int32_t kTextFileFixedWidth = 2;

struct ImportExportServices {
    // Shows the text-file type dialog with the guessed kind and separator
    // (0: none); true with the user's choice when it ended with OK, false
    // with both unchanged otherwise.
    bool (*RunTextFileTypeDialog)(int32_t& kind, WCHAR& separator);
    // Notes the full path of the file the document's data now come from
    // (the application record keeps it with the document).
    void (*SetImportedFromFile)(WideView path);
    // The document's title, as an imported file names it.
    void (*SetDocumentTitle)(WideView title);
    // Closes the splash screen without waiting; unset, nothing is shown to
    // close.
    void (*CloseSplashScreen)();
    // --- the data window's look, for the SYLK export ---
    // The current colour scheme's number and text colour indexes (0..15),
    // the data window's font face and size and its row height.
    void (*GetDataWindowLook)(struct DataWindowLook& look);
    // --- end of the data window's look ---
};
// --- the data window's look, for the SYLK export ---
struct DataWindowLook {
    int32_t NumberColour = 0;
    int32_t TextColour = 9;
    std::u16string FontFace = u"Sans";
    // Points.
    int32_t FontSize = 10;
    double RowHeight = 12.75;
};
// The record's look; unset, the look above (the program's defaults).
void GetDataWindowLookForExport(DataWindowLook& look);
// --- end of the data window's look ---
void SetImportExportServices(const ImportExportServices& services);
bool IsImportExportServicesFilled();

// The entries as the readers call them. An unset entry shows the message
// that this import or export is not available and answers false.
bool AskTextFileType(int32_t& kind, WCHAR& separator);
bool NoteImportedFromFile(WideView path);
bool NoteDocumentTitle(WideView title);
void CloseSplashForImport();
// Whether an import can note where its data came from (and, withTitle,
// the document's title); false, after the message, when it cannot.
bool CanNoteImport(bool withTitle);

// The window the import's dialogs and messages are owned by: the main
// window of the dialog services (null while there is none).
HWND ImportOwnerWindow();
