// Printers and print jobs. Every page of a job is drawn on a cairo PDF
// surface; the file is written beside its destination under a temporary
// name and only takes its real name when the job ends well, so an aborted
// job leaves nothing. A job for a CUPS queue is handed to CUPS as the PDF.
#include "platform/gdi/print.h"

#include <cairo-pdf.h>
#include <cups/cups.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/gdi/dc.h"
#include "platform/registry.h"
#include "platform/testing.h"

namespace qvplatform::gdi {

const char16_t kPdfPrinterName[] = u"PDF File";
// The finest resolution a printer's settings may ask for; the pages are
// vector PDF, so a fine resolution costs no memory.
constexpr int kHighestPrintDpi = 4800;

// What a printer context carries from CreatePrinterDc on. The setup and the abort procedure
// outlast a document, since Discard leaves them alone, so one context can print several documents
// in turn. The surface exists from StartDocW to EndDoc, the page from StartPage to EndPage.
struct PrintJob {
    PrinterSetup setup;
    ABORTPROC abortProc = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* page = nullptr;
    PendingPageText text; // lines of the page not drawn yet
    std::string tempPath;
    std::string outputPath;
    std::string title;
    bool inDocument = false;
    int pages = 0;
    // StartPage, EndPage and EndDoc calls of this document so far, by the
    // call numbers of QvFailPrintCall.
    unsigned calls[QV_PRINT_ENDDOC + 1] = {};

    ~PrintJob() { Discard(); }
    // Ends the document in whatever state it is. Each member is cleared once released, so a second
    // call does nothing more. A tempPath that is still set means the file has to go; EndDoc clears
    // it after a successful rename to keep the finished PDF.
    void Discard()
    {
        DropPendingPageText(text);
        if (page) cairo_destroy(page);
        page = nullptr;
        if (surface) {
            cairo_surface_finish(surface);
            cairo_surface_destroy(surface);
        }
        surface = nullptr;
        if (!tempPath.empty()) unlink(tempPath.c_str());
        tempPath.clear();
        inDocument = false;
    }
};

// Constructor and destructor are defined here because the context owns its job through a smart
// pointer, and destroying a PrintJob needs the complete type.
DcObject::DcObject() : GdiObject(OBJ_DC) {}
DcObject::~DcObject() = default;

namespace {

struct Queue {
    std::u16string name;
    bool isDefault = false;
};

struct TestPrinter {
    std::u16string name;
    bool hasOrientation = true;
    bool landscape = false;
    bool colour = true;
    int dpi = 300;
    std::string output;
};

// While active, the test printers are all the printers there are.
struct TestPrinters {
    bool active = false;
    std::vector<TestPrinter> printers;
    size_t defaultIndex = 0;
};

// An injected result waiting for the nth call of one kind. It is used up when it fires, as nth
// goes back to 0.
struct PrintFault {
    unsigned nth = 0; // 0: none
    int result = 0;
    unsigned seen = 0; // StartDocW calls since it was set
};

// Guards the test printers, the faults and the set of open printer handles. The mutex is not
// recursive: a function that holds it must not call FindTestPrinter, TestPrintersActive or
// FindPrinter, which take it themselves.
std::mutex& PrintLock()
{
    static std::mutex lock;
    return lock;
}

TestPrinters& Tests()
{
    static TestPrinters tests;
    return tests;
}

// Returns a reference to the whole array, one slot for each call number, so that Faults()[call]
// can be both read and changed. Hold PrintLock while using it.
PrintFault (&Faults())[QV_PRINT_ENDDOC + 1]
{
    static PrintFault faults[QV_PRINT_ENDDOC + 1];
    return faults;
}

// The test printer of that name, copied out of the lock.
bool FindTestPrinter(const std::u16string& name, TestPrinter& found)
{
    std::lock_guard guard(PrintLock());
    for (const TestPrinter& t : Tests().printers)
        if (t.name == name) {
            found = t;
            return true;
        }
    return false;
}

bool TestPrintersActive()
{
    std::lock_guard guard(PrintLock());
    return Tests().active;
}

// Answers the injected result of this call of the job, or 0 to go on.
int InjectedFailure(PrintJob& job, unsigned call)
{
    // The count goes up whether or not a fault is set, and StartDocW resets it. With nth = 2 for
    // QV_PRINT_ENDPAGE, the first EndPage of a document works, the second returns the result and
    // the third works again.
    const unsigned n = ++job.calls[call];
    std::lock_guard guard(PrintLock());
    PrintFault& f = Faults()[call];
    // The match must be exact: a fault set after the document has passed its nth call stays armed
    // for a later document.
    if (f.nth == 0 || n != f.nth) return 0;
    f.nth = 0;
    return f.result;
}

std::vector<Queue> CupsQueues()
{
    std::vector<Queue> queues;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        // An instance is a second set of options saved for the same queue. It would show up as a
        // duplicate name, as only the name is kept here.
        if (dests[i].instance) continue;
        queues.push_back({FromUtf8(dests[i].name), dests[i].is_default != 0});
    }
    cupsFreeDests(count, dests);
    return queues;
}

// The list behind GetDefaultPrinterW, EnumPrintersW and DefaultPrinterEntry. The lock covers only
// the test list, so it is not held while CUPS is asked, which may take time.
std::vector<Queue> Printers()
{
    {
        std::lock_guard guard(PrintLock());
        if (Tests().active) {
            std::vector<Queue> tests;
            for (size_t i = 0; i < Tests().printers.size(); ++i)
                tests.push_back({Tests().printers[i].name, i == Tests().defaultIndex});
            return tests;
        }
    }
    std::vector<Queue> all = CupsQueues();
    const bool anyDefault = std::any_of(all.begin(), all.end(), [](const Queue& q) { return q.isDefault; });
    // The PDF printer comes first and is always there, but it is the default only when no CUPS
    // queue claims to be. So without test printers the list is never empty.
    all.insert(all.begin(), Queue{kPdfPrinterName, !anyDefault});
    return all;
}

// A user's defaults for a printer live in the layer's registry under this
// key, one binary value per printer: never in CUPS's files nor the
// system's, which belong to every user of the machine. The value holds the
// settings that the layer's printers know, as little-endian fields: the
// field mask (4 bytes), then orientation, paper size, paper length, paper
// width, copies, colour, print quality and y resolution (2 bytes each).
constexpr char16_t kDefaultsKey[] = u"Printers\\Defaults";
// 4 bytes of field mask and eight 2-byte values make 20 bytes. LoadDefaults rejects a value of
// another size, so a change of layout makes the stored settings unreadable, and both functions
// must list the fields in the same order.
constexpr DWORD kStoredSettingsSize = 4 + 8 * 2;

void PutWord(BYTE* at, unsigned value)
{
    at[0] = static_cast<BYTE>(value);
    at[1] = static_cast<BYTE>(value >> 8);
}

unsigned GetWord(const BYTE* at) { return at[0] | (at[1] << 8); }

// Storing is best effort: when the key cannot be created or the value cannot be written, the
// caller is not told and the earlier defaults stay in force.
void StoreDefaults(const std::u16string& name, const DEVMODEW& dm)
{
    BYTE bytes[kStoredSettingsSize];
    PutWord(bytes, dm.dmFields & 0xFFFF);
    PutWord(bytes + 2, dm.dmFields >> 16);
    const SHORT values[8] = {dm.dmOrientation, dm.dmPaperSize, dm.dmPaperLength, dm.dmPaperWidth,
                             dm.dmCopies,      dm.dmColor,     dm.dmPrintQuality, dm.dmYResolution};
    // Negative settings survive the round trip: a print quality of -4 is taken as 0xFFFC, stored
    // as the bytes FC FF, and turned back into -4 by the SHORT cast in LoadDefaults.
    for (int i = 0; i < 8; ++i) PutWord(bytes + 4 + 2 * i, static_cast<unsigned short>(values[i]));
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDefaultsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name.c_str(), 0, REG_BINARY, bytes, kStoredSettingsSize);
    RegCloseKey(key);
}

// The stored defaults over dm; false, with dm unchanged, when none are
// stored or the value is not of the stored form.
bool LoadDefaults(const std::u16string& name, DEVMODEW& dm)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDefaultsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    BYTE bytes[kStoredSettingsSize + 1];
    DWORD type = 0, size = sizeof bytes;
    const LSTATUS read = RegQueryValueExW(key, name.c_str(), nullptr, &type, bytes, &size);
    RegCloseKey(key);
    // Everything is checked before the first field is written, which is what leaves dm untouched
    // on failure.
    if (read != ERROR_SUCCESS || type != REG_BINARY || size != kStoredSettingsSize) return false;
    // The stored mask replaces the one in dm as a whole; the two are not merged.
    dm.dmFields = GetWord(bytes) | (static_cast<DWORD>(GetWord(bytes + 2)) << 16);
    SHORT* const fields[8] = {&dm.dmOrientation, &dm.dmPaperSize, &dm.dmPaperLength, &dm.dmPaperWidth,
                              &dm.dmCopies,      &dm.dmColor,     &dm.dmPrintQuality, &dm.dmYResolution};
    for (int i = 0; i < 8; ++i) *fields[i] = static_cast<SHORT>(GetWord(bytes + 4 + 2 * i));
    return true;
}

// A CUPS queue's own defaults over dm: its paper, orientation and colour
// mode, as its options name them. Options it does not name, or names in a
// way not known here, leave the layer's defaults.
void ApplyQueueOptions(const std::u16string& name, DEVMODEW& dm)
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const std::string queue = ToUtf8(name);
    if (const cups_dest_t* dest = cupsGetDest(queue.c_str(), nullptr, count, dests)) {
        // An option that is not set reads as an empty string, which matches none of the names
        // below and so leaves dm as it was.
        const auto option = [&](const char* key) -> std::string {
            const char* value = cupsGetOption(key, dest->num_options, dest->options);
            return value ? value : "";
        };
        const std::string media = option("media");
        const struct {
            const char* prefix;
            SHORT code;
        } papers[] = {{"iso_a4", DMPAPER_A4}, {"a4", DMPAPER_A4},       {"na_letter", DMPAPER_LETTER},
                      {"letter", DMPAPER_LETTER}, {"na_legal", DMPAPER_LEGAL}, {"legal", DMPAPER_LEGAL},
                      {"iso_a3", DMPAPER_A3}, {"a3", DMPAPER_A3},       {"iso_a5", DMPAPER_A5},
                      {"a5", DMPAPER_A5}};
        // Media names may carry a size after the paper's name, such as iso_a4_210x297mm, so only
        // the start is compared and the first match wins.
        for (const auto& paper : papers)
            if (media.rfind(paper.prefix, 0) == 0) {
                dm.dmPaperSize = paper.code;
                break;
            }
        const std::string orientation = option("orientation-requested");
        // In IPP, 3 is portrait, 4 landscape and 5 reverse landscape. The last two are the same to
        // this layer.
        if (orientation == "4" || orientation == "5") dm.dmOrientation = DMORIENT_LANDSCAPE;
        else if (orientation == "3") dm.dmOrientation = DMORIENT_PORTRAIT;
        const std::string colour = option("print-color-mode");
        if (colour == "monochrome" || colour == "bi-level") dm.dmColor = DMCOLOR_MONOCHROME;
    }
    // dest points into this array, so it is freed only after the last option has been read.
    cupsFreeDests(count, dests);
}

// Builds the settings in layers, each over the one before: fixed values (A4 portrait, colour, 300
// dpi), then those of the test printer or the CUPS queue, then what the user has stored. SetupFrom
// and DocumentPropertiesW both start from the result.
DEVMODEW DefaultSettings(const std::u16string& name)
{
    DEVMODEW dm{};
    // The name is cut to CCHDEVICENAME - 1 characters to leave room for the terminator in the
    // fixed field.
    CopyToBuffer(WStringView(name).substr(0, CCHDEVICENAME - 1), dm.dmDeviceName, CCHDEVICENAME);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = DMPAPER_A4;
    dm.dmCopies = 1;
    dm.dmColor = DMCOLOR_COLOR;
    dm.dmPrintQuality = 300;
    dm.dmYResolution = 300;
    TestPrinter test;
    if (FindTestPrinter(name, test)) {
        dm.dmOrientation = test.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        if (!test.hasOrientation) dm.dmFields &= ~static_cast<DWORD>(DM_ORIENTATION);
        dm.dmColor = test.colour ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
        // A test printer with dpi 0 keeps 300 here, so its pages still have a size in dots. Only
        // the LOGPIXELS capabilities answer 0 for it, through reportedDpi.
        if (test.dpi > 0) dm.dmPrintQuality = dm.dmYResolution = static_cast<SHORT>(test.dpi);
    } else if (!TestPrintersActive() && !EqualsIgnoreCase(name, kPdfPrinterName)) {
        ApplyQueueOptions(name, dm);
    }
    // This user's own defaults for the printer come last and win.
    LoadDefaults(name, dm);
    return dm;
}

// While test printers are active they alone are known, and even the PDF printer is refused unless
// the list has it. CUPS queue names must match exactly; the PDF printer's name may differ in case.
bool KnownPrinter(const std::u16string& name)
{
    if (TestPrintersActive()) {
        TestPrinter test;
        return FindTestPrinter(name, test);
    }
    if (EqualsIgnoreCase(name, kPdfPrinterName)) return true;
    for (const Queue& q : CupsQueues())
        if (q.name == name) return true;
    return false;
}

// Sizes are in tenths of a millimetre, in portrait. A code not listed gets A4, so the caller
// always has a usable page.
void PaperSize(int code, int& width, int& length)
{
    switch (code) {
    case DMPAPER_LETTER: width = 2159, length = 2794; break;
    case DMPAPER_LEGAL: width = 2159, length = 3556; break;
    case DMPAPER_A3: width = 2970, length = 4200; break;
    case DMPAPER_A5: width = 1480, length = 2100; break;
    default: width = 2100, length = 2970; break;
    }
}

// Turns a printer name and an optional settings record into the values that the job works with.
// Landscape is kept as a flag and the paper stays in portrait, so whoever needs the page size has
// to swap the sides, as PrinterPageSize and PagePoints do.
PrinterSetup SetupFrom(const std::u16string& name, const DEVMODEW* given)
{
    PrinterSetup s;
    s.name = name;
    s.pdfFile = EqualsIgnoreCase(name, kPdfPrinterName);
    TestPrinter test;
    if (FindTestPrinter(name, test)) {
        // A test printer is treated as a PDF printer, so EndDoc renames its file into place and
        // does not go to CUPS.
        s.pdfFile = true;
        s.output = test.output;
        s.reportedDpi = test.dpi != 0;
    }
    const DEVMODEW base = DefaultSettings(name);
    DEVMODEW dm = base;
    if (given) {
        // Only the fields the record says it holds replace the defaults.
        const DWORD f = given->dmFields;
        if (f & DM_ORIENTATION) dm.dmOrientation = given->dmOrientation;
        if (f & DM_PAPERSIZE) dm.dmPaperSize = given->dmPaperSize;
        if (f & DM_PAPERLENGTH) dm.dmPaperLength = given->dmPaperLength, dm.dmFields |= DM_PAPERLENGTH;
        if (f & DM_PAPERWIDTH) dm.dmPaperWidth = given->dmPaperWidth, dm.dmFields |= DM_PAPERWIDTH;
        if (f & DM_COPIES) dm.dmCopies = given->dmCopies;
        if (f & DM_COLOR) dm.dmColor = given->dmColor;
        if (f & DM_PRINTQUALITY) dm.dmPrintQuality = given->dmPrintQuality;
        if (f & DM_YRESOLUTION) dm.dmYResolution = given->dmYResolution;
    }
    // The paper code gives the size first, then an explicit width or length replaces its own side.
    // Each is used only when its field bit is set and the value is positive, so a zero left in the
    // record does no harm.
    PaperSize(dm.dmPaperSize, s.paperWidth, s.paperLength);
    if ((dm.dmFields & DM_PAPERWIDTH) && dm.dmPaperWidth > 0) s.paperWidth = dm.dmPaperWidth;
    if ((dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperLength > 0) s.paperLength = dm.dmPaperLength;
    s.landscape = dm.dmOrientation == DMORIENT_LANDSCAPE;
    // The copies are kept between 1 and 999: a record asking for 0 or a negative number prints one
    // copy.
    s.copies = std::clamp<int>(dm.dmCopies, 1, 999);
    s.colour = dm.dmColor != DMCOLOR_MONOCHROME;
    // Print qualities below zero are the named draft..high levels.
    s.dpi = dm.dmPrintQuality > 0 ? std::clamp<int>(dm.dmPrintQuality, 72, kHighestPrintDpi) : 300;
    return s;
}

// 254 tenths of a millimetre are one inch. A4 at 300 dpi gives 2100 / 254 * 300 = 2480.3, so 2480
// dots across, and 3507.9, so 3508 dots down.
int PagePixels(int tenthsMm, int dpi) { return static_cast<int>(std::lround(tenthsMm / 254.0 * dpi)); }

std::string DocumentsFolder()
{
    // The environment variable wins without a check that the folder exists. After it come the
    // Documents folder under HOME if there is one, then HOME itself, and /tmp when HOME is unset
    // or empty.
    if (const char* d = std::getenv("XDG_DOCUMENTS_DIR"); d && *d) return d;
    const char* home = std::getenv("HOME");
    const std::string base = home && *home ? home : "/tmp";
    struct stat st;
    const std::string documents = base + "/Documents";
    if (stat(documents.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return documents;
    return base;
}

// Turns separators into underscores, so that a title cannot lead into another folder, and then
// drops leading dots and spaces, so that the file is not hidden. "../a:b" becomes ".._a_b" and
// then "_a_b"; a title of dots alone becomes "Document".
std::string SafeFileName(const std::string& title)
{
    std::string name;
    for (char c : title) name.push_back(c == '/' || c == '\\' || c == ':' || c == '\0' ? '_' : c);
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(name.begin());
    return name.empty() ? "Document" : name;
}

// The page in points, from the paper itself rather than its whole dots.
void PagePoints(const PrinterSetup& s, double& width, double& height)
{
    // A point is 1/72 inch, so A4 is 595.28 by 841.89 points. Going through whole dots would give
    // 2480 * 72 / 300 = 595.2 and a page slightly off its paper size.
    width = s.paperWidth / 254.0 * 72;
    height = s.paperLength / 254.0 * 72;
    if (s.landscape) std::swap(width, height);
}

// Sets dc as well, which is null for an unknown handle. An information context has a job for its
// capabilities, but its kind fails the test here, so it cannot set an abort procedure or start a
// document.
PrintJob* JobOf(HDC handle, DcObject*& dc)
{
    dc = FindDc(handle);
    if (!dc || dc->kind != DcKind::Printer || !dc->job) return nullptr;
    return dc->job.get();
}

} // namespace

// The display is served only when no device is named; any other call has to name a known printer.
// The settings are read once, here, and the context keeps its own setup from then on.
HDC CreatePrinterDc(LPCWSTR driver, LPCWSTR device, LPCWSTR, const DEVMODEW* settings, bool information)
{
    const WStringView driverName = WideView(driver);
    if (EqualsIgnoreCase(driverName, u"DISPLAY") && !device) {
        auto dc = std::make_unique<DcObject>();
        dc->kind = information ? DcKind::Information : DcKind::Screen;
        if (information) {
            // A display information context answers caps like the screen.
            dc->kind = DcKind::Screen;
        }
        return AddDc(std::move(dc));
    }
    if (!device) return FailWith(ERROR_INVALID_PRINTER_NAME, static_cast<HDC>(nullptr));
    // A driver may be left out (null), but a named one must be there: an
    // empty name is no driver at all.
    if (driver && !*driver) return FailWith(ERROR_INVALID_PRINTER_NAME, static_cast<HDC>(nullptr));
    const std::u16string name(WideView(device));
    if (!KnownPrinter(name)) return FailWith(ERROR_INVALID_PRINTER_NAME, static_cast<HDC>(nullptr));
    auto dc = std::make_unique<DcObject>();
    dc->kind = information ? DcKind::Information : DcKind::Printer;
    dc->job = std::make_unique<PrintJob>();
    dc->job->setup = SetupFrom(name, settings);
    return AddDc(std::move(dc));
}

SIZE PrinterPageSize(DcObject& dc)
{
    if (!dc.job) return {0, 0};
    const PrinterSetup& s = dc.job->setup;
    int w = PagePixels(s.paperWidth, s.dpi), h = PagePixels(s.paperLength, s.dpi);
    if (s.landscape) std::swap(w, h);
    return {w, h};
}

// For drawing other than text. The pending lines are drawn first, so that what comes next lies
// over them as the order of calls asks. Null outside StartPage and EndPage.
cairo_t* PrinterPage(DcObject& dc)
{
    if (!dc.job || !dc.job->page) return nullptr;
    DrawPendingPageText(dc.job->page, dc.job->text);
    return dc.job->page;
}

// For text: hands out the pending lines without drawing them, so that the caller can add to them.
// The page and pending are either both set or both null.
cairo_t* PrinterPageForText(DcObject& dc, PendingPageText*& pending)
{
    pending = dc.job && dc.job->page ? &dc.job->text : nullptr;
    return pending ? dc.job->page : nullptr;
}

int PrinterDeviceCaps(DcObject& dc, int index)
{
    if (!dc.job) return 0;
    const PrinterSetup& s = dc.job->setup;
    const SIZE page = PrinterPageSize(dc);
    // Tenths of a millimetre rounded to whole ones: Letter's 2159 gives 2164 / 10 = 216 mm.
    int wMm = (s.paperWidth + 5) / 10, hMm = (s.paperLength + 5) / 10;
    if (s.landscape) std::swap(wMm, hMm);
    switch (index) {
    case DRIVERVERSION: return 0x400;
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZSIZE: return wMm;
    case VERTSIZE: return hMm;
    case HORZRES:
    case PHYSICALWIDTH: return page.cx;
    case VERTRES:
    case PHYSICALHEIGHT: return page.cy;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0; // PDF pages have no unprintable border
    case BITSPIXEL: return s.colour ? 24 : 1;
    case PLANES: return 1;
    case NUMCOLORS: return s.colour ? 256 : 2;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return s.reportedDpi ? s.dpi : 0;
    case ASPECTX:
    case ASPECTY: return s.dpi;
    // The diagonal of a square dot grid: 300 dpi gives 424.
    case ASPECTXY: return static_cast<int>(std::lround(s.dpi * std::sqrt(2.0)));
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB | RC_BANDING;
    case CURVECAPS:
    case POLYGONALCAPS: return 0xFF;
    case LINECAPS: return 0xFE;
    case TEXTCAPS: return 0x7E07;
    case CLIPCAPS: return 1;
    case COLORRES: return s.colour ? 24 : 1;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default: return 0;
    }
}

} // namespace qvplatform::gdi

using namespace qvplatform;
using namespace qvplatform::gdi;

int WINAPI SetAbortProc(HDC handle, ABORTPROC proc)
{
    DcObject* dc;
    PrintJob* job = JobOf(handle, dc);
    if (!job) return FailWith(ERROR_INVALID_HANDLE, SP_ERROR);
    // May be set before StartDocW, and it stays in force for later documents of this context until
    // it is replaced.
    job->abortProc = proc;
    return 1;
}

int WINAPI StartDocW(HDC handle, const DOCINFOW* info)
{
    DcObject* dc;
    PrintJob* job = JobOf(handle, dc);
    if (!job || !info) return FailWith(ERROR_INVALID_HANDLE, SP_ERROR);
    if (job->inDocument) return FailWith(ERROR_BUSY, SP_ERROR);
    {
        std::lock_guard guard(PrintLock());
        PrintFault& f = Faults()[QV_PRINT_STARTDOC];
        // StartDocW faults count calls over all contexts since QvFailPrintCall set them, because a
        // document's own counters start only when it does. The test comes before the job is
        // changed, so a failed start leaves it as it was.
        if (f.nth != 0 && ++f.seen == f.nth) {
            f.nth = 0;
            return f.result;
        }
    }
    job->title = info->lpszDocName ? ToUtf8(WideView(info->lpszDocName)) : std::string("Document");
    // The output is chosen in this order: the caller's file, the test printer's file, a new file
    // for the PDF printer, or none, which sends the job to the queue. A real queue given an output
    // file therefore writes a PDF there and prints nothing.
    if (info->lpszOutput && *info->lpszOutput) {
        job->outputPath = ToLinuxPath(WideView(info->lpszOutput));
    } else if (!job->setup.output.empty()) {
        job->outputPath = job->setup.output;
    } else if (job->setup.pdfFile) {
        // Without an output file the PDF printer files the document among
        // the user's documents, never over an existing file.
        const std::string base = DocumentsFolder() + "/" + SafeFileName(job->title);
        std::string path = base + ".pdf";
        struct stat st;
        // The first document is "Report.pdf", the next "Report (2).pdf", then "Report (3).pdf".
        for (int n = 2; stat(path.c_str(), &st) == 0 && n < 10000; ++n) path = base + " (" + std::to_string(n) + ").pdf";
        job->outputPath = path;
    } else {
        job->outputPath.clear();
    }
    // The temporary file: beside the destination, or private for a queue.
    std::string pattern;
    if (job->outputPath.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvprint-XXXXXX";
    } else {
        // In the same folder as the destination, so that EndDoc's rename stays within one file
        // system; rename cannot move a file across two.
        pattern = job->outputPath + ".partXXXXXX";
    }
    // mkstemp creates the file and writes the chosen name over the six X's in pattern. The
    // descriptor is not needed, since cairo opens the file by name.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return FailWithErrno(SP_ERROR);
    close(fd);
    // Recorded before the surface is made, so that Discard removes the file if that fails.
    job->tempPath = pattern;
    double width, height;
    PagePoints(job->setup, width, height);
    job->surface = cairo_pdf_surface_create(job->tempPath.c_str(), width, height);
    if (cairo_surface_status(job->surface) != CAIRO_STATUS_SUCCESS) {
        job->Discard();
        return FailWith(ERROR_CANNOT_MAKE, SP_ERROR);
    }
    cairo_pdf_surface_set_metadata(job->surface, CAIRO_PDF_METADATA_TITLE, job->title.c_str());
    cairo_pdf_surface_set_metadata(job->surface, CAIRO_PDF_METADATA_CREATOR, "Quorvel");
    job->inDocument = true;
    job->pages = 0;
    std::fill(std::begin(job->calls), std::end(job->calls), 0u);
    // Job numbers are the layer's own, counted over all contexts from 1, and not those of CUPS.
    // Callers see a positive number as success.
    static int nextJob = 1;
    return nextJob++;
}

int WINAPI StartPage(HDC handle)
{
    DcObject* dc;
    PrintJob* job = JobOf(handle, dc);
    if (!job || !job->inDocument) return FailWith(ERROR_INVALID_HANDLE, SP_ERROR);
    // A page has to be ended before the next one starts. The document stays open after this error.
    if (job->page) return FailWith(ERROR_BUSY, SP_ERROR);
    if (const int injected = InjectedFailure(*job, QV_PRINT_STARTPAGE)) return injected;
    double width, height;
    PagePoints(job->setup, width, height);
    // At 300 dpi the scale is 0.24 points a dot, so 2480 dots across come to 595.2 points.
    const double scale = 72.0 / job->setup.dpi;
    // cairo takes a new size only before anything is drawn on the page, so it is set before the
    // context is created.
    cairo_pdf_surface_set_size(job->surface, width, height);
    job->page = cairo_create(job->surface);
    // Device units are printer dots.
    cairo_scale(job->page, scale, scale);
    // Each page starts from a fresh drawing state, as printers reset it.
    dc->state.position = {0, 0};
    return 1;
}

int WINAPI EndPage(HDC handle)
{
    DcObject* dc;
    PrintJob* job = JobOf(handle, dc);
    if (!job || !job->page) return FailWith(ERROR_INVALID_HANDLE, SP_ERROR);
    if (const int injected = InjectedFailure(*job, QV_PRINT_ENDPAGE)) return injected;
    // The last lines of text may still be waiting. They must be drawn before cairo_show_page, or
    // they would be missing from this page.
    DrawPendingPageText(job->page, job->text);
    cairo_show_page(job->page);
    cairo_destroy(job->page);
    job->page = nullptr;
    ++job->pages;
    // cairo reports no error from the drawing calls themselves; a failed write shows up as the
    // surface's status. It is checked after each page, so a full disk ends the job early.
    if (cairo_surface_status(job->surface) != CAIRO_STATUS_SUCCESS) {
        job->Discard();
        return SP_OUTOFDISK;
    }
    // The abort procedure runs between pages, so that a cancel box works.
    if (job->abortProc && !job->abortProc(handle, 0)) {
        job->Discard();
        return SP_APPABORT;
    }
    return 1;
}

int WINAPI EndDoc(HDC handle)
{
    DcObject* dc;
    PrintJob* job = JobOf(handle, dc);
    if (!job || !job->inDocument) return FailWith(ERROR_INVALID_HANDLE, SP_ERROR);
    if (const int injected = InjectedFailure(*job, QV_PRINT_ENDDOC)) return injected;
    // A page left open is ended here, with all that EndPage does, the abort procedure included.
    // EndPage may discard the job, which the next line notices by inDocument.
    if (job->page) EndPage(handle);
    if (!job->inDocument) return SP_APPABORT;
    // Finishing writes out the rest of the PDF, so the status shows only afterwards whether the
    // file is complete. The file must not be renamed or sent before that.
    cairo_surface_finish(job->surface);
    const bool written = cairo_surface_status(job->surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(job->surface);
    job->surface = nullptr;
    if (!written) {
        job->Discard();
        return SP_OUTOFDISK;
    }
    int result = 1;
    if (job->setup.pdfFile || !job->outputPath.empty()) {
        if (rename(job->tempPath.c_str(), job->outputPath.c_str()) != 0) result = SP_ERROR;
        else job->tempPath.clear();
    } else {
        const std::string queue = ToUtf8(job->setup.name);
        cups_option_t* options = nullptr;
        // cupsAddOption may move the array and returns the new count, so both are carried from
        // call to call. Copies are passed only here: a PDF written to a file holds the document
        // once.
        int count = cupsAddOption("copies", std::to_string(job->setup.copies).c_str(), 0, &options);
        count = cupsAddOption("document-format", "application/pdf", count, &options);
        const int id = cupsPrintFile(queue.c_str(), job->tempPath.c_str(), job->title.c_str(), count, options);
        cupsFreeOptions(count, options);
        // cupsPrintFile answers 0 when it could not queue the job. Otherwise CUPS has its own
        // copy, so the Discard below can remove the temporary file.
        if (id == 0) result = SP_ERROR;
    }
    job->Discard();
    return result;
}

int WINAPI AbortDoc(HDC handle)
{
    DcObject* dc;
    PrintJob* job = JobOf(handle, dc);
    if (!job) return FailWith(ERROR_INVALID_HANDLE, SP_ERROR);
    // Also succeeds when no document is open, as Discard then finds nothing to release.
    job->Discard();
    return 1;
}

// ---- Printers ---------------------------------------------------------------

namespace {

struct OpenPrinter {
    std::u16string name;
};

// The handles given out by OpenPrinterW and not closed yet. FindPrinter looks the pointer up here
// before anyone reads through it, so a null, closed or foreign handle is refused without being
// touched.
std::set<OpenPrinter*>& OpenPrinters()
{
    static std::set<OpenPrinter*> open;
    return open;
}

OpenPrinter* FindPrinter(HANDLE handle)
{
    std::lock_guard guard(PrintLock());
    auto* p = static_cast<OpenPrinter*>(handle);
    return OpenPrinters().count(p) ? p : nullptr;
}

} // namespace

BOOL WINAPI GetDefaultPrinterW(LPWSTR buffer, LPDWORD size)
{
    if (!size) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const std::vector<Queue> printers = Printers();
    if (printers.empty()) return FailWith(ERROR_FILE_NOT_FOUND, FALSE);
    // The first printer stands in when none is marked as default, for instance when the test
    // printers were set with a default index past their end.
    std::u16string name = printers.front().name;
    for (const Queue& q : printers)
        if (q.isDefault) name = q.name;
    // Sizes are in characters with the terminator: "PDF File" needs 9. A call with a null buffer
    // fails but leaves the needed size, so callers ask twice.
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        return FailWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
    }
    CopyToBuffer(name, buffer, *size);
    *size = needed;
    return TRUE;
}

BOOL WINAPI EnumPrintersW(DWORD, LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    if (!needed || !returned) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Only level 4 is served, and the flags and name do not narrow the list.
    if (level != 4) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const std::vector<Queue> printers = Printers();
    size_t bytes = printers.size() * sizeof(PRINTER_INFO_4W);
    // The size covers the records and the names with their terminators. It is reported even when
    // the call fails, so that the caller can come back with a large enough buffer.
    for (const Queue& q : printers) bytes += (q.name.size() + 1) * sizeof(WCHAR);
    *needed = static_cast<DWORD>(bytes);
    *returned = 0;
    if (!buffer || size < bytes) return FailWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
    // Records first, their names packed after them in the same block.
    auto* records = reinterpret_cast<PRINTER_INFO_4W*>(buffer);
    auto* text = reinterpret_cast<WCHAR*>(buffer + printers.size() * sizeof(PRINTER_INFO_4W));
    for (size_t i = 0; i < printers.size(); ++i) {
        // The name pointers lead into the caller's own buffer, so the records are valid only as
        // long as that buffer is and cannot be copied elsewhere on their own.
        records[i].pPrinterName = text;
        records[i].pServerName = nullptr;
        records[i].Attributes = PRINTER_ATTRIBUTE_LOCAL | (printers[i].isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0);
        std::copy(printers[i].name.begin(), printers[i].name.end(), text);
        text += printers[i].name.size();
        *text++ = 0;
    }
    *returned = static_cast<DWORD>(printers.size());
    return TRUE;
}

BOOL WINAPI OpenPrinterW(LPWSTR name, LPHANDLE printer, PRINTER_DEFAULTSW*)
{
    if (!printer) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *printer = nullptr;
    // The name is checked only on opening. The handle keeps a copy of it, and DocumentPropertiesW
    // checks again that the printer is still known.
    if (!name || !KnownPrinter(std::u16string(WideView(name)))) return FailWith(ERROR_INVALID_PRINTER_NAME, FALSE);
    auto* p = new OpenPrinter{std::u16string(WideView(name))};
    std::lock_guard guard(PrintLock());
    OpenPrinters().insert(p);
    *printer = p;
    return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE printer)
{
    OpenPrinter* p = FindPrinter(printer);
    if (!p) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    std::lock_guard guard(PrintLock());
    OpenPrinters().erase(p);
    delete p;
    return TRUE;
}

LONG WINAPI DocumentPropertiesW(HWND, HANDLE printer, LPWSTR name, PDEVMODEW out, PDEVMODEW in, DWORD mode)
{
    OpenPrinter* p = FindPrinter(printer);
    // An open handle wins over the name; the name is used only when the handle is not a known one.
    std::u16string printerName = p ? p->name : (name ? std::u16string(WideView(name)) : std::u16string());
    if (printerName.empty() || !KnownPrinter(printerName)) return FailWith(ERROR_INVALID_PRINTER_NAME, -1L);
    // Mode 0 asks only for the size of the buffer to provide.
    if (mode == 0) return sizeof(DEVMODEW);
    DEVMODEW merged = DefaultSettings(printerName);
    if ((mode & DM_IN_BUFFER) && in) {
        // SetupFrom applies the caller's fields and their limits, so what is returned or stored is
        // what a context would use: a quality of 9600 comes back as 4800, and a named level such
        // as -4 as 300.
        const PrinterSetup s = SetupFrom(printerName, in);
        merged.dmOrientation = s.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        // The setup holds the paper's measures but not its code, so the code is taken from the
        // caller's record.
        if (in->dmFields & DM_PAPERSIZE) merged.dmPaperSize = in->dmPaperSize;
        merged.dmCopies = static_cast<SHORT>(s.copies);
        merged.dmColor = s.colour ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
        merged.dmPrintQuality = static_cast<SHORT>(s.dpi);
        merged.dmYResolution = static_cast<SHORT>(s.dpi);
    }
    // Storing makes these settings the user's defaults, which DefaultSettings applies from then
    // on. It does not depend on DM_OUT_BUFFER; a caller may ask for either or both.
    if (mode & DM_UPDATE) StoreDefaults(printerName, merged);
    if ((mode & DM_OUT_BUFFER) && out) *out = merged;
    return 1; // IDOK
}

// ---- Test controls -----------------------------------------------------------

namespace qvplatform::gdi {

std::u16string DefaultPrinterEntry()
{
    const std::vector<Queue> printers = Printers();
    if (printers.empty()) return {};
    const Queue* chosen = &printers.front();
    for (const Queue& q : printers)
        if (q.isDefault) chosen = &q;
    TestPrinter test;
    const bool pdf = FindTestPrinter(chosen->name, test) || EqualsIgnoreCase(chosen->name, kPdfPrinterName);
    // Three fields parted by commas: printer, driver and port. Test printers and the PDF printer
    // have the port FILE:, the CUPS queues CUPS:.
    return chosen->name + u"," + kPrinterDriverName + u"," + (pdf ? u"FILE:" : u"CUPS:");
}

} // namespace qvplatform::gdi

void QvSetTestPrinters(const QvTestPrinter* printers, UINT count, UINT defaultIndex)
{
    std::lock_guard guard(PrintLock());
    TestPrinters& t = Tests();
    // Set even for an empty or null list, which lets a test run as if the machine had no printer
    // at all.
    t.active = true;
    t.printers.clear();
    for (UINT i = 0; printers && i < count; ++i) {
        TestPrinter p;
        p.name = printers[i].name ? std::u16string(WideView(printers[i].name)) : std::u16string();
        p.hasOrientation = printers[i].hasOrientation != FALSE;
        p.landscape = printers[i].landscape != FALSE;
        p.colour = printers[i].colour != FALSE;
        // The limit is applied while the value is still unsigned, as a very large one would turn
        // negative in the cast.
        p.dpi = static_cast<int>(std::min<UINT>(printers[i].dpi, kHighestPrintDpi));
        p.output = printers[i].output ? printers[i].output : "";
        t.printers.push_back(std::move(p));
    }
    t.defaultIndex = defaultIndex;
}

void QvReleaseTestPrinters(void)
{
    std::lock_guard guard(PrintLock());
    // Resets active along with the list, so the PDF printer and the CUPS queues are back at the
    // next call.
    Tests() = TestPrinters{};
}

void QvFailPrintCall(UINT call, UINT nth, int result)
{
    // Keeps the index inside the fault array; an unknown call number is ignored.
    if (call < QV_PRINT_STARTDOC || call > QV_PRINT_ENDDOC) return;
    std::lock_guard guard(PrintLock());
    // Replaces an earlier fault for the same call and starts its count afresh. An nth of 0 takes
    // the fault away.
    Faults()[call] = PrintFault{nth, result, 0};
}
