/*
 * Puts HTML report pages and pictures into Word documents through the docx entry points of the
 * loaded Office library. An export loads the library, prepares the optional date header, the
 * report's document path and zero-terminated copies of the paths, then makes one library call
 * whose zero result means failure. A page exported from disk is read whole and adjusted before it
 * goes to the create or the append routine. Both routes share one remembered page orientation:
 * content that differs from it is preceded by a section break, so the orientation must be settled
 * before the content is inserted.
 */
#include "app/framework/word_export.h"

#include "app/base/code_page.h"
#include "app/base/date_time.h"
#include "app/base/file_layer.h"
#include "app/base/messages.h"
#include "app/base/office_loader.h"
#include "app/framework/page_files.h"
#include "app/framework/report_writer.h"
#include "lang/base_ids.h"
#include "platform/office.h"

#include <vector>

namespace {

constexpr uint32_t kCreateFailedMessage = 21318;
constexpr uint32_t kAppendFailedMessage = 21319;
constexpr uint32_t kHeaderCapacity = 264;
constexpr uint32_t kTitleBytes = 80;
constexpr uint32_t kStyleSheetCapacity = 4000;

// The orientation of the pages last written, one value whichever document they went to. It decides
// whether the next append or picture needs a section break first.
bool g_portrait = true;

// The date and time when asked, else the empty text.
void MakeHeader(bool withDate, WCHAR (&header)[kHeaderCapacity])
{
    header[0] = 0;
    if (withDate) FormatDateTime(GetCurrentDateTime(), WideSpan(header));
}

void DocumentPath(WCHAR (&path)[kReportPathCapacity])
{
    path[0] = 0;
    // Without a registered service the path stays the empty text set above, and the library gets
    // that.
    const ReportWriterServices services = GetReportWriterServices();
    if (services.DocumentPath) services.DocumentPath(WideSpan(path));
}

// Zero-terminated copy of a path for the library.
std::u16string Terminated(WideView text) { return std::u16string(text.data() ? text.data() : u"", text.length()); }

// One pass over the input, so the ampersand of a replacement is never escaped again. Bytes of
// multi-byte UTF-8 characters match no case and pass through unchanged.
void AppendEscaped(std::string& out, const char* text)
{
    for (; *text; ++text) {
        switch (*text) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += *text; break;
        }
    }
}

} // namespace

bool EnsureWordExport() { return EnsureOfficeLibraryLoaded(true, IDS_OFFICE_WORD_EXPORT_FAILED); }

bool RememberedWordOrientation() { return g_portrait; }
void SetRememberedWordOrientation(bool portrait) { g_portrait = portrait; }

bool CreateWordDocumentFromHtml(WideView wordPath, bool withDate, const char* page, uint32_t, bool portrait)
{
    if (!EnsureWordExport()) return false;
    const docxCreateFromHTMLProc create = GetOfficeEntryPoints().docxCreateFromHTML;
    if (!create || !page) return false;
    WCHAR header[kHeaderCapacity];
    MakeHeader(withDate, header);
    WCHAR document[kReportPathCapacity];
    DocumentPath(document);
    const std::u16string target = Terminated(wordPath);
    if (create(target.c_str(), page, document, header, portrait ? 1 : 0) == 0) return false;
    // Remembered only after the library succeeded; a failed creation leaves the previous
    // orientation in force.
    g_portrait = portrait;
    return true;
}

// The library call takes no orientation, so a caller that wants a particular one calls
// SetWordPageOrientation first.
bool AppendHtmlToWordDocument(WideView wordPath, bool withDate, const char* page, uint32_t)
{
    if (!EnsureWordExport()) return false;
    const docxAppendHTMLProc append = GetOfficeEntryPoints().docxAppendHTML;
    if (!append || !page) return false;
    WCHAR header[kHeaderCapacity];
    MakeHeader(withDate, header);
    WCHAR document[kReportPathCapacity];
    DocumentPath(document);
    const std::u16string target = Terminated(wordPath);
    return append(target.c_str(), page, document, header) != 0;
}

// Does not load the library itself: callers run EnsureWordExport before it.
void SetWordPageOrientation(WideView wordPath, bool portrait)
{
    if (portrait == g_portrait) return;
    const docxInsertSectionBreakProc sectionBreak = GetOfficeEntryPoints().docxInsertSectionBreak;
    // Without the library's section break the page goes in without one;
    // the remembered orientation still follows the pages.
    g_portrait = portrait;
    if (!sectionBreak) return;
    const std::u16string target = Terminated(wordPath);
    sectionBreak(target.c_str(), portrait ? 1 : 0);
}

void BuildPictureTitlePage(WideView title, std::string& page)
{
    char utf8[kTitleBytes * 4 + 8] = {};
    WideToUtf8(title, AnsiSpan(utf8));
    // At most 80 bytes of the title, never cut inside a character.
    size_t n = 0;
    while (utf8[n] && n < kTitleBytes) ++n;
    while (n > 0 && n < sizeof utf8 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    // With 79 ASCII bytes followed by a two-byte character, n stops at 80 on the continuation
    // byte, steps back to 79, and the whole character is dropped.
    utf8[n] = 0;
    // The sheet whole: the buffer grows until the text fits with room over.
    std::vector<char> sheet;
    // Room over means a returned count of at most capacity minus 2: 3998 is accepted at 4000,
    // while 3999 leads to a retry at 8000. The last size tried is 16384000, and its text is used
    // whether or not it fitted.
    for (size_t capacity = kStyleSheetCapacity; capacity <= (size_t{1} << 24); capacity *= 2) {
        sheet.assign(capacity, 0);
        if (BuildStyleSheetText(sheet.data(), static_cast<uint32_t>(capacity)) + 1 < capacity) break;
    }
    page = "<!DOCTYPE html><html><head><meta http-equiv='content-type' content='text/html; charset=utf-8'><style>";
    page += sheet.data();
    page += "</style></head><body><h1>";
    AppendEscaped(page, utf8);
    page += "</h1></body></html>";
}

bool AddPictureToWordDocument(bool newDocument, WideView wordPath, WideView picture, WideView title,
                              int32_t width, int32_t height, bool withDate, bool portrait)
{
    if (!EnsureWordExport()) return false;
    const docxInsertPictureProc insert = GetOfficeEntryPoints().docxInsertPicture;
    if (!insert) return false;
    WCHAR header[kHeaderCapacity];
    // A new document gets an empty header even when the date was asked for.
    MakeHeader(!newDocument && withDate, header);
    std::string page;
    BuildPictureTitlePage(title, page);
    SetWordPageOrientation(wordPath, portrait);
    WCHAR document[kReportPathCapacity];
    DocumentPath(document);
    const std::u16string target = Terminated(wordPath);
    const std::u16string picturePath = Terminated(picture);
    return insert(target.c_str(), picturePath.c_str(), page.c_str(), width, height, document, header) != 0;
}

bool ExportPageToWordDocument(HWND owner, bool append, bool withDate, bool sectionBreakAfter, WideSpan wordPath,
                              WideView pageFile, bool portrait)
{
    if (!EnsureWordExport()) return false;
    FileRecord* file = OpenDiskFile(pageFile, 0, false);
    if (!file) {
        ShowFileOpenError(owner, pageFile);
        return false;
    }
    const uint32_t size = GetDiskFileSize(file);
    std::vector<char> text(static_cast<size_t>(size) + 1, 0);
    SeekDiskFile(file, 0, 0);
    // An empty file skips the read and counts as read in full, giving an empty page.
    const uint32_t read = size ? ReadFileBlock(file, text.data(), size) : 0;
    CloseDiskFile(file);
    // A short read is treated like a failed open, so a partial page never reaches the document.
    // The file is already closed here on both outcomes.
    if (read != size) {
        ShowFileOpenError(owner, pageFile);
        return false;
    }
    // Blocks hidden on screen in this form are shown in the document; the
    // replacement has the same length.
    static constexpr char kHidden[] = "style='display: none;  '";
    static constexpr char kShown[] = "style='display: inline;'";
    // Equal lengths keep size, which is passed on with the page below, correct after the
    // replacements.
    static_assert(sizeof kHidden == sizeof kShown);
    std::string page(text.data(), size);
    for (size_t at = page.find(kHidden); at != std::string::npos; at = page.find(kHidden, at + 1))
        page.replace(at, sizeof kHidden - 1, kShown);
    const WideView target(wordPath);
    bool done = false;
    // Appending to a document that does not exist yet falls through to creating it.
    if (append && DiskFileExists(target)) {
        if (IsFileWritable(target)) {
            SetWordPageOrientation(target, portrait);
            done = AppendHtmlToWordDocument(target, withDate, page.c_str(), size);
        }
        if (!done) ShowErrorMessage(owner, kAppendFailedMessage);
    } else {
        // The tests run left to right: nothing is created unless the target can be written, and a
        // reported success counts only if the file is then on disk.
        done = CanWriteFile(target) && CreateWordDocumentFromHtml(target, withDate, page.c_str(), size, portrait) &&
               DiskFileExists(target);
        if (!done) ShowErrorMessage(owner, kCreateFailedMessage);
    }
    // Whichever branch succeeded, g_portrait already equals portrait here, so this trailing break
    // keeps the orientation and needs no update of it. Without the entry point the export still
    // counts as done.
    if (done && sectionBreakAfter) {
        if (const docxInsertSectionBreakProc sectionBreak = GetOfficeEntryPoints().docxInsertSectionBreak) {
            const std::u16string path = Terminated(target);
            sectionBreak(path.c_str(), portrait ? 1 : 0);
        }
    }
    return done;
}
