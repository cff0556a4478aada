// Printer device contexts: the printers there are, their settings, and the
// print job of a context, whose pages become pages of a PDF file.
#pragma once

#include <string>

#include "platform/gdi/objects.h"

namespace qvplatform::gdi {

// The printer that writes PDF files; always there.
extern const char16_t kPdfPrinterName[];

struct PrinterSetup {
    std::u16string name;
    bool pdfFile = true;     // false: a CUPS queue
    bool colour = true;
    int dpi = 300;
    int paperWidth = 2100;   // tenths of a millimetre, portrait
    int paperLength = 2970;
    bool landscape = false;
    int copies = 1;
    bool reportedDpi = true; // false: GetDeviceCaps answers a resolution of 0
    std::string output;      // a test printer's own output file
};

// The driver name the layer's printers go by.
inline constexpr char16_t kPrinterDriverName[] = u"qvprint";

// The system's default printer as "device,driver,port"; empty when there
// is no printer at all.
std::u16string DefaultPrinterEntry();

HDC CreatePrinterDc(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* settings, bool information);

} // namespace qvplatform::gdi
