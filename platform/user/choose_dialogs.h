// The colour, font, print and page-setup dialogs' seam to a display host:
// the host shows the desktop's own chooser in place of the layer's dialog
// and fills the request; the layer writes the caller's record from it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/user.h"

namespace qvplatform {

struct ColorChooserRequest {
    HWND owner = nullptr;
    COLORREF colour = 0; // in: shown first; out: the chosen one
    bool fullOpen = false;
    std::array<COLORREF, 16> custom{};
};

struct FontChooserRequest {
    HWND owner = nullptr;
    LOGFONTW font{};     // in: shown first; out: face, weight, italic, height
    int pointTenths = 0; // in and out: the size in tenths of a point
    bool fixedPitchOnly = false;
};

// The print dialog, the print setup and the page setup.
struct PrintChooserRequest {
    enum Kind { Print, Setup, PageSetup };
    Kind kind = Print;
    HWND owner = nullptr;
    std::vector<std::u16string> printers; // the layer's printers, in order
    std::u16string printer;               // in and out
    DEVMODEW settings{};                  // in and out: paper, orientation, copies
    // The print dialog's range: PD_ALLPAGES, PD_SELECTION or PD_PAGENUMS.
    DWORD range = 0;
    bool selectionAllowed = false, pagesAllowed = true;
    int fromPage = 1, toPage = 1, minPage = 1, maxPage = 1;
};

using ColorChooser = bool (*)(ColorChooserRequest& request);
using FontChooser = bool (*)(FontChooserRequest& request);
using PrintChooser = bool (*)(PrintChooserRequest& request);
// Each: true with the request's out fields set when the user chose, false
// when they cancelled.
void SetColorChooser(ColorChooser chooser);
void SetFontChooser(FontChooser chooser);
void SetPrintChooser(PrintChooser chooser);

// The paper sizes the dialogs offer: the DEVMODEW code, its name, its
// portrait width and length in tenths of a millimetre.
struct PaperKind {
    short code;
    const char16_t* name;
    int width, length;
};
const std::vector<PaperKind>& PaperKinds();

} // namespace qvplatform
