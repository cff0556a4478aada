// Printing a page of the web-browser control with the program's header,
// footer and margins. The values are read at print time from the browser's
// page-setup key of the user, where the program's web host puts them just
// before it prints: "header" and "footer" (texts with the page-setup codes
// below), the four margins in inches as decimal texts, "Print_Background".
// A margin that is missing or not a number prints as 0.75 inch.
//
// Codes of header and footer: &b moves on to the next alignment (left,
// centre, right), &d and &D are the short and long date, &t and &T the time
// (with the locale's and with 24 hours), &p the page, &P the pages, &w the
// page's title, &u its URL, && one ampersand.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace qvplatform {

class HtmlDocument;

struct PageSetup {
    std::u16string header;
    std::u16string footer;
    double marginLeft = 0.75; // inches
    double marginTop = 0.75;
    double marginRight = 0.75;
    double marginBottom = 0.75;
    bool background = false;
};

PageSetup ReadPageSetup();

struct PageLine {
    std::u16string left, centre, right;
};

struct PageContext {
    std::u16string title;
    std::u16string url;
    int page = 1;
    int pages = 1;
    SYSTEMTIME time{};
};

PageLine ExpandPageCodes(std::u16string_view codes, const PageContext& context);

// Makes a PDF of the page on paper of the given size (inches) with the page
// setup's margins and background option; answers its path, empty when it
// could not be made. The display host's engine is one.
using PagePdfMaker = std::function<std::string(double paperWidth, double paperHeight, const PageSetup& setup)>;

// Prints the page on the printer the print dialog answers (shown when
// `prompt`, else the default printer), one job with header and footer on
// every page: the pages of the PDF that `makePdf` makes, or without one the
// document's text. S_OK when the job was handed to the printer,
// OLECMDERR_E_CANCELED when the user cancelled, E_FAIL when the job could
// not be made.
HRESULT PrintDocumentPages(HWND owner, const HtmlDocument& document, const std::string& url, bool prompt,
                           const PagePdfMaker& makePdf = nullptr);

} // namespace qvplatform
