// Printing a page of the web-browser control.
#include "platform/browser/page_print.h"

#include <cmath>
#include <cstdlib>
#include <poppler.h>
#include <unistd.h>
#include <vector>

#include "platform/browser/html_document.h"
#include "platform/com.h"
#include "platform/common_dialogs.h"
#include "platform/core.h"
#include "platform/core/text.h"
#include "platform/gdi.h"
#include "platform/gdi/dc.h"
#include "platform/memory.h"
#include "platform/registry.h"

namespace qvplatform {

namespace {

constexpr double kDefaultMargin = 0.75;

// Leaves `value` untouched on failure, so ReadPageSetup can pass its defaults straight in. A value
// of another type than REG_SZ, or one too long for the buffer, counts as a failure.
bool ReadText(HKEY key, const char16_t* name, std::u16string& value)
{
    WCHAR text[1024] = {};
    // One character is held back from the size, so the zeroed buffer still ends in a NUL when the
    // stored text has none of its own.
    DWORD size = sizeof text - sizeof(WCHAR);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return false;
    }
    value.assign(text, WideLength(text));
    return true;
}

double ReadMargin(HKEY key, const char16_t* name)
{
    std::u16string text;
    if (!ReadText(key, name, text)) return kDefaultMargin;
    const std::string narrow = ToUtf8(text);
    char* end = nullptr;
    const double value = strtod(narrow.c_str(), &end);
    // Nothing but a number, and one that leaves some of a page.
    if (narrow.empty() || *end != 0 || !std::isfinite(value) || value < 0 || value > 10) return kDefaultMargin;
    return value;
}

std::u16string LocaleText(LCTYPE type)
{
    WCHAR text[128] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 128) <= 0) return {};
    return text;
}

// Pads with zeros but never cuts: 7 at width 2 gives 07, and 12 at width 1 stays 12.
std::u16string Digits(int value, size_t width)
{
    std::u16string text = FromUtf8(std::to_string(value));
    while (text.size() < width) text.insert(text.begin(), u'0');
    return text;
}

// A date or time picture of the locale (d, dd, M, MM, yy, yyyy, h, hh, H,
// HH, m, mm, s, ss, tt; text in single quotes as it stands).
std::u16string FormatPicture(std::u16string_view picture, const SYSTEMTIME& t)
{
    std::u16string out;
    size_t i = 0;
    while (i < picture.size()) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            const size_t close = picture.find(u'\'', i + 1);
            // A quote that is never closed runs to the end of the picture; `i` then passes the end
            // and the loop stops.
            const size_t end = close == std::u16string_view::npos ? picture.size() : close;
            out += picture.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // The length of a run of one letter picks the form, as in d, dd, ddd and dddd, so the
        // whole run is taken at once.
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        // Midnight and noon both show as 12 on the 12-hour clock, and 13 shows as 1.
        const int hour12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
        switch (c) {
        case u'd':
            if (run >= 3) {
                // Monday is the first day name; wDayOfWeek counts from Sunday.
                const LCTYPE first = run == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1;
                // The day names have consecutive locale constants, so an offset from the first
                // picks the name: Sunday (0) gives 6, Monday (1) gives 0.
                out += LocaleText(first + static_cast<LCTYPE>((t.wDayOfWeek + 6) % 7));
            } else {
                out += Digits(t.wDay, run);
            }
            break;
        case u'M':
            if (run >= 3 && t.wMonth >= 1 && t.wMonth <= 12) {
                const LCTYPE first = run == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1;
                out += LocaleText(first + static_cast<LCTYPE>(t.wMonth - 1));
            } else {
                out += Digits(t.wMonth, std::min<size_t>(run, 2));
            }
            break;
        case u'y': out += run <= 2 ? Digits(t.wYear % 100, 2) : Digits(t.wYear, 4); break;
        case u'h': out += Digits(hour12, std::min<size_t>(run, 2)); break;
        case u'H': out += Digits(t.wHour, std::min<size_t>(run, 2)); break;
        case u'm': out += Digits(t.wMinute, std::min<size_t>(run, 2)); break;
        case u's': out += Digits(t.wSecond, std::min<size_t>(run, 2)); break;
        case u't': out += LocaleText(t.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359).substr(0, run == 1 ? 1 : 8); break;
        // Separators and letters that are no picture code are copied as often as they stand.
        default: out.append(run, c);
        }
        i += run;
    }
    return out;
}

std::u16string FormatOrDefault(LCTYPE type, const char16_t* fallback, const SYSTEMTIME& t)
{
    std::u16string picture = LocaleText(type);
    if (picture.empty()) picture = fallback;
    return FormatPicture(picture, t);
}

// Draws one header or footer line across [left, right] at `top`.
void DrawPageLine(HDC dc, const PageLine& line, int left, int right, int top, int height)
{
    RECT r{left, top, right, top + height};
    // DT_NOPREFIX keeps an ampersand in a title or URL as text instead of making it an underline
    // mark.
    const UINT flags = DT_SINGLELINE | DT_NOPREFIX | DT_TOP;
    DrawTextW(dc, line.left.c_str(), static_cast<int>(line.left.size()), &r, flags | DT_LEFT);
    DrawTextW(dc, line.centre.c_str(), static_cast<int>(line.centre.size()), &r, flags | DT_CENTER);
    DrawTextW(dc, line.right.c_str(), static_cast<int>(line.right.size()), &r, flags | DT_RIGHT);
}

// Gives at least one line, even for an empty text, and a newline at the end adds an empty last
// line: "a\n" gives "a" and "".
std::vector<std::u16string> Lines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

PageSetup ReadPageSetup()
{
    PageSetup setup;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\internet explorer\\pagesetup", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        // Without the key the defaults of PageSetup hold: no header or footer, 0.75 inch margins,
        // no background.
        return setup;
    }
    ReadText(key, u"header", setup.header);
    ReadText(key, u"footer", setup.footer);
    setup.marginLeft = ReadMargin(key, u"margin_left");
    setup.marginTop = ReadMargin(key, u"margin_top");
    setup.marginRight = ReadMargin(key, u"margin_right");
    setup.marginBottom = ReadMargin(key, u"margin_bottom");
    std::u16string background;
    // Only "yes", in upper or lower case, turns the background on; a missing value turns it off.
    setup.background = ReadText(key, u"Print_Background", background) && EqualsIgnoreCase(background, u"yes");
    RegCloseKey(key);
    return setup;
}

// One pass over the codes, adding to the part that `at` selects. On page 2 of 5, "&w&bPage &p of
// &P" puts the title on the left, "Page 2 of 5" in the centre and nothing on the right.
PageLine ExpandPageCodes(std::u16string_view codes, const PageContext& context)
{
    PageLine line;
    std::u16string* parts[3] = {&line.left, &line.centre, &line.right};
    int at = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        std::u16string& out = *parts[at];
        // An ampersand at the very end has no code after it and is printed as it stands.
        if (codes[i] != u'&' || i + 1 == codes.size()) {
            out += codes[i];
            continue;
        }
        const char16_t code = codes[++i];
        switch (code) {
        // A third or later &b stays on the right part, so the index cannot leave the array.
        case u'b': at = std::min(at + 1, 2); break;
        // The locale's picture is used, and the one given here only when the locale answers none.
        case u'd': out += FormatOrDefault(LOCALE_SSHORTDATE, u"M/d/yyyy", context.time); break;
        case u'D': out += FormatOrDefault(LOCALE_SLONGDATE, u"dddd, MMMM d, yyyy", context.time); break;
        case u't': out += FormatOrDefault(LOCALE_STIMEFORMAT, u"h:mm:ss tt", context.time); break;
        case u'T': out += FormatPicture(u"HH:mm:ss", context.time); break;
        case u'p': out += Digits(context.page, 1); break;
        case u'P': out += Digits(context.pages, 1); break;
        case u'w': out += context.title; break;
        case u'u': out += context.url; break;
        case u'&': out += u'&'; break;
        default: // not a code: both characters stand
            out += u'&';
            out += code;
        }
    }
    return line;
}

namespace {

// Draws page `index` of the engine's PDF over the whole printer page.
bool DrawPdfPage(HDC printer, PopplerDocument* pdf, int index, int dpi)
{
    gdi::DcObject* dc = gdi::FindDc(printer);
    cairo_t* cr = dc ? gdi::PrinterPage(*dc) : nullptr;
    PopplerPage* page = poppler_document_get_page(pdf, index);
    if (!cr || !page) {
        if (page) g_object_unref(page);
        return false;
    }
    // Saved and restored around the scaling, so that the header and footer drawn next are not
    // enlarged with the PDF. At 600 dpi the factor is 600 / 72, about 8.33 dots to a point.
    cairo_save(cr);
    // The printer page is in dots; the PDF's page in points.
    cairo_scale(cr, dpi / 72.0, dpi / 72.0);
    poppler_page_render_for_printing(page, cr);
    cairo_restore(cr);
    g_object_unref(page);
    return true;
}

} // namespace

HRESULT PrintDocumentPages(HWND owner, const HtmlDocument& document, const std::string& url, bool prompt,
                           const PagePdfMaker& makePdf)
{
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    // PD_RETURNDEFAULT answers the default printer without showing the dialog; PD_RETURNDC has the
    // call hand over a device context, which this function must delete on every way out.
    pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | (prompt ? 0 : PD_RETURNDEFAULT);
    pd.nCopies = 1;
    const BOOL chosen = PrintDlgW(&pd);
    // The two handles are the caller's to free after PrintDlgW. They go at once, before the result
    // is looked at, because only the device context is used from here on.
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    // An extended error of zero is how the dialog tells that the user cancelled, apart from a real
    // failure.
    if (!chosen) return CommDlgExtendedError() == 0 ? OLECMDERR_E_CANCELED : E_FAIL;
    HDC dc = pd.hDC;
    if (!dc) return E_FAIL;

    const PageSetup setup = ReadPageSetup();
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    const int dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    const int width = GetDeviceCaps(dc, HORZRES);
    const int height = GetDeviceCaps(dc, VERTRES);
    const int offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
    const int offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    // Margins count from the paper's edge, drawing from the printable area's, hence the offset:
    // 0.75 inch at 600 dpi is 450 dots, less an offset of 100 gives 350. A margin narrower than
    // the offset becomes 0.
    const int left = std::max(0, static_cast<int>(std::lround(setup.marginLeft * dpiX)) - offsetX);
    const int top = std::max(0, static_cast<int>(std::lround(setup.marginTop * dpiY)) - offsetY);
    // The strip that cannot be printed on the far side is taken to be as wide as the offset on the
    // near side. With 4900 printable dots, a margin of 450 and an offset of 100, `right` is 4550.
    const int right = std::min(width, width - static_cast<int>(std::lround(setup.marginRight * dpiX)) + offsetX);
    const int bottom = std::min(height, height - static_cast<int>(std::lround(setup.marginBottom * dpiY)) + offsetY);

    // The engine's pages, when there is an engine.
    PopplerDocument* pdf = nullptr;
    std::string pdfPath;
    if (makePdf) {
        // The maker gets the full paper, not the printable area, because it applies the margins
        // itself: 5100 dots at 600 dpi are 8.5 inches.
        pdfPath = makePdf(GetDeviceCaps(dc, PHYSICALWIDTH) / static_cast<double>(dpiX),
                          GetDeviceCaps(dc, PHYSICALHEIGHT) / static_cast<double>(dpiY), setup);
        gchar* uri = pdfPath.empty() ? nullptr : g_filename_to_uri(pdfPath.c_str(), nullptr, nullptr);
        if (uri) pdf = poppler_document_new_from_file(uri, nullptr, nullptr);
        g_free(uri);
        // A maker that gives no usable PDF fails the print; the document's text is printed only
        // when no maker was passed. The font is not made yet, so the file and the device context
        // are all there is to release.
        if (!pdf) {
            if (!pdfPath.empty()) unlink(pdfPath.c_str());
            DeleteDC(dc);
            return E_FAIL;
        }
    }

    // A negative height asks for the character height rather than the cell height: 10 points at
    // 600 dpi are 83 dots.
    HFONT font = CreateFontW(-MulDiv(10, dpiY, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // At least 1, since the lines per page are found by dividing by it.
    const int lineHeight = std::max(1, static_cast<int>(metrics.tmHeight + metrics.tmExternalLeading));
    // Header and footer stand in the middle of the top and bottom margins.
    const int headerTop = std::max(0, top / 2 - lineHeight / 2);
    // Held to the last full line of the printable area, so that a small bottom margin does not
    // push the footer off the page.
    const int footerTop = std::min(height - lineHeight, bottom + (height - bottom) / 2 - lineHeight / 2);
    const int perPage = std::max(1, (bottom - top) / lineHeight);
    // Left empty when there is a PDF, so the text loop further down draws nothing over its pages.
    const std::vector<std::u16string> lines = pdf ? std::vector<std::u16string>() : Lines(document.text());
    // Rounded up, so a part page counts: 100 lines at 45 a page give 144 / 45 = 3 pages.
    const int pages = pdf ? poppler_document_get_n_pages(pdf)
                          : std::max(1, static_cast<int>((lines.size() + perPage - 1) / perPage));

    PageContext context;
    context.title = document.title();
    context.url = FromUtf8(url);
    context.pages = pages;
    GetLocalTime(&context.time);
    const std::u16string name = context.title.empty() ? context.url : context.title;
    DOCINFOW info{sizeof info, name.c_str(), nullptr, nullptr, 0};
    HRESULT result = S_OK;
    // An empty PDF is turned away before StartDocW, so no job is opened that would need ending or
    // aborting.
    if (pages <= 0 || StartDocW(dc, &info) <= 0) {
        result = E_FAIL;
    } else {
        for (int page = 0; page < pages && result == S_OK; ++page) {
            if (StartPage(dc) <= 0) {
                result = E_FAIL;
                // Leaves the loop with E_FAIL set, which leads to AbortDoc below.
                break;
            }
            if (pdf) {
                if (!DrawPdfPage(dc, pdf, page, dpiX)) result = E_FAIL;
            }
            // Selected on every page, after the PDF is drawn, so the header and footer do not rely
            // on the state the page began with. The transparent mode keeps their text from
            // painting a filled box over the page.
            SelectObject(dc, font);
            SetBkMode(dc, TRANSPARENT);
            context.page = page + 1;
            DrawPageLine(dc, ExpandPageCodes(setup.header, context), left, right, headerTop, lineHeight);
            DrawPageLine(dc, ExpandPageCodes(setup.footer, context), left, right, footerTop, lineHeight);
            const size_t first = static_cast<size_t>(page) * static_cast<size_t>(perPage);
            for (size_t i = first; i < lines.size() && i < first + static_cast<size_t>(perPage); ++i) {
                const int y = top + static_cast<int>(i - first) * lineHeight;
                RECT r{left, y, right, y + lineHeight};
                DrawTextW(dc, lines[i].c_str(), static_cast<int>(lines[i].size()), &r,
                          DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS | DT_LEFT | DT_TOP);
            }
            // Called even when the PDF page could not be drawn, so that the page begun is closed;
            // the loop condition then ends the job.
            if (EndPage(dc) <= 0) result = E_FAIL;
        }
        // A job with any failed page is aborted as a whole instead of being ended as if complete.
        if (result == S_OK) {
            if (EndDoc(dc) <= 0) result = E_FAIL;
        } else {
            AbortDoc(dc);
        }
    }
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteDC(dc);
    if (pdf) g_object_unref(pdf);
    // The PDF is this function's to delete once the maker has answered its path. It stays until
    // here because the pages are read from it during the loop.
    if (!pdfPath.empty()) unlink(pdfPath.c_str());
    return result;
}

} // namespace qvplatform
